/*
 * Runs the database manager's Check Files without a window. The checks go from the least invasive
 * to the writes: the input path, presence and maintenance markers, the program installation, the
 * folder and its permissions. Then it takes the two BusyMarker files, and only then does it build,
 * verify and upgrade the data. Both markers are locals, so they are removed on every return and on
 * any exception that is not caught. Engine, structure and data-folder errors become a Failed
 * result, and the END status line is always sent once checking has begun.
 */
#include "dbmanage/datafolder/CheckFiles.h"
#include "base/files/FileHelpers.h"

#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/scripts/ScriptStore.h"
#include "dbmanage/structure/DataVersion.h"
#include "dbmanage/structure/StructureFile.h"
#include "dbmanage/structure/VerifyDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace twq::dbmanage::datafolder {

namespace {

QString folderPath(const QString &folder)
{
    return files::withTrailingSlash(QDir::cleanPath(QDir(folder).absolutePath()));
}

QString maintenanceMarker()
{
    return QStringLiteral("DM.TXT");
}

QString maintenanceMessage()
{
    return QStringLiteral("[1008] Server data maintenence is in progress. Try later.");
}

CheckFilesResult failed(const QString &message)
{
    // Every failure has the Failed outcome; only the marker checks give Busy.
    return {CheckFilesOutcome::Failed, message};
}

// The busy marker of this run, made only when no one else holds it, and removed with this
// object whatever happens.
class BusyMarker
{
public:
    // Exclusive create: held only when this object made the file, never when it was already there.
    explicit BusyMarker(const QString &path) : m_path(path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_held = true;
        }
    }
    // An unheld marker is left alone, because it belongs to whoever made it.
    ~BusyMarker()
    {
        if (m_held)
            QFile::remove(m_path);
    }
    BusyMarker(const BusyMarker &) = delete;
    BusyMarker &operator=(const BusyMarker &) = delete;
    bool held() const { return m_held; }

private:
    QString m_path;
    bool m_held = false;
};

}  // namespace

bool HasPresenceMarkers(const QString &folder)
{
    // Hidden and system files count as well; a folder that does not exist lists nothing and so has
    // no markers.
    return !QDir(folder).entryList({QStringLiteral("*.~~~")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

CheckFilesResult CheckFiles(const QString &dataFolder, const QString &programFolder, const QString &applicationTitle,
                            const std::function<void(const QString &line)> &status, const CheckFilesOptions &options)
{
    auto say = [&](const QString &line) {
        if (status)
            status(line);
    };
    // Checked on the raw text, because a blank path made absolute would become the current
    // directory and be checked instead.
    if (dataFolder.trimmed().isEmpty())
        return failed(QStringLiteral("No data folder was given. Choose the data folder to check."));
    const QString data = folderPath(dataFolder);
    const QString program = folderPath(programFolder);

    // Looked at before anything is created or written, so a Busy result from here never changes
    // the folder.
    if (HasPresenceMarkers(data)) {
        return {CheckFilesOutcome::Busy,
                QStringLiteral("Other users are running %1. You must shut down the %1 on all other workstations before "
                               "running this function.")
                    .arg(applicationTitle)};
    }
    if (QFileInfo::exists(data + maintenanceMarker()))
        return {CheckFilesOutcome::Busy, maintenanceMessage()};
    // The program folder's database is the script store; data there would mix with it.
    if (QFileInfo(data).canonicalFilePath() == QFileInfo(program).canonicalFilePath() && QFileInfo::exists(data))
        return failed(QStringLiteral("Data cannot be stored in the program folder. Choose another path."));

    // An incomplete installation is found before the data folder is touched.
    const QString structureFile = program + QStringLiteral("tarnwickq.ads");
    if (!QFileInfo(structureFile).isFile())
        return failed(QStringLiteral("The structure file [%1] is missing. Reinstall Tarnwick QRV.").arg(structureFile));
    const QString coreData = program + QStringLiteral("CoreData/");
    if (!QFileInfo(coreData).isDir())
        return failed(QStringLiteral(
            "[1011] Installation Error -- No CoreData folder. See your designated System Administrator."));
    const twq::dbmanage::scripts::ScriptStore scripts(program);
    // Without the store an upgrade would skip every script and still mark the data current.
    if (!scripts.isAvailable())
        return failed(QStringLiteral("The script store in [%1] is missing. Reinstall Tarnwick QRV.").arg(program));

    const bool existed = QFileInfo(data).isDir();
    // cleanPath drops the trailing slash, so this sees a plain file at that path, which is refused
    // rather than made a folder.
    if (!existed && QFileInfo::exists(QDir::cleanPath(data)))
        return failed(QStringLiteral("[%1] is not a folder.").arg(data));
    if (!existed && !options.createFolder)
        return failed(
            QStringLiteral("The data folder [%1] does not exist. Check the path; a new data folder is made only "
                           "when asked for.")
                .arg(data));
    // mkpath also succeeds when the folder already exists, so this covers both an existing folder
    // and one newly allowed.
    if (!QDir().mkpath(data))
        return failed(QStringLiteral("Unable to create data folder [%1].").arg(data));
    if (!files::isWritableFolder(data))
        return failed(QStringLiteral("The data folder [%1] is read-only for this user. Check Files needs to write "
                                     "to it: check its read/write permissions.")
                          .arg(data));
    const QString database = data + twq::dbmanage::Connection::databaseFileName();
    // Only an existing database is tested; access checks the write right of this process's user.
    if (QFileInfo::exists(database) && ::access(QFile::encodeName(database).constData(), W_OK) != 0)
        return failed(QStringLiteral("The database in [%1] is read-only for this user. Check Files needs to write "
                                     "to it: check its read/write permissions.")
                          .arg(data));

    // Another workstation that starts at the same moment makes its marker and looks again
    // too: whichever looks last sees the other's marker, so the two never both go on.
    const BusyMarker marker(data + options.busyMarkerName);
    // Listed after the own marker exists; its own name is taken out so only other workstations'
    // markers count.
    QStringList others = QDir(data).entryList({QStringLiteral("*.~~~")}, QDir::Files | QDir::Hidden | QDir::System);
    others.removeAll(options.busyMarkerName);
    // A marker that could not be made, for example one of the same name left in the folder, is
    // treated as busy.
    if (!marker.held() || !others.isEmpty()) {
        return {CheckFilesOutcome::Busy,
                QStringLiteral("Other users are running %1. You must shut down the %1 on all other workstations before "
                               "running this function.")
                    .arg(applicationTitle)};
    }

    // Connecting workstations are refused ([1008]) while this runs.
    const BusyMarker maintenance(data + maintenanceMarker());
    // Made after the marker check and declared after the busy marker, so it is destroyed first:
    // "DM.TXT" goes before the own marker.
    if (!maintenance.held())
        return {CheckFilesOutcome::Busy, maintenanceMessage()};

    say(QStringLiteral("***** BEGIN CHECKING TABLES *****"));
    // Stays Passed unless a step below replaces it; every branch falls through to the END line
    // before returning.
    CheckFilesResult result{CheckFilesOutcome::Passed, {}};
    try {
        say(QStringLiteral("Checking Core Data tables..."));
        // A false return means a table could not be verified or brought up to date; no version is
        // read then.
        if (!CreateDataFolderFromCoreData(coreData, data, structureFile, {status, options.consentToLoss, {}})) {
            result = failed(QStringLiteral("Table check failed: a table could not be verified or brought up to date."));
        } else {
            say(QStringLiteral("Checking data revision number..."));
            // A negative version means it could not be read. With a current version N: N passes,
            // N+1 is refused as newer, and anything lower is upgraded.
            const int version = twq::dbmanage::structure::ReadDataVersion(data);
            if (version < 0) {
                result = failed(QStringLiteral(
                    "[1004] Unable to read database revision number. See your designated System Administrator."));
            } else if (version > twq::dbmanage::structure::CurrentDataVersion) {
                result
                    = failed(QStringLiteral(
                                 "The data is at revision %1, newer than this program (%2). Install the latest update.")
                                 .arg(version)
                                 .arg(twq::dbmanage::structure::CurrentDataVersion));
            } else if (version < twq::dbmanage::structure::CurrentDataVersion) {
                say(QStringLiteral("...Updating database to revision %1")
                        .arg(twq::dbmanage::structure::CurrentDataVersion));
                QStringList failures;
                // Each failure message is collected and, when the upgrade returns false, shown one
                // per line; messages are used only when it returns false.
                if (!twq::dbmanage::structure::UpgradeDataVersion(data, version, scripts.lookup(),
                                                                  [&](const QString &message) { failures << message; }))
                    result = failed(failures.join(QLatin1Char('\n')));
            }
        }
    } catch (const twq::dbmanage::EngineError &e) {
        // Only these three exception types become a result; any other propagates, with both
        // markers still removed as the stack unwinds.
        result = failed(QStringLiteral("Exception occured during table check! ") + e.message());
    } catch (const twq::dbmanage::structure::StructureError &e) {
        result = failed(QStringLiteral("Exception occured during table check! ") + e.message());
    } catch (const DataFolderError &e) {
        result = failed(QStringLiteral("Exception occured during table check! ") + e.message());
    }
    say(QStringLiteral("***** END CHECKING TABLES *****"));
    return result;
}

}  // namespace twq::dbmanage::datafolder
