#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Statement.h"
#include "dbmanage/structure/StructureFile.h"
#include "dbmanage/structure/VerifyDatabase.h"
#include "testsupport/TempFolder.h"

#include <QtTest>

using namespace twq::dbmanage;
using namespace twq::dbmanage::structure;

// The structure file that ships with the programs builds a whole data folder, and a second
// look finds every table as declared.
class TestShippedStructure : public QObject
{
    Q_OBJECT

private slots:
    void buildsADataFolder()
    {
        const QString file = twq::testsupport::binDir() + QStringLiteral("/tarnwickq.ads");
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        const StructureFile structure = StructureFile::read(file);
        QVERIFY(!structure.tables.isEmpty());

        twq::testsupport::TempFolder dir;
        QStringList lines;
        VerifyHooks hooks;
        hooks.status = [&](const QString &line) { lines << line; };
        {
            QVERIFY(VerifyDatabase(dir.path(), file, VerifyMode::Update, hooks));
        }
        Connection c;
        c.open(dir.path());
        for (const TableBlock &block : structure.tables) {
            QVERIFY2(c.tableExists(block.tableName()), qPrintable(block.fileName));
            QCOMPARE(formatFieldList(c.fieldDefs(block.tableName())), block.expectedFieldList());
            QCOMPARE(c.tags(block.tableName()).size(), block.tagEntries.size());
        }
        c.close();

        lines.clear();
        {
            QVERIFY(VerifyDatabase(dir.path(), file, VerifyMode::CheckOnly, hooks));
        }
        for (const QString &line : std::as_const(lines))
            QVERIFY2(line.startsWith(QLatin1String("Verifying ")), qPrintable(line));
        QCOMPARE(lines.size(), structure.tables.size());
    }

    // An archive table receives its working table's rows column for column and gives them back
    // the same way; a field or tag that one of the two lacks, or declares differently, breaks
    // archiving or restoring only once a user does it.
    void archiveTwinMatchesItsWorkingTable_data()
    {
        QTest::addColumn<QString>("working");
        for (const char *name : {"FltLeg", "Passenger", "Fltsqk", "PilotLog", "ShiftLog", "SCHEDULE", "DUTYSCHEDULE",
                                 "Ratings", "ChkRides", "PDLog", "AcftLog", "ACFTMAINT", "Squawk", "DMICO", "ACFTCOMP",
                                 "ACFTCRPT", "WorkCard", "WCPartChange"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void archiveTwinMatchesItsWorkingTable()
    {
        QFETCH(QString, working);
        const StructureFile structure
            = StructureFile::read(twq::testsupport::binDir() + QStringLiteral("/tarnwickq.ads"));
        const auto find = [&](const QString &table) -> const TableBlock * {
            for (const TableBlock &block : structure.tables) {
                if (block.tableName().compare(table, Qt::CaseInsensitive) == 0)
                    return &block;
            }
            return nullptr;
        };
        const TableBlock *live = find(working);
        const TableBlock *twin = find(QStringLiteral("Arc") + working);
        QVERIFY2(live, qPrintable(working));
        QVERIFY2(twin, qPrintable(QStringLiteral("Arc") + working));
        QCOMPARE(twin->expectedFieldList(), live->expectedFieldList());
        QCOMPARE(twin->tagEntries, live->tagEntries);
        QCOMPARE(twin->password, live->password);
    }

    // Every table whose name starts with "Arc" is the twin of a declared working table, so a
    // twin whose working table was renamed or dropped is not left behind unchecked.
    void everyArchiveTableHasAWorkingTable()
    {
        const StructureFile structure
            = StructureFile::read(twq::testsupport::binDir() + QStringLiteral("/tarnwickq.ads"));
        QStringList names;
        for (const TableBlock &block : structure.tables)
            names << block.tableName().toUpper();
        for (const QString &name : std::as_const(names)) {
            if (name.startsWith(QLatin1String("ARC")))
                QVERIFY2(names.contains(name.mid(3)), qPrintable(name));
        }
    }

    // Folders archived with an earlier release hold archive tables the archive script made as
    // copies of the working table's columns, without the declared types or tags. The next
    // update rebuilds them as declared and keeps their rows.
    void adHocArchiveTableIsRebuiltAsDeclared()
    {
        const QString file = twq::testsupport::binDir() + QStringLiteral("/tarnwickq.ads");
        const StructureFile structure = StructureFile::read(file);
        const TableBlock *twin = nullptr;
        for (const TableBlock &block : structure.tables) {
            if (block.tableName().compare(QStringLiteral("ArcPilotLog"), Qt::CaseInsensitive) == 0)
                twin = &block;
        }
        QVERIFY(twin);

        twq::testsupport::TempFolder dir;
        QVERIFY(VerifyDatabase(dir.path(), file, VerifyMode::Update, {}));
        {
            Connection c;
            c.open(dir.path());
            c.execute(QStringLiteral("DROP TABLE ArcPilotLog"));
            c.execute(QStringLiteral("CREATE TABLE ArcPilotLog AS SELECT * FROM PilotLog WHERE 0"));
            c.execute(QStringLiteral("INSERT INTO PilotLog (Entry_No, Pilot_No, Block_Time, Notes, Seat) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {QStringLiteral("E1"), QStringLiteral("P1"), 1.5, QStringLiteral("night freight"),
                       QStringLiteral("C")});
            c.execute(QStringLiteral("INSERT INTO ArcPilotLog SELECT * FROM PilotLog"));
            c.execute(QStringLiteral("DELETE FROM PilotLog"));
            QVERIFY(formatFieldList(c.fieldDefs(QStringLiteral("ArcPilotLog"))) != twin->expectedFieldList());
        }

        QVERIFY(VerifyDatabase(dir.path(), file, VerifyMode::Update, {}));
        Connection c;
        c.open(dir.path());
        QCOMPARE(formatFieldList(c.fieldDefs(QStringLiteral("ArcPilotLog"))), twin->expectedFieldList());
        QCOMPARE(c.tags(QStringLiteral("ArcPilotLog")).size(), twin->tagEntries.size());
        Statement st = c.prepare(QStringLiteral("SELECT Entry_No, Pilot_No, Block_Time, Notes, Seat FROM ArcPilotLog"));
        QVERIFY(st.step());
        QCOMPARE(st.column(0).toString(), QStringLiteral("E1"));
        QCOMPARE(st.column(1).toString(), QStringLiteral("P1"));
        QCOMPARE(st.column(2).toDouble(), 1.5);
        QCOMPARE(st.column(3).toString(), QStringLiteral("night freight"));
        QCOMPARE(st.column(4).toString(), QStringLiteral("C"));
        QVERIFY(!st.step());
    }
};

QTEST_GUILESS_MAIN(TestShippedStructure)
#include "test_shippedstructure.moc"
