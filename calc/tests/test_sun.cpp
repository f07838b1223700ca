/*
 * Tests the sunrise and sunset calculation through its public functions. sunWindow gives the
 * interval from one hour before sunrise to one hour after sunset for a GMT date.
 * sunEventSecondsOfDay gives one event as seconds into the GMT day, and sunDayKind classifies the
 * day. sunEventSecondsFromHours and sunRightAscension expose two inner steps. Each data-driven
 * slot pairs with a _data table whose columns it fetches by name, so the names and types in the
 * two must match. Expected times are Moments built from GMT dates and times through the helpers in
 * the anonymous namespace.
 */
#include "calc/SunTimes.h"
#include "calc/tests/CalcTestSupport.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <numbers>

using namespace twq::calc;

// Registers SunDay with Qt's meta-type system so it can serve as a QTest column type and be read
// back by QFETCH in polarDayAndNight.
Q_DECLARE_METATYPE(twq::calc::SunDay)

namespace {

// Builds a Moment from an ISO 8601 date-time string with no offset, the form in which the tables
// below write their expected GMT times.
Moment utc(const char *iso)
{
    return Moment::fromDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

// The format wants two-digit fields, so "23:00:30" parses but "1:00:30" would give an invalid
// time.
Moment at(QDate date, const char *time)
{
    return Moment::fromDateTime(date, QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss")));
}

// Seconds into the day, the unit sunEventSecondsOfDay returns: hms(9, 24, 56) = 32400 + 1440 + 56
// = 33896.
int hms(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

}  // namespace

// Longitudes are west positive throughout.
class TestSun : public QObject
{
    Q_OBJECT
private slots:
    // Against an independent ephemeris (PyEphem 4.1, upper limb at -0°34' with no atmosphere
    // model, i.e. the centre at -0°50' as the almanac method assumes). The approximation is
    // good to two minutes; the bounds must also fall on the right GMT days, which is what
    // the far-west rows check (their sunset is after GMT midnight).
    void agreesWithEphemeris_data()
    {
        // Longitudes are west positive, so the American and Pacific rows carry positive values and
        // the Australian row a negative one; both expected times are GMT.
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<Moment>("sunrise");
        QTest::addColumn<Moment>("sunset");
        // Sunset here is 00:29:39 on 22 June, the next GMT date, so the late bound must land on
        // the day after the date asked about.
        QTest::newRow("KJFK 2024-06-21") << 40.6398 << 73.7789 << QDate(2024, 6, 21) << utc("2024-06-21T09:24:29")
                                         << utc("2024-06-22T00:29:39");
        QTest::newRow("KJFK 2024-12-21") << 40.6398 << 73.7789 << QDate(2024, 12, 21) << utc("2024-12-21T12:15:38")
                                         << utc("2024-12-21T21:31:22");
        QTest::newRow("KLAX 2024-03-20") << 33.9425 << 118.4081 << QDate(2024, 3, 20) << utc("2024-03-20T13:56:25")
                                         << utc("2024-03-21T02:05:47");
        QTest::newRow("PHNL 2024-06-21") << 21.3187 << 157.9224 << QDate(2024, 6, 21) << utc("2024-06-21T15:50:45")
                                         << utc("2024-06-22T05:16:38");
        QTest::newRow("KDEN 2024-12-21") << 39.8617 << 104.6731 << QDate(2024, 12, 21) << utc("2024-12-21T14:16:51")
                                         << utc("2024-12-21T23:37:24");
        QTest::newRow("EGLL 2024-09-22") << 51.47 << 0.4543 << QDate(2024, 9, 22) << utc("2024-09-22T05:48:32")
                                         << utc("2024-09-22T17:59:09");
        // Far east: the GMT sunrise comes late in the GMT day, at 21:00, and the sunset falls on
        // the next GMT date.
        QTest::newRow("YSSY 2024-06-21") << -33.9461 << -151.1772 << QDate(2024, 6, 21) << utc("2024-06-21T21:00:37")
                                         << utc("2024-06-22T06:54:03");
        QTest::newRow("SEQM 2023-02-14") << -0.1292 << 78.3575 << QDate(2023, 2, 14) << utc("2023-02-14T11:24:00")
                                         << utc("2023-02-14T23:31:04");
        // A short winter day at 61°N: about five and a half hours from rise at 19:14 to set at
        // 00:42 the next GMT day.
        QTest::newRow("PANC 2024-12-21") << 61.1743 << 149.9963 << QDate(2024, 12, 21) << utc("2024-12-21T19:14:27")
                                         << utc("2024-12-22T00:42:31");
        // Nearly 21 hours of sun, from 03:02 to 00:02 on the next GMT day.
        QTest::newRow("BIKF 2024-06-21") << 63.985 << 22.6056 << QDate(2024, 6, 21) << utc("2024-06-21T03:02:07")
                                         << utc("2024-06-22T00:02:29");
        // Sunrise before 01:00 GMT: the early bound is on the day before.
        QTest::newRow("VGHS 2024-12-21") << 23.8433 << -90.3978 << QDate(2024, 12, 21) << utc("2024-12-21T00:36:36")
                                         << utc("2024-12-21T11:16:33");
    }

    void agreesWithEphemeris()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QDate, date);
        QFETCH(Moment, sunrise);
        QFETCH(Moment, sunset);
        // Any moment of the GMT date gives the same window.
        const auto w = sunWindow(latitude, longitude, Moment::fromDateTime(date, QTime(13, 17)));
        QVERIFY(w);
        // The bounds lie an hour outside the events, so an hour is added back to the early bound
        // and taken off the late one before comparing with the ephemeris in milliseconds.
        const qint64 riseError = w->earlyBound.addSecs(3600).toMSecs() - sunrise.toMSecs();
        const qint64 setError = w->lateBound.addSecs(-3600).toMSecs() - sunset.toMSecs();
        // 120000 ms is the two-minute tolerance. On failure the message shows the error in whole
        // seconds, cut toward zero by the integer division.
        QVERIFY2(std::abs(riseError) <= 120000, qPrintable(QString::number(riseError / 1000)));
        QVERIFY2(std::abs(setError) <= 120000, qPrintable(QString::number(setError / 1000)));
    }

    // The method's own figures to the second, worked through its steps by hand (in a
    // separate script), so that no constant or step can drift unnoticed.
    void workedExamples_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("rising");
        QTest::addColumn<int>("setting");
        QTest::addColumn<Moment>("early");
        QTest::addColumn<Moment>("late");
        // Setting (00:30:10) is smaller than rising (09:24:56), so it lies on the next GMT day.
        // Early = 09:24:56 − 1 h = 08:24:56 on the 21st; late = 00:30:10 + 1 h = 01:30:10 on the
        // 22nd.
        QTest::newRow("KJFK, setting after GMT midnight")
            << 40.6398 << 73.7789 << QDate(2024, 6, 21) << hms(9, 24, 56) << hms(0, 30, 10)
            << utc("2024-06-21T08:24:56") << utc("2024-06-22T01:30:10");
        // Both events fall on the same GMT day: 06:03:46 − 1 h = 05:03:46 and 18:16:32 + 1 h =
        // 19:16:32.
        QTest::newRow("EGLL, equinox") << 51.47 << 0.4543 << QDate(2024, 3, 20) << hms(6, 3, 46) << hms(18, 16, 32)
                                       << utc("2024-03-20T05:03:46") << utc("2024-03-20T19:16:32");
        // Rising at 18:41:28 on the 21st and setting at 09:06:40 on the 22nd, which gives a late
        // bound of 10:06:40 on the 22nd.
        QTest::newRow("YSSY, far east and south")
            << -33.9461 << -151.1772 << QDate(2024, 12, 21) << hms(18, 41, 28) << hms(9, 6, 40)
            << utc("2024-12-21T17:41:28") << utc("2024-12-22T10:06:40");
        QTest::newRow("PHNL, far west") << 21.3187 << 157.9224 << QDate(2023, 2, 14) << hms(17, 3, 24) << hms(4, 29, 47)
                                        << utc("2023-02-14T16:03:24") << utc("2023-02-15T05:29:47");
        // Rising at 00:37:18, so taking off the hour crosses back over midnight and the early
        // bound falls at 23:37:18 on 20 December.
        QTest::newRow("VGHS, widening before midnight")
            << 23.8433 << -90.3978 << QDate(2024, 12, 21) << hms(0, 37, 18) << hms(11, 17, 15)
            << utc("2024-12-20T23:37:18") << utc("2024-12-21T12:17:15");
        // A 23-hour day: the setting is on the next GMT day and the hour after it crosses
        // midnight again, so the late bound is two days on.
        QTest::newRow("65.6N 9E, midsummer") << 65.6 << -9.0 << QDate(2024, 6, 20) << hms(23, 50, 46) << hms(23, 1, 39)
                                             << utc("2024-06-20T22:50:46") << utc("2024-06-22T00:01:39");
    }

    void workedExamples()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QDate, date);
        QFETCH(int, rising);
        QFETCH(int, setting);
        QFETCH(Moment, early);
        QFETCH(Moment, late);
        QCOMPARE(sunEventSecondsOfDay(latitude, longitude, date, SunEvent::Rising), rising);
        QCOMPARE(sunEventSecondsOfDay(latitude, longitude, date, SunEvent::Setting), setting);
        // The window is asked from the very start of the GMT date; any moment of that date gives
        // the same window.
        const auto w = sunWindow(latitude, longitude, Moment::fromDate(date));
        QVERIFY(w);
        QCOMPARE(w->earlyBound, early);
        QCOMPARE(w->lateBound, late);
    }

    // No sunrise or sunset: both events are 0 hours, shown as 00:00:30, and the window is
    // the two hours around it. The kind of day tells the midnight sun from polar night.
    void polarDayAndNight_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<SunDay>("kind");
        QTest::newRow("midnight sun") << 80.0 << QDate(2024, 6, 21) << SunDay::AlwaysUp;
        QTest::newRow("polar night") << 80.0 << QDate(2024, 12, 21) << SunDay::NeverRises;
        QTest::newRow("southern midnight sun") << -80.0 << QDate(2024, 12, 21) << SunDay::AlwaysUp;
        QTest::newRow("southern polar night") << -80.0 << QDate(2024, 6, 21) << SunDay::NeverRises;
        // Latitude exactly 90 is accepted, unlike 90.5 in badInput.
        QTest::newRow("north pole") << 90.0 << QDate(2024, 6, 21) << SunDay::AlwaysUp;
        // On 21 June the south pole is in polar night.
        QTest::newRow("south pole") << -90.0 << QDate(2024, 6, 21) << SunDay::NeverRises;
    }

    void polarDayAndNight()
    {
        QFETCH(double, latitude);
        QFETCH(QDate, date);
        QFETCH(SunDay, kind);
        QCOMPARE(sunEventSecondsOfDay(latitude, 15.0, date, SunEvent::Rising), 30);
        QCOMPARE(sunEventSecondsOfDay(latitude, 15.0, date, SunEvent::Setting), 30);
        const auto w = sunWindow(latitude, 15.0, Moment::fromDateTime(date, QTime(12, 0)));
        QVERIFY(w);
        // The moment asked for is noon, yet the window sits around the start of the date, so the
        // early bound falls on the previous day.
        QCOMPARE(w->earlyBound, at(date.addDays(-1), "23:00:30"));
        QCOMPARE(w->lateBound, at(date, "01:00:30"));
        QCOMPARE(sunDayKind(latitude, 15.0, date), kind);
    }

    void plainDaysRiseAndSet_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<QDate>("date");
        QTest::newRow("equator") << 0.0 << QDate(2024, 6, 21);
        QTest::newRow("London midsummer") << 51.5 << QDate(2024, 6, 21);
        QTest::newRow("65 N midsummer") << 65.0 << QDate(2024, 6, 21);
        QTest::newRow("65 N midwinter") << 65.0 << QDate(2024, 12, 21);
        // Even at 80°N the sun rises and sets at the equinox.
        QTest::newRow("80 N at the equinox") << 80.0 << QDate(2024, 3, 20);
    }

    void plainDaysRiseAndSet()
    {
        QFETCH(double, latitude);
        QFETCH(QDate, date);
        QCOMPARE(sunDayKind(latitude, 15.0, date), SunDay::RisesAndSets);
        // A null date gives an empty result; the ! checks that it converts to false.
        QVERIFY(!sunDayKind(latitude, 15.0, QDate()));
        // A latitude past 90 also gives an empty result, even on a date that is otherwise plain.
        QVERIFY(!sunDayKind(91.0, 15.0, date));
    }

    // Every event carries half a minute before it is cut to the second.
    void halfMinuteShift_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<int>("seconds");
        // 6.5 h = 23400 s; adding 30 s gives 23430 s, which is 06:30:30.
        QTest::newRow("06:30:00") << 6.5 << hms(6, 30, 30);
        QTest::newRow("0 hours") << 0.0 << hms(0, 0, 30);
        QTest::newRow("12:15:00") << 12.25 << hms(12, 15, 30);
        // 23.995 h = 86382 s; adding 30 gives 86412, which wraps past 86400 to 12 s on the same
        // clock, 00:00:12.
        QTest::newRow("past midnight") << 23.995 << hms(0, 0, 12);
        // 20 s written as a fraction of an hour is not exact in binary, so landing on 10:00:50
        // rather than 10:00:49 depends on taking the nearest second.
        QTest::newRow("seconds round to nearest") << 10.0 + 20.0 / 3600 << hms(10, 0, 50);
    }

    void halfMinuteShift()
    {
        QFETCH(double, hours);
        QFETCH(int, seconds);
        QCOMPARE(sunEventSecondsFromHours(hours), seconds);
    }

    // At the quadrant boundaries tan L is infinite; the right ascension must still be finite
    // and meet its neighbours on either side.
    void quadrantBoundaries_data()
    {
        QTest::addColumn<double>("trueLongitude");
        constexpr double pi = std::numbers::pi;
        QTest::newRow("0") << 0.0;
        QTest::newRow("pi/2") << pi / 2;
        QTest::newRow("pi") << pi;
        QTest::newRow("3pi/2") << 3 * pi / 2;
    }

    void quadrantBoundaries()
    {
        QFETCH(double, trueLongitude);
        // The true longitude is in radians. At these four points the right ascension must equal
        // the input to within 1e-4.
        const double ra = sunRightAscension(trueLongitude);
        QVERIFY(std::isfinite(ra));
        QVERIFY2(std::fabs(ra - trueLongitude) < 1e-4, qPrintable(QString::number(ra)));
        // A 1e-3 radian step above must move the result by under 2e-3, so there is no quadrant
        // jump at the boundary.
        QVERIFY(std::fabs(sunRightAscension(trueLongitude + 1e-3) - ra) < 2e-3);
        // At 0 only the upper neighbour is checked.
        if (trueLongitude > 0)
            QVERIFY(std::fabs(sunRightAscension(trueLongitude - 1e-3) - ra) < 2e-3);
    }

    // Day is a proper interval wherever the sun rises and sets: one hour before sunrise to
    // one hour after sunset, every day of a year, round the globe.
    void windowIsOrderedAndSpansTheDay()
    {
        // 9 latitudes × 19 longitudes × 366 days (2024 is a leap year) = 62586 cases. The loop
        // stays within 60° so the event optionals are dereferenced without checks.
        for (int latitude = -60; latitude <= 60; latitude += 15) {
            for (int longitude = -180; longitude <= 180; longitude += 20) {
                for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
                    const int r = *sunEventSecondsOfDay(latitude, longitude, d, SunEvent::Rising);
                    const int s = *sunEventSecondsOfDay(latitude, longitude, d, SunEvent::Setting);
                    const auto w = sunWindow(latitude, longitude, Moment::fromDate(d));
                    const qint64 span = w->lateBound.toMSecs() - w->earlyBound.toMSecs();
                    // Sun-up time wraps through the day when setting passes GMT midnight. With r =
                    // 33896 (09:24:56) and s = 1810 (00:30:10): (1810 − 33896 + 86400) % 86400 =
                    // 54314 s, or 15 h 05 m 14 s.
                    const qint64 sunUp = qint64((s - r + 86400) % 86400) * 1000;
                    // Fails if the bounds are out of order, if the span is not sun-up time plus
                    // the two extra hours (7200000 ms), or if the early bound is more than one day
                    // before the date.
                    if (!(w->earlyBound < w->lateBound) || span != sunUp + 7200000
                        || w->earlyBound.dayNumber() < Moment::fromDate(d).dayNumber() - 1) {
                        QFAIL(qPrintable(
                            QStringLiteral("%1, %2 on %3").arg(latitude).arg(longitude).arg(d.toString(Qt::ISODate))));
                    }
                }
            }
        }
    }

    void badInput_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<Moment>("moment");
        const Moment day = Moment::fromDate(QDate(2024, 6, 21));
        QTest::newRow("latitude beyond 90") << 90.5 << 0.0 << day;
        QTest::newRow("latitude beyond -90") << -91.0 << 0.0 << day;
        QTest::newRow("longitude beyond 180") << 0.0 << 180.5 << day;
        QTest::newRow("NaN latitude") << std::numeric_limits<double>::quiet_NaN() << 0.0 << day;
        QTest::newRow("infinite longitude") << 0.0 << std::numeric_limits<double>::infinity() << day;
        // A default Moment has no date; its date() is what reaches sunEventSecondsOfDay.
        QTest::newRow("no date") << 40.0 << 74.0 << Moment();
    }

    void badInput()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(Moment, moment);
        QVERIFY(!sunWindow(latitude, longitude, moment));
        // Only the rising event is checked for the single-event function.
        QVERIFY(!sunEventSecondsOfDay(latitude, longitude, moment.date(), SunEvent::Rising));
    }
};

// Generates main: it runs TestSun's private slots in declaration order under a QCoreApplication
// with no GUI. The .moc include follows because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestSun)
#include "test_sun.moc"
