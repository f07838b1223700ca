/*
 * Fills the combo from a DatasetModel over the look-up dataset and ties its current item to the
 * bound field through the link. A user's choice writes the key of the chosen row. The link's
 * showField then finds the row whose key equals the field's value and selects it, or selects
 * nothing. Every reset, insert or removal in the list makes the link refresh, so the selected row
 * is worked out again from the field rather than kept from before.
 */
#include "core/dataui/FieldLookupCombo.h"

#include "core/dataui/DatasetModel.h"
#include "core/dataui/FieldComboBox.h"
#include "dbmanage/engine/Dataset.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

namespace twq::core::dataui {

FieldLookupCombo::FieldLookupCombo(QWidget *parent) : LockableComboBox(parent), FieldEditor(this)
{
    // activated fires only on a user's choice; with no look-up dataset or an unknown key field
    // keyAt gives an invalid QVariant, which is what gets written.
    connect(this, &QComboBox::activated, this, [this](int row) { link()->writeValue(keyAt(row)); });
}

FieldLookupCombo::FieldLookupCombo(dbmanage::Dataset *dataset, const QString &fieldName,
                                   dbmanage::Dataset *lookupDataset, const QString &keyField,
                                   const QStringList &displayFields, QWidget *parent)
    : FieldLookupCombo(parent)
{
    setLookup(lookupDataset, keyField, displayFields);
    link()->bind(dataset, fieldName);
}

void FieldLookupCombo::setLookup(dbmanage::Dataset *lookupDataset, const QString &keyField,
                                 const QStringList &displayFields)
{
    m_lookup = lookupDataset;
    m_keyField = keyField;
    // The combo deletes the model it replaces when that model is its child, as ours are.
    m_items = new DatasetModel(lookupDataset, displayFields, this);
    setModel(m_items);
    setModelColumn(0);
    // The view check stops a second setLookup from replacing an existing table. Once set, the
    // table stays even if a later list has one display field.
    if (displayFields.size() > 1 && !qobject_cast<QTableView *>(view())) {
        auto *table = new QTableView;
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->setShowGrid(false);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setWordWrap(false);
        setView(table);
    }
    // The combo handles the list's changes first and may pick any row; the field decides.
    connect(m_items, &QAbstractItemModel::modelReset, link(), &FieldLink::refresh);
    connect(m_items, &QAbstractItemModel::rowsInserted, link(), &FieldLink::refresh);
    connect(m_items, &QAbstractItemModel::rowsRemoved, link(), &FieldLink::refresh);
    // Row numbers now refer to the new list, so the field's row is looked up again.
    link()->refresh();
}

QVariant FieldLookupCombo::keyAt(int row) const
{
    const dbmanage::Field *key = m_lookup ? m_lookup->findField(m_keyField) : nullptr;
    return key ? m_lookup->valueAt(row, key) : QVariant();
}

void FieldLookupCombo::showPopup()
{
    if (auto *table = qobject_cast<QTableView *>(view())) {
        // Sized when shown rather than on every change of a list that may be long.
        table->resizeColumnsToContents();
        int width = 0;
        for (int c = 0; c < m_items->columnCount(); ++c)
            width += table->columnWidth(c);
        // For example, columns of 80 and 120, a 16-pixel scroll bar and a 1-pixel frame give a
        // minimum width of 218.
        table->setMinimumWidth(width + table->verticalScrollBar()->sizeHint().width() + 2 * table->frameWidth());
    }
    LockableComboBox::showPopup();
}

void FieldLookupCombo::showField(const dbmanage::Field *field)
{
    int row = -1;
    // Row stays -1 for a null value, a missing or inactive look-up dataset, or a key not found,
    // and setCurrentIndex(-1) shows no item.
    if (field && !field->isNull() && m_lookup && m_lookup->isActive())
        row = m_lookup->findRow({m_keyField}, {field->value()});
    setCurrentIndex(row);
}

void FieldLookupCombo::setEditorReadOnly(bool readOnly)
{
    setLocked(readOnly);
}

void FieldLookupCombo::keyPressEvent(QKeyEvent *event)
{
    const bool clearing = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Only a bare Delete or Backspace clears the field; with Shift, Ctrl or the list locked the
    // key goes to the combo.
    if (clearing && event->modifiers() == Qt::NoModifier && !isLocked() && link()->isWritable()) {
        // The item is cleared only when the write succeeded. A refused write leaves the link to
        // show the stored value again, and the key is consumed either way.
        if (link()->writeValue(QVariant()))
            setCurrentIndex(-1);
        event->accept();
        return;
    }
    LockableComboBox::keyPressEvent(event);
}

void FieldLookupCombo::applyShade(const QColor &colour)
{
    applyComboShade(this, colour);
}

}  // namespace twq::core::dataui
