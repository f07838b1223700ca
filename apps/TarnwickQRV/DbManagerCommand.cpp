#include "apps/TarnwickQRV/DbManagerCommand.h"

#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/mainwindow/TfrmMain.h"
#include "datamanager/window/LibraryCommands.h"
#include "datamanager/window/TfrmDBMaint.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

void InstallDbManagerCommand(core::mainwindow::TfrmMain &main, core::TdmOps &dm,
                             const core::startup::CoreFolders &folders, const QString &aliasFile)
{
    main.onCommand(core::mainwindow::MainCommand::DatabaseManager, &main, [&main, &dm, folders, aliasFile] {
        if (!main.session().HasPermission(core::login::Permission::DMOpn, core::Tell::User))
            return;
        // The manager refuses while any presence marker exists, this workstation's too.
        main.CloseAllRecordsWindows();
        dm.CloseOpsTables();
        dm.DisconnectOps();
        datamanager::window::ManagerSetup setup;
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
            datamanager::window::TfrmDBMaint manager(setup, &main);
            manager.exec();
        }
        // Back on the data folder the alias names now: the one chosen in the manager, if any.
        main.LoginNewUser();
    });
}

void InstallLibraryImportCommand(core::mainwindow::TfrmMain &main, core::TdmOps &dm,
                                 const core::startup::CoreFolders &folders)
{
    main.onCommand(core::mainwindow::MainCommand::ImportLibrary, &main, [&main, &dm, folders] {
        if (datamanager::window::ImportLibraryCommand(dm, folders.tempFolder, &main))
            core::helpers::inform(u"The library was imported."_s);
    });
}

}  // namespace twq::apps
