/*
 * Runs the dialog that builds a new flight log as a wizard whose pages go from aircraft through
 * airports and crew to the flight number, with every choice kept in the one NewFlightPlan member
 * m_plan. The grids only show the plan and the database lists, and each user action changes m_plan
 * and then redraws through showRoute, showLegs or showPanels, which also refresh the Prev/Next/OK
 * buttons. Pages change only through enterPage, which raises m_changingPage so that the tab
 * widget's own change signal can tell those changes from clicks, and builds the legs and pilot
 * list before the crew page shows. Settings are read once in the constructor before any signal is
 * connected, and written in done() on every close. The pilot panels open only when the
 * m_mayOpenPilot check allows it, asked aloud on a click and quietly while browsing.
 */
#include "flights/launch/TdlgNewLog.h"

#include "aircraft/MaintItems.h"
#include "aircraft/Squawks.h"
#include "base/ini/IniFile.h"
#include "calc/AirportIdentifier.h"
#include "calc/CalendarPeriods.h"
#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldAccess.h"
#include "core/helpers/Messages.h"
#include "core/helpers/ScreenFit.h"
#include "core/options/OptionsRecord.h"
#include "flights/CrewCandidates.h"
#include "flights/FlightLogs.h"
#include "flights/LaunchLists.h"
#include "pilots/currency/TdmCurrency.h"
#include "ui_TdlgNewLog.h"

#include <QApplication>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace twq::flights::launch {

namespace {

// Shown both when the tab bar is clicked and when the page changes without m_changingPage raised,
// since pages must go through Prev/Next.
const QString kTabMessage = u"Use Prev/Next buttons below."_s;
// The ini section that holds the dialog's size, position, airport search key, panel states and
// rated-only choice.
const QString kSection = u"dlgNewLog"_s;

// The crew columns of the leg grid, after Leg, From and To.
constexpr int kFirstCrewColumn = 3;
// Crew position p is shown in leg column kFirstCrewColumn + p; the bracketed keys match the
// shortcuts built in the constructor from Qt::Key_1 + p.
const QStringList kCrewTitles{u"Captain [Ctrl-1]"_s,       u"First Officer [Ctrl-2]"_s, u"Crew Member 1 [Ctrl-3]"_s,
                              u"Crew Member 2 [Ctrl-4]"_s, u"Crew Member 3 [Ctrl-5]"_s, u"Crew Member 4 [Ctrl-6]"_s};

// Header labels of the pilot grid and also the keys that figureOf looks up, so a renamed label
// here loses its colouring unless figureOf's table changes with it; loadPilots fills its cells in
// this same order.
const QStringList kPilotColumns{
    u"Pilot"_s, u"ATP"_s, u"Comm"_s, u"293"_s,  u"Other"_s,       u"Cat"_s,       u"Class"_s,           u"Type"_s,
    u"Day"_s,   u"Nit"_s, u"Apch"_s, u"Hold"_s, u"Past 24 Hrs"_s, u"Other Rem"_s, u"Next Due (zulu)"_s, u"Hrs Rem"_s};

// The airport list's search keys (grid columns, in this order) and the list order that goes with
// each, as the settings name them (ArptSearch, AirportIndex).
struct AirportKey
{
    // Header text of the airports grid, and the data stored with each search-key combo item.
    const char *column;
    // The name written as AirportIndex and matched back in loadSettings when no ArptSearch key is
    // stored.
    const char *index;
};
// Each key's position is used three ways: as the AirportOrder value in loadAirports, as the combo
// index, and as the grid column searched in searchAirport, so the order must stay ID, Name, City,
// State like the grdAirports headers.
constexpr AirportKey kAirportKeys[] = {{"ID", "ById"}, {"Name", "ByName"}, {"City", "ByCity"}, {"State", "ByState"}};

// The 293 checks of a type rating, in the order TypeRatingDueDates gives them.
const QStringList kDueCaptions{u"Check Ride (b)"_s, u"Test (1)"_s, u"Test (2)-(3)"_s, u"Test (4)-(8)"_s};

// A cell in the colours of its due level; a normal one keeps the grid's look.
void paint(QTableWidgetItem *item, calc::DueLevel level)
{
    // Levels that need no colour give invalid colours.
    const core::dataui::LevelColours colours = core::dataui::dueLevelColours(level);
    // An uncoloured item keeps no BackgroundRole data, which is also how KeepColoursDelegate tells
    // plain cells from warning cells.
    if (!colours.isValid())
        return;
    item->setBackground(colours.background);
    item->setForeground(colours.text);
}

// The figure a column of the pilot list shows; none for the plain ones.
std::optional<CrewCandidate::Figure> figureOf(const QString &column)
{
    using F = CrewCandidate::Figure;
    // Built once; columns not listed (Cat, Class, Type, Apch, Hold, Past 24 Hrs, Next Due) get no
    // figure and so no colour or tooltip.
    static const QHash<QString, F> figures{
        {u"Pilot"_s, F::Name},       {u"ATP"_s, F::MedicalAtp},        {u"Comm"_s, F::MedicalCommercial},
        {u"293"_s, F::Check293},     {u"Other"_s, F::CheckOther},      {u"Day"_s, F::DayCurrent},
        {u"Nit"_s, F::NightCurrent}, {u"Other Rem"_s, F::RecentBlock}, {u"Hrs Rem"_s, F::DayOffHours}};
    // A lookup by exact header text: a changed label makes the column plain.
    const auto it = figures.constFind(column);
    return it == figures.constEnd() ? std::nullopt : std::optional<F>(*it);
}

// Selected rows keep their warning colours: a coloured cell of the selected row shows a frame in
// the selection colour instead of the highlight, which would hide the red or yellow.
class KeepColoursDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only selected cells that carry a background take the special path; all others paint as the
    // style would.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // An unselected cell, or a selected one with no warning background, paints normally with
        // the highlight.
        if (!option.state.testFlag(QStyle::State_Selected) || !index.data(Qt::BackgroundRole).isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // A copy with the selected flag cleared makes the base class paint the cell's own red or
        // yellow background instead of the highlight.
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, plain, index);
        // The pen change is saved and restored so it does not leak into the painting of later
        // cells.
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 3));
        // A 3-pixel frame in the highlight colour, inset by one pixel on top and left and two on
        // the right and bottom so the pen stays inside the cell.
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};

// Every grid cell comes from here: selectable, enabled and draggable but never editable, so pilot
// rows can be dragged onto legs while no text can be typed into a grid.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    return item;
}

// Resets a grid to empty rows under the given headers, with whole-row single selection, no editing
// and rows one font height plus 6 pixels high.
void prepareGrid(QTableWidget *grid, const QStringList &headers)
{
    // clear() also drops the headers, which are set again just below.
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
}

// A one-row grid of figures under captions: no selection, no scroll bars, as high as its header
// and row.
void prepareStrip(QTableWidget *grid, const QStringList &headers)
{
    // Reuses prepareGrid and then overrides selection and focus for a display-only strip.
    prepareGrid(grid, headers);
    grid->setRowCount(1);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Exact height for one row, e.g. a 24-pixel header, a 20-pixel row and a 1-pixel frame on each
    // side give 46 pixels.
    grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() + grid->verticalHeader()->defaultSectionSize()
                         + 2 * grid->frameWidth());
}

// Columns first fit their contents, then the last one stretches to fill what is left.
void fitColumns(QTableWidget *grid)
{
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);
}

// An invalid or null date gives an empty string, so missing dates show as blank cells.
QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(u"MM/dd/yyyy"_s) : QString();
}

}  // namespace

// Builds the pages, restores the settings, loads the first lists and wires every control; all
// handlers that can fail run through guard or reportErrors.
TdlgNewLog::TdlgNewLog(core::TdmOps &dm, core::options::OptionsRecord &options, pilots::currency::TdmCurrency *currency,
                       QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgNewLog>()), m_dm(dm), m_options(options), m_currency(currency)
{
    // setupUi must come first: every m_ui widget used below is created by it.
    m_ui->setupUi(this);
    // The same floors of 815 by 500 that loadSettings applies to a stored size.
    setMinimumSize(815, 500);
    // The departure date defaults to today in the data module's local time, and the calendar is
    // given the same date; the calendar's signal is not connected yet, so m_plan is set directly.
    const QDate today = m_dm.localNow().date();
    m_plan.clear();
    m_plan.depDate = today;
    m_ui->calDepDate->setSelectedDate(today);

    // Currency as of today, in the short form the crew page needs.
    if (m_currency) {
        // A status built for another day is invalidated before BuildStatus runs for today in the
        // local zone; m_currency may be null, and then the due-date colours and limit tooltips are
        // left out.
        if (m_currency->Basis().date != today)
            m_currency->Invalidate();
        m_currency->BuildStatus(m_options.current().zoneL, pilots::currency::TdmCurrency::Mode::Abbreviated, today);
    }
    m_ui->lblCurrency->setText(u"(Currency information as of %1)"_s.arg(dateText(today)));

    // Headers are fixed here; the rows come later from loadAircraft, showAircraftDetails,
    // loadAirports, loadPilots and showLegs.
    prepareGrid(m_ui->grdAircraft, {u"Tail No"_s, u"Type"_s, u"293 Req"_s, u"Status"_s});
    prepareGrid(m_ui->grdSquawks, {u"Squawk"_s, u"Reported"_s, u"Description"_s, u"Resolved"_s, u"Action"_s});
    prepareGrid(m_ui->grdMaint, {u"Item"_s, u"Due Date"_s, u"Hrs Rem"_s, u"Cyc Rem"_s, u"Mos Rem"_s, u"Days Rem"_s});
    prepareGrid(m_ui->grdAirports, {u"ID"_s, u"Name"_s, u"City"_s, u"State"_s});
    prepareGrid(m_ui->grdPilots, kPilotColumns);
    // Leg, From and To come before the crew titles, which is why kFirstCrewColumn is 3.
    QStringList legHeaders{u"Leg"_s, u"From"_s, u"To"_s};
    legHeaders << kCrewTitles;
    prepareGrid(m_ui->grdLegs, legHeaders);
    // The delegates are parented to their grids, which own them.
    m_ui->grdPilots->setItemDelegate(new KeepColoursDelegate(m_ui->grdPilots));
    m_ui->grdLegs->setItemDelegate(new KeepColoursDelegate(m_ui->grdLegs));
    // Item text and data are both the column name: loadSettings and loadAirports match by data,
    // while searchAirport and saveSettings use the index.
    for (const AirportKey &key : kAirportKeys)
        m_ui->cboSearchKey->addItem(QString::fromLatin1(key.column), QString::fromLatin1(key.column));
    m_ui->cboSearchKey->setToolTip(u"The airport list is sorted by this column, and typing finds the first match"_s);
    // The due-date strip keeps fixed captions; the block-totals strip gets its headers per pilot
    // in showBlockTotals.
    prepareStrip(m_ui->grdDueDates, kDueCaptions);
    // Panel bodies and their refusal labels start hidden; showPanels decides what shows once a
    // pilot is selected.
    for (QWidget *body : {static_cast<QWidget *>(m_ui->grdBlockTotals), static_cast<QWidget *>(m_ui->lblBlockRefused),
                          static_cast<QWidget *>(m_ui->grdDueDates), static_cast<QWidget *>(m_ui->lblDueRefused)})
        body->hide();
    // Runs before any signal is connected, so restoring the combo index and the rated-only box
    // triggers no handler.
    loadSettings();

    // Pilots are dragged from the list onto a crew cell of a leg.
    m_ui->grdPilots->setDragEnabled(true);
    // Drag-only on the pilot list and drop-only on the legs: pilots move one way, from the list
    // onto a crew cell.
    m_ui->grdPilots->setDragDropMode(QAbstractItemView::DragOnly);
    m_ui->grdLegs->setAcceptDrops(true);
    // Drop events arrive at the viewport, so both it and the view accept drops, and the filter
    // watches the viewport.
    m_ui->grdLegs->viewport()->setAcceptDrops(true);
    m_ui->grdLegs->setDragDropMode(QAbstractItemView::DropOnly);
    // The filters serve leg drag-and-drop, keypad +/- on the legs, clicks on the tab bar and Enter
    // in the search box; see eventFilter.
    m_ui->grdLegs->viewport()->installEventFilter(this);
    m_ui->grdLegs->installEventFilter(this);
    m_ui->tabPages->tabBar()->installEventFilter(this);
    m_ui->edtSearch->installEventFilter(this);

    // The first lists load inside reportErrors, the same wrapper that guard gives every button
    // handler below.
    core::helpers::reportErrors([&] {
        loadAircraft();
        loadAirports();
        // Load Route is enabled only when at least one standard route exists.
        m_ui->btnLoadRoute->setEnabled(HasStandardRoutes(m_dm.adcOps));
    });

    // guard turns a callable into a slot that runs it inside reportErrors; the callable is
    // captured by value, so it outlives this constructor.
    const auto guard = [](auto fn) { return [fn] { core::helpers::reportErrors(fn); }; };
    connect(m_ui->btnNext, &QPushButton::clicked, this, guard([this] { goNext(); }));
    connect(m_ui->btnPrev, &QPushButton::clicked, this, guard([this] { goPrev(); }));
    connect(m_ui->btnOk, &QPushButton::clicked, this, guard([this] { pressOk(); }));
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->btnLoadRoute, &QPushButton::clicked, this, guard([this] { loadStandardRoute(); }));
    // The grid rows and m_aircraftList are filled in the same order, so the row index picks the
    // aircraft; the bounds check covers the -1 of an empty selection.
    connect(m_ui->grdAircraft, &QTableWidget::itemSelectionChanged, this, guard([this] {
                const int row = m_ui->grdAircraft->currentRow();
                if (row >= 0 && row < m_aircraftList.size())
                    chooseAircraft(m_aircraftList.at(row).acftId);
            }));
    // textEdited fires only on typing, not on the clear() calls after an airport is added, so
    // clearing the box starts no search.
    connect(m_ui->edtSearch, &QLineEdit::textEdited, this, [this](const QString &text) { searchAirport(text); });
    // A new key reloads the list in that key's order and repeats the search against the new
    // column.
    connect(m_ui->cboSearchKey, &QComboBox::currentIndexChanged, this, guard([this] {
                loadAirports();
                searchAirport(m_ui->edtSearch->text());
            }));
    // Shared by the Add button and a double-click: the airport ID always comes from column 0,
    // whatever the search key.
    const auto appendCurrent = guard([this] {
        const int row = m_ui->grdAirports->currentRow();
        if (row < 0)
            return;
        m_plan.appendAirport(m_ui->grdAirports->item(row, 0)->text());
        showRoute();
    });
    connect(m_ui->btnAddAirport, &QPushButton::clicked, this, appendCurrent);
    connect(m_ui->grdAirports, &QTableWidget::itemDoubleClicked, this, appendCurrent);
    connect(m_ui->btnRemoveAirport, &QPushButton::clicked, this, guard([this] { removeSelectedAirports(); }));
    connect(m_ui->btnClearRoute, &QPushButton::clicked, this, guard([this] {
                m_plan.clearRoute();
                showRoute();
            }));
    connect(m_ui->lstRoute, &QListWidget::itemDoubleClicked, this, guard([this] {
                // A copy of the airport goes to the end: out and back in one click.
                if (QListWidgetItem *item = m_ui->lstRoute->currentItem())
                    m_plan.appendAirport(item->text());
                showRoute();
            }));
    // Works only when an m_addAirport callback is set; it receives the normalised search text and
    // returns the new ID, and an empty ID means nothing was added.
    connect(m_ui->btnNewAirport, &QPushButton::clicked, this, guard([this] {
                if (!m_addAirport)
                    return;
                const QString id = m_addAirport(NormaliseAirportId(m_ui->edtSearch->text()));
                if (id.isEmpty())
                    return;
                // The list is reloaded so the new airport appears in it before being appended to
                // the route.
                loadAirports();
                m_plan.appendAirport(id);
                m_ui->edtSearch->clear();
                showRoute();
            }));
    // The toggled handlers need the bool, so they wrap reportErrors directly instead of going
    // through guard.
    connect(m_ui->btnBlockTotals, &QToolButton::toggled, this,
            [this](bool on) { core::helpers::reportErrors([&] { expandPanel(m_ui->btnBlockTotals, on); }); });
    connect(m_ui->btnDueDates, &QToolButton::toggled, this,
            [this](bool on) { core::helpers::reportErrors([&] { expandPanel(m_ui->btnDueDates, on); }); });
    connect(m_ui->grdPilots, &QTableWidget::itemSelectionChanged, this, guard([this] { selectedPilotChanged(); }));
    connect(m_ui->chkRatedOnly, &QCheckBox::toggled, this, guard([this] { loadPilots(); }));
    connect(m_ui->btnDuplicateLeg, &QPushButton::clicked, this, guard([this] { duplicateLeg(); }));
    connect(m_ui->btnNextNumber, &QPushButton::clicked, this, guard([this] { takeNextNumber(); }));
    // Typing '+' asks for the next free number; takeNextNumber blocks this signal while it writes
    // the field, so the handler does not run again.
    connect(m_ui->edtFlightNo, &QLineEdit::textChanged, this, guard([this] {
                const QString text = m_ui->edtFlightNo->text();
                if (text.contains(u'+')) {
                    takeNextNumber();
                    return;
                }
                m_plan.flightNo = text.trimmed();
                updateButtons();
            }));
    // Keeps depDate in step with the calendar; pressOk reads the calendar once more before
    // accepting.
    connect(m_ui->calDepDate, &QCalendarWidget::selectionChanged, this,
            [this] { m_plan.depDate = m_ui->calDepDate->selectedDate(); });
    // m_changingPage is raised only by enterPage and the constructor, so any other page change
    // beeps and shows the message.
    connect(m_ui->tabPages, &QTabWidget::currentChanged, this, [this](int) {
        if (m_changingPage)
            return;
        // Pages change only through Prev/Next, which run the page rules.
        QApplication::beep();
        if (m_dm.ui().info)
            m_dm.ui().info(kTabMessage);
    });

    // Keys: Ctrl+1 … Ctrl+6 (main or keypad digits) assign, Ctrl+PgUp/PgDn step the pages.
    for (int p = 0; p < CrewPositionCount; ++p) {
        // Position p gets Ctrl+(p+1); keypad digits carry KeypadModifier, so a second shortcut
        // covers them.
        const Qt::Key digit = Qt::Key(Qt::Key_1 + p);
        for (const QKeyCombination key : {QKeyCombination(Qt::ControlModifier, digit),
                                          QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, digit)}) {
            auto *shortcut = new QShortcut(QKeySequence(key), this);
            connect(shortcut, &QShortcut::activated, this, guard([this, p] {
                        // The shortcuts are dialog-wide but assign crew only on the crew page.
                        if (page() == NewFlightPlan::pgCrew)
                            assignSelectedPilot(p);
                    }));
        }
    }
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this), &QShortcut::activated, this,
            guard([this] { goPrev(); }));
    // On the last page Ctrl+PgDn acts as OK, since there is no Next there.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this), &QShortcut::activated, this, guard([this] {
                if (page() == NewFlightPlan::pgFlightNo)
                    pressOk();
                else
                    goNext();
            }));

    // The first page is set with the flag raised so the currentChanged handler stays silent.
    m_changingPage = true;
    m_ui->tabPages->setCurrentIndex(NewFlightPlan::pgAircraft);
    m_changingPage = false;
    updateButtons();
}

TdlgNewLog::~TdlgNewLog() = default;

// The tab index is compared directly with NewFlightPlan's page constants, so the tab order in the
// form must match them.
int TdlgNewLog::page() const
{
    return m_ui->tabPages->currentIndex();
}

// --- pages --------------------------------------------------------------------------------------

bool TdlgNewLog::goNext()
{
    // Refused on the last page and when the plan says the current page is incomplete; the Next
    // button's enabled state uses the same test.
    const int current = page();
    if (current >= NewFlightPlan::pgFlightNo || !m_plan.CanProceed(current))
        return false;
    enterPage(current + 1);
    return true;
}

bool TdlgNewLog::goPrev()
{
    const int current = page();
    // Going back needs no check, only a page before this one.
    if (current <= NewFlightPlan::pgAircraft)
        return false;
    enterPage(current - 1);
    return true;
}

// Every page change goes through here, whether it comes from Prev, Next or a loaded standard
// route.
void TdlgNewLog::enterPage(int target)
{
    // The crew page gets its legs rebuilt from the route and its pilot list reloaded before it
    // shows, whichever direction it is entered from.
    if (target == NewFlightPlan::pgCrew) {
        m_plan.PrepareLegs();
        loadPilots();
        showLegs();
    }
    // The flag keeps the tab widget's change signal from treating this as a tab click.
    m_changingPage = true;
    m_ui->tabPages->setCurrentIndex(target);
    m_changingPage = false;
    if (target == NewFlightPlan::pgAirports)
        m_ui->edtSearch->setFocus();
    else if (target == NewFlightPlan::pgFlightNo)
        m_ui->edtFlightNo->setFocus();
    updateButtons();
}

// Prev works from the second page on; Next shows on every page but the last and OK only on the
// last, and each is enabled only when CanProceed holds for the current page.
void TdlgNewLog::updateButtons()
{
    const int current = page();
    m_ui->btnPrev->setEnabled(current > NewFlightPlan::pgAircraft);
    m_ui->btnNext->setVisible(current < NewFlightPlan::pgFlightNo);
    m_ui->btnNext->setEnabled(current < NewFlightPlan::pgFlightNo && m_plan.CanProceed(current));
    m_ui->btnOk->setVisible(current == NewFlightPlan::pgFlightNo);
    m_ui->btnOk->setEnabled(current == NewFlightPlan::pgFlightNo && m_plan.CanProceed(current));
}

// --- aircraft -----------------------------------------------------------------------------------

void TdlgNewLog::loadAircraft()
{
    // The list and the grid are rebuilt together from LaunchAircraftList, in the same order.
    m_aircraftList.clear();
    QTableWidget *grid = m_ui->grdAircraft;
    // Without the blocker, emptying and filling the grid would fire itemSelectionChanged and
    // choose an aircraft partway through.
    const QSignalBlocker block(grid);
    grid->setRowCount(0);
    m_aircraftList = LaunchAircraftList(m_dm.adcOps);
    for (const LaunchAircraft &a : std::as_const(m_aircraftList)) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        grid->setItem(row, 0, cell(a.acftId));
        grid->setItem(row, 1, cell(a.type));
        grid->setItem(row, 2, cell(a.ratingRequired ? u"Yes"_s : u"No"_s));
        grid->setItem(row, 3, cell(aircraftStatusText(a.status)));
    }
    fitColumns(grid);
}

// A linear search by acftId; an aircraft that is not listed returns false and leaves the plan
// unchanged.
bool TdlgNewLog::chooseAircraft(const QString &acftId)
{
    for (int i = 0; i < m_aircraftList.size(); ++i) {
        if (m_aircraftList.at(i).acftId != acftId)
            continue;
        m_plan.setAircraft(m_aircraftList.at(i));
        {
            // The row is selected with signals blocked so that the selection handler does not call
            // chooseAircraft again.
            const QSignalBlocker block(m_ui->grdAircraft);
            m_ui->grdAircraft->selectRow(i);
        }
        showAircraftDetails();
        // Crew candidates depend on the aircraft, so the pilot list is rebuilt when the aircraft
        // changes while the crew page is shown.
        if (page() == NewFlightPlan::pgCrew)
            loadPilots();
        updateButtons();
        return true;
    }
    return false;
}

// With no aircraft in the plan it returns at once, and both grids keep what they showed before.
void TdlgNewLog::showAircraftDetails()
{
    const auto &aircraft = m_plan.aircraft();
    if (!aircraft)
        return;
    QTableWidget *squawks = m_ui->grdSquawks;
    squawks->setRowCount(0);
    // Squawks are looked up by acftNo, not by the acftId shown in the aircraft grid.
    for (const aircraft::SquawkLine &line : aircraft::AircraftSquawkLines(m_dm.adcOps, aircraft->acftNo)) {
        const int row = squawks->rowCount();
        squawks->insertRow(row);
        squawks->setItem(row, 0, cell(line.number));
        squawks->setItem(row, 1, cell(dateText(line.reported)));
        squawks->setItem(row, 2, cell(line.description));
        squawks->setItem(row, 3, cell(dateText(line.resolved)));
        squawks->setItem(row, 4, cell(line.action));
    }
    fitColumns(squawks);

    // Pending maintenance: items with something coming due within the warning figures.
    QTableWidget *maint = m_ui->grdMaint;
    maint->setRowCount(0);
    // Pending items are those due within the look-ahead from the options, counted from today's
    // local date.
    for (const aircraft::PendingMaintItem &item : aircraft::PendingMaintenance(
             m_dm.adcOps, aircraft->acftNo, m_dm.localNow().date(), aircraft::maintLookAhead(m_options.current()))) {
        const aircraft::MaintRemaining &rem = item.remaining;
        const int row = maint->rowCount();
        maint->insertRow(row);
        maint->setItem(row, 0, cell(item.itemName));
        maint->setItem(row, 1, cell(dateText(item.dueDate)));
        // Each remaining figure is coloured by its own level, so one row can mix normal, warning
        // and overdue cells.
        const auto put = [&](int column, const QString &text, calc::DueLevel level) {
            QTableWidgetItem *c = cell(text);
            paint(c, level);
            maint->setItem(row, column, c);
        };
        // A missing figure gives a blank cell, which is still painted by its level; hours show one
        // decimal, e.g. 12.34 shows as 12.3.
        put(2, rem.hours ? QString::number(*rem.hours, 'f', 1) : QString(), item.hoursLevel());
        put(3, rem.cycles ? QString::number(*rem.cycles) : QString(), item.cyclesLevel());
        put(4, rem.months ? QString::number(*rem.months) : QString(), item.monthsLevel());
        put(5, item.days ? QString::number(*item.days) : QString(), item.daysLevel());
    }
    fitColumns(maint);
}

// --- airports -----------------------------------------------------------------------------------

void TdlgNewLog::loadAirports()
{
    QTableWidget *grid = m_ui->grdAirports;
    // The selected airport's ID is kept so that a reload in another order reselects it.
    const QString keep = grid->currentRow() >= 0 ? grid->item(grid->currentRow(), 0)->text() : QString();
    grid->setRowCount(0);
    // The order goes with the search key, so that typing finds the first match in list order.
    // The column name comes from the fixed list of keys, never from typed text.
    AirportOrder order = AirportOrder::ById;
    // The key's position in kAirportKeys is the AirportOrder value; if no key matches, the list is
    // ordered by ID.
    for (size_t i = 0; i < std::size(kAirportKeys); ++i)
        if (m_ui->cboSearchKey->currentData().toString() == QLatin1String(kAirportKeys[i].column))
            order = AirportOrder(i);
    for (const AirportRow &a : AirportList(m_dm.adcOps, order)) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        // Cells are filled in header order: ID, Name, City, State.
        const QString texts[] = {a.id, a.name, a.city, a.state};
        for (int c = 0; c < 4; ++c)
            grid->setItem(row, c, cell(texts[c]));
        if (a.id == keep)
            grid->selectRow(row);
    }
    // The name gives way: identifier, city and state stay readable without scrolling.
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The kept airport is scrolled into view after the reorder.
    if (grid->currentRow() >= 0)
        grid->scrollToItem(grid->item(grid->currentRow(), 0));
}

// The combo index is also the grid column searched, and the first row whose text in that column
// starts with the text is selected, ignoring case; this finds the nearest match only because the
// list is sorted by that same key.
void TdlgNewLog::searchAirport(const QString &text)
{
    // Incremental search: the first airport whose chosen key starts with the text.
    const QString wanted = text.trimmed();
    // Empty or blank text leaves the selection as it is.
    if (wanted.isEmpty())
        return;
    const int column = m_ui->cboSearchKey->currentIndex();
    for (int r = 0; r < m_ui->grdAirports->rowCount(); ++r) {
        const QTableWidgetItem *item = m_ui->grdAirports->item(r, column);
        if (item && item->text().startsWith(wanted, Qt::CaseInsensitive)) {
            m_ui->grdAirports->selectRow(r);
            m_ui->grdAirports->scrollToItem(item);
            return;
        }
    }
}

bool TdlgNewLog::airportExists(const QString &id) const
{
    // Used as the existence test that completeAirportIdentifier calls for each candidate.
    return AirportExists(m_dm.adcOps, id);
}

// Appends the airport for typed identifier text and returns whether one was appended.
bool TdlgNewLog::addAirportTyped(const QString &typed)
{
    // Text that normalises to nothing is refused without a message.
    if (NormaliseAirportId(typed).isEmpty())
        return false;
    // The completion tries candidates against the airport table through airportExists.
    const calc::AirportIdCompletion found
        = calc::completeAirportIdentifier(typed, [this](const QString &candidate) { return airportExists(candidate); });
    QString id = found.identifier;
    // An unknown airport is reported when no add-airport callback is set; otherwise the callback
    // may create it, and an empty ID from it means nothing was added.
    if (!found.found) {
        if (!m_addAirport) {
            m_dm.reportError(u"Airport \"%1\" is not in the airport list."_s.arg(NormaliseAirportId(typed)));
            return false;
        }
        id = m_addAirport(NormaliseAirportId(typed));
        if (id.isEmpty())
            return false;
        // The list is reloaded so the new airport appears in it.
        loadAirports();
    }
    m_plan.appendAirport(id);
    m_ui->edtSearch->clear();
    showRoute();
    return true;
}

// The list is rebuilt from the plan each time, so its rows are the route's positions; the buttons
// follow because a change of route can change whether the page may proceed.
void TdlgNewLog::showRoute()
{
    m_ui->lstRoute->clear();
    m_ui->lstRoute->addItems(m_plan.route());
    updateButtons();
}

// Row numbers of the route list are positions in m_plan.route() because showRoute fills the list
// in that order; the plan removes them.
void TdlgNewLog::removeSelectedAirports()
{
    QList<int> rows;
    for (const QModelIndex &index : m_ui->lstRoute->selectionModel()->selectedIndexes())
        rows << index.row();
    m_plan.removeAirports(rows);
    showRoute();
}

// --- crew ---------------------------------------------------------------------------------------

void TdlgNewLog::loadPilots()
{
    // m_pilots is cleared first, so with no aircraft both the list and the grid stay empty and
    // candidate() finds nobody.
    m_pilots.clear();
    QTableWidget *grid = m_ui->grdPilots;
    grid->setRowCount(0);
    const auto &aircraft = m_plan.aircraft();
    if (!aircraft)
        return;
    // The rated-only box narrows the candidates, and the label names the rating the list is built
    // for.
    const RatedOnly ratedOnly = m_ui->chkRatedOnly->isChecked() ? RatedOnly::Yes : RatedOnly::No;
    m_ui->lblPilotList->setText(u"Pilot List (%1)"_s.arg(crewListRating(*aircraft, ratedOnly)));
    m_pilots = CrewCandidatesFor(m_dm.adcOps, *aircraft, ratedOnly, m_options.current(), m_currency);
    for (const CrewCandidate &p : std::as_const(m_pilots)) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        // One text per kPilotColumns entry, in that order; a date that is not valid, or a missing
        // figure, gives a blank cell.
        const QStringList texts{p.name,
                                dateText(p.medA),
                                dateText(p.medC),
                                dateText(p.check293),
                                dateText(p.checkOther),
                                p.category,
                                p.acftClass,
                                p.type,
                                p.dayCurrent ? u"Yes"_s : u"No"_s,
                                p.nightCurrent ? u"Yes"_s : u"No"_s,
                                QString::number(p.apch),
                                QString::number(p.hold),
                                QString::number(p.b24h, 'f', 1),
                                p.recent.period.isEmpty() ? QString() : QString::number(p.recent.remaining, 'f', 1),
                                p.nextDayOff.isValid() ? p.nextDayOff.toString(u"MM/dd/yyyy hh:mm"_s) : QString(),
                                p.dayOffHoursRemaining ? QString::number(*p.dayOffHoursRemaining) : QString()};
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem *item = cell(texts.at(c));
            // Every cell carries the pilot number, so selectedPilot and selectPilot can read it
            // from column 0 and any cell of the row identifies the pilot.
            item->setData(Qt::UserRole, p.pilotNo);
            // Only figure columns get colour and tooltip; the tooltip is the candidate's reason
            // for that figure, set only when there is one.
            if (const auto figure = figureOf(kPilotColumns.at(c))) {
                paint(item, p.level(*figure));
                const QString tip = p.reason(*figure);
                if (!tip.isEmpty())
                    item->setToolTip(tip);
            }
            grid->setItem(row, c, item);
        }
    }
    fitColumns(grid);
    // Selecting the first row fires the unblocked selection signal, so open panels follow the new
    // list.
    if (grid->rowCount() > 0)
        grid->selectRow(0);
}

// Returns a pointer into m_pilots, valid until the next loadPilots; null when the pilot is not in
// the current list.
const CrewCandidate *TdlgNewLog::candidate(const QString &pilotNo) const
{
    const auto it
        = std::find_if(m_pilots.begin(), m_pilots.end(), [&](const CrewCandidate &p) { return p.pilotNo == pilotNo; });
    return it == m_pilots.end() ? nullptr : &*it;
}

// An invalid QColor when the pilot is not listed or the column has no figure.
QColor TdlgNewLog::pilotBackground(const QString &pilotNo, const QString &column) const
{
    const CrewCandidate *p = candidate(pilotNo);
    const auto figure = figureOf(column);
    if (!p || !figure)
        return {};
    return core::dataui::dueLevelColours(p->level(*figure)).background;
}

// Empty when the pilot is not listed or the column is plain.
QString TdlgNewLog::pilotTooltip(const QString &pilotNo, const QString &column) const
{
    const CrewCandidate *p = candidate(pilotNo);
    const auto figure = figureOf(column);
    return p && figure ? p->reason(*figure) : QString();
}

// --- the selected pilot's panels -----------------------------------------------------------------

bool TdlgNewLog::mayViewPilot(const QString &pilotNo, core::Tell tell) const
{
    // No check given: no rights given.
    if (!m_mayOpenPilot)
        return false;
    // The rights go by the pilot's ID; a status row without its pilot record is nobody's own.
    return m_mayOpenPilot(PilotIdOf(m_dm.adcOps, pilotNo), tell);
}

// Opening asks aloud with Tell::User; an empty selection is let through, so the panel opens and
// says no pilot is selected.
void TdlgNewLog::expandPanel(QToolButton *button, bool expand)
{
    if (expand) {
        // The explicit click asks aloud; the check shows its own refusal.
        const QString pilotNo = selectedPilot();
        const bool allowed = m_mayOpenPilot && (pilotNo.isEmpty() || mayViewPilot(pilotNo, core::Tell::User));
        // On a refusal the button is unchecked with its signals blocked, so no second toggled
        // signal runs this again.
        if (!allowed) {
            const QSignalBlocker block(button);
            button->setChecked(false);
            return;
        }
        // The answer is remembered for this pilot, so showPanels does not ask again quietly for
        // the same one.
        m_panelPilot = pilotNo;
        m_panelAllowed = true;
    }
    showPanels();
}

// Work is done only while a panel is open; closed panels are not refreshed or checked.
void TdlgNewLog::selectedPilotChanged()
{
    if (m_ui->btnBlockTotals->isChecked() || m_ui->btnDueDates->isChecked())
        showPanels();
}

// Sets each panel's arrow, caption and visibility from its button state and the remembered rights,
// then fills the open panels that are allowed.
void TdlgNewLog::showPanels()
{
    // Without a check nothing opens, not even a state remembered from the last time.
    if (!m_mayOpenPilot) {
        // Closes both panels with signals blocked when no check is set, including panels reopened
        // from settings.
        for (QToolButton *button : {m_ui->btnBlockTotals, m_ui->btnDueDates}) {
            const QSignalBlocker block(button);
            button->setChecked(false);
        }
    }
    // Browsing the list asks quietly: a refusal shows in the panel, not as a message per row.
    if ((m_ui->btnBlockTotals->isChecked() || m_ui->btnDueDates->isChecked()) && m_panelPilot != selectedPilot()) {
        m_panelPilot = selectedPilot();
        m_panelAllowed = !m_panelPilot.isEmpty() && mayViewPilot(m_panelPilot, core::Tell::Quiet);
    }
    // An empty name leaves the captions plain.
    const QString name = m_panelPilot.isEmpty() ? QString() : pilotName(m_panelPilot);
    // One entry per panel, so both panels follow the same rules.
    const struct
    {
        QToolButton *button;
        QTableWidget *grid;
        QLabel *refused;
        QString caption, note;
    } panels[]
        = {{m_ui->btnBlockTotals, m_ui->grdBlockTotals, m_ui->lblBlockRefused, u"Block Totals"_s, u"Block totals: "_s},
           {m_ui->btnDueDates, m_ui->grdDueDates, m_ui->lblDueRefused, u"293 Due Dates"_s, u"293 due dates: "_s}};
    for (const auto &panel : panels) {
        const bool open = panel.button->isChecked();
        panel.button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // The caption gains the pilot's name while open, e.g. "Block Totals: " followed by the
        // name.
        panel.button->setText(open && !name.isEmpty() ? panel.caption + u": "_s + name : panel.caption);
        // Figures show only when the panel is open, permitted and has a pilot; an open panel
        // otherwise shows its refusal label.
        const bool shown = open && m_panelAllowed && !m_panelPilot.isEmpty();
        panel.grid->setVisible(shown);
        panel.refused->setVisible(open && !shown);
        if (open && !shown)
            panel.refused->setText(panel.note + (m_panelPilot.isEmpty() ? u"no pilot selected"_s : u"not permitted"_s));
    }
    // Filled by state, not by visibility: the crew page may not be shown yet.
    if (!m_ui->grdBlockTotals->isHidden())
        showBlockTotals(m_panelPilot);
    if (!m_ui->grdDueDates->isHidden())
        showDueDates(m_panelPilot);
}

// Rebuilds the block-totals strip for one pilot, one column per total, with headers taken from the
// totals.
void TdlgNewLog::showBlockTotals(const QString &pilotNo)
{
    // A pilot missing from m_pilots gives a default BlockUsed, so the strip shows zeros.
    const CrewCandidate *p = candidate(pilotNo);
    // A pilot no longer listed shows zeros rather than the last pilot's figures.
    const QList<BlockTotal> totals = BlockTotals(p ? p->used : BlockUsed(), m_options.current());
    // The currency build knows each period's dates: they go into the tooltips.
    const QList<pilots::currency::LimitFigure> figures
        = m_currency ? m_currency->LimitFigures(pilotNo) : QList<pilots::currency::LimitFigure>();
    QStringList headers;
    for (const BlockTotal &t : totals)
        headers << t.caption;
    QTableWidget *grid = m_ui->grdBlockTotals;
    prepareStrip(grid, headers);
    for (int c = 0; c < totals.size(); ++c) {
        const BlockTotal &t = totals.at(c);
        // The figure with its limit: "27.2 of 34"; a switched-off period has none.
        const QString figure = QString::number(t.figure, 'f', 1);
        // With a limit the cell reads "27.2 of 34"; with a limit of zero or less it reads "27.2,
        // no limit".
        QTableWidgetItem *item
            = cell(t.limit > 0 ? u"%1 of %2"_s.arg(figure, QString::number(t.limit)) : figure + u", no limit"_s);
        item->setTextAlignment(Qt::AlignCenter);
        paint(item, dueLevelOf(t.level));
        // The default tooltip repeats the figure in hours; a currency LimitFigure whose name
        // matches the total's field replaces it, and the last match wins.
        QString tip = t.limit > 0 ? u"%1 of %2 h"_s.arg(figure, QString::number(t.limit, 'f', 1))
                                  : u"%1 h, no limit"_s.arg(figure);
        for (const pilots::currency::LimitFigure &f : figures)
            if (f.name == t.field)
                tip = pilots::currency::formatLimitReason(f);
        item->setToolTip(tip);
        grid->setItem(0, c, item);
    }
}

// Rebuilds the due-date strip with its fixed captions.
void TdlgNewLog::showDueDates(const QString &pilotNo)
{
    QTableWidget *grid = m_ui->grdDueDates;
    prepareStrip(grid, kDueCaptions);
    const auto &aircraft = m_plan.aircraft();
    const auto dates = aircraft ? TypeRatingDueDates(m_dm.adcOps, pilotNo, aircraft->type) : std::nullopt;
    // No aircraft or no type rating hides the grid again and shows the refusal label, overriding
    // what showPanels had just set.
    if (!dates) {
        grid->hide();
        m_ui->lblDueRefused->setText(u"293 due dates: no %1 type rating"_s.arg(aircraft ? aircraft->type : QString()));
        m_ui->lblDueRefused->show();
        return;
    }
    // One column per date; a date that is not valid stays blank and uncoloured, and colours come
    // only when currency is loaded.
    for (int c = 0; c < int(dates->size()); ++c) {
        const QDate due = (*dates)[size_t(c)];
        QTableWidgetItem *item = cell(dateText(due));
        item->setTextAlignment(Qt::AlignCenter);
        if (m_currency && due.isValid())
            paint(item, calc::dueLevelOf(m_currency->DueColours(due)));
        grid->setItem(0, c, item);
    }
}

// Falls back to the database for pilots outside the filtered list, such as crew from a standard
// route.
QString TdlgNewLog::pilotName(const QString &pilotNo) const
{
    if (const CrewCandidate *p = candidate(pilotNo))
        return p->name;
    return PilotNameOf(m_dm.adcOps, pilotNo);
}

// Rebuilds the leg grid from m_plan.legs() and keeps the selected row where it can.
void TdlgNewLog::showLegs()
{
    QTableWidget *grid = m_ui->grdLegs;
    // With no selection the first row is kept; with 3 legs and row 4 selected before, row 2 is
    // selected after.
    const int keep = std::max(0, grid->currentRow());
    grid->setRowCount(0);
    for (const NewLeg &leg : m_plan.legs()) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        grid->setItem(row, 0, cell(QString::number(leg.leg)));
        grid->setItem(row, 1, cell(leg.from));
        grid->setItem(row, 2, cell(leg.to));
        // Crew cells are coloured only by the recent-block figure, and a tooltip is added only
        // when that level is not normal.
        for (int p = 0; p < CrewPositionCount; ++p) {
            const QString &pilotNo = leg.crew[p];
            QTableWidgetItem *item = cell(pilotNo.isEmpty() ? QString() : pilotName(pilotNo));
            if (const CrewCandidate *member = pilotNo.isEmpty() ? nullptr : candidate(pilotNo)) {
                const calc::DueLevel level = member->level(CrewCandidate::Figure::RecentBlock);
                paint(item, level);
                if (level != calc::DueLevel::Normal)
                    item->setToolTip(member->reason(CrewCandidate::Figure::RecentBlock));
            }
            grid->setItem(row, kFirstCrewColumn + p, item);
        }
    }
    // Crew columns the plan does not use are hidden.
    for (int p = 0; p < CrewPositionCount; ++p)
        grid->setColumnHidden(kFirstCrewColumn + p, !m_plan.crewColumnVisible(p));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    fitColumns(grid);
    if (grid->rowCount() > 0)
        grid->selectRow(std::min(keep, grid->rowCount() - 1));
}

int TdlgNewLog::currentLeg() const
{
    // -1 when no leg is selected; callers pass it on to the plan or selectLeg.
    return m_ui->grdLegs->currentRow();
}

QString TdlgNewLog::selectedPilot() const
{
    // With no current row, item() returns null and the result is empty.
    const QTableWidgetItem *item = m_ui->grdPilots->item(m_ui->grdPilots->currentRow(), 0);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool TdlgNewLog::selectPilot(const QString &pilotNo)
{
    // Matches by the pilot number stored in column 0, not by the name shown.
    for (int r = 0; r < m_ui->grdPilots->rowCount(); ++r)
        if (m_ui->grdPilots->item(r, 0)->data(Qt::UserRole).toString() == pilotNo) {
            m_ui->grdPilots->selectRow(r);
            return true;
        }
    return false;
}

void TdlgNewLog::selectLeg(int legIndex)
{
    // Out-of-range indexes are ignored, so keypad +/- stops at the first and last legs.
    if (legIndex >= 0 && legIndex < m_ui->grdLegs->rowCount())
        m_ui->grdLegs->selectRow(legIndex);
}

// Returns false with no message when no pilot is selected or the plan refuses the assignment; on
// success the legs are redrawn and the same leg stays selected.
bool TdlgNewLog::assignSelectedPilot(int position)
{
    const QString pilotNo = selectedPilot();
    const int leg = currentLeg();
    if (pilotNo.isEmpty() || !m_plan.AssignCrew(leg, position, pilotNo))
        return false;  // refused silently, as the keys are
    showLegs();
    selectLeg(leg);
    return true;
}

void TdlgNewLog::duplicateLeg()
{
    // Needs a selected leg that is in range, then the user's confirmation, before the plan copies
    // its crew.
    const int leg = currentLeg();
    if (leg < 0 || leg >= m_plan.legs().size())
        return;
    if (!core::helpers::askOk(u"The crew from leg #%1 will be assigned to ALL legs?"_s.arg(m_plan.legs().at(leg).leg)))
        return;
    m_plan.DuplicateLeg(leg);
    showLegs();
    selectLeg(leg);
}

// --- standard routes ----------------------------------------------------------------------------

void TdlgNewLog::loadStandardRoute()
{
    // Nothing happens when there are no standard routes.
    const QList<StandardRoute> routes = StandardRoutes(m_dm.adcOps);
    if (routes.isEmpty())
        return;
    QStringList items;
    for (const StandardRoute &r : routes)
        items << r.routeNo + u"  —  "_s + r.route;
    bool ok = false;
    // The list is not editable, so the chosen text is one of the items and indexOf finds its
    // route.
    const QString chosen
        = QInputDialog::getItem(this, u"Load Standard Route"_s, u"Route ID  —  Route"_s, items, 0, false, &ok);
    if (!ok)
        return;
    const StandardRoute &route = routes.at(items.indexOf(chosen));
    if (!core::helpers::ask(u"Ready to load Standard Route [%1]. Proceed?"_s.arg(route.routeNo)))
        return;
    // The route is cleared and the legs rebuilt before the aircraft changes.
    m_plan.clearRoute();
    m_plan.PrepareLegs();
    // The aircraft is matched by acftNo; with no match the plan keeps its aircraft.
    for (const LaunchAircraft &a : m_aircraftList)
        if (a.acftNo == route.acftNo)
            chooseAircraft(a.acftId);
    // The route's airports are comma-separated; the legs are rebuilt for them before crew and
    // customer are set.
    m_plan.setRoute(route.route.split(u','));
    m_plan.PrepareLegs();
    // Four crew come from the route and the last two positions stay empty.
    m_plan.SetCrewAndCustomer({route.crew[0], route.crew[1], route.crew[2], route.crew[3], QString(), QString()},
                              route.customerNo);
    showRoute();
    // Goes back to the first page so each page's choices can be reviewed again with Next.
    enterPage(NewFlightPlan::pgAircraft);
}

// --- flight number and OK -----------------------------------------------------------------------

void TdlgNewLog::setFlightNo(const QString &flightNo)
{
    // Goes through textChanged like typing does, so a '+' in the text takes the next number.
    m_ui->edtFlightNo->setText(flightNo);
}

void TdlgNewLog::takeNextNumber()
{
    // The field is written with its signals blocked and the plan updated here directly, since the
    // textChanged handler is skipped.
    const QString next = NextFlightNumber(m_dm.adcOps);
    const QSignalBlocker block(m_ui->edtFlightNo);
    m_ui->edtFlightNo->setText(next);
    m_plan.flightNo = next;
    updateButtons();
}

bool TdlgNewLog::pressOk()
{
    // The page and the plan are checked again because the Ctrl+PgDn shortcut reaches this even
    // while the OK button is disabled.
    if (page() != NewFlightPlan::pgFlightNo || !m_plan.CanProceed(NewFlightPlan::pgFlightNo))
        return false;
    m_plan.depDate = m_ui->calDepDate->selectedDate();
    // A number already in use beeps, reports, and disables OK until the number text changes, since
    // textChanged calls updateButtons.
    if (FlightNumberTaken(m_dm.adcOps, m_plan.flightNo)) {
        if (m_dm.ui().beep)
            m_dm.ui().beep();
        m_dm.reportError(u"Flight # %1 has already been assigned. Please try again."_s.arg(m_plan.flightNo));
        m_ui->btnOk->setEnabled(false);
        return false;
    }
    // Legs are stamped only after every check passes; m_closingOk marks an accepted close.
    m_plan.StampLegs();
    m_closingOk = true;
    accept();
    return true;
}

// With no workstation path nothing is read and the form's defaults stay.
void TdlgNewLog::loadSettings()
{
    const QString path = m_dm.workstation().path();
    if (path.isEmpty())
        return;
    const ini::IniFile settings(path);
    // The first opening is wide enough to show the whole pilot list, screen permitting; the
    // size the dispatcher leaves it at is kept from then on.
    QSize size(std::max(settings.readInteger(kSection, u"Width"_s, 1100), 815),
               std::max(settings.readInteger(kSection, u"Height"_s, 560), 500));
    // Only on the first opening the default is clipped to the screen, e.g. on 1024 by 740
    // available it becomes 1024 by 560, and never below the minimum size.
    if (!settings.valueExists(kSection, u"Width"_s))
        if (const QScreen *s = screen())
            size = size.boundedTo(s->availableSize()).expandedTo(minimumSize());
    resize(size);
    core::helpers::restoreWindowPosition(settings, kSection, this);
    // The search key and the list order go together; a file with only the order takes its key.
    QString key = settings.readString(kSection, u"ArptSearch"_s, QString());
    // A file that stores only AirportIndex takes the key that goes with that order; with neither
    // stored the order defaults to ById.
    if (key.isEmpty()) {
        const QString index = settings.readString(kSection, u"AirportIndex"_s, u"ById"_s);
        for (const AirportKey &k : kAirportKeys)
            if (index.compare(QLatin1String(k.index), Qt::CaseInsensitive) == 0)
                key = QString::fromLatin1(k.column);
    }
    // An unknown key gives findData -1, which falls back to the first key, ID.
    m_ui->cboSearchKey->setCurrentIndex(std::max(m_ui->cboSearchKey->findData(key), 0));
    // Open panels stay open; whether they show anything is asked when a pilot is selected.
    for (const auto &[button, name] :
         {std::pair{m_ui->btnBlockTotals, u"ShowBlockTotals"_s}, std::pair{m_ui->btnDueDates, u"ShowDueDates"_s}}) {
        // Buttons are restored with signals blocked, so no rights check runs before a pilot is
        // selected.
        const QSignalBlocker block(button);
        button->setChecked(settings.readBool(kSection, name, false));
        button->setArrowType(button->isChecked() ? Qt::DownArrow : Qt::RightArrow);
    }
    // Rated pilots only is on unless the settings say otherwise.
    m_ui->chkRatedOnly->setChecked(settings.readBool(kSection, u"RatedPilotsOnly"_s, true));
}

void TdlgNewLog::saveSettings()
{
    // Without a workstation path nothing is written.
    const QString path = m_dm.workstation().path();
    if (path.isEmpty())
        return;
    try {
        ini::IniFile settings(path);
        core::helpers::saveWindowPlacement(settings, kSection, this);
        // The combo index is clamped to a valid key, e.g. -1 with nothing selected becomes 0.
        const int key = std::clamp(m_ui->cboSearchKey->currentIndex(), 0, int(std::size(kAirportKeys)) - 1);
        // Both the key and its list order are written, so loadSettings can restore from either.
        settings.writeString(kSection, u"ArptSearch"_s, QString::fromLatin1(kAirportKeys[key].column));
        settings.writeString(kSection, u"AirportIndex"_s, QString::fromLatin1(kAirportKeys[key].index));
        settings.writeBool(kSection, u"ShowBlockTotals"_s, m_ui->btnBlockTotals->isChecked());
        settings.writeBool(kSection, u"ShowDueDates"_s, m_ui->btnDueDates->isChecked());
        settings.writeBool(kSection, u"RatedPilotsOnly"_s, m_ui->chkRatedOnly->isChecked());
    } catch (const ini::IniFileError &e) {
        // The flight is not lost over a settings file that cannot be written.
        m_dm.reportError(e.message());
    }
}

// Cancel, Escape and the close box all leave without creating anything.
void TdlgNewLog::done(int result)
{
    // Settings are saved on every close, accepted or not.
    saveSettings();
    QDialog::done(result);
}

bool TdlgNewLog::eventFilter(QObject *watched, QEvent *event)
{
    // Clicks and double-clicks on the tab bar are swallowed with a beep and the message, so tabs
    // cannot be chosen by mouse.
    if (watched == m_ui->tabPages->tabBar()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        QApplication::beep();
        if (m_dm.ui().info)
            m_dm.ui().info(kTabMessage);
        return true;
    }
    // Enter in the search box is handled here and returns true, so the key goes no further.
    if (watched == m_ui->edtSearch && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            core::helpers::reportErrors([&] {
                // A name, city or state is no identifier: Enter takes the airport it found.
                const int row = m_ui->grdAirports->currentRow();
                const int column = m_ui->cboSearchKey->currentIndex();
                const QTableWidgetItem *found = row >= 0 ? m_ui->grdAirports->item(row, column) : nullptr;
                const QString typed = m_ui->edtSearch->text().trimmed();
                // Under a Name, City or State key, when the selected row's text in that column
                // starts with what was typed, that row's ID goes onto the route, e.g. City key,
                // "spring" typed and a row whose city is Springfield.
                if (column > 0 && found && !typed.isEmpty() && found->text().startsWith(typed, Qt::CaseInsensitive)) {
                    m_plan.appendAirport(m_ui->grdAirports->item(row, 0)->text());
                    m_ui->edtSearch->clear();
                    showRoute();
                    return;
                }
                // Otherwise the text is treated as an identifier to complete, or to add as a new
                // airport.
                addAirportTyped(typed);
            });
            return true;
        }
    }
    if (watched == m_ui->grdLegs && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad +/- steps the selected leg down or up; the plus and minus on the main keyboard
        // pass through.
        if (key->modifiers().testFlag(Qt::KeypadModifier)
            && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
            selectLeg(currentLeg() + (key->key() == Qt::Key_Plus ? 1 : -1));
            return true;
        }
    }
    if (watched == m_ui->grdLegs->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            const QModelIndex at = m_ui->grdLegs->indexAt(drag->position().toPoint());
            // Over a crew cell the drag must come from the pilot list and land in a position below
            // requiredCrew.
            const bool crewCell = drag->source() == m_ui->grdPilots && at.isValid() && at.column() >= kFirstCrewColumn
                                  && at.column() - kFirstCrewColumn < m_plan.requiredCrew();
            // DragEnter is always accepted so that DragMove events follow; a DragMove outside a
            // crew cell is ignored, which shows the no-drop cursor.
            if (crewCell || event->type() == QEvent::DragEnter)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QModelIndex at = m_ui->grdLegs->indexAt(drop->position().toPoint());
            // A drop assigns the pilot selected in the list, not one read from the drag data, and
            // the plan decides whether the position accepts it.
            if (drop->source() == m_ui->grdPilots && at.isValid() && at.column() >= kFirstCrewColumn) {
                core::helpers::reportErrors([&] {
                    if (m_plan.AssignCrew(at.row(), at.column() - kFirstCrewColumn, selectedPilot())) {
                        showLegs();
                        selectLeg(at.row());
                    }
                });
                drop->acceptProposedAction();
            }
            // Every drop on the viewport is consumed here, so the table's own drop handling never
            // runs.
            return true;
        }
    }
    // Other events go to the base class.
    return QDialog::eventFilter(watched, event);
}

}  // namespace twq::flights::launch
