/*
 * Holds the aircraft commands around the Aircraft and AcftLog tables of the data module, plus the
 * in-memory record behind the new-aircraft wizard. NewAircraftRecord keeps one appended MemTable
 * row with defaults and change handlers, and missingFields checks it page by page. NewAircraft
 * copies that row into one aircraft record and one baseline shop entry of the log under a single
 * unit of work, then has AircraftRules recompute totals. The other commands act on the current log
 * row or aircraft: voiding, restoring or deleting shop entries, and deleting an aircraft nothing
 * refers to. Lookup queries for categories, classes and types are created on first use and kept.
 */
#include "aircraft/AircraftOps.h"
#include "aircraft/AircraftRules.h"
#include "core/catalogue/Components.h"
#include "dbmanage/structure/Schema.h"

#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Table.h"

#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft {

const QString AircraftOps::referencedMessage = u"Item is referenced elsewhere in the database. Unable to erase"_s;
const QString AircraftOps::shopOnlyVoidMessage = u"Only \"Shop\" entries can be voided/restored."_s;
const QString AircraftOps::shopOnlyDeleteMessage = u"Only \"Shop\" entries can be deleted."_s;

namespace {

QString engine(int n, const QString &rest)
{
    // Builds per-engine field names, e.g. engine(2, "_Inst_Hrs") gives "E2_Inst_Hrs".
    return u"E%1%2"_s.arg(n).arg(rest);
}

// The installation fields of the wizard that go into the aircraft record as they are.
const QStringList &installationFields()
{
    static const QStringList names = [] {
        // Ten Hobbs, APU and AC names, then five names for each of engines 1 to 4: thirty names in
        // all.
        QStringList list{u"Hobbs_Inst_Date"_s, u"Hobbs_Inst_Reading"_s, u"Hobbs_Inst_AcftHrs"_s, u"APU_Inst_Date"_s,
                         u"APU_Inst_Time"_s,   u"APU_Inst_Hrs"_s,       u"APU_Inst_Cyc"_s,       u"AC_Inst_Date"_s,
                         u"AC_Inst_Time"_s,    u"AC_Inst_Hrs"_s};
        for (int n = 1; n <= 4; ++n)
            for (const QString &rest :
                 {u"_Inst_Date"_s, u"_Inst_AcftHrs"_s, u"_Inst_AcftCyc"_s, u"_Inst_Hrs"_s, u"_Inst_Cyc"_s})
                list << engine(n, rest);
        return list;
    }();
    return names;
}

// Identity fields copied from the wizard (Acft_SN is copied trimmed and upper-cased).
const QStringList &identityFields()
{
    // Every name here and in installationFields has a definition in wizardFields, which
    // NewAircraft relies on when it reads w[name].
    static const QStringList names{u"Acft_ID"_s, u"Acft_Type"_s,  u"Category"_s,    u"Class"_s,
                                   u"MATOGW"_s,  u"No_Engines"_s, u"Req_Crew"_s,    u"Rating_Req"_s,
                                   u"Turbine"_s, u"MaxPAX"_s,     u"Cruise_Speed"_s};
    return names;
}

QList<dbmanage::FieldDef> wizardFields()
{
    using dbmanage::FieldType;
    QList<dbmanage::FieldDef> defs{
        {u"Acft_SN"_s, FieldType::Character, 15, 0},
        {u"Acft_ID"_s, FieldType::Character, 12, 0},
        {u"Acft_Type"_s, FieldType::Character, 12, 0},
        {u"Category"_s, FieldType::Character, 3, 0},
        {u"Class"_s, FieldType::Character, 3, 0},
        {u"MATOGW"_s, FieldType::Double, 8, 1},
        {u"Mfg_Date"_s, FieldType::Date, 4, 0},
        {u"No_Engines"_s, FieldType::ShortInt, 2, 0},
        {u"Req_Crew"_s, FieldType::ShortInt, 2, 0},
        {u"MaxPAX"_s, FieldType::ShortInt, 2, 0},
        {u"Cruise_Speed"_s, FieldType::Integer, 4, 0},
        {u"Rating_Req"_s, FieldType::Logical, 1, 0},
        {u"Turbine"_s, FieldType::Logical, 1, 0},
        {u"Has_Hobbs"_s, FieldType::Logical, 1, 0},
        {u"Has_APU"_s, FieldType::Logical, 1, 0},
        {u"Has_AC"_s, FieldType::Logical, 1, 0},
        {u"Hobbs_Inst_Date"_s, FieldType::Date, 4, 0},
        {u"Hobbs_Inst_Reading"_s, FieldType::Double, 8, 1},
        {u"Hobbs_Inst_AcftHrs"_s, FieldType::Double, 8, 1},
        {u"APU_Inst_Date"_s, FieldType::Date, 4, 0},
        {u"APU_Inst_Time"_s, FieldType::Time, 4, 0},
        {u"APU_Inst_Hrs"_s, FieldType::Double, 8, 1},
        {u"APU_Inst_Cyc"_s, FieldType::Integer, 4, 0},
        {u"AC_Inst_Date"_s, FieldType::Date, 4, 0},
        {u"AC_Inst_Time"_s, FieldType::Time, 4, 0},
        {u"AC_Inst_Hrs"_s, FieldType::Double, 8, 1},
        {u"Baseline_Date"_s, FieldType::Date, 4, 0},
        {u"Baseline_Time"_s, FieldType::Time, 4, 0},
        {u"Baseline_Hobbs"_s, FieldType::Double, 8, 1},
        {u"Baseline_Hrs"_s, FieldType::Double, 8, 1},
        {u"Baseline_Ldgs"_s, FieldType::Integer, 4, 0},
        {u"Baseline_APU_Hrs"_s, FieldType::Double, 8, 1},
        {u"Baseline_APU_Cyc"_s, FieldType::Integer, 4, 0},
        {u"Baseline_AC_Hrs"_s, FieldType::Double, 8, 1},
    };
    // Adds the five per-engine definitions for E1 to E4, matching the names installationFields
    // builds with the same helper.
    for (int n = 1; n <= 4; ++n) {
        defs.append({engine(n, u"_Inst_Date"_s), FieldType::Date, 4, 0});
        defs.append({engine(n, u"_Inst_AcftHrs"_s), FieldType::Double, 8, 1});
        defs.append({engine(n, u"_Inst_AcftCyc"_s), FieldType::Integer, 4, 0});
        defs.append({engine(n, u"_Inst_Hrs"_s), FieldType::Double, 8, 1});
        defs.append({engine(n, u"_Inst_Cyc"_s), FieldType::Integer, 4, 0});
    }
    return defs;
}

}  // namespace

// --- the wizard's record ------------------------------------------------------------------------

NewAircraftRecord::NewAircraftRecord() : m_record(std::make_unique<dbmanage::MemTable>(wizardFields()))
{
    dbmanage::MemTable &r = *m_record;
    // The table holds exactly one row, appended here, and every accessor below reads that current
    // row.
    r.open();
    r.append();
    const auto set = [&r](const QString &name, const QVariant &value) { r[name].setValue(value); };
    set(field::No_Engines, 1);
    set(field::Req_Crew, 1);
    for (const QString &flag : {u"Rating_Req"_s, u"Turbine"_s, u"Has_Hobbs"_s, u"Has_APU"_s, u"Has_AC"_s})
        set(flag, true);
    // Time fields start at 00:00 and numeric fields at 0; Date fields are left null so that
    // Mfg_Date can fill them.
    for (const QString &name : installationFields()) {
        const dbmanage::Field &f = r[name];
        if (f.type() == dbmanage::FieldType::Time)
            set(name, QTime(0, 0));
        else if (f.type() != dbmanage::FieldType::Date)
            set(name, 0);
    }
    set(u"Baseline_Time"_s, QTime(0, 0));
    // The manufacturing date is where every system's history starts until told otherwise.
    m_handlers << r[u"Mfg_Date"_s].onChange.add([&r](dbmanage::Field &mfg) {
        // The new value goes into the Hobbs, APU and AC installation dates and into E1 to E4
        // _Inst_Date, overwriting whatever those fields held.
        const QVariant date = mfg.value();
        QStringList dates{u"Hobbs_Inst_Date"_s, u"APU_Inst_Date"_s, u"AC_Inst_Date"_s};
        for (int n = 1; n <= 4; ++n)
            dates << engine(n, u"_Inst_Date"_s);
        for (const QString &name : dates)
            r[name].setValue(date);
    });
    m_handlers << r[field::Acft_Type].onChange.add([this, &r](dbmanage::Field &type) {
        // With no m_enginesOfType set, or a type that yields 0, No_Engines keeps its current
        // value.
        const int engines = m_enginesOfType ? m_enginesOfType(type.asString()) : 0;
        if (engines > 0)
            r[field::No_Engines].setValue(engines);
    });
}

NewAircraftRecord::~NewAircraftRecord() = default;

bool NewAircraftRecord::hasHobbs() const
{
    return (*m_record)[u"Has_Hobbs"_s].asBoolean();
}

bool NewAircraftRecord::hasAPU() const
{
    return (*m_record)[u"Has_APU"_s].asBoolean();
}

bool NewAircraftRecord::hasAC() const
{
    return (*m_record)[u"Has_AC"_s].asBoolean();
}

int NewAircraftRecord::engineCount() const
{
    const dbmanage::Field &f = (*m_record)[field::No_Engines];
    // A null or out-of-range count reads as 0, e.g. 6 gives 0 and 3 gives 3; missingFields treats
    // 0 as missing.
    const qint64 n = f.isNull() ? 0 : f.asInteger();
    return n >= 1 && n <= 4 ? int(n) : 0;
}

QStringList NewAircraftRecord::missingFields(Page page) const
{
    const dbmanage::MemTable &r = *m_record;
    QStringList missing;
    const auto need = [&](const QString &name) {
        const dbmanage::Field &f = r[name];
        // A field counts as missing when it is null, or when it is a Character field holding only
        // blanks.
        if (f.isNull() || (f.type() == dbmanage::FieldType::Character && f.asString().trimmed().isEmpty()))
            missing << name;
    };
    switch (page) {
    case Page::Description:
        for (const QString &name :
             {u"Acft_SN"_s, u"Acft_ID"_s, u"Acft_Type"_s, u"Category"_s, u"Class"_s, u"MATOGW"_s, u"Mfg_Date"_s})
            need(name);
        // An aircraft has one to four engines: the record and the window know no more.
        if (engineCount() == 0)
            missing << u"No_Engines"_s;
        // A crew of 0 is treated the same as an empty field.
        if (r[field::Req_Crew].isNull() || r[field::Req_Crew].asInteger() == 0)
            missing << u"Req_Crew"_s;
        break;
    // The installation page has no required fields, since the constructor already gives those
    // fields defaults.
    case Page::Installation: break;
    case Page::Baseline:
        for (const QString &name : {u"Baseline_Date"_s, u"Baseline_Time"_s, u"Baseline_Hrs"_s, u"Baseline_Ldgs"_s})
            need(name);
        // Baseline readings are required only for the systems the wizard flags as present, the
        // same flags NewAircraft checks.
        if (hasHobbs())
            need(u"Baseline_Hobbs"_s);
        if (hasAPU()) {
            need(u"Baseline_APU_Hrs"_s);
            need(u"Baseline_APU_Cyc"_s);
        }
        if (hasAC())
            need(u"Baseline_AC_Hrs"_s);
        break;
    }
    return missing;
}

// --- the commands -------------------------------------------------------------------------------

AircraftOps::AircraftOps(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftRules &rules, QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options), m_rules(rules)
{
    m_aircraft = m_dm.table(component::tblAircraft);
    m_log = m_dm.table(component::tblAcftLog);
    // Both tables are needed by every command, so a missing component stops construction with an
    // exception.
    if (!m_aircraft)
        core::throwNotAComponent(component::tblAircraft);
    if (!m_log)
        core::throwNotAComponent(component::tblAcftLog);
    // The operator's number is kept as typed on the plate: no blanks around it, upper case.
    m_handlers << m_aircraft->beforePost.add([](dbmanage::Dataset &ds) {
        dbmanage::Field &sn = ds[field::Acft_SN];
        const QString tidy = sn.asString().trimmed().toUpper();
        // Writes only when tidying changes something, e.g. " n12ab " becomes "N12AB"; a null
        // number stays null.
        if (!sn.isNull() && sn.asString() != tidy)
            sn.setValue(tidy);
    });
    connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &AircraftOps::installFields);
    // Calling it now covers a connection opened before this object existed; afterConnect covers
    // every later connect.
    if (m_dm.adcOps.isConnected())
        installFields();
}

AircraftOps::~AircraftOps() = default;

void AircraftOps::installFields()
{
    // afterConnect can fire on each reconnect, and this flag stops the type handler from being
    // added more than once.
    if (m_fieldsInstalled)
        return;
    // Choosing a type takes the number of engines the type has.
    m_handlers << (*m_aircraft)[field::Acft_Type].onChange.add([this](dbmanage::Field &type) {
        // Batch runs keep the engine count they were given.
        if (m_dm.runningAs(core::Intent::Batch))
            return;
        const int engines = EnginesOfType(type.asString());
        if (engines > 0)
            (*type.dataset())[field::No_Engines].setValue(engines);
    });
    m_fieldsInstalled = true;
}

QString AircraftOps::stamp() const
{
    return core::options::commentStamp(m_options.formats(), m_dm.userName, m_dm.localNow());
}

QString AircraftOps::NewAircraft(const NewAircraftRecord &wizard)
{
    const dbmanage::MemTable &w = wizard.record();
    // Refuses before anything is appended, so a pending edit is never posted as part of the new
    // aircraft; the empty string signals failure.
    if (m_aircraft->isEditing() || m_log->isEditing()) {
        m_dm.reportError(u"Save or cancel the aircraft record being edited first."_s);
        return {};
    }
    core::TdmOps::BusyScope busy(m_dm);
    QString acftNo;
    try {
        // Both records or neither. The rebuilds wait for the end, as when a flight is closed.
        const core::OperationScope hold(m_dm, core::Intent::PostOnBehalf);
        dbmanage::UnitOfWork work(m_dm.adcOps);
        m_aircraft->append();
        dbmanage::Table &a = *m_aircraft;
        a[field::Acft_SN].setValue(w[field::Acft_SN].asString().trimmed().toUpper());
        for (const QString &name : identityFields() + installationFields())
            a[name].setValue(w[name].value());
        a.post();
        // The key is read back after the post and used for the log entry, the rule updates and the
        // final locate.
        acftNo = a[field::Acft_No].asString();

        // A refused insert throws so that the work below is never committed and the aircraft row
        // posted above is not kept on its own.
        if (!m_dm.InsertRecord(component::tblAcftLog))
            throw core::DataModuleError(u"The baseline entry of the aircraft log was refused."_s);
        dbmanage::Table &log = *m_log;
        log[field::Shop].setValue(true);
        log[field::Date].setValue(w[u"Baseline_Date"_s].value());
        log[field::Time].setValue(w[u"Baseline_Time"_s].value());
        log[field::AF_Hrs].setValue(w[u"Baseline_Hrs"_s].value());
        log[field::AF_Ldgs].setValue(w[u"Baseline_Ldgs"_s].value());
        // Each optional baseline reading is copied only when its system is flagged; otherwise the
        // log field is left as the insert set it.
        if (wizard.hasHobbs())
            log[field::Hobbs_In].setValue(w[u"Baseline_Hobbs"_s].value());
        if (wizard.hasAPU()) {
            log[field::APU_Hrs].setValue(w[u"Baseline_APU_Hrs"_s].value());
            log[field::APU_Cycles].setValue(w[u"Baseline_APU_Cyc"_s].value());
        }
        if (wizard.hasAC())
            log[field::AC_Hrs].setValue(w[u"Baseline_AC_Hrs"_s].value());
        log[field::Remarks].setValue(stamp() + u" -- Baseline established via New Aircraft Wizard"_s);
        log.post();
        work.commit();
    } catch (const std::exception &e) {
        // A rule that called the insert off has told the user already.
        if (dynamic_cast<const AbortError *>(&e))
            return {};
        const auto *error = dynamic_cast<const twq::Error *>(&e);
        m_dm.reportError(u"The new aircraft could not be saved; nothing was written.\n\n%1"_s.arg(
            error ? error->message() : QString::fromUtf8(e.what())));
        return {};
    }
    // The totals follow from the baseline entry.
    m_rules.UpdateAircraftTimes(acftNo);
    m_rules.UpdateMaintenance(acftNo);
    m_rules.UpdateMELFlightDays(acftNo);
    try {
        // A failed locate is reported, but the new key is still returned because the aircraft was
        // saved.
        if (m_aircraft->isActive() && (*m_aircraft)[field::Acft_No].asString() != acftNo)
            m_aircraft->locate({u"Acft_No"_s}, {acftNo});
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    }
    return acftNo;
}

bool AircraftOps::HasLogEntry() const
{
    // False when AircraftRules reports no aircraft, or when the log is inactive, empty or has no
    // current record.
    return !m_rules.GetAircraftIsEmpty() && m_log->isActive() && m_log->recNo() >= 0 && !m_log->isEmpty();
}

bool AircraftOps::LogEntryIsShop() const
{
    return HasLogEntry() && (*m_log)[field::Shop].asBoolean();
}

bool AircraftOps::LogEntryIsVoid() const
{
    return HasLogEntry() && (*m_log)[field::Void].asBoolean();
}

QString AircraftOps::VoidActionOfLogEntry() const
{
    return LogEntryIsVoid() ? u"Restore"_s : u"Void"_s;
}

bool AircraftOps::VoidRestoreLogEntry(const QString &reason)
{
    if (!HasLogEntry())
        return false;
    if (!LogEntryIsShop()) {
        m_dm.reportError(shopOnlyVoidMessage);
        return false;
    }
    // An entry already in edit is used as it is; from Browse, TryEdit must succeed first.
    if (m_log->state() == dbmanage::DatasetState::Browse && !m_dm.TryEdit(m_log, 2, core::Tell::User))
        return false;
    try {
        dbmanage::Table &log = *m_log;
        const bool wasVoid = log[field::Void].asBoolean();
        const QString line
            = u"%1 -- Entry %2 - %3"_s.arg(stamp(), wasVoid ? u"Restored"_s : u"Voided"_s, reason.trimmed());
        const QString remarks = log[field::Remarks].asString();
        // Newest line first, e.g. "<stamp> -- Entry Voided - reason" followed by a line break and
        // the older remarks.
        log[field::Remarks].setValue(remarks.isEmpty() ? line : line + u'\n' + remarks);
        log[field::Void].setValue(!wasVoid);
        log.post();
        return true;
    } catch (const twq::Error &e) {
        // Drops the half-made edit so the entry keeps its earlier void state and remarks.
        m_log->discardChanges();
        m_dm.reportError(e.message());
    }
    return false;
}

bool AircraftOps::DeleteLogEntry()
{
    if (!HasLogEntry())
        return false;
    if (!LogEntryIsShop()) {
        m_dm.reportError(shopOnlyDeleteMessage);
        return false;
    }
    try {
        return m_dm.TryDelete(m_log, 2, core::Tell::User);
    } catch (const twq::Error &e) {
        m_dm.reportError(e.message());
    }
    return false;
}

bool AircraftOps::NewShopEntry()
{
    return m_rules.NewAircraftLogEntry(AircraftRules::Shop::Yes);
}

bool AircraftOps::RecalculateTotals()
{
    if (m_rules.GetAircraftIsEmpty())
        return false;
    const QString acftNo = (*m_aircraft)[field::Acft_No].asString();
    // Both updates run even when the first fails, because each result is stored before the two are
    // combined.
    const bool times = m_rules.UpdateAircraftTimes(acftNo);
    const bool maintenance = m_rules.UpdateMaintenance(acftNo);
    return times && maintenance;
}

bool AircraftOps::AircraftIsReferenced(const QString &acftNo) const
{
    // Archived logbook entries name the aircraft as well: they come back on a restore.
    for (const QString &table : {u"PilotLog"_s, u"ArcPilotLog"_s, u"Flight"_s}) {
        dbmanage::Query q(&m_dm.adcOps);
        q.setSql(u"SELECT 1 AS Found FROM %1 WHERE \"Acft_No\" = :AcftNo LIMIT 1"_s.arg(table));
        q.setParam(u"AcftNo"_s, acftNo, dbmanage::ParamType::String);
        q.open();
        if (!q.isEmpty())
            return true;
    }
    return false;
}

bool AircraftOps::DeleteAircraft()
{
    if (m_rules.GetAircraftIsEmpty())
        return false;
    const QString acftNo = (*m_aircraft)[field::Acft_No].asString();
    // Starts as true, so the aircraft is never deleted unless the check actually ran and found
    // nothing.
    bool referenced = true;
    if (!guarded([&] { referenced = AircraftIsReferenced(acftNo); }, [this](const QString &m) { m_dm.reportError(m); }))
        return false;
    if (referenced) {
        m_dm.reportError(referencedMessage);
        return false;
    }
    // Any pending edit of the aircraft is dropped before the cascade starts.
    m_aircraft->discardChanges();
    // In the order the records hang together: the log, maintenance, squawks, DMIs and carry-overs,
    // parts, condition reports, work cards and their part changes; then engine records, which
    // would otherwise be left without their aircraft.
    return m_dm.CascadeDelete(*m_aircraft, u"Acft_No"_s,
                              {u"AcftLog"_s, u"ACFTMAINT"_s, u"Squawk"_s, u"DMICO"_s, u"ACFTCOMP"_s, u"ACFTCRPT"_s,
                               u"WorkCard"_s, u"WCPartChange"_s, u"ENGINE"_s});
}

dbmanage::Query &AircraftOps::lookup(std::unique_ptr<dbmanage::Query> &query, const QString &sql)
{
    // The SQL is set only when the query is first created; later calls reuse it and ignore their
    // sql argument.
    if (!query) {
        query = std::make_unique<dbmanage::Query>(&m_dm.adcOps);
        query->setSql(sql);
    }
    // When disconnected, or when open fails (which is reported), the caller gets the query back
    // inactive.
    if (!query->isActive() && m_dm.adcOps.isConnected()) {
        try {
            query->open();
        } catch (const dbmanage::EngineError &e) {
            m_dm.reportError(e.message());
        }
    }
    return *query;
}

dbmanage::Query &AircraftOps::categories()
{
    return lookup(m_categories, u"SELECT \"Category\", \"Description\" FROM CATEGORY ORDER BY \"Category\""_s);
}

dbmanage::Query &AircraftOps::classes()
{
    return lookup(m_classes, u"SELECT \"Class\", \"Description\" FROM CLASS ORDER BY \"Class\""_s);
}

dbmanage::Query &AircraftOps::types()
{
    return lookup(m_types, u"SELECT \"Acft_Type\", \"Manufacturer\", \"Model\", \"No_Engines\" FROM TYPES "
                           "ORDER BY \"Acft_Type\""_s);
}

void AircraftOps::RefreshLists()
{
    for (const auto *list : {&m_categories, &m_classes, &m_types}) {
        // Lists never created, or not open, are skipped rather than opened here.
        if (!*list || !(*list)->isActive())
            continue;
        try {
            (*list)->refresh();
        } catch (const dbmanage::EngineError &e) {
            m_dm.reportError(e.message());
        }
    }
}

QList<std::pair<QString, QString>> AircraftOps::ArchivedAircraft() const
{
    QList<std::pair<QString, QString>> list;
    dbmanage::Query q(&m_dm.adcOps);
    // Each pair is the key and a label such as "(N123) Alpha": a null serial number shows as "-",
    // and trailing blanks are trimmed.
    q.setSql(u"SELECT \"Acft_No\" AS Rec_No, '(' || RTRIM(IFNULL(\"Acft_SN\", '-')) || ') ' || IFNULL(\"Acft_ID\", '') "
             "AS Description FROM Aircraft WHERE IFNULL(\"Archived\", 0) <> 0 ORDER BY \"Acft_ID\""_s);
    q.open();
    for (q.first(); !q.eof(); q.next())
        list.append({q[field::Rec_No].asString(), q[field::Description].asString()});
    return list;
}

int AircraftOps::EnginesOfType(const QString &type) const
{
    // Returns 0 for a blank type, no connection, an unknown type or a reported query error;
    // callers treat 0 as leave No_Engines unchanged.
    if (type.trimmed().isEmpty() || !m_dm.adcOps.isConnected())
        return 0;
    try {
        dbmanage::Query q(&m_dm.adcOps);
        q.setSql(u"SELECT \"No_Engines\" FROM TYPES WHERE \"Acft_Type\" = :AcftType"_s);
        q.setParam(u"AcftType"_s, type.trimmed(), dbmanage::ParamType::String);
        q.open();
        return q.isEmpty() ? 0 : int(q[field::No_Engines].asInteger());
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    }
    return 0;
}

}  // namespace twq::aircraft
