/*
 * Tests the calendar helpers: quarter names, stepping a date by days, months or years, and month
 * lengths. It also covers due dates aligned to a base month, month and year-month-day differences,
 * month, quarter and year ranges, and colour roles for expiries and limits. Table rows pin single
 * cases and edge inputs. Loop slots sweep whole years of dates to check properties: month steps
 * land on month ends, due dates align to the base month, and a difference adds back to its later
 * date. A null date, a zero count or an unknown unit is expected to give a null or plain result.
 */
#include "calc/CalendarPeriods.h"
#include "calc/tests/CalcTestSupport.h"

#include <QtTest>

#include <limits>

using namespace twq::calc;

// Registers the types used as QTest columns. The std::optional types need this too, because
// fetched column values travel as QVariant.
Q_DECLARE_METATYPE(twq::calc::PeriodDirection)
Q_DECLARE_METATYPE(twq::calc::QuarterChoice)
Q_DECLARE_METATYPE(twq::calc::ColourRoles)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace twq::calc {

// QTest finds this overload by argument-dependent lookup to print a failing ColourRoles. The
// caller frees the returned buffer with delete[], which is why qstrdup is used.
char *toString(const ColourRoles &c)
{
    return qstrdup(qPrintable(QStringLiteral("background %1, text %2").arg(int(c.background)).arg(int(c.text))));
}

// Prints a DateDifference as years, months and days for failure messages.
char *toString(const DateDifference &d)
{
    return qstrdup(qPrintable(QStringLiteral("%1 y %2 m %3 d").arg(d.years).arg(d.months).arg(d.days)));
}

}  // namespace twq::calc

namespace {

// Gives the last whole second of a day, the end that the range functions are expected to report.
Moment endOf(int y, int m, int d)
{
    return Moment::fromDateTime(QDate(y, m, d), QTime(23, 59, 59));
}

// Gives midnight at the start of a day.
Moment startOf(int y, int m, int d)
{
    return Moment::fromDate(QDate(y, m, d));
}

}  // namespace

class TestPeriods : public QObject
{
    Q_OBJECT
private slots:
    void quarterName_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        // Months 1 to 3 form the first quarter, 4 to 6 the second, and so on, with the year after
        // a comma.
        QTest::newRow("January") << QDate(2024, 1, 1) << QStringLiteral("First Qtr, 2024");
        QTest::newRow("March") << QDate(2024, 3, 31) << QStringLiteral("First Qtr, 2024");
        QTest::newRow("April") << QDate(2024, 4, 1) << QStringLiteral("Second Qtr, 2024");
        QTest::newRow("September") << QDate(2023, 9, 30) << QStringLiteral("Third Qtr, 2023");
        QTest::newRow("December") << QDate(2023, 12, 31) << QStringLiteral("Fourth Qtr, 2023");
        // A null date gives an empty name.
        QTest::newRow("no date") << QDate() << QString();
    }

    void quarterName()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(twq::calc::quarterName(date), name);
    }

    void addPeriod_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<PeriodDirection>("direction");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("result");
        const auto fwd = PeriodDirection::Forward;
        const auto back = PeriodDirection::Backward;
        const QString d = QStringLiteral("D");
        const QString m = QStringLiteral("M");
        const QString y = QStringLiteral("Y");
        // Day steps count the start day itself: 1 March + 30 days - 1 = 30 March. Stepping back
        // also takes one day off: 30 March - 30 - 1 = 28 February 2024.
        QTest::newRow("30 days from 1 March") << d << 30 << fwd << 31 << QDate(2024, 3, 1) << QDate(2024, 3, 30);
        QTest::newRow("30 days back") << d << 30 << back << 31 << QDate(2024, 3, 30) << QDate(2024, 2, 28);
        // Month steps land on the given day of the target month, capped at that month's length.
        // Day 31 therefore means the last day, so 15 June + 12 months is 30 June.
        QTest::newRow("12 months to month end") << m << 12 << fwd << 31 << QDate(2009, 6, 15) << QDate(2010, 6, 30);
        QTest::newRow("31 Jan + 1 month") << m << 1 << fwd << 31 << QDate(2023, 1, 31) << QDate(2023, 2, 28);
        QTest::newRow("31 Jan + 1 month, leap") << m << 1 << fwd << 31 << QDate(2024, 1, 31) << QDate(2024, 2, 29);
        QTest::newRow("31 Mar - 1 month") << m << 1 << back << 31 << QDate(2023, 3, 31) << QDate(2023, 2, 28);
        QTest::newRow("31 Mar - 1 month, leap") << m << 1 << back << 31 << QDate(2024, 3, 31) << QDate(2024, 2, 29);
        // 14 months back from February 2024 reaches December 2022.
        QTest::newRow("back across years") << m << 14 << back << 31 << QDate(2024, 2, 10) << QDate(2022, 12, 31);
        QTest::newRow("forward across years") << m << 11 << fwd << 31 << QDate(2024, 2, 10) << QDate(2025, 1, 31);
        QTest::newRow("day of month 15") << m << 1 << fwd << 15 << QDate(2024, 1, 31) << QDate(2024, 2, 15);
        // Day 0 is raised to the 1st.
        QTest::newRow("day of month 0 is the 1st") << m << 1 << fwd << 0 << QDate(2024, 1, 10) << QDate(2024, 2, 1);
        // A negative count moves the other way: -1 forward from 10 March gives the end of
        // February.
        QTest::newRow("negative count") << m << -1 << fwd << 31 << QDate(2024, 3, 10) << QDate(2024, 2, 29);
        // Year steps ignore the day argument. The year moves, the date is capped to the month, and
        // one day is taken off: 29 February 2008 + 2 years is 28 February 2010, minus a day, 27
        // February.
        QTest::newRow("2 years from 29 Feb") << y << 2 << fwd << 31 << QDate(2008, 2, 29) << QDate(2010, 2, 27);
        // 1 March 2024 + 1 year is 1 March 2025, minus one day.
        QTest::newRow("1 year") << y << 1 << fwd << 31 << QDate(2024, 3, 1) << QDate(2025, 2, 28);
        // Backward year steps also end one day earlier: 15 June 2024 becomes 14 June 2023.
        QTest::newRow("1 year back") << y << 1 << back << 31 << QDate(2024, 6, 15) << QDate(2023, 6, 14);
        // Unit letters are accepted in either case.
        QTest::newRow("lower-case unit") << QStringLiteral("m") << 1 << fwd << 31 << QDate(2024, 1, 5)
                                         << QDate(2024, 2, 29);
        // A zero count, a null date or an unknown or empty unit gives a null date.
        QTest::newRow("count 0") << m << 0 << fwd << 31 << QDate(2024, 1, 5) << QDate();
        QTest::newRow("no date") << m << 6 << fwd << 31 << QDate() << QDate();
        QTest::newRow("unknown unit") << QStringLiteral("W") << 6 << fwd << 31 << QDate(2024, 1, 5) << QDate();
        QTest::newRow("empty unit") << QString() << 6 << fwd << 31 << QDate(2024, 1, 5) << QDate();
        // Results past year 9999 or before year 1 also give a null date, and so do counts whose
        // arithmetic would overflow.
        QTest::newRow("past year 9999") << y << 1 << fwd << 31 << QDate(9999, 6, 1) << QDate();
        QTest::newRow("before year 1") << m << 1 << back << 31 << QDate(1, 1, 15) << QDate();
        QTest::newRow("huge day count") << d << std::numeric_limits<int>::max() << fwd << 31 << QDate(2024, 1, 1)
                                        << QDate();
        QTest::newRow("huge month count")
            << m << std::numeric_limits<int>::min() << back << 31 << QDate(2024, 1, 1) << QDate();
    }

    void addPeriod()
    {
        QFETCH(QString, unit);
        QFETCH(int, count);
        QFETCH(PeriodDirection, direction);
        QFETCH(int, day);
        QFETCH(QDate, date);
        QFETCH(QDate, result);
        QCOMPARE(twq::calc::addPeriod(unit, count, direction, day, date), result);
    }

    // Month steps with day 31 land on the month's last day, exactly n months away, from any
    // day of the year and in either direction.
    void monthsToEndOfMonth()
    {
        // Covers every day of 2023 and 2024, with 1 to 30 months in both directions.
        for (QDate d(2023, 1, 1); d.year() <= 2024; d = d.addDays(1)) {
            for (int n = 1; n <= 30; ++n) {
                for (auto dir : {PeriodDirection::Forward, PeriodDirection::Backward}) {
                    const QDate r = twq::calc::addPeriod(QStringLiteral("M"), n, dir, EndOfMonth, d);
                    // steps is the signed distance between the two year-month indices; for
                    // example, June 2024 minus March 2024 is 3.
                    const int steps = (r.year() * 12 + r.month()) - (d.year() * 12 + d.month());
                    // The product n * int(dir) needs Forward to convert to 1 and Backward to -1.
                    if (r.day() != r.daysInMonth() || steps != n * int(dir))
                        QFAIL(qPrintable(
                            QStringLiteral("%1 months from %2").arg(n * int(dir)).arg(d.toString(Qt::ISODate))));
                }
            }
        }
    }

    void daysInMonth_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        // Leap years follow the Gregorian rule: 1900, a century year, is not a leap year, and
        // 2000, divisible by 400, is.
        QTest::newRow("February, leap") << 2024 << 2 << 29;
        QTest::newRow("February, century") << 1900 << 2 << 28;
        QTest::newRow("February, 400 years") << 2000 << 2 << 29;
        QTest::newRow("April") << 2023 << 4 << 30;
        // Months outside 1 to 12 have 0 days.
        QTest::newRow("month 0") << 2023 << 0 << 0;
        QTest::newRow("month 13") << 2023 << 13 << 0;
    }

    void daysInMonth()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QCOMPARE(twq::calc::daysInMonth(year, month), days);
    }

    void baseMonthDueDate_data()
    {
        // A missing base month, a missing last-done date or a zero count gives a null due date.
        QTest::addColumn<std::optional<int>>("baseMonth");
        QTest::addColumn<QDate>("lastDone");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDate>("due");
        const QString m = QStringLiteral("M");
        const QDate june15(2023, 6, 15);
        QTest::newRow("no base month field") << std::optional<int>() << june15 << m << 12 << QDate();
        QTest::newRow("no last-done date") << std::optional<int>(3) << QDate() << m << 12 << QDate();
        QTest::newRow("count 0") << std::optional<int>(3) << june15 << m << 0 << QDate();
        // A base month outside 1 to 12, a day unit or a 24-month count falls back to the plain
        // period, which is the last-done date stepped by addPeriod to a month end.
        QTest::newRow("base month 0: plain period") << std::optional<int>(0) << june15 << m << 12 << QDate(2024, 6, 30);
        QTest::newRow("base month 13: plain period")
            << std::optional<int>(13) << june15 << m << 12 << QDate(2024, 6, 30);
        QTest::newRow("days: plain period")
            << std::optional<int>(3) << QDate(2024, 1, 1) << QStringLiteral("D") << 90 << QDate(2024, 3, 30);
        QTest::newRow("24 months: plain period") << std::optional<int>(3) << june15 << m << 24 << QDate(2025, 6, 30);
        // 12 months from 15 June 2023 reach 30 June 2024.
        QTest::newRow("base month is the due month")
            << std::optional<int>(6) << june15 << m << 12 << QDate(2024, 6, 30);
        // Otherwise the due date is the end of the latest month in the base month's cycle that has
        // begun by the day after the plain due date. Here the plain date is 30 June 2024 and the
        // day after is 1 July. July 2024 has begun by then, so the due date moves later, to 31
        // July.
        QTest::newRow("base month just after") << std::optional<int>(7) << june15 << m << 12 << QDate(2024, 7, 31);
        // March 2024 has begun by 1 July and March 2025 has not, so the due date is 31 March 2024.
        QTest::newRow("base month earlier in the year")
            << std::optional<int>(3) << june15 << m << 12 << QDate(2024, 3, 31);
        // December 2023 has begun and December 2024 has not, so the due date falls earlier than
        // the plain one.
        QTest::newRow("base month later in the year")
            << std::optional<int>(12) << june15 << m << 12 << QDate(2023, 12, 31);
        // With six months the cycle holds the base month and the month six away, so base December
        // means December and June.
        QTest::newRow("six months, December and June")
            << std::optional<int>(12) << QDate(2024, 1, 10) << m << 6 << QDate(2024, 6, 30);
        QTest::newRow("six months, reaching the base month")
            << std::optional<int>(1) << QDate(2024, 7, 20) << m << 6 << QDate(2025, 1, 31);
        // Searching from the plain due date's own year would give 30 June 2024 here: nine
        // months for a six-month check.
        QTest::newRow("six months, base month later in the year")
            << std::optional<int>(12) << QDate(2023, 9, 10) << m << 6 << QDate(2023, 12, 31);
        // An empty unit is read as months here, unlike addPeriod, where an empty unit gives a null
        // date.
        QTest::newRow("empty unit means months")
            << std::optional<int>(7) << june15 << QString() << 12 << QDate(2024, 7, 31);
    }

    void baseMonthDueDate()
    {
        QFETCH(std::optional<int>, baseMonth);
        QFETCH(QDate, lastDone);
        QFETCH(QString, unit);
        QFETCH(int, count);
        QFETCH(QDate, due);
        QCOMPARE(twq::calc::baseMonthDueDate(baseMonth, lastDone, unit, count), due);
    }

    // For every base month and last-done date: the due date is the end of a base month of the
    // cycle, that month has begun by the day after the plain due date, and the next one in the
    // cycle has not.
    void baseMonthDueDateIsLatestCycleMonth()
    {
        // Sweeps 6- and 12-month cycles, every base month, and every fifth day of 2023.
        for (int n : {6, 12}) {
            for (int b = 1; b <= 12; ++b) {
                for (QDate done(2023, 1, 1); done.year() == 2023; done = done.addDays(5)) {
                    const QDate plain
                        = twq::calc::addPeriod(QStringLiteral("M"), n, PeriodDirection::Forward, EndOfMonth, done);
                    const QDate due = twq::calc::baseMonthDueDate(b, done, QStringLiteral("M"), n);
                    const QDate next
                        = twq::calc::addPeriod(QStringLiteral("M"), n, PeriodDirection::Forward, EndOfMonth, due);
                    // The double modulo keeps the remainder non-negative, since C++ % can return a
                    // negative one. Month 3 with base 12 and n 6 gives -9 % 6 = -3, then adding 6
                    // gives 3, so that month is not in the cycle.
                    const bool inCycle = ((due.month() - b) % n + n) % n == 0 && due.day() == due.daysInMonth();
                    const bool begun = QDate(due.year(), due.month(), 1) <= plain.addDays(1);
                    // Comparing the first days of months keeps these checks independent of month
                    // length.
                    const bool nextNotBegun = QDate(next.year(), next.month(), 1) > plain.addDays(1);
                    if (!inCycle || !begun || !nextNotBegun)
                        QFAIL(qPrintable(QStringLiteral("base %1, %2 months, done %3: %4")
                                             .arg(b)
                                             .arg(n)
                                             .arg(done.toString(Qt::ISODate), due.toString(Qt::ISODate))));
                }
            }
        }
    }

    void monthsBetween_data()
    {
        QTest::addColumn<QDate>("a");
        QTest::addColumn<QDate>("c");
        QTest::addColumn<int>("months");
        // Counts month boundaries by year and month only, so 31 January to 1 March is 2 although
        // barely a month apart. Across a year end, (2025×12+2) - (2024×12+11) = 3.
        QTest::newRow("two months") << QDate(2024, 3, 1) << QDate(2024, 1, 31) << 2;
        QTest::newRow("same month") << QDate(2024, 1, 1) << QDate(2024, 1, 31) << 0;
        // When a is earlier than c the result is 0, not negative, and a null date also gives 0.
        QTest::newRow("a earlier") << QDate(2023, 11, 1) << QDate(2024, 1, 31) << 0;
        QTest::newRow("across a year end") << QDate(2025, 2, 1) << QDate(2024, 11, 30) << 3;
        QTest::newRow("no date") << QDate() << QDate(2024, 1, 31) << 0;
    }

    void monthsBetween()
    {
        QFETCH(QDate, a);
        QFETCH(QDate, c);
        QFETCH(int, months);
        QCOMPARE(twq::calc::monthsBetween(a, c), months);
    }

    void dateDifference_data()
    {
        QTest::addColumn<QDate>("a");
        QTest::addColumn<QDate>("c");
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("days");
        // Whole months are counted first, with month steps capped at month ends. 31 January + 1
        // month is 29 February 2024, and one more day reaches 1 March.
        QTest::newRow("month and a day") << QDate(2024, 3, 1) << QDate(2024, 1, 31) << 0 << 1 << 1;
        // 31 January to 28 February 2023 is one whole month, because the step lands on February's
        // last day.
        QTest::newRow("end of month to end of month") << QDate(2023, 2, 28) << QDate(2023, 1, 31) << 0 << 1 << 0;
        QTest::newRow("days only") << QDate(2024, 1, 20) << QDate(2024, 1, 15) << 0 << 0 << 5;
        QTest::newRow("whole years") << QDate(1990, 6, 15) << QDate(2024, 6, 15) << 34 << 0 << 0;
        // 29 February 2020 + 47 months is 29 January 2024, and 30 more days reach 28 February,
        // giving 3 years 11 months 30 days.
        QTest::newRow("from 29 February") << QDate(2020, 2, 29) << QDate(2024, 2, 28) << 3 << 11 << 30;
        QTest::newRow("same day") << QDate(2024, 2, 28) << QDate(2024, 2, 28) << 0 << 0 << 0;
        QTest::newRow("no date") << QDate() << QDate(2024, 2, 28) << 0 << 0 << 0;
    }

    void dateDifference()
    {
        QFETCH(QDate, a);
        QFETCH(QDate, c);
        QFETCH(int, years);
        QFETCH(int, months);
        QFETCH(int, days);
        const DateDifference expected{years, months, days};
        // Both argument orders must give the same parts.
        QCOMPARE(twq::calc::dateDifference(a, c), expected);
        QCOMPARE(twq::calc::dateDifference(c, a), expected);
    }

    // The parts never go negative, and adding them back reaches the later date.
    void dateDifferenceAddsBack()
    {
        const QDate from(2023, 1, 1);
        // Early dates cover January and February 2023, including both month ends. Later dates run
        // every third day up to the end of 2024.
        for (QDate e = from; e < QDate(2023, 3, 1); e = e.addDays(1)) {
            for (QDate l = e; l < QDate(2025, 1, 1); l = l.addDays(3)) {
                const DateDifference d = twq::calc::dateDifference(e, l);
                const int months = d.years * 12 + d.months;
                // addPeriod with a count of 0 returns a null date, so a zero-month difference
                // starts from e itself.
                const QDate reached = months == 0 ? e
                                                  : twq::calc::addPeriod(QStringLiteral("M"), months,
                                                                         PeriodDirection::Forward, e.day(), e);
                if (d.days < 0 || d.months < 0 || d.months > 11 || reached.addDays(d.days) != l)
                    QFAIL(qPrintable(e.toString(Qt::ISODate) + QLatin1Char(' ') + l.toString(Qt::ISODate)));
            }
        }
    }

    void ranges()
    {
        // Ranges run from midnight of the first day to 23:59:59 of the last, and February 2024
        // ends on the 29th.
        DateRange r = monthRange(QDate(2024, 2, 10));
        QCOMPARE(r.first, startOf(2024, 2, 1));
        QCOMPARE(r.last, endOf(2024, 2, 29));

        r = quarterRange(QDate(2024, 5, 20));
        QCOMPARE(r.first, startOf(2024, 4, 1));
        QCOMPARE(r.last, endOf(2024, 6, 30));
        // PreviousQuarter steps back one quarter from the date's own. From a first-quarter date it
        // reaches October to December of the year before.
        r = quarterRange(QDate(2024, 5, 20), QuarterChoice::PreviousQuarter);
        QCOMPARE(r.first, startOf(2024, 1, 1));
        QCOMPARE(r.last, endOf(2024, 3, 31));
        r = quarterRange(QDate(2024, 2, 1), QuarterChoice::PreviousQuarter);
        QCOMPARE(r.first, startOf(2023, 10, 1));
        QCOMPARE(r.last, endOf(2023, 12, 31));
        r = quarterRange(QDate(2024, 12, 31));
        QCOMPARE(r.first, startOf(2024, 10, 1));
        QCOMPARE(r.last, endOf(2024, 12, 31));

        r = yearRange(QDate(2024, 7, 4));
        QCOMPARE(r.first, startOf(2024, 1, 1));
        QCOMPARE(r.last, endOf(2024, 12, 31));

        // A null date, or a previous quarter before year 1, gives empty ends.
        for (const DateRange &empty : {monthRange(QDate()), quarterRange(QDate()), yearRange(QDate()),
                                       quarterRange(QDate(1, 2, 1), QuarterChoice::PreviousQuarter)}) {
            QVERIFY(empty.first.isEmpty());
            QVERIFY(empty.last.isEmpty());
        }
    }

    void expiryColours_data()
    {
        QTest::addColumn<QDate>("expiry");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("graceUnit");
        QTest::addColumn<int>("graceCount");
        QTest::addColumn<ColourRoles>("colours");
        // Colours stay plain through the expiry date and turn yellow from the next day. The grace
        // end is the expiry date stepped as addPeriod steps it: one month from 31 May gives 30
        // June, and 30 days give 29 June. From that day on the colours are red.
        const ColourRoles plain{ColourRole::ButtonFace, ColourRole::Black};
        const ColourRoles grace{ColourRole::Yellow, ColourRole::Black};
        const ColourRoles expired{ColourRole::Red, ColourRole::White};
        const QDate may31(2024, 5, 31);
        const QString m = QStringLiteral("M");
        QTest::newRow("before expiry") << may31 << QDate(2024, 5, 1) << m << 1 << plain;
        QTest::newRow("on the expiry date") << may31 << may31 << m << 1 << plain;
        QTest::newRow("first grace day") << may31 << QDate(2024, 6, 1) << m << 1 << grace;
        QTest::newRow("last yellow day") << may31 << QDate(2024, 6, 29) << m << 1 << grace;
        QTest::newRow("grace end is red") << may31 << QDate(2024, 6, 30) << m << 1 << expired;
        QTest::newRow("long after") << may31 << QDate(2025, 1, 1) << m << 1 << expired;
        QTest::newRow("30 days' grace") << may31 << QDate(2024, 6, 28) << QStringLiteral("D") << 30 << grace;
        QTest::newRow("30 days' grace ends") << may31 << QDate(2024, 6, 29) << QStringLiteral("D") << 30 << expired;
        // Without either date the colours stay plain.
        QTest::newRow("no expiry date") << QDate() << QDate(2024, 6, 30) << m << 1 << plain;
        QTest::newRow("no today") << may31 << QDate() << m << 1 << plain;
        // Without a grace period a date far ahead must not show as expired.
        QTest::newRow("no grace, far ahead") << QDate(2030, 1, 1) << QDate(2024, 6, 1) << m << 0 << plain;
        // With no grace period the colours go straight from plain to red on the day after expiry.
        QTest::newRow("no grace, on the day") << may31 << may31 << m << 0 << plain;
        QTest::newRow("no grace, day after") << may31 << QDate(2024, 6, 1) << m << 0 << expired;
        // An unknown grace unit is treated like no grace at all.
        QTest::newRow("unknown grace unit") << may31 << QDate(2024, 6, 1) << QStringLiteral("Q") << 1 << expired;
    }

    void expiryColours()
    {
        QFETCH(QDate, expiry);
        QFETCH(QDate, today);
        QFETCH(QString, graceUnit);
        QFETCH(int, graceCount);
        QFETCH(ColourRoles, colours);
        // The grace period is passed as a unit and count pair.
        QCOMPARE(twq::calc::expiryColours(expiry, today, {graceUnit, graceCount}), colours);
    }

    void limitColours_data()
    {
        QTest::addColumn<std::optional<double>>("limit");
        QTest::addColumn<double>("current");
        QTest::addColumn<ColourRoles>("colours");
        // Having no limit keeps the colours plain. Any limit that is present, zero included, turns
        // them red once the current value reaches it.
        const ColourRoles plain;
        const ColourRoles reached{ColourRole::Red, ColourRole::White};
        QTest::newRow("no limit") << std::optional<double>() << 500.0 << plain;
        QTest::newRow("below") << std::optional<double>(34.0) << 33.9 << plain;
        // Reaching the limit is enough; the value need not exceed it.
        QTest::newRow("at the limit") << std::optional<double>(34.0) << 34.0 << reached;
        QTest::newRow("above") << std::optional<double>(34.0) << 40.0 << reached;
        QTest::newRow("zero limit is a limit") << std::optional<double>(0.0) << 0.0 << reached;
    }

    void limitColours()
    {
        QFETCH(std::optional<double>, limit);
        QFETCH(double, current);
        QFETCH(ColourRoles, colours);
        QCOMPARE(twq::calc::limitColours(limit, current), colours);
    }
};

QTEST_GUILESS_MAIN(TestPeriods)
#include "test_periods.moc"
