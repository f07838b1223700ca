-- ScriptID: aaRestoreFlight1
-- Name: Restore a flight: copy its details back
-- Param: TargetRecord1=S
-- Param: TargetRecord2=S
-- Param: TargetRecord3=S
-- Param: TargetRecord4=S
--
-- Restoring an archived flight, first half: its legs, passengers and squawks are copied back
-- into the working tables and the flight is shown again.
-- Each target is the flight's Log_No. The program runs this script and its second half in one
-- transaction, so the rows are either in the working tables or in the archive tables, never in
-- both and never lost. The column lists are spelt out so that a column added to one table but
-- not yet to its twin fails here instead of shifting values into the wrong columns.
INSERT INTO FltLeg (
  "Leg_No", "Log_No", "Leg", "Customer_No", "Ops_Code", "Release_No", "Delay",
  "Delay_Duration", "Dep_Date", "From", "To", "Zone", "On_Time", "Time_Out", "Time_Off",
  "Time_On", "Time_In", "Off_Time", "On_Date", "Off_Date", "Date_Out", "Date_Off", "Date_On",
  "Date_In", "Out_TS", "In_TS", "Block_Time", "Flit_Time", "Night_Time", "Takeoff",
  "Landing", "Distance", "Dist_Units", "Dep_SR", "Dep_SS", "Arr_SR", "Arr_SS",
  "Type_Of_Time", "Cft", "Dep_Sunrise", "Dep_Sunset", "Arr_Sunrise", "Arr_Sunset",
  "IMC_Time", "Approach", "Hold", "Pax", "CG", "CG_Fwd", "CG_Aft", "TotGW", "TotGW_Max",
  "LdgGW", "LdgGW_Max", "Fuel_Burn", "Fuel_Purchased", "Fuel_Cost", "Fuel_Price",
  "Base_Fuel", "Base_Price", "Base_Cost", "OtherFees", "FuelInvoice", "FuelPayType",
  "RVSM_Left", "RVSM_Stndby", "RVSM_Right", "Hobbs_Out", "Hobbs_In", "Hobbs_Hrs", "APU_Out",
  "APU_In", "APU_Hrs", "APU_Cycles", "AC_Out", "AC_In", "AC_Hrs", "AC_Cycles", "AF_Hrs",
  "AF_Ldgs", "E1_Hrs", "E2_Hrs", "E3_Hrs", "E4_Hrs", "E1_Cycles", "E2_Cycles", "E3_Cycles",
  "E4_Cycles", "E1_OilAdded", "E2_OilAdded", "E3_OilAdded", "E4_OilAdded", "APU_OilAdded",
  "AC_OilAdded", "CSD1_OilAdded", "CSD2_OilAdded", "CSD3_OilAdded", "CSD4_OilAdded",
  "Takeoff_Cnt", "Landing_Cnt", "Sched_Time", "Sched_FTime", "Est_Departure_Time",
  "Est_Arrival_Time", "Crew_Instructions", "Captain", "FirstOfficer", "ACM1", "ACM2", "ACM3",
  "ACM4", "C_Takeoff", "C_Landing", "C_Approach", "C_Duty", "F_Takeoff", "F_Landing",
  "F_Approach", "F_Duty", "A1_Takeoff", "A1_Landing", "A1_Approach", "A1_Duty", "A2_Takeoff",
  "A2_Landing", "A2_Approach", "A2_Duty", "A3_Takeoff", "A3_Landing", "A3_Approach",
  "A3_Duty", "A4_Takeoff", "A4_Landing", "A4_Approach", "A4_Duty", "C_On_Date", "C_On_Time",
  "C_Off_Date", "C_Off_Time", "F_On_Date", "F_On_Time", "F_Off_Date", "F_Off_Time",
  "A1_On_Date", "A1_On_Time", "A1_Off_Date", "A1_Off_Time", "A2_On_Date", "A2_On_Time",
  "A2_Off_Date", "A2_Off_Time", "A3_On_Date", "A3_On_Time", "A3_Off_Date", "A3_Off_Time",
  "A4_On_Date", "A4_On_Time", "A4_Off_Date", "A4_Off_Time", "PD_Dom_Hrs", "PD_Intl_Hrs",
  "PD_NonFlt_Hrs", "PD_Overnights", "PD_Ov_Rate", "PD_Intl_Leg", "Modified", "ModifiedBy")
SELECT
  "Leg_No", "Log_No", "Leg", "Customer_No", "Ops_Code", "Release_No", "Delay",
  "Delay_Duration", "Dep_Date", "From", "To", "Zone", "On_Time", "Time_Out", "Time_Off",
  "Time_On", "Time_In", "Off_Time", "On_Date", "Off_Date", "Date_Out", "Date_Off", "Date_On",
  "Date_In", "Out_TS", "In_TS", "Block_Time", "Flit_Time", "Night_Time", "Takeoff",
  "Landing", "Distance", "Dist_Units", "Dep_SR", "Dep_SS", "Arr_SR", "Arr_SS",
  "Type_Of_Time", "Cft", "Dep_Sunrise", "Dep_Sunset", "Arr_Sunrise", "Arr_Sunset",
  "IMC_Time", "Approach", "Hold", "Pax", "CG", "CG_Fwd", "CG_Aft", "TotGW", "TotGW_Max",
  "LdgGW", "LdgGW_Max", "Fuel_Burn", "Fuel_Purchased", "Fuel_Cost", "Fuel_Price",
  "Base_Fuel", "Base_Price", "Base_Cost", "OtherFees", "FuelInvoice", "FuelPayType",
  "RVSM_Left", "RVSM_Stndby", "RVSM_Right", "Hobbs_Out", "Hobbs_In", "Hobbs_Hrs", "APU_Out",
  "APU_In", "APU_Hrs", "APU_Cycles", "AC_Out", "AC_In", "AC_Hrs", "AC_Cycles", "AF_Hrs",
  "AF_Ldgs", "E1_Hrs", "E2_Hrs", "E3_Hrs", "E4_Hrs", "E1_Cycles", "E2_Cycles", "E3_Cycles",
  "E4_Cycles", "E1_OilAdded", "E2_OilAdded", "E3_OilAdded", "E4_OilAdded", "APU_OilAdded",
  "AC_OilAdded", "CSD1_OilAdded", "CSD2_OilAdded", "CSD3_OilAdded", "CSD4_OilAdded",
  "Takeoff_Cnt", "Landing_Cnt", "Sched_Time", "Sched_FTime", "Est_Departure_Time",
  "Est_Arrival_Time", "Crew_Instructions", "Captain", "FirstOfficer", "ACM1", "ACM2", "ACM3",
  "ACM4", "C_Takeoff", "C_Landing", "C_Approach", "C_Duty", "F_Takeoff", "F_Landing",
  "F_Approach", "F_Duty", "A1_Takeoff", "A1_Landing", "A1_Approach", "A1_Duty", "A2_Takeoff",
  "A2_Landing", "A2_Approach", "A2_Duty", "A3_Takeoff", "A3_Landing", "A3_Approach",
  "A3_Duty", "A4_Takeoff", "A4_Landing", "A4_Approach", "A4_Duty", "C_On_Date", "C_On_Time",
  "C_Off_Date", "C_Off_Time", "F_On_Date", "F_On_Time", "F_Off_Date", "F_Off_Time",
  "A1_On_Date", "A1_On_Time", "A1_Off_Date", "A1_Off_Time", "A2_On_Date", "A2_On_Time",
  "A2_Off_Date", "A2_Off_Time", "A3_On_Date", "A3_On_Time", "A3_Off_Date", "A3_Off_Time",
  "A4_On_Date", "A4_On_Time", "A4_Off_Date", "A4_Off_Time", "PD_Dom_Hrs", "PD_Intl_Hrs",
  "PD_NonFlt_Hrs", "PD_Overnights", "PD_Ov_Rate", "PD_Intl_Leg", "Modified", "ModifiedBy"
FROM ArcFltLeg WHERE "Log_No" = :TargetRecord1;

INSERT INTO Passenger (
  "Passenger_No", "Log_No", "Name", "Weight", "Legs_Flown", "Lead_Passenger", "Modified",
  "ModifiedBy")
SELECT
  "Passenger_No", "Log_No", "Name", "Weight", "Legs_Flown", "Lead_Passenger", "Modified",
  "ModifiedBy"
FROM ArcPassenger WHERE "Log_No" = :TargetRecord2;

INSERT INTO Fltsqk (
  "SqkNo", "Log_No", "RecordNo", "Squawk_No", "Leg", "Date_Noted", "Posted", "Description",
  "Hours_Noted", "MEL_Category", "MEL_Interval", "MEL_DH", "MEL_Due_Date", "MEL_Due_Hrs",
  "MEL_FDays_Rem", "Action", "Date_Corrected", "Acft_No", "Seq_No", "Flight_No", "Pilot_No",
  "ATA", "Mechanic", "Modified", "ModifiedBy")
SELECT
  "SqkNo", "Log_No", "RecordNo", "Squawk_No", "Leg", "Date_Noted", "Posted", "Description",
  "Hours_Noted", "MEL_Category", "MEL_Interval", "MEL_DH", "MEL_Due_Date", "MEL_Due_Hrs",
  "MEL_FDays_Rem", "Action", "Date_Corrected", "Acft_No", "Seq_No", "Flight_No", "Pilot_No",
  "ATA", "Mechanic", "Modified", "ModifiedBy"
FROM ArcFltsqk WHERE "Log_No" = :TargetRecord3;

UPDATE Flight SET "Archived" = 0 WHERE "Log_No" = :TargetRecord4;
