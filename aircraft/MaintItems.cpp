/*
 * Computes and keeps the due state of an aircraft's maintenance items. Free functions do the
 * arithmetic: due values from the last-done values plus an interval, the remaining months, hours
 * and cycles with their coming-due flags against the look-ahead options, the pending list read
 * from the table, the status text, and the filter and index behind each view and order.
 * MaintItemRules wires these into the item table: defaults on insert, due values recomputed when a
 * source field changes, system totals copied when System changes, and calculated fields on every
 * calc pass. The last-done fields are read-only except on insert or after UnlockLastDone, and an
 * edited item's post writes its last-done changes into Notes, newest on top. It must be
 * constructed before the item table opens; the saved view and order are applied again at each
 * connect.
 */
#include "aircraft/MaintItems.h"

#include "aircraft/AircraftRules.h"
#include "calc/CalendarPeriods.h"
#include "core/catalogue/Components.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Rows.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <QScopedValueRollback>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft {

const QString MaintItemRules::lastCyclesLabel = u"Last Completed Cycles"_s;
const QString MaintItemRules::copyFailedMessage = u"Copy failed. Try again later."_s;

namespace {

// Workstation setting keys under which the chosen view and order are kept.
const QString kViewKey = u"AcftMaintView"_s;
const QString kOrderKey = u"AcftMaintOrder"_s;

// The fields whose change moves the due values.
const QStringList &dueSourceFields()
{
    // A change to any of these recomputes Due_Date, Due_Hours and Due_Cycles through their
    // onChange handlers, except while suppressDueCalc is set.
    static const QStringList names{u"Last_Date"_s,       u"Last_Hours"_s,      u"Last_Cycles"_s, u"Interval_Hours"_s,
                                   u"Interval_Cycles"_s, u"Interval_Months"_s, u"Interval_DM"_s};
    return names;
}

// What a new item copies from the item that was current, and what a copy from another aircraft
// takes over.
const QStringList &copiedFields()
{
    // Also the column list of the copy query in CopyMaintFromAircraft, so every name must be a
    // column of ACFTMAINT.
    static const QStringList names{u"System"_s,          u"Action_Code"_s,      u"ATA_Code"_s,    u"Item_Name"_s,
                                   u"Item_ID"_s,         u"Interval_Months"_s,  u"Interval_DM"_s, u"Interval_Hours"_s,
                                   u"Interval_Cycles"_s, u"Work_Description"_s, u"Compliance"_s,  u"AWItem"_s};
    return names;
}

double tenths(double hours)
{
    // Rounds to one decimal, for example 12.36 becomes 12.4.
    return std::round(hours * 10.0) / 10.0;
}

double number(const dbmanage::Field &f)
{
    // A null field reads as zero in every calculation.
    return f.isNull() ? 0.0 : f.asFloat();
}

qint64 count(const dbmanage::Field &f)
{
    return f.isNull() ? 0 : f.asInteger();
}

MaintDue dueOf(const dbmanage::Dataset &ds)
{
    MaintDue due;
    const dbmanage::Field &date = ds[field::Due_Date];
    // A due date that is not after calc::dayZero counts as no due date.
    if (!date.isNull() && date.asDate() > calc::dayZero())
        due.date = date.asDate();
    if (!ds[field::Due_Hours].isNull())
        due.hours = ds[field::Due_Hours].asFloat();
    if (!ds[field::Due_Cycles].isNull())
        due.cycles = ds[field::Due_Cycles].asInteger();
    return due;
}

}  // namespace

// --- the pure rules -----------------------------------------------------------------------------

MaintDue CalcMaintDue(const QDate &lastDate, double lastHours, qint64 lastCycles, qint64 intervalHours,
                      qint64 intervalCycles, int intervalMonths, const QString &intervalDM)
{
    MaintDue due;
    // A blank unit means months. The interval is added forward from the last date with the
    // end-of-month rule, and only a valid date after dayZero is kept.
    const QString unit = intervalDM.trimmed().isEmpty() ? u"M"_s : intervalDM;
    if (lastDate.isValid()) {
        const QDate d
            = calc::addPeriod(unit, intervalMonths, calc::PeriodDirection::Forward, calc::EndOfMonth, lastDate);
        if (d.isValid() && d > calc::dayZero())
            due.date = d;
    }
    // Only a positive hours interval gives due hours: a last done at 1234.5 with an interval of
    // 100 is due at 1334.5.
    if (intervalHours > 0)
        due.hours = tenths(lastHours + double(intervalHours));
    // Any non-zero cycles interval gives due cycles: 500 plus 200 is due at 700.
    if (intervalCycles != 0)
        due.cycles = lastCycles + intervalCycles;
    return due;
}

MaintRemaining CalcMaintRemaining(const MaintDue &due, double systemHrs, qint64 systemCycles, const QDate &today,
                                  const MaintLookAhead &lookAhead)
{
    MaintRemaining r;
    if (due.date.isValid()) {
        const qint64 days = today.daysTo(due.date);
        // Days divided by an average month, truncated: 100 days gives 3.28, so 3 months. A date
        // today or in the past gives 0.
        r.months = days <= 0 ? 0 : int(std::trunc(double(days) / 30.4375));
        r.monthsDue = monthsComingDue(*r.months, lookAhead);
    }
    if (due.hours) {
        // Rounded to tenths and never below zero: due 1334.5 at 1300.04 hours leaves 34.46, shown
        // as 34.5.
        r.hours = std::max(tenths(*due.hours - systemHrs), 0.0);
        r.hoursDue = hoursComingDue(*r.hours, lookAhead);
    }
    if (due.cycles) {
        // An overdue count stays at 0 rather than going negative.
        r.cycles = std::max<qint64>(*due.cycles - systemCycles, 0);
        r.cyclesDue = cyclesComingDue(*r.cycles, lookAhead);
    }
    return r;
}

MaintLookAhead maintLookAhead(const core::options::ProgramOptions &o)
{
    // In the field order of MaintLookAhead: hours, cycles, months, days.
    return {o.isHrsMin, o.isCycMin, o.isMosMin, o.isDaysMin};
}

bool hoursComingDue(double remaining, const MaintLookAhead &lookAhead)
{
    // Compared in tenths, as shown: 10.0 remaining with a look-ahead of 10 is coming due.
    return std::llround(remaining * 10.0) <= std::llround(lookAhead.hours * 10.0);
}

bool cyclesComingDue(qint64 remaining, const MaintLookAhead &lookAhead)
{
    // Inclusive, like the hours test: 50 cycles remaining with a look-ahead of 50 is coming due.
    return remaining <= lookAhead.cycles;
}

bool monthsComingDue(qint64 remaining, const MaintLookAhead &lookAhead)
{
    return remaining <= lookAhead.months;
}

bool dateComingDue(const QDate &due, const QDate &today, const MaintLookAhead &lookAhead)
{
    // Due on or before today plus the look-ahead days. An invalid date is never due.
    return due.isValid() && today.addDays(lookAhead.days) >= due;
}

QList<PendingMaintItem> PendingMaintenance(const dbmanage::Connection &connection, const QString &acftNo,
                                           const QDate &today, const MaintLookAhead &lookAhead)
{
    QList<PendingMaintItem> items;
    // System_Hrs and System_Cycles are the totals stored on each item, not the aircraft's live
    // totals.
    dbmanage::Rows rows(connection,
                        u"SELECT Item_Name, Due_Date, Due_Hours, Due_Cycles, System_Hrs, System_Cycles FROM ACFTMAINT "
                        u"WHERE Acft_No=? ORDER BY Due_Date"_s,
                        {acftNo});
    const auto name = rows.column(u"Item_Name"_s), dueDate = rows.column(u"Due_Date"_s),
               dueHours = rows.column(u"Due_Hours"_s), dueCycles = rows.column(u"Due_Cycles"_s),
               systemHrs = rows.column(u"System_Hrs"_s), systemCycles = rows.column(u"System_Cycles"_s);
    while (rows.next()) {
        MaintDue due;
        due.date = rows.date(dueDate);
        if (!rows.isNull(dueHours))
            due.hours = rows.number(dueHours);
        if (!rows.isNull(dueCycles))
            due.cycles = rows.integer(dueCycles);
        PendingMaintItem item;
        item.remaining = CalcMaintRemaining(due, rows.number(systemHrs), rows.integer(systemCycles), today, lookAhead);
        if (due.date.isValid())
            item.days = std::max<qint64>(0, today.daysTo(due.date));
        item.daysDue = dateComingDue(due.date, today, lookAhead);
        // Only items coming due by months, hours or cycles, or by the day look-ahead, go into the
        // list.
        if (!item.remaining.comingDue() && !item.daysDue)
            continue;
        item.itemName = rows.text(name);
        item.dueDate = due.date;
        items << item;
    }
    return items;
}

QString MaintStatus(const MaintRemaining &remaining, bool workCardOpen)
{
    // "Ok" when nothing is coming due; otherwise an item with a work card in WCRec_No is
    // "Scheduled" and one without is "Pending".
    if (!remaining.comingDue())
        return u"Ok"_s;
    return workCardOpen ? u"Scheduled"_s : u"Pending"_s;
}

QString MaintViewFilter(TMaintView view, const MaintLookAhead &lookAhead, const QDate &today,
                        const QString &qtDateFormat)
{
    // mvAll, or any other value, gives an empty filter, which means no filtering.
    if (view != mvNoAction && view != mvActionPending && view != mvActionScheduled)
        return {};
    // The months look-ahead is added to today with the end-of-month rule. An invalid result falls
    // back to today itself.
    const QDate ahead
        = calc::addPeriod(calc::UnitMonths, lookAhead.months, calc::PeriodDirection::Forward, calc::EndOfMonth, today);
    // A month count of 0 looks at today itself.
    const QDate limit = ahead.isValid() ? ahead : today;
    // Written in the engine's filter syntax (.or., .and., empty()). The hours are given with one
    // decimal, so 10 becomes "10.0", and the date uses the connection's date format so the engine
    // can read it back.
    const QString comingDue
        = u"((Due_Hours<=(System_Hrs+%1)) .or. (Due_Cycles<=(System_Cycles+%2)) .or. (Due_Date<=\"%3\"))"_s.arg(
            QString::asprintf("%8.1f", lookAhead.hours).trimmed(), QString::number(lookAhead.cycles),
            limit.toString(qtDateFormat));
    switch (view) {
    // "!" negates the whole coming-due test, which leaves the items with no action needed.
    case mvNoAction: return u"!"_s + comingDue;
    case mvActionPending: return comingDue + u" .and. empty(WCRec_No)"_s;
    case mvActionScheduled: return comingDue + u" .and. ! empty(WCRec_No)"_s;
    case mvAll: break;
    }
    return {};
}

QString MaintOrderIndex(TMaintenanceOrder order)
{
    switch (order) {
    case ioGama: return u"BYGAMMA"_s;
    case ioName: return u"BYNAME"_s;
    case ioID: break;
    }
    // ioID and any value outside the enum both use BYID.
    return u"BYID"_s;
}

// --- the rules on the item table ----------------------------------------------------------------

MaintItemRules::MaintItemRules(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftRules &aircraft,
                               QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options), m_aircraft(aircraft)
{
    // Without the item table the rules cannot work, so construction stops with an exception.
    m_items = dm.table(component::tblAcftMaint);
    if (!m_items)
        core::throwNotAComponent(component::tblAcftMaint);
    const int view = dm.workstation().viewSetting(kViewKey);
    // A stored value outside the enum, or none at all, falls back to mvAll and ioID.
    m_view = (view >= mvAll && view <= mvActionScheduled) ? TMaintView(view) : mvAll;
    const int order = dm.workstation().viewSetting(kOrderKey);
    m_order = (order >= ioID && order <= ioName) ? TMaintenanceOrder(order) : ioID;
    installRules();
    // The field handlers need the table's fields, so they wait for the connection. installFields
    // runs at every connect, but its fields and handlers are added only once.
    connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &MaintItemRules::installFields);
    if (m_dm.adcOps.isConnected())
        installFields();
}

MaintItemRules::~MaintItemRules() = default;

QString MaintItemRules::stamp() const
{
    return core::options::commentStamp(m_options.formats(), m_dm.userName, m_dm.localNow());
}

MaintLookAhead MaintItemRules::lookAhead() const
{
    return maintLookAhead(m_options.current());
}

void MaintItemRules::installFields()
{
    if (!m_fieldsInstalled) {
        // Calculated and lookup fields can be added only while the table is closed.
        if (m_items->isActive())
            throw core::DataModuleError(u"The maintenance rules must be installed before the item table opens."_s);
        m_items->addCalculatedField({u"Status"_s, dbmanage::FieldType::Character, 10, 0});
        m_items->addCalculatedField({u"Hours_Rem"_s, dbmanage::FieldType::Double, 8, 1});
        m_items->addCalculatedField({u"Cycles_Rem"_s, dbmanage::FieldType::Integer, 4, 0});
        m_items->addCalculatedField({u"Months_Rem"_s, dbmanage::FieldType::Integer, 4, 0});
        m_items->addCalculatedField({u"System_Name"_s, dbmanage::FieldType::Character, 10, 0});
        // The Action lookup is added only when the action table exists.
        if (dbmanage::Dataset *actions = m_dm.dataset(component::tblActionLU))
            m_items->addLookupField({u"Action"_s, dbmanage::FieldType::Character, 30, 0}, {u"Action_Code"_s}, actions,
                                    {u"Action"_s}, u"Description"_s);
        for (const QString &name : dueSourceFields())
            m_handlers << (*m_items)[name].onChange.add([this](dbmanage::Field &f) {
                // suppressDueCalc stops the recalculation while itemDefaults writes several source
                // fields one by one.
                if (!suppressDueCalc)
                    CalcMaintDue(*f.dataset());
            });
        // Choosing another system copies that system's current totals into the item.
        m_handlers << (*m_items)[field::System].onChange.add(
            [this](dbmanage::Field &f) { SyncSystemTimes(*f.dataset()); });
        const auto label = [this](const QString &field, const QString &text) { (*m_items)[field].displayLabel = text; };
        label(field::Action, u"Action"_s);
        label(field::Item_Name, u"Item Name"_s);
        label(field::Item_ID, u"Item ID"_s);
        label(field::ATA_Code, u"ATA Code"_s);
        label(u"Hours_Rem"_s, u"Hours Rem"_s);
        label(u"Cycles_Rem"_s, u"Cycles Rem"_s);
        label(field::Due_Date, u"Due Date"_s);
        label(u"Months_Rem"_s, u"Months Rem"_s);
        m_fieldsInstalled = true;
    }
    // Runs on every connect, so the saved view and order are applied to the table again.
    LoadMaintView();
}

void MaintItemRules::installRules()
{
    dbmanage::Table &t = *m_items;
    m_handlers << t.beforeInsert.add([this](dbmanage::Dataset &) {
        // Items come from the program's own operations, never from a grid.
        if (m_aircraft.GetAircraftIsEmpty() || !m_dm.insertAllowed(component::tblAcftMaint))
            throw AbortError();
    });
    m_handlers << t.afterInsert.add([this](dbmanage::Dataset &ds) { itemDefaults(ds); });
    // The snapshot is taken as the edit starts, while the stored values are still in the fields.
    m_handlers << t.afterEdit.add([this](dbmanage::Dataset &ds) { takeSnapshot(ds); });
    // Runs before the post, so the Notes lines are stored in the same post as the change.
    m_handlers << t.beforePost.add([this](dbmanage::Dataset &ds) { writeHistory(ds); });
    m_handlers << t.afterPost.add([this](dbmanage::Dataset &) {
        // Clears the snapshot so that a later post without a new edit writes no history.
        m_snapshot = {};
        lockLastDone();
    });
    m_handlers << t.afterCancel.add([this](dbmanage::Dataset &) {
        m_snapshot = {};
        lockLastDone();
    });
    // Moving to another item locks the last-done values again.
    m_handlers << t.afterScroll.add([this](dbmanage::Dataset &) { lockLastDone(); });
    m_handlers << t.onCalcFields.add([this](dbmanage::Dataset &ds) { calcFields(ds); });
}

void MaintItemRules::itemDefaults(dbmanage::Dataset &ds)
{
    // Due values are not computed from these defaults; they stay empty until a source field
    // changes.
    const QScopedValueRollback noDue(suppressDueCalc, true);
    ds[field::Rec_No].setValue(m_dm.NewRecordKey());
    // beforeInsert has already refused an insert without a current aircraft, so the aircraft table
    // has a record to take Acft_No from.
    ds[field::Acft_No].setValue(m_dm.table(component::tblAircraft)->fieldByName(field::Acft_No)->value());
    ds[field::System].setValue(0);
    ds[field::Last_Date].setValue(m_dm.localNow().date());
    ds[field::Last_Hours].setValue(0.0);
    ds[field::Last_Cycles].setValue(0);
    ds[field::Interval_DM].setValue(u"M"_s);
    m_snapshot = {};
    m_unlocked = false;
    m_reason.clear();
    // A new item's last-done fields are writable, and the signal reports them as unlocked.
    setLastDoneReadOnly(false);
    emit lastDoneLockChanged(true);
}

void MaintItemRules::calcFields(dbmanage::Dataset &ds) const
{
    const dbmanage::Field &system = ds[field::System];
    // A null System is shown as system 0, the airframe.
    ds[u"System_Name"_s].setValue(AircraftRules::GetSystemName(system.isNull() ? 0 : int(system.asInteger())));
    const MaintRemaining r = CalcMaintRemaining(dueOf(ds), number(ds[field::System_Hrs]),
                                                count(ds[field::System_Cycles]), m_dm.localNow().date(), lookAhead());
    // Each remaining value is written only when it exists, so an item without a date, hours or
    // cycles limit leaves that column unset.
    if (r.months)
        ds[u"Months_Rem"_s].setValue(*r.months);
    if (r.hours)
        ds[u"Hours_Rem"_s].setValue(*r.hours);
    if (r.cycles)
        ds[u"Cycles_Rem"_s].setValue(*r.cycles);
    ds[field::Status].setValue(MaintStatus(r, !ds[field::WCRec_No].asString().trimmed().isEmpty()));
}

MaintRemaining MaintItemRules::remainingOf(const dbmanage::Dataset &item) const
{
    return CalcMaintRemaining(dueOf(item), number(item[field::System_Hrs]), count(item[field::System_Cycles]),
                              m_dm.localNow().date(), lookAhead());
}

void MaintItemRules::CalcMaintDue(dbmanage::Dataset &item)
{
    // Only an item in edit or insert is changed; a field change while browsing is ignored.
    if (!item.isEditing())
        return;
    const dbmanage::Field &lastDate = item[field::Last_Date];
    const MaintDue due = aircraft::CalcMaintDue(
        lastDate.isNull() ? QDate() : lastDate.asDate(), number(item[field::Last_Hours]),
        count(item[field::Last_Cycles]), count(item[field::Interval_Hours]), count(item[field::Interval_Cycles]),
        int(count(item[field::Interval_Months])), item[field::Interval_DM].asString());
    const auto put = [&item](const QString &name, const QVariant &value) {
        dbmanage::Field &f = item[name];
        // Writes only when the value or its nullness differs, which avoids setting a field that
        // would not change.
        if (f.value() != value || f.isNull() != !value.isValid())
            f.setValue(value);
    };
    put(field::Due_Date, due.date.isValid() ? QVariant(due.date) : QVariant());
    put(field::Due_Hours, due.hours ? QVariant(*due.hours) : QVariant());
    put(field::Due_Cycles, due.cycles ? QVariant(*due.cycles) : QVariant());
}

void MaintItemRules::SyncSystemTimes(dbmanage::Dataset &item)
{
    if (!item.isEditing())
        return;
    const dbmanage::Field &system = item[field::System];
    double hours = 0;
    qint64 cycles = 0;
    // GetSystemTimes leaves zeros for an unknown system or no current aircraft, and those zeros
    // are written.
    m_aircraft.GetSystemTimes(system.isNull() ? 0 : int(system.asInteger()), hours, cycles);
    item[field::System_Hrs].setValue(hours);
    item[field::System_Cycles].setValue(cycles);
}

bool MaintItemRules::NewMaintItem(Copy copy)
{
    if (m_aircraft.GetAircraftIsEmpty() || !m_items->isActive())
        return false;
    QHash<QString, QVariant> source;
    // The values are read before InsertRecord, because the insert makes the new row current.
    if (copy == Copy::Current) {
        if (m_items->recNo() < 0)
            return false;
        for (const QString &name : copiedFields())
            source.insert(name, (*m_items)[name].value());
    }
    try {
        // InsertRecord refusing, for example when no insert is allowed, returns false with nothing
        // copied.
        if (!m_dm.InsertRecord(component::tblAcftMaint))
            return false;
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            (*m_items)[it.key()].setValue(it.value());
        SyncSystemTimes(*m_items);
        return true;
    } catch (const dbmanage::EngineError &e) {
        // A failing cancel is ignored, so that the user gets the first error's message.
        try {
            m_items->cancel();
        } catch (...) {
        }
        m_dm.reportError(e.message());
    }
    return false;
}

void MaintItemRules::takeSnapshot(const dbmanage::Dataset &ds)
{
    // Taken under the record lock, from the item as stored.
    m_snapshot.taken = true;
    m_snapshot.lastDate = ds[field::Last_Date].value();
    m_snapshot.lastHours = ds[field::Last_Hours].value();
    m_snapshot.lastCycles = ds[field::Last_Cycles].value();
    m_snapshot.system = ds[field::System].value();
    // The last-done fields open only when UnlockLastDone already ran for this item.
    setLastDoneReadOnly(!m_unlocked);
}

void MaintItemRules::writeHistory(dbmanage::Dataset &ds)
{
    // Only an edited item with a snapshot gets history; a new item has nothing to compare against.
    if (ds.state() != dbmanage::DatasetState::Edit || !m_snapshot.taken)
        return;
    const core::options::ProgramFormats &formats = m_options.formats();
    const QString s = stamp();
    // The reason given to UnlockLastDone; it is empty when the fields were not unlocked.
    const QString reason = m_reason;
    QStringList lines;  // in the order written, each at the top
    const QDate oldDate = m_snapshot.lastDate.toDate();
    const QDate newDate = ds[field::Last_Date].isNull() ? QDate() : ds[field::Last_Date].asDate();
    // Nullness is compared as well, so clearing or first setting a date is logged too.
    if (m_snapshot.lastDate.isValid() != !ds[field::Last_Date].isNull() || oldDate != newDate)
        lines << u"%1--%2 changed from [%3] to [%4] - Explanation: %5"_s.arg(
            s, u"Last Completed Date"_s, core::options::dateAsText(formats, oldDate),
            core::options::dateAsText(formats, newDate), reason);
    const double oldHours = m_snapshot.lastHours.toDouble();
    const double newHours = number(ds[field::Last_Hours]);
    // Compared in tenths as shown: 100.04 against 100.0 writes no line.
    if (std::llround(oldHours * 10.0) != std::llround(newHours * 10.0))
        lines << u"%1--%2 changed from [%3] to [%4] - Explanation: %5"_s.arg(
            s, u"Last Completed Hrs"_s, QString::asprintf("%6.1f", oldHours), QString::asprintf("%6.1f", newHours),
            reason);
    const qint64 oldCycles = m_snapshot.lastCycles.toLongLong();
    const qint64 newCycles = count(ds[field::Last_Cycles]);
    if (oldCycles != newCycles)
        lines << u"%1--%2 changed from [%3] to [%4] - Explanation: %5"_s.arg(
            s, lastCyclesLabel, QString::number(oldCycles), QString::number(newCycles), reason);
    const int oldSystem = int(m_snapshot.system.toLongLong());
    const int newSystem = int(count(ds[field::System]));
    // A system change quotes no explanation.
    if (oldSystem != newSystem)
        lines << u"%1--%2 changed from [%3] to [%4] - Explanation: %5"_s.arg(
            s, u"System"_s, AircraftRules::GetSystemName(oldSystem), AircraftRules::GetSystemName(newSystem),
            QString());
    if (lines.isEmpty())
        return;
    const QString notes = ds[field::Notes].asString();
    QStringList all = notes.isEmpty() ? QStringList() : notes.split(u'\n');
    // Each line goes to the top in turn, so the block reads System, cycles, hours, date, all above
    // the older notes.
    for (const QString &line : std::as_const(lines))
        all.insert(0, line);
    ds[field::Notes].setValue(all.join(u'\n'));
}

bool MaintItemRules::SignOffMaintItem(const QString &workOrder, const QDate &date)
{
    dbmanage::Table &t = *m_items;
    if (!t.isEditing())
        return false;
    // The last-done values come from the totals stored on the item, which SyncSystemTimes fills,
    // not from the aircraft at this moment.
    t[field::Last_Hours].setValue(number(t[field::System_Hrs]));
    t[field::Last_Cycles].setValue(count(t[field::System_Cycles]));
    t[field::Last_Date].setValue(date);
    const QString line = u"%1 -- Maintenance Completed - [W/O #:%2, Date:%3, Hrs:%4, Cyc:%5]"_s.arg(
        stamp(), workOrder, core::options::dateAsText(m_options.formats(), date),
        QString::asprintf("%6.1f", number(t[field::Last_Hours])), QString::number(count(t[field::Last_Cycles])));
    const QString notes = t[field::Notes].asString();
    // The newest line goes on top, as in writeHistory.
    t[field::Notes].setValue(notes.isEmpty() ? line : line + u'\n' + notes);
    // The sign-off is its own history line: the post must not log it again as a direct change.
    if (m_snapshot.taken) {
        // Moving the snapshot to the signed values means writeHistory finds no change in them at
        // the post.
        m_snapshot.lastDate = t[field::Last_Date].value();
        m_snapshot.lastHours = t[field::Last_Hours].value();
        m_snapshot.lastCycles = t[field::Last_Cycles].value();
    }
    return true;
}

bool MaintItemRules::RecordAction()
{
    dbmanage::Table &t = *m_items;
    if (!t.isActive() || t.recNo() < 0)
        return false;
    if (!t.isEditing()) {
        // Refreshing and finding the row again by its key makes the edit start from the stored
        // values. A row that no longer exists gives false.
        const QVariant key = t[field::Rec_No].value();
        t.refresh();
        if (!t.locate({u"Rec_No"_s}, {key}))
            return false;
        if (!m_dm.TryEdit(&t, 2, core::Tell::User))
            return false;
    }
    // A sign-off recorded by hand has no work order and today's date.
    return SignOffMaintItem(u"n/a"_s, m_dm.localNow().date());
}

void MaintItemRules::setLastDoneReadOnly(bool readOnly)
{
    // Does nothing until the fields exist, before installFields or before the table has its
    // fields.
    if (!m_fieldsInstalled && !m_items->findField(field::Last_Date))
        return;
    for (const QString &name : {u"Last_Date"_s, u"Last_Hours"_s, u"Last_Cycles"_s})
        if (dbmanage::Field *f = m_items->findField(name))
            f->readOnly = readOnly;
}

bool MaintItemRules::lastDoneWritable() const
{
    // Writable while inserting or after UnlockLastDone.
    return m_items->state() == dbmanage::DatasetState::Insert || m_unlocked;
}

bool MaintItemRules::UnlockLastDone(const QString &reason)
{
    const QString text = reason.trimmed();
    // A blank reason is refused, and so is a call outside edit, because the reason only goes into
    // the history of a post.
    if (text.isEmpty() || !m_items->isEditing())
        return false;
    m_reason = text;
    m_unlocked = true;
    setLastDoneReadOnly(false);
    emit lastDoneLockChanged(true);
    return true;
}

void MaintItemRules::lockLastDone()
{
    const bool wasUnlocked = m_unlocked;
    m_unlocked = false;
    m_reason.clear();
    // During an insert the fields stay writable; only the unlock and its reason are cleared.
    if (m_items->state() == dbmanage::DatasetState::Insert)
        return;
    setLastDoneReadOnly(true);
    // The signal fires only when the lock actually changed.
    if (wasUnlocked)
        emit lastDoneLockChanged(false);
}

QList<QPair<QString, QString>> MaintItemRules::CopySources() const
{
    QList<QPair<QString, QString>> list;
    const QString current = m_aircraft.GetAircraftIsEmpty()
                                ? QString()
                                : m_dm.table(component::tblAircraft)->fieldByName(field::Acft_No)->asString();
    dbmanage::Query q(&m_dm.adcOps);
    // Lists the other aircraft that are not archived, with a null Archived read as not archived.
    // Without a current aircraft the current key is empty.
    q.setSql(
        u"SELECT \"Acft_No\", \"Acft_ID\" FROM Aircraft WHERE IFNULL(\"Archived\", 0) = 0 AND \"Acft_No\" <> :Current "
        "ORDER BY \"Acft_ID\""_s);
    q.setParam(u"Current"_s, current, dbmanage::ParamType::String);
    q.open();
    for (q.first(); !q.eof(); q.next())
        list.append({q[field::Acft_No].asString(), q[field::Acft_ID].asString()});
    return list;
}

bool MaintItemRules::DeleteMaintItem()
{
    if (!m_items->isActive() || m_items->recNo() < 0)
        return false;
    return m_dm.TryDelete(m_items, 2, core::Tell::User);
}

bool MaintItemRules::CopyMaintFromAircraft(const QString &fromAcftNo)
{
    if (m_aircraft.GetAircraftIsEmpty() || !m_items->isActive())
        return false;
    const QString target = m_dm.table(component::tblAircraft)->fieldByName(field::Acft_No)->asString();
    // An empty source or the target itself copies nothing and reports success.
    if (fromAcftNo.trimmed().isEmpty() || fromAcftNo == target)
        return true;
    // ok turns true only after the commit, so any failure inside the guarded block leaves it
    // false.
    bool ok = false;
    guarded(
        [&] {
        // A pending edit is posted first so that the inserts do not drop it.
        if (m_items->isEditing())
            m_items->post();
        // The source rows first, in ATA order, so that the inserts below do not read while they write.
        QList<QHash<QString, QVariant>> rows;
        {
            dbmanage::Query q(&m_dm.adcOps);
            QStringList columns;
            for (const QString &name : copiedFields())
                columns << u"\"%1\""_s.arg(name);
            q.setSql(u"SELECT %1 FROM ACFTMAINT WHERE \"Acft_No\" = :From ORDER BY \"ATA_Code\", \"Rec_No\""_s.arg(
                columns.join(u", "_s)));
            q.setParam(u"From"_s, fromAcftNo, dbmanage::ParamType::String);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                QHash<QString, QVariant> row;
                for (const QString &name : copiedFields())
                    row.insert(name, q[name].value());
                rows.append(row);
            }
        }
        core::TdmOps::BusyScope busy(m_dm);
        // The inserted rows are committed together, only after every row has posted.
        dbmanage::UnitOfWork work(m_dm.adcOps);
        m_items->disableControls();
        // The guard turns the controls back on on every way out, an exception included.
        const auto enable = qScopeGuard([this] { m_items->enableControls(); });
        try {
            for (const auto &row : std::as_const(rows)) {
                // One refused insert stops the whole copy.
                if (!m_dm.InsertRecord(component::tblAcftMaint))
                    throw core::DataModuleError(copyFailedMessage);
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    (*m_items)[it.key()].setValue(it.value());
                // The copied items take the target aircraft's current system totals, not the
                // source's.
                SyncSystemTimes(*m_items);
                m_items->post();
            }
        } catch (...) {
            // A half-filled row is cancelled before the error goes on.
            if (m_items->isEditing())
                m_items->cancel();
            throw;
        }
        work.commit();
        ok = true;
        },
        [](const QString &) {});
    // Every failure shows the same message.
    if (!ok)
        m_dm.reportError(copyFailedMessage);
    try {
        // Refreshed in both cases so that the grid shows the rows as stored.
        m_items->refresh();
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    }
    return ok;
}

// --- view and order -----------------------------------------------------------------------------

void MaintItemRules::SetAcftMaintView(TMaintView view)
{
    // A value outside the enum becomes mvAll, and that is the value saved for the workstation.
    m_view = (view >= mvAll && view <= mvActionScheduled) ? view : mvAll;
    m_dm.workstation().setViewSetting(kViewKey, int(m_view));
    const QString filter
        = MaintViewFilter(m_view, lookAhead(), m_dm.localNow().date(), m_dm.adcOps.settings().qtDateFormat());
    m_items->setFilter(filter);
    // An empty filter switches filtering off.
    m_items->setFiltered(!filter.isEmpty());
    // A closed table takes the filter when it opens; only an open one is refreshed now.
    if (m_items->isActive()) {
        try {
            m_items->refresh();
        } catch (const dbmanage::EngineError &e) {
            m_dm.reportError(e.message());
        }
    }
    emit maintViewChanged(m_view);
}

void MaintItemRules::SetAcftMaintOrder(TMaintenanceOrder order)
{
    m_order = (order >= ioID && order <= ioName) ? order : ioID;
    m_dm.workstation().setViewSetting(kOrderKey, int(m_order));
    try {
        // A failing index change is reported and the signal is still sent.
        m_items->setIndexName(MaintOrderIndex(m_order));
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    }
    emit maintOrderChanged(m_order);
}

void MaintItemRules::LoadMaintView()
{
    // Applies the saved view and then the saved order, each through its setter, which saves it
    // again and sends its signal.
    SetAcftMaintView(m_view);
    SetAcftMaintOrder(m_order);
}

}  // namespace twq::aircraft
