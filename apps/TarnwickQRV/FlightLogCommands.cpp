/*
 * Owns the Flight Log command and a set of flight-log operations that is kept even while no window
 * exists. The window is made on the first permitted open and gets the current operations.
 * WireClosing and WireLaunch each copy the current operations, add their callbacks, and pass the
 * result through SetOperations. That keeps earlier wiring, fills in the program options and
 * program INI when they are left out, and updates an open window. The connection state on each
 * log-on switches the command on or off.
 */
#include "apps/TarnwickQRV/FlightLogCommands.h"

#include "core/archivechooser/TdlgGetRecordToRestore.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/mainwindow/TfrmMain.h"
#include "flights/closing/FlightClosing.h"
#include "flights/FlightLogs.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

using core::mainwindow::MainCommand;

FlightLogCommands::FlightLogCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm,
                                     core::options::OptionsRecord &options, flights::FlightLogRules &rules,
                                     aircraft::SquawkRules &squawkRules, QString programIni)
    : m_main(main), m_dm(dm), m_options(options), m_rules(rules), m_squawkRules(squawkRules)
{
    main.onCommand(MainCommand::FlightLog, this, [this] { OpenFlightLog(); });
    // The command follows the connection state of each log-on.
    connect(&main, &core::mainwindow::TfrmMain::loggedOn, this, &FlightLogCommands::enable);
    // "Options..." of the window's Configuration menu is the main window's command.
    m_operations.programOptions = [this](QWidget *) {
        if (m_main.session().HasPermission(core::login::Permission::OPOpn, core::Tell::User))
            m_main.ShowOptions();
    };
    m_operations.programIni = std::move(programIni);
    // The restore chooser runs on the archived-flights query, with no prompt and no empty-list
    // message.
    m_operations.chooseArchivedFlight = [this](QWidget *parent) {
        return core::archivechooser::TdlgGetRecordToRestore::choose(
            m_dm, flights::FlightLogRules::archivedFlightsStatement(), u"Restore Archived Flight"_s, QString(),
            QString(), parent);
    };
    // Matches the command to the current state instead of waiting for the next log-on.
    enable(main.isConnected());
}

FlightLogCommands::~FlightLogCommands() = default;

void FlightLogCommands::SetOperations(flights::window::FlightLogOperations operations)
{
    // Only these two fields fall back to the current values when left empty; every other field is
    // replaced as given.
    if (!operations.programOptions)
        operations.programOptions = m_operations.programOptions;
    if (operations.programIni.isEmpty())
        operations.programIni = m_operations.programIni;
    m_operations = std::move(operations);
    if (m_window)
        m_window->SetOperations(m_operations);
}

void FlightLogCommands::WireClosing(flights::closing::FlightClosing &closing)
{
    // Starting from the current set keeps earlier wiring; for example, a later WireLaunch keeps
    // these closing callbacks.
    flights::window::FlightLogOperations operations = m_operations;
    operations.closeOrOpenFlight = [&closing](QWidget *) { closing.CloseFlight(); };
    operations.batchClose = [&closing](QWidget *) { closing.CloseAllFlights(); };
    operations.openAllClosed = [&closing](QWidget *) { closing.OpenAllFlights(); };
    operations.postSquawk = [&closing](QWidget *) { return closing.PostSelectedSquawk(); };
    SetOperations(std::move(operations));
}

void FlightLogCommands::WireLaunch(std::function<QList<flights::NewLeg>(QWidget *)> wizard)
{
    flights::window::FlightLogOperations operations = m_operations;
    operations.launchWizard = std::move(wizard);
    SetOperations(std::move(operations));
}

void FlightLogCommands::LaunchNewFlight()
{
    // Needs a connection, then FLOpn, then FLIns; the first failure stops the rest.
    if (!m_main.isConnected() || !m_main.session().HasPermission(core::login::Permission::FLOpn, core::Tell::User)
        || !m_main.session().HasPermission(core::login::Permission::FLIns, core::Tell::User))
        return;
    OpenFlightLog();
    // A new flight is launched only when the window is actually showing.
    if (m_window && m_window->isVisible())
        m_window->LaunchNewFlight();
}

void FlightLogCommands::enable(bool connected)
{
    m_main.setCommandEnabled(MainCommand::FlightLog, connected);
}

flights::window::TfrmFlightLog &FlightLogCommands::ensureWindow()
{
    if (!m_window) {
        m_window
            = new flights::window::TfrmFlightLog(m_dm, m_options, m_rules, m_squawkRules, m_main.session(), &m_main);
        // Operations are applied before registration, so the window is complete when the main
        // window tracks it.
        m_window->SetOperations(m_operations);
        m_main.registerRecordsWindow(m_window);
    }
    return *m_window;
}

void FlightLogCommands::OpenFlightLog()
{
    if (!m_main.isConnected() || !m_main.session().HasPermission(core::login::Permission::FLOpn, core::Tell::User))
        return;
    flights::window::TfrmFlightLog &w = ensureWindow();
    // A visible window is restored if minimized and brought forward; a hidden one is simply shown.
    if (w.isVisible()) {
        if (w.isMinimized())
            w.showNormal();
        w.raise();
        w.activateWindow();
    } else {
        w.show();
    }
}

}  // namespace twq::apps
