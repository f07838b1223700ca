/*
 * Each name is an inline const QString, so every translation unit that includes this header shares
 * one object per name. Each value spells the same text as its identifier. findComponent compares
 * against component fields that were filled from these same constants.
 */
#pragma once

#include <QString>

// The names of the data modules' components (tables, queries and in-memory tables of
// opsCatalogue() and currencyCatalogue()), one constant each: code names a component through these,
// so a misspelt name fails to compile. Several components open the same table (tblAircraft,
// tblAircraftW, tblFltAcft, tblPLAcft); the table names themselves are in twq::schema::table.
namespace twq::core::component {

// Declared in both the operations and the currency catalogue, as separate entries with their own
// order and filter.
inline const QString tblPilots = QStringLiteral("tblPilots");
inline const QString tblAircraft = QStringLiteral("tblAircraft");
inline const QString tblFltLog = QStringLiteral("tblFltLog");
inline const QString tblMechanics = QStringLiteral("tblMechanics");
inline const QString tblRatings = QStringLiteral("tblRatings");
inline const QString tblShiftLog = QStringLiteral("tblShiftLog");
inline const QString tblPilotLog = QStringLiteral("tblPilotLog");
inline const QString tblChkRides = QStringLiteral("tblChkRides");
inline const QString tblPDLog = QStringLiteral("tblPDLog");
inline const QString tblDayOff = QStringLiteral("tblDayOff");
inline const QString tblSchedule = QStringLiteral("tblSchedule");
inline const QString tblDayOffTypeLookup = QStringLiteral("tblDayOffTypeLookup");
// A query component, present in both catalogues.
inline const QString qryNextDayOff = QStringLiteral("qryNextDayOff");
inline const QString tblCurSync = QStringLiteral("tblCurSync");
inline const QString tblPLAcft = QStringLiteral("tblPLAcft");
// A second cursor on the aircraft file, sorted by PRIMARY, so it can move without disturbing the
// master aircraft component.
inline const QString tblAircraftW = QStringLiteral("tblAircraftW");
inline const QString tblAcftEngines = QStringLiteral("tblAcftEngines");
inline const QString tblAcftLog = QStringLiteral("tblAcftLog");
inline const QString tblAcftMaint = QStringLiteral("tblAcftMaint");
inline const QString tblActionLU = QStringLiteral("tblActionLU");
inline const QString tblAcftComp = QStringLiteral("tblAcftComp");
// tblAcftComp, tblInventory, tblPartOn, tblPartOff and tblAcftCompW all open ACFTCOMP; only the
// first two carry an On_Acft filter.
inline const QString tblInventory = QStringLiteral("tblInventory");
inline const QString tblPartOn = QStringLiteral("tblPartOn");
inline const QString tblPartOff = QStringLiteral("tblPartOff");
inline const QString tblAcftCompW = QStringLiteral("tblAcftCompW");
inline const QString tblSquawk = QStringLiteral("tblSquawk");
// tblDMI and tblCarryOver open the same DMICO file and differ only in their Record_Type filter.
inline const QString tblDMI = QStringLiteral("tblDMI");
inline const QString tblCarryOver = QStringLiteral("tblCarryOver");
inline const QString tblWorkCard = QStringLiteral("tblWorkCard");
inline const QString tblWCPart = QStringLiteral("tblWCPart");
inline const QString tblAcftCR = QStringLiteral("tblAcftCR");
inline const QString tblMTraining = QStringLiteral("tblMTraining");
inline const QString tblMOJTLog = QStringLiteral("tblMOJTLog");
inline const QString tblMRII = QStringLiteral("tblMRII");
inline const QString tblInspectors = QStringLiteral("tblInspectors");
inline const QString tblVendors = QStringLiteral("tblVendors");
inline const QString tblVendAuth = QStringLiteral("tblVendAuth");
inline const QString tblFltLeg = QStringLiteral("tblFltLeg");
inline const QString tblFltSqk = QStringLiteral("tblFltSqk");
inline const QString tblPassenger = QStringLiteral("tblPassenger");
inline const QString tblFltAcft = QStringLiteral("tblFltAcft");
inline const QString tblFltLegCrew = QStringLiteral("tblFltLegCrew");
inline const QString tblCustomerLookup = QStringLiteral("tblCustomerLookup");
// A second component over the same customers file as tblCustomerLookup, with the same order.
inline const QString tblCustomerLookup1 = QStringLiteral("tblCustomerLookup1");
inline const QString tblRoutes = QStringLiteral("tblRoutes");
// An in-memory table with no file, sorted by LEG.
inline const QString tblNewFlight = QStringLiteral("tblNewFlight");
inline const QString tblNewFlightCrew = QStringLiteral("tblNewFlightCrew");
// Both mtbl names are in-memory tables that exist only while the operations module does.
inline const QString mtblPDCalc = QStringLiteral("mtblPDCalc");
inline const QString mtblPDLog = QStringLiteral("mtblPDLog");
inline const QString tblAirports = QStringLiteral("tblAirports");
inline const QString tblTimeZone = QStringLiteral("tblTimeZone");
inline const QString tblOptions = QStringLiteral("tblOptions");
inline const QString tblReportTemplates = QStringLiteral("tblReportTemplates");
inline const QString tblUsers = QStringLiteral("tblUsers");
// Opened on the adcHome connection and marked read-only in the catalogue.
inline const QString tblSQL = QStringLiteral("tblSQL");
inline const QString qryOps = QStringLiteral("qryOps");
inline const QString qryOps2 = QStringLiteral("qryOps2");
// Runs on its own adcSession connection rather than the module's.
inline const QString qrySession = QStringLiteral("qrySession");
// These four names belong only to the currency catalogue.
inline const QString tblPilotStatus = QStringLiteral("tblPilotStatus");
inline const QString tblPSChecksDue = QStringLiteral("tblPSChecksDue");
inline const QString tblPS_TLIFR = QStringLiteral("tblPS_TLIFR");
inline const QString tblPS_BLOCK = QStringLiteral("tblPS_BLOCK");

}  // namespace twq::core::component
