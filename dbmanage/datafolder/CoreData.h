#pragma once

#include "base/error/Error.h"
#include "dbmanage/structure/VerifyDatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace twq::dbmanage::datafolder {

// A data folder that cannot be made or filled, or a seed file that does not fit its table.
// The text is for the user.
class DataFolderError : public twq::Error
{
public:
    static constexpr int Code = 8005;
    explicit DataFolderError(const QString &message) : Error(Code, message) {}
};

// A seed file read: the field names of its header row and its rows of text cells.
struct SeedFile
{
    QStringList header;
    QList<QStringList> rows;
};

// CSV as written by hand or a spreadsheet: comma separated, cells with commas, quotes or line
// breaks in double quotes (a doubled quote inside is one quote). Blank lines are skipped.
// Throws DataFolderError (naming `fileName` and the line) for an unclosed quote or a row whose
// number of cells differs from the header's.
SeedFile parseSeedFile(const QString &text, const QString &fileName);

// Makes `dataFolder` a working data folder from the CoreData templates:
//   1. creates the folder when missing;
//   2. copies "DB.ini" from CoreData only when the folder has none;
//   3. runs VerifyDatabase in update mode (missing tables created, others brought up to date);
//   4. loads each "<table>.csv" of CoreData into its table, but only when the table is empty,
//      so data already there is never touched. Each table's rows go in with one transaction.
// Status lines and the consent to cut or changed values go to VerifyDatabase through `hooks`.
// Returns VerifyDatabase's result (no
// seeding when it is false). Throws DataFolderError (folder or file not writable, a seed file
// that names an unknown table or field, or a value that does not fit its field), StructureError
// and EngineError.
bool CreateDataFolderFromCoreData(const QString &coreDataFolder, const QString &dataFolder,
                                  const QString &structureFile,
                                  const twq::dbmanage::structure::VerifyHooks &hooks = {});

// Creates the tables of the structure file that an existing data folder lacks (a newer
// release adds one), each with its tags and its CoreData seed rows, as a new folder gets them;
// one transaction per table. Tables that exist are not touched, and a read-only folder gets
// nothing. Returns the names of the tables made. Throws as CreateDataFolderFromCoreData does.
QStringList CreateMissingTables(const QString &coreDataFolder, const QString &dataFolder, const QString &structureFile);

}  // namespace twq::dbmanage::datafolder
