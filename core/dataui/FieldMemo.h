#pragma once

#include "core/dataui/FieldLink.h"

#include <QPlainTextEdit>

namespace twq::core::dataui {

// A multi-line edit of a memo field, written when the user leaves it. Tab moves to the next
// control, as in the other edits of a record window.
class FieldMemo : public QPlainTextEdit, public FieldEditor
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldMemo)

public:
    explicit FieldMemo(QWidget *parent = nullptr);
    FieldMemo(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);

protected:
    void showField(const dbmanage::Field *field) override;
    void setEditorReadOnly(bool readOnly) override;
    void commitPending() override;
};

}  // namespace twq::core::dataui
