#pragma once

#include "dbmanage/structure/StructureFile.h"

#include <QString>
#include <QStringList>

namespace twq::dbmanage::structure {

// The alias file ("ads.ini"): section "Databases", one key per alias, value "folder;letter" with
// the letter "A" (ADT), "C" (CDX), "N" (NTX) or "D" (data dictionary, where the folder part
// ends in the dictionary's file name with the extension ".add"). Which copy of the file a
// program uses is the caller's choice; these take its path.

// Reads the alias. False when the file has no such alias. Otherwise the text before ";" is cut
// after its last "/" (which drops a dictionary's file name) and the letter after ";" gives the
// type (any letter but A, C or N is the dictionary kind); a value without ";" counts as found
// and leaves `folder` and `type` as they were.
bool ReadAliasFolder(const QString &aliasFile, const QString &alias, QString &folder, TableType &type);

// Writes "folder;letter" under the alias. For the dictionary kind with a dictionary name the
// folder part is the folder plus that name with its extension changed to ".add". Throws
// twq::ini::IniFileError when the file cannot be written.
void WriteAlias(const QString &aliasFile, const QString &alias, const QString &folder, TableType type,
                const QString &dictionaryName = {});

// The tables of the database in the alias's folder (or, when there is no such alias, in the
// folder given), upper-cased and sorted; with `keepExtensions` each name ends in ".ADT"
// (".DBF" for the other kinds), as the table files were named. A folder without a database
// has no tables. Throws EngineError when the database cannot be read.
QStringList ListAliasTables(const QString &aliasFile, const QString &aliasOrFolder, bool keepExtensions);

}  // namespace twq::dbmanage::structure
