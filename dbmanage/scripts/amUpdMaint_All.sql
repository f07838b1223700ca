-- ScriptID: amUpdMaint_All
-- Name: Copy aircraft times to all items
--
-- The maintenance items and installed components of every aircraft carry the current times of the
-- major system they belong to (0 airframe, 1-4 engines, 5 APU, 6 air conditioner, which has no
-- cycles). An item gets the system's hours and cycles; an installed part its hours and cycles
-- since installation (the system's times less those at installation). Nothing else of the records
-- changes. Records of an unknown system are left alone.
UPDATE ACFTMAINT SET
  "System_Hrs" = (SELECT CASE COALESCE(ACFTMAINT."System", 0) WHEN 0 THEN a."AF_Hrs"
      WHEN 1 THEN a."E1_Hrs" WHEN 2 THEN a."E2_Hrs" WHEN 3 THEN a."E3_Hrs" WHEN 4 THEN a."E4_Hrs"
      WHEN 5 THEN a."APU_Hrs" ELSE a."AC_Hrs" END
    FROM Aircraft a WHERE a."Acft_No" = ACFTMAINT."Acft_No"),
  "System_Cycles" = (SELECT CASE COALESCE(ACFTMAINT."System", 0) WHEN 0 THEN a."AF_Ldgs"
      WHEN 1 THEN a."E1_Cycles" WHEN 2 THEN a."E2_Cycles" WHEN 3 THEN a."E3_Cycles"
      WHEN 4 THEN a."E4_Cycles" WHEN 5 THEN a."APU_Cycles" ELSE 0 END
    FROM Aircraft a WHERE a."Acft_No" = ACFTMAINT."Acft_No")
WHERE COALESCE("System", 0) BETWEEN 0 AND 6
  AND EXISTS (SELECT 1 FROM Aircraft a WHERE a."Acft_No" = ACFTMAINT."Acft_No");

UPDATE ACFTCOMP SET
  "Hrs_Since_Install" = ROUND((SELECT CASE COALESCE(ACFTCOMP."System_No", 0) WHEN 0 THEN a."AF_Hrs"
      WHEN 1 THEN a."E1_Hrs" WHEN 2 THEN a."E2_Hrs" WHEN 3 THEN a."E3_Hrs" WHEN 4 THEN a."E4_Hrs"
      WHEN 5 THEN a."APU_Hrs" ELSE a."AC_Hrs" END
    FROM Aircraft a WHERE a."Acft_No" = ACFTCOMP."Acft_No") - COALESCE("SystemHrs_At_Install", 0), 1),
  "Cyc_Since_Install" = (SELECT CASE COALESCE(ACFTCOMP."System_No", 0) WHEN 0 THEN a."AF_Ldgs"
      WHEN 1 THEN a."E1_Cycles" WHEN 2 THEN a."E2_Cycles" WHEN 3 THEN a."E3_Cycles"
      WHEN 4 THEN a."E4_Cycles" WHEN 5 THEN a."APU_Cycles" ELSE 0 END
    FROM Aircraft a WHERE a."Acft_No" = ACFTCOMP."Acft_No") - COALESCE("SystemCyc_At_Install", 0)
WHERE COALESCE("On_Acft", 0) = 1 AND COALESCE("System_No", 0) BETWEEN 0 AND 6
  AND EXISTS (SELECT 1 FROM Aircraft a WHERE a."Acft_No" = ACFTCOMP."Acft_No");
