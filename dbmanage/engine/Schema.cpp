/*
 * Converts between the structure file's text forms and the schema types: type words and FieldType,
 * semicolon-closed field lists and FieldDef lists, and bracketed option lists and TagOption bit
 * sets. Two fixed tables drive both directions, one pairing each FieldType with its word and one
 * pairing each tag bit with its word. Every read failure throws EngineError with InvalidExpression
 * and quotes what it could not read.
 */
#include "dbmanage/engine/Schema.h"

#include "dbmanage/engine/EngineError.h"

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace twq::dbmanage {
namespace {

// typeWord and parseTypeWord scan this linearly, and parsing compares case-sensitively, so
// "logical" is rejected as a type word.
const std::array<std::pair<FieldType, QLatin1String>, 17> typeWords{{
    {FieldType::Logical, QLatin1String("LOGICAL")},
    {FieldType::Numeric, QLatin1String("NUMERIC")},
    {FieldType::Date, QLatin1String("DATE")},
    {FieldType::Character, QLatin1String("CHARACTER")},
    {FieldType::Memo, QLatin1String("MEMO")},
    {FieldType::Binary, QLatin1String("BINARY")},
    {FieldType::Varchar, QLatin1String("VARCHAR")},
    {FieldType::CompactDate, QLatin1String("COMPACTDATE")},
    {FieldType::Double, QLatin1String("DOUBLE")},
    {FieldType::Integer, QLatin1String("INTEGER")},
    {FieldType::ShortInt, QLatin1String("SHORTINT")},
    {FieldType::Time, QLatin1String("TIME")},
    {FieldType::Timestamp, QLatin1String("TIMESTAMP")},
    {FieldType::AutoInc, QLatin1String("AUTOINC")},
    {FieldType::Raw, QLatin1String("RAW")},
    {FieldType::CurDouble, QLatin1String("CURDOUBLE")},
    {FieldType::Money, QLatin1String("MONEY")},
}};

// Listed in the order the structure file writes them.
const std::array<std::pair<int, QLatin1String>, 4> tagOptionWords{{
    {TagCompound, QLatin1String("COMPOUND")},
    {TagCustom, QLatin1String("CUSTOM")},
    {TagDescending, QLatin1String("DESCENDING")},
    {TagUnique, QLatin1String("UNIQUE")},
}};

// Because it never returns, callers can use it inside an if without an else.
[[noreturn]] void badEntry(const QString &entry, const QString &reason)
{
    throw EngineError(ErrorCode::InvalidExpression, u"Invalid field list entry \"%1\": %2"_s.arg(entry, reason));
}

// Empty text, text that is not a number, and negative numbers such as "-1" are all rejected, and
// the message names which count failed.
int readCount(const QString &entry, const QString &text, const QString &what)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        badEntry(entry, u"%1 \"%2\" is not a whole number"_s.arg(what, text));
    return value;
}

}  // namespace

QString typeWord(FieldType type)
{
    for (const auto &[t, word] : typeWords) {
        if (t == type)
            return QString(word);
    }
    return {};
}

std::optional<FieldType> parseTypeWord(const QString &word)
{
    for (const auto &[t, w] : typeWords) {
        if (word == w)
            return t;
    }
    return std::nullopt;
}

bool isTextType(FieldType t)
{
    return t == FieldType::Character || t == FieldType::Varchar || t == FieldType::Memo;
}

bool isDateType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::CompactDate;
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::ShortInt || t == FieldType::AutoInc;
}

bool isFloatType(FieldType t)
{
    return t == FieldType::Numeric || t == FieldType::Double || t == FieldType::CurDouble || t == FieldType::Money;
}

// Splitting on ';' gives one more piece than there are entries. For example,
// "A,DATE,0,0;B,LOGICAL,0,0;" gives three pieces, the last one empty, so the loop stops one short.
// Empty text parses to an empty list.
QList<FieldDef> parseFieldList(const QString &text)
{
    QList<FieldDef> fields;
    const QStringList pieces = text.split(u';');
    // Every entry is closed by its semicolon, so only blanks may follow the last one.
    const QString tail = pieces.last().trimmed();
    if (!tail.isEmpty())
        badEntry(tail, u"the entry is not closed by \";\""_s);
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QString entry = pieces.at(i).trimmed() + u';';
        // The parts are trimmed one by one, so "Name , CHARACTER , 20 , 0" is accepted. A blank
        // entry between ";;", or a name that contains a comma, does not give four parts and is
        // rejected.
        const QStringList parts = pieces.at(i).split(u',');
        if (parts.size() != 4)
            badEntry(entry, u"expected name,TYPE,length,decimals"_s);
        FieldDef field;
        field.name = parts.at(0).trimmed();
        if (field.name.isEmpty())
            badEntry(entry, u"the field name is missing"_s);
        const QString word = parts.at(1).trimmed();
        const std::optional<FieldType> type = parseTypeWord(word);
        if (!type)
            badEntry(entry, u"unknown type word \"%1\""_s.arg(word));
        field.type = *type;
        field.length = readCount(entry, parts.at(2).trimmed(), u"length"_s);
        field.decimals = readCount(entry, parts.at(3).trimmed(), u"decimals"_s);
        fields.append(field);
    }
    return fields;
}

// An empty list gives an empty string, which parseFieldList reads back as an empty list.
QString formatFieldList(const QList<FieldDef> &fields)
{
    QString out;
    for (const FieldDef &f : fields)
        out += f.name + u',' + typeWord(f.type) + u',' + QString::number(f.length) + u',' + QString::number(f.decimals)
               + u';';
    return out;
}

// The output follows the table order whatever the bit order, and bits outside the four options are
// dropped. For example, 0x9 gives "[COMPOUND,UNIQUE]".
QString formatTagOptions(int options)
{
    QStringList present;
    for (const auto &[bit, word] : tagOptionWords) {
        if (options & bit)
            present.append(QString(word));
    }
    return u'[' + present.join(u',') + u']';
}

// Each bracket is stripped on its own and empty pieces are skipped, so "", "[]" and
// "UNIQUE,,COMPOUND" all parse; the last gives 0x8|0x1 = 0x9.
int parseTagOptions(const QString &text)
{
    QString list = text.trimmed();
    if (list.startsWith(u'['))
        list.remove(0, 1);
    if (list.endsWith(u']'))
        list.chop(1);
    int options = 0;
    for (const QString &piece : list.split(u',')) {
        const QString word = piece.trimmed();
        if (word.isEmpty())
            continue;
        int bit = 0;
        // Unlike type words, options match in any case. A repeated option just sets the same bit
        // again.
        for (const auto &[b, w] : tagOptionWords) {
            if (word.compare(w, Qt::CaseInsensitive) == 0)
                bit = b;
        }
        // A misspelt option must not quietly give, say, a non-unique index.
        if (bit == 0) {
            throw EngineError(ErrorCode::InvalidExpression,
                              u"Invalid index options \"%1\": unknown option \"%2\""_s.arg(text, word));
        }
        options |= bit;
    }
    return options;
}

// The options part always keeps its brackets, so a tag with no condition and no options is written
// as "T|PILOT_NO||[]".
QString formatTag(const IndexTag &tag)
{
    return tag.name + u'|' + tag.expression + u'|' + tag.condition + u'|' + formatTagOptions(tag.options);
}

}  // namespace twq::dbmanage
