#pragma once

#include "core/dataui/FieldLink.h"

#include <QCheckBox>

namespace twq::core::dataui {

// A check box over a logical field (null shows unchecked). Each user toggle is written at once;
// a read-only box does not toggle.
class FieldCheckBox : public QCheckBox, public FieldEditor
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldCheckBox)

public:
    explicit FieldCheckBox(QWidget *parent = nullptr);
    FieldCheckBox(const QString &text, dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);

protected:
    void nextCheckState() override;
    void showField(const dbmanage::Field *field) override;
    void setEditorReadOnly(bool readOnly) override;

private:
    bool m_locked = false;
};

}  // namespace twq::core::dataui
