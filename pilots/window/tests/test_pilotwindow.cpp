/*
 * Qt Test cases for the pilot record window and its logbook entry dialog. They check which buttons
 * and commands a user's permission codes enable, that entries written by closing a flight cannot
 * be edited or deleted, the hours keys, a clock action queued before the window shows, and the
 * initialization logbook tab. init() builds a fresh module fixture connected to the program
 * folder, the leg time, flight log and pilot rules on it, opens the ops tables, and routes the
 * program's boxes and the session's refusals into a ScriptedPrompter. Each test then adds pilots
 * and entries, logs a user in, and drives the window or dialog directly. Modal dialogs are
 * answered by a polling timer set up before the call that opens them.
 */
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "pilots/PilotRules.h"
#include "pilots/window/TdlgPltLeg.h"
#include "pilots/window/TfrmPilot.h"
#include "testsupport/module/ModuleFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::pilots::PilotRules;
using twq::pilots::window::ClockAction;
using twq::pilots::window::TdlgPltLeg;
using twq::pilots::window::TfrmPilot;
namespace helpers = twq::core::helpers;
namespace login = twq::core::login;
namespace Perm = twq::core::login::Permission;

namespace {

// Answers the boxes with Yes and keeps what was asked.
class ScriptedPrompter : public helpers::Prompter
{
public:
    // Keeps the text, then answers Yes whenever Yes is among the offered buttons and Ok otherwise,
    // so confirmations go ahead and notices are acknowledged. Tests compare `asked` with exact
    // message lists.
    QMessageBox::StandardButton message(helpers::MessageKind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        asked.append(text);
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
    // Keeps the prompt and gives back `typed` for every input line asked; a test that empties
    // `typed` gets an empty optional handed back.
    std::optional<QString> inputLine(const QString &, const QString &prompt) override
    {
        asked.append(prompt);
        return typed;
    }
    void beep() override {}

    // Every message text and input prompt, in the order asked; tests clear it just before the
    // action they check.
    QStringList asked;
    std::optional<QString> typed = u"Yes"_s;
};

// Who the user is: the permission codes granted and the user's own pilot ID.
struct User
{
    // Each code is set in the session's user record by login().
    QList<int> codes;
    // Empty when the user has no pilot of their own; the rows that grant only "self" codes give
    // one.
    QString pilotId;
};

// Once the next modal dialog is open, hands it to `answer` (which closes it).
void whenDialogOpens(const std::function<void(QDialog &)> &answer)
{
    // The timer has no parent; it deletes itself with deleteLater once it has answered or given
    // up.
    auto *poll = new QTimer;
    poll->setInterval(5);
    // Gives up after a few seconds, so a dialog that never opened cannot answer a later test.
    QObject::connect(poll, &QTimer::timeout, [poll, answer, tries = 0]() mutable {
        // The caller is blocked inside the dialog's own event loop, and that loop still delivers
        // this timer, so the modal widget can be found and closed from here.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // At 5 ms a poll, 600 tries is about three seconds.
        if (!dialog && ++tries < 600)
            return;
        poll->stop();
        poll->deleteLater();
        // After giving up, dialog is null and `answer` is never called.
        if (dialog)
            answer(*dialog);
    });
    poll->start();
}

// When the next chooser opens, picks the row with this text and presses OK.
void chooseInNextDialog(const QString &text)
{
    // `text` is copied into the lambda because this function returns before the dialog opens.
    whenDialogOpens([text](QDialog &dialog) {
        // findText with MatchContains takes the first row containing the text, or -1 when none
        // does; the dialog is accepted either way.
        if (auto *list = dialog.findChild<QComboBox *>())
            list->setCurrentIndex(list->findText(text, Qt::MatchContains));
        dialog.accept();
    });
}

}  // namespace

Q_DECLARE_METATYPE(User)
Q_DECLARE_METATYPE(twq::pilots::window::ClockAction)

class TestPilotWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enablingByPermission_data();
    void enablingByPermission();
    void logbookEditRule_data();
    void logbookEditRule();
    void hoursKeys_data();
    void hoursKeys();
    void flownEntryNotDeleted();
    void pendingClockAction_data();
    void pendingClockAction();
    void initializationTabAddsCarriedForwardEntry();

private:
    void login(const User &user);
    QString addPilot(const QString &id, const QString &lastName);
    void addTypedEntry();
    void addFlownEntry(const QString &pilotNo);
    // Shortcuts to the module's tables by name, used only after init() has opened the ops tables.
    twq::dbmanage::Table &pilots() { return *m_dm->table(u"tblPilots"_s); }
    twq::dbmanage::Table &logbook() { return *m_dm->table(u"tblPilotLog"_s); }

    // Owns the data folder and the module; m_dm points into it and is cleared in cleanup() before
    // it goes.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    std::unique_ptr<twq::flights::FlightLogRules> m_flights;
    std::unique_ptr<PilotRules> m_rules;
    std::unique_ptr<login::UserSession> m_session;
    // Outlives m_override, which points helpers::prompter() at it, so tests read every box from
    // m_prompter->asked.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<helpers::PrompterOverride> m_override;
};

void TestPilotWindow::init()
{
    twq::testsupport::ModuleFixture::Setup setup;
    // Also connects the program folder (the script store).
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    // The rules are made before OpenOpsTables, as the fixture requires; the flight log rules are
    // built on the leg time rules.
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    m_flights = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    m_rules = std::make_unique<PilotRules>(*m_dm, m_fx->options());
    QVERIFY(m_dm->OpenOpsTables());
    m_prompter = std::make_unique<ScriptedPrompter>();
    // The session's refusals reach the user as the program's do: through the boxes.
    twq::core::DataModuleUi ui;
    // The lambdas look up helpers::prompter() when a message comes, so they reach whichever
    // prompter is installed at that moment.
    ui.warning
        = [](const QString &m) { helpers::prompter().message(helpers::MessageKind::Warning, m, QMessageBox::Ok); };
    ui.error = [](const QString &m) { helpers::prompter().message(helpers::MessageKind::Error, m, QMessageBox::Ok); };
    m_session = std::make_unique<login::UserSession>(ui);
    // Installed last, so that every message the window and the session raise during a test goes to
    // m_prompter.
    m_override = std::make_unique<helpers::PrompterOverride>(*m_prompter);
    m_dm->SetEditingToggles({});
}

void TestPilotWindow::cleanup()
{
    // Torn down in reverse order of creation: the override goes before the prompter it points at,
    // and the rules go before the fixture whose module they were built on.
    m_override.reset();
    m_prompter.reset();
    m_session.reset();
    m_rules.reset();
    m_flights.reset();
    m_legTimes.reset();
    m_dm = nullptr;
    m_fx.reset();
}

void TestPilotWindow::login(const User &user)
{
    // A fresh record each time, so no codes carry over from an earlier login.
    login::UserRecord record;
    record.userName = u"JSMITH"_s;
    record.pilotId = user.pilotId;
    for (int code : user.codes)
        record.permissions.set(code);
    m_session->setUser(record);
}

QString TestPilotWindow::addPilot(const QString &id, const QString &lastName)
{
    // Empty when NewPilot refuses the ID. Otherwise the last name is set on the current pilot
    // record and its Pilot_No key is returned.
    if (!m_rules->NewPilot(id))
        return {};
    pilots().edit();
    pilots()[u"Last_Name"_s].setValue(lastName);
    pilots().post();
    return pilots()[u"Pilot_No"_s].asString();
}

void TestPilotWindow::addTypedEntry()
{
    // The new entry is left for editing; setting From and posting it gives a typed entry with no
    // flight log key.
    QVERIFY(m_rules->InsertLogbookEntry());
    logbook()[u"From"_s].setValue(u"KBOS"_s);
    logbook().post();
}

// What closing a flight writes: an entry with the flight log's key.
void TestPilotWindow::addFlownEntry(const QString &pilotNo)
{
    // A non-null FltLog_No is what links the entry to a flight log. Each NewRecordKey call gives a
    // separate key, so the entry and the flight log key differ. The row goes in by SQL, past the
    // table's rules.
    m_dm->adcOps.execute(u"INSERT INTO PilotLog (Entry_No, Pilot_No, FltLog_No, Dep_Date, InitializationRecord) "
                         u"VALUES (?, ?, ?, 46000, 0)"_s,
                         {m_dm->NewRecordKey(), pilotNo, m_dm->NewRecordKey()});
    // The logbook dataset does not see the inserted row until it is refreshed.
    logbook().refresh();
}

// --- what the window offers to whom -------------------------------------------------------------

void TestPilotWindow::enablingByPermission_data()
{
    // browseOthers covers the navigation and Find commands, modifyShown the commands that change
    // the shown pilot, and addPilots the New Pilot commands.
    QTest::addColumn<User>("user");
    QTest::addColumn<bool>("browseOthers");
    QTest::addColumn<bool>("modifyShown");
    QTest::addColumn<bool>("addPilots");

    // The pilot shown is "P1".
    QTest::newRow("others: view and modify") << User{{Perm::PLOpnO, Perm::PLModO}, {}} << true << true << true;
    // With only "self" codes, modifying is allowed just when the shown pilot P1 is the user's own.
    QTest::newRow("self: own pilot shown") << User{{Perm::PLOpnS, Perm::PLModS}, u"P1"_s} << false << true << false;
    QTest::newRow("self: another pilot shown")
        << User{{Perm::PLOpnS, Perm::PLModS}, u"P2"_s} << false << false << false;
    // Modifying your own pilot is not enough to add pilots; every row with addPilots true grants
    // PLModO.
    QTest::newRow("view others, modify own") << User{{Perm::PLOpnO, Perm::PLModS}, u"P1"_s} << true << true << false;
    QTest::newRow("view others, modify none") << User{{Perm::PLOpnO}, u"P1"_s} << true << false << false;
    QTest::newRow("none") << User{{}, u"P1"_s} << false << false << false;
}

void TestPilotWindow::enablingByPermission()
{
    QFETCH(User, user);
    QFETCH(bool, browseOthers);
    QFETCH(bool, modifyShown);
    QFETCH(bool, addPilots);

    // P2 is added before P1, so P1 is the current record; LocatePilotByID makes sure it is before
    // the window opens.
    addPilot(u"P2"_s, u"Zulu"_s);
    addPilot(u"P1"_s, u"Alpha"_s);
    QVERIFY(m_rules->LocatePilotByID(u"P1"_s));
    // An entry for P1, so the logbook buttons have a record to act on.
    addTypedEntry();
    login(user);
    TfrmPilot window(*m_dm, m_fx->options(), *m_rules, *m_session);
    window.show();
    // The title carries the shown pilot's last name.
    QCOMPARE(window.windowTitle(), u"Pilot Record: Alpha"_s);

    for (const char *name : {"navFind", "navPrior", "navNext"})
        QVERIFY2(window.button(QString::fromLatin1(name))->isEnabled() == browseOthers, name);
    using C = twq::pilots::window::PilotCommand;
    QCOMPARE(window.action(C::FindPilot)->isEnabled(), browseOthers);
    for (const char *name :
         {"navEdit", "btnCrNew", "btnCrEdit", "btnRaNew", "btnRaDelete", "btnLbNew", "btnLbDelete", "btnLbExport"})
        QVERIFY2(window.button(QString::fromLatin1(name))->isEnabled() == modifyShown, name);
    for (const C command : {C::ArchivePilot, C::DeletePilot, C::NewLogbookEntry}) {
        const QAction *a = window.action(command);
        QVERIFY2(a->isEnabled() == modifyShown, qPrintable(a->objectName()));
    }
    QCOMPARE(window.action(C::NewPilot)->isEnabled(), addPilots);
    QCOMPARE(window.button(u"navAdd"_s)->isEnabled(), addPilots);
    // Opening an entry only shows it: anyone who sees the pilot may.
    QVERIFY(window.action(C::EditLogbookEntry)->isEnabled());

    // A refused command says why and changes nothing.
    m_prompter->asked.clear();
    // Called directly, past the button's enabled state, to check that the command guards itself.
    window.EditPilot();
    QCOMPARE(pilots().isEditing(), modifyShown);
    if (modifyShown)
        window.CancelPilot();
    else
        QCOMPARE(m_prompter->asked, QStringList{login::UserSession::refusalMessage()});
    // Either way, no edit is left open.
    QVERIFY(!pilots().isEditing());

    // Browsing other pilots without the right is refused silently.
    m_prompter->asked.clear();
    // The test expects a move to P2 when allowed, and for P1 to stay shown when not.
    window.NextPilot();
    QCOMPARE(pilots()[u"Pilot_ID"_s].asString(), browseOthers ? u"P2"_s : u"P1"_s);
    QVERIFY(m_prompter->asked.isEmpty());
}

// --- the logbook entry dialog -----------------------------------------------------------------------

void TestPilotWindow::logbookEditRule_data()
{
    // An entry is editable only when it is typed (no flight log key) and the user may modify.
    QTest::addColumn<bool>("flown");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<bool>("editable");

    QTest::newRow("typed entry, may modify") << false << QList<int>{Perm::PLOpnO, Perm::PLModO} << true;
    QTest::newRow("entry of a flight log") << true << QList<int>{Perm::PLOpnO, Perm::PLModO} << false;
    QTest::newRow("typed entry, view only") << false << QList<int>{Perm::PLOpnO} << false;
}

void TestPilotWindow::logbookEditRule()
{
    QFETCH(bool, flown);
    QFETCH(QList<int>, codes);
    QFETCH(bool, editable);

    const QString pilotNo = addPilot(u"P1"_s, u"Alpha"_s);
    if (flown)
        addFlownEntry(pilotNo);
    else
        addTypedEntry();
    QCOMPARE(logbook().recordCount(), 1);
    login(User{codes, u"P1"_s});

    // The dialog is built on the current logbook record, which is the only one.
    TdlgPltLeg dialog(*m_dm, *m_rules, *m_session);
    auto *edit = dialog.findChild<QPushButton *>(u"firstButton"_s);
    // The first button reads Edit while browsing and Save while editing.
    QCOMPARE(edit->text(), u"Edit"_s);
    QCOMPARE(edit->isEnabled(), editable);
    QCOMPARE(dialog.editAvailable(), editable);

    // Pressing Edit where it is not offered (a shortcut, a script) changes nothing.
    dialog.FirstButton();
    QCOMPARE(logbook().isEditing(), editable);
    if (editable) {
        QCOMPARE(edit->text(), u"Save"_s);
        logbook()[u"To"_s].setValue(u"KPVD"_s);
        // The second press saves: editing ends and the changed value stays.
        dialog.FirstButton();
        QVERIFY(!logbook().isEditing());
        QCOMPARE(logbook()[u"To"_s].asString(), u"KPVD"_s);
    }
}

void TestPilotWindow::hoursKeys_data()
{
    // With Block_Time 2.5 and IFR_Hrs 1.0: Ctrl+keypad plus copies the block time (2.5),
    // Ctrl+keypad minus clears the field (0.0), and keypad plus alone moves 1.0 to 1.1.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<double>("ifr");

    const Qt::KeyboardModifiers ctrlPad = Qt::ControlModifier | Qt::KeypadModifier;
    QTest::newRow("ctrl keypad plus: the block time") << int(Qt::Key_Plus) << ctrlPad << 2.5;
    QTest::newRow("ctrl keypad minus: cleared") << int(Qt::Key_Minus) << ctrlPad << 0.0;
    QTest::newRow("keypad plus: a step") << int(Qt::Key_Plus) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1.1;
}

void TestPilotWindow::hoursKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(double, ifr);

    addPilot(u"P1"_s, u"Alpha"_s);
    addTypedEntry();
    login(User{{Perm::PLOpnO, Perm::PLModO}, {}});
    // The record is put in edit before the dialog opens, so the keys change the field itself;
    // cancel() at the end discards the change.
    logbook().edit();
    logbook()[u"Block_Time"_s].setValue(2.5);
    logbook()[u"IFR_Hrs"_s].setValue(1.0);
    TdlgPltLeg dialog(*m_dm, *m_rules, *m_session);
    // The hours editor is the dialog child named after its field.
    QWidget *edit = dialog.findChild<QWidget *>(u"IFR_Hrs"_s);
    QTest::keyClick(edit, Qt::Key(key), modifiers);
    QCOMPARE(logbook()[u"IFR_Hrs"_s].asFloat(), ifr);
    logbook().cancel();
}

void TestPilotWindow::flownEntryNotDeleted()
{
    const QString pilotNo = addPilot(u"P1"_s, u"Alpha"_s);
    addFlownEntry(pilotNo);
    login(User{{Perm::PLOpnO, Perm::PLModO}, {}});
    TfrmPilot window(*m_dm, m_fx->options(), *m_rules, *m_session);
    window.show();
    window.setCurrentPage(TfrmPilot::pgLogbook);
    // The delete button is disabled for a flown entry.
    QVERIFY(!window.button(u"btnLbDelete"_s)->isEnabled());

    // Called directly to check the command's own refusal: one message, and the entry stays.
    window.DeleteLogbookEntry();
    QCOMPARE(m_prompter->asked, QStringList{u"This log entry is linked to a Flight Log, and cannot be deleted."_s});
    QCOMPARE(logbook().recordCount(), 1);
}

// --- the main window's clock commands ---------------------------------------------------------------

void TestPilotWindow::pendingClockAction_data()
{
    // The clock action is set before show(); the window is expected to ask for a pilot, run the
    // operation for that pilot and switch to the time sheet page. Without the right to find other
    // pilots, it should drop the action and run nothing.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<ClockAction>("action");
    QTest::addColumn<QString>("done");  // the operation run and the pilot it ran for

    QTest::newRow("clock in, chosen pilot")
        << QList<int>{Perm::PLOpnO, Perm::PLModO} << ClockAction::ClockIn << u"in:P2"_s;
    QTest::newRow("clock out, chosen pilot")
        << QList<int>{Perm::PLOpnO, Perm::PLModO} << ClockAction::ClockOut << u"out:P2"_s;
    QTest::newRow("no right to find: dropped")
        << QList<int>{Perm::PLOpnS, Perm::PLModS} << ClockAction::ClockIn << QString();
}

void TestPilotWindow::pendingClockAction()
{
    QFETCH(QList<int>, codes);
    QFETCH(ClockAction, action);
    QFETCH(QString, done);

    addPilot(u"P2"_s, u"Zulu"_s);
    addPilot(u"P1"_s, u"Alpha"_s);
    login(User{codes, u"P1"_s});
    QString ran;
    TfrmPilot window(*m_dm, m_fx->options(), *m_rules, *m_session);
    twq::pilots::window::PilotPageOperations ops;
    // Each operation records the pilot current when it runs, so `ran` shows which pilot was
    // chosen.
    ops.clockIn = [&](QWidget *) { ran += u"in:"_s + pilots()[u"Pilot_ID"_s].asString(); };
    ops.clockOut = [&](QWidget *) { ran += u"out:"_s + pilots()[u"Pilot_ID"_s].asString(); };
    window.SetPageOperations(ops);
    window.SetPendingClockAction(action);

    // A dialog is answered only where one is expected, so no timer is left behind for a later
    // test.
    if (!done.isEmpty())
        chooseInNextDialog(u"Zulu"_s);
    window.show();
    // QTRY_ polls, because the action runs from the event loop after show() returns.
    QTRY_COMPARE(window.pendingClockAction(), ClockAction::None);
    QTRY_COMPARE(ran, done);
    if (!done.isEmpty())
        QCOMPARE(window.currentPage(), TfrmPilot::pgTimeSheet);
}

// Index 1 of the logbook tabs is the initialization tab, and the pilot rules are expected to
// switch their tag to ltInitial. A new entry made there should be an initialization record that
// the regular tab (index 0) does not list.
void TestPilotWindow::initializationTabAddsCarriedForwardEntry()
{
    addPilot(u"P1"_s, u"Alpha"_s);
    login(User{{Perm::PLOpnO, Perm::PLModO}, {}});
    TfrmPilot window(*m_dm, m_fx->options(), *m_rules, *m_session);
    window.show();
    window.setCurrentPage(TfrmPilot::pgLogbook);
    auto *tabs = window.findChild<QTabBar *>(u"logbookTabs"_s);
    tabs->setCurrentIndex(1);
    QCOMPARE(m_rules->logbookTag(), twq::pilots::LogbookTag::ltInitial);

    // The entry dialog is modal: closed as soon as it shows, keeping the new entry.
    whenDialogOpens([](QDialog &dialog) { dialog.reject(); });
    window.NewLogbookEntry();
    // Neither a box nor a module error is allowed; the module reports into m_fx->errors because
    // init() gave the fixture no callbacks.
    QCOMPARE(m_prompter->asked + m_fx->errors, QStringList());
    QVERIFY(!logbook().isEditing());
    QCOMPARE(logbook().recordCount(), 1);
    QVERIFY(logbook()[u"InitializationRecord"_s].asBoolean());
    tabs->setCurrentIndex(0);
    // Back on the regular tab, the initialization entry is not listed.
    QCOMPARE(logbook().recordCount(), 0);
}

QTEST_MAIN(TestPilotWindow)
#include "test_pilotwindow.moc"
