#pragma once

#include <QString>

#include <functional>

namespace twq::core {
class TdmOps;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::flights {
class FlightLogRules;
}
namespace twq::aircraft {
class AircraftRules;
}
namespace twq::pilots {
class PilotRules;
}

namespace twq::apps::demodata {

// Closes the demo's flights whose trip lies `olderThanDays` days or more before today, each
// aircraft's oldest first, through the program's own closing: their crews' logbook entries and
// duty shifts, the aircraft log entries and the aircraft totals all come from real closings.
// The tables must be open; they are closed and opened again around adding the aircraft, squawk
// and per-diem rules the closing needs. The stored scripts of the update chain come from `programFolder`.
// Throws DataFolderError with the closing's message when a flight does not close.
void CloseOlderDemoFlights(core::TdmOps &dm, core::options::OptionsRecord &options, flights::FlightLogRules &flightLogs,
                           pilots::PilotRules &pilotRules, aircraft::AircraftRules &aircraftRules,
                           const QString &programFolder, int olderThanDays,
                           const std::function<void(const QString &)> &say);

}  // namespace twq::apps::demodata
