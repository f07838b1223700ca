-- ScriptID: psChecksDue
-- Name: Pilot checks coming due
-- Param: Horizon=D
--
-- Every check of a pilot who is neither archived nor inactive that falls due on or before the
-- horizon (overdue ones included): the medical for each privilege it grants, the 293 check of
-- each type rating, and each check ride, soonest first.
DELETE FROM PS_ChecksDue;
INSERT INTO PS_ChecksDue ("Chk_No", "Pilot_No", "Last_Name", "First_Name", "WhatsDue", "DueWhen")
WITH d AS (
  SELECT "Pilot_No" AS pilot, 'Medical (ATP privileges)' AS what, "Med_Due_A" AS due FROM Pilots
  UNION ALL
  SELECT "Pilot_No", 'Medical (commercial privileges)', "Med_Due_C" FROM Pilots
  UNION ALL
  SELECT "Pilot_No", 'Medical (private privileges)', "Med_Due_P" FROM Pilots
  UNION ALL
  SELECT "Pilot_No", SUBSTR('293 check ' || TRIM("Type"), 1, 40), "Check_Due" FROM Ratings
  WHERE TRIM(COALESCE("Type", '')) <> ''
  UNION ALL
  SELECT "Pilot_No", SUBSTR(TRIM(COALESCE("Description", 'Check ride')), 1, 40), "Check_Due" FROM ChkRides
)
SELECT ROW_NUMBER() OVER (ORDER BY d.due, p."Last_Name", p."First_Name", d.what), p."Pilot_No", p."Last_Name",
  p."First_Name", d.what, d.due
FROM d JOIN Pilots p ON p."Pilot_No" = d.pilot
WHERE COALESCE(p."Archived", 0) = 0 AND COALESCE(p."Inactive", 0) = 0
  AND COALESCE(d.due, 0) > 0 AND d.due <= :Horizon
ORDER BY d.due, p."Last_Name", p."First_Name", d.what;
