#pragma once

#include "core/dataui/FieldLink.h"

#include <QPlainTextEdit>

namespace twq::ui {

// A multi-line edit of a memo field, written when the user leaves it. Tab moves to the next
// control, as in the other edits of a record window.
class FieldMemo : public QPlainTextEdit, public FieldEditor
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldMemo)

public:
    explicit FieldMemo(QWidget *parent = nullptr);
    FieldMemo(db::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);

protected:
    void showField(const db::Field *field) override;
    void setEditorReadOnly(bool readOnly) override;
    void commitPending() override;
};

} // namespace twq::ui
