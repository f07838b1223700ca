/*
 * Shows the field's text in a plain-text edit and hands the edited text to writeText when the link
 * asks for pending changes. The document's modified flag marks a user change since the last show.
 */
#include "core/dataui/FieldMemo.h"

#include "dbmanage/engine/Field.h"

namespace twq::core::dataui {

FieldMemo::FieldMemo(QWidget *parent) : QPlainTextEdit(parent), FieldEditor(this)
{
    setTabChangesFocus(true);
    link()->watchEvents(viewport());
}

FieldMemo::FieldMemo(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent) : FieldMemo(parent)
{
    link()->bind(dataset, fieldName);
}

void FieldMemo::showField(const dbmanage::Field *field)
{
    const QString shown = field ? field->text() : QString();
    // Setting the same text again would lose the cursor and the scroll position.
    if (shown != toPlainText())
        setPlainText(shown);
    // Cleared on every show, so commitPending writes only what was typed afterwards.
    document()->setModified(false);
}

void FieldMemo::setEditorReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

void FieldMemo::commitPending()
{
    if (document()->isModified())
        link()->writeText(toPlainText());
}

}  // namespace twq::core::dataui
