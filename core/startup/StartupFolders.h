#pragma once

#include <QString>

namespace twq::core::startup {

// The folders a program finds before any window exists. Every path ends with '/'.
struct CoreFolders
{
    QString programFolder;  // where the program file and the files shipped with it are
    QString tempFolder;     // this workstation's own settings and scratch files
    QString coreDataFolder() const { return programFolder + QStringLiteral("CoreData/"); }
    // The workstation's settings file ("TarnwickQ.ini" in the temporary folder).
    QString workstationIni() const { return tempFolder + QStringLiteral("TarnwickQ.ini"); }
};

// The per-user folder that survives reboots: $TARNWICK_TEMP when set (tests point it at a scratch
// folder), else $XDG_STATE_HOME (default ~/.local/state) + "TarnwickTemp/". When that base is the
// program folder itself, the base becomes "/tmp/" so settings never mix with the installation.
QString TemporaryFolderFor(const QString &programFolder);

// Core initialisation: resolves the program and temporary folders and creates the latter.
// Returns an empty text when the program may go on; otherwise the message after which it must
// end ("[1006] …" when the temporary folder cannot be made, "[1011] …" without CoreData).
QString InitCoreFolders(const QString &programFolder, CoreFolders &folders);

// Where a new data folder is proposed when no alias names one: the user's data folder,
// $XDG_DATA_HOME (default ~/.local/share) + "TarnwickData/", also when that base does not exist
// yet (it is made with the data folder): an ordinary user cannot write the program folder.
QString DefaultDataFolder();

// The alias file the main program reads: "ads.ini" in the program folder, or in the per-user
// configuration folder ($XDG_CONFIG_HOME/TarnwickQRV/) when the program folder is not writable
// and has no alias file of its own.
QString MainAliasFile(const QString &programFolder);

// True when the data is on this machine: not forced remote and not on a network file system.
bool IsLocalData(const QString &dataFolder, bool forceRemote);

}  // namespace twq::core::startup
