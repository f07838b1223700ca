/*
 * Drives a one-record insert dialog over a table component of the data module. start finds and
 * opens the component, appends a record through the module, fills its key and identifier and binds
 * the dialog's field controls to it. accept commits the controls and posts, keeping the result
 * field's value, while reject and the destructor cancel the record while it is still in insert
 * state. m_dataset stays null until start runs, so accept and reject check it first.
 */
#include "core/quickdialogs/QuickRecordDialog.h"

#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::quickdialogs {

QuickRecordDialog::QuickRecordDialog(core::TdmOps &dm, const QString &component, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_component(component)
{}

// Only a record still in insert state is cancelled, so one that accept has already posted is left
// as it is.
QuickRecordDialog::~QuickRecordDialog()
{
    // However the dialog ends, no half-typed record stays behind in the shared table.
    if (m_dataset && m_dataset->state() == dbmanage::DatasetState::Insert)
        helpers::reportErrors([this] { m_dataset->cancel(); });
}

bool QuickRecordDialog::start(const QString &keyField, const QString &identifierField, const QString &identifier,
                              const QString &resultField)
{
    m_resultField = resultField;
    bool started = false;
    helpers::reportErrors([&] {
        m_dataset = &m_dm.component(m_component);
        if (!m_dataset->isActive())
            m_dataset->open();
        m_dataset->checkBrowseMode();
        // The state check covers an InsertRecord that answers true without putting the table into
        // insert; started then stays false.
        if (!m_dm.InsertRecord(m_component) || m_dataset->state() != dbmanage::DatasetState::Insert)
            return;
        dbmanage::Field &key = (*m_dataset)[keyField];
        // A key the table's defaults left blank or all spaces gets a fresh one from the module; a
        // key already filled is kept.
        if (key.asString().trimmed().isEmpty())
            key.setValue(m_dm.NewRecordKey());
        (*m_dataset)[identifierField].setValue(identifier.trimmed().toUpper());
        const QList<dataui::FieldLink *> links = findChildren<dataui::FieldLink *>();
        for (dataui::FieldLink *link : links) {
            const QString field = link->widget()->property("dataField").toString();
            if (!field.isEmpty())
                link->bind(m_dataset, field);
            connect(link, &dataui::FieldLink::writeRefused, this, [](const QString &m) { helpers::error(m); });
        }
        started = true;
    });
    return started;
}

void QuickRecordDialog::accept()
{
    // Without a started record there is nothing to post, so OK ends the dialog as Cancel would.
    if (!m_dataset || m_dataset->state() != dbmanage::DatasetState::Insert) {
        QDialog::reject();
        return;
    }
    dataui::FieldLink::commitAll(this);
    const bool posted = helpers::reportErrors([this] {
        const QString value = (*m_dataset)[m_resultField].asString().trimmed();
        // The value is read before the post, and m_result is assigned only once post has returned.
        m_dataset->post();
        m_result = value;
    });
    // A refused post (a duplicate, a rule) either cancelled the record or left it in insert.
    if (posted && m_dataset->state() != dbmanage::DatasetState::Insert && !m_result.isEmpty())
        QDialog::accept();
    else if (m_dataset->state() != dbmanage::DatasetState::Insert)
        QDialog::reject();
}

void QuickRecordDialog::reject()
{
    if (m_dataset && m_dataset->state() == dbmanage::DatasetState::Insert)
        helpers::reportErrors([this] { m_dataset->cancel(); });
    QDialog::reject();
}

}  // namespace twq::core::quickdialogs
