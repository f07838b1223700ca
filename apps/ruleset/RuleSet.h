#pragma once

#include "aircraft/AircraftOps.h"
#include "aircraft/AircraftRules.h"
#include "aircraft/MaintItems.h"
#include "aircraft/Squawks.h"
#include "flights/closing/FlightClosing.h"
#include "flights/FlightLogs.h"
#include "flights/FuelPerDiem.h"
#include "flights/LegTimes.h"
#include "pilots/currency/TdmCurrency.h"
#include "pilots/DutyRules.h"
#include "pilots/PilotRules.h"

namespace twq::apps::ruleset {

// Every subsystem's rules on one data module, made in the one order the program has always
// made them. The handlers a rule object hangs on a dataset run in the order they were added, so
// this order is behaviour: the leg times before the flight logs that chain them, the pilot rules
// before the duty rules that call them, the aircraft rules before the squawk and maintenance
// rules that extend them, the aircraft operations last. Then the operations built on the rules:
// the currency module (the pilot rules' changes invalidate it) and the closing of flights, run
// for `user`.
//
// Make it before the module's tables first open (the rules add fields and hook the tables as
// they open); the module, the options record and the user outlive it. The windows and their
// questions are the program's to wire (the closing's ClosingUi, the currency's progress).
// A new subsystem's rules are one member below, in their place.
class RuleSet
{
public:
    RuleSet(core::TdmOps &dm, core::options::OptionsRecord &options, core::login::UserSession &user);
    ~RuleSet();
    Q_DISABLE_COPY_MOVE(RuleSet)

    flights::LegTimeRules &legTimes() { return m_legTimes; }
    flights::FlightLogRules &flightLogs() { return m_flightLogs; }
    pilots::PilotRules &pilots() { return m_pilots; }
    pilots::DutyRules &duty() { return m_duty; }
    aircraft::AircraftRules &aircraft() { return m_aircraft; }
    aircraft::SquawkRules &squawks() { return m_squawks; }
    flights::FuelPerDiemRules &fuelPerDiem() { return m_fuelPerDiem; }
    aircraft::MaintItemRules &maintItems() { return m_maintItems; }
    aircraft::AircraftOps &aircraftOps() { return m_aircraftOps; }
    pilots::currency::TdmCurrency &currency() { return m_currency; }
    flights::closing::FlightClosing &closing() { return m_closing; }

private:
    // Members are made in the order they are declared: this list is the order.
    flights::LegTimeRules m_legTimes;
    flights::FlightLogRules m_flightLogs;
    pilots::PilotRules m_pilots;
    pilots::DutyRules m_duty;
    aircraft::AircraftRules m_aircraft;
    aircraft::SquawkRules m_squawks;
    flights::FuelPerDiemRules m_fuelPerDiem;
    aircraft::MaintItemRules m_maintItems;
    aircraft::AircraftOps m_aircraftOps;
    pilots::currency::TdmCurrency m_currency;
    flights::closing::FlightClosing m_closing;
};

}  // namespace twq::apps::ruleset
