/*
 * Shows one aircraft record from tblAircraft and its log from tblAcftLog. The form widgets are
 * bound to the aircraft, and the log appears in a read-only grid through AcftLogModel. Menu
 * actions, navigator buttons and keys are wired to command methods, most of them wrapped in
 * reportErrors, and most commands post pending edits before they act. State, scroll, record and
 * data changes of both datasets run followAircraft, which recolours the VOR due date, shows the
 * engine tabs the aircraft has and re-enables the controls by permission and edit state. Modal
 * dialogs run through runDialog, so closeEvent can close an open dialog before the window.
 * showEvent and hideEvent load and save the placement, tab and current aircraft in the workstation
 * INI file.
 */
#include "aircraft/window/TfrmAircraft.h"
#include "aircraft/AircraftArchive.h"
#include "aircraft/AircraftOps.h"
#include "aircraft/AircraftRules.h"
#include "aircraft/itemwindows/TdlgListEditor.h"
#include "aircraft/LookupLists.h"
#include "aircraft/window/TdlgAcftLog.h"
#include "aircraft/window/TdlgAcftTimeToDate.h"
#include "aircraft/window/TdlgNewAircraft.h"
#include "core/catalogue/Components.h"
#include "dbmanage/structure/Schema.h"

#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/DatasetModel.h"
#include "core/dataui/FieldAccess.h"
#include "core/dataui/FieldComboBox.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldLink.h"
#include "core/dataui/FieldLookupCombo.h"
#include "core/dataui/GridCursorLink.h"
#include "core/helpers/DateDialog.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/ScreenFit.h"
#include "core/helpers/WorkingWindow.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/Table.h"
#include "ui_TfrmAircraft.h"

#include <algorithm>
#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
namespace Permission = twq::core::login::Permission;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft::window {

namespace {

// The INI section under which the window's placement, tab and record are kept.
const QString section = u"frmAircraft"_s;

// The log's columns and their headings.
const QList<std::pair<QString, QString>> &logColumns()
{
    // The list order is the grid's column order. Index 0 is the flight number and 1 the date/time,
    // which data relies on when it right-aligns only later columns.
    static const QList<std::pair<QString, QString>> columns{
        {u"LogStr"_s, u"Flight #"_s},     {u"EntryDateTime"_s, u"Date/Time"_s}, {u"Flight_Hrs"_s, u"Flight Hrs"_s},
        {u"Hobbs_Out"_s, u"Hobbs Out"_s}, {u"Hobbs_In"_s, u"Hobbs In"_s},       {u"AF_Hrs"_s, u"Airframe Hrs"_s},
        {u"AF_Ldgs"_s, u"Ldgs"_s},        {u"APU_Out"_s, u"APU Out"_s},         {u"APU_In"_s, u"APU In"_s},
        {u"APU_Hrs"_s, u"APU Hrs"_s},     {u"APU_Cycles"_s, u"APU Cycles"_s},   {u"AC_Out"_s, u"A/C Out"_s},
        {u"AC_In"_s, u"A/C In"_s},        {u"AC_Hrs"_s, u"A/C Hrs"_s},
    };
    return columns;
}

// Builds the field names in the same order as the headings, so header section i names column i.
QStringList logFieldNames()
{
    QStringList names;
    for (const auto &[field, heading] : logColumns())
        names << field;
    return names;
}

}  // namespace

// The log grid: voided entries struck out, entries of flights on the read-only colour.
class AcftLogModel : public core::dataui::DatasetModel
{
public:
    AcftLogModel(dbmanage::Dataset *log, QObject *parent) : DatasetModel(log, logFieldNames(), parent) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Font and background need a dataset to read Void and Shop from. Without one, the code
        // falls through to the base model.
        if ((role == Qt::FontRole || role == Qt::BackgroundRole) && index.isValid() && dataset()) {
            const dbmanage::Dataset &log = *dataset();
            // A row whose Void field is true is drawn struck out. The field index is looked up
            // again on each call.
            if (role == Qt::FontRole && log.valueAt(index.row(), log.findField(field::Void)).toBool()) {
                QFont font;
                font.setStrikeOut(true);
                return font;
            }
            // Rows whose Shop is false, the flight entries, get the read-only shade. Shop rows
            // keep the default background.
            if (role == Qt::BackgroundRole && !log.valueAt(index.row(), log.findField(field::Shop)).toBool())
                return core::dataui::shadeColour(core::dataui::FieldShade::ReadOnly, nullptr);
        }
        // Every column after the first two holds a number and is right-aligned, for example Flight
        // Hrs in column 2.
        if (role == Qt::TextAlignmentRole && index.column() > 1)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return DatasetModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Sections outside the heading list, and vertical headers, fall back to the base model.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < logColumns().size())
            return logColumns().at(section).second;
        return DatasetModel::headerData(section, orientation, role);
    }
};

TfrmAircraft::TfrmAircraft(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftOps &ops,
                           core::login::UserSession &session, QWidget *parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::TfrmAircraft>()),
      m_dm(dm),
      m_options(options),
      m_ops(ops),
      m_session(session)
{
    m_ui->setupUi(this);
    // The widgets are bound before the minimum size is taken from the laid-out form.
    bindFields();
    // Never smaller than its panels need, so no field is squeezed out of reading.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(820, 380)));

    dbmanage::Dataset &aircraft = m_dm.component(component::tblAircraft);
    dbmanage::Dataset &log = m_dm.component(component::tblAcftLog);
    // The grid is made read-only at the model, so log entries are changed only through the log
    // dialog and its commands.
    m_logModel = new AcftLogModel(&log, this);
    m_logModel->setReadOnly(true);
    new core::dataui::GridCursorLink(m_ui->logGrid, m_logModel);
    m_ui->logGrid->verticalHeader()->hide();
    // Rows are six pixels taller than the font height.
    m_ui->logGrid->verticalHeader()->setDefaultSectionSize(m_ui->logGrid->fontMetrics().height() + 6);
    m_ui->logGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The lists' pop-up menu; creating DMIs, carry-overs and work cards belongs to the squawk
    // and work card lists, so here only "Edit..." acts.
    m_ui->logGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_ui->logGrid->addAction(m_ui->alEdit);
    // The three entries appear disabled. They are never enabled in this window.
    for (const QString &text : {tr("Create DMI..."), tr("Create Carryover..."), tr("Create Work Card...")}) {
        auto *a = new QAction(text, m_ui->logGrid);
        a->setEnabled(false);
        m_ui->logGrid->addAction(a);
    }
    connect(m_ui->logGrid, &QAbstractItemView::doubleClicked, this,
            [this] { core::helpers::reportErrors([this] { EditLogEntry(); }); });

    // Connects an action to a member command and runs it inside reportErrors.
    const auto command = [this](QAction *a, void (TfrmAircraft::*run)()) {
        connect(a, &QAction::triggered, this,
                [this, run] { core::helpers::reportErrors([this, run] { (this->*run)(); }); });
    };
    command(m_ui->acNew, &TfrmAircraft::NewAircraft);
    command(m_ui->acFind, &TfrmAircraft::FindAircraft);
    command(m_ui->acDelete, &TfrmAircraft::DeleteAircraft);
    command(m_ui->alNew, &TfrmAircraft::NewLogEntry);
    command(m_ui->alEdit, &TfrmAircraft::EditLogEntry);
    command(m_ui->alVoid, &TfrmAircraft::VoidRestoreLogEntry);
    command(m_ui->alRecalc, &TfrmAircraft::RecalculateTotals);
    command(m_ui->alToDate, &TfrmAircraft::TotalsToDate);
    command(m_ui->alDelete, &TfrmAircraft::DeleteLogEntry);
    command(m_ui->editPostKey, &TfrmAircraft::EditOrPost);
    command(m_ui->acArchive, &TfrmAircraft::ArchiveAircraft);
    command(m_ui->acRestore, &TfrmAircraft::RestoreAircraft);
    // Each list action passes its TItemType, as an int, to EditLookupList.
    for (const auto &[a, kind] : {std::pair{m_ui->cfTypes, itTypes}, std::pair{m_ui->cfCategories, itCategory},
                                  std::pair{m_ui->cfClasses, itClass}, std::pair{m_ui->cfAta, itGama},
                                  std::pair{m_ui->cfActions, itAction}, std::pair{m_ui->cfFaults, itFaultCode}})
        connect(a, &QAction::triggered, this,
                [this, kind] { core::helpers::reportErrors([this, kind] { EditLookupList(int(kind)); }); });
    // exportAircraft and showOptions are optional hooks. Edits are posted first, and the hook is
    // called only when it is set.
    for (const auto &[a, callback] :
         {std::pair{m_ui->acExport, &exportAircraft}, std::pair{m_ui->cfOptions, &showOptions}})
        connect(a, &QAction::triggered, this, [this, callback] {
            core::helpers::reportErrors([this, callback] {
                PostPendingEdits();
                if (*callback)
                    (*callback)();
            });
        });
    // The keys of the navigator work wherever the focus is in the window.
    for (QAction *key : {m_ui->navFirstKey, m_ui->navPriorKey, m_ui->navNextKey, m_ui->navLastKey, m_ui->editPostKey})
        addAction(key);
    // The move lambda keeps a reference to the aircraft dataset, which must outlive these
    // connections. Each key moves the aircraft cursor, and the resulting scroll runs
    // followAircraft.
    const auto move = [this, &aircraft](void (dbmanage::Dataset::*step)()) {
        core::helpers::reportErrors([&aircraft, step] { (aircraft.*step)(); });
    };
    connect(m_ui->navFirstKey, &QAction::triggered, this, [move] { move(&dbmanage::Dataset::first); });
    connect(m_ui->navPriorKey, &QAction::triggered, this, [move] { move(&dbmanage::Dataset::prior); });
    connect(m_ui->navNextKey, &QAction::triggered, this, [move] { move(&dbmanage::Dataset::next); });
    connect(m_ui->navLastKey, &QAction::triggered, this, [move] { move(&dbmanage::Dataset::last); });
    // Each navigator button triggers its key action, so buttons and keys share one path.
    connect(m_ui->navFirst, &QToolButton::clicked, m_ui->navFirstKey, &QAction::trigger);
    connect(m_ui->navPrior, &QToolButton::clicked, m_ui->navPriorKey, &QAction::trigger);
    connect(m_ui->navNext, &QToolButton::clicked, m_ui->navNextKey, &QAction::trigger);
    connect(m_ui->navLast, &QToolButton::clicked, m_ui->navLastKey, &QAction::trigger);
    const auto button = [this](QAbstractButton *b, void (TfrmAircraft::*run)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, run] { core::helpers::reportErrors([this, run] { (this->*run)(); }); });
    };
    // Edit and Post share EditOrPost, which picks the action from the aircraft's edit state.
    button(m_ui->navEdit, &TfrmAircraft::EditOrPost);
    button(m_ui->navPost, &TfrmAircraft::EditOrPost);
    button(m_ui->navCancel, &TfrmAircraft::CancelEdit);
    button(m_ui->navRefresh, &TfrmAircraft::RefreshLists);
    button(m_ui->navWho, &TfrmAircraft::ShowWho);
    button(m_ui->btnRecalc, &TfrmAircraft::RecalculateTotals);
    connect(m_ui->btnAddHistory, &QPushButton::clicked, this, [this] {
        core::helpers::reportErrors([this] {
            AddHistoryComment(m_ui->historyComment->text());
            m_ui->historyComment->clear();
        });
    });
    // Changing the tab posts pending edits, then re-enables the controls, because panel menus
    // follow the current tab.
    connect(m_ui->tabs, &QTabWidget::currentChanged, this, [this] {
        core::helpers::reportErrors([this] {
            PostPendingEdits();
            EnableControls();
        });
    });

    for (dbmanage::Dataset *ds : {&aircraft, &log}) {
        connect(ds, &dbmanage::Dataset::stateChanged, this, &TfrmAircraft::followAircraft);
        connect(ds, &dbmanage::Dataset::scrolled, this, &TfrmAircraft::followAircraft);
        connect(ds, &dbmanage::Dataset::recordsChanged, this, &TfrmAircraft::followAircraft);
    }
    // Edits to the aircraft also rerun followAircraft, so a changed No_Engines shows or hides
    // engine tabs at once.
    connect(&aircraft, &dbmanage::Dataset::dataChanged, this, [this](dbmanage::Field *) { followAircraft(); });
    m_ui->tabs->setCurrentWidget(m_ui->tabLog);
    followAircraft();
}

TfrmAircraft::~TfrmAircraft() = default;

void TfrmAircraft::bindFields()
{
    dbmanage::Dataset &aircraft = m_dm.component(component::tblAircraft);
    // Status stores 0, 1 or 2 in the field rather than the shown text.
    m_ui->Status->addItem(tr("Airworthy"), 0);
    m_ui->Status->addItem(tr("MEL"), 1);
    m_ui->Status->addItem(tr("Grounded"), 2);
    m_ui->Status->setStoresItemData(true);
    // The first VC_Type item is empty with an empty code, so the field can be left unset.
    m_ui->VC_Type->addItem(QString(), QString());
    for (const auto &[text, code] :
         {std::pair{u"VOT"_s, u"VOT"_s}, std::pair{u"Dual VOR"_s, u"2VR"_s}, std::pair{u"Desig. Pt. Gnd."_s, u"VPG"_s},
          std::pair{u"Desig. Pt. Air"_s, u"VPA"_s}, std::pair{u"Self-Select Air"_s, u"SSA"_s}})
        m_ui->VC_Type->addItem(text, code);
    m_ui->VC_Type->setStoresItemData(true);
    m_ui->Acft_Type->setLookup(&m_ops.types(), u"Acft_Type"_s, {u"Acft_Type"_s, u"Manufacturer"_s, u"Model"_s});
    m_ui->Category->setLookup(&m_ops.categories(), u"Category"_s, {u"Category"_s, u"Description"_s});
    m_ui->Class->setLookup(&m_ops.classes(), u"Class"_s, {u"Class"_s, u"Description"_s});

    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        // Totals and installation data are drawn read-only in the form: never typed here.
        const auto *line = qobject_cast<const QLineEdit *>(link->widget());
        const auto *memo = qobject_cast<const QPlainTextEdit *>(link->widget());
        // The read-only flag set in the form design decides whether the link accepts typing.
        const bool designedReadOnly = (line && line->isReadOnly()) || (memo && memo->isReadOnly());
        const QString field = link->widget()->property("dataField").toString();
        // Links without a dataField stay unbound but still get the read-only flag and the
        // refused-write message.
        if (!field.isEmpty())
            link->bind(&aircraft, field);
        link->setReadOnly(designedReadOnly);
        connect(link, &core::dataui::FieldLink::writeRefused, this,
                [](const QString &message) { core::helpers::error(message); });
        // Steps only on what may be typed, and only while the aircraft is being edited (the
        // links do not put a browsing record into edit).
        const bool stepping = !link->isReadOnly()
                              && (qobject_cast<core::dataui::FieldNumberEdit *>(link->widget())
                                  || qobject_cast<core::dataui::FieldDateEdit *>(link->widget()));
        // Only editable number and date fields get step keys.
        if (stepping)
            core::datamodule_ui::RecordControls::attachStepKeys(link, m_dm);
    }
    // The history is written by the rules; a correction is typed only after a double-click.
    core::dataui::FieldLink *history = m_ui->History->link();
    core::datamodule_ui::RecordControls::attachReadOnlyUnlocking(history);
    // When focus leaves the History field while the aircraft is in edit, the record is posted
    // through the sticky-post path.
    connect(history, &core::dataui::FieldLink::left, this, [this] {
        core::helpers::reportErrors([this] {
            dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
            if (a.isEditing())
                m_dm.PostStickyRecord(a);
        });
    });
}

bool TfrmAircraft::may(int permission) const
{
    // Quiet: enabling controls checks permissions without telling the user anything.
    return m_session.HasPermission(permission, core::Tell::Quiet);
}

QAction *TfrmAircraft::action(AircraftCommand command) const
{
    // A switch without a default: a command added to the enum without its action does not build.
    const Ui::TfrmAircraft &ui = *m_ui;
    switch (command) {
    case AircraftCommand::NewAircraft: return ui.acNew;
    case AircraftCommand::FindAircraft: return ui.acFind;
    case AircraftCommand::ArchiveAircraft: return ui.acArchive;
    case AircraftCommand::ExportAircraft: return ui.acExport;
    case AircraftCommand::DeleteAircraft: return ui.acDelete;
    case AircraftCommand::RestoreAircraft: return ui.acRestore;
    case AircraftCommand::NewLogEntry: return ui.alNew;
    case AircraftCommand::EditLogEntry: return ui.alEdit;
    case AircraftCommand::VoidLogEntry: return ui.alVoid;
    case AircraftCommand::RecalculateTotals: return ui.alRecalc;
    case AircraftCommand::TotalsToDate: return ui.alToDate;
    case AircraftCommand::DeleteLogEntry: return ui.alDelete;
    case AircraftCommand::Options: return ui.cfOptions;
    case AircraftCommand::AircraftTypes: return ui.cfTypes;
    case AircraftCommand::AircraftCategories: return ui.cfCategories;
    case AircraftCommand::AircraftClasses: return ui.cfClasses;
    case AircraftCommand::AtaCodes: return ui.cfAta;
    case AircraftCommand::ActionCodes: return ui.cfActions;
    case AircraftCommand::FaultCodes: return ui.cfFaults;
    }
    // Reached only with a value outside the enum's named commands.
    throw std::invalid_argument("TfrmAircraft::action: not a command of the window");
}

QWidget *TfrmAircraft::control(const QString &name) const
{
    return findChild<QWidget *>(name);
}

void TfrmAircraft::addPanel(const QString &caption, QWidget *panel, QMenu *menu)
{
    m_ui->tabs->addTab(panel, caption);
    // A panel's menu is placed just before the Reports menu.
    if (menu)
        menuBar()->insertMenu(m_ui->mnuReports->menuAction(), menu);
    // Kept so that EnableControls enables a panel's menu only while its tab is current.
    m_panels.append({panel, menu});
    EnableControls();
}

void TfrmAircraft::setPanelCaption(QWidget *panel, const QString &caption)
{
    const int index = m_ui->tabs->indexOf(panel);
    // A panel that is not one of the tabs is ignored.
    if (index >= 0)
        m_ui->tabs->setTabText(index, caption);
}

void TfrmAircraft::addDialogCloser(std::function<bool()> closer)
{
    // closeEvent asks the closers in the order they were added.
    m_dialogClosers.append(std::move(closer));
}

QWidget *TfrmAircraft::panel(const QString &caption) const
{
    // Returns the first tab whose caption matches exactly, or nullptr when none does.
    for (int i = 0; i < m_ui->tabs->count(); ++i)
        if (m_ui->tabs->tabText(i) == caption)
            return m_ui->tabs->widget(i);
    return nullptr;
}

void TfrmAircraft::followAircraft()
{
    // Posting the aircraft reads its log again from the top: show the latest entry again.
    const bool editing = m_dm.component(component::tblAircraft).isEditing();
    // Any change from editing to not editing counts, a cancel included.
    const bool posted = m_aircraftWasEditing && !editing;
    m_aircraftWasEditing = editing;
    // Queued so that the move to the last entry runs after the post has finished with the log.
    if (posted) {
        // After the post has finished with the log, not in the middle of it.
        QMetaObject::invokeMethod(
            this,
            [this] {
            core::helpers::reportErrors([this] {
                dbmanage::Dataset &log = m_dm.component(component::tblAcftLog);
                // Moves only when the log is open, not in edit and has rows.
                if (log.isActive() && !log.isEditing() && !log.isEmpty())
                    log.last();
            });
            },
            Qt::QueuedConnection);
    }
    colourVorDue();
    showEngines();
    EnableControls();
}

void TfrmAircraft::colourVorDue()
{
    const dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    bool due = false;
    // Due from the due date onward when the aircraft has both VC_Date and VC_Due. With VC_Due on
    // the 10th, it is due on the 10th itself.
    if (!m_ops.rules().GetAircraftIsEmpty() && !a[field::VC_Date].isNull() && !a[u"VC_Due"_s].isNull())
        due = m_dm.localNow().date() >= a[u"VC_Due"_s].asDateTime().date();
    // The date text shows whenever VC_Due is set, even without VC_Date. It is empty when there is
    // no aircraft.
    const QString text = m_ops.rules().GetAircraftIsEmpty() || a[u"VC_Due"_s].isNull()
                             ? QString()
                             : core::options::dateAsText(m_options.formats(), a[u"VC_Due"_s].asDateTime().date());
    m_ui->VC_Due->setText(text);
    // Calculated, never typed: the read-only colour unless it is due.
    const QString sheet = due ? u"background-color: red; color: white;"_s
                              : u"background-color: %1;"_s.arg(
                                  core::dataui::shadeColour(core::dataui::FieldShade::ReadOnly, m_ui->VC_Due).name());
    // The style is set only on a change, since this runs on every dataset signal.
    if (m_ui->VC_Due->styleSheet() != sheet)
        m_ui->VC_Due->setStyleSheet(sheet);
}

void TfrmAircraft::showEngines()
{
    const dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    // No aircraft or no engine count gives 1. Other counts are clamped to 1..4, so 0 shows 1
    // engine and 6 shows 4.
    const qint64 engines = m_ops.rules().GetAircraftIsEmpty() || a[field::No_Engines].isNull()
                               ? 1
                               : std::clamp<qint64>(a[field::No_Engines].asInteger(), 1, 4);
    // Engine 1 is always shown. Only engines 2 to 4 are toggled.
    for (int k = 2; k <= 4; ++k) {
        const bool shown = k <= engines;
        m_ui->systemTabs->setTabVisible(m_ui->systemTabs->indexOf(findChild<QWidget *>(u"tabE%1"_s.arg(k))), shown);
        for (const QString &name : {u"lblTotE%1"_s.arg(k), u"E%1_Hrs"_s.arg(k), u"E%1_Cycles"_s.arg(k)})
            if (auto *w = findChild<QWidget *>(name))
                w->setVisible(shown);
    }
}

void TfrmAircraft::EnableControls()
{
    const dbmanage::Dataset &aircraft = m_dm.component(component::tblAircraft);
    const dbmanage::Dataset &log = m_dm.component(component::tblAcftLog);
    // active: the aircraft dataset is open. has: an aircraft record exists. idle: one exists and
    // is not in edit. entry: idle, a log entry exists, and the log is not in edit.
    const bool active = aircraft.isActive();
    const bool has = !m_ops.rules().GetAircraftIsEmpty();
    const bool editing = aircraft.isEditing();
    const bool idle = has && !editing;
    const bool entry = idle && m_ops.HasLogEntry() && !log.isEditing();

    // New needs only an open dataset, not a current aircraft, so the first aircraft can be added
    // to an empty table.
    m_ui->acNew->setEnabled(active && !editing && may(Permission::ACIns));
    m_ui->acFind->setEnabled(idle);
    m_ui->acDelete->setEnabled(idle && may(Permission::ACDel));
    m_ui->acArchive->setEnabled(idle && may(Permission::ACDel));
    // Export also needs the export hook to be set.
    m_ui->acExport->setEnabled(idle && may(Permission::ACDel) && exportAircraft);
    // Restore does not need a current aircraft, only an open dataset that is not in edit.
    m_ui->acRestore->setEnabled(active && !editing && may(Permission::ACDel));

    m_ui->mnuLog->menuAction()->setEnabled(idle);
    m_ui->alNew->setEnabled(idle && may(Permission::ALIns));
    m_ui->alEdit->setEnabled(entry);
    m_ui->alVoid->setEnabled(entry && may(Permission::ALDel));
    m_ui->alDelete->setEnabled(entry && may(Permission::ALDel));
    m_ui->alRecalc->setEnabled(idle && may(Permission::ACMod));
    m_ui->alToDate->setEnabled(entry);
    m_ui->btnRecalc->setEnabled(idle && may(Permission::ACMod));

    // Reports come with the report templates of the aircraft group.
    m_ui->mnuReports->menuAction()->setEnabled(idle && may(Permission::AROpn) && !m_ui->mnuReports->isEmpty());
    m_ui->cfOptions->setEnabled(bool(showOptions));
    // The lists are edited between records, never while the aircraft is being edited.
    for (QAction *a :
         {m_ui->cfTypes, m_ui->cfCategories, m_ui->cfClasses, m_ui->cfAta, m_ui->cfActions, m_ui->cfFaults})
        a->setEnabled(active && !editing);
    // A system change is recorded by a work card.
    for (QWidget *b : {m_ui->btnChangeE1, m_ui->btnChangeE2, m_ui->btnChangeE3, m_ui->btnChangeE4, m_ui->btnChangeAPU,
                       m_ui->btnChangeAC})
        b->setEnabled(false);

    // Navigation needs an aircraft, and works in edit as well.
    for (QWidget *b : {m_ui->navFirst, m_ui->navPrior, m_ui->navNext, m_ui->navLast})
        b->setEnabled(has);
    for (QAction *a : {m_ui->navFirstKey, m_ui->navPriorKey, m_ui->navNextKey, m_ui->navLastKey})
        a->setEnabled(has);
    m_ui->navEdit->setEnabled(idle && may(Permission::ACMod));
    m_ui->navPost->setEnabled(editing);
    m_ui->navCancel->setEnabled(editing);
    m_ui->navRefresh->setEnabled(idle);
    m_ui->navWho->setEnabled(has);
    // The edit/post key posts during edit, or starts an edit when idle with ACMod, as EditOrPost
    // does.
    m_ui->editPostKey->setEnabled(editing || (idle && may(Permission::ACMod)));
    m_ui->btnAddHistory->setEnabled(has && may(Permission::ACMod));
    m_ui->historyComment->setEnabled(has && may(Permission::ACMod));
    // The look-up lists are chosen from only while the record is being edited.
    for (QWidget *list : {static_cast<QWidget *>(m_ui->Category), static_cast<QWidget *>(m_ui->Class),
                          static_cast<QWidget *>(m_ui->Acft_Type)})
        list->setEnabled(editing);

    // Tells listeners whether aircraft commands apply: there is an aircraft and it is not in edit.
    emit aircraftCommandsEnabled(idle);
    const QWidget *current = m_ui->tabs->currentWidget();
    // A panel's menu is on only while idle and while its panel is the current tab.
    for (const auto &[panel, menu] : std::as_const(m_panels))
        if (menu)
            menu->menuAction()->setEnabled(idle && panel == current);
}

// --- the aircraft -------------------------------------------------------------------------------

template <typename Dialog>
int TfrmAircraft::runDialog(Dialog &dialog)
{
    // m_openDialog names the dialog for the length of exec. The guard clears it on return or on an
    // exception, and closeEvent relies on that.
    m_openDialog = &dialog;
    const auto forget = qScopeGuard([this] { m_openDialog = nullptr; });
    return dialog.exec();
}

void TfrmAircraft::NewAircraft()
{
    // Tell::User: a refusal is shown to the user.
    if (!m_session.HasPermission(Permission::ACIns, core::Tell::User))
        return;
    PostPendingEdits();
    // The wizard writes the aircraft itself, so its result is not used here.
    TdlgNewAircraft wizard(m_ops, this);
    runDialog(wizard);
}

void TfrmAircraft::FindAircraft()
{
    if (m_ops.rules().GetAircraftIsEmpty())
        return;
    const auto typed = core::helpers::prompter().inputLine(tr("Find Aircraft"),
                                                           tr("Tail number or aircraft # (its beginning is enough):"));
    if (!typed || typed->trimmed().isEmpty())
        return;
    PostPendingEdits();
    dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    const QString text = typed->trimmed();
    const dbmanage::LocateOptions partial{true, true};
    // The tail number is tried first. Acft_SN is tried only when no tail number matches.
    if (a.locate({u"Acft_ID"_s}, {text}, partial) || a.locate({u"Acft_SN"_s}, {text}, partial))
        return;
    core::helpers::inform(tr("No aircraft has a tail number or aircraft # beginning with \"%1\".").arg(text));
}

void TfrmAircraft::DeleteAircraft()
{
    if (m_ops.rules().GetAircraftIsEmpty() || !m_session.HasPermission(Permission::ACDel, core::Tell::User))
        return;
    const dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    const QString what = u"aircraft # "_s + a[field::Acft_SN].asString().trimmed();
    // The typed confirmation is asked only when the verifyDeletes option is set.
    const auto typing
        = m_dm.editing().verifyDeletes ? core::helpers::TypedYes::Asked : core::helpers::TypedYes::Skipped;
    if (!core::helpers::confirmErase(what, core::helpers::EraseScope::WithDetails, typing))
        return;
    // Edits are posted only after the user confirms, and before the delete.
    PostPendingEdits();
    m_ops.DeleteAircraft();
}

void TfrmAircraft::EditOrPost()
{
    dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    // In edit, the widgets' values are committed, then the aircraft is posted through the sticky
    // path.
    if (a.isEditing()) {
        core::dataui::FieldLink::commitAll(this);
        m_dm.PostStickyRecord(a);
        return;
    }
    if (m_ops.rules().GetAircraftIsEmpty()) {
        core::helpers::warn(tr("Please add an aircraft record."));
        return;
    }
    if (!m_session.HasPermission(Permission::ACMod, core::Tell::User))
        return;
    // The sticky mark is set only when the edit actually started.
    if (m_dm.TryEdit(&a, 2, core::Tell::User))
        m_dm.MarkStickyEdit(a);
}

void TfrmAircraft::CancelEdit()
{
    dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    // Does nothing when not editing or when the user keeps the changes.
    if (!a.isEditing() || !core::helpers::cancelChanges())
        return;
    // The sticky mark is cleared before the cancel leaves edit.
    m_dm.ClearStickyEdit(a);
    a.cancel();
}

void TfrmAircraft::RefreshLists()
{
    // The detail datasets that are missing, closed or in edit are skipped.
    for (const QString &name : {component::tblSquawk, component::tblDMI, component::tblCarryOver, component::tblAcftLog,
                                component::tblAcftMaint, component::tblAcftComp, component::tblWorkCard}) {
        dbmanage::Dataset *ds = m_dm.dataset(name);
        if (ds && ds->isActive() && !ds->isEditing())
            ds->refresh();
    }
}

void TfrmAircraft::ShowWho()
{
    if (m_ops.rules().GetAircraftIsEmpty())
        return;
    core::helpers::inform(core::options::lastModifiedText(m_dm.component(component::tblAircraft)));
}

void TfrmAircraft::AddHistoryComment(const QString &comment)
{
    if (comment.trimmed().isEmpty() || m_ops.rules().GetAircraftIsEmpty()
        || !m_session.HasPermission(Permission::ACMod, core::Tell::User))
        return;
    dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    // A comment added while browsing first puts the aircraft into edit. If that fails, nothing is
    // written.
    const bool wasEditing = a.isEditing();
    if (!wasEditing && !m_dm.TryEdit(&a, 2, core::Tell::User))
        return;
    core::dataui::FieldLink::commitAll(this);
    const QString line = core::options::commentStamp(m_options.formats(), m_dm.userName, m_dm.localNow()) + u" -- "_s
                         + comment.trimmed();
    const QString history = a[field::History].asString();
    // The newest line goes first, above the earlier history.
    a[field::History].setValue(history.isEmpty() ? line : line + u'\n' + history);
    // A comment added while browsing is saved at once; in edit it goes with the record.
    if (!wasEditing)
        a.post();
}

void TfrmAircraft::ArchiveAircraft()
{
    if (m_ops.rules().GetAircraftIsEmpty() || !m_session.HasPermission(Permission::ACDel, core::Tell::User))
        return;
    // The aircraft number is read before any prompt and used for both the check and the archive.
    const QString acftNo = m_dm.component(component::tblAircraft)[field::Acft_No].asString();
    AircraftArchive archive(m_dm);
    // Refuses while the aircraft has open flights.
    if (!archive.NoOpenFlights(acftNo)) {
        core::helpers::error(AircraftArchive::openFlightsMessage);
        return;
    }
    if (!core::helpers::ask(tr("The %1 will be removed from the database and placed in the Archive database. Archived "
                               "records cannot be viewed or modified, but can be Restored at a later date.")
                                .arg(tr("displayed Aircraft"))))
        return;
    // With verifyDeletes set, a typed confirmation is also required.
    if (m_dm.editing().verifyDeletes && !core::helpers::confirmTyped(tr("Archive Aircraft"), QString()))
        return;
    PostPendingEdits();
    archive.ArchiveAircraft(acftNo);
}

void TfrmAircraft::RestoreAircraft()
{
    if (!m_session.HasPermission(Permission::ACDel, core::Tell::User))
        return;
    const QList<std::pair<QString, QString>> archived = m_ops.ArchivedAircraft();
    if (archived.isEmpty()) {
        core::helpers::inform(tr("There are no archived aircraft."));
        return;
    }
    QStringList descriptions;
    for (const auto &[key, description] : archived)
        descriptions << description;
    bool chosen = false;
    // Only listed items can be picked. chosen stays false when the user cancels.
    const QString picked = QInputDialog::getItem(this, tr("Restore Archived Aircraft"), tr("Archived aircraft:"),
                                                 descriptions, 0, false, &chosen);
    if (!chosen || !core::helpers::ask(tr("Ready to restore selected Aircraft. Proceed?")))
        return;
    PostPendingEdits();
    // The key is found by the picked description's first match, so two identical descriptions both
    // restore the first one's key.
    AircraftArchive(m_dm).RestoreAircraft(archived.at(descriptions.indexOf(picked)).first);
}

void TfrmAircraft::EditLookupList(int kind)
{
    PostPendingEdits();
    itemwindows::TdlgListEditor editor(m_dm, TItemType(kind), this);
    editor.FAllowEdit = true;
    editor.setPermissionCheck([this](int code) { return m_session.HasPermission(code, core::Tell::User); });
    runDialog(editor);
    // Called after the editor closes, whether or not anything changed.
    m_ops.RefreshLists();
}

// --- the log ------------------------------------------------------------------------------------

void TfrmAircraft::NewLogEntry()
{
    if (m_ops.rules().GetAircraftIsEmpty() || !m_session.HasPermission(Permission::ALIns, core::Tell::User))
        return;
    PostPendingEdits();
    // The log tab is shown so the new entry is seen in its grid.
    m_ui->tabs->setCurrentWidget(m_ui->tabLog);
    // The dialog opens only when a new shop entry was created.
    if (!m_ops.NewShopEntry())
        return;
    TdlgAcftLog dialog(m_dm, m_options, m_ops, m_session, this);
    runDialog(dialog);
}

void TfrmAircraft::EditLogEntry()
{
    if (!m_ops.HasLogEntry())
        return;
    TdlgAcftLog dialog(m_dm, m_options, m_ops, m_session, this);
    runDialog(dialog);
}

void TfrmAircraft::VoidRestoreLogEntry()
{
    if (!m_ops.HasLogEntry())
        return;
    // Flight entries are refused with a message before the permission check.
    if (!m_ops.LogEntryIsShop()) {
        core::helpers::error(AircraftOps::shopOnlyVoidMessage);
        return;
    }
    if (!m_session.HasPermission(Permission::ALDel, core::Tell::User))
        return;
    // The verb from AircraftOps names the action in the prompt's title and text.
    const QString verb = m_ops.VoidActionOfLogEntry();
    const auto reason = core::helpers::explanationPrompt(tr("%1 Selected Log Entry").arg(verb),
                                                         tr("Enter reason you want to %1 this entry...").arg(verb));
    // A cancelled prompt voids or restores nothing.
    if (!reason)
        return;
    m_ops.VoidRestoreLogEntry(*reason);
}

void TfrmAircraft::RecalculateTotals()
{
    if (m_ops.rules().GetAircraftIsEmpty() || !m_session.HasPermission(Permission::ACMod, core::Tell::User))
        return;
    PostPendingEdits();
    core::helpers::WorkingWindow::show(tr("Updating Aircraft Totals"), u" "_s);
    const auto closeWorking = qScopeGuard([] { core::helpers::WorkingWindow::close(); });
    // The rules' status text is forwarded to the working window only during the recalculation. The
    // guards run in reverse order, so the status is disconnected first and the window closed
    // after.
    const auto status = connect(&m_ops.rules(), &AircraftRules::workingStatus, this,
                                [](const QString &text) { core::helpers::WorkingWindow::setStatus(text); });
    const auto disconnectStatus = qScopeGuard([status] { QObject::disconnect(status); });
    m_ops.RecalculateTotals();
}

void TfrmAircraft::TotalsToDate()
{
    if (!m_ops.HasLogEntry())
        return;
    const dbmanage::Dataset &log = m_dm.component(component::tblAcftLog);
    // The date offered is the selected entry's Date, or today when it has none.
    const QDate entryDate = log[field::Date].isNull() ? m_dm.localNow().date() : log[field::Date].asDate();
    const auto date
        = core::helpers::DateDialog::getDate(tr("Totals to date"), tr("Enter a date..."), entryDate, false, this);
    if (!date)
        return;
    const dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    std::optional<AircraftTotals> totals;
    {
        // The block closes the working window before the results dialog is shown.
        core::helpers::WorkingWindow::show(tr("Calculating AF/Engine Log Totals"));
        const auto closeWorking = qScopeGuard([] { core::helpers::WorkingWindow::close(); });
        totals = m_ops.rules().AircraftTimeToDate(a[field::Acft_No].asString(), *date);
    }
    // Without totals, nothing is shown.
    if (!totals)
        return;
    // No_Engines is passed as it stands. The dialog shows at least one engine row.
    TdlgAcftTimeToDate dialog(a[field::Acft_ID].asString(), core::options::dateAsText(m_options.formats(), *date),
                              int(a[field::No_Engines].asInteger()), *totals, this);
    runDialog(dialog);
}

void TfrmAircraft::DeleteLogEntry()
{
    if (!m_ops.HasLogEntry())
        return;
    if (!m_ops.LogEntryIsShop()) {
        core::helpers::error(AircraftOps::shopOnlyDeleteMessage);
        return;
    }
    if (!m_session.HasPermission(Permission::ALDel, core::Tell::User))
        return;
    // The typed confirmation is asked only when verifyDeletes is set.
    const auto typing
        = m_dm.editing().verifyDeletes ? core::helpers::TypedYes::Asked : core::helpers::TypedYes::Skipped;
    if (!core::helpers::confirmErase(tr("the selected Airframe/Engine log entry"),
                                     core::helpers::EraseScope::RecordOnly, typing))
        return;
    m_ops.DeleteLogEntry();
}

// --- life of the window -------------------------------------------------------------------------

void TfrmAircraft::PostPendingEdits()
{
    // Widget values are committed first, then every open dataset in edit is posted, with the
    // aircraft last.
    core::dataui::FieldLink::commitAll(this);
    for (const QString &name : {component::tblSquawk, component::tblDMI, component::tblCarryOver, component::tblAcftLog,
                                component::tblAcftMaint, component::tblAircraft}) {
        dbmanage::Dataset *ds = m_dm.dataset(name);
        if (ds && ds->isActive() && ds->isEditing())
            m_dm.PostStickyRecordBeforeClose(*ds);
    }
}

void TfrmAircraft::loadSettings()
{
    const ini::IniFile ini(m_dm.workstation().path());
    // Without a workstation INI path, every setting takes its default.
    const bool known = !ini.path().isEmpty();
    const auto read
        = [&](const QString &key, int fallback) { return known ? ini.readInteger(section, key, fallback) : fallback; };
    // The default size is the size hint. Saved or default sizes never go below the minimum, so a
    // saved 600x300 opens at least 820x380.
    const QSize fitting = sizeHint().expandedTo(minimumSize());
    resize(QSize(read(u"Width"_s, fitting.width()), read(u"Height"_s, fitting.height())).expandedTo(minimumSize()));
    // The default position is 10,10.
    move(read(u"Left"_s, 10), read(u"Top"_s, 10));
    if (const QScreen *screen = this->screen()) {
        // The window may grow to the available screen area plus 10 pixels each way.
        const QSize most = screen->availableSize() + QSize(10, 10);
        setMaximumSize(most);
    }
    core::helpers::keepOnScreen(this);
    // The saved tab index defaults to the log tab. An index out of range is ignored.
    const int page = read(u"Page"_s, m_ui->tabs->indexOf(m_ui->tabLog));
    if (page >= 0 && page < m_ui->tabs->count())
        m_ui->tabs->setCurrentIndex(page);
    const QString record = known ? ini.readString(section, u"Record"_s) : QString();
    dbmanage::Dataset &a = m_dm.component(component::tblAircraft);
    // Moves to the saved aircraft only when it differs from the current one and the aircraft is
    // not in edit.
    if (!record.isEmpty() && a.isActive() && !a.isEditing() && a[field::Acft_No].asString() != record) {
        core::helpers::WorkingWindow::show(tr("Locating data..."));
        const auto closeWorking = qScopeGuard([] { core::helpers::WorkingWindow::close(); });
        a.locate({u"Acft_No"_s}, {record});
    }
}

void TfrmAircraft::saveSettings()
{
    const QString path = m_dm.workstation().path();
    // Without a workstation path, nothing is saved.
    if (path.isEmpty())
        return;
    try {
        ini::IniFile ini(path);
        core::helpers::saveWindowPlacement(ini, section, this);
        ini.writeInteger(section, u"Page"_s, m_ui->tabs->currentIndex());
        // Record is written only when an aircraft is shown. Otherwise the stored value stays as it
        // was.
        if (!m_ops.rules().GetAircraftIsEmpty())
            ini.writeString(section, u"Record"_s, m_dm.component(component::tblAircraft)[field::Acft_No].asString());
    } catch (const ini::IniFileError &e) {
        // INI errors are reported to the user rather than thrown out of hideEvent.
        core::helpers::error(e.message());
    }
}

void TfrmAircraft::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    core::helpers::reportErrors([this] {
        // The lists open again after a new log-in closed them.
        m_ops.types();
        m_ops.categories();
        m_ops.classes();
        loadSettings();
        // The log opens on its latest entry.
        dbmanage::Dataset &log = m_dm.component(component::tblAcftLog);
        // Only an open log that is not in edit and has rows is moved.
        if (log.isActive() && !log.isEditing() && !log.isEmpty())
            log.last();
        followAircraft();
    });
}

void TfrmAircraft::hideEvent(QHideEvent *event)
{
    // Edits are posted and settings saved before the base hide runs.
    core::helpers::reportErrors([this] {
        PostPendingEdits();
        saveSettings();
    });
    QMainWindow::hideEvent(event);
}

void TfrmAircraft::closeEvent(QCloseEvent *event)
{
    // An idle logout closes one level at a time: the open dialog first, the window next time.
    if (m_openDialog) {
        // The dialog is closed and this close is ignored. A later close then reaches the window.
        m_openDialog->close();
        event->ignore();
        return;
    }
    for (const auto &closer : std::as_const(m_dialogClosers)) {
        // The first closer that reports it closed something stops this close, one level at a time.
        if (closer && closer()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

}  // namespace twq::aircraft::window
