#include "core/datamodule_ui/RecordControls.h"

#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldLink.h"
#include "dbmanage/engine/EngineError.h"

#include <QKeyEvent>
#include <QWidget>

namespace twq::core::datamodule_ui {

void RecordControls::ROFieldDblClick(core::dataui::FieldLink *link)
{
    // Only a record already in edit or insert: unlocking must not start an edit of its own.
    const dbmanage::Dataset *ds = link ? link->dataset() : nullptr;
    if (ds && ds->isEditing())
        link->setReadOnly(false);
}

void RecordControls::ROFieldExit(core::dataui::FieldLink *link)
{
    if (link)
        link->setReadOnly(true);
}

QChar RecordControls::stepKeyOf(const QKeyEvent &event)
{
    // The text is what the user typed; with Ctrl held some platforms give none, so the key code
    // decides then (the control key must still reach the data module, which refuses the step).
    const QString text = event.text();
    if (text == u"+" || text == u"-")
        return text.at(0);
    if (event.key() == Qt::Key_Plus)
        return u'+';
    if (event.key() == Qt::Key_Minus)
        return u'-';
    return {};
}

bool RecordControls::CalcKeyPress(core::dataui::FieldLink *link, core::TdmOps &dm, const QKeyEvent &event)
{
    const QChar key = stepKeyOf(event);
    dbmanage::Field *field = link ? link->field() : nullptr;
    if (key.isNull() || !field)
        return false;
    // Half-typed text would be replaced by the stepped value; write it first so the step
    // starts from what the user sees.
    link->commit();
    // A refused step still took the key: a "+" must not end up typed into a number.
    bool taken = true;
    guarded(
        [&] {
        taken = dm.StepFieldByKey(*field, key, event.modifiers(),
                                  link->autoEdit() ? core::TdmOps::AutoEdit::On : core::TdmOps::AutoEdit::Off);
        },
        [link](const QString &message) { emit link->writeRefused(message); });
    // With Ctrl held nothing is stepped, and the key goes on to the window: Ctrl+"-" is the
    // record dialogs' "Save && Close".
    return taken && !event.modifiers().testFlag(Qt::ControlModifier);
}

void RecordControls::attachReadOnlyUnlocking(core::dataui::FieldLink *link)
{
    QObject::connect(link, &core::dataui::FieldLink::doubleClicked, link, [link] { ROFieldDblClick(link); });
    QObject::connect(link, &core::dataui::FieldLink::left, link, [link] { ROFieldExit(link); });
}

void RecordControls::attachStepKeys(core::dataui::FieldLink *link, core::TdmOps &dm)
{
    QObject::connect(link, &core::dataui::FieldLink::keyPressed, link, [link, &dm](QKeyEvent *event) {
        if (CalcKeyPress(link, dm, *event))
            event->accept();
    });
}

void RecordControls::attachToAll(QWidget *form, core::TdmOps &dm)
{
    if (!form)
        return;
    const QList<core::dataui::FieldLink *> links = form->findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        if (link->isReadOnly())
            attachReadOnlyUnlocking(link);
        // Text fields take "+" and "-" as characters; only the edits of steppable values step.
        QWidget *w = link->widget();
        if (qobject_cast<core::dataui::FieldNumberEdit *>(w) || qobject_cast<core::dataui::FieldDateEdit *>(w)
            || qobject_cast<core::dataui::FieldTimeEdit *>(w))
            attachStepKeys(link, dm);
    }
}

}  // namespace twq::core::datamodule_ui
