-- ScriptID: psTL6MCalc
-- Name: Night landings, alternative window
-- Param: AltStart=N
-- Param: AltEnd=N
-- Param: ZoneDays=N
--
-- Nit_TO_6M and Nit_Ldg_6M of every pilot who is not archived: the night take-offs and landings
-- of the entries inside the alternative take-off/landing window (zulu day counts; an empty
-- window has its start after its end), counted as psTLIFRCalc counts them. Rows whose figures
-- stay the same are not written.
WITH e AS (
  SELECT l."Pilot_No" AS pilot, l."Nit_TO" AS nto, l."Nit_Ldg" AS nldg
  FROM PilotLog l
  WHERE l."Out_TS" >= :AltStart AND l."Out_TS" <= :AltEnd AND COALESCE(l."InitializationRecord", 0) = 0
  UNION ALL
  SELECT l."Pilot_No", l."Nit_TO", l."Nit_Ldg"
  FROM PilotLog l
  WHERE l."Out_TS" IS NULL AND l."Dep_Date" >= :AltStart - :ZoneDays AND l."Dep_Date" <= :AltEnd - :ZoneDays
    AND COALESCE(l."InitializationRecord", 0) = 0
), s AS MATERIALIZED (
  SELECT pilot, SUM(COALESCE(nto, 0)) AS nto, SUM(COALESCE(nldg, 0)) AS nldg FROM e GROUP BY pilot
)
UPDATE Pilots SET "Nit_TO_6M" = n.nto, "Nit_Ldg_6M" = n.nldg
FROM (SELECT p."Pilot_No" AS pilot, COALESCE(s.nto, 0) AS nto, COALESCE(s.nldg, 0) AS nldg
      FROM Pilots p LEFT JOIN s ON s.pilot = p."Pilot_No"
      WHERE COALESCE(p."Archived", 0) = 0) AS n
WHERE n.pilot = Pilots."Pilot_No"
  AND (COALESCE(Pilots."Nit_TO_6M", -1) <> n.nto OR COALESCE(Pilots."Nit_Ldg_6M", -1) <> n.nldg);
