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
namespace twq::flights {
class FlightLogRules;
}
namespace twq::pilots::currency {
class TdmCurrency;
}

namespace twq::apps {

// "&Launch a New Flight..." (needs FLOpn and FLIns: the wizard, then the flight with its legs)
// and "Air&ports" (the airport list; changes need LIOpn). Everything handed in must outlive the
// main window's commands.
void InstallLaunchCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                           flights::FlightLogRules &flightLogs, pilots::currency::TdmCurrency &currency);

}  // namespace twq::apps
