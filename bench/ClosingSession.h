#pragma once

#include "aircraft/AircraftRules.h"
#include "aircraft/Squawks.h"
#include "core/datamodule/TdmOps.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Table.h"
#include "flights/closing/FlightClosing.h"
#include "flights/FlightLogs.h"
#include "flights/FuelPerDiem.h"
#include "flights/LegTimes.h"
#include "pilots/DutyRules.h"
#include "pilots/PilotRules.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace twq::bench {

// The data module with every rule the closing of a flight needs, and the closing, on a data
// folder, made in the order the main program makes them; for the closing benchmark and its crash
// trials. The program folder (`binFolder`) holds the script store. The user may do anything; the
// module's messages are kept in `errors` (and echoed to stderr with Echo::On).
struct ClosingSession
{
    enum class Echo { Off, On };

    QStringList errors;
    std::unique_ptr<core::TdmOps> dm;
    std::unique_ptr<core::options::OptionsRecord> options;
    std::unique_ptr<flights::LegTimeRules> legTimes;
    std::unique_ptr<flights::FlightLogRules> flights;
    std::unique_ptr<pilots::PilotRules> pilots;
    std::unique_ptr<pilots::DutyRules> duty;
    std::unique_ptr<aircraft::AircraftRules> aircraft;
    std::unique_ptr<aircraft::SquawkRules> squawks;
    std::unique_ptr<flights::FuelPerDiemRules> perDiem;
    std::unique_ptr<core::login::UserSession> user;
    std::unique_ptr<flights::closing::FlightClosing> closing;

    ClosingSession(const QString &binFolder, const QString &dataFolder, Echo echo)
    {
        core::DataModuleUi ui;
        ui.error = [this, echo](const QString &m) {
            errors << m;
            if (echo == Echo::On)
                std::fprintf(stderr, "%s\n", qPrintable(m));
        };
        core::TdmOptions hooks;
        hooks.retryDelayMs = 1;
        dm = std::make_unique<core::TdmOps>(ui, hooks);
        dm->ConnectHome(binFolder);
        options = std::make_unique<core::options::OptionsRecord>(*dm);
        legTimes = std::make_unique<flights::LegTimeRules>(*dm, *options);
        flights = std::make_unique<flights::FlightLogRules>(*dm, *options, *legTimes);
        pilots = std::make_unique<pilots::PilotRules>(*dm, *options);
        duty = std::make_unique<pilots::DutyRules>(*dm, *options, *pilots);
        aircraft = std::make_unique<aircraft::AircraftRules>(*dm, *options);
        squawks = std::make_unique<aircraft::SquawkRules>(*dm, *options, *aircraft);
        perDiem = std::make_unique<flights::FuelPerDiemRules>(*dm, *options);
        user = std::make_unique<core::login::UserSession>(ui);
        user->setUnrestricted();
        closing = std::make_unique<flights::closing::FlightClosing>(*dm, *options, *flights, *perDiem, *pilots,
                                                                    *aircraft, *squawks, *user);
        dm->ConnectOps(dataFolder);
        if (!dm->OpenOpsTables())
            throw std::runtime_error("the tables could not be opened");
    }

    // Makes the flight current in the flight list; false when it is not there.
    bool locate(const QString &logNo)
    {
        dbmanage::Table &f = *dm->table(QStringLiteral("tblFltLog"));
        f.refresh();
        return f.locate({QStringLiteral("Log_No")}, {logNo});
    }
};

}  // namespace twq::bench
