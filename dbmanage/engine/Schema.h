#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace twq::dbmanage {

// The type words of the structure file. How each is stored in SQLite:
//   LOGICAL                         INTEGER 0/1 (NULL reads as false)
//   DATE, COMPACTDATE               INTEGER days since 30 Dec 1899 (NULL = empty date)
//   TIMESTAMP                       REAL days since 30 Dec 1899, time of day as fraction
//   TIME                            INTEGER milliseconds since midnight
//   INTEGER, SHORTINT, AUTOINC      INTEGER
//   NUMERIC, DOUBLE, CURDOUBLE, MONEY  REAL
//   CHARACTER, VARCHAR, MEMO        TEXT (CHARACTER/VARCHAR kept without trailing blanks)
//   BINARY, RAW                     BLOB
enum class FieldType {
    Logical,
    Numeric,
    Date,
    Character,
    Memo,
    Binary,
    Varchar,
    CompactDate,
    Double,
    Integer,
    ShortInt,
    Time,
    Timestamp,
    AutoInc,
    Raw,
    CurDouble,
    Money
};

QString typeWord(FieldType type);
std::optional<FieldType> parseTypeWord(const QString &word);

bool isTextType(FieldType t);
bool isDateType(FieldType t);     // DATE, COMPACTDATE
bool isIntegerType(FieldType t);  // INTEGER, SHORTINT, AUTOINC
bool isFloatType(FieldType t);    // NUMERIC, DOUBLE, CURDOUBLE, MONEY

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Character;
    int length = 0;
    int decimals = 0;

    bool operator==(const FieldDef &) const = default;
};

// "name,TYPE,length,decimals;" per field, as the structure file writes a field list.
// Throws EngineError(InvalidExpression) on an entry it cannot read.
QList<FieldDef> parseFieldList(const QString &text);
QString formatFieldList(const QList<FieldDef> &fields);

enum TagOption { TagCompound = 0x1, TagCustom = 0x2, TagDescending = 0x4, TagUnique = 0x8 };

struct IndexTag
{
    QString name;
    QString expression;  // "PILOT_NO;DEP_DATE" or an expression such as "UPPER(Name)"
    QString condition;   // empty: every record
    int options = 0;     // TagOption bits

    bool operator==(const IndexTag &) const = default;
};

// "[COMPOUND,CUSTOM,DESCENDING,UNIQUE]" with the present options in that order; "[]" for none.
QString formatTagOptions(int options);
int parseTagOptions(const QString &text);  // accepts with or without brackets, any case
// "tag|expression|condition|[options]" as the structure file writes a tag.
QString formatTag(const IndexTag &tag);

}  // namespace twq::dbmanage
