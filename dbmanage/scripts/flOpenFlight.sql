-- ScriptID: flOpenFlight
-- Name: Re-open a closed flight
-- Param: TargetKey1=S
-- Param: TargetKey2=S
-- Param: TargetKey3=S
-- Param: TargetKey4=S
-- Param: TargetKey5=S
--
-- Voids what closing the flight wrote, and nothing else: the pilot logbook entries, duty
-- shifts and per-diem rows carrying the flight's key, and the flight's aircraft log entry.
-- They are deleted rather than marked, so the aircraft and pilot totals rebuilt from the logs
-- no longer count them and closing the flight again writes them once. Every target is the
-- flight's Log_No. Left alone on purpose: the aircraft squawks made from the flight's squawks
-- (and the squawks' Posted flags, so closing again does not post them twice), the aircraft's
-- VOR check, and the flight's start and end totals, which the next closing writes afresh.
-- Shop entries of the aircraft log carry no flight key and are never touched, nor is any row
-- whose key is empty: an empty target matches nothing.
DELETE FROM PilotLog WHERE "FltLog_No" = :TargetKey1 AND TRIM(:TargetKey1) <> '';

DELETE FROM ShiftLog WHERE "FltLog_No" = :TargetKey2 AND TRIM(:TargetKey2) <> '';

DELETE FROM PDLog WHERE "Log_No" = :TargetKey3 AND TRIM(:TargetKey3) <> '';

DELETE FROM AcftLog WHERE "FltLog_No" = :TargetKey4 AND TRIM(:TargetKey4) <> '';

UPDATE Flight SET "Closed" = 0 WHERE "Log_No" = :TargetKey5 AND TRIM(:TargetKey5) <> '';
