#pragma once

#include "calc/Moment.h"

#include <QDate>
#include <QString>

#include <optional>

namespace twq::calc {

// Date arithmetic of due dates: periods of days, calendar months or years, base-month
// alignment, month counts, reporting ranges and the due-date colours.
//
// Dates are QDate; a null QDate is the empty date (stored 0), given and returned wherever
// the records have no date. Results before year 1 or after 9999 are empty too.

// Period units as the options and lists store them.
inline constexpr QLatin1String UnitDays("D");
inline constexpr QLatin1String UnitMonths("M");
inline constexpr QLatin1String UnitYears("Y");

enum class PeriodDirection { Forward = 1, Backward = -1 };

// Day of month meaning "the last day of the month", whatever its length.
inline constexpr int EndOfMonth = 31;

// Days of a month, February 29 in Gregorian leap years; 0 for a month outside 1 to 12.
int daysInMonth(int year, int month);

// The due date `count` periods from `date`:
// - "D": date + count days - 1 (30 days from 1 March is 30 March: the day done counts);
// - "M": the same month arithmetic on the calendar, landing on `dayOfMonth` clamped to the
//   month's length (EndOfMonth gives the month's last day); no day subtracted;
// - "Y": the same day count years on (29 February clamps to 28), then 1 day back.
// Backward counts the periods the other way with the same rules. `dayOfMonth` below 1 counts
// as 1. The unit is read trimmed and in either case. Empty for an empty date, a count of 0 or
// any other unit.
QDate addPeriod(const QString &unit, int count, PeriodDirection direction, int dayOfMonth, QDate date);

// Due date of a recurring check tied to a base month, from the last-done date:
// the period is added to the last-done date (to the end of the month); then, for 6- or
// 12-month periods with a base month 1 to 12, the due date moves back to the latest end of a
// base month (or of the month six months from it, for 6 months) whose month has begun by the
// day after that date: never later than the plain due date by more than the base month
// itself. An empty base month or
// date, or a count of 0, gives no date; an empty unit means months; a base month of 0 (or
// outside 1 to 12) means the plain period.
QDate baseMonthDueDate(std::optional<int> baseMonth, QDate lastDone, const QString &unit, int count);

// Month steps from c's month to a's month; 0 when a's month is not later, or a date is empty.
int monthsBetween(QDate a, QDate c);

// Calendar difference from the earlier to the later of two dates, in either order: the most
// whole months that fit (counted as addPeriod "M" counts them, day clamped to the month), as
// years and months, and the days left over. 31 January to 1 March 2024 is 1 month 1 day. All
// zeros when a date is empty.
struct DateDifference
{
    int years = 0;
    int months = 0;
    int days = 0;

    friend bool operator==(const DateDifference &, const DateDifference &) = default;
};
DateDifference dateDifference(QDate a, QDate c);

// First day at 00:00 to last day at 23:59:59, for reports that select moments in between.
// Both empty for an empty date.
struct DateRange
{
    Moment first;
    Moment last;
};

DateRange monthRange(QDate date);
enum class QuarterChoice { ThisQuarter, PreviousQuarter };
DateRange quarterRange(QDate date, QuarterChoice choice = QuarterChoice::ThisQuarter);
DateRange yearRange(QDate date);

// Colours the windows give to due dates and limits, as roles; the windows map them to real
// colours (button face is the platform's button background).
enum class ColourRole { ButtonFace, Black, White, Red, Yellow };

struct ColourRoles
{
    ColourRole background = ColourRole::ButtonFace;
    ColourRole text = ColourRole::Black;

    friend bool operator==(const ColourRoles &, const ColourRoles &) = default;
};

// Grace time after an expiry date: the options "FARGrace_DM" (unit) and "FARGrace_Cnt".
struct GracePeriod
{
    QString unit = QString(UnitMonths);
    int count = 1;
};

// Red on white text from the end of the grace period on, yellow after the expiry date until
// then, else button face. With no grace period (a count of 0, or an unknown unit) a date
// turns red the day after it expires. No colour for an empty expiry date or today.
ColourRoles expiryColours(QDate expiry, QDate today, const GracePeriod &grace);

// Red on white text when there is a limit and the value has reached it.
ColourRoles limitColours(std::optional<double> limit, double current);

// "First Qtr, 2024" … "Fourth Qtr, 2024"; empty for a null date.
QString quarterName(QDate date);

}  // namespace twq::calc
