/*
 * A frameless, always-on-top splash window with a title, a subtitle and a progress bar from 0 to
 * 100, centred on the primary screen. Startup code advances it with `SetProgress`, which repaints
 * and processes pending events at once. That way the bar moves even while the caller's work keeps
 * the event loop busy.
 */
#include "core/mainwindow/TfrmBanner.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::mainwindow {

TfrmBanner::TfrmBanner(const QString &title, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"frmBanner"_s);
    // The fixed size is set before centring, because the move at the end uses `rect()`.
    setFixedSize(420, 200);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(24, 54, 94));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"lblTitle"_s);
    QFont big = titleLabel->font();
    // The title is shown at twice the default point size.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    titleLabel->setFont(big);
    auto *maker = new QLabel(u"Flight and maintenance records for on-demand operators"_s, this);
    maker->setObjectName(u"lblMaker"_s);
    auto *loading = new QLabel(u"Loading..."_s, this);
    loading->setObjectName(u"lblLoading"_s);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"pbLoading"_s);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(titleLabel);
    layout->addWidget(maker);
    // The stretch pushes the loading label and the bar to the bottom.
    layout->addStretch();
    layout->addWidget(loading);
    layout->addWidget(m_progress);

    // Without a primary screen the banner stays at its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmBanner::SetProgress(int position)
{
    // Values outside the range are clamped: 150 shows as 100 and -5 as 0.
    m_progress->setValue(qBound(0, position, 100));
    repaint();
    // User input is excluded, so clicks and keys during loading stay queued rather than being
    // handled mid-load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TfrmBanner::progress() const
{
    return m_progress->value();
}

}  // namespace twq::core::mainwindow
