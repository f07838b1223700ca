#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace twq::dbmanage {
class Field;
}

namespace twq::core::helpers {

// Adds a report to a reports menu. With a group caption the item goes into the submenu of that
// caption, created at the end when missing (named "G" + its position). The item reads
// itemCaption + "...", is named "R" + number and carries the number as its data; triggering it
// calls handler(number) for as long as owner lives.
QAction *addReportMenuEntry(QMenu *menu, const QString &groupCaption, const QString &itemCaption,
                            const std::function<void(int)> &handler, QObject *owner, int number);

// The data field behind a field-bound control (edits, date and time edits, combo boxes, check
// boxes, lookup combos, memos); null for any other widget or an unbound one.
dbmanage::Field *fieldOfControl(const QWidget *control);

}  // namespace twq::core::helpers
