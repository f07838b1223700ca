#pragma once

#include <QObject>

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
namespace twq::pilots {
class PilotRules;
}
namespace twq::pilots::currency {
class TdmCurrency;
}
namespace twq::pilots::checksdue {
class TfrmChecksDue;
}

namespace twq::apps {

// The currency module in the main program: made beside the data module, its invalidation hung
// on the pilot rules' hook, its builds shown in the working window, and the operations and
// maintenance status refresh after every log-on (today the pilot checks due; the list window
// opens when any are due). The module, rules and main window must outlive it.
class CurrencyWiring : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CurrencyWiring)

public:
    CurrencyWiring(core::TdmOps &dm, core::options::OptionsRecord &options, pilots::PilotRules &pilotRules,
                   core::mainwindow::TfrmMain &main);
    ~CurrencyWiring() override;

    pilots::currency::TdmCurrency &currency() { return *m_currency; }
    // The status refresh of the log-on sequence.
    void RefreshStatus();
    // The checks-due window (created on first use, kept).
    void ShowChecksDue();

private:
    core::mainwindow::TfrmMain &m_main;
    std::unique_ptr<pilots::currency::TdmCurrency> m_currency;
    std::unique_ptr<pilots::checksdue::TfrmChecksDue> m_checksDue;
};

// Everything above in one call of the program's start.
std::unique_ptr<CurrencyWiring> WireCurrency(core::TdmOps &dm, core::options::OptionsRecord &options,
                                             pilots::PilotRules &pilotRules, core::mainwindow::TfrmMain &main);

}  // namespace twq::apps
