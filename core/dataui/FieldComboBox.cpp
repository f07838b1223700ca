/*
 * Binds a combo box of fixed items to a field. The link shows the field by selecting the item
 * whose value equals it and locks the combo when the field cannot be written. Each item the user
 * activates is written at once. Item values are the item texts, or the item data when
 * storesItemData is set, and any change to the items makes the link show the field again.
 */
#include "core/dataui/FieldComboBox.h"

#include "dbmanage/engine/Field.h"
#include "dbmanage/engine/Storage.h"

namespace twq::core::dataui {

FieldComboBox::FieldComboBox(QWidget *parent) : LockableComboBox(parent), FieldEditor(this)
{
    // activated comes from the user only, never from showing the field.
    connect(this, &QComboBox::activated, this, [this](int index) { link()->writeValue(itemValue(index)); });
    // A combo selects its first item when items arrive; the field decides instead.
    connect(model(), &QAbstractItemModel::rowsInserted, link(), &FieldLink::refresh);
    connect(model(), &QAbstractItemModel::rowsRemoved, link(), &FieldLink::refresh);
    connect(model(), &QAbstractItemModel::modelReset, link(), &FieldLink::refresh);
}

FieldComboBox::FieldComboBox(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent)
    : FieldComboBox(parent)
{
    link()->bind(dataset, fieldName);
}

void FieldComboBox::setStoresItemData(bool on)
{
    m_storesItemData = on;
    // Showing the field again is needed because the same field value may now match another item.
    link()->refresh();
}

QVariant FieldComboBox::itemValue(int index) const
{
    return m_storesItemData ? itemData(index) : QVariant(itemText(index));
}

void FieldComboBox::showField(const dbmanage::Field *field)
{
    // Index -1 selects no item; that is what shows for no field, for null, and for a value no item
    // matches.
    int shown = -1;
    if (field && !field->isNull()) {
        const QVariant value = field->value();
        // Each item value is normalized to the field's type before comparing, and the first equal
        // item wins.
        for (int i = 0; i < count() && shown < 0; ++i)
            if (dbmanage::normalizeValue(field->type(), itemValue(i)) == value)
                shown = i;
    }
    setCurrentIndex(shown);
}

void FieldComboBox::setEditorReadOnly(bool readOnly)
{
    setLocked(readOnly);
}

void FieldComboBox::applyShade(const QColor &colour)
{
    applyComboShade(this, colour);
}

void applyComboShade(QComboBox *combo, const QColor &colour)
{
    QPalette palette = combo->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    combo->setPalette(palette);
}

}  // namespace twq::core::dataui
