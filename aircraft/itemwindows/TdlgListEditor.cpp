/*
 * Implements a dialog over one lookup list, built from the data module and item kind. The dialog
 * either picks items into a string or edits the list's rows. Flags set before exec() choose the
 * mode: FSelecting shows the pick list with Add, Remove and Clear, and FAllowEdit on an editable
 * list shows the insert, edit, post, cancel and delete buttons. exec() opens the list, builds the
 * grid model and link, and loads FItemString into the pick list, then closes the list when the
 * dialog returns; itemString() joins the picks back. followState() keeps the buttons in step with
 * the dataset's edit state and position.
 */
#include "aircraft/itemwindows/TdlgListEditor.h"

#include "core/datamodule/TdmOps.h"
#include "core/dataui/DatasetModel.h"
#include "core/dataui/GridCursorLink.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/structure/Schema.h"

#include "ui_TdlgListEditor.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::aircraft::itemwindows {

// The list's grid: locked rows in the read-only colour.
class LookupListModel : public core::dataui::DatasetModel
{
public:
    LookupListModel(dbmanage::Dataset *dataset, const QStringList &fields, QObject *parent)
        : DatasetModel(dataset, fields, parent), m_locked(dataset->findField(field::Locked))
    {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows whose Locked field is true paint in the palette's button colour; lists without a
        // Locked field keep the default.
        if (role == Qt::BackgroundRole && m_locked && index.isValid()
            && dataset()->valueAt(index.row(), m_locked).toBool())
            return QGuiApplication::palette().color(QPalette::Button);
        return DatasetModel::data(index, role);
    }

private:
    dbmanage::Field *m_locked;
};

TdlgListEditor::TdlgListEditor(core::TdmOps &dm, TItemType kind, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgListEditor>()), m_dm(dm), m_list(dm, kind)
{
    m_ui->setupUi(this);
    setWindowTitle(m_list.info().caption);
    // Entry 0 is Mechanics and entry 1 is Vendors; the activated handler tests index == 1.
    m_ui->sourceCombo->addItem(tr("Mechanics"));
    m_ui->sourceCombo->addItem(tr("Vendors"));
    // The source choice appears only for the itMechVend kind.
    m_ui->sourceLabel->setVisible(kind == itMechVend);
    m_ui->sourceCombo->setVisible(kind == itMechVend);
    m_ui->grid->verticalHeader()->hide();
    m_ui->grid->verticalHeader()->setDefaultSectionSize(m_ui->grid->fontMetrics().height() + 6);
    m_ui->grid->horizontalHeader()->setStretchLastSection(true);

    // Connects a button to a member command run inside reportErrors.
    const auto wire = [this](QPushButton *button, void (TdlgListEditor::*action)()) {
        connect(button, &QPushButton::clicked, this,
                [this, action] { core::helpers::reportErrors([this, action] { (this->*action)(); }); });
    };
    wire(m_ui->addButton, &TdlgListEditor::AddCurrent);
    wire(m_ui->removeButton, &TdlgListEditor::RemoveSelected);
    wire(m_ui->clearButton, &TdlgListEditor::ClearSelection);
    wire(m_ui->insertButton, &TdlgListEditor::InsertItem);
    wire(m_ui->editButton, &TdlgListEditor::EditItem);
    wire(m_ui->postButton, &TdlgListEditor::PostItem);
    wire(m_ui->cancelEditButton, &TdlgListEditor::CancelItem);
    wire(m_ui->deleteButton, &TdlgListEditor::DeleteItem);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &TdlgListEditor::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &TdlgListEditor::reject);
    // A double-click adds the current row only while picking and when no row is in edit.
    connect(m_ui->grid, &QTableView::doubleClicked, this, [this] {
        if (FSelecting && !m_list.dataset().isEditing())
            core::helpers::reportErrors([this] { AddCurrent(); });
    });
    connect(m_ui->sourceCombo, &QComboBox::activated, this, [this](int index) {
        core::helpers::reportErrors([&] {
            m_list.SetVendorNames(index == 1);
            // The old links are deleted before the model they point at, and then a fresh model and
            // link are built over the reloaded dataset.
            qDeleteAll(m_ui->grid->findChildren<core::dataui::GridCursorLink *>());
            delete m_model;
            m_model = new LookupListModel(&m_list.dataset(), m_list.info().columns, this);
            m_model->setReadOnly(true);
            new core::dataui::GridCursorLink(m_ui->grid, m_model);
            followState();
        });
    });
}

TdlgListEditor::~TdlgListEditor() = default;

int TdlgListEditor::exec()
{
    // If the list fails to open, the dialog answers Rejected without showing.
    if (!core::helpers::reportErrors([this] { m_list.open(); }))
        return QDialog::Rejected;
    m_model = new LookupListModel(&m_list.dataset(), m_list.info().columns, this);
    // Cells take typing only while the row is in edit (through the navigator).
    m_model->setReadOnly(!FAllowEdit);
    auto *link = new core::dataui::GridCursorLink(m_ui->grid, m_model);
    connect(link, &core::dataui::GridCursorLink::moveRefused, this, [](const QString &m) { core::helpers::error(m); });
    connect(m_model, &core::dataui::DatasetModel::writeRefused, this,
            [](const QString &m) { core::helpers::error(m); });
    connect(&m_list.dataset(), &dbmanage::Dataset::stateChanged, this, &TdlgListEditor::followState);
    connect(&m_list.dataset(), &dbmanage::Dataset::scrolled, this, &TdlgListEditor::followState);
    // Earlier picks are shown again.
    for (const QString &item : splitItemString(FItemString))
        m_ui->selectedList->addItem(item);
    for (QWidget *w : {static_cast<QWidget *>(m_ui->addButton), static_cast<QWidget *>(m_ui->removeButton),
                       static_cast<QWidget *>(m_ui->clearButton), static_cast<QWidget *>(m_ui->selectedList)})
        w->setVisible(FSelecting);
    const bool navigator = FAllowEdit && m_list.isEditable();
    for (QWidget *w :
         {m_ui->insertButton, m_ui->editButton, m_ui->postButton, m_ui->cancelEditButton, m_ui->deleteButton})
        w->setVisible(navigator);
    if (!FSelecting) {
        // Nothing to pick: one button closes.
        m_ui->buttonBox->setStandardButtons(QDialogButtonBox::Close);
    }
    m_ui->grid->resizeColumnsToContents();
    followState();
    const int result = QDialog::exec();
    // The list is closed whatever the result.
    m_list.close();
    return result;
}

bool TdlgListEditor::allowed() const
{
    // One code, LIOpn, covers every list edit.
    return !m_permission || m_permission(core::login::Permission::LIOpn);
}

void TdlgListEditor::followState()
{
    const dbmanage::Dataset &ds = m_list.dataset();
    const bool editing = ds.isEditing();
    const bool row = ds.isActive() && ds.recNo() >= 0;
    m_ui->insertButton->setEnabled(!editing);
    m_ui->editButton->setEnabled(!editing && row);
    m_ui->postButton->setEnabled(editing);
    m_ui->cancelEditButton->setEnabled(editing);
    m_ui->deleteButton->setEnabled(!editing && row);
    // Add needs a current row that is not in edit.
    m_ui->addButton->setEnabled(row && !editing);
}

QString TdlgListEditor::itemString() const
{
    QStringList items;
    for (int i = 0; i < m_ui->selectedList->count(); ++i)
        items << m_ui->selectedList->item(i)->text();
    // In single mode the first pick is answered, or an empty string when there is none.
    if (FSingleItem)
        return items.value(0);
    return joinItemString(items);
}

void TdlgListEditor::AddCurrent()
{
    // Empty keys are ignored, single mode replaces the pick, and an exact, case-sensitive
    // duplicate is not added twice.
    const QString key = m_list.currentKey();
    if (key.isEmpty())
        return;
    if (FSingleItem)
        m_ui->selectedList->clear();
    if (m_ui->selectedList->findItems(key, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty())
        m_ui->selectedList->addItem(key);
}

void TdlgListEditor::RemoveSelected()
{
    // Deleting the items removes them from the list widget.
    qDeleteAll(m_ui->selectedList->selectedItems());
}

void TdlgListEditor::ClearSelection()
{
    m_ui->selectedList->clear();
}

void TdlgListEditor::InsertItem()
{
    if (!allowed())
        return;
    // Customers need a typed ID first; a cancelled prompt inserts nothing.
    if (m_list.kind() == itCustomers) {
        const auto id = core::helpers::prompter().inputLine(tr("New Customer"), tr("Enter unique Customer ID"));
        if (id)
            m_list.InsertCustomer(*id);
        return;
    }
    m_list.Insert();
    m_ui->grid->setFocus();
}

void TdlgListEditor::EditItem()
{
    if (allowed())
        m_list.EditCurrent();
}

void TdlgListEditor::PostItem()
{
    // Errors from post reach the caller, which accept() relies on to stay open.
    if (m_list.dataset().isEditing())
        m_list.dataset().post();
}

void TdlgListEditor::CancelItem()
{
    // Changes are dropped only after the user agrees.
    if (m_list.dataset().isEditing() && core::helpers::cancelChanges())
        m_list.dataset().cancel();
}

void TdlgListEditor::DeleteItem()
{
    if (!allowed() || m_list.dataset().recNo() < 0)
        return;
    // Locked rows are refused before any confirmation is asked.
    if (m_list.isLocked()) {
        core::helpers::error(LookupList::lockedEraseMessage);
        return;
    }
    if (!core::helpers::confirmErase(tr("the selected list item"), core::helpers::EraseScope::RecordOnly,
                                     m_dm.editing().verifyDeletes ? core::helpers::TypedYes::Asked
                                                                  : core::helpers::TypedYes::Skipped))
        return;
    m_list.DeleteCurrent();
}

void TdlgListEditor::accept()
{
    // A row left in edit is posted first; a refused post keeps the dialog open.
    if (core::helpers::reportErrors([this] { PostItem(); }) && !m_list.dataset().isEditing())
        QDialog::accept();
}

void TdlgListEditor::reject()
{
    // Declining to drop an edit keeps the dialog open. A failing cancel is reported, but the
    // dialog still closes.
    if (m_list.dataset().isEditing()) {
        if (!core::helpers::cancelChanges())
            return;
        core::helpers::reportErrors([this] { m_list.dataset().cancel(); });
    }
    QDialog::reject();
}

// Edit mode without picking, so only the Close button is shown.
void TdlgListEditor::editList(core::TdmOps &dm, TItemType kind, PermissionCheck check, QWidget *parent)
{
    TdlgListEditor dialog(dm, kind, parent);
    dialog.FAllowEdit = true;
    dialog.FSelecting = false;
    dialog.setPermissionCheck(std::move(check));
    dialog.exec();
}

}  // namespace twq::aircraft::itemwindows
