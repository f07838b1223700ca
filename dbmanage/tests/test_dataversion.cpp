/*
 * Qt Test cases for reading, writing and upgrading the data version kept in the REV table of a
 * database folder. The helpers open a Connection on a folder, build REV from given records, read
 * back every DBVersion value in row order, and write DB.ini text. Each test slot works in a fresh
 * TempFolder: it sets up the table and DB.ini, calls ReadDataVersion, WriteDataVersion or
 * UpgradeDataVersion, then checks the result and what was stored. The upgrade tests pass one
 * callback that supplies script text by name and another that collects report messages.
 */
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/structure/DataVersion.h"
#include "testsupport/TempFolder.h"

#include <QFile>
#include <QMap>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;
using namespace twq::dbmanage::structure;

namespace {

// Returns all DBVersion values in rowid order, so a test can check that a read or write touched
// only the first record and added no others.
QList<qint64> versions(const QString &folder)
{
    Connection c;
    c.open(folder);
    QList<qint64> out;
    Statement st = c.prepare(u"SELECT DBVersion FROM REV ORDER BY rowid"_s);
    while (st.step())
        out << st.column(0).toLongLong();
    return out;
}

// Creates REV with one integer DBVersion field and inserts one record per value; an empty list
// leaves the table present but empty.
void makeRev(const QString &folder, const QList<int> &records)
{
    Connection c;
    c.open(folder);
    c.createTable(u"REV"_s, parseFieldList(u"DBVersion,INTEGER,4,0;"_s));
    for (int v : records)
        c.execute(u"INSERT INTO REV (DBVersion) VALUES (?)"_s, {v});
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // If the open fails, QVERIFY records the test failure and returns from this helper without
    // writing anything.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

}  // namespace

// The data version in the table Rev and the numbered upgrade scripts.
class TestDataVersion : public QObject
{
    Q_OBJECT

private slots:
    void readDataVersion_data()
    {
        QTest::addColumn<QString>("rev");       // "none": no table; else the records, comma separated
        QTest::addColumn<QByteArray>("dbIni");  // empty: no DB.ini
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<qint64>>("stored");
        // A REV record wins over DB.ini. An empty table is seeded from DB.ini, matching section
        // and key regardless of case and allowing spaces around '='. A missing key seeds 0. No
        // DB.ini, or no REV table, gives -1 and stores nothing.
        QTest::newRow("record present") << u"11"_s << QByteArray("[System]\nDBVersion=5\n") << 11 << QList<qint64>{11};
        QTest::newRow("first record counts") << u"12,3"_s << QByteArray() << 12 << QList<qint64>{12, 3};
        QTest::newRow("empty, seeded from DB.ini")
            << QString() << QByteArray("[system]\ndbversion = 12\n") << 12 << QList<qint64>{12};
        QTest::newRow("empty, DB.ini without the key")
            << QString() << QByteArray("[Update]\nStructure=1\n") << 0 << QList<qint64>{0};
        QTest::newRow("empty, no DB.ini") << QString() << QByteArray() << -1 << QList<qint64>{};
        QTest::newRow("no Rev table") << u"none"_s << QByteArray("[System]\nDBVersion=5\n") << -1 << QList<qint64>{};
    }
    void readDataVersion()
    {
        QFETCH(QString, rev);
        QFETCH(QByteArray, dbIni);
        QFETCH(int, expected);
        QFETCH(QList<qint64>, stored);
        twq::testsupport::TempFolder dir;
        // Opens a connection but creates no REV table.
        if (rev == u"none"_s) {
            Connection c;
            c.open(dir.path());
        } else {
            QList<int> records;
            // An empty string splits into no parts, so makeRev builds an empty REV table.
            for (const QString &v : rev.split(u',', Qt::SkipEmptyParts))
                records << v.toInt();
            makeRev(dir.path(), records);
        }
        if (!dbIni.isEmpty())
            writeText(dir.filePath(u"DB.ini"_s), dbIni);
        QCOMPARE(ReadDataVersion(dir.path()), expected);
        // The stored records are checked only when a REV table exists.
        if (rev != u"none"_s)
            QCOMPARE(versions(dir.path()), stored);
    }

    void readWithoutDatabaseCreatesNothing()
    {
        twq::testsupport::TempFolder dir;
        writeText(dir.filePath(u"DB.ini"_s), "[System]\nDBVersion=5\n");
        QCOMPARE(ReadDataVersion(dir.path()), -1);
        // Even with a DB.ini present, reading from a folder that has no database must not create
        // the database file.
        QVERIFY(!QFile::exists(dir.filePath(Connection::databaseFileName())));
    }

    void writeDataVersion()
    {
        twq::testsupport::TempFolder dir;
        makeRev(dir.path(), {});
        // In an empty REV table, the write inserts the first record.
        WriteDataVersion(dir.path(), 7);
        QCOMPARE(versions(dir.path()), QList<qint64>{7});
        {
            Connection c;
            c.open(dir.path());
            c.execute(u"INSERT INTO REV (DBVersion) VALUES (?)"_s, {99});
        }
        // With two records, only the first is replaced (7 becomes 13) and 99 stays; the read then
        // returns that first record.
        WriteDataVersion(dir.path(), 13);
        QCOMPARE(versions(dir.path()), (QList<qint64>{13, 99}));
        QCOMPARE(ReadDataVersion(dir.path()), 13);
    }

    // From 9: no script 10 (skipped); 11 makes a table that exists (ignored); 12 fails after
    // its first statement ran (reported, rolled back whole); 13 runs. Then 13 is written.
    void upgradeRunsEveryScriptAndWritesCurrentVersion()
    {
        twq::testsupport::TempFolder dir;
        makeRev(dir.path(), {9});
        {
            Connection c;
            c.open(dir.path());
            c.createTable(u"Log"_s, parseFieldList(u"Msg,CHARACTER,20,0;"_s));
            c.createTable(u"Uniq"_s, parseFieldList(u"K,INTEGER,4,0;"_s));
            // The unique index on K makes the second statement of script 12 fail after its first
            // statement has inserted '12'.
            c.createTag(u"Uniq"_s, {u"K"_s, u"K"_s, QString(), TagUnique});
            c.execute(u"INSERT INTO Uniq (K) VALUES (1)"_s);
        }
        // Scripts are requested as dbUpdate plus the version number, from one above the stored
        // version up to CurrentDataVersion. The final check shows that value to be 13, so
        // dbUpdate14 is never requested.
        const QMap<QString, QString> store{
            {u"dbUpdate11"_s, u"CREATE TABLE Log (Msg TEXT)"_s},
            {u"dbUpdate12"_s, u"INSERT INTO Log (Msg) VALUES ('12'); INSERT INTO Uniq (K) VALUES (1)"_s},
            {u"dbUpdate13"_s, u"INSERT INTO Log (Msg) VALUES ('13')"_s},
            {u"dbUpdate14"_s, u"INSERT INTO Log (Msg) VALUES ('14')"_s},
        };
        QStringList asked;
        QStringList reports;
        const bool clean = UpgradeDataVersion(
            dir.path(), 9,
            [&](const QString &name) -> std::optional<QString> {
                asked << name;
                if (store.contains(name))
                    return store.value(name);
                return std::nullopt;
            },
            [&](const QString &message) { reports << message; });
        // False means at least one script failed, even though the later scripts still ran.
        QVERIFY(!clean);
        QCOMPARE(asked, (QStringList{u"dbUpdate10"_s, u"dbUpdate11"_s, u"dbUpdate12"_s, u"dbUpdate13"_s}));
        QCOMPARE(reports.size(), 1);
        // The report names the failing script and carries the engine error text and code.
        QVERIFY2(reports.at(0).startsWith(u"dbUpdate12 failed! ADS/SQL ERROR: Error 7057"_s),
                 qPrintable(reports.at(0)));
        Connection c;
        c.open(dir.path());
        Statement st = c.prepare(u"SELECT Msg FROM Log ORDER BY rowid"_s);
        QStringList log;
        while (st.step())
            log << st.column(0).toString();
        // Only '13' is left: script 12's first insert was rolled back along with its failing
        // statement, and script 11's CREATE on the existing Log table was ignored.
        QCOMPARE(log, QStringList{u"13"_s});
        QCOMPARE(ReadDataVersion(dir.path()), CurrentDataVersion);
    }

    void upgradeLeavesCurrentAndNewerData_data()
    {
        QTest::addColumn<int>("from");
        QTest::newRow("current") << 13;
        QTest::newRow("newer release") << 14;
    }
    void upgradeLeavesCurrentAndNewerData()
    {
        QFETCH(int, from);
        twq::testsupport::TempFolder dir;
        makeRev(dir.path(), {from});
        int asked = 0;
        // When the stored version is at or above the current one, no script is requested, the
        // version stays as it is even when newer, and the call returns true.
        QVERIFY(UpgradeDataVersion(
            dir.path(), from,
            [&](const QString &) -> std::optional<QString> {
                ++asked;
                return std::nullopt;
            },
            [](const QString &) {}));
        QCOMPARE(asked, 0);
        QCOMPARE(ReadDataVersion(dir.path()), from);
    }
};

// Builds a main with no GUI application; the .moc include is needed because Q_OBJECT is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestDataVersion)
#include "test_dataversion.moc"
