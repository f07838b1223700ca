#pragma once

#include "core/startup/StartupFolders.h"

#include <QString>

namespace twq::core {
class TdmOps;
}
namespace twq::core::mainwindow {
class TfrmMain;
}

namespace twq::apps {

// "Database Manager..." of the main window: with the permission DMOpn, closes the records
// windows, the tables and the connection, shows the database manager modally on the data folder,
// then logs in again (on the folder the manager chose, whose alias it wrote).
void InstallDbManagerCommand(core::mainwindow::TfrmMain &main, core::TdmOps &dm,
                             const core::startup::CoreFolders &folders, const QString &aliasFile);

// "Import Pilot/Aircraft Library...": reads a library into the temporary folder and imports its
// pilot or aircraft through the data module, in one transaction.
void InstallLibraryImportCommand(core::mainwindow::TfrmMain &main, core::TdmOps &dm,
                                 const core::startup::CoreFolders &folders);

}  // namespace twq::apps
