#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/StructureFile.h"
#include "dbmanage/structure/VerifyDatabase.h"
#include "testsupport/TempFolder.h"

#include <QFile>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace twq::db;
using namespace twq::db::structure;

namespace {

// Three tables; the pilots table, in the middle, is the one the tests change. It has a
// password, a unique tag and a tag with a condition; the aircraft table a compound
// descending tag.
const QString kStructure = uR"(REVDATE 45500
ALIAS TARNWICKQ|Tarnwick QRV|A
TABLE_BEGIN
TABLE Aircraft.ADT
FIELD Tail_No|CHARACTER|10|0;
FIELD Model|CHARACTER|20|0;
FIELD In_Service|DATE|4|0;
FIELD_END
INDEX TAIL_NO|Tail_No||[UNIQUE]
INDEX BY_SERVICE|In_Service;Tail_No||[COMPOUND,DESCENDING]
INDEX_END
TABLE_END
TABLE_BEGIN
TABLE Pilots.ADT|s3cret
FIELD Pilot_No|CHARACTER|15|0;
FIELD Name|CHARACTER|30|0;
FIELD Hours|NUMERIC|10|2;
FIELD Hired|DATE|4|0;
FIELD_END
INDEX PILOT_NO|Pilot_No||[UNIQUE]
INDEX NAME|UPPER(Name)|Hours>0|[]
INDEX_END
TABLE_END
TABLE_BEGIN
TABLE Rev.ADT
FIELD DBVersion|INTEGER|4|0;
FIELD_END
INDEX_END
TABLE_END
)"_s;

const QStringList kPilotsTags{u"PILOT_NO|Pilot_No||[UNIQUE]"_s, u"NAME|UPPER(Name)|Hours>0|[]"_s};
const QString kPilotsFields = u"Pilot_No,CHARACTER,15,0;Name,CHARACTER,30,0;Hours,NUMERIC,10,2;Hired,DATE,4,0;"_s;

QString replaced(const QString &text, const QString &from, const QString &to)
{
    Q_ASSERT(text.contains(from));
    QString out = text;
    return out.replace(from, to);
}

QStringList verifying(const QStringList &fileNames)
{
    QStringList lines;
    for (const QString &name : fileNames)
        lines << u"Verifying "_s + name + u"..."_s;
    return lines;
}

// A data folder (not yet made) beside the structure files of one test, and the status lines
// of each run.
struct Scene
{
    twq::test::TempFolder dir;
    QString data = dir.filePath(u"data/"_s);
    QStringList lines;

    QString structure(const QString &text, const QString &name = u"tarnwickq.ads"_s)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
        return path;
    }

    bool run(const QString &text, bool updateMode)
    {
        lines.clear();
        return VerifyDatabase(data, structure(text), updateMode ? VerifyMode::Update : VerifyMode::CheckOnly,
                              [this](const QString &line) { lines << line; });
    }
};

qint64 schemaVersion(const QString &folder)
{
    Connection c;
    c.open(folder);
    Statement st = c.prepare(u"PRAGMA schema_version"_s);
    return st.step() ? st.column(0).toLongLong() : -1;
}

QStringList formattedTags(const Connection &c, const QString &table)
{
    QStringList out;
    for (const IndexTag &t : c.tags(table))
        out << formatTag(t);
    return out;
}

// Every pilot record as text, in key order, for the fields all test structures share.
QStringList pilotRecords(const Connection &c, const QString &table = u"PILOTS"_s)
{
    QStringList rows;
    Statement st = c.prepare(u"SELECT Pilot_No, Name, Hours FROM %1 ORDER BY Pilot_No"_s.arg(quoteIdentifier(table)));
    while (st.step())
        rows << st.column(0).toString() + u'|' + st.column(1).toString() + u'|' + QString::number(st.column(2).toDouble());
    return rows;
}

void addPilots(const QString &folder, int count, bool duplicateNames = false)
{
    Connection c;
    c.open(folder);
    UnitOfWork uow(c);
    for (int i = 0; i < count; ++i) {
        c.execute(u"INSERT INTO PILOTS (Pilot_No, Name, Hours) VALUES (?, ?, ?)"_s,
                  {u"P%1"_s.arg(i, 4, 10, QLatin1Char('0')), duplicateNames ? u"Same Name"_s : u"Pilot %1"_s.arg(i),
                   i * 1.25});
    }
    uow.commit();
}

QStringList backupTables(const QString &data)
{
    if (!QFile::exists(backupFolderOf(data) + Connection::databaseFileName()))
        return {};
    Connection c;
    c.open(backupFolderOf(data));
    return c.tableNames();
}

} // namespace

// The structure check at connect and the "Check Files" repair, on real data folders.
class TestVerify : public QObject
{
    Q_OBJECT

private slots:
    void newFolderGetsEveryTableAndSecondRunChangesNothing()
    {
        Scene s;
        QVERIFY(s.run(kStructure, true));
        QStringList expected;
        for (const QString &name : {u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s, u"REV.ADT"_s})
            expected << u"Verifying "_s + name + u"..."_s << u"--table not found"_s << u"...creating table"_s
                     << u"...creating index tags"_s;
        QCOMPARE(s.lines, expected);
        {
            Connection c;
            c.open(s.data);
            QCOMPARE(c.tableNames(), (QStringList{u"AIRCRAFT"_s, u"PILOTS"_s, u"REV"_s}));
            QCOMPARE(formatFieldList(c.fieldDefs(u"AIRCRAFT"_s)),
                     u"Tail_No,CHARACTER,10,0;Model,CHARACTER,20,0;In_Service,DATE,4,0;"_s);
            QCOMPARE(formattedTags(c, u"AIRCRAFT"_s),
                     (QStringList{u"TAIL_NO|Tail_No||[UNIQUE]"_s, u"BY_SERVICE|In_Service;Tail_No||[COMPOUND,DESCENDING]"_s}));
            QCOMPARE(formatFieldList(c.fieldDefs(u"PILOTS"_s)), kPilotsFields);
            QCOMPARE(formattedTags(c, u"PILOTS"_s), kPilotsTags);
            QCOMPARE(formatFieldList(c.fieldDefs(u"REV"_s)), u"DBVersion,INTEGER,4,0;"_s);
            QVERIFY(c.tags(u"REV"_s).isEmpty());
            QVERIFY(c.isTableEncrypted(u"PILOTS"_s));
            QVERIFY(!c.isTableEncrypted(u"AIRCRAFT"_s));
        }
        QVERIFY(QFileInfo(backupFolderOf(s.data)).isDir());

        const qint64 before = schemaVersion(s.data);
        QVERIFY(s.run(kStructure, true));
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s, u"REV.ADT"_s}));
        QCOMPARE(schemaVersion(s.data), before);
        QVERIFY(backupTables(s.data).isEmpty());
        QVERIFY(s.run(kStructure, false));
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s, u"REV.ADT"_s}));
    }

    void missingTableInCheckOnlyMode()
    {
        Scene s;
        QVERIFY(!s.run(kStructure, false));
        QCOMPARE(s.lines, (QStringList{u"Verifying AIRCRAFT.ADT..."_s, u"--table not found"_s}));
        Connection c;
        c.open(s.data);
        QVERIFY(c.tableNames().isEmpty());
    }

    // A pilots table made from an older structure, 300 records in it. Check-only mode fails at
    // it and changes nothing; update mode brings it up to date with every record kept and the
    // old table in the backup folder.
    void repairsTableKeepingRecords_data()
    {
        QTest::addColumn<QString>("oldStructure");
        QTest::addColumn<bool>("fieldsDiffer");  // else only the tags differ
        const QString hours = u"FIELD Hours|NUMERIC|10|2;\n"_s;
        const QString name = u"FIELD Name|CHARACTER|30|0;\n"_s;
        QTest::newRow("lacks a field") << replaced(kStructure, u"FIELD Hired|DATE|4|0;\n"_s, QString()) << true;
        QTest::newRow("has an extra field")
            << replaced(kStructure, hours, hours + u"FIELD Base|CHARACTER|4|0;\n"_s) << true;
        QTest::newRow("shorter name") << replaced(kStructure, name, u"FIELD Name|CHARACTER|20|0;\n"_s) << true;
        QTest::newRow("other decimals") << replaced(kStructure, hours, u"FIELD Hours|NUMERIC|10|1;\n"_s) << true;
        QTest::newRow("other field order") << replaced(kStructure, name + hours, hours + name) << true;
        QTest::newRow("name case") << replaced(kStructure, name, u"FIELD NAME|CHARACTER|30|0;\n"_s) << true;
        QTest::newRow("tag without condition")
            << replaced(kStructure, u"INDEX NAME|UPPER(Name)|Hours>0|[]"_s, u"INDEX NAME|UPPER(Name)||[]"_s) << false;
        QTest::newRow("tag lost its option")
            << replaced(kStructure, u"INDEX PILOT_NO|Pilot_No||[UNIQUE]"_s, u"INDEX PILOT_NO|Pilot_No||[]"_s) << false;
        QTest::newRow("one tag missing")
            << replaced(kStructure, u"INDEX NAME|UPPER(Name)|Hours>0|[]\n"_s, QString()) << false;
    }
    void repairsTableKeepingRecords()
    {
        QFETCH(QString, oldStructure);
        QFETCH(bool, fieldsDiffer);
        Scene s;
        QVERIFY(s.run(oldStructure, true));
        addPilots(s.data, 300);
        QString oldFields;
        QStringList oldTags;
        QStringList records;
        {
            Connection c;
            c.open(s.data);
            oldFields = formatFieldList(c.fieldDefs(u"PILOTS"_s));
            oldTags = formattedTags(c, u"PILOTS"_s);
            records = pilotRecords(c);
        }
        QCOMPARE(records.size(), 300);

        const qint64 before = schemaVersion(s.data);
        QVERIFY(!s.run(kStructure, false));
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s}));
        QCOMPARE(schemaVersion(s.data), before);
        QVERIFY(backupTables(s.data).isEmpty());

        QVERIFY(s.run(kStructure, true));
        QStringList expected = verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s});
        if (fieldsDiffer)
            expected << u"--table structure needs updating"_s << u"...backing up files"_s << u"...updating table structure"_s
                     << u"...updating index tags"_s << u"...copying data from backup"_s;
        else
            expected << u"--index tags need updating"_s << u"...updating index tags"_s;
        expected << verifying({u"REV.ADT"_s});
        QCOMPARE(s.lines, expected);
        {
            Connection c;
            c.open(s.data);
            QCOMPARE(formatFieldList(c.fieldDefs(u"PILOTS"_s)), kPilotsFields);
            QCOMPARE(formattedTags(c, u"PILOTS"_s), kPilotsTags);
            QCOMPARE(pilotRecords(c), records);
            QVERIFY(c.isTableEncrypted(u"PILOTS"_s));
            QCOMPARE(c.tableNames(), (QStringList{u"AIRCRAFT"_s, u"PILOTS"_s, u"REV"_s}));
        }
        {
            Connection backup;
            backup.open(backupFolderOf(s.data));
            QCOMPARE(backup.tableNames(), QStringList{u"PILOTS"_s});
            QCOMPARE(formatFieldList(backup.fieldDefs(u"PILOTS"_s)), oldFields);
            QCOMPARE(formattedTags(backup, u"PILOTS"_s), oldTags);
            QCOMPARE(pilotRecords(backup), records);
        }
        QVERIFY(s.run(kStructure, false));
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s, u"REV.ADT"_s}));
    }

    void invalidStructureFileTouchesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no ALIAS") << replaced(kStructure, u"ALIAS TARNWICKQ|Tarnwick QRV|A\n"_s, QString());
        QTest::newRow("cut before TABLE") << kStructure.left(kStructure.indexOf(u"TABLE Pilots"_s));
        QTest::newRow("cut in the fields") << kStructure.left(kStructure.indexOf(u"FIELD Hours"_s));
        QTest::newRow("cut in the tags") << kStructure.left(kStructure.indexOf(u"INDEX NAME"_s));
        QTest::newRow("FIELD_END missing")
            << replaced(kStructure, u"FIELD DBVersion|INTEGER|4|0;\nFIELD_END\n"_s, u"FIELD DBVersion|INTEGER|4|0;\n"_s);
    }
    void invalidStructureFileTouchesNothing()
    {
        QFETCH(QString, text);
        for (const bool updateMode : {true, false}) {
            Scene s;
            try {
                s.run(text, updateMode);
                QFAIL("no error");
            } catch (const StructureError &e) {
                QCOMPARE(e.message(), u"Invalid Structure File"_s);
            }
            QVERIFY(s.lines.isEmpty());
            QVERIFY(!QFile::exists(s.data + Connection::databaseFileName()));
        }
    }

    // The entry without ";" never equals the actual list: every update run rebuilds the table,
    // and the records survive each time; the backup holds the latest copy only.
    void fieldWithoutSemicolonIsRebuiltEveryRun()
    {
        const QString text = replaced(kStructure, u"FIELD Hired|DATE|4|0;"_s, u"FIELD Hired|DATE|4|0"_s);
        Scene s;
        QVERIFY(s.run(text, true));
        addPilots(s.data, 120);
        QStringList records;
        {
            Connection c;
            c.open(s.data);
            records = pilotRecords(c);
            QCOMPARE(formatFieldList(c.fieldDefs(u"PILOTS"_s)), kPilotsFields);
        }
        for (int run = 0; run < 2; ++run) {
            QVERIFY(s.run(text, true));
            QVERIFY(s.lines.contains(u"--table structure needs updating"_s));
            QVERIFY(s.lines.contains(u"...copying data from backup"_s));
            Connection c;
            c.open(s.data);
            QCOMPARE(pilotRecords(c), records);
            Connection backup;
            backup.open(backupFolderOf(s.data));
            QCOMPARE(pilotRecords(backup), records);
        }
        QVERIFY(!s.run(text, false));
    }

    // A tag the file does not list makes the counts differ on every run: the listed tags are
    // made again, the extra one stays, and check-only mode fails.
    void extraTagFailsEveryRunButStays()
    {
        Scene s;
        QVERIFY(s.run(kStructure, true));
        addPilots(s.data, 10);
        {
            Connection c;
            c.open(s.data);
            c.createTag(u"PILOTS"_s, {u"EXTRA"_s, u"Hours"_s, QString(), 0});
        }
        for (int run = 0; run < 2; ++run) {
            QVERIFY(s.run(kStructure, true));
            QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s})
                                  << u"--index tags need updating"_s << u"...updating index tags"_s
                                  << verifying({u"REV.ADT"_s}));
            Connection c;
            c.open(s.data);
            QStringList tags = formattedTags(c, u"PILOTS"_s);
            tags.sort();
            QCOMPARE(tags, (QStringList{u"EXTRA|Hours||[]"_s, u"NAME|UPPER(Name)|Hours>0|[]"_s, u"PILOT_NO|Pilot_No||[UNIQUE]"_s}));
            QCOMPARE(pilotRecords(c).size(), 10);
        }
        QVERIFY(!s.run(kStructure, false));
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s}));
    }

    // The new structure cannot take the records (a unique tag over duplicate names): the error
    // reaches the caller and the table is exactly as it was, records and all.
    void failedRebuildLosesNothing()
    {
        Scene s;
        QVERIFY(s.run(kStructure, true));
        addPilots(s.data, 200, true);
        QStringList records;
        {
            Connection c;
            c.open(s.data);
            records = pilotRecords(c);
        }
        const QString stricter = replaced(replaced(kStructure, u"INDEX NAME|UPPER(Name)|Hours>0|[]"_s, u"INDEX NAME|Name||[UNIQUE]"_s),
                                          u"FIELD Hired|DATE|4|0;"_s, u"FIELD Hired|DATE|4|0;\nFIELD Base|CHARACTER|4|0;"_s);
        try {
            s.run(stricter, true);
            QFAIL("no error");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::UniqueKey);
        }
        Connection c;
        c.open(s.data);
        QCOMPARE(c.tableNames(), (QStringList{u"AIRCRAFT"_s, u"PILOTS"_s, u"REV"_s}));
        QCOMPARE(formatFieldList(c.fieldDefs(u"PILOTS"_s)), kPilotsFields);
        QCOMPARE(formattedTags(c, u"PILOTS"_s), kPilotsTags);
        QCOMPARE(pilotRecords(c), records);
        QVERIFY(c.isTableEncrypted(u"PILOTS"_s));
        Connection backup;
        backup.open(backupFolderOf(s.data));
        QCOMPARE(pilotRecords(backup), records);
    }

    // Update mode opens each table exclusively: a table another user has open stops the run
    // with the engine's error. Check-only mode opens shared and passes.
    void tableOpenElsewhere()
    {
        Scene s;
        QVERIFY(s.run(kStructure, true));
        addPilots(s.data, 5);
        Connection other;
        other.open(s.data);
        Table pilots(&other, u"PILOTS"_s);
        pilots.open();
        const QString changed = replaced(kStructure, u"FIELD Name|CHARACTER|30|0;"_s, u"FIELD Name|CHARACTER|40|0;"_s);
        try {
            s.run(changed, true);
            QFAIL("no error");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::TableInUse);
        }
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s}));
        QCOMPARE(formatFieldList(other.fieldDefs(u"PILOTS"_s)), kPilotsFields);
        QVERIFY(s.run(kStructure, false));

        // Once it is closed the same run goes through.
        pilots.close();
        QVERIFY(s.run(changed, true));
        QCOMPARE(pilotRecords(other).size(), 5);
    }

    void unreachableFolderReportsAndFails()
    {
        Scene s;
        QFile blocker(s.dir.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        s.lines.clear();
        QVERIFY(!VerifyDatabase(s.dir.filePath(u"file/data/"_s), s.structure(kStructure), VerifyMode::Update,
                                [&s](const QString &line) { s.lines << line; }));
        QCOMPARE(s.lines, QStringList{u"ERROR - Unable to connect to database!"_s});
    }

    void emptyTableNameFailsThere()
    {
        Scene s;
        const QString text = replaced(kStructure, u"TABLE Pilots.ADT|s3cret"_s, u"TABLE |s3cret"_s);
        QVERIFY(!s.run(text, true));
        QCOMPARE(s.lines, (QStringList{u"Verifying AIRCRAFT.ADT..."_s, u"--table not found"_s, u"...creating table"_s,
                                       u"...creating index tags"_s}));
    }
};

QTEST_GUILESS_MAIN(TestVerify)
#include "test_verify.moc"
