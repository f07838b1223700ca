/*
 * Converts between the stored day count and Qt dates and times through whole milliseconds: each
 * factory ends in fromMSecs, which checks the day against FirstDay and LastDay and stores
 * milliseconds over MSecsPerDay, and each reader starts from toMSecs, which rounds the stored
 * double back.
 */
#include "calc/Moment.h"

#include <cmath>
#include <type_traits>

namespace twq::calc {

static_assert(sizeof(Moment) == sizeof(double) && std::is_trivially_copyable_v<Moment>,
              "Moment is passed by value everywhere");

namespace {

// Julian day number of 1899-12-30, the day the stored values count from.
constexpr qint64 JulianDayOfDayZero = 2415019;

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    // Rounds toward negative infinity: floorDiv(-1, MSecsPerDay) is -1, so one millisecond before
    // day 0 is 1899-12-29 23:59:59.999.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}  // namespace

QDate dayZero()
{
    return QDate::fromJulianDay(JulianDayOfDayZero);
}

qint64 dayNumberOf(QDate date)
{
    return date.isValid() ? date.toJulianDay() - JulianDayOfDayZero : 0;
}

QDate dateOfDayNumber(qint64 dayNumber)
{
    if (dayNumber < Moment::FirstDay || dayNumber > Moment::LastDay)
        return {};
    return QDate::fromJulianDay(dayNumber + JulianDayOfDayZero);
}

Moment Moment::fromMSecs(qint64 msecs)
{
    const qint64 day = floorDiv(msecs, MSecsPerDay);
    if (day < FirstDay || day > LastDay)
        return {};
    return Moment(double(msecs) / double(MSecsPerDay));
}

Moment Moment::fromDays(double days)
{
    // Range test first: converting an out-of-range double to an integer is undefined.
    if (!std::isfinite(days) || days < double(FirstDay) || days >= double(LastDay + 1))
        return {};
    return fromMSecs(std::llround(days * double(MSecsPerDay)));
}

Moment Moment::fromDayNumber(qint64 dayNumber)
{
    if (dayNumber < FirstDay || dayNumber > LastDay)
        return {};
    return fromMSecs(dayNumber * MSecsPerDay);
}

Moment Moment::fromDate(QDate date)
{
    return date.isValid() ? fromDayNumber(dayNumberOf(date)) : Moment();
}

Moment Moment::fromDateTime(QDate date, QTime time)
{
    if (!date.isValid())
        return {};
    const qint64 msecs = time.isValid() ? time.msecsSinceStartOfDay() : 0;
    const qint64 day = dayNumberOf(date);
    // The day is checked before it is multiplied by MSecsPerDay, so the product stays within
    // qint64.
    if (day < FirstDay || day > LastDay)
        return {};
    return fromMSecs(day * MSecsPerDay + msecs);
}

Moment Moment::fromDateTime(const QDateTime &dateTime)
{
    return dateTime.isValid() ? fromDateTime(dateTime.date(), dateTime.time()) : Moment();
}

Moment Moment::fromTimeOfDay(QTime time)
{
    return time.isValid() ? fromMSecs(time.msecsSinceStartOfDay()) : Moment();
}

Moment Moment::addMSecs(qint64 msecs) const
{
    // Anything longer than the representable span leaves it whatever the start.
    constexpr qint64 span = (LastDay - FirstDay + 1) * MSecsPerDay;
    // The bound keeps toMSecs() + msecs within qint64; a sum outside years 1 to 9999 still comes
    // back empty from fromMSecs.
    if (msecs > span || msecs < -span)
        return {};
    return fromMSecs(toMSecs() + msecs);
}

Moment Moment::addSecs(qint64 secs) const
{
    constexpr qint64 limit = (LastDay - FirstDay + 1) * 86400;
    // The same limit in seconds, checked before multiplying by 1000 so the product cannot
    // overflow.
    return (secs > limit || secs < -limit) ? Moment() : addMSecs(secs * 1000);
}

Moment Moment::addDays(qint64 days) const
{
    constexpr qint64 limit = LastDay - FirstDay + 1;
    // The same check in days, before multiplying by MSecsPerDay.
    return (days > limit || days < -limit) ? Moment() : addMSecs(days * MSecsPerDay);
}

qint64 Moment::toMSecs() const
{
    return std::llround(m_days * double(MSecsPerDay));
}

qint64 Moment::dayNumber() const
{
    return floorDiv(toMSecs(), MSecsPerDay);
}

int Moment::msecsOfDay() const
{
    // floorDiv keeps this between 0 and 86399999 even before day 0: -0.75 days gives 21600000,
    // which is 06:00.
    return int(toMSecs() - dayNumber() * MSecsPerDay);
}

int Moment::secondsOfDay() const
{
    return msecsOfDay() / 1000;
}

QDate Moment::date() const
{
    // Day 0 at midnight is the empty value, so it gives a null date even though 1899-12-30 is a
    // valid date.
    return isEmpty() ? QDate() : dateOfDayNumber(dayNumber());
}

QTime Moment::timeOfDay() const
{
    return QTime::fromMSecsSinceStartOfDay(msecsOfDay());
}

QDateTime Moment::toDateTime() const
{
    if (isEmpty())
        return {};
    return QDateTime(date(), timeOfDay(), Qt::UTC);
}

}  // namespace twq::calc
