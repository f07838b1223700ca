#include "dbmanage/structure/VerifyDatabase.h"
#include "base/files/FileHelpers.h"

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Storage.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/StructureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimeZone>

#include <cmath>

namespace twq::dbmanage::structure {

namespace {

void sendStatus(const StatusCallback &status, const QString &line)
{
    if (status)
        status(line);
}

qint64 recordCount(const Connection &connection, const QString &table)
{
    Statement st = connection.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
    return st.step() ? st.column(0).toLongLong() : 0;
}

// ---------------------------------------------------------------------------------------------
// Values under a new field type

enum class Kind { Text, Number, Logical, Date, Time, Timestamp, Blob };

Kind kindOf(FieldType t)
{
    if (isTextType(t))
        return Kind::Text;
    if (isDateType(t))
        return Kind::Date;
    switch (t) {
    case FieldType::Logical: return Kind::Logical;
    case FieldType::Time: return Kind::Time;
    case FieldType::Timestamp: return Kind::Timestamp;
    case FieldType::Binary:
    case FieldType::Raw: return Kind::Blob;
    default: return Kind::Number;
    }
}

enum class Effect { Kept, Cut, Changed, Impossible };

struct Converted
{
    QVariant value;  // in memory, as the new field holds it
    Effect effect = Effect::Kept;
};

QString declared(const FieldDef &f)
{
    return typeWord(f.type) + QLatin1Char(' ') + QString::number(f.length);
}

bool hasLengthLimit(const FieldDef &f)
{
    return (f.type == FieldType::Character || f.type == FieldType::Varchar) && f.length > 0;
}

// Whether every value of `from` is kept exactly by `to` without looking at it.
bool keepsEveryValue(const FieldDef &from, const FieldDef &to)
{
    if (from.type == to.type)
        return !hasLengthLimit(to) || (hasLengthLimit(from) && from.length <= to.length);
    const Kind a = kindOf(from.type), b = kindOf(to.type);
    if (a == Kind::Text && b == Kind::Text)
        return !hasLengthLimit(to) || (hasLengthLimit(from) && from.length <= to.length);
    if (a == Kind::Number && b == Kind::Number)
        return isIntegerType(from.type) || !isIntegerType(to.type);
    return a == Kind::Date && b == Kind::Date;
}

QString asText(const FieldDef &from, const QVariant &v)
{
    switch (kindOf(from.type)) {
    case Kind::Text: return v.toString();
    case Kind::Number:
        if (isIntegerType(from.type))
            return QString::number(v.toLongLong());
        return from.decimals > 0 ? QString::number(v.toDouble(), 'f', from.decimals)
                                 : QString::number(v.toDouble(), 'g', 15);
    case Kind::Logical: return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case Kind::Date: return v.toDate().toString(Qt::ISODate);
    case Kind::Time: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case Kind::Timestamp: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case Kind::Blob: break;
    }
    return QString();
}

// One value (not null) of `from` as a value of `to`, and what became of it.
Converted convertValue(const FieldDef &from, const FieldDef &to, const QVariant &v)
{
    const Kind a = kindOf(from.type), b = kindOf(to.type);
    if (b == Kind::Text) {
        if (a == Kind::Blob)
            return {{}, Effect::Impossible};
        const QString text = asText(from, v);
        if (hasLengthLimit(to) && text.size() > to.length)
            return {text.left(to.length), Effect::Cut};
        return {text, Effect::Kept};
    }
    if (a == Kind::Text) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return {{}, Effect::Kept};
        switch (b) {
        case Kind::Number: {
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok)
                return {{}, Effect::Changed};
            if (isIntegerType(to.type))
                return {qint64(std::llround(d)), d == std::round(d) ? Effect::Kept : Effect::Changed};
            return {d, Effect::Kept};
        }
        case Kind::Logical: {
            const QString u = t.toUpper();
            if (u == QLatin1String("T") || u == QLatin1String("Y") || u == QLatin1String("TRUE")
                || u == QLatin1String("1"))
                return {true, Effect::Kept};
            if (u == QLatin1String("F") || u == QLatin1String("N") || u == QLatin1String("FALSE")
                || u == QLatin1String("0"))
                return {false, Effect::Kept};
            return {{}, Effect::Changed};
        }
        case Kind::Date: {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            return d.isValid() ? Converted{d, Effect::Kept} : Converted{{}, Effect::Changed};
        }
        case Kind::Time: {
            QTime tm = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
            if (!tm.isValid())
                tm = QTime::fromString(t, QStringLiteral("hh:mm"));
            return tm.isValid() ? Converted{tm, Effect::Kept} : Converted{{}, Effect::Changed};
        }
        case Kind::Timestamp: {
            QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid())
                return {{}, Effect::Changed};
            return {QDateTime(dt.date(), dt.time(), QTimeZone::utc()), Effect::Kept};
        }
        default: return {{}, Effect::Impossible};
        }
    }
    if (a == Kind::Number && b == Kind::Number) {
        if (isIntegerType(to.type) && !isIntegerType(from.type)) {
            const double d = v.toDouble();
            return {qint64(std::llround(d)), d == std::round(d) ? Effect::Kept : Effect::Changed};
        }
        return {v, Effect::Kept};
    }
    if (a == Kind::Number && b == Kind::Logical) {
        const double d = v.toDouble();
        return {d != 0, (d == 0 || d == 1) ? Effect::Kept : Effect::Changed};
    }
    if (a == Kind::Logical && b == Kind::Number)
        return {qint64(v.toBool() ? 1 : 0), Effect::Kept};
    if (a == b)
        return {v, Effect::Kept};
    if (a == Kind::Date && b == Kind::Timestamp)
        return {QDateTime(v.toDate(), QTime(0, 0), QTimeZone::utc()), Effect::Kept};
    if (a == Kind::Timestamp && b == Kind::Date) {
        const QDateTime dt = v.toDateTime();
        return {dt.date(), dt.time() == QTime(0, 0) ? Effect::Kept : Effect::Changed};
    }
    if (a == Kind::Timestamp && b == Kind::Time)
        return {v.toDateTime().time(), Effect::Changed};  // the date is dropped
    // A time of day has no date, a date no time of day, a flag no date: no honest conversion.
    return {{}, Effect::Impossible};
}

// The fields of a table that keep their name but not necessarily their values: (old, new).
QList<QPair<FieldDef, FieldDef>> convertedFields(const QList<FieldDef> &from, const QList<FieldDef> &to)
{
    QList<QPair<FieldDef, FieldDef>> out;
    for (const FieldDef &t : to) {
        for (const FieldDef &f : from) {
            if (f.name.compare(t.name, Qt::CaseInsensitive) == 0) {
                if (!keepsEveryValue(f, t))
                    out.append({f, t});
                break;
            }
        }
    }
    return out;
}

QList<ValueLoss> assessTable(const Connection &data, const QString &table, const QList<FieldDef> &from,
                             const QList<FieldDef> &to)
{
    QList<ValueLoss> losses;
    for (const auto &[f, t] : convertedFields(from, to)) {
        ValueLoss loss{table, f.name, declared(f), declared(t)};
        Statement st = data.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                        .arg(quoteIdentifier(f.name), quoteIdentifier(table)));
        while (st.step()) {
            const QVariant v = columnValue(f.type, st.handle(), 0);
            if (!v.isValid())
                continue;
            switch (convertValue(f, t, v).effect) {
            case Effect::Kept: break;
            case Effect::Cut: ++loss.cut; break;
            case Effect::Changed: ++loss.changed; break;
            case Effect::Impossible: ++loss.unconvertible; break;
            }
        }
        if (loss.cut || loss.changed || loss.unconvertible)
            losses.append(loss);
    }
    return losses;
}

// Copies the records of `source` into `target` of another connection, each value converted
// to its new field's type (the caller has counted and accepted what that changes).
void copyConverted(const Connection &source, const QString &sourceTable, Connection &target, const QString &targetTable)
{
    const QList<FieldDef> from = source.fieldDefs(sourceTable);
    const QList<FieldDef> to = target.fieldDefs(targetTable);
    QList<QPair<FieldDef, FieldDef>> pairs;
    for (const FieldDef &t : to) {
        for (const FieldDef &f : from) {
            if (f.name.compare(t.name, Qt::CaseInsensitive) == 0) {
                pairs.append({f, t});
                break;
            }
        }
    }
    if (pairs.isEmpty())
        return;
    QStringList sourceColumns, targetColumns, marks;
    for (const auto &[f, t] : pairs) {
        sourceColumns << quoteIdentifier(f.name);
        targetColumns << quoteIdentifier(t.name);
        marks << QStringLiteral("?");
    }
    Statement read = source.prepare(
        QStringLiteral("SELECT %1 FROM %2").arg(sourceColumns.join(QLatin1Char(',')), quoteIdentifier(sourceTable)));
    Statement write = target.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(targetTable), targetColumns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    UnitOfWork uow(target);
    while (read.step()) {
        for (int i = 0; i < pairs.size(); ++i) {
            const auto &[f, t] = pairs.at(i);
            QVariant v = columnValue(f.type, read.handle(), i);
            if (v.isValid() && !keepsEveryValue(f, t)) {
                const Converted c = convertValue(f, t, v);
                if (c.effect == Effect::Impossible)
                    throw EngineError(ErrorCode::InvalidValue,
                                      QStringLiteral("Error 5027: A value of %1.%2 cannot be converted from %3 to %4.")
                                          .arg(sourceTable, f.name, declared(f), declared(t)));
                v = c.value;
            }
            write.bind(i + 1, toStorage(t.type, v));
        }
        write.exec();
        write.reset();
    }
    target.noteLocalWrite(targetTable);
    uow.commit();
}

qint64 freeSpace(const QString &folder, const FreeSpaceProbe &probe)
{
    if (probe)
        return probe(folder);
    QStorageInfo info(folder);
    info.refresh();
    return info.isValid() ? info.bytesAvailable() : -1;
}

// The bytes a table takes in the database file: its pages where SQLite can count them, else
// a share of the file by record count.
qint64 tableBytes(const Connection &data, const QString &table)
{
    try {
        Statement st = data.prepare(QStringLiteral("SELECT SUM(pgsize) FROM dbstat WHERE name=?"));
        st.bind(1, table);
        if (st.step() && st.column(0).isValid())
            return st.column(0).toLongLong();
    } catch (const EngineError &) {
        // no dbstat in this SQLite
    }
    const qint64 fileSize = QFileInfo(data.databasePath()).size();
    qint64 all = 0;
    for (const QString &t : data.tableNames())
        all += recordCount(data, t);
    return all == 0 ? 0 : qint64(double(fileSize) * double(recordCount(data, table)) / double(all));
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// A rebuild reads the backup copy into a table of this name beside the old one, so the swap
// itself is one transaction of the data folder's database.
QString stagingName(const QString &table)
{
    return QStringLiteral("TWQREBUILD_") + table;
}

// Keeps the table open (exclusively in update mode) for as long as one table is verified, so
// no other workstation opens it half rebuilt. Opening it through a Table gives the engine's own
// refusal when someone else has it open.
class OpenHold
{
public:
    OpenHold(Connection &connection, const QString &table, bool exclusive)
        : m_connection(connection), m_table(table), m_exclusive(exclusive)
    {
        Table probe(&connection, table);
        probe.exclusive = exclusive;
        probe.readOnly = true;
        probe.open();
        // Counted within the connection: this hold outlives the probe's close.
        m_held = connection.locks().lockTable(table, exclusive);
        probe.close();
    }
    ~OpenHold()
    {
        if (m_held)
            m_connection.locks().unlockTable(m_table, m_exclusive);
    }
    OpenHold(const OpenHold &) = delete;
    OpenHold &operator=(const OpenHold &) = delete;

private:
    Connection &m_connection;
    QString m_table;
    bool m_exclusive;
    bool m_held = false;
};

bool tagsMatch(const Connection &data, const QString &table, const QStringList &expected)
{
    const QList<IndexTag> actual = data.tags(table);
    if (actual.size() != expected.size())
        return false;
    for (const IndexTag &tag : actual) {
        if (!expected.contains(formatTag(tag), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

void createTags(Connection &data, const QString &table, const TableBlock &block)
{
    const QList<IndexTag> tags = block.tags();
    UnitOfWork uow(data);
    for (const IndexTag &tag : tags)
        data.createTag(table, tag);
    uow.commit();
}

// Replaces the backup folder's copy of the table with a complete copy of it as it is now:
// fields, records, tags and the encryption mark. The copy is checked by its record count
// before anything is changed in the data folder.
void backUpTable(Connection &data, Connection &backup, const TableBlock &block)
{
    const QString table = block.tableName();
    try {
        const QList<FieldDef> fields = data.fieldDefs(table);
        const QList<IndexTag> tags = data.tags(table);
        {
            UnitOfWork uow(backup);
            if (backup.tableExists(table))
                backup.dropTable(table);
            backup.createTable(table, fields);
            uow.commit();
        }
        // One INSERT … SELECT: the records arrive all or none. (It attaches the data folder's
        // database, which SQLite allows only outside a transaction.)
        backup.copyRecordsFrom(data, table, table);
        {
            UnitOfWork uow(backup);
            for (const IndexTag &tag : tags)
                backup.createTag(table, tag);
            if (data.isTableEncrypted(table) && !block.password.isEmpty())
                backup.setTablePassword(table, block.password);
            uow.commit();
        }
        const qint64 copied = recordCount(backup, table);
        const qint64 original = recordCount(data, table);
        if (copied != original)
            throw EngineError(ErrorCode::SqlError,
                              QStringLiteral("the copy holds %1 of %2 records").arg(copied).arg(original));
    } catch (const EngineError &e) {
        // A partial copy would only fill the disk further: it goes (the backup database keeps a
        // rollback journal, so the space is given back to the file system).
        try {
            if (backup.tableExists(table))
                backup.dropTable(table);
        } catch (...) {
        }
        if (e.code() == ErrorCode::DiskFull)
            throw StructureError(
                QStringLiteral("Error copying %1: the disk is full. Free some space on the disk of the data "
                               "folder and try again. (%2)")
                    .arg(table, e.message()));
        throw StructureError(QStringLiteral("Error copying %1: %2").arg(table, e.message()));
    }
}

// The table as the structure file declares it, tags and encryption mark included, inside the
// caller's transaction.
void createDeclaredTable(Connection &data, const QString &table, const TableBlock &block, const QString &tagsStatus,
                         const StatusCallback &status)
{
    data.createTable(table, block.fieldDefs());
    sendStatus(status, tagsStatus);
    for (const IndexTag &tag : block.tags())
        data.createTag(table, tag);
    if (!block.password.isEmpty())
        data.setTablePassword(table, block.password);
}

// Rebuilds a table whose fields differ. The old table is backed up first; its records are then
// read back from the backup copy into a staging table of the new structure, and the old table
// is swapped for the new one in a single transaction. Whatever fails, the data folder keeps
// either the old table or the new one with every record, and the backup copy stays.
void rebuildTable(Connection &data, Connection &backup, const TableBlock &block, const StatusCallback &status)
{
    const QString table = block.tableName();
    const QString staging = stagingName(table);
    sendStatus(status, QStringLiteral("...backing up files"));
    backUpTable(data, backup, block);
    const QList<FieldDef> fields = block.fieldDefs();
    try {
        if (data.tableExists(staging))
            data.dropTable(staging);  // left by a run that was cut off
        data.createTable(staging, fields);
        if (convertedFields(backup.fieldDefs(table), fields).isEmpty())
            data.copyRecordsFrom(backup, table, staging);
        else
            copyConverted(backup, table, data, staging);

        UnitOfWork uow(data);
        try {
            data.dropTable(table);
        } catch (const EngineError &e) {
            throw StructureError(QStringLiteral("Error deleting %1: %2").arg(table, e.message()));
        }
        sendStatus(status, QStringLiteral("...updating table structure"));
        createDeclaredTable(data, table, block, QStringLiteral("...updating index tags"), status);
        sendStatus(status, QStringLiteral("...copying data from backup"));
        data.copyRecords(staging, table);
        data.dropTable(staging);
        uow.commit();
    } catch (const EngineError &e) {
        try {
            if (data.tableExists(staging))
                data.dropTable(staging);
        } catch (...) {
            // The next rebuild of this table drops it.
        }
        if (e.code() == ErrorCode::DiskFull)
            throw StructureError(
                QStringLiteral("Error rebuilding %1: the disk is full. The table is unchanged; free some space "
                               "on the disk of the data folder and try again. (%2)")
                    .arg(table, e.message()));
        throw;
    } catch (...) {
        try {
            if (data.tableExists(staging))
                data.dropTable(staging);
        } catch (...) {
        }
        throw;
    }
}

bool verifyTable(Connection &data, Connection &backup, const TableBlock &block, bool updateMode,
                 const StatusCallback &status)
{
    if (block.fileName.isEmpty())
        return false;
    const QString table = block.tableName();
    sendStatus(status, QStringLiteral("Verifying ") + block.fileName + QStringLiteral("..."));

    if (!data.tableExists(table)) {
        sendStatus(status, QStringLiteral("--table not found"));
        if (!updateMode)
            return false;
        // Nothing to back up: an earlier copy in the backup folder (perhaps the only one left
        // after a failed run) must stay.
        UnitOfWork uow(data);
        sendStatus(status, QStringLiteral("...creating table"));
        createDeclaredTable(data, table, block, QStringLiteral("...creating index tags"), status);
        uow.commit();
        return true;
    }

    OpenHold hold(data, table, updateMode);
    if (formatFieldList(data.fieldDefs(table)) == block.expectedFieldList()) {
        if (tagsMatch(data, table, block.tagEntries))
            return true;
        if (!updateMode)
            return false;
        sendStatus(status, QStringLiteral("--index tags need updating"));
        sendStatus(status, QStringLiteral("...updating index tags"));
        backUpTable(data, backup, block);
        createTags(data, table, block);
        return true;
    }
    if (!updateMode)
        return false;
    sendStatus(status, QStringLiteral("--table structure needs updating"));
    rebuildTable(data, backup, block, status);
    return true;
}

// The checks update mode makes before it changes anything: the values the rebuilds would not
// keep, and the room the backup copies and the rebuilt tables need.
void checkBeforeChanges(Connection &data, const StructureFile &structure, const QString &folder,
                        const VerifyHooks &hooks)
{
    QList<ValueLoss> losses;
    qint64 needed = 0;
    for (const TableBlock &block : structure.tables) {
        if (block.fileName.isEmpty())
            break;
        const QString table = block.tableName();
        if (!data.tableExists(table))
            continue;
        const bool fieldsDiffer = formatFieldList(data.fieldDefs(table)) != block.expectedFieldList();
        if (!fieldsDiffer && tagsMatch(data, table, block.tagEntries))
            continue;
        // A backup copy, and for a rebuild the staging table and the new table beside the old.
        needed += tableBytes(data, table) * (fieldsDiffer ? 3 : 1);
        if (fieldsDiffer)
            losses += assessTable(data, table, data.fieldDefs(table), block.fieldDefs());
    }
    if (!losses.isEmpty()) {
        const bool impossible
            = std::any_of(losses.begin(), losses.end(), [](const ValueLoss &l) { return l.unconvertible > 0; });
        if (impossible)
            throw StructureError(
                QStringLiteral("The table structure cannot be updated: stored values cannot be converted to "
                               "their new field types.\n%1\nNothing was changed.")
                    .arg(describeLosses(losses)));
        if (!hooks.consentToLoss || !hooks.consentToLoss(losses))
            throw StructureError(QStringLiteral("The table structure update would cut or change stored values:\n%1\n"
                                                "Nothing was changed.")
                                     .arg(describeLosses(losses)));
    }
    if (needed > 0) {
        needed += 4 * 1024 * 1024;  // journals and the working room of the database
        const qint64 free = freeSpace(folder, hooks.freeSpace);
        if (free >= 0 && free < needed)
            throw StructureError(
                QStringLiteral("Not enough free disk space to update the table structure in [%1]: %2 MB are "
                               "needed, %3 MB are free. Nothing was changed.")
                    .arg(folder, megabytes(needed), megabytes(free)));
    }
}

}  // namespace

QString describeLosses(const QList<ValueLoss> &losses)
{
    QStringList lines;
    for (const ValueLoss &l : losses) {
        QStringList what;
        if (l.cut)
            what << QStringLiteral("%1 values would be cut").arg(l.cut);
        if (l.changed)
            what << QStringLiteral("%1 values would be changed").arg(l.changed);
        if (l.unconvertible)
            what << QStringLiteral("%1 values cannot be converted").arg(l.unconvertible);
        lines << QStringLiteral("%1.%2 (%3 to %4): %5")
                     .arg(l.table, l.field, l.from, l.to, what.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

QString backupFolderOf(const QString &dataFolder)
{
    return files::withTrailingSlash(dataFolder) + QStringLiteral("Backup/");
}

bool VerifyDatabase(const QString &dataFolder, const QString &structureFile, VerifyMode mode, const VerifyHooks &hooks,
                    int serverTypes)
{
    const bool updateMode = mode == VerifyMode::Update;
    const StatusCallback &status = hooks.status;
    Q_UNUSED(serverTypes)
    const QString folder = files::withTrailingSlash(dataFolder);
    if (!dataFolder.isEmpty())
        QDir().mkpath(updateMode ? backupFolderOf(folder) : folder);  // the data folder with it
    const StructureFile structure = StructureFile::read(structureFile);

    Connection data;
    Connection backup;  // update mode only: checking writes nothing, and may not be able to
    try {
        if (dataFolder.isEmpty())
            throw EngineError(ErrorCode::ConnectFailed, QStringLiteral("No data folder."));
        data.open(folder);
        if (updateMode) {
            backup.open(backupFolderOf(folder));
            // A rollback journal: a copy cut off by a full disk gives its space back at once.
            backup.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
    } catch (const EngineError &) {
        sendStatus(status, QStringLiteral("ERROR - Unable to connect to database!"));
        return false;
    }
    if (updateMode)
        checkBeforeChanges(data, structure, folder, hooks);
    for (const TableBlock &block : structure.tables) {
        if (!verifyTable(data, backup, block, updateMode, status))
            return false;
    }
    return true;
}

}  // namespace twq::dbmanage::structure
