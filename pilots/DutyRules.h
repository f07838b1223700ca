#pragma once

#include "core/datamodule/TdmOps.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace twq::core::options {
class OptionsRecord;
struct ProgramOptions;
}  // namespace twq::core::options

namespace twq::pilots {

class PilotRules;

// --- pure computations ----------------------------------------------------------------------------

// One kind of duty of a shift: the text the choosers show and the stored code.
struct DutyKind
{
    QString text;
    QString code;
};
// The kinds in list order: Flight FL, Training TR, Non-Flight NF, Ground School GS, Simulator SI,
// Instructor IN.
const QList<DutyKind> &dutyKinds();
// The kinds as "text<tab>code", the lines the duty-kind choosers are filled from.
QStringList DutyKindList();
// The code a new shift gets.
inline const QString defaultDutyKind = QStringLiteral("NF");

// What the times of a shift give: the zulu start and end, each only when its date and time are
// both known, and the end date after the roll-over (an end earlier than the start is the next
// day: a shift across midnight).
struct ShiftTimes
{
    std::optional<QDateTime> onDuty;
    std::optional<QDateTime> offDuty;
    QDate offDate;  // the local end date, moved a day on when the shift crosses midnight
};
// zulu = local + zone hours. Null dates or times are missing parts; a null zone counts as 0.
ShiftTimes shiftTimes(QDate onDate, QTime onTime, QDate offDate, QTime offTime, int zone);

// The zulu start of a day off, when date and time are both known.
std::optional<QDateTime> dayOffStart(QDate date, QTime time, int zone);
// The local start proposed for a new day off on clock `zone`: the zulu start of the last one plus
// the rest cycle (`dayOffIn` days) when there is one, otherwise `localNow`.
QDateTime proposedDayOff(const std::optional<QDateTime> &lastDayOffZulu, int dayOffIn, int zone,
                         const QDateTime &localNow);

// A month's duty schedule is one character per day, day 1 first: 'X' on duty, '-' not.
inline constexpr int ScheduleLength = 31;
inline constexpr QChar ScheduledDay = u'X';
inline constexpr QChar FreeDay = u'-';
// A new month: 31 '-'.
QString emptySchedule();
// The stored text cut or padded with '-' to 31 characters.
QString paddedSchedule(const QString &days);
// The days (1-based) of `month` whose character is 'X'; days past the month's end do not count.
QList<int> scheduledDays(const QString &days, QDate month);
// The text for `month` with these days on duty: one character per day of that month (28 to 31).
QString scheduleText(QDate month, const QList<int> &daysOnDuty);
// The first day of the date's month.
QDate firstOfMonth(QDate date);

// A pilot as the choosers of the duty dialogs show it: trimmed first name, a blank, last name.
struct PilotChoice
{
    QString pilotNo;
    QString name;
};
enum class ArchivedPilots { Included, Left };
// Every pilot (or every pilot not archived) in last-name order.
QList<PilotChoice> pilotChoices(const core::TdmOps &dm, ArchivedPilots archived);

// One shift for many pilots at once.
struct BatchShift
{
    QDate onDate;
    QTime onTime;
    QDate offDate;
    QTime offTime;
    int zone = 0;
    QString notes;
    bool training = false;
    QString flightNo;
};
struct BatchPilot
{
    QString pilotNo;  // empty: a row without a pilot, ignored
    QString typeOfDuty = defaultDutyKind;
};
// The rows that would be written: those with a pilot chosen.
int batchCount(const QList<BatchPilot> &pilots);

// --- the rules on the data module ---------------------------------------------------------------

// The rules of duty shifts (tblShiftLog), days off (tblDayOff), monthly duty schedules
// (tblSchedule) and the next-day-off query (qryNextDayOff): keys and defaults of new records,
// the zulu times (CalcOnOffLcl, CalcDayOff), the zone check, the look-ups of the pilot view
// (NextDayOff, DayOff_HrsRem) and of the day-off reason (Type), the refresh after a day off
// changes; and the operations of the time sheet and schedule (clock-in, clock-out, new day off,
// new schedule month, deletes, the batch shift).
//
// Construct it after the pilot rules and before the tables open; field handlers and look-ups go
// on when adcOps connects. The module, the options and the pilot rules must outlive it.
// Permissions are the caller's: every operation assumes the user may modify the pilot.
// Operations answer false when refused or failed and say why through the module's ui.
class DutyRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DutyRules)

public:
    DutyRules(core::TdmOps &dm, core::options::OptionsRecord &options, PilotRules &pilots, QObject *parent = nullptr);
    ~DutyRules() override;

    // --- field rules --------------------------------------------------------------------------
    // On_Duty / Off_Duty from the local times and the zone, with the midnight roll-over of
    // Off_Date; nothing is cleared when a part is missing.
    void CalcOnOffLcl(dbmanage::Dataset &shift);
    // DayOff from DayOff_Date, DayOff_Time and Zone.
    void CalcDayOff(dbmanage::Dataset &dayOff);

    // --- inserts (under the current pilot; the new row stays in insert state) ---------------------
    // A shift starting now on the options' zone.
    bool tblShiftLogInsert();
    // A day off proposed one rest cycle after `lastDayOff` (zulu), or now without one.
    bool tblDayOffInsert(const std::optional<QDateTime> &lastDayOff);
    // A schedule for the month of `month` (this month when not given), every day free.
    bool tblScheduleInsert(const std::optional<QDate> &month = std::nullopt);

    // --- operations of the time sheet ---------------------------------------------------------
    // Puts the pilot view on this pilot; "Please add a pilot record first." when there is none.
    bool SelectPilot(const QString &pilotNo);
    // Clock-in: refused while the pilot's last shift is open; otherwise a new shift (starting now)
    // is left in insert state for the shift dialog.
    bool ClockIn(const QString &pilotNo);
    // Clock-out: the last shift gets now as its end and is left in edit for the shift dialog.
    // Refused without a shift begun or when the last one is already closed.
    bool ClockOut(const QString &pilotNo);
    // A shift written by a flight log cannot be deleted (said with Tell::User).
    bool ShiftDeletable(core::Tell tell) const;
    // Locked deletes of the current row (the caller has confirmed).
    bool DeleteShift();
    bool DeleteDayOff();
    bool DeleteSchedule();
    // Writes the shift for every listed pilot in one transaction: all or none. The pilot's shift
    // list is refreshed afterwards.
    bool PostBatchShifts(const BatchShift &shift, const QList<BatchPilot> &pilots);

    // --- operations of the schedule page ------------------------------------------------------
    // New day off for the current pilot, proposed after the last one.
    bool NewDayOff();
    // The month proposed for a new schedule: the month after the pilot's last one, else this one.
    QDate ProposedScheduleMonth() const;
    bool ScheduleExists(QDate month) const;
    // A schedule for the chosen date's month; "Schedule already exists!" (warning, beep) when the
    // pilot has one.
    bool NewScheduleMonth(QDate chosen);
    // "the Duty Schedule for March, 2026" for the current schedule (the erase confirmation's text).
    QString ScheduleEraseText() const;

    // --- the next-day-off query ---------------------------------------------------------------
    // Loads the stored query for this rest cycle; open again when it was open.
    void ReloadNextDayOff(int dayOffIn);
    // Close and reopen when open (hours remaining are counted again).
    void RefreshNextDayOff();

    // The rest cycle (days) in force, and the zone of new records.
    int dayOffIn() const;
    int defaultZone() const;
    // The day-off warning: the whole hours left before the next day off at or below the options'
    // warning (F121Sup_DayOffWarning). No figure (no day off ahead) never warns.
    static bool dayOffWarning(std::optional<qint64> hoursRemaining, const core::options::ProgramOptions &options);
    const core::options::OptionsRecord &options() const { return m_options; }

    static const QString scriptNextDayOff;
    static const QString noPilotMessage;
    static const QString notClockedOutMessage;
    static const QString clockInFirstMessage;
    static const QString alreadyClockedOutMessage;
    static const QString linkedShiftMessage;
    static const QString scheduleExistsMessage;

private:
    void installRules();
    void installFields();
    void dayOffChanged();
    bool insertUnderPilot(const QString &component);
    bool deleteCurrent(dbmanage::Table &table);
    QDateTime nowLocalMinute() const;

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    PilotRules &m_pilotRules;
    dbmanage::Table *m_pilots = nullptr;
    dbmanage::Table *m_shifts = nullptr;
    dbmanage::Table *m_daysOff = nullptr;
    dbmanage::Table *m_schedules = nullptr;
    dbmanage::Table *m_dayOffTypes = nullptr;
    dbmanage::Query *m_nextDayOff = nullptr;
    bool m_fieldsInstalled = false;
    bool m_calculating = false;  // a rule is writing the fields it listens to
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::pilots
