#pragma once

#include "aircraft/MaintView.h"
#include "calc/DueLevel.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Handlers.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace twq::core::options {
class OptionsRecord;
struct ProgramOptions;
}  // namespace twq::core::options

namespace twq::aircraft {

class AircraftRules;

// The orders of the item list (the list views are in MaintView.h).
enum TMaintenanceOrder { ioID = 0, ioGama, ioName };

// How far ahead an item counts as coming due (the options isHrsMin, isCycMin, isMosMin and, for
// the due date itself, isDaysMin).
struct MaintLookAhead
{
    double hours = 0;
    qint64 cycles = 0;
    int months = 0;
    int days = 0;
};
MaintLookAhead maintLookAhead(const core::options::ProgramOptions &options);

// The one reading of "coming due" for each figure of an item, which the item status, the item
// grid, the item dialog and the launch wizard all show: a remaining value at or below its
// look-ahead (hours compared in tenths, as shown), a due date at most `days` days away.
bool hoursComingDue(double remaining, const MaintLookAhead &lookAhead);
bool cyclesComingDue(qint64 remaining, const MaintLookAhead &lookAhead);
bool monthsComingDue(qint64 remaining, const MaintLookAhead &lookAhead);
bool dateComingDue(const QDate &due, const QDate &today, const MaintLookAhead &lookAhead);
// A figure coming due is shown as due.
inline calc::DueLevel maintDueLevel(bool comingDue)
{
    return comingDue ? calc::DueLevel::Due : calc::DueLevel::Normal;
}

// The next due values of an item; each empty when its interval is not set.
struct MaintDue
{
    QDate date;
    std::optional<double> hours;
    std::optional<qint64> cycles;
};

// What remains until an item is due and what that makes of it. Each remaining value is empty
// when the matching due value is; a value past due is 0, never negative.
struct MaintRemaining
{
    std::optional<int> months;
    std::optional<double> hours;
    std::optional<qint64> cycles;
    bool monthsDue = false;
    bool hoursDue = false;
    bool cyclesDue = false;
    bool comingDue() const { return monthsDue || hoursDue || cyclesDue; }
};

// The due values from the last-done values and the intervals: the calendar interval lands on
// the end of the month ("M") or the day before last date + n ("D"); an hour interval counts when
// above 0, a cycle interval when not 0.
MaintDue CalcMaintDue(const QDate &lastDate, double lastHours, qint64 lastCycles, qint64 intervalHours,
                      qint64 intervalCycles, int intervalMonths, const QString &intervalDM);
// Remaining months (whole average months of 30.4375 days, 0 from the due day on), hours and
// cycles, each against its look-ahead value.
MaintRemaining CalcMaintRemaining(const MaintDue &due, double systemHrs, qint64 systemCycles, const QDate &today,
                                  const MaintLookAhead &lookAhead);
// An item of an aircraft's pending maintenance: its due values, what remains and the days left
// until its due date (0 once reached; none without a date).
struct PendingMaintItem
{
    QString itemName;
    QDate dueDate;
    MaintRemaining remaining;
    std::optional<qint64> days;
    bool daysDue = false;
    calc::DueLevel hoursLevel() const { return maintDueLevel(remaining.hoursDue); }
    calc::DueLevel cyclesLevel() const { return maintDueLevel(remaining.cyclesDue); }
    calc::DueLevel monthsLevel() const { return maintDueLevel(remaining.monthsDue); }
    calc::DueLevel daysLevel() const { return maintDueLevel(daysDue); }
};
// The items of the aircraft with something coming due (a remaining figure or the due date within
// its look-ahead), in due-date order. Throws EngineError.
QList<PendingMaintItem> PendingMaintenance(const dbmanage::Connection &connection, const QString &acftNo,
                                           const QDate &today, const MaintLookAhead &lookAhead);

// "Ok" when nothing comes due; else "Pending" without a work card, "Scheduled" with one.
QString MaintStatus(const MaintRemaining &remaining, bool workCardOpen);
// The filter expression of a view: the coming-due expression with the look-ahead hours and
// cycles and the end of the month `months` ahead of today (as text in `qtDateFormat`); mvAll
// has none. An item without due values never matches the coming-due part.
QString MaintViewFilter(TMaintView view, const MaintLookAhead &lookAhead, const QDate &today,
                        const QString &qtDateFormat);
// The index tag of an order: BYID, BYGAMMA, BYNAME.
QString MaintOrderIndex(TMaintenanceOrder order);

// The record rules of the maintenance items of the current aircraft (tblAcftMaint):
//
// - Items are added only through NewMaintItem or CopyMaintFromAircraft; an insert made any
//   other way, or without a current aircraft, is called off quietly. A new item takes the
//   current aircraft, system 0 (airframe), today and zero hours and cycles as last done.
// - Due values follow the last-done values and intervals at once (unless suppressDueCalc);
//   choosing another system reloads its current hours and cycles.
// - A post of an item that was edited writes each changed last-done value and a changed system
//   into Notes, newest line first, quoting the reason given when the last-done values were
//   unlocked (UnlockLastDone). They are locked again when the item is left, posted or cancelled.
// - SignOffMaintItem moves the last-done values to the current system values and writes one
//   "Maintenance Completed" line; a sign-off is not logged as a direct change as well.
// - Calculated: Status, Hours_Rem, Cycles_Rem, Months_Rem, System_Name, and the look-up Action
//   (the action code's description).
// - View and order are kept as "AcftMaintView" and "AcftMaintOrder" of the workstation settings.
//
// Construct it after the AircraftRules and before the tables open; the module, the options and
// the aircraft rules must outlive it.
class MaintItemRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MaintItemRules)

public:
    MaintItemRules(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftRules &aircraft,
                   QObject *parent = nullptr);
    ~MaintItemRules() override;

    core::TdmOps &dm() const { return m_dm; }
    core::options::OptionsRecord &options() const { return m_options; }
    AircraftRules &aircraftRules() const { return m_aircraft; }
    dbmanage::Table &items() const { return *m_items; }

    // Appends an item to the current aircraft (left in insert state). With Copy::Current the
    // item that was current gives its system, codes, names, intervals and texts (not its
    // last-done values, notes or work card). False when refused (no current aircraft).
    enum class Copy { None, Current };
    bool NewMaintItem(Copy copy);
    // Sets System_Hrs and System_Cycles from the aircraft's times of the item's system (only
    // while the item is edited or inserted).
    void SyncSystemTimes(dbmanage::Dataset &item);
    // Recomputes Due_Date, Due_Hours, Due_Cycles of the item in edit.
    void CalcMaintDue(dbmanage::Dataset &item);
    // Signs the item in edit off: last done = the current system values and `date`, one history
    // line with the work order. False when the item is not being edited.
    bool SignOffMaintItem(const QString &workOrder, const QDate &date);
    // "Record Action": re-reads the current item, puts it into edit and signs it off with "n/a"
    // and today. False when the item cannot be edited (locked, none).
    bool RecordAction();

    // Unlocks the last-done values of the item in edit with the reason quoted in their history
    // lines. An empty reason (or no item in edit) leaves them locked: false.
    bool UnlockLastDone(const QString &reason);
    // Whether the last-done values can be typed: while the item is new, or after UnlockLastDone.
    bool lastDoneWritable() const;

    // Copies the maintenance items of another aircraft (in ATA order) to the current one: codes,
    // names, intervals and texts; last done today at 0 hours and 0 cycles; the current
    // aircraft's system times. One transaction: a failure copies nothing. Copying onto the
    // same aircraft does nothing (true).
    bool CopyMaintFromAircraft(const QString &fromAcftNo);
    // The aircraft an item list can be copied from: every working aircraft but the current one,
    // as (Acft_No, tail number) in tail-number order.
    QList<QPair<QString, QString>> CopySources() const;
    // Deletes the current item (retrying a locked record).
    bool DeleteMaintItem();

    void SetAcftMaintView(TMaintView view);
    void SetAcftMaintOrder(TMaintenanceOrder order);
    TMaintView maintView() const { return m_view; }
    TMaintenanceOrder maintOrder() const { return m_order; }
    // Applies the stored view and order to the item table (done when adcOps connects).
    void LoadMaintView();

    MaintLookAhead lookAhead() const;
    // Remaining values of the current item (or of any record values given).
    MaintRemaining remainingOf(const dbmanage::Dataset &item) const;

    // Set while due values must not follow the fields (a copy that writes them itself).
    bool suppressDueCalc = false;

    static const QString lastCyclesLabel;
    static const QString copyFailedMessage;

signals:
    void maintViewChanged(twq::aircraft::TMaintView view);
    void maintOrderChanged(twq::aircraft::TMaintenanceOrder order);
    // The last-done values became writable or were locked again.
    void lastDoneLockChanged(bool writable);

private:
    struct Snapshot
    {
        bool taken = false;
        QVariant lastDate, lastHours, lastCycles, system;
    };

    void installFields();
    void installRules();
    void itemDefaults(dbmanage::Dataset &ds);
    void calcFields(dbmanage::Dataset &ds) const;
    void writeHistory(dbmanage::Dataset &ds);
    void takeSnapshot(const dbmanage::Dataset &ds);
    void lockLastDone();
    void setLastDoneReadOnly(bool readOnly);
    QString stamp() const;

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    AircraftRules &m_aircraft;
    dbmanage::Table *m_items = nullptr;
    Snapshot m_snapshot;
    QString m_reason;
    bool m_unlocked = false;
    TMaintView m_view = mvAll;
    TMaintenanceOrder m_order = ioID;
    bool m_fieldsInstalled = false;
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::aircraft
