#include "core/helpers/ScreenFit.h"

#include "base/ini/IniFile.h"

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

void restoreWindowPosition(const ini::IniFile &ini, const QString &section, QWidget *window)
{
    using namespace Qt::StringLiterals;
    if (!ini.valueExists(section, u"Left"_s))
        return;
    window->move(ini.readInteger(section, u"Left"_s), ini.readInteger(section, u"Top"_s));
    keepOnScreen(window);
}

void saveWindowPlacement(ini::IniFile &ini, const QString &section, const QWidget *window)
{
    using namespace Qt::StringLiterals;
    const QRect g = window->normalGeometry();
    // The place is the frame's, as move() takes it back; the size is the inside's, as resize()
    // takes it back. Otherwise each opening would creep down by the title bar.
    const QPoint frame = window->geometry().topLeft() - window->pos();
    ini.writeInteger(section, u"Left"_s, g.left() - frame.x());
    ini.writeInteger(section, u"Top"_s, g.top() - frame.y());
    ini.writeInteger(section, u"Width"_s, g.width());
    ini.writeInteger(section, u"Height"_s, g.height());
}

}  // namespace twq::core::helpers
