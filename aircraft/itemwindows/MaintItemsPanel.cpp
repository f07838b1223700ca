/*
 * Implements the maintenance-items tab: a read-only grid over the rules' item table, view and
 * order combos, and QActions shared by the Maintenance menu, the pop-up and the buttons. The
 * commands check hasItem() and the permission test as each needs, then call into MaintItemRules.
 * The combos write the view and order through the rules and are set back from the rules' change
 * signals. updateActions() re-derives every enabled state whenever the item table signals a state,
 * scroll or record change, and when the commands flag or work-card creator changes. The item
 * dialog is created on demand and held through a QPointer, which turns null once the dialog
 * deletes itself on close.
 */
#include "aircraft/itemwindows/MaintItemsPanel.h"

#include "aircraft/AircraftRules.h"
#include "aircraft/itemwindows/CopyAircraftDialog.h"
#include "aircraft/itemwindows/TdlgMaintItem.h"
#include "aircraft/MaintItems.h"
#include "core/dataui/DatasetModel.h"
#include "core/dataui/FieldAccess.h"
#include "core/dataui/GridCursorLink.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include "ui_MaintItemsPanel.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::aircraft::itemwindows {

namespace Permission = core::login::Permission;

namespace {

// Grid columns in display order, built once on the first call and returned by reference.
const QStringList &gridFields()
{
    static const QStringList names{u"Action"_s,    u"Item_Name"_s,  u"Item_ID"_s,  u"ATA_Code"_s,  u"Status"_s,
                                   u"Hours_Rem"_s, u"Cycles_Rem"_s, u"Due_Date"_s, u"Months_Rem"_s};
    return names;
}

}  // namespace

// The item grid: a figure coming due (MaintItems.h) in the due colours.
class MaintItemsModel : public core::dataui::DatasetModel
{
public:
    MaintItemsModel(MaintItemRules &rules, QObject *parent)
        : DatasetModel(&rules.items(), gridFields(), parent), m_rules(rules)
    {}

    // Only the background and foreground of valid cells are recoloured. When the cell's level
    // gives no valid colours, the base model answers, as it does for every other role.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && index.isValid()) {
            const core::dataui::LevelColours colours = core::dataui::dueLevelColours(level(index));
            if (colours.isValid())
                return role == Qt::BackgroundRole ? colours.background : colours.text;
        }
        return DatasetModel::data(index, role);
    }

private:
    // Columns other than Hours_Rem, Cycles_Rem, Months_Rem and Due_Date, unknown columns and null
    // values give Normal. The look-ahead is read from the rules on each call, so a changed
    // look-ahead shows on the next repaint. Due_Date is compared with the data module's local
    // today.
    calc::DueLevel level(const QModelIndex &index) const
    {
        const dbmanage::Field *field = fieldAt(index.column());
        if (!field)
            return calc::DueLevel::Normal;
        const QString &name = field->name();
        const QVariant value = dataset()->valueAt(index.row(), field);
        if (!value.isValid())
            return calc::DueLevel::Normal;
        const MaintLookAhead ahead = m_rules.lookAhead();
        bool due = false;
        if (name == u"Hours_Rem"_s)
            due = hoursComingDue(value.toDouble(), ahead);
        else if (name == u"Cycles_Rem"_s)
            due = cyclesComingDue(value.toLongLong(), ahead);
        else if (name == u"Months_Rem"_s)
            due = monthsComingDue(value.toLongLong(), ahead);
        else if (name == u"Due_Date"_s)
            due = dateComingDue(value.toDate(), m_rules.dm().localNow().date(), ahead);
        // Other named columns reach here with due still false.
        return maintDueLevel(due);
    }

    // Held by reference, so the rules must outlive this model.
    MaintItemRules &m_rules;
};

MaintItemsPanel::MaintItemsPanel(MaintItemRules &rules, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::MaintItemsPanel>()), m_rules(rules)
{
    m_ui->setupUi(this);
    // Each entry carries its enum value as item data, so findData maps a view or order from the
    // rules back to its row whatever the entry order.
    m_ui->viewCombo->addItem(tr("All"), int(mvAll));
    m_ui->viewCombo->addItem(tr("Action Pending"), int(mvActionPending));
    m_ui->viewCombo->addItem(tr("Action Scheduled"), int(mvActionScheduled));
    m_ui->orderCombo->addItem(tr("Item ID"), int(ioID));
    m_ui->orderCombo->addItem(tr("ATA Code"), int(ioGama));
    m_ui->orderCombo->addItem(tr("Item Name"), int(ioName));

    // The grid never writes cells; changes go through the commands.
    m_model = new MaintItemsModel(rules, this);
    m_model->setReadOnly(true);
    auto *link = new core::dataui::GridCursorLink(m_ui->grid, m_model);
    connect(link, &core::dataui::GridCursorLink::moveRefused, this, [](const QString &m) { core::helpers::error(m); });
    m_ui->grid->verticalHeader()->hide();
    // Row height is the font height plus 6 pixels.
    m_ui->grid->verticalHeader()->setDefaultSectionSize(m_ui->grid->fontMetrics().height() + 6);
    m_ui->grid->horizontalHeader()->setStretchLastSection(true);

    m_menu = new QMenu(tr("&Maintenance"), this);
    // Each action runs its command inside reportErrors, like the combo handlers below.
    m_new = m_menu->addAction(tr("&New..."), this, [this] { core::helpers::reportErrors([this] { NewItem(); }); });
    m_duplicate = m_menu->addAction(tr("D&uplicate..."), this,
                                    [this] { core::helpers::reportErrors([this] { DuplicateItem(); }); });
    m_edit = m_menu->addAction(tr("&Edit..."), this, [this] { core::helpers::reportErrors([this] { EditItem(); }); });
    m_record = m_menu->addAction(tr("&Record Action..."), this,
                                 [this] { core::helpers::reportErrors([this] { RecordAction(); }); });
    m_workCard = m_menu->addAction(tr("Create &Work Card..."), this,
                                   [this] { core::helpers::reportErrors([this] { CreateWorkCard(); }); });
    m_menu->addSeparator();
    m_copy = m_menu->addAction(tr("&Copy maintenance actions from another aircraft..."), this,
                               [this] { core::helpers::reportErrors([this] { CopyFromAircraft(); }); });
    m_menu->addSeparator();
    m_delete
        = m_menu->addAction(tr("&Delete..."), this, [this] { core::helpers::reportErrors([this] { DeleteItem(); }); });
    // The pop-up holds the same QAction objects as the menu, so the enabled states set in
    // updateActions apply to both.
    m_popup = new QMenu(this);
    m_popup->addAction(m_edit);
    m_popup->addAction(m_workCard);

    connect(m_ui->newButton, &QPushButton::clicked, m_new, &QAction::trigger);
    connect(m_ui->editButton, &QPushButton::clicked, m_edit, &QAction::trigger);
    connect(m_ui->recordButton, &QPushButton::clicked, m_record, &QAction::trigger);
    connect(m_ui->grid, &QTableView::doubleClicked, m_edit, &QAction::trigger);
    connect(m_ui->grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_ui->grid->viewport()->mapToGlobal(at)); });
    // activated fires only on a user choice, not on setCurrentIndex, so the combo following the
    // rules' signals never writes back to the rules.
    connect(m_ui->viewCombo, &QComboBox::activated, this, [this](int index) {
        core::helpers::reportErrors(
            [&] { m_rules.SetAcftMaintView(TMaintView(m_ui->viewCombo->itemData(index).toInt())); });
    });
    connect(m_ui->orderCombo, &QComboBox::activated, this, [this](int index) {
        core::helpers::reportErrors(
            [&] { m_rules.SetAcftMaintOrder(TMaintenanceOrder(m_ui->orderCombo->itemData(index).toInt())); });
    });
    // The tab caption depends on the view, so it is announced again here.
    connect(&m_rules, &MaintItemRules::maintViewChanged, this, [this](TMaintView view) {
        const int index = m_ui->viewCombo->findData(int(view));
        m_ui->viewCombo->setCurrentIndex(index);
        emit tabCaptionChanged(tabCaption());
    });
    connect(&m_rules, &MaintItemRules::maintOrderChanged, this, [this](TMaintenanceOrder order) {
        m_ui->orderCombo->setCurrentIndex(m_ui->orderCombo->findData(int(order)));
    });
    dbmanage::Table &items = m_rules.items();
    for (auto signal :
         {&dbmanage::Dataset::stateChanged, &dbmanage::Dataset::scrolled, &dbmanage::Dataset::recordsChanged})
        connect(&items, signal, this, &MaintItemsPanel::updateActions);
    // Start from the rules' current view and order, then set the first enabled states.
    m_ui->viewCombo->setCurrentIndex(m_ui->viewCombo->findData(int(m_rules.maintView())));
    m_ui->orderCombo->setCurrentIndex(m_ui->orderCombo->findData(int(m_rules.maintOrder())));
    updateActions();
}

// Defined here so the unique_ptr deletes Ui::MaintItemsPanel where that type is complete.
MaintItemsPanel::~MaintItemsPanel() = default;

void MaintItemsPanel::setPermissionCheck(PermissionCheck check)
{
    // Not passed to an open dialog; openDialog hands it over only when it creates one.
    m_permission = std::move(check);
}

void MaintItemsPanel::setWorkCardCreator(WorkCardCreator creator)
{
    m_workCardCreator = std::move(creator);
    updateActions();
}

QString MaintItemsPanel::tabCaption() const
{
    // Every view other than pending and scheduled, including All, gives the plain caption.
    switch (m_rules.maintView()) {
    case mvActionPending: return tr("Maintenance: Pending");
    case mvActionScheduled: return tr("Maintenance: Scheduled");
    default: return tr("Maintenance");
    }
}

void MaintItemsPanel::setCommandsEnabled(bool enabled)
{
    m_commandsEnabled = enabled;
    updateActions();
}

void MaintItemsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The look-ahead values may have changed in the options since the view was set.
    core::helpers::reportErrors([this] { m_rules.SetAcftMaintView(m_rules.maintView()); });
    // Columns are fitted to contents and then capped at 200 pixels, so a 340 pixel name column
    // becomes 200 while a 60 pixel one stays 60.
    m_ui->grid->resizeColumnsToContents();
    // Long names must not push the remaining values out of sight.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_ui->grid->setColumnWidth(c, std::min(m_ui->grid->columnWidth(c), 200));
}

bool MaintItemsPanel::allowed(int code) const
{
    // With no check installed, every code is allowed.
    return !m_permission || m_permission(code);
}

bool MaintItemsPanel::hasItem() const
{
    const dbmanage::Table &items = m_rules.items();
    // A negative recNo counts as no current item.
    return items.isActive() && items.recNo() >= 0;
}

void MaintItemsPanel::updateActions()
{
    // All commands need a loaded aircraft with an open item table and the window's commands flag.
    // The item commands also need a current item, and Work Card also needs a creator.
    const bool aircraft = !m_rules.aircraftRules().GetAircraftIsEmpty() && m_rules.items().isActive();
    const bool on = m_commandsEnabled && aircraft;
    const bool item = on && hasItem();
    m_new->setEnabled(on);
    m_copy->setEnabled(on);
    for (QAction *a : {m_duplicate, m_edit, m_record, m_delete})
        a->setEnabled(item);
    m_workCard->setEnabled(item && m_workCardCreator);
    // The buttons copy their actions' enabled states.
    m_ui->newButton->setEnabled(m_new->isEnabled());
    m_ui->editButton->setEnabled(m_edit->isEnabled());
    m_ui->recordButton->setEnabled(m_record->isEnabled());
}

void MaintItemsPanel::openDialog()
{
    // A new dialog is made on the first call and again after the previous one has deleted itself.
    if (!m_dialog) {
        m_dialog = new TdlgMaintItem(m_rules, this);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_dialog->setPermissionCheck(m_permission);
        if (m_workCardCreator)
            m_dialog->setWorkCardCreator(m_workCardCreator);
    }
    m_dialog->exec();
}

void MaintItemsPanel::NewItem()
{
    if (!allowed(Permission::AIIns))
        return;
    // A pending edit is settled first. The dialog opens only when NewMaintItem answers true.
    postPendingQuietly();
    if (m_rules.NewMaintItem(MaintItemRules::Copy::None))
        openDialog();
}

void MaintItemsPanel::DuplicateItem()
{
    if (!hasItem() || !allowed(Permission::AIIns))
        return;
    if (!core::helpers::ask(tr("Duplicate displayed Inspection?")))
        return;
    postPendingQuietly();
    // Copy::Current bases the new item on the current record.
    if (m_rules.NewMaintItem(MaintItemRules::Copy::Current))
        openDialog();
}

void MaintItemsPanel::EditItem()
{
    if (!hasItem())
        return;
    openDialog();
}

void MaintItemsPanel::RecordAction()
{
    if (!hasItem() || !allowed(Permission::AIMod))
        return;
    if (!core::helpers::askOk(tr("The Last Completed fields will be set the current System values. This will "
                                 "effectively mark the item as being last performed today.")))
        return;
    // The Last Completed values are posted only when the rules answer true.
    if (m_rules.RecordAction())
        m_rules.items().post();
}

void MaintItemsPanel::CreateWorkCard()
{
    if (!hasItem() || !m_workCardCreator)
        return;
    // A non-blank WCRec_No, after trimming, means the item already has an open work card.
    // Permission and confirmation are asked only after this test.
    if (!m_rules.items()[field::WCRec_No].asString().trimmed().isEmpty()) {
        core::helpers::error(tr("An open work card already exists for this item."));
        return;
    }
    if (!allowed(Permission::WCIns))
        return;
    if (!core::helpers::ask(tr("Create work card for selected maintenance item?")))
        return;
    // An empty ID means no card was made, so no message is shown.
    const QString id = m_workCardCreator();
    if (!id.isEmpty())
        core::helpers::inform(tr("Work card %1 has been created.").arg(id));
}

void MaintItemsPanel::CopyFromAircraft()
{
    if (!allowed(Permission::AIMod))
        return;
    postPendingQuietly();
    CopyAircraftDialog dialog(m_rules.CopySources(), this);
    // Cancel, or an unticked Maintenance box, leaves every record unchanged.
    if (dialog.exec() != QDialog::Accepted || !dialog.copyMaintenance())
        return;
    m_rules.CopyMaintFromAircraft(dialog.sourceAcftNo());
}

void MaintItemsPanel::DeleteItem()
{
    if (!hasItem() || !allowed(Permission::AIDel))
        return;
    // A typed yes is asked only when the verifyDeletes option is set.
    if (!core::helpers::confirmErase(tr("the selected maintenance action"), core::helpers::EraseScope::RecordOnly,
                                     m_rules.dm().editing().verifyDeletes ? core::helpers::TypedYes::Asked
                                                                          : core::helpers::TypedYes::Skipped))
        return;
    m_rules.DeleteMaintItem();
}

// Never throws. With no edit it does nothing; a failing post falls back to cancel, and a failing
// cancel is ignored, so callers proceed in every case.
void MaintItemsPanel::postPendingQuietly()
{
    dbmanage::Table &items = m_rules.items();
    if (!items.isEditing())
        return;
    try {
        items.post();
    } catch (...) {
        try {
            items.cancel();
        } catch (...) {
        }
    }
}

bool MaintItemsPanel::closeOpenDialog()
{
    // Closing deletes the dialog through WA_DeleteOnClose, which nulls m_dialog.
    if (!m_dialog || !m_dialog->isVisible())
        return false;
    m_dialog->close();
    return true;
}

}  // namespace twq::aircraft::itemwindows
