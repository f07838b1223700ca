-- ScriptID: amAcftTimeToDate
-- Name: An aircraft's times up to a date
-- Param: TargetDate=D
-- Param: TargetAcft1=S
-- Param: TargetAcft2=S
--
-- One row with the aircraft's totals as they stood at the end of the target date: the same
-- sums and offsets as amUpdAcftTime, counting only the entries that are not void and dated on
-- or before that date. Both aircraft targets are the aircraft's Acft_No. The air conditioner
-- has no cycles; AC_Cycles is always 0.
WITH a AS (
  SELECT * FROM Aircraft WHERE "Acft_No" = :TargetAcft1
), l AS (
  SELECT "AF_Hrs", "AF_Ldgs", "APU_Hrs", "APU_Cycles", "AC_Hrs",
    COALESCE("EntryDateTime", "Date" + COALESCE("Time", 0) / 86400000.0) AS moment
  FROM AcftLog
  WHERE "Acft_No" = :TargetAcft2 AND COALESCE("Void", 0) = 0 AND "Date" <= :TargetDate
), t AS (
  SELECT
    COALESCE((SELECT SUM("AF_Hrs") FROM l), 0) AS af,
    COALESCE((SELECT SUM("AF_Ldgs") FROM l), 0) AS ldgs,
    COALESCE((SELECT SUM(l."APU_Hrs") FROM l WHERE a."APU_Inst_TS" IS NULL OR l.moment > a."APU_Inst_TS"), 0) AS apu,
    COALESCE((SELECT SUM(l."APU_Cycles") FROM l WHERE a."APU_Inst_TS" IS NULL OR l.moment > a."APU_Inst_TS"), 0) AS apucyc,
    COALESCE((SELECT SUM(l."AC_Hrs") FROM l WHERE a."AC_Inst_TS" IS NULL OR l.moment > a."AC_Inst_TS"), 0) AS ac,
    a.*
  FROM a
)
SELECT
  ROUND(af, 1) AS "AF_Hrs",
  ldgs AS "AF_Ldgs",
  ROUND(af - COALESCE("E1_Inst_AcftHrs", 0) + COALESCE("E1_Inst_Hrs", 0), 1) AS "E1_Hrs",
  ldgs - COALESCE("E1_Inst_AcftCyc", 0) + COALESCE("E1_Inst_Cyc", 0) AS "E1_Cycles",
  ROUND(af - COALESCE("E2_Inst_AcftHrs", 0) + COALESCE("E2_Inst_Hrs", 0), 1) AS "E2_Hrs",
  ldgs - COALESCE("E2_Inst_AcftCyc", 0) + COALESCE("E2_Inst_Cyc", 0) AS "E2_Cycles",
  ROUND(af - COALESCE("E3_Inst_AcftHrs", 0) + COALESCE("E3_Inst_Hrs", 0), 1) AS "E3_Hrs",
  ldgs - COALESCE("E3_Inst_AcftCyc", 0) + COALESCE("E3_Inst_Cyc", 0) AS "E3_Cycles",
  ROUND(af - COALESCE("E4_Inst_AcftHrs", 0) + COALESCE("E4_Inst_Hrs", 0), 1) AS "E4_Hrs",
  ldgs - COALESCE("E4_Inst_AcftCyc", 0) + COALESCE("E4_Inst_Cyc", 0) AS "E4_Cycles",
  ROUND(COALESCE("APU_Inst_Hrs", 0) + apu, 1) AS "APU_Hrs",
  COALESCE("APU_Inst_Cyc", 0) + apucyc AS "APU_Cycles",
  ROUND(COALESCE("AC_Inst_Hrs", 0) + ac, 1) AS "AC_Hrs",
  0 AS "AC_Cycles"
FROM t;
