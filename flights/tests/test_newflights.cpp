// The launch rules: route to legs, crew refusals, next number, airport look-up, recent block
// time, and writing the flight with its legs.
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "core/options/ProgramOptions.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "flights/CrewCandidates.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "flights/NewFlights.h"
#include "testsupport/module/ModuleFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace twq::flights;
namespace db = twq::dbmanage;
using twq::calc::DueLevel;
// Registers DueLevel with Qt's meta-type system so that QTest::addColumn<DueLevel> and QFETCH can
// carry it as a data-driven column in crewCandidates.
Q_DECLARE_METATYPE(twq::calc::DueLevel)

class TestNewFlights : public QObject
{
    Q_OBJECT

private slots:
    void legsFromRoute_data();
    void legsFromRoute();
    void routeChangeRebuildsLegs();
    void crewRefusedBeyondRequiredCrew_data();
    void crewRefusedBeyondRequiredCrew();
    void crewColumns_data();
    void crewColumns();
    void duplicateLeg();
    void pageRules();
    void nextNumber_data();
    void nextNumber();
    void recentBlock_data();
    void recentBlockSwitchedOff_data();
    void recentBlockSwitchedOff();
    void blockTotalLevel_data();
    void blockTotalLevel();
    void blockTotalsInPanelOrder();
    void recentBlock();

    void crewCandidates_data();
    void crewCandidates();
    void crewListByRating();

    void createFlight();
    void takenNumberAndNextFromTable();
    void createFlightRolledBackWhole();

private:
    void openModule();
    // Builds the aircraft that most tests fly. The number A1 and registration N123TQ match the
    // Aircraft row that openModule inserts, and legsFromRoute checks that each leg inherits acftNo
    // and hobbsCurrent from it.
    LaunchAircraft aircraft(int crew = 2) const
    {
        LaunchAircraft a;
        a.acftNo = u"A1"_s;
        a.acftId = u"N123TQ"_s;
        a.requiredCrew = crew;
        a.hobbsCurrent = 1234.5;
        return a;
    }

    // Created fresh by each call to openModule, so only the data-folder tests use it. The rule
    // objects below are built from its data module and options.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    std::unique_ptr<LegTimeRules> m_legTimes;
    // Constructed with the leg-time rules above. Being declared after them, it is destroyed before
    // them.
    std::unique_ptr<FlightLogRules> m_rules;
    // Filled by the fixture's error callback set in openModule, so failures from NewFltLog can be
    // printed or asserted on.
    QStringList m_errors;
};

void TestNewFlights::legsFromRoute_data()
{
    QTest::addColumn<QStringList>("route");
    // Each expected leg is written as its from and to airports joined by a hyphen, matching how
    // the test builds the got list.
    QTest::addColumn<QStringList>("legs");  // "FROM-TO"
    QTest::newRow("none") << QStringList() << QStringList();
    // A single airport has no destination, so it yields no legs, the same as an empty route.
    QTest::newRow("one airport") << QStringList{u"KBOS"_s} << QStringList();
    QTest::newRow("two") << QStringList{u"KBOS"_s, u"KJFK"_s} << QStringList{u"KBOS-KJFK"_s};
    QTest::newRow("out and back") << QStringList{u"KBOS"_s, u"KJFK"_s, u"KBOS"_s}
                                  << QStringList{u"KBOS-KJFK"_s, u"KJFK-KBOS"_s};
    // N airports give N-1 consecutive legs; each leg's to becomes the next leg's from.
    QTest::newRow("four") << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s} << QStringList{u"A-B"_s, u"B-C"_s, u"C-D"_s};
}

void TestNewFlights::legsFromRoute()
{
    QFETCH(QStringList, route);
    QFETCH(QStringList, legs);
    NewFlightPlan plan;
    plan.setAircraft(aircraft());
    plan.setRoute(route);
    plan.PrepareLegs();
    QStringList got;
    for (int i = 0; i < plan.legs().size(); ++i) {
        const NewLeg &l = plan.legs().at(i);
        // Legs are numbered from 1 in route order, while plan.legs() is indexed from 0.
        QCOMPARE(l.leg, i + 1);
        QCOMPARE(l.acftNo, u"A1"_s);
        QCOMPARE(l.hobbsCurrent, 1234.5);
        got << l.from + u"-"_s + l.to;
    }
    QCOMPARE(got, legs);
}

void TestNewFlights::routeChangeRebuildsLegs()
{
    NewFlightPlan plan;
    plan.setAircraft(aircraft());
    for (const QString &id : {u"KBOS"_s, u"KJFK"_s, u"KPHL"_s})
        plan.appendAirport(id);
    // PrepareLegs returns true when it rebuilt the legs, which the first call after setting a
    // route always does here.
    QVERIFY(plan.PrepareLegs());
    QVERIFY(plan.AssignCrew(1, cpCaptain, u"P1"_s));
    // Back and forth without a change keeps the crew.
    QVERIFY(!plan.PrepareLegs());
    QCOMPARE(plan.legs().at(1).crew[cpCaptain], u"P1"_s);
    // Removing an airport rebuilds the legs and drops the crew.
    plan.removeAirports({1});
    QVERIFY(plan.PrepareLegs());
    QCOMPARE(plan.legs().size(), 1);
    QCOMPARE(plan.legs().at(0).from, u"KBOS"_s);
    QCOMPARE(plan.legs().at(0).to, u"KPHL"_s);
    QVERIFY(plan.legs().at(0).crew[cpCaptain].isEmpty());
    // Clearing an empty route is no change.
    plan.clearRoute();
    QVERIFY(plan.PrepareLegs());
    QVERIFY(plan.legs().isEmpty());
    plan.clearRoute();
    QVERIFY(!plan.PrepareLegs());
}

void TestNewFlights::crewRefusedBeyondRequiredCrew_data()
{
    QTest::addColumn<int>("requiredCrew");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("accepted");
    for (int crew : {1, 2, 3, 6})
        for (int p = 0; p < CrewPositionCount; ++p)
            QTest::addRow("crew %d, Ctrl+%d", crew, p + 1) << crew << p << (p < crew);
}

void TestNewFlights::crewRefusedBeyondRequiredCrew()
{
    QFETCH(int, requiredCrew);
    QFETCH(int, position);
    QFETCH(bool, accepted);
    NewFlightPlan plan;
    plan.setAircraft(aircraft(requiredCrew));
    plan.setRoute({u"A"_s, u"B"_s});
    plan.PrepareLegs();
    QCOMPARE(plan.AssignCrew(0, position, u"P9"_s), accepted);
    // A refused assignment must leave the position empty rather than store the pilot anyway.
    QCOMPARE(plan.legs().at(0).crew[position], accepted ? u"P9"_s : QString());
    // No leg there: refused whatever the position.
    QVERIFY(!plan.AssignCrew(1, position, u"P9"_s));
    QVERIFY(!plan.AssignCrew(-1, position, u"P9"_s));
}

void TestNewFlights::crewColumns_data()
{
    QTest::addColumn<int>("requiredCrew");
    QTest::addColumn<QList<bool>>("visible");
    // Columns are visible for exactly the first requiredCrew positions. With 4 crew, positions 0
    // to 3 show and the last two hide.
    QTest::newRow("1") << 1 << QList<bool>{true, false, false, false, false, false};
    QTest::newRow("2") << 2 << QList<bool>{true, true, false, false, false, false};
    QTest::newRow("4") << 4 << QList<bool>{true, true, true, true, false, false};
}

void TestNewFlights::crewColumns()
{
    QFETCH(int, requiredCrew);
    QFETCH(QList<bool>, visible);
    NewFlightPlan plan;
    plan.setAircraft(aircraft(requiredCrew));
    for (int p = 0; p < CrewPositionCount; ++p)
        QCOMPARE(plan.crewColumnVisible(p), visible.at(p));
}

void TestNewFlights::duplicateLeg()
{
    NewFlightPlan plan;
    plan.setAircraft(aircraft(3));
    // Four airports give three legs, indexes 0 to 2. Index 3 is therefore out of range for the
    // second DuplicateLeg call.
    plan.setRoute({u"A"_s, u"B"_s, u"C"_s, u"A"_s});
    plan.PrepareLegs();
    QVERIFY(plan.AssignCrew(1, cpCaptain, u"CAP"_s));
    QVERIFY(plan.AssignCrew(1, cpACM1, u"CM1"_s));
    QVERIFY(plan.AssignCrew(0, cpFirstOfficer, u"OLD"_s));
    // DuplicateLeg copies the whole crew of leg 1 onto every leg. Leg 0's first officer OLD is
    // overwritten with leg 1's empty first officer rather than kept.
    QVERIFY(plan.DuplicateLeg(1));
    for (const NewLeg &l : plan.legs()) {
        QCOMPARE(l.crew[cpCaptain], u"CAP"_s);
        QVERIFY(l.crew[cpFirstOfficer].isEmpty());
        QCOMPARE(l.crew[cpACM1], u"CM1"_s);
    }
    QVERIFY(!plan.DuplicateLeg(3));
    // A smaller aircraft chosen afterwards drops the positions it does not carry.
    plan.setAircraft(aircraft(1));
    QVERIFY(plan.legs().at(0).crew[cpACM1].isEmpty());
    QCOMPARE(plan.legs().at(0).crew[cpCaptain], u"CAP"_s);
}

void TestNewFlights::pageRules()
{
    NewFlightPlan plan;
    // The aircraft page cannot be left until an aircraft is set.
    QVERIFY(!plan.CanProceed(NewFlightPlan::pgAircraft));
    plan.setAircraft(aircraft());
    QVERIFY(plan.CanProceed(NewFlightPlan::pgAircraft));
    plan.appendAirport(u"KBOS"_s);
    QVERIFY(!plan.CanProceed(NewFlightPlan::pgAirports));
    // A whitespace-only entry does not count as an airport, so KBOS plus a blank still leaves
    // fewer than two airports.
    plan.appendAirport(u"  "_s);  // blank entries are not airports
    QVERIFY(!plan.CanProceed(NewFlightPlan::pgAirports));
    // KBOS twice counts as two airports, which is enough: an out-and-back to the same field is
    // allowed.
    plan.appendAirport(u"KBOS"_s);
    QVERIFY(plan.CanProceed(NewFlightPlan::pgAirports));
    // The crew page is passable with no crew assigned at all.
    QVERIFY(plan.CanProceed(NewFlightPlan::pgCrew));
    QVERIFY(!plan.CanProceed(NewFlightPlan::pgFlightNo));
    plan.flightNo = u"   "_s;
    QVERIFY(!plan.CanProceed(NewFlightPlan::pgFlightNo));
    // The flight number is judged after trimming, so spaces alone fail while " 77 " passes.
    plan.flightNo = u" 77 "_s;
    QVERIFY(plan.CanProceed(NewFlightPlan::pgFlightNo));
    plan.depDate = QDate(2026, 3, 4);
    plan.PrepareLegs();
    // StampLegs copies the plan's flight number (trimmed, as the 77 shows) and departure date onto
    // every prepared leg. It is called after PrepareLegs so that the legs exist.
    plan.StampLegs();
    QCOMPARE(plan.legs().at(0).flightNo, u"77"_s);
    QCOMPARE(plan.legs().at(0).depDate, QDate(2026, 3, 4));
}

void TestNewFlights::nextNumber_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("next");
    QTest::newRow("no flights") << QStringList() << u"1"_s;
    // Numbers compare as numbers: by text order 9 would beat 10, giving 10. Taking the numeric
    // maximum 10 gives 11.
    QTest::newRow("9 and 10: numeric, not text order") << QStringList{u"9"_s, u"10"_s} << u"11"_s;
    QTest::newRow("999 and 1000") << QStringList{u"1000"_s, u"999"_s} << u"1001"_s;
    QTest::newRow("1040") << QStringList{u"1040"_s} << u"1041"_s;
    // Non-numeric numbers are skipped; when none is numeric the sequence starts at 1.
    QTest::newRow("only non-numeric") << QStringList{u"CHARTER"_s} << u"1"_s;
    QTest::newRow("mixed") << QStringList{u"12"_s, u"X9"_s} << u"13"_s;
    // 12.5 gives 13, so a numeric value with a fraction still counts and its fraction is dropped.
    QTest::newRow("fraction dropped") << QStringList{u"12.5"_s} << u"13"_s;
    QTest::newRow("blanks around") << QStringList{u" 41 "_s} << u"42"_s;
}

void TestNewFlights::nextNumber()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, next);
    QCOMPARE(NextFlightNumber(numbers), next);
}

void TestNewFlights::recentBlock_data()
{
    // Each row gives the 7-day, month and year figures used; the test copies the month figure into
    // both quarter figures.
    QTest::addColumn<double>("b7d");
    QTest::addColumn<double>("bm");
    QTest::addColumn<double>("byr");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<double>("warnBelow");
    QTest::addColumn<QString>("period");
    QTest::addColumn<int>("level");
    // Default limits: 34 in 7 days, 120 a month, 500 a quarter, 800 two quarters, 1200 a year.
    QTest::newRow("30 h in 7 days: yellow")
        << 30.0 << 30.0 << 30.0 << 4.0 << 6.8 << u"7D"_s << int(RecentBlock::Warning);
    QTest::newRow("nothing flown") << 0.0 << 0.0 << 0.0 << 34.0 << 6.8 << u"7D"_s << int(RecentBlock::Normal);
    QTest::newRow("limit reached: red") << 34.0 << 34.0 << 34.0 << 0.0 << 6.8 << u"7D"_s << int(RecentBlock::Exhausted);
    // The month leaves 120 - 110 = 10 h, less than the 7-day period's 34 h, so it is chosen. Its
    // warning line is 20 % of 120, which is 24 h.
    QTest::newRow("month is tighter") << 0.0 << 110.0 << 110.0 << 10.0 << 24.0 << u"M"_s << int(RecentBlock::Warning);
    // 7 days leaves 34 - 0 = 34 h and the month leaves 120 - 86 = 34 h. On equal remaining hours
    // the period checked first, 7D, is reported.
    QTest::newRow("tie: the first period wins")
        << 0.0 << 86.0 << 86.0 << 34.0 << 6.8 << u"7D"_s << int(RecentBlock::Normal);
    // Remaining can go negative: 1200 - 1210 = -10 h, which counts as Exhausted. The warning line
    // is 20 % of 1200 = 240 h.
    QTest::newRow("year exceeded") << 0.0 << 0.0 << 1210.0 << -10.0 << 240.0 << u"YR"_s << int(RecentBlock::Exhausted);
}

void TestNewFlights::recentBlock()
{
    QFETCH(double, b7d);
    QFETCH(double, bm);
    QFETCH(double, byr);
    QFETCH(double, remaining);
    QFETCH(double, warnBelow);
    QFETCH(QString, period);
    QFETCH(int, level);
    twq::core::options::ProgramOptions options;
    BlockUsed used;
    used.b7d = b7d;
    used.bm = bm;
    // The quarter figures get the month figure, so against their larger limits they never leave
    // less than the month does.
    used.bcq = bm;
    used.b2q = bm;
    used.byr = byr;
    // Compares the remaining hours for each period against its limit from options and returns the
    // tightest period with its warning line and level.
    const RecentBlock r = RecentBlockRemaining(used, options);
    QCOMPARE(r.remaining, remaining);
    QCOMPARE(r.warnBelow, warnBelow);
    QCOMPARE(r.period, period);
    QCOMPARE(int(r.level()), level);
}

void TestNewFlights::recentBlockSwitchedOff_data()
{
    QTest::addColumn<double>("max7d");
    QTest::addColumn<double>("maxM");
    QTest::addColumn<QString>("period");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<int>("level");
    // 40 h in the last 7 days, 40 h this month, nothing else flown.
    QTest::newRow("7 days on: exceeded") << 34.0 << 120.0 << u"7D"_s << -6.0 << int(RecentBlock::Exhausted);
    QTest::newRow("7 days off: the month decides") << 0.0 << 120.0 << u"M"_s << 80.0 << int(RecentBlock::Normal);
    // A negative limit counts as off like 0. The month then leaves 45 - 40 = 5 h, under its
    // warning line of 20 % of 45 = 9 h.
    QTest::newRow("negative limit is off too") << -1.0 << 45.0 << u"M"_s << 5.0 << int(RecentBlock::Warning);
    QTest::newRow("all off: nothing limits") << 0.0 << 0.0 << QString() << 0.0 << int(RecentBlock::Normal);
}

void TestNewFlights::recentBlockSwitchedOff()
{
    QFETCH(double, max7d);
    QFETCH(double, maxM);
    QFETCH(QString, period);
    QFETCH(double, remaining);
    QFETCH(int, level);
    twq::core::options::ProgramOptions options;
    options.max7D = max7d;
    options.maxM = maxM;
    // Switching off every remaining limit leaves no period at all: an empty period name, 0 h
    // remaining and level Normal.
    if (period.isEmpty())
        options.maxCQ = options.max2Q = options.maxYR = 0;
    BlockUsed used;
    used.b7d = 40;
    used.bm = 40;
    const RecentBlock r = RecentBlockRemaining(used, options);
    QCOMPARE(r.period, period);
    QCOMPARE(r.remaining, remaining);
    QCOMPARE(int(r.level()), level);
}

void TestNewFlights::blockTotalLevel_data()
{
    QTest::addColumn<double>("figure");
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("blockPct");
    QTest::addColumn<int>("level");
    // The warning starts at blockPct percent of the limit: 80 % of 34 is 27.2, so 27.1 is still
    // Normal.
    QTest::newRow("below the warning") << 27.1 << 34.0 << 80 << int(RecentBlock::Normal);
    QTest::newRow("at BlockPct percent") << 27.2 << 34.0 << 80 << int(RecentBlock::Warning);
    QTest::newRow("month at 80 %") << 96.0 << 120.0 << 80 << int(RecentBlock::Warning);
    QTest::newRow("month just below 80 %") << 95.9 << 120.0 << 80 << int(RecentBlock::Normal);
    QTest::newRow("just under the limit") << 33.9 << 34.0 << 80 << int(RecentBlock::Warning);
    // Reaching the limit exactly is Exhausted, not Warning.
    QTest::newRow("at the limit") << 34.0 << 34.0 << 80 << int(RecentBlock::Exhausted);
    QTest::newRow("above the limit") << 40.0 << 34.0 << 80 << int(RecentBlock::Exhausted);
    // A limit of 0 or below switches the check off, so any figure is Normal.
    QTest::newRow("limit 0: switched off") << 500.0 << 0.0 << 80 << int(RecentBlock::Normal);
    QTest::newRow("negative limit: switched off") << 5.0 << -1.0 << 80 << int(RecentBlock::Normal);
    // At 100 % the warning threshold equals the limit, so everything under it stays Normal.
    QTest::newRow("BlockPct 100: no warning") << 33.9 << 34.0 << 100 << int(RecentBlock::Normal);
    QTest::newRow("BlockPct 50") << 17.0 << 34.0 << 50 << int(RecentBlock::Warning);
}

void TestNewFlights::blockTotalLevel()
{
    QFETCH(double, figure);
    QFETCH(double, limit);
    QFETCH(int, blockPct);
    QFETCH(int, level);
    QCOMPARE(int(BlockTotalLevel(figure, limit, blockPct)), level);
}

// Each figure is measured against its own period's limit.
void TestNewFlights::blockTotalsInPanelOrder()
{
    twq::core::options::ProgramOptions options;
    // Switches the 90-day limit off. Its 900 h figure must then report limit 0 and level Normal.
    options.max90D = 0;
    BlockUsed used;
    used.b7d = 10;
    used.bm = 100;
    used.bcq = 100;
    used.b2q = 100;
    used.byr = 100;
    used.b30d = 100;
    used.b90d = 900;
    used.b365d = 1200;
    // One entry per block-time figure, in the order the panel lists them, each with its own limit
    // and level.
    const QList<BlockTotal> totals = BlockTotals(used, options);
    QStringList fields, captions;
    QList<int> levels;
    for (const BlockTotal &t : totals) {
        fields << t.field;
        captions << t.caption;
        levels << int(t.level);
    }
    QCOMPARE(fields, (QStringList{u"B7D"_s, u"BM"_s, u"BCQ"_s, u"B2Q"_s, u"BYR"_s, u"B30D"_s, u"B90D"_s, u"B365D"_s}));
    QCOMPARE(captions, (QStringList{u"7 Days"_s, u"Month"_s, u"Quarter"_s, u"2 Quarters"_s, u"Year"_s, u"30 Days"_s,
                                    u"90 Days"_s, u"365 Days"_s}));
    const int N = RecentBlock::Normal, W = RecentBlock::Warning, X = RecentBlock::Exhausted;
    // 10/34 is Normal and 100/120 is about 83 %, so Warning. 1200 in 365 days is Exhausted, and
    // the switched-off 90-day total stays Normal despite its 900 h.
    QCOMPARE(levels, (QList<int>{N, W, N, N, N, W, N, X}));
    QCOMPARE(totals.at(6).limit, 0.0);
    QCOMPARE(totals.at(6).figure, 900.0);
}

// --- with a data folder -------------------------------------------------------------------------

// The crew page's read model: the wizard's own examples (34 h in 7 days, BlockPct 80: warning
// below 6.8 h) and the day-off warning (default 2 h), judged without the window.
void TestNewFlights::crewCandidates_data()
{
    QTest::addColumn<double>("b7d");
    QTest::addColumn<QVariant>("hoursLeft");
    QTest::addColumn<DueLevel>("block");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<DueLevel>("dayOff");
    // 34 - 30 = 4 h left, under 6.8 h, so Warning, with a reason text quoting both figures. With
    // no day-off hours recorded, the day-off level stays Normal.
    QTest::newRow("30 h in 7 days") << 30.0 << QVariant() << DueLevel::Warning
                                    << u"4.0 h block time remaining (7D), warning below 6.8 h"_s << DueLevel::Normal;
    QTest::newRow("at the limit") << 34.0 << QVariant() << DueLevel::Due
                                  << u"0.0 h block time remaining (7D), warning below 6.8 h"_s << DueLevel::Normal;
    // 34 - 27.1 = 6.9 h left, just above the 6.8 h warning line, so Normal and no reason text.
    QTest::newRow("just above the warning") << 27.1 << QVariant(3) << DueLevel::Normal << QString() << DueLevel::Normal;
    // Exactly 2 h of day-off hours left already counts as Due at the default 2 h warning, as do
    // negative (overdue) hours.
    QTest::newRow("day off at the warning") << 0.0 << QVariant(2) << DueLevel::Normal << QString() << DueLevel::Due;
    QTest::newRow("day off overdue") << 0.0 << QVariant(-36) << DueLevel::Normal << QString() << DueLevel::Due;
}

void TestNewFlights::crewCandidates()
{
    QFETCH(double, b7d);
    QFETCH(QVariant, hoursLeft);
    QFETCH(DueLevel, block);
    QFETCH(QString, reason);
    QFETCH(DueLevel, dayOff);
    openModule();
    // The placeholders take the row's 7-day block, day-off hours and commercial medical date. An
    // invalid QVariant stores NULL day-off hours. The row is day current but not night current.
    m_fx->exec(u"INSERT INTO PilotStatus (Pilot_No, Last_Name, First_Name, Category, Class, Type, B7D, "
               u"DayOff_HrsRem, DayCurrent, NightCurrent, Med_Due_C) "
               u"VALUES ('P1', 'Smith', 'Jo', 'AIR', 'SEL', '(all)', ?, ?, 1, 0, ?)"_s,
               {b7d, hoursLeft, QDate(2030, 1, 31)});
    LaunchAircraft a = aircraft();
    a.category = u"AIR"_s;
    a.acftClass = u"SEL"_s;
    const QList<CrewCandidate> list
        = CrewCandidatesFor(m_fx->dm().adcOps, a, RatedOnly::Yes, m_fx->options().current(), nullptr);
    QCOMPARE(list.size(), 1);
    const CrewCandidate &p = list.first();
    // The display name is built the same way FlightLogRules::LastFI formats a last and first name.
    QCOMPARE(p.name, FlightLogRules::LastFI(u"Smith"_s, u"Jo"_s));
    using F = CrewCandidate::Figure;
    QCOMPARE(p.level(F::RecentBlock), block);
    // The name cell takes the recent-block level and reason, so a pilot short of block time stands
    // out in the list.
    QCOMPARE(p.level(F::Name), block);
    QCOMPARE(p.reason(F::RecentBlock), reason);
    QCOMPARE(p.reason(F::Name), reason);
    QCOMPARE(p.reason(F::DayOffHours), QString());
    QCOMPARE(p.level(F::DayOffHours), dayOff);
    // dayOffHoursRemaining holds a value only when the status row has day-off hours, so a NULL
    // column gives an empty optional.
    QCOMPARE(p.dayOffHoursRemaining.has_value(), hoursLeft.isValid());
    // Day current, not night current; no ATP medical date is due, a commercial one is not judged
    // without the currency module.
    QCOMPARE(p.level(F::DayCurrent), DueLevel::Normal);
    QCOMPARE(p.level(F::NightCurrent), DueLevel::Due);
    QCOMPARE(p.level(F::MedicalAtp), DueLevel::Due);
    QCOMPARE(p.level(F::MedicalCommercial), DueLevel::Normal);
}

// Rated only: an aircraft that requires a type rating lists the status rows of its type; else
// the category and class rows.
void TestNewFlights::crewListByRating()
{
    openModule();
    // P1 has both a class row (all) and a BE20 type row; P2 only has the class row. This lets the
    // two filters pick different rows.
    m_fx->exec(u"INSERT INTO PilotStatus (Pilot_No, Last_Name, First_Name, Category, Class, Type) VALUES "
               u"('P1', 'Able', 'A', 'AIR', 'MEL', '(all)'), ('P1', 'Able', 'A', 'AIR', 'MEL', 'BE20'), "
               u"('P2', 'Baker', 'B', 'AIR', 'MEL', '(all)')"_s);
    LaunchAircraft a = aircraft();
    a.category = u"AIR"_s;
    a.acftClass = u"MEL"_s;
    a.type = u"BE20"_s;
    a.ratingRequired = true;
    const auto keys = [&](RatedOnly rated) {
        QStringList out;
        for (const CrewCandidate &p :
             CrewCandidatesFor(m_fx->dm().adcOps, a, rated, m_fx->options().current(), nullptr))
            out << p.pilotNo + u"/"_s + p.type;
        return out;
    };
    // With a type rating required and RatedOnly::Yes, only P1's BE20 row qualifies.
    // crewListRating's caption names the type.
    QCOMPARE(keys(RatedOnly::Yes), QStringList{u"P1/BE20"_s});
    QCOMPARE(crewListRating(a, RatedOnly::Yes), u"Rating= BE20"_s);
    // Without the rated filter the category-and-class rows are listed for both pilots and the type
    // row is left out. The caption names category and class joined by a hyphen.
    QCOMPARE(keys(RatedOnly::No), (QStringList{u"P1/(all)"_s, u"P2/(all)"_s}));
    QCOMPARE(crewListRating(a, RatedOnly::No), u"Rating= AIR-MEL"_s);
}

void TestNewFlights::openModule()
{
    // Clears messages left by an earlier test, since m_errors outlives each fixture.
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // Routes the fixture's error reports into m_errors instead of a dialog, so tests can assert on
    // them or print them.
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // The rule objects take the new fixture's data module and options, so they are rebuilt each
    // time the fixture is replaced.
    m_legTimes = std::make_unique<LegTimeRules>(m_fx->dm(), m_fx->options());
    m_rules = std::make_unique<FlightLogRules>(m_fx->dm(), m_fx->options(), *m_legTimes);
    QVERIFY(m_fx->dm().OpenOpsTables());
    // MATOGW 12500 is the aircraft's gross-weight maximum that createFlight later expects on every
    // leg as TotGW_Max.
    m_fx->dm().adcOps.execute(u"INSERT INTO Aircraft (Acft_No, Acft_ID, MATOGW, Req_Crew, Archived) "
                              u"VALUES ('A1', 'N123TQ', 12500, 2, 0)"_s);
    // The row was written through the connection directly, so the aircraft dataset is refreshed to
    // see it.
    m_fx->dm().table(u"tblFltAcft"_s)->refresh();
}

// Runs a query and returns every row as a list of values in the query's field order. Callers index
// columns by their position in the SELECT.
static QList<QVariantList> rows(db::Connection &c, const QString &sql)
{
    db::Query q(&c);
    q.setSql(sql);
    q.open();
    QList<QVariantList> result;
    for (q.first(); !q.eof(); q.next()) {
        QVariantList row;
        for (const db::Field *f : q.fields())
            row << f->value();
        result << row;
    }
    return result;
}

void TestNewFlights::createFlight()
{
    openModule();
    NewFlightPlan plan;
    plan.setAircraft(aircraft(2));
    plan.setRoute({u"KBOS"_s, u"KJFK"_s, u"KBOS"_s});
    plan.PrepareLegs();
    QVERIFY(plan.AssignCrew(0, cpCaptain, u"P1"_s));
    QVERIFY(plan.AssignCrew(0, cpFirstOfficer, u"P2"_s));
    // Copies leg 0's captain and first officer onto the return leg, so both stored legs must carry
    // P1 and P2.
    QVERIFY(plan.DuplicateLeg(0));
    plan.flightNo = u"1041"_s;
    plan.depDate = QDate(2026, 5, 10);
    plan.StampLegs();
    // Writes the flight and its legs and returns the new log number. An empty result means the
    // write failed, and the collected errors are shown.
    const QString logNo = NewFltLog(m_fx->dm(), *m_rules, plan.legs());
    QVERIFY2(!logNo.isEmpty(), qPrintable(m_errors.join(u'\n')));
    db::Connection &c = m_fx->dm().adcOps;
    const auto flight = rows(c, u"SELECT Flight_No, Acft_No, Route FROM Flight WHERE Log_No='%1'"_s.arg(logNo));
    QCOMPARE(flight.size(), 1);
    QCOMPARE(flight.at(0).at(0).toString(), u"1041"_s);
    QCOMPARE(flight.at(0).at(1).toString(), u"A1"_s);
    // The flight's route joins the legs' airports with hyphens, the return to KBOS included.
    QCOMPARE(flight.at(0).at(2).toString(), u"KBOS-KJFK-KBOS"_s);
    const auto legs = rows(c, u"SELECT Leg, \"From\", \"To\", Captain, FirstOfficer, APU_Cycles, Hobbs_Out, "
                              u"TotGW_Max, Dep_Date FROM FltLeg WHERE Log_No='%1' ORDER BY Leg"_s.arg(logNo));
    QCOMPARE(legs.size(), 2);
    QCOMPARE(legs.at(0).at(1).toString(), u"KBOS"_s);
    QCOMPARE(legs.at(0).at(2).toString(), u"KJFK"_s);
    QCOMPARE(legs.at(1).at(1).toString(), u"KJFK"_s);
    QCOMPARE(legs.at(1).at(2).toString(), u"KBOS"_s);
    for (const QVariantList &l : legs) {
        QCOMPARE(l.at(3).toString(), u"P1"_s);
        QCOMPARE(l.at(4).toString(), u"P2"_s);
        // Each stored leg gets an APU cycle count of 1 and the aircraft's maximum gross weight
        // from its Aircraft row.
        QCOMPARE(l.at(5).toInt(), 1);
        QCOMPARE(l.at(7).toDouble(), 12500.0);
        QCOMPARE(l.at(8).toDate(), QDate(2026, 5, 10));
    }
    // Only the first leg starts from the aircraft's meter.
    QCOMPARE(legs.at(0).at(6).toDouble(), 1234.5);
    QVERIFY(legs.at(1).at(6).isNull());
}

void TestNewFlights::takenNumberAndNextFromTable()
{
    openModule();
    db::Connection &c = m_fx->dm().adcOps;
    // An empty Flight table starts numbering at 1, as the list overload does.
    QCOMPARE(NextFlightNumber(c), u"1"_s);
    for (const char *no : {"9", "10", "ABC"})
        c.execute(u"INSERT INTO Flight (Log_No, Flight_No, Archived, Closed) VALUES (?, ?, 0, 0)"_s,
                  {u"L%1"_s.arg(QLatin1String(no)), QString::fromLatin1(no)});
    // 9 and 10 are numeric and ABC is skipped, so the next number is 11.
    QCOMPARE(NextFlightNumber(c), u"11"_s);
    QVERIFY(FlightNumberTaken(c, u"10"_s));
    // The typed number is trimmed before the look-up, so " 10 " finds flight 10.
    QVERIFY(FlightNumberTaken(c, u" 10 "_s));
    QVERIFY(!FlightNumberTaken(c, u"11"_s));
    // Quotes in a typed number are data, not SQL.
    QVERIFY(!FlightNumberTaken(c, u"1' OR '1'='1"_s));
}

void TestNewFlights::createFlightRolledBackWhole()
{
    openModule();
    db::Connection &c = m_fx->dm().adcOps;
    c.execute(u"INSERT INTO Flight (Log_No, Flight_No, Archived, Closed) VALUES ('OLD', '500', 0, 0)"_s);
    // Refreshes the log dataset so it holds the OLD flight, whose number 500 the new flight will
    // collide with.
    m_fx->dm().table(u"tblFltLog"_s)->refresh();
    NewFlightPlan plan;
    plan.setAircraft(aircraft(1));
    plan.setRoute({u"KBOS"_s, u"KJFK"_s});
    plan.PrepareLegs();
    plan.flightNo = u"500"_s;  // taken: the flight's post fails
    plan.depDate = QDate(2026, 5, 10);
    plan.StampLegs();
    // The flight post fails on the taken number, so NewFltLog returns an empty log number and
    // reports at least one error.
    QVERIFY(NewFltLog(m_fx->dm(), *m_rules, plan.legs()).isEmpty());
    QVERIFY(!m_errors.isEmpty());
    // Nothing from the failed write survives: Flight still holds only OLD, and FltLeg stays empty
    // even though leg rows were prepared.
    QCOMPARE(rows(c, u"SELECT count(*) FROM Flight"_s).at(0).at(0).toInt(), 1);
    QCOMPARE(rows(c, u"SELECT count(*) FROM FltLeg"_s).at(0).at(0).toInt(), 0);
    // The log dataset ends in Browse, so the failed write leaves no pending insert or edit.
    QCOMPARE(m_fx->dm().table(u"tblFltLog"_s)->state(), db::DatasetState::Browse);
}

// Runs the tests without a GUI application. The moc include supplies the meta-object code for a
// Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestNewFlights)
#include "test_newflights.moc"
