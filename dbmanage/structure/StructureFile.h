#pragma once

#include "base/error/Error.h"
#include "dbmanage/engine/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace twq::dbmanage::structure {

// The table kinds an alias or a structure file names. The embedded engine has one kind of
// table; the letter is kept so the files read and write as they always have.
enum class TableType { Adt, Cdx, Ntx, Dictionary };

// A structure file that cannot be used, a REVDATE that is not a number, or a backup step that
// failed ("Error copying ...", "Error deleting ..."). The text is for the user.
class StructureError : public twq::Error
{
public:
    static constexpr int Code = 8003;
    explicit StructureError(const QString &message) : Error(Code, message) {}
};

// One line of a structure file: the keyword before the first blank (control characters and
// blanks trimmed) and everything after that blank, untrimmed.
struct StructureLine
{
    QString keyword;
    QString arguments;
};
StructureLine splitStructureLine(const QString &line);

// One TABLE_BEGIN … INDEX_END block.
struct TableBlock
{
    QString fileName;          // the TABLE name upper-cased, with its extension: "PILOTS.ADT"
    QString password;          // after the first "|" of the TABLE line; empty for none
    QStringList fieldEntries;  // FIELD arguments with every "|" replaced by ","
    QStringList tagEntries;    // INDEX arguments as written

    // The table's name in the data folder's database: the file name up to its first dot.
    QString tableName() const;
    // The field entries joined: compared as text with the table's actual field list, so a
    // difference in order, name case, length, decimals or even a missing ";" is a mismatch.
    QString expectedFieldList() const;
    // The fields to create. Each entry is read on its own, so an entry that lacks its closing
    // ";" still creates its field. Throws EngineError on an entry the engine cannot read.
    QList<FieldDef> fieldDefs() const;
    // The tags to create: fields 1 to 3 of each entry are name, key expression and condition;
    // the options are the text between the entry's first "[" and first "]". Throws
    // EngineError on an unknown option.
    QList<IndexTag> tags() const;
};

// The table blocks of a structure file, read in full before any table is touched, so a file
// that is cut off never leaves the data folder half brought up to date.
class StructureFile
{
public:
    // Throws StructureError: "Invalid Structure File" when there is no ALIAS line or a block
    // ends early, or when the file cannot be read.
    static StructureFile read(const QString &path);
    static StructureFile parse(const QString &text);
    static StructureFile parseLines(const QStringList &lines);

    // From the third field of the ALIAS line: "C" CDX, "N" NTX, anything else ADT.
    TableType tableType = TableType::Adt;
    // In file order. Reading stops after a block whose TABLE line names no table: verification
    // fails there and looks at nothing later.
    QList<TableBlock> tables;
};

// The file's lines, split at any line ending.
QStringList readStructureLines(const QString &path);

// Today as a day number (days since 30 Dec 1899), the scale of REVDATE.
int todayDayNumber();

// The number on the first REVDATE line (blanks around it ignored); today's day number when the
// file has none. Throws StructureError when the number is not an integer or the file cannot
// be read.
int ReadStructureDate(const QString &structureFile);

}  // namespace twq::dbmanage::structure
