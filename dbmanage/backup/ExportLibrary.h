#pragma once

#include "dbmanage/backup/Backup.h"

#include <QString>

namespace twq::dbmanage::backup {

// Export libraries carry one pilot or one aircraft with its records between installations: a
// zip archive (".TPQ" pilots, ".TAQ" aircraft) holding the tag file "ExportTag.ini" and one
// database "EXP_Library.db" with a table "EXP_<table>" per exported table. Both are written
// into and read from the workstation's temporary folder.
QString ExportTagFileName();       // "ExportTag.ini"
QString ExportDatabaseFileName();  // "EXP_Library.db"

// The path with `extension` ("TPQ", "TAQ") in place of whatever the user typed.
QString WithLibraryExtension(const QString &path, const QString &extension);
// Removes "ExportTag.ini" and every file whose name begins with "EXP_" from the folder.
void ClearExportFiles(const QString &tempFolder);

// Packs "ExportTag.ini" and the "EXP_*" files of the temporary folder into `archive` (replaced
// only once complete). Returns false when cancelled; throws BackupError.
bool WriteExportLibrary(const QString &tempFolder, const QString &archive, const ZipOptions &options = {});

// Clears the earlier export files of the temporary folder and extracts the library into it.
// A library is taken only as the two files above: any other entry, a missing one, or a
// database that fails the untrusted check (UntrustedDatabaseProblem) refuses the whole library
// and leaves no export files behind. Returns false when cancelled; throws BackupError with
// "An error occured while reading library [<file>]. " and the reason.
bool ReadExportLibrary(const QString &archive, const QString &tempFolder, const ZipOptions &options = {});

}  // namespace twq::dbmanage::backup
