#pragma once

#include "pilots/window/TfrmPilot.h"

#include <QObject>
#include <QPointer>

namespace twq::core {
class TdmOps;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::core::mainwindow {
class TfrmMain;
}
namespace twq::pilots {
class DutyRules;
class PilotRules;
}  // namespace twq::pilots

namespace twq::apps {

// The main window's pilot commands: "&Pilot Records..." (menu and tool button) and the duty
// shift clock-in and clock-out commands, which open the pilot window with a pending clock
// action. The pilot window is made on first use and kept; the main window closes it with the
// other records windows. The pilot window's duty pages are wired to the duty dialogs here.
class PilotCommands : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PilotCommands)

public:
    PilotCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                  pilots::PilotRules &rules, pilots::DutyRules &duty);
    ~PilotCommands() override;

    // The operations of the duty pages; with clock-in and clock-out given, the main window's
    // clock commands come alive too.
    void SetPageOperations(pilots::window::PilotPageOperations operations);

    // "&Pilot Records...": the user must be allowed to view the own pilot; without the right to
    // view other pilots that pilot must exist. The window opens on it, or comes forward.
    void OpenPilotRecords();
    // "Duty Shift Clock-In..." / "Duty Shift Clock-Out...".
    void ClockCommand(pilots::window::ClockAction action);

    pilots::window::TfrmPilot *window() const { return m_window; }

private:
    void enable(bool connected);
    pilots::window::TfrmPilot &ensureWindow();
    void wireDutyOperations();
    // The modify right for the pilot shown, with the refusal message.
    bool mayModifyShown() const;

    core::mainwindow::TfrmMain &m_main;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    pilots::PilotRules &m_rules;
    pilots::DutyRules &m_duty;
    QPointer<pilots::window::TfrmPilot> m_window;
    pilots::window::PilotPageOperations m_operations;
};

}  // namespace twq::apps
