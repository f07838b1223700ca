#pragma once

#include <QWidget>

class QProgressBar;

namespace twq::core::mainwindow {

// The splash window of the start-up: the title, the maker's line, "Loading..." and a progress bar.
class TfrmBanner : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmBanner)

public:
    explicit TfrmBanner(const QString &title, QWidget *parent = nullptr);

    // Sets the bar (0 to 100) and paints at once: the event loop is not running yet.
    void SetProgress(int position);
    int progress() const;

private:
    QProgressBar *m_progress = nullptr;
};

}  // namespace twq::core::mainwindow
