#pragma once

namespace twq::core {
class TdmOps;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::core::mainwindow {
class TfrmMain;
}
namespace twq::pilots::currency {
class TdmCurrency;
}

namespace twq::apps {

class FlightLogCommands;

// "&Launch a New Flight..." (needs FLOpn and FLIns: the flight log window, then its "New Flight"
// button, which runs the wizard and creates the flight) and "Air&ports" (the airport list;
// changes need LIOpn). Everything handed in must outlive the main window's commands.
void InstallLaunchCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                           pilots::currency::TdmCurrency &currency, FlightLogCommands &flightLog);

}  // namespace twq::apps
