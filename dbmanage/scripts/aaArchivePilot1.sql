-- ScriptID: aaArchivePilot1
-- Name: Archive a pilot: copy its records
-- Param: TargetKey1=S
-- Param: TargetKey2=S
-- Param: TargetKey3=S
-- Param: TargetKey4=S
-- Param: TargetKey5=S
-- Param: TargetKey6=S
-- Param: TargetKey7=S
-- Param: TargetKey8=S
--
-- Archiving a pilot, first half: the pilot's logbook, duty shifts, days off, duty schedules,
-- ratings, check rides and per-diem rows are copied into the archive tables (Arc + table name),
-- and the pilot is marked archived (the row stays in Pilots, hidden by the working filter).
-- Every target is the pilot's Pilot_No. The program runs this script and its second half in
-- one transaction, so the rows are either in the working tables or in the archive tables.
-- An archive table is made on first use with the columns of its working table, in their order.

CREATE TABLE IF NOT EXISTS ArcPilotLog AS SELECT * FROM PilotLog WHERE 0;
INSERT INTO ArcPilotLog SELECT * FROM PilotLog WHERE "Pilot_No" = :TargetKey1;

CREATE TABLE IF NOT EXISTS ArcShiftLog AS SELECT * FROM ShiftLog WHERE 0;
INSERT INTO ArcShiftLog SELECT * FROM ShiftLog WHERE "Pilot_No" = :TargetKey2;

CREATE TABLE IF NOT EXISTS ArcSCHEDULE AS SELECT * FROM SCHEDULE WHERE 0;
INSERT INTO ArcSCHEDULE SELECT * FROM SCHEDULE WHERE "Pilot_No" = :TargetKey3;

CREATE TABLE IF NOT EXISTS ArcDUTYSCHEDULE AS SELECT * FROM DUTYSCHEDULE WHERE 0;
INSERT INTO ArcDUTYSCHEDULE SELECT * FROM DUTYSCHEDULE WHERE "Pilot_No" = :TargetKey4;

CREATE TABLE IF NOT EXISTS ArcRatings AS SELECT * FROM Ratings WHERE 0;
INSERT INTO ArcRatings SELECT * FROM Ratings WHERE "Pilot_No" = :TargetKey5;

CREATE TABLE IF NOT EXISTS ArcChkRides AS SELECT * FROM ChkRides WHERE 0;
INSERT INTO ArcChkRides SELECT * FROM ChkRides WHERE "Pilot_No" = :TargetKey6;

CREATE TABLE IF NOT EXISTS ArcPDLog AS SELECT * FROM PDLog WHERE 0;
INSERT INTO ArcPDLog SELECT * FROM PDLog WHERE "Pilot_No" = :TargetKey7;

UPDATE Pilots SET "Archived" = 1 WHERE "Pilot_No" = :TargetKey8;
