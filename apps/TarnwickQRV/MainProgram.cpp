/*
 * Runs the program from start to end: application names, core folders, the single-instance check,
 * a splash banner with progress, the data module connections, options, session and rule set, the
 * main window with its commands installed, and the event loop. Every object is a local declared
 * before the ones that use it, so after exec returns they are destroyed in reverse and the command
 * objects go before the main window, rules and data module they reference. A refused folder setup
 * or a database engine error shows a message and returns 1.
 */
#include "apps/TarnwickQRV/MainProgram.h"

#include "apps/common/ProgramUi.h"
#include "apps/ruleset/RuleSet.h"
#include "apps/TarnwickQRV/AircraftCommands.h"
#include "apps/TarnwickQRV/ClosingWiring.h"
#include "apps/TarnwickQRV/CurrencyWiring.h"
#include "apps/TarnwickQRV/DbManagerCommand.h"
#include "apps/TarnwickQRV/FlightLogCommands.h"
#include "apps/TarnwickQRV/LaunchCommands.h"
#include "apps/TarnwickQRV/PilotCommands.h"

#include "base/version/Version.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/login/UserSession.h"
#include "core/mainwindow/SingleInstance.h"
#include "core/mainwindow/TfrmBanner.h"
#include "core/mainwindow/TfrmMain.h"
#include "core/options/OptionsRecord.h"
#include "core/startup/StartupFolders.h"
#include "dbmanage/engine/EngineError.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

int RunMainProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString title = u"Tarnwick QRV"_s;
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    QApplication::setApplicationVersion(versionText());

    core::startup::CoreFolders folders;
    // An empty string means the folders are ready; otherwise it is the message shown to the user.
    const QString refusal = core::startup::InitCoreFolders(QCoreApplication::applicationDirPath(), folders);
    if (!refusal.isEmpty()) {
        core::helpers::error(refusal);
        return 1;
    }

    // A second start brings the first forward and ends without a splash window.
    core::mainwindow::SingleInstance instance(folders.tempFolder,
                                              QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    // A later copy returns 0 when it managed to bring the first forward and 1 otherwise, before
    // any database is opened.
    if (!instance.isFirst())
        return instance.activateFirst() ? 0 : 1;

    // Held by unique_ptr so it can be destroyed before the main window shows; progress moves 0, 15
    // after the folders, 30 after the data module and rules, 100 at the end.
    auto banner = std::make_unique<core::mainwindow::TfrmBanner>(title);
    banner->show();
    banner->SetProgress(0);
    banner->SetProgress(15);

    core::TdmOps dm(programUi());
    try {
        // The home database first, then the session database in the temp folder; an EngineError
        // from either ends the program with code 1.
        dm.ConnectHome(folders.programFolder);
        dm.ConnectSession(folders.tempFolder);
    } catch (const dbmanage::EngineError &e) {
        core::helpers::error(e.message());
        return 1;
    }
    dm.workstation().Bind(folders.workstationIni());
    core::options::OptionsRecord options(dm);
    core::login::UserSession session(dm.ui());
    session.setDataModule(&dm);
    // The business rules of every subsystem, on the module's tables before they first open.
    ruleset::RuleSet rules(dm, options, session);
    banner->SetProgress(30);

    core::mainwindow::TfrmMain main(dm, options, session, folders, core::startup::MainAliasFile(folders.programFolder));
    // The main window's auto-adjust toggles drive the leg-time chaining of the rule set, passed as
    // dates, airports and meters in that order.
    main.SetAutoAdjustSink([&rules](const core::mainwindow::AutoAdjustToggles &t) {
        rules.legTimes().SetChaining({t.legDates, t.legAirports, t.legMeters});
    });
    InstallDbManagerCommand(main, dm, folders, core::startup::MainAliasFile(folders.programFolder));
    InstallLibraryImportCommand(main, dm, folders);
    CurrencyWiring currency(rules.currency(), main);
    WireClosingUi(rules.closing(), dm, main);
    // Built before InstallLaunchCommands, which keeps a reference to it for the Launch command;
    // its closing wiring is set right after construction.
    FlightLogCommands flightLog(main, dm, options, rules.flightLogs(), rules.squawks(),
                                folders.programFolder + u"TarnwickQ.ini"_s);
    flightLog.WireClosing(rules.closing());
    InstallAircraftCommands(main, dm, options, rules.aircraftOps(), rules.maintItems(), rules.squawks());
    apps::PilotCommands pilotCommands(main, dm, options, rules.pilots(), rules.duty());
    InstallLaunchCommands(main, dm, options, rules.currency(), flightLog);
    // When a later start asks this copy to come forward, the main window is raised.
    QObject::connect(&instance, &core::mainwindow::SingleInstance::activationRequested, &main,
                     [&main] { core::mainwindow::raiseProgramWindow(&main); });
    banner->SetProgress(100);
    // The banner is destroyed before the main window appears.
    banner.reset();
    main.show();
    return QApplication::exec();
}

}  // namespace twq::apps
