-- ScriptID: aaRestorePilot2
-- Name: Restore a pilot: drop the copies
-- Param: TargetKey1=S
-- Param: TargetKey2=S
--
-- Restoring a pilot, second half (after aaRestorePilot1, in the same transaction): the rows
-- that are back in the working tables leave the archive tables.

DELETE FROM ArcPilotLog WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM PilotLog WHERE "Pilot_No" = :TargetKey2);

DELETE FROM ArcShiftLog WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM ShiftLog WHERE "Pilot_No" = :TargetKey2);

DELETE FROM ArcSCHEDULE WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM SCHEDULE WHERE "Pilot_No" = :TargetKey2);

DELETE FROM ArcDUTYSCHEDULE WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM DUTYSCHEDULE WHERE "Pilot_No" = :TargetKey2);

DELETE FROM ArcRatings WHERE "Pilot_No" = :TargetKey1
  AND "Rating_No" IN (SELECT "Rating_No" FROM Ratings WHERE "Pilot_No" = :TargetKey2);

DELETE FROM ArcChkRides WHERE "Pilot_No" = :TargetKey1
  AND "ChkRide_No" IN (SELECT "ChkRide_No" FROM ChkRides WHERE "Pilot_No" = :TargetKey2);

DELETE FROM ArcPDLog WHERE "Pilot_No" = :TargetKey1
  AND "Entry_No" IN (SELECT "Entry_No" FROM PDLog WHERE "Pilot_No" = :TargetKey2);
