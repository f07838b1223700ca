-- ScriptID: amUpdFDays_All
-- Name: Count flight days of open MEL squawks
--
-- Open squawks of every aircraft deferred in flight days (MEL_DH "F") get the flight days elapsed
-- since they were reported and the days left. A flight day is a date on which the aircraft log
-- has an entry made by flight posting (not a shop entry) that is not void, after the date the
-- squawk was reported: the day of the report itself does not count. A squawk is open while it has
-- no date of correction.
UPDATE Squawk SET
  "Elapsed_FltDays" = (SELECT COUNT(DISTINCT l."Date") FROM AcftLog l
    WHERE l."Acft_No" = Squawk."Acft_No" AND COALESCE(l."Void", 0) = 0
      AND COALESCE(l."Shop", 0) = 0 AND l."Date" > Squawk."Date_Noted"),
  "MEL_FDays_Rem" = "MEL_Interval" - (SELECT COUNT(DISTINCT l."Date") FROM AcftLog l
    WHERE l."Acft_No" = Squawk."Acft_No" AND COALESCE(l."Void", 0) = 0
      AND COALESCE(l."Shop", 0) = 0 AND l."Date" > Squawk."Date_Noted")
WHERE UPPER(TRIM(COALESCE("MEL_DH", ''))) = 'F' AND COALESCE("Date_Corrected", 0) <= 0;
