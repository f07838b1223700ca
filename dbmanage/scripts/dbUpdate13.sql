-- ScriptID: dbUpdate13
-- Name: Data version 13
--
-- Data version 13 is the version this system's first release writes: its tables are created
-- at that version, so there is nothing to convert. The script is kept so the upgrade path runs
-- from end to end (store, lookup, run, version written) and as the pattern for the next one:
-- a script may run again after a partial failure, so each statement must be safe to repeat.
SELECT COUNT(*) FROM REV;
