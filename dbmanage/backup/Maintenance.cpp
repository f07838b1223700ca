/*
 * Guards a data folder for command-line maintenance and packs its tables. MaintenanceScope's
 * constructor follows the same order as Check Files. It refuses when any presence marker or
 * "DM.TXT" exists, creates its own marker exclusively, lists the markers again, then creates
 * "DM.TXT" exclusively. The destructor removes only the files this scope created. PackDataFolder
 * opens the existing database, packs each table with a status line per table, then compacts the
 * file once.
 */
#include "dbmanage/backup/Maintenance.h"

#include "base/files/FileHelpers.h"
#include "dbmanage/datafolder/CheckFiles.h"
#include "dbmanage/engine/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace twq::dbmanage::backup {

namespace {

bool createExclusive(const QString &path)
{
    // O_EXCL makes the create fail when the file already exists, so of two callers only one can
    // win; the file is left empty.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString busyMessage(const QString &title)
{
    return QStringLiteral("Other users are running %1. You must shut down the %1 on all other workstations before "
                          "running this function.")
        .arg(title);
}

}  // namespace

MaintenanceScope::MaintenanceScope(const QString &dataFolder, const QString &ownMarkerName,
                                   const QString &applicationTitle)
    : m_folder(files::withTrailingSlash(QDir::cleanPath(QDir(dataFolder).absolutePath()))), m_marker(ownMarkerName)
{
    // A missing folder sets no refusal and holds nothing, so the destructor removes nothing.
    if (!QFileInfo(m_folder).isDir())
        return;
    if (twq::dbmanage::datafolder::HasPresenceMarkers(m_folder)) {
        m_refusal = busyMessage(applicationTitle);
        return;
    }
    if (QFileInfo::exists(m_folder + QStringLiteral("DM.TXT"))) {
        m_refusal = QStringLiteral("[1008] Server data maintenence is in progress. Try later.");
        return;
    }
    // As Check Files: make the own marker, then look again, so two starting at once never
    // both go on.
    m_heldMarker = createExclusive(m_folder + m_marker);
    QStringList others = QDir(m_folder).entryList({QStringLiteral("*.~~~")}, QDir::Files | QDir::Hidden | QDir::System);
    others.removeAll(m_marker);
    // A marker of the same name already in the folder counts as busy too, since the exclusive
    // create then fails.
    if (!m_heldMarker || !others.isEmpty()) {
        m_refusal = busyMessage(applicationTitle);
        return;
    }
    // When this fails, the own marker stays held until the destructor removes it.
    m_heldMaintenance = createExclusive(m_folder + QStringLiteral("DM.TXT"));
    if (!m_heldMaintenance)
        m_refusal = QStringLiteral("[1008] Server data maintenence is in progress. Try later.");
}

MaintenanceScope::~MaintenanceScope()
{
    // Removing only what was created keeps a refused scope from deleting another run's "DM.TXT".
    if (m_heldMaintenance)
        QFile::remove(m_folder + QStringLiteral("DM.TXT"));
    if (m_heldMarker)
        QFile::remove(m_folder + m_marker);
}

void PackDataFolder(const QString &dataFolder, const std::function<void(const QString &)> &status)
{
    auto say = [&](const QString &line) {
        if (status)
            status(line);
    };
    say(QStringLiteral("***** BEGIN PACKING/INDEXING TABLES *****"));
    say(QStringLiteral("Connecting to server..."));
    Connection connection;
    ConnectOptions options;
    // An absent database is not made new here.
    options.createIfMissing = false;
    connection.open(dataFolder, options);
    say(QStringLiteral("... connected Local"));
    for (const QString &table : connection.tableNames()) {
        say(QStringLiteral("Packing & Reindexing %1...").arg(table.toUpper()));
        connection.packTable(table);
    }
    // Space of deleted rows is given back once for the whole file.
    connection.execute(QStringLiteral("VACUUM"));
    connection.close();
    say(QStringLiteral("***** END PACKING/INDEXING TABLES ****"));
}

}  // namespace twq::dbmanage::backup
