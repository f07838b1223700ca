#include "datamanager/window/TfrmZipStatus.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace twq::datamanager::window {

TfrmZipStatus::TfrmZipStatus(const QString &caption, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_action = new QLabel(this);
    m_action->setMinimumWidth(360);
    m_meter = new QProgressBar(this);
    m_meter->setRange(0, 100);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    layout->addWidget(m_action);
    layout->addWidget(m_meter);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
    });
    setModal(true);
}

TfrmZipStatus::~TfrmZipStatus() = default;

dbmanage::backup::ZipOptions TfrmZipStatus::options()
{
    dbmanage::backup::ZipOptions options;
    options.progress = [this](const dbmanage::backup::ZipProgress &p) { showProgress(p); };
    options.cancelled = &m_cancelled;
    return options;
}

QString TfrmZipStatus::actionText() const
{
    return m_action->text();
}

int TfrmZipStatus::percent() const
{
    return m_meter->value();
}

void TfrmZipStatus::showProgress(const dbmanage::backup::ZipProgress &progress)
{
    if (!isVisible())
        show();
    m_action->setText(progress.item.isEmpty() ? progress.action : progress.action + progress.item + u"   "_s);
    m_meter->setValue(progress.percent >= 100 ? 0 : progress.percent);
    if (progress.percent >= 100)
        m_action->setText(u"Finished   "_s);
    // The zip work runs on this thread: the window and its Cancel button live between items.
    QCoreApplication::processEvents();
}

void TfrmZipStatus::closeEvent(QCloseEvent *event)
{
    // Only "Cancel" stops the work (the idle logout closes windows, and must not end a long
    // backup); the window goes away when the operation is done.
    event->ignore();
}

}  // namespace twq::datamanager::window
