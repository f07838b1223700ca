/*
 * Wires the launch wizard into the flight log commands and installs the main window's Launch and
 * Airports commands. The wizard callback checks FLIns, builds a TdlgNewLog on its own stack, hands
 * it an add-airport callback and a pilot-view check, and returns the legs only when the dialog is
 * accepted. Launch itself goes through FlightLogCommands::LaunchNewFlight rather than running the
 * wizard directly.
 */
#include "apps/TarnwickQRV/LaunchCommands.h"

#include "apps/TarnwickQRV/FlightLogCommands.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/mainwindow/TfrmMain.h"
#include "flights/airports/TfrmAirports.h"
#include "flights/launch/TdlgNewLog.h"
#include "flights/NewFlights.h"
#include "pilots/currency/TdmCurrency.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

using core::mainwindow::MainCommand;
namespace Perm = core::login::Permission;

void InstallLaunchCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                           pilots::currency::TdmCurrency &currency, FlightLogCommands &flightLog)
{
    flightLog.WireLaunch([&main, &dm, &options, &currency](QWidget *parent) -> QList<flights::NewLeg> {
        // A refused permission is told to the user and yields an empty list, the same result as a
        // cancelled wizard.
        if (!main.session().HasPermission(Perm::FLIns, core::Tell::User))
            return {};
        flights::launch::TdlgNewLog wizard(dm, options, &currency, parent);
        // The callback captures the local wizard by reference and is stored in that wizard, so it
        // lives exactly as long as the dialog does.
        wizard.setAddAirport([&main, &dm, &wizard](const QString &typed) {
            return flights::airports::TfrmAirports::AddAirport(
                dm, typed, [&main] { return main.session().HasPermission(Perm::LIOpn, core::Tell::User); }, &wizard);
        });
        // The pilot panels of the crew page show a pilot's figures only to whom may view them.
        wizard.setMayOpenPilot(
            [&main](const QString &pilotId, core::Tell tell) { return main.session().MayOpenPilot(pilotId, tell); });
        if (wizard.exec() != QDialog::Accepted)
            return {};
        return wizard.legs();
    });
    main.onCommand(MainCommand::Launch, &main, [&flightLog] { flightLog.LaunchNewFlight(); });
    main.onCommand(MainCommand::Airports, &main, [&main, &dm] {
        // The wait cursor covers only the construction of the airports window; it is restored
        // before the modal exec so the dialog is used with the normal cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        flights::airports::TfrmAirports window(
            dm, [&main] { return main.session().HasPermission(Perm::LIOpn, core::Tell::User); }, &main);
        QApplication::restoreOverrideCursor();
        window.exec();
    });
}

}  // namespace twq::apps
