/*
 * Resolves the folders the program needs before any window exists: the program folder, a per-user
 * temporary folder created here, the proposed data folder and the alias file. Each is taken from
 * an environment variable when one is set, else from a fallback below the home folder, and ends
 * with '/'. InitCoreFolders runs first and returns the message that ends startup when the
 * temporary folder or CoreData is missing.
 */
#include "core/startup/StartupFolders.h"

#include "base/files/FileHelpers.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::startup {

namespace {

// An unset or empty variable falls back to home; e.g. with XDG_DATA_HOME unset and home "/home/u",
// this gives "/home/u/.local/share/".
QString environmentFolder(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty())
        return files::withTrailingSlash(QDir::cleanPath(value));
    return files::withTrailingSlash(QDir::homePath() + u'/' + fallbackBelowHome);
}

}  // namespace

QString TemporaryFolderFor(const QString &programFolder)
{
    const QString overridden = qEnvironmentVariable("TARNWICK_TEMP");
    if (!overridden.isEmpty())
        return files::withTrailingSlash(QDir::cleanPath(overridden));
    QString base = environmentFolder("XDG_STATE_HOME", u".local/state"_s);
    // Both sides end with '/', so a program folder given with or without the slash still matches.
    if (base == files::withTrailingSlash(programFolder))
        base = u"/tmp/"_s;
    return base + u"TarnwickTemp/"_s;
}

QString InitCoreFolders(const QString &programFolder, CoreFolders &folders)
{
    folders.programFolder = files::withTrailingSlash(QDir::cleanPath(programFolder));
    folders.tempFolder = TemporaryFolderFor(folders.programFolder);
    QDir().mkpath(folders.tempFolder);
    // mkpath's own result is not used; this isDir test alone decides whether startup goes on.
    if (!QFileInfo(folders.tempFolder).isDir())
        return u"[1006] Unable to create temporary data folder. See your designated System Administrator."_s;
    if (!QFileInfo(folders.coreDataFolder()).isDir())
        return u"[1011] Installation Error -- No %1 folder. See your designated System Administrator."_s.arg(
            u"CoreData"_s);
    return {};
}

QString DefaultDataFolder()
{
    return environmentFolder("XDG_DATA_HOME", u".local/share"_s) + u"TarnwickData/"_s;
}

QString MainAliasFile(const QString &programFolder)
{
    const QString beside = files::withTrailingSlash(programFolder) + u"ads.ini"_s;
    // An alias file already beside the program wins even in a read-only program folder.
    if (QFileInfo::exists(beside) || files::isWritableFolder(programFolder))
        return beside;
    const QString config = environmentFolder("XDG_CONFIG_HOME", u".config"_s) + u"TarnwickQRV/"_s;
    QDir().mkpath(config);
    return config + u"ads.ini"_s;
}

bool IsLocalData(const QString &dataFolder, bool forceRemote)
{
    return !forceRemote && files::isLocal(dataFolder);
}

}  // namespace twq::core::startup
