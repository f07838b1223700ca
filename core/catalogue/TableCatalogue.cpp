/*
 * Builds the two component catalogues, one per data module, as static lists of CatalogueEntry.
 * ModuleBuilder appends entries in declaration order and stamps each with its module and
 * connection name. buildOps and buildCurrency describe each component of TdmOps and TdmCurrency
 * with a file, sort index, index list, master/detail link, standing filter and role text.
 * opsCatalogue and currencyCatalogue build their list once, on first call, and hand out references
 * into it, which findComponent searches by module and component name.
 */
#include "core/catalogue/TableCatalogue.h"

#include "core/catalogue/Components.h"

using namespace Qt::Literals::StringLiterals;
namespace component = twq::core::component;

namespace twq::core {

// The text before the first dot, upper-cased: "Pilots.ADT" gives "PILOTS" and "CurSync.adt" gives
// "CURSYNC". A name with no dot comes back whole, and an empty file gives an empty string. So
// "Aircraft.ADT" and "AIRCRAFT.ADT" name the same table.
QString CatalogueEntry::tableName() const
{
    return tableFile.section(QLatin1Char('.'), 0, 0).toUpper();
}

namespace {

// A master/detail link: the detail shows the records whose detail fields equal the master's
// current master fields.
struct Link
{
    // The component name of the master; it is empty when the entry has no master.
    QString master;
    // linkTo puts exactly one field in each list; noLink leaves both empty.
    QStringList masterFields;
    QStringList detailFields;
};

// An empty master with empty field lists marks an entry that follows no master.
Link noLink()
{
    return {};
}

// The usual case: the same field name on both sides.
Link linkTo(const QString &master, const QString &field)
{
    // For example, linkTo(pilots, "Pilot_No") links the detail's Pilot_No to the pilot's Pilot_No.
    return {master, {field}, {field}};
}

// Used where the names differ, such as a work card's Rec_No against a part change's WC_No.
Link linkTo(const QString &master, const QString &masterField, const QString &detailField)
{
    return {master, {masterField}, {detailField}};
}

// Collects the components of one module in declaration order.
class ModuleBuilder
{
public:
    // The module name and connection are stamped on each entry this builder makes.
    ModuleBuilder(const QString &module, const QString &connection) : m_module(module), m_connection(connection) {}

    // Copies each argument into a fresh Table entry and appends it. It returns a reference to the
    // stored copy so that callers can set readOnly or connection in place. A later append may
    // reallocate the list, so that reference must be used before the next call.
    CatalogueEntry &table(const QString &component, const QString &file, const QString &order,
                          const QStringList &indexes, const Link &link, const QString &filter, const QString &role)
    {
        CatalogueEntry e;
        e.component = component;
        e.tableFile = file;
        e.order = order;
        e.indexes = indexes;
        e.master = link.master;
        e.masterFields = link.masterFields;
        e.detailFields = link.detailFields;
        e.filter = filter;
        e.role = role;
        e.kind = CatalogueEntry::Table;
        e.connection = m_connection;
        e.module = m_module;
        m_entries.append(e);
        return m_entries.last();
    }

    // A query runs a statement or a stored script; the component name is the script's name
    // where it runs one.
    CatalogueEntry &query(const QString &component, const QString &role)
    {
        // A query gets no file, order, indexes, link or filter, and keeps the module's connection.
        CatalogueEntry &e = table(component, QString(), QString(), {}, noLink(), QString(), role);
        e.kind = CatalogueEntry::Query;
        return e;
    }

    // Memory tables live only while the module does; they have no file and no connection.
    CatalogueEntry &inMemory(const QString &component, const QString &sortField, const QString &role)
    {
        // The sort field goes into order. The connection that table() stamped is then cleared.
        CatalogueEntry &e = table(component, QString(), sortField, {}, noLink(), QString(), role);
        e.kind = CatalogueEntry::InMemory;
        e.connection.clear();
        return e;
    }

    // Returns a copy of the list, so edits made after this call do not reach it.
    QList<CatalogueEntry> entries() const { return m_entries; }

private:
    QString m_module;
    QString m_connection;
    QList<CatalogueEntry> m_entries;
};

QList<CatalogueEntry> buildOps()
{
    // adcOps becomes the default connection of each table and query in this module.
    ModuleBuilder m(u"TdmOps"_s, u"adcOps"_s);
    // Local copies of the master component names passed to linkTo below.
    const QString pilots = component::tblPilots;
    const QString aircraft = component::tblAircraft;
    const QString fltLog = component::tblFltLog;
    const QString mechanics = component::tblMechanics;

    // Pilots and their records.
    m.table(pilots, u"Pilots.ADT"_s, u"BYLAST_NAME"_s, {u"PRIMARY"_s, u"BYID"_s}, noLink(), u"Archived=false"_s,
            u"pilot master records"_s);
    // Ratings follow the current pilot through Pilot_No.
    m.table(component::tblRatings, u"Ratings.ADT"_s, u"BYPILOT_NO"_s, {u"PRIMARY"_s, u"BYTYPE"_s},
            linkTo(pilots, u"Pilot_No"_s), QString(), u"certificates and ratings"_s);
    m.table(component::tblShiftLog, u"ShiftLog.ADT"_s, u"BYPILOT_DATE"_s, {u"PRIMARY"_s, u"BYFLIGHTNO"_s},
            linkTo(pilots, u"Pilot_No"_s), QString(), u"duty shifts"_s);
    m.table(component::tblPilotLog, u"PilotLog.ADT"_s, u"BYPILOT_DATE"_s,
            {u"PRIMARY"_s, u"BYACFTNO"_s, u"BYDEPDATE"_s, u"BYPILOT_NO"_s, u"BYPILOTLOGDATE"_s, u"BYFLIGHTNO"_s},
            linkTo(pilots, u"Pilot_No"_s), QString(), u"pilot logbook entries"_s);
    m.table(component::tblChkRides, u"ChkRides.ADT"_s, u"BYPILOT_NO"_s, {u"PRIMARY"_s, u"BYCHECKDUE"_s},
            linkTo(pilots, u"Pilot_No"_s), QString(), u"check rides"_s);
    m.table(component::tblPDLog, u"PDLog.ADT"_s, u"BYPILOTDATE"_s, {}, linkTo(pilots, u"Pilot_No"_s), QString(),
            u"per-diem log"_s);
    // tblDayOff opens SCHEDULE.ADT while tblSchedule opens DUTYSCHEDULE.ADT; code reaches them by
    // component name, not by file.
    m.table(component::tblDayOff, u"SCHEDULE.ADT"_s, u"BYPILOT_DATE"_s, {u"PRIMARY"_s}, linkTo(pilots, u"Pilot_No"_s),
            QString(), u"days off"_s);
    m.table(component::tblSchedule, u"DUTYSCHEDULE.ADT"_s, u"BYPILOT_DATE"_s, {u"PRIMARY"_s},
            linkTo(pilots, u"Pilot_No"_s), QString(), u"monthly duty schedules"_s);
    m.table(component::tblDayOffTypeLookup, u"DAYOFFTYPE.ADT"_s, u"PRIMARY"_s, {}, noLink(), QString(),
            u"kinds of day off"_s);
    m.query(component::qryNextDayOff, u"next day off of each pilot"_s);
    // No order and no index list.
    m.table(component::tblCurSync, u"CurSync.adt"_s, QString(), {}, noLink(), QString(),
            u"currency synchronisation state"_s);

    // Aircraft and maintenance.
    m.table(component::tblPLAcft, u"Aircraft.ADT"_s, QString(), {u"PRIMARY"_s, u"BYACFT_ID"_s}, noLink(), QString(),
            u"aircraft lookup for logbook entries"_s);
    // Only this aircraft cursor carries the Archived=false filter; the other cursors on the same
    // file have no filter.
    m.table(aircraft, u"AIRCRAFT.ADT"_s, u"BYACFT_ID"_s, {u"PRIMARY"_s}, noLink(), u"Archived=false"_s,
            u"aircraft master records"_s);
    // No index list of its own, sorted by the primary key.
    m.table(component::tblAircraftW, u"Aircraft.ADT"_s, u"PRIMARY"_s, {}, noLink(), QString(),
            u"second cursor on the aircraft file"_s);
    m.table(component::tblAcftEngines, u"ENGINE.ADT"_s, u"BYAIRCRAFT"_s, {}, linkTo(aircraft, u"Acft_No"_s), QString(),
            u"engines of an aircraft"_s);
    m.table(component::tblAcftLog, u"AcftLog.ADT"_s, u"BYACFTDATE"_s, {u"PRIMARY"_s, u"BYACFT_NO"_s, u"BYFLIGHTNO"_s},
            linkTo(aircraft, u"Acft_No"_s), QString(), u"aircraft log entries"_s);
    m.table(component::tblAcftMaint, u"ACFTMAINT.ADT"_s, u"BYGAMMA"_s,
            {u"PRIMARY"_s, u"BYACFTNO"_s, u"BYNAME"_s, u"BYID"_s}, linkTo(aircraft, u"Acft_No"_s), QString(),
            u"maintenance items and inspections"_s);
    // readOnly is set through the reference that table() returns.
    m.table(component::tblActionLU, u"ACTION.ADT"_s, u"PRIMARY"_s, {}, noLink(), QString(),
            u"list of maintenance actions"_s)
        .readOnly
        = true;

    // The component file: installed parts, stock, and the parts a work card changes are all
    // cursors on ACFTCOMP, told apart by On_Acft.
    const QStringList compIndexes{u"PRIMARY"_s, u"BYRECORD_NO"_s, u"BYATA_CODE"_s, u"BYDESCRIPTION"_s,
                                  u"DESCRIPTION"_s};
    // Installed parts follow the current aircraft by Acft_No; tblInventory below has no link and
    // takes the On_Acft=False side of the same file.
    m.table(component::tblAcftComp, u"ACFTCOMP.ADT"_s, u"BYPART_NO"_s, compIndexes, linkTo(aircraft, u"Acft_No"_s),
            u"On_Acft=True"_s, u"components installed on the aircraft"_s);
    m.table(component::tblInventory, u"ACFTCOMP.ADT"_s, u"BYDESCRIPTION"_s, compIndexes, noLink(), u"On_Acft=False"_s,
            u"parts in stock"_s);
    // The part-change cursors add BYGROUP to the component indexes and carry no standing filter,
    // so both installed and stocked parts are reachable through them.
    const QStringList partChangeIndexes = compIndexes + QStringList{u"BYGROUP"_s};
    m.table(component::tblPartOn, u"ACFTCOMP.ADT"_s, u"PRIMARY"_s, partChangeIndexes, noLink(), QString(),
            u"part installed by a work card"_s);
    m.table(component::tblPartOff, u"ACFTCOMP.ADT"_s, u"PRIMARY"_s, partChangeIndexes, noLink(), QString(),
            u"part removed by a work card"_s);
    // No order and no index list.
    m.table(component::tblAcftCompW, u"ACFTCOMP.ADT"_s, QString(), {}, noLink(), QString(),
            u"second cursor on the component file"_s);

    m.table(component::tblSquawk, u"Squawk.ADT"_s, u"BYACFTDATEREV"_s,
            {u"PRIMARY"_s, u"BYURGENCY"_s, u"BYACFT_NO"_s, u"BYACFTRECNO"_s, u"BYACFTDATE"_s, u"BYCREATIONORDER"_s},
            linkTo(aircraft, u"Acft_No"_s), QString(), u"aircraft squawks and deferrals"_s);
    // DMIs and carry-overs share one file, told apart by Record_Type.
    const QStringList dmiIndexes{u"PRIMARY"_s, u"BYACFT_NO"_s, u"BYACFTDATE"_s};
    // The escaped quotes make the filter read (Record_Type="D"); carry-overs use "C".
    m.table(component::tblDMI, u"DMICO.ADT"_s, u"BYACFTDATEREV"_s, dmiIndexes, linkTo(aircraft, u"Acft_No"_s),
            u"(Record_Type=\"D\")"_s, u"deferred maintenance items"_s);
    m.table(component::tblCarryOver, u"DMICO.ADT"_s, u"BYACFTDATEREV"_s, dmiIndexes, linkTo(aircraft, u"Acft_No"_s),
            u"(Record_Type=\"C\")"_s, u"carry-over items"_s);
    m.table(component::tblWorkCard, u"WorkCard.ADT"_s, u"BYACFTWO"_s, {u"PRIMARY"_s, u"BYACFTRECNO"_s},
            linkTo(aircraft, u"Acft_No"_s), QString(), u"work cards"_s);
    // A part change points at its work card through WC_No; Rec_No is its own key.
    m.table(component::tblWCPart, u"WCPartChange.adt"_s, u"BYWCSEQ"_s, {u"PRIMARY"_s},
            linkTo(component::tblWorkCard, u"Rec_No"_s, u"WC_No"_s), QString(), u"part changes of a work card"_s);
    // Condition reports follow the current aircraft by Acft_No.
    m.table(component::tblAcftCR, u"ACFTCRPT.ADT"_s, u"BYACFTDATE"_s, {u"PRIMARY"_s, u"BYACFTNO"_s},
            linkTo(aircraft, u"Acft_No"_s), QString(),
            u"condition reports of an aircraft (fault code, occurrence, description and cause)"_s);

    // Mechanics, inspectors, vendors.
    m.table(mechanics, u"MECHANICS.ADT"_s, u"BYLAST_NAME"_s, {u"PRIMARY"_s}, noLink(), u"Archived=false"_s,
            u"mechanics"_s);
    // Training items follow the current mechanic through Mech_No.
    m.table(component::tblMTraining, u"MTRAINING.ADT"_s, u"BYMECH_NO"_s, {u"PRIMARY"_s, u"BYTRAININGDUE"_s},
            linkTo(mechanics, u"Mech_No"_s), QString(), u"mechanic training items"_s);
    m.table(component::tblMOJTLog, u"MOJTLOG.ADT"_s, u"BYMECH_DATE"_s,
            {u"PRIMARY"_s, u"BYMECH_ATA"_s, u"BYMECH_TYPE"_s}, linkTo(mechanics, u"Mech_No"_s), QString(),
            u"on-the-job training log"_s);
    m.table(component::tblMRII, u"MRII.ADT"_s, u"BYMECH_NO"_s, {u"PRIMARY"_s}, linkTo(mechanics, u"Mech_No"_s),
            QString(), u"inspection authorisations of a mechanic"_s);
    // INSPECTORS.PRIMARY is keyed on Insp_No: the table has no Mech_No.
    m.table(component::tblInspectors, u"INSPECTORS.ADT"_s, u"BYLAST_NAME"_s, {u"PRIMARY"_s}, noLink(),
            u"Archived=false"_s, u"inspectors"_s);
    m.table(component::tblVendors, u"VENDORS.ADT"_s, u"BYNAME"_s, {u"PRIMARY"_s}, noLink(), QString(),
            u"approved vendors"_s);
    // A vendor's Rec_No is matched against the authorisation's Vend_No.
    m.table(component::tblVendAuth, u"VENDAUTH.ADT"_s, u"BYVEND_NO"_s, {u"PRIMARY"_s},
            linkTo(component::tblVendors, u"Rec_No"_s, u"Vend_No"_s), QString(), u"vendor authorisations"_s);

    // Flights.
    m.table(fltLog, u"Flight.ADT"_s, u"BYVALFLIGHTNO"_s, {u"PRIMARY"_s, u"BYACFT_NO"_s, u"BYFLIGHTNO"_s}, noLink(),
            u"Archived=false"_s, u"flight logs"_s);
    // Legs follow the current flight log through Log_No.
    m.table(component::tblFltLeg, u"FltLeg.ADT"_s, u"BYLOGLEG"_s,
            {u"PRIMARY"_s, u"BYLOG_NO"_s, u"BYCAPTAIN"_s, u"BYFIRST_OFF"_s, u"BYACM1"_s, u"BYACM2"_s, u"CUSTOMER_NO"_s},
            linkTo(fltLog, u"Log_No"_s), QString(), u"legs"_s);
    m.table(component::tblFltSqk, u"Fltsqk.ADT"_s, u"BYLOGRECNO"_s, {u"PRIMARY"_s, u"BYLOG_NO"_s},
            linkTo(fltLog, u"Log_No"_s), QString(), u"squawks written during a flight"_s);
    m.table(component::tblPassenger, u"Passenger.adt"_s, u"LOG_NO"_s, {u"PRIMARY"_s}, linkTo(fltLog, u"Log_No"_s),
            QString(), u"passengers"_s);
    // One more cursor on Aircraft.ADT, with no order, used only as a lookup.
    m.table(component::tblFltAcft, u"Aircraft.ADT"_s, QString(), {u"PRIMARY"_s, u"BYACFT_ID"_s}, noLink(), QString(),
            u"aircraft lookup for flight logs"_s);
    // Opens PILOTS.ADT, the same table as tblPilots, but without the Archived=false filter.
    m.table(component::tblFltLegCrew, u"PILOTS.ADT"_s, u"PRIMARY"_s, {u"BYLAST_NAME"_s, u"BYID"_s}, noLink(), QString(),
            u"crew name lookup for legs"_s);
    // This and the next entry are identical except for the component name.
    m.table(component::tblCustomerLookup, u"Customers.ADT"_s, u"PRIMARY"_s, {}, noLink(), QString(), u"customers"_s);
    m.table(component::tblCustomerLookup1, u"Customers.ADT"_s, u"PRIMARY"_s, {}, noLink(), QString(), u"customers"_s);
    m.table(component::tblRoutes, u"Routes.ADT"_s, u"BYROUTE_NO"_s, {}, noLink(), QString(), u"route templates"_s);
    // Legs of a flight being launched are held in memory, sorted by LEG.
    m.inMemory(component::tblNewFlight, u"LEG"_s, u"legs of a flight being launched"_s);
    m.table(component::tblNewFlightCrew, u"PILOTS.ADT"_s, u"PRIMARY"_s, {u"BYLAST_NAME"_s}, noLink(), QString(),
            u"crew lookup while launching"_s);
    // No sort field, so the in-memory table keeps the order in which rows are added.
    m.inMemory(component::mtblPDCalc, QString(), u"per-diem calculation"_s);
    m.inMemory(component::mtblPDLog, QString(), u"per-diem entries to be written at closing"_s);

    // Reference lists, options, reports, users, scripts.
    m.table(component::tblAirports, u"AIRPORTS.ADT"_s, u"BYID"_s,
            {u"PRIMARY"_s, u"BYCITY"_s, u"BYSTATE"_s, u"BYNAME"_s}, noLink(), QString(), u"airports"_s);
    // No standing filter and no index list beyond the primary order.
    m.table(component::tblTimeZone, u"TimeZone.ADT"_s, u"PRIMARY"_s, {}, noLink(), QString(),
            u"time-zone reference list"_s);
    // Sorted by PRIMARY, with no filter and no index list.
    m.table(component::tblOptions, u"Options.ADT"_s, u"PRIMARY"_s, {}, noLink(), QString(),
            u"the one options record"_s);
    // No standing filter: the report screens set one per report group.
    m.table(component::tblReportTemplates, u"StdReports.ADT"_s, u"BYGROUP"_s, {u"PRIMARY"_s}, noLink(), QString(),
            u"report templates and menus"_s);
    // The users file is opened by its path in the data folder, before any connection exists.
    m.table(component::tblUsers, u"REGS.ADT"_s, QString(), {}, noLink(), QString(), u"users and permissions"_s)
        .connection
        = u"path"_s;
    // The script store ships in the program folder, encrypted; nobody writes to it.
    CatalogueEntry &sql = m.table(component::tblSQL, u"SQL.ADT"_s, QString(), {u"BYID"_s}, noLink(), QString(),
                                  u"stored SQL scripts"_s);
    // Set through the kept reference before the next append.
    sql.connection = u"adcHome"_s;
    sql.readOnly = true;
    m.query(component::qryOps, u"statements and scripts"_s);
    m.query(component::qryOps2, u"statements and scripts"_s);
    // The connection is set on the returned entry, which replaces adcOps for this query only.
    m.query(component::qrySession, u"scratch tables of library export and import"_s).connection = u"adcSession"_s;
    // The list is returned by value.
    return m.entries();
}

QList<CatalogueEntry> buildCurrency()
{
    // This module also uses adcOps. Its entries reuse component names from the operations module,
    // so findComponent tells them apart by module name.
    ModuleBuilder m(u"TdmCurrency"_s, u"adcOps"_s);
    const QString pilots = component::tblPilots;

    // Here pilots are sorted by PRIMARY and filtered with "Archived=False", while the operations
    // module sorts them by BYLAST_NAME.
    m.table(pilots, u"Pilots.ADT"_s, u"PRIMARY"_s, {u"BYLAST_NAME"_s}, noLink(), u"Archived=False"_s, u"pilots"_s);
    // Index lists as the operations module declares them for the same files.
    m.table(component::tblPilotLog, u"PilotLog.ADT"_s, u"BYPILOT_DATE"_s,
            {u"PRIMARY"_s, u"BYACFTNO"_s, u"BYDEPDATE"_s, u"BYPILOT_NO"_s, u"BYPILOTLOGDATE"_s, u"BYFLIGHTNO"_s},
            linkTo(pilots, u"Pilot_No"_s), QString(), u"logbook entries"_s);
    m.table(component::tblShiftLog, u"ShiftLog.ADT"_s, u"BYPILOT_DATE"_s, {u"PRIMARY"_s, u"BYFLIGHTNO"_s},
            linkTo(pilots, u"Pilot_No"_s), QString(), u"duty shifts"_s);
    // Unlike the operations aircraft master, this one has no Archived filter and is sorted by
    // PRIMARY.
    m.table(component::tblAircraft, u"Aircraft.ADT"_s, u"PRIMARY"_s, {u"BYACFT_ID"_s}, noLink(), QString(),
            u"aircraft"_s);
    m.table(component::tblChkRides, u"ChkRides.ADT"_s, u"BYPILOT_NO"_s, {u"PRIMARY"_s, u"BYCHECKDUE"_s},
            linkTo(pilots, u"Pilot_No"_s), QString(), u"check rides"_s);
    // Declares no indexes, whereas the operations module lists PRIMARY and BYTYPE for the same
    // file.
    m.table(component::tblRatings, u"Ratings.ADT"_s, u"BYPILOT_NO"_s, {}, linkTo(pilots, u"Pilot_No"_s), QString(),
            u"ratings"_s);
    // No sort order, with two indexes declared.
    m.table(component::tblPilotStatus, u"PilotStatus.adt"_s, QString(), {u"BYLASTNAME"_s, u"BYPILOTTYPE"_s}, noLink(),
            QString(), u"computed pilot status"_s);
    m.table(component::tblPSChecksDue, u"PS_ChecksDue.adt"_s, u"PRIMARY"_s, {}, noLink(), QString(),
            u"computed checks due"_s);
    m.table(component::tblPS_TLIFR, u"PS_TLIFR.ADT"_s, u"PRIMARY"_s, {}, noLink(), QString(),
            u"computed takeoff/landing and instrument currency"_s);
    // The only computed table linked to the current pilot.
    m.table(component::tblPS_BLOCK, u"PS_Block.adt"_s, u"PRIMARY"_s, {}, linkTo(pilots, u"Pilot_No"_s), QString(),
            u"computed block-time totals"_s);
    // A query with the same component name as the one in the operations module.
    m.query(component::qryNextDayOff, u"next day off"_s);
    return m.entries();
}

}  // namespace

const QList<CatalogueEntry> &opsCatalogue()
{
    // A function-local static is built once, on the first call; C++ makes that initialisation
    // thread-safe. The returned reference, and any pointer from findComponent, stays valid for the
    // rest of the program.
    static const QList<CatalogueEntry> entries = buildOps();
    return entries;
}

const QList<CatalogueEntry> &currencyCatalogue()
{
    static const QList<CatalogueEntry> entries = buildCurrency();
    return entries;
}

// Only "TdmOps" and "TdmCurrency" are recognised, matched exactly and case-sensitively; any other
// module gives nullptr.
const CatalogueEntry *findComponent(const QString &module, const QString &component)
{
    const QList<CatalogueEntry> *entries = nullptr;
    if (module == u"TdmOps"_s)
        entries = &opsCatalogue();
    else if (module == u"TdmCurrency"_s)
        entries = &currencyCatalogue();
    else
        return nullptr;
    // A linear scan in declaration order that returns the first entry whose component matches.
    for (const CatalogueEntry &e : *entries) {
        if (e.component == component)
            return &e;
    }
    // No entry of that name in the module.
    return nullptr;
}

}  // namespace twq::core
