/*
 * Qt tests for AircraftArchive, which moves an aircraft's rows between the working tables and
 * their "Arc"-prefixed copies and flips the aircraft's Archived flag. Each test starts from a
 * fresh module fixture holding two aircraft, each with one row in every table listed by
 * movedTables(). The second aircraft is a control whose rows must never move. Messages sent to the
 * fixture's UI error hook are collected in m_errors and compared exactly, so a test can check both
 * the refusal text and that nothing moved after a refusal or a database failure.
 */
#include "aircraft/AircraftArchive.h"
#include "aircraft/AircraftRules.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Query.h"
#include "testsupport/module/ModuleFixture.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::aircraft::AircraftArchive;
using twq::core::TdmOps;
namespace db = twq::dbmanage;

class TestAircraftArchive : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTripMovesEveryTable_data();
    void roundTripMovesEveryTable();
    void refusals_data();
    void refusals();
    void failingScriptMovesNothing();

private:
    // One row of every table for the aircraft and one for another aircraft.
    void fillTables(const QString &acftNo, const QString &tag);
    // Counts the rows of table whose Acft_No equals acftNo, binding the one value to :p through
    // the fixture's scalar query.
    int count(const QString &table, const QString &acftNo);

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::aircraft::AircraftRules> m_rules;
    std::unique_ptr<AircraftArchive> m_archive;
    // Filled by the fixture's error hook; cleared at the end of init so that nothing reported
    // during setup counts against a test.
    QStringList m_errors;
    QString m_acftNo;
    // The control aircraft: archiving or restoring m_acftNo must leave its rows in the working
    // tables.
    QString m_otherNo;
};

namespace {

// The tables that move with an aircraft and the key of each.
const QList<QPair<QString, QString>> &movedTables()
{
    // Built once on first call; each pair is a table name and its key column, and the archive copy
    // of each table is reached by prefixing "Arc".
    static const QList<QPair<QString, QString>> tables{{u"AcftLog"_s, u"ALog_No"_s}, {u"ACFTMAINT"_s, u"Rec_No"_s},
                                                       {u"Squawk"_s, u"Rec_No"_s},   {u"DMICO"_s, u"Rec_No"_s},
                                                       {u"ACFTCOMP"_s, u"Rec_No"_s}, {u"ACFTCRPT"_s, u"Rec_No"_s},
                                                       {u"WorkCard"_s, u"Rec_No"_s}, {u"WCPartChange"_s, u"Rec_No"_s}};
    return tables;
}

}  // namespace

void TestAircraftArchive::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // Routes every error the archive code would show to the user into m_errors instead.
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    m_dm->userName = u"TESTER"_s;
    m_rules = std::make_unique<twq::aircraft::AircraftRules>(*m_dm, m_fx->options());
    m_archive = std::make_unique<AircraftArchive>(*m_dm);
    QVERIFY(m_dm->OpenOpsTables());
    m_acftNo = u"A000000000001"_s;
    m_otherNo = u"A000000000002"_s;
    m_fx->exec(u"INSERT INTO Aircraft (\"Acft_No\", \"Acft_ID\", \"Archived\") VALUES (?, 'N1TW', 0), (?, 'N2TW', 0)"_s,
               {m_acftNo, m_otherNo});
    fillTables(m_acftNo, u"a"_s);
    fillTables(m_otherNo, u"b"_s);
    // The aircraft rows were inserted by raw SQL behind the dataset, so tblAircraft is refreshed
    // to see them before any test calls locate on it.
    m_dm->table(u"tblAircraft"_s)->refresh();
    m_errors.clear();
}

void TestAircraftArchive::cleanup()
{
    // The archive and rules objects were built on the fixture's data module, so they are released
    // before the fixture that owns it.
    m_archive.reset();
    m_rules.reset();
    m_dm = nullptr;
    m_fx.reset();
}

void TestAircraftArchive::fillTables(const QString &acftNo, const QString &tag)
{
    // The key is tag plus table name, e.g. "aAcftLog" for the first aircraft and "bAcftLog" for
    // the control, so keys never clash between the two aircraft.
    for (const auto &[table, key] : movedTables())
        m_fx->exec(u"INSERT INTO %1 (\"%2\", \"Acft_No\") VALUES (?, ?)"_s.arg(table, key), {tag + table, acftNo});
    // Values of several kinds, to see that they come back as they went.
    m_fx->exec(u"UPDATE ACFTMAINT SET \"Item_Name\" = 'Annual', \"Notes\" = 'line 1\nline 2', \"Due_Hours\" = 1334.5, "
               u"\"AWItem\" = 1, \"Last_Date\" = 45000 WHERE \"Acft_No\" = ?"_s,
               {acftNo});
}

int TestAircraftArchive::count(const QString &table, const QString &acftNo)
{
    return m_fx->scalar(u"SELECT COUNT(*) FROM %1 WHERE \"Acft_No\" = :p"_s.arg(table), {acftNo}).toInt();
}

void TestAircraftArchive::roundTripMovesEveryTable_data()
{
    QTest::addColumn<QString>("table");
    // One data row per moved table, so a failure names the table it happened in.
    for (const auto &[table, key] : movedTables())
        QTest::newRow(qPrintable(table)) << table;
}

void TestAircraftArchive::roundTripMovesEveryTable()
{
    QFETCH(QString, table);
    // Snapshot of five ACFTMAINT columns of different types joined with '|', compared after the
    // round trip to show that text with a newline, a fractional number, a flag and a date serial
    // all come back unchanged.
    const QString maintBefore
        = m_fx->scalar(u"SELECT \"Item_Name\" || '|' || \"Notes\" || '|' || \"Due_Hours\" || '|' || "
                       u"\"AWItem\" || '|' || \"Last_Date\" FROM ACFTMAINT WHERE \"Acft_No\" = :p"_s,
                       {m_acftNo})
              .toString();

    QVERIFY(m_archive->ArchiveAircraft(m_acftNo));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    // After archiving, the row has left the working table, sits once in its Arc copy, and the
    // control aircraft's row has not moved.
    QCOMPARE(count(table, m_acftNo), 0);
    QCOMPARE(count(u"Arc"_s + table, m_acftNo), 1);
    QCOMPARE(count(table, m_otherNo), 1);
    QCOMPARE(count(u"Arc"_s + table, m_otherNo), 0);
    QCOMPARE(m_fx->scalar(u"SELECT \"Archived\" FROM Aircraft WHERE \"Acft_No\" = :p"_s, {m_acftNo}).toInt(), 1);
    // Hidden from the working list.
    QVERIFY(!m_dm->table(u"tblAircraft"_s)->locate({u"Acft_No"_s}, {m_acftNo}));

    QVERIFY(m_archive->RestoreAircraft(m_acftNo));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    // Restoring reverses the move exactly: one row back in the working table, none left in the
    // archive.
    QCOMPARE(count(table, m_acftNo), 1);
    QCOMPARE(count(u"Arc"_s + table, m_acftNo), 0);
    QCOMPARE(m_fx->scalar(u"SELECT \"Archived\" FROM Aircraft WHERE \"Acft_No\" = :p"_s, {m_acftNo}).toInt(), 0);
    // The restored aircraft is the current one.
    QCOMPARE((*m_dm->table(u"tblAircraft"_s))[u"Acft_No"_s].asString(), m_acftNo);
    QCOMPARE(
        m_fx->scalar(u"SELECT \"Item_Name\" || '|' || \"Notes\" || '|' || \"Due_Hours\" || '|' || \"AWItem\" || '|' || "
                     u"\"Last_Date\" FROM ACFTMAINT WHERE \"Acft_No\" = :p"_s,
                     {m_acftNo})
            .toString(),
        maintBefore);
}

void TestAircraftArchive::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("open flight") << u"INSERT INTO Flight (\"Log_No\", \"Acft_No\", \"Closed\") VALUES ('F1', ?, 0)"_s
                                 << u"archive"_s << u"A000000000001"_s
                                 << u"Unable to archive! There are open Flight Logs for this Aircraft."_s;
    // A flight with Archived = 1 and no Closed value still blocks archiving with the same
    // open-flight message.
    QTest::newRow("open archived flight")
        << u"INSERT INTO Flight (\"Log_No\", \"Acft_No\", \"Archived\") VALUES ('F1', ?, 1)"_s << u"archive"_s
        << u"A000000000001"_s << u"Unable to archive! There are open Flight Logs for this Aircraft."_s;
    // An empty key is refused before any lookup.
    QTest::newRow("no aircraft") << QString() << u"archive"_s << QString() << u"No aircraft is selected."_s;
    QTest::newRow("unknown aircraft") << QString() << u"restore"_s << u"NOPE"_s << u"Aircraft NOPE does not exist."_s;
    QTest::newRow("already archived") << u"UPDATE Aircraft SET \"Archived\" = 1 WHERE \"Acft_No\" = ?"_s << u"archive"_s
                                      << u"A000000000001"_s << u"The aircraft is already archived."_s;
    QTest::newRow("restore a working aircraft")
        << QString() << u"restore"_s << u"A000000000001"_s << u"The aircraft is not archived."_s;
}

void TestAircraftArchive::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, operation);
    QFETCH(QString, key);
    QFETCH(QString, message);
    // Each setup statement binds the first aircraft's number; rows with no setup run the operation
    // against the state left by init.
    if (!setup.isEmpty())
        m_fx->exec(setup, {m_acftNo});
    const bool ok = operation == u"archive"_s ? m_archive->ArchiveAircraft(key) : m_archive->RestoreAircraft(key);
    QVERIFY(!ok);
    QCOMPARE(m_errors, QStringList{message});
    // Whatever the refusal, every table still holds the first aircraft's row and its Arc copy
    // holds none.
    for (const auto &[table, k] : movedTables()) {
        QCOMPARE(count(table, m_acftNo), 1);
        QCOMPARE(count(u"Arc"_s + table, m_acftNo), 0);
    }
}

// The database refuses one archive row half-way: every row stays where it was.
void TestAircraftArchive::failingScriptMovesNothing()
{
    // The trigger aborts any insert into ArcACFTCRPT, so the archive fails after some tables may
    // already have been copied.
    m_fx->exec(
        u"CREATE TRIGGER refuse_cr BEFORE INSERT ON ArcACFTCRPT BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"_s);
    QVERIFY(!m_archive->ArchiveAircraft(m_acftNo));
    QCOMPARE(m_errors.size(), 1);
    // The error carries a fixed prefix followed by the database's own text, so only the prefix is
    // checked.
    QVERIFY2(m_errors.first().startsWith(u"aaArchiveAcft1 failed! ADS/SQL ERROR: "_s), qPrintable(m_errors.first()));
    for (const auto &[table, key] : movedTables()) {
        QCOMPARE(count(table, m_acftNo), 1);
        QCOMPARE(count(u"Arc"_s + table, m_acftNo), 0);
    }
    // The Archived flag is left at 0 along with the rows.
    QCOMPARE(m_fx->scalar(u"SELECT \"Archived\" FROM Aircraft WHERE \"Acft_No\" = :p"_s, {m_acftNo}).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestAircraftArchive)
#include "test_aircraftarchive.moc"
