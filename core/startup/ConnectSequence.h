#pragma once

#include "core/datamodule/TdmOps.h"

#include <QString>

#include <functional>

namespace twq::core::startup {

// The shared working window as the connection sees it. Empty callbacks are skipped.
struct WorkingWindowUi
{
    std::function<void(const QString &caption, const QString &status)> show;
    std::function<void(const QString &status)> status;
    std::function<void()> close;
};

struct ConnectRequest
{
    QString dataFolder;      // with trailing '/'
    QString programFolder;   // with trailing '/': structure file and script store
    bool localData = false;  // update mode of the structure check, automatic data upgrades
};

enum class ConnectOutcome {
    Connected,
    NotConnected,  // refused or failed; the message has been shown
    MarkerFailed   // the presence marker could not be written: the log-on sequence stops here
};

// Connects the data module to the data folder: opens the connection and writes the presence
// marker ([1000]); an engine refusal shows "[1001] …"; the maintenance marker "DM.TXT" refuses
// with [1008]; then the structure gate ([1010]), the structure check ([1003]) in update mode for
// local data and check-only otherwise, and the data revision ([1004]; upgraded when local, which
// is refused without the program folder's script store; [1005] otherwise). Every refusal disconnects again. The working
// window and the hourglass are removed whatever happens. Messages and the hourglass go through the module's ui.
// `revision` receives the data version read (-1 when none).
ConnectOutcome ConnectDatabase(TdmOps &dm, const ConnectRequest &request, const WorkingWindowUi &working,
                               int *revision = nullptr);

}  // namespace twq::core::startup
