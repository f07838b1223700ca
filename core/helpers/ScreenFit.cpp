#include "core/helpers/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace twq::core::helpers {

void keepOnScreen(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame is known only once the window manager has the window; before that none counts.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QSize decoration = window->isVisible() ? frame.size() - inner.size() : QSize(0, 0);

    const QSize fitting = (available.size() - decoration).boundedTo(window->size()).expandedTo(window->minimumSize());
    if (fitting != window->size())
        window->resize(fitting);

    const QSize outer = fitting + decoration;
    QPoint topLeft = window->pos();
    topLeft.setX(qMax(available.left(), qMin(topLeft.x(), available.left() + available.width() - outer.width())));
    topLeft.setY(qMax(available.top(), qMin(topLeft.y(), available.top() + available.height() - outer.height())));
    if (topLeft != window->pos())
        window->move(topLeft);
}

}  // namespace twq::core::helpers
