/*
 * Tests Moment, whose days() value is a day count with the time of day as a fraction. It checks
 * the serial numbers that value must hold, exact round trips at millisecond resolution,
 * arithmetic, the empty value and the representable range. Data-driven slots fetch one row at a
 * time, while the others check rules directly. Invalid or out-of-range input is expected to give
 * an empty Moment rather than a clamped or wrapped one.
 */
#include "calc/Moment.h"
#include "calc/tests/CalcTestSupport.h"

#include <QTimeZone>
#include <QtTest>

#include <cmath>
#include <limits>

using twq::calc::Moment;

// The stored day count must agree with what the database holds, and every value must come
// back exactly as it went in.
class TestMoment : public QObject
{
    Q_OBJECT
private slots:
    // Day counts since 1899-12-30, the spreadsheet serial numbers from March 1900 on.
    void dayCounts_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<double>("days");
        QTest::newRow("day zero") << QDate(1899, 12, 30) << QTime(0, 0) << 0.0;
        QTest::newRow("next day") << QDate(1899, 12, 31) << QTime(0, 0) << 1.0;
        // 1899-12-30 is day 0 and 1900 has no 29 February, so 1 January 1900 is day 2, 1 February
        // is day 33 and 1 March is day 61.
        QTest::newRow("1900-03-01") << QDate(1900, 3, 1) << QTime(0, 0) << 61.0;
        QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << QTime(0, 0) << 36526.0;
        // Noon adds half a day: 45292 + 0.5.
        QTest::newRow("2024-01-01 noon") << QDate(2024, 1, 1) << QTime(12, 0) << 45292.5;
        QTest::newRow("2024-01-01 06:00") << QDate(2024, 1, 1) << QTime(6, 0) << 45292.25;
        // Before day 0 the fraction still counts forward from the start of the day.
        QTest::newRow("day before zero 06:00") << QDate(1899, 12, 29) << QTime(6, 0) << -0.75;
    }

    void dayCounts()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(double, days);
        const Moment m = Moment::fromDateTime(date, time);
        QCOMPARE(m.days(), days);
        // Rebuilding from the double must give the identical Moment, not merely a close one.
        const Moment back = Moment::fromDays(days);
        QCOMPARE(back, m);
        QCOMPARE(back.timeOfDay(), time);
        // dayNumber floors, so -0.75 is day -1, not the 0 that truncation would give.
        QCOMPARE(back.dayNumber(), qint64(std::floor(days)));
        // fromDayNumber takes whole days, so it is checked only on midnight rows, where the count
        // has no fraction.
        if (time == QTime(0, 0))
            QCOMPARE(Moment::fromDayNumber(qint64(days)), m);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("milliseconds") << QDate(2024, 7, 4) << QTime(13, 45, 7, 123);
        QTest::newRow("last millisecond of a day") << QDate(2023, 12, 31) << QTime(23, 59, 59, 999);
        QTest::newRow("tenths-of-a-second heavy") << QDate(2010, 2, 28) << QTime(10, 0, 30);
        // The first and last rows sit one millisecond inside each end of the representable range.
        QTest::newRow("first representable") << QDate(1, 1, 1) << QTime(0, 0, 0, 1);
        QTest::newRow("last representable") << QDate(9999, 12, 31) << QTime(23, 59, 59, 999);
        QTest::newRow("before day zero") << QDate(1850, 6, 15) << QTime(18, 30);
    }

    void roundTrip()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const Moment m = Moment::fromDateTime(date, time);
        QVERIFY(!m.isEmpty());
        QCOMPARE(m.date(), date);
        QCOMPARE(m.timeOfDay(), time);
        // secondsOfDay drops the milliseconds, so 13:45:07.123 gives 49507.
        QCOMPARE(m.secondsOfDay(), time.msecsSinceStartOfDay() / 1000);
        // Through the stored REAL and back.
        QCOMPARE(Moment::fromDays(m.days()), m);
        // toDateTime returns the same wall-clock fields, marked as UTC.
        QCOMPARE(m.toDateTime(), QDateTime(date, time, Qt::UTC));
        // startOfDay keeps the date and sets the time to midnight.
        QCOMPARE(m.startOfDay(), Moment::fromDate(date));
    }

    // Values reached by different routes from the same fields are the same value.
    void arithmeticMeetsConstruction()
    {
        const Moment evening = Moment::fromDateTime(QDate(2024, 5, 1), QTime(22, 30));
        // 22:30 plus five hours crosses midnight to 03:30 the next day.
        QCOMPARE(evening.addSecs(5 * 3600), Moment::fromDateTime(QDate(2024, 5, 2), QTime(3, 30)));
        QCOMPARE(evening.addDays(-1), Moment::fromDateTime(QDate(2024, 4, 30), QTime(22, 30)));
        QCOMPARE(evening.addMSecs(1), Moment::fromDateTime(QDate(2024, 5, 1), QTime(22, 30, 0, 1)));
        QVERIFY(evening < evening.addMSecs(1));
        // A time alone sits on day 0, so 06:00 is 0.25.
        QCOMPARE(Moment::fromTimeOfDay(QTime(6, 0)).days(), 0.25);
        // Day 1 minus 18 hours reaches the same 0.25 by arithmetic.
        QCOMPARE(Moment::fromDate(QDate(1899, 12, 31)).addSecs(-18 * 3600).days(), 0.25);
    }

    void emptyValue()
    {
        const Moment empty;
        QVERIFY(empty.isEmpty());
        QVERIFY(empty.date().isNull());
        QVERIFY(empty.toDateTime().isNull());
        // The empty value reports midnight rather than a null time.
        QCOMPARE(empty.timeOfDay(), QTime(0, 0));
        QCOMPARE(Moment::fromDate(QDate()), empty);
        QCOMPARE(Moment::fromDateTime(QDate(), QTime(10, 0)), empty);
        QCOMPARE(Moment::fromDateTime(QDateTime()), empty);
        QCOMPARE(Moment::fromTimeOfDay(QTime()), empty);
        // A null time with a date is midnight of that date.
        QCOMPARE(Moment::fromDateTime(QDate(2024, 1, 1), QTime()), Moment::fromDate(QDate(2024, 1, 1)));
    }

    void unrepresentableIsEmpty_data()
    {
        QTest::addColumn<double>("days");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("huge") << 1e300;
        // LastDay + 1 is midnight just after the last representable day, and FirstDay - 0.5 is
        // noon on the day before the first.
        QTest::newRow("after 9999") << double(Moment::LastDay + 1);
        QTest::newRow("before year 1") << double(Moment::FirstDay) - 0.5;
    }

    void unrepresentableIsEmpty()
    {
        QFETCH(double, days);
        QVERIFY(Moment::fromDays(days).isEmpty());
    }

    void arithmeticOutOfRangeIsEmpty()
    {
        const Moment last = Moment::fromDateTime(QDate(9999, 12, 31), QTime(23, 0));
        // 23:00 plus one hour would be the first moment after 9999-12-31.
        QVERIFY(last.addSecs(3600).isEmpty());
        // Extreme counts must not wrap round into a representable value; they give the empty
        // Moment.
        QVERIFY(last.addDays(std::numeric_limits<qint64>::max()).isEmpty());
        QVERIFY(last.addMSecs(std::numeric_limits<qint64>::min()).isEmpty());
        QVERIFY(Moment::fromDayNumber(Moment::FirstDay - 1).isEmpty());
        QVERIFY(Moment::fromDate(QDate(-5, 1, 1)).isEmpty());
    }

    // A QDateTime is read by its own wall-clock fields, never converted between zones.
    void dateTimeIsReadAsWallClock()
    {
        // If this system does not know the time zone, QVERIFY on isValid fails the test at once
        // rather than comparing an invalid value.
        const QDateTime newYork(QDate(2024, 7, 1), QTime(10, 0), QTimeZone("America/New_York"));
        QVERIFY(newYork.isValid());
        const Moment m = Moment::fromDateTime(newYork);
        QCOMPARE(m.date(), QDate(2024, 7, 1));
        QCOMPARE(m.timeOfDay(), QTime(10, 0));
        QCOMPARE(m.toDateTime().timeSpec(), Qt::UTC);
    }
};

QTEST_GUILESS_MAIN(TestMoment)
#include "test_moment.moc"
