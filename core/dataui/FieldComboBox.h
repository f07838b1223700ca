#pragma once

#include "core/dataui/FieldLink.h"
#include "core/dataui/LockableComboBox.h"

namespace twq::core::dataui {

// A fixed list of choices for a field (items added with addItem/addItems). The field holds the
// chosen item's text, or with storesItemData its data; a value not in the list shows no item.
// Each choice of the user is written at once.
class FieldComboBox : public LockableComboBox, public FieldEditor
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldComboBox)

public:
    explicit FieldComboBox(QWidget *parent = nullptr);
    FieldComboBox(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);

    bool storesItemData() const { return m_storesItemData; }
    void setStoresItemData(bool on);

protected:
    void showField(const dbmanage::Field *field) override;
    void setEditorReadOnly(bool readOnly) override;
    void applyShade(const QColor &colour) override;

private:
    QVariant itemValue(int index) const;

    bool m_storesItemData = false;
};

// Sets combo-box backgrounds: the list face is drawn in the button colour by most styles.
void applyComboShade(QComboBox *combo, const QColor &colour);

}  // namespace twq::core::dataui
