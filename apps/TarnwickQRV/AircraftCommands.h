#pragma once

class QObject;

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
class AircraftOps;
class MaintItemRules;
class SquawkRules;
}  // namespace twq::aircraft
namespace twq::aircraft::window {
class TfrmAircraft;
}

namespace twq::apps {

// The main window's "&Aircraft Records..." and its tool button: with permission ACOpn they open
// the aircraft window (made on first use and kept, registered as a records window so logout
// and shutdown close it), with the maintenance items, squawks, DMIs and carry-overs as its tabs. The commands are
// enabled while connected.
//
// Everything made here belongs to the main window and goes with it; the operations and rules
// handed in outlive it.
void InstallAircraftCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                             aircraft::AircraftOps &ops, aircraft::MaintItemRules &maintenance,
                             aircraft::SquawkRules &squawks);

// The aircraft window once it was opened; nullptr before.
aircraft::window::TfrmAircraft *aircraftWindow(const core::mainwindow::TfrmMain &main);

}  // namespace twq::apps
