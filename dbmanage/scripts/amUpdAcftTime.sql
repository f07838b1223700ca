-- ScriptID: amUpdAcftTime
-- Name: Rebuild an aircraft's times from its log
-- Param: TargetAcft1=S
-- Param: TargetAcft2=S
--
-- The aircraft's stored totals are made to agree with its aircraft log. Both targets are the
-- aircraft's Acft_No. Void entries count for nothing. The airframe totals are the sums of the
-- entries; the APU and air-conditioner figures since installation are the sums of the entries
-- after the system's installation moment (all entries when none is recorded). An entry's moment
-- is its EntryDateTime, or its date and time where that was never filled in.
--
-- The second statement derives what follows from those sums, as the field rules do while a
-- record is edited: an engine's time is the airframe's shifted by its installation offset, the
-- APU and air-conditioner totals are the time at installation plus the time since.
--
-- Hobbs_Current becomes the Hobbs_In reading of the latest entry that has one, counting only
-- entries dated on or after the day the present meter was installed; without such an entry it
-- is the reading at installation. Hobbs_Hrs is what the present meter has run since then
-- (Hobbs_Current less the reading at installation).
UPDATE Aircraft SET
  "AF_Hrs" = ROUND(COALESCE(t.af_hrs, 0), 1),
  "AF_Ldgs" = COALESCE(t.af_ldgs, 0),
  "APU_Hrs_SI" = ROUND(COALESCE(t.apu_hrs, 0), 1),
  "APU_Cycles_SI" = COALESCE(t.apu_cycles, 0),
  "AC_Hrs_SI" = ROUND(COALESCE(t.ac_hrs, 0), 1),
  "Hobbs_Current" = COALESCE((SELECT l."Hobbs_In" FROM AcftLog l
    WHERE l."Acft_No" = Aircraft."Acft_No" AND COALESCE(l."Void", 0) = 0 AND l."Hobbs_In" IS NOT NULL
      AND (COALESCE(Aircraft."Hobbs_Inst_Date", 0) <= 0 OR l."Date" >= Aircraft."Hobbs_Inst_Date")
    ORDER BY COALESCE(l."EntryDateTime", l."Date" + COALESCE(l."Time", 0) / 86400000.0) DESC, l."ALog_No" DESC
    LIMIT 1), "Hobbs_Inst_Reading", "Hobbs_Current")
FROM (
  -- All sums in one pass over the aircraft's entries.
  SELECT SUM(l."AF_Hrs") AS af_hrs, SUM(l."AF_Ldgs") AS af_ldgs,
    SUM(CASE WHEN a."APU_Inst_TS" IS NULL
        OR COALESCE(l."EntryDateTime", l."Date" + COALESCE(l."Time", 0) / 86400000.0) > a."APU_Inst_TS"
      THEN l."APU_Hrs" END) AS apu_hrs,
    SUM(CASE WHEN a."APU_Inst_TS" IS NULL
        OR COALESCE(l."EntryDateTime", l."Date" + COALESCE(l."Time", 0) / 86400000.0) > a."APU_Inst_TS"
      THEN l."APU_Cycles" END) AS apu_cycles,
    SUM(CASE WHEN a."AC_Inst_TS" IS NULL
        OR COALESCE(l."EntryDateTime", l."Date" + COALESCE(l."Time", 0) / 86400000.0) > a."AC_Inst_TS"
      THEN l."AC_Hrs" END) AS ac_hrs
  FROM Aircraft a JOIN AcftLog l ON l."Acft_No" = a."Acft_No" AND COALESCE(l."Void", 0) = 0
  WHERE a."Acft_No" = :TargetAcft1) AS t
WHERE "Acft_No" = :TargetAcft1;

UPDATE Aircraft SET
  "E1_Hrs" = ROUND("AF_Hrs" - COALESCE("E1_Inst_AcftHrs", 0) + COALESCE("E1_Inst_Hrs", 0), 1),
  "E2_Hrs" = ROUND("AF_Hrs" - COALESCE("E2_Inst_AcftHrs", 0) + COALESCE("E2_Inst_Hrs", 0), 1),
  "E3_Hrs" = ROUND("AF_Hrs" - COALESCE("E3_Inst_AcftHrs", 0) + COALESCE("E3_Inst_Hrs", 0), 1),
  "E4_Hrs" = ROUND("AF_Hrs" - COALESCE("E4_Inst_AcftHrs", 0) + COALESCE("E4_Inst_Hrs", 0), 1),
  "E1_Cycles" = "AF_Ldgs" - COALESCE("E1_Inst_AcftCyc", 0) + COALESCE("E1_Inst_Cyc", 0),
  "E2_Cycles" = "AF_Ldgs" - COALESCE("E2_Inst_AcftCyc", 0) + COALESCE("E2_Inst_Cyc", 0),
  "E3_Cycles" = "AF_Ldgs" - COALESCE("E3_Inst_AcftCyc", 0) + COALESCE("E3_Inst_Cyc", 0),
  "E4_Cycles" = "AF_Ldgs" - COALESCE("E4_Inst_AcftCyc", 0) + COALESCE("E4_Inst_Cyc", 0),
  "APU_Hrs" = ROUND(COALESCE("APU_Inst_Hrs", 0) + "APU_Hrs_SI", 1),
  "APU_Cycles" = COALESCE("APU_Inst_Cyc", 0) + "APU_Cycles_SI",
  "AC_Hrs" = ROUND(COALESCE("AC_Inst_Hrs", 0) + "AC_Hrs_SI", 1),
  "Hobbs_Hrs" = CASE WHEN "Hobbs_Current" IS NULL THEN "Hobbs_Hrs"
    ELSE ROUND("Hobbs_Current" - COALESCE("Hobbs_Inst_Reading", 0), 1) END
WHERE "Acft_No" = :TargetAcft2;
