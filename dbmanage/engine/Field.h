#pragma once

#include "dbmanage/engine/Handlers.h"
#include "dbmanage/engine/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <functional>

namespace twq::dbmanage {

class Dataset;
class EngineSettings;

enum class FieldKind { Data, Calculated, Lookup };

// One field of a dataset's current record. Values are typed by the field's type word (see
// normalizeValue); null is an invalid QVariant. Writing a data field needs the dataset in edit
// or insert state; calculated fields are written by the dataset's calc handler.
class Field
{
public:
    Field(Dataset *dataset, const FieldDef &def, FieldKind kind, int index);

    Dataset *dataset() const { return m_dataset; }
    const QString &name() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int size() const { return m_def.length; }
    int decimals() const { return m_def.decimals; }
    const FieldDef &def() const { return m_def; }
    FieldKind kind() const { return m_kind; }
    int index() const { return m_index; }  // position among the dataset's fields

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    // The formats the text of this field follows: its dataset's.
    const EngineSettings &settings() const;
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QTime asTime() const;

    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }
    // The field as a floating-point number (through onGetFloat / onSetFloat when set: a
    // duration kept in minutes reads and takes decimal hours).
    void setAsFloat(double value);

    // Display text and its parse: the hooks when set, else a plain form. Text that is not a
    // value of the field throws EngineError(ErrorCode::InvalidValue) and changes nothing.
    QString text() const;
    void setText(const QString &text);

    bool readOnly = false;
    bool required = false;
    bool visible = true;
    int tag = 0;  // a positive tag marks an optional field
    QString displayLabel;
    // The number of characters an edit allows (text fields: the declared length).
    int maxLength() const;

    // Rule handlers (lists, see Handlers.h). onValidate may change the incoming value or throw
    // to refuse it; onChange runs after the value is in the record.
    HandlerList<void(Field &, QVariant &)> onValidate;
    HandlerList<void(Field &)> onChange;
    // How a field type shows and reads its value: one owner each (the field type), not rules.
    std::function<QString(const Field &)> onGetText;
    std::function<void(Field &, const QString &)> onSetText;
    std::function<double(const Field &)> onGetFloat;
    std::function<void(Field &, double)> onSetFloat;

    // Lookup fields: the value is `resultField` of the first record of `lookupDataset` whose
    // `lookupKeyFields` equal this dataset's `keyFields`.
    QStringList keyFields;
    Dataset *lookupDataset = nullptr;
    QStringList lookupKeyFields;
    QString resultField;

private:
    friend class Dataset;
    Dataset *m_dataset;
    FieldDef m_def;
    FieldKind m_kind;
    int m_index;
};

}  // namespace twq::dbmanage
