/*
 * Backs up a data folder into a zip archive and restores one back into it. CreateBackup takes a
 * snapshot of the live database through SQLite's online backup into a temporary folder. It then
 * gathers the other files matching BackupPatterns and hands both to WriteArchive. WriteArchive
 * queues the files in libzip and does the actual writing in zip_close, while callbacks report
 * progress and poll the cancel flag of ZipOptions. RestoreBackup reads every entry first and
 * extracts all of them into a scratch folder inside the data folder, checks the database with
 * UntrustedDatabaseProblem and the structure verification, and only then renames the files into
 * place.
 */
#include "dbmanage/backup/Backup.h"

#include "base/files/FileHelpers.h"
#include "base/ini/IniFile.h"
#include "calc/Moment.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/structure/StructureFile.h"
#include "dbmanage/structure/VerifyDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace twq::dbmanage::backup {

namespace {

// Name of the live database in the data folder; also the entry name the snapshot gets in the
// archive and the entry a restore requires.
const QString kDatabase = QStringLiteral("tarnwickq.db");
// Start of the scratch folder names RestoreBackup makes inside the data folder; filesToBackUp
// skips any relative name beginning with it, so a restore's leftovers never enter a backup.
const QString kScratchPrefix = QStringLiteral(".restore-");

// Absolute, cleaned and with a trailing slash, so callers build file paths by plain concatenation
// such as data + kDatabase.
QString folderPath(const QString &folder)
{
    return files::withTrailingSlash(QDir::cleanPath(QDir(folder).absolutePath()));
}

// A null flag means the caller offered no cancel, so the operation never stops early.
bool isCancelled(const ZipOptions &options)
{
    return options.cancelled && options.cancelled->load();
}

// Reports are dropped when no progress callback is set.
void report(const ZipOptions &options, const QString &action, const QString &item, int percent)
{
    if (options.progress)
        options.progress({action, item, percent});
}

// Turns a libzip error code, as zip_open returns it, into readable text; the error struct is
// finished after use to release what it holds.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The database as one consistent moment: SQLite's online backup copies every page under one
// read transaction, so writers of other connections (WAL) go on and are simply not seen.
void snapshotDatabase(const QString &dataFolder, const QString &target)
{
    // Opened read-only and never created, so a missing database fails here instead of being made
    // empty; the failure is rewrapped as BackupError with the folder named.
    Connection source;
    ConnectOptions connect;
    connect.createIfMissing = false;
    connect.readOnly = true;
    try {
        source.open(dataFolder, connect);
    } catch (const twq::Error &e) {
        throw BackupError(QStringLiteral("The database of [%1] cannot be opened: %2").arg(dataFolder, e.message()));
    }
    sqlite3 *copy = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed before
        // throwing.
        sqlite3_close(copy);
        throw BackupError(QStringLiteral("The scratch copy [%1] cannot be made.").arg(target));
    }
    // From here on the scratch copy is closed on every exit, including the throws below.
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(copy, sqlite3_close);
    // Copies the main database of the source connection over the main database of the scratch
    // file.
    sqlite3_backup *job = sqlite3_backup_init(copy, "main", source.handle(), "main");
    if (!job)
        throw BackupError(
            QStringLiteral("The database cannot be copied: %1").arg(QString::fromUtf8(sqlite3_errmsg(copy))));
    int rc = SQLITE_OK;
    // One step for all pages keeps the copy to a single read transaction. A writer in the
    // middle of a commit on a rollback-journal folder is waited for, as connections wait.
    for (int waited = 0; waited <= 10000; waited += 50) {
        // -1 asks for all remaining pages. A busy or locked result is retried every 50 ms until
        // 10000 ms have been waited, at most 201 tries; any other result ends the loop at once.
        rc = sqlite3_backup_step(job, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(50);
    }
    // The job is always finished before rc is judged, so it is released on the failure path too.
    sqlite3_backup_finish(job);
    if (rc != SQLITE_DONE)
        throw BackupError(
            QStringLiteral("The database cannot be copied: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    // The copy travels as one file: no write-ahead log beside it.
    sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
}

// One file to archive: its path, its entry name and its size in bytes, which onCloseProgress uses
// to tell which item libzip is working on.
struct Item
{
    QString source;  // file on disk
    QString name;    // entry name, relative to the data folder
    qint64 size = 0;
};

// Files of the folder and its sub-folders for the patterns, never following links and never
// taking a restore's scratch folder.
QList<Item> filesToBackUp(const QString &data)
{
    QList<Item> items;
    // Entry names already taken, so a file matched by two patterns is added once, under the first
    // pattern that found it.
    QStringList seen;
    QStringList patterns = BackupPatterns();
    for (const QString &pattern : std::as_const(patterns)) {
        QDirIterator it(data, {pattern}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        // Each pattern's hits are sorted, so the archive order is the same for the same folder
        // contents whatever order the file system gives.
        found.sort();
        for (const QString &path : std::as_const(found)) {
            // Relative to the data folder with forward slashes; for example data/Backup/x.db
            // becomes Backup/x.db.
            const QString name = QDir(data).relativeFilePath(path);
            if (name.startsWith(kScratchPrefix) || seen.contains(name))
                continue;
            // The live database goes in as a snapshot; other database files are copies made
            // by the structure check (the "Backup" folder) and travel as they are.
            if (name == kDatabase)
                continue;
            seen << name;
            // The size is read now; the progress shares below rest on it, not on what libzip reads
            // later.
            items.append({path, name, QFileInfo(path).size()});
        }
    }
    return items;
}

// State for onCloseProgress during zip_close: the items in archive order, their total size, and
// the index of the item last announced (-1 before the first).
struct CloseProgress
{
    const ZipOptions *options = nullptr;
    const QList<Item> *items = nullptr;
    qint64 total = 0;
    int current = -1;
};

// libzip reports only a fraction of the whole close, so the current item is found by laying the
// items' sizes end to end and seeing where the written byte count falls.
void onCloseProgress(zip_t *, double fraction, void *state)
{
    auto *p = static_cast<CloseProgress *>(state);
    if (p->items->isEmpty() || p->total <= 0)
        return;
    // Example: items of 100 and 300 bytes (total 400) at fraction 0.5 give done 200; item 0 ends
    // at 100, so index 1, start 100, percent (200-100)*100/300 = 33.
    const qint64 done = qint64(fraction * double(p->total));
    qint64 start = 0;
    int index = 0;
    // The loop stops before the last item, so a count at or past the total still lands on the last
    // item instead of running off the list.
    for (; index < p->items->size() - 1; ++index) {
        if (done < start + p->items->at(index).size)
            break;
        start += p->items->at(index).size;
    }
    // Every item passed over since the last call is announced, and each earlier one is closed with
    // "Finished   ", so the window sees all items even when one callback jumps across several
    // small ones.
    while (p->current < index) {
        if (p->current >= 0)
            report(*p->options, QStringLiteral("Finished   "), {}, 0);
        ++p->current;
        report(*p->options, QStringLiteral("Adding  "), p->items->at(p->current).name, 0);
    }
    const qint64 size = p->items->at(index).size;
    // An empty file shows 100 at once; the clamp keeps rounding at item edges within 0..100.
    const int percent = size > 0 ? int(std::clamp<qint64>((done - start) * 100 / size, 0, 100)) : 100;
    report(*p->options, QStringLiteral("Adding  "), p->items->at(index).name, percent);
}

int onCloseCancel(zip_t *, void *state)
{
    // Non-zero makes libzip abort the close; WriteArchive then tells a cancel from a failure by
    // reading the flag again.
    return isCancelled(*static_cast<const ZipOptions *>(state)) ? 1 : 0;
}

// An entry name made safe for writing beneath a folder, or empty when it would leave the
// folder (absolute, drive letter, "..").
QString safeEntryName(const QString &raw)
{
    QString name = raw;
    // Backslashes count as separators too, so a name using them cannot slip a ".." past the split.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // For example "C:/x" has ':' at index 1 and gives empty.
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return {};
    QStringList parts;
    // Empty parts and "." are dropped, so "./a//b" becomes "a/b"; a name made only of these gives
    // empty, which RestoreBackup refuses as well.
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

}  // namespace

QString UntrustedDatabaseProblem(const QString &path)
{
    sqlite3 *db = nullptr;
    // Read-only and not through a symbolic link at the path; the guard closes the handle on every
    // return, also when the open failed but a handle came back.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(db, sqlite3_close);
    if (rc != SQLITE_OK)
        return QStringLiteral("the database cannot be opened (%1)").arg(QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    // Runs one statement and yields the first column of its first row, or the error text; true
    // when it reached a row or the end. With no rows, value keeps what it held.
    auto firstValue = [&](const char *sql, QString &value) -> bool {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            value = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            return false;
        }
        const int step = sqlite3_step(st);
        if (step == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        else if (step != SQLITE_DONE)
            value = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return step == SQLITE_ROW || step == SQLITE_DONE;
    };
    QString result;
    // integrity_check yields the single row "ok" when the file is sound; otherwise its first row,
    // or the error text, becomes the reason.
    if (!firstValue("PRAGMA integrity_check", result) || result != QLatin1String("ok"))
        return QStringLiteral("the database is damaged (%1)").arg(result);
    // This program never makes triggers or views; in a file from elsewhere they could act on
    // the data once the file is opened normally.
    if (!firstValue("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger','view')", result))
        return QStringLiteral("the database cannot be read (%1)").arg(result);
    // count(*) comes back as text; anything but "0" means at least one trigger or view.
    if (result != QLatin1String("0"))
        return QStringLiteral("the database holds triggers or views, which this program never makes");
    return {};
}

namespace {

// Owns a libzip archive opened for reading and turns each problem into a BackupError that names
// the archive as the user sees it. Its message says nothing was replaced, which holds because
// RestoreBackup moves files in only after its last fail call.
class ZipReader
{
public:
    ZipReader(const QString &path, const QString &shownName) : m_shownName(shownName)
    {
        int error = 0;
        // ZIP_CHECKCONS makes libzip check the archive's directory at open, so damage shows before
        // any entry is judged.
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!m_zip) {
            // fail never returns, so the first matching message ends the constructor; the
            // cut-short test runs before the plain "not a zip" message.
            if (error == ZIP_ER_NOZIP) {
                // A zip cut short lost its directory at the end but still starts like one.
                QFile file(path);
                if (file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04"))
                    fail(QStringLiteral("the archive is incomplete (cut short) or damaged."));
                fail(QStringLiteral("it is not a zip archive."));
            }
            if (error == ZIP_ER_NOENT || error == ZIP_ER_OPEN)
                fail(QStringLiteral("the file cannot be opened."));
            fail(QStringLiteral("the archive is damaged or incomplete (%1).").arg(zipErrorText(error)));
        }
    }
    ~ZipReader()
    {
        // zip_discard closes without writing anything back, which suits an archive opened only for
        // reading.
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;
    zip_t *get() const { return m_zip; }

    [[noreturn]] void fail(const QString &reason) const
    {
        throw BackupError(QStringLiteral("An error occured while reading backup file [%1]: %2 Nothing in the data "
                                         "folder was replaced.")
                              .arg(m_shownName, reason));
    }

private:
    QString m_shownName;
    zip_t *m_zip = nullptr;
};

}  // namespace

QString DefaultBackupName(const QDate &day)
{
    // yyyyMMdd puts the year first in eight digits, so default names sort by day.
    return QStringLiteral("TQ") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".TQM");
}

QString WithBackupExtension(const QString &path)
{
    const QFileInfo info(path);
    // Only the last suffix is replaced: "a.b.zip" becomes "a.b.TQM", and "backup" becomes
    // "backup.TQM".
    const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
    return base + QStringLiteral(".TQM");
}

QStringList BackupPatterns()
{
    // Tables, index and memo files of the earlier engine, settings, definitions, report and
    // form templates, log forms; then database copies in sub-folders.
    return {QStringLiteral("*.adt"), QStringLiteral("*.adi"), QStringLiteral("*.adm"),
            QStringLiteral("*.ini"), QStringLiteral("*.def"), QStringLiteral("*.rtm"),
            QStringLiteral("*.ftm"), QStringLiteral("*.lgf"), QStringLiteral("*.db")};
}

// Maps the libzip compression method of an entry to the word the progress window shows. -1, which
// RestoreBackup passes when the method is unknown, and any unlisted value give "Extracting"; the
// two blanks ZipProgress expects are appended.
QString ExtractActionWord(int method)
{
    QString word;
    switch (method) {
    case 0: word = QStringLiteral("UnStoring"); break;
    case 1: word = QStringLiteral("UnShrinking"); break;
    case 2:
    case 3:
    case 4:
    case 5: word = QStringLiteral("UnReducing"); break;
    case 6: word = QStringLiteral("Exploding"); break;
    case 7: word = QStringLiteral("DeTokenizing"); break;
    case 8: word = QStringLiteral("Inflating"); break;
    case 9: word = QStringLiteral("Enhanced Inflating"); break;
    case 10: word = QStringLiteral("DCL Exploding"); break;
    default: word = QStringLiteral("Extracting"); break;
    }
    return word + QStringLiteral("  ");
}

bool CreateBackup(const QString &dataFolder, const QString &archive, const ZipOptions &options)
{
    const QString data = folderPath(dataFolder);
    // Checked before any scratch folder or archive is made, so a wrong folder leaves nothing
    // behind.
    if (!QFileInfo::exists(data + kDatabase))
        throw BackupError(QStringLiteral("[%1] holds no Tarnwick QRV database to back up.").arg(data));
    // The scratch folder and the snapshot in it are removed when this function returns, which is
    // after WriteArchive's zip_close has read the snapshot.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/twq-backup-XXXXXX"));
    if (!scratch.isValid())
        throw BackupError(QStringLiteral("No scratch folder can be made for the backup."));
    const QString snapshot = scratch.filePath(kDatabase);
    // Reported before the snapshot is taken, so the window shows activity while it runs.
    report(options, QStringLiteral("Adding  "), kDatabase, 0);
    snapshotDatabase(data, snapshot);

    // The snapshot enters first, under the live database's name.
    QList<ArchiveItem> items{{snapshot, kDatabase}};
    for (const Item &item : filesToBackUp(data))
        items.append({item.source, item.name});
    return WriteArchive(archive, items, options, QStringLiteral("backup file"));
}

bool WriteArchive(const QString &archive, const QList<ArchiveItem> &files, const ZipOptions &options,
                  const QString &what)
{
    // Sizes are taken before writing; onCloseProgress divides the close among items by them.
    QList<Item> items;
    for (const ArchiveItem &file : files)
        items.append({file.source, file.name, QFileInfo(file.source).size()});
    int error = 0;
    // libzip writes beside the archive and renames at the end: an old archive of that name
    // stays whole until the new one is complete.
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw BackupError(
            QStringLiteral("The %1 [%2] cannot be written (%3).").arg(what, archive, zipErrorText(error)));
    // Frees the unfinished archive before throwing, so nothing is written under the archive's
    // name.
    auto discard = [&](const QString &message) {
        zip_discard(zip);
        throw BackupError(message);
    };
    for (const Item &item : std::as_const(items)) {
        // Cancel is checked between items here; during the close it is polled through
        // onCloseCancel.
        if (isCancelled(options)) {
            zip_discard(zip);
            return false;
        }
        // zip_source_file only records the file; libzip reads it during zip_close, so every source
        // path must still exist then.
        zip_source_t *source = zip_source_file(zip, QFile::encodeName(item.source).constData(), 0, 0);
        if (!source)
            discard(QStringLiteral("[%1] cannot be read: %2").arg(item.source, QString::fromUtf8(zip_strerror(zip))));
        // ZIP_FL_OVERWRITE lets a later item with the same entry name replace an earlier one
        // instead of failing.
        if (zip_file_add(zip, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // Freed here only because the add failed; once added, the source belongs to the
            // archive.
            zip_source_free(source);
            discard(QStringLiteral("[%1] cannot be added: %2").arg(item.name, QString::fromUtf8(zip_strerror(zip))));
        }
    }
    CloseProgress progress{&options, &items, 0, -1};
    for (const Item &item : std::as_const(items))
        progress.total += item.size;
    // 0.001 asks for a callback at each thousandth of the whole write.
    zip_register_progress_callback_with_state(zip, 0.001, onCloseProgress, nullptr, &progress);
    // libzip's state pointer is not const; the callback only reads the options.
    zip_register_cancel_callback_with_state(zip, onCloseCancel, nullptr, const_cast<ZipOptions *>(&options));
    if (zip_close(zip) != 0) {
        // Read before the discard: a close stopped by the cancel callback also fails, and only the
        // flag tells the two apart.
        const bool cancelled = isCancelled(options);
        const QString reason = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        if (cancelled)
            return false;
        throw BackupError(QStringLiteral("The %1 [%2] cannot be written (%3).").arg(what, archive, reason));
    }
    report(options, QStringLiteral("Finished   "), {}, 0);
    return true;
}

bool RestoreBackup(const QString &archive, const QString &dataFolder, const RestoreOptions &options)
{
    const QString data = folderPath(dataFolder);
    const QString shown = QDir::toNativeSeparators(archive);
    // Throws at once when the archive cannot be opened, before anything is made.
    ZipReader zip(archive, shown);

    // Every entry is judged before anything is written.
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    struct Entry
    {
        zip_uint64_t index;
        QString name;
        bool directory;
        int method;
        zip_uint64_t size;
    };
    QList<Entry> entries;
    bool hasDatabase = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry whose name cannot be read cannot be judged, so the whole archive is refused.
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            zip.fail(QStringLiteral("an entry cannot be read (%1).").arg(QString::fromUtf8(zip_strerror(zip.get()))));
        const QString raw = QString::fromUtf8(st.name);
        const QString name = safeEntryName(raw);
        if (name.isEmpty())
            zip.fail(QStringLiteral("the entry \"%1\" points outside the data folder.").arg(raw));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the high 16 bits of the external attributes hold the file mode,
        // and a symbolic link there is refused; entries from other systems are not tested this
        // way.
        if (zip_file_get_external_attributes(zip.get(), zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
            zip.fail(QStringLiteral("the entry \"%1\" is a link, which a backup never holds.").arg(raw));
        // Taken from the raw name, because safeEntryName has dropped the trailing slash.
        const bool directory = raw.endsWith(QLatin1Char('/'));
        hasDatabase = hasDatabase || (!directory && name == kDatabase);
        // -1 and 0 stand for what libzip did not give; a size of 0 only turns off the per-block
        // percent reports.
        entries.append({zip_uint64_t(i), name, directory, (st.valid & ZIP_STAT_COMP_METHOD) ? int(st.comp_method) : -1,
                        (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
    }
    if (!hasDatabase)
        zip.fail(QStringLiteral("it is not a Tarnwick QRV backup (it holds no %1).").arg(kDatabase));

    const bool existed = QFileInfo(data).isDir();
    // A path that exists but is not a folder is refused; a missing one is made here.
    if (!existed && QFileInfo::exists(QDir::cleanPath(data)))
        throw BackupError(QStringLiteral("[%1] is not a folder.").arg(data));
    if (!QDir().mkpath(data))
        throw BackupError(QStringLiteral("Unable to create data folder [%1].").arg(data));
    // A folder made for this restore goes again when the restore does not finish.
    struct MadeFolder
    {
        QString path;
        bool keep = false;
        // Runs on every exit, including returns on cancel and throws, so a folder made for this
        // restore goes unless keep was set.
        ~MadeFolder()
        {
            if (!path.isEmpty() && !keep)
                QDir(path).removeRecursively();
        }
    } made{existed ? QString() : data, false};

    // Scratch inside the data folder: the same file system, so the files move in by rename.
    QTemporaryDir scratch(data + kScratchPrefix + QStringLiteral("XXXXXX"));
    // QTemporaryDir removes the scratch folder with whatever is still in it when the function
    // ends, so a cancel or failure leaves no extracted files behind.
    if (!scratch.isValid())
        throw BackupError(QStringLiteral("The data folder [%1] cannot be written.").arg(data));
    const QString work = files::withTrailingSlash(scratch.path());

    // One buffer of 1 << 20 bytes (1 MiB) serves every entry.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    QStringList extracted;
    for (const Entry &entry : std::as_const(entries)) {
        if (isCancelled(options.zip))
            return false;
        // The name was cleaned by safeEntryName, so the target stays beneath the scratch folder.
        const QString target = work + entry.name;
        if (entry.directory) {
            QDir().mkpath(target);
            continue;
        }
        // Fails when the parent folder cannot be made or a folder already sits at the file's name,
        // such as an entry "a" after an entry "a/".
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || QFileInfo(target).isDir())
            zip.fail(QStringLiteral("the entry \"%1\" cannot be written.").arg(entry.name));
        const QString action = ExtractActionWord(entry.method);
        report(options.zip, action, entry.name, 0);
        zip_file_t *in = zip_fopen_index(zip.get(), entry.index, 0);
        if (!in)
            zip.fail(QStringLiteral("the entry \"%1\" cannot be read (%2).")
                         .arg(entry.name, QString::fromUtf8(zip_strerror(zip.get()))));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> inGuard(in, zip_fclose);
        QFile out(target);
        // Truncate lets a repeated entry name overwrite the earlier extraction.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            zip.fail(QStringLiteral("the entry \"%1\" cannot be written (%2).").arg(entry.name, out.errorString()));
        zip_uint64_t done = 0;
        for (;;) {
            // Checked per block, so a large entry stops within one buffer of reading.
            if (isCancelled(options.zip))
                return false;
            const zip_int64_t n = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                zip.fail(QStringLiteral("the entry \"%1\" is damaged (%2).")
                             .arg(entry.name, QString::fromUtf8(zip_file_strerror(in))));
            if (n == 0)
                break;
            if (out.write(buffer.constData(), n) != n)
                zip.fail(QStringLiteral("the entry \"%1\" cannot be written (%2).").arg(entry.name, out.errorString()));
            done += zip_uint64_t(n);
            if (entry.size > 0)
                report(options.zip, action, entry.name, int(qMin<zip_uint64_t>(100, done * 100 / entry.size)));
        }
        if (!out.flush())
            zip.fail(QStringLiteral("the entry \"%1\" cannot be written (%2).").arg(entry.name, out.errorString()));
        out.close();
        report(options.zip, QStringLiteral("Finished   "), {}, 0);
        // Each name is listed once, so a repeated entry is moved in once, with its last extracted
        // content.
        if (!extracted.contains(entry.name))
            extracted << entry.name;
    }

    // Checked on the scratch copy, so a rejected database never reaches the data folder.
    const QString problem = UntrustedDatabaseProblem(work + kDatabase);
    if (!problem.isEmpty())
        zip.fail(problem + QLatin1Char('.'));
    QStringList lines;
    bool structureOk = false;
    try {
        twq::dbmanage::structure::VerifyHooks hooks;
        // Status lines are collected only to quote the last of them in the message below.
        hooks.status = [&](const QString &line) { lines << line; };
        structureOk = twq::dbmanage::structure::VerifyDatabase(work, options.structureFile,
                                                               twq::dbmanage::structure::VerifyMode::CheckOnly, hooks);
    } catch (const twq::Error &e) {
        lines << e.message();
    }
    if (!structureOk)
        zip.fail(QStringLiteral("its tables do not match this program's table structure (%1).")
                     .arg(lines.mid(qMax(0, int(lines.size()) - 2)).join(QLatin1Char(' '))));

    // Verified: move the files in, the database last and without the old one's journal files.
    auto moveIn = [&](const QString &name) {
        // Renames one extracted file into its place, making parent folders first. A failure here
        // comes after earlier files were already moved, which is why the message asks for another
        // restore.
        const QString target = data + name;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (std::rename(QFile::encodeName(work + name).constData(), QFile::encodeName(target).constData()) != 0)
            throw BackupError(
                QStringLiteral("[%1] cannot be replaced: restore stopped part way. Restore again.").arg(target));
    };
    // Everything but the database goes first, so the database only arrives once all files beside
    // it are in.
    for (const QString &name : std::as_const(extracted)) {
        if (name != kDatabase)
            moveIn(name);
    }
    // The old database's journal and log files are removed first, so none of them lies beside the
    // restored database when it is next opened.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(data + kDatabase + QLatin1String(suffix));
    moveIn(kDatabase);
    // The database is in place, so a folder made for this restore is kept.
    made.keep = true;
    return true;
}

BackupSettings ReadBackupSettings(const twq::ini::IniFile &settings)
{
    BackupSettings result;
    result.folder = settings.readString(QStringLiteral("System"), QStringLiteral("BkUpDir"));
    result.fileName = settings.readString(QStringLiteral("System"), QStringLiteral("BkUpFile"));
    // -1 when LastBackup is absent, the same value BackupSettings holds when no backup was taken.
    result.lastDay = settings.readInteger(QStringLiteral("System"), QStringLiteral("LastBackup"), -1);
    return result;
}

void NoteBackup(twq::ini::IniFile &settings, const QString &archive, const QDateTime &when)
{
    const QFileInfo info(archive);
    // Folder (with a trailing slash) and file name are stored apart, the pair ReadBackupSettings
    // reads back; the day is the calc day number of the date, narrowed to int.
    settings.writeString(QStringLiteral("System"), QStringLiteral("BkUpDir"),
                         files::withTrailingSlash(info.absolutePath()));
    settings.writeString(QStringLiteral("System"), QStringLiteral("BkUpFile"), info.fileName());
    settings.writeInteger(QStringLiteral("System"), QStringLiteral("LastBackup"),
                          int(twq::calc::dayNumberOf(when.date())));
}

}  // namespace twq::dbmanage::backup
