/*
 * Builds and fills a data folder from the program's CoreData folder. CreateDataFolderFromCoreData
 * copies the DB.ini template when the folder lacks one and verifies every table in update mode. It
 * then loads each CSV seed file into the table of the same name. CreateMissingTables instead
 * creates only absent tables, with their index tags and password, and seeds each new one. Both go
 * through seedTable, which parses a whole file with parseSeedFile and converts each cell by its
 * field type with seedValue. It inserts the rows in one unit of work, and only into a table that
 * is still empty.
 */
#include "dbmanage/datafolder/CoreData.h"
#include "base/files/FileHelpers.h"
#include "base/text/BoolText.h"

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Storage.h"
#include "dbmanage/structure/StructureFile.h"
#include "dbmanage/structure/VerifyDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace twq::dbmanage::datafolder {

namespace {

using twq::dbmanage::FieldDef;
using twq::dbmanage::FieldType;

// One cell's text as the field's value; throws with the place of the cell when it is not one.
QVariant seedValue(const FieldDef &def, const QString &text, const QString &where)
{
    auto refuse = [&](const QString &why) {
        throw DataFolderError(QStringLiteral("%1: \"%2\" %3 for field %4.").arg(where, text, why, def.name));
    };
    // An empty cell is a null value whatever the field type, so it never fails a length or number
    // check.
    if (text.isEmpty())
        return QVariant();
    if (twq::dbmanage::isTextType(def.type)) {
        // Memo fields have no length limit; for the others a cell longer than the field, say 11
        // characters for a length of 10, is refused.
        if (def.type != FieldType::Memo && text.size() > def.length)
            refuse(QStringLiteral("is longer than %1 characters").arg(def.length));
        return text;
    }
    bool ok = false;
    if (twq::dbmanage::isIntegerType(def.type)) {
        // A decimal such as "12.5" fails toLongLong and is refused rather than cut.
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            refuse(QStringLiteral("is not a whole number"));
        return v;
    }
    if (twq::dbmanage::isFloatType(def.type)) {
        const double v = text.toDouble(&ok);
        if (!ok)
            refuse(QStringLiteral("is not a number"));
        return v;
    }
    if (def.type == FieldType::Logical) {
        if (const std::optional<bool> b = twq::text::parseBoolText(text))
            return *b;
        refuse(QStringLiteral("is not true or false"));
    }
    if (twq::dbmanage::isDateType(def.type)) {
        // Only the ISO form yyyy-mm-dd is accepted.
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            refuse(QStringLiteral("is not a date (yyyy-mm-dd)"));
        return d;
    }
    // Any other field type cannot be seeded; the return only satisfies the compiler, since refuse
    // always throws.
    refuse(QStringLiteral("cannot be given in a seed file"));
    return QVariant();
}

bool tableIsEmpty(twq::dbmanage::Connection &connection, const QString &table)
{
    twq::dbmanage::Statement st
        = connection.prepare(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(twq::dbmanage::quoteIdentifier(table)));
    return !st.step();
}

// Loads one seed file into its table when the table is empty; every row or none.
void seedTable(twq::dbmanage::Connection &connection, const twq::dbmanage::structure::TableBlock &block,
               const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataFolderError(QStringLiteral("Unable to read [%1].").arg(path));
    const QString fileName = QFileInfo(path).fileName();
    // The whole file is parsed before anything is written, so a malformed file throws before the
    // table is touched.
    const SeedFile seed = parseSeedFile(QString::fromUtf8(file.readAll()), fileName);

    const QList<FieldDef> defs = block.fieldDefs();
    QList<FieldDef> columns;
    for (const QString &name : seed.header) {
        const auto it = std::find_if(defs.begin(), defs.end(), [&](const FieldDef &d) {
            // Header names match field names regardless of case and surrounding spaces; an unknown
            // name throws.
            return d.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (it == defs.end())
            throw DataFolderError(
                QStringLiteral("%1: table %2 has no field \"%3\".").arg(fileName, block.tableName(), name));
        columns << *it;
    }
    // Counters the rows leave out are numbered here, as a table numbers a record it appends.
    QList<FieldDef> counters;
    for (const FieldDef &d : defs) {
        // Auto-increment fields absent from the header are filled below from a counter that starts
        // at 1 for the first row.
        if (d.type == FieldType::AutoInc && !columns.contains(d))
            counters << d;
    }

    const QString table = block.tableName();
    twq::dbmanage::UnitOfWork work(connection);
    // Checked inside the unit of work; a table with any row keeps its rows and gets nothing from
    // the file.
    if (!tableIsEmpty(connection, table))
        return;  // the operator's own list: never touched
    QStringList names;
    QStringList marks;
    // Seed columns come first and counters after, the same order in which the binds are added
    // below.
    for (const FieldDef &d : columns + counters) {
        names << twq::dbmanage::quoteIdentifier(d.name);
        marks << QStringLiteral("?");
    }
    const QString insert
        = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(twq::dbmanage::quoteIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    qint64 counter = 0;
    for (qsizetype r = 0; r < seed.rows.size(); ++r) {
        const QString where = QStringLiteral("%1 row %2").arg(fileName).arg(r + 1);
        QVariantList binds;
        for (qsizetype c = 0; c < columns.size(); ++c)
            binds << twq::dbmanage::toStorage(columns.at(c).type,
                                              seedValue(columns.at(c), seed.rows.at(r).at(c), where));
        // Every counter field of a row gets the same number: the third row gets 3 in each.
        ++counter;
        for (qsizetype c = 0; c < counters.size(); ++c)
            binds << counter;
        connection.execute(insert, binds);
    }
    connection.noteLocalWrite(table.toLower());
    // Committed only after every row has been inserted.
    work.commit();
}

}  // namespace

// Reads CSV text. Commas split cells. A double quote opens and closes a quoted cell, in which
// commas, line breaks and carriage returns are kept, and two quotes stand for one. Outside quotes,
// carriage returns are dropped. The first record is the header. For example a,"b ""c""" gives the
// cells a and b "c".
SeedFile parseSeedFile(const QString &text, const QString &fileName)
{
    SeedFile out;
    QList<QStringList> records;
    QList<int> lineOf;
    QStringList cells;
    QString cell;
    bool quoted = false;
    bool cellWasQuoted = false;
    int line = 1;
    // The line on which the current record began, used in error messages even when a quoted cell
    // spans several lines.
    int recordLine = 1;
    // Adds the last cell even when empty, so "a," gives two cells; a line of spaces only is
    // dropped, but a line holding "" is kept.
    auto endRecord = [&] {
        cells << cell;
        // A blank line is no record.
        if (!(cells.size() == 1 && cells.first().trimmed().isEmpty() && !cellWasQuoted)) {
            records << cells;
            lineOf << recordLine;
        }
        cells.clear();
        cell.clear();
        cellWasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes are counted so later records report their true line.
                if (ch == QLatin1Char('\n'))
                    ++line;
                cell += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
            cellWasQuoted = true;
        } else if (ch == QLatin1Char(',')) {
            cells << cell;
            cell.clear();
        } else if (ch == QLatin1Char('\n')) {
            endRecord();
            ++line;
            recordLine = line;
        } else if (ch != QLatin1Char('\r')) {
            cell += ch;
        }
    }
    if (quoted)
        throw DataFolderError(QStringLiteral("%1 line %2: a quoted cell is not closed.").arg(fileName).arg(recordLine));
    // A last record with no closing line break is still ended; text ending in a line break leaves
    // nothing here, so no empty record is added.
    if (!cell.isEmpty() || !cells.isEmpty() || cellWasQuoted)
        endRecord();
    // An empty file, or one of blank lines only, has no header.
    if (records.isEmpty())
        throw DataFolderError(QStringLiteral("%1: no header row.").arg(fileName));
    out.header = records.takeFirst();
    lineOf.takeFirst();
    for (qsizetype r = 0; r < records.size(); ++r) {
        // Every row must have exactly as many cells as the header: with three header cells, a row
        // of two throws "2 cells where the header has 3".
        if (records.at(r).size() != out.header.size())
            throw DataFolderError(QStringLiteral("%1 line %2: %3 cells where the header has %4.")
                                      .arg(fileName)
                                      .arg(lineOf.at(r))
                                      .arg(records.at(r).size())
                                      .arg(out.header.size()));
    }
    out.rows = records;
    return out;
}

bool CreateDataFolderFromCoreData(const QString &coreDataFolder, const QString &dataFolder,
                                  const QString &structureFile, const twq::dbmanage::structure::VerifyHooks &hooks)
{
    const QString core = files::withTrailingSlash(coreDataFolder);
    const QString data = files::withTrailingSlash(dataFolder);
    // mkpath also succeeds when the folder exists.
    if (!QDir().mkpath(data))
        throw DataFolderError(QStringLiteral("Unable to create data folder [%1].").arg(data));

    const QString settings = data + QStringLiteral("DB.ini");
    // An existing DB.ini is never overwritten, and a missing template is not an error.
    if (!QFileInfo::exists(settings) && QFileInfo::exists(core + QStringLiteral("DB.ini"))) {
        if (!QFile::copy(core + QStringLiteral("DB.ini"), settings))
            throw DataFolderError(QStringLiteral("Unable to copy DB.ini into [%1].").arg(data));
        // The template may ship read-only; the data folder's copy is written by every workstation.
        QFile(settings).setPermissions(QFile(settings).permissions() | QFileDevice::WriteOwner
                                       | QFileDevice::WriteUser);
    }

    const twq::dbmanage::structure::StructureFile structure
        = twq::dbmanage::structure::StructureFile::read(structureFile);
    // A false verification returns before any seed file is read.
    if (!twq::dbmanage::structure::VerifyDatabase(data, structureFile, twq::dbmanage::structure::VerifyMode::Update,
                                                  hooks))
        return false;

    // Seeds go in name order; each file's complete base name names its table, so "Codes.csv" fills
    // the table Codes.
    const QStringList seeds = QDir(core).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    if (seeds.isEmpty())
        return true;
    twq::dbmanage::Connection connection;
    twq::dbmanage::ConnectOptions options;
    // The database is expected to exist after verification; it is not created here.
    options.createIfMissing = false;
    connection.open(data, options);
    for (const QString &seed : seeds) {
        const QString table = QFileInfo(seed).completeBaseName();
        const auto block = std::find_if(structure.tables.begin(), structure.tables.end(), [&](const auto &b) {
            return b.tableName().compare(table, Qt::CaseInsensitive) == 0;
        });
        if (block == structure.tables.end())
            throw DataFolderError(QStringLiteral("%1: the structure file has no table %2.").arg(seed, table));
        seedTable(connection, *block, core + seed);
    }
    return true;
}

QStringList CreateMissingTables(const QString &coreDataFolder, const QString &dataFolder, const QString &structureFile)
{
    const QString core = files::withTrailingSlash(coreDataFolder);
    const twq::dbmanage::structure::StructureFile structure
        = twq::dbmanage::structure::StructureFile::read(structureFile);
    twq::dbmanage::Connection connection;
    twq::dbmanage::ConnectOptions options;
    options.createIfMissing = false;
    connection.open(files::withTrailingSlash(dataFolder), options);
    // A read-only database gets no new tables, and the empty list looks the same as nothing
    // missing.
    if (connection.isReadOnly())
        return {};
    const QStringList seeds = QDir(core).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    QStringList made;
    for (const auto &block : structure.tables) {
        // The walk stops at the first table entry without a file name; entries after it are not
        // looked at.
        if (block.fileName.isEmpty())
            break;
        const QString table = block.tableName();
        if (connection.tableExists(table))
            continue;
        // Each new table is created, tagged, given its password and seeded in its own unit of
        // work.
        twq::dbmanage::UnitOfWork work(connection);
        connection.createTable(table, block.fieldDefs());
        for (const twq::dbmanage::IndexTag &tag : block.tags())
            connection.createTag(table, tag);
        if (!block.password.isEmpty())
            connection.setTablePassword(table, block.password);
        for (const QString &seed : seeds) {
            // A seed file matches its table regardless of case, the same as when building the
            // folder.
            if (QFileInfo(seed).completeBaseName().compare(table, Qt::CaseInsensitive) == 0)
                seedTable(connection, block, core + seed);
        }
        work.commit();
        made << table;
    }
    // The names of the tables made, in structure-file order.
    return made;
}

}  // namespace twq::dbmanage::datafolder
