#pragma once

#include <QObject>

#include <memory>

namespace twq::core::mainwindow {
class TfrmMain;
}
namespace twq::pilots::currency {
class TdmCurrency;
}
namespace twq::pilots::checksdue {
class TfrmChecksDue;
}

namespace twq::apps {

// The currency module of the rule set in the main program: its builds shown in the working
// window, and the operations and maintenance status refresh after every log-on (today the pilot
// checks due; the list window opens when any are due). The module and the main window must
// outlive it.
class CurrencyWiring : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CurrencyWiring)

public:
    CurrencyWiring(pilots::currency::TdmCurrency &currency, core::mainwindow::TfrmMain &main);
    ~CurrencyWiring() override;

    pilots::currency::TdmCurrency &currency() { return m_currency; }
    // The status refresh of the log-on sequence.
    void RefreshStatus();
    // The checks-due window (created on first use, kept).
    void ShowChecksDue();

private:
    core::mainwindow::TfrmMain &m_main;
    pilots::currency::TdmCurrency &m_currency;
    std::unique_ptr<pilots::checksdue::TfrmChecksDue> m_checksDue;
};

}  // namespace twq::apps
