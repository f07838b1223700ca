/*
 * Checks the duration helpers: rounding minutes to tenths of an hour under each scheme, minute and
 * decimal-hour differences between moments, hours turned into duration values, and formatting,
 * parsing, edit masks, spinning and limits. Most checks come in pairs: a `_data` slot adds named
 * columns and rows, and the slot of the same name without the suffix fetches those columns with
 * QFETCH and compares one row per run. Other slots sweep whole ranges and fail on the first value
 * that breaks a property. The sweeps share the scheme list and the `at` helper below.
 */
#include "calc/ElapsedTime.h"
#include "calc/tests/CalcTestSupport.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace twq::calc;

// These declarations let the enums serve as QTest::addColumn types and be read back with QFETCH;
// Moment's declaration comes from CalcTestSupport.h.
Q_DECLARE_METATYPE(twq::calc::RoundingScheme)
Q_DECLARE_METATYPE(twq::calc::ETimeFormat)
Q_DECLARE_METATYPE(twq::calc::ZeroDisplay)
Q_DECLARE_METATYPE(twq::calc::SpinDirection)
Q_DECLARE_METATYPE(twq::calc::SpinWrap)

namespace {

// The range sweeps cover only the schemes listed here.
const RoundingScheme AllSchemes[] = {RoundingScheme::DecimalA, RoundingScheme::DecimalB, RoundingScheme::UsAirForce,
                                     RoundingScheme::UsNavy, RoundingScheme::UsArmy};

// A Moment at a calendar date and clock time, with seconds and milliseconds defaulting to zero:
// at(2024, 5, 1, 23, 50) is 23:50:00.000 on 1 May 2024.
Moment at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return Moment::fromDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

}  // namespace

class TestElapsed : public QObject
{
    Q_OBJECT
private slots:
    // An option value names a table; one naming none is refused rather than read past the tables.
    void schemeFromOptionValue()
    {
        QCOMPARE(roundingSchemeFromIndex(1), std::optional(RoundingScheme::DecimalB));
        QCOMPARE(roundingSchemeFromIndex(4), std::optional(RoundingScheme::UsArmy));
        QCOMPARE(roundingSchemeFromIndex(5), std::nullopt);
        QCOMPARE(roundingSchemeFromIndex(-1), std::nullopt);
        // Army counts from the first minute, so one minute already becomes a tenth (6 minutes,
        // shown as "0.1"). Decimal B only starts counting at 4 minutes, so the same minute rounds
        // to 0.
        QCOMPARE(roundedMinutes(1, RoundingScheme::UsArmy), 6);
        QCOMPARE(formatDuration(1, etfTenths, RoundingScheme::UsArmy), QStringLiteral("0.1"));
        QCOMPARE(roundedMinutes(1, RoundingScheme::DecimalB), 0);
    }

    void schemeTables()
    {
        QCOMPARE(roundingSchemeName(RoundingScheme::DecimalB), QStringLiteral("Decimal B (4-min boundry)"));
        QCOMPARE(roundingSchemeName(RoundingScheme::UsArmy), QStringLiteral("US Army (Army 2408)"));
        for (RoundingScheme s : AllSchemes) {
            // Every table's thresholds must lie within one hour (1 to 59) and strictly increase,
            // since sorted with no equal neighbours means no repeats.
            const auto t = roundingThresholds(s);
            QVERIFY(t.front() >= 1 && t.back() <= 59);
            QVERIFY(std::is_sorted(t.begin(), t.end()) && std::adjacent_find(t.begin(), t.end()) == t.end());
            QVERIFY(roundingSchemeFromIndex(int(s)) == s);
        }
        // RoundingSchemeCount is one past the last valid index, so it names no table.
        QVERIFY(!roundingSchemeFromIndex(RoundingSchemeCount));
    }

    // Each row gives a scheme, a duration in minutes and the minutes it rounds to, which is always
    // a whole number of tenths (a multiple of 6).
    void rounding_data()
    {
        QTest::addColumn<RoundingScheme>("scheme");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("rounded");
        const auto b = RoundingScheme::DecimalB;
        QTest::newRow("B 3 min is .0") << b << 3 << 0;
        QTest::newRow("B 4 min is .1") << b << 4 << 6;
        QTest::newRow("B 57 min is .9") << b << 57 << 54;
        QTest::newRow("B 58 min is 1.0") << b << 58 << 60;
        // Only the minutes past the hour meet the table: 118 is 1:58, and 58 reaches Decimal B's
        // last threshold, so it carries to 2.0, which is 120.
        QTest::newRow("B 1:58 is 2.0") << b << 118 << 120;
        QTest::newRow("B whole hour stays") << b << 120 << 120;
        QTest::newRow("B zero") << b << 0 << 0;
        QTest::newRow("Navy 1 min is .1") << RoundingScheme::UsNavy << 1 << 6;
        QTest::newRow("Army 1 min is .1") << RoundingScheme::UsArmy << 1 << 6;
        QTest::newRow("Army 55 min is 1.0") << RoundingScheme::UsArmy << 55 << 60;
        // Where the Air Force table parts from Decimal A.
        QTest::newRow("A 33 min is .6") << RoundingScheme::DecimalA << 33 << 36;
        QTest::newRow("Air Force 33 min is .5") << RoundingScheme::UsAirForce << 33 << 30;
        QTest::newRow("A 57 min is 1.0") << RoundingScheme::DecimalA << 57 << 60;
        QTest::newRow("Air Force 57 min is .9") << RoundingScheme::UsAirForce << 57 << 54;
        // A negative duration is rounded by its size: -58 min is -1.0, not 0.0.
        QTest::newRow("B -58 min is -1.0") << b << -58 << -60;
        QTest::newRow("B -3 min is 0") << b << -3 << 0;
        // -125 is -(2:05); 5 minutes reaches the 4-minute threshold, so the size rounds to 2.1
        // (126) and the sign is then restored.
        QTest::newRow("B -125 min is -2.1") << b << -125 << -126;
        // The size of INT_MIN is 35791394 hours and 8 minutes. Under Decimal B, 8 minutes is tenth
        // 1, so the result is -(35791394 * 60 + 6) = -2147483646, which fits in an int.
        QTest::newRow("int min does not overflow") << b << std::numeric_limits<int>::min() << -2147483646;
    }

    void rounding()
    {
        QFETCH(RoundingScheme, scheme);
        QFETCH(int, minutes);
        QFETCH(int, rounded);
        QCOMPARE(roundedMinutes(minutes, scheme), rounded);
    }

    // Rounding never turns a longer duration into a shorter one, always lands on a tenth,
    // and never moves a value by more than 5 minutes.
    // Both sides of every threshold of every published table, written out as the tables are
    // printed: the last minute of each tenth and the first minute of the next, past a whole hour
    // as well, and the tenths text they show as.
    void everyThresholdOfEveryScheme_data()
    {
        QTest::addColumn<RoundingScheme>("scheme");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("rounded");
        QTest::addColumn<QString>("text");

        // Each threshold is the first minute that counts toward the next tenth; the Navy and Army
        // rows are identical.
        const struct
        {
            RoundingScheme scheme;
            const char *name;
            int thresholds[10];
        } tables[] = {
            {RoundingScheme::DecimalA, "Decimal A", {3, 9, 15, 21, 27, 33, 39, 45, 51, 57}},
            {RoundingScheme::DecimalB, "Decimal B", {4, 10, 16, 22, 28, 34, 40, 46, 52, 58}},
            {RoundingScheme::UsAirForce, "Air Force", {3, 9, 15, 21, 27, 34, 40, 46, 52, 58}},
            {RoundingScheme::UsNavy, "Navy", {1, 7, 13, 19, 25, 31, 37, 43, 49, 55}},
            {RoundingScheme::UsArmy, "Army", {1, 7, 13, 19, 25, 31, 37, 43, 49, 55}},
        };
        for (const auto &t : tables) {
            // Hour 2 checks the thresholds again on the minutes past a whole hour rather than on
            // the total.
            for (int hour : {0, 2}) {
                for (int i = 0; i < 10; ++i) {
                    // Example: Decimal A, i = 0, hour 2 gives last = 120 + 3 - 1 = 122, which is
                    // "2.0" (120), and first = 123, which is "2.1" (126).
                    const int last = hour * 60 + t.thresholds[i] - 1;  // still tenth i
                    const int first = last + 1;                        // tenth i + 1
                    const QString lastText = QStringLiteral("%1.%2").arg(hour).arg(i);
                    // Past the last threshold the tenth carries into the next hour: under Decimal
                    // A, 57 minutes is "1.0" and rounds to 60.
                    const QString firstText
                        = i == 9 ? QStringLiteral("%1.0").arg(hour + 1) : QStringLiteral("%1.%2").arg(hour).arg(i + 1);
                    // Row names are formatted printf-style, for example "Decimal A 0:02 is 0.0",
                    // so a failure names the table and the minute.
                    QTest::addRow("%s %d:%02d is %s", t.name, hour, last % 60, qPrintable(lastText))
                        << t.scheme << last << hour * 60 + 6 * i << lastText;
                    QTest::addRow("%s %d:%02d is %s", t.name, hour, first % 60, qPrintable(firstText))
                        << t.scheme << first << hour * 60 + 6 * (i + 1) << firstText;
                }
            }
        }
    }

    void everyThresholdOfEveryScheme()
    {
        QFETCH(RoundingScheme, scheme);
        QFETCH(int, minutes);
        QFETCH(int, rounded);
        QFETCH(QString, text);
        QCOMPARE(roundedMinutes(minutes, scheme), rounded);
        // This call leaves zero display and separators at their defaults; the expected text
        // assumes '.' as the decimal mark.
        QCOMPARE(formatDuration(minutes, etfTenths, scheme), text);
    }

    void roundingIsMonotonicOnTenths()
    {
        for (RoundingScheme s : AllSchemes) {
            // Seeding with -6001 gives -6000 a predecessor to compare against; the sweep covers
            // ±100 hours.
            int previous = roundedMinutes(-6001, s);
            for (int m = -6000; m <= 6000; ++m) {
                const int r = roundedMinutes(m, s);
                // In C++ the remainder of a negative r is zero or negative, so `r % 6 != 0`
                // catches a value that is not a tenth on either side of zero.
                if (r < previous || r % 6 != 0 || std::abs(r - m) > 5)
                    QFAIL(qPrintable(QStringLiteral("scheme %1, %2 minutes gave %3").arg(int(s)).arg(m).arg(r)));
                previous = r;
            }
        }
    }

    void minutesBetween_data()
    {
        QTest::addColumn<Moment>("earlier");
        QTest::addColumn<Moment>("later");
        QTest::addColumn<int>("minutes");
        QTest::newRow("across midnight") << at(2024, 5, 1, 23, 50) << at(2024, 5, 2, 0, 20) << 30;
        QTest::newRow("59 s is 0 min") << at(2024, 5, 1, 10, 0, 30) << at(2024, 5, 1, 10, 1, 29) << 0;
        QTest::newRow("60 s is 1 min") << at(2024, 5, 1, 10, 0, 30) << at(2024, 5, 1, 10, 1, 30) << 1;
        // Milliseconds are dropped before the difference is taken.
        QTest::newRow("milliseconds dropped") << at(2024, 5, 1, 10, 0, 0, 999) << at(2024, 5, 1, 10, 1, 0, 0) << 1;
        // Here "earlier" is the later moment: 90 seconds backwards is -1.5 minutes, which is cut
        // to -1.
        QTest::newRow("backwards cuts toward zero") << at(2024, 5, 1, 10, 1, 30) << at(2024, 5, 1, 10, 0, 0) << -1;
        // 2024 is a leap year, so 28 February to 1 March at noon is two days.
        QTest::newRow("two days") << at(2024, 2, 28, 12, 0) << at(2024, 3, 1, 12, 0) << 2 * 1440;
        QTest::newRow("same moment") << at(2024, 5, 1, 10, 0) << at(2024, 5, 1, 10, 0) << 0;
    }

    void minutesBetween()
    {
        QFETCH(Moment, earlier);
        QFETCH(Moment, later);
        QFETCH(int, minutes);
        // The later moment is passed first.
        QCOMPARE(twq::calc::minutesBetween(later, earlier), minutes);
    }

    void decimalHours()
    {
        const auto b = RoundingScheme::DecimalB;
        // Exactly the double a literal gives, so stored values compare equal.
        QCOMPARE(decimalHoursOfMinutes(78, b), 1.3);
        QCOMPARE(decimalHoursOfMinutes(118, b), 2.0);
        QCOMPARE(decimalHoursOfMinutes(-45, b), -0.7);
        for (int tenths = -600; tenths <= 600; ++tenths)
            QCOMPARE(decimalHoursOfMinutes(tenths * 6, b), tenths / 10.0);
        // The later moment again comes first: 23:00 minus 21:02 is 118 minutes, which rounds to
        // 2.0.
        QCOMPARE(decimalHoursBetween(at(2024, 5, 1, 23, 0), at(2024, 5, 1, 21, 2), b), 2.0);
    }

    void hoursToDurationValue_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<Moment>("value");
        // Durations under a day are times of day; 27.5 hours is one day and 3.5 hours, so it lands
        // on the next calendar date, 1899-12-31, at 03:30.
        QTest::newRow("1.5 h") << 1.5 << Moment::fromTimeOfDay(QTime(1, 30));
        QTest::newRow("27.5 h") << 27.5 << Moment::fromDateTime(QDate(1899, 12, 31), QTime(3, 30));
        // 4.1 * 60 is 245.99999999999997 in binary: still 4:06.
        QTest::newRow("4.1 h") << 4.1 << Moment::fromTimeOfDay(QTime(4, 6));
        // 1.2345 h is 74.07 minutes, cut to 74 (1:14), not rounded.
        QTest::newRow("cut to the minute") << 1.2345 << Moment::fromTimeOfDay(QTime(1, 14));
        // Zero, NaN and values too large to represent all give the empty Moment; a negative
        // duration gives a negative millisecond count (-90 minutes here).
        QTest::newRow("zero") << 0.0 << Moment();
        QTest::newRow("negative") << -1.5 << Moment::fromMSecs(-90 * 60000);
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << Moment();
        QTest::newRow("huge") << 1e300 << Moment();
    }

    void hoursToDurationValue()
    {
        QFETCH(double, hours);
        QFETCH(Moment, value);
        QCOMPARE(twq::calc::hoursToDurationValue(hours), value);
    }

    // No stored tenth loses a minute on the way to a time value.
    void everyTenthReachesItsMinute()
    {
        // The sweep runs from 0 to 10000 hours in tenths, and each must be exactly tenths × 6
        // minutes in milliseconds. This catches a binary fraction, as with 4.1 h, landing a minute
        // short.
        for (int tenths = 0; tenths <= 100000; ++tenths) {
            const Moment v = twq::calc::hoursToDurationValue(tenths / 10.0);
            if (v.toMSecs() != qint64(tenths) * 6 * 60000)
                QFAIL(qPrintable(QStringLiteral("%1 tenths").arg(tenths)));
        }
    }

    void format_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<ETimeFormat>("form");
        QTest::addColumn<RoundingScheme>("scheme");
        QTest::addColumn<ZeroDisplay>("zero");
        QTest::addColumn<QString>("text");
        const auto b = RoundingScheme::DecimalB;
        const auto shown = ZeroDisplay::AsZero;
        QTest::newRow("zero blank") << 0 << etfMinutes << b << ZeroDisplay::AsBlank << QString();
        QTest::newRow("zero blank tenths") << 0 << etfTenths << b << ZeroDisplay::AsBlank << QString();
        QTest::newRow("zero minutes") << 0 << etfMinutes << b << shown << QStringLiteral("0:00");
        QTest::newRow("zero tenths") << 0 << etfTenths << b << shown << QStringLiteral("0.0");
        QTest::newRow("125 minutes") << 125 << etfMinutes << b << shown << QStringLiteral("2:05");
        QTest::newRow("125 tenths") << 125 << etfTenths << b << shown << QStringLiteral("2.1");
        // 59 minutes reaches Decimal B's 58-minute threshold, so the tenths form carries to "1.0".
        QTest::newRow("59 tenths carries") << 59 << etfTenths << b << shown << QStringLiteral("1.0");
        QTest::newRow("negative minutes") << -45 << etfMinutes << b << shown << QStringLiteral("(0:45)");
        // Negatives show in parentheses; 45 minutes rounds to .7 under Decimal B.
        QTest::newRow("negative tenths") << -45 << etfTenths << b << shown << QStringLiteral("(0.7)");
        // Blanking applies only to an input of exactly zero; 2 minutes rounds to zero but still
        // shows as "0.0".
        QTest::newRow("rounds to zero, not blank")
            << 2 << etfTenths << b << ZeroDisplay::AsBlank << QStringLiteral("0.0");
        QTest::newRow("100 hours") << 6000 << etfMinutes << b << shown << QStringLiteral("100:00");
        QTest::newRow("Army 1 min") << 1 << etfTenths << RoundingScheme::UsArmy << shown << QStringLiteral("0.1");
        // INT_MIN is formatted by its size without overflow: 35791394 hours and 8 minutes.
        QTest::newRow("int min") << std::numeric_limits<int>::min() << etfMinutes << b << shown
                                 << QStringLiteral("(35791394:08)");
    }

    void format()
    {
        QFETCH(int, minutes);
        QFETCH(ETimeFormat, form);
        QFETCH(RoundingScheme, scheme);
        QFETCH(ZeroDisplay, zero);
        QFETCH(QString, text);
        QCOMPARE(formatDuration(minutes, form, scheme, zero), text);
    }

    void formatWithOtherSeparators()
    {
        // The first separator is the decimal mark and the second the hours-minutes separator, as
        // the tenths result "2,1" shows.
        const DurationSeparators european{QLatin1Char(','), QLatin1Char('.')};
        QCOMPARE(formatDuration(125, etfTenths, RoundingScheme::DecimalB, ZeroDisplay::AsZero, european),
                 QStringLiteral("2,1"));
        QCOMPARE(formatDuration(125, etfMinutes, RoundingScheme::DecimalB, ZeroDisplay::AsZero, european),
                 QStringLiteral("2.05"));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        // ':' and '+' both split hours from minutes, '.' introduces decimal hours, and a bare
        // number is read as hours.
        QTest::newRow("1:30") << QStringLiteral("1:30") << 90;
        QTest::newRow("1+30") << QStringLiteral("1+30") << 90;
        QTest::newRow("1.5") << QStringLiteral("1.5") << 90;
        QTest::newRow("bare number is hours") << QStringLiteral("90") << 5400;
        // After '.' the digits are a fraction of an hour: .05 h is 3 minutes, so 1.05 gives 63.
        QTest::newRow("1.05 leading zero counts") << QStringLiteral("1.05") << 63;
        QTest::newRow("1.25") << QStringLiteral("1.25") << 75;
        QTest::newRow("parenthesised") << QStringLiteral("(0:45)") << -45;
        QTest::newRow("minus sign") << QStringLiteral("-1:30") << -90;
        QTest::newRow("surrounding blanks") << QStringLiteral("  2:05 ") << 125;
        QTest::newRow("one minute digit") << QStringLiteral("1:5") << 65;
        QTest::newRow("minutes past 59") << QStringLiteral("0:75") << 75;
        QTest::newRow("no hours") << QStringLiteral(":45") << 45;
        QTest::newRow("no hours, decimal") << QStringLiteral(".5") << 30;
        QTest::newRow("trailing separator") << QStringLiteral("2:") << 120;
        // Fractions are rounded to the nearest minute, exact halves to the even minute.
        QTest::newRow("0.0125 h is 0.75 min") << QStringLiteral("0.0125") << 1;
        QTest::newRow("0.025 h is 1.5 min") << QStringLiteral("0.025") << 2;
        // 4.5 minutes goes to the even minute, 4; the next row shows that anything past the half
        // rounds up.
        QTest::newRow("0.075 h is 4.5 min") << QStringLiteral("0.075") << 4;
        QTest::newRow("just over a half") << QStringLiteral("0.07500000000000000000001") << 5;
        QTest::newRow("0.999 h") << QStringLiteral("0.999") << 60;
        // Separators after the first are skipped like any other character.
        QTest::newRow("second separator skipped") << QStringLiteral("1:3:0") << 90;
        QTest::newRow("letters skipped") << QStringLiteral("2h:05") << 125;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("blanks") << QStringLiteral("   ") << 0;
        QTest::newRow("no digits") << QStringLiteral("abc") << 0;
        QTest::newRow("only parenthesis") << QStringLiteral("(") << 0;
        // Arabic-Indic digits are skipped like letters, so nothing counts and the result is 0.
        QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661:\u0663\u0660") << 0;
        // Values too long for the range stop at ±MaxDurationMinutes rather than wrapping around.
        QTest::newRow("long hours saturate") << QStringLiteral("99999999999999999999999") << MaxDurationMinutes;
        QTest::newRow("long negative saturates") << QStringLiteral("(99999999999999:00)") << -MaxDurationMinutes;
        QTest::newRow("long minutes saturate") << QStringLiteral("0:99999999999999999999") << MaxDurationMinutes;
        // Leading zeros do not push a small value into saturation.
        QTest::newRow("leading zeros") << QStringLiteral("0000000000000000000000001:00") << 60;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QCOMPARE(parseDuration(text), minutes);
    }

    void parseWithOtherSeparators()
    {
        const DurationSeparators european{QLatin1Char(','), QLatin1Char('.')};
        QCOMPARE(parseDuration(QStringLiteral("1,5"), european), 90);
        // With these separators '.' splits hours from minutes, so "1.30" is 1:30; '+' still splits
        // them too.
        QCOMPARE(parseDuration(QStringLiteral("1.30"), european), 90);
        QCOMPARE(parseDuration(QStringLiteral("1+30"), european), 90);
    }

    // Whatever is shown can be typed back: the minutes form gives back the minutes, the
    // tenths form the rounded minutes, under every scheme.
    void formatThenParse()
    {
        for (RoundingScheme s : AllSchemes) {
            for (int m = -6000; m <= 6000; ++m) {
                // The blank form of zero is an empty string, which parses back to 0, so the check
                // holds at zero as well.
                const int inMinutes = parseDuration(formatDuration(m, etfMinutes, s));
                const int inTenths = parseDuration(formatDuration(m, etfTenths, s));
                const int blank = parseDuration(formatDuration(m, etfMinutes, s, ZeroDisplay::AsBlank));
                if (inMinutes != m || blank != m || inTenths != roundedMinutes(m, s))
                    QFAIL(qPrintable(QStringLiteral("scheme %1, %2 minutes").arg(int(s)).arg(m)));
            }
        }
    }

    void entryCharacters()
    {
        // By default only digits, parentheses, '.' and ':' are entry characters. '+' and '-' are
        // refused here even though the parser reads them.
        for (QChar c : QStringLiteral("0123456789().:"))
            QVERIFY(isDurationEntryCharacter(c));
        for (QChar c : QStringLiteral("a+- ,"))
            QVERIFY(!isDurationEntryCharacter(c));
        // Once ',' is the decimal separator it becomes an entry character.
        QVERIFY(isDurationEntryCharacter(QLatin1Char(','), {QLatin1Char(','), QLatin1Char(':')}));
    }

    void editMask_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<ETimeFormat>("form");
        QTest::addColumn<QString>("mask");
        // Each digit is a '#' and the width counts the separator. A form's narrowest mask is "#.#"
        // (3) or "#:##" (4), and extra width goes to the hour digits.
        QTest::newRow("tenths, own width") << 3 << etfTenths << QStringLiteral("#.#");
        QTest::newRow("minutes, own width") << 4 << etfMinutes << QStringLiteral("#:##");
        QTest::newRow("tenths padded") << 6 << etfTenths << QStringLiteral("####.#");
        QTest::newRow("minutes padded") << 7 << etfMinutes << QStringLiteral("####:##");
        // Widths below the form's own, including negative ones, give the narrowest mask.
        QTest::newRow("too narrow") << 2 << etfMinutes << QStringLiteral("#:##");
        QTest::newRow("negative width") << -5 << etfTenths << QStringLiteral("#.#");
    }

    void editMask()
    {
        QFETCH(int, width);
        QFETCH(ETimeFormat, form);
        QFETCH(QString, mask);
        QCOMPARE(durationEditMask(width, form), mask);
    }

    void spin_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<SpinDirection>("direction");
        QTest::addColumn<ETimeFormat>("form");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<SpinWrap>("wrap");
        QTest::addColumn<int>("result");
        const auto up = SpinDirection::Up;
        const auto down = SpinDirection::Down;
        const auto stop = SpinWrap::Stop;
        const auto wrap = SpinWrap::Wrap;
        // A tenth step moves to the next or previous multiple of 6: 90 goes to 96 up and 84 down,
        // while a minute step adds one.
        QTest::newRow("minute up") << 90 << up << etfMinutes << 0 << 600 << stop << 91;
        QTest::newRow("tenth up") << 90 << up << etfTenths << 0 << 600 << stop << 96;
        QTest::newRow("tenth down") << 90 << down << etfTenths << 0 << 600 << stop << 84;
        // 598 up by a tenth reaches 600, the upper limit, where Stop holds it; Wrap instead
        // returns to the lower limit, 0.
        QTest::newRow("stops at upper") << 598 << up << etfTenths << 0 << 600 << stop << 600;
        QTest::newRow("wraps past upper") << 598 << up << etfTenths << 0 << 600 << wrap << 0;
        QTest::newRow("on upper, wraps") << 600 << up << etfMinutes << 0 << 600 << wrap << 0;
        QTest::newRow("stops at lower") << 3 << down << etfTenths << 0 << 600 << stop << 0;
        // Wrapping down from the lower limit goes to the upper one.
        QTest::newRow("wraps past lower") << 0 << down << etfMinutes << 0 << 600 << wrap << 600;
        // Limits given upper first are still taken as the range 0 to 600.
        QTest::newRow("limits upside down") << 598 << up << etfTenths << 600 << 0 << stop << 600;
        // A step up from INT_MAX must stay at the limit without overflowing.
        QTest::newRow("no overflow at int max")
            << std::numeric_limits<int>::max() << up << etfTenths << 0 << std::numeric_limits<int>::max() << stop
            << std::numeric_limits<int>::max();
    }

    void spin()
    {
        QFETCH(int, minutes);
        QFETCH(SpinDirection, direction);
        QFETCH(ETimeFormat, form);
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(SpinWrap, wrap);
        QFETCH(int, result);
        QCOMPARE(spinDuration(minutes, direction, form, {lower, upper}, wrap), result);
    }

    void limits()
    {
        // Both limits are inclusive, and the order of the pair does not matter for either check.
        QVERIFY(isWithinLimits(60, {0, 60}));
        QVERIFY(!isWithinLimits(61, {0, 60}));
        QVERIFY(isWithinLimits(30, {60, 0}));
        QCOMPARE(clampToLimits(-5, {0, 60}), 0);
        QCOMPARE(clampToLimits(75, {60, 0}), 60);
    }
};

// This runs the slots under a QCoreApplication; the .moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestElapsed)
#include "test_elapsed.moc"
