// The periods of the pilot status and the walks over a pilot's newest rows.
#include "core/options/ProgramOptions.h"
#include "pilots/currency/CurrencyWindows.h"

#include <QTest>

// Registering these types as metatypes lets QTest data columns carry them through addColumn and
// QFETCH.
Q_DECLARE_METATYPE(twq::calc::Moment)
Q_DECLARE_METATYPE(std::vector<twq::pilots::currency::LogRow>)
Q_DECLARE_METATYPE(std::vector<twq::pilots::currency::ShiftRow>)
Q_DECLARE_METATYPE(twq::pilots::currency::LimitFigure)

using namespace Qt::Literals::StringLiterals;
using twq::calc::Moment;
using namespace twq::pilots::currency;

namespace {

// The hour, minute and second default to zero, so at(2025, 1, 10) is 10 January at 00:00.
Moment at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return Moment::fromDateTime(QDate(y, m, d), QTime(h, min, s));
}

// The window of that name: block windows by their field names, the others by their role.
Window windowNamed(const CurrencyWindows &w, const QString &name)
{
    // Block windows are matched first by the names blockWindowName gives each index; only names
    // that match none of them fall through to the role names below.
    for (int i = 0; i < BlockWindowCount; ++i) {
        if (blockWindowName(BlockWindow(i)) == name)
            return w.block[i];
    }
    if (name == u"TL"_s)
        return w.takeOffLanding;
    if (name == u"INS"_s)
        return w.instrument;
    if (name == u"ALTBLOCK"_s)
        return w.altBlock;
    if (name == u"ALTTL"_s)
        return w.altTakeOffLanding;
    if (name == u"24H"_s)
        return w.hours24;
    // qFatal ends the whole run on an unknown name, so a misspelt data row fails loudly instead of
    // comparing against some default window.
    qFatal("no window %s", qPrintable(name));
}

}  // namespace

// Tests the free functions of the currency windows directly: plain dates, moments and row vectors
// go in, and no database or module is involved.
class TestCurrencyWindows : public QObject
{
    Q_OBJECT

private slots:
    void windows_data();
    void windows();
    void switchedOff_data();
    void switchedOff();
    void backwardStart_data();
    void backwardStart();
    void overlap_data();
    void overlap();
    void block24h_data();
    void block24h();
    void restPeriods_data();
    void restPeriods();
    void limitTimes_data();
    void limitTimes();
    void reason_data();
    void reason();
    void commercial_data();
    void commercial();
};

// Each row gives a basis date, a window name and the exact start and end expected. Most windows
// end at 23:59:59 of the basis day, but the 24-hour one ends at the basis day's 00:00. In the
// 7-day row, 6 to 12 January counts seven days including the basis day. In the 365-day row, 3
// March 2023 to 1 March 2024 is 365 days because 29 February 2024 lies inside. For 15 February, 90
// days back is 17 November and six calendar months back starts on 1 August.
void TestCurrencyWindows::windows_data()
{
    QTest::addColumn<QDate>("basis");
    QTest::addColumn<QString>("window");
    QTest::addColumn<Moment>("start");
    QTest::addColumn<Moment>("end");

    const QDate feb15(2025, 2, 15);
    const Moment feb15End = at(2025, 2, 15, 23, 59, 59);
    QTest::newRow("previous quarter on 15 Feb") << feb15 << u"BLQ"_s << at(2024, 10, 1) << at(2024, 12, 31, 23, 59, 59);
    QTest::newRow("two quarters end on the basis day") << feb15 << u"B2Q"_s << at(2024, 10, 1) << feb15End;
    QTest::newRow("current quarter to date") << feb15 << u"BCQ"_s << at(2025, 1, 1) << feb15End;
    QTest::newRow("month to date") << feb15 << u"BM"_s << at(2025, 2, 1) << feb15End;
    QTest::newRow("year to date") << feb15 << u"BYR"_s << at(2025, 1, 1) << feb15End;
    QTest::newRow("7 days include the basis day")
        << QDate(2025, 1, 12) << u"B7D"_s << at(2025, 1, 6) << at(2025, 1, 12, 23, 59, 59);
    QTest::newRow("365 days over a leap day")
        << QDate(2024, 3, 1) << u"B365D"_s << at(2023, 3, 3) << at(2024, 3, 1, 23, 59, 59);
    QTest::newRow("previous quarter mid-year")
        << QDate(2025, 8, 31) << u"BLQ"_s << at(2025, 4, 1) << at(2025, 6, 30, 23, 59, 59);
    QTest::newRow("take-offs: 90 days back") << feb15 << u"TL"_s << at(2024, 11, 17) << feb15End;
    QTest::newRow("instrument: six calendar months") << feb15 << u"INS"_s << at(2024, 8, 1) << feb15End;
    QTest::newRow("alternative block: 90 days") << feb15 << u"ALTBLOCK"_s << at(2024, 11, 17) << feb15End;
    QTest::newRow("alternative take-offs: 6 months") << feb15 << u"ALTTL"_s << at(2024, 8, 1) << feb15End;
    QTest::newRow("24 hours before the basis day") << feb15 << u"24H"_s << at(2025, 2, 14) << at(2025, 2, 15);
}

void TestCurrencyWindows::windows()
{
    QFETCH(QDate, basis);
    QFETCH(QString, window);
    QFETCH(Moment, start);
    QFETCH(Moment, end);
    // Empty options give every window its default limit, so none of them may be switched off here.
    const Window w = windowNamed(computeWindows(basis, {}), window);
    QVERIFY(!w.switchedOff);
    // Both sides are compared through toDateTime, so a failure prints readable moments.
    QCOMPARE(w.start.toDateTime(), start.toDateTime());
    QCOMPARE(w.end.toDateTime(), end.toDateTime());
}

// A limit of zero or below switches its window off.
void TestCurrencyWindows::switchedOff_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<double>("limit");

    QTest::newRow("MaxM 0 empties the month") << u"BM"_s << 0.0;
    QTest::newRow("negative Max7D") << u"B7D"_s << -5.0;
    QTest::newRow("Max2Q 0") << u"B2Q"_s << 0.0;
}

void TestCurrencyWindows::switchedOff()
{
    QFETCH(QString, window);
    QFETCH(double, limit);
    twq::core::options::ProgramOptions o;
    // Only the option named by the row changes; the other limits keep their ProgramOptions
    // defaults, so exactly one window goes off.
    o.maxM = window == u"BM"_s ? limit : o.maxM;
    o.max7D = window == u"B7D"_s ? limit : o.max7D;
    o.max2Q = window == u"B2Q"_s ? limit : o.max2Q;
    const CurrencyWindows all = computeWindows(QDate(2025, 2, 15), o);
    const Window w = windowNamed(all, window);
    QVERIFY(w.switchedOff);
    QVERIFY(w.isEmpty());
    // A switched-off window collapses to the single moment basisEnd, and contains() excludes even
    // that moment, so no entry can fall inside it.
    QCOMPARE(w.start, all.basisEnd);
    QCOMPARE(w.end, all.basisEnd);
    QVERIFY(!w.contains(all.basisEnd));
    // The previous quarter has no limit of its own and stays on.
    QVERIFY(!all.of(BlockWindow::BLQ).isEmpty());
}

// All rows count back from 15 February 2025. The unit letter is matched without regard to case. M
// lands on the first day of the month and Y on the same day one year back less one day. A count of
// 0 or an unknown unit gives an invalid QDate.
void TestCurrencyWindows::backwardStart_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("start");

    QTest::newRow("D 90") << u"D"_s << 90 << QDate(2024, 11, 17);
    QTest::newRow("d 1, lower case") << u"d"_s << 1 << QDate(2025, 2, 14);
    QTest::newRow("M 6: first day of the month") << u"M"_s << 6 << QDate(2024, 8, 1);
    QTest::newRow("Y 1: same day less one") << u"Y"_s << 1 << QDate(2024, 2, 14);
    QTest::newRow("count 0") << u"D"_s << 0 << QDate();
    QTest::newRow("unknown unit") << u"W"_s << 3 << QDate();
}

void TestCurrencyWindows::backwardStart()
{
    QFETCH(QString, unit);
    QFETCH(int, count);
    QFETCH(QDate, start);
    QCOMPARE(twq::pilots::currency::backwardStart(unit, count, QDate(2025, 2, 15)), start);
}

// Expected minutes of the leg that lie inside the window. A leg that only touches an edge gives 0.
// A leg crossing the start counts from the start: 9 Jan 23:00 to 10 Jan 01:15 gives 75. A leg
// covering the window gives the full 1440. Partial minutes are dropped: 08:00:30 to 08:02:29 is 1
// minute 59 seconds, which gives 1.
void TestCurrencyWindows::overlap_data()
{
    QTest::addColumn<Moment>("out");
    QTest::addColumn<Moment>("in");
    QTest::addColumn<int>("minutes");

    // Against [10 Jan 00:00, 11 Jan 00:00].
    QTest::newRow("inside") << at(2025, 1, 10, 8) << at(2025, 1, 10, 9, 30) << 90;
    QTest::newRow("crosses the start") << at(2025, 1, 9, 23) << at(2025, 1, 10, 1, 15) << 75;
    QTest::newRow("crosses the end") << at(2025, 1, 10, 23, 20) << at(2025, 1, 11, 2) << 40;
    QTest::newRow("covers the window") << at(2025, 1, 9, 12) << at(2025, 1, 11, 12) << 1440;
    QTest::newRow("arrives at the start") << at(2025, 1, 9, 22) << at(2025, 1, 10) << 0;
    QTest::newRow("leaves at the end") << at(2025, 1, 11) << at(2025, 1, 11, 1) << 0;
    QTest::newRow("seconds are cut") << at(2025, 1, 10, 8, 0, 30) << at(2025, 1, 10, 8, 2, 29) << 1;
}

void TestCurrencyWindows::overlap()
{
    QFETCH(Moment, out);
    QFETCH(Moment, in);
    QFETCH(int, minutes);
    QCOMPARE(overlapMinutes(out, in, at(2025, 1, 10), at(2025, 1, 11)), minutes);
}

// Rows are listed newest first, in the order the walk reads them; the third field marks commercial
// time. In the crossing row, 23:00 to 24:00 on 11 Jan gives 60 and 00:00 to 00:45 gives 45. In the
// last row, only the first entry's 60 minutes count: the entry out at 10 Jan 00:00 and the one
// after it add nothing, although both overlap the window.
void TestCurrencyWindows::block24h_data()
{
    QTest::addColumn<std::vector<LogRow>>("rows");
    QTest::addColumn<int>("minutes");

    // Basis 12 Jan: the window is 11 Jan 00:00 to 12 Jan 00:00; the walk stops at 10 Jan 00:00.
    QTest::newRow("none") << std::vector<LogRow>{} << 0;
    QTest::newRow("one inside") << std::vector<LogRow>{{at(2025, 1, 11, 9), at(2025, 1, 11, 11), true}} << 120;
    QTest::newRow("crossing both edges") << std::vector<LogRow>{{at(2025, 1, 11, 23), at(2025, 1, 12, 1), true},
                                                                {at(2025, 1, 10, 23), at(2025, 1, 11, 0, 45), true}}
                                         << 60 + 45;
    QTest::newRow("non-commercial left out") << std::vector<LogRow>{{at(2025, 1, 11, 9), at(2025, 1, 11, 11), false},
                                                                    {at(2025, 1, 11, 6), at(2025, 1, 11, 7), true}}
                                             << 60;
    QTest::newRow("the walk stops at the basis - 2 days")
        << std::vector<LogRow>{{at(2025, 1, 11, 9), at(2025, 1, 11, 10), true},
                               {at(2025, 1, 10, 0), at(2025, 1, 11, 3), true},
                               {at(2025, 1, 10, 12), at(2025, 1, 11, 2), true}}
        << 60;
}

void TestCurrencyWindows::block24h()
{
    QFETCH(std::vector<LogRow>, rows);
    QFETCH(int, minutes);
    QCOMPARE(block24hMinutes(rows, QDate(2025, 1, 12)), minutes);
}

// Counts whole 24-hour rest periods in the gaps between shifts, flooring each gap. With no shifts,
// the span is 9 days 23:59:59, which gives 9. With overlapping shifts, 1 Jan 00:00 to 2 Jan 00:00
// gives 1 and 4 Jan 00:00 to the end gives 6; the overlap itself adds nothing. The 47-hour gap
// runs from 1 Jan 00:00 to 2 Jan 23:00 and floors to 1, and a shift that reaches the period end
// leaves nothing after it.
void TestCurrencyWindows::restPeriods_data()
{
    QTest::addColumn<std::vector<ShiftRow>>("shifts");
    QTest::addColumn<int>("count");

    // The period is 1 Jan 00:00 to 10 Jan 23:59:59.
    QTest::newRow("no shifts: whole days to the end") << std::vector<ShiftRow>{} << 9;
    QTest::newRow("a shift in the middle")
        << std::vector<ShiftRow>{{at(2025, 1, 3, 8), at(2025, 1, 3, 18)}}  // 2 days 8 h before, 7 days 6 h after
        << 2 + 7;
    QTest::newRow("a shift across the period start moves the cursor")
        << std::vector<ShiftRow>{{at(2024, 12, 31, 20), at(2025, 1, 1, 6)}, {at(2025, 1, 5, 6), at(2025, 1, 5, 16)}}
        << 4 + 5;
    QTest::newRow("a shift across the period end")
        << std::vector<ShiftRow>{{at(2025, 1, 8, 12), at(2025, 1, 11, 4)}}  // 7 days 12 h before it
        << 7;
    QTest::newRow("shifts before the period are passed")
        << std::vector<ShiftRow>{{at(2024, 12, 20, 8), at(2024, 12, 20, 18)}} << 9;
    QTest::newRow("overlapping shifts") << std::vector<ShiftRow>{{at(2025, 1, 2, 0), at(2025, 1, 2, 12)},
                                                                 {at(2025, 1, 2, 10), at(2025, 1, 4, 0)}}
                                        << 1 + 6;
    QTest::newRow("a gap of 47 hours is one period")
        << std::vector<ShiftRow>{{at(2025, 1, 2, 23), at(2025, 1, 10, 23, 59, 59)}} << 1;
}

void TestCurrencyWindows::restPeriods()
{
    QFETCH(std::vector<ShiftRow>, shifts);
    QFETCH(int, count);
    // Every row uses the same period and the DecimalB rounding scheme, so the rows differ only in
    // their shifts.
    QCOMPARE(twq::pilots::currency::restPeriods(shifts, at(2025, 1, 1), at(2025, 1, 10, 23, 59, 59),
                                                twq::calc::RoundingScheme::DecimalB),
             count);
}

// Rows are newest first, with a limit of 600 minutes. The expected moments fit this rule:
// limitedAfter is the out time of the last counted entry, plus 24 hours, less what is left of the
// limit, and unrestrictedAfter follows 14 hours later, which is 24 hours less the 10-hour limit.
// For two hours flown from 12 Jan 08:00, 8 hours are left, so 08:00 + 16 h gives 13 Jan 00:00. In
// the limit-reached row, 6 h + 4 h fills the limit at the entry out at 06:00, so 06:00 + 24 h
// gives 13 Jan 06:00; the third entry is never read.
void TestCurrencyWindows::limitTimes_data()
{
    QTest::addColumn<std::vector<LogRow>>("rows");
    QTest::addColumn<int>("limitMinutes");
    QTest::addColumn<Moment>("limitedAfter");
    QTest::addColumn<Moment>("unrestrictedAfter");

    // Basis end 12 Jan 23:59:59.
    QTest::newRow("no entries: basis end - 1 day")
        << std::vector<LogRow>{} << 600 << at(2025, 1, 11, 23, 59, 59) << at(2025, 1, 11, 23, 59, 59);
    QTest::newRow("two hours of a ten-hour limit")
        << std::vector<LogRow>{{at(2025, 1, 12, 8), at(2025, 1, 12, 10), true}} << 600 << at(2025, 1, 13, 0)
        << at(2025, 1, 13, 14);
    QTest::newRow("the limit reached") << std::vector<LogRow>{{at(2025, 1, 12, 14), at(2025, 1, 12, 20), true},
                                                              {at(2025, 1, 12, 6), at(2025, 1, 12, 10), true},
                                                              {at(2025, 1, 12, 1), at(2025, 1, 12, 3), true}}
                                       << 600 << at(2025, 1, 13, 6) << at(2025, 1, 13, 20);
    QTest::newRow("an entry before the 24 hours ends the walk")
        << std::vector<LogRow>{{at(2025, 1, 12, 8), at(2025, 1, 12, 10), true},
                               {at(2025, 1, 11, 2), at(2025, 1, 11, 9), true}}
        << 600 << at(2025, 1, 13, 0) << at(2025, 1, 13, 14);
    // Here 2 h + 4 h leaves 4 h of the limit, so 11 Jan 08:00 + 20 h gives 12 Jan 04:00; the older
    // entry counts all of its four hours.
    QTest::newRow("an entry across the 24-hour start counts from it")
        << std::vector<LogRow>{{at(2025, 1, 12, 8), at(2025, 1, 12, 10), true},
                               {at(2025, 1, 11, 8), at(2025, 1, 11, 12), true}}
        << 600 << at(2025, 1, 12, 4) << at(2025, 1, 12, 18);
    QTest::newRow("non-commercial skipped") << std::vector<LogRow>{{at(2025, 1, 12, 8), at(2025, 1, 12, 10), false},
                                                                   {at(2025, 1, 12, 4), at(2025, 1, 12, 6), true}}
                                            << 600 << at(2025, 1, 12, 20) << at(2025, 1, 13, 10);
}

void TestCurrencyWindows::limitTimes()
{
    QFETCH(std::vector<LogRow>, rows);
    QFETCH(int, limitMinutes);
    QFETCH(Moment, limitedAfter);
    QFETCH(Moment, unrestrictedAfter);
    // The basis end is 12 January 23:59:59, so the empty case lands one day earlier, at 11 January
    // 23:59:59.
    const BlockLimitTimes t = blockLimitTimes(rows, limitMinutes, at(2025, 1, 12, 23, 59, 59));
    QCOMPARE(t.limitedAfter.toDateTime(), limitedAfter.toDateTime());
    QCOMPARE(t.unrestrictedAfter.toDateTime(), unrestrictedAfter.toDateTime());
}

// The B24H text shows times, the others show only dates, and a limit of 0 prints "no limit"
// instead of the figure of the limit; ranges are joined by an en dash.
void TestCurrencyWindows::reason_data()
{
    QTest::addColumn<LimitFigure>("figure");
    QTest::addColumn<QString>("text");

    // Windows built on empty options for a 12 January basis give the ranges the expected texts
    // quote.
    const CurrencyWindows w = computeWindows(QDate(2025, 1, 12), {});
    QTest::newRow("seven days") << LimitFigure{u"B7D"_s, 31.2, 30.0, w.of(BlockWindow::B7D)}
                                << u"B7D 31.2 of 30.0 h, 06 Jan\u201312 Jan"_s;
    QTest::newRow("24 hours show their times")
        << LimitFigure{u"B24H"_s, 9, 10, w.hours24} << u"B24H 9.0 of 10.0 h, 11 Jan 00:00\u201312 Jan 00:00"_s;
    QTest::newRow("no limit") << LimitFigure{u"BLQ"_s, 250, 0, w.of(BlockWindow::BLQ)} << u"BLQ 250.0 h, no limit"_s;
}

void TestCurrencyWindows::reason()
{
    QFETCH(LimitFigure, figure);
    QFETCH(QString, text);
    QCOMPARE(formatLimitReason(figure), text);
}

// An empty kind counts as commercial; "NCT" does not, and neither does " 91n", with its leading
// blank and lower case.
void TestCurrencyWindows::commercial_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("commercial");
    QTest::newRow("135") << u"135"_s << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("NCT") << u"NCT"_s << false;
    QTest::newRow("91n with blanks") << u" 91n"_s << false;
}

void TestCurrencyWindows::commercial()
{
    QFETCH(QString, kind);
    QFETCH(bool, commercial);
    QCOMPARE(isCommercialTime(kind), commercial);
}

// No application object is created, since these tests call only plain functions.
QTEST_APPLESS_MAIN(TestCurrencyWindows)
#include "test_currencywindows.moc"
