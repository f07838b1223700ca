/*
 * Qt Test cases for the rules that derive leg and logbook figures as fields are set: event dates,
 * block and flight hours, zulu stamps, sun windows with day and night marks, meter hours,
 * distance, overnight rates, engine figures, kind of flying, airport coordinates and the carrying
 * forward of values to later legs. QtTest calls init before every test function and cleanup after
 * it, so each test gets a fresh module fixture, a LegTimeRules object bound to that fixture's
 * module and options, open operations tables and the two airports KAAA and KBBB. Tests insert
 * records, set fields one at a time and read the derived fields straight back. The derivation
 * happens as each value lands, and the checks read either the live dataset or, through
 * storedLegValue, the row as posted. Several tests wrap edits in an OperationScope with batch or
 * post-on-behalf intents, set postingByTimer or switch chaining toggles, to show when the rules
 * stand still.
 */
#include "calc/ElapsedTime.h"
#include "calc/SunTimes.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Query.h"
#include "flights/LegTimes.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TempFolder.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using twq::core::options::OptionsRecord;
using twq::flights::LegTimeRules;
namespace db = twq::dbmanage;
namespace calc = twq::calc;
namespace flights = twq::flights;

namespace {

// Departure date shared by most tests; expected event dates are written as day offsets from it, so
// an offset of 1 means 11 May 2026.
const QDate May10(2026, 5, 10);

// Wraps a number of hours so data rows can hold a real figure or an invalid QVariant for an empty
// field in the same column.
QVariant hours(double h)
{
    return QVariant(h);
}

// Compares a stored duration or reading; an invalid expected value means an empty field.
bool sameNumber(const QVariant &actual, const QVariant &expected)
{
    // An invalid expected value accepts an actual value that is either invalid or null, since both
    // read as an empty field here.
    if (!expected.isValid())
        return !actual.isValid() || actual.isNull();
    // An empty actual value never matches a real expected figure, so a cleared field cannot pass
    // as zero.
    if (!actual.isValid() || actual.isNull())
        return false;
    // The tolerance absorbs binary rounding, for example 1202.0 - 1200.4 is not exactly 1.6 in
    // doubles, so figures are not compared with ==.
    return qAbs(actual.toDouble() - expected.toDouble()) < 1e-9;
}

// Used only in failure messages; an invalid or null value prints as "(empty)" instead of an empty
// string.
QString describe(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : u"(empty)"_s;
}

}  // namespace

// Each private slot is one test function; a slot ending in _data supplies the rows that QtTest
// feeds, one row at a time, to the slot of the same name without the suffix.
class TestLegTimes : public QObject
{
    Q_OBJECT

private slots:
    // Left empty: all per-test state is built in init so that no test sees records left by
    // another.
    void initTestCase();
    // Runs before every test function and builds the fixture, the rules object and the shared
    // airports.
    void init();
    // Runs after every test function and tears down in the reverse order of init.
    void cleanup();

    // Rows of duty and block times, some crossing midnight or in non-zero zones, with the dates,
    // hours and zulu stamps each must produce.
    void eventDatesBlockFlightZulu_data();
    void eventDatesBlockFlightZulu();
    void dutyTimesCopiedPerPosition();
    void zoneBeyondADayRefused();
    void typedTimeRefusedByCaption_data();
    void typedTimeRefusedByCaption();
    // Rows for the Hobbs, APU and AC meters on legs and for the APU and AC meters on the aircraft
    // log.
    void meters_data();
    void meters();
    void clearingASourceTimeClearsItsFigures_data();
    void clearingASourceTimeClearsItsFigures();
    void sunBoundsAndDayNight_data();
    void sunBoundsAndDayNight();
    void nightTimeFollowsARetiming_data();
    void nightTimeFollowsARetiming();
    void unknownArrivalGivesNeitherDayNorNight();
    void unknownDepartureStillDatesTheArrival_data();
    void unknownDepartureStillDatesTheArrival();
    void logbookDayNightCounts_data();
    void logbookDayNightCounts();
    void distanceInOptionUnit_data();
    void distanceInOptionUnit();
    void overnightRateAndInternational_data();
    void overnightRateAndInternational();
    void inSeason_data();
    void inSeason();
    void engineFiguresByEngineCount_data();
    void engineFiguresByEngineCount();
    void cftByKind_data();
    void cftByKind();
    void dayNitAdjust_data();
    void dayNitAdjust();
    void rulesStandStill_data();
    void rulesStandStill();
    // Chaining tests attach ChainFollowingLegs to the leg table's afterPost themselves, so the
    // carrying forward runs only where a test asks for it.
    void chainingCarriesForward_data();
    void chainingCarriesForward();
    void chainingKeepsOutAfterThePreviousIn_data();
    void chainingKeepsOutAfterThePreviousIn();
    void chainingRolledBackWhenALegIsLocked();
    void chainingStandsStill_data();
    void chainingStandsStill();
    void rulesFollowTheConnectionAndLeaveWithTheirObject();
    void airportCoordinates_data();
    void airportCoordinates();

private:
    // Reference to the shared leg dataset; it is dereferenced without a check, so it relies on
    // OpenOpsTables having succeeded in init.
    db::Table &legs() { return *m_dm->table(u"tblFltLeg"_s); }
    // Reference to the shared logbook dataset, under the same condition as legs().
    db::Table &logbook() { return *m_dm->table(u"tblPilotLog"_s); }
    // Writes the airport by SQL through adcOps, so no dataset rules run on insert. The two pairs
    // of month numbers are season bounds, and 0 means no bound, which InSeason treats as no
    // season.
    void addAirport(const QString &id, double lat, double lon, bool international = false, int hc1Start = 0,
                    int hc1End = 0, int hc2Start = 0, int hc2End = 0);
    // Writes the aircraft by SQL; its Acft_ID is "N" plus the last four characters of the number,
    // so "AC0000000000001" gets "N0001".
    void addAircraft(const QString &acftNo, int engines);
    // Returns the new flight's Log_No, or an empty string when the insert is refused, which the
    // callers check with isEmpty.
    QString addFlight(const QString &acftNo = {});
    // Returns the new Leg_No and leaves the leg unposted in insert state, so later setValue calls
    // run through the rules before any post.
    QString newLeg(int leg, QDate date);
    void newLogbookEntry(QDate date);
    // Sets the four block events on a leg or logbook entry through the common Dataset interface.
    void setTimes(db::Dataset &ds, QTime out, QTime off, QTime on, QTime in);
    // Reads a posted value by SQL on a fresh query, bypassing the open datasets and their unposted
    // edits.
    QVariant storedLegValue(const QString &legNo, const QString &field);
    void setDistanceOption(const QString &letter);
    // Writes the rounding option into the options record and confirms that the options object
    // reports it.
    void setRoundingOption(calc::RoundingScheme scheme);
    // One of the main window's auto-adjust toggles ("dates", "airports", "meters").
    void setChaining(const QString &which, bool on)
    {
        twq::flights::LegChaining chaining = m_rules->chaining();
        (which == u"dates"_s ? chaining.dates : which == u"airports"_s ? chaining.airports : chaining.meters) = on;
        m_rules->SetChaining(chaining);
    }

    // Owns the data folder, the module and the options; m_dm and m_options point into it and are
    // not owners.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    OptionsRecord *m_options = nullptr;
    // Built on *m_dm and *m_options, so it is reset before the fixture in cleanup.
    std::unique_ptr<LegTimeRules> m_rules;
    // Error messages raised through the fixture's UI callback during the current test; several
    // tests require it to stay empty.
    QStringList m_errors;
    // Counter used for Flight_No, so flights in one test are numbered 1, 2 and so on.
    int m_flights = 0;
};

void TestLegTimes::initTestCase()
{}

void TestLegTimes::init()
{
    // Cleared first, so any message seen later belongs to this test alone.
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // Collects messages instead of showing them, so a test can assert on them and no dialog waits
    // for input.
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    // A zero retry delay makes retries immediate, so the test with a locked leg does not wait.
    setup.retryDelayMs = 0;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    // QVERIFY returns from init on failure, and QtTest then skips the test function.
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    m_options = &m_fx->options();
    // The rules object exists before the operations tables are opened on the next line.
    m_rules = std::make_unique<LegTimeRules>(*m_dm, *m_options);
    // On failure the collected error messages are joined one per line into the report.
    QVERIFY2(m_dm->OpenOpsTables(), qPrintable(m_errors.join(u'\n')));
    // The worked examples are in the 4-minute scheme.
    setRoundingOption(calc::RoundingScheme::DecimalB);

    // KAAA and KBBB lie one degree of latitude apart on the same meridian, which gives the exact
    // distances in distanceInOptionUnit and a shared sun time at both ends.
    addAirport(u"KAAA"_s, 40.0, 75.0);
    addAirport(u"KBBB"_s, 41.0, 75.0);
}

void TestLegTimes::cleanup()
{
    // The rules object goes first, since it was built on the module and options that the fixture
    // owns.
    m_rules.reset();
    m_options = nullptr;
    m_dm = nullptr;
    m_fx.reset();
}

void TestLegTimes::addAirport(const QString &id, double lat, double lon, bool international, int hc1Start, int hc1End,
                              int hc2Start, int hc2End)
{
    // PD_International is stored as 1 or 0, and the record key comes from the module's key
    // generator.
    m_dm->adcOps.execute(
        u"INSERT INTO AIRPORTS (Arpt_No, ID, Lat, Long, PD_International, PD_HC1_Start, "
        u"PD_HC1_End, PD_HC2_Start, PD_HC2_End) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {m_dm->NewRecordKey(), id, lat, lon, international ? 1 : 0, hc1Start, hc1End, hc2Start, hc2End});
}

void TestLegTimes::addAircraft(const QString &acftNo, int engines)
{
    m_dm->adcOps.execute(u"INSERT INTO AIRCRAFT (Acft_No, Acft_ID, No_Engines, Archived) VALUES (?, ?, ?, 0)"_s,
                         {acftNo, u"N%1"_s.arg(acftNo.right(4)), engines});
}

QString TestLegTimes::addFlight(const QString &acftNo)
{
    // The flight log table is used directly here, since only legs and logbook entries have helper
    // accessors.
    db::Table &flights = *m_dm->table(u"tblFltLog"_s);
    const QString logNo = m_dm->NewRecordKey();
    // Nothing is set when the insert is refused, and the empty return tells the caller.
    if (!m_dm->InsertRecord(u"tblFltLog"_s))
        return {};
    flights[u"Log_No"_s].setValue(logNo);
    // Pre-increment, so the first flight in a test is number "1".
    flights[u"Flight_No"_s].setValue(QString::number(++m_flights));
    flights[u"Archived"_s].setValue(false);
    flights[u"Closed"_s].setValue(false);
    if (!acftNo.isEmpty())
        flights[u"Acft_No"_s].setValue(acftNo);
    // Posted at once, so the flight row is in the database before any leg is added.
    flights.post();
    return logNo;
}

// A leg in insert state, as the flight log rules leave it after their own defaults.
QString TestLegTimes::newLeg(int leg, QDate date)
{
    // The key is taken before the insert and written into Leg_No once the record is in insert
    // state.
    const QString legNo = m_dm->NewRecordKey();
    if (!m_dm->InsertRecord(u"tblFltLeg"_s))
        return {};
    legs()[u"Leg_No"_s].setValue(legNo);
    legs()[u"Leg"_s].setValue(leg);
    // Zone 0 makes local and zulu times agree unless a test sets another zone.
    legs()[u"Zone"_s].setValue(0);
    legs()[u"Dep_Date"_s].setValue(date);
    return legNo;
}

void TestLegTimes::newLogbookEntry(QDate date)
{
    // Only when no pilot exists yet: one is inserted by SQL, then the pilots dataset is refreshed
    // so it holds the row and moved to it as the current record.
    if (m_dm->table(u"tblPilots"_s)->isEmpty()) {
        m_dm->adcOps.execute(u"INSERT INTO PILOTS (Pilot_No, Last_Name, Archived) VALUES (?, ?, 0)"_s,
                             {m_dm->NewRecordKey(), u"Gray"_s});
        m_dm->table(u"tblPilots"_s)->refresh();
        m_dm->table(u"tblPilots"_s)->first();
    }
    // A failing QVERIFY here returns from this helper only; the calling test carries on and fails
    // on its own checks.
    QVERIFY(m_dm->InsertRecord(u"tblPilotLog"_s));
    logbook()[u"Entry_No"_s].setValue(m_dm->NewRecordKey());
    // Zone 0 here too, so an entry and a leg built with the same times give the same figures.
    logbook()[u"Zone"_s].setValue(0);
    logbook()[u"Dep_Date"_s].setValue(date);
}

void TestLegTimes::setTimes(db::Dataset &ds, QTime out, QTime off, QTime on, QTime in)
{
    // Each assignment runs the rules at once, so the figures after the last one reflect all four
    // times.
    ds[u"Time_Out"_s].setValue(out);
    ds[u"Time_Off"_s].setValue(off);
    ds[u"Time_On"_s].setValue(on);
    ds[u"Time_In"_s].setValue(in);
}

// What the database holds, as another workstation would read it.
QVariant TestLegTimes::storedLegValue(const QString &legNo, const QString &field)
{
    db::Query q(&m_dm->adcOps);
    // The field name is quoted as an identifier because it is placed into the SQL text, while the
    // key is passed as a bound parameter.
    q.setSql(u"SELECT %1 AS V FROM FLTLEG WHERE Leg_No = :K"_s.arg(db::quoteIdentifier(field)));
    q.setParam(u"K"_s, legNo, db::ParamType::String);
    q.open();
    // No matching row gives an invalid QVariant, which reads as an empty field in sameNumber and
    // describe.
    return q.isEmpty() ? QVariant() : q[u"V"_s].value();
}

void TestLegTimes::setRoundingOption(calc::RoundingScheme scheme)
{
    db::Table &options = *m_dm->table(u"tblOptions"_s);
    // Tell::Quiet keeps a refused edit from raising a message; the QVERIFY then stops the helper.
    QVERIFY(m_dm->TryEdit(&options, 1, twq::core::Tell::Quiet));
    options[u"RoundingFactor"_s].setValue(int(scheme));
    options.post();
    // Confirms that the options object reports the scheme that was just posted.
    QCOMPARE(m_options->formats().roundingScheme(), scheme);
}

void TestLegTimes::setDistanceOption(const QString &letter)
{
    db::Table &options = *m_dm->table(u"tblOptions"_s);
    QVERIFY(m_dm->TryEdit(&options, 1, twq::core::Tell::Quiet));
    // The letter is the one the distance rows use: "N", "S" or "K".
    options[u"DistUnits"_s].setValue(letter);
    options.post();
}

// --- dates, block, flight, zulu ----------------------------------------------------------------

void TestLegTimes::eventDatesBlockFlightZulu_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<QTime>("onDuty");
    QTest::addColumn<QTime>("out");
    QTest::addColumn<QTime>("off");
    QTest::addColumn<QTime>("on");
    QTest::addColumn<QTime>("in");
    QTest::addColumn<QTime>("offDuty");
    // Expected dates as days after 10 May (on duty, off, on, in, off duty), hours and zulu times.
    QTest::addColumn<QList<int>>("dayOffsets");
    QTest::addColumn<QVariant>("block");
    QTest::addColumn<QVariant>("flight");
    QTest::addColumn<QDateTime>("outTs");
    QTest::addColumn<QDateTime>("inTs");

    // A null QTime marks a time not entered.
    const QTime none;
    // Builds the expected zulu stamp as a UTC QDateTime on the given day of May 2026.
    const auto utc = [](int day, int h, int m) { return QDateTime(QDate(2026, 5, day), QTime(h, m), Qt::UTC); };
    // Out 23:30 to in 01:00 is 90 minutes, block 1.5; off 23:45 to on 00:50 is 65 minutes, stored
    // as 1.1; on and in fall on 11 May.
    QTest::newRow("across midnight: 65 minutes of flight are 1.1")
        << 0 << none << QTime(23, 30) << QTime(23, 45) << QTime(0, 50) << QTime(1, 0) << none
        << QList<int>{0, 0, 1, 1, 0} << hours(1.5) << hours(1.1) << utc(10, 23, 30) << utc(11, 1, 0);
    // On duty at 23:00 comes after the 06:00 out time on the clock, so it is dated 9 May. Out
    // 06:00 to in 07:05 is block 1.1, and off 06:10 to on 07:00 is 50 minutes, flight 0.8.
    QTest::newRow("on duty after the out time is the evening before")
        << 0 << QTime(23, 0) << QTime(6, 0) << QTime(6, 10) << QTime(7, 0) << QTime(7, 5) << QTime(7, 30)
        << QList<int>{-1, 0, 0, 0, 0} << hours(1.1) << hours(0.8) << utc(10, 6, 0) << utc(10, 7, 5);
    // Off duty at 00:20 is earlier on the clock than the 23:50 in time, so it moves to 11 May.
    // Block 22:00 to 23:50 is 1.8, and flight 22:10 to 23:40 is 1.5.
    QTest::newRow("off duty after midnight follows the in time")
        << 0 << QTime(21, 0) << QTime(22, 0) << QTime(22, 10) << QTime(23, 40) << QTime(23, 50) << QTime(0, 20)
        << QList<int>{0, 0, 0, 0, 1} << hours(1.8) << hours(1.5) << utc(10, 22, 0) << utc(10, 23, 50);
    // With no off or on time, flight time equals block time: 08:00 to 09:20 is 80 minutes, 1.3.
    QTest::newRow("only out and in: flight equals block")
        << 0 << none << QTime(8, 0) << none << none << QTime(9, 20) << none << QList<int>{0, 0, 0, 0, 0} << hours(1.3)
        << hours(1.3) << utc(10, 8, 0) << utc(10, 9, 20);
    // Zulu is local plus the zone, so 22:30 in zone 5 is 03:30 on 11 May and 23:40 is 04:40, while
    // the local event dates all stay on 10 May.
    QTest::newRow("zone 5: evening local is next day zulu")
        << 5 << none << QTime(22, 30) << QTime(22, 40) << QTime(23, 30) << QTime(23, 40) << none
        << QList<int>{0, 0, 0, 0, 0} << hours(1.2) << hours(0.8) << utc(11, 3, 30) << utc(11, 4, 40);
    // 05:00 in zone -10 is 19:00 on 9 May zulu, and in at 06:10 is 20:10.
    QTest::newRow("zone -10: early local is the day before zulu")
        << -10 << none << QTime(5, 0) << QTime(5, 10) << QTime(6, 0) << QTime(6, 10) << none
        << QList<int>{0, 0, 0, 0, 0} << hours(1.2) << hours(0.8) << utc(9, 19, 0) << utc(9, 20, 10);
    // Without an out time nothing is rolled forward: every event keeps the departure date, and
    // block, flight and both zulu stamps stay empty.
    QTest::newRow("no out time: every event on the departure date, no block")
        << 0 << QTime(23, 0) << none << QTime(23, 45) << QTime(0, 50) << QTime(1, 0) << QTime(1, 30)
        << QList<int>{0, 0, 0, 0, 0} << QVariant() << QVariant() << QDateTime() << QDateTime();
}

void TestLegTimes::eventDatesBlockFlightZulu()
{
    QFETCH(int, zone);
    QFETCH(QTime, onDuty);
    QFETCH(QTime, out);
    QFETCH(QTime, off);
    QFETCH(QTime, on);
    QFETCH(QTime, in);
    QFETCH(QTime, offDuty);
    QFETCH(QList<int>, dayOffsets);
    QFETCH(QVariant, block);
    QFETCH(QVariant, flight);
    QFETCH(QDateTime, outTs);
    QFETCH(QDateTime, inTs);

    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, May10).isEmpty());
    db::Table &leg = legs();
    // Zone and duty times are set before the four block times, so the dating of events sees them
    // in place.
    leg[u"Zone"_s].setValue(zone);
    leg[u"On_Time"_s].setValue(onDuty);
    leg[u"Off_Time"_s].setValue(offDuty);
    setTimes(leg, out, off, on, in);

    // The out date always equals the departure date in these rows.
    QCOMPARE(leg[u"Date_Out"_s].asDate(), May10);
    QCOMPARE(leg[u"On_Date"_s].asDate(), May10.addDays(dayOffsets[0]));
    QCOMPARE(leg[u"Date_Off"_s].asDate(), May10.addDays(dayOffsets[1]));
    QCOMPARE(leg[u"Date_On"_s].asDate(), May10.addDays(dayOffsets[2]));
    QCOMPARE(leg[u"Date_In"_s].asDate(), May10.addDays(dayOffsets[3]));
    QCOMPARE(leg[u"Off_Date"_s].asDate(), May10.addDays(dayOffsets[4]));
    // The duty dates reach every crew position.
    for (const QString &p : {u"C_"_s, u"F_"_s, u"A1_"_s, u"A4_"_s}) {
        QCOMPARE(leg[p + u"On_Date"_s].asDate(), leg[u"On_Date"_s].asDate());
        QCOMPARE(leg[p + u"Off_Date"_s].asDate(), leg[u"Off_Date"_s].asDate());
    }
    // On failure the message shows the stored figure, or "(empty)".
    QVERIFY2(sameNumber(leg[u"Block_Time"_s].value(), block), qPrintable(describe(leg[u"Block_Time"_s].value())));
    QVERIFY2(sameNumber(leg[u"Flit_Time"_s].value(), flight), qPrintable(describe(leg[u"Flit_Time"_s].value())));
    // Rows without an expected out stamp require both zulu stamps to be null.
    if (outTs.isValid()) {
        QCOMPARE(leg[u"Out_TS"_s].asDateTime(), outTs);
        QCOMPARE(leg[u"In_TS"_s].asDateTime(), inTs);
    } else {
        QVERIFY(leg[u"Out_TS"_s].isNull());
        QVERIFY(leg[u"In_TS"_s].isNull());
    }

    // A logbook entry follows the same rules (it has no duty times).
    newLogbookEntry(May10);
    db::Table &entry = logbook();
    entry[u"Zone"_s].setValue(zone);
    setTimes(entry, out, off, on, in);
    // With no out time the entry's in date stays on the departure date, matching offset 0 in that
    // row.
    QCOMPARE(entry[u"Date_In"_s].asDate(), May10.addDays(out.isValid() ? dayOffsets[3] : 0));
    QVERIFY(sameNumber(entry[u"Block_Time"_s].value(), block));
    QVERIFY(sameNumber(entry[u"Flit_Time"_s].value(), flight));
}

void TestLegTimes::dutyTimesCopiedPerPosition()
{
    QVERIFY(!addFlight().isEmpty());
    const QString legNo = newLeg(1, May10);
    db::Table &leg = legs();
    // Block times 08:00 to 09:10 on 10 May, inside the duty span set next.
    setTimes(leg, QTime(8, 0), QTime(8, 10), QTime(9, 0), QTime(9, 10));
    leg[u"On_Time"_s].setValue(QTime(7, 15));
    leg[u"Off_Time"_s].setValue(QTime(9, 40));
    // All six crew positions receive the duty times, including A2 and A3, which the dating test
    // does not check.
    const QStringList positions{u"C_"_s, u"F_"_s, u"A1_"_s, u"A2_"_s, u"A3_"_s, u"A4_"_s};
    for (const QString &p : positions) {
        QCOMPARE(leg[p + u"On_Time"_s].asTime(), QTime(7, 15));
        QCOMPARE(leg[p + u"Off_Time"_s].asTime(), QTime(9, 40));
    }
    // Each position keeps its own copy: changing the first officer's leaves the others.
    leg[u"F_On_Time"_s].setValue(QTime(6, 45));
    // Posted so the per-position values can be read back from the database.
    leg.post();
    // The first officer's own time was kept through the post rather than being overwritten with
    // the leg's duty time.
    QCOMPARE(storedLegValue(legNo, u"F_On_Time"_s).toTime(), QTime(6, 45));
    QCOMPARE(storedLegValue(legNo, u"C_On_Time"_s).toTime(), QTime(7, 15));
    QCOMPARE(storedLegValue(legNo, u"A3_Off_Time"_s).toTime(), QTime(9, 40));
}

void TestLegTimes::zoneBeyondADayRefused()
{
    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, May10).isEmpty());
    db::Table &leg = legs();
    // -23 is accepted; 24 raises EngineError from the rule, and the field keeps its earlier value.
    leg[u"Zone"_s].setValue(-23);
    QVERIFY_THROWS_EXCEPTION(db::EngineError, leg[u"Zone"_s].setValue(24));
    QCOMPARE(leg[u"Zone"_s].asInteger(), -23);
}

// A typo in a leg or logbook time names the field as the form shows it; the value stays as it was.
void TestLegTimes::typedTimeRefusedByCaption_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("leg out") << u"tblFltLeg"_s << u"Time_Out"_s << u"Out"_s;
    QTest::newRow("leg in") << u"tblFltLeg"_s << u"Time_In"_s << u"In"_s;
    QTest::newRow("logbook off") << u"tblPilotLog"_s << u"Time_Off"_s << u"Off"_s;
}

void TestLegTimes::typedTimeRefusedByCaption()
{
    QFETCH(QString, component);
    QFETCH(QString, field);
    QFETCH(QString, caption);
    if (component == u"tblFltLeg"_s) {
        QVERIFY(!addFlight().isEmpty());
        QVERIFY(!newLeg(1, May10).isEmpty());
    } else {
        newLogbookEntry(May10);
    }
    db::Field &f = (*m_dm->table(component))[field];
    // A valid time is set first, so a value exists for the refused entry to leave in place.
    f.setText(u"10:00"_s);
    try {
        // "2561" is text the time field refuses; reaching the next line means it was accepted, and
        // the test fails.
        f.setText(u"2561"_s);
        QFAIL("a time that is not one was taken");
    } catch (const db::EngineError &e) {
        // The message must name the caption in the form "for Out.", not the field name.
        QVERIFY2(e.message().contains(u"for %1."_s.arg(caption)), qPrintable(e.message()));
    }
    // The refused text left the earlier 10:00 in place.
    QCOMPARE(f.asTime(), QTime(10, 0));
}

// --- meters ------------------------------------------------------------------------------------

void TestLegTimes::meters_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("meter");
    QTest::addColumn<QVariant>("out");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("expected");

    // Legs carry all three meters. The hours are in minus out only when in is above out; an equal,
    // lower or missing in reading clears them.
    for (const QString &meter : {u"Hobbs"_s, u"APU"_s, u"AC"_s}) {
        const QByteArray m = meter.toLatin1();
        QTest::newRow(m + " moved forward")
            << u"tblFltLeg"_s << meter << QVariant(1200.4) << QVariant(1202.0) << QVariant(1202.0 - 1200.4);
        QTest::newRow(m + " in equal to out clears")
            << u"tblFltLeg"_s << meter << QVariant(1200.4) << QVariant(1200.4) << QVariant();
        QTest::newRow(m + " in below out clears")
            << u"tblFltLeg"_s << meter << QVariant(1200.4) << QVariant(1199.0) << QVariant();
        QTest::newRow(m + " no in reading clears")
            << u"tblFltLeg"_s << meter << QVariant(1200.4) << QVariant() << QVariant();
    }
    // The aircraft log rows cover the APU and AC meters only: 12.5 - 10.0 gives 2.5, and equal
    // readings clear the hours.
    for (const QString &meter : {u"APU"_s, u"AC"_s}) {
        const QByteArray m = meter.toLatin1();
        QTest::newRow("aircraft log " + m)
            << u"tblAcftLog"_s << meter << QVariant(10.0) << QVariant(12.5) << QVariant(2.5);
        QTest::newRow("aircraft log " + m + " equal")
            << u"tblAcftLog"_s << meter << QVariant(10.0) << QVariant(10.0) << QVariant();
    }
}

void TestLegTimes::meters()
{
    QFETCH(QString, component);
    QFETCH(QString, meter);
    QFETCH(QVariant, out);
    QFETCH(QVariant, in);
    QFETCH(QVariant, expected);

    if (component == u"tblFltLeg"_s) {
        QVERIFY(!addFlight().isEmpty());
        QVERIFY(!newLeg(1, May10).isEmpty());
    } else {
        // An aircraft log row is added while the aircraft table is positioned on the new aircraft,
        // so the table is refreshed to see the SQL insert and then located.
        addAircraft(u"AC0000000000001"_s, 2);
        db::Table &aircraft = *m_dm->table(u"tblAircraft"_s);
        aircraft.refresh();
        QVERIFY(aircraft.locate({u"Acft_No"_s}, {u"AC0000000000001"_s}));
        QVERIFY(m_dm->InsertRecord(component));
        (*m_dm->table(component))[u"ALog_No"_s].setValue(m_dm->NewRecordKey());
    }
    db::Table &t = *m_dm->table(component);
    // A figure left from earlier readings must not survive readings that give none.
    t[meter + u"_Hrs"_s].setValue(9.9);
    t[meter + u"_Out"_s].setValue(out);
    t[meter + u"_In"_s].setValue(in);
    // Read after both readings are set, so it shows the figure as the second reading left it.
    const QVariant actual = t[meter + u"_Hrs"_s].value();
    QVERIFY2(sameNumber(actual, expected), qPrintable(describe(actual)));
}

// --- sun, day and night --------------------------------------------------------------------------

void TestLegTimes::clearingASourceTimeClearsItsFigures_data()
{
    QTest::addColumn<bool>("logbookEntry");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("cleared");

    // Each field is tried on a leg and on a logbook entry.
    for (const bool entry : {false, true}) {
        const char *kind = entry ? "logbook" : "leg";
        QTest::addRow("%s: Time_Out", kind) << entry << u"Time_Out"_s << true;
        QTest::addRow("%s: Time_In", kind) << entry << u"Time_In"_s << true;
        QTest::addRow("%s: Dep_Date", kind) << entry << u"Dep_Date"_s << true;
        // Without an off time the flight time runs from the out time: nothing goes stale.
        QTest::addRow("%s: Time_Off", kind) << entry << u"Time_Off"_s << false;
    }
}

void TestLegTimes::clearingASourceTimeClearsItsFigures()
{
    QFETCH(bool, logbookEntry);
    QFETCH(QString, field);
    QFETCH(bool, cleared);

    if (logbookEntry) {
        newLogbookEntry(May10);
    } else {
        QVERIFY(!addFlight().isEmpty());
        QVERIFY(!newLeg(1, May10).isEmpty());
    }
    // One reference serves both cases, since the checks below use only field access.
    db::Dataset &ds = logbookEntry ? static_cast<db::Dataset &>(logbook()) : legs();
    // Both airports are known, so the arrival sun window is filled before anything is cleared.
    ds[u"From"_s].setValue(u"KAAA"_s);
    ds[u"To"_s].setValue(u"KBBB"_s);
    // Out 02:00 to in 03:10 is 70 minutes, block 1.2; off 02:10 to on 03:00 is flight 0.8.
    setTimes(ds, QTime(2, 0), QTime(2, 10), QTime(3, 0), QTime(3, 10));
    QCOMPARE(ds[u"Block_Time"_s].asFloat(), 1.2);
    QVERIFY(!ds[u"In_TS"_s].isNull());

    // Clearing a source time must clear the four figures that depended on it, or, for Time_Off,
    // leave them set.
    ds[field].clear();
    const QStringList figures{u"Block_Time"_s, u"Flit_Time"_s, u"Out_TS"_s, u"In_TS"_s};
    // On failure the message names the figure that disagreed.
    for (const QString &f : figures)
        QVERIFY2(ds[f].isNull() == cleared, qPrintable(f));
    if (cleared) {
        // The landing can no longer be placed; the airframe figures follow the flight time.
        QVERIFY(ds[u"Arr_SR"_s].isNull());
        if (!logbookEntry)
            QVERIFY(ds[u"AF_Hrs"_s].isNull());
    } else {
        // Without the off time, flight runs from out 02:00 to on 03:00, 60 minutes, so it is
        // recomputed as 1.0 instead of being cleared.
        QCOMPARE(ds[u"Flit_Time"_s].asFloat(), 1.0);
    }
}

void TestLegTimes::sunBoundsAndDayNight_data()
{
    // A shift of 0 puts the out time exactly on the departure airport's early sun bound, and -1
    // puts it one second before.
    QTest::addColumn<int>("outShiftSecs");  // from the departure's early bound
    QTest::addColumn<int>("inShiftSecs");   // from the arrival's late bound
    QTest::addColumn<QString>("takeoff");
    QTest::addColumn<QString>("landing");
    QTest::addColumn<QVariant>("nightTime");  // typed 0.4 before the times

    // A day leg has no night time; a mixed one keeps what was typed.
    QTest::newRow("out exactly at the early bound is day") << 0 << -3600 << u"D"_s << u"D"_s << QVariant();
    QTest::newRow("a second before the early bound is night") << -1 << -3600 << u"N"_s << u"D"_s << hours(0.4);
    // The late bound counts as day; one second after it counts as night.
    QTest::newRow("in exactly at the late bound is day") << 3600 << 0 << u"D"_s << u"D"_s << QVariant();
    QTest::newRow("a second after the late bound is night") << 3600 << 1 << u"D"_s << u"N"_s << hours(0.4);
}

void TestLegTimes::sunBoundsAndDayNight()
{
    QFETCH(int, outShiftSecs);
    QFETCH(int, inShiftSecs);
    QFETCH(QString, takeoff);
    QFETCH(QString, landing);
    QFETCH(QVariant, nightTime);

    // Departure and arrival on one meridian, zone 0, so local and zulu agree.
    addAirport(u"EGSR"_s, 50.0, 0.0);
    addAirport(u"EGSS"_s, 51.0, 0.0);
    // A March date at 50°N and 51°N on the prime meridian, so both bounds and the shifted times
    // fall on that date.
    const QDate date(2026, 3, 11);
    // calc::sunWindow returns an empty result when no window can be computed, so both are checked
    // before being dereferenced.
    const auto dep = calc::sunWindow(50.0, 0.0, calc::Moment::fromDate(date));
    const auto arr = calc::sunWindow(51.0, 0.0, calc::Moment::fromDate(date));
    QVERIFY(dep && arr);
    // The leg's times are built from the computed bounds, so each row lands exactly on or one
    // second past a bound.
    const QDateTime out = dep->earlyBound.toDateTime().addSecs(outShiftSecs);
    const QDateTime in = arr->lateBound.toDateTime().addSecs(inShiftSecs);
    // Both times must stay on the test date; only the clock times are written to the leg.
    QCOMPARE(out.date(), date);
    QCOMPARE(in.date(), date);

    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, date).isEmpty());
    db::Table &leg = legs();
    // Night time is typed before the times, so a day-only result must clear it while a mixed
    // result keeps 0.4.
    leg[u"Night_Time"_s].setValue(0.4);
    leg[u"From"_s].setValue(u"EGSR"_s);
    leg[u"To"_s].setValue(u"EGSS"_s);
    // Only out and in are given, which is enough to place takeoff and landing against the windows.
    setTimes(leg, out.time(), QTime(), QTime(), in.time());

    QCOMPARE(leg[u"Out_TS"_s].asDateTime(), out);
    // Dep_SR holds the departure's early bound and Arr_SS the arrival's late bound.
    QCOMPARE(leg[u"Dep_SR"_s].asDateTime(), dep->earlyBound.toDateTime());
    QCOMPARE(leg[u"Arr_SS"_s].asDateTime(), arr->lateBound.toDateTime());
    QCOMPARE(leg[u"Takeoff"_s].asString(), takeoff);
    QCOMPARE(leg[u"Landing"_s].asString(), landing);
    QVERIFY2(sameNumber(leg[u"Night_Time"_s].value(), nightTime), qPrintable(describe(leg[u"Night_Time"_s].value())));
}

void TestLegTimes::nightTimeFollowsARetiming_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QTime>("out");
    QTest::addColumn<QTime>("in");
    QTest::addColumn<QString>("takeoff");
    QTest::addColumn<QString>("landing");
    QTest::addColumn<QVariant>("nightTime");

    // First flown 02:00-03:00 GMT at 75°W in May (night, 1.0 night time), then re-timed.
    QTest::newRow("to day: cleared") << u"KBBB"_s << QTime(12, 0) << QTime(13, 0) << u"D"_s << u"D"_s << QVariant();
    // 17:00 to 18:30 GMT is early afternoon local at 75°W, so the night time goes.
    QTest::newRow("to afternoon: cleared")
        << u"KBBB"_s << QTime(17, 0) << QTime(18, 30) << u"D"_s << u"D"_s << QVariant();
    // 03:00 to 05:00 is night at both ends, so the night time follows the new block time, 2.0.
    QTest::newRow("to another night: follows")
        << u"KBBB"_s << QTime(3, 0) << QTime(5, 0) << u"N"_s << u"N"_s << hours(2.0);
    // Out 23:00 and in 03:00 on 11 May give a day takeoff and a night landing; a mixed leg keeps
    // the typed 1.0.
    QTest::newRow("to day out, night in: kept")
        << u"KBBB"_s << QTime(23, 0) << QTime(3, 0) << u"D"_s << u"N"_s << hours(1.0);
    // With an unknown arrival the landing is marked "N" and the 1.0 stays.
    QTest::newRow("to an unknown arrival: kept")
        << u"XXXX"_s << QTime(12, 0) << QTime(13, 0) << u"D"_s << u"N"_s << hours(1.0);
}

void TestLegTimes::nightTimeFollowsARetiming()
{
    QFETCH(QString, to);
    QFETCH(QTime, out);
    QFETCH(QTime, in);
    QFETCH(QString, takeoff);
    QFETCH(QString, landing);
    QFETCH(QVariant, nightTime);

    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, May10).isEmpty());
    db::Table &leg = legs();
    leg[u"From"_s].setValue(u"KAAA"_s);
    leg[u"To"_s].setValue(u"KBBB"_s);
    // 02:00 to 03:00 GMT is night at both airports, so the whole block, 1.0, is written as night
    // time.
    setTimes(leg, QTime(2, 0), QTime(), QTime(), QTime(3, 0));
    QCOMPARE(leg[u"Night_Time"_s].asFloat(), 1.0);

    // The arrival changes before the new times, so the retimed leg is judged against the arrival
    // given in the row.
    leg[u"To"_s].setValue(to);
    setTimes(leg, out, QTime(), QTime(), in);
    QCOMPARE(leg[u"Takeoff"_s].asString(), takeoff);
    QCOMPARE(leg[u"Landing"_s].asString(), landing);
    QVERIFY2(sameNumber(leg[u"Night_Time"_s].value(), nightTime), qPrintable(describe(leg[u"Night_Time"_s].value())));
}

void TestLegTimes::unknownDepartureStillDatesTheArrival_data()
{
    QTest::addColumn<bool>("logbookEntry");
    QTest::addColumn<QTime>("in");
    QTest::addColumn<QString>("landing");  // leg's Landing; for an entry, which count is 1

    // From an airport not in the list to KBBB (41°N 75°W), zone 0, in May.
    QTest::newRow("leg, night landing") << false << QTime(4, 0) << u"N"_s;
    QTest::newRow("leg, day landing") << false << QTime(18, 0) << u"D"_s;
    QTest::newRow("logbook, night landing") << true << QTime(4, 0) << u"N"_s;
    QTest::newRow("logbook, day landing") << true << QTime(18, 0) << u"D"_s;
}

// The arrival's window does not wait for the departure airport: a night landing at a known
// airport counts although the departure cannot be placed.
void TestLegTimes::unknownDepartureStillDatesTheArrival()
{
    QFETCH(bool, logbookEntry);
    QFETCH(QTime, in);
    QFETCH(QString, landing);

    if (logbookEntry) {
        newLogbookEntry(May10);
    } else {
        QVERIFY(!addFlight().isEmpty());
        QVERIFY(!newLeg(1, May10).isEmpty());
    }
    db::Dataset &ds = logbookEntry ? static_cast<db::Dataset &>(logbook()) : legs();
    ds[u"From"_s].setValue(u"XXXX"_s);
    ds[u"To"_s].setValue(u"KBBB"_s);
    // Out is one hour before in; only in matters for the arrival window.
    setTimes(ds, in.addSecs(-3600), QTime(), QTime(), in);

    // The expected window is computed for KBBB at the landing moment, as the rule should place it.
    const auto window = calc::sunWindow(41.0, 75.0, calc::Moment::fromDateTime(May10, in));
    QVERIFY(window);
    // With the departure airport unknown, its sun times and the leg distance stay empty.
    QVERIFY(ds[u"Dep_SR"_s].isNull());
    QVERIFY(ds[u"Dep_SS"_s].isNull());
    QVERIFY(ds[u"Distance"_s].isNull());
    QCOMPARE(ds[u"Arr_SR"_s].asDateTime(), window->earlyBound.toDateTime());
    QCOMPARE(ds[u"Arr_SS"_s].asDateTime(), window->lateBound.toDateTime());
    // A logbook entry counts the landing in exactly one of Day_Ldg and Nit_Ldg, and no takeoff
    // count is written.
    if (logbookEntry) {
        QCOMPARE(ds[u"Day_Ldg"_s].isNull(), landing == u"N"_s);
        QCOMPARE(ds[u"Nit_Ldg"_s].isNull(), landing == u"D"_s);
        QVERIFY(ds[u"Day_TO"_s].isNull());
        QVERIFY(ds[u"Nit_TO"_s].isNull());
    } else {
        QCOMPARE(ds[u"Landing"_s].asString(), landing);
        QCOMPARE(ds[u"Takeoff"_s].asString(), u"N"_s);  // undetermined
    }
}

void TestLegTimes::unknownArrivalGivesNeitherDayNorNight()
{
    // Noon at 75°W in May: plainly day at the departure.
    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, May10).isEmpty());
    db::Table &leg = legs();
    leg[u"From"_s].setValue(u"KAAA"_s);
    leg[u"To"_s].setValue(u"KBBB"_s);
    // 17:00 to 18:10 GMT, block 70 minutes.
    setTimes(leg, QTime(17, 0), QTime(17, 10), QTime(18, 0), QTime(18, 10));
    QCOMPARE(leg[u"Takeoff"_s].asString(), u"D"_s);
    QCOMPARE(leg[u"Landing"_s].asString(), u"D"_s);
    QVERIFY(!leg[u"Arr_SR"_s].isNull());

    // The arrival changes to an airport not in the list: its window goes, the landing is "N"
    // and no night time is written.
    leg[u"To"_s].setValue(u"XXXX"_s);
    QCOMPARE(leg[u"Takeoff"_s].asString(), u"D"_s);
    QCOMPARE(leg[u"Landing"_s].asString(), u"N"_s);
    QVERIFY(leg[u"Arr_SR"_s].isNull());
    QVERIFY(leg[u"Arr_SS"_s].isNull());
    QVERIFY(leg[u"Night_Time"_s].isNull());

    // A night departure and night arrival put the block time into the night time.
    leg[u"To"_s].setValue(u"KBBB"_s);
    setTimes(leg, QTime(3, 0), QTime(3, 10), QTime(4, 0), QTime(4, 10));
    QCOMPARE(leg[u"Takeoff"_s].asString(), u"N"_s);
    QCOMPARE(leg[u"Landing"_s].asString(), u"N"_s);
    // 03:00 to 04:10 is 70 minutes, so the night time is 1.2, the whole block.
    QCOMPARE(leg[u"Night_Time"_s].asFloat(), 1.2);
}

void TestLegTimes::logbookDayNightCounts_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QTime>("out");
    QTest::addColumn<QTime>("in");
    QTest::addColumn<QList<int>>("counts");  // Day_TO, Nit_TO, Day_Ldg, Nit_Ldg (0 = empty)
    QTest::addColumn<QVariant>("dayHrs");
    QTest::addColumn<QVariant>("nitHrs");

    // 17:00 to 18:30 is 90 minutes, all day: both day counts are 1 and the night hours stay empty.
    QTest::newRow("day leg") << u"KBBB"_s << QTime(17, 0) << QTime(18, 30) << QList<int>{1, 0, 1, 0} << hours(1.5)
                             << QVariant();
    // 03:00 to 04:30 is all night: both night counts are 1 and Nit_Hrs holds the 1.5.
    QTest::newRow("night leg") << u"KBBB"_s << QTime(3, 0) << QTime(4, 30) << QList<int>{0, 1, 0, 1} << QVariant()
                               << hours(1.5);
    // A mixed or undetermined movement is all night until the pilot types the split: day +
    // night is always the block time.
    QTest::newRow("day takeoff, night landing: all night")
        << u"KBBB"_s << QTime(23, 0) << QTime(3, 0) << QList<int>{1, 0, 0, 1} << QVariant() << hours(4.0);
    QTest::newRow("night takeoff, day landing: all night")
        << u"KBBB"_s << QTime(7, 0) << QTime(10, 30) << QList<int>{0, 1, 1, 0} << QVariant() << hours(3.5);
    QTest::newRow("unknown arrival: all night, no landing count")
        << u"XXXX"_s << QTime(17, 0) << QTime(18, 30) << QList<int>{1, 0, 0, 0} << QVariant() << hours(1.5);
}

void TestLegTimes::logbookDayNightCounts()
{
    QFETCH(QString, to);
    QFETCH(QTime, out);
    QFETCH(QTime, in);
    QFETCH(QList<int>, counts);
    QFETCH(QVariant, dayHrs);
    QFETCH(QVariant, nitHrs);

    newLogbookEntry(May10);
    db::Table &entry = logbook();
    // A split typed earlier is replaced.
    entry[u"Block_Time"_s].setValue(9.0);
    entry[u"Day_Hrs"_s].setValue(4.0);
    entry[u"From"_s].setValue(u"KAAA"_s);
    entry[u"To"_s].setValue(to);
    // Only out and in are set; off and on stay null.
    setTimes(entry, out, QTime(), QTime(), in);

    const QStringList names{u"Day_TO"_s, u"Nit_TO"_s, u"Day_Ldg"_s, u"Nit_Ldg"_s};
    for (int i = 0; i < names.size(); ++i) {
        // A count of 0 in the row means the field must be null, not zero.
        if (counts[i] == 0)
            QVERIFY2(entry[names[i]].isNull(), qPrintable(names[i]));
        else
            QCOMPARE(entry[names[i]].asInteger(), counts[i]);
    }
    QVERIFY2(sameNumber(entry[u"Day_Hrs"_s].value(), dayHrs), qPrintable(describe(entry[u"Day_Hrs"_s].value())));
    QVERIFY2(sameNumber(entry[u"Nit_Hrs"_s].value(), nitHrs), qPrintable(describe(entry[u"Nit_Hrs"_s].value())));

    // The pilot's split of a mixed movement still adds up to the block time.
    if (!dayHrs.isValid()) {
        // Typing 0.5 of night sets day to block minus 0.5, so the two still sum to the block time.
        entry[u"Nit_Hrs"_s].setValue(0.5);
        QCOMPARE(entry[u"Day_Hrs"_s].asFloat() + entry[u"Nit_Hrs"_s].asFloat(), entry[u"Block_Time"_s].asFloat());
    }
}

void TestLegTimes::distanceInOptionUnit_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QString>("units");
    // KAAA and KBBB are one degree of latitude apart: 60 nautical miles, about 69.1 statute miles
    // or 111.2 kilometres.
    QTest::newRow("nautical") << u"N"_s << 60.0 << u"nm"_s;
    QTest::newRow("statute") << u"S"_s << 69.1 << u"sm"_s;
    QTest::newRow("kilometres") << u"K"_s << 111.2 << u"km"_s;
}

void TestLegTimes::distanceInOptionUnit()
{
    QFETCH(QString, letter);
    QFETCH(double, distance);
    QFETCH(QString, units);
    // The option is written before the leg's airports are set, so the distance is computed in the
    // chosen unit.
    setDistanceOption(letter);
    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, May10).isEmpty());
    legs()[u"From"_s].setValue(u"KAAA"_s);
    legs()[u"To"_s].setValue(u"KBBB"_s);
    // Distance is compared within 1e-6 because statute and kilometre values are not whole numbers.
    QVERIFY(qAbs(legs()[u"Distance"_s].asFloat() - distance) < 1e-6);
    QCOMPARE(legs()[u"Dist_Units"_s].asString(), units);
}

// --- overnight rate and international flag ------------------------------------------------------

void TestLegTimes::overnightRateAndInternational_data()
{
    QTest::addColumn<bool>("depInternational");
    QTest::addColumn<int>("hcStart");
    QTest::addColumn<int>("hcEnd");
    QTest::addColumn<bool>("arrInternational");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QVariant>("preset");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("intl");

    // December and January fall inside a November-to-February season, and March falls outside it.
    const QDate dec(2026, 12, 3), jan(2027, 1, 20), mar(2027, 3, 2);
    QTest::newRow("domestic, no season") << false << 0 << 0 << false << mar << QVariant() << 81.0 << false;
    // The season is stored as the departure's second pair of months, 11 to 2, which spans the new
    // year.
    QTest::newRow("winter season in December") << false << 11 << 2 << false << dec << QVariant() << 151.0 << false;
    QTest::newRow("winter season in January") << false << 11 << 2 << false << jan << QVariant() << 151.0 << false;
    QTest::newRow("winter season over by March") << false << 11 << 2 << false << mar << QVariant() << 81.0 << false;
    // An international departure gives 151.0 and sets the international flag.
    QTest::newRow("international departure") << true << 0 << 0 << false << mar << QVariant() << 151.0 << true;
    // An international arrival sets the flag but leaves the rate at 81.0.
    QTest::newRow("international arrival: flag only") << false << 0 << 0 << true << mar << QVariant() << 81.0 << true;
    // A rate typed before the airports are set is kept, while the flag is still set.
    QTest::newRow("a rate already there is kept") << true << 0 << 0 << false << mar << QVariant(99.5) << 99.5 << true;
}

void TestLegTimes::overnightRateAndInternational()
{
    QFETCH(bool, depInternational);
    QFETCH(int, hcStart);
    QFETCH(int, hcEnd);
    QFETCH(bool, arrInternational);
    QFETCH(QDate, date);
    QFETCH(QVariant, preset);
    QFETCH(double, rate);
    QFETCH(bool, intl);

    // The season months go into the second pair; the first pair stays 0 and so never counts.
    addAirport(u"DEP"_s, 45.0, 90.0, depInternational, 0, 0, hcStart, hcEnd);
    addAirport(u"ARR"_s, 46.0, 90.0, arrInternational);
    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, date).isEmpty());
    db::Table &leg = legs();
    // An invalid preset leaves the rate empty, so the rule fills it from the departure airport.
    leg[u"PD_Ov_Rate"_s].setValue(preset);
    leg[u"From"_s].setValue(u"DEP"_s);
    leg[u"To"_s].setValue(u"ARR"_s);
    QCOMPARE(leg[u"PD_Ov_Rate"_s].asFloat(), rate);
    QCOMPARE(leg[u"PD_Intl_Leg"_s].asBoolean(), intl);
    // The airport's own rate, whatever the leg held.
    QCOMPARE(m_rules->OvernightRateAt(u"DEP"_s, date).value_or(-1), preset.isValid() ? 151.0 : rate);
    // An airport not in the list gives an empty optional instead of a rate.
    QVERIFY(!m_rules->OvernightRateAt(u"NONE"_s, date));
}

void TestLegTimes::inSeason_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("in");
    // A 0 for the start or end month means no season, whatever the month.
    QTest::newRow("no start") << 0 << 5 << 3 << false;
    QTest::newRow("no end") << 3 << 0 << 3 << false;
    // Start and end bounds are inclusive, so a one-month season holds only that month.
    QTest::newRow("one month, that month") << 4 << 4 << 4 << true;
    QTest::newRow("one month, the next") << 4 << 4 << 5 << false;
    QTest::newRow("summer, last month") << 6 << 8 << 8 << true;
    QTest::newRow("summer, after") << 6 << 8 << 9 << false;
    // A start month above the end month spans the new year: November to February includes December
    // and February and excludes March and October.
    QTest::newRow("over new year, December") << 11 << 2 << 12 << true;
    QTest::newRow("over new year, February") << 11 << 2 << 2 << true;
    QTest::newRow("over new year, March") << 11 << 2 << 3 << false;
    QTest::newRow("over new year, October") << 11 << 2 << 10 << false;
}

void TestLegTimes::inSeason()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, month);
    QFETCH(bool, in);
    QCOMPARE(flights::InSeason(start, end, month), in);
}

// --- airframe and engines -------------------------------------------------------------------------

void TestLegTimes::engineFiguresByEngineCount_data()
{
    QTest::addColumn<int>("engines");
    QTest::newRow("single") << 1;
    QTest::newRow("twin") << 2;
    QTest::newRow("three") << 3;
    QTest::newRow("four") << 4;
}

void TestLegTimes::engineFiguresByEngineCount()
{
    QFETCH(int, engines);
    // Numbers the aircraft as "AC" plus the engine count padded to 13 digits, so 2 gives
    // "AC0000000000002".
    const QString acftNo = u"AC%1"_s.arg(engines, 13, 10, QLatin1Char('0'));
    addAircraft(acftNo, engines);
    QVERIFY(!addFlight(acftNo).isEmpty());
    QVERIFY(!newLeg(1, May10).isEmpty());
    db::Table &leg = legs();
    // All four engines start at 7.7 hours and 7 cycles, so an engine the rule skips keeps these
    // values.
    for (int e = 1; e <= 4; ++e) {
        leg[u"E%1_Hrs"_s.arg(e)].setValue(7.7);
        leg[u"E%1_Cycles"_s.arg(e)].setValue(7);
    }
    leg[u"Landing_Cnt"_s].setValue(1);
    // Off 10:10 to on 11:40 is 90 minutes, so the airframe and the counted engines get 1.5 hours.
    setTimes(leg, QTime(10, 0), QTime(10, 10), QTime(11, 40), QTime(11, 50));  // 90 minutes flown
    // A second landing counts even while a routine runs in batch mode.
    {
        const twq::core::OperationScope batch(*m_dm, twq::core::Intent::Batch);
        leg[u"Landing_Cnt"_s].setValue(2);
    }

    QCOMPARE(leg[u"AF_Hrs"_s].asFloat(), 1.5);
    QCOMPARE(leg[u"AF_Ldgs"_s].asInteger(), 2);
    for (int e = 1; e <= 4; ++e) {
        // Engine 1 always follows; engines 2 to 4 follow only up to the aircraft's engine count,
        // and cycles follow the landing count.
        const bool follows = e == 1 || e <= engines;
        QCOMPARE(leg[u"E%1_Hrs"_s.arg(e)].asFloat(), follows ? 1.5 : 7.7);
        QCOMPARE(leg[u"E%1_Cycles"_s.arg(e)].asInteger(), follows ? 2 : 7);
    }
}

// --- kind of flying -------------------------------------------------------------------------------

void TestLegTimes::cftByKind_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("cft");
    QTest::addColumn<QString>("name");
    // Both legs and logbook entries are checked against the same kind codes.
    for (const QString &component : {u"tblFltLeg"_s, u"tblPilotLog"_s}) {
        const QByteArray c = component.toLatin1() + ' ';
        QTest::newRow(c + "121") << component << u"121"_s << true << u"Part-121"_s;
        QTest::newRow(c + "135") << component << u"135"_s << true << u"Part-135"_s;
        QTest::newRow(c + "91C") << component << u"91C"_s << true << u"Part-91 Comm."_s;
        QTest::newRow(c + "91N") << component << u"91N"_s << false << u"Part-91 Private"_s;
        QTest::newRow(c + "OCT") << component << u"OCT"_s << true << u"Other Commercial"_s;
        QTest::newRow(c + "NCT") << component << u"NCT"_s << false << u"Other Private"_s;
        // A code not in the list counts as CFT and is named "?".
        QTest::newRow(c + "unknown") << component << u"XYZ"_s << true << u"?"_s;
    }
}

void TestLegTimes::cftByKind()
{
    QFETCH(QString, component);
    QFETCH(QString, kind);
    QFETCH(bool, cft);
    QFETCH(QString, name);
    if (component == u"tblFltLeg"_s) {
        QVERIFY(!addFlight().isEmpty());
        QVERIFY(!newLeg(1, May10).isEmpty());
    } else {
        newLogbookEntry(May10);
    }
    db::Table &t = *m_dm->table(component);
    // CFT is set to the opposite of the expected value, so only the rule can make the check pass.
    t[u"CFT"_s].setValue(!cft);
    // The kind decides even while a routine runs in batch mode.
    {
        const twq::core::OperationScope batch(*m_dm, twq::core::Intent::Batch);
        t[u"Type_Of_Time"_s].setValue(kind);
    }
    QCOMPARE(t[u"CFT"_s].asBoolean(), cft);
    // TypeOfTimeName maps the code alone, with no dataset involved.
    QCOMPARE(flights::TypeOfTimeName(kind), name);
}

// --- day and night hours of a logbook entry ------------------------------------------------------

void TestLegTimes::dayNitAdjust_data()
{
    QTest::addColumn<QVariant>("block");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("day");
    QTest::addColumn<QVariant>("night");
    // With block 2.5, typing 2.0 day hours sets the night hours to 0.5.
    QTest::newRow("day hours set the night hours")
        << hours(2.5) << u"Day_Hrs"_s << hours(2.0) << hours(2.0) << hours(0.5);
    // Typing 0.3 night hours sets the day hours to 2.5 - 0.3 = 2.2.
    QTest::newRow("night hours set the day hours")
        << hours(2.5) << u"Nit_Hrs"_s << hours(0.3) << hours(2.2) << hours(0.3);
    // Day hours equal to the block leave no night, and the night field is cleared rather than set
    // to 0.
    QTest::newRow("all day clears the night") << hours(2.5) << u"Day_Hrs"_s << hours(2.5) << hours(2.5) << QVariant();
    // Clearing the day hours puts the whole block into night.
    QTest::newRow("empty day hours: all night") << hours(2.5) << u"Day_Hrs"_s << QVariant() << QVariant() << hours(2.5);
    // Zero night hours are cleared, and the day hours take the whole block.
    QTest::newRow("zero night hours are cleared")
        << hours(2.5) << u"Nit_Hrs"_s << hours(0.0) << hours(2.5) << QVariant();
    // 1.5 - 0.3 is stored as 1.2 within tolerance, with no trailing binary error.
    QTest::newRow("tenths stay tenths") << hours(1.5) << u"Day_Hrs"_s << hours(0.3) << hours(0.3) << hours(1.2);
}

void TestLegTimes::dayNitAdjust()
{
    QFETCH(QVariant, block);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QVariant, day);
    QFETCH(QVariant, night);
    newLogbookEntry(May10);
    db::Table &entry = logbook();
    // The block is typed directly on the entry, with no times set.
    entry[u"Block_Time"_s].setValue(block);
    entry[field].setValue(value);
    QVERIFY2(sameNumber(entry[u"Day_Hrs"_s].value(), day), qPrintable(describe(entry[u"Day_Hrs"_s].value())));
    QVERIFY2(sameNumber(entry[u"Nit_Hrs"_s].value(), night), qPrintable(describe(entry[u"Nit_Hrs"_s].value())));
    // Confirms that no batch intent remains once the edits are done.
    QVERIFY(!m_dm->runningAs(twq::core::Intent::Batch));
}

// --- standing still --------------------------------------------------------------------------------

void TestLegTimes::rulesStandStill_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("closing");
    // Either intent alone must stop every rule exercised below.
    QTest::newRow("batch mode") << true << false;
    QTest::newRow("closing a flight") << false << true;
}

void TestLegTimes::rulesStandStill()
{
    QFETCH(bool, batch);
    QFETCH(bool, closing);
    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, May10).isEmpty());
    db::Table &leg = legs();
    leg[u"From"_s].setValue(u"KAAA"_s);
    // Out 08:00 to in 09:00 gives block 1.0 before the scope opens.
    setTimes(leg, QTime(8, 0), QTime(), QTime(), QTime(9, 0));
    {
        // The flags are chosen from the row, so one scope serves both cases.
        twq::core::Intents intents;
        intents.setFlag(twq::core::Intent::Batch, batch);
        intents.setFlag(twq::core::Intent::PostOnBehalf, closing);
        const twq::core::OperationScope operation(*m_dm, intents);
        // Outside the scope, in 00:30 after out 08:00 would move the in date to 11 May and change
        // the block; inside it neither happens.
        leg[u"Time_In"_s].setValue(QTime(0, 30));
        leg[u"On_Time"_s].setValue(QTime(7, 0));
        leg[u"To"_s].setValue(u"KBBB"_s);
        leg[u"Hobbs_Out"_s].setValue(1.0);
        leg[u"Hobbs_In"_s].setValue(2.0);
    }

    // Every figure is as it was before the scope: no date roll, no duty copies, no distance and no
    // meter hours.
    QCOMPARE(leg[u"Date_In"_s].asDate(), May10);
    QCOMPARE(leg[u"Block_Time"_s].asFloat(), 1.0);
    QVERIFY(leg[u"C_On_Time"_s].isNull());
    QVERIFY(leg[u"Distance"_s].isNull());
    QVERIFY(leg[u"Hobbs_Hrs"_s].isNull());
}

// --- chaining the following legs -----------------------------------------------------------------

void TestLegTimes::chainingCarriesForward_data()
{
    QTest::addColumn<bool>("dates");
    QTest::addColumn<bool>("airports");
    QTest::addColumn<bool>("meters");
    // Each toggle is tried alone and all together, so each kind of carrying forward is checked
    // apart from the others.
    QTest::newRow("all") << true << true << true;
    QTest::newRow("dates only") << true << false << false;
    QTest::newRow("airports only") << false << true << false;
    QTest::newRow("meters only") << false << false << true;
}

void TestLegTimes::chainingCarriesForward()
{
    QFETCH(bool, dates);
    QFETCH(bool, airports);
    QFETCH(bool, meters);

    // Runs ChainFollowingLegs after every post of the leg table for as long as this subscription
    // lives.
    const db::Subscription chaining = legs().afterPost.add([this](db::Dataset &) { m_rules->ChainFollowingLegs(); });
    // Chaining is off while the legs are built, so the setup posts carry nothing forward.
    m_rules->SetChaining({false, false, false});
    QVERIFY(!addFlight().isEmpty());
    db::Table &leg = legs();
    QStringList legNos;
    const QStringList froms{u"AAA"_s, u"XXX"_s, u"YYY"_s, u"ZZZ"_s};
    const QStringList tos{u"BBB"_s, u"CCC"_s, u"DDD"_s, u"EEE"_s};
    // Four legs with unlinked airports and Hobbs out readings of 50, 51, 52 and 53.
    for (int i = 0; i < 4; ++i) {
        legNos << newLeg(i + 1, May10);
        leg[u"From"_s].setValue(froms[i]);
        leg[u"To"_s].setValue(tos[i]);
        leg[u"Hobbs_Out"_s].setValue(50.0 + i);
        leg.post();
    }
    // Leg 3 has an in reading; leg 2 has none, so leg 3 keeps its own out reading.
    QVERIFY(leg.locate({u"Leg_No"_s}, {legNos[2]}));
    QVERIFY(m_dm->TryEdit(&leg, 1, twq::core::Tell::Quiet));
    leg[u"Hobbs_In"_s].setValue(80.0);
    leg.post();

    // The toggles for this row take effect only for the post below.
    m_rules->SetChaining({dates, airports, meters});
    QVERIFY(leg.locate({u"Leg_No"_s}, {legNos[0]}));
    QVERIFY(m_dm->TryEdit(&leg, 1, twq::core::Tell::Quiet));
    // Out 23:00 on 10 May with in 00:50, so leg 1 arrives on 11 May.
    setTimes(leg, QTime(23, 0), QTime(23, 10), QTime(0, 40), QTime(0, 50));  // in on 11 May
    leg[u"Hobbs_In"_s].setValue(52.0);
    leg.post();

    // After chaining, the leg table is back on leg 1 in browse state, no chaining is in progress
    // and sticky edit is not suspended.
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(leg[u"Leg_No"_s].asString(), legNos[0]);
    QCOMPARE(leg.state(), db::DatasetState::Browse);
    QVERIFY(!m_rules->isChaining());
    QVERIFY(!m_dm->stickyEditSuspended);

    // With dates chained, every later leg departs on leg 1's in date, 11 May; otherwise on 10 May.
    const QDate expectedDate = dates ? May10.addDays(1) : May10;
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(storedLegValue(legNos[i], u"Dep_Date"_s).toDate(), expectedDate);
        // With airports chained, each leg departs from the previous leg's arrival.
        QCOMPARE(storedLegValue(legNos[i], u"From"_s).toString(), airports ? tos[i - 1] : froms[i]);
    }
    // Changing leg 2's date also redated its own events.
    QCOMPARE(storedLegValue(legNos[1], u"Date_In"_s).toDate(), expectedDate);
    // Leg 2 takes leg 1's in reading of 52.0 when meters are chained, and keeps 51.0 otherwise.
    QCOMPARE(storedLegValue(legNos[1], u"Hobbs_Out"_s).toDouble(), meters ? 52.0 : 51.0);
    // Leg 3 keeps its own 52.0, since leg 2 has no in reading to pass on.
    QCOMPARE(storedLegValue(legNos[2], u"Hobbs_Out"_s).toDouble(), 52.0);
    // Leg 4 takes leg 3's in reading of 80.0 when meters are chained, and keeps 53.0 otherwise.
    QCOMPARE(storedLegValue(legNos[3], u"Hobbs_Out"_s).toDouble(), meters ? 80.0 : 53.0);
}

void TestLegTimes::chainingKeepsOutAfterThePreviousIn_data()
{
    QTest::addColumn<int>("zone1");
    QTest::addColumn<QTime>("out1");
    QTest::addColumn<QTime>("in1");  // leg 1 departs 10 May
    QTest::addColumn<int>("zone2");
    QTest::addColumn<QDate>("date2");
    QTest::addColumn<QTime>("out2");  // empty: leg 2 has no times
    QTest::addColumn<QDate>("expected");

    const QDate may9 = May10.addDays(-1), may11 = May10.addDays(1), may12 = May10.addDays(2);
    // Leg 1 arrives 23:53 on 10 May, so an out at 00:27 dated 10 May would precede it and moves to
    // 11 May.
    QTest::newRow("out after midnight after a late arrival")
        << 0 << QTime(22, 0) << QTime(23, 53) << 0 << May10 << QTime(0, 27) << may11;
    // 23:58 on 10 May is already after the 23:53 arrival, so the date stays.
    QTest::newRow("out later the same evening stays")
        << 0 << QTime(22, 0) << QTime(23, 53) << 0 << May10 << QTime(23, 58) << May10;
    // An out at the very moment of the arrival counts as not before it.
    QTest::newRow("out at the very moment of the in stays")
        << 0 << QTime(22, 0) << QTime(23, 53) << 0 << May10 << QTime(23, 53) << May10;
    // Arrival 01:00 GMT on 11 May; 21:00 on 10 May in zone 5 is 02:00 GMT on 11 May.
    QTest::newRow("western zone keeps its own earlier date")
        << 0 << QTime(23, 0) << QTime(1, 0) << 5 << May10 << QTime(21, 0) << May10;
    // Arrival 23:00 GMT on 10 May; 01:00 on 11 May in zone -3 is 22:00 GMT on 10 May.
    QTest::newRow("eastern zone: a later date but an earlier moment")
        << 0 << QTime(21, 0) << QTime(23, 0) << -3 << may11 << QTime(1, 0) << may12;
    // 08:30 on 6 May is moved on by whole days; 10 May 08:30 is still before the 09:00 arrival, so
    // it lands on 11 May.
    QTest::newRow("several days behind move on by whole days")
        << 0 << QTime(8, 0) << QTime(9, 0) << 0 << may9.addDays(-3) << QTime(8, 30) << may11;
    // Leg 1 arrives 01:00 on 11 May; with no out time, leg 2's 9 May date is raised to the in
    // date.
    QTest::newRow("no out time: not before the in date")
        << 0 << QTime(23, 0) << QTime(1, 0) << 0 << may9 << QTime() << may11;
    // A date already after the arrival's date is left alone when leg 2 has no times.
    QTest::newRow("no out time, later date stays") << 0 << QTime(8, 0) << QTime(9, 0) << 0 << may12 << QTime() << may12;
}

void TestLegTimes::chainingKeepsOutAfterThePreviousIn()
{
    QFETCH(int, zone1);
    QFETCH(QTime, out1);
    QFETCH(QTime, in1);
    QFETCH(int, zone2);
    QFETCH(QDate, date2);
    QFETCH(QTime, out2);
    QFETCH(QDate, expected);

    const db::Subscription chaining = legs().afterPost.add([this](db::Dataset &) { m_rules->ChainFollowingLegs(); });
    // Date chaining is off while both legs are built, so leg 2 keeps the date from its row.
    setChaining(u"dates"_s, false);
    QVERIFY(!addFlight().isEmpty());
    db::Table &leg = legs();
    const QString first = newLeg(1, May10);
    leg[u"Zone"_s].setValue(zone1);
    setTimes(leg, out1, QTime(), QTime(), in1);
    leg.post();
    const QString second = newLeg(2, date2);
    leg[u"Zone"_s].setValue(zone2);
    if (out2.isValid())
        setTimes(leg, out2, QTime(), QTime(), out2.addSecs(3600));
    leg.post();

    setChaining(u"dates"_s, true);
    QVERIFY(leg.locate({u"Leg_No"_s}, {first}));
    QVERIFY(m_dm->TryEdit(&leg, 1, twq::core::Tell::Quiet));
    // Posting leg 1 unchanged is enough to run the chaining over leg 2.
    leg.post();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));

    QCOMPARE(storedLegValue(second, u"Dep_Date"_s).toDate(), expected);
    if (out2.isValid()) {
        const QDateTime in = storedLegValue(first, u"In_TS"_s).toDateTime();
        const QDateTime out = storedLegValue(second, u"Out_TS"_s).toDateTime();
        // After chaining, leg 2's out stamp lies at or after leg 1's in stamp and less than a day
        // later.
        QVERIFY2(out >= in, qPrintable(out.toString(Qt::ISODate) + u" before "_s + in.toString(Qt::ISODate)));
        QVERIFY(out < in.addDays(1));
    }
}

void TestLegTimes::chainingRolledBackWhenALegIsLocked()
{
    const db::Subscription chaining = legs().afterPost.add([this](db::Dataset &) { m_rules->ChainFollowingLegs(); });
    // Airport chaining is off while the four legs are built with From F1..F4 and To T1..T4.
    setChaining(u"airports"_s, false);
    QVERIFY(!addFlight().isEmpty());
    db::Table &leg = legs();
    QStringList legNos;
    for (int i = 0; i < 4; ++i) {
        legNos << newLeg(i + 1, May10);
        leg[u"From"_s].setValue(u"F%1"_s.arg(i + 1));
        leg[u"To"_s].setValue(u"T%1"_s.arg(i + 1));
        leg.post();
    }
    setChaining(u"airports"_s, true);

    // Another workstation holds leg 3.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table otherLegs(&other, u"FLTLEG"_s);
    otherLegs.open();
    QVERIFY(otherLegs.locate({u"Leg_No"_s}, {legNos[2]}));
    otherLegs.edit();

    QVERIFY(leg.locate({u"Leg_No"_s}, {legNos[0]}));
    QVERIFY(m_dm->TryEdit(&leg, 1, twq::core::Tell::Quiet));
    leg[u"To"_s].setValue(u"NEW"_s);
    // Leg 1 posts, and chaining then meets the held leg 3.
    leg.post();

    // Leg 1 itself is posted; none of the following legs changed, leg 2 included.
    QCOMPARE(storedLegValue(legNos[0], u"To"_s).toString(), u"NEW"_s);
    // Legs 2 to 4 keep their own From values, so leg 2 was not changed even though it comes before
    // the held leg.
    for (int i = 1; i < 4; ++i)
        QCOMPARE(storedLegValue(legNos[i], u"From"_s).toString(), u"F%1"_s.arg(i + 1));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(leg[u"Leg_No"_s].asString(), legNos[0]);
    QCOMPARE(leg.state(), db::DatasetState::Browse);
    // Controls are enabled again and no transaction is left open on adcOps after the chaining gave
    // up.
    QVERIFY(!leg.controlsDisabled());
    QVERIFY(!m_rules->isChaining());
    QVERIFY(!m_dm->stickyEditSuspended);
    QVERIFY(!m_dm->adcOps.inTransaction());
    // The leg table shows what the database holds.
    QVERIFY(leg.locate({u"Leg_No"_s}, {legNos[1]}));
    QCOMPARE(leg[u"From"_s].asString(), u"F2"_s);

    // Once the lock is gone the next post chains all the way.
    otherLegs.cancel();
    QVERIFY(leg.locate({u"Leg_No"_s}, {legNos[0]}));
    QVERIFY(m_dm->TryEdit(&leg, 1, twq::core::Tell::Quiet));
    leg[u"To"_s].setValue(u"NEW2"_s);
    leg.post();
    // Leg 2 departs from leg 1's new arrival, and legs 3 and 4 from the T2 and T3 of the legs
    // before them.
    QCOMPARE(storedLegValue(legNos[1], u"From"_s).toString(), u"NEW2"_s);
    QCOMPARE(storedLegValue(legNos[2], u"From"_s).toString(), u"T2"_s);
    QCOMPARE(storedLegValue(legNos[3], u"From"_s).toString(), u"T3"_s);
}

void TestLegTimes::chainingStandsStill_data()
{
    QTest::addColumn<QString>("flag");
    // "toggles" turns every toggle off; the other rows turn them all on and stop chaining by
    // intent or by timer.
    QTest::newRow("every toggle off") << u"toggles"_s;
    QTest::newRow("batch mode") << u"batch"_s;
    QTest::newRow("closing a flight") << u"closing"_s;
    QTest::newRow("posting by timer") << u"timer"_s;
}

void TestLegTimes::chainingStandsStill()
{
    QFETCH(QString, flag);
    const db::Subscription chaining = legs().afterPost.add([this](db::Dataset &) { m_rules->ChainFollowingLegs(); });
    setChaining(u"airports"_s, false);
    QVERIFY(!addFlight().isEmpty());
    db::Table &leg = legs();
    const QString first = newLeg(1, May10);
    leg[u"To"_s].setValue(u"T1"_s);
    leg.post();
    const QString second = newLeg(2, May10);
    leg[u"From"_s].setValue(u"F2"_s);
    leg.post();

    // Every toggle is on except in the "toggles" row.
    const bool on = flag != u"toggles"_s;
    m_rules->SetChaining({on, on, on});
    QVERIFY(leg.locate({u"Leg_No"_s}, {first}));
    QVERIFY(m_dm->TryEdit(&leg, 1, twq::core::Tell::Quiet));
    {
        twq::core::Intents intents;
        intents.setFlag(twq::core::Intent::Batch, flag == u"batch"_s);
        intents.setFlag(twq::core::Intent::PostOnBehalf, flag == u"closing"_s);
        const twq::core::OperationScope operation(*m_dm, intents);
        // postingByTimer is set only around this post and reset before the scope closes.
        m_dm->postingByTimer = flag == u"timer"_s;
        leg.post();
        m_dm->postingByTimer = false;
    }
    // Leg 2's From is unchanged, so chaining did not run in any row.
    QCOMPARE(storedLegValue(second, u"From"_s).toString(), u"F2"_s);
}

// "Login New User..." closes the tables and reconnects: the rules must hold on the new
// connection, and go when the rules object goes.
void TestLegTimes::rulesFollowTheConnectionAndLeaveWithTheirObject()
{
    // Disconnecting and reconnecting the module on the same data folder, with the rules object
    // kept.
    m_dm->DisconnectOps();
    m_dm->ConnectOps(m_fx->dataFolder());
    QVERIFY(m_dm->OpenOpsTables());
    // The options still report the rounding scheme written in init.
    QCOMPARE(m_options->formats().roundingScheme(), calc::RoundingScheme::DecimalB);

    QVERIFY(!addFlight().isEmpty());
    QVERIFY(!newLeg(1, May10).isEmpty());
    setTimes(legs(), QTime(8, 0), QTime(), QTime(), QTime(9, 30));
    // Out 08:00 to in 09:30 is 90 minutes, 1.5, so the rules still run on the new connection.
    QCOMPARE(legs()[u"Block_Time"_s].asFloat(), 1.5);

    // Destroying the rules object must detach its rules from the tables.
    m_rules.reset();
    legs()[u"Time_In"_s].setValue(QTime(10, 0));
    // The block stays 1.5 although in moved to 10:00, because no rule recomputed it.
    QCOMPARE(legs()[u"Block_Time"_s].asFloat(), 1.5);
    // A zone of 30, beyond what the rule refused, is now accepted without an exception.
    legs()[u"Zone"_s].setValue(30);  // no longer refused by a rule that is gone
}

void TestLegTimes::airportCoordinates_data()
{
    QTest::addColumn<QString>("prefix");      // Lat or Long
    QTest::addColumn<QVariantList>("parts");  // degrees, minutes, seconds, hemisphere
    QTest::addColumn<QString>("last");        // the field typed last, which must start the rule
    QTest::addColumn<QVariant>("expected");

    // 40° 30' N is 40.5 degrees.
    const QVariantList north{40.0, 30.0, 0.0, u"N"_s};
    // 73° 45' W is 73.75 degrees; west is positive, matching the positive longitudes used for the
    // airports above.
    const QVariantList west{73.0, 45.0, 0.0, u"W"_s};
    QTest::newRow("latitude by degrees") << u"Lat"_s << north << u"Lat_D"_s << QVariant(40.5);
    QTest::newRow("latitude by minutes") << u"Lat"_s << north << u"Lat_M"_s << QVariant(40.5);
    // 36 seconds is 0.01 degree, giving 40.51.
    QTest::newRow("latitude by seconds") << u"Lat"_s << QVariantList{40.0, 30.0, 36.0, u"N"_s} << u"Lat_S"_s
                                         << QVariant(40.51);
    // The S hemisphere makes the latitude negative, -40.5.
    QTest::newRow("latitude by hemisphere S")
        << u"Lat"_s << QVariantList{40.0, 30.0, 0.0, u"S"_s} << u"Lat_NS"_s << QVariant(-40.5);
    // A negative degrees value is taken as its size; the hemisphere alone sets the sign.
    QTest::newRow("latitude, sign of degrees ignored")
        << u"Lat"_s << QVariantList{-40.0, 30.0, 0.0, u"N"_s} << u"Lat_D"_s << QVariant(40.5);
    // With no degrees, minutes or seconds the whole value is cleared.
    QTest::newRow("latitude, nothing entered")
        << u"Lat"_s << QVariantList{QVariant(), QVariant(), QVariant(), u"N"_s} << u"Lat_NS"_s << QVariant();
    QTest::newRow("longitude by degrees") << u"Long"_s << west << u"Long_D"_s << QVariant(73.75);
    QTest::newRow("longitude by minutes") << u"Long"_s << west << u"Long_M"_s << QVariant(73.75);
    // 18 seconds is 0.005 degree, giving 73.755.
    QTest::newRow("longitude by seconds")
        << u"Long"_s << QVariantList{73.0, 45.0, 18.0, u"W"_s} << u"Long_S"_s << QVariant(73.755);
    // The E hemisphere makes the longitude negative, -73.75.
    QTest::newRow("longitude by hemisphere E")
        << u"Long"_s << QVariantList{73.0, 45.0, 0.0, u"E"_s} << u"Long_EW"_s << QVariant(-73.75);
    // Missing minutes and seconds count as zero, so 12° W gives 12.0.
    QTest::newRow("longitude, degrees only")
        << u"Long"_s << QVariantList{12.0, QVariant(), QVariant(), u"W"_s} << u"Long_D"_s << QVariant(12.0);
}

void TestLegTimes::airportCoordinates()
{
    QFETCH(QString, prefix);
    QFETCH(QVariantList, parts);
    QFETCH(QString, last);
    QFETCH(QVariant, expected);

    // The hemisphere field is Lat_NS for latitude and Long_EW for longitude.
    const QString letter = prefix == u"Lat"_s ? u"Lat_NS"_s : u"Long_EW"_s;
    const QStringList names{prefix + u"_D"_s, prefix + u"_M"_s, prefix + u"_S"_s, letter};
    db::Table &airports = *m_dm->table(u"tblAirports"_s);
    // KAAA is edited, so its stored 40.0 and 75.0 show whether the batch edits changed anything.
    QVERIFY(airports.locate({u"ID"_s}, {u"KAAA"_s}));
    QVERIFY(m_dm->TryEdit(&airports, 1, twq::core::Tell::Quiet));
    // Typed in batch mode the parts change nothing; the field typed last computes the whole.
    {
        const twq::core::OperationScope batch(*m_dm, twq::core::Intent::Batch);
        for (int i = 0; i < names.size(); ++i)
            airports[names[i]].setValue(parts[i]);
    }
    // After the batch scope the whole value is still KAAA's original.
    QCOMPARE(airports[prefix].asFloat(), prefix == u"Lat"_s ? 40.0 : 75.0);

    // Setting the field named by the row again, with the same value, runs the rule that builds the
    // whole value from all four parts.
    airports[last].setValue(parts[names.indexOf(last)]);
    QVERIFY2(sameNumber(airports[prefix].value(), expected), qPrintable(describe(airports[prefix].value())));
    // Posted to confirm the computed coordinate is accepted with no error message raised.
    airports.post();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

// Runs the test class without a GUI application; the moc include that follows is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLegTimes)
#include "test_legtimes.moc"
