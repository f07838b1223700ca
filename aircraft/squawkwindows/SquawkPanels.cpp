/*
 * Builds the grid panels that list an aircraft's squawks, DMIs and carry-overs, and runs their
 * commands. The constructor picks the table by ListKind and wraps it in a read-only
 * DeferralListModel, whose data() works out the colours of the Status and deadline cells.
 * ColouredCellDelegate paints those cells so that a selected row keeps them. Until attach()
 * supplies the SquawkRules and the permission check, every command returns early. updateEnabling
 * re-runs on each state change, scroll or record change of the aircraft table and of the list's
 * table. Record dialogs open through showDialog, which keeps at most one open per panel.
 */
#include "aircraft/squawkwindows/SquawkPanels.h"

#include "aircraft/squawkwindows/TdlgDeferral.h"
#include "aircraft/squawkwindows/TdlgSquawk.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/dataui/DatasetModel.h"
#include "core/dataui/FieldAccess.h"
#include "core/dataui/GridCursorLink.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include "ui_DeferralListPanel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft::squawkwindows {

namespace {

// One grid column: the field to show and its minimum width in pixels. The constructor widens the
// column further when its caption needs more room.
struct Column
{
    QString field;
    int width;
};

// The squawk grid's fields, left to right. The list is built once, on the first call, and shared
// by every squawk panel. The model receives the fields in this order.
const QList<Column> &squawkColumns()
{
    static const QList<Column> columns{
        {u"RecordNo"_s, 40},     {u"Squawk_No"_s, 80},    {u"Leg"_s, 36},           {u"Status"_s, 72},
        {u"Date_Noted"_s, 80},   {u"Description"_s, 260}, {u"ATA"_s, 60},           {u"MEL_Category"_s, 40},
        {u"MEL_Due_Date"_s, 90}, {u"MEL_Due_Hrs"_s, 80},  {u"MEL_FDays_Rem"_s, 80}, {u"Date_Corrected"_s, 90},
        {u"Action"_s, 260},
    };
    return columns;
}

const QList<Column> &deferralColumns()
{
    // One list serves both the DMI grid and the carry-over grid.
    static const QList<Column> columns{
        {u"Record_No"_s, 80},    {u"Log_Sheet"_s, 80}, {u"Status"_s, 72},      {u"Date_Reported"_s, 80},
        {u"Description"_s, 280}, {u"Date_Due"_s, 80},  {u"Date_Closed"_s, 80}, {u"Corrective_Action"_s, 280},
    };
    return columns;
}

// The first line of a memo is what a one-line cell shows.
QString firstLine(const QString &text)
{
    // Example: "Leak at panel\nsee log" becomes "Leak at panel …". Text with no newline comes back
    // whole.
    const qsizetype end = text.indexOf(u'\n');
    return end < 0 ? text : text.left(end) + u" …"_s;
}

}  // namespace

// The list with the colours of the status and deadline cells.
class DeferralListModel : public core::dataui::DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    // Set by attach(). While it is null, only Status cells get colours and the deadline cells stay
    // plain.
    SquawkRules *rules = nullptr;
    // Chooses the squawk field names (Date_Corrected and the three MEL deadlines) over the
    // deferral ones (Date_Closed and Date_Due).
    bool squawks = true;
    // Passed to roleColour with each colour. The constructor sets it to the panel's grid.
    const QWidget *view = nullptr;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The base model's value is fetched first, so every early return gives the uncoloured
        // answer.
        const QVariant plain = DatasetModel::data(index, role);
        if (!index.isValid() || !dataset())
            return plain;
        const dbmanage::Field *field = fieldAt(index.column());
        if (!field)
            return plain;
        // A memo cell shows only its first line; its tooltip returns the full DisplayRole text.
        if (role == Qt::DisplayRole && field->type() == dbmanage::FieldType::Memo)
            return firstLine(plain.toString());
        if (role == Qt::ToolTipRole && field->type() == dbmanage::FieldType::Memo)
            return DatasetModel::data(index, Qt::DisplayRole);
        // Only the background and foreground roles go on to coloursOf; every other role keeps the
        // base model's value.
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
            return plain;
        const std::optional<calc::ColourRoles> colours = coloursOf(index.row(), field->name());
        if (!colours)
            return plain;
        // The row's colour pair is split by role: BackgroundRole takes background and
        // ForegroundRole takes text.
        return core::dataui::roleColour(role == Qt::BackgroundRole ? colours->background : colours->text, view);
    }

private:
    std::optional<calc::ColourRoles> coloursOf(int row, const QString &name) const
    {
        const dbmanage::Dataset &ds = *dataset();
        // Status is coloured on every row, even before attach(). Example: Date_Corrected holds a
        // date after calc::dayZero(), so corrected is true. A null or invalid value, or a date not
        // after dayZero, counts as still open.
        if (name == u"Status"_s) {
            const QString closedField = squawks ? u"Date_Corrected"_s : u"Date_Closed"_s;
            const QVariant closed = ds.valueAt(row, ds.fieldByName(closedField));
            const bool corrected = closed.isValid() && !closed.isNull() && closed.toDate() > calc::dayZero();
            return statusColours(corrected);
        }
        if (!rules)
            return std::nullopt;
        const bool deadline
            = squawks ? (name == u"MEL_Due_Date"_s || name == u"MEL_Due_Hrs"_s || name == u"MEL_FDays_Rem"_s)
                      : name == u"Date_Due"_s;
        // Only the deadline that is there: an empty cell beside it says nothing.
        const QVariant value = ds.valueAt(row, ds.fieldByName(name));
        // Non-deadline columns and empty deadline cells end here. Example: a squawk with only
        // MEL_Due_Hrs filled gets deadline colours in that cell alone.
        if (!deadline || !value.isValid() || value.isNull())
            return std::nullopt;
        // The overdue test is made per row, not per field, so every filled deadline cell of an
        // overdue row gets the same colours.
        return deadlineColours(squawks ? rules->SquawkOverdueAt(ds, row) : rules->DeferralOverdueAt(ds, row));
    }
};

// A coloured cell keeps its colours on the selected row, framed in the selection colour: the
// current record is often the only one, and its red status must still show.
class ColouredCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Unselected cells, and cells without a background colour, take the standard painting,
        // highlight included.
        if (!(option.state & QStyle::State_Selected) || !index.data(Qt::BackgroundRole).isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain = option;
        // Painting with the selected flag cleared keeps the model's background. The frame drawn
        // after it marks the selection.
        plain.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, plain, index);
        // save() and restore() keep the highlight pen from carrying over into later drawing with
        // the same painter.
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        // The rectangle is inset by 1 pixel so the 2-pixel pen is drawn inside the cell's bounds.
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }
};

// --- the list panel -----------------------------------------------------------------------------

DeferralListPanel::DeferralListPanel(core::TdmOps &dm, core::options::OptionsRecord &options, ListKind kind,
                                     QWidget *parent)
    : QWidget(parent), m_dm(dm), m_options(options), m_ui(std::make_unique<Ui::DeferralListPanel>()), m_kind(kind)
{
    m_ui->setupUi(this);
    const bool squawks = kind == ListKind::Squawks;
    // The table follows the kind: tblSquawk, tblDMI, or tblCarryOver for the carry-over list.
    m_table = dm.table(squawks                  ? component::tblSquawk
                       : kind == ListKind::DMIs ? component::tblDMI
                                                : component::tblCarryOver);
    QStringList fields;
    for (const Column &c : squawks ? squawkColumns() : deferralColumns())
        fields << c.field;
    m_model = new DeferralListModel(m_table, fields, this);
    m_model->squawks = squawks;
    m_model->view = m_ui->grid;
    // The grid cannot change values itself; edits go through the record dialogs.
    m_model->setReadOnly(true);
    auto *cursor = new core::dataui::GridCursorLink(m_ui->grid, m_model);
    // A cursor move the link refuses is reported to the user as an error message.
    connect(cursor, &core::dataui::GridCursorLink::moveRefused, this,
            [](const QString &message) { core::helpers::error(message); });
    m_ui->grid->setItemDelegate(new ColouredCellDelegate(m_ui->grid));
    // Row height is the font height plus 6 pixels.
    m_ui->grid->verticalHeader()->setDefaultSectionSize(m_ui->grid->fontMetrics().height() + 6);
    m_ui->grid->verticalHeader()->hide();
    m_ui->grid->horizontalHeader()->setStretchLastSection(true);
    const QList<Column> &columns = squawks ? squawkColumns() : deferralColumns();
    // Wide enough for the caption at least: a cut "MEL Due Hrs" leaves the mechanic guessing.
    const QFontMetrics header(m_ui->grid->horizontalHeader()->font());
    // Example: a column listed at 80 whose caption measures 70 pixels gets max(80, 70 + 20) = 90.
    for (const Column &c : columns) {
        const int at = m_model->columnOf(c.field);
        // A field the model cannot place (columnOf below zero) is skipped.
        if (at >= 0) {
            const int caption = header.horizontalAdvance(m_model->headerData(at, Qt::Horizontal).toString()) + 20;
            m_ui->grid->setColumnWidth(at, std::max(c.width, caption));
        }
    }

    // Renumber and the two Create buttons belong to squawks only. The work-card button stays
    // hidden until setWorkCardHandler gives a handler.
    m_ui->btnRenumber->setVisible(squawks);
    m_ui->btnCreateDMI->setVisible(squawks);
    m_ui->btnCreateCarryover->setVisible(squawks);
    m_ui->btnWorkCard->setVisible(false);
    // Each command runs inside reportErrors, so an error it raises is shown to the user instead of
    // leaving the slot.
    const auto command = [this](QPushButton *button, std::function<void()> action) {
        connect(button, &QPushButton::clicked, this,
                [action = std::move(action)] { core::helpers::reportErrors(action); });
    };
    command(m_ui->btnNew, [this] { NewRecord(); });
    command(m_ui->btnEdit, [this] { EditRecord(); });
    command(m_ui->btnDelete, [this] { DeleteRecord(); });
    command(m_ui->btnWorkCard, [this] { CreateWorkCard(); });
    connect(m_ui->grid, &QTableView::doubleClicked, this,
            [this] { core::helpers::reportErrors([this] { EditRecord(); }); });
    connect(m_ui->grid, &QWidget::customContextMenuRequested, this, &DeferralListPanel::showContextMenu);

    // The view entries must exist before attach() looks up the stored view among them.
    fillViews();
    connect(m_ui->cbView, &QComboBox::activated, this,
            [this] { core::helpers::reportErrors([this] { viewChosen(); }); });

    m_ui->lblCaption->setText(squawks ? tr("Double-click a squawk to see or edit it. An open squawk's status is red; "
                                           "a reached MEL deadline is white on red.")
                                      : tr("Double-click an item to see or edit it. An open item's status is red; a "
                                           "due date reached is white on red."));
    // The commands follow the aircraft and the list.
    dbmanage::Table *aircraft = dm.table(component::tblAircraft);
    // Both are cast to Dataset so the initializer list has a single element type.
    for (dbmanage::Dataset *ds :
         {static_cast<dbmanage::Dataset *>(aircraft), static_cast<dbmanage::Dataset *>(m_table)}) {
        connect(ds, &dbmanage::Dataset::stateChanged, this, &DeferralListPanel::updateEnabling);
        connect(ds, &dbmanage::Dataset::scrolled, this, &DeferralListPanel::updateEnabling);
        connect(ds, &dbmanage::Dataset::recordsChanged, this, &DeferralListPanel::updateEnabling);
    }
    // On this first run m_rules is still null, so every command starts disabled.
    updateEnabling();
}

DeferralListPanel::~DeferralListPanel() = default;

QTableView *DeferralListPanel::grid() const
{
    return m_ui->grid;
}

// Only a pointer to rules is kept; the model receives the same pointer for its deadline colours.
void DeferralListPanel::attach(SquawkRules &rules, PermissionCheck permission)
{
    m_rules = &rules;
    m_permission = std::move(permission);
    m_model->rules = &rules;
    // The list shows the view this workstation keeps.
    const TMaintView view = m_kind == ListKind::Squawks ? rules.squawkView() : rules.deferralView(deferralKind());
    // A stored view missing from the list (findData gives -1) falls back to the first entry,
    // "All".
    const int at = m_ui->cbView->findData(int(view));
    m_ui->cbView->setCurrentIndex(at < 0 ? 0 : at);
    // Writes the chosen view back to the rules and emits the tab caption.
    viewChosen();
    updateEnabling();
}

void DeferralListPanel::setWorkCardHandler(std::function<void()> handler)
{
    m_workCard = std::move(handler);
    // An empty handler hides the button again.
    m_ui->btnWorkCard->setVisible(bool(m_workCard));
}

DeferralKind DeferralListPanel::deferralKind() const
{
    // Called only on the DMI and carry-over lists; any kind other than Carryovers maps to DMI.
    return m_kind == ListKind::Carryovers ? DeferralKind::Carryover : DeferralKind::DMI;
}

QString DeferralListPanel::recordName() const
{
    switch (m_kind) {
    case ListKind::Squawks: return tr("squawk");
    case ListKind::DMIs: return tr("DMI");
    case ListKind::Carryovers: break;
    }
    return tr("Carryover");
}

void DeferralListPanel::fillViews()
{
    const QString plural = m_kind == ListKind::Squawks ? tr("Squawks")
                           : m_kind == ListKind::DMIs  ? tr("DMIs")
                                                       : tr("Carryovers");
    // Each entry's item data is the TMaintView as an int; tabCaption and viewChosen read it back.
    m_ui->cbView->addItem(tr("All %1").arg(plural), int(mvAll));
    m_ui->cbView->addItem(tr("Pending %1").arg(plural), int(mvActionPending));
    m_ui->cbView->addItem(tr("Scheduled %1").arg(plural), int(mvActionScheduled));
}

QString DeferralListPanel::tabCaption() const
{
    const QString plural = m_kind == ListKind::Squawks ? tr("Squawks")
                           : m_kind == ListKind::DMIs  ? tr("DMIs")
                                                       : tr("Carryovers");
    switch (TMaintView(m_ui->cbView->currentData().toInt())) {
    case mvActionPending: return tr("Pending %1").arg(plural);
    case mvActionScheduled: return tr("Scheduled %1").arg(plural);
    // The "All" view and mvNoAction both give the bare plural, such as "DMIs".
    case mvAll:
    case mvNoAction: break;
    }
    return plural;
}

void DeferralListPanel::viewChosen()
{
    const TMaintView view = maintViewFromInt(m_ui->cbView->currentData().toInt());
    // Before attach() there are no rules to store the view in, but the caption is still emitted.
    if (m_rules) {
        if (m_kind == ListKind::Squawks)
            m_rules->SetSquawkView(view);
        else
            m_rules->SetDeferralView(deferralKind(), view);
    }
    emit tabCaptionChanged(tabCaption());
}

bool DeferralListPanel::hasRecord() const
{
    // A record counts only on an open, non-empty table with a valid current row.
    return m_table && m_table->isActive() && m_table->recNo() >= 0 && !m_table->isEmpty();
}

void DeferralListPanel::updateEnabling()
{
    const dbmanage::Table *aircraft = m_dm.table(component::tblAircraft);
    // Commands wait for an aircraft row that is active, positioned and not being edited.
    const bool aircraftReady = aircraft && aircraft->isActive() && aircraft->recNo() >= 0 && !aircraft->isEditing();
    const bool ready = m_rules && aircraftReady;
    const bool record = ready && hasRecord();
    m_ui->btnNew->setEnabled(ready);
    m_ui->btnEdit->setEnabled(record);
    m_ui->btnDelete->setEnabled(record);
    m_ui->btnRenumber->setEnabled(ready && hasRecord());
    m_ui->btnCreateDMI->setEnabled(record);
    m_ui->btnCreateCarryover->setEnabled(record);
    m_ui->btnWorkCard->setEnabled(record);
    // The view choice needs only the rules and an aircraft that is not in edit, or no aircraft
    // table at all.
    m_ui->cbView->setEnabled(m_rules && (!aircraft || !aircraft->isEditing()));
}

bool DeferralListPanel::allowed(int permissionCode) const
{
    // With no check given, every permission is refused.
    return m_permission && m_permission(permissionCode);
}

void DeferralListPanel::showDialog(QDialog *dialog)
{
    // Any dialog already open from this panel is closed first. m_dialog goes null once a dialog is
    // deleted.
    if (m_dialog)
        m_dialog->close();
    m_dialog = dialog;
    // The dialog frees itself when closed; open() shows it window-modal and returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void DeferralListPanel::openRecordDialog()
{
    if (m_kind == ListKind::Squawks) {
        auto *dialog = new TdlgSquawk(m_dm, m_options, *m_rules, m_permission, this);
        // The squawk dialog's title takes the tail number from the current aircraft row. It is set
        // after construction, which starts with an empty tail.
        if (const dbmanage::Table *aircraft = m_dm.table(component::tblAircraft))
            dialog->setTailNumber((*aircraft)[field::Acft_ID].asString());
        showDialog(dialog);
    } else {
        showDialog(new TdlgDeferral(m_dm, *m_rules, deferralKind(), m_permission, this));
    }
}

void DeferralListPanel::EditRecord()
{
    // The dialog opens on the current row; its own Edit command decides whether editing is
    // allowed.
    if (m_rules && hasRecord())
        openRecordDialog();
}

void DeferralListPanel::NewRecord()
{
    if (!m_rules || !allowed(core::login::Permission::ASIns))
        return;
    // The rules add the record (squawk or deferral). The dialog opens only when the add succeeded,
    // and then shows the new row.
    const bool added = m_kind == ListKind::Squawks ? m_rules->NewSquawk() : m_rules->NewDeferral(deferralKind());
    if (added)
        openRecordDialog();
}

void DeferralListPanel::DeleteRecord()
{
    if (!m_rules || !hasRecord() || !allowed(core::login::Permission::ASDel))
        return;
    const QString what = m_kind == ListKind::Squawks ? tr("the selected squawk record")
                         : m_kind == ListKind::DMIs  ? tr("the selected DMI record")
                                                     : tr("the selected Carryover record");
    // When the editing settings ask to verify deletes, the user must type the confirmation.
    const auto typing
        = m_dm.editing().verifyDeletes ? core::helpers::TypedYes::Asked : core::helpers::TypedYes::Skipped;
    if (!core::helpers::confirmErase(what, core::helpers::EraseScope::RecordOnly, typing))
        return;
    m_dm.TryDelete(m_table, 2, core::Tell::User);
}

void DeferralListPanel::CreateWorkCard()
{
    if (!m_rules || !m_workCard || !hasRecord())
        return;
    // An existing work-card number is reported before the permission check and before the question
    // is asked.
    if (!(*m_table)[field::WCRec_No].asString().trimmed().isEmpty()) {
        core::helpers::warn(tr("An open work card already exists for this item."));
        return;
    }
    if (!allowed(core::login::Permission::WCIns))
        return;
    if (!core::helpers::ask(tr("Create work card for selected %1?").arg(recordName())))
        return;
    m_workCard();
}

void DeferralListPanel::PostPending()
{
    if (!m_table || !m_table->isEditing())
        return;
    m_dm.ClearStickyEdit(*m_table);
    // reportErrors reports whether the post went through. A failed post that leaves the row in
    // edit is cancelled, so no row stays in edit.
    const bool posted = core::helpers::reportErrors([this] { m_table->post(); });
    if (!posted && m_table->isEditing())
        m_table->cancel();
}

void DeferralListPanel::showContextMenu(const QPoint &at)
{
    if (!m_rules)
        return;
    QMenu menu(this);
    // The menu follows the Edit button's enabled state, so its entries match the buttons.
    const bool record = m_ui->btnEdit->isEnabled();
    menu.addAction(tr("Edit..."), this, [this] { core::helpers::reportErrors([this] { EditRecord(); }); })
        ->setEnabled(record);
    if (m_kind == ListKind::Squawks) {
        // Safe to downcast: only SquawksPanel constructs the base with ListKind::Squawks.
        auto *squawks = static_cast<SquawksPanel *>(this);
        menu.addAction(
                tr("Create DMI..."), this,
                [squawks] { core::helpers::reportErrors([squawks] { squawks->CreateDeferral(DeferralKind::DMI); }); })
            ->setEnabled(record);
        menu.addAction(
                tr("Create Carryover..."), this,
                [squawks] {
            core::helpers::reportErrors([squawks] { squawks->CreateDeferral(DeferralKind::Carryover); });
                })
            ->setEnabled(record);
    }
    if (m_workCard)
        menu.addAction(tr("Create Work Card..."), this,
                       [this] { core::helpers::reportErrors([this] { CreateWorkCard(); }); })
            ->setEnabled(record);
    // Shown at the click point mapped from the grid's viewport; exec() blocks until the menu
    // closes.
    menu.exec(m_ui->grid->viewport()->mapToGlobal(at));
}

// --- the three lists ----------------------------------------------------------------------------

SquawksPanel::SquawksPanel(core::TdmOps &dm, core::options::OptionsRecord &options, QWidget *parent)
    : DeferralListPanel(dm, options, ListKind::Squawks, parent)
{
    setObjectName(u"pnlSquawks"_s);
    // The base constructor shows these three buttons only for squawks; their handlers are
    // connected here.
    connect(m_ui->btnRenumber, &QPushButton::clicked, this,
            [this] { core::helpers::reportErrors([this] { Renumber(); }); });
    connect(m_ui->btnCreateDMI, &QPushButton::clicked, this,
            [this] { core::helpers::reportErrors([this] { CreateDeferral(DeferralKind::DMI); }); });
    connect(m_ui->btnCreateCarryover, &QPushButton::clicked, this,
            [this] { core::helpers::reportErrors([this] { CreateDeferral(DeferralKind::Carryover); }); });
}

void SquawksPanel::Renumber()
{
    // Renumbering needs the insert permission and an OK from the user before the rules renumber.
    if (!rules() || !allowed(core::login::Permission::ASIns))
        return;
    if (!core::helpers::askOk(tr("Re-number all Squawks for select aircraft. Click OK to proceed.")))
        return;
    rules()->RenumberSquawks();
}

void SquawksPanel::CreateDeferral(DeferralKind kind)
{
    if (!rules() || !hasRecord() || !allowed(core::login::Permission::ASIns))
        return;
    // When the rules refuse to create the deferral, no dialog is shown.
    if (!rules()->CreateDeferralFromSquawk(kind))
        return;
    // The dialog opens on the rules' dataset for that kind, where the deferral was just created.
    showDialog(new TdlgDeferral(m_dm, *rules(), kind, m_permission, this));
}

DmisPanel::DmisPanel(core::TdmOps &dm, core::options::OptionsRecord &options, QWidget *parent)
    : DeferralListPanel(dm, options, ListKind::DMIs, parent)
{
    setObjectName(u"pnlDMIs"_s);
}

CarryoversPanel::CarryoversPanel(core::TdmOps &dm, core::options::OptionsRecord &options, QWidget *parent)
    : DeferralListPanel(dm, options, ListKind::Carryovers, parent)
{
    setObjectName(u"pnlCarryovers"_s);
}

}  // namespace twq::aircraft::squawkwindows
