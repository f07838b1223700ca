#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace twq::access {

// One row of a permission inspector: a check box bound to a logical field of the users file,
// or (for the "Modify … Records" rows) a choice of "(All)", "(Selected)", "(None)" bound to a
// one-letter field. `group` is the row the entry sits under ("" at the top level).
struct PermissionRow
{
    QString group;
    QString caption;
    QString field;
    bool choice = false;
};

struct PermissionInspector
{
    QString caption;  // "Aircraft Permissions" …
    QList<PermissionRow> rows;
};

// The six inspectors of the user window in their order, with every row. Together they cover
// each permission flag of the users file once and the four Modify choices.
const QList<PermissionInspector> &permissionInspectors();

// Every field the inspectors edit, in inspector order: what "default permissions" copy.
QStringList permissionFields();

// The choices of a Modify row: the stored letter and its caption.
struct ModifyChoice
{
    QString letter;
    QString caption;
};
const QList<ModifyChoice> &modifyChoices();  // A "(All)", S "(Selected)", N "(None)"

}  // namespace twq::access
