/*
 * Tests exporting a pilot or aircraft library and importing it back. Each test builds a module
 * with ModuleFixture and seeds it with two records of the kind, so a test can show that only the
 * chosen record travels. A library is written through BuildExportFiles and WriteExportLibrary,
 * then read back through ReadExportLibrary, ReadLibraryTag and ImportLibrary. The hostile cases
 * change the export database with raw sqlite or rewrite the tag before packing, and expect the
 * whole library to be refused. The foreign-archive cases pack arbitrary entry names and expect
 * reading to fail with nothing extracted.
 */
#include "base/ini/IniFile.h"
#include "datamanager/LibraryTransfer.h"
#include "dbmanage/backup/Backup.h"
#include "dbmanage/backup/ExportLibrary.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Statement.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using twq::datamanager::LibraryKind;
namespace library = twq::datamanager;
namespace backup = twq::dbmanage::backup;

Q_DECLARE_METATYPE(LibraryKind)

namespace {

// Returns column 0 of the first row as an integer, or -1 when the query yields no row; for example
// "SELECT Block_Time * 10 ..." on the seeded 2.5 gives 25.
qint64 count(twq::core::TdmOps &dm, const QString &sql, const QVariantList &binds = {})
{
    twq::dbmanage::Statement st = dm.adcOps.prepare(sql);
    st.bindAll(binds);
    return st.step() ? st.column(0).toLongLong() : -1;
}

// One pilot with a rating and a logbook line, and a second pilot that must not travel; or one
// aircraft with an engine, a log entry and a squawk, and a second aircraft.
void seed(twq::core::TdmOps &dm, LibraryKind kind)
{
    auto &c = dm.adcOps;
    // For P1 this gives a Pilots row, a rating and a logbook line, which are the 3 rows roundTrip
    // expects. A1 gets Aircraft, ENGINE, AcftLog and Squawk rows, which are the 4 rows expected
    // for it. The P2 and A2 rows must keep their counts through an import.
    if (kind == LibraryKind::Pilot) {
        c.execute(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name) VALUES ('P1', 'JD', 'Doe')"_s);
        c.execute(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name) VALUES ('P2', 'MS', 'Smith')"_s);
        c.execute(u"INSERT INTO Ratings (Rating_No, Pilot_No, Category) VALUES ('R1', 'P1', 'AIR')"_s);
        c.execute(u"INSERT INTO Ratings (Rating_No, Pilot_No, Category) VALUES ('R2', 'P2', 'AIR')"_s);
        c.execute(u"INSERT INTO PilotLog (Entry_No, Pilot_No, Block_Time) VALUES ('L1', 'P1', 2.5)"_s);
    } else {
        c.execute(u"INSERT INTO Aircraft (Acft_No, Acft_ID) VALUES ('A1', 'N123AB')"_s);
        c.execute(u"INSERT INTO Aircraft (Acft_No, Acft_ID) VALUES ('A2', 'N999ZZ')"_s);
        c.execute(u"INSERT INTO ENGINE (Rec_No, Acft_No, Engine_SN) VALUES ('E1', 'A1', 'PCE-1')"_s);
        c.execute(u"INSERT INTO AcftLog (ALog_No, Acft_No) VALUES ('G1', 'A1')"_s);
        c.execute(u"INSERT INTO Squawk (Rec_No, Acft_No, Squawk_No) VALUES ('S1', 'A1', '77')"_s);
        c.execute(u"INSERT INTO Squawk (Rec_No, Acft_No, Squawk_No) VALUES ('S2', 'A2', '78')"_s);
    }
}

void removeRecord(twq::core::TdmOps &dm, LibraryKind kind, const QString &recNo)
{
    // Deletes the record's rows from every library table by the kind's key field, so that a
    // following import is not refused as "already contains".
    for (const QString &table : library::LibraryTables(kind))
        dm.adcOps.execute(u"DELETE FROM %1 WHERE %2 = ?"_s.arg(table, library::LibraryKeyField(kind)), {recNo});
}

qint64 rowsOf(twq::core::TdmOps &dm, LibraryKind kind, const QString &recNo)
{
    qint64 total = 0;
    // Sums the record's rows over all library tables; 0 after removeRecord, and 3 or 4 after a
    // full import of P1 or A1.
    for (const QString &table : library::LibraryTables(kind))
        total
            += count(dm, u"SELECT COUNT(*) FROM %1 WHERE %2 = ?"_s.arg(table, library::LibraryKeyField(kind)), {recNo});
    return total;
}

// Runs SQL on the work database of a temporary folder, as someone preparing a hostile library.
bool tamper(const QString &folder, const QString &sql)
{
    // Opens the export database with sqlite directly, outside the program's connection, so the SQL
    // can add columns, triggers or views that the program itself would not. False when opening or
    // running the SQL fails, which fails the QVERIFY that calls it.
    sqlite3 *db = nullptr;
    const QString path = folder + twq::dbmanage::backup::ExportDatabaseFileName();
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

class TestLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Export, pack, read back elsewhere, import: the record comes back whole, and nothing of
    // the other record travels.
    void roundTrip_data()
    {
        QTest::addColumn<LibraryKind>("kind");
        QTest::addColumn<QString>("recNo");
        QTest::addColumn<QString>("other");
        QTest::addColumn<qint64>("rows");
        // rows is the expected total of the record across the library tables after import, from
        // the seed: 3 for P1 and 4 for A1.
        QTest::newRow("pilot") << LibraryKind::Pilot << u"P1"_s << u"P2"_s << qint64(3);
        QTest::newRow("aircraft") << LibraryKind::Aircraft << u"A1"_s << u"A2"_s << qint64(4);
    }
    void roundTrip()
    {
        QFETCH(LibraryKind, kind);
        QFETCH(QString, recNo);
        QFETCH(QString, other);
        QFETCH(qint64, rows);
        twq::testsupport::ModuleFixture f;
        QVERIFY(f.isValid());
        seed(f.dm(), kind);
        const qint64 otherRows = rowsOf(f.dm(), kind, other);
        twq::testsupport::TempFolder exportTemp;
        twq::testsupport::TempFolder importTemp;
        QStringList lines;
        library::BuildExportFiles(f.dm(), kind, recNo, u"Name"_s, u"12/13/2026"_s, exportTemp.path(),
                                  [&](const QString &l) { lines << l; });
        // The status line of the last library table shows the export reached the end of the table
        // list.
        QVERIFY(lines.contains(u"...Exporting %1 records"_s.arg(library::LibraryTables(kind).constLast())));
        const QString archive = twq::dbmanage::backup::WithLibraryExtension(exportTemp.filePath(u"lib.zip"_s),
                                                                            library::LibraryExtension(kind));
        QVERIFY(twq::dbmanage::backup::WriteExportLibrary(exportTemp.path(), archive));

        // The record is removed first, or the import would be refused as one that exists.
        removeRecord(f.dm(), kind, recNo);
        QCOMPARE(rowsOf(f.dm(), kind, recNo), qint64(0));
        QVERIFY(twq::dbmanage::backup::ReadExportLibrary(archive, importTemp.path()));
        const auto tag = library::ReadLibraryTag(importTemp.path());
        QVERIFY(tag);
        QCOMPARE(tag->kind, kind);
        QCOMPARE(tag->recNo, recNo);
        QCOMPARE(tag->date, u"12/13/2026"_s);
        library::ImportLibrary(f.dm(), *tag, importTemp.path());
        QCOMPARE(rowsOf(f.dm(), kind, recNo), rows);
        QCOMPARE(rowsOf(f.dm(), kind, other), otherRows);
        if (kind == LibraryKind::Pilot)
            QCOMPARE(count(f.dm(), u"SELECT Block_Time * 10 FROM PilotLog WHERE Entry_No = 'L1'"_s), qint64(25));

        // A second import of the same record only reports it.
        try {
            // The rows restored above make this import find an existing record; it must throw and
            // leave the row count unchanged.
            library::ImportLibrary(f.dm(), *tag, importTemp.path());
            QFAIL("imported twice");
        } catch (const library::LibraryError &e) {
            QVERIFY2(e.message().startsWith(u"Database already contains"_s), qPrintable(e.message()));
        }
        QCOMPARE(rowsOf(f.dm(), kind, recNo), rows);
    }

    // A library from elsewhere is untrusted: what it holds beyond the declared fields is left
    // out, and anything that could act or does not fit refuses the whole library, with no
    // record half imported.
    void hostileLibrary_data()
    {
        QTest::addColumn<QString>("sql");      // run on the export database before packing
        QTest::addColumn<QString>("tagType");  // written over the tag's type when given
        QTest::addColumn<QString>("refusal");  // empty: imported
        QTest::addColumn<bool>("atReading");   // refused already when the library is read
        // The added column is not a declared field, so it is not copied; the import succeeds and
        // P1 has its 3 rows.
        QTest::newRow("extra column copied by declared columns")
            << u"ALTER TABLE EXP_Ratings ADD COLUMN Evil TEXT; UPDATE EXP_Ratings SET Evil = 'x'"_s << QString()
            << QString() << false;
        // RX belongs to P2 and is not copied, because only rows of the tag's record are copied;
        // the P2 count check at the end covers it.
        QTest::newRow("rows of another pilot left out")
            << u"INSERT INTO EXP_Ratings (Rating_No, Pilot_No) VALUES ('RX', 'P2')"_s << QString() << QString()
            << false;
        // A trigger is refused while the library is read, so the message carries the reading
        // prefix and the export files are removed.
        QTest::newRow("trigger") << u"CREATE TRIGGER t AFTER INSERT ON EXP_Pilots BEGIN SELECT 1; END"_s << QString()
                                 << u"triggers or views"_s << true;
        QTest::newRow("view in place of a table")
            << u"DROP TABLE EXP_PDLog; CREATE VIEW EXP_PDLog AS SELECT * FROM EXP_Pilots"_s << QString()
            << u"triggers or views"_s << true;
        // With "Aircraft" in the tag the import looks for aircraft tables in a pilot library and
        // reports one as missing.
        QTest::newRow("wrong kind") << QString() << u"Aircraft"_s << u"is missing"_s << false;
        // 200 characters are set in Category and refused as "is longer than"; the test relies on
        // this exceeding Category's declared length.
        QTest::newRow("text too long") << u"UPDATE EXP_Ratings SET Category = '%1'"_s.arg(QString(200, u'A'))
                                       << QString() << u"is longer than"_s << false;
        QTest::newRow("text in a number field")
            << u"UPDATE EXP_PilotLog SET Block_Time = 'lots'"_s << QString() << u"is not a number"_s << false;
    }
    void hostileLibrary()
    {
        QFETCH(QString, sql);
        QFETCH(QString, tagType);
        QFETCH(QString, refusal);
        QFETCH(bool, atReading);
        twq::testsupport::ModuleFixture f;
        QVERIFY(f.isValid());
        seed(f.dm(), LibraryKind::Pilot);
        twq::testsupport::TempFolder exportTemp;
        twq::testsupport::TempFolder importTemp;
        // The tampering below is applied to the export files before they are packed.
        library::BuildExportFiles(f.dm(), LibraryKind::Pilot, u"P1"_s, u"Doe"_s, u"12/13/2026"_s, exportTemp.path());
        if (!sql.isEmpty())
            QVERIFY(tamper(exportTemp.path(), sql));
        if (!tagType.isEmpty())
            twq::ini::IniFile(exportTemp.path() + twq::dbmanage::backup::ExportTagFileName())
                .writeString(u"ID"_s, u"Type"_s, tagType);
        const QString archive = exportTemp.filePath(u"doe.TPQ"_s);
        QVERIFY(twq::dbmanage::backup::WriteExportLibrary(exportTemp.path(), archive));
        // P1 is removed, so after the import its row count shows whether the library was taken (3)
        // or refused (0).
        removeRecord(f.dm(), LibraryKind::Pilot, u"P1"_s);
        const qint64 p2 = rowsOf(f.dm(), LibraryKind::Pilot, u"P2"_s);

        QString message;
        // Any twq::Error from reading the archive, reading the tag or importing lands in message;
        // an empty message means the import went through.
        try {
            QVERIFY(twq::dbmanage::backup::ReadExportLibrary(archive, importTemp.path()));
            const auto tag = library::ReadLibraryTag(importTemp.path());
            QVERIFY(tag);
            library::ImportLibrary(f.dm(), *tag, importTemp.path());
        } catch (const twq::Error &e) {
            message = e.message();
        }
        if (refusal.isEmpty()) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(rowsOf(f.dm(), LibraryKind::Pilot, u"P1"_s), qint64(3));
        } else {
            QVERIFY2(message.contains(refusal), qPrintable(message));
            // The reading prefix is present exactly when the refusal came while the library was
            // read, and absent when it came during the import.
            QCOMPARE(message.startsWith(u"An error occured while reading library ["_s), atReading);
            // A refused library leaves P1 with no rows at all, so no part of it was committed.
            QCOMPARE(rowsOf(f.dm(), LibraryKind::Pilot, u"P1"_s), qint64(0));
            // A refused library leaves no export files for a later import to find.
            if (atReading)
                QCOMPARE(QDir(importTemp.path()).entryList({u"EXP_*"_s, u"ExportTag.ini"_s}, QDir::Files),
                         QStringList());
        }
        QCOMPARE(rowsOf(f.dm(), LibraryKind::Pilot, u"P2"_s), p2);
    }

    // Only the two files of a library are taken from the archive.
    void foreignArchive_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("refusal");
        // Each case names archive entries: one that climbs out of the folder, a backup database in
        // place of a library, and a tag with no database.
        QTest::newRow("path outside") << QStringList{u"ExportTag.ini"_s, u"../EXP_Library.db"_s} << u"it holds"_s;
        QTest::newRow("backup instead") << QStringList{u"tarnwickq.db"_s} << u"it holds"_s;
        QTest::newRow("tag only") << QStringList{u"ExportTag.ini"_s} << u"missing"_s;
    }
    void foreignArchive()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, refusal);
        twq::testsupport::TempFolder tmp;
        twq::testsupport::TempFolder importTemp;
        // One small tag file serves as the content of every entry; only the entry names differ
        // between cases.
        QFile source(tmp.filePath(u"source"_s));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("[ID]\nType=Pilot\n");
        source.close();
        QList<twq::dbmanage::backup::ArchiveItem> items;
        for (const QString &name : std::as_const(entries))
            items.append({source.fileName(), name});
        const QString archive = tmp.filePath(u"x.TPQ"_s);
        QVERIFY(twq::dbmanage::backup::WriteArchive(archive, items, {}, u"export library"_s));
        try {
            // Reading must throw BackupError; returning normally fails the test.
            twq::dbmanage::backup::ReadExportLibrary(archive, importTemp.path());
            QFAIL("read");
        } catch (const twq::dbmanage::backup::BackupError &e) {
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        }
        // Nothing was extracted into the folder, and the "../" entry was not written above it
        // either.
        QCOMPARE(QDir(importTemp.path()).entryList({u"EXP_*"_s, u"ExportTag.ini"_s}, QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(QDir(importTemp.path()).filePath(u"../EXP_Library.db"_s)));
    }
};

QTEST_GUILESS_MAIN(TestLibrary)
#include "test_library.moc"
