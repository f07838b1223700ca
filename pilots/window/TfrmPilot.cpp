/*
 * Builds and runs the pilot record window: a form bound to the current row of the pilots table,
 * with pages for check rides, ratings, the logbook, shifts and days off, each shown through a
 * PilotGridModel over its own table. Pilot and detail commands go through the data module's sticky
 * edit calls and the PilotRules object, while time-sheet and schedule work is handed to
 * PilotPageOperations callbacks that may be unset. EnableControls recomputes every enabled flag
 * and colour from the tables' state and is connected to their signals only while the window is
 * shown. PostPendingEdits runs before most commands and page changes, so no table is left in edit
 * when another record is touched.
 */
#include "pilots/window/TfrmPilot.h"

#include "core/catalogue/Components.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/window/PilotGridModel.h"
#include "pilots/window/TdlgPltLeg.h"

#include "base/ini/IniFile.h"
#include "core/archivechooser/TdlgGetRecordToRestore.h"
#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldAccess.h"
#include "core/dataui/FieldComboBox.h"
#include "core/dataui/FieldLink.h"
#include "core/dataui/GridCursorLink.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/ScreenFit.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "pilots/DueDates.h"
#include "pilots/LogbookExport.h"
#include "pilots/PilotRules.h"
#include "pilots/PilotWarnings.h"

#include "ui_TfrmPilot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::pilots::window {

namespace {

namespace Perm = core::login::Permission;
using Column = PilotGridModel::Column;

// Section of the workstation settings file holding this window's size, placement, page, saved
// pilot and export folder.
const QString kSection = u"frmPilot"_s;

// Each column list is built on the first call and kept for the rest of the program; each entry
// pairs a field name with its header title.
const QList<Column> &checkRideColumns()
{
    static const QList<Column> c = {
        {u"Description"_s, u"Description"_s}, {u"Valid_Count"_s, u"Valid for..."_s}, {u"Valid_DM"_s, u"Days/Months"_s},
        {u"Base_Month"_s, u"Base Month"_s},   {u"Check_Date"_s, u"Last Check"_s},    {u"Check_Due"_s, u"Next Due"_s},
    };
    return c;
}

const QList<Column> &ratingColumns()
{
    // Titles containing a line break are drawn on two header lines, keeping these many columns
    // narrow.
    static const QList<Column> c = {
        {u"Category"_s, u"Cat"_s},
        {u"Class"_s, u"Class"_s},
        {u"Type"_s, u"Type"_s},
        {u"Issue_Date"_s, u"Issued"_s},
        {u"Valid_Count"_s, u"Valid For\n(Months)"_s},
        {u"142_Training"_s, u"Part\n142"_s},
        {u"Base_Month_B"_s, u"293 Checkride\nBase"_s},
        {u"Check_Date_B"_s, u"293 Checkride\nLast"_s},
        {u"Due_Date_B"_s, u"293 Checkride\nDue"_s},
        {u"Base_Month_A1"_s, u"293 Test (1)\nBase"_s},
        {u"Check_Date_A1"_s, u"293 Test (1)\nLast"_s},
        {u"Due_Date_A1"_s, u"293 Test (1)\nDue"_s},
        {u"Base_Month_A23"_s, u"293 Test (2-3)\nBase"_s},
        {u"Check_Date_A23"_s, u"293 Test (2-3)\nLast"_s},
        {u"Due_Date_A23"_s, u"293 Test (2-3)\nDue"_s},
        {u"Base_Month_A48"_s, u"293 Test (4-8)\nBase"_s},
        {u"Check_Date_A48"_s, u"293 Test (4-8)\nLast"_s},
        {u"Due_Date_A48"_s, u"293 Test (4-8)\nDue"_s},
        {u"Check_Due"_s, u"Next 293\nCheck Due"_s},
    };
    return c;
}

// The "Recent" tab: what was flown, with its airports, times and zulu figures.
const QList<Column> &recentColumns()
{
    // Block_Time, Flit_Time and the hours columns also appear in initialColumns under the same
    // titles, so switching tabs keeps them recognisable.
    static const QList<Column> c = {
        {u"Dep_Date"_s, u"Date"_s},
        {u"Flight_No"_s, u"Flight #"_s},
        {u"AC_ID"_s, u"Tail #"_s},
        {u"Seat"_s, u"Seat"_s},
        {u"From"_s, u"From"_s},
        {u"To"_s, u"To"_s},
        {u"Zone"_s, u"Zone"_s},
        {u"Time_Out"_s, u"Out"_s},
        {u"Time_Off"_s, u"Off"_s},
        {u"Time_On"_s, u"On"_s},
        {u"Time_In"_s, u"In"_s},
        {u"Block_Time"_s, u"Block"_s},
        {u"Flit_Time"_s, u"Flight"_s},
        {u"Day_Hrs"_s, u"Day"_s},
        {u"Nit_Hrs"_s, u"Night"_s},
        {u"Day_TO"_s, u"Day\nT/O"_s},
        {u"Day_Ldg"_s, u"Day\nLdg"_s},
        {u"Nit_TO"_s, u"Night\nT/O"_s},
        {u"Nit_Ldg"_s, u"Night\nLdg"_s},
        {u"IFR_Hrs"_s, u"IFR"_s},
        {u"Apch"_s, u"Apch"_s},
        {u"Hold"_s, u"Hold"_s},
        {u"GCDist"_s, u"Distance"_s},
        {u"Delay"_s, u"Delay"_s},
        {u"Out_TS"_s, u"Out (Zulu)"_s},
        {u"In_TS"_s, u"In (Zulu)"_s},
        {u"Dep_Sunrise"_s, u"Dep\nSunrise"_s},
        {u"Dep_Sunset"_s, u"Dep\nSunset"_s},
        {u"Arr_Sunrise"_s, u"Arr\nSunrise"_s},
        {u"Arr_Sunset"_s, u"Arr\nSunset"_s},
    };
    return c;
}

// The "Initialization" tab: carried-forward totals by aircraft type.
const QList<Column> &initialColumns()
{
    static const QList<Column> c = {
        {u"Dep_Date"_s, u"Date"_s},      {u"AC_Type"_s, u"Aircraft Type"_s},
        {u"Seat"_s, u"Seat"_s},          {u"Block_Time"_s, u"Block"_s},
        {u"Flit_Time"_s, u"Flight"_s},   {u"Day_Hrs"_s, u"Day"_s},
        {u"Nit_Hrs"_s, u"Night"_s},      {u"Day_TO"_s, u"Day\nT/O"_s},
        {u"Day_Ldg"_s, u"Day\nLdg"_s},   {u"Nit_TO"_s, u"Night\nT/O"_s},
        {u"Nit_Ldg"_s, u"Night\nLdg"_s}, {u"IFR_Hrs"_s, u"IFR"_s},
        {u"Apch"_s, u"Apch"_s},          {u"Hold"_s, u"Hold"_s},
    };
    return c;
}

const QList<Column> &shiftColumns()
{
    static const QList<Column> c = {
        {u"On_Time"_s, u"On Time"_s},          {u"On_Date"_s, u"On Date"_s}, {u"Off_Time"_s, u"Off Time"_s},
        {u"Off_Date"_s, u"Off Date"_s},        {u"Zone"_s, u"Zone"_s},       {u"Type_Of_Duty"_s, u"Duty"_s},
        {u"Flight_No"_s, u"Flight #"_s},       {u"Notes"_s, u"Notes"_s},     {u"On_Duty"_s, u"On Duty (Zulu)"_s},
        {u"Off_Duty"_s, u"Off Duty (Zulu)"_s},
    };
    return c;
}

const QList<Column> &dayOffColumns()
{
    static const QList<Column> c = {
        {u"DayOff_Date"_s, u"Day Off"_s}, {u"DayOff_Time"_s, u"Time"_s}, {u"Zone"_s, u"Zone"_s},
        {u"Type"_s, u"Type"_s},           {u"Notes"_s, u"Notes"_s},
    };
    return c;
}

// Columns of the logbook the rules compute; never typed, so always drawn as read-only.
bool computedLogbookColumn(const QString &field)
{
    static const QStringList computed
        = {u"Out_TS"_s, u"In_TS"_s, u"Dep_Sunrise"_s, u"Dep_Sunset"_s, u"Arr_Sunrise"_s, u"Arr_Sunset"_s};
    // Matched case-insensitively, like the other field-name checks in this file.
    return computed.contains(field, Qt::CaseInsensitive);
}

// The delegate's editor of a grid in edit, if the user is typing in one: its text goes to the
// field before a post.
void commitGridEditor(QTableView *view)
{
    // Walks up from the focused widget to the child sitting directly under the view's viewport,
    // which is where a delegate editor lives; focus outside the grid ends at null and nothing is
    // committed.
    QWidget *w = QApplication::focusWidget();
    while (w && w->parentWidget() != view->viewport())
        w = w->parentWidget();
    if (w)
        QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, w));
}

}  // namespace

TfrmPilot::TfrmPilot(core::TdmOps &dm, core::options::OptionsRecord &options, PilotRules &rules,
                     const core::login::UserSession &session, QWidget *parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::TfrmPilot>()),
      m_dm(dm),
      m_options(options),
      m_rules(rules),
      m_session(session),
      m_pilots(dm.table(component::tblPilots)),
      m_checkRides(dm.table(component::tblChkRides)),
      m_ratings(dm.table(component::tblRatings)),
      m_logbook(dm.table(component::tblPilotLog)),
      m_shifts(dm.table(component::tblShiftLog)),
      m_daysOff(dm.table(component::tblDayOff))
{
    m_ui->setupUi(this);
    m_ui->Cert_Name->addItems({QString(), u"Private"_s, u"Commercial"_s, u"ATP"_s});
    m_ui->Med_Class->addItems({QString(), u"1"_s, u"2"_s, u"3"_s});
    // Tab 0 is Recent and tab 1 Initialization; followLogbookTab depends on this order.
    m_ui->logbookTabs->addTab(u"Recent"_s);
    m_ui->logbookTabs->addTab(u"Initialization"_s);
    m_ui->logbookTabs->setShape(QTabBar::RoundedSouth);
    m_ui->logbookTabs->setExpanding(false);
    m_ui->logbookTabs->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Due dates are computed: shown, never typed.
    for (core::dataui::FieldLineEdit *e : std::initializer_list<core::dataui::FieldLineEdit *>{
             m_ui->Med_Due_P, m_ui->Med_Due_C, m_ui->Med_Due_A, m_ui->NextDayOff, m_ui->DayOff_HrsRem})
        e->link()->setReadOnly(true);
    // EnableControls reads the fields of bound links and the grid models, so it runs last, after
    // binding, grids and commands are set up.
    bindFields();
    setupGrids();
    setupCommands();
    core::datamodule_ui::RecordControls::attachToAll(m_ui->central, m_dm);
    EnableControls();
}

TfrmPilot::~TfrmPilot() = default;

void TfrmPilot::bindFields()
{
    // Each field link on the central widget is bound to the pilots table by its widget's dataField
    // property; links without one stay unbound but still report refused writes.
    const QList<core::dataui::FieldLink *> links = m_ui->central->findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        const QString field = link->widget()->property("dataField").toString();
        if (!field.isEmpty())
            link->bind(m_pilots, field);
        connect(link, &core::dataui::FieldLink::writeRefused, this,
                [](const QString &message) { core::helpers::error(message); });
    }
}

void TfrmPilot::setupGrids()
{
    // today is a lambda, so each colour query reads the data module's current local date rather
    // than the date the window was built.
    const auto today = [this] { return m_dm.localNow().date(); };
    const auto dueColours = [this, today](const dbmanage::Dataset *ds, int row, const dbmanage::Field &f,
                                          const QStringList &dueFields) -> std::optional<calc::ColourRoles> {
        // Only the listed due-date fields are coloured; every other column gets nullopt and keeps
        // the grid's own colours.
        if (!dueFields.contains(f.name(), Qt::CaseInsensitive))
            return std::nullopt;
        // The row's value is read as a date and coloured against today and the current options.
        return dueDateColours(ds->valueAt(row, &f).toDate(), today(), m_options.current());
    };

    m_checkRideModel = new PilotGridModel(m_checkRides, checkRideColumns(), this);
    m_checkRideModel->setColours([this, dueColours](int row, const dbmanage::Field &f) {
        return dueColours(m_checkRides, row, f, {u"Check_Due"_s});
    });
    // An empty Valid_DM shows n/a, D shows Days and M shows Months; the stored code stays what an
    // editor gets.
    m_checkRideModel->setDisplayTexts(u"Valid_DM"_s,
                                      {{QString(), u"n/a"_s}, {u"D"_s, u"Days"_s}, {u"M"_s, u"Months"_s}});
    m_ratingModel = new PilotGridModel(m_ratings, ratingColumns(), this);
    m_ratingModel->setColours([this, dueColours](int row, const dbmanage::Field &f) {
        return dueColours(m_ratings, row, f,
                          {u"Due_Date_B"_s, u"Due_Date_A1"_s, u"Due_Date_A23"_s, u"Due_Date_A48"_s, u"Check_Due"_s});
    });
    m_logbookModel = new PilotGridModel(m_logbook, recentColumns(), this);
    m_logbookModel->setColours([this](int row, const dbmanage::Field &f) -> std::optional<calc::ColourRoles> {
        // A logbook without a FltLog_No field treats every row as typed. Rows from a flight log
        // and computed columns get default ColourRoles, the read-only look; typed rows in other
        // columns get nullopt.
        const dbmanage::Field *flightLog = m_logbook->findField(field::FltLog_No);
        const bool typed = !flightLog || m_logbook->valueAt(row, flightLog).toString().trimmed().isEmpty();
        if (!typed || computedLogbookColumn(f.name()))
            return calc::ColourRoles{};
        return std::nullopt;
    });
    // Only OTH is mapped: PIC and SIC are stored as shown.
    m_logbookModel->setDisplayTexts(u"Seat"_s, {{u"OTH"_s, u"Other"_s}});
    m_shiftModel = new PilotGridModel(m_shifts, shiftColumns(), this);
    // Shifts a flight log wrote are read-only throughout; the zulu moments are always computed.
    m_shiftModel->setColours([this](int row, const dbmanage::Field &f) -> std::optional<calc::ColourRoles> {
        // Same test as the logbook: a missing FltLog_No field makes every shift count as typed.
        const dbmanage::Field *flightLog = m_shifts->findField(field::FltLog_No);
        const bool typed = !flightLog || m_shifts->valueAt(row, flightLog).toString().trimmed().isEmpty();
        if (!typed || f.name().compare(u"On_Duty"_s, Qt::CaseInsensitive) == 0
            || f.name().compare(u"Off_Duty"_s, Qt::CaseInsensitive) == 0)
            return calc::ColourRoles{};
        return std::nullopt;
    });
    // Days off get no colour function, so all their cells keep the base model's colours.
    m_dayOffModel = new PilotGridModel(m_daysOff, dayOffColumns(), this);

    const std::pair<QTableView *, PilotGridModel *> grids[] = {
        {m_ui->gridCheckrides, m_checkRideModel}, {m_ui->gridRatings, m_ratingModel},
        {m_ui->gridLogbook, m_logbookModel},      {m_ui->gridShifts, m_shiftModel},
        {m_ui->gridDaysOff, m_dayOffModel},
    };
    for (const auto &[view, model] : grids) {
        // Refused cursor moves and refused writes from each grid are shown as error messages.
        auto *link = new core::dataui::GridCursorLink(view, model);
        connect(link, &core::dataui::GridCursorLink::moveRefused, this,
                [](const QString &m) { core::helpers::error(m); });
        connect(model, &core::dataui::DatasetModel::writeRefused, this,
                [](const QString &m) { core::helpers::error(m); });
        // Rows are six pixels taller than the font's line height, and the row header is hidden.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    }
    // Entries are opened in the entry dialog, never typed into the grid.
    m_logbookModel->setReadOnly(true);
    m_shiftModel->setReadOnly(true);
    m_dayOffModel->setReadOnly(true);
    // Double-clicking a logbook row opens the current entry in the dialog, as Edit does.
    connect(m_ui->gridLogbook, &QTableView::doubleClicked, this, [this] { OpenLogbookEntry(); });
}

void TfrmPilot::setupCommands()
{
    // work is captured by value, so the std::function outlives this call inside the connected
    // slot.
    const auto onAction = [this](QAction *a, std::function<void()> work) {
        connect(a, &QAction::triggered, this, [work] { core::helpers::reportErrors(work); });
    };
    const auto onButton = [this](QAbstractButton *b, std::function<void()> work) {
        connect(b, &QAbstractButton::clicked, this, [work] { core::helpers::reportErrors(work); });
    };

    // Pilot.
    onAction(m_ui->pmNew, [this] { InsertPilot(); });
    onAction(m_ui->pmFind, [this] { FindPilot(); });
    onAction(m_ui->pmArchive, [this] { ArchivePilot(); });
    onAction(m_ui->pmDelete, [this] { DeletePilot(); });
    onAction(m_ui->pmRestore, [this] { RestorePilot(); });
    onButton(m_ui->navAdd, [this] { InsertPilot(); });
    onButton(m_ui->navFind, [this] { FindPilot(); });
    onButton(m_ui->navPrior, [this] { PriorPilot(); });
    onButton(m_ui->navNext, [this] { NextPilot(); });
    onButton(m_ui->navEdit, [this] { EditPilot(); });
    onButton(m_ui->navPost, [this] { PostPilot(); });
    onButton(m_ui->navCancel, [this] { CancelPilot(); });
    onButton(m_ui->navWho, [this] { showWho(m_pilots); });
    // Ctrl+Return posts when the pilot is in edit and starts edit otherwise.
    auto *editOrPost = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(editOrPost, &QShortcut::activated, this,
            [this] { core::helpers::reportErrors([this] { m_pilots->isEditing() ? PostPilot() : EditPilot(); }); });
    auto *editOrPostEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    // Ctrl+Enter, the keypad key, re-emits the first shortcut's signal, so both keys share one
    // handler.
    connect(editOrPostEnter, &QShortcut::activated, editOrPost, &QShortcut::activated);
    auto *prior = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    connect(prior, &QShortcut::activated, this, [this] { core::helpers::reportErrors([this] { PriorPilot(); }); });
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    connect(next, &QShortcut::activated, this, [this] { core::helpers::reportErrors([this] { NextPilot(); }); });

    // Check rides and ratings.
    const auto newCheckRide = [this] { detailNew([this] { return m_rules.InsertCheckRide(); }); };
    const auto newRating = [this] { detailNew([this] { return m_rules.InsertRating(); }); };
    const auto deleteCheckRide = [this] { detailDelete(m_checkRides, u"the selected check ride record"_s); };
    const auto deleteRating = [this] { detailDelete(m_ratings, u"the selected rating record"_s); };
    onAction(m_ui->crNew, newCheckRide);
    onButton(m_ui->btnCrNew, newCheckRide);
    onAction(m_ui->crDelete, deleteCheckRide);
    onButton(m_ui->btnCrDelete, deleteCheckRide);
    onButton(m_ui->btnCrEdit, [this] { detailEdit(m_checkRides); });
    onButton(m_ui->btnCrPost, [this] { detailPost(m_checkRides, m_ui->gridCheckrides); });
    onButton(m_ui->btnCrCancel, [this] { detailCancel(m_checkRides); });
    onButton(m_ui->btnCrWho, [this] { showWho(m_checkRides); });
    // Moves go through the rules, -1 up and +1 down; EnableControls offers them only with more
    // than one check ride.
    onButton(m_ui->btnCrUp, [this] { m_rules.MoveCheckRide(-1); });
    onButton(m_ui->btnCrDown, [this] { m_rules.MoveCheckRide(+1); });
    onAction(m_ui->raNew, newRating);
    onButton(m_ui->btnRaNew, newRating);
    onAction(m_ui->raDelete, deleteRating);
    onButton(m_ui->btnRaDelete, deleteRating);
    onButton(m_ui->btnRaEdit, [this] { detailEdit(m_ratings); });
    onButton(m_ui->btnRaPost, [this] { detailPost(m_ratings, m_ui->gridRatings); });
    onButton(m_ui->btnRaCancel, [this] { detailCancel(m_ratings); });
    onButton(m_ui->btnRaWho, [this] { showWho(m_ratings); });
    // Copy operations may be unset; runOperation then does nothing, and EnableControls keeps these
    // actions disabled.
    onAction(m_ui->crCopy, [this] { runOperation(m_operations.copyCheckrides); });
    onAction(m_ui->raCopy, [this] { runOperation(m_operations.copyRatings); });

    // Logbook.
    onAction(m_ui->lbNew, [this] { NewLogbookEntry(); });
    onButton(m_ui->btnLbNew, [this] { NewLogbookEntry(); });
    onAction(m_ui->lbEdit, [this] { OpenLogbookEntry(); });
    onButton(m_ui->btnLbEdit, [this] { OpenLogbookEntry(); });
    onAction(m_ui->lbDelete, [this] { DeleteLogbookEntry(); });
    onButton(m_ui->btnLbDelete, [this] { DeleteLogbookEntry(); });
    onAction(m_ui->lbExport, [this] { ExportLogbook(); });
    onButton(m_ui->btnLbExport, [this] { ExportLogbook(); });
    onButton(m_ui->btnLbWho, [this] { showWho(m_logbook); });
    connect(m_ui->logbookTabs, &QTabBar::currentChanged, this,
            [this](int index) { core::helpers::reportErrors([this, index] { followLogbookTab(index); }); });

    // Time sheet and schedule: the duty operations handed in.
    const std::pair<QAction *, std::function<void(QWidget *)> PilotPageOperations::*> actions[] = {
        {m_ui->tsNew, &PilotPageOperations::newShift},
        {m_ui->tsEdit, &PilotPageOperations::editShift},
        {m_ui->tsDelete, &PilotPageOperations::deleteShift},
        {m_ui->tsClockIn, &PilotPageOperations::clockIn},
        {m_ui->tsClockOut, &PilotPageOperations::clockOut},
        {m_ui->tsBatch, &PilotPageOperations::batchShifts},
        {m_ui->scNewDayOff, &PilotPageOperations::newDayOff},
        {m_ui->scEditDayOff, &PilotPageOperations::editDayOff},
        {m_ui->scDeleteDayOff, &PilotPageOperations::deleteDayOff},
        {m_ui->scNewMonth, &PilotPageOperations::newScheduleMonth},
        {m_ui->cfDayOffTypes, &PilotPageOperations::dayOffTypes},
        {m_ui->cfOptions, &PilotPageOperations::programOptions},
    };
    for (const auto &[a, member] : actions)
        onAction(a, [this, member] { runOperation(m_operations.*member); });
    const std::pair<QAbstractButton *, QAction *> buttons[] = {
        {m_ui->btnTsNew, m_ui->tsNew},           {m_ui->btnTsEdit, m_ui->tsEdit},
        {m_ui->btnTsDelete, m_ui->tsDelete},     {m_ui->btnTsClockIn, m_ui->tsClockIn},
        {m_ui->btnTsClockOut, m_ui->tsClockOut}, {m_ui->btnScNew, m_ui->scNewDayOff},
        {m_ui->btnScEdit, m_ui->scEditDayOff},   {m_ui->btnScDelete, m_ui->scDeleteDayOff},
        {m_ui->btnScMonth, m_ui->scNewMonth},
    };
    // Buttons and grid double-clicks trigger the matching action, so they share its slot and its
    // path through runOperation.
    for (const auto &[b, a] : buttons)
        connect(b, &QAbstractButton::clicked, a, &QAction::trigger);
    connect(m_ui->gridShifts, &QTableView::doubleClicked, m_ui->tsEdit, &QAction::trigger);
    connect(m_ui->gridDaysOff, &QTableView::doubleClicked, m_ui->scEditDayOff, &QAction::trigger);
    onButton(m_ui->btnTsWho, [this] { showWho(m_shifts); });
    onButton(m_ui->btnScWho, [this] { showWho(m_daysOff); });

    // Changing the page writes what the page being left had in edit.
    connect(m_ui->pages, &QTabWidget::currentChanged, this, [this] {
        core::helpers::reportErrors([this] { PostPendingEdits(); });
        // EnableControls runs even if posting failed, so the new page's controls match the tables'
        // state.
        EnableControls();
    });
}

void TfrmPilot::SetPageOperations(PilotPageOperations operations)
{
    // The operation actions' enabled flags depend on which callbacks are set, so they are
    // recomputed here.
    m_operations = std::move(operations);
    EnableControls();
}

// --- state ----------------------------------------------------------------------------------------

bool TfrmPilot::hasPilot() const
{
    // A pilot counts as shown only while the pilots table is open and the rules report pilots on
    // file.
    return m_pilots->isActive() && !m_rules.PilotsIsEmpty();
}

QString TfrmPilot::shownPilotId() const
{
    // Empty when no pilot is shown; the ID is trimmed, while shownPilotNo returns the number as
    // stored.
    return hasPilot() ? (*m_pilots)[field::Pilot_ID].asString().trimmed() : QString();
}

QString TfrmPilot::shownPilotNo() const
{
    return hasPilot() ? (*m_pilots)[field::Pilot_No].asString() : QString();
}

bool TfrmPilot::findAvailable() const
{
    // Finding other pilots and stepping between them need PLOpnO, asked quietly.
    return m_session.HasPermission(Perm::PLOpnO, core::Tell::Quiet);
}

bool TfrmPilot::mayModifyShown() const
{
    return hasPilot() && m_session.MayModifyPilot(shownPilotId(), core::Tell::Quiet);
}

TfrmPilot::Page TfrmPilot::currentPage() const
{
    // The Page value is the tab index, so the enum's order must follow the tabs of the pages
    // widget.
    return Page(m_ui->pages->currentIndex());
}

void TfrmPilot::setCurrentPage(Page page)
{
    m_ui->pages->setCurrentIndex(int(page));
}

QAction *TfrmPilot::action(PilotCommand command) const
{
    // A switch without a default: a command added to the enum without its action does not build.
    const Ui::TfrmPilot &ui = *m_ui;
    switch (command) {
    case PilotCommand::NewPilot: return ui.pmNew;
    case PilotCommand::FindPilot: return ui.pmFind;
    case PilotCommand::ArchivePilot: return ui.pmArchive;
    case PilotCommand::ExportPilot: return ui.pmExport;
    case PilotCommand::DeletePilot: return ui.pmDelete;
    case PilotCommand::RestorePilot: return ui.pmRestore;
    case PilotCommand::NewCheckride: return ui.crNew;
    case PilotCommand::DeleteCheckride: return ui.crDelete;
    case PilotCommand::CopyCheckrides: return ui.crCopy;
    case PilotCommand::NewRating: return ui.raNew;
    case PilotCommand::DeleteRating: return ui.raDelete;
    case PilotCommand::CopyRatings: return ui.raCopy;
    case PilotCommand::NewLogbookEntry: return ui.lbNew;
    case PilotCommand::EditLogbookEntry: return ui.lbEdit;
    case PilotCommand::DeleteLogbookEntry: return ui.lbDelete;
    case PilotCommand::ExportLogbook: return ui.lbExport;
    case PilotCommand::NewShift: return ui.tsNew;
    case PilotCommand::EditShift: return ui.tsEdit;
    case PilotCommand::DeleteShift: return ui.tsDelete;
    case PilotCommand::ClockIn: return ui.tsClockIn;
    case PilotCommand::ClockOut: return ui.tsClockOut;
    case PilotCommand::BatchShifts: return ui.tsBatch;
    case PilotCommand::NewDayOff: return ui.scNewDayOff;
    case PilotCommand::EditDayOff: return ui.scEditDayOff;
    case PilotCommand::DeleteDayOff: return ui.scDeleteDayOff;
    case PilotCommand::NewScheduleMonth: return ui.scNewMonth;
    case PilotCommand::Options: return ui.cfOptions;
    case PilotCommand::DayOffTypes: return ui.cfDayOffTypes;
    }
    // Reached only for a value outside the named commands.
    throw std::invalid_argument("TfrmPilot::action: not a command of the window");
}

QAbstractButton *TfrmPilot::button(const QString &name) const
{
    // Buttons are found by object name anywhere in the window; an unknown name gives null.
    return findChild<QAbstractButton *>(name);
}

QTableView *TfrmPilot::grid(Page page) const
{
    switch (page) {
    case pgCheckrides: return m_ui->gridCheckrides;
    case pgRatings: return m_ui->gridRatings;
    case pgLogbook: return m_ui->gridLogbook;
    case pgTimeSheet: return m_ui->gridShifts;
    case pgSchedule: return m_ui->gridDaysOff;
    }
    // Null for a value that names no page.
    return nullptr;
}

void TfrmPilot::EnableControls()
{
    const bool has = hasPilot();
    const bool editing = m_pilots->isEditing();
    const bool others = findAvailable();
    // modify means a pilot is shown that the session may change; details means a pilot is shown
    // and not in edit, which every detail command needs.
    const bool modify = has && mayModifyShown();
    const bool addPilots = m_session.HasPermission(Perm::PLModO, core::Tell::Quiet);
    const bool details = has && !editing;

    // New and Restore need PLModO; Find, Prior and Next need PLOpnO and a shown pilot; none is
    // offered while the pilot is in edit.
    m_ui->pmNew->setEnabled(addPilots && !editing);
    m_ui->navAdd->setEnabled(addPilots && !editing);
    m_ui->pmFind->setEnabled(others && has && !editing);
    m_ui->navFind->setEnabled(others && has && !editing);
    m_ui->navPrior->setEnabled(others && has && !editing);
    m_ui->navNext->setEnabled(others && has && !editing);
    m_ui->pmArchive->setEnabled(modify && !editing);
    m_ui->pmDelete->setEnabled(modify && !editing);
    // The export library is written by the library export, which is not part of this window.
    m_ui->pmExport->setEnabled(false);
    m_ui->pmRestore->setEnabled(addPilots && !editing);
    m_ui->navEdit->setEnabled(modify && !editing);
    m_ui->navPost->setEnabled(editing);
    m_ui->navCancel->setEnabled(editing);
    m_ui->navWho->setEnabled(has);

    for (QMenu *menu : {m_ui->menuCheckrides, m_ui->menuRatings, m_ui->menuLogbook, m_ui->menuTimeSheets,
                        m_ui->menuSchedule, m_ui->menuConfiguration})
        menu->menuAction()->setEnabled(details);
    // Pilot reports come with the report catalogue.
    m_ui->menuReports->menuAction()->setEnabled(false);

    // For check rides and ratings, New needs details and modify, Delete and Edit also need a row,
    // and all three are off while that table is in edit, when only Post and Cancel are on.
    const auto detailButtons = [&](dbmanage::Table *table, QAbstractButton *btnNew, QAction *actNew,
                                   QAbstractButton *btnDelete, QAction *actDelete, QAbstractButton *btnEdit,
                                   QAbstractButton *btnPost, QAbstractButton *btnCancel, QAbstractButton *btnWho) {
        const bool tableEditing = table->isEditing();
        const bool rows = table->isActive() && !table->isEmpty();
        btnNew->setEnabled(details && modify && !tableEditing);
        actNew->setEnabled(details && modify && !tableEditing);
        btnDelete->setEnabled(details && modify && rows && !tableEditing);
        actDelete->setEnabled(details && modify && rows && !tableEditing);
        btnEdit->setEnabled(details && modify && rows && !tableEditing);
        btnPost->setEnabled(tableEditing);
        btnCancel->setEnabled(tableEditing);
        btnWho->setEnabled(rows);
    };
    detailButtons(m_checkRides, m_ui->btnCrNew, m_ui->crNew, m_ui->btnCrDelete, m_ui->crDelete, m_ui->btnCrEdit,
                  m_ui->btnCrPost, m_ui->btnCrCancel, m_ui->btnCrWho);
    detailButtons(m_ratings, m_ui->btnRaNew, m_ui->raNew, m_ui->btnRaDelete, m_ui->raDelete, m_ui->btnRaEdit,
                  m_ui->btnRaPost, m_ui->btnRaCancel, m_ui->btnRaWho);
    // Moving needs at least two check rides and no check ride in edit.
    const bool moveRides = details && modify && !m_checkRides->isEditing() && m_checkRides->isActive()
                           && m_checkRides->recordCount() > 1;
    m_ui->btnCrUp->setEnabled(moveRides);
    m_ui->btnCrDown->setEnabled(moveRides);
    m_ui->crCopy->setEnabled(details && modify && bool(m_operations.copyCheckrides));
    m_ui->raCopy->setEnabled(details && modify && bool(m_operations.copyRatings));

    const bool entries = m_logbook->isActive() && !m_logbook->isEmpty();
    bool typedEntry = false;
    // typedEntry reads the current logbook row: Delete is offered only for an entry no flight log
    // wrote, which DeleteLogbookEntry also checks.
    if (entries)
        typedEntry = (*m_logbook)[field::FltLog_No].asString().trimmed().isEmpty();
    for (QAction *a : {m_ui->lbNew})
        a->setEnabled(details && modify);
    m_ui->btnLbNew->setEnabled(details && modify);
    // Edit needs only an entry: the dialog asks for the right to modify when its own Edit or New
    // is pressed.
    m_ui->lbEdit->setEnabled(details && entries);
    m_ui->btnLbEdit->setEnabled(details && entries);
    m_ui->lbDelete->setEnabled(details && modify && entries && typedEntry);
    m_ui->btnLbDelete->setEnabled(details && modify && entries && typedEntry);
    m_ui->lbExport->setEnabled(details && modify);
    m_ui->btnLbExport->setEnabled(details && modify);
    m_ui->btnLbWho->setEnabled(entries);

    const bool shifts = m_shifts->isActive() && !m_shifts->isEmpty();
    const bool daysOff = m_daysOff->isActive() && !m_daysOff->isEmpty();
    // The last argument is true when the operation needs a row and its table has none, so tsEdit
    // is off with an empty shifts table even when its callback is set.
    const auto operation = [&](QAction *a, const std::function<void(QWidget *)> &op, bool needsModify, bool needsRow) {
        a->setEnabled(details && bool(op) && (!needsModify || modify) && !needsRow);
    };
    operation(m_ui->tsNew, m_operations.newShift, true, false);
    operation(m_ui->tsEdit, m_operations.editShift, false, !shifts);
    operation(m_ui->tsDelete, m_operations.deleteShift, true, !shifts);
    operation(m_ui->tsClockIn, m_operations.clockIn, true, false);
    operation(m_ui->tsClockOut, m_operations.clockOut, true, false);
    operation(m_ui->tsBatch, m_operations.batchShifts, true, false);
    operation(m_ui->scNewDayOff, m_operations.newDayOff, true, false);
    operation(m_ui->scEditDayOff, m_operations.editDayOff, false, !daysOff);
    operation(m_ui->scDeleteDayOff, m_operations.deleteDayOff, true, !daysOff);
    operation(m_ui->scNewMonth, m_operations.newScheduleMonth, true, false);
    // Configuration actions need only their callbacks, not a shown pilot.
    m_ui->cfDayOffTypes->setEnabled(bool(m_operations.dayOffTypes));
    m_ui->cfOptions->setEnabled(bool(m_operations.programOptions));
    for (auto [b, a] : {std::pair{m_ui->btnTsNew, m_ui->tsNew},
                        {m_ui->btnTsEdit, m_ui->tsEdit},
                        {m_ui->btnTsDelete, m_ui->tsDelete},
                        {m_ui->btnTsClockIn, m_ui->tsClockIn},
                        {m_ui->btnTsClockOut, m_ui->tsClockOut},
                        {m_ui->btnScNew, m_ui->scNewDayOff},
                        {m_ui->btnScEdit, m_ui->scEditDayOff},
                        {m_ui->btnScDelete, m_ui->scDeleteDayOff},
                        {m_ui->btnScMonth, m_ui->scNewMonth}})
        b->setEnabled(a->isEnabled());
    m_ui->btnTsWho->setEnabled(shifts);
    m_ui->btnScWho->setEnabled(daysOff);

    // Grids show the read-only colour while browsing, the window colour while their record is
    // in edit.
    for (const auto &[view, table] : {std::pair{m_ui->gridCheckrides, m_checkRides}, {m_ui->gridRatings, m_ratings}}) {
        // Only the check ride and rating grids can be edited in place, so only they switch shade
        // with their table's state.
        QPalette p = view->palette();
        p.setColor(QPalette::Base, core::dataui::shadeColour(table->isEditing() ? core::dataui::FieldShade::Editing
                                                                                : core::dataui::FieldShade::Browsing,
                                                             view));
        view->setPalette(p);
    }

    // The medical due dates in their expiry colours while browsing.
    const QDate today = m_dm.localNow().date();
    for (core::dataui::FieldLineEdit *e : {m_ui->Med_Due_P, m_ui->Med_Due_C, m_ui->Med_Due_A}) {
        const dbmanage::Field *f = e->link()->field();
        QPalette p = QApplication::palette(e);
        // With no pilot, or an unbound field, the edit keeps the application palette.
        if (f && has) {
            const calc::ColourRoles c = dueDateColours(f->asDate(), today, m_options.current());
            p.setColor(QPalette::Base, core::dataui::roleColour(c.background, e));
            p.setColor(QPalette::Text, core::dataui::roleColour(c.text, e));
        }
        e->setPalette(p);
    }
    // The next day off in the due colours once the hours remaining reach the warning.
    const dbmanage::Field *hoursLeft = m_ui->DayOff_HrsRem->link()->field();
    PilotWarningFacts facts;
    // A null hours-remaining value leaves the fact unset, so no day-off warning comes from it.
    if (has && hoursLeft && !hoursLeft->isNull())
        facts.dayOffHoursRemaining = hoursLeft->asInteger();
    // late is invalid when no warning is due; both fields then take the read-only shade with black
    // text.
    const core::dataui::LevelColours late
        = core::dataui::dueLevelColours(pilotWarnings(facts, today, m_options.current()).dayOff);
    for (core::dataui::FieldLineEdit *e : {m_ui->NextDayOff, m_ui->DayOff_HrsRem}) {
        QPalette p = QApplication::palette(e);
        p.setColor(QPalette::Base,
                   late.isValid() ? late.background : core::dataui::shadeColour(core::dataui::FieldShade::ReadOnly, e));
        p.setColor(QPalette::Text, late.isValid() ? late.text : QColor(Qt::black));
        e->setPalette(p);
    }
    // The caption follows the shown pilot's name, so it is refreshed with the controls.
    UpdateCaption();
}

void TfrmPilot::UpdateCaption()
{
    setWindowTitle(hasPilot() ? u"Pilot Record: "_s + (*m_pilots)[field::Name].asString().trimmed()
                              : u"Pilot Record"_s);
}

// --- showing and hiding -----------------------------------------------------------------------

void TfrmPilot::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring from minimized; only a show
    // by the program sets the window up again.
    if (event->spontaneous())
        return;
    core::helpers::reportErrors([this] {
        for (dbmanage::Dataset *ds :
             {static_cast<dbmanage::Dataset *>(m_pilots), static_cast<dbmanage::Dataset *>(m_checkRides),
              static_cast<dbmanage::Dataset *>(m_ratings), static_cast<dbmanage::Dataset *>(m_logbook),
              static_cast<dbmanage::Dataset *>(m_shifts), static_cast<dbmanage::Dataset *>(m_daysOff)}) {
            // The connections are collected in m_follow so hideEvent removes exactly these and the
            // next show does not connect them twice.
            m_follow << connect(ds, &dbmanage::Dataset::stateChanged, this, &TfrmPilot::EnableControls);
            m_follow << connect(ds, &dbmanage::Dataset::scrolled, this, &TfrmPilot::EnableControls);
            m_follow << connect(ds, &dbmanage::Dataset::recordsChanged, this, &TfrmPilot::EnableControls);
        }
        m_follow << connect(m_pilots, &dbmanage::Dataset::dataChanged, this, [this] { EnableControls(); });
        // Each show starts on Recent: the rules' tag, the tab and the model's columns are reset
        // together.
        m_rules.SetLogbookTag(LogbookTag::ltRecent);
        {
            // The tab's signals are blocked so selecting index 0 does not run followLogbookTab,
            // which would post edits and set the tag a second time.
            const QSignalBlocker block(m_ui->logbookTabs);
            m_ui->logbookTabs->setCurrentIndex(0);
        }
        m_logbookModel->setColumns(recentColumns());
        // loadSettings can change the page and sets the saved pilot number used next.
        loadSettings();
        // The saved pilot is located only when the user may find other pilots and a different
        // pilot, or none, is shown.
        if (findAvailable() && !m_savedPilotNo.isEmpty() && m_pilots->isActive()
            && (!hasPilot() || shownPilotNo() != m_savedPilotNo))
            m_pilots->locate({u"Pilot_No"_s}, {m_savedPilotNo});
        for (QTableView *view :
             {m_ui->gridCheckrides, m_ui->gridRatings, m_ui->gridLogbook, m_ui->gridShifts, m_ui->gridDaysOff})
            view->resizeColumnsToContents();
    });
    EnableControls();
    core::helpers::keepOnScreen(this);
    // A pending clock command runs from the event loop once the show is done, not inside
    // showEvent.
    if (m_pendingClock != ClockAction::None)
        QTimer::singleShot(0, this, [this] { runPendingClockAction(); });
}

void TfrmPilot::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    // Edits are posted before the shown pilot's number is saved and the settings written.
    PostPendingEdits();
    m_savedPilotNo = shownPilotNo();
    saveSettings();
    for (const QMetaObject::Connection &c : std::as_const(m_follow))
        disconnect(c);
    m_follow.clear();
    // The logbook tag goes back to ltAll while hidden; showEvent sets ltRecent again.
    core::helpers::reportErrors([this] { m_rules.SetLogbookTag(LogbookTag::ltAll); });
}

void TfrmPilot::closeEvent(QCloseEvent *event)
{
    // Closing is always accepted: hiding the window runs hideEvent, which posts edits and saves
    // settings.
    event->accept();
}

void TfrmPilot::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A pending clock command also runs when the window becomes active, covering one set while the
    // window was already shown.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_pendingClock != ClockAction::None)
        QTimer::singleShot(0, this, [this] { runPendingClockAction(); });
}

void TfrmPilot::runPendingClockAction()
{
    // m_runningClock stops a second run while one is in progress, for example when FindPilot's
    // dialog changes activation and changeEvent queues another.
    if (m_runningClock || m_pendingClock == ClockAction::None)
        return;
    // The pending action is cleared first, so it runs at most once even if it is dropped or fails.
    const ClockAction action = std::exchange(m_pendingClock, ClockAction::None);
    // Without the right to find other pilots the clock command has nobody to choose: dropped.
    if (!findAvailable())
        return;
    const QScopedValueRollback running(m_runningClock, true);
    core::helpers::reportErrors([this, action] {
        setCurrentPage(pgTimeSheet);
        // The user chooses the pilot first; cancelling that choice ends the clock command.
        if (!FindPilot())
            return;
        // An unset clockIn or clockOut makes runOperation do nothing.
        runOperation(action == ClockAction::ClockIn ? m_operations.clockIn : m_operations.clockOut);
    });
}

void TfrmPilot::PostPendingEdits()
{
    // Detail tables are handled before the pilots table, each on its own.
    for (dbmanage::Table *t : {m_checkRides, m_ratings, m_logbook, m_shifts, m_daysOff, m_pilots}) {
        if (!t->isActive() || !t->isEditing())
            continue;
        // Field links commit their typed text to the fields before each post.
        core::dataui::FieldLink::commitAll(this);
        // A refused post is cancelled quietly: leaving must not be held up by one record.
        twq::guarded([&] { m_dm.PostStickyRecordBeforeClose(*t); }, [](const QString &) {});
        // A record still in edit after the post attempt is cancelled, so no listed table is left
        // in edit.
        if (t->isEditing())
            twq::guarded([&] { t->cancel(); }, [](const QString &) {});
    }
}

void TfrmPilot::loadSettings()
{
    // Without a workstation settings file nothing is read; errors while reading are ignored.
    const QString path = m_dm.workstation().path();
    if (path.isEmpty())
        return;
    twq::guarded(
        [&] {
        const ini::IniFile ini(path);
        // The first opening shows a useful part of the logbook; the minimum stays the small one.
        const int width = qMax(775, ini.readInteger(kSection, u"Width"_s, 960));
        const int height = qMax(400, ini.readInteger(kSection, u"Height"_s, 640));
        resize(width, height);
        core::helpers::restoreWindowPosition(ini, kSection, this);
        // 2 marks a maximized window, as saveSettings writes it.
        if (ini.readInteger(kSection, u"WindowState"_s) == 2)
            setWindowState(windowState() | Qt::WindowMaximized);
        const int page = ini.readInteger(kSection, u"Page"_s, 0);
        // A page index outside the pages widget is ignored.
        if (page >= 0 && page < m_ui->pages->count())
            m_ui->pages->setCurrentIndex(page);
        // The current values are the defaults, so a missing Record key keeps the saved pilot
        // number; a missing ExportPath gives the home folder.
        m_savedPilotNo = ini.readString(kSection, u"Record"_s, m_savedPilotNo);
        m_exportPath = ini.readString(kSection, u"ExportPath"_s, QDir::homePath());
        },
        [](const QString &) {});
}

void TfrmPilot::saveSettings()
{
    const QString path = m_dm.workstation().path();
    if (path.isEmpty())
        return;
    // An unwritable settings file costs the window its place next time, nothing more.
    twq::guarded(
        [&] {
        ini::IniFile ini(path);
        core::helpers::saveWindowPlacement(ini, kSection, this);
        // Only maximized (2) or not (0) is written; a minimized window is stored as 0.
        ini.writeInteger(kSection, u"WindowState"_s, isMaximized() ? 2 : 0);
        ini.writeInteger(kSection, u"Page"_s, m_ui->pages->currentIndex());
        ini.writeString(kSection, u"Record"_s, m_savedPilotNo);
        ini.writeString(kSection, u"ExportPath"_s, m_exportPath);
        },
        [](const QString &) {});
}

// --- pilot commands -----------------------------------------------------------------------------

void TfrmPilot::InsertPilot()
{
    // This check tells the user, unlike the quiet one in EnableControls.
    if (!m_session.HasPermission(Perm::PLModO, core::Tell::User))
        return;
    PostPendingEdits();
    const std::optional<QString> answer
        = core::helpers::prompter().inputLine(u"New Pilot"_s, u"Enter ID # (Employee No)"_s);
    // Cancel or a blank ID ends without a new pilot; the answer goes to the rules untrimmed.
    if (!answer || answer->trimmed().isEmpty())
        return;
    if (!m_rules.NewPilot(*answer))
        return;
    // A new pilot opens on the check rides page, already in edit.
    setCurrentPage(pgCheckrides);
    EditPilot();
}

bool TfrmPilot::FindPilot()
{
    if (!findAvailable() || !m_pilots->isActive())
        return false;
    PostPendingEdits();
    QList<core::RecordChoice> rows;
    const dbmanage::Field *no = m_pilots->fieldByName(field::Pilot_No);
    const dbmanage::Field *id = m_pilots->fieldByName(field::Pilot_ID);
    const dbmanage::Field *first = m_pilots->fieldByName(field::First_Name);
    const dbmanage::Field *last = m_pilots->fieldByName(field::Last_Name);
    // Each choice pairs the Pilot_No to return with "name  (ID)" as its label; the current pilot's
    // number is passed as the one preselected.
    for (int row = 0; row < m_pilots->rowCount(); ++row) {
        const QString name
            = PilotRules::PilotName(m_pilots->valueAt(row, first).toString(), m_pilots->valueAt(row, last).toString())
                  .trimmed();
        rows.append({m_pilots->valueAt(row, no).toString(),
                     name + u"  ("_s + m_pilots->valueAt(row, id).toString().trimmed() + u')'});
    }
    const std::optional<QString> chosen = core::archivechooser::TdlgGetRecordToRestore::choose(
        rows, u"Find Pilot"_s, u"Select a pilot..."_s, u"There are no pilot records!"_s, this, shownPilotNo());
    // True only when a pilot was chosen and then located.
    return chosen && m_pilots->locate({u"Pilot_No"_s}, {*chosen});
}

void TfrmPilot::PriorPilot()
{
    if (!findAvailable() || !hasPilot())
        return;
    m_pilots->prior();
}

void TfrmPilot::NextPilot()
{
    if (!findAvailable() || !hasPilot())
        return;
    m_pilots->next();
}

void TfrmPilot::EditPilot()
{
    if (m_pilots->isEditing())
        return;
    if (!hasPilot()) {
        core::helpers::error(u"Please add a pilot record."_s);
        return;
    }
    // Refusals from the session and from TryEdit are told to the user.
    if (!m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    // Only an edit that actually started is marked sticky.
    if (m_dm.TryEdit(m_pilots, 2, core::Tell::User))
        m_dm.MarkStickyEdit(*m_pilots);
}

void TfrmPilot::PostPilot()
{
    if (!m_pilots->isEditing())
        return;
    // Link texts are committed first, so the last typed field is part of the post.
    core::dataui::FieldLink::commitAll(this);
    m_dm.PostStickyRecord(*m_pilots);
}

void TfrmPilot::CancelPilot()
{
    // The user is asked before cancelling; the sticky mark is cleared before the record is
    // cancelled.
    if (!m_pilots->isEditing() || !core::helpers::cancelChanges())
        return;
    m_dm.ClearStickyEdit(*m_pilots);
    m_pilots->cancel();
}

void TfrmPilot::ArchivePilot()
{
    if (!hasPilot() || !m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    PostPendingEdits();
    const QString pilotNo = shownPilotNo();
    // A pilot with open flight logs cannot be archived.
    if (!m_rules.NoOpenFlights(pilotNo)) {
        core::helpers::error(u"Unable to archive! There are open Flight Logs for this Pilot."_s);
        return;
    }
    if (!core::helpers::warnOk(u"The displayed Pilot will be removed from the database and placed in the Archive "
                               u"database. Archived records cannot be viewed or modified, but can be Restored at a "
                               u"later date."_s))
        return;
    // With verifyDeletes on, the user must also confirm by typing.
    if (m_dm.editing().verifyDeletes && !core::helpers::confirmTyped(u"Archive Pilot"_s, QString()))
        return;
    m_rules.ArchivePilot(pilotNo);
}

void TfrmPilot::DeletePilot()
{
    if (!hasPilot() || !m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    PostPendingEdits();
    if (!core::helpers::confirmErase(u"pilot # "_s + shownPilotId(), core::helpers::EraseScope::WithDetails,
                                     core::helpers::TypedYes::Asked))
        return;
    m_rules.DeletePilot();
}

void TfrmPilot::RestorePilot()
{
    if (!m_session.HasPermission(Perm::PLModO, core::Tell::User))
        return;
    PostPendingEdits();
    // Choices come from the rules' archived pilots; empty texts are passed for the prompt and the
    // no-records message.
    const std::optional<QString> chosen = core::archivechooser::TdlgGetRecordToRestore::choose(
        m_rules.ArchivedPilots(), u"Restore Archived Pilot"_s, QString(), QString(), this);
    if (!chosen || !core::helpers::ask(u"Ready to restore selected Pilot. Proceed?"_s))
        return;
    m_rules.RestorePilot(*chosen);
}

// --- detail pages ---------------------------------------------------------------------------------

void TfrmPilot::detailEdit(dbmanage::Table *table)
{
    // Nothing happens with the table already in edit, no pilot shown or no rows.
    if (table->isEditing() || !hasPilot() || table->isEmpty())
        return;
    if (!m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    if (m_dm.TryEdit(table, 2, core::Tell::User))
        m_dm.MarkStickyEdit(*table);
}

void TfrmPilot::detailPost(dbmanage::Table *table, QTableView *view)
{
    if (!table->isEditing())
        return;
    // The grid's open editor is committed first, since check rides and ratings are typed straight
    // into the grid.
    commitGridEditor(view);
    m_dm.PostStickyRecord(*table);
}

void TfrmPilot::detailCancel(dbmanage::Table *table)
{
    if (!table->isEditing() || !core::helpers::cancelChanges())
        return;
    m_dm.ClearStickyEdit(*table);
    table->cancel();
}

void TfrmPilot::detailNew(const std::function<bool()> &insert)
{
    if (!hasPilot()) {
        core::helpers::error(u"Please add a pilot record first."_s);
        return;
    }
    if (!m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    // Pending edits are posted or cancelled before the insert, so the new row is the only one in
    // edit afterwards.
    PostPendingEdits();
    insert();
}

void TfrmPilot::detailDelete(dbmanage::Table *table, const QString &what)
{
    if (!hasPilot() || table->isEmpty() || table->isEditing())
        return;
    if (!m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    if (!core::helpers::confirmErase(what, core::helpers::EraseScope::RecordOnly, core::helpers::TypedYes::Asked))
        return;
    // TryDelete tells the user if the delete is refused.
    m_dm.TryDelete(table, 2, core::Tell::User);
}

void TfrmPilot::showWho(dbmanage::Dataset *dataset)
{
    if (!dataset->isActive() || dataset->isEmpty())
        return;
    // Nothing is shown when the dataset has no last-modified text.
    const QString text = core::options::lastModifiedText(*dataset);
    if (!text.isEmpty())
        core::helpers::inform(text);
}

void TfrmPilot::runOperation(const std::function<void(QWidget *)> &operation)
{
    // An unset operation or no shown pilot does nothing; otherwise edits are posted and the window
    // is passed to the operation.
    if (!operation || !hasPilot())
        return;
    PostPendingEdits();
    operation(this);
}

// --- logbook --------------------------------------------------------------------------------------

void TfrmPilot::followLogbookTab(int index)
{
    PostPendingEdits();
    // Index 1 is Initialization; any other index means Recent.
    const bool initial = index == 1;
    m_rules.SetLogbookTag(initial ? LogbookTag::ltInitial : LogbookTag::ltRecent);
    // The rules switch the logbook's tag and the model's columns switch with it, so the grid shows
    // the fields of that kind of entry.
    m_logbookModel->setColumns(initial ? initialColumns() : recentColumns());
    m_ui->gridLogbook->resizeColumnsToContents();
    EnableControls();
}

void TfrmPilot::NewLogbookEntry()
{
    if (!hasPilot()) {
        core::helpers::error(u"Please add a pilot record first."_s);
        return;
    }
    if (!m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    PostPendingEdits();
    // A new entry starts on the date of the last one: entries are usually typed in date order.
    QDate lastDate;
    // The last row's date is read before inserting, since the new entry becomes the current row
    // that receives it.
    if (!m_logbook->isEmpty()) {
        m_logbook->last();
        lastDate = (*m_logbook)[field::Dep_Date].asDate();
    }
    if (!m_rules.InsertLogbookEntry())
        return;
    // An empty logbook leaves the new entry's date to the rules.
    if (lastDate.isValid())
        (*m_logbook)[field::Dep_Date].setValue(lastDate);
    // The dialog edits the inserted row in place and runs modally.
    TdlgPltLeg dialog(m_dm, m_rules, m_session, this);
    dialog.exec();
}

void TfrmPilot::OpenLogbookEntry()
{
    if (!hasPilot() || m_logbook->isEmpty())
        return;
    TdlgPltLeg dialog(m_dm, m_rules, m_session, this);
    dialog.exec();
}

void TfrmPilot::DeleteLogbookEntry()
{
    if (!hasPilot() || m_logbook->isEmpty())
        return;
    if (!m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    PostPendingEdits();
    // Entries written by a flight log refuse deletion, matching the disabled Delete in
    // EnableControls.
    if (!(*m_logbook)[field::FltLog_No].asString().trimmed().isEmpty()) {
        core::helpers::error(u"This log entry is linked to a Flight Log, and cannot be deleted."_s);
        return;
    }
    if (!core::helpers::confirmErase(u"the selected logbook record"_s, core::helpers::EraseScope::RecordOnly,
                                     core::helpers::TypedYes::Asked))
        return;
    m_dm.TryDelete(m_logbook, 2, core::Tell::User);
}

void TfrmPilot::ExportLogbook()
{
    if (!hasPilot() || !m_session.MayModifyPilot(shownPilotId(), core::Tell::User))
        return;
    PostPendingEdits();
    // A pilot without logbook entries exports nothing and is told nothing.
    if (PilotLogbookEntryCount(m_dm, shownPilotNo()) == 0)
        return;
    const QString folder = m_exportPath.isEmpty() ? QDir::homePath() : m_exportPath;
    const QString name = defaultLogbookExportName(shownPilotId(), m_dm.localNow().date());
    QString selectedFilter;
    const QString path = QFileDialog::getSaveFileName(
        this, u"Export Pilot Logbook Records"_s, QDir(folder).filePath(name + u".xlsx"_s),
        u"Excel workbook (*.xlsx);;Comma-separated values (*.csv)"_s, &selectedFilter);
    if (path.isEmpty())
        return;
    QString target = path;
    // Without an extension the chosen filter decides: the CSV filter adds .csv, any other .xlsx; a
    // name typed with an extension keeps it, and logbookFileFormatOf goes by it.
    if (QFileInfo(target).suffix().isEmpty())
        target += selectedFilter.contains(u"csv"_s) ? u".csv"_s : u".xlsx"_s;
    const int rows = ExportPilotLogbook(m_dm, shownPilotNo(), target, logbookFileFormatOf(target));
    // The written file's folder becomes the next starting folder and is saved at once, not only on
    // hiding.
    m_exportPath = QFileInfo(target).absolutePath();
    saveSettings();
    core::helpers::inform(u"%1 logbook records exported to %2."_s.arg(rows).arg(QDir::toNativeSeparators(target)));
}

}  // namespace twq::pilots::window
