/*
 * Keeps the aircraft, working-aircraft, aircraft-log and engine tables consistent by hanging
 * handlers on their events. Change rules on installation fields derive engine, APU and
 * air-conditioner totals as values are typed, and the aircraft edit and post handlers snapshot the
 * watched installation fields when editing starts and put a History entry at the top for each
 * system that changed. Log post and delete handlers compare a snapshot of the time-bearing fields
 * and, when these moved, run the stored scripts that rebuild times, maintenance and MEL flight
 * days, then put the log back on the entry the user was on. Calculated fields must be added before
 * the tables open, so installFields runs once, on connect or at construction when already
 * connected. State shared between events (snapshots, explanations, the installation-moment flag,
 * the log's aircraft number) is reset on post, cancel or delete.
 */
#include "aircraft/AircraftRules.h"

#include "calc/CalendarPeriods.h"
#include "core/catalogue/Components.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft {

// Ids passed to LoadScript. The _Acft scripts and amUpdAcftTime get the aircraft number as both
// TargetAcft1 and TargetAcft2; the _All scripts get no parameter and run when no aircraft is
// given.
const QString AircraftRules::scriptUpdAcftTime = u"amUpdAcftTime"_s;
const QString AircraftRules::scriptAcftTimeToDate = u"amAcftTimeToDate"_s;
const QString AircraftRules::scriptUpdMaintAcft = u"amUpdMaint_Acft"_s;
const QString AircraftRules::scriptUpdMaintAll = u"amUpdMaint_All"_s;
const QString AircraftRules::scriptUpdFDaysAcft = u"amUpdFDays_Acft"_s;
const QString AircraftRules::scriptUpdFDaysAll = u"amUpdFDays_All"_s;

namespace {

// The fields of a log entry whose change moves the aircraft's times.
const QStringList &logTimeFields()
{
    // Void is included so that voiding or restoring an entry starts the rebuild just like a change
    // of its times; any other field (remarks, readings) leaves the totals as they are.
    static const QStringList names{u"Date"_s,   u"Time"_s,    u"AF_Hrs"_s,     u"APU_Hrs"_s,
                                   u"AC_Hrs"_s, u"AF_Ldgs"_s, u"APU_Cycles"_s, u"Void"_s};
    return names;
}

// Builds per-engine field names: engine(2, "_Hrs") gives "E2_Hrs", while engine(1, "Hrs_SI") gives
// "E1Hrs_SI", the form of the calculated fields.
QString engine(int n, const QString &rest)
{
    return u"E%1%2"_s.arg(n).arg(rest);
}

// The installation data whose changes History records, per system in the order its lines are
// written (each at the top), with the label and the kind of value.
enum class Kind { Integer, Hours, Date, Moment };
// One watched installation field: the label goes into the History line, and the kind chooses both
// the comparison and the formatting.
struct Watched
{
    QString field;
    QString label;
    Kind kind;
};
// The name heads the system's History entry; explanationField is the key, lower-cased, under which
// SetExplanation stores the text quoted there.
struct SystemHistory
{
    QString name;
    QString explanationField;
    QList<Watched> fields;
};
const QList<SystemHistory> &historySystems()
{
    // Built once on first use. 4 engines with 5 fields each, the APU with 3 and the air
    // conditioner with 2 give 25 watched fields in all; the order of this list sets the order of
    // the History lines.
    static const QList<SystemHistory> systems = [] {
        QList<SystemHistory> list;
        for (int n = 1; n <= 4; ++n)
            list.append({u"Engine %1"_s.arg(n),
                         engine(n, u"_Inst_Date"_s),
                         {{engine(n, u"_Inst_Cyc"_s), u"Engine Cycles @ Install"_s, Kind::Integer},
                          {engine(n, u"_Inst_Hrs"_s), u"Engine Hours @ Install"_s, Kind::Hours},
                          {engine(n, u"_Inst_AcftCyc"_s), u"Acft Cycles @ Install"_s, Kind::Integer},
                          {engine(n, u"_Inst_AcftHrs"_s), u"Acft Hours @ Install"_s, Kind::Hours},
                          {engine(n, u"_Inst_Date"_s), u"Install Date"_s, Kind::Date}}});
        // The APU and air conditioner watch the combined moment _Inst_TS rather than the date, so
        // a change of the install time alone is recorded too; their explanations are still keyed
        // by the _Inst_Date field.
        list.append({u"APU"_s,
                     u"APU_Inst_Date"_s,
                     {{u"APU_Inst_Cyc"_s, u"Cycles @ Install"_s, Kind::Integer},
                      {u"APU_Inst_Hrs"_s, u"Hours @ Install"_s, Kind::Hours},
                      {u"APU_Inst_TS"_s, u"Install Date"_s, Kind::Moment}}});
        list.append({u"Air Conditioner"_s,
                     u"AC_Inst_Date"_s,
                     {{u"AC_Inst_Hrs"_s, u"Hours @ Install"_s, Kind::Hours},
                      {u"AC_Inst_TS"_s, u"Install Date"_s, Kind::Moment}}});
        return list;
    }();
    return systems;
}

// Rounds to one decimal: 12.34 gives 123.4, rounded to 123, so 12.3; 12.36 gives 12.4.
double tenths(double hours)
{
    return std::round(hours * 10.0) / 10.0;
}

// A null field reads as 0, so sums and differences treat empty figures as zero.
double number(const dbmanage::Field &f)
{
    return f.isNull() ? 0.0 : f.asFloat();
}

qint64 count(const dbmanage::Field &f)
{
    return f.isNull() ? 0 : f.asInteger();
}

// Two stored values the same for the purpose of a rule: numbers by their tenths (an empty
// number and 0 are the same), dates and moments as given.
bool sameValue(const QVariant &a, const QVariant &b, Kind kind)
{
    // Integers compare through toLongLong, so null and 0 are equal. Hours compare by tenths:
    // 100.04 and 100.0 both become 1000 and are equal, while 100.06 becomes 1001 and differs.
    switch (kind) {
    case Kind::Integer: return a.toLongLong() == b.toLongLong();
    case Kind::Hours: return std::llround(a.toDouble() * 10.0) == std::llround(b.toDouble() * 10.0);
    case Kind::Date:
    case Kind::Moment: break;
    }
    // For dates and moments a null and a set value always differ; otherwise QVariant equality
    // decides.
    if (a.isValid() != b.isValid())
        return false;
    return a == b;
}

}  // namespace

// Every one of the four tables must exist or throwNotAComponent is raised, so the table members
// are never null afterwards. Event rules go on at once; field rules wait for the connection
// because they need the database's field lists.
AircraftRules::AircraftRules(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options)
{
    const auto require = [&dm](const QString &name) {
        dbmanage::Table *t = dm.table(name);
        if (!t)
            core::throwNotAComponent(name);
        return t;
    };
    m_aircraft = require(component::tblAircraft);
    m_aircraftW = require(component::tblAircraftW);
    m_log = require(component::tblAcftLog);
    m_engines = require(component::tblAcftEngines);
    installAircraftRules(*m_aircraft);
    installAircraftRules(*m_aircraftW);
    installLogRules();
    installEngineRules();
    // Field lists come from the database; the connection goes with this object.
    connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &AircraftRules::installFields);
    // Covers a connection that is already open; the m_fieldsInstalled guard turns a later
    // afterConnect into a no-op.
    if (m_dm.adcOps.isConnected())
        installFields();
}

AircraftRules::~AircraftRules() = default;

// The header of a History entry: the user name and local time, formatted by the program options.
QString AircraftRules::stamp() const
{
    return core::options::commentStamp(m_options.formats(), m_dm.userName, m_dm.localNow());
}

// --- fields -------------------------------------------------------------------------------------

void AircraftRules::hook(dbmanage::Table &table, const QString &field, std::function<void(dbmanage::Dataset &)> rule)
{
    // The subscription is kept in m_handlers, so it lives as long as this object; the rule is
    // handed the field's dataset, which lets one rule serve both aircraft tables.
    m_handlers << table[field].onChange.add([rule = std::move(rule)](dbmanage::Field &f) { rule(*f.dataset()); });
}

void AircraftRules::installFields()
{
    if (m_fieldsInstalled)
        return;
    // Throws when either table is already open; the hooks below are then not installed and
    // m_fieldsInstalled stays false, so a later connect tries again.
    addCalculatedFields();
    // Both aircraft tables get the same change rules. Any of the 18 airframe or engine
    // installation fields recomputes all four engines at once, since each engine's totals follow
    // from the airframe totals.
    for (dbmanage::Table *t : {m_aircraft, m_aircraftW}) {
        for (const QString &name : {u"AF_Hrs"_s, u"AF_Ldgs"_s})
            hook(*t, name, [this](dbmanage::Dataset &ds) { engineTotals(ds); });
        for (int n = 1; n <= 4; ++n)
            for (const QString &rest : {u"_Inst_AcftHrs"_s, u"_Inst_Hrs"_s, u"_Inst_AcftCyc"_s, u"_Inst_Cyc"_s})
                hook(*t, engine(n, rest), [this](dbmanage::Dataset &ds) { engineTotals(ds); });
        // APU totals also depend on the install date and time, because apuTotals rebuilds the
        // install moment from them.
        for (const QString &name : {u"APU_Inst_Hrs"_s, u"APU_Inst_Cyc"_s, u"APU_Hrs_SI"_s, u"APU_Cycles_SI"_s,
                                    u"APU_Inst_Date"_s, u"APU_Inst_Time"_s})
            hook(*t, name, [this](dbmanage::Dataset &ds) { apuTotals(ds); });
        for (const QString &name : {u"AC_Inst_Hrs"_s, u"AC_Hrs_SI"_s, u"AC_Inst_Date"_s, u"AC_Inst_Time"_s})
            hook(*t, name, [this](dbmanage::Dataset &ds) { acTotals(ds); });
    }
    // Keeps EntryDateTime as Date plus Time in UTC, with midnight when there is no time; a null
    // Date clears it. EntryDateTime with Acft_No is the key that backToEntry seeks on.
    for (const QString &name : {u"Date"_s, u"Time"_s}) {
        hook(*m_log, name, [](dbmanage::Dataset &ds) {
            const dbmanage::Field &date = ds[field::Date];
            if (date.isNull()) {
                ds[field::EntryDateTime].clear();
                return;
            }
            const dbmanage::Field &time = ds[field::Time];
            ds[field::EntryDateTime].setValue(
                QDateTime(date.asDate(), time.isNull() ? QTime(0, 0) : time.asTime(), Qt::UTC));
        });
    }
    m_fieldsInstalled = true;
}

void AircraftRules::addCalculatedFields()
{
    // Calculated fields can only be added while the tables are closed, hence the ordering rule of
    // the constructor's callers.
    if (m_aircraft->isActive() || m_log->isActive())
        throw core::DataModuleError(u"The aircraft rules must be installed before the aircraft tables open."_s);
    // Only the main aircraft table gets these fields; the working table has no calculated fields
    // and no onCalcFields rule. Hour fields keep one decimal, counts none.
    m_aircraft->addCalculatedField({u"VC_Due"_s, dbmanage::FieldType::Timestamp, 8, 0});
    for (int n = 1; n <= 4; ++n) {
        m_aircraft->addCalculatedField({engine(n, u"Hrs_SI"_s), dbmanage::FieldType::Double, 8, 1});
        m_aircraft->addCalculatedField({engine(n, u"Cyc_SI"_s), dbmanage::FieldType::Integer, 4, 0});
        m_aircraft->addCalculatedField({engine(n, u"Hrs_Rem"_s), dbmanage::FieldType::Double, 8, 1});
        m_aircraft->addCalculatedField({engine(n, u"Cyc_Rem"_s), dbmanage::FieldType::Integer, 4, 0});
    }
    m_aircraft->addCalculatedField({u"APUHrs_Rem"_s, dbmanage::FieldType::Double, 8, 1});
    m_aircraft->addCalculatedField({u"APUCyc_Rem"_s, dbmanage::FieldType::Integer, 4, 0});
    m_aircraft->addCalculatedField({u"ACHrs_Rem"_s, dbmanage::FieldType::Double, 8, 1});
    // Display strings of the log, filled by its onCalcFields rule.
    m_log->addCalculatedField({u"LogStr"_s, dbmanage::FieldType::Character, 10, 0});
    m_log->addCalculatedField({u"GCDist"_s, dbmanage::FieldType::Character, 15, 0});
    m_log->addCalculatedField({u"VoidStr"_s, dbmanage::FieldType::Character, 4, 0});
}

// VC_Due is VC_Date moved forward by the option's period count and unit, to the end of the month;
// it stays unset when VC_Date is null or the result is invalid.
void AircraftRules::aircraftCalcFields(dbmanage::Dataset &ds) const
{
    const dbmanage::Field &vcDate = ds[field::VC_Date];
    if (!vcDate.isNull()) {
        const auto &o = m_options.current();
        const QDate due
            = calc::addPeriod(o.votDM, o.votCnt, calc::PeriodDirection::Forward, calc::EndOfMonth, vcDate.asDate());
        if (due.isValid())
            ds[u"VC_Due"_s].setValue(QDateTime(due, QTime(0, 0), Qt::UTC));
    }
    // Remaining life is the limit minus the current total, e.g. a 3000-hour limit and a
    // 2876.4-hour total give 123.6, or 5000 cycles less 4200 give 800. The target's field type
    // decides between tenths of hours and whole counts.
    const auto remaining = [&ds](const QString &limit, const QString &total, const QString &target) {
        const dbmanage::Field &l = ds[limit];
        if (l.isNull())
            return;  // no limit: nothing remains to show, not a negative figure
        if (ds[target].type() == dbmanage::FieldType::Double)
            ds[target].setValue(tenths(l.asFloat() - number(ds[total])));
        else
            ds[target].setValue(l.asInteger() - count(ds[total]));
    };
    // Time since installation is the airframe total now less the airframe total when the engine
    // went on: AF_Hrs 1520.0 with E1_Inst_AcftHrs 1200.0 gives E1Hrs_SI 320.0.
    for (int n = 1; n <= 4; ++n) {
        ds[engine(n, u"Hrs_SI"_s)].setValue(
            tenths(number(ds[field::AF_Hrs]) - number(ds[engine(n, u"_Inst_AcftHrs"_s)])));
        ds[engine(n, u"Cyc_SI"_s)].setValue(count(ds[field::AF_Ldgs]) - count(ds[engine(n, u"_Inst_AcftCyc"_s)]));
        remaining(engine(n, u"LL_Hrs"_s), engine(n, u"_Hrs"_s), engine(n, u"Hrs_Rem"_s));
        remaining(engine(n, u"LL_Cycles"_s), engine(n, u"_Cycles"_s), engine(n, u"Cyc_Rem"_s));
    }
    remaining(field::APULL_Hrs, u"APU_Hrs"_s, u"APUHrs_Rem"_s);
    remaining(field::APULL_Cycles, u"APU_Cycles"_s, u"APUCyc_Rem"_s);
    remaining(field::ACLL_Hrs, u"AC_Hrs"_s, u"ACHrs_Rem"_s);
}

// --- derived totals -----------------------------------------------------------------------------

void AircraftRules::engineTotals(dbmanage::Dataset &ds)
{
    // Engine total = airframe total − airframe total at install + engine total at install. AF_Hrs
    // 1520.0, E1_Inst_AcftHrs 1200.0 and E1_Inst_Hrs 850.0 give E1_Hrs 1170.0; cycles follow the
    // landings the same way. An engine with no install data gets the airframe figures, since its
    // nulls count as 0.
    const double af = number(ds[field::AF_Hrs]);
    const qint64 ldgs = count(ds[field::AF_Ldgs]);
    for (int n = 1; n <= 4; ++n) {
        ds[engine(n, u"_Hrs"_s)].setValue(
            tenths(af - number(ds[engine(n, u"_Inst_AcftHrs"_s)]) + number(ds[engine(n, u"_Inst_Hrs"_s)])));
        ds[engine(n, u"_Cycles"_s)].setValue(ldgs - count(ds[engine(n, u"_Inst_AcftCyc"_s)])
                                             + count(ds[engine(n, u"_Inst_Cyc"_s)]));
    }
}

namespace {

// Rebuilds <prefix>_Inst_TS from the install date and time (midnight without a time), clears it
// when the date is null, and writes only when the moment is missing or different, so the same
// inputs leave the field untouched.
void installMoment(dbmanage::Dataset &ds, const QString &prefix)
{
    const dbmanage::Field &date = ds[prefix + u"_Inst_Date"_s];
    dbmanage::Field &ts = ds[prefix + u"_Inst_TS"_s];
    if (date.isNull()) {
        if (!ts.isNull())
            ts.clear();
        return;
    }
    const dbmanage::Field &time = ds[prefix + u"_Inst_Time"_s];
    const QDateTime moment(date.asDate(), time.isNull() ? QTime(0, 0) : time.asTime(), Qt::UTC);
    if (ts.isNull() || ts.asDateTime() != moment)
        ts.setValue(moment);
}

}  // namespace

// APU totals are install figures plus figures since installation, e.g. 500.0 + 75.3 hours gives
// 575.3.
void AircraftRules::apuTotals(dbmanage::Dataset &ds)
{
    ds[field::APU_Hrs].setValue(tenths(number(ds[field::APU_Inst_Hrs]) + number(ds[field::APU_Hrs_SI])));
    ds[field::APU_Cycles].setValue(count(ds[field::APU_Inst_Cyc]) + count(ds[field::APU_Cycles_SI]));
    installMoment(ds, u"APU"_s);
}

// The air conditioner is tracked in hours only here; no cycles are derived.
void AircraftRules::acTotals(dbmanage::Dataset &ds)
{
    ds[field::AC_Hrs].setValue(tenths(number(ds[field::AC_Inst_Hrs]) + number(ds[field::AC_Hrs_SI])));
    installMoment(ds, u"AC"_s);
}

// --- aircraft -----------------------------------------------------------------------------------

void AircraftRules::installAircraftRules(dbmanage::Table &aircraft)
{
    m_handlers << aircraft.afterInsert.add([this](dbmanage::Dataset &ds) { aircraftDefaults(ds); });
    // Records all 25 watched values per dataset when editing starts, for writeHistory to compare
    // against at post.
    m_handlers << aircraft.afterEdit.add([this](dbmanage::Dataset &ds) {
        // Taken under the record lock, from the record as stored.
        InstallSnapshot &snap = m_install[&ds];
        snap.taken = true;
        snap.values.clear();
        for (const SystemHistory &s : historySystems())
            for (const Watched &w : s.fields)
                snap.values.insert(w.field, ds[w.field].value());
    });
    // History is written before the record is stored so that it goes out with the same post;
    // afterAircraftPost then drops the per-edit state.
    m_handlers << aircraft.beforePost.add([this](dbmanage::Dataset &ds) { writeHistory(ds); });
    m_handlers << aircraft.afterPost.add([this](dbmanage::Dataset &ds) { afterAircraftPost(ds); });
    // A cancelled edit drops the snapshot and every pending explanation, so none carries over to
    // the next edit.
    m_handlers << aircraft.afterCancel.add([this](dbmanage::Dataset &ds) {
        m_install.remove(&ds);
        m_explanations.clear();
    });
    // A unique-key failure, or an error whose message carries that error text, is reported (except
    // in batch runs), cancels the record and aborts instead of failing; all other errors go
    // through as Fail.
    m_handlers << aircraft.onPostError.add([this](dbmanage::Dataset &ds, const dbmanage::EngineError &e) {
        if (e.code() != dbmanage::ErrorCode::UniqueKey && !e.message().contains(u"Error 7057"_s))
            return dbmanage::ErrorAction::Fail;
        if (!m_dm.runningAs(core::Intent::Batch))
            m_dm.reportError(u"Aircraft # already in use."_s);
        ds.cancel();
        return dbmanage::ErrorAction::Abort;
    });
    // The calculated fields and the log-follow rule belong to the main aircraft table only.
    if (&aircraft == m_aircraft) {
        m_handlers << aircraft.onCalcFields.add([this](dbmanage::Dataset &ds) { aircraftCalcFields(ds); });
        // Another aircraft reached: its log shows its latest entry.
        m_handlers << aircraft.afterScroll.add([this](dbmanage::Dataset &ds) {
            // No record counts as an empty aircraft number; only a change of aircraft moves the
            // log, not a scroll that stays on the same aircraft.
            const QString acftNo = ds.recNo() < 0 ? QString() : ds[field::Acft_No].asString();
            if (acftNo == m_shownAircraft)
                return;
            m_shownAircraft = acftNo;
            // Skipped while an entry is in edit, so the user is not moved off unsaved work.
            if (m_log->isActive() && !m_log->isEditing() && !m_log->isEmpty())
                m_log->last();
        });
    }
}

// Runs after insert on both aircraft tables; Acft_No comes from NewRecordKey, the rest are fixed
// defaults.
void AircraftRules::aircraftDefaults(dbmanage::Dataset &ds)
{
    const auto set = [&ds](const QString &name, const QVariant &value) { ds[name].setValue(value); };
    set(field::Acft_No, m_dm.NewRecordKey());
    set(field::Acft_ID, u"N"_s);
    set(field::Category, u"AIR"_s);
    set(field::Class, u"MEL"_s);
    set(field::Status, 0);
    set(field::Rating_Req, true);
    set(field::Turbine, true);
    set(field::Archived, false);
    // A new record has no installation data to compare with: its first post writes no history.
    m_install.remove(&ds);
}

// Only an edit with a snapshot taken at afterEdit writes history; inserts and edits without a
// snapshot write none.
void AircraftRules::writeHistory(dbmanage::Dataset &ds)
{
    const auto found = m_install.find(&ds);
    if (ds.state() != dbmanage::DatasetState::Edit || found == m_install.end() || !found->taken)
        return;
    const InstallSnapshot &snap = *found;
    const core::options::ProgramFormats &formats = m_options.formats();
    // Hours are padded to six characters ("  12.5"); dates and moments at or before dayZero, or
    // null, show as "Null".
    const auto show = [&formats](const QVariant &v, Kind kind) -> QString {
        switch (kind) {
        case Kind::Integer: return QString::number(v.toLongLong());
        case Kind::Hours: return QString::asprintf("%6.1f", v.toDouble());
        case Kind::Date: {
            const QDate d = v.toDate();
            return v.isValid() && d > calc::dayZero() ? d.toString(formats.qtShortDateFormat()) : u"Null"_s;
        }
        case Kind::Moment: {
            const QDateTime m = v.toDateTime();
            return v.isValid() && m.date() > calc::dayZero() ? m.date().toString(formats.qtShortDateFormat()) + u" "_s
                                                                   + m.time().toString(formats.qtLongTimeFormat())
                                                             : u"Null"_s;
        }
        }
        return {};
    };
    const QString history = ds[field::History].asString();
    // New lines go in front of the existing History, so the latest change reads first.
    QStringList lines = history.isEmpty() ? QStringList() : history.split(u'\n');
    bool written = false;
    // Each changed field's line is put at the top and then the system header above it, so a system
    // reads as header, then its changed fields in reverse list order, and a later system ends
    // above an earlier one. E.g. Engine 1 hours and date changed: header, "Install Date changed…",
    // "Engine Hours @ Install changed…".
    for (const SystemHistory &s : historySystems()) {
        bool changed = false;
        for (const Watched &w : s.fields) {
            const QVariant before = snap.values.value(w.field);
            const QVariant now = ds[w.field].value();
            if (sameValue(before, now, w.kind))
                continue;
            changed = true;
            lines.insert(0,
                         u"  - %1 changed from [%2] to [%3]"_s.arg(w.label, show(before, w.kind), show(now, w.kind)));
            // A changed install moment tells afterAircraftPost to rebuild the aircraft times.
            if (w.kind == Kind::Moment)
                m_installTSChanged = true;
        }
        if (changed) {
            // The explanation is looked up lower-cased; with none set the header ends in an empty
            // explanation.
            lines.insert(0, u"%1--%2 changed - Explanation: %3"_s.arg(
                                stamp(), s.name, m_explanations.value(s.explanationField.toLower())));
            written = true;
        }
    }
    // History is left as stored when no watched value changed.
    if (written)
        ds[field::History].setValue(lines.join(u'\n'));
}

// Runs after every post of either aircraft table: times are rebuilt only when an install moment
// changed, and maintenance is updated unless the post runs on behalf of another operation.
void AircraftRules::afterAircraftPost(dbmanage::Dataset &ds)
{
    m_install.remove(&ds);
    m_explanations.clear();
    const QString acftNo = ds.recNo() < 0 ? QString() : ds[field::Acft_No].asString();
    if (acftNo.isEmpty())
        return;
    if (m_installTSChanged) {
        // Cleared before the rebuild, so the flag is already reset while the scripts run and the
        // tables refresh.
        m_installTSChanged = false;
        // The time since installation counts from the installation moment.
        UpdateAircraftTimes(acftNo);
    }
    if (!m_dm.runningAs(core::Intent::PostOnBehalf))
        UpdateMaintenance(acftNo);
}

// Stored lower-cased, so any case of the field name matches the lookup in writeHistory; it is kept
// until the next post or cancel of an aircraft record.
void AircraftRules::SetExplanation(const QString &installDateField, const QString &text)
{
    m_explanations.insert(installDateField.toLower(), text);
}

// --- engines ------------------------------------------------------------------------------------

void AircraftRules::installEngineRules()
{
    // Each new engine record gets a fresh key and starts off the aircraft.
    m_handlers << m_engines->afterInsert.add([this](dbmanage::Dataset &ds) {
        ds[field::Rec_No].setValue(m_dm.NewRecordKey());
        ds[field::On_Acft].setValue(false);
    });
}

// --- aircraft log -------------------------------------------------------------------------------

void AircraftRules::installLogRules()
{
    // Throws AbortError, so no row is inserted, when there is no current aircraft or inserting
    // into the log is not allowed.
    m_handlers << m_log->beforeInsert.add([this](dbmanage::Dataset &) {
        // Entries come from flight closing and the program's own commands, never from a grid.
        if (GetAircraftIsEmpty() || !m_dm.insertAllowed(component::tblAcftLog))
            throw AbortError();
    });
    // The snapshot is taken after the defaults, so the post compares the entry against its
    // defaults.
    m_handlers << m_log->afterInsert.add([this](dbmanage::Dataset &ds) {
        logDefaults(ds);
        m_logSnapshot = logSnapshot(ds);
    });
    m_handlers << m_log->afterEdit.add([this](dbmanage::Dataset &ds) { m_logSnapshot = logSnapshot(ds); });
    // The aircraft the entry belongs to at post; afterLogPost rebuilds this one.
    m_handlers << m_log->beforePost.add([this](dbmanage::Dataset &ds) { m_logAcftNo = ds[field::Acft_No].asString(); });
    m_handlers << m_log->afterPost.add([this](dbmanage::Dataset &ds) { afterLogPost(ds); });
    // LogStr shows "Shop" or the flight number; GCDist is the distance to one decimal with its
    // units, e.g. 1234.5 and "nm" give "1234.5 nm"; VoidStr is "VOID" or empty.
    m_handlers << m_log->onCalcFields.add([](dbmanage::Dataset &ds) {
        ds[u"LogStr"_s].setValue(ds[field::Shop].asBoolean() ? u"Shop"_s : ds[field::Flight_No].asString());
        const dbmanage::Field &distance = ds[field::Distance];
        if (!distance.isNull())
            ds[u"GCDist"_s].setValue(QString::asprintf("%6.1f", distance.asFloat()) + u" "_s
                                     + ds[field::Dist_Units].asString());
        ds[u"VoidStr"_s].setValue(ds[field::Void].asBoolean() ? u"VOID"_s : QString());
    });
    m_handlers << m_log->beforeDelete.add([this](dbmanage::Dataset &ds) {
        // An entry in edit is judged by what is stored, not by what was typed since.
        if (ds.state() != dbmanage::DatasetState::Edit || !m_logSnapshot.valid)
            m_logSnapshot = logSnapshot(ds);
        // Kept for afterDelete, when the row is no longer there to read.
        m_logAcftNo = ds[field::Acft_No].asString();
    });
    // Deleting a void entry leaves the totals as they were, since a void entry's times are not
    // counted; on-behalf runs skip the rebuild too.
    m_handlers << m_log->afterDelete.add([this](dbmanage::Dataset &) {
        const bool wasVoid = m_logSnapshot.values.value(u"Void"_s).toBool();
        m_logSnapshot = {};
        if (wasVoid || m_dm.runningAs(core::Intent::PostOnBehalf))
            return;
        runUpdateChain(m_logAcftNo);
    });
    m_handlers << m_log->afterCancel.add([this](dbmanage::Dataset &) { m_logSnapshot = {}; });
}

// Acft_No is the current aircraft's; Date comes from the local clock while Time comes from the UTC
// clock with milliseconds dropped.
void AircraftRules::logDefaults(dbmanage::Dataset &ds)
{
    const auto set = [&ds](const QString &name, const QVariant &value) { ds[name].setValue(value); };
    set(field::ALog_No, m_dm.NewRecordKey());
    set(field::Acft_No, (*m_aircraft)[field::Acft_No].value());
    set(field::Date, m_dm.localNow().date());
    const QTime zulu = m_dm.utcNow().time();
    set(field::Time, QTime(zulu.hour(), zulu.minute(), zulu.second()));
    set(field::Shop, false);
    set(field::Void, false);
}

// Holds the eight time-bearing fields and the aircraft number, marked valid so a missing snapshot
// can be told apart.
AircraftRules::LogSnapshot AircraftRules::logSnapshot(const dbmanage::Dataset &ds) const
{
    LogSnapshot snap;
    for (const QString &name : logTimeFields())
        snap.values.insert(name, ds[name].value());
    snap.acftNo = ds[field::Acft_No].asString();
    snap.valid = true;
    return snap;
}

// The snapshot is taken and reset first, so a nested post sees no stale values. No valid snapshot
// counts as a change; a null against a set value differs.
void AircraftRules::afterLogPost(dbmanage::Dataset &ds)
{
    const LogSnapshot before = m_logSnapshot;
    m_logSnapshot = {};
    if (m_dm.runningAs(core::Intent::PostOnBehalf))
        return;
    bool changed = !before.valid;
    for (const QString &name : logTimeFields()) {
        if (changed)
            break;
        const QVariant a = before.values.value(name);
        const QVariant b = ds[name].value();
        changed = a.isValid() != b.isValid() || a != b;
    }
    if (!changed)
        return;  // remarks, readings or the like: the totals stand
    runUpdateChain(m_logAcftNo);
    // An entry moved to another aircraft leaves the totals of the one it left behind.
    if (before.valid && !before.acftNo.isEmpty() && before.acftNo != m_logAcftNo)
        runUpdateChain(before.acftNo);
}

// A blank aircraft number runs nothing.
void AircraftRules::runUpdateChain(const QString &acftNo)
{
    if (acftNo.trimmed().isEmpty())
        return;
    // Reading the aircraft again moves its log to the first entry: the user stays on the one
    // just written.
    const bool onEntry = m_log->isActive() && !m_log->isEditing() && m_log->recNo() >= 0;
    // The entry and its seek key are saved only while the log is browsing a record; otherwise no
    // return is tried.
    const QVariant entry = onEntry ? (*m_log)[field::ALog_No].value() : QVariant();
    const QVariantList entryKey
        = onEntry ? QVariantList{(*m_log)[field::Acft_No].value(), (*m_log)[field::EntryDateTime].value()}
                  : QVariantList();
    UpdateAircraftTimes(acftNo);
    UpdateMaintenance(acftNo);
    UpdateMELFlightDays(acftNo);
    // The return is tried only when the log is still open, not in edit and has moved off the
    // entry; a failure is reported instead of thrown.
    if (entry.isValid() && m_log->isActive() && !m_log->isEditing() && (*m_log)[field::ALog_No].value() != entry) {
        try {
            backToEntry(entry, entryKey);
        } catch (const dbmanage::EngineError &e) {
            m_dm.reportError(e.message());
        }
    }
}

// With the log in BYACFTDATE order and a valid moment, a seek on (Acft_No, EntryDateTime) finds
// the first entry of that moment; anything else falls back to locate by ALog_No.
void AircraftRules::backToEntry(const QVariant &entry, const QVariantList &entryKey)
{
    // In the log's own order the entry is found by a seek on its key, not by reading every
    // entry of a long log; entries of the same moment follow each other.
    if (m_log->indexName().compare(u"BYACFTDATE"_s, Qt::CaseInsensitive) == 0 && entryKey.size() == 2
        && entryKey.at(1).isValid() && m_log->findKey(entryKey)) {
        // Walks at most 50 entries of the same moment, e.g. three entries at 14:00 are stepped
        // through until ALog_No matches; leaving that moment, reaching eof or running out of steps
        // falls through to locate.
        for (int step = 0; step < 50 && !m_log->eof(); ++step) {
            if ((*m_log)[field::ALog_No].value() == entry)
                return;
            if ((*m_log)[field::EntryDateTime].value() != entryKey.at(1))
                break;
            m_log->next();
        }
    }
    m_log->locate({u"ALog_No"_s}, {entry});
}

// Goes through InsertRecord, so the log's beforeInsert and afterInsert rules apply; Shop is set
// after the defaults. An engine error also discards the half-made row; every failure returns
// false.
bool AircraftRules::NewAircraftLogEntry(Shop shop)
{
    if (GetAircraftIsEmpty() || !m_log->isActive())
        return false;
    try {
        if (!m_dm.InsertRecord(component::tblAcftLog))
            return false;
        if (shop == Shop::Yes)
            (*m_log)[field::Shop].setValue(true);
        return true;
    } catch (const core::DataModuleError &e) {
        m_dm.reportError(e.message());
    } catch (const dbmanage::EngineError &e) {
        m_log->discardChanges();
        m_dm.reportError(e.message());
    }
    return false;
}

// --- system times -------------------------------------------------------------------------------

bool AircraftRules::GetAircraftIsEmpty() const
{
    // Empty when the table is closed, has no current record or its Acft_No is blank.
    return !m_aircraft->isActive() || m_aircraft->recNo() < 0
           || (*m_aircraft)[field::Acft_No].asString().trimmed().isEmpty();
}

// The engine cases, like GetSystemTimes, use the system number as the engine number in names.
QString AircraftRules::GetSystemName(int system)
{
    switch (system) {
    case sysAirframe: return u"Airframe"_s;
    case sysEngine1:
    case sysEngine2:
    case sysEngine3:
    case sysEngine4: return u"Engine %1"_s.arg(system);
    case sysAPU: return u"APU"_s;
    case sysAC: return u"A/C"_s;
    default: return {};
    }
}

// Each line is the name, a tab and the number, e.g. "Engine 1\t1", for all SystemCount systems.
void AircraftRules::FillSystemList(QStringList &list)
{
    list.clear();
    for (int s = 0; s < SystemCount; ++s)
        list.append(GetSystemName(s) + u"\t"_s + QString::number(s));
}

bool AircraftRules::GetSystemTimes(int system, double &hours, qint64 &cycles) const
{
    // Zeroed first, so a refusal and the air conditioner's cycles read as 0.
    hours = 0;
    cycles = 0;
    if (system < 0 || system >= SystemCount || GetAircraftIsEmpty())
        return false;
    const dbmanage::Table &a = *m_aircraft;
    switch (system) {
    case sysAirframe:
        hours = number(a[field::AF_Hrs]);
        cycles = count(a[field::AF_Ldgs]);
        break;
    case sysAPU:
        hours = number(a[field::APU_Hrs]);
        cycles = count(a[field::APU_Cycles]);
        break;
    case sysAC: hours = number(a[field::AC_Hrs]); break;
    default:
        hours = number(a[engine(system, u"_Hrs"_s)]);
        cycles = count(a[engine(system, u"_Cycles"_s)]);
        break;
    }
    return true;
}

// --- stored scripts -----------------------------------------------------------------------------

QString AircraftRules::resolveAircraft(const QString &acftNo) const
{
    // "~" stands for the current aircraft, and gives an empty number when there is none.
    if (acftNo == u"~"_s)
        return GetAircraftIsEmpty() ? QString() : (*m_aircraft)[field::Acft_No].asString();
    return acftNo;
}

bool AircraftRules::runScript(const QString &scriptId, const QStringList &params, const QString &acftNo)
{
    // The busy state lasts the whole call. Every parameter gets the same aircraft number; the unit
    // of work commits only after the script ran, so a failure commits nothing. scriptRun is
    // emitted on success and failure alike.
    core::TdmOps::BusyScope busy(m_dm);
    dbmanage::Query q(&m_dm.adcOps);
    bool ok = true;
    try {
        dbmanage::UnitOfWork work(m_dm.adcOps);
        m_dm.LoadScript(q, scriptId);
        for (const QString &param : params)
            q.setParam(param, acftNo);
        q.execSql();
        work.commit();
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(u"%1 failed! ADS/SQL ERROR: %2"_s.arg(scriptId, e.message()));
        ok = false;
    }
    emit scriptRun(scriptId);
    return ok;
}

void AircraftRules::refreshIfOpen(const QString &component)
{
    // A table that is closed or not open as a dataset is left alone.
    dbmanage::Dataset *ds = m_dm.dataset(component);
    // A record in edit keeps what the user typed; it reads the new figures when posted.
    if (!ds || !ds->isActive() || ds->isEditing())
        return;
    try {
        ds->refresh();
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    }
}

// With no aircraft nothing runs and false is returned; unlike the maintenance and MEL updates
// there is no all-aircraft script. Both aircraft tables are refreshed either way.
bool AircraftRules::UpdateAircraftTimes(const QString &acftNo)
{
    const QString target = resolveAircraft(acftNo);
    if (target.trimmed().isEmpty())
        return false;
    emit workingStatus(u"Updating aircraft times..."_s);
    const bool ok = runScript(scriptUpdAcftTime, {u"TargetAcft1"_s, u"TargetAcft2"_s}, target);
    refreshIfOpen(component::tblAircraft);
    refreshIfOpen(component::tblAircraftW);
    return ok;
}

// A blank target, after resolving "~", runs the all-aircraft script instead of the per-aircraft
// one.
bool AircraftRules::UpdateMaintenance(const QString &acftNo)
{
    const QString target = resolveAircraft(acftNo);
    emit workingStatus(u"Updating aircraft maintenance records..."_s);
    const bool ok = target.trimmed().isEmpty()
                        ? runScript(scriptUpdMaintAll, {}, {})
                        : runScript(scriptUpdMaintAcft, {u"TargetAcft1"_s, u"TargetAcft2"_s}, target);
    for (const QString &component : {component::tblAcftMaint, component::tblAcftComp, component::tblInventory})
        refreshIfOpen(component);
    return ok;
}

bool AircraftRules::UpdateMELFlightDays(const QString &acftNo)
{
    const QString target = resolveAircraft(acftNo);
    emit workingStatus(u"Updating MEL Squawk records..."_s);
    const bool ok = target.trimmed().isEmpty()
                        ? runScript(scriptUpdFDaysAll, {}, {})
                        : runScript(scriptUpdFDaysAcft, {u"TargetAcft1"_s, u"TargetAcft2"_s}, target);
    refreshIfOpen(component::tblSquawk);
    return ok;
}

// Empty when there is no aircraft, the date is invalid, the script returns no row or fails;
// otherwise the first row is read with nulls as zero.
std::optional<AircraftTotals> AircraftRules::AircraftTimeToDate(const QString &acftNo, const QDate &date)
{
    const QString target = resolveAircraft(acftNo);
    if (target.trimmed().isEmpty() || !date.isValid())
        return std::nullopt;
    dbmanage::Query q(&m_dm.adcOps);
    try {
        m_dm.LoadScript(q, scriptAcftTimeToDate);
        q.setParam(u"TargetDate"_s, date);
        q.setParam(u"TargetAcft1"_s, target);
        q.setParam(u"TargetAcft2"_s, target);
        q.open();
        emit scriptRun(scriptAcftTimeToDate);
        if (q.isEmpty())
            return std::nullopt;
        AircraftTotals t;
        t.afHrs = number(q[field::AF_Hrs]);
        t.afLdgs = count(q[field::AF_Ldgs]);
        for (int n = 1; n <= 4; ++n) {
            t.engineHrs[n - 1] = number(q[engine(n, u"_Hrs"_s)]);
            t.engineCycles[n - 1] = count(q[engine(n, u"_Cycles"_s)]);
        }
        t.apuHrs = number(q[field::APU_Hrs]);
        t.apuCycles = count(q[field::APU_Cycles]);
        t.acHrs = number(q[field::AC_Hrs]);
        t.acCycles = count(q[field::AC_Cycles]);
        return t;
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(u"%1 failed! ADS/SQL ERROR: %2"_s.arg(scriptAcftTimeToDate, e.message()));
        emit scriptRun(scriptAcftTimeToDate);
    }
    return std::nullopt;
}

}  // namespace twq::aircraft
