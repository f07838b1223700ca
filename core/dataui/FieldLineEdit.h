#pragma once

#include "core/dataui/FieldLink.h"

#include <QLineEdit>

class QRegularExpressionValidator;

namespace twq::core::dataui {

class DateTextValidator;

// A one-line edit of a field's text form (Field::text and setText, with their hooks). The
// edit is written when the user presses Return or leaves the control; text fields limit the
// input to the field's length.
class FieldLineEdit : public QLineEdit, public FieldEditor
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldLineEdit)

public:
    explicit FieldLineEdit(QWidget *parent = nullptr);
    FieldLineEdit(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);

protected:
    void showField(const dbmanage::Field *field) override;
    void setEditorReadOnly(bool readOnly) override;
    void commitPending() override;
};

// Integer and floating-point fields: digits, a sign and, for floating point, no more decimals
// than the field declares. Empty is null.
class FieldNumberEdit : public FieldLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldNumberEdit)

public:
    explicit FieldNumberEdit(QWidget *parent = nullptr);
    FieldNumberEdit(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);

protected:
    void showField(const dbmanage::Field *field) override;

private:
    QRegularExpressionValidator *m_validator;
};

// Dates typed in the engine's date format; empty is the empty date (null).
class FieldDateEdit : public FieldLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldDateEdit)

public:
    explicit FieldDateEdit(QWidget *parent = nullptr);
    FieldDateEdit(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);

protected:
    void showField(const dbmanage::Field *field) override;

private:
    DateTextValidator *m_validator;
};

// Times of day, "hh:mm" or "hh:mm:ss"; empty is null.
class FieldTimeEdit : public FieldLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldTimeEdit)

public:
    explicit FieldTimeEdit(QWidget *parent = nullptr);
    FieldTimeEdit(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);
};

}  // namespace twq::core::dataui
