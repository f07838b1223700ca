/*
 * Tests ImportEarlierVersion, which fills the tables of a current data folder from an
 * earlier-version folder by running one SQL script per table. Scripts come from a callback keyed
 * by ids such as "idPILOTS", and each script reads the earlier data through the "old" schema name.
 * Each case builds two data folders with makeDataFolder and seeds each with one pilot and one
 * rating. It then runs the import with hooks that collect status and failure lines. Finally it
 * checks the returned count, the failure text and the contents of both folders.
 */
#include "dbmanage/backup/Backup.h"
#include "dbmanage/backup/EarlierImport.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Statement.h"
#include "testsupport/DataFolders.h"
#include "testsupport/TempFolder.h"

#include <QHash>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
namespace backup = twq::dbmanage::backup;

namespace {

// Opens a fresh connection for each call and returns column 0 of every result row as text, in
// result order.
QStringList column(const QString &folder, const QString &sql)
{
    twq::dbmanage::Connection c;
    c.open(folder);
    twq::dbmanage::Statement st = c.prepare(sql);
    QStringList values;
    while (st.step())
        values << st.column(0).toString();
    return values;
}

// Runs one statement on a connection of its own, which is closed again when the function returns.
void run(const QString &folder, const QString &sql)
{
    twq::dbmanage::Connection c;
    c.open(folder);
    c.execute(sql);
}

}  // namespace

// "Import from Tarnwick v3.x": each table is replaced in one transaction.
class TestEarlierImport : public QObject
{
    Q_OBJECT

private slots:
    void tables_data()
    {
        QTest::addColumn<QString>("ratingsScript");  // the "idRATINGS" script; empty: none
        QTest::addColumn<QStringList>("ratings");    // Ratings afterwards
        QTest::addColumn<int>("failures");           // reported
        QTest::addColumn<int>("imported");
        // Both scripts succeed, so the count is 2 (PILOTS and RATINGS). Ratings then holds only
        // OLD-R, so the existing NEW-R was removed before the script filled the table.
        QTest::newRow("imported") << u"INSERT INTO Ratings (Rating_No, Pilot_No) SELECT Rating_No, Pilot_No FROM "
                                     "old.Ratings"_s
                                  << QStringList{u"OLD-R"_s} << 0 << 2;
        // The DELETE before the failing statement is rolled back with it.
        QTest::newRow("failing script keeps the table")
            << u"INSERT INTO Ratings (Rating_No, No_Such_Field) SELECT Rating_No, 1 FROM old.Ratings"_s
            << QStringList{u"NEW-R"_s} << 1 << 1;
        // UNION ALL yields two 'DUP' rows, so the second collides with the first. The whole
        // Ratings step is undone, NEW-R survives, one failure is reported and only PILOTS counts.
        QTest::newRow("duplicate keys keep the table")
            << u"INSERT INTO Ratings (Rating_No) SELECT 'DUP' FROM old.Ratings UNION ALL SELECT 'DUP'"_s
            << QStringList{u"NEW-R"_s} << 1 << 1;
        // A source table absent from the earlier folder produces no failure line, yet Ratings is
        // neither replaced nor counted.
        QTest::newRow("earlier version lacks the table")
            << u"INSERT INTO Ratings (Rating_No) SELECT Rating_No FROM old.No_Such_Table"_s << QStringList{u"NEW-R"_s}
            << 0 << 1;
        // Without an "idRATINGS" entry the callback returns nullopt, so Ratings is skipped and
        // keeps NEW-R.
        QTest::newRow("no script") << QString() << QStringList{u"NEW-R"_s} << 0 << 1;
    }
    void tables()
    {
        QFETCH(QString, ratingsScript);
        QFETCH(QStringList, ratings);
        QFETCH(int, failures);
        QFETCH(int, imported);
        // The two folders sit side by side under one temporary folder. Each gets a fresh schema
        // and then one pilot and one rating, so a replaced table shows only the earlier row.
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"data/"_s);
        const QString earlier = tmp.filePath(u"v3/"_s);
        QVERIFY(twq::testsupport::makeDataFolder(data));
        QVERIFY(twq::testsupport::makeDataFolder(earlier));
        run(data, u"INSERT INTO Pilots (Pilot_No, Pilot_ID) VALUES ('NEW-P', 'N')"_s);
        run(data, u"INSERT INTO Ratings (Rating_No, Pilot_No) VALUES ('NEW-R', 'NEW-P')"_s);
        run(earlier, u"INSERT INTO Pilots (Pilot_No, Pilot_ID) VALUES ('OLD-P', 'O')"_s);
        run(earlier, u"INSERT INTO Ratings (Rating_No, Pilot_No) VALUES ('OLD-R', 'OLD-P')"_s);

        // The Pilots script is present in every case, which is why PILOTS always appears in the
        // status lines and the count is at least 1.
        QHash<QString, QString> scripts{
            {u"idPILOTS"_s, u"INSERT INTO Pilots (Pilot_No, Pilot_ID) SELECT Pilot_No, Pilot_ID FROM old.Pilots"_s}};
        if (!ratingsScript.isEmpty())
            scripts.insert(u"idRATINGS"_s, ratingsScript);
        QStringList reported;
        QStringList status;
        backup::EarlierImportHooks hooks;
        hooks.status = [&](const QString &line) { status << line; };
        hooks.failure = [&](const QString &line) { reported << line; };
        // The callback returns nullopt for any id without a script, so the import never runs an
        // empty text.
        const int count = backup::ImportEarlierVersion(
            data, earlier,
            [&](const QString &id) -> std::optional<QString> {
                return scripts.contains(id) ? std::optional<QString>(scripts.value(id)) : std::nullopt;
            },
            hooks);
        QCOMPARE(count, imported);
        QCOMPARE(reported.size(), failures);
        // A failure line starts with the script id and then carries the engine's error message.
        if (failures)
            QVERIFY2(reported.first().startsWith(u"idRATINGS failed! ADS/SQL ERROR: "_s), qPrintable(reported.first()));
        QVERIFY(status.contains(u"...Importing PILOTS records"_s));
        // NEW-P is gone from the current folder, so Pilots was replaced rather than merged.
        QCOMPARE(column(data, u"SELECT Pilot_No FROM Pilots"_s), QStringList{u"OLD-P"_s});
        QCOMPARE(column(data, u"SELECT Rating_No FROM Ratings"_s), ratings);
        // The earlier data is only read.
        QCOMPARE(column(earlier, u"SELECT Pilot_No FROM Pilots"_s), QStringList{u"OLD-P"_s});
    }

    // The earlier folder is read as untrusted: a database that could act is refused before any
    // table is touched.
    void untrustedEarlierData()
    {
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"data/"_s);
        const QString earlier = tmp.filePath(u"v3/"_s);
        QVERIFY(twq::testsupport::makeDataFolder(data));
        QVERIFY(twq::testsupport::makeDataFolder(earlier));
        run(data, u"INSERT INTO Pilots (Pilot_No, Pilot_ID) VALUES ('NEW-P', 'N')"_s);
        // Even a trigger that does nothing must make the import refuse the earlier folder.
        run(earlier, u"CREATE TRIGGER t AFTER DELETE ON Pilots BEGIN SELECT 1; END"_s);
        try {
            // The callback offers a script for every id, so only the check of the earlier folder
            // can stop this import. Hooks are left empty.
            backup::ImportEarlierVersion(data, earlier,
                                         [](const QString &) { return std::optional<QString>(u"SELECT 1"_s); }, {});
            QFAIL("imported");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.message().contains(u"triggers or views"_s), qPrintable(e.message()));
        }
        // NEW-P is still present, which shows that the refusal came before any table was emptied.
        QCOMPARE(column(data, u"SELECT Pilot_No FROM Pilots"_s), QStringList{u"NEW-P"_s});
    }
};

QTEST_GUILESS_MAIN(TestEarlierImport)
#include "test_earlierimport.moc"
