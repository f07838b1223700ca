/*
 * Makes the currency module show its builds in the working window, with a progress bar. After each
 * successful log-on it runs today's checks-due pass and, when the pass succeeds and finds entries,
 * opens the checks-due window. That window is made once and kept for later showings.
 */
#include "apps/TarnwickQRV/CurrencyWiring.h"

#include "core/helpers/Messages.h"
#include "core/helpers/WorkingWindow.h"
#include "core/mainwindow/TfrmMain.h"
#include "dbmanage/engine/Table.h"
#include "pilots/checksdue/TfrmChecksDue.h"
#include "pilots/currency/TdmCurrency.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

using core::helpers::WorkingWindow;

CurrencyWiring::CurrencyWiring(pilots::currency::TdmCurrency &currency, core::mainwindow::TfrmMain &main)
    : m_main(main), m_currency(currency)
{
    pilots::currency::CurrencyProgress progress;
    progress.show = [](const QString &caption, const QString &status) { WorkingWindow::show(caption, status, true); };
    progress.status = [](const QString &status) { WorkingWindow::setStatus(status); };
    progress.percent = [](int percent) { WorkingWindow::setProgress(percent); };
    progress.close = [] { WorkingWindow::close(); };
    m_currency.setProgress(std::move(progress));
    // A disconnected log-on does nothing. Errors from the refresh go through reportErrors instead
    // of escaping the slot.
    connect(&main, &core::mainwindow::TfrmMain::loggedOn, this, [this](bool connected) {
        if (connected)
            core::helpers::reportErrors([&] { RefreshStatus(); });
    });
}

CurrencyWiring::~CurrencyWiring() = default;

void CurrencyWiring::RefreshStatus()
{
    WorkingWindow::show(u"Updating Operations & Maintenance Status"_s);
    const bool ok = m_currency.RunChecksDue(m_currency.Today());
    WorkingWindow::close();
    // The window opens only when the run succeeded and found at least one check due.
    if (ok && !m_currency.ChecksDue().isEmpty())
        ShowChecksDue();
}

void CurrencyWiring::ShowChecksDue()
{
    if (!m_checksDue) {
        m_checksDue = std::make_unique<pilots::checksdue::TfrmChecksDue>(m_currency, &m_main);
        // Makes the window top-level even though the main window is its parent.
        m_checksDue->setWindowFlag(Qt::Window);
    }
    m_checksDue->show();
    m_checksDue->raise();
}

}  // namespace twq::apps
