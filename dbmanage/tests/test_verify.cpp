/*
 * Runs VerifyDatabase against real data folders in check-only and update mode and checks its
 * status lines, the tables it leaves and its backup folder. Scene ties a temporary folder, its
 * not-yet-made data folder and the status lines together: run() writes the structure text to a
 * file and starts one run. Most tests first build PILOTS from kStructure or from a variant made
 * with replaced(), fill it with addPilots, then run again with another text. The other helpers
 * read back the schema version, the tags, the pilot records and the backup folder's tables, to
 * prove what changed and what did not.
 */
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/StructureFile.h"
#include "dbmanage/structure/VerifyDatabase.h"
#include "testsupport/OtherUser.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;
using namespace twq::dbmanage::structure;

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

// PILOTS as kStructure declares it, in the text form that formatTag and formatFieldList produce;
// in the field list the '|' of the FIELD lines becomes ','.
const QStringList kPilotsTags{u"PILOT_NO|Pilot_No||[UNIQUE]"_s, u"NAME|UPPER(Name)|Hours>0|[]"_s};
const QString kPilotsFields = u"Pilot_No,CHARACTER,15,0;Name,CHARACTER,30,0;Hours,NUMERIC,10,2;Hired,DATE,4,0;"_s;

// The assert stops a variant whose search text is not in the structure from quietly giving back
// the unchanged text and turning a test into a no-op; it fires only in builds where Q_ASSERT is
// active.
QString replaced(const QString &text, const QString &from, const QString &to)
{
    Q_ASSERT(text.contains(from));
    QString out = text;
    return out.replace(from, to);
}

// The status line each table gets before any finding; a table that needs nothing adds only this
// line.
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
    twq::testsupport::TempFolder dir;
    QString data = dir.filePath(u"data/"_s);
    QStringList lines;

    // Rewrites the named file on every call. The path is returned even when the open fails, in
    // which case the file keeps its earlier text.
    QString structure(const QString &text, const QString &name = u"tarnwickq.ads"_s)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
        return path;
    }

    VerifyHooks hooks;  // consent and free-space measure of the runs

    // The lines are cleared so each list holds exactly one run. The status hook is set on a copy,
    // so the consentToLoss and freeSpace hooks a test put into `hooks` reach the run unchanged.
    bool run(const QString &text, bool updateMode)
    {
        lines.clear();
        VerifyHooks withLines = hooks;
        withLines.status = [this](const QString &line) { lines << line; };
        return VerifyDatabase(data, structure(text), updateMode ? VerifyMode::Update : VerifyMode::CheckOnly,
                              withLines);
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
    // Ordered by key so a rebuilt table and its backup compare equal whatever their physical
    // order. Hours goes through QString::number, so 1.25 reads as "1.25" on both sides.
    Statement st = c.prepare(u"SELECT Pilot_No, Name, Hours FROM %1 ORDER BY Pilot_No"_s.arg(quoteIdentifier(table)));
    while (st.step())
        rows << st.column(0).toString() + u'|' + st.column(1).toString() + u'|'
                    + QString::number(st.column(2).toDouble());
    return rows;
}

// Numbers are zero-padded to four digits (P0000, P0001, …), so key order equals insert order.
// Hours is i × 1.25. With duplicateNames every row gets the same Name, which a unique tag on Name
// cannot take. All inserts commit as one unit of work.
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

// The backup folder holds no database file until a run backs a table up; that case returns an
// empty list without opening a connection there.
QStringList backupTables(const QString &data)
{
    if (!QFile::exists(backupFolderOf(data) + Connection::databaseFileName()))
        return {};
    Connection c;
    c.open(backupFolderOf(data));
    return c.tableNames();
}

}  // namespace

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
        // A folder that does not exist yet is created, and each table gets the same four lines in
        // file order.
        QCOMPARE(s.lines, expected);
        {
            Connection c;
            c.open(s.data);
            QCOMPARE(c.tableNames(), (QStringList{u"AIRCRAFT"_s, u"PILOTS"_s, u"REV"_s}));
            QCOMPARE(formatFieldList(c.fieldDefs(u"AIRCRAFT"_s)),
                     u"Tail_No,CHARACTER,10,0;Model,CHARACTER,20,0;In_Service,DATE,4,0;"_s);
            QCOMPARE(formattedTags(c, u"AIRCRAFT"_s),
                     (QStringList{u"TAIL_NO|Tail_No||[UNIQUE]"_s,
                                  u"BY_SERVICE|In_Service;Tail_No||[COMPOUND,DESCENDING]"_s}));
            QCOMPARE(formatFieldList(c.fieldDefs(u"PILOTS"_s)), kPilotsFields);
            QCOMPARE(formattedTags(c, u"PILOTS"_s), kPilotsTags);
            QCOMPARE(formatFieldList(c.fieldDefs(u"REV"_s)), u"DBVersion,INTEGER,4,0;"_s);
            QVERIFY(c.tags(u"REV"_s).isEmpty());
            QVERIFY(c.isTableEncrypted(u"PILOTS"_s));
            QVERIFY(!c.isTableEncrypted(u"AIRCRAFT"_s));
        }
        // The backup folder exists after the first update even though nothing was backed up, as
        // the empty list after the second run shows.
        QVERIFY(QFileInfo(backupFolderOf(s.data)).isDir());

        const qint64 before = schemaVersion(s.data);
        QVERIFY(s.run(kStructure, true));
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s, u"REV.ADT"_s}));
        // The second update reports only the Verifying lines and leaves the schema version as it
        // was.
        QCOMPARE(schemaVersion(s.data), before);
        QVERIFY(backupTables(s.data).isEmpty());
        QVERIFY(s.run(kStructure, false));
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s, u"REV.ADT"_s}));
    }

    void missingTableInCheckOnlyMode()
    {
        Scene s;
        // Check-only mode stops at the first missing table, so only AIRCRAFT is reported, and it
        // creates no table.
        QVERIFY(!s.run(kStructure, false));
        QCOMPARE(s.lines, (QStringList{u"Verifying AIRCRAFT.ADT..."_s, u"--table not found"_s}));
        Connection c;
        c.open(s.data);
        QVERIFY(c.tableNames().isEmpty());
    }

    // A pilots table made from an older structure, 300 records in it. Check-only mode fails at
    // it and changes nothing; update mode brings it up to date with every record kept and the
    // old table in the backup folder.
    // A rebuild whose field changes length or type converts each value by type. What it would
    // cut or change is counted first and needs consent; what cannot be converted at all (a
    // time of day has no date) refuses the rebuild. Refused, nothing is changed.
    void rebuildConvertsOrRefuses_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("outcome");  // kept, cut, changed, refused
        QTest::addColumn<QString>("after");    // the stored value afterwards, as text
        // Worked outcomes: TIMESTAMP 45000.5 keeps half a day, 12 × 3600000 = 43200000 ms; 3723000
        // ms is 1 h 2 min 3 s, so "01:02:03"; "1234.56" cut to 4 characters is "1234"; " 12.5"
        // with a leading blank still converts to a number; "abc" becomes null and counts as
        // changed; 2.5 becomes 3; 45000.25 drops its quarter day.
        QTest::newRow("text cut") << u"CHARACTER|10|0"_s << u"CHARACTER|3|0"_s << QVariant(u"abcdef"_s) << u"cut"_s
                                  << u"abc"_s;
        QTest::newRow("short text fits") << u"CHARACTER|10|0"_s << u"CHARACTER|3|0"_s << QVariant(u"ab"_s) << u"kept"_s
                                         << u"ab"_s;
        QTest::newRow("date-time to time")
            << u"TIMESTAMP|8|0"_s << u"TIME|4|0"_s << QVariant(45000.5) << u"changed"_s << u"43200000"_s;
        QTest::newRow("time to date-time")
            << u"TIME|4|0"_s << u"TIMESTAMP|8|0"_s << QVariant(qint64(3600000)) << u"refused"_s << u"3600000"_s;
        QTest::newRow("time to text") << u"TIME|4|0"_s << u"CHARACTER|8|0"_s << QVariant(qint64(3723000)) << u"kept"_s
                                      << u"01:02:03"_s;
        QTest::newRow("number to text") << u"DOUBLE|8|1"_s << u"CHARACTER|10|0"_s << QVariant(12.5) << u"kept"_s
                                        << u"12.5"_s;
        QTest::newRow("number to short text")
            << u"DOUBLE|8|2"_s << u"CHARACTER|4|0"_s << QVariant(1234.56) << u"cut"_s << u"1234"_s;
        QTest::newRow("text to number") << u"CHARACTER|10|0"_s << u"DOUBLE|8|2"_s << QVariant(u" 12.5"_s) << u"kept"_s
                                        << u"12.5"_s;
        QTest::newRow("text that is no number")
            << u"CHARACTER|10|0"_s << u"DOUBLE|8|2"_s << QVariant(u"abc"_s) << u"changed"_s << u"<null>"_s;
        QTest::newRow("fraction to whole number")
            << u"DOUBLE|8|2"_s << u"INTEGER|4|0"_s << QVariant(2.5) << u"changed"_s << u"3"_s;
        QTest::newRow("date to date-time")
            << u"DATE|4|0"_s << u"TIMESTAMP|8|0"_s << QVariant(qint64(45000)) << u"kept"_s << u"45000"_s;
        QTest::newRow("date-time to date")
            << u"TIMESTAMP|8|0"_s << u"DATE|4|0"_s << QVariant(45000.25) << u"changed"_s << u"45000"_s;
    }

    void rebuildConvertsOrRefuses()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QVariant, stored);
        QFETCH(QString, outcome);
        QFETCH(QString, after);
        const QString hired = u"FIELD Hired|DATE|4|0;\n"_s;
        // Extra is inserted after Hired in both texts, so the field's type is the only difference
        // between the two runs.
        const QString oldText = replaced(kStructure, hired, hired + u"FIELD Extra|%1;\n"_s.arg(from));
        const QString newText = replaced(kStructure, hired, hired + u"FIELD Extra|%1;\n"_s.arg(to));
        Scene s;
        QVERIFY(s.run(oldText, true));
        {
            Connection c;
            c.open(s.data);
            // The value is bound with its QVariant type, so a row can store text, a double or a
            // 64-bit integer.
            c.execute(u"INSERT INTO PILOTS (Pilot_No, Name, Extra) VALUES ('P1', 'Able', ?)"_s, {stored});
        }
        auto storedText = [&] {
            Connection c;
            c.open(s.data);
            Statement st = c.prepare(u"SELECT Extra FROM PILOTS"_s);
            if (!st.step())
                return u"<no record>"_s;
            // A null is shown as "<null>" so it cannot be mistaken for empty text.
            return st.column(0).isNull() ? u"<null>"_s : st.column(0).toString();
        };
        const QString before = storedText();
        QList<ValueLoss> asked;
        // The consent hook stays in s.hooks after each call and records the losses it was shown. A
        // StructureError becomes its message, a false return becomes "failed", and success becomes
        // an empty string.
        auto runWith = [&](bool consent) -> QString {
            s.hooks.consentToLoss = [&](const QList<ValueLoss> &losses) {
                asked = losses;
                return consent;
            };
            try {
                return s.run(newText, true) ? QString() : u"failed"_s;
            } catch (const StructureError &e) {
                return e.message();
            }
        };

        if (outcome == u"kept"_s) {
            // A lossless conversion passes even with consent refused, because nothing is asked.
            QCOMPARE(runWith(false), QString());
            QVERIFY(asked.isEmpty());
            QCOMPARE(storedText(), after);
            return;
        }
        const QString refusal = runWith(false);
        // With consent refused the run throws, names table.field, and leaves the value and the
        // backup folder untouched.
        QVERIFY2(refusal.contains(u"PILOTS.Extra"_s), qPrintable(refusal));
        QVERIFY2(refusal.contains(u"Nothing was changed."_s), qPrintable(refusal));
        QCOMPARE(storedText(), before);
        QVERIFY(backupTables(s.data).isEmpty());
        if (outcome == u"refused"_s) {
            // A value that cannot be converted at all is refused before the consent hook is
            // called, and consent does not get it through.
            QVERIFY2(refusal.contains(u"1 values cannot be converted"_s), qPrintable(refusal));
            QVERIFY(asked.isEmpty());  // not even asked
            QVERIFY(runWith(true).contains(u"cannot be converted"_s));
            QCOMPARE(storedText(), before);
            return;
        }
        // One ValueLoss per field, and it counts cut and changed values apart.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().table, u"PILOTS"_s);
        QCOMPARE(asked.first().field, u"Extra"_s);
        QCOMPARE(asked.first().cut, outcome == u"cut"_s ? 1 : 0);
        QCOMPARE(asked.first().changed, outcome == u"changed"_s ? 1 : 0);
        QVERIFY2(refusal.contains(outcome == u"cut"_s ? u"1 values would be cut"_s : u"1 values would be changed"_s),
                 qPrintable(refusal));
        QCOMPARE(runWith(true), QString());
        QCOMPARE(storedText(), after);
        // Only after consent does the rebuild happen, with the old PILOTS in the backup folder.
        QCOMPARE(backupTables(s.data), QStringList{u"PILOTS"_s});  // the values as they were
    }

    // A rebuild first makes sure the disk holds the backup copy and the rebuilt table, and
    // says how much it needs when it does not.
    void rebuildChecksFreeSpace_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("passes");
        QTest::newRow("disk nearly full") << qint64(1024) << false;
        QTest::newRow("room enough") << qint64(1) << true;  // 1: "unlimited", see below
    }

    void rebuildChecksFreeSpace()
    {
        QFETCH(qint64, free);
        QFETCH(bool, passes);
        Scene s;
        const QString hired = u"FIELD Hired|DATE|4|0;\n"_s;
        QVERIFY(s.run(kStructure, true));
        addPilots(s.data, 200);
        // The hook replaces the real free-space measure of the path it is given; the row value 1
        // stands for the largest qint64.
        s.hooks.freeSpace = [free](const QString &) { return free == 1 ? std::numeric_limits<qint64>::max() : free; };
        QString error;
        try {
            // The added Base field forces PILOTS, with its 200 records, to be rebuilt. Should
            // run() throw, the QCOMPARE never runs and the message is kept instead.
            QCOMPARE(s.run(replaced(kStructure, hired, hired + u"FIELD Base|CHARACTER|4|0;\n"_s), true), true);
        } catch (const StructureError &e) {
            error = e.message();
        }
        if (passes) {
            QCOMPARE(error, QString());
            return;
        }
        QVERIFY2(error.startsWith(u"Not enough free disk space to update the table structure in ["_s),
                 qPrintable(error));
        // Both amounts are in MB with one decimal; 1024 free bytes is about 0.001 MB, so it shows
        // as "0.0 MB".
        QVERIFY2(QRegularExpression(u"\\d+\\.\\d MB are needed, 0\\.0 MB are free"_s).match(error).hasMatch(),
                 qPrintable(error));
        QVERIFY(backupTables(s.data).isEmpty());
        Connection c;
        c.open(s.data);
        // Refused for lack of space, the run leaves no backup and the table keeps its fields.
        QCOMPARE(formatFieldList(c.fieldDefs(u"PILOTS"_s)), kPilotsFields);
    }

    // A rebuild that meets a full disk all the same (the measure was wrong, another program
    // filled it) says so, gives back what its partial backup copy took, and leaves the table as
    // it was, so the next start finds the data as before. The disk is a small file system
    // mounted for the test.
    void rebuildOnFullDisk()
    {
        if (!twq::testsupport::runningAsRoot())
            QSKIP("mounting a small file system needs root");
        Scene s;
        const QString hired = u"FIELD Hired|DATE|4|0;\n"_s;
        // 3000 records with 250-character notes, about 750 KB of notes alone, make a copy of the
        // table large next to the room added below.
        const QString oldText = replaced(kStructure, hired, hired + u"FIELD Notes|CHARACTER|250|0;\n"_s);
        QVERIFY(s.run(oldText, true));
        {
            Connection c;
            c.open(s.data);
            UnitOfWork uow(c);
            for (int i = 0; i < 3000; ++i)
                c.execute(u"INSERT INTO PILOTS (Pilot_No, Name, Notes) VALUES (?, 'Able', ?)"_s,
                          {u"P%1"_s.arg(i, 5, 10, QLatin1Char('0')), QString(250, QLatin1Char('a' + i % 26))});
            uow.commit();
        }
        const qint64 size = QFileInfo(s.data + Connection::databaseFileName()).size();
        const QString small = s.dir.filePath(u"small/"_s);
        QVERIFY(QDir().mkpath(small));
        // Database size plus 400 KiB, rounded down to a whole 4096-byte block. A database of
        // 1,000,000 bytes gives 1,409,600 / 4096 = 344 blocks, or 1,409,024 bytes. The test
        // expects this to hold the copied database but not the backup together with the rebuilt
        // table.
        const qint64 room = (size + 400 * 1024) / 4096 * 4096;
        if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1"_s.arg(room), u"tmpfs"_s, small})
            != 0)
            QSKIP("no small file system could be mounted here");
        // The destructor unmounts on every way out of the test after a successful mount, failed
        // checks included.
        struct Unmount
        {
            QString at;
            ~Unmount() { QProcess::execute(u"umount"_s, {at}); }
        } unmount{small};
        // The run works on this copy on the small file system, not on s.data.
        QVERIFY(QFile::copy(s.data + Connection::databaseFileName(), small + Connection::databaseFileName()));

        QString error;
        VerifyHooks roomEnough;  // the real disk decides, not the estimate
        // The estimate always passes, so it is the real write that runs out of room.
        roomEnough.freeSpace = [](const QString &) { return std::numeric_limits<qint64>::max(); };
        try {
            VerifyDatabase(small, s.structure(replaced(oldText, hired, hired + u"FIELD Base|CHARACTER|4|0;\n"_s)),
                           VerifyMode::Update, roomEnough);
        } catch (const StructureError &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(u"the disk is full"_s), qPrintable(error));
        QVERIFY2(error.contains(u"Error 7201"_s), qPrintable(error));
        QVERIFY(backupTables(small).isEmpty());
        // The partial backup copy has been given back, leaving the backup database file under 64
        // KiB.
        QVERIFY(QFileInfo(backupFolderOf(small) + Connection::databaseFileName()).size() < 64 * 1024);
        // The old structure still checks clean on the small disk and all 3000 records are there.
        QVERIFY(VerifyDatabase(small, s.structure(oldText), VerifyMode::CheckOnly));
        Connection c;
        c.open(small);
        Statement st = c.prepare(u"SELECT COUNT(*) FROM PILOTS"_s);
        QVERIFY(st.step());
        QCOMPARE(st.column(0).toInt(), 3000);
    }

    void repairsTableKeepingRecords_data()
    {
        QTest::addColumn<QString>("oldStructure");
        QTest::addColumn<bool>("fieldsDiffer");  // else only the tags differ
        const QString hours = u"FIELD Hours|NUMERIC|10|2;\n"_s;
        const QString name = u"FIELD Name|CHARACTER|30|0;\n"_s;
        // Each row builds PILOTS from an older text. A field name that differs only in case counts
        // as a field change; the last three rows differ only in tags.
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
        QTest::newRow("one tag missing") << replaced(kStructure, u"INDEX NAME|UPPER(Name)|Hours>0|[]\n"_s, QString())
                                         << false;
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
        // Check-only mode fails at PILOTS and stops, so REV is never reported and neither the
        // schema nor the backup folder changes.
        QVERIFY(!s.run(kStructure, false));
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s}));
        QCOMPARE(schemaVersion(s.data), before);
        QVERIFY(backupTables(s.data).isEmpty());

        QVERIFY(s.run(kStructure, true));
        QStringList expected = verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s});
        // A field change takes the whole backup, rebuild and copy-back path; a tag-only change
        // just remakes the tags, with no backup.
        if (fieldsDiffer)
            expected << u"--table structure needs updating"_s << u"...backing up files"_s
                     << u"...updating table structure"_s << u"...updating index tags"_s
                     << u"...copying data from backup"_s;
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
            // The backup holds PILOTS alone, with its old fields, old tags and every record.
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
        // Cut or unbalanced texts all give the same message, no status line and no database file,
        // so the whole file is checked before the data folder is touched.
        QTest::newRow("cut before TABLE") << kStructure.left(kStructure.indexOf(u"TABLE Pilots"_s));
        QTest::newRow("cut in the fields") << kStructure.left(kStructure.indexOf(u"FIELD Hours"_s));
        QTest::newRow("cut in the tags") << kStructure.left(kStructure.indexOf(u"INDEX NAME"_s));
        QTest::newRow("FIELD_END missing") << replaced(kStructure, u"FIELD DBVersion|INTEGER|4|0;\nFIELD_END\n"_s,
                                                       u"FIELD DBVersion|INTEGER|4|0;\n"_s);
    }
    void invalidStructureFileTouchesNothing()
    {
        QFETCH(QString, text);
        // A fresh Scene for each mode, so the second pass cannot see a folder made by the first.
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
        // Only Hired loses its ';', so only PILOTS is affected.
        const QString text = replaced(kStructure, u"FIELD Hired|DATE|4|0;"_s, u"FIELD Hired|DATE|4|0"_s);
        Scene s;
        QVERIFY(s.run(text, true));
        addPilots(s.data, 120);
        QStringList records;
        {
            Connection c;
            c.open(s.data);
            records = pilotRecords(c);
            // The table is still created with all four fields, since fieldDefs() parses the entry
            // without ';'.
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
            // After each rebuild the backup holds the same records, so a repeated backup replaces
            // the earlier one.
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
            // A tag with no condition and no options, made outside the structure file.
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
            // Sorted, because the order in which the engine returns tags is not part of the check.
            tags.sort();
            QCOMPARE(tags, (QStringList{u"EXTRA|Hours||[]"_s, u"NAME|UPPER(Name)|Hours>0|[]"_s,
                                        u"PILOT_NO|Pilot_No||[UNIQUE]"_s}));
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
        const QString stricter
            = replaced(replaced(kStructure, u"INDEX NAME|UPPER(Name)|Hours>0|[]"_s, u"INDEX NAME|Name||[UNIQUE]"_s),
                       u"FIELD Hired|DATE|4|0;"_s, u"FIELD Hired|DATE|4|0;\nFIELD Base|CHARACTER|4|0;"_s);
        try {
            s.run(stricter, true);
            QFAIL("no error");
        } catch (const EngineError &e) {
            // The engine's UniqueKey error reaches the caller as it is, not wrapped in a
            // StructureError.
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
        // The backup copy made by the failed run still holds every record.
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
        // The other connection holds PILOTS open through a Table while the run below wants it.
        Table pilots(&other, u"PILOTS"_s);
        pilots.open();
        // Widening Name from 30 to 40 forces a rebuild, which needs PILOTS to itself.
        const QString changed = replaced(kStructure, u"FIELD Name|CHARACTER|30|0;"_s, u"FIELD Name|CHARACTER|40|0;"_s);
        try {
            s.run(changed, true);
            QFAIL("no error");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::TableInUse);
        }
        // AIRCRAFT passes; the run stops right after PILOTS' Verifying line.
        QCOMPARE(s.lines, verifying({u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s}));
        QCOMPARE(formatFieldList(other.fieldDefs(u"PILOTS"_s)), kPilotsFields);
        QVERIFY(s.run(kStructure, false));

        // Once it is closed the same run goes through.
        pilots.close();
        QVERIFY(s.run(changed, true));
        // The other connection, still open, sees all 5 records in the rebuilt table.
        QCOMPARE(pilotRecords(other).size(), 5);
    }

    void unreachableFolderReportsAndFails()
    {
        Scene s;
        // A plain file named "file" makes "file/data/" impossible to create.
        QFile blocker(s.dir.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        s.lines.clear();
        VerifyHooks hooks;
        hooks.status = [&s](const QString &line) { s.lines << line; };
        // This failure returns false with one status line instead of throwing.
        QVERIFY(!VerifyDatabase(s.dir.filePath(u"file/data/"_s), s.structure(kStructure), VerifyMode::Update, hooks));
        QCOMPARE(s.lines, QStringList{u"ERROR - Unable to connect to database!"_s});
    }

    void emptyTableNameFailsThere()
    {
        Scene s;
        // The second block's TABLE line names nothing, so AIRCRAFT is created and the run then
        // returns false with no line for the empty block; REV is never reached.
        const QString text = replaced(kStructure, u"TABLE Pilots.ADT|s3cret"_s, u"TABLE |s3cret"_s);
        QVERIFY(!s.run(text, true));
        QCOMPARE(s.lines, (QStringList{u"Verifying AIRCRAFT.ADT..."_s, u"--table not found"_s, u"...creating table"_s,
                                       u"...creating index tags"_s}));
    }
};

QTEST_GUILESS_MAIN(TestVerify)
#include "test_verify.moc"
