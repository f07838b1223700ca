/*
 * Keeps at most one stay-on-top progress window, held in a function-local QPointer that every
 * static WorkingWindow call reads. show closes any previous window, builds a new one showing only
 * the parts asked for, then centres and paints it. The setters change the live window, relayout
 * when a part first appears, and repaint at once because the caller's long task keeps the event
 * loop busy.
 */
#include "core/helpers/WorkingWindow.h"

#include "core/helpers/Prompter.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::helpers {

namespace {

class WorkingWidget : public QWidget
{
public:
    WorkingWidget()
        : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(u"frmWorking"_s);
        // Deletion is left to WorkingWindow::close, which hides the window and schedules its
        // deletion itself.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setWindowTitle(u"Working..."_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 5, 8, 8);
        status = new QLabel(u"Working..."_s, this);
        status->setObjectName(u"lblStatus"_s);
        status->setAlignment(Qt::AlignCenter);
        status->setWordWrap(true);
        status->hide();
        animation = new QLabel(this);
        animation->setObjectName(u"lblAnimation"_s);
        animation->setAlignment(Qt::AlignCenter);
        animation->hide();
        progress = new QProgressBar(this);
        progress->setObjectName(u"pbProgress"_s);
        progress->setRange(0, 100);
        progress->hide();
        abort = new QPushButton(u"Abort"_s, this);
        abort->setObjectName(u"btnAbort"_s);
        abort->hide();
        // Only records the press; long tasks poll it through WorkingWindow::cancelled, which reads
        // this flag of the current window.
        QObject::connect(abort, &QPushButton::clicked, this, [this] { aborted = true; });
        layout->addWidget(status);
        layout->addWidget(animation);
        layout->addWidget(progress);
        layout->addWidget(abort, 0, Qt::AlignHCenter);
        setMinimumWidth(300);
    }

    // Fits the window to its visible parts, then centres it on the primary screen's free area: an
    // area 0..1919 by 0..1039 centred at (959,519) and a 300 by 120 window centred at (149,59)
    // give the position (810,460).
    void relayout()
    {
        adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }

    QLabel *status = nullptr;
    QLabel *animation = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *abort = nullptr;
    bool aborted = false;
};

QPointer<WorkingWidget> &current()
{
    // QPointer becomes null once the widget is destroyed, so no dangling window is ever handed
    // out.
    static QPointer<WorkingWidget> widget;
    return widget;
}

// No system animations here: a still glyph of the same meaning stands in for each.
QStyle::StandardPixmap glyphOf(WorkingWindow::Animation animation)
{
    switch (animation) {
    case WorkingWindow::Animation::FindComputer: return QStyle::SP_DriveNetIcon;
    case WorkingWindow::Animation::FindFile: return QStyle::SP_FileDialogContentsView;
    case WorkingWindow::Animation::CopyFile: return QStyle::SP_FileIcon;
    case WorkingWindow::Animation::DeleteFile: return QStyle::SP_TrashIcon;
    case WorkingWindow::Animation::None: break;
    }
    // Unreached for None, since show skips the glyph in that case.
    return QStyle::SP_CustomBase;
}

// repaint paints synchronously; processing pending non-input events afterwards lets the window
// appear while the GUI thread is busy with the task.
void repaintNow(QWidget *widget)
{
    widget->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void WorkingWindow::show(const QString &caption, const QString &status, bool withProgress, Animation animation,
                         bool withAbort)
{
    close();
    auto *w = new WorkingWidget;
    current() = w;
    w->setWindowTitle(caption.isEmpty() ? u"Working..."_s : caption);
    if (!status.isEmpty()) {
        w->status->setText(status);
        w->status->show();
    }
    if (animation != Animation::None) {
        const int size = 48;
        w->animation->setPixmap(QApplication::style()->standardIcon(glyphOf(animation)).pixmap(size, size));
        w->animation->show();
    }
    w->progress->setVisible(withProgress);
    w->abort->setVisible(withAbort);
    w->relayout();
    w->show();
    repaintNow(w);
}

void WorkingWindow::close()
{
    if (WorkingWidget *w = current()) {
        // Cleared first, so isShown and cancelled see no window at once, though deleteLater frees
        // the widget only when the event loop next runs.
        current() = nullptr;
        w->hide();
        w->deleteLater();
    }
}

void WorkingWindow::setCaption(const QString &caption)
{
    if (WorkingWidget *w = current()) {
        w->setWindowTitle(caption);
        repaintNow(w);
    }
}

void WorkingWindow::setStatus(const QString &status)
{
    if (WorkingWidget *w = current()) {
        // Revealing the label changes the window's height, so only the first status needs a
        // relayout; later calls only replace the text.
        const bool first = w->status->isHidden();
        w->status->setText(status);
        if (first) {
            w->status->show();
            w->relayout();
        }
        repaintNow(w);
    }
}

void WorkingWindow::setProgress(int percent)
{
    if (WorkingWidget *w = current()) {
        if (w->progress->isHidden()) {
            w->progress->show();
            w->relayout();
        }
        // Clamped to the bar's range: 150 shows 100, -5 shows 0.
        w->progress->setValue(qBound(0, percent, 100));
        repaintNow(w);
    }
}

bool WorkingWindow::cancelled()
{
    const WorkingWidget *w = current();
    return w && w->aborted;
}

bool WorkingWindow::isShown()
{
    return !current().isNull();
}

QWidget *WorkingWindow::window()
{
    return current();
}

}  // namespace twq::core::helpers
