#pragma once

#include <QString>

#include <functional>

namespace twq::core {
class TdmOps;
}
namespace twq::flights::closing {
class FlightClosing;
}

namespace twq::apps::demodata {

// Closes the demo's flights whose trip lies `olderThanDays` days or more before today, each
// aircraft's oldest first, through the program's own closing (of the rule set, run for an
// unrestricted user): their crews' logbook entries and duty shifts, the aircraft log entries and
// the aircraft totals all come from real closings. The tables must be open. The stored scripts
// of the update chain come from `programFolder`.
// Throws DataFolderError with the closing's message when a flight does not close.
void CloseOlderDemoFlights(core::TdmOps &dm, flights::closing::FlightClosing &closing, const QString &programFolder,
                           int olderThanDays, const std::function<void(const QString &)> &say);

}  // namespace twq::apps::demodata
