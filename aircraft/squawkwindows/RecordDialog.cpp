/*
 * A base dialog for one dataset record with three buttons whose meaning follows the edit state:
 * Edit, New and Close while browsing, and Save, Save & Close and Cancel while editing. Subclasses
 * supply mayEdit, mayInsert, insertRecord and updateState. The labels and enabling are refreshed
 * in followState on each state change, scroll or records change of the dataset. Closing the dialog
 * in any way first posts a pending edit.
 */
#include "aircraft/squawkwindows/RecordDialog.h"

#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"
#include "dbmanage/engine/Table.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace twq::aircraft::squawkwindows {

RecordDialog::RecordDialog(core::TdmOps &dm, dbmanage::Dataset &dataset, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_dataset(&dataset)
{
    // The labels depend on the edit state and on the current record, so all three signals refresh
    // them.
    connect(&dataset, &dbmanage::Dataset::stateChanged, this, &RecordDialog::followState);
    connect(&dataset, &dbmanage::Dataset::scrolled, this, &RecordDialog::followState);
    connect(&dataset, &dbmanage::Dataset::recordsChanged, this, &RecordDialog::followState);
}

RecordDialog::~RecordDialog() = default;

void RecordDialog::setButtons(QPushButton *first, QPushButton *second, QPushButton *third)
{
    m_first = first;
    m_second = second;
    m_third = third;
    // Return in a field finishes the field, not the dialog.
    for (QPushButton *b : {first, second, third}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(first, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { this->first(); }); });
    connect(second, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { this->second(); }); });
    connect(third, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { this->third(); }); });
    followState();
}

void RecordDialog::followState()
{
    // Nothing happens until setButtons() has stored the buttons.
    if (!m_first)
        return;
    const bool editing = m_dataset && m_dataset->isEditing();
    m_first->setText(editing ? tr("Save") : tr("Edit"));
    // "&&" shows a literal ampersand, since a single one would mark a shortcut key.
    m_second->setText(editing ? tr("Save && Close") : tr("New"));
    m_third->setText(editing ? tr("Cancel") : tr("Close"));
    const bool hasRecord = m_dataset && m_dataset->isActive() && m_dataset->recNo() >= 0;
    // Only the first button depends on having a record; New and Close stay enabled.
    m_first->setEnabled(editing || hasRecord);
    updateState();
}

void RecordDialog::first()
{
    if (m_dataset && m_dataset->isEditing())
        Save();
    else
        Edit();
}

void RecordDialog::second()
{
    if (m_dataset && m_dataset->isEditing()) {
        if (Save())
            accept();
    } else {
        New();
    }
}

void RecordDialog::third()
{
    if (m_dataset && m_dataset->isEditing())
        Cancel();
    else
        reject();
}

bool RecordDialog::Edit()
{
    if (!m_dataset || m_dataset->isEditing() || m_dataset->recNo() < 0 || !mayEdit())
        return false;
    // There is no edit without a current record (recNo() < 0) or without the subclass's
    // permission.
    return m_dm.TryEdit(m_dataset, 2, core::Tell::User);
}

bool RecordDialog::New()
{
    if (!m_dataset || !mayInsert())
        return false;
    return insertRecord();
}

bool RecordDialog::Save()
{
    if (!m_dataset || !m_dataset->isEditing())
        return false;
    // Values still in the widgets are written into the fields before the post.
    core::dataui::FieldLink::commitAll(this);
    // A refused post keeps the record in edit with what was typed, and says why.
    return core::helpers::reportErrors([this] { m_dataset->post(); });
}

bool RecordDialog::Cancel()
{
    if (!m_dataset || !m_dataset->isEditing() || !core::helpers::cancelChanges())
        return false;
    // If the user declines to drop the changes, the record stays in edit.
    m_dataset->cancel();
    return true;
}

void RecordDialog::bindControls(dbmanage::Table &table)
{
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        const QString field = link->widget()->property("dataField").toString();
        // A link whose dataField is empty or not in the table stays unbound, but it still reports
        // refused writes.
        if (!field.isEmpty() && table.findField(field))
            link->bind(&table, field);
        connect(link, &core::dataui::FieldLink::writeRefused, this,
                [](const QString &message) { core::helpers::error(message); });
    }
    core::datamodule_ui::RecordControls::attachToAll(this, m_dm);
}

void RecordDialog::makeWarning(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
}

void RecordDialog::done(int result)
{
    // Leaving the dialog keeps what was typed: the record is posted first.
    if (m_dataset && m_dataset->isEditing() && !Save())
        return;
    QDialog::done(result);
}

}  // namespace twq::aircraft::squawkwindows
