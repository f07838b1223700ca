#pragma once

#include <QDate>
#include <QDateTime>
#include <QtGlobal>
#include <QTime>

#include <compare>

namespace twq::calc {

// A date, a time of day or both, as the database keeps them: days since 30 December 1899
// (day 0) with the time of day as the fraction. DATE columns hold the whole day number,
// TIMESTAMP columns the full value.
//
// The value 0 is the "empty date": a record without a date stores 0. It is indistinguishable
// from 1899-12-30 00:00, and a time-only value of midnight is also 0; isEmpty() is the one
// test, date() and toDateTime() answer null for it, timeOfDay() answers 00:00.
//
// Every conversion goes through whole milliseconds (rounded to the nearest), so a value
// built from a date and a time always gives back the same date and time, and two values built
// by different routes from the same fields compare equal.
//
// Before day 0 the fraction still counts forward from the start of the day (-0.75 is
// 1899-12-29 06:00), so that adding hours is plain addition everywhere.
//
// Values are naive wall-clock moments: they carry no zone. A record's zone number says what
// clock a value is on (see Zones.h). QDateTime results use Qt::UTC only so that Qt applies no
// daylight-saving rule to them; a QDateTime argument is read by its own date and time fields.
//
// Values outside years 1 to 9999 (and non-finite numbers) are not representable: the
// factories give the empty value for them.
class Moment
{
public:
    static constexpr qint64 MSecsPerDay = 86400000;
    // Day numbers of 0001-01-01 and 9999-12-31.
    static constexpr qint64 FirstDay = -693593;
    static constexpr qint64 LastDay = 2958465;

    constexpr Moment() = default;

    // The stored REAL value.
    static Moment fromDays(double days);
    // The stored DATE value.
    static Moment fromDayNumber(qint64 dayNumber);
    // Milliseconds since 1899-12-30 00:00.
    static Moment fromMSecs(qint64 msecs);
    // A null date gives the empty value; a null time counts as midnight.
    static Moment fromDate(QDate date);
    static Moment fromDateTime(QDate date, QTime time);
    static Moment fromDateTime(const QDateTime &dateTime);
    // A time-only value (day 0), as time-of-day columns hold them.
    static Moment fromTimeOfDay(QTime time);

    constexpr double days() const { return m_days; }
    constexpr bool isEmpty() const { return m_days == 0.0; }

    qint64 toMSecs() const;
    qint64 dayNumber() const;
    int msecsOfDay() const;
    // Milliseconds dropped.
    int secondsOfDay() const;
    double timeFraction() const { return msecsOfDay() / double(MSecsPerDay); }

    QDate date() const;
    QTime timeOfDay() const;
    QDateTime toDateTime() const;

    // The same day at 00:00.
    Moment startOfDay() const { return fromDayNumber(dayNumber()); }
    // Plain arithmetic, the empty value included; a result outside years 1 to 9999 is empty.
    Moment addDays(qint64 days) const;
    Moment addSecs(qint64 secs) const;
    Moment addMSecs(qint64 msecs) const;

    friend constexpr bool operator==(Moment a, Moment b) { return a.m_days == b.m_days; }
    friend constexpr std::partial_ordering operator<=>(Moment a, Moment b) { return a.m_days <=> b.m_days; }

private:
    constexpr explicit Moment(double days) : m_days(days) {}
    double m_days = 0.0;
};

// The day the stored values count from: 30 December 1899, day number 0.
QDate dayZero();
// Day number of a date (dayZero() is 0); a null date gives 0.
qint64 dayNumberOf(QDate date);
// The date of a day number; outside years 1 to 9999 a null date.
QDate dateOfDayNumber(qint64 dayNumber);

}  // namespace twq::calc
