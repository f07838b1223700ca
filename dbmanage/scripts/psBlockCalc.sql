-- ScriptID: psBlockCalc
-- Name: Block hours of every pilot by window
-- Param: D7D=N
-- Param: D7DEnd=N
-- Param: D30D=N
-- Param: D30DEnd=N
-- Param: D90D=N
-- Param: D90DEnd=N
-- Param: D365D=N
-- Param: D365DEnd=N
-- Param: DM=N
-- Param: DMEnd=N
-- Param: DYR=N
-- Param: DYREnd=N
-- Param: DCQ=N
-- Param: DCQEnd=N
-- Param: DLQ=N
-- Param: DLQEnd=N
-- Param: D2Q=N
-- Param: D2QEnd=N
-- Param: StartDate=N
-- Param: EndDate=N
-- Param: ZoneDays=N
--
-- One row per pilot with commercial flying (every kind of time but "NCT" and "91N") between
-- StartDate and EndDate: the block hours whose entry lies inside each window (zulu day counts,
-- both ends counted; a window switched off has its start after its end). An entry counts at its
-- out time; one without at its departure date read as local midnight of the basis zone.
-- Carried-forward totals never count.
DELETE FROM PS_Block;
INSERT INTO PS_Block ("Pilot_No", "B7D", "B30D", "B90D", "B365D", "BM", "BYR", "BCQ", "BLQ", "B2Q")
WITH e AS (
  SELECT l."Pilot_No" AS pilot, l."Out_TS" AS t, COALESCE(l."Block_Time", 0) AS blk, l."Type_Of_Time" AS kind
  FROM PilotLog l
  WHERE l."Out_TS" >= :StartDate AND l."Out_TS" <= :EndDate AND COALESCE(l."InitializationRecord", 0) = 0
  UNION ALL
  SELECT l."Pilot_No", l."Dep_Date" + :ZoneDays, COALESCE(l."Block_Time", 0), l."Type_Of_Time"
  FROM PilotLog l
  WHERE l."Out_TS" IS NULL AND l."Dep_Date" >= :StartDate - :ZoneDays AND l."Dep_Date" <= :EndDate - :ZoneDays
    AND COALESCE(l."InitializationRecord", 0) = 0
)
SELECT pilot,
  ROUND(SUM(CASE WHEN t >= :D7D AND t <= :D7DEnd THEN blk ELSE 0 END), 1),
  ROUND(SUM(CASE WHEN t >= :D30D AND t <= :D30DEnd THEN blk ELSE 0 END), 1),
  ROUND(SUM(CASE WHEN t >= :D90D AND t <= :D90DEnd THEN blk ELSE 0 END), 1),
  ROUND(SUM(CASE WHEN t >= :D365D AND t <= :D365DEnd THEN blk ELSE 0 END), 1),
  ROUND(SUM(CASE WHEN t >= :DM AND t <= :DMEnd THEN blk ELSE 0 END), 1),
  ROUND(SUM(CASE WHEN t >= :DYR AND t <= :DYREnd THEN blk ELSE 0 END), 1),
  ROUND(SUM(CASE WHEN t >= :DCQ AND t <= :DCQEnd THEN blk ELSE 0 END), 1),
  ROUND(SUM(CASE WHEN t >= :DLQ AND t <= :DLQEnd THEN blk ELSE 0 END), 1),
  ROUND(SUM(CASE WHEN t >= :D2Q AND t <= :D2QEnd THEN blk ELSE 0 END), 1)
FROM e
WHERE UPPER(TRIM(COALESCE(kind, ''))) NOT IN ('NCT', '91N')
GROUP BY pilot;
