#pragma once

#include "base/error/Error.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace twq::ini {
class IniFile;
}

namespace twq::dbmanage::backup {

// A backup or restore that could not be done; the message says why, for the user.
class BackupError : public twq::Error
{
public:
    static constexpr int Code = 8120;
    explicit BackupError(const QString &message) : Error(Code, message) {}
};

// What the zip progress window shows: the action word with its two blanks ("Adding  ",
// "Inflating  " …) and the item, or "Finished   " with an empty item once an item is done.
struct ZipProgress
{
    QString action;
    QString item;
    int percent = 0;  // of the current item
};

struct ZipOptions
{
    std::function<void(const ZipProgress &)> progress;
    // Set by the window's "Cancel"; the operation stops at the next item or block.
    const std::atomic_bool *cancelled = nullptr;
};

// "TQ" + yyyymmdd + ".TQM".
QString DefaultBackupName(const QDate &day);
// The archive path with the extension ".TQM" in place of whatever the user typed.
QString WithBackupExtension(const QString &path);
// The file name patterns a backup holds, in the order they are added. The database file of the
// data folder is added first, as a snapshot.
QStringList BackupPatterns();
// The word of the zip progress window for extracting an item of this compression method.
QString ExtractActionWord(int compressionMethod);

// Writes a backup of the data folder into `archive` (replaced when it exists): a consistent
// snapshot of the database, taken through SQLite's online backup while other connections may
// go on writing, then every file of the folder and its sub-folders matching BackupPatterns(),
// paths relative to the data folder. The archive is written beside its final name and renamed
// only when complete, so a failed or cancelled backup never leaves a broken archive under the
// name (and never destroys the previous one). Returns false when cancelled; throws BackupError.
bool CreateBackup(const QString &dataFolder, const QString &archive, const ZipOptions &options = {});

// One file for an archive: where it is on disk and its entry name in the archive.
struct ArchiveItem
{
    QString source;
    QString name;
};
// Writes the files into `archive` (replaced when it exists; written beside it and renamed only
// when complete). `what` names the archive in messages ("backup file", "export library").
// Returns false when cancelled; throws BackupError.
bool WriteArchive(const QString &archive, const QList<ArchiveItem> &files, const ZipOptions &options,
                  const QString &what);

// Integrity check of a database that came from elsewhere (a restore, an export library, the
// earlier version's folder): opened read-only, defensive, with its schema untrusted, so
// nothing in the file can run code or change it; SQLite's integrity check must pass and the
// file must hold no triggers or views. Empty when sound, else the reason.
QString UntrustedDatabaseProblem(const QString &path);

struct RestoreOptions
{
    ZipOptions zip;
    // The structure file the restored database must match (check-only verification).
    QString structureFile;
};

// Restores a backup into `dataFolder` (made when it does not exist). Every entry is extracted
// into a scratch folder first; entries with "..", absolute paths, drive letters or links are
// refused, the archive must hold a database, and the database is opened as untrusted
// (read-only, defensive, schema untrusted) for SQLite's integrity check before the structure
// check runs on it. Only when all of that passed are the files moved into the data folder (the
// database last, its journal files removed); on any failure the data folder is left as it was
// (and a folder made for the restore is removed again). Returns false when cancelled;
// throws BackupError.
bool RestoreBackup(const QString &archive, const QString &dataFolder, const RestoreOptions &options);

// The workstation settings of the backup dialogs (section "System" of "TarnwickQ.ini").
struct BackupSettings
{
    QString folder;       // "BkUpDir": where the last backup went (empty: none yet)
    QString fileName;     // "BkUpFile"
    qint64 lastDay = -1;  // "LastBackup": day number of the last backup, -1 when none
};
BackupSettings ReadBackupSettings(const twq::ini::IniFile &settings);
// After a backup: its folder, its file name and the day it was taken.
void NoteBackup(twq::ini::IniFile &settings, const QString &archive, const QDateTime &when);

}  // namespace twq::dbmanage::backup
