#pragma once

#include <QString>

#include <functional>

namespace twq::db::structure {

// Where verification sends its status lines (the database manager appends them to its log, the
// main program shows each in its working window); empty: nowhere.
using StatusCallback = std::function<void(const QString &line)>;

// Check-only mode changes nothing; update mode brings the tables up to date.
enum class VerifyMode { CheckOnly, Update };

// The folder beneath the data folder that holds each table as it was before it was rebuilt or
// its tags re-created (a later copy of the same table replaces an earlier one).
QString backupFolderOf(const QString &dataFolder);

// Compares every table of the data folder with the blocks of the structure file, in file order.
//
// Check-only mode changes nothing and stops at the first table that is missing or differs.
// Update mode creates missing tables, re-creates index tags that differ (tags the file does
// not list stay) and rebuilds tables whose field list differs, keeping every record (fields
// matched by name). Before any change to an existing table a complete copy of it goes into
// the "Backup" folder; a rebuild then swaps the new table in with one transaction, so a rebuild
// that fails leaves the table as it was.
//
// Returns true when every table matches or was brought up to date, false when a table failed
// (check-only) or the folders cannot be connected ("ERROR - Unable to connect to database!").
// Throws StructureError ("Invalid Structure File", "Error copying …", "Error deleting …") and
// EngineError (among others a table another user has open: update mode opens each table
// exclusively, check-only mode shared).
//
// `serverTypes` is passed on to the connections of a server backend; the embedded engine has
// one kind and ignores it.
bool VerifyDatabase(const QString &dataFolder, const QString &structureFile, VerifyMode mode,
                    const StatusCallback &status = {}, int serverTypes = 0);

} // namespace twq::db::structure
