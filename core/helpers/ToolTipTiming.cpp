#include "core/helpers/ToolTipTiming.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace twq::core::helpers {

namespace {

// Answers every widget's hint request itself, with the fixed display time.
class ToolTipDuration : public QObject
{
    Q_OBJECT

public:
    explicit ToolTipDuration(int milliseconds, QObject *parent) : QObject(parent), m_milliseconds(milliseconds) {}

    int milliseconds() const { return m_milliseconds; }
    void setMilliseconds(int milliseconds) { m_milliseconds = milliseconds; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QString text = widget->toolTip();
        if (text.isEmpty())
            return false;  // the widget's own handling (item views ask their model)
        auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), text, widget, QRect(), m_milliseconds);
        return true;
    }

private:
    int m_milliseconds;
};

}  // namespace

void setToolTipDuration(int milliseconds)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    // The filter belongs to the application object: one per program, gone with it.
    if (auto *filter = app->findChild<ToolTipDuration *>(QString(), Qt::FindDirectChildrenOnly)) {
        filter->setMilliseconds(milliseconds);
        return;
    }
    app->installEventFilter(new ToolTipDuration(milliseconds, app));
}

}  // namespace twq::core::helpers

#include "ToolTipTiming.moc"
