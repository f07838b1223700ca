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
-- The archive tables are declared in the structure file with the fields of their working
-- tables; the column lists are spelt out so that a column added to one table but not yet to
-- its twin fails here instead of shifting values into the wrong columns.

INSERT INTO ArcPilotLog (
  "Entry_No", "Pilot_No", "FltLog_No", "Acft_No", "AC_ID", "AC_Type", "Dep_Date", "Ops_Code",
  "Type_Of_Time", "CFT", "From", "To", "Zone", "Time_Out", "Time_Off", "Time_On", "Time_In",
  "Date_Out", "Date_Off", "Date_On", "Date_In", "Block_Time", "Flit_Time", "Day_Hrs",
  "Nit_Hrs", "Day_TO", "Day_Ldg", "Nit_TO", "Nit_Ldg", "IFR_Hrs", "Apch", "Apch_Type", "Hold",
  "Notes", "Out_TS", "In_TS", "Dep_Sunrise", "Dep_Sunset", "Arr_Sunrise", "Arr_Sunset",
  "Dep_SR", "Dep_SS", "Arr_SR", "Arr_SS", "Flight_No", "Distance", "Dist_Units", "Delay",
  "Training_Flight", "PD_Overnights", "PD_Ov_Rate", "PD_Trip_Date", "InitializationRecord",
  "Seat", "Modified", "ModifiedBy")
SELECT
  "Entry_No", "Pilot_No", "FltLog_No", "Acft_No", "AC_ID", "AC_Type", "Dep_Date", "Ops_Code",
  "Type_Of_Time", "CFT", "From", "To", "Zone", "Time_Out", "Time_Off", "Time_On", "Time_In",
  "Date_Out", "Date_Off", "Date_On", "Date_In", "Block_Time", "Flit_Time", "Day_Hrs",
  "Nit_Hrs", "Day_TO", "Day_Ldg", "Nit_TO", "Nit_Ldg", "IFR_Hrs", "Apch", "Apch_Type", "Hold",
  "Notes", "Out_TS", "In_TS", "Dep_Sunrise", "Dep_Sunset", "Arr_Sunrise", "Arr_Sunset",
  "Dep_SR", "Dep_SS", "Arr_SR", "Arr_SS", "Flight_No", "Distance", "Dist_Units", "Delay",
  "Training_Flight", "PD_Overnights", "PD_Ov_Rate", "PD_Trip_Date", "InitializationRecord",
  "Seat", "Modified", "ModifiedBy"
FROM PilotLog WHERE "Pilot_No" = :TargetKey1;

INSERT INTO ArcShiftLog (
  "Entry_No", "Pilot_No", "On_Date", "On_Time", "Off_Date", "Off_Time", "Zone", "Notes",
  "On_Duty", "Off_Duty", "Training", "Type_Of_Duty", "FltLog_No", "Flight_No", "Modified",
  "ModifiedBy")
SELECT
  "Entry_No", "Pilot_No", "On_Date", "On_Time", "Off_Date", "Off_Time", "Zone", "Notes",
  "On_Duty", "Off_Duty", "Training", "Type_Of_Duty", "FltLog_No", "Flight_No", "Modified",
  "ModifiedBy"
FROM ShiftLog WHERE "Pilot_No" = :TargetKey2;

INSERT INTO ArcSCHEDULE (
  "Entry_No", "Pilot_No", "DayOff_Date", "DayOff_Time", "Zone", "DayOff_Type", "Notes",
  "DayOff", "Modified", "ModifiedBy")
SELECT
  "Entry_No", "Pilot_No", "DayOff_Date", "DayOff_Time", "Zone", "DayOff_Type", "Notes",
  "DayOff", "Modified", "ModifiedBy"
FROM SCHEDULE WHERE "Pilot_No" = :TargetKey3;

INSERT INTO ArcDUTYSCHEDULE (
  "Entry_No", "Pilot_No", "MonthBegins", "Scheduled_Days", "Modified", "ModifiedBy")
SELECT
  "Entry_No", "Pilot_No", "MonthBegins", "Scheduled_Days", "Modified", "ModifiedBy"
FROM DUTYSCHEDULE WHERE "Pilot_No" = :TargetKey4;

INSERT INTO ArcRatings (
  "Rating_No", "Pilot_No", "Category", "Class", "Type", "Issue_Date", "Valid_Count",
  "142_Training", "Base_Month_B", "Check_Date_B", "Due_Date_B", "Base_Month_A1",
  "Check_Date_A1", "Due_Date_A1", "Base_Month_A23", "Check_Date_A23", "Due_Date_A23",
  "Base_Month_A48", "Check_Date_A48", "Due_Date_A48", "Check_Due", "Modified", "ModifiedBy")
SELECT
  "Rating_No", "Pilot_No", "Category", "Class", "Type", "Issue_Date", "Valid_Count",
  "142_Training", "Base_Month_B", "Check_Date_B", "Due_Date_B", "Base_Month_A1",
  "Check_Date_A1", "Due_Date_A1", "Base_Month_A23", "Check_Date_A23", "Due_Date_A23",
  "Base_Month_A48", "Check_Date_A48", "Due_Date_A48", "Check_Due", "Modified", "ModifiedBy"
FROM Ratings WHERE "Pilot_No" = :TargetKey5;

INSERT INTO ArcChkRides (
  "ChkRide_No", "Pilot_No", "SeqNo", "Description", "Base_Month", "Check_Date", "Valid_Count",
  "Valid_DM", "Check_Due", "Modified", "ModifiedBy")
SELECT
  "ChkRide_No", "Pilot_No", "SeqNo", "Description", "Base_Month", "Check_Date", "Valid_Count",
  "Valid_DM", "Check_Due", "Modified", "ModifiedBy"
FROM ChkRides WHERE "Pilot_No" = :TargetKey6;

INSERT INTO ArcPDLog (
  "Entry_No", "Pilot_No", "Log_No", "Acft_No", "Trip_Date", "Route", "PD_Dom_Hrs",
  "PD_Intl_Hrs", "PD_Flt_Hrs", "PD_NonFlt_Hrs", "PD_Dom_Rate", "PD_Intl_Rate", "PD_Flt_Rate",
  "PD_NonFlt_Rate", "PD_Tot_Pay", "PD_Tot_Ov", "PD_Day_Pay", "Modified", "ModifiedBy")
SELECT
  "Entry_No", "Pilot_No", "Log_No", "Acft_No", "Trip_Date", "Route", "PD_Dom_Hrs",
  "PD_Intl_Hrs", "PD_Flt_Hrs", "PD_NonFlt_Hrs", "PD_Dom_Rate", "PD_Intl_Rate", "PD_Flt_Rate",
  "PD_NonFlt_Rate", "PD_Tot_Pay", "PD_Tot_Ov", "PD_Day_Pay", "Modified", "ModifiedBy"
FROM PDLog WHERE "Pilot_No" = :TargetKey7;

UPDATE Pilots SET "Archived" = 1 WHERE "Pilot_No" = :TargetKey8;
