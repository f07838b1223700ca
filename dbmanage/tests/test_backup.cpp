/*
 * Tests the backup module: backup file naming, the action words of extraction progress, the backup
 * entries in the ini file, a backup and restore round trip, a backup taken while a second process
 * writes, archives that restore must refuse, and cancelling. The helpers snapshot a folder either
 * as every row of every table or as a hash of every file, so that a test can prove a folder was
 * restored exactly or left untouched. Started as "--writer <folder> <ms>", the same executable
 * acts as the writing process for the concurrent test.
 */
#include "base/ini/IniFile.h"
#include "calc/Moment.h"
#include "dbmanage/backup/Backup.h"
#include "dbmanage/engine/Connection.h"
#include "testsupport/DataFolders.h"
#include "testsupport/TempFolder.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <zip.h>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;
using namespace twq::dbmanage::backup;

namespace {

// Every row of every table (the engine's own tables too), in storage order.
QMap<QString, QList<QVariantList>> allRows(const QString &folder)
{
    // Opened read-only and without creating, so taking the snapshot does not create or write a
    // database in the folder it inspects.
    Connection c;
    ConnectOptions options;
    options.createIfMissing = false;
    options.readOnly = true;
    c.open(folder, options);
    QMap<QString, QList<QVariantList>> rows;
    // Tables are listed by name and rows are read by rowid, so two snapshots compare equal with
    // QCOMPARE whenever they hold the same data, whatever order the tables were created in.
    Statement tables = c.prepare(u"SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"_s);
    while (tables.step()) {
        const QString table = tables.column(0).toString();
        // The table name comes from the catalogue, so it is quoted before being placed into the
        // statement.
        Statement st = c.prepare(u"SELECT * FROM %1 ORDER BY rowid"_s.arg(quoteIdentifier(table)));
        QList<QVariantList> list;
        while (st.step()) {
            QVariantList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.column(i);
            list << row;
        }
        rows.insert(table, list);
    }
    return rows;
}

// Path and content hash of every file beneath the folder, hidden ones too.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    // Hidden and system files are included, so that a leftover scratch file or marker also counts
    // as a change.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Keys are relative to the folder, so two snapshots of the same folder compare equal. A
        // file that cannot be opened is recorded under a fixed marker instead of being skipped, so
        // it still counts.
        state.insert(QDir(folder).relativeFilePath(path),
                     f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                                 : QByteArray("unreadable"));
    }
    return state;
}

void addCustomers(const QString &folder, const QString &prefix, int count)
{
    Connection c;
    c.open(folder);
    UnitOfWork work(c);
    for (int i = 0; i < count; ++i)
        c.execute(u"INSERT INTO Customers (Customer_No, Customer_Name) VALUES (?, ?)"_s,
                  {u"%1%2"_s.arg(prefix).arg(i), u"Customer %1"_s.arg(i)});
    work.commit();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The parent folders are created first, so a path such as "Forms/Trip.lgf" can be written into
    // a fresh folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Succeeds only when the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be read gives an empty array, so a missing file compares equal to an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ZipEntry
{
    // With isLink set, the entry becomes a Unix symbolic link whose data is the link target.
    ZipEntry(const QString &entryName, const QByteArray &bytes, bool isLink = false)
        : name(entryName), data(bytes), link(isLink)
    {}
    QString name;
    QByteArray data;
    bool link;
};

// A zip written entry by entry as given, for archives this program would never write.
bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    // zip_source_buffer with freep 0 does not copy the bytes, and libzip reads them only at
    // zip_close. `keep` therefore holds a copy of each entry until then; the implicitly shared
    // QByteArray data stays at the same address even when the list grows.
    QList<QByteArray> keep;
    for (const ZipEntry &e : entries) {
        keep << e.data;
        zip_source_t *src = zip_source_buffer(zip, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        // Names are stored exactly as given and flagged as UTF-8, so the test can write "../",
        // backslashes or absolute paths that a real backup would never contain.
        const zip_int64_t index = zip_file_add(zip, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // When an entry cannot be added, the caller still owns the source and frees it, and
            // the whole archive is discarded so no partial file is left behind.
            zip_source_free(src);
            zip_discard(zip);
            return false;
        }
        if (e.link)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    // The archive is only written at zip_close, so its result decides success.
    return zip_close(zip) == 0;
}

QString structureFile()
{
    // The structure file shipped beside the test binaries; restore is handed it to judge the
    // restored tables.
    return twq::testsupport::binDir() + u"/tarnwickq.ads"_s;
}

RestoreOptions restoreOptions()
{
    RestoreOptions options;
    options.structureFile = structureFile();
    return options;
}

// The other process of the concurrent test: commits pairs of customers ("<n>A", "<n>B", one
// transaction each) into the folder for `ms` milliseconds and says "ready" after the first.
int runWriter(const QString &folder, int ms)
{
    Connection c;
    c.open(folder);
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; timer.elapsed() < ms; ++n) {
        // Each pair gets its own transaction, so a consistent snapshot holds both the A and the B
        // row of a pair, or neither.
        UnitOfWork work(c);
        c.execute(u"INSERT INTO Customers (Customer_No, Customer_Name) VALUES (?, 'pair')"_s, {u"W%1A"_s.arg(n)});
        c.execute(u"INSERT INTO Customers (Customer_No, Customer_Name) VALUES (?, 'pair')"_s, {u"W%1B"_s.arg(n)});
        work.commit();
        // "ready" comes only after the first commit and is flushed at once, so the parent's
        // waitForReadyRead returns while writing is under way and at least one pair is already
        // stored.
        if (n == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("forced");
        // Rows show that any other extension is replaced, a missing one is added and ".tqm" is
        // upper-cased. In "my.backup.tqm" only the last extension counts.
        QTest::newRow("other extension") << u"/b/week.zip"_s << u"/b/week.TQM"_s;
        QTest::newRow("no extension") << u"/b/week"_s << u"/b/week.TQM"_s;
        QTest::newRow("lower case") << u"/b/my.backup.tqm"_s << u"/b/my.backup.TQM"_s;
        QTest::newRow("already right") << u"/b/TQ20240131.TQM"_s << u"/b/TQ20240131.TQM"_s;
    }
    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, forced);
        QCOMPARE(WithBackupExtension(typed), forced);
        // For 31 January 2024 the default name is "TQ", then yyyyMMdd, then ".TQM":
        // TQ20240131.TQM.
        QCOMPARE(DefaultBackupName(QDate(2024, 1, 31)), u"TQ20240131.TQM"_s);
    }

    void actionWords_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("word");
        // The expected words end in two spaces, and the comparison is exact. Method 12 has no word
        // of its own and gets the general "Extracting  ".
        QTest::newRow("stored") << 0 << u"UnStoring  "_s;
        QTest::newRow("shrunk") << 1 << u"UnShrinking  "_s;
        QTest::newRow("reduced") << 4 << u"UnReducing  "_s;
        QTest::newRow("imploded") << 6 << u"Exploding  "_s;
        QTest::newRow("tokenized") << 7 << u"DeTokenizing  "_s;
        QTest::newRow("deflated") << 8 << u"Inflating  "_s;
        QTest::newRow("enhanced") << 9 << u"Enhanced Inflating  "_s;
        QTest::newRow("dcl") << 10 << u"DCL Exploding  "_s;
        QTest::newRow("bzip2") << 12 << u"Extracting  "_s;
    }
    void actionWords()
    {
        QFETCH(int, method);
        QFETCH(QString, word);
        QCOMPARE(ExtractActionWord(method), word);
    }

    void settings()
    {
        twq::testsupport::TempFolder tmp;
        twq::ini::IniFile ini(tmp.filePath(u"TarnwickQ.ini"_s));
        // Before any backup has been noted, lastDay reads -1.
        QCOMPARE(ReadBackupSettings(ini).lastDay, qint64(-1));
        // Evening: the day is the day taken, not the next one.
        NoteBackup(ini, u"/backups/TQ20240131.TQM"_s, QDateTime(QDate(2024, 1, 31), QTime(18, 30)));
        const BackupSettings read = ReadBackupSettings(ini);
        // The noted path is split into a folder that keeps its trailing slash and a bare file
        // name.
        QCOMPARE(read.folder, u"/backups/"_s);
        QCOMPARE(read.fileName, u"TQ20240131.TQM"_s);
        QCOMPARE(read.lastDay, twq::calc::dayNumberOf(QDate(2024, 1, 31)));
        // The ini file holds the day as a number in text under System / LastBackup.
        QCOMPARE(ini.readString(u"System"_s, u"LastBackup"_s), u"45322"_s);
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("intoExisting");
        QTest::newRow("new folder") << false;
        QTest::newRow("existing folder with other data") << true;
    }
    void roundTrip()
    {
        QFETCH(bool, intoExisting);
        twq::testsupport::TempFolder tmp;
        // The trailing slash matters because the file paths below are built by concatenation.
        const QString data = tmp.filePath(u"data/"_s);
        QVERIFY(twq::testsupport::makeDataFolder(data));
        addCustomers(data, u"C"_s, 50);
        QVERIFY(writeFile(data + u"Forms/Trip.lgf"_s, "log form"));
        // A file kind the backup leaves out; after restore it must be absent.
        QVERIFY(writeFile(data + u"Notes.txt"_s, "not a backed-up kind"));
        // Snapshot before the backup, compared with the restored folder.
        const auto rows = allRows(data);
        QVERIFY(rows.value(u"CUSTOMERS"_s).size() >= 50);

        QList<ZipProgress> seen;
        ZipOptions zip;
        zip.progress = [&](const ZipProgress &p) { seen << p; };
        const QString archive = tmp.filePath(u"TQ20240131.TQM"_s);
        // Progress must begin with the database, "Adding  " tarnwickq.db, and end with "Finished
        // ".
        QVERIFY(CreateBackup(data, archive, zip));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().action, u"Adding  "_s);
        QCOMPARE(seen.first().item, u"tarnwickq.db"_s);
        QCOMPARE(seen.last().action, u"Finished   "_s);

        const QString target = tmp.filePath(u"restored/"_s);
        // The existing target holds 7 other customers and an older form. The equality checks below
        // then show that restore replaces the target's data rather than merging into it.
        if (intoExisting) {
            QVERIFY(twq::testsupport::makeDataFolder(target));
            addCustomers(target, u"X"_s, 7);
            QVERIFY(writeFile(target + u"Forms/Trip.lgf"_s, "older form"));
        }
        seen.clear();
        RestoreOptions options = restoreOptions();
        options.zip.progress = [&](const ZipProgress &p) { seen << p; };
        QVERIFY(RestoreBackup(archive, target, options));
        // Every table must match the source exactly, the engine's own tables included.
        QCOMPARE(allRows(target), rows);
        QCOMPARE(readFile(target + u"Forms/Trip.lgf"_s), QByteArray("log form"));
        QCOMPARE(readFile(target + u"DB.ini"_s), readFile(data + u"DB.ini"_s));
        QVERIFY(!QFile::exists(target + u"Notes.txt"_s));
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](const ZipProgress &p) {
            return p.action == u"Inflating  "_s && p.item == u"tarnwickq.db"_s;
        }));
        // No scratch left behind.
        QCOMPARE(QDir(target).entryList({u".restore-*"_s}, QDir::Dirs | QDir::Hidden), QStringList());
    }

    // Another process commits pairs of rows the whole time: the backup holds whole
    // transactions only, and restores to a database that passes every check.
    void backupWhileAnotherProcessWrites()
    {
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"data/"_s);
        QVERIFY(twq::testsupport::makeDataFolder(data));
        QProcess writer;
        // Starts this same executable in writer mode (see main), writing for 2500 ms.
        writer.start(QCoreApplication::applicationFilePath(), {u"--writer"_s, data, u"2500"_s});
        QVERIFY(writer.waitForStarted());
        // The backup begins only after the first pair is committed, so it is taken while writes
        // are going on.
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));

        const QString archive = tmp.filePath(u"live.TQM"_s);
        QVERIFY(CreateBackup(data, archive));
        // The writer is allowed to run out its time, up to 15 seconds.
        QVERIFY(writer.waitForFinished(15000));
        QCOMPARE(writer.exitCode(), 0);

        const QString target = tmp.filePath(u"restored/"_s);
        QVERIFY(RestoreBackup(archive, target, restoreOptions()));
        Connection c;
        c.open(target);
        Statement pairs
            = c.prepare(u"SELECT SUM(Customer_No LIKE 'W%A'), SUM(Customer_No LIKE 'W%B') FROM Customers"_s);
        QVERIFY(pairs.step());
        QVERIFY(pairs.column(0).toInt() >= 1);
        // Equal A and B counts mean no pair was caught half-committed.
        QCOMPARE(pairs.column(0).toInt(), pairs.column(1).toInt());
        Statement all = c.prepare(u"SELECT COUNT(*) FROM Customers"_s);
        QVERIFY(all.step());
        // The writer went on after the snapshot.
        QVERIFY(all.column(0).toInt() < allRows(data).value(u"CUSTOMERS"_s).size());
    }

    void refusedArchives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // `kind` chooses how the bad archive is built; `reason` is the text the refusal must
        // contain.
        QTest::newRow("zip-slip") << u"slip"_s << u"points outside the data folder"_s;
        QTest::newRow("zip-slip, backslashes") << u"slip-backslash"_s << u"points outside the data folder"_s;
        QTest::newRow("absolute path") << u"absolute"_s << u"points outside the data folder"_s;
        QTest::newRow("link") << u"link"_s << u"is a link"_s;
        QTest::newRow("truncated archive") << u"truncated"_s << u"incomplete (cut short)"_s;
        QTest::newRow("not a zip file") << u"text"_s << u"not a zip archive"_s;
        QTest::newRow("export library") << u"library"_s << u"not a Tarnwick QRV backup"_s;
        QTest::newRow("damaged database") << u"garbage"_s << u"the database is damaged"_s;
        QTest::newRow("foreign database") << u"foreign"_s << u"do not match this program's table structure"_s;
        QTest::newRow("database with a trigger") << u"trigger"_s << u"triggers or views"_s;
    }
    void refusedArchives()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"data/"_s);
        QVERIFY(twq::testsupport::makeDataFolder(data));
        addCustomers(data, u"C"_s, 3);
        // A genuine backup supplies real database bytes, and the raw bytes for the truncated case.
        const QString good = tmp.filePath(u"good.TQM"_s);
        QVERIFY(CreateBackup(data, good));
        const QByteArray goodBytes = readFile(good);

        const QString archive = tmp.filePath(u"bad.TQM"_s);
        const QString outside = tmp.filePath(u"outside.ini"_s);
        const QByteArray db = readFile(data + u"tarnwickq.db"_s);
        if (kind == u"slip"_s) {
            // The data folder is tmp/data/, so "../outside.ini" would land at tmp/outside.ini,
            // which is exactly `outside`.
            QVERIFY(writeZip(archive, {{u"tarnwickq.db"_s, db}, {u"../outside.ini"_s, "x"}}));
        } else if (kind == u"slip-backslash"_s) {
            // Forms\..\..\outside.ini reaches the same place only if backslashes count as
            // separators, so restore must refuse it too.
            QVERIFY(writeZip(archive, {{u"tarnwickq.db"_s, db}, {u"Forms\\..\\..\\outside.ini"_s, "x"}}));
        } else if (kind == u"absolute"_s) {
            QVERIFY(writeZip(archive, {{u"tarnwickq.db"_s, db}, {outside, "x"}}));
        } else if (kind == u"link"_s) {
            // The link entry "Forms" points at the scratch folder and comes before the database,
            // so anything later written under Forms would land outside the data folder.
            QVERIFY(writeZip(archive, {{u"Forms"_s, tmp.path().toUtf8(), true}, {u"tarnwickq.db"_s, db}}));
        } else if (kind == u"truncated"_s) {
            // The first half of a valid archive; the directory at the archive's end is lost.
            QVERIFY(writeFile(archive, goodBytes.left(goodBytes.size() / 2)));
        } else if (kind == u"text"_s) {
            QVERIFY(writeFile(archive, "These are the notes of the last backup.\n"));
        } else if (kind == u"library"_s) {
            // A valid zip without tarnwickq.db.
            QVERIFY(writeZip(archive, {{u"ExportTag.ini"_s, "[Export]\n"}, {u"EXP_Pilots.adt"_s, "x"}}));
        } else if (kind == u"garbage"_s) {
            // 8192 bytes of 'z' in place of the database file.
            QVERIFY(writeZip(archive, {{u"tarnwickq.db"_s, QByteArray(8192, 'z')}}));
        } else {
            const QString other = tmp.filePath(u"other/"_s);
            // A database that holds only a Notes table, not the program's structure.
            if (kind == u"foreign"_s) {
                QDir().mkpath(other);
                Connection c;
                c.open(other);
                c.execute(u"CREATE TABLE Notes (Line TEXT)"_s);
            } else {
                QVERIFY(twq::testsupport::makeDataFolder(other));
                Connection c;
                c.open(other);
                // An otherwise valid data folder with one trigger added.
                c.execute(u"CREATE TRIGGER wipe AFTER INSERT ON Customers BEGIN DELETE FROM Pilots; END"_s);
            }
            // Both cases go through CreateBackup, so the archive itself is well formed and only
            // its database is refused.
            QVERIFY(CreateBackup(other, archive));
        }

        const auto before = folderState(data);
        // Restore is tried over the existing data folder and into a folder that does not exist
        // yet; both attempts must throw.
        for (const QString &target : {data, tmp.filePath(u"new/"_s)}) {
            try {
                RestoreBackup(archive, target, restoreOptions());
                QFAIL("the archive was restored");
            } catch (const BackupError &e) {
                // Every refusal shares the same frame: the fixed opening, the specific reason, and
                // the closing sentence.
                QVERIFY2(e.message().startsWith(u"An error occured while reading backup file ["_s),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
                QVERIFY2(e.message().endsWith(u"Nothing in the data folder was replaced."_s), qPrintable(e.message()));
            }
        }
        QCOMPARE(folderState(data), before);
        // A refused restore must not create the target folder, nor write outside it.
        QVERIFY(!QFileInfo::exists(tmp.filePath(u"new"_s)));
        QVERIFY(!QFileInfo::exists(outside));
    }

    // "Cancel" stops between items or blocks: no archive under the name (an old one stays
    // whole), and a cancelled restore replaces nothing.
    void cancel()
    {
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"data/"_s);
        QVERIFY(twq::testsupport::makeDataFolder(data));
        const QString archive = tmp.filePath(u"week.TQM"_s);
        QVERIFY(CreateBackup(data, archive));
        // The old archive's bytes are kept to show that a cancelled backup leaves it whole.
        const QByteArray old = readFile(archive);
        addCustomers(data, u"N"_s, 5);

        std::atomic_bool cancelled{false};
        ZipOptions zip;
        zip.cancelled = &cancelled;
        // The first progress report sets the flag, so cancelling arrives after the first item has
        // been reported.
        zip.progress = [&](const ZipProgress &) { cancelled = true; };
        // A cancelled backup returns false rather than throwing.
        QVERIFY(!CreateBackup(data, archive, zip));
        QCOMPARE(readFile(archive), old);

        const auto before = folderState(data);
        // The flag is cleared, then set again by the first progress report of the restore.
        cancelled = false;
        RestoreOptions options = restoreOptions();
        // The copied options point at the same atomic flag and carry the same callback.
        options.zip = zip;
        QVERIFY(!RestoreBackup(archive, data, options));
        QCOMPARE(folderState(data), before);
    }
};

int main(int argc, char **argv)
{
    // Exactly "--writer <folder> <ms>" runs the writer without a QCoreApplication or any tests,
    // and runWriter's result is the exit code.
    if (argc == 4 && QByteArray(argv[1]) == "--writer")
        return runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    QCoreApplication app(argc, argv);
    TestBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_backup.moc"
