#pragma once

#include <QDialog>
#include <QString>

#include <optional>

namespace twq::core {
class TdmOps;
}
namespace twq::dbmanage {
class Dataset;
}

namespace twq::core::quickdialogs {

// A new record of a list table typed in a few fields, from a chooser that was given an
// identifier not in its list. The record is appended to the module's own table component (so
// the table's rules run: keys, defaults, the duplicate message) with the identifier put in
// upper case; OK posts it and the dialog stays open while the post is refused; Cancel and
// closing drop it.
class QuickRecordDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(QuickRecordDialog)

public:
    ~QuickRecordDialog() override;

    dbmanage::Dataset *dataset() const { return m_dataset; }
    // After OK: the value of the result field of the record posted.
    QString result() const { return m_result; }

    void accept() override;
    void reject() override;

protected:
    QuickRecordDialog(core::TdmOps &dm, const QString &component, QWidget *parent);
    // Appends the record (with a new record key in `keyField` when the table's rules left it
    // empty) and binds every field-bound control below the dialog to it (their property
    // "dataField" names the field). False when the table refused the record.
    bool start(const QString &keyField, const QString &identifierField, const QString &identifier,
               const QString &resultField);

private:
    core::TdmOps &m_dm;
    QString m_component;
    dbmanage::Dataset *m_dataset = nullptr;
    QString m_resultField;
    QString m_result;
};

}  // namespace twq::core::quickdialogs
