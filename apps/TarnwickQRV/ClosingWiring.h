#pragma once

namespace twq::core {
class TdmOps;
}
namespace twq::core::mainwindow {
class TfrmMain;
}
namespace twq::flights::closing {
class FlightClosing;
}

namespace twq::apps {

// The closing of flights in the main program: its questions go to the shared message boxes, its
// progress to the shared working window (Cancel noticed between flights of a batch), and the
// main window is disabled while a command runs. The closing (of the rule set) must not run a
// command once `main` is gone.
void WireClosingUi(flights::closing::FlightClosing &closing, core::TdmOps &dm, core::mainwindow::TfrmMain &main);

}  // namespace twq::apps
