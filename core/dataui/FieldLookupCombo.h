#pragma once

#include "core/dataui/FieldLink.h"
#include "core/dataui/LockableComboBox.h"

#include <QPointer>
#include <QStringList>

namespace twq::core::dataui {

class DatasetModel;

// A choice among the records of a second dataset: the list shows the display fields (several
// in columns), the field receives the chosen record's key. The list follows the look-up
// dataset as it changes; a key not found there shows no item. Delete or Backspace empties the
// field (a crew position or a code given by mistake), as far as the field may be written.
class FieldLookupCombo : public LockableComboBox, public FieldEditor
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldLookupCombo)

public:
    explicit FieldLookupCombo(QWidget *parent = nullptr);
    FieldLookupCombo(dbmanage::Dataset *dataset, const QString &fieldName, dbmanage::Dataset *lookupDataset,
                     const QString &keyField, const QStringList &displayFields, QWidget *parent = nullptr);

    void setLookup(dbmanage::Dataset *lookupDataset, const QString &keyField, const QStringList &displayFields);
    dbmanage::Dataset *lookupDataset() const { return m_lookup; }
    QString keyField() const { return m_keyField; }
    // The key of the record in a row of the list.
    QVariant keyAt(int row) const;

    void showPopup() override;

protected:
    void showField(const dbmanage::Field *field) override;
    void setEditorReadOnly(bool readOnly) override;
    void applyShade(const QColor &colour) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<dbmanage::Dataset> m_lookup;
    QString m_keyField;
    DatasetModel *m_items = nullptr;
};

}  // namespace twq::core::dataui
