/*
 * Exercises the pilot rules against a fixture database. Each test slot gets a fresh fixture from
 * init, whose error and beep hooks feed m_errors and m_beeps, and builds leg-time, flight-log and
 * pilot rules over the fixture's data module before opening the operations tables. Tests drive
 * PilotRules through its public calls and through the data module's tables and fields, then check
 * results both on the open datasets and by raw SQL through the fixture. Helpers create pilots
 * through NewPilot, insert flights and legs by SQL, and add one row per pilot-owned table, so
 * delete, archive and restore can be checked table by table.
 */
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "pilots/PilotRules.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TickingClock.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::TdmOps;
using twq::pilots::LogbookTag;
using twq::pilots::PilotRules;
namespace db = twq::dbmanage;

// Registers LogbookTag with Qt's meta-type system so logbookEntryDefaults_data can put it in a
// column and QFETCH can read it back.
Q_DECLARE_METATYPE(twq::pilots::LogbookTag)

namespace {
using Rows = QList<QVariantList>;
// Exact message the tests expect in m_errors when DeletePilot cannot remove a pilot whose row
// another connection is editing.
const QString kDeletionFailed = u"Record deletion failed. Try again later."_s;
}  // namespace

// Qt Test case: each test slot is run with init before it and cleanup after it, and each name_data
// slot feeds rows to the slot of the same name.
class TestPilotRules : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newPilot_data();
    void newPilot();
    void newPilotIsWholeOrNothing();
    void duplicatePilotId_data();
    void duplicatePilotId();
    void detailRowsOnlyThroughTheRules_data();
    void detailRowsOnlyThroughTheRules();
    void checkRidesNumberedAfterExisting();
    void moveCheckRide_data();
    void moveCheckRide();
    void logbookEntryDefaults_data();
    void logbookEntryDefaults();
    void blockTimeSetsDayHours_data();
    void blockTimeSetsDayHours();
    void aircraftCopied();
    void medicalDatesFollowTheFields_data();
    void medicalDatesFollowTheFields();
    void ratingAndCheckRideDueDates();
    void badDateRefusedAtTheField();
    void currencyInvalidated_data();
    void currencyInvalidated();
    void locateByPilotId();
    void pilotName_data();
    void pilotName();
    void logbookCalculatedFields();
    void openFlightTest_data();
    void openFlightTest();
    void deleteReferencedPilotRefused_data();
    void deleteReferencedPilotRefused();
    void deletePilotCascade_data();
    void deletePilotCascade();
    void archiveThenRestore();
    void failedRestoreRestoresNothing();

private:
    // Creates a pilot through the rules and returns its generated Pilot_No, or an empty string
    // when NewPilot refuses.
    QString newPilot(const QString &id);
    // Counts one pilot's rows in a table; the table name is spliced into the SQL and the pilot
    // number is bound as P1.
    int count(const QString &table, const QString &pilotNo)
    {
        return m_fx->scalar(u"SELECT COUNT(*) FROM %1 WHERE Pilot_No=:P1"_s.arg(table), {pilotNo}).toInt();
    }
    // Writes a flight and one leg that names the pilot in the given crew column; legTable lets a
    // test aim at the archived leg table instead.
    QString addFlightWithLeg(bool closed, const QString &crewField, const QString &pilotNo,
                             const QString &legTable = u"FltLeg"_s);
    void addDetailRows(const QString &pilotNo);

    // These accessors dereference the data module's named components, so they are only usable
    // while m_dm is set, between init and cleanup.
    db::Table &pilots() { return *m_dm->table(u"tblPilots"_s); }
    db::Table &ratings() { return *m_dm->table(u"tblRatings"_s); }
    db::Table &checkRides() { return *m_dm->table(u"tblChkRides"_s); }
    db::Table &logbook() { return *m_dm->table(u"tblPilotLog"_s); }

    // Owns the database, data module and options that every other member refers to.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    // Borrowed from m_fx; set to null in cleanup before the fixture goes.
    TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    std::unique_ptr<twq::flights::FlightLogRules> m_flights;
    std::unique_ptr<PilotRules> m_rules;
    // Filled by the fixture's UI hooks set in init: error texts in the order they were reported,
    // and a count of beeps.
    QStringList m_errors;
    int m_beeps = 0;
    // Same date the ticking clock starts from in init, so date expectations can be written against
    // it.
    const QDate m_today{2026, 5, 10};
};

void TestPilotRules::init()
{
    m_errors.clear();
    m_beeps = 0;
    // Routes the module's error and beep output into this test's own fields instead of a user
    // interface.
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.ui.beep = [this] { ++m_beeps; };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // A clock that moves a second per reading: keys stay distinct, "today" stays put.
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(m_today, QTime(8, 0)));
    m_dm = &m_fx->dm();
    // The flight-log rules take the leg-time rules by reference, so the leg-time rules are built
    // first; PilotRules needs only the data module and options.
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    m_flights = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    m_rules = std::make_unique<PilotRules>(*m_dm, m_fx->options());
    QVERIFY(m_dm->OpenOpsTables());
    // Drops anything reported while the tables opened, so each test sees only the errors it
    // causes.
    m_errors.clear();
}

void TestPilotRules::cleanup()
{
    // Releases in reverse order of creation: the rule objects were built over references to the
    // fixture's data module and options, so they must go before the fixture.
    m_rules.reset();
    m_flights.reset();
    m_legTimes.reset();
    m_dm = nullptr;
    m_fx.reset();
}

// --- helpers ------------------------------------------------------------------------------------

QString TestPilotRules::newPilot(const QString &id)
{
    if (!m_rules->NewPilot(id))
        return {};
    // On success the pilots table is left on the new record, which is where its key is read from.
    return pilots()[u"Pilot_No"_s].asString();
}

QString TestPilotRules::addFlightWithLeg(bool closed, const QString &crewField, const QString &pilotNo,
                                         const QString &legTable)
{
    // Keys come from the data module; with the ticking clock, successive keys differ.
    const QString logNo = m_dm->NewRecordKey();
    // Flight_No reuses the last six characters of the key, so each flight gets a different number.
    m_fx->exec(u"INSERT INTO Flight (Log_No, Flight_No, Closed, Archived) VALUES (?, ?, ?, 0)"_s,
               {logNo, logNo.right(6), closed ? 1 : 0});
    // The crew column is quoted as an identifier and spliced in, so callers can name Captain,
    // FirstOfficer or an ACM column; the leg is always number 1.
    m_fx->exec(u"INSERT INTO %1 (Leg_No, Log_No, Leg, \"%2\") VALUES (?, ?, 1, ?)"_s.arg(legTable, crewField),
               {m_dm->NewRecordKey(), logNo, pilotNo});
    return logNo;
}

// One row in each table a pilot owns besides the ratings and check rides NewPilot made.
void TestPilotRules::addDetailRows(const QString &pilotNo)
{
    // The logbook row goes through the rules, which take the pilot from the current pilots record,
    // so the caller must have just made or located that pilot.
    QVERIFY(m_rules->InsertLogbookEntry());
    logbook().post();
    // These four tables get plain SQL rows under fresh record keys; the delete and archive tests
    // then expect exactly one row per pilot in each.
    for (const QString &table : {u"ShiftLog"_s, u"SCHEDULE"_s, u"DUTYSCHEDULE"_s, u"PDLog"_s})
        m_fx->exec(u"INSERT INTO %1 (Entry_No, Pilot_No) VALUES (?, ?)"_s.arg(table), {m_dm->NewRecordKey(), pilotNo});
}

// --- creating pilots ----------------------------------------------------------------------------

void TestPilotRules::newPilot_data()
{
    // Typed text is expected to be trimmed and upper-cased; blank or empty input must create
    // nothing at all.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("upper-cased and trimmed") << u"  ab12 "_s << u"AB12"_s;
    QTest::newRow("as typed") << u"C7"_s << u"C7"_s;
    QTest::newRow("blanks only: nothing") << u"   "_s << QString();
    QTest::newRow("empty: nothing") << QString() << QString();
}

void TestPilotRules::newPilot()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    const QString pilotNo = newPilot(typed);
    // A refused pilot leaves no pilot row and no ratings behind.
    if (stored.isEmpty()) {
        QVERIFY(pilotNo.isEmpty());
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Pilots"_s).toInt(), 0);
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Ratings"_s).toInt(), 0);
        return;
    }
    // Reads the stored ID from the database rather than the dataset, so the normalised text is
    // what was actually written.
    QCOMPARE(m_fx->scalar(u"SELECT Pilot_ID FROM Pilots WHERE Pilot_No=:P1"_s, {pilotNo}).toString(), stored);
    // Defaults that a new pilot is expected to carry.
    QCOMPARE(pilots()[u"Max24H"_s].asFloat(), 10.0);
    QCOMPARE(pilots()[u"Inactive"_s].asBoolean(), false);
    QCOMPARE(pilots()[u"Archived"_s].asBoolean(), false);

    // NewPilot is expected to add two AIR ratings, one SEL and one MEL, in either order, which is
    // why the classes are sorted before comparing.
    QCOMPARE(ratings().recordCount(), 2);
    QStringList classes;
    for (ratings().first(); !ratings().eof(); ratings().next()) {
        QCOMPARE(ratings()[u"Category"_s].asString(), u"AIR"_s);
        classes << ratings()[u"Class"_s].asString();
        QCOMPARE(ratings()[u"Valid_Count"_s].asInteger(), 6);
        QCOMPARE(ratings()[u"Issue_Date"_s].asDate(), m_today);
        QCOMPARE(ratings()[u"Base_Month_A48"_s].asInteger(), 1);
        QCOMPARE(ratings()[u"142_Training"_s].asBoolean(), false);
    }
    classes.sort();
    QCOMPARE(classes, (QStringList{u"MEL"_s, u"SEL"_s}));

    // Done today, base month January: 6 months → end of July, 12 months → end of January.
    const Rows expected{{1, u"Instrument Check (297)"_s, 6, u"M"_s, QDate(2026, 7, 31)},
                        {2, u"Route Check (299)"_s, 12, u"M"_s, QDate(2027, 1, 31)}};
    Rows got;
    // Rows are read in dataset order, so the comparison also checks that SeqNo 1 comes first.
    for (checkRides().first(); !checkRides().eof(); checkRides().next())
        got << QVariantList{int(checkRides()[u"SeqNo"_s].asInteger()), checkRides()[u"Description"_s].asString(),
                            int(checkRides()[u"Valid_Count"_s].asInteger()), checkRides()[u"Valid_DM"_s].asString(),
                            checkRides()[u"Check_Due"_s].asDate()};
    QCOMPARE(got, expected);
    QVERIFY(m_errors.isEmpty());
}

// A pilot whose last check ride cannot be written is not made at all.
void TestPilotRules::newPilotIsWholeOrNothing()
{
    // The hook throws only for the second check ride, so the failure arrives after earlier rows of
    // the same NewPilot call have been written.
    db::Subscription refuse = checkRides().beforePost.add([](db::Dataset &c) {
        if (c[u"SeqNo"_s].asInteger() == 2)
            throw twq::core::DataModuleError(u"refused for the test"_s);
    });
    QVERIFY(newPilot(u"P1"_s).isEmpty());
    QCOMPARE(m_errors, QStringList{u"refused for the test"_s});
    // Both the database counts and the open datasets must show that the earlier rows were undone
    // and that no dataset was left mid-insert.
    for (const QString &t : {u"Pilots"_s, u"Ratings"_s, u"ChkRides"_s})
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM %1"_s.arg(t)).toInt(), 0);
    QVERIFY(m_rules->PilotsIsEmpty());
    QCOMPARE(ratings().recordCount(), 0);
    QCOMPARE(checkRides().state(), db::DatasetState::Browse);
}

void TestPilotRules::duplicatePilotId_data()
{
    QTest::addColumn<bool>("byEdit");
    QTest::newRow("a new pilot") << false;
    QTest::newRow("an edited pilot") << true;
}

void TestPilotRules::duplicatePilotId()
{
    QFETCH(bool, byEdit);
    const QString first = newPilot(u"P100"_s);
    QVERIFY(!first.isEmpty());
    m_errors.clear();
    if (byEdit) {
        const QString second = newPilot(u"P200"_s);
        QVERIFY(!second.isEmpty());
        pilots().edit();
        // A leading blank and lower case must still collide with P100 once normalised.
        pilots()[u"Pilot_ID"_s].setValue(u" p100"_s);
        // The refusal calls the post off quietly, as a window's post would be.
        QVERIFY_THROWS_EXCEPTION(twq::AbortError, pilots().post());
        QCOMPARE(pilots().state(), db::DatasetState::Browse);
        // The refused edit must leave the second pilot's stored ID unchanged.
        QCOMPARE(m_fx->scalar(u"SELECT Pilot_ID FROM Pilots WHERE Pilot_No=:P1"_s, {second}).toString(), u"P200"_s);
    } else {
        QVERIFY(newPilot(u"p100"_s).isEmpty());
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Pilots"_s).toInt(), 1);
        // Nothing of the refused pilot stays behind.
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Ratings"_s).toInt(), 2);
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ChkRides"_s).toInt(), 2);
    }
    // Either path reports the same duplicate message exactly once.
    QCOMPARE(m_errors, QStringList{PilotRules::duplicateIdMessage});
}

// --- detail rows --------------------------------------------------------------------------------

void TestPilotRules::detailRowsOnlyThroughTheRules_data()
{
    QTest::addColumn<QString>("component");
    // Lists each pilot-owned detail component, so each one is checked for the same guard.
    for (const QString &c : {u"tblRatings"_s, u"tblChkRides"_s, u"tblPilotLog"_s, u"tblPDLog"_s, u"tblShiftLog"_s,
                             u"tblDayOff"_s, u"tblSchedule"_s})
        QTest::newRow(qPrintable(c)) << c;
}

void TestPilotRules::detailRowsOnlyThroughTheRules()
{
    QFETCH(QString, component);
    db::Dataset &ds = m_dm->component(component);

    // No pilot: not even the module's own insert adds a row.
    QVERIFY(!m_dm->InsertRecord(component));
    QCOMPARE(ds.state(), db::DatasetState::Browse);

    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    const int before = ds.recordCount();
    // A grid appending by itself is abandoned silently.
    try {
        // A direct append is expected to be cancelled by an abort exception; it is caught so the
        // state and count checks below still run.
        ds.append();
    } catch (const twq::AbortError &) {
    }
    QCOMPARE(ds.state(), db::DatasetState::Browse);
    QCOMPARE(ds.recordCount(), before);

    // Through the module, the insert succeeds and stamps the new row with the current pilot's
    // number; cancel then leaves no row behind.
    QVERIFY(m_dm->InsertRecord(component));
    QCOMPARE(ds.state(), db::DatasetState::Insert);
    QCOMPARE(ds[u"Pilot_No"_s].asString(), pilots()[u"Pilot_No"_s].asString());
    ds.cancel();
    QVERIFY(m_errors.isEmpty());
}

void TestPilotRules::checkRidesNumberedAfterExisting()
{
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    // NewPilot made SeqNo 1 and 2, so the next one is 3; a new check ride defaults to 12 months,
    // base month January and today's date.
    QVERIFY(m_rules->InsertCheckRide());
    QCOMPARE(checkRides()[u"SeqNo"_s].asInteger(), 3);
    QCOMPARE(checkRides()[u"Valid_DM"_s].asString(), u"M"_s);
    QCOMPARE(checkRides()[u"Valid_Count"_s].asInteger(), 12);
    QCOMPARE(checkRides()[u"Base_Month"_s].asInteger(), 1);
    QCOMPARE(checkRides()[u"Check_Date"_s].asDate(), m_today);
    checkRides().post();
    // Another pilot's list starts at 1.
    QVERIFY(!newPilot(u"P2"_s).isEmpty());
    // P2 becomes the current pilot, so the check-ride dataset now shows only its rows.
    checkRides().first();
    QCOMPARE(checkRides()[u"SeqNo"_s].asInteger(), 1);
}

void TestPilotRules::moveCheckRide_data()
{
    QTest::addColumn<int>("start");  // row of the moved check ride
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("order");
    const QString i = u"Instrument Check (297)"_s, r = u"Route Check (299)"_s;
    // Rows 0 and 1 are the two check rides NewPilot makes; moving past either end must fail with
    // one beep and keep the order.
    QTest::newRow("first down") << 0 << 1 << true << QStringList{r, i};
    QTest::newRow("last up") << 1 << -1 << true << QStringList{r, i};
    QTest::newRow("first up: beep") << 0 << -1 << false << QStringList{i, r};
    QTest::newRow("last down: beep") << 1 << 1 << false << QStringList{i, r};
}

void TestPilotRules::moveCheckRide()
{
    QFETCH(int, start);
    QFETCH(int, direction);
    QFETCH(bool, moved);
    QFETCH(QStringList, order);

    const QString pilotNo = newPilot(u"P1"_s);
    checkRides().setRecNo(start);
    QCOMPARE(m_rules->MoveCheckRide(direction), moved);
    QCOMPARE(m_beeps, moved ? 0 : 1);
    QStringList got;
    // The order is read back from the database by SeqNo through a separate query, so the test
    // checks what was stored, not the dataset's view.
    db::Query q(&m_dm->adcOps);
    q.setSql(u"SELECT Description FROM ChkRides WHERE Pilot_No=:P ORDER BY SeqNo"_s);
    q.setParam(u"P"_s, pilotNo, db::ParamType::String);
    q.open();
    for (q.first(); !q.eof(); q.next())
        got << q.fields().first()->asString();
    QCOMPARE(got, order);
}

// --- logbook ------------------------------------------------------------------------------------

void TestPilotRules::logbookEntryDefaults_data()
{
    QTest::addColumn<LogbookTag>("tag");
    QTest::addColumn<bool>("initialization");
    // Only the initialization tag is expected to mark new entries as initialization records.
    QTest::newRow("all") << LogbookTag::ltAll << false;
    QTest::newRow("recent") << LogbookTag::ltRecent << false;
    QTest::newRow("initialization") << LogbookTag::ltInitial << true;
}

void TestPilotRules::logbookEntryDefaults()
{
    QFETCH(LogbookTag, tag);
    QFETCH(bool, initialization);

    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    m_rules->SetLogbookTag(tag);
    QVERIFY(m_rules->InsertLogbookEntry());
    db::Table &e = logbook();
    QCOMPARE(e[u"Type_Of_Time"_s].asString(), u"NCT"_s);
    QCOMPARE(e[u"Seat"_s].asString(), u"PIC"_s);
    QCOMPARE(e[u"Training_Flight"_s].asBoolean(), false);
    QCOMPARE(e[u"Dep_Date"_s].asDate(), m_today);
    // Zone defaults from the current options record.
    QCOMPARE(e[u"Zone"_s].asInteger(), qint64(m_fx->options().current().zone));
    QCOMPARE(e[u"InitializationRecord"_s].asBoolean(), initialization);
    QVERIFY(!e[u"Entry_No"_s].asString().isEmpty());
    e.post();

    // An initialization entry is not among the recent ones, and the other way round.
    m_rules->SetLogbookTag(LogbookTag::ltRecent);
    QCOMPARE(e.recordCount(), initialization ? 0 : 1);
    m_rules->SetLogbookTag(LogbookTag::ltInitial);
    QCOMPARE(e.recordCount(), initialization ? 1 : 0);
    m_rules->SetLogbookTag(LogbookTag::ltAll);
    QCOMPARE(e.recordCount(), 1);
}

void TestPilotRules::blockTimeSetsDayHours_data()
{
    QTest::addColumn<QVariant>("night");
    QTest::addColumn<double>("block");
    QTest::addColumn<double>("day");
    // Day hours are block minus night: 3.0 − 0.5 = 2.5, 1.7 with no night = 1.7, and 2.0 − 0.3 =
    // 1.7.
    QTest::newRow("2.5 with 0.5 night, to 3.0") << QVariant(0.5) << 3.0 << 2.5;
    QTest::newRow("no night hours") << QVariant() << 1.7 << 1.7;
    QTest::newRow("tenths stay tenths") << QVariant(0.3) << 2.0 << 1.7;
}

void TestPilotRules::blockTimeSetsDayHours()
{
    QFETCH(QVariant, night);
    QFETCH(double, block);
    QFETCH(double, day);

    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    QVERIFY(m_rules->InsertLogbookEntry());
    db::Table &e = logbook();
    // Block time is set before night hours and then changed again, so the day figure must follow a
    // later block change, not just the first one.
    e[u"Block_Time"_s].setValue(2.5);
    e[u"Nit_Hrs"_s].setValue(night);
    e[u"Block_Time"_s].setValue(block);
    QCOMPARE(e[u"Day_Hrs"_s].asFloat(), day);
    // Night hours are checked only when a value was given, to show the day calculation leaves them
    // as set.
    if (night.isValid())
        QCOMPARE(e[u"Nit_Hrs"_s].asFloat(), night.toDouble());
    e.post();
}

void TestPilotRules::aircraftCopied()
{
    // A single aircraft row inserted by SQL gives the logbook lookup something to copy.
    m_fx->exec(u"INSERT INTO Aircraft (Acft_No, Acft_ID, Acft_Type, Archived) VALUES ('A1', 'N123TW', 'BE20', 0)"_s);
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    QVERIFY(m_rules->InsertLogbookEntry());
    db::Table &e = logbook();
    // Choosing the aircraft number copies its ID and type into the entry at once, before posting.
    e[u"Acft_No"_s].setValue(u"A1"_s);
    QCOMPARE(e[u"AC_ID"_s].asString(), u"N123TW"_s);
    QCOMPARE(e[u"AC_Type"_s].asString(), u"BE20"_s);
    e.post();
    // The copies stay when the aircraft changes later.
    m_fx->exec(u"UPDATE Aircraft SET Acft_ID='N999' WHERE Acft_No='A1'"_s);
    // The stored copy keeps the old ID after the aircraft row changes.
    QCOMPARE(m_fx->scalar(u"SELECT AC_ID FROM PilotLog"_s).toString(), u"N123TW"_s);
    // An aircraft not in the list leaves no other aircraft's copies.
    e.edit();
    e[u"Acft_No"_s].setValue(u"GONE"_s);
    QVERIFY(e[u"AC_ID"_s].isNull());
    QVERIFY(e[u"AC_Type"_s].isNull());
    e.cancel();
}

// --- due dates on the records -------------------------------------------------------------------

void TestPilotRules::medicalDatesFollowTheFields_data()
{
    QTest::addColumn<QDate>("birthDate");
    QTest::addColumn<QString>("medClass");
    QTest::addColumn<QDate>("atp");
    QTest::addColumn<QDate>("commercial");
    QTest::addColumn<QDate>("privatePilot");
    // Medical of 15 March 2026, today 10 May 2026.
    QTest::newRow("45, class 1") << QDate(1981, 1, 1) << u"1"_s << QDate(2026, 9, 30) << QDate(2027, 3, 31)
                                 << QDate(2028, 3, 31);
    QTest::newRow("39, class 1") << QDate(1987, 1, 1) << u"1"_s << QDate(2027, 3, 31) << QDate(2027, 3, 31)
                                 << QDate(2031, 3, 31);
    QTest::newRow("45, class 2") << QDate(1981, 1, 1) << u"2"_s << QDate() << QDate(2027, 3, 31) << QDate(2028, 3, 31);
}

void TestPilotRules::medicalDatesFollowTheFields()
{
    QFETCH(QDate, birthDate);
    QFETCH(QString, medClass);
    QFETCH(QDate, atp);
    QFETCH(QDate, commercial);
    QFETCH(QDate, privatePilot);

    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    db::Table &p = pilots();
    p.edit();
    // A class 1 pilot of 39 first, so every later change has dates to change.
    p[u"BirthDate"_s].setValue(QDate(1987, 1, 1));
    p[u"Med_Class"_s].setValue(u"1"_s);
    p[u"Med_Date"_s].setValue(QDate(2026, 3, 15));
    // Birth date and class are then changed to the row's values, so the due dates must be
    // recomputed from these changes rather than kept from the first setting.
    p[u"BirthDate"_s].setValue(birthDate);
    p[u"Med_Class"_s].setValue(medClass);
    p.post();
    QCOMPARE(p[u"Med_Due_A"_s].asDate(), atp);
    QCOMPARE(p[u"Med_Due_C"_s].asDate(), commercial);
    QCOMPARE(p[u"Med_Due_P"_s].asDate(), privatePilot);
    // No medical date: no due dates.
    p.edit();
    p[u"Med_Date"_s].clear();
    QVERIFY(p[u"Med_Due_C"_s].isNull());
    QVERIFY(p[u"Med_Due_P"_s].isNull());
    p.cancel();
}

void TestPilotRules::ratingAndCheckRideDueDates()
{
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    db::Table &r = ratings();
    r.first();
    r.edit();
    r[u"Valid_Count"_s].setValue(12);
    // Base month 3 with a check on 15 May 2024 and twelve months' validity gives the end of March
    // 2025.
    r[u"Base_Month_B"_s].setValue(3);
    r[u"Check_Date_B"_s].setValue(QDate(2024, 5, 15));
    QCOMPARE(r[u"Due_Date_B"_s].asDate(), QDate(2025, 3, 31));
    // Check_Due is expected to follow the earliest of the rating's due dates: 31 January 2025 once
    // A1 is set, and back to 31 March 2025 once A1 is cleared.
    QCOMPARE(r[u"Check_Due"_s].asDate(), QDate(2025, 3, 31));
    r[u"Check_Date_A1"_s].setValue(QDate(2024, 1, 10));  // base month January
    QCOMPARE(r[u"Due_Date_A1"_s].asDate(), QDate(2025, 1, 31));
    QCOMPARE(r[u"Check_Due"_s].asDate(), QDate(2025, 1, 31));
    r[u"Check_Date_A1"_s].clear();
    QVERIFY(r[u"Due_Date_A1"_s].isNull());
    QCOMPARE(r[u"Check_Due"_s].asDate(), QDate(2025, 3, 31));
    r.post();

    db::Table &c = checkRides();
    c.first();
    c.edit();
    c[u"Valid_DM"_s].setValue(u"D"_s);
    c[u"Valid_Count"_s].setValue(90);
    c[u"Check_Date"_s].setValue(QDate(2025, 1, 1));
    // Ninety days counted with 1 January as day one end on 31 March 2025.
    QCOMPARE(c[u"Check_Due"_s].asDate(), QDate(2025, 3, 31));
    c[u"Valid_Count"_s].setValue(0);
    // A zero validity count leaves no due date.
    QVERIFY(c[u"Check_Due"_s].isNull());
    c.cancel();
}

void TestPilotRules::badDateRefusedAtTheField()
{
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    db::Table &p = pilots();
    p.edit();
    p[u"Med_Class"_s].setValue(u"1"_s);
    p[u"Med_Date"_s].setValue(QDate(2026, 3, 15));
    p[u"BirthDate"_s].setValue(QDate(1981, 1, 1));
    const QDate due = p[u"Med_Due_A"_s].asDate();
    try {
        // Malformed text must be refused by the field with engine error code 5027, leaving the old
        // date, the derived due date and the edit state as they were.
        p[u"Med_Date"_s].setText(u"31/02/2026x"_s);
        QFAIL("a date that is not one was taken");
    } catch (const db::EngineError &e) {
        QCOMPARE(e.code(), 5027);
    }
    QCOMPARE(p.state(), db::DatasetState::Edit);
    QCOMPARE(p[u"Med_Date"_s].asDate(), QDate(2026, 3, 15));
    QCOMPARE(p[u"Med_Due_A"_s].asDate(), due);
    p.cancel();
}

void TestPilotRules::currencyInvalidated_data()
{
    QTest::addColumn<QString>("component");
    QTest::newRow("rating") << u"tblRatings"_s;
    QTest::newRow("check ride") << u"tblChkRides"_s;
    QTest::newRow("logbook") << u"tblPilotLog"_s;
}

void TestPilotRules::currencyInvalidated()
{
    QFETCH(QString, component);
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    int calls = 0;
    // Invalidation is reported two ways, through the injected callback and the signal; both are
    // counted to show that each fires once per post.
    m_rules->SetCurrencyInvalidator([&calls] { ++calls; });
    QSignalSpy spy(m_rules.get(), &PilotRules::currencyInvalidated);
    db::Dataset &ds = m_dm->component(component);
    // Ratings and check rides already have rows from NewPilot and are edited; the logbook starts
    // empty, so an entry is inserted instead.
    ds.first();
    if (ds.isEmpty())
        QVERIFY(m_rules->InsertLogbookEntry());
    else
        ds.edit();
    // Opening the edit or insert must not invalidate; only the post does.
    QCOMPARE(calls, 0);
    ds.post();
    QCOMPARE(calls, 1);
    QCOMPARE(spy.count(), 1);
}

void TestPilotRules::locateByPilotId()
{
    const QString a = newPilot(u"A1"_s);
    const QString b = newPilot(u"B2"_s);
    // Lookup is expected to trim and upper-case the ID as NewPilot does, to leave pilots on the
    // found record, and to return false for an unknown ID.
    QVERIFY(m_rules->LocatePilotByID(u" a1 "_s));
    QCOMPARE(pilots()[u"Pilot_No"_s].asString(), a);
    QVERIFY(!m_rules->LocatePilotByID(u"ZZ"_s));
    QVERIFY(m_rules->LocatePilotByID(u"B2"_s));
    QCOMPARE(pilots()[u"Pilot_No"_s].asString(), b);
}

void TestPilotRules::pilotName_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"Ann"_s << u"Byrd"_s << u"Ann Byrd"_s;
    QTest::newRow("blanks and a tab around the first name") << u"\t Ann  "_s << u"Byrd"_s << u"Ann Byrd"_s;
    // An empty first name still leaves the separating space.
    QTest::newRow("no first name") << QString() << u"Byrd"_s << u" Byrd"_s;
}

void TestPilotRules::pilotName()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, name);
    // The static PilotName and the Name field of a posted pilot must agree.
    QCOMPARE(PilotRules::PilotName(first, last), name);
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    pilots().edit();
    pilots()[u"First_Name"_s].setValue(first);
    pilots()[u"Last_Name"_s].setValue(last);
    pilots().post();
    QCOMPARE(pilots()[u"Name"_s].asString(), name);
}

void TestPilotRules::logbookCalculatedFields()
{
    const QString pilotNo = newPilot(u"P1"_s);
    QVERIFY(m_rules->InsertLogbookEntry());
    // 123.44 NM is expected to show as 123.4 NM in GCDist.
    logbook()[u"Distance"_s].setValue(123.44);
    logbook()[u"Dist_Units"_s].setValue(u"NM"_s);
    logbook().post();
    // A second entry, dated 2030 and carrying a flight-log number, is written straight to the
    // table; refresh makes the dataset pick it up.
    m_fx->exec(u"INSERT INTO PilotLog (Entry_No, Pilot_No, FltLog_No, Dep_Date) VALUES ('ZZ', ?, 'LOG1', ?)"_s,
               {pilotNo, QDate(2030, 1, 1).toString(Qt::ISODate)});
    logbook().refresh();
    QCOMPARE(logbook().recordCount(), 2);
    logbook().first();
    QCOMPARE(logbook()[u"GCDist"_s].asString(), u"123.4 NM"_s);
    // The test expects the rules-made entry first and the SQL entry last, with Shop true for the
    // first and false for the last.
    QCOMPARE(logbook()[u"Shop"_s].asBoolean(), true);
    logbook().last();
    QCOMPARE(logbook()[u"Shop"_s].asBoolean(), false);
}

// --- open flights, delete, archive --------------------------------------------------------------

void TestPilotRules::openFlightTest_data()
{
    QTest::addColumn<QString>("crewField");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("passes");
    // Any crew column on an open flight blocks the pilot; a closed flight, or no flight at all,
    // lets the pilot pass.
    QTest::newRow("captain of an open flight") << u"Captain"_s << false << false;
    QTest::newRow("fourth crew member of an open flight") << u"ACM4"_s << false << false;
    QTest::newRow("first officer of a closed flight") << u"FirstOfficer"_s << true << true;
    QTest::newRow("not on any flight") << QString() << false << true;
}

void TestPilotRules::openFlightTest()
{
    QFETCH(QString, crewField);
    QFETCH(bool, closed);
    QFETCH(bool, passes);

    const QString pilotNo = newPilot(u"P1"_s);
    const QString other = newPilot(u"P2"_s);
    // Another pilot captains an open flight in every row, so the check must look only at this
    // pilot's legs.
    addFlightWithLeg(false, u"Captain"_s, other);
    if (!crewField.isEmpty())
        addFlightWithLeg(closed, crewField, pilotNo);
    QCOMPARE(m_rules->NoOpenFlights(pilotNo), passes);
    // Archiving is expected to run the same check: it succeeds exactly when NoOpenFlights does,
    // and on refusal the two calls together leave one open-flights message.
    QCOMPARE(m_rules->ArchivePilot(pilotNo), passes);
    QCOMPARE(m_errors, passes ? QStringList() : QStringList{PilotRules::openFlightsMessage});
    QCOMPARE(m_fx->scalar(u"SELECT Archived FROM Pilots WHERE Pilot_No=:P1"_s, {pilotNo}).toBool(), passes);
}

void TestPilotRules::deleteReferencedPilotRefused_data()
{
    QTest::addColumn<QString>("crewField");
    QTest::addColumn<QString>("legTable");
    QTest::addColumn<bool>("closed");
    // Any leg naming the pilot blocks deletion, whether the flight is open or closed and whether
    // the leg is in FltLeg or ArcFltLeg.
    QTest::newRow("captain") << u"Captain"_s << u"FltLeg"_s << false;
    QTest::newRow("first officer, closed flight") << u"FirstOfficer"_s << u"FltLeg"_s << true;
    QTest::newRow("ACM2") << u"ACM2"_s << u"FltLeg"_s << false;
    QTest::newRow("ACM4") << u"ACM4"_s << u"FltLeg"_s << false;
    QTest::newRow("archived leg") << u"ACM1"_s << u"ArcFltLeg"_s << true;
}

void TestPilotRules::deleteReferencedPilotRefused()
{
    QFETCH(QString, crewField);
    QFETCH(QString, legTable);
    QFETCH(bool, closed);

    const QString pilotNo = newPilot(u"P1"_s);
    addDetailRows(pilotNo);
    addFlightWithLeg(closed, crewField, pilotNo, legTable);
    m_errors.clear();
    // DeletePilot works on the current pilot, which newPilot left selected; every owned row must
    // survive the refusal.
    QVERIFY(!m_rules->DeletePilot());
    QCOMPARE(m_errors, QStringList{PilotRules::referencedMessage});
    QCOMPARE(count(u"Pilots"_s, pilotNo), 1);
    for (const QString &t : {u"PilotLog"_s, u"ShiftLog"_s, u"SCHEDULE"_s, u"DUTYSCHEDULE"_s, u"PDLog"_s})
        QCOMPARE(count(t, pilotNo), 1);
    QCOMPARE(count(u"Ratings"_s, pilotNo), 2);
    QCOMPARE(count(u"ChkRides"_s, pilotNo), 2);
}

void TestPilotRules::deletePilotCascade_data()
{
    QTest::addColumn<bool>("pilotLocked");
    QTest::newRow("deleted whole") << false;
    QTest::newRow("locked pilot: nothing deleted") << true;
}

void TestPilotRules::deletePilotCascade()
{
    QFETCH(bool, pilotLocked);

    const QString keep = newPilot(u"KEEP"_s);
    addDetailRows(keep);
    const QString pilotNo = newPilot(u"GONE"_s);
    addDetailRows(pilotNo);

    // A second connection to the same data folder puts the pilot's row into edit, which is
    // expected to make deletion fail with kDeletionFailed and remove nothing.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table otherPilots(&other, u"PILOTS"_s);
    otherPilots.open();
    if (pilotLocked) {
        QVERIFY(otherPilots.locate({u"Pilot_No"_s}, {pilotNo}));
        otherPilots.edit();
    }
    m_errors.clear();
    QVERIFY(m_rules->LocatePilotByID(u"GONE"_s));
    QCOMPARE(m_rules->DeletePilot(), !pilotLocked);
    // Every owned table must agree, with all rows gone or all kept; the KEEP pilot's rows are
    // untouched either way.
    const int left = pilotLocked ? 1 : 0;
    QCOMPARE(count(u"Pilots"_s, pilotNo), left);
    for (const QString &t : {u"PilotLog"_s, u"ShiftLog"_s, u"SCHEDULE"_s, u"DUTYSCHEDULE"_s, u"PDLog"_s})
        QCOMPARE(count(t, pilotNo), left);
    QCOMPARE(count(u"Ratings"_s, pilotNo), 2 * left);
    QCOMPARE(count(u"ChkRides"_s, pilotNo), 2 * left);
    QCOMPARE(count(u"Ratings"_s, keep), 2);
    QCOMPARE(count(u"PilotLog"_s, keep), 1);
    QCOMPARE(m_errors, pilotLocked ? QStringList{kDeletionFailed} : QStringList());
    if (pilotLocked)
        otherPilots.cancel();
}

void TestPilotRules::archiveThenRestore()
{
    const QString keep = newPilot(u"KEEP"_s);
    addDetailRows(keep);
    const QString pilotNo = newPilot(u"ARC"_s);
    addDetailRows(pilotNo);
    // Every table here holds pilot rows and has an Arc-prefixed twin that archiving moves them
    // into.
    const QStringList tables{u"PilotLog"_s, u"ShiftLog"_s, u"SCHEDULE"_s, u"DUTYSCHEDULE"_s,
                             u"Ratings"_s,  u"ChkRides"_s, u"PDLog"_s};
    QMap<QString, int> before;
    for (const QString &t : tables)
        before[t] = count(t, pilotNo);
    QSignalSpy spy(m_rules.get(), &PilotRules::currencyInvalidated);

    // Any error messages are shown if the archive fails.
    QVERIFY2(m_rules->ArchivePilot(pilotNo), qPrintable(m_errors.join(u'\n')));
    // One invalidation for the archive, and one more for the restore.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT Archived FROM Pilots WHERE Pilot_No=:P1"_s, {pilotNo}).toBool(), true);
    // The pilot row stays in Pilots, flagged as archived, but lookup by ID no longer finds it.
    QVERIFY(!m_rules->LocatePilotByID(u"ARC"_s));  // hidden from the pilot view
    for (const QString &t : tables) {
        QCOMPARE(count(t, pilotNo), 0);
        QCOMPARE(count(u"Arc"_s + t, pilotNo), before[t]);
        // The other pilot's rows stay where they were.
        QVERIFY(count(t, keep) > 0);
    }

    QVERIFY(m_rules->RestorePilot(pilotNo));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_fx->scalar(u"SELECT Archived FROM Pilots WHERE Pilot_No=:P1"_s, {pilotNo}).toBool(), false);
    // Restore leaves the pilots table on the restored pilot.
    QCOMPARE(pilots()[u"Pilot_No"_s].asString(), pilotNo);
    for (const QString &t : tables) {
        QCOMPARE(count(t, pilotNo), before[t]);
        QCOMPARE(count(u"Arc"_s + t, pilotNo), 0);
    }
    QVERIFY(m_errors.isEmpty());

    // An unknown key changes nothing.
    QVERIFY(!m_rules->ArchivePilot(u"NOSUCHPILOT"_s));
    // The refusal is reported with a single error message.
    QCOMPARE(m_errors.size(), 1);
}

// A row that cannot go back (its key is in use again) fails the restore: nothing of it is back,
// the archive keeps everything and the pilot stays archived.
void TestPilotRules::failedRestoreRestoresNothing()
{
    const QString pilotNo = newPilot(u"ARC"_s);
    addDetailRows(pilotNo);
    QVERIFY(m_rules->ArchivePilot(pilotNo));
    const QString ratingNo
        = m_fx->scalar(u"SELECT Rating_No FROM ArcRatings WHERE Pilot_No=:P1"_s, {pilotNo}).toString();
    QVERIFY(!ratingNo.isEmpty());
    // A row with the archived rating's key, under another pilot, is put back into Ratings so that
    // moving that rating collides.
    m_fx->exec(u"INSERT INTO Ratings (Rating_No, Pilot_No) VALUES (?, 'SOMEONE')"_s, {ratingNo});
    m_errors.clear();

    QVERIFY(!m_rules->RestorePilot(pilotNo));
    QCOMPARE(m_errors.size(), 1);
    // The error names the first restore script, followed by " failed!".
    QVERIFY(m_errors.first().startsWith(PilotRules::scriptRestore1 + u" failed!"_s));
    QCOMPARE(m_fx->scalar(u"SELECT Archived FROM Pilots WHERE Pilot_No=:P1"_s, {pilotNo}).toBool(), true);
    // For each of these owned tables, no rows are back and the archive still holds rows.
    for (const QString &t : {u"PilotLog"_s, u"ShiftLog"_s, u"Ratings"_s, u"ChkRides"_s, u"PDLog"_s}) {
        QCOMPARE(count(t, pilotNo), 0);
        QVERIFY(count(u"Arc"_s + t, pilotNo) > 0);
    }
}

// Expands to a main that runs every test slot without a GUI application.
QTEST_GUILESS_MAIN(TestPilotRules)
#include "test_pilotrules.moc"
