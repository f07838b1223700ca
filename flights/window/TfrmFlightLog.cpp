/*
 * The flight-log main window: field editors on the header, leg, manifest and per-diem pages are
 * bound to the flights and legs datasets, and grids show the legs, squawks, passengers and the
 * aircraft's squawk history. Menu actions, buttons and shortcuts run commands through
 * core::helpers::reportErrors, and most of them post pending edits before acting. After each
 * state, scroll or record change of the four datasets, EnableFormControls and SetFieldColors
 * recompute enabling and read-only shading. They use the flight's closed mark, browse or edit
 * state, permissions and the optional callbacks in m_operations. Showing the window opens the
 * history and lookup tables and restores the saved view and flight; hiding it posts, remembers the
 * flight, closes those tables and saves settings.
 */
#include "flights/window/TfrmFlightLog.h"

#include "core/catalogue/Components.h"
#include "dbmanage/structure/Schema.h"
#include "flights/window/FlightGridModel.h"
#include "flights/window/FlightLogDialogs.h"

#include "aircraft/itemwindows/TdlgListEditor.h"
#include "aircraft/MelRules.h"
#include "aircraft/Squawks.h"
#include "aircraft/squawkwindows/TdlgSquawk.h"
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldAccess.h"
#include "core/dataui/FieldComboBox.h"
#include "core/dataui/FieldLink.h"
#include "core/dataui/FieldLookupCombo.h"
#include "core/dataui/GridCursorLink.h"
#include "core/dataui/TOvcETField.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/ScreenFit.h"
#include "core/helpers/WorkingWindow.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/Field.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"
#include "flights/LaunchLists.h"

#include "ui_TfrmFlightLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStringListModel>
#include <QTableView>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace table = twq::schema::table;
namespace component = twq::core::component;

namespace twq::flights::window {

namespace {

namespace Perm = core::login::Permission;
using Column = FlightGridModel::Column;

// Section of the workstation settings file holding this window's placement, state, page, leg page
// and last flight.
const QString kSection = u"frmFlightLog"_s;
// Stored names of the main pages in tab order, so a name's index is the tab index: loadSettings
// maps a name back with indexOf and saveSettings maps the tab index to its name.
const QStringList kPageKeys = {u"tsLegs"_s, u"tsSquawks"_s, u"tsManifest"_s, u"tsPerDiem"_s};
// Object names of the crew lookup combos; bindFields gives each one it finds the pilot lookup and
// skips a name with no widget.
const QStringList kCrewFields = {u"Captain"_s, u"FirstOfficer"_s, u"ACM1"_s, u"ACM2"_s, u"ACM3"_s, u"ACM4"_s};
// Read-only until double-clicked (and never on a closed flight).
const QStringList kUnlockedByDoubleClick = {u"Flight_No"_s, u"Flit_Time"_s, u"Block_Time"_s, u"APU_Hrs"_s, u"AC_Hrs"_s};

// The three shades follow the form's states: read-only for closed flights and posted squawks,
// browsing for open data, editing for a passenger row being typed.
QColor buttonFace(const QWidget *w)
{
    return core::dataui::shadeColour(core::dataui::FieldShade::ReadOnly, w);
}
QColor lightGreen(const QWidget *w)
{
    return core::dataui::shadeColour(core::dataui::FieldShade::Browsing, w);
}
QColor windowColour(const QWidget *w)
{
    return core::dataui::shadeColour(core::dataui::FieldShade::Editing, w);
}

// Sets the grid's Base colour only when it differs, so the refresh after every dataset signal does
// not set an unchanged palette again.
void paintGrid(QTableView *view, const QColor &colour)
{
    QPalette p = view->palette();
    if (p.color(QPalette::Base) == colour)
        return;
    p.setColor(QPalette::Base, colour);
    view->setPalette(p);
}

// The delegate's editor of a grid, if the user is typing in one: its text goes to the field
// before a post.
void commitGridEditor(QTableView *view)
{
    // Walks up from the focused widget to a direct child of the grid's viewport, which is where
    // the delegate puts its editor; with focus elsewhere the walk ends at null and nothing is
    // committed.
    QWidget *w = QApplication::focusWidget();
    while (w && w->parentWidget() != view->viewport())
        w = w->parentWidget();
    // commitData is a protected slot of QAbstractItemView, so it is reached through the
    // meta-object system; it hands the editor's text to the model.
    if (w)
        QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, w));
}

}  // namespace

// The constructor only builds and wires the form: no dataset signal is followed and the history
// and lookup tables are not opened until showEvent.
TfrmFlightLog::TfrmFlightLog(core::TdmOps &dm, core::options::OptionsRecord &options, FlightLogRules &rules,
                             aircraft::SquawkRules &squawkRules, const core::login::UserSession &session,
                             QWidget *parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::TfrmFlightLog>()),
      m_dm(dm),
      m_options(options),
      m_rules(rules),
      m_squawkRules(squawkRules),
      m_session(session),
      m_flights(dm.table(component::tblFltLog)),
      m_legs(dm.table(component::tblFltLeg)),
      m_passengers(dm.table(component::tblPassenger)),
      m_squawks(dm.table(component::tblFltSqk))
{
    m_ui->setupUi(this);
    // Keeps the form a top-level window even though it has a parent.
    setWindowFlag(Qt::Window);
    // The item order must match the FlightView values: the chosen index is cast to FlightView and
    // flightView() is shown back as an index.
    m_ui->cbView->addItems({u"All"_s, u"Open"_s, u"Closed"_s});
    // The first, empty entry lets a leg with no value in this field show as blank.
    m_ui->VC_Type->addItems({QString(), u"VOT"_s, u"Ground"_s, u"Airborne"_s, u"Dual"_s});
    // The manifest page is the default; loadSettings may replace it with the page stored for the
    // workstation.
    m_ui->pages->setCurrentIndex(tsManifest);
    // Fields are bound before the grids are built, because setupGrids reads the time format of the
    // bound Delay_Duration editor.
    bindFields();
    setupGrids();
    setupCommands();
    core::datamodule_ui::RecordControls::attachToAll(m_ui->central, m_dm);
    // Settings load before EnableFormControls, so the restored leg tab is the one it reads when
    // enabling the leg navigator.
    loadSettings();
    EnableFormControls();
}

TfrmFlightLog::~TfrmFlightLog()
{
    // The focus moves while the children go, after the form is gone: the passenger hook must not hear it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Stops the refresh hooks, so a dataset signal during teardown does not reach a form that is
    // partly gone.
    disconnectFollow();
    // Placement is written here as well as in hideEvent.
    saveSettings();
}

// An empty callback in the operations disables its commands in EnableFormControls, and
// runOperation ignores it; refreshing here shows a change at once.
void TfrmFlightLog::SetOperations(FlightLogOperations operations)
{
    m_operations = std::move(operations);
    EnableFormControls();
}

// --- binding ---------------------------------------------------------------------------------

QList<core::dataui::FieldLink *> TfrmFlightLog::linksUnder(QWidget *root) const
{
    // findChildren searches the whole subtree, so editors in nested layouts and tabs are found; an
    // editor without a link is skipped.
    QList<core::dataui::FieldLink *> links;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (auto *editor = dynamic_cast<core::dataui::FieldEditor *>(w))
            if (editor->link())
                links.append(editor->link());
    return links;
}

// Links are kept in four groups because SetFieldColors treats the flight fields, the first leg
// page with the manifest, and the second leg page differently.
void TfrmFlightLog::bindFields()
{
    m_legPage1Links = linksUnder(m_ui->legPage1);
    m_legPage2Links = linksUnder(m_ui->legPage2);
    m_manifestLinks = linksUnder(m_ui->tsManifest);
    // Header and per-diem editors belong to the flight; the two leg pages and the manifest page
    // are all bound to the legs dataset.
    m_flightLinks = linksUnder(m_ui->headerPanel) + linksUnder(m_ui->tsPerDiem);
    const auto bind = [this](const QList<core::dataui::FieldLink *> &links, dbmanage::Dataset *ds) {
        for (core::dataui::FieldLink *link : links) {
            // The field name comes from the widget's "dataField" property; a widget without it
            // gives an empty name.
            const QString field = link->widget()->property("dataField").toString();
            link->bind(ds, field);
            // These fields start read-only, and SetFieldColors skips them, so only a double-click
            // unlocks them.
            if (kUnlockedByDoubleClick.contains(field))
                link->setReadOnly(true);
            // A refused write, for example a bad value for the field, is shown to the user as an
            // error message.
            connect(link, &core::dataui::FieldLink::writeRefused, this,
                    [](const QString &message) { core::helpers::error(message); });
        }
    };
    bind(m_flightLinks, m_flights);
    bind(m_legPage1Links + m_legPage2Links + m_manifestLinks, m_legs);
    // The aircraft combo stores Acft_No and shows Acft_ID from the flight-aircraft dataset.
    m_ui->Acft_No->setLookup(m_dm.dataset(component::tblFltAcft), u"Acft_No"_s, {u"Acft_ID"_s});
    for (const QString &crew : kCrewFields)
        if (auto *box = m_ui->central->findChild<core::dataui::FieldLookupCombo *>(crew))
            box->setLookup(m_dm.dataset(component::tblFltLegCrew), u"Pilot_No"_s, {u"Last_Name"_s, u"First_Name"_s});
    // Delay codes and pay types get tables of their own on the same connection, ordered by their
    // primary index; openLookups opens them when the window is shown and closeLookups closes them
    // when it is hidden.
    m_delayCodes = std::make_unique<dbmanage::Table>(&m_dm.adcOps, table::Delay);
    m_delayCodes->setIndexName(u"PRIMARY"_s);
    m_ui->Delay->setLookup(m_delayCodes.get(), u"Delay"_s, {u"Delay"_s, u"Description"_s});
    m_payTypes = std::make_unique<dbmanage::Table>(&m_dm.adcOps, table::PayType);
    m_payTypes->setIndexName(u"PRIMARY"_s);
    m_ui->FuelPayType->setLookup(m_payTypes.get(), u"PayType"_s, {u"PayType"_s});
    // Each completer matches without regard to case and pops up choices; its model stays empty
    // until fillCompleters runs.
    const auto complete = [this](QLineEdit *edit, QStringListModel *model) {
        auto *completer = new QCompleter(model, edit);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        edit->setCompleter(completer);
    };
    // From and To share one airport list, and both models are children of the window.
    m_airportIds = new QStringListModel(this);
    m_customerNos = new QStringListModel(this);
    complete(m_ui->From, m_airportIds);
    complete(m_ui->To, m_airportIds);
    complete(m_ui->Customer_No, m_customerNos);
    // The same rounding scheme is given to the leg grid's Delay_Duration column in setupGrids, so
    // the editor and the grid round alike.
    m_ui->Delay_Duration->setRoundingScheme(m_options.formats().roundingScheme());
    // Leaving an unlocked field posts the flight being edited, as the read-only fields are
    // meant to be changed one at a time.
    core::dataui::FieldLink *flightNo = m_ui->Flight_No->link();
    // Nothing happens while the flight is browsing; a failing post becomes a message through
    // reportErrors instead of a throw out of the slot.
    connect(flightNo, &core::dataui::FieldLink::left, this, [this] {
        core::helpers::reportErrors([this] {
            if (m_flights->isEditing())
                m_flights->post();
        });
    });
}

// Each model is given (field, header) pairs in column order.
void TfrmFlightLog::setupGrids()
{
    m_legModel = new FlightGridModel(m_legs,
                                     {{u"Leg"_s, u"Leg"_s},
                                      {u"Dep_Date"_s, u"Date"_s},
                                      {u"From"_s, u"From"_s},
                                      {u"To"_s, u"To"_s},
                                      {u"Time_Out"_s, u"Out"_s},
                                      {u"Time_Off"_s, u"Off"_s},
                                      {u"Time_On"_s, u"On"_s},
                                      {u"Time_In"_s, u"In"_s},
                                      {u"Block_Time"_s, u"Block"_s},
                                      {u"Flit_Time"_s, u"Flight"_s},
                                      {u"C_Name"_s, u"Captain"_s},
                                      {u"Delay"_s, u"Delay"_s},
                                      {u"Delay_Duration"_s, u"Delay Time"_s}},
                                     this);
    // Delay_Duration is shown as a duration, using the editor's time format and the options'
    // rounding.
    m_legModel->setDurationColumns({u"Delay_Duration"_s}, m_ui->Delay_Duration->eTimeFormat(),
                                   m_options.formats().roundingScheme());
    m_legModel->setReadOnly(true);  // legs are typed on the detail pages
    // RecordNo heads the squawk grid as "#", followed by the leg and the date noted.
    m_squawkModel = new FlightGridModel(m_squawks,
                                        {{u"RecordNo"_s, u"#"_s},
                                         {u"Leg"_s, u"Leg"_s},
                                         {u"Date_Noted"_s, u"Noted"_s},
                                         {u"MEL_Category"_s, u"MEL"_s},
                                         {u"Posted"_s, u"Posted"_s},
                                         {u"Description"_s, u"Description"_s}},
                                        this);
    m_squawkModel->setReadOnly(true);
    // The callback runs per cell but ignores the field, so a posted squawk's whole row gets the
    // read-only background; an invalid QColor leaves that colour at its default, and with no
    // Posted field nothing is coloured.
    m_squawkModel->setColours([this](int row, const dbmanage::Field &) -> std::optional<FlightGridModel::Colours> {
        const dbmanage::Field *posted = m_squawks->findField(field::Posted);
        if (posted && m_squawks->valueAt(row, posted).toBool())
            return FlightGridModel::Colours{buttonFace(this), QColor()};
        return std::nullopt;
    });
    // The passenger grid is the one grid left editable, typed in place; commitGridEditor and the
    // focus hook below serve it.
    m_passengerModel = new FlightGridModel(m_passengers,
                                           {{u"Name"_s, u"Name"_s},
                                            {u"Weight"_s, u"Weight"_s},
                                            {u"Legs_Flown"_s, u"Legs Flown"_s},
                                            {u"Lead_Passenger"_s, u"Lead"_s}},
                                           this);
    // For each grid, a GridCursorLink keeps the view's current row and the dataset's cursor
    // together; a refused move or write is shown as an error.
    const std::pair<QTableView *, FlightGridModel *> grids[]
        = {{m_ui->gridLegs, m_legModel}, {m_ui->gridSquawks, m_squawkModel}, {m_ui->gridPassengers, m_passengerModel}};
    for (const auto &[view, model] : grids) {
        auto *link = new core::dataui::GridCursorLink(view, model);
        connect(link, &core::dataui::GridCursorLink::moveRefused, this,
                [](const QString &m) { core::helpers::error(m); });
        connect(model, &core::dataui::DatasetModel::writeRefused, this,
                [](const QString &m) { core::helpers::error(m); });
        // Rows are the font height plus 6 pixels, e.g. a 16-pixel font gives 22-pixel rows.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
    }
    // The history is a second table over the same table as tblSquawk, ordered by BYACFTRECNO and
    // made a detail of the flights on Acft_No, so it lists the current flight's aircraft's squawks
    // and follows each move of the flight.
    m_history = std::make_unique<dbmanage::Table>(&m_dm.adcOps, m_dm.table(component::tblSquawk)->tableName());
    m_history->setIndexName(u"BYACFTRECNO"_s);
    m_history->setMaster(m_flights, {u"Acft_No"_s}, {u"Acft_No"_s});
    // Status is calculated per record from two presence tests; text that trims to empty counts as
    // absent, so a field holding only spaces is treated as missing.
    m_handlers << m_history->onCalcFields.add([](dbmanage::Dataset &ds) {
        const auto present = [&ds](const QString &f) { return !ds[f].asString().trimmed().isEmpty(); };
        ds[field::Status].setValue(aircraft::deferralStatus(present(field::Date_Corrected), present(field::WCRec_No)));
    });
    // The history grid never edits and always has the read-only shade.
    m_ui->gridHistory->verticalHeader()->hide();
    m_ui->gridHistory->horizontalHeader()->setStretchLastSection(true);
    m_ui->gridHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    paintGrid(m_ui->gridHistory, buttonFace(this));
    // Leaving the passenger list posts the passenger being typed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The grid and every widget inside it count, such as a cell editor, so moving between
        // cells does not post.
        const auto inPassengers = [this](const QWidget *w) {
            return w && (w == m_ui->gridPassengers || m_ui->gridPassengers->isAncestorOf(w));
        };
        // Posting happens only when focus leaves the grid entirely and a passenger is in edit.
        if (inPassengers(old) && !inPassengers(now) && m_passengers->isEditing())
            core::helpers::reportErrors([this] { PostPassenger(); });
    });
    // A double-click on a squawk row opens the squawk editor, like the Edit button.
    connect(m_ui->gridSquawks, &QTableView::doubleClicked, this,
            [this] { core::helpers::reportErrors([this] { EditSquawk(); }); });
}

void TfrmFlightLog::setupCommands()
{
    // Every command runs inside reportErrors, so an error becomes a message instead of escaping
    // the slot; the work is captured by value.
    const auto onAction = [this](QAction *a, std::function<void()> work) {
        connect(a, &QAction::triggered, this, [work] { core::helpers::reportErrors(work); });
    };
    const auto onButton = [this](QAbstractButton *b, std::function<void()> work) {
        connect(b, &QAbstractButton::clicked, this, [work] { core::helpers::reportErrors(work); });
    };
    const auto onKey = [this](const QKeySequence &key, std::function<void()> work) {
        // A window-wide shortcut, owned by the form.
        auto *s = new QShortcut(key, this);
        connect(s, &QShortcut::activated, this, [work] { core::helpers::reportErrors(work); });
    };

    // Flight.
    onAction(m_ui->fmNew, [this] { InsertNewFlight(); });
    onButton(m_ui->btnNewFlight, [this] { NewFltLog(); });
    onAction(m_ui->fmFind, [this] { FindFlight(); });
    onButton(m_ui->btnFind, [this] { FindFlight(); });
    // One operation both closes and opens a flight; EnableFormControls changes the labels to match
    // the flight's closed mark.
    onAction(m_ui->fmClose, [this] { runOperation(m_operations.closeOrOpenFlight); });
    onButton(m_ui->btnCloseFlight, [this] { runOperation(m_operations.closeOrOpenFlight); });
    onAction(m_ui->fmBatchClose, [this] { runOperation(m_operations.batchClose); });
    // Ctrl+F4 has no menu entry and does nothing when openAllClosed is not set.
    onKey(QKeySequence(Qt::CTRL | Qt::Key_F4), [this] {
        if (m_operations.openAllClosed)
            runOperation(m_operations.openAllClosed);
    });
    onAction(m_ui->fmClearWB, [this] { ClearOldWeightAndBalance(); });
    onAction(m_ui->fmArchive, [this] { ArchiveFlight(); });
    onAction(m_ui->fmRestore, [this] { RestoreFlight(); });
    onAction(m_ui->fmDelete, [this] { DeleteFlight(); });
    onAction(m_ui->fmExit, [this] { close(); });
    // MoveFlight codes: -2 first, -1 prior, 1 next, and any other value last.
    onButton(m_ui->navFirst, [this] { MoveFlight(-2); });
    onButton(m_ui->navPrior, [this] { MoveFlight(-1); });
    onButton(m_ui->navNext, [this] { MoveFlight(1); });
    onButton(m_ui->navLast, [this] { MoveFlight(2); });
    onButton(m_ui->navEdit, [this] { EditFlight(); });
    onButton(m_ui->navPost, [this] { PostFlight(); });
    onButton(m_ui->navCancel, [this] { CancelFlight(); });
    onButton(m_ui->navRefresh, [this] { RefreshFlight(); });
    onButton(m_ui->navWho, [this] { showWho(m_flights); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { MoveFlight(-2); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { MoveFlight(-1); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { MoveFlight(1); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { MoveFlight(2); });
    // Ctrl with either Return or the keypad Enter posts the flight when it is in edit and
    // otherwise starts editing it.
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        onKey(key, [this] { m_flights->isEditing() ? PostFlight() : EditFlight(); });
    // activated fires only on a user choice, not on setCurrentIndex, so the combo being set from
    // flightViewChanged does not loop back here; edits are posted before the view's filter
    // changes.
    connect(m_ui->cbView, &QComboBox::activated, this, [this](int index) {
        core::helpers::reportErrors([this, index] {
            PostChanges();
            m_rules.SetFlightView(FlightView(index));
        });
    });
    onButton(m_ui->btnSaveCustomer, [this] { SaveCustomer(); });

    // Legs.
    onAction(m_ui->lmNew, [this] { InsertNewLeg(); });
    onAction(m_ui->lmEdit, [this] { EditLeg(); });
    onAction(m_ui->lmDelete, [this] { DeleteLeg(); });
    onButton(m_ui->btnLegNew, [this] { InsertNewLeg(); });
    onButton(m_ui->btnLegEdit, [this] { EditLeg(); });
    onButton(m_ui->btnLegPost, [this] { PostLeg(); });
    onButton(m_ui->btnLegCancel, [this] { CancelLeg(); });
    onButton(m_ui->btnLegDelete, [this] { DeleteLeg(); });
    onButton(m_ui->btnCopyCrew, [this] { CopyCrew(); });
    // Changing the leg tab may post a leg of a closed flight and recomputes enabling and shading.
    connect(m_ui->legTabs, &QTabWidget::currentChanged, this,
            [this](int index) { core::helpers::reportErrors([this, index] { followLegPage(index); }); });

    // Passengers.
    onButton(m_ui->btnPaxNew, [this] { InsertPassenger(); });
    onButton(m_ui->btnPaxEdit, [this] { EditPassenger(); });
    onButton(m_ui->btnPaxPost, [this] { PostPassenger(); });
    onButton(m_ui->btnPaxCancel, [this] { CancelPassenger(); });
    onButton(m_ui->btnPaxDelete, [this] { DeletePassenger(); });

    // Squawks.
    onAction(m_ui->smNew, [this] { NewSquawk(); });
    onAction(m_ui->smEdit, [this] { EditSquawk(); });
    onAction(m_ui->smDelete, [this] { DeleteSquawk(); });
    onButton(m_ui->btnSqkNew, [this] { NewSquawk(); });
    onButton(m_ui->btnSqkEdit, [this] { EditSquawk(); });
    onButton(m_ui->btnSqkDelete, [this] { DeleteSquawk(); });
    onButton(m_ui->btnPostSquawk, [this] { PostSelectedSquawk(); });
    connect(m_ui->gridHistory, &QTableView::doubleClicked, this,
            [this] { core::helpers::reportErrors([this] { ShowHistorySquawk(); }); });

    // Configuration.
    onAction(m_ui->cmOptions, [this] { runOperation(m_operations.programOptions); });
    onAction(m_ui->cmRoutes, [this] { StandardRoutes(); });
    // The list editors get the session's permission check, which tells the user when a code is
    // refused.
    const auto listCheck = [this](int code) { return m_session.HasPermission(code, core::Tell::User); };
    // After a list is edited, openLookups refreshes the lookup tables and completers, so new
    // entries show at once.
    onAction(m_ui->cmDelay, [this, listCheck] {
        aircraft::itemwindows::TdlgListEditor::editList(m_dm, aircraft::itDelay, listCheck, this);
        openLookups();
    });
    onAction(m_ui->cmCustomers, [this, listCheck] {
        aircraft::itemwindows::TdlgListEditor::editList(m_dm, aircraft::itCustomers, listCheck, this);
        openLookups();
    });
    onAction(m_ui->cmPayTypes, [this, listCheck] {
        aircraft::itemwindows::TdlgListEditor::editList(m_dm, aircraft::itPayType, listCheck, this);
        openLookups();
    });
    // Switching pages recomputes enabling.
    connect(m_ui->pages, &QTabWidget::currentChanged, this, [this] { EnableFormControls(); });
}

// --- following the data ------------------------------------------------------------------------

void TfrmFlightLog::connectFollow()
{
    // Old connections go first, so showing the window again does not hook each signal twice.
    disconnectFollow();
    const auto refresh = [this] {
        core::helpers::reportErrors([this] {
            EnableFormControls();
            SetFieldColors();
        });
    };
    for (dbmanage::Dataset *ds :
         std::initializer_list<dbmanage::Dataset *>{m_flights, m_legs, m_passengers, m_squawks}) {
        // Each connection is kept in m_follow so that hideEvent and the destructor can drop
        // exactly these.
        m_follow << connect(ds, &dbmanage::Dataset::stateChanged, this, refresh);
        m_follow << connect(ds, &dbmanage::Dataset::scrolled, this, refresh);
        m_follow << connect(ds, &dbmanage::Dataset::recordsChanged, this, refresh);
    }
    // Only the flight also follows field changes, so editing a flight field such as the closed
    // mark recomputes enabling and shading.
    m_follow << connect(m_flights, &dbmanage::Dataset::dataChanged, this, refresh);
    // A view change made by the rules is mirrored into the combo.
    m_follow << connect(&m_rules, &FlightLogRules::flightViewChanged, this,
                        [this] { m_ui->cbView->setCurrentIndex(int(m_rules.flightView())); });
}

void TfrmFlightLog::disconnectFollow()
{
    // Only the connections made in connectFollow are dropped; the ones from the setup methods
    // stay.
    for (const QMetaObject::Connection &c : std::as_const(m_follow))
        disconnect(c);
    m_follow.clear();
}

// Does nothing when the history is already open or there is no connection, so a repeated show or
// an offline start is harmless.
void TfrmFlightLog::openHistory()
{
    if (m_history->isActive() || !m_dm.adcOps.isConnected())
        return;
    // The calculated Status field, 10 characters, is added once; the check keeps a later reopen
    // from adding it twice.
    if (!m_history->findField(field::Status))
        m_history->addCalculatedField({u"Status"_s, dbmanage::FieldType::Character, 10, 0});
    m_history->open();
    // The model and its cursor link are made on the first open only; later opens reuse them over
    // the same table.
    if (!m_historyModel) {
        m_historyModel = new FlightGridModel(m_history.get(),
                                             {{u"Squawk_No"_s, u"Squawk #"_s},
                                              {u"Date_Noted"_s, u"Noted"_s},
                                              {u"Status"_s, u"Status"_s},
                                              {u"Date_Corrected"_s, u"Corrected"_s},
                                              {u"Description"_s, u"Description"_s}},
                                             this);
        m_historyModel->setReadOnly(true);
        // An uncorrected squawk's status stands out.
        m_historyModel->setColours(
            [this](int row, const dbmanage::Field &f) -> std::optional<FlightGridModel::Colours> {
                // Only the Status column is coloured.
                if (f.name() != u"Status"_s)
                    return std::nullopt;
                const QVariant corrected = m_history->valueAt(row, m_history->fieldByName(field::Date_Corrected));
                // A squawk with a corrected date shows plainly; one with a null or empty corrected
                // date has its status drawn in red and white.
                if (!corrected.isNull() && !corrected.toString().isEmpty())
                    return std::nullopt;
                return FlightGridModel::Colours{QColor(Qt::red), QColor(Qt::white)};
            });
        new core::dataui::GridCursorLink(m_ui->gridHistory, m_historyModel);
    }
}

// Open tables are refreshed and closed ones opened, then the completers are refilled; without a
// connection nothing is touched.
void TfrmFlightLog::openLookups()
{
    if (!m_dm.adcOps.isConnected())
        return;
    for (dbmanage::Table *t : {m_delayCodes.get(), m_payTypes.get()}) {
        if (t->isActive())
            t->refresh();
        else
            t->open();
    }
    fillCompleters();
}

void TfrmFlightLog::fillCompleters()
{
    // Both lists are read again from the database on each call: on show, after a list is edited,
    // and after SaveCustomer.
    m_airportIds->setStringList(AirportIds(m_dm.adcOps));
    m_customerNos->setStringList(CustomerNumbers(m_dm.adcOps));
}

void TfrmFlightLog::closeLookups()
{
    // A failure to close is passed to an empty handler and ignored, so hiding goes on.
    for (dbmanage::Table *t : {m_delayCodes.get(), m_payTypes.get()})
        twq::guarded([t] { t->close(); }, [](const QString &) {});
}

void TfrmFlightLog::showEvent(QShowEvent *event)
{
    // The base event comes first; the scope guard closes the working window on every way out of
    // this method.
    QMainWindow::showEvent(event);
    core::helpers::WorkingWindow::show(windowTitle(), u"Locating data..."_s, false,
                                       core::helpers::WorkingWindow::Animation::FindFile);
    const auto done = qScopeGuard([] { core::helpers::WorkingWindow::close(); });
    core::helpers::reportErrors([this] {
        connectFollow();
        openHistory();
        openLookups();
        // The view this workstation saved, unless the list already follows it.
        if (m_flights->filter() != FlightLogRules::flightViewFilter(m_rules.flightView()) || !m_flights->filtered())
            m_rules.LoadFlightView();
        // The combo shows the view now in force.
        m_ui->cbView->setCurrentIndex(int(m_rules.flightView()));
        if (m_flights->isActive()) {
            // The flight last shown, else the last of the view.
            if (m_savedLogNo.isEmpty() || !m_flights->locate({u"Log_No"_s}, {m_savedLogNo}))
                m_flights->last();
        }
        EnableFormControls();
        SetFieldColors();
    });
}

void TfrmFlightLog::hideEvent(QHideEvent *event)
{
    // Edits are posted and the shown flight remembered while the tables are still followed; only
    // then are the hooks dropped and the history and lookup tables closed, with close errors
    // ignored.
    core::helpers::reportErrors([this] {
        PostChanges();
        if (hasFlight())
            m_savedLogNo = m_flights->fieldByName(field::Log_No)->asString();
    });
    disconnectFollow();
    twq::guarded([this] { m_history->close(); }, [](const QString &) {});
    closeLookups();
    // saveSettings stores the flight number just captured.
    saveSettings();
    QMainWindow::hideEvent(event);
}

void TfrmFlightLog::closeEvent(QCloseEvent *event)
{
    // A flight being closed finishes first.
    if (m_dm.runningAs(core::Intent::PostOnBehalf)) {
        // Ignoring the event keeps the window open; the user has to close it again afterwards.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmFlightLog::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Enabling is recomputed each time the window becomes the active one, not when it stops being
    // active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        core::helpers::reportErrors([this] { EnableFormControls(); });
}

void TfrmFlightLog::loadSettings()
{
    // Defaults of 990 by 410 hold when there is no settings path or reading fails; any error is
    // passed to an empty handler.
    const QString path = m_dm.workstation().path();
    int width = 990, height = 410;
    twq::guarded(
        [&] {
        if (path.isEmpty())
            return;
        const ini::IniFile ini(path);
        width = ini.readInteger(kSection, u"Width"_s, width);
        height = ini.readInteger(kSection, u"Height"_s, height);
        core::helpers::restoreWindowPosition(ini, kSection, this);
        if (ini.readString(kSection, u"WindowState"_s, u"wsNormal"_s) == u"wsMaximized"_s)
            setWindowState(windowState() | Qt::WindowMaximized);
        // An unknown stored page name gives -1 and leaves the current tab.
        const int page = kPageKeys.indexOf(ini.readString(kSection, u"Page"_s, u"tsManifest"_s));
        if (page >= 0)
            m_ui->pages->setCurrentIndex(page);
        const int legPage = ini.readInteger(kSection, u"LegPage"_s, 0);
        // Any stored leg page other than 1 means the first tab.
        m_ui->legTabs->setCurrentIndex(legPage == 1 ? 1 : 0);
        // The stored flight number is cut to 15 characters.
        m_savedLogNo = ini.readString(kSection, u"Record"_s).left(15);
        },
        [](const QString &) {});
    // The stored size is also the smallest; the largest a little beyond the screen.
    const QSize minimum(qMax(width, 400), qMax(height, 300));
    // Example: stored 1200 by 300 gives a minimum of 1200 by 300, bounded to 990 by 300; stored
    // 300 by 200 gives 400 by 300.
    setMinimumSize(minimum.boundedTo(QSize(990, 410)));
    if (const QScreen *s = screen())
        setMaximumSize(s->size() + QSize(10, 10));
    // Never smaller than the form needs, so no field is cut off at the first showing.
    resize(qMax(width, sizeHint().width()), qMax(height, sizeHint().height()));
}

void TfrmFlightLog::saveSettings()
{
    // With no settings path nothing is written.
    const QString path = m_dm.workstation().path();
    if (path.isEmpty())
        return;
    // An unwritable settings file costs the window its place next time, nothing more.
    twq::guarded(
        [&] {
        ini::IniFile ini(path);
        core::helpers::saveWindowPlacement(ini, kSection, this);
        ini.writeString(kSection, u"WindowState"_s, isMaximized() ? u"wsMaximized"_s : u"wsNormal"_s);
        // A tab index outside kPageKeys is stored as the manifest page.
        ini.writeString(kSection, u"Page"_s, kPageKeys.value(m_ui->pages->currentIndex(), u"tsManifest"_s));
        // Written as the raw index; loadSettings accepts only 1 and reads anything else as the
        // first tab.
        ini.writeInteger(kSection, u"LegPage"_s, m_ui->legTabs->currentIndex());
        // This is the flight remembered at the last hide, not necessarily the one shown now.
        ini.writeString(kSection, u"Record"_s, m_savedLogNo);
        },
        [](const QString &) {});
}

// --- state -------------------------------------------------------------------------------------

bool TfrmFlightLog::hasFlight() const
{
    // A flight exists only while the table is open and the rules do not report it empty; the other
    // state tests build on this one.
    return m_flights->isActive() && !m_rules.FlightEmpty();
}

bool TfrmFlightLog::flightClosed() const
{
    // fieldByName on Closed is reached only when a flight exists, as the && stops first.
    return hasFlight() && m_flights->fieldByName(field::Closed)->asBoolean();
}

bool TfrmFlightLog::browsing() const
{
    // False while the flight is in edit or insert, which turns off most flight commands.
    return hasFlight() && m_flights->state() == dbmanage::DatasetState::Browse;
}

bool TfrmFlightLog::allowed(int permission) const
{
    // A refused permission is reported to the user by the session.
    return m_session.HasPermission(permission, core::Tell::User);
}

bool TfrmFlightLog::closeCheckPassed() const
{
    // CloseCheck refuses by throwing DataModuleError: the message is shown and false returned;
    // other exceptions pass on to the caller.
    try {
        m_rules.CloseCheck();
        return true;
    } catch (const core::DataModuleError &e) {
        core::helpers::error(e.message());
        return false;
    }
}

TfrmFlightLog::Page TfrmFlightLog::currentPage() const
{
    // Page values equal the main tab indices; the casts here and in setCurrentPage rely on that.
    return Page(m_ui->pages->currentIndex());
}

void TfrmFlightLog::setCurrentPage(Page page)
{
    m_ui->pages->setCurrentIndex(int(page));
}

TfrmFlightLog::LegPage TfrmFlightLog::currentLegPage() const
{
    // LegPage values equal the leg tab indices.
    return LegPage(m_ui->legTabs->currentIndex());
}

void TfrmFlightLog::setCurrentLegPage(LegPage page)
{
    m_ui->legTabs->setCurrentIndex(int(page));
}

void TfrmFlightLog::followLegPage(int index)
{
    // The first page of a closed flight's leg is not for editing: a leg in edit is posted.
    if (index == lpTimesAndCrew && flightClosed() && m_legs->isEditing()) {
        // The editors of the second leg page are committed before the post, so text typed there is
        // not lost when the first page opens.
        core::dataui::FieldLink::commitAll(m_ui->legPage2);
        m_dm.PostStickyRecord(*m_legs);
    }
    EnableFormControls();
    SetFieldColors();
}

void TfrmFlightLog::EnableFormControls()
{
    // b is "browsing a flight" and bOpen "browsing an open one"; e.g. browsing a closed flight
    // gives b true and bOpen false, so Open Flight stays enabled while the leg and squawk menus
    // turn off.
    const bool closed = flightClosed();
    const bool b = browsing();
    const bool bOpen = b && !closed;
    const bool legEditing = m_legs->isEditing();
    const bool hasLeg = m_legs->isActive() && !m_legs->isEmpty();

    setWindowTitle(closed ? u"Flight Log [Closed]"_s : u"Flight Log"_s);
    m_ui->btnCloseFlight->setText(closed ? u"Open Flight"_s : u"Close Flight"_s);
    m_ui->btnCloseFlight->setToolTip(closed ? u"Delete displayed flight's information from pilot and aircraft logs."_s
                                            : u"Post displayed flight's information to pilot and aircraft logs."_s);
    m_ui->fmClose->setText(closed ? u"Open Flight..."_s : u"Close Flight..."_s);

    // Close and open need a browsing flight and the operation set.
    const bool closing = b && bool(m_operations.closeOrOpenFlight);
    m_ui->btnCloseFlight->setEnabled(closing);
    m_ui->fmClose->setEnabled(closing);
    m_ui->fmBatchClose->setEnabled(b && bool(m_operations.batchClose));
    m_ui->fmFind->setEnabled(b);
    m_ui->btnFind->setEnabled(b);
    // The log form needs the report kit, which this program does not have yet.
    m_ui->fmPrint->setEnabled(false);
    m_ui->btnPrint->setEnabled(false);
    m_ui->cmLogForm->setEnabled(false);
    m_ui->rmDuty->setEnabled(false);
    m_ui->fmArchive->setEnabled(b);
    m_ui->fmClearWB->setEnabled(b);
    // Restoring needs no current flight, only the callback and no flight in edit.
    m_ui->fmRestore->setEnabled(bool(m_operations.chooseArchivedFlight) && !m_flights->isEditing());
    const bool launching = mayLaunch();
    m_ui->fmNew->setEnabled(launching);
    m_ui->btnNewFlight->setEnabled(launching);
    m_ui->cmOptions->setEnabled(bool(m_operations.programOptions));

    // Deleting the flight and the leg and squawk menus need an open flight being browsed.
    m_ui->fmDelete->setEnabled(bOpen);
    m_ui->mmLegs->menuAction()->setEnabled(bOpen);
    m_ui->mmSquawks->menuAction()->setEnabled(bOpen);
    for (QAction *a : {m_ui->lmNew, m_ui->lmEdit, m_ui->lmDelete, m_ui->smNew, m_ui->smEdit, m_ui->smDelete})
        a->setEnabled(bOpen);
    m_ui->btnSqkNew->setEnabled(bOpen);
    // Posting a squawk also needs a squawk in the list and the postSquawk operation.
    m_ui->btnPostSquawk->setEnabled(bOpen && !m_squawks->isEmpty() && bool(m_operations.postSquawk));
    m_ui->btnSqkEdit->setEnabled(bOpen && !m_squawks->isEmpty());
    m_ui->btnSqkDelete->setEnabled(bOpen && !m_squawks->isEmpty());
    m_ui->btnLegNew->setEnabled(bOpen && !legEditing);
    m_ui->btnCopyCrew->setEnabled(bOpen && hasLeg);
    const bool paxEditing = m_passengers->isEditing();
    m_ui->btnPaxNew->setEnabled(bOpen && !paxEditing);
    m_ui->btnPaxEdit->setEnabled(bOpen && !paxEditing && !m_passengers->isEmpty());
    m_ui->btnPaxPost->setEnabled(bOpen && paxEditing);
    m_ui->btnPaxCancel->setEnabled(bOpen && paxEditing);
    m_ui->btnPaxDelete->setEnabled(bOpen && !paxEditing && !m_passengers->isEmpty());

    // The leg navigator: the second page stays usable on a closed flight.
    const bool secondPage = currentLegPage() == lpWeightsAndFuel;
    // On the weights page any browsed flight may edit legs, on the other page only an open one;
    // deleting a leg always needs an open flight.
    const bool legNav = secondPage ? b : bOpen;
    m_ui->btnLegEdit->setEnabled(legNav && !legEditing && hasLeg);
    m_ui->btnLegPost->setEnabled(legNav && legEditing);
    m_ui->btnLegCancel->setEnabled(legNav && legEditing);
    m_ui->btnLegDelete->setEnabled(bOpen && !legEditing && hasLeg);
    m_ui->btnCopyCrew->setVisible(!secondPage);

    // The flight navigator.
    const bool editing = m_flights->isEditing();
    // The navigator stays on during edit, because MoveFlight posts before moving.
    for (QAbstractButton *nav : {m_ui->navFirst, m_ui->navPrior, m_ui->navNext, m_ui->navLast})
        nav->setEnabled(hasFlight());
    m_ui->navEdit->setEnabled(b);
    m_ui->navPost->setEnabled(editing);
    m_ui->navCancel->setEnabled(editing);
    m_ui->navRefresh->setEnabled(b);
    m_ui->navWho->setEnabled(b);
    m_ui->btnSaveCustomer->setEnabled(hasFlight());
    // The view cannot change while the flight is in edit.
    m_ui->cbView->setEnabled(!editing);
}

void TfrmFlightLog::SetFieldColors()
{
    // Closing moves through the flight's records; the colours wait for its end.
    if (m_dm.runningAs(core::Intent::PostOnBehalf))
        return;
    // Flight fields, the first leg page and the manifest turn read-only on a closed flight; the
    // double-click fields keep whatever state they have.
    const bool closed = flightClosed();
    const bool legEditing = m_legs->isEditing();
    for (core::dataui::FieldLink *link : std::as_const(m_flightLinks))
        if (!kUnlockedByDoubleClick.contains(link->fieldName()))
            link->setReadOnly(closed);
    for (core::dataui::FieldLink *link : std::as_const(m_legPage1Links) + m_manifestLinks)
        if (!kUnlockedByDoubleClick.contains(link->fieldName()))
            link->setReadOnly(closed);
    // On a closed flight the second leg page is editable only while a leg is in edit.
    for (core::dataui::FieldLink *link : std::as_const(m_legPage2Links))
        link->setReadOnly(closed && !legEditing);
    // The fuel price is typed only when the main window allows it.
    m_ui->Fuel_Price->link()->setReadOnly((closed && !legEditing) || !m_dm.editing().allowFuelPriceEditing);
    // The aircraft is chosen only while the flight is in edit.
    m_ui->Acft_No->setEnabled(m_flights->isEditing());

    // Grids show the read-only shade on a closed flight; the passenger grid shows the editing
    // shade while a passenger is typed.
    paintGrid(m_ui->gridSquawks, closed ? buttonFace(this) : lightGreen(this));
    paintGrid(m_ui->gridLegs, closed ? buttonFace(this) : lightGreen(this));
    paintGrid(m_ui->gridPassengers, closed                      ? buttonFace(this)
                                    : m_passengers->isEditing() ? windowColour(this)
                                                                : lightGreen(this));
}

// --- flight commands ---------------------------------------------------------------------------

void TfrmFlightLog::runOperation(const std::function<void(QWidget *)> &operation)
{
    // An unset operation does nothing; otherwise edits are posted first so it works on stored
    // data, and the form is refreshed after, as the operation may change the flight.
    if (!operation)
        return;
    PostChanges();
    operation(this);
    EnableFormControls();
    SetFieldColors();
}

void TfrmFlightLog::PostChanges()
{
    // All editors under the window and the passenger cell editor are committed before any post, so
    // typed text reaches the fields.
    core::dataui::FieldLink::commitAll(this);
    commitGridEditor(m_ui->gridPassengers);
    // Tables are posted in this order: passengers, legs, squawks, then the flight; tables closed
    // or browsing are skipped.
    for (dbmanage::Table *t : {m_passengers, m_legs, m_squawks, m_flights})
        if (t->isActive() && t->isEditing())
            m_dm.PostStickyRecord(*t);
}

void TfrmFlightLog::InsertNewFlight()
{
    // The menu entry also checks the insert permission; the New Flight button calls NewFltLog
    // directly.
    if (!m_operations.launchWizard || !allowed(Perm::FLIns))
        return;
    NewFltLog();
}

QString TfrmFlightLog::NewFltLog()
{
    // Returns an empty number when there is no wizard, when the wizard returns no legs, or when
    // writing the flight gives no number.
    if (!m_operations.launchWizard)
        return {};
    PostChanges();
    const QList<NewLeg> legs = m_operations.launchWizard(this);
    if (legs.isEmpty())
        return {};
    // The hour-glass shows while it is written (the module's busy scope).
    const QString logNo = flights::NewFltLog(m_dm, m_rules, legs);
    if (logNo.isEmpty())
        return {};
    // The new flight becomes current, then leg 1 opens in edit on the times-and-crew page.
    m_flights->locate({u"Log_No"_s}, {logNo});
    // The dispatcher goes on with the first leg's times and crew.
    setCurrentPage(tsLegs);
    setCurrentLegPage(lpTimesAndCrew);
    m_legs->first();
    EditLeg();
    EnableFormControls();
    SetFieldColors();
    return logNo;
}

bool TfrmFlightLog::mayLaunch() const
{
    // No new flight while the current one is in edit.
    return bool(m_operations.launchWizard) && !m_flights->isEditing();
}

void TfrmFlightLog::LaunchNewFlight()
{
    if (mayLaunch())
        NewFltLog();
}

bool TfrmFlightLog::FindFlight()
{
    // Returns false when there is no flight; otherwise the result of the find dialog.
    if (!hasFlight())
        return false;
    PostChanges();
    return TdlgFindFlight::find(*m_flights, this);
}

void TfrmFlightLog::EditFlight()
{
    // Checks run in order: permission, a flight present, then the close check, before the edit is
    // tried and the user told of a failure.
    if (!allowed(Perm::FlMod))
        return;
    if (!hasFlight()) {
        core::helpers::error(u"Please add flight record."_s);
        return;
    }
    if (!closeCheckPassed())
        return;
    m_dm.TryEdit(m_flights, 2, core::Tell::User);
}

void TfrmFlightLog::PostFlight()
{
    // Commits every editor first, so typed text is in the record before the post.
    core::dataui::FieldLink::commitAll(this);
    if (m_flights->isEditing())
        m_dm.PostStickyRecord(*m_flights);
}

void TfrmFlightLog::CancelFlight()
{
    // Only after the user confirms are the changes dropped and the sticky edit mark cleared.
    if (m_flights->isEditing() && core::helpers::cancelChanges()) {
        m_flights->cancel();
        m_dm.ClearStickyEdit(*m_flights);
    }
}

void TfrmFlightLog::RefreshFlight()
{
    // Only the detail tables and the history are refreshed, not the flights table.
    PostChanges();
    for (dbmanage::Table *t : {m_passengers, m_squawks, m_legs, m_history.get()})
        if (t->isActive())
            t->refresh();
}

void TfrmFlightLog::MoveFlight(int where)
{
    // Without an open flights table nothing moves and nothing is posted.
    if (!m_flights->isActive())
        return;
    PostChanges();
    switch (where) {
    case -2: m_flights->first(); break;
    case -1: m_flights->prior(); break;
    case 1: m_flights->next(); break;
    default: m_flights->last(); break;
    }
}

void TfrmFlightLog::DeleteFlight()
{
    PostChanges();
    // Edits are posted before the checks; the confirmation asks for a typed Yes and names the
    // trimmed flight number.
    if (!hasFlight() || !allowed(Perm::FLDel) || !closeCheckPassed())
        return;
    const QString what = u"flight # "_s + m_flights->fieldByName(field::Flight_No)->asString().trimmed();
    if (!core::helpers::confirmErase(what, core::helpers::EraseScope::WithDetails, core::helpers::TypedYes::Asked))
        return;
    m_rules.DeleteFlight();
}

void TfrmFlightLog::ArchiveFlight()
{
    PostChanges();
    if (!hasFlight() || !allowed(Perm::FLDel))
        return;
    // The dialog is given whether the current flight is closed and its trimmed flight number.
    TdlgArchiveFlights dialog(m_dm, m_rules, flightClosed(),
                              m_flights->fieldByName(field::Flight_No)->asString().trimmed(), this);
    dialog.exec();
}

void TfrmFlightLog::RestoreFlight()
{
    if (!m_operations.chooseArchivedFlight || !allowed(Perm::FLDel))
        return;
    PostChanges();
    // An empty result means the user chose nothing.
    const std::optional<QString> logNo = m_operations.chooseArchivedFlight(this);
    if (!logNo || !core::helpers::ask(u"Ready to restore selected Flight. Proceed?"_s))
        return;
    m_rules.RestoreFlight(*logNo);
}

void TfrmFlightLog::ClearOldWeightAndBalance()
{
    if (!hasFlight() || !allowed(Perm::FlMod))
        return;
    PostChanges();
    // The day count of the erase dialog is kept in the program settings file named by the
    // operations.
    TdlgClearWeightAndBalance dialog(m_dm, m_rules, m_operations.programIni, this);
    dialog.exec();
}

void TfrmFlightLog::showWho(dbmanage::Dataset *dataset)
{
    // Nothing is shown for a closed or empty dataset, nor when the text is empty.
    if (!dataset->isActive() || dataset->isEmpty())
        return;
    const QString text = core::options::lastModifiedText(*dataset);
    if (!text.isEmpty())
        core::helpers::inform(text);
}

// Copies the flight's customer fields into the customer lookup table, updating a saved customer
// after a question or adding a new one.
void TfrmFlightLog::SaveCustomer()
{
    if (!hasFlight())
        return;
    PostChanges();
    const QString number = m_flights->fieldByName(field::Customer_No)->asString().trimmed();
    // A blank customer number only beeps.
    if (number.isEmpty()) {
        core::helpers::prompter().beep();
        return;
    }
    dbmanage::Table *customers = m_dm.table(component::tblCustomerLookup1);
    if (!customers || !customers->isActive())
        return;
    if (customers->locate({u"Customer_No"_s}, {number})) {
        if (!core::helpers::ask(u"Customer already saved. Do you want to update the information?"_s))
            return;
        // An existing customer is edited only after the user agrees and the edit succeeds.
        if (!m_dm.TryEdit(customers, 2, core::Tell::User))
            return;
    } else {
        customers->append();
    }
    try {
        // Fields missing from the customer table are skipped; Customer_No gets the trimmed number,
        // the rest the flight's values.
        for (const QString &f :
             {u"Customer_No"_s, u"Customer_Name"_s, u"Phone_1"_s, u"Phone_2"_s, u"Billing"_s, u"Contact"_s})
            if (dbmanage::Field *target = customers->findField(f))
                target->setValue(f == u"Customer_No"_s ? QVariant(number) : m_flights->fieldByName(f)->value());
        customers->post();
        // The completer is refilled so a new number is offered at once.
        fillCompleters();
    } catch (...) {
        // The customer list stays as it was; the reason goes to the user.
        if (customers->isEditing())
            customers->cancel();
        // The error is rethrown to the reportErrors wrapper of the command.
        throw;
    }
}

// --- legs --------------------------------------------------------------------------------------

void TfrmFlightLog::InsertNewLeg()
{
    // The legs page is shown even when the insert is then refused.
    setCurrentPage(tsLegs);
    if (!hasFlight() || !allowed(Perm::FlMod))
        return;
    PostChanges();
    // When the rules refuse the insert, no sticky edit is marked.
    if (!m_rules.InsertLeg())
        return;
    m_dm.MarkStickyEdit(*m_legs);
}

void TfrmFlightLog::EditLeg()
{
    setCurrentPage(tsLegs);
    if (!hasFlight() || m_legs->isEmpty() || !allowed(Perm::FlMod))
        return;
    // The close check applies only on the first leg page, as the weights page stays editable on a
    // closed flight.
    if (currentLegPage() == lpTimesAndCrew && !closeCheckPassed())
        return;
    if (m_dm.TryEdit(m_legs, 2, core::Tell::User))
        m_dm.MarkStickyEdit(*m_legs);
}

void TfrmFlightLog::PostLeg()
{
    // The leg tabs and the manifest page are both bound to the legs, so both are committed before
    // the post.
    core::dataui::FieldLink::commitAll(m_ui->legTabs);
    core::dataui::FieldLink::commitAll(m_ui->tsManifest);
    if (m_legs->isEditing())
        m_dm.PostStickyRecord(*m_legs);
}

void TfrmFlightLog::CancelLeg()
{
    if (m_legs->isEditing() && core::helpers::cancelChanges()) {
        m_legs->cancel();
        m_dm.ClearStickyEdit(*m_legs);
    }
}

void TfrmFlightLog::DeleteLeg()
{
    // Refusals go in order: no flight or no leg, the close check, permission, then a typed-Yes
    // confirmation.
    if (!hasFlight() || m_legs->isEmpty())
        return;
    if (!closeCheckPassed() || !allowed(Perm::FlMod))
        return;
    if (!core::helpers::confirmErase(u"the selected flight leg"_s, core::helpers::EraseScope::RecordOnly,
                                     core::helpers::TypedYes::Asked))
        return;
    m_dm.TryDelete(m_legs, 2, core::Tell::User);
}

void TfrmFlightLog::CopyCrew()
{
    if (!hasFlight() || m_legs->isEmpty())
        return;
    // The question names the current leg, e.g. leg 2 gives "Copy leg 2 crew to all subsequent legs
    // of this flight?".
    const int legNumber = m_legs->fieldByName(field::Leg)->asInteger();
    if (!core::helpers::ask(u"Copy leg %1 crew to all subsequent legs of this flight?"_s.arg(legNumber)))
        return;
    // Edits are posted only after the user agrees.
    PostChanges();
    if (m_rules.CopyCrewToFollowingLegs())
        core::helpers::inform(u"Crew successfully copied."_s);
}

// --- passengers --------------------------------------------------------------------------------

void TfrmFlightLog::InsertPassenger()
{
    setCurrentPage(tsManifest);
    if (!hasFlight() || !allowed(Perm::FlMod))
        return;
    PostChanges();
    // The passenger row is inserted through the data module, and the sticky mark is set only when
    // the insert succeeds.
    if (m_dm.InsertRecord(component::tblPassenger))
        m_dm.MarkStickyEdit(*m_passengers);
}

void TfrmFlightLog::EditPassenger()
{
    // Edit needs a flight, a passenger, permission and a passed close check.
    if (!hasFlight() || m_passengers->isEmpty() || !allowed(Perm::FlMod) || !closeCheckPassed())
        return;
    if (m_dm.TryEdit(m_passengers, 2, core::Tell::User))
        m_dm.MarkStickyEdit(*m_passengers);
}

void TfrmFlightLog::PostPassenger()
{
    // Passengers are typed in the grid, so only its cell editor is committed.
    commitGridEditor(m_ui->gridPassengers);
    if (m_passengers->isEditing())
        m_dm.PostStickyRecord(*m_passengers);
}

void TfrmFlightLog::CancelPassenger()
{
    if (m_passengers->isEditing() && core::helpers::cancelChanges()) {
        m_passengers->cancel();
        m_dm.ClearStickyEdit(*m_passengers);
    }
}

void TfrmFlightLog::DeletePassenger()
{
    // The same checks as editing, then a typed-Yes confirmation.
    if (!hasFlight() || m_passengers->isEmpty() || !allowed(Perm::FlMod) || !closeCheckPassed())
        return;
    if (!core::helpers::confirmErase(u"selected passenger"_s, core::helpers::EraseScope::RecordOnly,
                                     core::helpers::TypedYes::Asked))
        return;
    m_dm.TryDelete(m_passengers, 2, core::Tell::User);
}

// --- flight squawks ----------------------------------------------------------------------------

void TfrmFlightLog::NewSquawk()
{
    setCurrentPage(tsSquawks);
    if (!hasFlight() || !allowed(Perm::FlMod))
        return;
    PostChanges();
    // A refused insert stops here; otherwise the squawk editor opens on the new record.
    if (!m_rules.InsertSquawk())
        return;
    EditSquawk();
}

void TfrmFlightLog::EditSquawk()
{
    if (!hasFlight() || m_squawks->isEmpty() || !allowed(Perm::FlMod))
        return;
    // The squawk dialog gets the session's permission check and a way to add another squawk
    // through the rules.
    aircraft::squawkwindows::TdlgSquawk dialog(
        m_dm, m_options, m_squawkRules, [this](int code) { return m_session.HasPermission(code, core::Tell::User); },
        [this] { return m_rules.InsertSquawk(); }, this);
    // The dialog's tail number is the flight's trimmed Acft_ID.
    dialog.setTailNumber(m_flights->fieldByName(field::Acft_ID)->asString().trimmed());
    dialog.exec();
    // Whatever the dialog left in edit is kept, not lost.
    if (m_squawks->isEditing())
        m_dm.PostStickyRecord(*m_squawks);
}

void TfrmFlightLog::DeleteSquawk()
{
    if (!hasFlight() || m_squawks->isEmpty())
        return;
    // A posted squawk is refused before permission is checked.
    if (m_squawks->fieldByName(field::Posted)->asBoolean()) {
        core::helpers::error(u"Erasure of posted Squawks is prohibited!"_s);
        return;
    }
    if (!allowed(Perm::FlMod))
        return;
    if (!core::helpers::confirmErase(u"the selected squawk record"_s, core::helpers::EraseScope::RecordOnly,
                                     core::helpers::TypedYes::Asked))
        return;
    m_dm.TryDelete(m_squawks, 2, core::Tell::User);
}

void TfrmFlightLog::PostSelectedSquawk()
{
    if (!hasFlight() || m_squawks->isEmpty() || !m_operations.postSquawk)
        return;
    // An already posted squawk is refused before permission and the warning.
    if (m_squawks->fieldByName(field::Posted)->asBoolean()) {
        core::helpers::error(u"Selected squawk is already posted."_s);
        return;
    }
    if (!allowed(Perm::FlMod))
        return;
    if (!core::helpers::warnOk(
            u"The selected Squawk will be posted to the Aircraft records, after which you will not be able to edit the "
            "Squawk from this screen. Do you want to proceed?"_s))
        return;
    PostChanges();
    // On success the squawks are refreshed, so the row shows as posted and its buttons follow.
    if (m_operations.postSquawk(this))
        m_squawks->refresh();
}

void TfrmFlightLog::ShowHistorySquawk()
{
    // Shows the history record under the grid's cursor; an empty or closed history does nothing.
    if (!m_history->isActive() || m_history->isEmpty())
        return;
    aircraft::squawkwindows::TdlgSquawk dialog(m_dm, m_options, m_squawkRules, *m_history, this);
    dialog.setTailNumber(m_flights->fieldByName(field::Acft_ID)->asString().trimmed());
    dialog.exec();
}

// --- routes ------------------------------------------------------------------------------------

void TfrmFlightLog::StandardRoutes()
{
    // Edits are posted before the routes dialog opens.
    PostChanges();
    TdlgStandardRoutes dialog(m_dm, this);
    dialog.exec();
}

// --- for tests ---------------------------------------------------------------------------------

QAction *TfrmFlightLog::action(FlightLogCommand command) const
{
    // A switch without a default: a command added to the enum without its action does not build.
    const Ui::TfrmFlightLog &ui = *m_ui;
    switch (command) {
    case FlightLogCommand::NewFlight: return ui.fmNew;
    case FlightLogCommand::FindFlight: return ui.fmFind;
    case FlightLogCommand::PrintFlight: return ui.fmPrint;
    case FlightLogCommand::CloseFlight: return ui.fmClose;
    case FlightLogCommand::BatchClose: return ui.fmBatchClose;
    case FlightLogCommand::ClearWeightAndBalance: return ui.fmClearWB;
    case FlightLogCommand::ArchiveFlights: return ui.fmArchive;
    case FlightLogCommand::RestoreFlight: return ui.fmRestore;
    case FlightLogCommand::DeleteFlight: return ui.fmDelete;
    case FlightLogCommand::CloseWindow: return ui.fmExit;
    case FlightLogCommand::NewLeg: return ui.lmNew;
    case FlightLogCommand::EditLeg: return ui.lmEdit;
    case FlightLogCommand::DeleteLeg: return ui.lmDelete;
    case FlightLogCommand::NewSquawk: return ui.smNew;
    case FlightLogCommand::EditSquawk: return ui.smEdit;
    case FlightLogCommand::DeleteSquawk: return ui.smDelete;
    case FlightLogCommand::DutyReport: return ui.rmDuty;
    case FlightLogCommand::Options: return ui.cmOptions;
    case FlightLogCommand::LogForm: return ui.cmLogForm;
    case FlightLogCommand::StandardRoutes: return ui.cmRoutes;
    case FlightLogCommand::DelayCodes: return ui.cmDelay;
    case FlightLogCommand::Customers: return ui.cmCustomers;
    case FlightLogCommand::FuelPaymentTypes: return ui.cmPayTypes;
    }
    // Reached only for a value outside the enum's named values, such as an integer cast to the
    // enum.
    throw std::invalid_argument("TfrmFlightLog::action: not a command of the window");
}

QAbstractButton *TfrmFlightLog::button(const QString &name) const
{
    // Found by object name; null when no such button exists.
    return findChild<QAbstractButton *>(name);
}

QTableView *TfrmFlightLog::grid(const QString &name) const
{
    return findChild<QTableView *>(name);
}

core::dataui::FieldLink *TfrmFlightLog::fieldLink(const QString &objectName) const
{
    // Returns the first editor with that object name; its link may be null, and null is returned
    // when no editor matches.
    for (QWidget *w : findChildren<QWidget *>(objectName))
        if (auto *editor = dynamic_cast<core::dataui::FieldEditor *>(w))
            return editor->link();
    return nullptr;
}

}  // namespace twq::flights::window
