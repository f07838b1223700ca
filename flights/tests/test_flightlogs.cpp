/*
 * Qt Test suite for the flight-log rules (FlightLogRules, with LegTimeRules underneath), run
 * against a fresh fixture-backed data module for each test. init builds the fixture with a ticking
 * clock pinned to m_today and routes UI error messages into m_errors. It turns required-field
 * checking off, builds the leg-time rules and then the flight-log rules on the module, and opens
 * the ops tables. cleanup takes these down in reverse order. Tests drive the rules through table
 * operations (append, post, deleteRecord) and through the rules' own methods, then check the
 * stored rows by SQL through the fixture or the rows helper. Several tests open a second
 * Connection on the same data folder and hold a record in edit, standing in for another
 * workstation's lock. Each data-driven slot has a matching `_data` method that builds its rows.
 */
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Storage.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/module/RecordBuilders.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TickingClock.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::DataModuleError;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using twq::core::options::OptionsRecord;
using twq::flights::FlightLogRules;
using twq::flights::LegTimeRules;
namespace db = twq::dbmanage;
namespace flights = twq::flights;

namespace {

// Expected text whenever a change to a closed flight is refused; closedFlightRefuses requires
// exactly this one message, whether it arrives as an exception or through the UI error callback.
const QString kClosed = u"Altering of closed Flight Logs is not permitted."_s;
// Message expected when a leg is posted with no Fuel_Purchased while required-field checking is
// on; requiredLegFields shows it wins over the scheduled-time message when both fields are
// missing.
const QString kFuel
    = u"Fuel Purchased field cannot be left blank. See Editing Options in the Configuration menu (Main Window) to turn off required field checking."_s;
// Message expected when neither Sched_Time nor Sched_FTime is filled while required-field checking
// is on; either field alone satisfies the check.
const QString kSched
    = u"Scheduled Time fields cannot be left blank. See Editing Options in the Configuration menu (Main Window) to turn off required field checking."_s;

using Rows = QList<QVariantList>;

}  // namespace

// The slots run with fresh state for each test, because init rebuilds every member field and
// cleanup releases them.
class TestFlightLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void insertLeg_data();
    void insertLeg();
    void legsCannotBeAddedOtherwise();
    void postedLegChainsTheFollowingOnes();
    void legAndChainingCommitTogether_data();
    void legAndChainingCommitTogether();
    void deleteLegRenumbers_data();
    void deleteLegRenumbers();
    void namelessPassengerDeleted_data();
    void namelessPassengerDeleted();
    void squawkNumbering_data();
    void squawkNumbering();
    void squawkDeleteRenumbersAndKeepsPosted();
    void customerCopiedToFlightAndLegs();
    void closedFlightRefuses_data();
    void closedFlightRefuses();
    void duplicateKeyCancels_data();
    void duplicateKeyCancels();
    void requiredLegFields_data();
    void requiredLegFields();
    void lookedUpAndCalculatedFields();
    void cascadeDelete_data();
    void cascadeDelete();
    void archiveThenRestoreGivesSameRows();
    void failedArchiveMovesNothing();
    void reopenVoidsOnlyThatFlightsPostings();
    void flightKeyMustNameAFlight_data();
    void flightKeyMustNameAFlight();
    void clearWeightAndBalance();
    void closedFlightsDatedBefore_data();
    void closedFlightsDatedBefore();
    void copyCrewIsOneTransaction();
    void flightView_data();
    void flightView();

private:
    // Creates a flight through the test-support builder and returns its Log_No key; the flight
    // becomes the current one, so legs, passengers and squawks added next belong to it.
    QString newFlight(const QString &flightNo, const QString &logSheet = {}, const QDate &tripDate = {});
    // Adds count legs to the current flight, each posted before the next is inserted; a null date
    // lets InsertLeg choose the date.
    void addLegs(int count, const QDate &date = {});
    void addPassengersAndSquawks(const QStringList &names, int squawkCount);
    // Runs a SELECT on the module's ops connection and returns every row as its field values in
    // column order.
    Rows rows(const QString &sql, const QVariantList &binds = {});
    QList<qint64> legNumbers(const QString &logNo);
    void setClosed(const QString &logNo, bool closed);
    static QVariant day(const QDate &d) { return db::toStorage(db::FieldType::Date, d); }
    // Reads the whole toggle set, changes only verifyRequiredFields and writes it back, so the
    // other editing toggles keep their values.
    void setVerifyRequired(bool on)
    {
        twq::core::EditingToggles toggles = m_dm->editing();
        toggles.verifyRequiredFields = on;
        m_dm->SetEditingToggles(toggles);
    }
    // One of the main window's auto-adjust toggles ("dates", "airports", "meters").
    void setChaining(const QString &which, bool on)
    {
        // Read-modify-write of the chaining set; any name other than "dates" or "airports" selects
        // the meters toggle.
        twq::flights::LegChaining chaining = m_legTimes->chaining();
        (which == u"dates"_s ? chaining.dates : which == u"airports"_s ? chaining.airports : chaining.meters) = on;
        m_legTimes->SetChaining(chaining);
    }

    // Each accessor dereferences the pointer the module returns for that table name without a
    // check, so the table must exist in the module.
    db::Table &flightsTable() { return *m_dm->table(u"tblFltLog"_s); }
    db::Table &legs() { return *m_dm->table(u"tblFltLeg"_s); }
    db::Table &passengers() { return *m_dm->table(u"tblPassenger"_s); }
    db::Table &squawks() { return *m_dm->table(u"tblFltSqk"_s); }
    db::Table &routes() { return *m_dm->table(u"tblRoutes"_s); }

    // Owns the module and its options; m_dm and m_options point into it and are valid only while
    // it lives.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    OptionsRecord *m_options = nullptr;
    // Built before m_rules, which is constructed from it; cleanup resets m_rules first.
    std::unique_ptr<LegTimeRules> m_legTimes;
    std::unique_ptr<FlightLogRules> m_rules;
    // Every message the module sends to its UI error hook during a test; several tests compare it
    // exactly, so stray messages fail them.
    QStringList m_errors;
    // Must match the date the ticking clock starts on, because insertLeg_data writes 2026-05-10
    // out in full as the expected "today".
    const QDate m_today{2026, 5, 10};
};

void TestFlightLogs::initTestCase()
{}

void TestFlightLogs::init()
{
    // Cleared first because the error hook installed below appends to it from the fixture's
    // construction onwards.
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // A clock that moves a second per reading: keys stay distinct, "today" stays put.
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(m_today, QTime(8, 0)));
    m_dm = &m_fx->dm();
    m_options = &m_fx->options();
    // Required-field checking starts off so helpers such as addLegs can post legs with no fuel or
    // scheduled times; requiredLegFields turns it on for its own rows.
    setVerifyRequired(false);
    // The leg-time rules are built first because FlightLogRules takes them in its constructor.
    m_legTimes = std::make_unique<LegTimeRules>(*m_dm, *m_options);
    m_rules = std::make_unique<FlightLogRules>(*m_dm, *m_options, *m_legTimes);
    // The ops tables are opened only after both rule objects exist.
    QVERIFY(m_dm->OpenOpsTables());
    // The routes table is opened here as well; duplicateKeyCancels appends to it.
    routes().open();
    // Drops any message raised while the tables opened, so each test starts with an empty error
    // list.
    m_errors.clear();
}

void TestFlightLogs::cleanup()
{
    // Released in reverse order of construction: the rules first, then the leg-time rules they
    // were built from, then the fixture that owns the module and options.
    m_rules.reset();
    m_legTimes.reset();
    m_options = nullptr;
    m_dm = nullptr;
    m_fx.reset();
}

// --- helpers ------------------------------------------------------------------------------------

QString TestFlightLogs::newFlight(const QString &flightNo, const QString &logSheet, const QDate &tripDate)
{
    twq::testsupport::FieldValues values;
    // Log_Sheet is written only when given, so a flight made without one has no log sheet;
    // squawkNumbering uses this to fall back to the flight number.
    if (!logSheet.isEmpty())
        values.append({u"Log_Sheet"_s, logSheet});
    // An invalid or default date means the flight is dated m_today.
    values.append({u"Trip_Date"_s, tripDate.isValid() ? tripDate : m_today});
    return twq::testsupport::newFlight(*m_dm, flightNo, values);
}

void TestFlightLogs::addLegs(int count, const QDate &date)
{
    // A zero count adds nothing. Each leg is posted at once, because InsertLeg leaves the new leg
    // in Insert state.
    for (int i = 0; i < count; ++i) {
        // Number 0 asks InsertLeg for the next number: 1 on an empty flight, otherwise one past
        // the last, as insertLeg_data shows. A failed QVERIFY marks the test failed and returns
        // from this helper only.
        QVERIFY(m_rules->InsertLeg(0, date));
        legs().post();
    }
}

void TestFlightLogs::addPassengersAndSquawks(const QStringList &names, int squawkCount)
{
    // The first name in the list is stored as the lead passenger and the rest are not.
    for (const QString &name : names) {
        passengers().append();
        passengers()[u"Name"_s].setValue(name);
        passengers()[u"Lead_Passenger"_s].setValue(name == names.first());
        passengers().post();
    }
    // Squawks go through InsertSquawk, because legsCannotBeAddedOtherwise shows that a plain
    // append on the squawk table is aborted.
    for (int i = 0; i < squawkCount; ++i) {
        QVERIFY(m_rules->InsertSquawk());
        squawks()[u"Description"_s].setValue(u"Oil leak %1"_s.arg(i));
        squawks()[u"Date_Noted"_s].setValue(m_today);
        squawks().post();
    }
}

Rows TestFlightLogs::rows(const QString &sql, const QVariantList &binds)
{
    // The query runs on the same ops connection (adcOps) that the module itself uses.
    db::Query q(&m_dm->adcOps);
    q.setSql(sql);
    // Values bind in order to :P1, :P2 and so on, all typed as strings, so the SQL must use
    // exactly those parameter names.
    for (int i = 0; i < binds.size(); ++i)
        q.setParam(u"P%1"_s.arg(i + 1), binds.at(i), db::ParamType::String);
    q.open();
    Rows result;
    // Rows come back in the query's own order, so callers that compare lists add ORDER BY.
    for (q.first(); !q.eof(); q.next()) {
        QVariantList row;
        for (const db::Field *f : q.fields())
            row << f->value();
        result << row;
    }
    return result;
}

QList<qint64> TestFlightLogs::legNumbers(const QString &logNo)
{
    QList<qint64> numbers;
    // Sorted by Leg so the result can be compared with an expected sequence such as {1, 2, 3}.
    for (const QVariantList &r : rows(u"SELECT Leg FROM FltLeg WHERE Log_No=:P1 ORDER BY Leg"_s, {logNo}))
        numbers << r.value(0).toLongLong();
    return numbers;
}

void TestFlightLogs::setClosed(const QString &logNo, bool closed)
{
    // Writes the Closed flag straight to the database and bypasses the rules, so no closing logic
    // runs.
    m_fx->exec(u"UPDATE Flight SET Closed=? WHERE Log_No=?"_s, {closed ? 1 : 0, logNo});
    // Refresh so the cached flights table sees the SQL write, then make the flight current again;
    // later operations in the calling test act on that current flight.
    flightsTable().refresh();
    QVERIFY(flightsTable().locate({u"Log_No"_s}, {logNo}));
}

// --- legs ---------------------------------------------------------------------------------------

void TestFlightLogs::insertLeg_data()
{
    QTest::addColumn<int>("existingLegs");
    QTest::addColumn<int>("number");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("expectedNumber");
    QTest::addColumn<QDate>("expectedDate");

    const QDate earlier(2026, 4, 2);
    // No legs yet and number 0: the leg becomes number 1 and, with no date given, is dated today.
    QTest::newRow("first leg: 1, today") << 0 << 0 << QDate() << 1 << QDate(2026, 5, 10);
    // Two legs dated 2 April already exist, so the new one gets number 3 and takes the last leg's
    // date instead of today's.
    QTest::newRow("next leg: dated like the last") << 2 << 0 << QDate() << 3 << earlier;
    // An explicit number 7 is kept as given, and the date falls back to today rather than copying
    // the last leg's date.
    QTest::newRow("numbered leg: today") << 2 << 7 << QDate() << 7 << QDate(2026, 5, 10);
    // A supplied date is used even though the existing leg is dated earlier.
    QTest::newRow("given date wins") << 1 << 0 << QDate(2026, 6, 1) << 2 << QDate(2026, 6, 1);
}

void TestFlightLogs::insertLeg()
{
    QFETCH(int, existingLegs);
    QFETCH(int, number);
    QFETCH(QDate, date);
    QFETCH(int, expectedNumber);
    QFETCH(QDate, expectedDate);

    // A zone and the preset fuel from the options reach the new leg.
    db::Table &options = *m_dm->table(u"tblOptions"_s);
    QVERIFY(m_dm->TryEdit(&options, 1, twq::core::Tell::Quiet));
    options[u"Zone"_s].setValue(5);
    options[u"PresetFuelPurchasedToZero"_s].setValue(true);
    options.post();

    newFlight(u"100"_s);
    // The existing legs are all dated 2 April, which the "next leg" row expects to see copied.
    addLegs(existingLegs, QDate(2026, 4, 2));
    // The spy must count exactly one legInserted emission, from the InsertLeg call under test
    // only; the legs added above are inserted before it is created.
    QSignalSpy inserted(m_rules.get(), &FlightLogRules::legInserted);
    QVERIFY(m_rules->InsertLeg(number, date));
    QCOMPARE(inserted.count(), 1);
    db::Table &l = legs();
    // InsertLeg leaves the leg unposted in Insert state, so the caller can still fill it in or
    // cancel it.
    QCOMPARE(l.state(), db::DatasetState::Insert);
    QCOMPARE(l[u"Leg"_s].asInteger(), expectedNumber);
    QCOMPARE(l[u"Dep_Date"_s].asDate(), expectedDate);
    QCOMPARE(l[u"Zone"_s].asInteger(), 5);
    QCOMPARE(l[u"Log_No"_s].asString(), flightsTable()[u"Log_No"_s].asString());
    // Only the length of the generated key is checked; its content is not.
    QCOMPARE(l[u"Leg_No"_s].asString().size(), 15);
    QCOMPARE(l[u"Ops_Code"_s].asString(), u"R"_s);
    QCOMPARE(l[u"Type_Of_Time"_s].asString(), u"135"_s);
    QCOMPARE(l[u"Takeoff_Cnt"_s].asInteger(), 1);
    QCOMPARE(l[u"Landing_Cnt"_s].asInteger(), 1);
    // Zero, not null, because PresetFuelPurchasedToZero was switched on above.
    QCOMPARE(l[u"Fuel_Purchased"_s].value(), QVariant(0.0));
    QCOMPARE(l[u"Base_Fuel"_s].value(), QVariant(0.0));
    // Pilots log take-offs, landings and approaches; the cabin crew only duty.
    QVERIFY(l[u"C_Approach"_s].asBoolean() && l[u"F_Landing"_s].asBoolean());
    QVERIFY(!l[u"A1_Takeoff"_s].asBoolean() && !l[u"A4_Approach"_s].asBoolean());
    QVERIFY(l[u"A4_Duty"_s].asBoolean() && l[u"C_Duty"_s].asBoolean());
    l.post();
    // The leg is counted only after it is posted, one more than the legs that were there before.
    QCOMPARE(legNumbers(flightsTable()[u"Log_No"_s].asString()).size(), existingLegs + 1);
    QVERIFY(m_errors.isEmpty());
}

void TestFlightLogs::legsCannotBeAddedOtherwise()
{
    // No flight: nothing to add to, and nobody is told.
    QVERIFY(!m_rules->InsertLeg());
    QVERIFY(m_errors.isEmpty());

    const QString logNo = newFlight(u"100"_s);
    // A grid's own append is called off quietly.
    QVERIFY_THROWS_EXCEPTION(twq::AbortError, legs().append());
    // The aborted append leaves the dataset browsing, with no half-made record.
    QCOMPARE(legs().state(), db::DatasetState::Browse);
    QVERIFY_THROWS_EXCEPTION(twq::AbortError, squawks().append());
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM FltLeg"_s).toInt(), 0);
    // Inserts are refused for the leg table even while a flight is selected, so legs can only come
    // through the rules.
    QVERIFY(!m_dm->insertAllowed(u"tblFltLeg"_s));
    // The same flight does accept a leg through InsertLeg, and it gets number 1.
    addLegs(1);
    QCOMPARE(legNumbers(logNo), QList<qint64>{1});
}

void TestFlightLogs::postedLegChainsTheFollowingOnes()
{
    const QString logNo = newFlight(u"100"_s);
    addLegs(3);
    db::Table &l = legs();
    l.first();
    // The edit and post use the default chaining settings left by init.
    QVERIFY(m_dm->TryEdit(&l, 1, twq::core::Tell::User));
    l[u"To"_s].setValue(u"KDEN"_s);
    l.post();
    const Rows from = rows(u"SELECT \"From\" FROM FltLeg WHERE Log_No=:P1 ORDER BY Leg"_s, {logNo});
    // Only leg 2's From takes leg 1's new To. Leg 1 and leg 3 stay null, because leg 2's To was
    // never set.
    QCOMPARE(from, (Rows{{QVariant()}, {u"KDEN"_s}, {QVariant()}}));
}

void TestFlightLogs::legAndChainingCommitTogether_data()
{
    QTest::addColumn<bool>("legThreeLocked");
    QTest::addColumn<QVariantList>("froms");  // of legs 2 to 4 afterwards
    // Each following leg's From becomes the preceding leg's To: leg 2 gets KDEN, and legs 3 and 4
    // get T2 and T3 from the seeded values.
    QTest::newRow("followers free: chained") << false << QVariantList{u"KDEN"_s, u"T2"_s, u"T3"_s};
    // With leg 3 held elsewhere, no following leg changes and all keep their seeded F values,
    // while leg 1 itself still saves KDEN.
    QTest::newRow("leg 3 locked: chaining undone, leg 1 posted") << true << QVariantList{u"F2"_s, u"F3"_s, u"F4"_s};
}

// The edited leg's write and the chaining are one transaction: another workstation sees
// neither until both are done, so a crash in between cannot leave them out of step. A locked
// leg further on undoes the chaining alone.
void TestFlightLogs::legAndChainingCommitTogether()
{
    QFETCH(bool, legThreeLocked);
    QFETCH(QVariantList, froms);

    const QString logNo = newFlight(u"100"_s);
    // Airport chaining is off while the legs are created, and turned back on only for the edit
    // under test.
    setChaining(u"airports"_s, false);
    addLegs(4);
    QStringList legNos;
    db::Table &l = legs();
    int n = 0;
    for (l.first(); !l.eof(); l.next()) {
        ++n;
        legNos << l[u"Leg_No"_s].asString();
        // Leg n is seeded with From "Fn" and To "Tn" by plain SQL, so no rule runs on these
        // writes.
        m_fx->exec(u"UPDATE FltLeg SET \"From\"=?, \"To\"=? WHERE Leg_No=?"_s,
                   {u"F%1"_s.arg(n), u"T%1"_s.arg(n), legNos.last()});
    }
    // Refresh so the module's leg table sees the seeded values before the edit.
    l.refresh();
    setChaining(u"airports"_s, true);

    // A separate connection on the same data folder stands in for another workstation.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table otherLegs(&other, u"FLTLEG"_s);
    otherLegs.open();
    if (legThreeLocked) {
        QVERIFY(otherLegs.locate({u"Leg_No"_s}, {legNos[2]}));
        // Holding leg 3 in edit on the other connection keeps it locked until otherLegs.cancel at
        // the end.
        otherLegs.edit();
    }
    // A third connection with nothing open: its reads see what is committed at that moment.
    db::Connection watcher;
    watcher.open(m_fx->dataFolder());
    const auto seenByOther = [&watcher](const QString &legNo) {
        db::Query q(&watcher);
        q.setSql(u"SELECT \"To\" AS V FROM FltLeg WHERE Leg_No=:K"_s);
        q.setParam(u"K"_s, legNo, db::ParamType::String);
        q.open();
        return q[u"V"_s].asString();
    };
    // Looks from the other workstation once the leg is written and chained, before the commit.
    QString seenAtChaining;
    // The hook fires after a post. Only its first firing records what the watcher reads for leg
    // 1's To; later firings leave the value alone.
    const db::Subscription watch = l.afterPost.add([&](db::Dataset &) {
        if (seenAtChaining.isEmpty())
            seenAtChaining = seenByOther(legNos[0]);
    });

    QVERIFY(l.locate({u"Leg_No"_s}, {legNos[0]}));
    QVERIFY(m_dm->TryEdit(&l, 1, twq::core::Tell::User));
    l[u"To"_s].setValue(u"KDEN"_s);
    l.post();

    // T1 at the first afterPost shows the edited leg's new To was not yet committed at that
    // moment. KDEN afterwards shows it was committed once post returned.
    QCOMPARE(seenAtChaining, u"T1"_s);
    QCOMPARE(seenByOther(legNos[0]), u"KDEN"_s);
    // No transaction is left open, both when the chaining succeeds and when the locked leg undoes
    // it.
    QVERIFY(!m_dm->adcOps.inTransaction());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(l.state(), db::DatasetState::Browse);
    QCOMPARE(l[u"Leg_No"_s].asString(), legNos[0]);
    QVariantList after;
    for (int i = 1; i < 4; ++i)
        after << m_fx->scalar(u"SELECT \"From\" FROM FltLeg WHERE Leg_No=:P1"_s, {legNos[i]});
    QCOMPARE(after, froms);
    // Releases the lock so the other connection closes with nothing pending.
    if (legThreeLocked)
        otherLegs.cancel();
}

void TestFlightLogs::deleteLegRenumbers_data()
{
    QTest::addColumn<bool>("lockLastLeg");
    QTest::addColumn<QList<qint64>>("expected");
    // Deleting leg 2 of four closes the gap: the old legs 3 and 4 become 2 and 3.
    QTest::newRow("renumbered 1..3") << false << QList<qint64>{1, 2, 3};
    // When leg 4 is held by another connection, the delete of leg 2 still happens but no leg is
    // renumbered, which leaves 1, 3, 4.
    QTest::newRow("a locked leg leaves every number") << true << QList<qint64>{1, 3, 4};
}

void TestFlightLogs::deleteLegRenumbers()
{
    QFETCH(bool, lockLastLeg);
    QFETCH(QList<qint64>, expected);

    const QString logNo = newFlight(u"100"_s);
    addLegs(4);
    db::Table &l = legs();
    QStringList keys;
    for (l.first(); !l.eof(); l.next())
        keys << l[u"Leg_No"_s].asString();

    // Another workstation holds the last leg.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table otherLegs(&other, u"FLTLEG"_s);
    otherLegs.open();
    if (lockLastLeg) {
        // The last leg (index 3) is the one held in edit, so renumbering would have to touch a
        // locked record.
        QVERIFY(otherLegs.locate({u"Leg_No"_s}, {keys.at(3)}));
        otherLegs.edit();
    }

    QSignalSpy deleted(m_rules.get(), &FlightLogRules::legDeleted);
    QVERIFY(l.locate({u"Leg_No"_s}, {keys.at(1)}));
    // The delete must succeed in both rows; only the renumbering depends on the lock.
    QVERIFY(m_dm->TryDelete(&l, 1, twq::core::Tell::User));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(legNumbers(logNo), expected);
    // The legs keep their order: leg 3 became 2 and leg 4 became 3.
    const Rows order = rows(u"SELECT Leg_No FROM FltLeg WHERE Log_No=:P1 ORDER BY Leg"_s, {logNo});
    QCOMPARE(order.size(), 3);
    QCOMPARE(order.at(0).value(0).toString(), keys.at(0));
    QCOMPARE(order.at(1).value(0).toString(), keys.at(2));
    QCOMPARE(order.at(2).value(0).toString(), keys.at(3));
    // Whether or not renumbering succeeded, the delete leaves no batch intent running and sticky
    // editing is not left suspended.
    QVERIFY(!m_dm->runningAs(twq::core::Intent::Batch));
    QVERIFY(!m_dm->stickyEditSuspended);
    if (lockLastLeg)
        otherLegs.cancel();
}

// --- passengers and squawks ---------------------------------------------------------------------

void TestFlightLogs::namelessPassengerDeleted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kept");
    QTest::newRow("named") << u"Smith"_s << 1;
    // A null name leaves the Name field unset.
    QTest::newRow("empty") << QString() << 0;
    // A name of blanks only counts as no name, so the passenger is dropped like the empty case.
    QTest::newRow("blanks") << u"   "_s << 0;
}

void TestFlightLogs::namelessPassengerDeleted()
{
    QFETCH(QString, name);
    QFETCH(int, kept);

    const QString logNo = newFlight(u"100"_s);
    db::Table &p = passengers();
    // Unlike legs and squawks, passengers take a plain append, which fills in the current flight's
    // Log_No and a 15-character Passenger_No.
    p.append();
    QCOMPARE(p[u"Log_No"_s].asString(), logNo);
    QCOMPARE(p[u"Passenger_No"_s].asString().size(), 15);
    p[u"Weight"_s].setValue(180);
    // A null name is not written at all, so the record is posted with Name never set.
    if (!name.isNull())
        p[u"Name"_s].setValue(name);
    p.post();
    // A nameless passenger is gone after post, both from the database and from the open dataset.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Passenger WHERE Log_No=:P1"_s, {logNo}).toInt(), kept);
    QCOMPARE(p.recordCount(), kept);
}

void TestFlightLogs::squawkNumbering_data()
{
    QTest::addColumn<QString>("logSheet");
    QTest::addColumn<QString>("expected");
    // With no log sheet the prefix is the flight number with its leading blank trimmed: " F100"
    // gives "F100", and the third squawk is "F100-3".
    QTest::newRow("no log sheet: flight number") << QString() << u"F100-3"_s;
    // A log sheet wins over the flight number and is trimmed too: " 77 " gives "77-3".
    QTest::newRow("log sheet, trimmed") << u" 77 "_s << u"77-3"_s;
}

void TestFlightLogs::squawkNumbering()
{
    QFETCH(QString, logSheet);
    QFETCH(QString, expected);

    // The flight number has a leading blank so the test covers trimming in both Squawk_No and
    // Flight_No.
    const QString logNo = newFlight(u" F100"_s, logSheet);
    db::Table &s = squawks();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(m_rules->InsertSquawk());
        s.post();
    }
    QVERIFY(s.locate({u"RecordNo"_s}, {3}));
    QCOMPARE(s[u"Squawk_No"_s].asString(), expected);
    QCOMPARE(s[u"Log_No"_s].asString(), logNo);
    QCOMPARE(s[u"Flight_No"_s].asString(), u"F100"_s);
    QCOMPARE(s[u"MEL_Category"_s].asString(), u"-"_s);
    QCOMPARE(s[u"MEL_DH"_s].asString(), u"D"_s);
    // Posted is stored as false, not left null.
    QVERIFY(!s[u"Posted"_s].isNull() && !s[u"Posted"_s].asBoolean());
    // The ticking clock keeps the three keys distinct even though the squawks are made one right
    // after another.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(DISTINCT SqkNo) FROM Fltsqk"_s).toInt(), 3);
}

void TestFlightLogs::squawkDeleteRenumbersAndKeepsPosted()
{
    const QString logNo = newFlight(u"100"_s);
    db::Table &s = squawks();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(m_rules->InsertSquawk());
        // Seq_No is set to 1, 2, 3 by hand so the renumbering after the delete can be seen.
        s[u"Seq_No"_s].setValue(i + 1);
        s.post();
    }
    QVERIFY(s.locate({u"RecordNo"_s}, {2}));
    s.deleteRecord();
    const Rows left = rows(u"SELECT RecordNo, Seq_No FROM Fltsqk WHERE Log_No=:P1 ORDER BY RecordNo"_s, {logNo});
    // RecordNo keeps its gap (1 and 3), while Seq_No is closed up: the squawk that had Seq_No 3
    // now has 2.
    QCOMPARE(left, (Rows{{1, 1}, {3, 2}}));

    // A squawk already posted to the aircraft stays.
    m_fx->exec(u"UPDATE Fltsqk SET Posted=1 WHERE RecordNo=3"_s);
    s.refresh();
    QVERIFY(s.locate({u"RecordNo"_s}, {3}));
    // deleteRecord must throw DataModuleError with the posted-squawk message; QFAIL is reached
    // only if it returns normally.
    try {
        s.deleteRecord();
        QFAIL("a posted squawk was deleted");
    } catch (const DataModuleError &e) {
        QCOMPARE(e.message(), u"Erasure of posted Squawks is prohibited!"_s);
    }
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Fltsqk"_s).toInt(), 2);
}

void TestFlightLogs::customerCopiedToFlightAndLegs()
{
    // The customer row is written straight by SQL, and the lookup table is refreshed so the flight
    // edit can find it.
    m_fx->exec(
        u"INSERT INTO Customers (Customer_No, Customer_Name, Phone_1, Phone_2, Contact, Billing) VALUES (?,?,?,?,?,?)"_s,
        {u"C1"_s, u"Acme Mining"_s, u"555-1"_s, u"555-2"_s, u"J. Doe"_s, u"Net 30"_s});
    m_dm->table(u"tblCustomerLookup"_s)->refresh();
    const QString logNo = newFlight(u"100"_s);
    addLegs(3);
    const QString other = newFlight(u"200"_s);
    addLegs(1);

    db::Table &f = flightsTable();
    QVERIFY(f.locate({u"Log_No"_s}, {logNo}));
    QVERIFY(m_dm->TryEdit(&f, 1, twq::core::Tell::User));
    // The number is typed with blanks around it and the lookup still finds customer C1 and fills
    // all five detail fields.
    f[u"Customer_No"_s].setValue(u" C1 "_s);
    QCOMPARE(f[u"Customer_Name"_s].asString(), u"Acme Mining"_s);
    QCOMPARE(f[u"Phone_1"_s].asString(), u"555-1"_s);
    QCOMPARE(f[u"Phone_2"_s].asString(), u"555-2"_s);
    QCOMPARE(f[u"Contact"_s].asString(), u"J. Doe"_s);
    QCOMPARE(f[u"Billing"_s].asString(), u"Net 30"_s);
    // The legs follow when the flight is posted, so a cancelled change never reaches them.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM FltLeg WHERE Customer_No IS NOT NULL"_s).toInt(), 0);
    f.post();
    // Another flight: a number the list does not know keeps what the user typed; no number
    // clears the details.
    QVERIFY(f.locate({u"Log_No"_s}, {other}));
    QVERIFY(m_dm->TryEdit(&f, 1, twq::core::Tell::User));
    f[u"Customer_Name"_s].setValue(u"New Customer"_s);
    f[u"Customer_No"_s].setValue(u"C9"_s);
    QCOMPARE(f[u"Customer_Name"_s].asString(), u"New Customer"_s);
    f[u"Customer_No"_s].setValue(QString());
    QVERIFY(f[u"Customer_Name"_s].isNull());
    // Cancelling throws away the edits to the second flight, so its leg keeps a null Customer_No.
    f.cancel();
    // The first flight's three legs were stamped when it was posted.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM FltLeg WHERE Log_No=:P1 AND Customer_No=' C1'"_s, {logNo}).toInt(), 3);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM FltLeg WHERE Log_No=:P1 AND Customer_No IS NULL"_s, {other}).toInt(),
             1);
    // A new leg of the flight carries its customer too.
    QVERIFY(f.locate({u"Log_No"_s}, {logNo}));
    // A leg added after the flight got its customer carries the customer too, bringing the count
    // to 4.
    addLegs(1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM FltLeg WHERE Log_No=:P1 AND Customer_No=' C1'"_s, {logNo}).toInt(), 4);
    QVERIFY(m_errors.isEmpty());
    QVERIFY(!m_dm->runningAs(twq::core::Intent::Batch));
}

// --- the close check ----------------------------------------------------------------------------

void TestFlightLogs::closedFlightRefuses_data()
{
    QTest::addColumn<QString>("operation");
    // One row for each operation that a closed flight must refuse; the row name is the operation
    // text.
    for (const char *op : {"insert leg", "delete leg", "insert passenger", "delete passenger", "insert squawk",
                           "delete squawk", "delete flight"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

void TestFlightLogs::closedFlightRefuses()
{
    QFETCH(QString, operation);

    const QString logNo = newFlight(u"100"_s);
    addLegs(2);
    // A passenger and a squawk exist so the delete operations have a current record to act on.
    addPassengersAndSquawks({u"Smith"_s}, 1);
    // Closing also makes this flight current, so each operation below targets the closed flight.
    setClosed(logNo, true);
    const auto counts = [&] {
        return rows(u"SELECT (SELECT COUNT(*) FROM Flight), (SELECT COUNT(*) FROM FltLeg), "
                    "(SELECT COUNT(*) FROM Passenger), (SELECT COUNT(*) FROM Fltsqk)"_s);
    };
    const Rows before = counts();

    // A refusal may arrive as a thrown DataModuleError or through the UI error hook; both are
    // gathered, and exactly one kClosed message must appear in total.
    QStringList messages;
    try {
        if (operation == u"insert leg"_s)
            QVERIFY(!m_rules->InsertLeg());
        else if (operation == u"delete leg"_s)
            legs().deleteRecord();
        else if (operation == u"insert passenger"_s)
            passengers().append();
        else if (operation == u"delete passenger"_s)
            passengers().deleteRecord();
        else if (operation == u"insert squawk"_s)
            QVERIFY(!m_rules->InsertSquawk());
        else if (operation == u"delete squawk"_s)
            squawks().deleteRecord();
        else if (operation == u"delete flight"_s)
            QVERIFY(!m_rules->DeleteFlight());
    } catch (const DataModuleError &e) {
        messages << e.message();
    }
    messages << m_errors;
    QCOMPARE(messages, QStringList{kClosed});
    // Row counts are unchanged in all four tables.
    QCOMPARE(counts(), before);
    // No dataset is left in edit or insert after the refusal.
    QVERIFY(!legs().isEditing() && !passengers().isEditing() && !squawks().isEditing());
    // Once the current flight is closed, the module also reports inserts as not allowed for legs
    // and squawks.
    QVERIFY(!m_dm->insertAllowed(u"tblFltLeg"_s) && !m_dm->insertAllowed(u"tblFltSqk"_s));
}

// --- duplicate keys -----------------------------------------------------------------------------

void TestFlightLogs::duplicateKeyCancels_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("message");
    QTest::newRow("flight number") << u"flight"_s << false << u"Flight No already in use."_s;
    // Under a batch intent the duplicate is still cancelled, but no message is sent to the UI.
    QTest::newRow("flight number, batch: no message") << u"flight"_s << true << QString();
    QTest::newRow("route id") << u"route"_s << false << u"Route ID already defined!"_s;
}

void TestFlightLogs::duplicateKeyCancels()
{
    QFETCH(QString, table);
    QFETCH(bool, batch);
    QFETCH(QString, message);

    db::Table &t = table == u"flight"_s ? flightsTable() : routes();
    const QString field = table == u"flight"_s ? u"Flight_No"_s : u"Route_No"_s;
    const QString sqlTable = table == u"flight"_s ? u"Flight"_s : u"Routes"_s;
    // The first pass posts A100; the second pass appends another record with the same value, and
    // its post must abort.
    for (int i = 0; i < 2; ++i) {
        t.append();
        // The first field is the new record's key, filled on append with 15 characters.
        QCOMPARE(t.fields().first()->asString().size(), 15);  // the new record's key
        t[field].setValue(u"A100"_s);
        if (i == 0) {
            t.post();
            continue;
        }
        // The intent lasts only for this pass's scope; an empty Intents() value means an ordinary
        // interactive post.
        const twq::core::OperationScope operation(*m_dm, batch ? twq::core::Intent::Batch : twq::core::Intents());
        QVERIFY_THROWS_EXCEPTION(twq::AbortError, t.post());
    }
    // The refused insert is cancelled, not left pending, so the table is browsing again.
    QCOMPARE(t.state(), db::DatasetState::Browse);
    QCOMPARE(m_errors, message.isEmpty() ? QStringList() : QStringList{message});
    // Only the first A100 record reaches the database.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM %1"_s.arg(sqlTable)).toInt(), 1);
}

// --- required fields ----------------------------------------------------------------------------

void TestFlightLogs::requiredLegFields_data()
{
    QTest::addColumn<bool>("fuel");
    QTest::addColumn<bool>("schedTime");
    QTest::addColumn<bool>("schedFlightTime");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");

    // Fuel plus Sched_Time passes; the checks need fuel and at least one of the two scheduled-time
    // fields.
    QTest::newRow("all there") << true << true << false << u"checked"_s << QString();
    QTest::newRow("fuel missing") << false << true << true << u"checked"_s << kFuel;
    // With everything missing the fuel message comes first, so fuel is checked before the
    // scheduled times.
    QTest::newRow("fuel first") << false << false << false << u"checked"_s << kFuel;
    QTest::newRow("both times missing") << true << false << false << u"checked"_s << kSched;
    // Sched_FTime alone satisfies the scheduled-time check.
    QTest::newRow("one time is enough") << true << false << true << u"checked"_s << QString();
    QTest::newRow("toggle off") << false << false << false << u"off"_s << QString();
    // The batch and timer rows leave the toggle on and still post with every field missing, so
    // both paths skip the check.
    QTest::newRow("batch mode") << false << false << false << u"batch"_s << QString();
    QTest::newRow("posting by timer") << false << false << false << u"timer"_s << QString();
}

void TestFlightLogs::requiredLegFields()
{
    QFETCH(bool, fuel);
    QFETCH(bool, schedTime);
    QFETCH(bool, schedFlightTime);
    QFETCH(QString, mode);
    QFETCH(QString, message);

    newFlight(u"100"_s);
    QVERIFY(m_rules->InsertLeg());
    db::Table &l = legs();
    // Fuel set to 0.0 counts as filled; only a blank value fails.
    if (fuel)
        l[u"Fuel_Purchased"_s].setValue(0.0);
    if (schedTime)
        l[u"Sched_Time"_s].setValue(1.5);
    if (schedFlightTime)
        l[u"Sched_FTime"_s].setValue(1.2);
    // The toggle is on for every mode except "off", so the batch and timer rows test their own
    // exemption, not the toggle.
    setVerifyRequired(mode != u"off"_s);
    QString raised;
    {
        const twq::core::OperationScope operation(*m_dm,
                                                  mode == u"batch"_s ? twq::core::Intent::Batch : twq::core::Intents());
        // Reset inside the scope, after the post, so the flag never outlives this one post
        // attempt.
        m_dm->postingByTimer = mode == u"timer"_s;
        try {
            l.post();
        } catch (const DataModuleError &e) {
            raised = e.message();
        }
        m_dm->postingByTimer = false;
    }
    QCOMPARE(raised, message);
    // A refused post leaves the leg in edit with its values; the test then cancels it itself.
    QCOMPARE(l.isEditing(), !message.isEmpty());
    if (l.isEditing())
        l.cancel();
    // One leg is stored when the post passes, none when it is refused.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM FltLeg"_s).toInt(), message.isEmpty() ? 1 : 0);
}

// --- fields -------------------------------------------------------------------------------------

void TestFlightLogs::lookedUpAndCalculatedFields()
{
    m_fx->exec(
        u"INSERT INTO Aircraft (Acft_No, Acft_ID, Category, Acft_Type, No_Engines, MATOGW) VALUES (?,?,?,?,?,?)"_s,
        {u"AC1"_s, u"N123AB"_s, u"A"_s, u"BE20"_s, 2, 12500.0});
    m_fx->exec(u"INSERT INTO Pilots (Pilot_No, Last_Name, First_Name) VALUES (?,?,?)"_s,
               {u"P1"_s, u"Smith "_s, u"john"_s});
    // Both lookup tables are refreshed so they see the aircraft and pilot just written by SQL.
    for (const char *t : {"tblFltAcft", "tblFltLegCrew"})
        m_dm->table(QString::fromLatin1(t))->refresh();

    db::Table &f = flightsTable();
    f.append();
    f[u"Flight_No"_s].setValue(u"100"_s);
    f[u"Acft_No"_s].setValue(u"AC1"_s);
    f[u"PD_Dom_Hrs"_s].setValue(10.0);
    f[u"PD_Dom_Rate"_s].setValue(1.5);
    f[u"PD_Tot_Ov"_s].setValue(81.0);
    f[u"PD_Tot_Pay"_s].setValue(15.0);
    f[u"PD_Day_Pay"_s].setValue(150.0);
    // After the post the aircraft fields are looked up from Acft_No, and the pay fields are worked
    // out.
    f.post();
    QCOMPARE(f[u"Acft_ID"_s].asString(), u"N123AB"_s);
    QCOMPARE(f[u"Acft_Type"_s].asString(), u"BE20"_s);
    QCOMPARE(f[u"Acft_No_Engines"_s].asInteger(), 2);
    QCOMPARE(f[u"Acft_MaxTOGW"_s].asFloat(), 12500.0);
    // 10 hours at a rate of 1.5 gives 15.
    QCOMPARE(f[u"PD_Dom_Pay"_s].asFloat(), 15.0);
    // 246 is 150 + 81 + 15. PD_Dom_Pay and PD_Tot_Pay are both 15 here, so these values do not
    // show which of the two is added.
    QCOMPARE(f[u"PD_Total"_s].asFloat(), 246.0);

    QVERIFY(m_rules->InsertLeg());
    db::Table &l = legs();
    l[u"Captain"_s].setValue(u"P1"_s);
    l[u"PD_Overnights"_s].setValue(2);
    l[u"PD_Ov_Rate"_s].setValue(81.0);
    l.post();
    // Written after the time rules, which may have set a distance of their own.
    QVERIFY(m_dm->TryEdit(&l, 1, twq::core::Tell::Quiet));
    {
        // The distance and its units are set while a batch intent is in force; the intent ends at
        // the closing brace, before the post.
        const twq::core::OperationScope batch(*m_dm, twq::core::Intent::Batch);
        l[u"Distance"_s].setValue(88.0);
        l[u"Dist_Units"_s].setValue(u"nm"_s);
    }
    l.post();
    // "Smith " and "john" give "Smith, j.": the last name is trimmed and the first name is cut to
    // its initial, with its case kept, plus a period.
    QCOMPARE(l[u"C_Name"_s].asString(), u"Smith, j."_s);
    QVERIFY(l[u"F_Name"_s].isNull());
    // Distance and units are joined as one-decimal text: 88 and "nm" give "88.0 nm".
    QCOMPARE(l[u"GCDist"_s].asString(), u"88.0 nm"_s);
    // 2 overnights at 81 each gives 162.
    QCOMPARE(l[u"PD_Ov_Amt"_s].asFloat(), 162.0);
    QVERIFY(l[u"OnDuty"_s].isNull() && l[u"Fuel_Loaded"_s].isNull());
    QVERIFY(l[u"Fuel_Loaded"_s].tag > 0);
    // The helper trims the last name as well: " Doe " and "Anne" give "Doe, A.".
    QCOMPARE(FlightLogRules::LastFI(u" Doe "_s, u"Anne"_s), u"Doe, A."_s);
}

// --- deleting, archiving, re-opening ------------------------------------------------------------

void TestFlightLogs::cascadeDelete_data()
{
    QTest::addColumn<bool>("flightLocked");
    // The flight and all its legs, passengers and squawks are removed.
    QTest::newRow("deleted whole") << false;
    QTest::newRow("locked flight: nothing deleted") << true;
}

void TestFlightLogs::cascadeDelete()
{
    QFETCH(bool, flightLocked);

    // A second flight with one leg must survive the delete untouched.
    const QString keep = newFlight(u"200"_s);
    addLegs(1);
    const QString logNo = newFlight(u"100"_s);
    addLegs(2);
    addPassengersAndSquawks({u"Smith"_s}, 1);

    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table otherFlights(&other, u"FLIGHT"_s);
    otherFlights.open();
    if (flightLocked) {
        QVERIFY(otherFlights.locate({u"Log_No"_s}, {logNo}));
        // Holding the flight row in edit on another connection makes the whole delete fail.
        otherFlights.edit();
    }
    const auto count = [&](const QString &table, const QString &key) {
        return m_fx->scalar(u"SELECT COUNT(*) FROM %1 WHERE Log_No=:P1"_s.arg(table), {key}).toInt();
    };
    QVERIFY(flightsTable().locate({u"Log_No"_s}, {logNo}));
    // DeleteFlight reports false when the flight is locked, and then nothing is deleted: not even
    // the legs, passengers or squawks, which were not locked.
    QCOMPARE(m_rules->DeleteFlight(), !flightLocked);
    // One flight, two legs, one passenger and one squawk remain when locked; none remain
    // otherwise.
    const int left = flightLocked ? 1 : 0;
    QCOMPARE(count(u"Flight"_s, logNo), left);
    QCOMPARE(count(u"FltLeg"_s, logNo), 2 * left);
    QCOMPARE(count(u"Passenger"_s, logNo), left);
    QCOMPARE(count(u"Fltsqk"_s, logNo), left);
    QCOMPARE(count(u"FltLeg"_s, keep), 1);
    QCOMPARE(m_errors, flightLocked ? QStringList{u"Record deletion failed. Try again later."_s} : QStringList());
    if (flightLocked)
        otherFlights.cancel();
}

void TestFlightLogs::archiveThenRestoreGivesSameRows()
{
    const QString other = newFlight(u"200"_s);
    addLegs(1);
    const QString logNo = newFlight(u"100"_s);
    addLegs(2);
    addPassengersAndSquawks({u"Smith"_s, u"Jones"_s}, 2);
    // Takes this flight's legs, passengers and squawks, from the live tables with an empty prefix
    // or from their Arc copies with "Arc", each sorted by key so row order can be compared.
    const auto snapshot = [&](const QString &prefix) {
        return QList<Rows>{
            rows(u"SELECT * FROM %1FltLeg WHERE Log_No=:P1 ORDER BY Leg_No"_s.arg(prefix), {logNo}),
            rows(u"SELECT * FROM %1Passenger WHERE Log_No=:P1 ORDER BY Passenger_No"_s.arg(prefix), {logNo}),
            rows(u"SELECT * FROM %1Fltsqk WHERE Log_No=:P1 ORDER BY SqkNo"_s.arg(prefix), {logNo}),
        };
    };
    const QList<Rows> before = snapshot(QString());
    QCOMPARE(before.at(0).size(), 2);
    // The other flight's legs must be identical before and after, which shows archiving touches
    // only the named flight.
    const QList<Rows> otherBefore = QList<Rows>{rows(u"SELECT * FROM FltLeg WHERE Log_No=:P1"_s, {other})};

    QSignalSpy status(m_rules.get(), &FlightLogRules::workingStatus);
    QVERIFY(m_rules->ArchiveFlight(logNo));
    // The first workingStatus emission carries the progress text with the flight's key.
    QCOMPARE(status.value(0).value(0).toString(), u"Archiving Flight # %1 ..."_s.arg(logNo));
    // The archive holds the very same rows, column for column, that the live tables held.
    QCOMPARE(snapshot(u"Arc"_s), before);
    QCOMPARE(snapshot(QString()), (QList<Rows>{{}, {}, {}}));
    // The flight row itself stays in Flight, marked Archived, and drops out of the flights table.
    QCOMPARE(m_fx->scalar(u"SELECT Archived FROM Flight WHERE Log_No=:P1"_s, {logNo}).toInt(), 1);
    QCOMPARE(flightsTable().findRow({u"Log_No"_s}, {logNo}), -1);

    // Restoring moves the rows back unchanged, empties the archive, clears Archived and makes the
    // flight current again with its two legs.
    QVERIFY(m_rules->RestoreFlight(logNo));
    QCOMPARE(snapshot(QString()), before);
    QCOMPARE(snapshot(u"Arc"_s), (QList<Rows>{{}, {}, {}}));
    QCOMPARE(m_fx->scalar(u"SELECT Archived FROM Flight WHERE Log_No=:P1"_s, {logNo}).toInt(), 0);
    QCOMPARE(flightsTable()[u"Log_No"_s].asString(), logNo);
    QCOMPARE(legs().recordCount(), 2);
    QCOMPARE(QList<Rows>{rows(u"SELECT * FROM FltLeg WHERE Log_No=:P1"_s, {other})}, otherBefore);
    QVERIFY(m_errors.isEmpty());
}

void TestFlightLogs::failedArchiveMovesNothing()
{
    const QString logNo = newFlight(u"100"_s);
    addLegs(2);
    addPassengersAndSquawks({u"Smith"_s}, 1);
    // A stray archive row with the squawk's key: the third copy of the first script fails after
    // the legs and passengers were copied.
    m_fx->exec(u"INSERT INTO ArcFltsqk (SqkNo, Log_No) VALUES (?, 'OTHER')"_s, {squawks()[u"SqkNo"_s].asString()});
    const auto counts = [&] {
        return rows(
            u"SELECT (SELECT COUNT(*) FROM FltLeg), (SELECT COUNT(*) FROM Passenger), (SELECT COUNT(*) FROM Fltsqk), "
            "(SELECT COUNT(*) FROM ArcFltLeg), (SELECT COUNT(*) FROM ArcPassenger), (SELECT COUNT(*) FROM ArcFltsqk), "
            "(SELECT Archived FROM Flight WHERE Log_No=:P1)"_s,
            {logNo});
    };
    const Rows before = counts();
    // The copy fails on the squawk, after the legs and passengers were already copied, yet every
    // count and the Archived flag match the earlier snapshot: the whole archive is undone.
    QVERIFY(!m_rules->ArchiveFlight(logNo));
    QCOMPARE(counts(), before);
    QCOMPARE(m_errors.size(), 1);
    // The message starts with this prefix, followed by the database error text.
    QVERIFY2(m_errors.first().startsWith(u"aaArchiveFlight1 failed! ADS/SQL ERROR: "_s), qPrintable(m_errors.first()));
    QCOMPARE(flightsTable()[u"Log_No"_s].asString(), logNo);
}

void TestFlightLogs::reopenVoidsOnlyThatFlightsPostings()
{
    const QString a = newFlight(u"100"_s);
    const QString b = newFlight(u"200"_s);
    // Both flights are closed first so the test can show that reopening a changes only a.
    setClosed(a, true);
    setClosed(b, true);
    // What closing each flight wrote, and records of the same tables that no closing wrote.
    int n = 0;
    // Each call yields the next unique key (K1, K2, and so on) for the rows below.
    const auto key = [&n] { return u"K%1"_s.arg(++n); };
    // Flight a gets two pilot-log entries and b gets one.
    for (const QString &flight : {a, a, b})
        m_fx->exec(u"INSERT INTO PilotLog (Entry_No, Pilot_No, FltLog_No) VALUES (?,?,?)"_s, {key(), u"P1"_s, flight});
    // This pilot-log entry, and the GS shift and shop entry below, carry no flight, so reopening
    // must leave them alone.
    m_fx->exec(u"INSERT INTO PilotLog (Entry_No, Pilot_No) VALUES (?,?)"_s, {key(), u"P1"_s});
    for (const QString &flight : {a, b})
        m_fx->exec(u"INSERT INTO ShiftLog (Entry_No, Pilot_No, Type_Of_Duty, FltLog_No) VALUES (?,?,'FL',?)"_s,
                   {key(), u"P1"_s, flight});
    m_fx->exec(u"INSERT INTO ShiftLog (Entry_No, Pilot_No, Type_Of_Duty) VALUES (?,?,'GS')"_s, {key(), u"P1"_s});
    for (const QString &flight : {a, b})
        m_fx->exec(u"INSERT INTO PDLog (Entry_No, Pilot_No, Log_No) VALUES (?,?,?)"_s, {key(), u"P1"_s, flight});
    for (const QString &flight : {a, b})
        m_fx->exec(u"INSERT INTO AcftLog (ALog_No, Acft_No, FltLog_No, AF_Hrs) VALUES (?,?,?,1.5)"_s,
                   {key(), u"AC1"_s, flight});
    m_fx->exec(u"INSERT INTO AcftLog (ALog_No, Acft_No, Shop, AF_Hrs) VALUES (?,?,1,0.5)"_s, {key(), u"AC1"_s});
    // An aircraft squawk tied to flight a, which the reopen must keep.
    m_fx->exec(u"INSERT INTO Squawk (Rec_No, Acft_No, Log_No) VALUES (?,?,?)"_s, {key(), u"AC1"_s, a});
    const auto postings = [&](const QString &flight) {
        return rows(
                   u"SELECT (SELECT COUNT(*) FROM PilotLog WHERE FltLog_No=:P1), (SELECT COUNT(*) FROM ShiftLog WHERE FltLog_No=:P1), "
                   "(SELECT COUNT(*) FROM PDLog WHERE Log_No=:P1), (SELECT COUNT(*) FROM AcftLog WHERE FltLog_No=:P1), "
                   "(SELECT COUNT(*) FROM Squawk WHERE Log_No=:P1), (SELECT Closed FROM Flight WHERE Log_No=:P1)"_s,
                   {flight})
            .first();
    };
    // For flight a: 2 pilot-log, 1 shift, 1 pay, 1 aircraft-log, 1 squawk row, and Closed = 1.
    QCOMPARE(postings(a), (QVariantList{2, 1, 1, 1, 1, 1}));
    const QVariantList bBefore = postings(b);

    // Reopening removes a's pilot, shift, pay and aircraft-log rows and clears Closed; b's counts
    // must not change.
    QVERIFY(m_rules->ReopenFlight(a));
    // The aircraft squawk made from the flight stays.
    QCOMPARE(postings(a), (QVariantList{0, 0, 0, 0, 1, 0}));
    QCOMPARE(postings(b), bBefore);
    // The entries that belong to no flight are still there afterwards.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM PilotLog WHERE FltLog_No IS NULL"_s).toInt(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ShiftLog WHERE FltLog_No IS NULL"_s).toInt(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM AcftLog WHERE Shop=1"_s).toInt(), 1);
    QVERIFY(flightsTable().locate({u"Log_No"_s}, {a}));
    QVERIFY(!flightsTable()[u"Closed"_s].asBoolean());
    QVERIFY(m_errors.isEmpty());
}

void TestFlightLogs::flightKeyMustNameAFlight_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("key");
    for (const char *op : {"archive", "restore", "reopen"}) {
        // Each operation gets three keys that name no flight: empty, blanks only, and a key no
        // flight has.
        QTest::addRow("%s, empty key", op) << QString::fromLatin1(op) << QString();
        QTest::addRow("%s, blank key", op) << QString::fromLatin1(op) << u"   "_s;
        QTest::addRow("%s, unknown key", op) << QString::fromLatin1(op) << u"NOSUCHFLIGHT"_s;
    }
}

// Rows whose flight key is empty (left by an import, say) must not be taken for a flight's.
void TestFlightLogs::flightKeyMustNameAFlight()
{
    QFETCH(QString, operation);
    QFETCH(QString, key);

    const QString logNo = newFlight(u"100"_s);
    addLegs(1);
    setClosed(logNo, true);
    // These rows carry an empty Log_No or FltLog_No, and no operation may take them for the given
    // flight.
    m_fx->exec(u"INSERT INTO FltLeg (Leg_No, Log_No) VALUES ('STRAY1', '')"_s);
    m_fx->exec(u"INSERT INTO ArcFltLeg (Leg_No, Log_No) VALUES ('STRAY2', '')"_s);
    m_fx->exec(u"INSERT INTO PilotLog (Entry_No, Pilot_No, FltLog_No) VALUES ('E1', 'P1', '')"_s);
    m_fx->exec(u"INSERT INTO ShiftLog (Entry_No, Pilot_No, Type_Of_Duty, FltLog_No) VALUES ('E2', 'P1', 'FL', '')"_s);
    m_fx->exec(u"INSERT INTO PDLog (Entry_No, Pilot_No, Log_No) VALUES ('E3', 'P1', '')"_s);
    m_fx->exec(u"INSERT INTO AcftLog (ALog_No, Acft_No, FltLog_No) VALUES ('E4', 'AC1', '')"_s);
    // Counts of every touched table, plus the sums of the Closed and Archived flags, so any change
    // at all shows up.
    const auto state = [this] {
        return rows(
            u"SELECT (SELECT COUNT(*) FROM FltLeg), (SELECT COUNT(*) FROM ArcFltLeg), (SELECT COUNT(*) FROM PilotLog), "
            "(SELECT COUNT(*) FROM ShiftLog), (SELECT COUNT(*) FROM PDLog), (SELECT COUNT(*) FROM AcftLog), "
            "(SELECT SUM(Closed) FROM Flight), (SELECT SUM(Archived) FROM Flight)"_s);
    };
    const Rows before = state();

    bool ok = true;
    if (operation == u"archive"_s)
        ok = m_rules->ArchiveFlight(key);
    else if (operation == u"restore"_s)
        ok = m_rules->RestoreFlight(key);
    else
        ok = m_rules->ReopenFlight(key);
    // Every operation refuses and changes nothing.
    QVERIFY(!ok);
    QCOMPARE(state(), before);
    QCOMPARE(m_errors.size(), 1);
    // An empty or blank key gets the "no flight selected" message; any other key gets a message
    // that names it.
    QCOMPARE(m_errors.first(),
             key.trimmed().isEmpty() ? u"No flight log is selected."_s : u"Flight log NOSUCHFLIGHT does not exist."_s);
}

void TestFlightLogs::clearWeightAndBalance()
{
    // The flights are dated by Trip_Date on either side of the 2026-01-01 cut. Their legs are
    // added with no date, so as the first leg of each flight they both get today's date, after the
    // cut.
    const QString old = newFlight(u"100"_s, {}, QDate(2025, 1, 5));
    addLegs(1);
    const QString recent = newFlight(u"200"_s, {}, QDate(2026, 3, 1));
    addLegs(1);
    // Every leg in the database gets the same weight-and-balance values.
    m_fx->exec(u"UPDATE FltLeg SET CG=20.5, CG_Fwd=18, CG_Aft=24, TotGW=9000, TotGW_Max=12500, LdgGW=8500, "
               "LdgGW_Max=12000, Pax=4, Fuel_Burn=200"_s);
    QVERIFY(m_rules->ClearWeightAndBalance(QDate(2026, 1, 1)));
    const QString wb
        = u"SELECT CG, CG_Fwd, CG_Aft, TotGW, TotGW_Max, LdgGW, LdgGW_Max, Pax, Fuel_Burn FROM FltLeg WHERE Log_No=:P1"_s;
    // The old flight's leg is cleared although the leg is dated after the cut, so the flight's
    // Trip_Date decides. Pax and Fuel_Burn keep 4 and 200.
    QCOMPARE(rows(wb, {old}).first(), (QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                                    QVariant(), QVariant(), 4, 200.0}));
    // The recent flight keeps all its values.
    QCOMPARE(rows(wb, {recent}).first(), (QVariantList{20.5, 18.0, 24.0, 9000.0, 12500.0, 8500.0, 12000.0, 4, 200.0}));
    QVERIFY(m_errors.isEmpty());
}

// --- the view -----------------------------------------------------------------------------------

void TestFlightLogs::flightView_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("shown");
    // The archived flight 300 never appears, whatever the view.
    QTest::newRow("all") << int(flights::fvAll) << QStringList{u"100"_s, u"200"_s};
    QTest::newRow("open") << int(flights::fvOpen) << QStringList{u"100"_s};
    QTest::newRow("closed") << int(flights::fvClosed) << QStringList{u"200"_s};
}

void TestFlightLogs::flightView()
{
    QFETCH(int, view);
    QFETCH(QStringList, shown);

    const QString ini = m_fx->folder().filePath(u"TarnwickQ.ini"_s);
    // Binding the workstation settings to this file is what lets SetFlightView store the chosen
    // view there.
    m_dm->workstation().Bind(ini);
    newFlight(u"100"_s);
    setClosed(newFlight(u"200"_s), true);
    const QString archived = newFlight(u"300"_s);
    // Marked archived by SQL, with no rules involved.
    m_fx->exec(u"UPDATE Flight SET Archived=1 WHERE Log_No=?"_s, {archived});

    QSignalSpy changed(m_rules.get(), &FlightLogRules::flightViewChanged);
    // Switching the view emits flightViewChanged once, refilters the flights table, and writes the
    // view number under dmOps/FltLogView.
    m_rules->SetFlightView(flights::FlightView(view));
    QCOMPARE(changed.count(), 1);
    QStringList listed;
    db::Table &f = flightsTable();
    for (f.first(); !f.eof(); f.next())
        listed << f[u"Flight_No"_s].asString();
    QCOMPARE(listed, shown);
    // A default of -1 makes a missing entry fail the comparison.
    QCOMPARE(twq::ini::IniFile(ini).readInteger(u"dmOps"_s, u"FltLogView"_s, -1), view);

    // A module bound to the same settings starts in that view.
    m_rules.reset();
    // The rule objects go first because they were built from the module about to be replaced; the
    // pointers are then taken again from the reopened fixture.
    m_legTimes.reset();
    QVERIFY(m_fx->reopenModule(ini));
    m_dm = &m_fx->dm();
    m_options = &m_fx->options();
    m_legTimes = std::make_unique<LegTimeRules>(*m_dm, *m_options);
    m_rules = std::make_unique<FlightLogRules>(*m_dm, *m_options, *m_legTimes);
    // The saved view is loaded before the tables open, and the count check shows the flights table
    // opens already filtered.
    m_rules->LoadFlightView();
    QCOMPARE(int(m_rules->flightView()), view);
    QVERIFY(m_dm->OpenOpsTables());
    QCOMPARE(flightsTable().recordCount(), shown.size());
}

// Archiving by date: every closed flight with any leg dated before the day, whatever its other
// legs' dates; open flights stay whatever their dates.
void TestFlightLogs::closedFlightsDatedBefore_data()
{
    QTest::addColumn<QList<QDate>>("legDates");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("taken");

    const QDate cut(2026, 5, 10);
    QTest::newRow("closed, all legs before") << QList<QDate>{QDate(2026, 5, 1), QDate(2026, 5, 2)} << true << true;
    // One leg before the day is enough, even with another leg after it.
    QTest::newRow("closed, one leg before") << QList<QDate>{QDate(2026, 5, 9), QDate(2026, 5, 11)} << true << true;
    // A leg dated on the day itself does not count; only legs strictly before it do.
    QTest::newRow("closed, first leg on the day") << QList<QDate>{cut, QDate(2026, 5, 12)} << true << false;
    QTest::newRow("open, legs before") << QList<QDate>{QDate(2026, 5, 1)} << false << false;
    // A closed flight with no legs has no date to compare and is never listed.
    QTest::newRow("closed, no legs") << QList<QDate>{} << true << false;
}

void TestFlightLogs::closedFlightsDatedBefore()
{
    QFETCH(QList<QDate>, legDates);
    QFETCH(bool, closed);
    QFETCH(bool, taken);
    const QString logNo = newFlight(u"500"_s);
    for (const QDate &d : legDates) {
        // Each leg gets its row's date through InsertLeg and is posted at once.
        QVERIFY(m_rules->InsertLeg(0, d));
        legs().post();
    }
    // Writes Closed as 0 or 1, so the open row really is open.
    setClosed(logNo, closed);
    // A second closed flight, well before the day, with two legs: always there, once.
    const QString old = newFlight(u"501"_s);
    addLegs(2, QDate(2026, 1, 1));
    setClosed(old, true);

    const QStringList keys = m_rules->ClosedFlightsDatedBefore(QDate(2026, 5, 10));

    QCOMPARE(keys.contains(logNo), taken);
    // The old flight has two legs before the day yet is listed once.
    QCOMPARE(keys.count(old), 1);
}

// A leg that cannot be edited stops the copy: no later leg keeps a changed crew.
void TestFlightLogs::copyCrewIsOneTransaction()
{
    newFlight(u"502"_s);
    addLegs(3);
    // Leg 1 gets a new captain by a plain edit, and the rules are asked to copy it to the
    // following legs.
    legs().first();
    legs().edit();
    legs()[u"Captain"_s].setValue(u"NEWCAPT"_s);
    legs().post();
    const auto captains = [this] { return rows(u"SELECT Captain FROM FltLeg ORDER BY Leg"_s); };
    const Rows before = captains();
    // Another workstation holds the last leg.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table otherLegs(&other, u"FLTLEG"_s);
    otherLegs.open();
    // The other connection holds the last leg in edit, so the copy cannot finish.
    otherLegs.last();
    otherLegs.edit();

    // The copy fails and nothing is written: legs 2 and 3 keep their old captains too.
    QVERIFY(!m_rules->CopyCrewToFollowingLegs());

    otherLegs.cancel();
    QCOMPARE(captains(), before);
    // The module's current leg is still leg 1 after the failed copy.
    QCOMPARE(legs()[u"Leg"_s].asInteger(), 1);  // the current leg stays
    // Once the lock is released the same copy succeeds.
    QVERIFY(m_rules->CopyCrewToFollowingLegs());
    for (const QVariantList &row : captains())
        QCOMPARE(row.value(0).toString().trimmed(), u"NEWCAPT"_s);
}

QTEST_GUILESS_MAIN(TestFlightLogs)
#include "test_flightlogs.moc"
