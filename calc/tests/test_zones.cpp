#include "calc/tests/CalcTestSupport.h"
#include "calc/Zones.h"

#include <QtTest>

#include <ctime>
#include <limits>
#include <stdexcept>

using namespace twq::calc;

namespace {

Moment at(int y, int mo, int d, int h, int mi)
{
    return Moment::fromDateTime(QDate(y, mo, d), QTime(h, mi));
}

}  // namespace

class TestZones : public QObject
{
    Q_OBJECT
private slots:
    void localToZulu_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<Moment>("local");
        QTest::addColumn<Moment>("zulu");
        QTest::newRow("zone 5 crosses midnight") << 5 << at(2024, 5, 1, 22, 30) << at(2024, 5, 2, 3, 30);
        QTest::newRow("zone -10 to the day before") << -10 << at(2024, 5, 1, 5, 0) << at(2024, 4, 30, 19, 0);
        QTest::newRow("zone 0 unchanged") << 0 << at(2024, 5, 1, 5, 0) << at(2024, 5, 1, 5, 0);
        QTest::newRow("largest zone") << 23 << at(2024, 2, 28, 1, 0) << at(2024, 2, 29, 0, 0);
        QTest::newRow("year end") << -23 << at(2024, 1, 1, 0, 30) << at(2023, 12, 31, 1, 30);
    }

    void localToZulu()
    {
        QFETCH(int, zone);
        QFETCH(Moment, local);
        QFETCH(Moment, zulu);
        QCOMPARE(twq::calc::localToZulu(zone, local), zulu);
        QCOMPARE(zuluToLocal(zone, zulu), local);
        QCOMPARE(shiftByZone(zone, local), zulu);
    }

    // A zone of a day or more is refused rather than stored as a shifted legal record.
    void zoneOfADayIsRefused_data()
    {
        QTest::addColumn<int>("zone");
        QTest::newRow("24") << 24;
        QTest::newRow("-24") << -24;
        QTest::newRow("100") << 100;
        QTest::newRow("int min") << std::numeric_limits<int>::min();
    }

    void zoneOfADayIsRefused()
    {
        QFETCH(int, zone);
        QVERIFY(!isValidZone(zone));
        const Moment x = at(2024, 5, 1, 12, 0);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, shiftByZone(zone, x));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, twq::calc::localToZulu(zone, x));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, zuluToLocal(zone, x));
    }

    void emptyStaysEmpty()
    {
        QVERIFY(twq::calc::localToZulu(5, Moment()).isEmpty());
        QVERIFY(zuluToLocal(-7, Moment()).isEmpty());
    }

    // The clock is read in GMT whatever zone the machine is set to: compared with the
    // POSIX epoch clock while the process runs fourteen hours ahead of GMT.
    void gmtClock()
    {
        const ZoneOverride kiritimati("Pacific/Kiritimati");
        const Moment epoch = Moment::fromDate(QDate(1970, 1, 1));
        // std::time may read a coarse clock that lags the precise one by a few milliseconds,
        // so the bounds allow one second either side.
        const Moment before = epoch.addSecs(std::time(nullptr) - 1);
        const Moment now = gmtNow();
        const QDate date = gmtDate();
        const QTime time = gmtTime();
        const Moment after = epoch.addSecs(std::time(nullptr) + 2);
        QVERIFY(before <= now && now <= after);
        QVERIFY(date == before.date() || date == after.date());
        const Moment fromParts = Moment::fromDateTime(date, time);
        QVERIFY(before <= fromParts && fromParts <= after.addSecs(1));
    }

private:
    struct ZoneOverride
    {
        explicit ZoneOverride(const char *zone) : old(qgetenv("TZ"))
        {
            qputenv("TZ", zone);
            tzset();
        }
        ~ZoneOverride()
        {
            if (old.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", old);
            tzset();
        }
        QByteArray old;
    };
};

QTEST_GUILESS_MAIN(TestZones)
#include "test_zones.moc"
