/*
 * Builds report menu entries, filing each one into a submenu matched by caption and created on
 * demand, and finds the data field behind a bound widget through its FieldEditor link.
 */
#include "core/helpers/ControlHelpers.h"

#include "core/dataui/FieldLink.h"

#include <QAction>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::helpers {

QAction *addReportMenuEntry(QMenu *menu, const QString &groupCaption, const QString &itemCaption,
                            const std::function<void(int)> &handler, QObject *owner, int number)
{
    QMenu *target = menu;
    if (!groupCaption.isEmpty()) {
        // A group caption is matched only against existing submenus, by exact text; a plain action
        // with the same text does not count.
        target = nullptr;
        const auto actions = menu->actions();
        for (QAction *action : actions) {
            if (action->menu() && action->text() == groupCaption) {
                target = action->menu();
                break;
            }
        }
        if (!target) {
            // The suffix counts every action already in the menu, separators and plain items
            // included, so a menu already holding three actions gets "G3".
            const QString name = u"G"_s + QString::number(actions.size());
            target = menu->addMenu(groupCaption);
            target->setObjectName(name);
            target->menuAction()->setObjectName(name);
        }
    }
    QAction *item = target->addAction(itemCaption + u"..."_s);
    item->setObjectName(u"R"_s + QString::number(number));
    item->setData(number);
    if (handler)
        QObject::connect(item, &QAction::triggered, owner ? owner : item, [handler, number] { handler(number); });
    return item;
}

dbmanage::Field *fieldOfControl(const QWidget *control)
{
    // Every field-bound widget is also a FieldEditor, which owns the widget's link.
    const auto *editor = dynamic_cast<const core::dataui::FieldEditor *>(control);
    return editor && editor->link() ? editor->link()->field() : nullptr;
}

}  // namespace twq::core::helpers
