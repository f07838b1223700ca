#include "apps/TarnwickQRV/LaunchCommands.h"

#include "apps/TarnwickQRV/FlightLogCommands.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/login/UserSession.h"
#include "core/mainwindow/TfrmMain.h"
#include "flights/airports/TfrmAirports.h"
#include "flights/launch/TdlgNewLog.h"
#include "flights/NewFlights.h"
#include "pilots/currency/TdmCurrency.h"

#include <QAction>
#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

namespace {

void connectCommand(core::mainwindow::TfrmMain &main, const QString &name, const std::function<void()> &run)
{
    if (QAction *command = main.action(name))
        QObject::connect(command, &QAction::triggered, &main, [run] { core::helpers::reportErrors(run); });
}

}  // namespace

void InstallLaunchCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                           pilots::currency::TdmCurrency &currency, FlightLogCommands &flightLog)
{
    flightLog.WireLaunch([&main, &dm, &options, &currency](QWidget *parent) -> QList<flights::NewLeg> {
        if (!main.HasPermission(u"FLIns"_s, core::Tell::User))
            return {};
        flights::launch::TdlgNewLog wizard(dm, options, &currency, parent);
        wizard.setAddAirport([&main, &dm, &wizard](const QString &typed) {
            return flights::airports::TfrmAirports::AddAirport(
                dm, typed, [&main] { return main.HasPermission(u"LIOpn"_s, core::Tell::User); }, &wizard);
        });
        // The pilot panels of the crew page show a pilot's figures only to whom may view them.
        wizard.setMayOpenPilot(
            [&main](const QString &pilotId, core::Tell tell) { return main.session().MayOpenPilot(pilotId, tell); });
        if (wizard.exec() != QDialog::Accepted)
            return {};
        return wizard.legs();
    });
    const auto launch = [&flightLog] { flightLog.LaunchNewFlight(); };
    connectCommand(main, u"amLaunch"_s, launch);
    connectCommand(main, u"tbLaunch"_s, launch);
    connectCommand(main, u"lmAirports"_s, [&main, &dm] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        flights::airports::TfrmAirports window(
            dm, [&main] { return main.HasPermission(u"LIOpn"_s, core::Tell::User); }, &main);
        QApplication::restoreOverrideCursor();
        window.exec();
    });
}

}  // namespace twq::apps
