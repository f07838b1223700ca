#pragma once

#include "flights/window/TfrmFlightLog.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace twq::core {
class TdmOps;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::core::mainwindow {
class TfrmMain;
}
namespace twq::aircraft {
class SquawkRules;
}
namespace twq::flights {
class FlightLogRules;
}
namespace twq::flights::closing {
class FlightClosing;
}

namespace twq::apps {

// The main window's "&Flight Log..." (menu and tool button): with the permission FLOpn it opens
// the flight log window, made on first use and kept; the main window closes it with the other
// records windows. The operations of other subsystems (launching, closing) are handed on to it.
class FlightLogCommands : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FlightLogCommands)

public:
    FlightLogCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                      flights::FlightLogRules &rules, aircraft::SquawkRules &squawkRules, QString programIni);
    ~FlightLogCommands() override;

    // Operations given later (the program's closing and launching wiring) replace the empty ones.
    void SetOperations(flights::window::FlightLogOperations operations);

    // The window's close and open commands, batch close, Ctrl+F4 and "Post Selected Squawk" go to
    // the closing; it must outlive the window's use of them.
    void WireClosing(flights::closing::FlightClosing &closing);
    // "New Flight" runs `wizard` (the launch wizard with its permission check); the window then
    // creates the flight.
    void WireLaunch(std::function<QList<flights::NewLeg>(QWidget *)> wizard);

    void OpenFlightLog();
    // "&Launch a New Flight...": the flight log window, then its "New Flight" command.
    void LaunchNewFlight();
    flights::window::TfrmFlightLog *window() const { return m_window; }

private:
    void enable(bool connected);
    flights::window::TfrmFlightLog &ensureWindow();

    core::mainwindow::TfrmMain &m_main;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    flights::FlightLogRules &m_rules;
    aircraft::SquawkRules &m_squawkRules;
    QPointer<flights::window::TfrmFlightLog> m_window;
    flights::window::FlightLogOperations m_operations;
};

}  // namespace twq::apps
