-- ScriptID: qryNextDayOff
-- Name: Next day off of each pilot
-- Param: DayOffIn=I
-- Param: Now=N
--
-- One row per pilot who has a day off: the zulu start of the latest one, the date by which the
-- next must begin (one rest cycle of DayOffIn days later), and the whole hours left until then
-- from Now (GMT, as a day count), cut toward zero and negative once the date has passed.
-- Seconds are rounded first so that a whole number of hours is not lost to floating point.
-- Days off without a start (the empty value 0) do not count.
SELECT "Pilot_No" AS pilot_no,
  MAX("DayOff") AS last_dayoff,
  MAX("DayOff") + :DayOffIn AS next_dayoff,
  CAST(ROUND((MAX("DayOff") + :DayOffIn - :Now) * 86400) AS INTEGER) / 3600 AS hrs_rem
FROM SCHEDULE
WHERE "DayOff" IS NOT NULL AND "DayOff" <> 0
GROUP BY "Pilot_No"
ORDER BY "Pilot_No"
