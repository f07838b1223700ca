#include "calc/CalendarPeriods.h"

#include <algorithm>

namespace twq::calc {

namespace {

enum class Unit { None, Days, Months, Years };

Unit unitOf(const QString &text)
{
    const QString u = text.trimmed().toUpper();
    if (u == UnitDays)
        return Unit::Days;
    if (u == UnitMonths)
        return Unit::Months;
    if (u == UnitYears)
        return Unit::Years;
    return Unit::None;
}

bool isRepresentableYear(qint64 year)
{
    return year >= 1 && year <= 9999;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The date `months` calendar months from year/month, on `day` clamped to that month.
QDate monthsOn(int year, int month, qint64 months, int day)
{
    const qint64 index = qint64(year) * 12 + (month - 1) + months;
    const qint64 y = floorDiv(index, 12);
    if (!isRepresentableYear(y))
        return {};
    const int m = int(index - y * 12) + 1;
    return QDate(int(y), m, std::clamp(day, 1, daysInMonth(int(y), m)));
}

QDate addDaysChecked(QDate date, qint64 days)
{
    // Anything beyond the representable span leaves it: avoid QDate's own overflow.
    if (days > 4000000 || days < -4000000)
        return {};
    const QDate result = date.addDays(days);
    return result.isValid() && isRepresentableYear(result.year()) ? result : QDate();
}

QDate lastDayOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

DateRange rangeOf(QDate first, QDate last)
{
    if (!first.isValid() || !last.isValid())
        return {};
    return {Moment::fromDate(first), Moment::fromDateTime(last, QTime(23, 59, 59))};
}

}  // namespace

int daysInMonth(int year, int month)
{
    static constexpr int Lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && QDate::isLeapYear(year))
        return 29;
    return Lengths[month - 1];
}

QDate addPeriod(const QString &unit, int count, PeriodDirection direction, int dayOfMonth, QDate date)
{
    if (!date.isValid() || count == 0)
        return {};
    const qint64 steps = qint64(count) * int(direction);
    switch (unitOf(unit)) {
    case Unit::Days: return addDaysChecked(date, steps - 1);
    case Unit::Months: return monthsOn(date.year(), date.month(), steps, dayOfMonth);
    case Unit::Years: {
        const QDate sameDay = monthsOn(date.year(), date.month(), steps * 12, date.day());
        return sameDay.isValid() ? addDaysChecked(sameDay, -1) : QDate();
    }
    case Unit::None: break;
    }
    return {};
}

QDate baseMonthDueDate(std::optional<int> baseMonth, QDate lastDone, const QString &unit, int count)
{
    if (!baseMonth || !lastDone.isValid() || count == 0)
        return {};
    const QString u = unit.trimmed().isEmpty() ? QString(UnitMonths) : unit;
    const QDate plain = addPeriod(u, count, PeriodDirection::Forward, EndOfMonth, lastDone);
    const int b = *baseMonth;
    // A base month past December names no month: the period stands, as for no base month.
    if (!plain.isValid() || b <= 0 || b > 12 || unitOf(u) != Unit::Months || (count != 6 && count != 12))
        return plain;

    // Find the first base-month end whose month starts after the plain due date; the due
    // date is the base-month end one period before it. The search starts a year before the
    // plain due date: starting in its own year, a six-month period could begin past the
    // answer and push the due date beyond the plain one (base month December, plain due date
    // 31 March: 30 June instead of 31 December).
    const int startYear = std::max(1, plain.year() - 1);
    QDate f(startYear, b, daysInMonth(startYear, b));
    while (f.isValid()) {
        const QDate endOfMonthBefore = addDaysChecked(QDate(f.year(), f.month(), 1), -1);
        if (!endOfMonthBefore.isValid() || endOfMonthBefore > plain)
            break;
        f = addPeriod(UnitMonths, count, PeriodDirection::Forward, EndOfMonth, f);
    }
    return f.isValid() ? addPeriod(UnitMonths, count, PeriodDirection::Backward, EndOfMonth, f) : QDate();
}

int monthsBetween(QDate a, QDate c)
{
    if (!a.isValid() || !c.isValid())
        return 0;
    const int steps = (a.year() * 12 + a.month()) - (c.year() * 12 + c.month());
    return std::max(steps, 0);
}

DateDifference dateDifference(QDate a, QDate c)
{
    if (!a.isValid() || !c.isValid() || !isRepresentableYear(a.year()) || !isRepresentableYear(c.year()))
        return {};
    const QDate earlier = std::min(a, c);
    const QDate later = std::max(a, c);
    int months = (later.year() * 12 + later.month()) - (earlier.year() * 12 + earlier.month());
    QDate reached = monthsOn(earlier.year(), earlier.month(), months, earlier.day());
    if (reached > later) {
        --months;
        reached = monthsOn(earlier.year(), earlier.month(), months, earlier.day());
    }
    DateDifference d;
    d.years = months / 12;
    d.months = months % 12;
    d.days = int(reached.daysTo(later));
    return d;
}

DateRange monthRange(QDate date)
{
    if (!date.isValid())
        return {};
    return rangeOf(QDate(date.year(), date.month(), 1), lastDayOfMonth(date));
}

DateRange quarterRange(QDate date, QuarterChoice choice)
{
    if (!date.isValid())
        return {};
    int year = date.year();
    int firstMonth = (date.month() - 1) / 3 * 3 + 1;
    if (choice == QuarterChoice::PreviousQuarter) {
        firstMonth -= 3;
        if (firstMonth < 1) {
            firstMonth = 10;
            --year;
        }
    }
    if (!isRepresentableYear(year))
        return {};
    return rangeOf(QDate(year, firstMonth, 1), QDate(year, firstMonth + 2, daysInMonth(year, firstMonth + 2)));
}

DateRange yearRange(QDate date)
{
    if (!date.isValid())
        return {};
    return rangeOf(QDate(date.year(), 1, 1), QDate(date.year(), 12, 31));
}

ColourRoles expiryColours(QDate expiry, QDate today, const GracePeriod &grace)
{
    const ColourRoles plain;
    const ColourRoles expired{ColourRole::Red, ColourRole::White};
    const ColourRoles inGrace{ColourRole::Yellow, ColourRole::Black};
    if (!expiry.isValid() || !today.isValid())
        return plain;
    const QDate graceEnd = addPeriod(grace.unit, grace.count, PeriodDirection::Forward, EndOfMonth, expiry);
    // Without a grace end every date, even one years ahead, would compare as past it.
    if (!graceEnd.isValid())
        return today > expiry ? expired : plain;
    if (today >= graceEnd)
        return expired;
    if (today > expiry)
        return inGrace;
    return plain;
}

ColourRoles limitColours(std::optional<double> limit, double current)
{
    if (limit && current >= *limit)
        return {ColourRole::Red, ColourRole::White};
    return {};
}

QString quarterName(QDate date)
{
    if (!date.isValid())
        return {};
    static const char *const Names[4] = {"First", "Second", "Third", "Fourth"};
    return QString::fromLatin1(Names[(date.month() - 1) / 3]) + QStringLiteral(" Qtr, ") + QString::number(date.year());
}

}  // namespace twq::calc
