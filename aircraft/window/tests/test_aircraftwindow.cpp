/*
 * Qt Test suite that drives the aircraft window, the log entry dialog and the new-aircraft wizard
 * against the data tables of a module fixture. Each test gets a fresh fixture, rules, operations
 * and an unrestricted session from init. A scripted prompter is installed for every message box
 * and input box, and cleanup tears it all down. The helpers put an aircraft in through
 * AircraftOps::NewAircraft and a flight entry through AircraftRules. The tests then check enabled
 * and visible state by object name, and the table state after each command.
 */
#include "aircraft/AircraftOps.h"
#include "aircraft/AircraftRules.h"
#include "aircraft/window/TdlgAcftLog.h"
#include "aircraft/window/TdlgNewAircraft.h"
#include "aircraft/window/TfrmAircraft.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/module/ModuleFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::aircraft::AircraftOps;
using twq::aircraft::AircraftRules;
using twq::aircraft::window::TdlgAcftLog;
using twq::aircraft::window::TdlgNewAircraft;
using twq::aircraft::window::TfrmAircraft;
namespace db = twq::dbmanage;
namespace helpers = twq::core::helpers;
namespace login = twq::core::login;
namespace Permission = twq::core::login::Permission;

namespace {

// Answers the boxes from a script and keeps what was asked; unscripted boxes get No.
class ScriptedPrompter : public helpers::Prompter
{
public:
    // Records the text, then gives the next scripted button; once the script is used up every box
    // gets No, so a test that scripts nothing declines every confirmation.
    QMessageBox::StandardButton message(helpers::MessageKind, const QString &text,
                                        QMessageBox::StandardButtons) override
    {
        asked.append(text);
        return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
    }
    // An empty typed list answers nullopt, which the window treats as a cancelled input;
    // voidAsksForAReason's first void depends on this.
    std::optional<QString> inputText(const QString &, const QString &prompt) override
    {
        asked.append(prompt);
        return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed.takeFirst());
    }
    // Single-line inputs draw from lines; the archive test's typed confirmation is taken from
    // here.
    std::optional<QString> inputLine(const QString &, const QString &prompt) override
    {
        asked.append(prompt);
        return lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.takeFirst());
    }
    void beep() override {}

    // Consumed from the front, one per message box in the order the boxes appear.
    QList<QMessageBox::StandardButton> answers;
    QStringList lines;
    QStringList typed;
    // Every prompt in the order asked, from boxes and inputs alike, so a test can check exactly
    // what the user saw.
    QStringList asked;
};

}  // namespace

class TestAircraftWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandsFollowPermissionsAndState_data();
    void commandsFollowPermissionsAndState();
    void engineTabsFollowEngineCount();
    void totalsAreNeverTyped();
    void logStaysOnItsLatestEntry();
    void vorCheckDueShowsWhenItIsDue_data();
    void vorCheckDueShowsWhenItIsDue();
    void panelsAndTheirMenus();
    void logDialogEditsOnlyShopEntries_data();
    void logDialogEditsOnlyShopEntries();
    void logDialogSavesOnClose();
    void voidAsksForAReason();
    void archiveAsksTwiceAndHidesTheAircraft();
    void wizardMovesOnlyByItsButtons();
    void wizardMarksWhatIsMissing();
    void wizardShowsWhatTheAircraftHas();
    void wizardWritesTheAircraft();

private:
    void grant(const QList<int> &codes);
    QString addAircraft(const QString &tail = u"N208TW"_s);
    void addFlightEntry();
    static void fillWizard(TdlgNewAircraft &wizard);

    // Both dereference the fixture's table by name without a check; these are the same table
    // objects the window and dialogs move through, so cursor moves here are seen there.
    db::Table &aircraft() { return *m_dm->table(u"tblAircraft"_s); }
    db::Table &log() { return *m_dm->table(u"tblAcftLog"_s); }

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<AircraftRules> m_rules;
    std::unique_ptr<AircraftOps> m_ops;
    std::unique_ptr<login::UserSession> m_session;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<helpers::PrompterOverride> m_override;
    // Error messages the fixture would show, collected so a test can print them when an operation
    // fails.
    QStringList m_errors;
};

// QtTest reuses one object for all tests, so the collected errors are cleared before each one.
void TestAircraftWindow::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // Errors are collected instead of shown, so a failure never blocks on a dialog.
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    // The same user name that grant gives its user, so narrowing the rights does not change who is
    // logged in.
    m_dm->userName = u"CLERK"_s;
    m_rules = std::make_unique<AircraftRules>(*m_dm, m_fx->options());
    m_ops = std::make_unique<AircraftOps>(*m_dm, m_fx->options(), *m_rules);
    m_session = std::make_unique<login::UserSession>();
    // Tests start with every right; grant narrows them for the permission rows.
    m_session->setUnrestricted();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // Installed before any window is built, so every prompt of the code under test reaches the
    // script.
    m_override = std::make_unique<helpers::PrompterOverride>(*m_prompter);
    QVERIFY(m_dm->OpenOpsTables());
}

// Reverse order of init: the override goes before the prompter it refers to, the ops before the
// rules they were built on, and the fixture last, since everything holds its data module.
void TestAircraftWindow::cleanup()
{
    m_override.reset();
    m_prompter.reset();
    m_session.reset();
    m_ops.reset();
    m_rules.reset();
    m_dm = nullptr;
    m_fx.reset();
}

// Replaces the unrestricted session with a user holding only these codes; an empty list gives a
// user with no rights ("viewing only").
void TestAircraftWindow::grant(const QList<int> &codes)
{
    login::UserRecord user;
    user.userName = u"CLERK"_s;
    for (int code : codes)
        user.permissions.set(code);
    m_session->setUser(user);
}

// Fills the record the wizard would build, with a 6000-hour baseline, and returns what NewAircraft
// returns; callers treat an empty result as failure and compare it with Acft_No. The serial is
// fixed, so two aircraft differ only by tail.
QString TestAircraftWindow::addAircraft(const QString &tail)
{
    twq::aircraft::NewAircraftRecord w;
    db::MemTable &r = w.record();
    r[u"Acft_SN"_s].setValue(u"208-0412"_s);
    r[u"Acft_ID"_s].setValue(tail);
    r[u"Acft_Type"_s].setValue(u"C208"_s);
    r[u"Category"_s].setValue(u"AIR"_s);
    r[u"Class"_s].setValue(u"SEL"_s);
    r[u"MATOGW"_s].setValue(8750.0);
    r[u"Mfg_Date"_s].setValue(QDate(2004, 3, 1));
    r[u"Baseline_Date"_s].setValue(QDate(2026, 1, 1));
    r[u"Baseline_Hrs"_s].setValue(6000.0);
    r[u"Baseline_Ldgs"_s].setValue(7000);
    r[u"Baseline_Hobbs"_s].setValue(6000.0);
    r[u"Baseline_APU_Hrs"_s].setValue(0.0);
    r[u"Baseline_APU_Cyc"_s].setValue(0);
    r[u"Baseline_AC_Hrs"_s].setValue(0.0);
    return m_ops->NewAircraft(w);
}

// A flight (non-shop) entry of 1.4 hours and 2 landings; the tests later find it by its flight
// number 2201 or by its Shop flag.
void TestAircraftWindow::addFlightEntry()
{
    QVERIFY(m_rules->NewAircraftLogEntry(AircraftRules::Shop::No));
    log()[u"AF_Hrs"_s].setValue(1.4);
    log()[u"AF_Ldgs"_s].setValue(2);
    log()[u"Flight_No"_s].setValue(u"2201"_s);
    log().post();
}

// --- the window ---------------------------------------------------------------------------------

void TestAircraftWindow::commandsFollowPermissionsAndState_data()
{
    // Each row gives the rights, whether an aircraft exists, whether it is in edit, and the object
    // names expected to be enabled.
    QTest::addColumn<QList<int>>("granted");
    QTest::addColumn<bool>("withAircraft");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("enabled");

    const QList<int> all{Permission::ACIns, Permission::ACMod, Permission::ACDel,
                         Permission::ALIns, Permission::ALMod, Permission::ALDel};
    // Listed in the order the test collects them (the actions in loop order, then the controls);
    // ExportAircraft never appears because no callback is set.
    const QStringList browsingAll{u"acNew"_s,    u"acFind"_s,  u"acDelete"_s, u"acArchive"_s, u"acRestore"_s,
                                  u"alNew"_s,    u"alEdit"_s,  u"alVoid"_s,   u"alDelete"_s,  u"alRecalc"_s,
                                  u"alToDate"_s, u"navEdit"_s, u"btnRecalc"_s};
    QTest::newRow("every right, browsing") << all << true << false << browsingAll;
    // With no aircraft only creating one or restoring one is offered.
    QTest::newRow("every right, no aircraft") << all << false << false << QStringList{u"acNew"_s, u"acRestore"_s};
    // While the aircraft is edited, the checked commands give way to Post and Cancel.
    QTest::newRow("every right, editing") << all << true << true << QStringList{u"navPost"_s, u"navCancel"_s};
    // No rights at all still leave finding, opening the log entry and totals-to-date.
    QTest::newRow("viewing only") << QList<int>{} << true << false
                                  << QStringList{u"acFind"_s, u"alEdit"_s, u"alToDate"_s};
    QTest::newRow("log clerk") << QList<int>{Permission::ALIns, Permission::ALDel} << true << false
                               << QStringList{u"acFind"_s, u"alNew"_s,    u"alEdit"_s,
                                              u"alVoid"_s, u"alDelete"_s, u"alToDate"_s};
    QTest::newRow("aircraft editor") << QList<int>{Permission::ACMod} << true << false
                                     << QStringList{u"acFind"_s,   u"alEdit"_s,  u"alRecalc"_s,
                                                    u"alToDate"_s, u"navEdit"_s, u"btnRecalc"_s};
    QTest::newRow("creator and eraser") << QList<int>{Permission::ACIns, Permission::ACDel} << true << false
                                        << QStringList{u"acNew"_s,     u"acFind"_s, u"acDelete"_s, u"acArchive"_s,
                                                       u"acRestore"_s, u"alEdit"_s, u"alToDate"_s};
}

// The aircraft and the rights are set before the window is built; the edit starts afterwards, so
// EnableControls is called to re-read the state.
void TestAircraftWindow::commandsFollowPermissionsAndState()
{
    QFETCH(QList<int>, granted);
    QFETCH(bool, withAircraft);
    QFETCH(bool, editing);
    QFETCH(QStringList, enabled);
    if (withAircraft)
        QVERIFY(!addAircraft().isEmpty());
    grant(granted);
    TfrmAircraft window(*m_dm, m_fx->options(), *m_ops, *m_session);
    if (editing)
        aircraft().edit();
    window.EnableControls();
    using C = twq::aircraft::window::AircraftCommand;
    QStringList actual;
    for (const C command :
         {C::NewAircraft, C::FindAircraft, C::DeleteAircraft, C::ArchiveAircraft, C::RestoreAircraft, C::ExportAircraft,
          C::NewLogEntry, C::EditLogEntry, C::VoidLogEntry, C::DeleteLogEntry, C::RecalculateTotals, C::TotalsToDate}) {
        const QAction *a = window.action(command);
        if (a->isEnabled())
            actual << a->objectName();
    }
    for (const QString &name : {u"navEdit"_s, u"navPost"_s, u"navCancel"_s, u"btnRecalc"_s})
        if (window.control(name)->isEnabled())
            actual << name;
    QStringList expected = enabled;
    // A list comparison, so both the set and the order of enabled names must match the row.
    QCOMPARE(actual, expected);
    // No export yet; the system change waits for the work cards.
    QVERIFY(!window.action(twq::aircraft::window::AircraftCommand::ExportAircraft)->isEnabled());
    // The code lists are edited between records.
    QCOMPARE(window.action(twq::aircraft::window::AircraftCommand::AircraftTypes)->isEnabled(), !editing);
    QVERIFY(!window.control(u"btnChangeE1"_s)->isEnabled());
    // The look-up lists are chosen from only in edit.
    QCOMPARE(window.control(u"Acft_Type"_s)->isEnabled(), editing);
}

// The default aircraft shows only the first engine tab; raising No_Engines to 3 in edit shows tabs
// 1 to 3 with no call to the window, so it follows the field change itself.
void TestAircraftWindow::engineTabsFollowEngineCount()
{
    addAircraft();
    TfrmAircraft window(*m_dm, m_fx->options(), *m_ops, *m_session);
    auto *systems = window.findChild<QTabWidget *>(u"systemTabs"_s);
    QVERIFY(systems);
    QVERIFY(systems->isTabVisible(0));
    QVERIFY(!systems->isTabVisible(1));
    aircraft().edit();
    aircraft()[u"No_Engines"_s].setValue(3);
    QVERIFY(systems->isTabVisible(1));
    QVERIFY(systems->isTabVisible(2));
    QVERIFY(!systems->isTabVisible(3));
    // isVisibleTo is used because the window is never shown, and plain isVisible would be false
    // for every control.
    QVERIFY(!window.control(u"E4_Hrs"_s)->isVisibleTo(&window));
    QVERIFY(window.control(u"E3_Hrs"_s)->isVisibleTo(&window));
}

// EditOrPost toggles: the first call puts the aircraft into Edit, the second posts it back to
// Browse.
void TestAircraftWindow::totalsAreNeverTyped()
{
    addAircraft();
    TfrmAircraft window(*m_dm, m_fx->options(), *m_ops, *m_session);
    window.EditOrPost();
    QCOMPARE(aircraft().state(), db::DatasetState::Edit);
    const auto readOnly
        = [&window](const QString &name) { return qobject_cast<QLineEdit *>(window.control(name))->isReadOnly(); };
    // Totals, counters and installation values stay read-only even in edit, while limits, weights
    // and dates below may be typed.
    for (const QString &name : {u"AF_Hrs"_s, u"E1_Cycles"_s, u"Hobbs_Current"_s, u"E1_Inst_Hrs"_s, u"APU_Inst_Date"_s})
        QVERIFY2(readOnly(name), qPrintable(name));
    for (const QString &name : {u"MATOGW"_s, u"E1LL_Hrs"_s, u"Hobbs_Inst_Reading"_s, u"VC_Date"_s})
        QVERIFY2(!readOnly(name), qPrintable(name));
    window.EditOrPost();
    QCOMPARE(aircraft().state(), db::DatasetState::Browse);
}

// The log cursor is put on its first entry (the aircraft's own shop entry) before the window is
// built; showing the window moves it to the latest, the flight entry 2201.
void TestAircraftWindow::logStaysOnItsLatestEntry()
{
    addAircraft();
    addFlightEntry();
    log().first();
    TfrmAircraft window(*m_dm, m_fx->options(), *m_ops, *m_session);
    window.show();
    QCOMPARE(log()[u"Flight_No"_s].asString(), u"2201"_s);
    // Editing and posting the aircraft reads its log again.
    log().first();
    window.EditOrPost();
    aircraft()[u"Tags"_s].setValue(u"charter"_s);
    window.EditOrPost();
    QCOMPARE(aircraft().state(), db::DatasetState::Browse);
    // QTRY_COMPARE lets the event loop run, allowing for the log being read again after the post
    // returns.
    QTRY_COMPARE(log()[u"Flight_No"_s].asString(), u"2201"_s);
}

void TestAircraftWindow::vorCheckDueShowsWhenItIsDue_data()
{
    // The option rows below set a 30-day check interval, so 7 days is not due, 40 days is overdue,
    // and never checked shows no due date at all.
    QTest::addColumn<int>("checkedDaysAgo");  // -1: never checked
    QTest::addColumn<bool>("due");
    QTest::newRow("checked last week") << 7 << false;
    QTest::newRow("checked 40 days ago") << 40 << true;
    QTest::newRow("never checked") << -1 << false;
}

void TestAircraftWindow::vorCheckDueShowsWhenItIsDue()
{
    QFETCH(int, checkedDaysAgo);
    QFETCH(bool, due);
    db::Table &options = *m_dm->table(u"tblOptions"_s);
    // The VOR check interval (count 30, unit "D") is written before the window is built, which
    // reads it when it fills the due field.
    options.edit();
    options[u"VOT_Cnt"_s].setValue(30);
    options[u"VOT_DM"_s].setValue(u"D"_s);
    options.post();
    addAircraft();
    aircraft().edit();
    if (checkedDaysAgo >= 0)
        aircraft()[u"VC_Date"_s].setValue(QDate::currentDate().addDays(-checkedDaysAgo));
    aircraft().post();
    TfrmAircraft window(*m_dm, m_fx->options(), *m_ops, *m_session);
    window.EnableControls();
    auto *dueEdit = qobject_cast<QLineEdit *>(window.control(u"VC_Due"_s));
    // The due field is empty exactly when there is no check date; red styling marks an overdue
    // check.
    QCOMPARE(dueEdit->text().isEmpty(), checkedDaysAgo < 0);
    QCOMPARE(dueEdit->styleSheet().contains(u"red"_s), due);
}

// The window takes the panel; the menu is parented to the window. The menu begins disabled because
// its tab is not current, is enabled once the tab is shown, and is disabled again as soon as the
// aircraft leaves Browse.
void TestAircraftWindow::panelsAndTheirMenus()
{
    addAircraft();
    TfrmAircraft window(*m_dm, m_fx->options(), *m_ops, *m_session);
    auto *panel = new QLabel(u"items"_s);
    auto *menu = new QMenu(u"&Maintenance"_s, &window);
    window.addPanel(u"Maintenance Actions"_s, panel, menu);
    QCOMPARE(window.panel(u"Maintenance Actions"_s), panel);
    // The tab's menu only while its tab is shown.
    QVERIFY(!menu->menuAction()->isEnabled());
    window.findChild<QTabWidget *>(u"tabs"_s)->setCurrentWidget(panel);
    QVERIFY(menu->menuAction()->isEnabled());
    aircraft().edit();
    QVERIFY(!menu->menuAction()->isEnabled());
}

// --- the log entry dialog -----------------------------------------------------------------------

void TestAircraftWindow::logDialogEditsOnlyShopEntries_data()
{
    QTest::addColumn<bool>("shop");
    QTest::addColumn<bool>("editable");
    QTest::newRow("shop entry") << true << true;
    QTest::newRow("flight entry") << false << false;
}

// Before the dialog is built, the log cursor is put on either the aircraft's shop entry or the
// flight entry; the dialog titles itself with the tail and allows Edit only on a shop entry.
void TestAircraftWindow::logDialogEditsOnlyShopEntries()
{
    QFETCH(bool, shop);
    QFETCH(bool, editable);
    addAircraft();
    addFlightEntry();
    QVERIFY(log().locate({u"Shop"_s}, {shop}));
    TdlgAcftLog dialog(*m_dm, m_fx->options(), *m_ops, *m_session);
    QCOMPARE(dialog.windowTitle(), u"Aircraft Log Entry: N208TW"_s);
    QCOMPARE(QStringList({dialog.buttonText(0), dialog.buttonText(1), dialog.buttonText(2)}),
             QStringList({u"Edit"_s, u"New"_s, u"Close"_s}));
    QCOMPARE(dialog.buttonEnabled(0), editable);
    dialog.pressButton(0);
    QCOMPARE(log().state() == db::DatasetState::Edit, editable);
    if (!editable)
        return;
    // In edit the buttons become Save, Save & Close and Cancel; "&&" is Qt's escape for a literal
    // ampersand in button text.
    QCOMPARE(QStringList({dialog.buttonText(0), dialog.buttonText(1), dialog.buttonText(2)}),
             QStringList({u"Save"_s, u"Save && Close"_s, u"Cancel"_s}));
    // The comment is added to the first line of Remarks, ending in " -- oil changed"; the scripted
    // Yes confirms the cancel, and the comment is gone with the rest of the edit.
    dialog.AddComment(u"oil changed"_s);
    QVERIFY(log()[u"Remarks"_s].asString().section(u'\n', 0, 0).endsWith(u" -- oil changed"_s));
    m_prompter->answers = {QMessageBox::Yes};  // "Cancel changes?"
    dialog.pressButton(2);
    QCOMPARE(log().state(), db::DatasetState::Browse);
    QVERIFY(!log()[u"Remarks"_s].asString().contains(u"oil changed"_s));
}

// The dialog lives in an inner scope so it is destroyed before the checks. Closing it with a
// pending insert posts the insert: two entries (the aircraft's own and the new one), and airframe
// hours of 6000 + 0.5 = 6000.5.
void TestAircraftWindow::logDialogSavesOnClose()
{
    addAircraft();
    {
        TdlgAcftLog dialog(*m_dm, m_fx->options(), *m_ops, *m_session);
        dialog.pressButton(1);  // "New": a shop entry
        QCOMPARE(log().state(), db::DatasetState::Insert);
        QVERIFY(log()[u"Shop"_s].asBoolean());
        log()[u"AF_Hrs"_s].setValue(0.5);
        dialog.close();
    }
    QCOMPARE(log().state(), db::DatasetState::Browse);
    QCOMPARE(log().recordCount(), 2);
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), 6000.5);
}

// The first void has nothing typed, so the reason prompt returns nullopt and the entry stays. The
// second is given "duplicate" and voids the aircraft's only entry, taking its airframe hours from
// 6000 to 0.0.
void TestAircraftWindow::voidAsksForAReason()
{
    addAircraft();
    TfrmAircraft window(*m_dm, m_fx->options(), *m_ops, *m_session);
    QVERIFY(log().locate({u"Shop"_s}, {true}));
    window.VoidRestoreLogEntry();  // cancelled: nothing happens
    QVERIFY(m_prompter->asked.contains(u"Enter reason you want to Void this entry..."_s));
    QVERIFY(!log()[u"Void"_s].asBoolean());
    m_prompter->typed = {u"duplicate"_s};
    window.VoidRestoreLogEntry();
    QVERIFY(log()[u"Void"_s].asBoolean());
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), 0.0);
}

// Two aircraft with the same serial. Archiving needs both the Yes and a typed line: with no line
// scripted, nothing moves. With "yes" N1TW leaves the table, the kept aircraft becomes current,
// and the archive lists it as "(serial) tail".
void TestAircraftWindow::archiveAsksTwiceAndHidesTheAircraft()
{
    addAircraft(u"N1TW"_s);
    const QString kept = addAircraft(u"N2TW"_s);
    TfrmAircraft window(*m_dm, m_fx->options(), *m_ops, *m_session);
    QVERIFY(aircraft().locate({u"Acft_ID"_s}, {u"N1TW"_s}));
    // The typed "Yes" is not given: nothing moves.
    m_prompter->answers = {QMessageBox::Yes};
    window.ArchiveAircraft();
    QCOMPARE(aircraft().recordCount(), 2);
    m_prompter->answers = {QMessageBox::Yes};
    m_prompter->lines = {u"yes"_s};
    window.ArchiveAircraft();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(aircraft().recordCount(), 1);
    QCOMPARE(aircraft()[u"Acft_No"_s].asString(), kept);
    QCOMPARE(m_ops->ArchivedAircraft().size(), 1);
    QCOMPARE(m_ops->ArchivedAircraft().first().second, u"(208-0412) N1TW"_s);
}

// --- the wizard ---------------------------------------------------------------------------------

void TestAircraftWindow::fillWizard(TdlgNewAircraft &wizard)
{
    // Fills the description and baseline fields the wizard checks; Req_Crew is left as it is, and
    // wizardMarksWhatIsMissing sets it to 0 to make it missing.
    db::MemTable &r = wizard.wizard().record();
    r[u"Acft_SN"_s].setValue(u"525-0388"_s);
    r[u"Acft_ID"_s].setValue(u"N525TW"_s);
    r[u"Acft_Type"_s].setValue(u"C525"_s);
    r[u"MATOGW"_s].setValue(10600.0);
    r[u"Mfg_Date"_s].setValue(QDate(2000, 2, 1));
    r[u"Category"_s].setValue(u"AIR"_s);
    r[u"Class"_s].setValue(u"MEL"_s);
    r[u"Baseline_Date"_s].setValue(QDate(2026, 1, 1));
    r[u"Baseline_Hrs"_s].setValue(5000.0);
    r[u"Baseline_Ldgs"_s].setValue(4200);
    r[u"Baseline_Hobbs"_s].setValue(1.0);
    r[u"Baseline_APU_Hrs"_s].setValue(2.0);
    r[u"Baseline_APU_Cyc"_s].setValue(3);
    r[u"Baseline_AC_Hrs"_s].setValue(4.0);
}

// Choosing tab 2 directly, as a click would, is undone to page 0, and exactly one prompt is shown,
// the wizard's use-the-buttons message. Next and Prev then move one page at a time.
void TestAircraftWindow::wizardMovesOnlyByItsButtons()
{
    TdlgNewAircraft wizard(*m_ops);
    auto *pages = wizard.findChild<QTabWidget *>(u"pages"_s);
    pages->setCurrentIndex(2);  // a click on the tab
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(wizard.page(), TdlgNewAircraft::Page::Description);
    QCOMPARE(m_prompter->asked, QStringList{QString::fromLatin1(TdlgNewAircraft::useButtonsMessage)});
    fillWizard(wizard);
    wizard.Next();
    QCOMPARE(wizard.page(), TdlgNewAircraft::Page::Installation);
    QCOMPARE(pages->currentIndex(), 1);
    wizard.Prev();
    QCOMPARE(wizard.page(), TdlgNewAircraft::Page::Description);
}

// A serial of only spaces and a crew of 0 both count as missing: Next stays on Description, marks
// just those fields and shows the incomplete message. Once mended, the marks clear and Next moves
// on.
void TestAircraftWindow::wizardMarksWhatIsMissing()
{
    TdlgNewAircraft wizard(*m_ops);
    fillWizard(wizard);
    wizard.wizard().record()[u"Acft_SN"_s].setValue(u"  "_s);
    wizard.wizard().record()[u"Req_Crew"_s].setValue(0);
    wizard.Next();
    QCOMPARE(wizard.page(), TdlgNewAircraft::Page::Description);
    QVERIFY(wizard.isMarkedMissing(u"Acft_SN"_s));
    QVERIFY(wizard.isMarkedMissing(u"Req_Crew"_s));
    QVERIFY(!wizard.isMarkedMissing(u"Acft_ID"_s));
    QCOMPARE(wizard.message(), QString::fromLatin1(TdlgNewAircraft::incompleteMessage));
    // Mended: the marks go and the page may be left.
    wizard.wizard().record()[u"Acft_SN"_s].setValue(u"525-0388"_s);
    wizard.wizard().record()[u"Req_Crew"_s].setValue(2);
    wizard.Next();
    QVERIFY(!wizard.isMarkedMissing(u"Acft_SN"_s));
    QCOMPARE(wizard.page(), TdlgNewAircraft::Page::Installation);
    // OK checks the baseline even from another page.
    wizard.wizard().record()[u"Baseline_Ldgs"_s].clear();
    // Ok from Installation still checks the baseline page, jumps to it, marks the cleared landings
    // and creates no aircraft.
    wizard.Ok();
    QCOMPARE(wizard.page(), TdlgNewAircraft::Page::Baseline);
    QVERIFY(wizard.isMarkedMissing(u"Baseline_Ldgs"_s));
    QVERIFY(wizard.createdAircraft().isEmpty());
    QVERIFY(aircraft().isEmpty());
}

// Choosing a type from the type list fills No_Engines (BE20 gives 2), which shows the second
// engine's fields only. Clearing Has_APU hides the APU panel and its baseline, while the
// air-conditioning baseline stays.
void TestAircraftWindow::wizardShowsWhatTheAircraftHas()
{
    TdlgNewAircraft wizard(*m_ops);
    wizard.show();
    db::MemTable &r = wizard.wizard().record();
    // Hidden by the wizard itself, whichever page is in front.
    const auto shown = [&wizard](const QString &name) { return !wizard.findChild<QWidget *>(name)->isHidden(); };
    QVERIFY(shown(u"E1_Inst_Hrs"_s));
    QVERIFY(!shown(u"E2_Inst_Hrs"_s));
    r[u"Acft_Type"_s].setValue(u"BE20"_s);  // a twin in the type list
    QCOMPARE(r[u"No_Engines"_s].asInteger(), 2);
    QVERIFY(shown(u"E2_Inst_Hrs"_s));
    QVERIFY(!shown(u"E3_Inst_Hrs"_s));
    QVERIFY(shown(u"panelAPU"_s));
    r[u"Has_APU"_s].setValue(false);
    QVERIFY(!shown(u"panelAPU"_s));
    QVERIFY(!shown(u"Baseline_APU_Hrs"_s));
    QVERIFY(shown(u"Baseline_AC_Hrs"_s));
}

// Two Next calls go Description, Installation, Baseline; Ok writes the aircraft and accepts the
// dialog. Airframe hours equal the 5000 baseline, and the log holds the one entry the new aircraft
// starts with.
void TestAircraftWindow::wizardWritesTheAircraft()
{
    TdlgNewAircraft wizard(*m_ops);
    fillWizard(wizard);
    wizard.Next();
    wizard.Next();
    wizard.Ok();
    QVERIFY2(!wizard.createdAircraft().isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(aircraft()[u"Acft_ID"_s].asString(), u"N525TW"_s);
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), 5000.0);
    QCOMPARE(log().recordCount(), 1);
}

// QTEST_MAIN supplies main(); the moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestAircraftWindow)
#include "test_aircraftwindow.moc"
