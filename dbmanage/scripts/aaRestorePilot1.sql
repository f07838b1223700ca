-- ScriptID: aaRestorePilot1
-- Name: Restore a pilot: copy back
-- Param: TargetKey1=S
-- Param: TargetKey2=S
-- Param: TargetKey3=S
-- Param: TargetKey4=S
-- Param: TargetKey5=S
-- Param: TargetKey6=S
-- Param: TargetKey7=S
-- Param: TargetKey8=S
--
-- Restoring an archived pilot, first half: the pilot's rows in the archive tables are copied
-- back into the working tables and the pilot is no longer marked archived. Every target is the
-- pilot's Pilot_No. A row whose key is already in a working table fails the unique index and
-- the whole restore is rolled back. The archive tables are made here as well, so a restore
-- never fails on one that was never made.

CREATE TABLE IF NOT EXISTS ArcPilotLog AS SELECT * FROM PilotLog WHERE 0;
INSERT INTO PilotLog SELECT * FROM ArcPilotLog WHERE "Pilot_No" = :TargetKey1;

CREATE TABLE IF NOT EXISTS ArcShiftLog AS SELECT * FROM ShiftLog WHERE 0;
INSERT INTO ShiftLog SELECT * FROM ArcShiftLog WHERE "Pilot_No" = :TargetKey2;

CREATE TABLE IF NOT EXISTS ArcSCHEDULE AS SELECT * FROM SCHEDULE WHERE 0;
INSERT INTO SCHEDULE SELECT * FROM ArcSCHEDULE WHERE "Pilot_No" = :TargetKey3;

CREATE TABLE IF NOT EXISTS ArcDUTYSCHEDULE AS SELECT * FROM DUTYSCHEDULE WHERE 0;
INSERT INTO DUTYSCHEDULE SELECT * FROM ArcDUTYSCHEDULE WHERE "Pilot_No" = :TargetKey4;

CREATE TABLE IF NOT EXISTS ArcRatings AS SELECT * FROM Ratings WHERE 0;
INSERT INTO Ratings SELECT * FROM ArcRatings WHERE "Pilot_No" = :TargetKey5;

CREATE TABLE IF NOT EXISTS ArcChkRides AS SELECT * FROM ChkRides WHERE 0;
INSERT INTO ChkRides SELECT * FROM ArcChkRides WHERE "Pilot_No" = :TargetKey6;

CREATE TABLE IF NOT EXISTS ArcPDLog AS SELECT * FROM PDLog WHERE 0;
INSERT INTO PDLog SELECT * FROM ArcPDLog WHERE "Pilot_No" = :TargetKey7;

UPDATE Pilots SET "Archived" = 0 WHERE "Pilot_No" = :TargetKey8;
