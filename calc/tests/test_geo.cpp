/*
 * Tests conversion between degrees-minutes-seconds and signed decimal degrees, the distance-unit
 * letters and labels, great-circle distances between two positions in three units, and completion
 * of a typed airport identifier through a lookup. Each data-driven slot pairs with a _data
 * function that fills QTest columns. QtTest runs the _data function first and then the slot once
 * per row, fetching that row's values. The other slots sweep a grid of points or record every
 * lookup, to check rules that no single row can show.
 */
#include "calc/AirportIdentifier.h"
#include "calc/Coordinates.h"
#include "calc/GreatCircle.h"

#include <QSet>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace twq::calc;

// Registers these types with Qt's meta-type system so they can be QTest column types and be read
// back with QFETCH.
Q_DECLARE_METATYPE(twq::calc::DistanceUnit)
Q_DECLARE_METATYPE(twq::calc::WholeUnits)

// Airport positions: degrees-minutes-seconds, distances between airports, identifier completion.
class TestGeo : public QObject
{
    Q_OBJECT
private slots:
    // Each row passes the same degrees, minutes and seconds to both conversions, so the expected
    // latitude and longitude are equal and only the hemisphere letter differs between the two
    // calls.
    void decimalDegrees_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("northSouth");
        QTest::addColumn<QString>("eastWest");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        // 40° 30' gives 40 + 30/60 = 40.5, and N and W both keep the value positive.
        QTest::newRow("40 30 N, 73 45 W")
            << 40.0 << 30.0 << 0.0 << QStringLiteral("N") << QStringLiteral("W") << 40.5 << 40.5;
        QTest::newRow("south and east are negative")
            << 73.0 << 45.0 << 0.0 << QStringLiteral("S") << QStringLiteral("E") << -73.75 << -73.75;
        // 36 seconds add 36/3600 = 0.01 degree.
        QTest::newRow("seconds") << 10.0 << 0.0 << 36.0 << QStringLiteral("N") << QStringLiteral("W") << 10.01 << 10.01;
        // The letter alone decides: signs typed with the numbers are ignored.
        QTest::newRow("typed signs ignored")
            << -40.0 << -30.0 << -0.0 << QStringLiteral("N") << QStringLiteral("W") << 40.5 << 40.5;
        // Letters are matched after trimming and in either case, so " e " counts as east.
        QTest::newRow("lower-case letters")
            << 1.0 << 30.0 << 0.0 << QStringLiteral("s") << QStringLiteral(" e ") << -1.5 << -1.5;
        // With empty hemisphere text the value stays positive.
        QTest::newRow("no letter") << 1.0 << 30.0 << 0.0 << QString() << QString() << 1.5 << 1.5;
    }

    void decimalDegrees()
    {
        QFETCH(double, degrees);
        QFETCH(double, minutes);
        QFETCH(double, seconds);
        QFETCH(QString, northSouth);
        QFETCH(QString, eastWest);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        // QCOMPARE on doubles uses Qt's fuzzy comparison, so 10 + 36/3600 matches 10.01 despite
        // binary rounding.
        QCOMPARE(decimalLatitude(degrees, minutes, seconds, northSouth), latitude);
        QCOMPARE(decimalLongitude(degrees, minutes, seconds, eastWest), longitude);
    }

    void wholeUnits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<WholeUnits>("parts");
        QTest::newRow("40.5") << 40.5 << WholeUnits{false, 40, 30, 0};
        // 0.7789 × 60 = 46.734 gives 46 minutes, and 0.734 × 60 = 44.04 gives 44 seconds.
        QTest::newRow("73.7789") << 73.7789 << WholeUnits{false, 73, 46, 44};
        // The sign goes into the flag and the parts stay positive: 0.9461 × 60 = 56.766 gives 56
        // minutes, and 0.766 × 60 = 45.96 rounds to 46 seconds.
        QTest::newRow("negative") << -33.9461 << WholeUnits{true, 33, 56, 46};
        // A rounded 60 seconds carries rather than showing 6°59'60".
        QTest::newRow("carry") << 6.99999 << WholeUnits{false, 7, 0, 0};
        // Zero, NaN and a value far too large for the integer parts all come back as
        // default-constructed parts.
        QTest::newRow("zero") << 0.0 << WholeUnits{};
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << WholeUnits{};
        QTest::newRow("huge") << 1e300 << WholeUnits{};
    }

    void wholeUnits()
    {
        QFETCH(double, value);
        QFETCH(WholeUnits, parts);
        const WholeUnits got = toWholeUnits(value);
        // The message lists the parts actually returned, so a failing row shows what it got.
        QVERIFY2(got == parts,
                 qPrintable(
                     QStringLiteral("%1 %2 %3 %4").arg(got.negative).arg(got.whole).arg(got.minutes).arg(got.seconds)));
    }

    void unitCodes()
    {
        // The starting unit is nautical miles. A recognised letter switches to its unit, and
        // anything else keeps the unit passed in.
        QCOMPARE(InitialDistanceUnit, DistanceUnit::NauticalMiles);
        QCOMPARE(distanceUnitFromLetter(QStringLiteral("N"), DistanceUnit::Kilometres), DistanceUnit::NauticalMiles);
        QCOMPARE(distanceUnitFromLetter(QStringLiteral("S"), DistanceUnit::NauticalMiles), DistanceUnit::StatuteMiles);
        QCOMPARE(distanceUnitFromLetter(QStringLiteral("K"), DistanceUnit::NauticalMiles), DistanceUnit::Kilometres);
        // Any other letter leaves the unit as it was.
        QCOMPARE(distanceUnitFromLetter(QStringLiteral("X"), DistanceUnit::Kilometres), DistanceUnit::Kilometres);
        QCOMPARE(distanceUnitFromLetter(QString(), DistanceUnit::StatuteMiles), DistanceUnit::StatuteMiles);
        // These checks pin the enumerators' integer values, so reordering DistanceUnit fails this
        // test.
        QCOMPARE(int(DistanceUnit::NauticalMiles), 0);
        QCOMPARE(int(DistanceUnit::StatuteMiles), 1);
        QCOMPARE(int(DistanceUnit::Kilometres), 2);
        QCOMPARE(distanceUnitText(DistanceUnit::NauticalMiles), QStringLiteral("nm"));
        QCOMPARE(distanceUnitText(DistanceUnit::StatuteMiles), QStringLiteral("sm"));
        QCOMPARE(distanceUnitText(DistanceUnit::Kilometres), QStringLiteral("km"));
    }

    // Expected values from the haversine formula on the same sphere, worked separately.
    void distance_data()
    {
        // Latitudes are south-negative, and longitudes are west-positive and east-negative,
        // matching the decimal conversion above. That is why the east longitude in the hemispheres
        // row is negative.
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("long1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("long2");
        QTest::addColumn<double>("nm");
        QTest::addColumn<double>("sm");
        QTest::addColumn<double>("km");
        QTest::newRow("identical points") << 40.6398 << 73.7789 << 40.6398 << 73.7789 << 0.0 << 0.0 << 0.0;
        // The meridian and antipode rows fix the scale at 60 nm, 69.1 sm and 111.2 km per degree
        // of arc, so 180 degrees give 10800, 12438 and 20016.
        QTest::newRow("1 degree on a meridian") << 40.0 << 80.0 << 41.0 << 80.0 << 60.0 << 69.1 << 111.2;
        QTest::newRow("KJFK-KLAX") << 40.6398 << 73.7789 << 33.9425 << 118.4081 << 2144.4532925668404
                                   << 2469.695375272811 << 3974.3867688905443;
        QTest::newRow("EGLL-KJFK") << 51.47 << 0.4543 << 40.6398 << 73.7789 << 2989.4357795051806 << 3442.8335393967996
                                   << 5540.420978016268;
        QTest::newRow("YSSY-KLAX, hemispheres") << -33.9461 << -151.1772 << 33.9425 << 118.4081 << 6508.086634280121
                                                << 7495.146440479271 << 12061.65389553249;
        QTest::newRow("antipodes") << 0.0 << 0.0 << 0.0 << 180.0 << 10800.0 << 12438.0 << 20016.0;
        QTest::newRow("pole to pole") << 90.0 << 0.0 << -90.0 << 0.0 << 10800.0 << 12438.0 << 20016.0;
        // Half a degree either side of 180 is one degree of longitude apart, about 60 × cos 10° ≈
        // 59.09 nm, not 359 degrees the other way round.
        QTest::newRow("across the date line")
            << 10.0 << 179.5 << 10.0 << -179.5 << 59.08844256558415 << 68.05018968803108 << 109.5105802215493;
    }

    void distance()
    {
        QFETCH(double, lat1);
        QFETCH(double, long1);
        QFETCH(double, lat2);
        QFETCH(double, long2);
        QFETCH(double, nm);
        QFETCH(double, sm);
        QFETCH(double, km);
        // Each unit is checked with the points in both orders, so the result must be symmetric.
        const struct
        {
            DistanceUnit unit;
            double expected;
        } cases[]
            = {{DistanceUnit::NauticalMiles, nm}, {DistanceUnit::StatuteMiles, sm}, {DistanceUnit::Kilometres, km}};
        for (const auto &c : cases) {
            for (bool reversed : {false, true}) {
                const auto d = reversed ? greatCircleDistance(c.unit, lat2, long2, lat1, long1)
                                        : greatCircleDistance(c.unit, lat1, long1, lat2, long2);
                // A valid pair must always yield a distance before the value is dereferenced.
                QVERIFY(d);
                // The tolerance is relative, 1e-6 of the expected value, but never tighter than an
                // absolute 1e-6, so the zero rows still have a usable bound.
                QVERIFY2(std::fabs(*d - c.expected) <= 1e-6 * std::max(1.0, c.expected),
                         qPrintable(QStringLiteral("%1 for %2").arg(*d, 0, 'g', 17).arg(c.expected, 0, 'g', 17)));
            }
        }
    }

    // Rounding can put the cosine of a zero angle just past 1; identical points must still
    // give exactly 0, never NaN.
    void identicalPointsAreZeroEverywhere()
    {
        // Steps of 0.37 and 7.3 land off round numbers and give many differently rounded angles.
        // The <= test runs before each body, so no latitude past 90 or longitude past 180 is used.
        for (double lat = -90.0; lat <= 90.0; lat += 0.37) {
            for (double lon = -180.0; lon <= 180.0; lon += 7.3) {
                const auto d = greatCircleDistance(DistanceUnit::NauticalMiles, lat, lon, lat, lon);
                // Testing !(*d < 1e-3) instead of *d >= 1e-3 makes a NaN result fail too, since
                // every comparison with NaN is false.
                if (!d || !(*d < 1e-3))
                    QFAIL(qPrintable(QStringLiteral("%1, %2").arg(lat).arg(lon)));
            }
        }
    }

    void distanceBadInput_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        // Latitude must lie within -90 to 90 and longitude within -180 to 180. The pole and
        // antipode rows above show that the ends themselves are accepted, and -90.001 shows how
        // tight the bound is.
        QTest::newRow("latitude beyond 90") << 91.0 << 0.0;
        QTest::newRow("latitude beyond -90") << -90.001 << 0.0;
        QTest::newRow("longitude beyond 180") << 0.0 << 181.0;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }

    void distanceBadInput()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        // A bad value in either position gives no distance.
        QVERIFY(!greatCircleDistance(DistanceUnit::NauticalMiles, lat, lon, 0.0, 0.0));
        QVERIFY(!greatCircleDistance(DistanceUnit::NauticalMiles, 0.0, 0.0, lat, lon));
    }

    // Typed text is trimmed and upper-cased, and its blanks become underscores. It is then looked
    // up as it stands and then with one letter in front, and the first candidate the lookup
    // accepts wins.
    void airportCompletion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("identifier");
        const QStringList table{QStringLiteral("KJFK"), QStringLiteral("JFK"),  QStringLiteral("MMUN"),
                                QStringLiteral("AMUN"), QStringLiteral("ZBAA"), QStringLiteral("NEW_YORK")};
        // JFK is tried before KJFK, so an exact entry beats a prefixed one.
        QTest::newRow("exact wins over a prefix") << QStringLiteral("JFK") << table << true << QStringLiteral("JFK");
        QTest::newRow("K first") << QStringLiteral("jfk") << QStringList{QStringLiteral("KJFK"), QStringLiteral("MJFK")}
                                 << true << QStringLiteral("KJFK");
        // MMUN and AMUN both exist, and M is tried before A.
        QTest::newRow("M before A") << QStringLiteral(" mun ") << table << true << QStringLiteral("MMUN");
        QTest::newRow("last prefix Z") << QStringLiteral("BAA") << table << true << QStringLiteral("ZBAA");
        QTest::newRow("blanks become underscores")
            << QStringLiteral("new york") << table << true << QStringLiteral("NEW_YORK");
        // When nothing matches, the result carries the text exactly as typed, blanks included, not
        // the normalised form.
        QTest::newRow("not found keeps text") << QStringLiteral(" xyz ") << table << false << QStringLiteral(" xyz ");
        QTest::newRow("empty") << QStringLiteral("   ") << table << false << QStringLiteral("   ");
    }

    void airportCompletion()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, table);
        QFETCH(bool, found);
        QFETCH(QString, identifier);
        // The lookup lambda answers membership in this row's table.
        const QSet<QString> ids(table.begin(), table.end());
        const auto result = completeAirportIdentifier(typed, [&](const QString &id) { return ids.contains(id); });
        QCOMPARE(result.found, found);
        QCOMPARE(result.identifier, identifier);
    }

    // The text itself and 21 prefixed forms, in a fixed order, each looked up once.
    void airportCandidates()
    {
        // This lookup records every identifier it is asked about and accepts none, so the whole
        // candidate order is exposed.
        QStringList asked;
        const auto result = completeAirportIdentifier(QStringLiteral("ab"), [&](const QString &id) {
            asked << id;
            return false;
        });
        QVERIFY(!result.found);
        // The plain text comes first, then K and M, then the other letters from A to Z except I,
        // J, Q, X and Y: 22 lookups, none repeated.
        QCOMPARE(
            asked.join(QLatin1Char(' ')),
            QStringLiteral("AB KAB MAB AAB BAB CAB DAB EAB FAB GAB HAB LAB NAB OAB PAB RAB SAB TAB UAB VAB WAB ZAB"));
        // With a default-constructed lookup nothing is found.
        QVERIFY(!completeAirportIdentifier(QStringLiteral("JFK"), {}).found);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication and runs every private slot. The moc include
// supplies the meta-object for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestGeo)
#include "test_geo.moc"
