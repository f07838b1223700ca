/*
 * Copies the data of an earlier version's database into the current data folder's database.
 * ImportEarlierVersion refuses a missing or unsound earlier database through
 * UntrustedDatabaseProblem, then attaches it as "old" on a connection to the current folder. For
 * each current table with a script named "id" plus the table, runScript empties the table and runs
 * the script in one transaction, counting the ones that commit. A cleanup script runs last when
 * one exists, and hooks receive status lines and failure messages.
 */
#include "dbmanage/backup/EarlierImport.h"

#include "base/files/FileHelpers.h"
#include "dbmanage/backup/Backup.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"

#include <QDir>
#include <QFileInfo>

namespace twq::dbmanage::backup {

namespace {

void say(const std::function<void(const QString &)> &to, const QString &text)
{
    // Text is dropped when no receiver is set.
    if (to)
        to(text);
}

// Runs one script in its own transaction; false (rolled back) when it failed.
bool runScript(Connection &connection, const QString &name, const QString &prelude, const QString &sql,
               const EarlierImportHooks &hooks)
{
    try {
        // The prelude's DELETE and the script share this unit of work, so a failing script leaves
        // the table's old rows in place.
        UnitOfWork uow(connection);
        if (!prelude.isEmpty())
            connection.execute(prelude);
        Query query(&connection);
        query.setSql(sql);
        query.execSql();
        uow.commit();
        return true;
    } catch (const EngineError &e) {
        // The earlier version lacks the table (or the object): nothing to import, said nowhere.
        if (e.code() != ErrorCode::ObjectExists)
            say(hooks.failure, QStringLiteral("%1 failed! ADS/SQL ERROR: %2").arg(name, e.message()));
        return false;
    }
}

}  // namespace

int ImportEarlierVersion(const QString &dataFolder, const QString &earlierFolder,
                         const structure::ScriptLookup &scripts, const EarlierImportHooks &hooks)
{
    const QString earlier = files::withTrailingSlash(QDir::cleanPath(earlierFolder));
    // The earlier version's database carries the same file name as the current one.
    const QString earlierDatabase = earlier + Connection::databaseFileName();
    if (!QFileInfo(earlierDatabase).isFile())
        throw BackupError(
            QStringLiteral("No Tarnwick v3.x data was found in [%1].").arg(QDir::toNativeSeparators(earlier)));
    const QString problem = UntrustedDatabaseProblem(earlierDatabase);
    if (!problem.isEmpty())
        throw BackupError(QStringLiteral("The Tarnwick v3.x data in [%1] cannot be imported: %2.")
                              .arg(QDir::toNativeSeparators(earlier), problem));

    Connection connection;
    ConnectOptions options;
    options.createIfMissing = false;
    // createIfMissing is off, so the current database must already exist in the data folder.
    connection.open(dataFolder, options);
    // The path is bound as a parameter; the scripts then reach the earlier tables under the schema
    // name old.
    connection.execute(QStringLiteral("ATTACH DATABASE ? AS old"), {earlierDatabase});
    int imported = 0;
    for (const QString &table : connection.tableNames()) {
        // Tables with no script are left untouched and not counted.
        const std::optional<QString> script = scripts ? scripts(QStringLiteral("id") + table) : std::nullopt;
        if (!script)
            continue;
        say(hooks.status, QStringLiteral("...Importing %1 records").arg(table));
        // The table name comes from the database's own list, never from a user.
        if (runScript(connection, QStringLiteral("id") + table, QStringLiteral("DELETE FROM \"%1\"").arg(table),
                      *script, hooks))
            ++imported;
    }
    if (const std::optional<QString> cleanup = scripts ? scripts(QStringLiteral("amImportCleanup")) : std::nullopt) {
        say(hooks.status, QStringLiteral("...Cleaning up imported data"));
        // The cleanup result does not change the count, and a failure is only reported.
        runScript(connection, QStringLiteral("amImportCleanup"), {}, *cleanup, hooks);
    }
    connection.execute(QStringLiteral("DETACH DATABASE old"));
    connection.close();
    // The number of tables whose script committed.
    return imported;
}

}  // namespace twq::dbmanage::backup
