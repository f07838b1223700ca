#include "apps/TarnwickQRV/DbManagerCommand.h"

#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/mainwindow/TfrmMain.h"
#include "dbmanage/manager/LibraryCommands.h"
#include "dbmanage/manager/TfrmDBMaint.h"

#include <QAction>

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

void InstallDbManagerCommand(core::mainwindow::TfrmMain &main, core::TdmOps &dm,
                             const core::startup::CoreFolders &folders, const QString &aliasFile)
{
    QAction *command = main.action(u"fmDBMaint"_s);
    if (!command)
        return;
    QObject::connect(command, &QAction::triggered, &main, [&main, &dm, folders, aliasFile] {
        core::helpers::reportErrors([&] {
            if (!main.HasPermission(u"DMOpn"_s, core::Tell::User))
                return;
            // The manager refuses while any presence marker exists, this workstation's too.
            main.CloseAllRecordsWindows();
            dm.CloseOpsTables();
            dm.DisconnectOps();
            dbmanage::manager::ManagerSetup setup;
            setup.title = core::helpers::applicationTitle();
            setup.programFolder = folders.programFolder;
            setup.tempFolder = folders.tempFolder;
            setup.aliasFile = aliasFile;
            setup.dataFolder = main.dataFolder();
            setup.busyMarkerName = QString::number(core::TdmOps::WorkstationNumber()) + u".~~~"_s;
            setup.forceRemoteChanged = [&dm](bool) {
                // The view settings go first, so re-reading the file loses none of them.
                dm.workstation().Save();
                dm.workstation().Bind(dm.workstation().path());
            };
            {
                dbmanage::manager::TfrmDBMaint manager(setup, &main);
                manager.exec();
            }
            // Back on the data folder the alias names now: the one chosen in the manager, if any.
            main.LoginNewUser();
        });
    });
}

void InstallLibraryImportCommand(core::mainwindow::TfrmMain &main, core::TdmOps &dm,
                                 const core::startup::CoreFolders &folders)
{
    QAction *command = main.action(u"miImportLibrary"_s);
    if (!command)
        return;
    QObject::connect(command, &QAction::triggered, &main, [&main, &dm, folders] {
        core::helpers::reportErrors([&] {
            if (dbmanage::manager::ImportLibraryCommand(dm, folders.tempFolder, &main))
                core::helpers::inform(u"The library was imported."_s);
        });
    });
}

}  // namespace twq::apps
