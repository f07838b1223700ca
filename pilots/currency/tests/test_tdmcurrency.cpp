// The currency module on a data folder: the cache, the scripts, the status rows, and a recount
// of the block figures from the logbook rows in plain loops.
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Statement.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "pilots/currency/TdmCurrency.h"
#include "pilots/DueDates.h"
#include "pilots/DutyRules.h"
#include "pilots/PilotRules.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TickingClock.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>

using Landings = std::array<int, 4>;
// Landings is ordered as addEntry stores it: Day_TO, Day_Ldg, Nit_TO, Nit_Ldg. The metatype lets
// it serve as a data column.
Q_DECLARE_METATYPE(Landings)

using namespace Qt::Literals::StringLiterals;
using twq::pilots::currency::TdmCurrency;
using Mode = TdmCurrency::Mode;

namespace {

// Entries are stored in zulu, so the helper builds a UTC QDateTime that defaults to midnight.
QDateTime utc(QDate d, QTime t = QTime(0, 0))
{
    return QDateTime(d, t, Qt::UTC);
}

}  // namespace

// Runs the currency module against a fixture database that init builds anew for each test
// function, so no rows or cache basis carry over from one test to the next.
class TestTdmCurrency : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cacheBasis_data();
    void cacheBasis();
    void logbookPostForcesRebuild();
    void failedBuildIsNotCached();
    void monthSwitchedOff();
    void currencyRows_data();
    void currencyRows();
    void turbineAlternativeNight_data();
    void turbineAlternativeNight();
    void zoneOfTheBasis_data();
    void zoneOfTheBasis();
    void invalidLimitWarning_data();
    void invalidLimitWarning();
    void restAndLimitTimes();
    void nextDayOffWithOperationsQuery_data();
    void nextDayOffWithOperationsQuery();
    void checksDue();
    void medicalDatesRecomputed();
    void limitFigures();
    void recountMatches();

private:
    // Each helper inserts one row with raw SQL through the fixture, bypassing the module's own
    // edit paths.
    QString addPilot(const QString &id, double max24h = 10);
    void addAircraft(const QString &acftNo, const QString &cls, const QString &type, bool turbine, int crew);
    void addEntry(const QString &pilotNo, const QString &acftNo, const QDateTime &out, const QDateTime &in,
                  double block, const std::array<int, 4> &toLdg = {0, 0, 0, 0}, const QString &kind = u"135"_s);
    void addRating(const QString &pilotNo, const QString &cls, const QString &type, QDate checkDue, bool p142 = false);
    void setOption(const QString &field, const QVariant &value);

    // The fixture owns the data folder and the operations module; m_dm points into it and stays
    // valid only until cleanup resets m_fx.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    std::unique_ptr<twq::flights::FlightLogRules> m_flights;
    std::unique_ptr<twq::pilots::PilotRules> m_rules;
    std::unique_ptr<TdmCurrency> m_currency;
    // These collect what the module reports through its ui, so tests can assert on failures and
    // warnings instead of dialogs.
    QStringList m_errors, m_warnings;
    // A single counter feeds the keys of pilots, entries and ratings alike, so no two generated
    // keys in one test are ever equal.
    int m_key = 0;
};

// The order matters. The clock is fixed at 15 February 2025 09:00 for Today(). PilotRules gets an
// invalidator that calls the currency module, so a logbook post through the rules clears the
// cache. The ops tables are opened last.
void TestTdmCurrency::init()
{
    m_errors.clear();
    m_warnings.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.ui.warning = [this](const QString &m) { m_warnings.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(QDate(2025, 2, 15), QTime(9, 0)));
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    m_flights = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    m_rules = std::make_unique<twq::pilots::PilotRules>(*m_dm, m_fx->options());
    m_currency = std::make_unique<TdmCurrency>(*m_dm, m_fx->options());
    m_rules->SetCurrencyInvalidator([this] { m_currency->Invalidate(); });
    QVERIFY(m_dm->OpenOpsTables());
}

// Objects are released in the reverse order of init, so each one goes before the fixture and
// module it refers to.
void TestTdmCurrency::cleanup()
{
    m_currency.reset();
    m_rules.reset();
    m_flights.reset();
    m_legTimes.reset();
    m_fx.reset();
}

// Pilot_No is "P" followed by the counter padded to six digits, so the first call in a test gives
// P000001. Last_Name is "Last" plus the id, which invalidLimitWarning relies on.
QString TestTdmCurrency::addPilot(const QString &id, double max24h)
{
    const QString no = u"P%1"_s.arg(++m_key, 6, 10, QLatin1Char('0'));
    m_fx->exec(
        u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name, Max24H, Archived) VALUES (?,?,?,?,?,0)"_s,
        {no, id, u"Last"_s + id, u"First"_s + id, max24h});
    return no;
}

// Category is always AIR and Acft_ID repeats Acft_No; turbine is stored as 1 or 0.
void TestTdmCurrency::addAircraft(const QString &acftNo, const QString &cls, const QString &type, bool turbine,
                                  int crew)
{
    m_fx->exec(u"INSERT INTO Aircraft (Acft_No, Acft_ID, Category, Class, Acft_Type, Turbine, Req_Crew) "
               u"VALUES (?,?,'AIR',?,?,?,?)"_s,
               {acftNo, acftNo, cls, type, turbine ? 1 : 0, crew});
}

// Dep_Date is the UTC date of the out time; the default kind "135" makes the entry commercial
// time.
void TestTdmCurrency::addEntry(const QString &pilotNo, const QString &acftNo, const QDateTime &out, const QDateTime &in,
                               double block, const std::array<int, 4> &toLdg, const QString &kind)
{
    m_fx->exec(
        u"INSERT INTO PilotLog (Entry_No, Pilot_No, Acft_No, Dep_Date, Out_TS, In_TS, Block_Time, Day_TO, Day_Ldg, "
        u"Nit_TO, Nit_Ldg, Type_Of_Time) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"_s,
        {u"E%1"_s.arg(++m_key, 8, 10, QLatin1Char('0')), pilotNo, acftNo, out.date(), out, in, block, toLdg[0],
         toLdg[1], toLdg[2], toLdg[3], kind});
}

// An invalid date stores NULL in Check_Due, which is how a type rating without a next check date
// is planted.
void TestTdmCurrency::addRating(const QString &pilotNo, const QString &cls, const QString &type, QDate checkDue,
                                bool p142)
{
    m_fx->exec(u"INSERT INTO Ratings (Rating_No, Pilot_No, Category, Class, Type, Check_Due, \"142_Training\") "
               u"VALUES (?,?,'AIR',?,?,?,?)"_s,
               {u"R%1"_s.arg(++m_key, 8, 10, QLatin1Char('0')), pilotNo, cls, type,
                checkDue.isValid() ? QVariant(checkDue) : QVariant(), p142 ? 1 : 0});
}

// The option is written to row 1 of tblOptions and then reloaded, so the next build sees it. If
// the edit cannot start, the QVERIFY leaves only this helper.
void TestTdmCurrency::setOption(const QString &field, const QVariant &value)
{
    twq::dbmanage::Table *t = m_dm->table(u"tblOptions"_s);
    QVERIFY(m_dm->TryEdit(t, 1, twq::core::Tell::User));
    (*t)[field].setValue(value);
    t->post();
    m_fx->options().Load();
}

// The first build always asks for zone 0, abbreviated, on 15 February. Each row changes one part
// of that basis, and only the identical request is answered from the cache.
void TestTdmCurrency::cacheBasis_data()
{
    QTest::addColumn<int>("secondZone");
    QTest::addColumn<bool>("secondAbbreviated");
    QTest::addColumn<int>("secondDay");
    QTest::addColumn<int>("builds");

    QTest::newRow("same day twice: one build") << 0 << true << 15 << 1;
    QTest::newRow("another zone") << -5 << true << 15 << 2;
    QTest::newRow("full after abbreviated") << 0 << false << 15 << 2;
    QTest::newRow("the next day") << 0 << true << 16 << 2;
}

// Whatever the second request was, Basis() must afterwards report exactly that zone, mode and
// date.
void TestTdmCurrency::cacheBasis()
{
    QFETCH(int, secondZone);
    QFETCH(bool, secondAbbreviated);
    QFETCH(int, secondDay);
    QFETCH(int, builds);
    addPilot(u"A"_s);
    QSignalSpy built(m_currency.get(), &TdmCurrency::statusBuilt);
    QVERIFY(m_currency->BuildStatus(0, Mode::Abbreviated, QDate(2025, 2, 15)));
    QVERIFY(m_currency->BuildStatus(secondZone, secondAbbreviated ? Mode::Abbreviated : Mode::Full,
                                    QDate(2025, 2, secondDay)));
    QCOMPARE(built.size(), builds);
    const auto basis = m_currency->Basis();
    QCOMPARE(basis.date, QDate(2025, 2, secondDay));
    QCOMPARE(basis.zone, secondZone);
    QCOMPARE(basis.abbreviated, secondAbbreviated);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

// After one cached build, posting a logbook entry through PilotRules must clear the basis through
// the invalidator wired in init, so the same request then builds a second time.
void TestTdmCurrency::logbookPostForcesRebuild()
{
    const QString pilot = addPilot(u"LOG"_s);
    QSignalSpy built(m_currency.get(), &TdmCurrency::statusBuilt);
    QVERIFY(m_currency->BuildStatus(0, Mode::Abbreviated, QDate(2025, 2, 15)));
    QVERIFY(m_currency->BuildStatus(0, Mode::Abbreviated, QDate(2025, 2, 15)));
    QCOMPARE(built.size(), 1);

    // The pilot table is refreshed and positioned on the new pilot before the entry is inserted.
    twq::dbmanage::Table *pilots = m_dm->table(u"tblPilots"_s);
    pilots->refresh();
    QVERIFY(pilots->locate({u"Pilot_No"_s}, {pilot}));
    QVERIFY(m_rules->InsertLogbookEntry());
    twq::dbmanage::Table *log = m_dm->table(u"tblPilotLog"_s);
    (*log)[u"Dep_Date"_s].setValue(QDate(2025, 2, 14));
    log->post();
    QVERIFY(!m_currency->Basis().isValid());

    QVERIFY(m_currency->BuildStatus(0, Mode::Abbreviated, QDate(2025, 2, 15)));
    QCOMPARE(built.size(), 2);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

// A build that fails half-way (here a planted trigger refuses the status rows) must not count as done for the day: the
// next request tries again instead of leaving the lists empty until tomorrow.
void TestTdmCurrency::failedBuildIsNotCached()
{
    // The planted trigger aborts every insert into PilotStatus.
    addPilot(u"FAIL"_s);
    m_fx->exec(u"CREATE TRIGGER planted BEFORE INSERT ON PilotStatus BEGIN SELECT RAISE(ABORT, 'planted'); END"_s);
    QVERIFY(!m_currency->BuildStatus(0, Mode::Abbreviated, QDate(2025, 2, 15)));
    QVERIFY(!m_errors.isEmpty());
    QVERIFY(!m_currency->Basis().isValid());
    const qsizetype errorsAfterFirst = m_errors.size();
    // The same request must run and fail again, which the growing error list shows, rather than
    // return at once from a cache.
    QVERIFY(!m_currency->BuildStatus(0, Mode::Abbreviated, QDate(2025, 2, 15)));
    QVERIFY(m_errors.size() > errorsAfterFirst);
}

// With MaxM 0, the month figure stays 0 although 2 hours were flown on 10 February, while B30D
// still counts them.
void TestTdmCurrency::monthSwitchedOff()
{
    const QString pilot = addPilot(u"M"_s);
    addAircraft(u"AC1"_s, u"MEL"_s, u"BE20"_s, true, 2);
    addEntry(pilot, u"AC1"_s, utc(QDate(2025, 2, 10), QTime(8, 0)), utc(QDate(2025, 2, 10), QTime(10, 0)), 2.0);
    setOption(u"MaxM"_s, 0);
    QVERIFY(m_currency->BuildStatus(0, Mode::Full, QDate(2025, 2, 15)));
    QCOMPARE(m_fx->scalar(u"SELECT BM FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toDouble(), 0.0);
    QCOMPARE(m_fx->scalar(u"SELECT B30D FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toDouble(), 2.0);
}

// Each row checks the (all) row and the type row of the class. {3, 2, 3, 3} has only two day
// landings, yet the row is day-current because it is night-current. The type row is current only
// while its check is due after the basis: a missing date, or one equal to 15 February, turns both
// of its flags off while the (all) row keeps them.
void TestTdmCurrency::currencyRows_data()
{
    QTest::addColumn<Landings>("landings");  // day TO, day Ldg, night TO, night Ldg
    QTest::addColumn<QDate>("checkDue");     // of the type rating; empty: none
    QTest::addColumn<bool>("dayAll");
    QTest::addColumn<bool>("nightAll");
    QTest::addColumn<bool>("dayType");
    QTest::addColumn<bool>("nightType");

    const QDate later(2025, 6, 30);
    QTest::newRow("night-current implies day-current") << Landings{3, 2, 3, 3} << later << true << true << true << true;
    QTest::newRow("day only") << Landings{3, 3, 1, 1} << later << true << false << true << false;
    QTest::newRow("too few") << Landings{2, 2, 0, 0} << later << false << false << false << false;
    QTest::newRow("type rating without a next 293 date")
        << Landings{3, 3, 3, 3} << QDate() << true << true << false << false;
    QTest::newRow("293 date passed") << Landings{3, 3, 3, 3} << QDate(2025, 2, 15) << true << true << false << false;
}

void TestTdmCurrency::currencyRows()
{
    QFETCH(Landings, landings);
    QFETCH(QDate, checkDue);
    QFETCH(bool, dayAll);
    QFETCH(bool, nightAll);
    QFETCH(bool, dayType);
    QFETCH(bool, nightType);
    const QString pilot = addPilot(u"C"_s);
    addAircraft(u"AC1"_s, u"MEL"_s, u"BE20"_s, false, 1);
    addRating(pilot, u"MEL"_s, u"BE20"_s, checkDue);
    // The flight on 20 January lies within 90 days of the 15 February basis.
    addEntry(pilot, u"AC1"_s, utc(QDate(2025, 1, 20), QTime(18, 0)), utc(QDate(2025, 1, 20), QTime(20, 0)), 2.0,
             landings);
    QVERIFY(m_currency->BuildStatus(0, Mode::Full, QDate(2025, 2, 15)));
    const QString row = u"SELECT DayCurrent || '/' || NightCurrent FROM PilotStatus WHERE Pilot_No = ? "
                        u"AND Category = 'AIR' AND Class = 'MEL' AND Type = ?"_s;
    // The flags are compared as text such as "1/0", the same shape the SQL concatenation returns.
    const auto flags = [](bool d, bool n) { return u"%1/%2"_s.arg(int(d)).arg(int(n)); };
    QCOMPARE(m_fx->scalar(row, {pilot, u"(all)"_s}).toString(), flags(dayAll, nightAll));
    QCOMPARE(m_fx->scalar(row, {pilot, u"BE20"_s}).toString(), flags(dayType, nightType));
    // The single-engine row is there, with nothing flown.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM PilotStatus WHERE Pilot_No = ? AND Class = 'SEL' AND Type = '(all)'"_s,
                          {pilot})
                 .toInt(),
             1);
}

// The recent entry gives day currency and the block time; the older one holds all the night
// landings. A row is night-current only for a turbine aircraft with a crew above one, 16 rather
// than 10 hours, and either 3 older night landings or Part 142 training.
void TestTdmCurrency::turbineAlternativeNight_data()
{
    QTest::addColumn<bool>("turbine");
    QTest::addColumn<int>("crew");
    QTest::addColumn<double>("recentBlock");      // hours flown in the last 90 days
    QTest::addColumn<int>("olderNightLandings");  // 4 months back: outside 90 days, inside 6 months
    QTest::addColumn<bool>("part142");
    QTest::addColumn<bool>("nightCurrent");

    QTest::newRow("turbine multi-pilot, night landings in 6 months") << true << 2 << 16.0 << 3 << false << true;
    QTest::newRow("turbine multi-pilot, Part 142 training") << true << 2 << 16.0 << 0 << true << true;
    QTest::newRow("too little block time") << true << 2 << 10.0 << 3 << false << false;
    QTest::newRow("neither landings nor training") << true << 2 << 16.0 << 1 << false << false;
    QTest::newRow("single pilot turbine") << true << 1 << 16.0 << 3 << false << false;
    QTest::newRow("piston twin crew of two") << false << 2 << 16.0 << 3 << false << false;
}

void TestTdmCurrency::turbineAlternativeNight()
{
    QFETCH(bool, turbine);
    QFETCH(int, crew);
    QFETCH(double, recentBlock);
    QFETCH(int, olderNightLandings);
    QFETCH(bool, part142);
    QFETCH(bool, nightCurrent);
    const QString pilot = addPilot(u"T"_s);
    addAircraft(u"AC1"_s, u"MEL"_s, u"BE20"_s, turbine, crew);
    addRating(pilot, u"MEL"_s, u"BE20"_s, QDate(2025, 8, 31), part142);
    // Day-current by three day take-offs and landings; no night landings in the 90 days.
    addEntry(pilot, u"AC1"_s, utc(QDate(2025, 2, 1), QTime(12, 0)),
             utc(QDate(2025, 2, 1), QTime(12, 0)).addSecs(qint64(recentBlock * 3600)), recentBlock, {3, 3, 0, 0});
    addEntry(pilot, u"AC1"_s, utc(QDate(2024, 10, 15), QTime(20, 0)), utc(QDate(2024, 10, 15), QTime(22, 0)), 2.0,
             {0, 0, olderNightLandings, olderNightLandings});
    QVERIFY(m_currency->BuildStatus(0, Mode::Full, QDate(2025, 2, 15)));
    const QString row = u"SELECT DayCurrent || '/' || NightCurrent || '/' || Turbine_MP FROM PilotStatus "
                        u"WHERE Pilot_No = ? AND Type = 'BE20'"_s;
    // Day currency is always expected; Turbine_MP is 1 only for a turbine aircraft with a crew
    // above one.
    QCOMPARE(m_fx->scalar(row, {pilot}).toString(), u"1/%1/%2"_s.arg(int(nightCurrent)).arg(int(turbine && crew > 1)));
    // The pilot record's six-month night landing count must equal the older entry's landings in
    // every row.
    QCOMPARE(m_fx->scalar(u"SELECT Nit_Ldg_6M FROM Pilots WHERE Pilot_No = ?"_s, {pilot}).toInt(), olderNightLandings);
}

void TestTdmCurrency::zoneOfTheBasis_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<double>("b24h");
    QTest::addColumn<double>("bm");

    // A flight from 1 Feb 03:00 to 05:00 zulu, basis 1 Feb: by local clocks of zone 5 (five
    // hours behind) it flew on 31 January 22:00–24:00, inside the 24 hours before the basis day
    // and outside February (an entry counts in a calendar window by its out time).
    QTest::newRow("zulu") << 0 << 0.0 << 2.0;
    QTest::newRow("zone 5") << 5 << 2.0 << 0.0;
    // In zone 4 the flight runs from 31 Jan 23:00 to 1 Feb 01:00 local: one hour falls in the 24
    // hours of 31 January, and the out date of 31 January keeps it out of February.
    QTest::newRow("zone 4: one hour on each side") << 4 << 1.0 << 0.0;
}

void TestTdmCurrency::zoneOfTheBasis()
{
    QFETCH(int, zone);
    QFETCH(double, b24h);
    QFETCH(double, bm);
    const QString pilot = addPilot(u"Z"_s);
    addAircraft(u"AC1"_s, u"SEL"_s, u"C208"_s, true, 1);
    addEntry(pilot, u"AC1"_s, utc(QDate(2025, 2, 1), QTime(3, 0)), utc(QDate(2025, 2, 1), QTime(5, 0)), 2.0);
    QVERIFY(m_currency->BuildStatus(zone, Mode::Full, QDate(2025, 2, 1)));
    QCOMPARE(m_fx->scalar(u"SELECT B24H FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toDouble(), b24h);
    QCOMPARE(m_fx->scalar(u"SELECT BM FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toDouble(), bm);
}

// The launch build leaves out the 24-hour limit times, so a limit of 0 draws no warning there.
void TestTdmCurrency::invalidLimitWarning_data()
{
    QTest::addColumn<double>("max24h");
    QTest::addColumn<bool>("abbreviated");
    QTest::addColumn<bool>("warned");

    QTest::newRow("0 in a full build") << 0.0 << false << true;
    QTest::newRow("0 in a launch build") << 0.0 << true << false;
    QTest::newRow("1 hour is not above 1") << 1.0 << false << true;
    QTest::newRow("8 hours") << 8.0 << false << false;
}

void TestTdmCurrency::invalidLimitWarning()
{
    QFETCH(double, max24h);
    QFETCH(bool, abbreviated);
    QFETCH(bool, warned);
    addPilot(u"W"_s, max24h);
    QVERIFY(m_currency->BuildStatus(0, abbreviated ? Mode::Abbreviated : Mode::Full, QDate(2025, 2, 15)));
    // A warning must come exactly once, worded for the pilot named "LastW", or not at all.
    QCOMPARE(m_warnings, warned ? QStringList{TdmCurrency::invalidLimitMessage(u"LastW"_s)} : QStringList());
}

void TestTdmCurrency::restAndLimitTimes()
{
    const QString pilot = addPilot(u"R"_s, 8);
    addAircraft(u"AC1"_s, u"SEL"_s, u"C208"_s, true, 1);
    // Shifts on 3 and 10 February; the quarter started 1 January.
    m_fx->exec(
        u"INSERT INTO ShiftLog (Entry_No, Pilot_No, On_Duty, Off_Duty) VALUES ('S1', ?, ?, ?), ('S2', ?, ?, ?)"_s,
        {pilot, utc(QDate(2025, 2, 3), QTime(8, 0)), utc(QDate(2025, 2, 3), QTime(18, 0)), pilot,
         utc(QDate(2025, 2, 10), QTime(8, 0)), utc(QDate(2025, 2, 10), QTime(18, 0))});
    // The entry lies inside the 10 February shift, so it feeds the limit times without changing
    // the rest periods.
    addEntry(pilot, u"AC1"_s, utc(QDate(2025, 2, 10), QTime(9, 0)), utc(QDate(2025, 2, 10), QTime(12, 0)), 3.0);
    // A full build is needed, because an abbreviated one leaves out both the rest periods and the
    // limit times.
    QVERIFY(m_currency->BuildStatus(0, Mode::Full, QDate(2025, 2, 15)));
    // Month: 1 Feb → 3 Feb 08:00 (2 days), 3 Feb 18:00 → 10 Feb 08:00 (6 days 14 h: 6), 10 Feb
    // 18:00 → 15 Feb 23:59 (5 days): 13. Quarter: 33 days before the first shift, then 6 and 5.
    QCOMPARE(m_fx->scalar(u"SELECT RM FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toInt(), 13);
    QCOMPARE(m_fx->scalar(u"SELECT RQ FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toInt(), 33 + 6 + 5);
    // 3 of 8 hours flown 9:00–12:00: limited from 10 Feb 9:00 + 24 h − 5 h, unrestricted 16 h later.
    // (The moments are compared as stored day counts: "+ 0" reads them as stored.)
    QCOMPARE(m_fx->scalar(u"SELECT LimitedAfter + 0 FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toDouble(),
             twq::calc::Moment::fromDateTime(QDate(2025, 2, 11), QTime(4, 0)).days());
    QCOMPARE(m_fx->scalar(u"SELECT UnrestrictedAfter + 0 FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toDouble(),
             twq::calc::Moment::fromDateTime(QDate(2025, 2, 11), QTime(20, 0)).days());
}

void TestTdmCurrency::nextDayOffWithOperationsQuery_data()
{
    QTest::addColumn<bool>("abbreviated");
    QTest::newRow("full") << false;
    QTest::newRow("abbreviated (launching)") << true;
}

// With the operations module's next-day-off query loaded (as the program has it), the build
// runs that query with its parameter values instead of failing on them.
void TestTdmCurrency::nextDayOffWithOperationsQuery()
{
    QFETCH(bool, abbreviated);
    const QString pilot = addPilot(u"OFF"_s);
    addAircraft(u"AC1"_s, u"SEL"_s, u"C208"_s, true, 1);
    addRating(pilot, u"SEL"_s, u"C208"_s, QDate(2025, 6, 1));
    // The day off is stored as a Moment day count, the same form the query returns.
    const double lastDayOff = twq::calc::Moment::fromDateTime(QDate(2025, 2, 10), QTime(20, 0)).days();
    m_fx->exec(u"INSERT INTO SCHEDULE (Entry_No, Pilot_No, DayOff) VALUES ('D1', ?, ?)"_s, {pilot, lastDayOff});
    // This loads the operations module's own next-day-off script into the query, as the program
    // has it, so the build runs that statement with its parameters.
    m_dm->LoadScript(*m_dm->query(u"qryNextDayOff"_s), twq::pilots::DutyRules::scriptNextDayOff);
    QVERIFY(m_currency->BuildStatus(0, abbreviated ? Mode::Abbreviated : Mode::Full, QDate(2025, 2, 15)));
    QCOMPARE(m_errors, QStringList());
    QVERIFY(m_fx->scalar(u"SELECT COUNT(*) FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toInt() > 0);
    // The date by which the next day off must begin reaches the status rows, which the launch
    // wizard shows as "Next Due (zulu)"; the query gives it as a bare day count.
    const int rest = m_fx->options().current().f121SupDayOffIn;
    // The expected value is plain day-count arithmetic: the last day off plus the option's
    // f121SupDayOffIn.
    QCOMPARE(m_fx->scalar(u"SELECT MIN(NextDayOff) FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).toDouble(),
             lastDayOff + rest);
    QVERIFY(!m_fx->scalar(u"SELECT MIN(DayOff_HrsRem) FROM PilotStatus WHERE Pilot_No = ?"_s, {pilot}).isNull());
}

// With today as 15 February, the list runs to 17 March. K2, due 1 May, falls outside it. K3 falls
// inside but belongs to an archived pilot. The rating due 1 February is overdue and is listed as
// "293 check BE20". In Chk_No order, the later pilot's rating comes before the sooner pilot's
// check ride.
void TestTdmCurrency::checksDue()
{
    const QString soon = addPilot(u"SOON"_s);
    const QString later = addPilot(u"LATER"_s);
    const QString archived = addPilot(u"ARC"_s);
    m_fx->exec(u"UPDATE Pilots SET Archived = 1 WHERE Pilot_No = ?"_s, {archived});
    m_fx->exec(u"INSERT INTO ChkRides (ChkRide_No, Pilot_No, Description, Check_Due) VALUES "
               u"('K1', ?, '297 Instrument', ?), ('K2', ?, '299 Route', ?), ('K3', ?, '297 Instrument', ?)"_s,
               {soon, QDate(2025, 3, 1), later, QDate(2025, 5, 1), archived, QDate(2025, 2, 20)});
    addRating(later, u"MEL"_s, u"BE20"_s, QDate(2025, 2, 1));  // overdue

    QSignalSpy built(m_currency.get(), &TdmCurrency::checksDueBuilt);
    QVERIFY(m_currency->RunChecksDue(QDate(2025, 2, 15)));
    QCOMPARE(built.size(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT group_concat(Pilot_No || ':' || WhatsDue, ', ') FROM "
                          u"(SELECT * FROM PS_ChecksDue ORDER BY Chk_No)"_s)
                 .toString(),
             u"%1:293 check BE20, %2:297 Instrument"_s.arg(later, soon));
    // Run again: the list is replaced, not added to.
    QVERIFY(m_currency->RunChecksDue(QDate(2025, 2, 15)));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM PS_ChecksDue"_s).toInt(), 2);
}

// The build brings stale medical due dates up to date, in the pilot record and the status rows.
void TestTdmCurrency::medicalDatesRecomputed()
{
    const QString pilot = addPilot(u"MED"_s);
    // The private date is planted stale and the other two are left empty, so all three must be
    // rewritten.
    m_fx->exec(u"UPDATE Pilots SET Med_Class = '1', Med_Date = ?, BirthDate = ?, Med_Due_P = ?, Med_Due_C = NULL, "
               u"Med_Due_A = NULL WHERE Pilot_No = ?"_s,
               {QDate(2024, 9, 10), QDate(1990, 5, 1), QDate(2000, 1, 1), pilot});
    // The expected dates come from the same medicalDueDates function the build uses, for the fixed
    // today of 15 February.
    const twq::pilots::MedicalDueDates expected = twq::pilots::medicalDueDates(
        m_fx->options().current(), u"1"_s, QDate(1990, 5, 1), QDate(2024, 9, 10), QDate(2025, 2, 15));
    QVERIFY(expected.commercial.isValid());
    QVERIFY(m_currency->BuildStatus(0, Mode::Abbreviated, QDate(2025, 2, 15)));
    const auto dates = [&](const QString &table) {
        return m_fx
            ->scalar(
                u"SELECT Med_Due_P || '/' || Med_Due_C || '/' || Med_Due_A FROM %1 WHERE Pilot_No = ? LIMIT 1"_s.arg(
                    table),
                {pilot})
            .toString();
    };
    // The stored dates read back as day numbers in the concatenated text, so the expected ones are
    // turned into day numbers too.
    const auto day = [](QDate d) { return QString::number(twq::calc::dayNumberOf(d)); };
    const QString want
        = u"%1/%2/%3"_s.arg(day(expected.privatePilot), day(expected.commercial), day(expected.airlineTransport));
    QCOMPARE(dates(u"Pilots"_s), want);
    QCOMPARE(dates(u"PilotStatus"_s), want);
}

// From 6 to 12 January, seven 5-hour days give 35 hours in the 7-day window; the 5 January entry
// falls outside it. The reason text shows a limit of 34 hours, which the figure exceeds.
void TestTdmCurrency::limitFigures()
{
    const QString pilot = addPilot(u"F"_s);
    addAircraft(u"AC1"_s, u"SEL"_s, u"C208"_s, true, 1);
    for (int day = 6; day <= 12; ++day)
        addEntry(pilot, u"AC1"_s, utc(QDate(2025, 1, day), QTime(8, 0)), utc(QDate(2025, 1, day), QTime(13, 0)), 5.0);
    addEntry(pilot, u"AC1"_s, utc(QDate(2025, 1, 5), QTime(8, 0)), utc(QDate(2025, 1, 5), QTime(13, 0)), 5.0);
    QVERIFY(m_currency->LimitFigures(pilot).isEmpty());  // nothing built yet
    QVERIFY(m_currency->BuildStatus(0, Mode::Full, QDate(2025, 1, 12)));
    const QList<twq::pilots::currency::LimitFigure> figures = m_currency->LimitFigures(pilot);
    // Ten figures: B24H, then one for each of the nine block windows that recountMatches reads.
    QCOMPARE(figures.size(), 10);
    QCOMPARE(figures.at(0).name, u"B24H"_s);
    QCOMPARE(figures.at(1).name, u"B7D"_s);
    QVERIFY(figures.at(1).exceeded());
    QCOMPARE(twq::pilots::currency::formatLimitReason(figures.at(1)), u"B7D 35.0 of 34.0 h, 06 Jan\u201312 Jan"_s);
}

// Generated pilots: every block figure of the status equals a recount of their logbook rows.
void TestTdmCurrency::recountMatches()
{
    addAircraft(u"AC1"_s, u"SEL"_s, u"C208"_s, true, 1);
    addAircraft(u"AC2"_s, u"MEL"_s, u"BE20"_s, true, 2);
    QRandomGenerator random(4711);
    const QDate basis(2025, 2, 15);
    const int zone = 3;
    struct Entry
    {
        QDateTime outLocal;
        double block;
        bool commercial;
        std::array<int, 4> counts;
    };
    QHash<QString, QList<Entry>> entries;
    for (int p = 0; p < 4; ++p) {
        const QString pilot = addPilot(u"G%1"_s.arg(p));
        for (int i = 0; i < 150; ++i) {
            // bounded(560) gives 0 to 559, so out dates range from 557 days before the basis to 2
            // days after it; the recount skips those after the basis.
            const QDate day = basis.addDays(-random.bounded(560) + 2);
            const QTime out(random.bounded(24), random.bounded(60));
            const int minutes = 20 + random.bounded(400);
            const QDateTime outZulu = utc(day, out);
            // The block is rounded to tenths of an hour: 125 minutes is 20.83 sixths, which rounds
            // to 21 and gives 2.1.
            const double block = std::round(minutes / 6.0) / 10.0;
            const bool commercial = random.bounded(5) != 0;
            const std::array<int, 4> counts{random.bounded(3), random.bounded(3), random.bounded(2), random.bounded(2)};
            addEntry(pilot, random.bounded(2) ? u"AC1"_s : u"AC2"_s, outZulu, outZulu.addSecs(minutes * 60), block,
                     counts, commercial ? u"135"_s : u"NCT"_s);
            // The recount keeps each out time in local time, zulu less the zone in hours, so zone
            // 3 is three hours earlier.
            entries[pilot].append({outZulu.addSecs(-zone * 3600), block, commercial, counts});
        }
    }
    QVERIFY(m_currency->BuildStatus(zone, Mode::Full, basis));

    // inDays(d, 7) spans the basis day and the six days before it.
    const auto inDays = [&](const QDate &d, int n) { return d >= basis.addDays(-(n - 1)) && d <= basis; };
    // Quarters are numbered year × 4 plus the quarter index, so they compare across years:
    // December 2024 is 8099 and January 2025 is 8100.
    const auto quarterOf = [](const QDate &d) { return d.year() * 4 + (d.month() - 1) / 3; };
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        double b7 = 0, b30 = 0, b90 = 0, b365 = 0, bm = 0, byr = 0, bcq = 0, blq = 0, b2q = 0;
        int dayTo = 0, nitLdg = 0;
        for (const Entry &e : it.value()) {
            const QDate d = e.outLocal.date();
            if (d > basis)
                continue;
            // Take-offs and landings are counted over the 91 days from basis − 90, whether or not
            // the time was commercial; the block figures below count only commercial time.
            if (d >= basis.addDays(-90)) {
                dayTo += e.counts[0];
                nitLdg += e.counts[3];
            }
            if (!e.commercial)
                continue;
            b7 += inDays(d, 7) ? e.block : 0;
            b30 += inDays(d, 30) ? e.block : 0;
            b90 += inDays(d, 90) ? e.block : 0;
            b365 += inDays(d, 365) ? e.block : 0;
            bm += d.year() == basis.year() && d.month() == basis.month() ? e.block : 0;
            byr += d.year() == basis.year() ? e.block : 0;
            bcq += quarterOf(d) == quarterOf(basis) ? e.block : 0;
            blq += quarterOf(d) == quarterOf(basis) - 1 ? e.block : 0;
            // B2Q sums the previous quarter and the current one up to the basis, since later days
            // were skipped above.
            b2q += quarterOf(d) >= quarterOf(basis) - 1 ? e.block : 0;
        }
        const QString pilot = it.key();
        const QString sql
            = u"SELECT B7D, B30D, B90D, B365D, BM, BYR, BCQ, BLQ, B2Q FROM PilotStatus WHERE Pilot_No = ? "
              u"LIMIT 1"_s;
        // The nine columns of one of the pilot's status rows are read in a single step, in the
        // order of the expected array.
        twq::dbmanage::Statement st = m_dm->adcOps.prepare(sql);
        st.bindAll({pilot});
        QVERIFY(st.step());
        const double expected[] = {b7, b30, b90, b365, bm, byr, bcq, blq, b2q};
        // The tolerance of 0.05 absorbs floating sums of values given in tenths.
        for (int i = 0; i < 9; ++i)
            QVERIFY2(qAbs(st.column(i).toDouble() - expected[i]) < 0.05,
                     qPrintable(
                         u"%1 figure %2: %3 vs %4"_s.arg(pilot).arg(i).arg(st.column(i).toDouble()).arg(expected[i])));
        // Take-offs and landings over both aircraft groupings of the pilot.
        QCOMPARE(m_fx->scalar(u"SELECT SUM(Day_TO) FROM PilotStatus WHERE Pilot_No = ? AND Type = '(all)'"_s, {pilot})
                     .toInt(),
                 dayTo);
        QCOMPARE(m_fx->scalar(u"SELECT SUM(Nit_Ldg) FROM PilotStatus WHERE Pilot_No = ? AND Type = '(all)'"_s, {pilot})
                     .toInt(),
                 nitLdg);
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

// A QCoreApplication is created without a GUI, which the module, its signals and QSignalSpy run
// under.
QTEST_GUILESS_MAIN(TestTdmCurrency)
#include "test_tdmcurrency.moc"
