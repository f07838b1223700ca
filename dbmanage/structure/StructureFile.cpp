/*
 * Parses structure files into table blocks. The text is split into lines, the ALIAS line sets the
 * table type, and each TABLE_BEGIN block then yields its TABLE name and password, its FIELD
 * entries up to FIELD_END and its INDEX entries up to INDEX_END. skipTo and collect share one
 * cursor that each call moves forward, so the file must give ALIAS first and each block's fields
 * before its indexes. ReadStructureDate scans the same lines on its own for a REVDATE value.
 */
#include "dbmanage/structure/StructureFile.h"

#include "calc/Moment.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

namespace twq::dbmanage::structure {

namespace {

QString invalidFile()
{
    return QStringLiteral("Invalid Structure File");
}

// Control characters count as blanks here, as they always have in this file format.
QString trimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit up to 0x20 is dropped from both ends, so tab, CR, LF and NUL go along with
    // blanks.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Reads lines until one with `keyword`; false at the end of the text.
bool skipTo(const QStringList &lines, qsizetype &i, const QString &keyword, StructureLine &found)
{
    while (i < lines.size()) {
        // The cursor moves past the matching line, so the caller's next search starts on the line
        // after it.
        found = splitStructureLine(lines.at(i++));
        if (found.keyword == keyword)
            return true;
    }
    return false;
}

// Collects the arguments of `entryKeyword` lines up to `endKeyword`; other lines are skipped.
bool collect(const QStringList &lines, qsizetype &i, const QString &entryKeyword, const QString &endKeyword,
             QStringList &entries)
{
    while (i < lines.size()) {
        const StructureLine line = splitStructureLine(lines.at(i++));
        if (line.keyword == endKeyword)
            return true;
        if (line.keyword == entryKeyword)
            entries.append(line.arguments);
    }
    // The text ended before `endKeyword`, which parseLines treats as a block that ends early.
    return false;
}

QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineEnd);
    // Only one trailing empty entry is removed: "A\nB\n" gives "A", "B" rather than a third empty
    // line, but a real blank line before the end stays.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

StructureLine splitStructureLine(const QString &line)
{
    // Only a space splits the line, never a tab: "FIELD  NAME" gives keyword "FIELD" and arguments
    // " NAME" with its leading blank kept.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {trimControl(line), QString()};
    return {trimControl(line.left(blank)), line.mid(blank + 1)};
}

QString TableBlock::tableName() const
{
    // A name with no dot is returned whole.
    return fileName.section(QLatin1Char('.'), 0, 0);
}

QString TableBlock::expectedFieldList() const
{
    return fieldEntries.join(QString());
}

QList<FieldDef> TableBlock::fieldDefs() const
{
    QList<FieldDef> fields;
    for (const QString &entry : fieldEntries) {
        const QString text = entry.trimmed();
        // Adding the ";" lets each entry parse as a complete list on its own.
        fields += parseFieldList(text.endsWith(QLatin1Char(';')) ? text : text + QLatin1Char(';'));
    }
    return fields;
}

QList<IndexTag> TableBlock::tags() const
{
    QList<IndexTag> result;
    for (const QString &entry : tagEntries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        IndexTag tag;
        tag.name = parts.value(0);
        tag.expression = parts.value(1);
        tag.condition = parts.value(2);
        // The brackets are searched in the whole entry, not in one field; a "]" before the first
        // "[" gives no options.
        const qsizetype open = entry.indexOf(QLatin1Char('['));
        const qsizetype close = entry.indexOf(QLatin1Char(']'));
        if (open >= 0 && close > open)
            tag.options = parseTagOptions(entry.mid(open + 1, close - open - 1));
        result.append(tag);
    }
    return result;
}

QStringList readStructureLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StructureError(QStringLiteral("Cannot open the structure file %1: %2").arg(path, file.errorString()));
    return splitLines(QString::fromUtf8(file.readAll()));
}

StructureFile StructureFile::read(const QString &path)
{
    return parseLines(readStructureLines(path));
}

StructureFile StructureFile::parse(const QString &text)
{
    return parseLines(splitLines(text));
}

StructureFile StructureFile::parseLines(const QStringList &lines)
{
    StructureFile file;
    qsizetype i = 0;
    StructureLine line;
    if (!skipTo(lines, i, QStringLiteral("ALIAS"), line))
        throw StructureError(invalidFile());
    // Field index 2 is the third "|" field: "a|b|c" gives "C". A line with fewer fields gives an
    // empty letter, and the type stays Adt.
    const QString letter = line.arguments.section(QLatin1Char('|'), 2, 2).trimmed().toUpper();
    if (letter == QLatin1String("C"))
        file.tableType = TableType::Cdx;
    else if (letter == QLatin1String("N"))
        file.tableType = TableType::Ntx;

    while (skipTo(lines, i, QStringLiteral("TABLE_BEGIN"), line)) {
        TableBlock block;
        if (!skipTo(lines, i, QStringLiteral("TABLE"), line))
            throw StructureError(invalidFile());
        const qsizetype bar = line.arguments.indexOf(QLatin1Char('|'));
        block.fileName = trimControl(bar < 0 ? line.arguments : line.arguments.left(bar)).toUpper();
        if (bar >= 0)
            block.password = line.arguments.mid(bar + 1);
        // The block with no name is still appended so that verification can fail on it.
        if (block.fileName.isEmpty()) {
            file.tables.append(block);
            break;
        }
        // Fields must come first. INDEX lines that appear before FIELD_END are skipped by the
        // first call and never collected.
        if (!collect(lines, i, QStringLiteral("FIELD"), QStringLiteral("FIELD_END"), block.fieldEntries)
            || !collect(lines, i, QStringLiteral("INDEX"), QStringLiteral("INDEX_END"), block.tagEntries))
            throw StructureError(invalidFile());
        // The bars are replaced only after collecting, so expectedFieldList compares
        // comma-separated text.
        for (QString &entry : block.fieldEntries)
            entry.replace(QLatin1Char('|'), QLatin1Char(','));
        file.tables.append(block);
    }
    return file;
}

int todayDayNumber()
{
    return int(calc::dayNumberOf(QDate::currentDate()));
}

int ReadStructureDate(const QString &structureFile)
{
    for (const QString &text : readStructureLines(structureFile)) {
        const StructureLine line = splitStructureLine(text);
        // Only the first REVDATE line counts, because the function returns on it even when later
        // lines differ.
        if (line.keyword != QLatin1String("REVDATE"))
            continue;
        bool ok = false;
        const int value = line.arguments.trimmed().toInt(&ok);
        if (!ok)
            throw StructureError(QStringLiteral("'%1' is not a valid integer value").arg(line.arguments.trimmed()));
        return value;
    }
    return todayDayNumber();
}

}  // namespace twq::dbmanage::structure
