/*
 * Holds the flight log window's dialogs: a flight finder that moves the flights table's record by
 * typed flight-number prefix, and an archiver that sends either the shown closed flight or all
 * closed flights before a date to FlightLogRules. It also has a weight-and-balance eraser guarded
 * by two confirmations, and an editor for the standard routes table. DaysAndDate keeps a day-count
 * spin box and a date edit in step relative to today, and the archive and erase dialogs both use
 * it. Archive settings are kept in the workstation ini and the erase day count in the program ini.
 * Read and write errors there are passed to an empty handler.
 */
#include "flights/window/FlightLogDialogs.h"

#include "core/catalogue/Components.h"
#include "dbmanage/structure/Schema.h"
#include "flights/window/FlightGridModel.h"

#include "aircraft/itemwindows/TdlgListEditor.h"
#include "aircraft/LookupLists.h"
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldLink.h"
#include "core/dataui/FieldLookupCombo.h"
#include "core/dataui/GridCursorLink.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/WorkingWindow.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/Field.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"

#include "ui_TdlgArchiveFlights.h"
#include "ui_TdlgClearWeightAndBalance.h"
#include "ui_TdlgStandardRoutes.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace table = twq::schema::table;
namespace component = twq::core::component;

namespace twq::flights::window {

namespace {

// Ini section names: archive settings go to the workstation file, the erase day count to the
// program file.
const QString kArchiveSection = u"dlgArchiveFlights"_s;
const QString kEraseSection = u"frmWBClear"_s;

}  // namespace

// --- days and date -----------------------------------------------------------------------------

DaysAndDate::DaysAndDate(QSpinBox *days, QDateEdit *date, const QDate &today, int initialDays)
    : QObject(days), m_days(days), m_date(date), m_today(today)
{
    // The date range mirrors the spin range backwards from today. A spin range of 1 to 90 allows
    // dates from 90 days ago up to yesterday.
    m_date->setMaximumDate(today.addDays(-m_days->minimum()));
    m_date->setMinimumDate(today.addDays(-m_days->maximum()));
    // Clamps a saved count into the spin range, so 500 with a maximum of 365 becomes 365.
    m_days->setValue(qBound(m_days->minimum(), initialDays, m_days->maximum()));
    m_date->setDate(today.addDays(-m_days->value()));
    // Setting one widget fires the other's change signal. m_moving stops the two handlers from
    // feeding each other in a loop.
    connect(m_days, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_moving)
            return;
        m_moving = true;
        m_date->setDate(m_today.addDays(-value));
        m_moving = false;
    });
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (m_moving)
            return;
        m_moving = true;
        // daysTo counts from the chosen date to today, so a past date gives a positive day count.
        m_days->setValue(int(d.daysTo(m_today)));
        m_moving = false;
    });
}

QDate DaysAndDate::date() const
{
    return m_date->date();
}

int DaysAndDate::days() const
{
    return m_days->value();
}

// --- find --------------------------------------------------------------------------------------

TdlgFindFlight::TdlgFindFlight(dbmanage::Table &flights, QWidget *parent) : QDialog(parent), m_flights(flights)
{
    setWindowTitle(u"Find Flight"_s);
    resize(720, 420);
    auto *layout = new QVBoxLayout(this);
    auto *search = new QLineEdit(this);
    search->setObjectName(u"search"_s);
    search->setPlaceholderText(u"Flight #"_s);
    auto *view = new QTableView(this);
    view->setObjectName(u"grid"_s);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    // Read-only view of the flights table itself, so moving its record moves the grid's data
    // source too.
    auto *model = new FlightGridModel(&flights,
                                      {{u"Flight_No"_s, u"Flight #"_s},
                                       {u"Trip_Date"_s, u"Trip Date"_s},
                                       {u"Route"_s, u"Route"_s},
                                       {u"Customer_Name"_s, u"Customer"_s},
                                       {u"Closed"_s, u"Closed"_s}},
                                      view);
    model->setReadOnly(true);
    new core::dataui::GridCursorLink(view, model);
    // Widths in characters; digits are wider than the average character, so the number and
    // the date get room for ten digits.
    const QFontMetrics metrics = view->fontMetrics();
    // Width of a ten-digit date string in this font, used as the floor for the first two columns.
    const int digits = metrics.horizontalAdvance(u"00/00/0000"_s);
    const int widths[] = {10, 10, 40, 30, 6};
    for (int c = 0; c < 5; ++c)
        view->setColumnWidth(c, std::max(widths[c] * metrics.averageCharWidth(), c < 2 ? digits : 0) + 12);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(search);
    layout->addWidget(view);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(view, &QTableView::doubleClicked, this, &QDialog::accept);
    // setText does not emit textEdited, so upper-casing the box does not re-enter this handler.
    connect(search, &QLineEdit::textEdited, this, [this, search](const QString &text) {
        core::helpers::reportErrors([&] {
            const QString upper = text.toUpper();
            if (upper != text)
                search->setText(upper);
            const dbmanage::Field *number = m_flights.fieldByName(field::Flight_No);
            // Linear scan in table order that stops at the first trimmed Flight_No starting with
            // the typed text. No match leaves the record where it is, and empty text matches row
            // 0.
            for (int row = 0; row < m_flights.recordCount(); ++row)
                if (m_flights.valueAt(row, number).toString().trimmed().startsWith(upper, Qt::CaseInsensitive)) {
                    m_flights.setRecNo(row);
                    break;
                }
        });
    });
}

bool TdlgFindFlight::find(dbmanage::Table &flights, QWidget *parent)
{
    // With no open or no filled table, the dialog is never shown.
    if (!flights.isActive() || flights.isEmpty())
        return false;
    // Typing in the dialog moves the table's record. The Log_No is saved so a cancel can return to
    // the flight shown before.
    const QVariant before = flights.fieldByName(field::Log_No)->value();
    TdlgFindFlight dialog(flights, parent);
    if (dialog.exec() == QDialog::Accepted)
        return true;
    flights.locate({u"Log_No"_s}, {before});
    return false;
}

// --- archive -----------------------------------------------------------------------------------

TdlgArchiveFlights::TdlgArchiveFlights(core::TdmOps &dm, FlightLogRules &rules, bool currentClosed,
                                       const QString &flightNo, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgArchiveFlights>()), m_dm(dm), m_rules(rules)
{
    m_ui->setupUi(this);
    m_ui->lblFlight->setText(u"[Flight # %1]"_s.arg(flightNo));
    // Settings are read before DaysAndDate is built, because it takes m_initialDays as its
    // starting count.
    loadSettings();
    m_range = new DaysAndDate(m_ui->spDays, m_ui->edDate, m_dm.localNow().date(), m_initialDays);
    // Only a closed flight can go alone; an open one has not been posted anywhere yet.
    m_ui->rbCurrent->setEnabled(currentClosed);
    m_ui->lblFlight->setEnabled(currentClosed);
    // Overrides a saved "Current" choice when the shown flight is open.
    if (!currentClosed)
        m_ui->rbAll->setChecked(true);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TdlgArchiveFlights::~TdlgArchiveFlights() = default;

void TdlgArchiveFlights::loadSettings()
{
    twq::guarded(
        [&] {
        // With no workstation ini path, the defaults from the form and the 30-day member stay.
        if (m_dm.workstation().path().isEmpty())
            return;
        const ini::IniFile ini(m_dm.workstation().path());
        m_initialDays = ini.readInteger(kArchiveSection, u"DayCount"_s, 30);
        const bool current = ini.readBool(kArchiveSection, u"Current"_s, true);
        (current ? m_ui->rbCurrent : m_ui->rbAll)->setChecked(true);
        },
        [](const QString &) {});
}

void TdlgArchiveFlights::saveSettings()
{
    twq::guarded(
        [&] {
        if (m_dm.workstation().path().isEmpty())
            return;
        ini::IniFile ini(m_dm.workstation().path());
        ini.writeInteger(kArchiveSection, u"DayCount"_s, m_range->days());
        ini.writeBool(kArchiveSection, u"Current"_s, m_ui->rbCurrent->isChecked());
        ini.writeBool(kArchiveSection, u"Selected"_s, m_ui->rbAll->isChecked());
        },
        [](const QString &) {});
}

void TdlgArchiveFlights::accept()
{
    core::helpers::reportErrors([this] {
        saveSettings();
        const QString warning = u"The %1 will be removed from the database and placed in the Archive database. "
                                "Archived records cannot be viewed or modified, but can be Restored at a later date."_s;
        // Both checks are needed because a saved setting can leave rbCurrent checked while it is
        // disabled.
        if (m_ui->rbCurrent->isChecked() && m_ui->rbCurrent->isEnabled()) {
            if (!core::helpers::warnOk(warning.arg(u"displayed Flight"_s)))
                return;
            const dbmanage::Table *flights = m_dm.table(component::tblFltLog);
            // Archives by the Log_No of the flights table's current record.
            m_rules.ArchiveFlight(flights->fieldByName(field::Log_No)->asString());
        } else {
            const QDate before = m_range->date();
            if (!core::helpers::warnOk(
                    warning.arg(u"closed flights dated before "_s + QLocale().toString(before, QLocale::ShortFormat))))
                return;
            core::helpers::WorkingWindow::show(u"Archive Closed Flights"_s, u"Preparing list..."_s, true,
                                               core::helpers::WorkingWindow::Animation::None, true);
            const QStringList keys = m_rules.ClosedFlightsDatedBefore(before);
            // Stops when the user cancels the working window or at the first flight ArchiveFlight
            // refuses. Progress is the share done before this key: the fourth of four shows 75.
            for (int i = 0; i < keys.size() && !core::helpers::WorkingWindow::cancelled(); ++i) {
                core::helpers::WorkingWindow::setProgress(int(100.0 * i / keys.size()));
                QApplication::processEvents();
                if (!m_rules.ArchiveFlight(keys.at(i)))
                    break;
            }
            core::helpers::WorkingWindow::close();
        }
        // Reached only after the work runs. A declined warning returns earlier and leaves the
        // dialog open.
        QDialog::accept();
    });
    // Closes the working window again once reportErrors has returned, covering an exit from the
    // work that skipped the close inside it.
    core::helpers::WorkingWindow::close();
}

// --- weight and balance ------------------------------------------------------------------------

TdlgClearWeightAndBalance::TdlgClearWeightAndBalance(core::TdmOps &dm, FlightLogRules &rules, const QString &programIni,
                                                     QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TdlgClearWeightAndBalance>()),
      m_dm(dm),
      m_rules(rules),
      m_programIni(programIni)
{
    m_ui->setupUi(this);
    // 30 days is used when there is no program ini or reading it fails.
    int days = 30;
    twq::guarded(
        [&] {
        if (!m_programIni.isEmpty())
            days = ini::IniFile(m_programIni).readInteger(kEraseSection, u"DayCount"_s, 30);
        },
        [](const QString &) {});
    m_range = new DaysAndDate(m_ui->spDays, m_ui->edDate, m_dm.localNow().date(), days);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->btnStart, &QPushButton::clicked, this, [this] {
        bool done = false;
        // Declined prompts make StartErasure return true, so the dialog closes then as well. Only
        // a false result from the erasure keeps it open.
        core::helpers::reportErrors([&] { done = StartErasure(); });
        if (done)
            accept();
    });
}

TdlgClearWeightAndBalance::~TdlgClearWeightAndBalance()
{
    // The day count is saved on destruction, so it is kept whether the dialog was started or
    // closed.
    twq::guarded(
        [&] {
        if (!m_programIni.isEmpty()) {
            ini::IniFile ini(m_programIni);
            ini.writeInteger(kEraseSection, u"DayCount"_s, m_range->days());
        }
        },
        [](const QString &) {});
}

bool TdlgClearWeightAndBalance::StartErasure()
{
    const QDate before = m_range->date();
    core::helpers::prompter().beep();
    if (!core::helpers::warnOk(u"Preparing to PERMANENTLY erase all W&&B info in flights dated prior to %1. Okay to "
                               "proceed?"_s.arg(QLocale().toString(before, QLocale::ShortFormat))))
        return true;
    const std::optional<QString> typed = core::helpers::prompter().inputLine(
        windowTitle(), u"Please confirm erasure by typing \"Yes\", then click OK"_s);
    // Cancelled input, or anything but "Yes" in any case, abandons the erasure.
    if (!typed || typed->compare(u"Yes"_s, Qt::CaseInsensitive) != 0)
        return true;
    core::helpers::WorkingWindow::show(windowTitle(), u"Erasing W&&B information..."_s, false,
                                       core::helpers::WorkingWindow::Animation::DeleteFile);
    // The date is exclusive as worded in the prompt. The rules' success flag becomes this dialog's
    // result.
    const bool ok = m_rules.ClearWeightAndBalance(before);
    core::helpers::WorkingWindow::close();
    return ok;
}

// --- standard routes ---------------------------------------------------------------------------

TdlgStandardRoutes::TdlgStandardRoutes(core::TdmOps &dm, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TdlgStandardRoutes>()),
      m_dm(dm),
      m_routes(dm.table(component::tblRoutes))
{
    m_ui->setupUi(this);
    auto *model = new FlightGridModel(
        m_routes,
        {{u"Route_No"_s, u"Route ID"_s}, {u"Route"_s, u"Route (Airports)"_s}, {u"Customer_No"_s, u"Customer"_s}}, this);
    model->setReadOnly(true);
    auto *link = new core::dataui::GridCursorLink(m_ui->gridRoutes, model);
    // Refused moves and writes are shown as error messages rather than dropped.
    connect(link, &core::dataui::GridCursorLink::moveRefused, this, [](const QString &m) { core::helpers::error(m); });
    m_ui->gridRoutes->verticalHeader()->hide();
    m_ui->gridRoutes->horizontalHeader()->setStretchLastSection(true);
    // Each FieldLink in the form is bound to the routes table through its widget's dataField
    // property.
    for (core::dataui::FieldLink *l : findChildren<core::dataui::FieldLink *>()) {
        l->bind(m_routes, l->widget()->property("dataField").toString());
        connect(l, &core::dataui::FieldLink::writeRefused, this, [](const QString &m) { core::helpers::error(m); });
    }
    m_ui->Route_No->link()->setReadOnly(true);  // unlocked by a double-click
    m_ui->Acft_No->setLookup(m_dm.dataset(component::tblFltAcft), u"Acft_No"_s, {u"Acft_ID"_s});
    // A separate pilots table, ordered by last name and filtered to pilots not marked inactive,
    // where a null Inactive counts as active. All four crew combos below use this one table.
    m_pilots = std::make_unique<dbmanage::Table>(&m_dm.adcOps, table::Pilots);
    m_pilots->setIndexName(u"BYLAST_NAME"_s);
    m_pilots->setFilter(u"(Inactive=False) or (Inactive=Null)"_s);
    m_pilots->setFiltered(true);
    m_pilots->open();
    for (core::dataui::FieldLookupCombo *box : {m_ui->Captain, m_ui->FirstOfficer, m_ui->ACM1, m_ui->ACM2})
        box->setLookup(m_pilots.get(), u"Pilot_No"_s, {u"Last_Name"_s, u"First_Name"_s});
    core::datamodule_ui::RecordControls::attachToAll(this, m_dm);
    // Wraps each button's work in reportErrors so a failing action is reported without ending the
    // dialog.
    const auto on = [this](QAbstractButton *b, std::function<void()> work) {
        connect(b, &QAbstractButton::clicked, this, [work] { core::helpers::reportErrors(work); });
    };
    on(m_ui->btnNew, [this] { InsertRoute(); });
    on(m_ui->btnEdit, [this] { EditRoute(); });
    on(m_ui->btnPost, [this] { PostRoute(); });
    on(m_ui->btnCancel, [this] { CancelRoute(); });
    on(m_ui->btnDelete, [this] { DeleteRoute(); });
    on(m_ui->btnWho, [this] {
        if (!m_routes->isEmpty())
            core::helpers::inform(core::options::lastModifiedText(*m_routes));
    });
    on(m_ui->btnPickRoute, [this] { PickAirports(); });
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Button states are recomputed on every dataset state or record change, and once now for the
    // starting state.
    connect(m_routes, &dbmanage::Dataset::stateChanged, this, &TdlgStandardRoutes::followState);
    connect(m_routes, &dbmanage::Dataset::recordsChanged, this, &TdlgStandardRoutes::followState);
    followState();
}

TdlgStandardRoutes::~TdlgStandardRoutes() = default;

void TdlgStandardRoutes::followState()
{
    // Editing enables pick, post and cancel. Any other state enables new. Edit, who and delete
    // also need an active table with rows.
    const bool editing = m_routes->isEditing();
    const bool browsingRows = m_routes->isActive() && !editing && !m_routes->isEmpty();
    m_ui->btnPickRoute->setEnabled(editing);
    m_ui->btnNew->setEnabled(!editing);
    m_ui->btnEdit->setEnabled(browsingRows);
    m_ui->btnWho->setEnabled(browsingRows);
    m_ui->btnPost->setEnabled(editing);
    m_ui->btnCancel->setEnabled(editing);
    m_ui->btnDelete->setEnabled(browsingRows);
}

void TdlgStandardRoutes::InsertRoute()
{
    const std::optional<QString> typed
        = core::helpers::prompter().inputLine(u"Add Standard Route"_s, u"Enter a unique Route ID"_s);
    if (!typed)
        return;
    // Route IDs are stored trimmed and upper-cased, so " ab1 " becomes "AB1". Blank input adds
    // nothing.
    const QString id = typed->trimmed().toUpper();
    if (id.isEmpty())
        return;
    // Duplicate check on the normalised ID, made before a record is appended so a clash leaves the
    // table unchanged.
    if (m_routes->findRow({u"Route_No"_s}, {id}) >= 0) {
        core::helpers::error(u"Route ID ["_s + id + u"] is already defined."_s);
        return;
    }
    m_routes->append();
    m_routes->fieldByName(field::Route_No)->setValue(id);
}

void TdlgStandardRoutes::EditRoute()
{
    if (m_routes->isEmpty())
        return;
    // The edit is marked sticky only when TryEdit succeeds.
    if (m_dm.TryEdit(m_routes, 2, core::Tell::User))
        m_dm.MarkStickyEdit(*m_routes);
}

void TdlgStandardRoutes::PostRoute()
{
    // Widget contents are pushed into the record before posting, so text still being typed is
    // included.
    core::dataui::FieldLink::commitAll(this);
    if (m_routes->isEditing())
        m_dm.PostStickyRecord(*m_routes);
}

void TdlgStandardRoutes::CancelRoute()
{
    // Leaves the edit in place unless the user agrees to drop the changes.
    if (m_routes->isEditing() && core::helpers::cancelChanges()) {
        m_routes->cancel();
        m_dm.ClearStickyEdit(*m_routes);
    }
}

void TdlgStandardRoutes::DeleteRoute()
{
    if (m_routes->isEmpty())
        return;
    if (!core::helpers::confirmErase(u"standard route "_s
                                         + m_routes->fieldByName(field::Route_No)->asString().trimmed(),
                                     core::helpers::EraseScope::WithDetails, core::helpers::TypedYes::Asked))
        return;
    m_dm.TryDelete(m_routes, 2, core::Tell::User);
}

void TdlgStandardRoutes::PickAirports()
{
    if (!m_routes->isEditing())
        return;
    // The airport picker opens in select-only mode, seeded with the current route text. Its result
    // replaces the Route field only on OK.
    aircraft::itemwindows::TdlgListEditor picker(m_dm, aircraft::itAirport, this);
    picker.FSelecting = true;
    picker.FAllowEdit = false;
    picker.FItemString = m_routes->fieldByName(field::Route)->asString();
    if (picker.exec() == QDialog::Accepted)
        m_routes->fieldByName(field::Route)->setValue(picker.itemString());
}

void TdlgStandardRoutes::done(int result)
{
    // Closing keeps what was typed.
    const bool posted = core::helpers::reportErrors([this] { PostRoute(); });
    // The dialog closes only when the post ran without error and the record left edit mode.
    // Otherwise it stays open with the edit intact.
    if (posted && !m_routes->isEditing())
        QDialog::done(result);
}

}  // namespace twq::flights::window
