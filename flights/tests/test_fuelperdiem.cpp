/*
 * Qt Test cases for the fuel price and cost handlers and the per diem calculation of
 * FuelPerDiemRules, run against a ModuleFixture data module. Each test starts from init. It builds
 * the fixture with an error sink that collects user messages in m_errors, fixes the clock at
 * m_today, creates the leg-time, flight-log and fuel/per diem rules over one data module, and
 * opens the ops tables. Tests make a flight with newFlight and write legs with addLegs. They then
 * call the rules and read results from the data module's tables, from the rules' memory tables, or
 * from the database through the fixture's scalar query. cleanup drops everything in the reverse
 * order of construction.
 */
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/MemTable.h"
#include "dbmanage/engine/Query.h"
#include "flights/FlightLogs.h"
#include "flights/FuelPerDiem.h"
#include "flights/LegTimes.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/module/RecordBuilders.h"
#include "testsupport/TickingClock.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::TdmOps;
using twq::flights::FuelPerDiemRules;
namespace db = twq::dbmanage;

// One leg as a test writes it: duty on and off (zulu, zone 0, on the flight's date), airports,
// international flag, overnights and their rate, flight time.
struct LegInput
{
    // Duty start and end; an invalid time leaves the leg's field empty, because addLegs skips it.
    QTime on;
    QTime off;
    QString from;
    QString to;
    bool international = false;
    int overnights = 0;
    double rate = 0;
    // Flight hours; a leg's non-flight hours are its per diem hours less this, e.g. 3.0 - 1.2 =
    // 1.8.
    double flightTime = 0;
};

// Registers the list type so QTest::addColumn and QFETCH can carry a row's legs.
Q_DECLARE_METATYPE(QList<LegInput>)

class TestFuelPerDiem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundCents_data();
    void roundCents();
    void fuelHandlers_data();
    void fuelHandlers();
    void perDiemOfFlight_data();
    void perDiemOfFlight();
    void dutyFallsBackToBlockTimes();
    void lockedRecordChangesNothing_data();
    void lockedRecordChangesNothing();
    void closedFlightRefused();
    void pilotLines();

private:
    QString newFlight(const QString &flightNo);
    void addLegs(const QList<LegInput> &inputs);

    // Data-module tables by their component names; the same data is queried in SQL as Flight and
    // FltLeg.
    db::Table &flights() { return *m_dm->table(u"tblFltLog"_s); }
    db::Table &legs() { return *m_dm->table(u"tblFltLeg"_s); }

    // Owns the data module that m_dm points into, so it is reset after every rules object built on
    // it.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    std::unique_ptr<twq::flights::FlightLogRules> m_flightRules;
    std::unique_ptr<FuelPerDiemRules> m_rules;
    // Messages the rules report through the fixture's error callback; tests expect it empty on
    // success or an exact list on refusal.
    QStringList m_errors;
    // Date of the fixed clock; a flight with no legs takes this as its trip date.
    const QDate m_today{2026, 5, 10};
    // Date written on every leg, and the trip date expected once legs exist.
    const QDate m_tripDay{2026, 4, 20};
};

void TestFuelPerDiem::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // Collecting messages instead of showing them lets each test compare the exact text.
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // Fixed at 08:00 on m_today so date defaults are predictable.
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(m_today, QTime(8, 0)));
    m_dm = &m_fx->dm();
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    // FlightLogRules is built from the leg-time rules, so m_legTimes is created first and reset
    // after it.
    m_flightRules = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    m_rules = std::make_unique<FuelPerDiemRules>(*m_dm, m_fx->options());
    QVERIFY(m_dm->OpenOpsTables());
    // Drops anything reported during setup, so tests see only their own messages.
    m_errors.clear();
}

void TestFuelPerDiem::cleanup()
{
    m_rules.reset();
    m_flightRules.reset();
    m_legTimes.reset();
    m_dm = nullptr;
    m_fx.reset();
}

QString TestFuelPerDiem::newFlight(const QString &flightNo)
{
    return twq::testsupport::newFlight(*m_dm, flightNo);
}

void TestFuelPerDiem::addLegs(const QList<LegInput> &inputs)
{
    for (const LegInput &input : inputs) {
        // Each leg is inserted dated m_tripDay; its fields are then overwritten in one batch so
        // the posted values are exactly the inputs.
        QVERIFY(m_flightRules->InsertLeg(0, m_tripDay));
        // Written as given: no time rule recomputes them.
        const twq::core::OperationScope batch(*m_dm, twq::core::Intent::Batch);
        db::Table &l = legs();
        // Zone 0 makes the on and off times zulu, so 08:00 to 11:00 counts as 3.0 hours.
        l[u"Zone"_s].setValue(0);
        l[u"On_Date"_s].setValue(m_tripDay);
        l[u"Off_Date"_s].setValue(m_tripDay);
        // Invalid times stay unset, giving a leg with empty duty times.
        if (input.on.isValid())
            l[u"On_Time"_s].setValue(input.on);
        if (input.off.isValid())
            l[u"Off_Time"_s].setValue(input.off);
        l[u"From"_s].setValue(input.from);
        l[u"To"_s].setValue(input.to);
        l[u"PD_Intl_Leg"_s].setValue(input.international);
        l[u"PD_Overnights"_s].setValue(input.overnights);
        l[u"PD_Ov_Rate"_s].setValue(input.rate);
        l[u"Flit_Time"_s].setValue(input.flightTime);
        // Posted while the batch scope is still open; the scope ends with the loop body.
        l.post();
    }
}

// --- fuel ---------------------------------------------------------------------------------------

void TestFuelPerDiem::roundCents_data()
{
    // Rows expect rounding half to even at the cent on the decimal value as written: 2.675 goes up
    // to 2.68, even though its binary double lies just under the half.
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("cents");
    QTest::newRow("4.25 stays") << 4.25 << 4.25;
    QTest::newRow("half to the even cent below") << 4.125 << 4.12;
    QTest::newRow("half to the even cent above") << 4.135 << 4.14;
    QTest::newRow("2.675 is a half, not 2.67499…") << 2.675 << 2.68;
    QTest::newRow("1.005 is a half, to the even 1.00") << 1.005 << 1.00;
    QTest::newRow("above the half") << 4.1251 << 4.13;
    QTest::newRow("below the half") << 4.1249 << 4.12;
}

void TestFuelPerDiem::roundCents()
{
    QFETCH(double, value);
    QFETCH(double, cents);
    QCOMPARE(twq::flights::roundCents(value), cents);
}

// Each step is "Field=value" ("Field=" empties it), typed one after the other.
void TestFuelPerDiem::fuelHandlers_data()
{
    // Steps are applied to one leg in order, so later steps see what the handlers derived from
    // earlier ones.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QVariantMap>("expected");  // an invalid value: empty
    const QVariant empty;
    // 425 / 100 = 4.25 per unit; the cost stays as typed.
    QTest::newRow("100 bought for 425.00 is 4.25") << QStringList{u"Fuel_Purchased=100"_s, u"Fuel_Cost=425"_s}
                                                   << QVariantMap{{u"Fuel_Price"_s, 4.25}, {u"Fuel_Cost"_s, 425.0}};
    // A price typed after the cost recomputes the cost: 100 x 4.30 = 430.00.
    QTest::newRow("then 4.30 costs 430.00")
        << QStringList{u"Fuel_Purchased=100"_s, u"Fuel_Cost=425"_s, u"Fuel_Price=4.30"_s}
        << QVariantMap{{u"Fuel_Price"_s, 4.30}, {u"Fuel_Cost"_s, 430.0}};
    // With nothing bought the price cannot be derived, so it is emptied while the cost keeps 425.
    QTest::newRow("zero bought: no price, the cost as entered")
        << QStringList{u"Fuel_Purchased=100"_s, u"Fuel_Cost=425"_s, u"Fuel_Purchased=0"_s}
        << QVariantMap{{u"Fuel_Price"_s, empty}, {u"Fuel_Cost"_s, 425.0}};
    QTest::newRow("emptied cost clears the price")
        << QStringList{u"Fuel_Purchased=100"_s, u"Fuel_Cost=425"_s, u"Fuel_Cost="_s}
        << QVariantMap{{u"Fuel_Price"_s, empty}, {u"Fuel_Cost"_s, empty}};
    // 3 x 1.375 = 4.125, a half, rounds to the even 4.12.
    QTest::newRow("cost to the even cent")
        << QStringList{u"Fuel_Purchased=3"_s, u"Fuel_Price=1.375"_s} << QVariantMap{{u"Fuel_Cost"_s, 4.12}};
    QTest::newRow("base fuel at a price") << QStringList{u"Base_Fuel=50"_s, u"Base_Price=4.10"_s}
                                          << QVariantMap{{u"Base_Cost"_s, 205.0}, {u"Base_Price"_s, 4.10}};
    // 170 / 40 = 4.25.
    QTest::newRow("base cost gives the price") << QStringList{u"Base_Fuel=40"_s, u"Base_Cost=170"_s}
                                               << QVariantMap{{u"Base_Price"_s, 4.25}, {u"Base_Cost"_s, 170.0}};
    QTest::newRow("no base fuel: no base cost")
        << QStringList{u"Base_Fuel=0"_s, u"Base_Price=4.10"_s} << QVariantMap{{u"Base_Cost"_s, empty}};
}

void TestFuelPerDiem::fuelHandlers()
{
    QFETCH(QStringList, steps);
    QFETCH(QVariantMap, expected);

    newFlight(u"100"_s);
    QVERIFY(m_flightRules->InsertLeg());
    db::Table &l = legs();
    // Each assignment goes through the table's field, so the handlers run after every step; an
    // empty value sets the field null rather than 0.
    for (const QString &step : steps) {
        const QString field = step.section(u'=', 0, 0);
        const QString value = step.section(u'=', 1);
        l[field].setValue(value.isEmpty() ? QVariant() : QVariant(value.toDouble()));
    }
    l.post();
    // Only fields named in the row are checked; a null field compares as an invalid QVariant,
    // matching the empty entries.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const db::Field &f = l[it.key()];
        QCOMPARE(f.isNull() ? QVariant() : QVariant(f.asFloat()), it.value());
    }
}

// --- per diem -----------------------------------------------------------------------------------

void TestFuelPerDiem::perDiemOfFlight_data()
{
    QTest::addColumn<QList<LegInput>>("inputs");
    QTest::addColumn<QDate>("tripDate");
    QTest::addColumn<QString>("route");
    QTest::addColumn<double>("domestic");
    QTest::addColumn<double>("international");
    QTest::addColumn<double>("hourlyPay");
    QTest::addColumn<double>("overnights");
    QTest::addColumn<QList<double>>("nonFlight");  // per leg

    const QDate trip(2026, 4, 20);
    // KDEN has a trailing space, yet the expected route reads KDEN, so the route is expected to
    // trim airport codes.
    const LegInput first{QTime(8, 0), QTime(11, 0), u"KDEN "_s, u"KASE"_s, false, 0, 0, 1.2};
    const LegInput second{QTime(12, 0), QTime(15, 30), u"KASE"_s, u"KSLC"_s, false, 0, 0, 1.5};
    // Leg 1 counts 08:00-11:00 = 3.0; leg 2 counts from leg 1's end, 11:00-15:30 = 4.5, not from
    // its own 12:00. Pay is 7.5 x 1.41 = 10.575; non-flight hours are 3.0 - 1.2 and 4.5 - 1.5.
    QTest::newRow("3.0 and 4.5 domestic hours pay 10.575")
        << QList<LegInput>{first, second} << trip << u"KDEN-KASE-KSLC"_s << 7.5 << 0.0 << 10.575 << 0.0
        << QList<double>{1.8, 3.0};
    LegInput overnightFirst = first;
    overnightFirst.overnights = 1;
    overnightFirst.rate = 81;
    LegInput overnightSecond = second;
    overnightSecond.overnights = 1;
    overnightSecond.rate = 81;
    // Overnights add count x rate per leg: 81 + 81 = 162; hours and pay are unchanged.
    QTest::newRow("two legs of one overnight at 81")
        << QList<LegInput>{overnightFirst, overnightSecond} << trip << u"KDEN-KASE-KSLC"_s << 7.5 << 0.0 << 10.575
        << 162.0 << QList<double>{1.8, 3.0};
    LegInput abroad = second;
    abroad.international = true;
    // Leg 2's 4.5 hours move to the international total and are paid at 1.66 instead of 1.41.
    QTest::newRow("an international leg at its own rate")
        << QList<LegInput>{first, abroad} << trip << u"KDEN-KASE-KSLC"_s << 3.0 << 4.5 << 3.0 * 1.41 + 4.5 * 1.66 << 0.0
        << QList<double>{1.8, 3.0};
    // With no legs the trip date falls back to the clock's date and every sum is zero.
    QTest::newRow("no legs: today, no route, nothing")
        << QList<LegInput>{} << QDate(2026, 5, 10) << QString() << 0.0 << 0.0 << 0.0 << 0.0 << QList<double>{};
}

void TestFuelPerDiem::perDiemOfFlight()
{
    QFETCH(QList<LegInput>, inputs);
    QFETCH(QDate, tripDate);
    QFETCH(QString, route);
    QFETCH(double, domestic);
    QFETCH(double, international);
    QFETCH(double, hourlyPay);
    QFETCH(double, overnights);
    QFETCH(QList<double>, nonFlight);

    const QString logNo = newFlight(u"100"_s);
    addLegs(inputs);
    // A true result alone is not enough; any reported message fails the test and is printed.
    QVERIFY(m_rules->CalcPerDiem());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));

    db::Table &f = flights();
    QCOMPARE(f[u"Trip_Date"_s].asDate(), tripDate);
    QCOMPARE(f[u"Route"_s].asString(), route);
    QCOMPARE(f[u"PD_Dom_Hrs"_s].asFloat(), domestic);
    QCOMPARE(f[u"PD_Intl_Hrs"_s].asFloat(), international);
    // The rates and the 150 day pay are the same in every row.
    QCOMPARE(f[u"PD_Dom_Rate"_s].asFloat(), 1.41);
    QCOMPARE(f[u"PD_Intl_Rate"_s].asFloat(), 1.66);
    QCOMPARE(f[u"PD_Tot_Pay"_s].asFloat(), hourlyPay);
    QCOMPARE(f[u"PD_Tot_Ov"_s].asFloat(), overnights);
    QCOMPARE(f[u"PD_Day_Pay"_s].asFloat(), 150.0);
    // E.g. 162 + 10.575 + 150 = 322.575 for the overnight row.
    QCOMPARE(f[u"PD_Total"_s].asFloat(), overnights + hourlyPay + 150.0);
    QList<double> seen;
    db::Table &l = legs();
    for (l.first(); !l.eof(); l.next())
        seen << l[u"PD_NonFlt_Hrs"_s].asFloat();
    QCOMPARE(seen, nonFlight);
    // The rules keep one working row per leg in pdCalc.
    QCOMPARE(m_rules->pdCalc().recordCount(), int(inputs.size()));
    // The calculation must close its transaction on success as well as on refusal.
    QVERIFY(!m_dm->adcOps.inTransaction());
    // Reading the route back through SQL shows it was saved, not only left in the data module's
    // record.
    QCOMPARE(m_fx->scalar(u"SELECT \"Route\" FROM Flight WHERE \"Log_No\" = :P1"_s, {logNo}).toString(), route);
}

// A leg without duty times counts from its out to its in moment.
void TestFuelPerDiem::dutyFallsBackToBlockTimes()
{
    const QDate d(2026, 4, 20);
    using twq::calc::Moment;
    const Moment out = Moment::fromDateTime(d, QTime(9, 0));
    const Moment in = Moment::fromDateTime(d, QTime(10, 30));
    // An invalid duty time means none was entered, so the block moment is used as is.
    QCOMPARE(twq::flights::dutyStartOf(d, QTime(), 0, out), out);
    QCOMPARE(twq::flights::dutyEndOf(d, QTime(), 0, in), in);
    // Local 03:00 on zone 5 is 08:00 GMT.
    QCOMPARE(twq::flights::dutyStartOf(d, QTime(3, 0), 5, out), Moment::fromDateTime(d, QTime(8, 0)));
    // Leg 2 has an empty start moment and ends an hour after leg 1's in.
    const auto s = twq::flights::summarisePerDiem(
        {{out, in, false, 0, 0, u"A"_s, u"B"_s, d}, {Moment(), in.addSecs(3600), false, 0, 0, u"B"_s, u"C"_s, d}}, d,
        twq::calc::RoundingScheme::DecimalA);
    QCOMPARE(s.legs.at(0).domestic, 1.5);
    // 10:30 to 11:30.
    QCOMPARE(s.legs.at(1).domestic, 1.0);  // from the end of leg 1
    QCOMPARE(s.domestic, 2.5);
}

void TestFuelPerDiem::lockedRecordChangesNothing_data()
{
    QTest::addColumn<QString>("locked");
    QTest::addColumn<QString>("message");
    QTest::newRow("second leg locked")
        << u"leg"_s
        << u"The per diem was not calculated: a leg of this flight is being edited by another user. Nothing was "
           u"changed. Try again later."_s;
    QTest::newRow("flight locked")
        << u"flight"_s
        << u"The per diem was not calculated: this flight is being edited by another user. Nothing was changed. "
           u"Try again later."_s;
}

void TestFuelPerDiem::lockedRecordChangesNothing()
{
    QFETCH(QString, locked);
    QFETCH(QString, message);

    const QString logNo = newFlight(u"100"_s);
    addLegs({{QTime(8, 0), QTime(11, 0), u"KDEN"_s, u"KASE"_s, false, 1, 81, 1.0},
             {QTime(12, 0), QTime(15, 30), u"KASE"_s, u"KSLC"_s, false, 0, 0, 1.0}});
    // A second connection on the same data folder puts a record in edit, which the calculation
    // must treat as held by another user.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table otherTable(&other, locked == u"leg"_s ? u"FltLeg"_s : u"Flight"_s);
    otherTable.open();
    if (locked == u"leg"_s)
        QVERIFY(otherTable.locate({u"Leg"_s}, {2}));
    else
        QVERIFY(otherTable.locate({u"Log_No"_s}, {logNo}));
    otherTable.edit();

    QVERIFY(!m_rules->CalcPerDiem());
    QCOMPARE(m_errors, QStringList{message});
    QVERIFY(!m_dm->adcOps.inTransaction());
    // Both data-module tables are back in Browse, so no edit is left pending.
    QVERIFY(legs().state() == db::DatasetState::Browse && flights().state() == db::DatasetState::Browse);
    // Not even the first leg kept its hours.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM FltLeg WHERE \"PD_Dom_Hrs\" IS NOT NULL"_s).toInt(), 0);
    QVERIFY(m_fx->scalar(u"SELECT \"PD_Tot_Ov\" FROM Flight"_s).isNull());
    // Cancelling the edit releases the record.
    otherTable.cancel();
    // Once the other user is done, the calculation goes through.
    m_errors.clear();
    QVERIFY(m_rules->CalcPerDiem());
    // Only leg 1 has an overnight: 1 x 81 = 81.
    QCOMPARE(m_fx->scalar(u"SELECT \"PD_Tot_Ov\" FROM Flight"_s).toDouble(), 81.0);
}

void TestFuelPerDiem::closedFlightRefused()
{
    newFlight(u"100"_s);
    addLegs({{QTime(8, 0), QTime(11, 0), u"KDEN"_s, u"KASE"_s, false, 0, 0, 1.0}});
    // Closes the flight directly in the database; refresh lets the data module's record see the
    // flag before the rules check it.
    m_dm->adcOps.execute(u"UPDATE Flight SET \"Closed\" = 1"_s);
    flights().refresh();
    QVERIFY(!m_rules->CalcPerDiem());
    QCOMPARE(m_errors, QStringList{u"Altering of closed Flight Logs is not permitted."_s});
    QVERIFY(m_fx->scalar(u"SELECT \"PD_Dom_Hrs\" FROM Flight"_s).isNull());
}

// Closing adds each leg to the line of every pilot who flew it.
void TestFuelPerDiem::pilotLines()
{
    newFlight(u"100"_s);
    addLegs({{QTime(8, 0), QTime(11, 0), u"KDEN"_s, u"KASE"_s, false, 1, 81, 1.2},
             {QTime(12, 0), QTime(15, 30), u"KASE"_s, u"KSLC"_s, true, 1, 151, 1.5}});
    QVERIFY(m_rules->CalcPerDiem());
    // Empties pdLog so only the lines added here are counted.
    m_rules->ClearPilotLines();
    db::Table &l = legs();
    // AddLegToPilotLine works on the leg under the leg table's cursor, so the cursor is moved
    // before each call.
    l.first();
    m_rules->AddLegToPilotLine(u"CAPT"_s);
    l.next();
    m_rules->AddLegToPilotLine(u"CAPT"_s);
    // Leg 2 goes to two pilots; lines are kept one per pilot, not per leg, so two rows result.
    m_rules->AddLegToPilotLine(u"FO"_s);

    db::MemTable &lines = m_rules->pdLog();
    QCOMPARE(lines.recordCount(), 2);
    QVERIFY(lines.locate({u"Pilot_No"_s}, {u"CAPT"_s}));
    // CAPT sums both legs: 3.0 domestic from leg 1, 4.5 international from leg 2, flight 1.2 +
    // 1.5, non-flight 1.8 + 3.0, overnights 81 + 151 = 232.
    QCOMPARE(lines[u"PD_Dom_Hrs"_s].asFloat(), 3.0);
    QCOMPARE(lines[u"PD_Intl_Hrs"_s].asFloat(), 4.5);
    QCOMPARE(lines[u"PD_Flt_Hrs"_s].asFloat(), 2.7);
    QCOMPARE(lines[u"PD_NonFlt_Hrs"_s].asFloat(), 4.8);
    QCOMPARE(lines[u"PD_Tot_Ov"_s].asFloat(), 232.0);
    QCOMPARE(lines[u"PD_Tot_Pay"_s].asFloat(), 3.0 * 1.41 + 4.5 * 1.66);
    QCOMPARE(lines[u"Route"_s].asString(), u"KDEN-KASE-KSLC"_s);
    QCOMPARE(lines[u"Trip_Date"_s].asDate(), m_tripDay);
    QCOMPARE(lines[u"PD_Day_Pay"_s].asFloat(), 150.0);
    QVERIFY(lines.locate({u"Pilot_No"_s}, {u"FO"_s}));
    // FO flew only leg 2, so only its international hours and overnight count.
    QCOMPARE(lines[u"PD_Dom_Hrs"_s].asFloat(), 0.0);
    QCOMPARE(lines[u"PD_Intl_Hrs"_s].asFloat(), 4.5);
    QCOMPARE(lines[u"PD_Tot_Ov"_s].asFloat(), 151.0);
    m_rules->ClearPilotLines();
    QCOMPARE(lines.recordCount(), 0);
}

// Runs the tests without a GUI application; the class is declared in this file, so its moc output
// is included below.
QTEST_GUILESS_MAIN(TestFuelPerDiem)
#include "test_fuelperdiem.moc"
