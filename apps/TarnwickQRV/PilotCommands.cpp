/*
 * Backs the main window's pilot commands with one kept pilot window and the operations of its duty
 * pages. The constructor binds the Pilots, ClockIn and ClockOut commands, fills m_operations with
 * a program-options call and the duty dialog calls, and sets command enabling from the connection
 * state, again on each loggedOn signal. ensureWindow creates the window on first use and hands it
 * the current operations; SetPageOperations replaces them and pushes them into a window that
 * already exists. Both clock commands set a pending action on the window and then run the same
 * open path as Pilot Records.
 */
#include "apps/TarnwickQRV/PilotCommands.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/mainwindow/TfrmMain.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/DutyRules.h"
#include "pilots/dutywindows/DutyDialogs.h"
#include "pilots/PilotRules.h"

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::apps {

namespace {

namespace Perm = core::login::Permission;
using core::mainwindow::MainCommand;

}  // namespace

PilotCommands::PilotCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                             pilots::PilotRules &rules, pilots::DutyRules &duty)
    : m_main(main), m_dm(dm), m_options(options), m_rules(rules), m_duty(duty)
{
    main.onCommand(MainCommand::Pilots, this, [this] { OpenPilotRecords(); });
    main.onCommand(MainCommand::ClockIn, this, [this] { ClockCommand(pilots::window::ClockAction::ClockIn); });
    main.onCommand(MainCommand::ClockOut, this, [this] { ClockCommand(pilots::window::ClockAction::ClockOut); });
    connect(&main, &core::mainwindow::TfrmMain::loggedOn, this, &PilotCommands::enable);
    // "Options..." of the pilot window's Configuration menu is the main window's command.
    m_operations.programOptions = [this](QWidget *) {
        if (m_main.session().HasPermission(Perm::OPOpn, core::Tell::User))
            m_main.ShowOptions();
    };
    // Must run before enable so clockIn and clockOut are already set and the clock commands start
    // enabled when connected.
    wireDutyOperations();
    enable(main.isConnected());
}

bool PilotCommands::mayModifyShown() const
{
    // False when the pilots table is missing or holds no pilot; otherwise the current record's
    // trimmed Pilot_ID goes to the session check, which tells the user on refusal.
    const dbmanage::Table *pilots = m_dm.table(component::tblPilots);
    return pilots && !m_rules.PilotsIsEmpty()
           && m_main.session().MayModifyPilot((*pilots)[field::Pilot_ID].asString().trimmed(), core::Tell::User);
}

void PilotCommands::wireDutyOperations()
{
    namespace dw = pilots::dutywindows;
    // Each call builds a fresh DutyContext whose modify check calls mayModifyShown when a dialog
    // asks, so it judges the pilot current at that moment.
    const auto context = [this] { return dw::DutyContext{m_dm, m_rules, m_duty, [this] { return mayModifyShown(); }}; };
    // Reads the Pilot_No of the pilots table's current record at the time a clock dialog opens.
    const auto shownPilotNo = [this] { return (*m_dm.table(component::tblPilots))[field::Pilot_No].asString(); };
    pilots::window::PilotPageOperations &ops = m_operations;
    // New Shift needs both the modify right for the shown pilot and the shift log insert right;
    // edit, delete and the remaining operations go straight to their dialogs with the context.
    ops.newShift = [this, context](QWidget *w) {
        if (mayModifyShown() && m_duty.tblShiftLogInsert())
            dw::runShiftDialog(w, context(), dw::ShiftMode::Edit);
    };
    ops.editShift = [context](QWidget *w) { dw::runShiftDialog(w, context(), dw::ShiftMode::Edit); };
    ops.deleteShift = [context](QWidget *w) { dw::runDeleteShift(w, context()); };
    ops.clockIn = [this, context, shownPilotNo](QWidget *w) {
        if (mayModifyShown())
            dw::runClockIn(w, context(), shownPilotNo());
    };
    ops.clockOut = [this, context, shownPilotNo](QWidget *w) {
        if (mayModifyShown())
            dw::runClockOut(w, context(), shownPilotNo());
    };
    ops.batchShifts = [context](QWidget *w) { dw::runBatchShiftDialog(w, context()); };
    ops.newDayOff = [context](QWidget *w) { dw::runNewDayOff(w, context()); };
    ops.editDayOff = [context](QWidget *w) { dw::runDayOffDialog(w, context()); };
    ops.deleteDayOff = [context](QWidget *w) { dw::runDeleteDayOff(w, context()); };
    ops.newScheduleMonth = [context](QWidget *w) { dw::runScheduleDialog(w, context()); };
    ops.copyCheckrides
        = [context](QWidget *w) { dw::runCopyChecksDialog(w, context(), pilots::CopyChoice::Checkrides); };
    ops.copyRatings = [context](QWidget *w) { dw::runCopyChecksDialog(w, context(), pilots::CopyChoice::Ratings); };
}

PilotCommands::~PilotCommands() = default;

void PilotCommands::SetPageOperations(pilots::window::PilotPageOperations operations)
{
    // An empty programOptions is filled from the current one, so the Configuration menu's Options
    // still reaches the main window.
    if (!operations.programOptions)
        operations.programOptions = m_operations.programOptions;
    m_operations = std::move(operations);
    // An existing window gets the new set at once; a window made later gets it in ensureWindow.
    if (m_window)
        m_window->SetPageOperations(m_operations);
    // Re-run so the clock commands turn on or off with the new clockIn and clockOut.
    enable(m_main.isConnected());
}

void PilotCommands::enable(bool connected)
{
    m_main.setCommandEnabled(MainCommand::Pilots, connected);
    // The clock commands need the duty-shift operations.
    const bool clocks = connected && m_operations.clockIn && m_operations.clockOut;
    m_main.setCommandEnabled(MainCommand::ClockIn, clocks);
    m_main.setCommandEnabled(MainCommand::ClockOut, clocks);
}

pilots::window::TfrmPilot &PilotCommands::ensureWindow()
{
    if (!m_window) {
        // Parented to the main window yet shown as its own top-level window; since m_window is a
        // QPointer, a destroyed window reads as null and the next call builds a new one.
        m_window = new pilots::window::TfrmPilot(m_dm, m_options, m_rules, m_main.session(), &m_main);
        m_window->setWindowFlag(Qt::Window);
        m_window->SetPageOperations(m_operations);
        m_main.registerRecordsWindow(m_window);
    }
    return *m_window;
}

void PilotCommands::OpenPilotRecords()
{
    // Nothing opens while the database is not connected.
    if (!m_main.isConnected())
        return;
    const core::login::UserSession &session = m_main.session();
    const QString ownId = session.pilotId();
    if (!session.MayOpenPilot(ownId, core::Tell::User))
        return;
    // PLOpnO is checked quietly, so a user without it sees only the erased-or-archived message
    // below, and only when the own pilot is not found.
    if (!session.HasPermission(Perm::PLOpnO, core::Tell::Quiet) && !m_rules.LocatePilotByID(ownId)) {
        core::helpers::error(
            u"User has limited access to view Pilot ID [%1]. This pilot has been erased or archived!"_s.arg(ownId));
        return;
    }
    pilots::window::TfrmPilot &w = ensureWindow();
    // A window already on screen is restored if minimized and brought to the front instead of
    // being shown again.
    if (w.isVisible()) {
        if (w.isMinimized())
            w.showNormal();
        w.raise();
        w.activateWindow();
    } else {
        w.show();
    }
}

void PilotCommands::ClockCommand(pilots::window::ClockAction action)
{
    // The action is set before opening so the window has it when it shows or comes forward; if
    // opening is refused, the window is still created and the action stays pending on it.
    ensureWindow().SetPendingClockAction(action);
    OpenPilotRecords();
}

}  // namespace twq::apps
