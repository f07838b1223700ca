#include "dbmanage/structure/VerifyDatabase.h"
#include "base/files/FileHelpers.h"

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/StructureFile.h"

#include <QDir>

namespace twq::db::structure {

namespace {

void sendStatus(const StatusCallback &status, const QString &line)
{
    if (status)
        status(line);
}


// A rebuild reads the backup copy into a table of this name beside the old one, so the swap
// itself is one transaction of the data folder's database.
QString stagingName(const QString &table)
{
    return QStringLiteral("TWQREBUILD_") + table;
}

qint64 recordCount(const Connection &connection, const QString &table)
{
    Statement st = connection.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
    return st.step() ? st.column(0).toLongLong() : 0;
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
            throw EngineError(ErrorCode::SqlError, QStringLiteral("the copy holds %1 of %2 records").arg(copied).arg(original));
    } catch (const EngineError &e) {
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
        data.copyRecordsFrom(backup, table, staging);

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
    } catch (...) {
        try {
            if (data.tableExists(staging))
                data.dropTable(staging);
        } catch (...) {
            // The next rebuild of this table drops it.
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

} // namespace

QString backupFolderOf(const QString &dataFolder)
{
    return files::withTrailingSlash(dataFolder) + QStringLiteral("Backup/");
}

bool VerifyDatabase(const QString &dataFolder, const QString &structureFile, VerifyMode mode, const StatusCallback &status,
                    int serverTypes)
{
    const bool updateMode = mode == VerifyMode::Update;
    Q_UNUSED(serverTypes)
    const QString folder = files::withTrailingSlash(dataFolder);
    if (!dataFolder.isEmpty())
        QDir().mkpath(backupFolderOf(folder));  // the data folder with it
    const StructureFile structure = StructureFile::read(structureFile);

    Connection data;
    Connection backup;
    try {
        if (dataFolder.isEmpty())
            throw EngineError(ErrorCode::ConnectFailed, QStringLiteral("No data folder."));
        data.open(folder);
        backup.open(backupFolderOf(folder));
    } catch (const EngineError &) {
        sendStatus(status, QStringLiteral("ERROR - Unable to connect to database!"));
        return false;
    }
    for (const TableBlock &block : structure.tables) {
        if (!verifyTable(data, backup, block, updateMode, status))
            return false;
    }
    return true;
}

} // namespace twq::db::structure
