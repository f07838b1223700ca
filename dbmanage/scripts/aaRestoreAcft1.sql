-- ScriptID: aaRestoreAcft1
-- Name: Restore an aircraft: copy back
-- Param: TargetAcft1=S
-- Param: TargetAcft2=S
-- Param: TargetAcft3=S
-- Param: TargetAcft4=S
-- Param: TargetAcft5=S
-- Param: TargetAcft6=S
-- Param: TargetAcft7=S
-- Param: TargetAcft8=S
-- Param: TargetAcft9=S
--
-- Restoring an archived aircraft, first half: the aircraft's rows in the archive tables are
-- copied back into the working tables and the aircraft is no longer marked archived. A row whose
-- key is already in a working table fails the unique index and the whole restore is rolled
-- back. Every target is the aircraft's Acft_No. The program runs this script and its second
-- half in one transaction. The column lists are spelt out so that a column added to one table
-- but not yet to its twin fails here instead of shifting values into the wrong columns.

INSERT INTO AcftLog (
  "ALog_No", "Acft_No", "FltLog_No", "Flight_No", "Date", "Time", "EntryDateTime", "Flight_Hrs",
  "Hobbs_Out", "Hobbs_In", "AF_Hrs", "AF_Ldgs", "APU_Out", "APU_In", "APU_Hrs", "APU_Cycles",
  "AC_Out", "AC_In", "AC_Hrs", "Fuel_Burn", "Distance", "Dist_Units", "Remarks", "Shop", "Void",
  "Modified", "ModifiedBy")
SELECT
  "ALog_No", "Acft_No", "FltLog_No", "Flight_No", "Date", "Time", "EntryDateTime", "Flight_Hrs",
  "Hobbs_Out", "Hobbs_In", "AF_Hrs", "AF_Ldgs", "APU_Out", "APU_In", "APU_Hrs", "APU_Cycles",
  "AC_Out", "AC_In", "AC_Hrs", "Fuel_Burn", "Distance", "Dist_Units", "Remarks", "Shop", "Void",
  "Modified", "ModifiedBy"
FROM ArcAcftLog WHERE "Acft_No" = :TargetAcft1;

INSERT INTO ACFTMAINT (
  "Rec_No", "Acft_No", "Action_Code", "Item_Name", "Item_ID", "ATA_Code", "AWItem", "Notes",
  "Last_Hours", "Last_Cycles", "Last_Date", "Interval_Hours", "Interval_Cycles", "Interval_Months",
  "Interval_DM", "Due_Date", "Due_Hours", "Due_Cycles", "System", "System_Hrs", "System_Cycles",
  "WCRec_No", "Work_Description", "Compliance", "Modified", "ModifiedBy")
SELECT
  "Rec_No", "Acft_No", "Action_Code", "Item_Name", "Item_ID", "ATA_Code", "AWItem", "Notes",
  "Last_Hours", "Last_Cycles", "Last_Date", "Interval_Hours", "Interval_Cycles", "Interval_Months",
  "Interval_DM", "Due_Date", "Due_Hours", "Due_Cycles", "System", "System_Hrs", "System_Cycles",
  "WCRec_No", "Work_Description", "Compliance", "Modified", "ModifiedBy"
FROM ArcACFTMAINT WHERE "Acft_No" = :TargetAcft2;

INSERT INTO Squawk (
  "Rec_No", "Acft_No", "Squawk_No", "Log_No", "Seq_No", "Leg", "Date_Noted", "Hours_Noted",
  "Description", "MEL_Category", "MEL_Interval", "MEL_DH", "MEL_Due_Date", "MEL_Due_Hrs",
  "MEL_FDays_Rem", "Elapsed_FltDays", "Date_Corrected", "Action", "Flight_No", "Pilot_No", "ATA",
  "Mechanic", "WCRec_No", "RecordNo", "Modified", "ModifiedBy")
SELECT
  "Rec_No", "Acft_No", "Squawk_No", "Log_No", "Seq_No", "Leg", "Date_Noted", "Hours_Noted",
  "Description", "MEL_Category", "MEL_Interval", "MEL_DH", "MEL_Due_Date", "MEL_Due_Hrs",
  "MEL_FDays_Rem", "Elapsed_FltDays", "Date_Corrected", "Action", "Flight_No", "Pilot_No", "ATA",
  "Mechanic", "WCRec_No", "RecordNo", "Modified", "ModifiedBy"
FROM ArcSquawk WHERE "Acft_No" = :TargetAcft3;

INSERT INTO DMICO (
  "Rec_No", "Acft_No", "Record_Type", "Record_No", "Log_Sheet", "Date_Reported", "Description",
  "Date_Due", "Corrective_Action", "Date_Closed", "WCRec_No", "Modified", "ModifiedBy")
SELECT
  "Rec_No", "Acft_No", "Record_Type", "Record_No", "Log_Sheet", "Date_Reported", "Description",
  "Date_Due", "Corrective_Action", "Date_Closed", "WCRec_No", "Modified", "ModifiedBy"
FROM ArcDMICO WHERE "Acft_No" = :TargetAcft4;

INSERT INTO ACFTCOMP (
  "Rec_No", "Acft_No", "RecordNo", "Description", "Part_No", "Serial_No", "Vendor", "ATA_Code",
  "RII_Comp", "OnCondition", "Weight", "Arm", "Date_Installed", "SystemHrs_At_Install",
  "SystemCyc_At_Install", "Mos_At_Install", "Hrs_At_Install", "Cyc_At_Install",
  "Mos_Since_Install", "Hrs_Since_Install", "Cyc_Since_Install", "LLInt_Mos", "LLInt_Hrs",
  "LLInt_Cyc", "On_Acft", "Date_Removed", "Reason_Removed", "Scrapped", "System_No", "History",
  "TagColor", "WCRec_No", "Equipment_Group", "Insp_Grp", "Modified", "ModifiedBy")
SELECT
  "Rec_No", "Acft_No", "RecordNo", "Description", "Part_No", "Serial_No", "Vendor", "ATA_Code",
  "RII_Comp", "OnCondition", "Weight", "Arm", "Date_Installed", "SystemHrs_At_Install",
  "SystemCyc_At_Install", "Mos_At_Install", "Hrs_At_Install", "Cyc_At_Install",
  "Mos_Since_Install", "Hrs_Since_Install", "Cyc_Since_Install", "LLInt_Mos", "LLInt_Hrs",
  "LLInt_Cyc", "On_Acft", "Date_Removed", "Reason_Removed", "Scrapped", "System_No", "History",
  "TagColor", "WCRec_No", "Equipment_Group", "Insp_Grp", "Modified", "ModifiedBy"
FROM ArcACFTCOMP WHERE "Acft_No" = :TargetAcft5;

INSERT INTO ACFTCRPT (
  "Rec_No", "Acft_No", "Report_Date", "Date_Noted", "Hours_Noted", "Description",
  "Corrective_Action", "Fault_Code", "Occured_During", "Date_Corrected", "Log_No", "Leg",
  "WCRec_No", "Pilot_No", "Mechanic", "Modified", "ModifiedBy")
SELECT
  "Rec_No", "Acft_No", "Report_Date", "Date_Noted", "Hours_Noted", "Description",
  "Corrective_Action", "Fault_Code", "Occured_During", "Date_Corrected", "Log_No", "Leg",
  "WCRec_No", "Pilot_No", "Mechanic", "Modified", "ModifiedBy"
FROM ArcACFTCRPT WHERE "Acft_No" = :TargetAcft6;

INSERT INTO WorkCard (
  "Rec_No", "Acft_No", "RecordNo", "WO_No", "MRec_Type", "MRec_No", "Work_Card_No", "Work_Started",
  "Work_Completed", "Action_Completed", "SB_STC_AD_Tag", "SB_STC_AD", "Major_Alteration",
  "Description", "CW_Source", "System_Affected", "Compliance", "Man_Hrs", "Airframe_Hrs",
  "AF_Ldgs", "Hobbs_Hrs", "Mechanic", "Inspector", "RII", "M_ID", "M_Name", "M_SN", "M_ATA",
  "Status_Code", "MSC_Date", "MSC_RSHrs", "MSC_RSCyc", "MSC_ISHrs", "MSC_ISCyc", "MSC_ACHrs",
  "MSC_ACCyc", "Modified", "ModifiedBy")
SELECT
  "Rec_No", "Acft_No", "RecordNo", "WO_No", "MRec_Type", "MRec_No", "Work_Card_No", "Work_Started",
  "Work_Completed", "Action_Completed", "SB_STC_AD_Tag", "SB_STC_AD", "Major_Alteration",
  "Description", "CW_Source", "System_Affected", "Compliance", "Man_Hrs", "Airframe_Hrs",
  "AF_Ldgs", "Hobbs_Hrs", "Mechanic", "Inspector", "RII", "M_ID", "M_Name", "M_SN", "M_ATA",
  "Status_Code", "MSC_Date", "MSC_RSHrs", "MSC_RSCyc", "MSC_ISHrs", "MSC_ISCyc", "MSC_ACHrs",
  "MSC_ACCyc", "Modified", "ModifiedBy"
FROM ArcWorkCard WHERE "Acft_No" = :TargetAcft7;

INSERT INTO WCPartChange (
  "Rec_No", "WC_No", "Acft_No", "Seq_No", "Reason", "Part_On", "Part_On_Desc", "Part_Off",
  "Part_Off_Desc", "Recorded", "TagColor", "Modified", "ModifiedBy")
SELECT
  "Rec_No", "WC_No", "Acft_No", "Seq_No", "Reason", "Part_On", "Part_On_Desc", "Part_Off",
  "Part_Off_Desc", "Recorded", "TagColor", "Modified", "ModifiedBy"
FROM ArcWCPartChange WHERE "Acft_No" = :TargetAcft8;

UPDATE Aircraft SET "Archived" = 0 WHERE "Acft_No" = :TargetAcft9;
