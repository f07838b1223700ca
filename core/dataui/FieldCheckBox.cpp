/*
 * Ties a check box to a logical field through its FieldLink. The link calls showField to check or
 * clear the box and setEditorReadOnly to lock it, and each user click writes the new state.
 */
#include "core/dataui/FieldCheckBox.h"

#include "dbmanage/engine/Field.h"

namespace twq::core::dataui {

FieldCheckBox::FieldCheckBox(QWidget *parent) : QCheckBox(parent), FieldEditor(this)
{
    // clicked comes from the user only, never from showing the field.
    connect(this, &QAbstractButton::clicked, this, [this](bool checked) { link()->writeValue(checked); });
}

FieldCheckBox::FieldCheckBox(const QString &text, dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent)
    : FieldCheckBox(parent)
{
    setText(text);
    link()->bind(dataset, fieldName);
}

void FieldCheckBox::nextCheckState()
{
    // A locked box keeps its state; clicked still fires, but with the unchanged value.
    if (!m_locked)
        QCheckBox::nextCheckState();
}

void FieldCheckBox::showField(const dbmanage::Field *field)
{
    setChecked(field && field->asBoolean());
}

void FieldCheckBox::setEditorReadOnly(bool readOnly)
{
    m_locked = readOnly;
}

}  // namespace twq::core::dataui
