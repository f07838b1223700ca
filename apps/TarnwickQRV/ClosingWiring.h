#pragma once

#include <memory>

namespace twq::core {
class TdmOps;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::core::mainwindow {
class TfrmMain;
}
namespace twq::flights {
class FlightLogRules;
class FuelPerDiemRules;
}  // namespace twq::flights
namespace twq::flights::closing {
class FlightClosing;
}
namespace twq::pilots {
class PilotRules;
}
namespace twq::aircraft {
class AircraftRules;
class SquawkRules;
}  // namespace twq::aircraft

namespace twq::apps {

// The closing of flights in the main program: its questions go to the shared message boxes, its
// progress to the shared working window (Cancel noticed between flights of a batch), and the
// main window is disabled while a command runs. The flight log window calls the commands of the
// object returned; it must go before `main` does.
std::unique_ptr<flights::closing::FlightClosing> MakeFlightClosing(
    core::TdmOps &dm, core::options::OptionsRecord &options, flights::FlightLogRules &flightLogs,
    flights::FuelPerDiemRules &perDiem, pilots::PilotRules &pilotRules, aircraft::AircraftRules &aircraftRules,
    aircraft::SquawkRules &squawkRules, core::mainwindow::TfrmMain &main);

}  // namespace twq::apps
