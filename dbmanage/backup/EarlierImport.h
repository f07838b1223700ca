#pragma once

#include "dbmanage/structure/DataVersion.h"

#include <QString>

#include <functional>

namespace twq::dbmanage::backup {

struct EarlierImportHooks
{
    // "...Importing <table> records", "...Cleaning up imported data".
    std::function<void(const QString &)> status;
    // "<script> failed! ADS/SQL ERROR: <engine message>"; the import goes on with the next table.
    std::function<void(const QString &)> failure;
};

// "Import from Tarnwick v3.x": for each table of the data folder that has a script "id" + table
// name (as the database names it: "idPILOTS") in the store, the table's records are replaced by what the script reads
// from the earlier version's database (attached as the schema "old"; the scripts read "old.<table>"). Each table's
// DELETE and import run in one transaction: a script that fails leaves that table exactly as it was (a failure because
// the earlier version lacks the table is not reported). Then the script "amImportCleanup", when there is one. The
// earlier database is checked as untrusted first (UntrustedDatabaseProblem); attaching it is the only way its file is
// read, and its path is a bound value. Returns the number of tables imported. Throws BackupError when the earlier
// folder has no usable database, EngineError when the data folder cannot be opened.
int ImportEarlierVersion(const QString &dataFolder, const QString &earlierFolder,
                         const structure::ScriptLookup &scripts, const EarlierImportHooks &hooks);

}  // namespace twq::dbmanage::backup
