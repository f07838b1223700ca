-- ScriptID: flClearWB
-- Name: Erase weight and balance of old flights
-- Param: TargetDate=D
--
-- Erases the weight-and-balance entries of the legs of flights dated before TargetDate. The
-- fields erased (set empty) are the centre of gravity and its limits and the take-off and
-- landing weights with their maxima: CG, CG_Fwd, CG_Aft, TotGW, TotGW_Max, LdgGW, LdgGW_Max.
-- Passenger counts, fuel and everything else stay. A flight is dated by its Trip_Date, or by
-- its first leg's Dep_Date when it has no trip date. Archived flights' legs are erased alike,
-- so a later restore does not bring the old entries back.
UPDATE FltLeg SET "CG" = NULL, "CG_Fwd" = NULL, "CG_Aft" = NULL, "TotGW" = NULL,
    "TotGW_Max" = NULL, "LdgGW" = NULL, "LdgGW_Max" = NULL
  WHERE "Log_No" IN (
    SELECT f."Log_No" FROM Flight f
      WHERE f."Trip_Date" < :TargetDate
         OR (f."Trip_Date" IS NULL
             AND (SELECT MIN(l."Dep_Date") FROM FltLeg l WHERE l."Log_No" = f."Log_No") < :TargetDate));

UPDATE ArcFltLeg SET "CG" = NULL, "CG_Fwd" = NULL, "CG_Aft" = NULL, "TotGW" = NULL,
    "TotGW_Max" = NULL, "LdgGW" = NULL, "LdgGW_Max" = NULL
  WHERE "Log_No" IN (
    SELECT f."Log_No" FROM Flight f
      WHERE f."Trip_Date" < :TargetDate
         OR (f."Trip_Date" IS NULL
             AND (SELECT MIN(l."Dep_Date") FROM ArcFltLeg l WHERE l."Log_No" = f."Log_No") < :TargetDate));
