#include "apps/TarnwickQRV/LaunchCommands.h"

#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/mainwindow/TfrmMain.h"
#include "flights/airports/TfrmAirports.h"
#include "flights/FlightLogs.h"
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
                           flights::FlightLogRules &flightLogs, pilots::currency::TdmCurrency &currency)
{
    const auto launch = [&main, &dm, &options, &flightLogs, &currency] {
        if (!main.HasPermission(u"FLOpn"_s, core::Tell::User) || !main.HasPermission(u"FLIns"_s, core::Tell::User))
            return;
        flights::launch::TdlgNewLog wizard(dm, options, &currency, &main);
        wizard.setAddAirport([&main, &dm, &wizard](const QString &typed) {
            return flights::airports::TfrmAirports::AddAirport(
                dm, typed, [&main] { return main.HasPermission(u"LIOpn"_s, core::Tell::User); }, &wizard);
        });
        if (wizard.exec() != QDialog::Accepted)
            return;
        const QString logNo = flights::NewFltLog(dm, flightLogs, wizard.legs());
        if (!logNo.isEmpty())
            core::helpers::inform(
                u"Flight # %1 was created with %2 leg(s)."_s.arg(wizard.plan().flightNo).arg(wizard.legs().size()));
    };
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
