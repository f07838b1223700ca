/*
 * Starts the database manager in its window. It sets the application names and version, checks the
 * start-up folders, reads the data folder from the main program's alias file and builds the
 * maintenance window from these settings. When there is no usable alias, the user is asked for a
 * folder before the window is shown, and cancelling ends the program with 0. The Qt event loop
 * then runs until the window closes.
 */
#include "apps/twqrvdata/DataManagerProgram.h"

#include "base/version/Version.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/DataFolderDialog.h"
#include "core/helpers/Messages.h"
#include "core/startup/StartupFolders.h"
#include "datamanager/window/TfrmDBMaint.h"
#include "dbmanage/structure/AliasFile.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

int RunDataManager(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString title = u"Tarnwick QRV Data Manager"_s;
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    QApplication::setApplicationVersion(versionText());

    core::startup::CoreFolders folders;
    // A non-empty result is a reason to refuse start-up: it is shown and the program exits with 1
    // before any window exists.
    const QString refusal = core::startup::InitCoreFolders(QCoreApplication::applicationDirPath(), folders);
    if (!refusal.isEmpty()) {
        core::helpers::error(refusal);
        return 1;
    }
    // The same alias file as the main program, so both work on the same data folder.
    const QString aliasFile = core::startup::MainAliasFile(folders.programFolder);
    QString folder;
    dbmanage::structure::TableType type = dbmanage::structure::TableType::Adt;
    // A read that succeeds but gives a blank folder counts as no alias, so the user is still asked
    // for a folder.
    const bool aliased
        = dbmanage::structure::ReadAliasFolder(aliasFile, u"TARNWICKQ"_s, folder, type) && !folder.trimmed().isEmpty();

    datamanager::window::ManagerSetup setup;
    setup.title = u"Tarnwick QRV"_s;
    setup.programFolder = folders.programFolder;
    setup.tempFolder = folders.tempFolder;
    setup.aliasFile = aliasFile;
    setup.dataFolder = aliased ? folder : QString();
    // The workstation number followed by ".~~~" is the same marker name that the windowless check
    // and maintenance commands in main.cpp build.
    setup.busyMarkerName = QString::number(core::TdmOps::WorkstationNumber()) + u".~~~"_s;
    datamanager::window::TfrmDBMaint window(setup);
    if (!aliased) {
        const auto chosen = core::helpers::DataFolderDialog::ask(
            u"Enter or select the Data Folder path for %1."_s.arg(setup.title), core::startup::DefaultDataFolder());
        if (!chosen)
            return 0;
        core::helpers::reportErrors([&] { window.ChooseDataFolder(*chosen); });
    }
    window.show();
    return QApplication::exec();
}

}  // namespace twq::apps
