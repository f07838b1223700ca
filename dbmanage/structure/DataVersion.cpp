/*
 * Keeps the data version in the table REV of a data folder's database and brings data forward by
 * running numbered upgrade scripts. Each public function opens its own connection through
 * openExisting. ReadDataVersion may seed an empty REV from the folder's DB.ini. UpgradeDataVersion
 * runs each script in its own transaction, then writes the version through writeVersion, the same
 * helper that WriteDataVersion uses.
 */
#include "dbmanage/structure/DataVersion.h"
#include "base/files/FileHelpers.h"

#include "base/ini/IniFile.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"

namespace twq::dbmanage::structure {

namespace {

const QString kRevTable = QStringLiteral("REV");
const QString kVersionField = QStringLiteral("DBVersion");

// An existing data folder only: reading or upgrading must never create an empty database.
void openExisting(Connection &connection, const QString &dataFolder)
{
    ConnectOptions options;
    options.createIfMissing = false;
    connection.open(files::withTrailingSlash(dataFolder), options);
}

// This edits the first record when there is one and appends one otherwise; any other records are
// left as they are.
void writeVersion(Connection &connection, int version)
{
    Table rev(&connection, kRevTable);
    rev.open();
    if (rev.isEmpty()) {
        rev.append();
    } else {
        rev.first();
        rev.edit();
    }
    rev[kVersionField].setValue(version);
    rev.post();
}

}  // namespace

int ReadDataVersion(const QString &dataFolder)
{
    try {
        Connection connection;
        openExisting(connection, dataFolder);
        Table rev(&connection, kRevTable);
        rev.open();
        if (rev.isEmpty()) {
            const twq::ini::IniFile settings(files::withTrailingSlash(dataFolder) + QStringLiteral("DB.ini"));
            if (!settings.exists())
                return -1;
            const int version = settings.readInteger(QStringLiteral("System"), QStringLiteral("DBVersion"), 0);
            // A read-only connection returns the DB.ini value without writing it, so each later
            // read seeds the version from DB.ini again.
            if (connection.isReadOnly())
                return version;  // browsing only: the record is written by the next user who can
            rev.append();
            rev[kVersionField].setValue(version);
            rev.post();
        }
        rev.first();
        return int(rev[kVersionField].asInteger());
    } catch (const EngineError &) {
        return -1;
    }
}

void WriteDataVersion(const QString &dataFolder, int version)
{
    Connection connection;
    openExisting(connection, dataFolder);
    writeVersion(connection, version);
}

bool UpgradeDataVersion(const QString &dataFolder, int from, const ScriptLookup &scripts,
                        const ScriptFailureReport &reportFailure)
{
    // For example, from 11 runs dbUpdate12 and dbUpdate13. From 13 runs no script but still writes
    // 13. From 14 returns before the folder is opened.
    if (from > CurrentDataVersion)
        return true;
    Connection connection;
    openExisting(connection, dataFolder);
    bool allApplied = true;
    for (int n = from + 1; n <= CurrentDataVersion; ++n) {
        const QString name = QStringLiteral("dbUpdate%1").arg(n);
        // Without a lookup function every script counts as missing, and only the version is
        // written.
        const std::optional<QString> script = scripts ? scripts(name) : std::nullopt;
        if (!script)
            continue;
        try {
            UnitOfWork uow(connection);
            Query query(&connection);
            query.setSql(*script);
            try {
                query.execSql();
            } catch (const EngineError &e) {
                // The script ran before (its object exists, or is gone already): keep what ran.
                if (e.code() != ErrorCode::ObjectExists)
                    throw;
            }
            uow.commit();
        } catch (const EngineError &e) {
            allApplied = false;
            if (reportFailure)
                reportFailure(QStringLiteral("%1 failed! ADS/SQL ERROR: %2").arg(name, e.message()));
        }
    }
    // The version is written even after a failed script, so a later upgrade starting from this
    // version will not run that script again.
    writeVersion(connection, CurrentDataVersion);
    return allApplied;
}

}  // namespace twq::dbmanage::structure
