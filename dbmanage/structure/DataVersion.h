#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace twq::dbmanage::structure {

// The data version this program's tables and scripts bring the data's contents up to.
constexpr int CurrentDataVersion = 13;

// The data version kept in the one record of the table "Rev" (field DBVersion) of the data
// folder. When the table has no record and the data folder's "DB.ini" exists, a record is added
// with "System"/"DBVersion" of that file (default 0), the version of the tables that ship
// with the program. Returns -1 when the version cannot be read: no database or no "Rev"
// table in the folder, the table held exclusively elsewhere, or no record and no "DB.ini" to
// seed one from.
int ReadDataVersion(const QString &dataFolder);

// Writes the version into the first record of "Rev" (adding the record when there is none).
// Throws EngineError.
void WriteDataVersion(const QString &dataFolder, int version);

// The text of a named upgrade script from the script store; nothing when there is no script of
// that name.
using ScriptLookup = std::function<std::optional<QString>(const QString &name)>;
// Shown to the user: "<script> failed! ADS/SQL ERROR: <engine message>".
using ScriptFailureReport = std::function<void(const QString &message)>;

// Runs the scripts "dbUpdate<n>" for n = from + 1 up to CurrentDataVersion, skipping numbers
// that have no script, then writes CurrentDataVersion. Each script runs in its own
// transaction. A script that fails because an object it creates exists already (or one it
// drops is gone) has been applied before: the error is ignored and what ran is kept. Any other
// failure rolls that script back, is reported, and the next script runs. Data already at or
// beyond CurrentDataVersion is left alone, so a newer release's data is never marked older.
// Returns false when a script failed. Throws EngineError when the folder cannot be opened or
// the version cannot be written.
bool UpgradeDataVersion(const QString &dataFolder, int from, const ScriptLookup &scripts,
                        const ScriptFailureReport &reportFailure);

}  // namespace twq::dbmanage::structure
