-- ScriptID: psTLIFRCalc
-- Name: Recent experience of every pilot
-- Param: TLStart=N
-- Param: TLEnd=N
-- Param: InsStart=N
-- Param: InsEnd=N
-- Param: AltStart=N
-- Param: AltEnd=N
-- Param: StartDate=N
-- Param: EndDate=N
-- Param: ZoneDays=N
--
-- One row per pilot and category, class and type of aircraft flown, and one per category and
-- class over all its types (type "-"): day and night take-offs and landings inside the
-- take-off/landing window, approaches and holds inside the instrument window, block hours inside
-- the alternative block window. Bounds are zulu day counts; an empty window has its start after
-- its end. An entry counts at its out time; one without (typed by hand) at its departure date
-- read as local midnight of the basis zone (ZoneDays = zone / 24). Carried-forward totals never
-- count. Category, class and type come from the aircraft record of the entry; entries of
-- aircraft not in the list belong to no grouping.
--
-- Turbine_MP: an aircraft with Turbine set that needs more than one pilot (Req_Crew above 1) is
-- a turbine multi-pilot aircraft; a grouping in which the pilot flew one has Turbine_MP 1.
DELETE FROM PS_TLIFR;
INSERT INTO PS_TLIFR ("Pilot_No", "Category", "Class", "Acft_Type", "Turbine_MP", "Day_TO", "Day_Ldg",
  "Nit_TO", "Nit_Ldg", "Apch", "Hold", "BlockTime_90D")
WITH e AS (
  SELECT l."Pilot_No" AS pilot, l."Acft_No" AS acft, l."Out_TS" AS t, l."Day_TO" AS dto, l."Day_Ldg" AS dldg,
    l."Nit_TO" AS nto, l."Nit_Ldg" AS nldg, l."Apch" AS apch, l."Hold" AS hold, l."Block_Time" AS blk
  FROM PilotLog l
  WHERE l."Out_TS" >= :StartDate AND l."Out_TS" <= :EndDate AND COALESCE(l."InitializationRecord", 0) = 0
  UNION ALL
  SELECT l."Pilot_No", l."Acft_No", l."Dep_Date" + :ZoneDays, l."Day_TO", l."Day_Ldg", l."Nit_TO", l."Nit_Ldg",
    l."Apch", l."Hold", l."Block_Time"
  FROM PilotLog l
  WHERE l."Out_TS" IS NULL AND l."Dep_Date" >= :StartDate - :ZoneDays AND l."Dep_Date" <= :EndDate - :ZoneDays
    AND COALESCE(l."InitializationRecord", 0) = 0
), g AS (
  SELECT e.*, UPPER(TRIM(COALESCE(a."Category", ''))) AS cat, UPPER(TRIM(COALESCE(a."Class", ''))) AS cls,
    UPPER(TRIM(COALESCE(a."Acft_Type", ''))) AS typ,
    CASE WHEN COALESCE(a."Turbine", 0) <> 0 AND COALESCE(a."Req_Crew", 0) > 1 THEN 1 ELSE 0 END AS tmp,
    CASE WHEN e.t >= :TLStart AND e.t <= :TLEnd THEN 1 ELSE 0 END AS intl,
    CASE WHEN e.t >= :InsStart AND e.t <= :InsEnd THEN 1 ELSE 0 END AS inins,
    CASE WHEN e.t >= :AltStart AND e.t <= :AltEnd THEN 1 ELSE 0 END AS inalt
  FROM e JOIN Aircraft a ON a."Acft_No" = e.acft
), s AS (
  SELECT pilot, cat, cls, typ, MAX(tmp) AS tmp,
    SUM(intl * COALESCE(dto, 0)) AS dto, SUM(intl * COALESCE(dldg, 0)) AS dldg,
    SUM(intl * COALESCE(nto, 0)) AS nto, SUM(intl * COALESCE(nldg, 0)) AS nldg,
    SUM(inins * COALESCE(apch, 0)) AS apch, SUM(inins * COALESCE(hold, 0)) AS hold,
    SUM(inalt * COALESCE(blk, 0)) AS blk
  FROM g GROUP BY pilot, cat, cls, typ
)
SELECT pilot, cat, cls, typ, tmp, dto, dldg, nto, nldg, apch, hold, ROUND(blk, 1) FROM s
UNION ALL
SELECT pilot, cat, cls, '-', MAX(tmp), SUM(dto), SUM(dldg), SUM(nto), SUM(nldg), SUM(apch), SUM(hold), ROUND(SUM(blk), 1)
FROM s GROUP BY pilot, cat, cls;
