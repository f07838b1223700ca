-- ScriptID: aaArchivePilot2
-- Name: Archive a pilot: remove its records
-- Param: TargetKey1=S
-- Param: TargetKey2=S
--
-- Archiving a pilot, second half (after aaArchivePilot1, in the same transaction): the rows
-- copied into the archive tables leave the working tables. Both targets are the pilot's
-- Pilot_No; only rows whose key reached the archive are removed.

DELETE FROM PilotLog WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM ArcPilotLog WHERE "Pilot_No" = :TargetKey2);

DELETE FROM ShiftLog WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM ArcShiftLog WHERE "Pilot_No" = :TargetKey2);

DELETE FROM SCHEDULE WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM ArcSCHEDULE WHERE "Pilot_No" = :TargetKey2);

DELETE FROM DUTYSCHEDULE WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM ArcDUTYSCHEDULE WHERE "Pilot_No" = :TargetKey2);

DELETE FROM Ratings WHERE "Pilot_No" = :TargetKey1
  AND "Rating_No" IN (SELECT "Rating_No" FROM ArcRatings WHERE "Pilot_No" = :TargetKey2);

DELETE FROM ChkRides WHERE "Pilot_No" = :TargetKey1
  AND "ChkRide_No" IN (SELECT "ChkRide_No" FROM ArcChkRides WHERE "Pilot_No" = :TargetKey2);

DELETE FROM PDLog WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM ArcPDLog WHERE "Pilot_No" = :TargetKey2);
