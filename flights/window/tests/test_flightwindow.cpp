/*
 * Qt Test suite that drives the flight log window against a module fixture database and checks
 * what the user would see. Each test gets a new fixture from init. Message boxes go to a
 * ScriptedPrompter, so a test can read every text the user would have been shown. A typical test
 * logs in a user with chosen permission codes, seeds a flight and legs with newFlight, and may
 * mark the flight closed with setClosed. It then builds the window with makeWindow and compares
 * buttons, captions, table state and prompter text. Data-driven tests pair a _data slot that adds
 * rows with a slot that reads them by QFETCH.
 */
#include "aircraft/AircraftRules.h"
#include "aircraft/Squawks.h"
#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "flights/window/FlightLogDialogs.h"
#include "flights/window/TfrmFlightLog.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/module/RecordBuilders.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using twq::flights::window::TfrmFlightLog;
namespace helpers = twq::core::helpers;
namespace login = twq::core::login;
namespace Perm = twq::core::login::Permission;

namespace {

// Answers every box with its affirmative button and keeps what was said.
class ScriptedPrompter : public helpers::Prompter
{
public:
    // Records the text, then answers Yes when the offered buttons include Yes, otherwise Ok.
    // Confirmations are therefore always accepted and plain notices acknowledged. For example,
    // Yes|No gives Yes, and an empty button set gives Ok.
    QMessageBox::StandardButton message(helpers::MessageKind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        said.append(text);
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
    // Records the prompt and returns whatever the test stored in typed; an empty optional plays
    // the part of a cancelled input box.
    std::optional<QString> inputLine(const QString &, const QString &prompt) override
    {
        said.append(prompt);
        return typed;
    }
    void beep() override {}

    // Every message text and input prompt in the order shown; tests clear it just before the step
    // under test, so earlier boxes do not match.
    QStringList said;
    // Defaults to "Yes", so an input box asking for a typed confirmation goes ahead unless a test
    // sets another answer.
    std::optional<QString> typed = u"Yes"_s;
};

// What the user sees of the window in one state: enabled commands and captions.
struct Enabling
{
    // One flag per command checked in enablingOpenAndClosed, in the order the brace-initialised
    // rows give them.
    bool legNew, legEdit, legDelete, copyCrew, squawkNew, passengerNew, flightDelete, closeButton;
    // The expected window title and the expected text of btnCloseFlight.
    QString caption, closeText;
};

}  // namespace

// Registers both types with the meta-type system so QTest::addColumn and QFETCH can carry them as
// test data.
Q_DECLARE_METATYPE(Enabling)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestFlightWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enablingOpenAndClosed_data();
    void enablingOpenAndClosed();
    void legEditByPermission_data();
    void legEditByPermission();
    void refusedPostWhileMovingInGrid_data();
    void refusedPostWhileMovingInGrid();
    void copyCrewToLaterLegs_data();
    void copyCrewToLaterLegs();
    void showingWithoutSavedFlightGoesToLast();
    void weightAndBalanceEraserAsksForYes_data();
    void weightAndBalanceEraserAsksForYes();
    void savedViewAppliedWhenShown_data();
    void savedViewAppliedWhenShown();
    void newFlightOpensFirstLegForEdit_data();
    void newFlightOpensFirstLegForEdit();
    void historySquawkShownViewOnly();
    void routePilotListsLeaveOutInactive();
    void legCodesChosenFromTheirLists();

private:
    void login(const QList<int> &codes);
    QString newFlight(const QString &flightNo, int legCount);
    void setClosed(bool closed);
    std::unique_ptr<TfrmFlightLog> makeWindow();
    // Both accessors dereference the table found by its component name, so they are only usable
    // after init has opened the ops tables.
    twq::dbmanage::Table &flights() { return *m_dm->table(u"tblFltLog"_s); }
    twq::dbmanage::Table &legs() { return *m_dm->table(u"tblFltLeg"_s); }

    // Owns the test database; m_dm points into it, which is why cleanup clears m_dm before
    // resetting this.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    std::unique_ptr<twq::flights::FlightLogRules> m_flights;
    std::unique_ptr<twq::aircraft::AircraftRules> m_aircraft;
    std::unique_ptr<twq::aircraft::SquawkRules> m_squawks;
    std::unique_ptr<login::UserSession> m_session;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Keeps m_prompter installed as the program's prompter while it exists.
    std::unique_ptr<helpers::PrompterOverride> m_override;
};

void TestFlightWindow::init()
{
    twq::testsupport::ModuleFixture::Setup setup;
    // Opens the fixture's data connection, so the tables and raw SQL below have a database to work
    // on.
    setup.connectHome = true;
    // The module's refusals reach the user as the program's do: through the boxes.
    setup.ui.error = [](const QString &m) { helpers::prompter().message(helpers::MessageKind::Error, m, {}); };
    setup.ui.warning = [](const QString &m) { helpers::prompter().message(helpers::MessageKind::Warning, m, {}); };
    setup.ui.info = [](const QString &m) { helpers::prompter().message(helpers::MessageKind::Information, m, {}); };
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    // QVERIFY returns from init on failure, so no rule object is built on a broken fixture.
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    // FlightLogRules keeps a reference to m_legTimes, and SquawkRules one to m_aircraft, so each
    // is built after the object it refers to.
    m_flights = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    m_aircraft = std::make_unique<twq::aircraft::AircraftRules>(*m_dm, m_fx->options());
    m_squawks = std::make_unique<twq::aircraft::SquawkRules>(*m_dm, m_fx->options(), *m_aircraft);
    // The tables must be open before any test or helper touches flights() or legs().
    QVERIFY(m_dm->OpenOpsTables());
    m_prompter = std::make_unique<ScriptedPrompter>();
    // The override refers to m_prompter, so the prompter is created first and, in cleanup,
    // destroyed after it.
    m_override = std::make_unique<helpers::PrompterOverride>(*m_prompter);
    m_session = std::make_unique<login::UserSession>(m_dm->ui());
    // Starts each test from default-constructed editing toggles; refusedPostWhileMovingInGrid
    // turns verifyRequiredFields on itself.
    m_dm->SetEditingToggles({});
}

void TestFlightWindow::cleanup()
{
    // Teardown runs in reverse order of creation. The override goes before the prompter it refers
    // to, and the rule objects go before the fixture whose data module and options they hold by
    // reference.
    m_override.reset();
    m_prompter.reset();
    m_session.reset();
    m_squawks.reset();
    m_aircraft.reset();
    m_flights.reset();
    m_legTimes.reset();
    m_dm = nullptr;
    m_fx.reset();
}

void TestFlightWindow::login(const QList<int> &codes)
{
    // The user holds exactly the given permission codes and no others, so a test can withhold one
    // permission to see a refusal.
    login::UserRecord record;
    record.userName = u"JSMITH"_s;
    for (int code : codes)
        record.permissions.set(code);
    m_session->setUser(record);
}

QString TestFlightWindow::newFlight(const QString &flightNo, int legCount)
{
    // Creates the flight through the test support builder and keeps its log number; the new flight
    // is left as the current flight row.
    const QString logNo = twq::testsupport::newFlight(*m_dm, flightNo, {{u"Trip_Date"_s, QDate(2026, 5, 5)}});
    for (int i = 0; i < legCount; ++i) {
        // A refused leg insert makes the helper return an empty string, which callers check with
        // isEmpty. With legCount 0 the flight gets no legs.
        if (!m_flights->InsertLeg(0, QDate(2026, 5, 5)))
            return {};
        legs()[u"From"_s].setValue(u"KBOS"_s);
        legs()[u"To"_s].setValue(u"KJFK"_s);
        // Each leg is posted before the next insert, so the following InsertLeg starts from browse
        // mode.
        legs().post();
    }
    return logNo;
}

void TestFlightWindow::setClosed(bool closed)
{
    // What closing leaves behind, without closing's postings.
    m_dm->adcOps.execute(u"UPDATE Flight SET Closed = ? WHERE Log_No = ?"_s,
                         {closed, flights()[u"Log_No"_s].asString()});
    // Re-reads the table so the cursor and the window see the new flag.
    flights().refresh();
}

std::unique_ptr<TfrmFlightLog> TestFlightWindow::makeWindow()
{
    // The window works through the same data module, options, rules and session as the test, so
    // changes made through legs() and flights() show in it.
    auto w = std::make_unique<TfrmFlightLog>(*m_dm, m_fx->options(), *m_flights, *m_squawks, *m_session);
    twq::flights::window::FlightLogOperations ops;
    // Only this operation is set, and as a no-op, so pressing the close button cannot change the
    // flight during a test.
    ops.closeOrOpenFlight = [](QWidget *) {};
    w->SetOperations(ops);
    // Shown before returning, because some behaviour checked here happens on showing: the saved
    // view, the move to the last flight and the re-read code lists.
    w->show();
    return w;
}

// --- enabling ----------------------------------------------------------------------------------

void TestFlightWindow::enablingOpenAndClosed_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("legPage");
    QTest::addColumn<Enabling>("expected");

    // With both permissions an open flight enables every command on either page, and the close
    // button reads "Close Flight".
    QTest::newRow("open flight, first leg page")
        << false << int(TfrmFlightLog::lpTimesAndCrew)
        << Enabling{true, true, true, true, true, true, true, true, u"Flight Log"_s, u"Close Flight"_s};
    QTest::newRow("open flight, second leg page")
        << false << int(TfrmFlightLog::lpWeightsAndFuel)
        << Enabling{true, true, true, true, true, true, true, true, u"Flight Log"_s, u"Close Flight"_s};
    // A closed flight: nothing may change but the second leg page.
    QTest::newRow("closed flight, first leg page")
        << true << int(TfrmFlightLog::lpTimesAndCrew)
        << Enabling{false, false, false, false, false, false, false, true, u"Flight Log [Closed]"_s, u"Open Flight"_s};
    // On a closed flight only the open button stays enabled, and on the second page also leg edit.
    // The caption gains "[Closed]".
    QTest::newRow("closed flight, second leg page")
        << true << int(TfrmFlightLog::lpWeightsAndFuel)
        << Enabling{false, true, false, false, false, false, false, true, u"Flight Log [Closed]"_s, u"Open Flight"_s};
}

void TestFlightWindow::enablingOpenAndClosed()
{
    QFETCH(bool, closed);
    QFETCH(int, legPage);
    QFETCH(Enabling, expected);
    // Both permissions are granted, so anything disabled here comes from the closed state alone.
    login({Perm::FLOpn, Perm::FlMod});
    QVERIFY(!newFlight(u"100"_s, 2).isEmpty());
    setClosed(closed);
    auto w = makeWindow();
    // The page is chosen after showing, so the enabling is checked as it is updated for that page.
    w->setCurrentLegPage(TfrmFlightLog::LegPage(legPage));

    QCOMPARE(w->button(u"btnLegNew"_s)->isEnabled(), expected.legNew);
    QCOMPARE(w->button(u"btnLegEdit"_s)->isEnabled(), expected.legEdit);
    QCOMPARE(w->button(u"btnLegDelete"_s)->isEnabled(), expected.legDelete);
    QCOMPARE(w->button(u"btnCopyCrew"_s)->isEnabled(), expected.copyCrew);
    QCOMPARE(w->button(u"btnSqkNew"_s)->isEnabled(), expected.squawkNew);
    QCOMPARE(w->button(u"btnPaxNew"_s)->isEnabled(), expected.passengerNew);
    // Deleting a flight is a window action, not a button, so it is looked up by command.
    QCOMPARE(w->action(twq::flights::window::FlightLogCommand::DeleteFlight)->isEnabled(), expected.flightDelete);
    QCOMPARE(w->button(u"btnCloseFlight"_s)->isEnabled(), expected.closeButton);
    QCOMPARE(w->windowTitle(), expected.caption);
    QCOMPARE(w->button(u"btnCloseFlight"_s)->text(), expected.closeText);
    // Closed: the fields are read-only (button face) except on the second page while in edit.
    QCOMPARE(w->fieldLink(u"Time_Out"_s)->isReadOnly(), closed);
    QCOMPARE(w->fieldLink(u"Remarks"_s)->isReadOnly(), closed);
}

// --- leg edit by permission --------------------------------------------------------------------

void TestFlightWindow::legEditByPermission_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("legPage");
    QTest::addColumn<bool>("mayModify");
    QTest::addColumn<bool>("inEdit");
    QTest::addColumn<QString>("message");

    // The permission refusal text comes from UserSession itself, so the rows cannot drift from the
    // wording it reports.
    const QString denied = login::UserSession::refusalMessage();
    const QString closedMessage = u"Altering of closed Flight Logs is not permitted."_s;
    // Row names take 0 as the first leg page and 1 as the second. A leg enters edit only with
    // modify permission and either an open flight or the second page.
    QTest::newRow("open, may modify") << false << 0 << true << true << QString();
    QTest::newRow("open, may not modify") << false << 0 << false << false << denied;
    QTest::newRow("closed, first page") << true << 0 << true << false << closedMessage;
    QTest::newRow("closed, second page, may modify") << true << 1 << true << true << QString();
    QTest::newRow("closed, second page, may not modify") << true << 1 << false << false << denied;
}

void TestFlightWindow::legEditByPermission()
{
    QFETCH(bool, closed);
    QFETCH(int, legPage);
    QFETCH(bool, mayModify);
    QFETCH(bool, inEdit);
    QFETCH(QString, message);
    // Without FlMod the user may open the log but not modify it.
    login(mayModify ? QList<int>{Perm::FLOpn, Perm::FlMod} : QList<int>{Perm::FLOpn});
    QVERIFY(!newFlight(u"101"_s, 1).isEmpty());
    setClosed(closed);
    auto w = makeWindow();
    w->setCurrentLegPage(TfrmFlightLog::LegPage(legPage));
    // Cleared so that only the boxes raised by EditLeg are checked.
    m_prompter->said.clear();

    w->EditLeg();

    QCOMPARE(legs().isEditing(), inEdit);
    // An empty expected message means no box at all; otherwise the joined texts need only contain
    // it, ignoring case.
    if (message.isEmpty())
        QVERIFY2(m_prompter->said.isEmpty(), qPrintable(m_prompter->said.join(u'|')));
    else
        QVERIFY2(m_prompter->said.join(u'|').contains(message, Qt::CaseInsensitive),
                 qPrintable(m_prompter->said.join(u'|')));
    // Only the second page of a closed flight reaches edit, and leaving that page must post the
    // change.
    if (closed && inEdit) {
        // Back to the first page: the leg of a closed flight is posted, not left in edit.
        legs()[u"Fuel_Burn"_s].setValue(120.0);
        w->setCurrentLegPage(TfrmFlightLog::lpTimesAndCrew);
        QVERIFY(!legs().isEditing());
        // Re-reads from the database, so the compared value proves the post was stored and did not
        // only stay in the buffer.
        legs().refresh();
        QCOMPARE(legs()[u"Fuel_Burn"_s].asFloat(), 120.0);
    }
}

// --- a refused post in the grid ----------------------------------------------------------------

void TestFlightWindow::refusedPostWhileMovingInGrid_data()
{
    // An empty fieldToClear leaves every field filled, so only the other workstation's write lock
    // can refuse the post.
    QTest::addColumn<QString>("fieldToClear");
    QTest::addColumn<bool>("otherWriting");  // another workstation holds the database for writing
    QTest::addColumn<QString>("message");

    // Each message is a fragment matched without regard to case against everything the prompter
    // recorded.
    QTest::newRow("fuel purchased missing") << u"Fuel_Purchased"_s << false << u"Fuel"_s;
    QTest::newRow("scheduled times missing") << u"Sched_Time"_s << false << u"Sched"_s;
    QTest::newRow("database held by another workstation") << QString() << true << u"busy"_s;
}

void TestFlightWindow::refusedPostWhileMovingInGrid()
{
    QFETCH(QString, fieldToClear);
    QFETCH(bool, otherWriting);
    QFETCH(QString, message);
    login({Perm::FLOpn, Perm::FlMod});
    QVERIFY(!newFlight(u"102"_s, 2).isEmpty());
    auto w = makeWindow();
    w->setCurrentPage(TfrmFlightLog::tsLegs);
    QTableView *grid = w->grid(u"gridLegs"_s);
    // Selecting the first grid row moves the legs cursor to record 0, as the next check confirms.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QCOMPARE(legs().recNo(), 0);

    twq::core::EditingToggles toggles = m_dm->editing();
    // With required fields verified, clearing one of them makes the post fail.
    toggles.verifyRequiredFields = true;
    m_dm->SetEditingToggles(toggles);
    w->EditLeg();
    QVERIFY(legs().isEditing());
    // Both fields are filled first, so a row refuses only because of the field it clears.
    legs()[u"Fuel_Purchased"_s].setValue(50.0);
    legs()[u"Sched_Time"_s].setValue(1.5);
    if (!fieldToClear.isEmpty())
        legs()[fieldToClear].clear();
    // A value typed by the user that must still be there after the refused move.
    legs()[u"Fuel_Burn"_s].setValue(77.0);
    m_prompter->said.clear();
    twq::dbmanage::ConnectOptions quick;
    quick.busyTimeoutMs = 100;
    twq::dbmanage::Connection other;
    // A second connection to the same data folder, standing in for another workstation, with a
    // short busy timeout.
    other.open(m_fx->dataFolder(), quick);
    std::optional<twq::dbmanage::UnitOfWork> otherWork;
    if (otherWriting) {
        // The post then waits the module's busy time for the other write, and gives up.
        otherWork.emplace(other);
        // WHERE 0 changes no row; the statement only gives otherWork a write to hold, and
        // otherWork stays open until the test returns.
        other.execute(u"UPDATE Flight SET Remarks = 'held' WHERE 0"_s);
    }

    // The user clicks the second leg in the grid.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    // Lets the grid's queued handling of the row change run, including the attempted post.
    QCoreApplication::processEvents();

    // After the refusal the cursor is still on the first leg and still in edit, the grid is back
    // on row 0, and the window is still open.
    QVERIFY2(m_prompter->said.join(u'|').contains(message, Qt::CaseInsensitive),
             qPrintable(m_prompter->said.join(u'|')));
    QVERIFY(legs().isEditing());
    QCOMPARE(legs().recNo(), 0);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(legs()[u"Fuel_Burn"_s].asFloat(), 77.0);  // nothing typed is lost
    QVERIFY(w->isVisible());
}

// --- copy crew ---------------------------------------------------------------------------------

void TestFlightWindow::copyCrewToLaterLegs_data()
{
    QTest::addColumn<int>("fromLeg");
    QTest::addColumn<QStringList>("expectedCaptains");  // legs 1 to 4
    QTest::addColumn<QStringList>("expectedFirstOfficers");

    // Leg 2 has a captain but no first officer: the later legs keep theirs.
    QTest::newRow("from leg 2") << 2 << QStringList{u"C1"_s, u"P2"_s, u"P2"_s, u"P2"_s}
                                << QStringList{u"F1"_s, QString(), u"F3"_s, u"F4"_s};
    // Leg 4 has no later legs, so every leg keeps its own crew, yet the test still expects the
    // success message.
    QTest::newRow("from the last leg") << 4 << QStringList{u"C1"_s, u"P2"_s, u"C3"_s, u"C4"_s}
                                       << QStringList{u"F1"_s, QString(), u"F3"_s, u"F4"_s};
}

void TestFlightWindow::copyCrewToLaterLegs()
{
    QFETCH(int, fromLeg);
    QFETCH(QStringList, expectedCaptains);
    QFETCH(QStringList, expectedFirstOfficers);
    login({Perm::FLOpn, Perm::FlMod});
    QVERIFY(!newFlight(u"103"_s, 4).isEmpty());
    const QStringList captains{u"C1"_s, u"P2"_s, u"C3"_s, u"C4"_s};
    const QStringList officers{u"F1"_s, QString(), u"F3"_s, u"F4"_s};
    // Sets each leg's crew through the table; an empty string in the list becomes a cleared, null
    // field.
    for (int i = 0; i < 4; ++i) {
        legs().setRecNo(i);
        legs().edit();
        legs()[u"Captain"_s].setValue(captains.at(i));
        if (officers.at(i).isEmpty())
            legs()[u"FirstOfficer"_s].clear();
        else
            legs()[u"FirstOfficer"_s].setValue(officers.at(i));
        legs().post();
    }
    auto w = makeWindow();
    // Legs are found by their 1-based Leg number, while setRecNo above counts rows from 0.
    legs().locate({u"Leg"_s}, {fromLeg});

    w->CopyCrew();

    QCOMPARE(legs()[u"Leg"_s].asInteger(), fromLeg);  // the current leg stays
    for (int i = 0; i < 4; ++i) {
        // locate moves the cursor, which is why the current leg is checked before this loop.
        legs().locate({u"Leg"_s}, {i + 1});
        QCOMPARE(legs()[u"Captain"_s].asString().trimmed(), expectedCaptains.at(i));
        QCOMPARE(legs()[u"FirstOfficer"_s].asString().trimmed(), expectedFirstOfficers.at(i));
    }
    QVERIFY(m_prompter->said.contains(u"Crew successfully copied."_s));
}

// --- showing -----------------------------------------------------------------------------------

void TestFlightWindow::showingWithoutSavedFlightGoesToLast()
{
    // Only the open permission is needed to show the log.
    login({Perm::FLOpn});
    newFlight(u"200"_s, 0);
    newFlight(u"201"_s, 0);
    // Moves to the first flight, so ending on the last one can only be the window's doing.
    flights().first();
    auto w = makeWindow();
    QVERIFY2(m_prompter->said.isEmpty(), qPrintable(m_prompter->said.join(u'|')));
    // The window moves to the last flight on showing, without any message.
    QCOMPARE(flights().recNo(), flights().recordCount() - 1);
}

void TestFlightWindow::savedViewAppliedWhenShown_data()
{
    // The view value is also the combo box index the window must show.
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("shown");  // flight numbers in the list

    QTest::newRow("all") << int(twq::flights::fvAll) << QStringList{u"300"_s, u"301"_s};
    QTest::newRow("open") << int(twq::flights::fvOpen) << QStringList{u"300"_s};
    QTest::newRow("closed") << int(twq::flights::fvClosed) << QStringList{u"301"_s};
}

void TestFlightWindow::savedViewAppliedWhenShown()
{
    QFETCH(int, view);
    QFETCH(QStringList, shown);
    login({Perm::FLOpn});
    newFlight(u"300"_s, 0);
    newFlight(u"301"_s, 0);
    // Closes flight 301, the current one after the second newFlight, so the open and closed views
    // each hold one flight.
    setClosed(true);
    // Stored before the window exists, so the window must read it and filter when shown.
    m_dm->workstation().setViewSetting(u"FltLogView"_s, view);

    auto w = makeWindow();

    QStringList numbers;
    // Reads the rows by position through valueAt instead of moving the cursor.
    for (int row = 0; row < flights().recordCount(); ++row)
        numbers << flights().valueAt(row, flights().fieldByName(u"Flight_No"_s)).toString().trimmed();
    // Sorted so the comparison does not depend on the table's order.
    numbers.sort();
    QCOMPARE(numbers, shown);
    QCOMPARE(w->findChild<QComboBox *>(u"cbView"_s)->currentIndex(), view);
}

// The eraser goes on only for "Yes" typed in any case; anything else stops it quietly, and the
// dialog is done either way.
void TestFlightWindow::weightAndBalanceEraserAsksForYes_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<bool>("erased");

    QTest::newRow("Yes") << std::optional<QString>(u"Yes"_s) << true;
    QTest::newRow("yes") << std::optional<QString>(u"yes"_s) << true;
    QTest::newRow("no") << std::optional<QString>(u"no"_s) << false;
    // A trailing blank does not count as "yes", so the typed answer is compared untrimmed.
    QTest::newRow("yes with a blank") << std::optional<QString>(u"yes "_s) << false;
    // An empty optional stands for cancelling the input box.
    QTest::newRow("cancelled") << std::optional<QString>() << false;
}

void TestFlightWindow::weightAndBalanceEraserAsksForYes()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, erased);
    login({Perm::FLOpn, Perm::FlMod});
    QVERIFY(!newFlight(u"400"_s, 1).isEmpty());
    // Edits the flight's only leg, the current one after newFlight.
    legs().edit();
    legs()[u"TotGW"_s].setValue(12500.0);
    legs()[u"Fuel_Burn"_s].setValue(90.0);
    legs().post();
    // This is what the eraser's input box will receive.
    m_prompter->typed = typed;

    twq::flights::window::TdlgClearWeightAndBalance dialog(*m_dm, *m_flights, QString(), nullptr);
    // StartErasure returns true in every row, whether or not it erased anything.
    QVERIFY(dialog.StartErasure());

    legs().refresh();
    // Re-read above from the database, so a null weight shows an erasure that was stored.
    QCOMPARE(legs()[u"TotGW"_s].isNull(), erased);
    QCOMPARE(legs()[u"Fuel_Burn"_s].asFloat(), 90.0);  // not a weight-and-balance entry
}

// "New Flight": the wizard's legs become a flight; the window shows it, whatever the view, with
// its first leg in edit. A cancelled wizard creates nothing.
void TestFlightWindow::newFlightOpensFirstLegForEdit_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("legCount");

    QTest::newRow("all flights, two legs") << int(twq::flights::fvAll) << 2;
    QTest::newRow("closed flights shown, three legs") << int(twq::flights::fvClosed) << 3;
    // A wizard returning no legs counts as cancelled.
    QTest::newRow("wizard cancelled") << int(twq::flights::fvAll) << 0;
}

void TestFlightWindow::newFlightOpensFirstLegForEdit()
{
    QFETCH(int, view);
    QFETCH(int, legCount);
    // Creating a flight also needs FLIns.
    login({Perm::FLOpn, Perm::FLIns, Perm::FlMod});
    // The existing flight 700 is what the window must still show when the wizard is cancelled.
    QVERIFY(!newFlight(u"700"_s, 1).isEmpty());
    // The view is set on the rules before the window is built, so the new flight must be shown
    // whatever that view filters.
    m_flights->SetFlightView(twq::flights::FlightView(view));

    auto w = makeWindow();
    twq::flights::window::FlightLogOperations ops;
    const QStringList route{u"KBED"_s, u"KACK"_s, u"KMVY"_s, u"KBED"_s};
    // Replaces the set from makeWindow; this one has only the wizard. Leg i flies route[i] to
    // route[i+1], so two legs give KBED-KACK and KACK-KMVY, and route allows at most three legs.
    ops.launchWizard = [&](QWidget *) {
        QList<twq::flights::NewLeg> legs;
        for (int i = 0; i < legCount; ++i) {
            twq::flights::NewLeg leg;
            leg.leg = i + 1;
            leg.flightNo = u"701"_s;
            leg.depDate = QDate(2026, 12, 14);
            leg.from = route.at(i);
            leg.to = route.at(i + 1);
            legs << leg;
        }
        return legs;
    };
    w->SetOperations(ops);
    // Starting on the manifest page shows that the window itself switches to the legs page.
    w->setCurrentPage(TfrmFlightLog::tsManifest);
    w->button(u"btnNewFlight"_s)->click();

    // A cancelled wizard leaves flight 700 current and no leg in edit.
    if (legCount == 0) {
        QCOMPARE(flights()[u"Flight_No"_s].asString().trimmed(), u"700"_s);
        QVERIFY(!legs().isEditing());
        return;
    }
    QCOMPARE(flights()[u"Flight_No"_s].asString().trimmed(), u"701"_s);
    QCOMPARE(legs().recordCount(), legCount);
    QCOMPARE(w->currentPage(), TfrmFlightLog::tsLegs);
    QCOMPARE(w->currentLegPage(), TfrmFlightLog::lpTimesAndCrew);
    QVERIFY(legs().isEditing());
    QCOMPARE(legs()[u"Leg"_s].asInteger(), 1);
    QCOMPARE(legs()[u"From"_s].asString().trimmed(), u"KBED"_s);
}

// A double-click in the squawk history shows that squawk in the squawk dialog, with nothing to
// change and nothing written.
void TestFlightWindow::historySquawkShownViewOnly()
{
    // With squawk modify and insert permissions the dialog would normally offer editing, so its
    // absence shows view-only mode.
    login({Perm::FLOpn, Perm::FlMod, Perm::ASMod, Perm::ASIns});
    QVERIFY(!newFlight(u"800"_s, 1).isEmpty());
    // Gives the flight an aircraft and that aircraft one squawk, written with plain SQL.
    m_dm->adcOps.execute(u"UPDATE Flight SET Acft_No = 'A1' WHERE Log_No = ?"_s, {flights()[u"Log_No"_s].asString()});
    m_dm->adcOps.execute(u"INSERT INTO Squawk (Rec_No, Acft_No, Squawk_No, Date_Noted, Description) "
                         "VALUES ('S1', 'A1', '1', '2026-05-01', 'Left landing light out')"_s);
    // Re-read so the window sees the flight's new aircraft and loads its history.
    flights().refresh();
    auto w = makeWindow();
    QTableView *history = w->grid(u"gridHistory"_s);
    QVERIFY(history);
    // Polls until the history model holds the squawk.
    QTRY_COMPARE(history->model()->rowCount(), 1);

    QString description;
    // Start out true, so the checks fail if the timer callback never finds the dialog.
    bool editable = true, editButton = true;
    // Runs once the modal dialog's event loop is running. It reads the description from whichever
    // editor type the dialog uses, notes read-only state and btnFirst's visibility, then rejects
    // the dialog.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto *edit = dialog->findChild<QPlainTextEdit *>(u"Description"_s)) {
            description = edit->toPlainText();
            editable = !edit->isReadOnly();
        } else if (auto *line = dialog->findChild<QLineEdit *>(u"Description"_s)) {
            description = line->text();
            editable = !line->isReadOnly();
        }
        editButton = dialog->findChild<QPushButton *>(u"btnFirst"_s)->isVisible();
        dialog->reject();
    });
    // Emits the view's signal directly, as a user's double-click would.
    history->doubleClicked(history->model()->index(0, 0));

    QCOMPARE(description, u"Left landing light out"_s);
    QVERIFY(!editable);
    QVERIFY(!editButton);
    twq::dbmanage::Query stored(&m_dm->adcOps);
    stored.setSql(u"SELECT Description, Modified FROM Squawk WHERE Rec_No='S1'"_s);
    stored.open();
    QCOMPARE(stored.fields().at(0)->asString(), u"Left landing light out"_s);
    // A null Modified column shows that viewing wrote nothing to the squawk.
    QVERIFY(stored.fields().at(1)->isNull());
}

// A standard route names only pilots still flying: inactive ones are not offered, whatever
// their archive state; an unset flag counts as active.
void TestFlightWindow::routePilotListsLeaveOutInactive()
{
    login({Perm::FLOpn, Perm::FlMod});
    // One active, one inactive and one pilot with a NULL flag.
    m_dm->adcOps.execute(u"INSERT INTO Pilots (Pilot_No, Last_Name, First_Name, Inactive) VALUES "
                         "('P1', 'Avery', 'Ann', 0), ('P2', 'Brook', 'Ben', 1), ('P3', 'Cole', 'Cy', NULL)"_s);
    // The dialog is never shown, so its lists must already be filled on construction.
    twq::flights::window::TdlgStandardRoutes dialog(*m_dm, nullptr);
    auto *captain = dialog.findChild<QComboBox *>(u"Captain"_s);
    QVERIFY(captain);
    QStringList shown;
    for (int i = 0; i < captain->count(); ++i)
        shown << captain->itemText(i);
    // Looked up by last name; active and unflagged pilots each appear exactly once, the inactive
    // one not at all.
    QVERIFY2(shown.filter(u"Avery"_s).size() == 1, qPrintable(shown.join(u'|')));
    QVERIFY2(shown.filter(u"Cole"_s).size() == 1, qPrintable(shown.join(u'|')));
    QVERIFY2(shown.filter(u"Brook"_s).isEmpty(), qPrintable(shown.join(u'|')));
}

// A leg's delay code and fuel payment type are picked from their lists, which the window reads
// again when it is shown (another workstation may have added a code).
void TestFlightWindow::legCodesChosenFromTheirLists()
{
    login({Perm::FLOpn, Perm::FlMod});
    // Emptying both lists first makes the counts below exact.
    m_dm->adcOps.execute(u"DELETE FROM Delay"_s);
    m_dm->adcOps.execute(u"DELETE FROM PayType"_s);
    m_dm->adcOps.execute(u"INSERT INTO Delay (Delay, Description) VALUES ('WX', 'Weather'), ('MX', 'Maintenance')"_s);
    m_dm->adcOps.execute(u"INSERT INTO PayType (PayType) VALUES ('Company card')"_s);
    QVERIFY(!newFlight(u"900"_s, 1).isEmpty());
    auto w = makeWindow();
    auto *delay = w->findChild<QComboBox *>(u"Delay"_s);
    auto *payType = w->findChild<QComboBox *>(u"FuelPayType"_s);
    QVERIFY(delay && payType);
    QCOMPARE(delay->count(), 2);
    QCOMPARE(payType->count(), 1);

    w->EditLeg();
    QVERIFY(legs().isEditing());
    const int weather = delay->findText(u"WX"_s);
    QVERIFY(weather >= 0);
    // Emits activated as a user's pick would; setting the index alone would not emit this signal.
    delay->activated(weather);
    payType->activated(0);
    w->PostLeg();
    QCOMPARE(legs()[u"Delay"_s].asString().trimmed(), u"WX"_s);
    QCOMPARE(legs()[u"FuelPayType"_s].asString().trimmed(), u"Company card"_s);

    // Hiding and showing again makes the window re-read its lists, which now hold a new delay code
    // and a new airport.
    w->hide();
    m_dm->adcOps.execute(u"INSERT INTO Delay (Delay, Description) VALUES ('ATC', 'Air traffic control')"_s);
    m_dm->adcOps.execute(u"INSERT INTO AIRPORTS (ID, Name) VALUES ('KZZQ', 'Test Field')"_s);
    w->show();
    QCOMPARE(delay->count(), 3);
    // The leg's chosen code survives the reload.
    QCOMPARE(delay->currentText(), u"WX"_s);
    // The airport fields offer the airports as the user types.
    QCompleter *airports = w->findChild<QLineEdit *>(u"To"_s)->completer();
    QVERIFY(airports);
    // A lower-case prefix still finds KZZQ, so the completion ignores case.
    airports->setCompletionPrefix(u"kzz"_s);
    QCOMPARE(airports->currentCompletion(), u"KZZQ"_s);
}

QTEST_MAIN(TestFlightWindow)
#include "test_flightwindow.moc"
