#pragma once

#include "calc/CalendarPeriods.h"
#include "dbmanage/engine/Handlers.h"

#include <QDate>
#include <QString>

#include <optional>

namespace twq::dbmanage {
class Dataset;
class Table;
}  // namespace twq::dbmanage
namespace twq::core {
class TdmOps;
}

namespace twq::aircraft {

// The deferral rules of the minimum equipment list, shared by the aircraft's squawks and the
// squawks written on a flight log: what a category presets, the deadline an interval gives,
// the status of a squawk and when a deferral is overdue. Pure functions, plus the field rules
// that put them on a squawk table.

// Units of a repair interval (field MEL_DH).
inline constexpr QChar MelDays = u'D';
inline constexpr QChar MelHours = u'H';
inline constexpr QChar MelFlightDays = u'F';

// What choosing a category does to the interval: "-" (not applicable) clears it; "B", "C" and
// "D" set 3, 10 and 120 days; "A" and "O" (other) leave interval and unit to the user.
struct MelPreset
{
    bool clearInterval = false;
    std::optional<int> interval;  // set together with unit
    QChar unit;
};
MelPreset melCategoryPreset(const QString &category);

// The deadline an interval gives: unit "D" a date (the aircraft is grounded at 00:00 on it:
// reported 1 Mar, 3 days, due 4 Mar), "H" airframe hours; "F" gives neither (the flight-day
// update counts the days). Nothing without an interval, or without the date or hours it
// counts from.
struct MelDeadline
{
    QDate dueDate;
    std::optional<double> dueHours;
    friend bool operator==(const MelDeadline &, const MelDeadline &) = default;
};
MelDeadline melDeadline(QDate noted, std::optional<double> hoursNoted, std::optional<int> interval, QChar unit);

// "Resolved" once corrected (returned to service, closed), else "Scheduled" while a work card
// is open for it, else "Pending".
QString deferralStatus(bool corrected, bool hasWorkCard);

// An open squawk's deadline as stored.
struct SquawkDeadline
{
    bool corrected = false;
    QChar unit;
    QDate dueDate;
    std::optional<double> dueHours;
    std::optional<int> flightDaysLeft;
};
// Whether the deadline has been reached: today is on or after the due date, the airframe hours
// have reached the due hours, or (unit "F") no flight day is left. A corrected squawk is never
// overdue.
bool melOverdue(const SquawkDeadline &squawk, QDate today, std::optional<double> airframeHours);
// A DMI or carry-over: open and today on or after its due date.
bool dueDateOverdue(bool closed, QDate dueDate, QDate today);

// Colours of a list row's status cell: an open item red with white text (it still needs
// work); nothing for a resolved one.
std::optional<calc::ColourRoles> statusColours(bool corrected);
// Colours of the deadline cells: white on red once overdue; nothing otherwise.
std::optional<calc::ColourRoles> deadlineColours(bool overdue);

// Installs the category and deadline rules on the fields of a squawk table (MEL_Category;
// Date_Noted, Hours_Noted, MEL_Interval, MEL_DH). They do nothing in a batch
// (core::Intent::Batch), and run as one while they write. Call once the table's fields exist.
void installMelRules(core::TdmOps &dm, dbmanage::Table &squawks, dbmanage::Subscriptions &handlers);

// The rules themselves, on the current record of a squawk dataset.
void ApplyMelCategory(core::TdmOps &dm, dbmanage::Dataset &squawk);
void CalcMelDeadline(core::TdmOps &dm, dbmanage::Dataset &squawk);

}  // namespace twq::aircraft
