/*
 * Keeps pilots' duty records: shifts, days off and monthly schedules held in the data module's
 * tables. Free functions do the arithmetic: local date, time and zone become zulu moments, a new
 * day off is proposed one rest cycle after the last, and a schedule is one character per day.
 * DutyRules hooks these into table events, such as keys and owner on insert and zulu times on post
 * and on field changes. It also adds look-up fields to the pilot table, fed by the next-day-off
 * query. Field handlers and look-ups are added once, after the connection is up and before the
 * tables open. The time-sheet and schedule operations wrap their work in guarded(...) and report
 * failures through the module instead of letting them escape.
 */
#include "pilots/DutyRules.h"

#include "calc/Moment.h"
#include "calc/Zones.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/FieldRules.h"
#include "core/datamodule/RequireTable.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Storage.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/PilotRules.h"

#include <QLocale>
#include <QScopedValueRollback>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::pilots {

// Name of the stored script that ReloadNextDayOff loads into qryNextDayOff.
const QString DutyRules::scriptNextDayOff = u"qryNextDayOff"_s;
const QString DutyRules::noPilotMessage = u"Please add a pilot record first."_s;
const QString DutyRules::notClockedOutMessage = u"You haven't clocked-out for your previous shift!"_s;
const QString DutyRules::clockInFirstMessage = u"You have to clock-in first!"_s;
const QString DutyRules::alreadyClockedOutMessage = u"You are already clocked-out for your most recent shift!"_s;
const QString DutyRules::linkedShiftMessage = u"This log entry is linked to a Flight Log, and cannot be deleted."_s;
const QString DutyRules::scheduleExistsMessage = u"Schedule already exists!"_s;

namespace {

int zoneOf(const dbmanage::Field &f)
{
    // A null zone reads as 0, so the local times are taken as zulu.
    return f.isNull() ? 0 : int(f.asInteger());
}

// A date field's value with its time part dropped (a date typed into a date-time value).
QDate dateOf(const dbmanage::Field &f)
{
    // A null field gives an invalid QDate, which the computations below treat as a missing part.
    return f.isNull() ? QDate() : f.asDate();
}

QTime timeOf(const dbmanage::Field &f)
{
    return f.isNull() ? QTime() : f.asTime();
}

QDateTime utc(const QDateTime &dt)
{
    // Relabels the same wall-clock date and time as UTC without shifting them: 10:00 stays 10:00.
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

// Writes a value only when it differs: an unchanged field starts no rules.
void setIfChanged(dbmanage::Field &f, const QVariant &v)
{
    // The QVariant comparison keeps a recompute that gives the same value from firing the field's
    // onChange again.
    if (f.value() != v)
        f.setValue(v);
}

}  // namespace

// --- pure computations ------------------------------------------------------------------------------

const QList<DutyKind> &dutyKinds()
{
    // Built once on first use; the order here is the order the choosers list.
    static const QList<DutyKind> kinds{{u"Flight"_s, u"FL"_s},     {u"Training"_s, u"TR"_s},
                                       {u"Non-Flight"_s, u"NF"_s}, {u"Ground School"_s, u"GS"_s},
                                       {u"Simulator"_s, u"SI"_s},  {u"Instructor"_s, u"IN"_s}};
    return kinds;
}

QStringList DutyKindList()
{
    QStringList lines;
    // Each line looks like "Flight\tFL".
    for (const DutyKind &k : dutyKinds())
        lines << k.text + u'\t' + k.code;
    return lines;
}

ShiftTimes shiftTimes(QDate onDate, QTime onTime, QDate offDate, QTime offTime, int zone)
{
    ShiftTimes r;
    r.offDate = offDate;
    // Kept so the end can be compared with the local start for the midnight roll-over.
    std::optional<calc::Moment> onLocal;
    if (onDate.isValid() && onTime.isValid()) {
        onLocal = calc::Moment::fromDateTime(onDate, onTime);
        r.onDuty = calc::localToZulu(zone, *onLocal).toDateTime();
    }
    if (offDate.isValid() && offTime.isValid()) {
        calc::Moment offLocal = calc::Moment::fromDateTime(offDate, offTime);
        // An end before the start is on the next day; an equal one is a shift of no length.
        if (onLocal && offLocal < *onLocal) {
            // Example: on at 22:00 and off at 06:00, both on the same date, gives an end at 06:00
            // on the next date, and offDate moves with it. A second pass over the rolled values no
            // longer rolls, since 06:00 on the next day is after 22:00.
            offLocal = offLocal.addDays(1);
            r.offDate = offLocal.date();
        }
        // An end without a valid start is converted as typed, with no roll-over.
        r.offDuty = calc::localToZulu(zone, offLocal).toDateTime();
    }
    return r;
}

std::optional<QDateTime> dayOffStart(QDate date, QTime time, int zone)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return calc::localToZulu(zone, calc::Moment::fromDateTime(date, time)).toDateTime();
}

QDateTime proposedDayOff(const std::optional<QDateTime> &lastDayOffZulu, int dayOffIn, int zone,
                         const QDateTime &localNow)
{
    // With no previous day off, the proposal is the local now, only relabelled UTC, so the fields
    // receive the local clock.
    if (!lastDayOffZulu || !lastDayOffZulu->isValid())
        return utc(localNow);
    // The last start is zulu; the new record's fields are local on its own zone.
    const calc::Moment next = calc::Moment::fromDateTime(*lastDayOffZulu).addDays(dayOffIn);
    // Example: last start at day D 18:00 zulu and dayOffIn 7 give day D+7 18:00 zulu, which is
    // then turned to the local clock of `zone`.
    return calc::zuluToLocal(zone, next).toDateTime();
}

QString emptySchedule()
{
    // Always 31 characters, whatever the month.
    return QString(ScheduleLength, FreeDay);
}

QString paddedSchedule(const QString &days)
{
    QString s = days.left(ScheduleLength);
    // "XX" becomes "XX" plus 29 '-'. A text longer than 31 is cut to its first 31 characters.
    return s + QString(ScheduleLength - s.size(), FreeDay);
}

QList<int> scheduledDays(const QString &days, QDate month)
{
    QList<int> r;
    // Without a valid month, all 31 positions count.
    const int inMonth = month.isValid() ? month.daysInMonth() : ScheduleLength;
    // In a 28-day February only the first 28 characters are read, even when the text holds 31. A
    // lower-case 'x' also counts as on duty.
    for (int d = 1; d <= std::min<qsizetype>(inMonth, days.size()); ++d)
        if (days.at(d - 1).toUpper() == ScheduledDay)
            r << d;
    return r;
}

QString scheduleText(QDate month, const QList<int> &daysOnDuty)
{
    const int inMonth = month.isValid() ? month.daysInMonth() : ScheduleLength;
    // The text is as long as the month, for example 30 for April. Days outside 1..that length are
    // skipped, and a repeated day writes the same 'X' again.
    QString s(inMonth, FreeDay);
    for (int d : daysOnDuty)
        if (d >= 1 && d <= inMonth)
            s[d - 1] = ScheduledDay;
    return s;
}

QDate firstOfMonth(QDate date)
{
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QList<PilotChoice> pilotChoices(const core::TdmOps &dm, ArchivedPilots archived)
{
    // The query runs on the module's own connection, so it reads what the module has stored.
    dbmanage::Query q(const_cast<dbmanage::Connection *>(&dm.adcOps));
    q.setSql(u"SELECT \"Pilot_No\", \"First_Name\", \"Last_Name\" FROM Pilots"_s
             + (archived == ArchivedPilots::Left ? u" WHERE IFNULL(\"Archived\", 0) = 0"_s : QString())
             + u" ORDER BY UPPER(\"Last_Name\"), UPPER(\"First_Name\")"_s);
    q.open();
    QList<PilotChoice> r;
    for (q.first(); !q.eof(); q.next())
        r << PilotChoice{q[field::Pilot_No].asString(),
                         PilotRules::PilotName(q[field::First_Name].asString(), q[field::Last_Name].asString())};
    return r;
}

int batchCount(const QList<BatchPilot> &pilots)
{
    // Blank or all-space pilot numbers are not counted. These are the same rows PostBatchShifts
    // skips.
    return int(std::count_if(pilots.begin(), pilots.end(),
                             [](const BatchPilot &p) { return !p.pilotNo.trimmed().isEmpty(); }));
}

// --- the rule object ------------------------------------------------------------------------------

DutyRules::DutyRules(core::TdmOps &dm, core::options::OptionsRecord &options, PilotRules &pilots, QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options), m_pilotRules(pilots)
{
    // The table pointers are resolved once here and used for the object's whole life.
    m_pilots = &core::requireTable(dm, component::tblPilots);
    m_shifts = &core::requireTable(dm, component::tblShiftLog);
    m_daysOff = &core::requireTable(dm, component::tblDayOff);
    m_schedules = &core::requireTable(dm, component::tblSchedule);
    m_dayOffTypes = &core::requireTable(dm, component::tblDayOffTypeLookup);
    // Unlike the tables, a missing query is found by a null result and turned into the component
    // error here.
    m_nextDayOff = dm.query(component::qryNextDayOff);
    if (!m_nextDayOff)
        core::throwNotAComponent(component::qryNextDayOff);
    // Table-event rules go on at once. The field handlers and look-ups wait for afterConnect, or
    // run right away if the connection is already up.
    installRules();
    // A change of rest cycle in the options reloads the next-day-off query with the new value.
    connect(&m_options, &core::options::OptionsRecord::nextDayOffReloadWanted, this, &DutyRules::ReloadNextDayOff);
    connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &DutyRules::installFields);
    if (m_dm.adcOps.isConnected())
        installFields();
}

DutyRules::~DutyRules() = default;

int DutyRules::dayOffIn() const
{
    return m_options.current().f121SupDayOffIn;
}

bool DutyRules::dayOffWarning(std::optional<qint64> hoursRemaining, const core::options::ProgramOptions &options)
{
    // Example: with a warning of 24, 24 hours left warns and 25 does not; no figure at all never
    // warns.
    return hoursRemaining && *hoursRemaining <= options.f121SupDayOffWarning;
}

int DutyRules::defaultZone() const
{
    return m_options.current().zone;
}

QDateTime DutyRules::nowLocalMinute() const
{
    const QDateTime now = m_dm.localNow();
    // Seconds and milliseconds are dropped, and the local wall clock is only tagged UTC.
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC);
}

void DutyRules::installRules()
{
    // Reads the pilot view's current Pilot_No when a row is inserted. A new child row therefore
    // belongs to whichever pilot is current at that moment.
    const auto owner = [this]() { return m_pilots->fieldByName(field::Pilot_No)->value(); };
    // Every subscription is kept in m_handlers for as long as this object exists.
    m_handlers << m_shifts->afterInsert.add([this, owner](dbmanage::Dataset &s) {
        s[field::Entry_No].setValue(m_dm.NewRecordKey());
        s[field::Pilot_No].setValue(owner());
        s[field::Type_Of_Duty].setValue(defaultDutyKind);
        s[field::Training].setValue(false);
    });
    m_handlers << m_shifts->onCalcFields.add([](dbmanage::Dataset &s) {
        // Entered by hand, as opposed to written by the closing of a flight.
        s[field::Shop].setValue(s[field::FltLog_No].asString().trimmed().isEmpty());
    });
    // A post computes the zulu times once more: a shift made by other code than the field
    // rules (a grid, a script that left them out) is still stored whole.
    m_handlers << m_shifts->beforePost.add([this](dbmanage::Dataset &s) { CalcOnOffLcl(s); });

    m_handlers << m_daysOff->afterInsert.add([this, owner](dbmanage::Dataset &d) {
        d[field::Entry_No].setValue(m_dm.NewRecordKey());
        d[field::Pilot_No].setValue(owner());
    });
    m_handlers << m_daysOff->beforePost.add([this](dbmanage::Dataset &d) { CalcDayOff(d); });
    // After a post or a delete of a day off, the next-day-off query and the pilot look-ups that
    // read it are refreshed.
    m_handlers << m_daysOff->afterPost.add([this](dbmanage::Dataset &) { dayOffChanged(); });
    m_handlers << m_daysOff->afterDelete.add([this](dbmanage::Dataset &) { dayOffChanged(); });
    // Closing the days off also closes the day-off types table that feeds their Type look-up.
    m_handlers << m_daysOff->afterClose.add([this](dbmanage::Dataset &) {
        if (m_dayOffTypes->isActive())
            m_dayOffTypes->close();
    });

    m_handlers << m_schedules->afterInsert.add([this, owner](dbmanage::Dataset &s) {
        s[field::Entry_No].setValue(m_dm.NewRecordKey());
        s[field::Pilot_No].setValue(owner());
    });
    // A schedule is for a whole month: it always begins on the first.
    m_handlers << m_schedules->beforePost.add([](dbmanage::Dataset &s) {
        dbmanage::Field &month = s[field::MonthBegins];
        // Example: a MonthBegins of 17 March is stored as 1 March. A null month is left null.
        if (!month.isNull() && month.asDate().day() != 1)
            month.setValue(firstOfMonth(month.asDate()));
    });
}

void DutyRules::installFields()
{
    // Idempotent, because afterConnect can fire again after a reconnect.
    if (m_fieldsInstalled)
        return;
    // Calculated and look-up fields have to be defined before the tables open, so a late call
    // throws instead of adding them.
    if (m_pilots->isActive() || m_shifts->isActive() || m_daysOff->isActive())
        throw core::DataModuleError(u"The duty rules must be installed before the pilot tables open."_s);

    // Shop is filled by the onCalcFields rule above.
    m_shifts->addCalculatedField({u"Shop"_s, dbmanage::FieldType::Logical, 1, 0});
    // Type shows the DayOff_Desc of the types row whose DayOff_ID equals this row's DayOff_Type.
    m_daysOff->addLookupField({u"Type"_s, dbmanage::FieldType::Character, 25, 0}, {u"DayOff_Type"_s}, m_dayOffTypes,
                              {u"DayOff_ID"_s}, u"DayOff_Desc"_s);
    // NextDayOff and DayOff_HrsRem are read from the query row whose pilot_no matches the pilot's
    // Pilot_No.
    m_pilots->addLookupField({u"NextDayOff"_s, dbmanage::FieldType::Timestamp, 8, 0}, {u"Pilot_No"_s}, m_nextDayOff,
                             {u"pilot_no"_s}, u"next_dayoff"_s);
    m_pilots->addLookupField({u"DayOff_HrsRem"_s, dbmanage::FieldType::Integer, 4, 0}, {u"Pilot_No"_s}, m_nextDayOff,
                             {u"pilot_no"_s}, u"hrs_rem"_s);

    // Labels of the refusals a typed value can meet.
    const std::pair<const char16_t *, const char16_t *> shiftLabels[]
        = {{u"On_Date", u"On-Duty Date"},   {u"On_Time", u"On-Duty Time"}, {u"Off_Date", u"Off-Duty Date"},
           {u"Off_Time", u"Off-Duty Time"}, {u"Zone", u"Time Zone"},       {u"On_Duty", u"On Duty (Z)"},
           {u"Off_Duty", u"Off Duty (Z)"},  {u"Flight_No", u"Flight No."}, {u"Notes", u"Remarks"}};
    for (const auto &[field, label] : shiftLabels)
        (*m_shifts)[QString::fromUtf16(field)].displayLabel = QString::fromUtf16(label);
    const std::pair<const char16_t *, const char16_t *> dayOffLabels[] = {{u"DayOff_Date", u"Day Off Start Date"},
                                                                          {u"DayOff_Time", u"Day Off Start Time"},
                                                                          {u"Zone", u"Time Zone"},
                                                                          {u"Notes", u"Remarks"}};
    for (const auto &[field, label] : dayOffLabels)
        (*m_daysOff)[QString::fromUtf16(field)].displayLabel = QString::fromUtf16(label);
    // The zulu times are computed, never typed.
    for (const QString &name : {u"On_Duty"_s, u"Off_Duty"_s})
        (*m_shifts)[name].readOnly = true;
    (*m_daysOff)[field::DayOff].readOnly = true;

    for (dbmanage::Table *t : {m_shifts, m_daysOff})
        m_handlers << (*t)[field::Zone].onValidate.add(&core::refuseInvalidZone);
    for (const QString &name : {u"On_Date"_s, u"On_Time"_s, u"Off_Date"_s, u"Off_Time"_s, u"Zone"_s})
        m_handlers << (*m_shifts)[name].onChange.add([this](dbmanage::Field &f) { CalcOnOffLcl(*f.dataset()); });
    for (const QString &name : {u"DayOff_Date"_s, u"DayOff_Time"_s, u"Zone"_s})
        m_handlers << (*m_daysOff)[name].onChange.add([this](dbmanage::Field &f) { CalcDayOff(*f.dataset()); });
    m_fieldsInstalled = true;
}

// --- field rules ----------------------------------------------------------------------------------

void DutyRules::CalcOnOffLcl(dbmanage::Dataset &shift)
{
    // Re-entry is skipped, and so is any row not in edit or insert, so browsing and the
    // calc-fields pass never write.
    if (m_calculating || !shift.isEditing())
        return;
    // The rollback clears the flag again on every exit, including one by an exception.
    const QScopedValueRollback<bool> guard(m_calculating, true);
    const ShiftTimes t
        = shiftTimes(dateOf(shift[field::On_Date]), timeOf(shift[field::On_Time]), dateOf(shift[field::Off_Date]),
                     timeOf(shift[field::Off_Time]), zoneOf(shift[field::Zone]));
    // A missing part leaves the stored zulu value as it is, rather than clearing it.
    if (t.onDuty)
        setIfChanged(shift[field::On_Duty], *t.onDuty);
    if (t.offDuty) {
        // Off_Date takes the rolled date only together with a computed Off_Duty. Its onChange is
        // blocked by the guard, so this write does not recompute.
        setIfChanged(shift[field::Off_Date], t.offDate);
        setIfChanged(shift[field::Off_Duty], *t.offDuty);
    }
}

void DutyRules::CalcDayOff(dbmanage::Dataset &dayOff)
{
    if (m_calculating || !dayOff.isEditing())
        return;
    const QScopedValueRollback<bool> guard(m_calculating, true);
    if (const auto start = dayOffStart(dateOf(dayOff[field::DayOff_Date]), timeOf(dayOff[field::DayOff_Time]),
                                       zoneOf(dayOff[field::Zone])))
        setIfChanged(dayOff[field::DayOff], *start);
}

void DutyRules::dayOffChanged()
{
    // The query is reopened first, so the pilot refresh below reads fresh values.
    RefreshNextDayOff();
    // The pilot view's look-ups read the query again.
    if (m_pilots->isActive() && !m_pilots->isEditing())
        guarded([this] { m_pilots->refresh(); }, [this](const QString &m) { m_dm.reportError(m); });
    // (The currency hook runs from the pilot rules' handlers of the same events.)
}

// --- inserts --------------------------------------------------------------------------------------

bool DutyRules::insertUnderPilot(const QString &component)
{
    // With no pilot there is no owner for the new row; this returns false without a message of its
    // own.
    if (m_pilotRules.PilotsIsEmpty())
        return false;
    // A pending pilot edit is posted before the child row is inserted.
    if (m_pilots->isEditing())
        m_pilots->post();
    return m_dm.InsertRecord(component);
}

bool DutyRules::tblShiftLogInsert()
{
    if (!insertUnderPilot(component::tblShiftLog))
        return false;
    const QDateTime now = nowLocalMinute();
    (*m_shifts)[field::On_Time].setValue(now.time());
    (*m_shifts)[field::On_Date].setValue(now.date());
    (*m_shifts)[field::Zone].setValue(m_options.current().zone);
    return true;
}

bool DutyRules::tblDayOffInsert(const std::optional<QDateTime> &lastDayOff)
{
    if (!insertUnderPilot(component::tblDayOff))
        return false;
    const int zone = m_options.current().zone;
    // The proposal uses the options' rest cycle and zone; the zone is also stored on the row.
    const QDateTime start = proposedDayOff(lastDayOff, dayOffIn(), zone, nowLocalMinute());
    (*m_daysOff)[field::DayOff_Date].setValue(start.date());
    (*m_daysOff)[field::DayOff_Time].setValue(start.time());
    (*m_daysOff)[field::Zone].setValue(zone);
    return true;
}

bool DutyRules::tblScheduleInsert(const std::optional<QDate> &month)
{
    if (!insertUnderPilot(component::tblSchedule))
        return false;
    // An absent or invalid month falls back to the month of the module's local today.
    const QDate first = firstOfMonth(month && month->isValid() ? *month : m_dm.localNow().date());
    (*m_schedules)[field::MonthBegins].setValue(first);
    (*m_schedules)[field::Scheduled_Days].setValue(emptySchedule());
    return true;
}

// --- time sheet -----------------------------------------------------------------------------------

bool DutyRules::SelectPilot(const QString &pilotNo)
{
    bool found = false;
    guarded(
        [&] {
        // A closed pilot table or a blank number leaves found false, which ends in noPilotMessage.
        if (!m_pilots->isActive() || pilotNo.trimmed().isEmpty())
            return;
        // Already on that pilot: the view does not move and nothing is posted.
        if (!m_pilotRules.PilotsIsEmpty() && (*m_pilots)[field::Pilot_No].asString() == pilotNo) {
            found = true;
            return;
        }
        if (m_pilots->isEditing())
            m_pilots->post();
        found = m_pilots->locate({u"Pilot_No"_s}, {pilotNo});
        },
        [this](const QString &m) { m_dm.reportError(m); });
    // noPilotMessage is reported after any failure, including one that guarded has already
    // reported.
    if (!found)
        m_dm.reportError(noPilotMessage);
    return found;
}

bool DutyRules::ClockIn(const QString &pilotNo)
{
    if (!SelectPilot(pilotNo))
        return false;
    bool ok = false;
    guarded(
        [&] {
        m_shifts->checkBrowseMode();
        // The last row of the current pilot's shifts is taken as the most recent shift.
        m_shifts->last();
        // A shift is open when On_Duty is set and Off_Duty is still null.
        if (!m_shifts->isEmpty() && !(*m_shifts)[field::On_Duty].isNull() && (*m_shifts)[field::Off_Duty].isNull()) {
            m_dm.reportError(notClockedOutMessage);
            return;
        }
        ok = tblShiftLogInsert();
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return ok;
}

bool DutyRules::ClockOut(const QString &pilotNo)
{
    if (!SelectPilot(pilotNo))
        return false;
    bool ok = false;
    guarded(
        [&] {
        m_shifts->checkBrowseMode();
        m_shifts->last();
        const auto info = [this](const QString &m) {
            // The info callback is optional; without it the refusal is silent and the result is
            // false.
            if (m_dm.ui().info)
                m_dm.ui().info(m);
        };
        if (m_shifts->isEmpty() || (*m_shifts)[field::On_Duty].isNull()) {
            info(clockInFirstMessage);
            return;
        }
        if (!(*m_shifts)[field::Off_Duty].isNull()) {
            info(alreadyClockedOutMessage);
            return;
        }
        // If the row cannot be put into edit, ok stays false.
        if (!m_dm.TryEdit(m_shifts, 2, core::Tell::User))
            return;
        const QDateTime now = nowLocalMinute();
        (*m_shifts)[field::Off_Time].setValue(now.time());
        (*m_shifts)[field::Off_Date].setValue(now.date());
        ok = true;
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return ok;
}

bool DutyRules::ShiftDeletable(core::Tell tell) const
{
    if (!m_shifts->isActive() || m_shifts->isEmpty())
        return false;
    // A blank FltLog_No marks a shift entered by hand; those may be deleted.
    if ((*m_shifts)[field::FltLog_No].asString().trimmed().isEmpty())
        return true;
    if (tell == core::Tell::User)
        m_dm.reportError(linkedShiftMessage);
    return false;
}

bool DutyRules::deleteCurrent(dbmanage::Table &table)
{
    bool ok = false;
    guarded(
        [&] {
        if (!table.isActive() || table.isEmpty())
            return;
        // A row that was never posted is just cancelled, and nothing is deleted from the store.
        if (table.state() == dbmanage::DatasetState::Insert) {
            table.cancel();
            ok = true;
            return;
        }
        // Pending edits are dropped before the delete.
        if (table.isEditing())
            table.cancel();
        ok = m_dm.TryDelete(&table, 2, core::Tell::User);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return ok;
}

bool DutyRules::DeleteShift()
{
    if (!ShiftDeletable(core::Tell::User))
        return false;
    return deleteCurrent(*m_shifts);
}

bool DutyRules::DeleteDayOff()
{
    return deleteCurrent(*m_daysOff);
}

bool DutyRules::DeleteSchedule()
{
    return deleteCurrent(*m_schedules);
}

bool DutyRules::PostBatchShifts(const BatchShift &shift, const QList<BatchPilot> &pilots)
{
    // With no row carrying a pilot there is nothing to write, and no message is given.
    if (batchCount(pilots) == 0)
        return false;
    // The zone is checked here because this path writes SQL directly and skips the field's
    // onValidate.
    if (shift.zone < -calc::MaxZoneHours || shift.zone > calc::MaxZoneHours) {
        m_dm.reportError(u"The time zone must be a whole number of hours from -%1 to %1."_s.arg(calc::MaxZoneHours));
        return false;
    }
    // The times are computed once and shared by every pilot's row.
    const ShiftTimes t = shiftTimes(shift.onDate, shift.onTime, shift.offDate, shift.offTime, shift.zone);
    using dbmanage::FieldType;
    const auto stored = [](FieldType type, const QVariant &v) { return dbmanage::toStorage(type, v); };
    const auto moment
        = [&](const std::optional<QDateTime> &m) { return m ? stored(FieldType::Timestamp, *m) : QVariant(); };
    core::TdmOps::BusyScope busy(m_dm);
    bool ok = false;
    guarded(
        [&] {
        m_shifts->checkBrowseMode();
        // A direct INSERT bypasses the table events. The key, the default duty kind and the zulu
        // times are therefore supplied in the values below.
        const QString sql
            = u"INSERT INTO ShiftLog (\"Entry_No\", \"Pilot_No\", \"On_Date\", \"On_Time\", \"Off_Date\", "
              "\"Off_Time\", \"Zone\", \"Notes\", \"On_Duty\", \"Off_Duty\", \"Training\", \"Type_Of_Duty\", "
              "\"Flight_No\", \"Modified\", \"ModifiedBy\") "
              "VALUES (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12, :P13, :P14, :P15)"_s;
        // One modification stamp is shared by all rows of the batch.
        const QVariant stamp = stored(FieldType::Timestamp, utc(m_dm.utcNow()));
        // An empty user name is stored as the text "(null)".
        const QString by = m_dm.userName.isEmpty() ? u"(null)"_s : m_dm.userName;
        // commit is reached only when every row was executed without throwing.
        dbmanage::UnitOfWork work(m_dm.adcOps);
        for (const BatchPilot &p : pilots) {
            if (p.pilotNo.trimmed().isEmpty())
                continue;
            // A blank duty kind becomes NF. The kind is cut to 3 characters and the flight number
            // to 10.
            const QString kind = p.typeOfDuty.trimmed().isEmpty() ? defaultDutyKind : p.typeOfDuty.trimmed();
            m_dm.adcOps.execute(
                sql, {m_dm.NewRecordKey(), p.pilotNo, stored(FieldType::Date, shift.onDate),
                      stored(FieldType::Time, shift.onTime), stored(FieldType::Date, t.offDate),
                      stored(FieldType::Time, shift.offTime), shift.zone,
                      shift.notes.isEmpty() ? QVariant() : QVariant(shift.notes), moment(t.onDuty), moment(t.offDuty),
                      stored(FieldType::Logical, shift.training), kind.left(3),
                      shift.flightNo.trimmed().isEmpty() ? QVariant() : QVariant(shift.flightNo.trimmed().left(10)),
                      stamp, by});
        }
        work.commit();
        ok = true;
        },
        [this](const QString &m) { m_dm.reportError(m); });
    // The shift list is refreshed whether or not the batch succeeded.
    if (m_shifts->isActive())
        guarded([this] { m_shifts->refresh(); }, [this](const QString &m) { m_dm.reportError(m); });
    if (ok)
        m_pilotRules.InvalidatePilotCurrency();
    return ok;
}

// --- schedule page --------------------------------------------------------------------------------

bool DutyRules::NewDayOff()
{
    bool ok = false;
    guarded(
        [&] {
        if (m_pilotRules.PilotsIsEmpty()) {
            m_dm.reportError(noPilotMessage);
            return;
        }
        m_daysOff->checkBrowseMode();
        // The last day off's zulu start, when set, is the base of the proposal.
        m_daysOff->last();
        std::optional<QDateTime> last;
        if (!m_daysOff->isEmpty() && !(*m_daysOff)[field::DayOff].isNull())
            last = (*m_daysOff)[field::DayOff].asDateTime();
        ok = tblDayOffInsert(last);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return ok;
}

QDate DutyRules::ProposedScheduleMonth() const
{
    if (m_schedules->isActive() && !m_schedules->isEmpty()) {
        // The list is in MonthBegins order under the pilot: the last row is the latest month.
        const QVariant last = m_schedules->valueAt(m_schedules->recordCount() - 1, &(*m_schedules)[field::MonthBegins]);
        const QDate d = last.toDate();
        if (d.isValid())
            return firstOfMonth(d).addMonths(1);
    }
    // Without a usable last row, the current month of the module's local today is proposed.
    return firstOfMonth(m_dm.localNow().date());
}

bool DutyRules::ScheduleExists(QDate month) const
{
    if (!m_schedules->isActive())
        return false;
    const QDate first = firstOfMonth(month);
    const dbmanage::Field *f = &(*m_schedules)[field::MonthBegins];
    // Scans every row of the current dataset and compares by month, so 15 March matches a row
    // stored for 1 March.
    for (int row = 0; row < m_schedules->recordCount(); ++row)
        if (firstOfMonth(m_schedules->valueAt(row, f).toDate()) == first)
            return true;
    return false;
}

bool DutyRules::NewScheduleMonth(QDate chosen)
{
    bool ok = false;
    guarded(
        [&] {
        if (m_pilotRules.PilotsIsEmpty()) {
            m_dm.reportError(noPilotMessage);
            return;
        }
        m_schedules->checkBrowseMode();
        if (ScheduleExists(chosen)) {
            if (m_dm.ui().beep)
                m_dm.ui().beep();
            if (m_dm.ui().warning)
                m_dm.ui().warning(scheduleExistsMessage);
            return;
        }
        ok = tblScheduleInsert(chosen);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return ok;
}

QString DutyRules::ScheduleEraseText() const
{
    if (!m_schedules->isActive() || m_schedules->isEmpty())
        return {};
    // Empty text when there is no current schedule.
    const QDate month = (*m_schedules)[field::MonthBegins].asDate();
    // Month names are always English, whatever the system locale.
    return u"the Duty Schedule for %1, %2"_s.arg(QLocale(QLocale::English).monthName(month.month())).arg(month.year());
}

// --- next day off ---------------------------------------------------------------------------------

void DutyRules::ReloadNextDayOff(int dayOffIn)
{
    guarded(
        [&] {
        // The open state is remembered so the query is reopened only when it was open before.
        const bool wasOpen = m_nextDayOff->isActive();
        m_nextDayOff->close();
        // The query is closed before the script is loaded and its parameters are set.
        m_dm.LoadScript(*m_nextDayOff, scriptNextDayOff);
        m_nextDayOff->setParam(u"DayOffIn"_s, dayOffIn, dbmanage::ParamType::Integer);
        // Now is passed as a day count taken from the module's UTC now.
        m_nextDayOff->setParam(u"Now"_s, dbmanage::dateTimeToDays(utc(m_dm.utcNow())), dbmanage::ParamType::Float);
        if (wasOpen)
            m_nextDayOff->open();
        },
        [this](const QString &m) { m_dm.reportError(m); });
}

void DutyRules::RefreshNextDayOff()
{
    // A closed query is left closed.
    if (!m_nextDayOff->isActive())
        return;
    guarded(
        [&] {
        m_nextDayOff->close();
        // Only Now changes here; DayOffIn keeps the value set by the last reload.
        m_nextDayOff->setParam(u"Now"_s, dbmanage::dateTimeToDays(utc(m_dm.utcNow())), dbmanage::ParamType::Float);
        m_nextDayOff->open();
        },
        [this](const QString &m) { m_dm.reportError(m); });
}

}  // namespace twq::pilots
