/*
 * Runs the program's main window through whole sessions under Qt Test: start-up, choosing and
 * creating the data folder, refused connections, log-on, idle logout, window placement, help and
 * web links, option toggles, and commands gated by user permissions. Each test builds a
 * Workstation, which owns a private scratch folder, a scripted prompter standing in for message
 * boxes, the data module, options and user sessions. Workstation::start makes TfrmMain, shows it
 * and waits for its loggedOn signal. Answers must be set before start or before an action is
 * triggered, because the window asks its questions inside those calls. A LoginAnswer timer answers
 * the login dialog from within its modal loop, and a few tests check standalone pieces: the about
 * box, the banner, single-instance detection and the prompter's browser fallback.
 */
#include "aircraft/window/TfrmAircraft.h"
#include "apps/common/ProgramUi.h"
#include "apps/ruleset/RuleSet.h"
#include "apps/TarnwickQRV/AircraftCommands.h"
#include "apps/TarnwickQRV/DbManagerCommand.h"
#include "apps/TarnwickQRV/FlightLogCommands.h"
#include "apps/TarnwickQRV/PilotCommands.h"
#include "base/files/FileHelpers.h"
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/HelpWindow.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "core/login/SupportLogin.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "core/loginwindow/TdlgLogin.h"
#include "core/mainwindow/SingleInstance.h"
#include "core/mainwindow/TfrmAbout.h"
#include "core/mainwindow/TfrmBanner.h"
#include "core/mainwindow/TfrmMain.h"
#include "core/options/OptionsRecord.h"
#include "core/startup/StartupFolders.h"
#include "datamanager/window/TfrmDBMaint.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "pilots/window/TfrmPilot.h"
#include "testsupport/DataFolders.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using twq::core::TdmOps;
using twq::core::mainwindow::MainCommand;
using twq::core::mainwindow::TfrmMain;
using twq::core::options::OptionsRecord;
using twq::testsupport::TempFolder;

using twq::testsupport::freshAtEveryMove;

namespace {

// Answers every question as the test says and keeps what was shown.
class ScriptedPrompter : public twq::core::helpers::Prompter
{
public:
    // Every text goes into shown, and Error kinds also go into errors, which tests compare against
    // the exact refusal expected. The answer depends on the buttons offered: a Yes question gets
    // Yes or No from yes, and an Ok/Cancel question gets Ok or Cancel. For example, with yes false
    // and Ok|Cancel offered, the answer is Cancel, which is how a test keeps the program up at
    // shutdown.
    QMessageBox::StandardButton message(twq::core::helpers::MessageKind kind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        shown << text;
        if (kind == twq::core::helpers::MessageKind::Error)
            errors << text;
        // Yes is tested before Cancel, so a box offering Yes, No and Cancel is answered Yes or No
        // and never Cancel.
        if (buttons.testFlag(QMessageBox::Yes))
            return yes ? QMessageBox::Yes : QMessageBox::No;
        if (buttons.testFlag(QMessageBox::Cancel))
            return yes ? QMessageBox::Ok : QMessageBox::Cancel;
        // Boxes with neither Yes nor Cancel, such as plain notices, are simply acknowledged.
        return QMessageBox::Ok;
    }
    // The data folder dialog takes the answer once; asked again, it is cancelled.
    std::optional<QString> dataFolder(const QString &prompt, const QString &proposed) override
    {
        // The prompt also goes into shown, so tests can find it among the messages, and proposals
        // keeps the folder the dialog suggested, such as the alias folder that just failed.
        shown << prompt;
        proposals << proposed;
        // std::exchange hands out the answer and leaves nullopt behind. A second request in the
        // same test therefore gets nullopt, which the window treats as Cancel, unless the test
        // sets folderAnswer again.
        return std::exchange(folderAnswer, std::nullopt);
    }
    // Counted, not sounded; idleLogout expects exactly one beep per idle logout.
    void beep() override { ++beeps; }
    // URLs are recorded instead of opened, so tests can compare the list and no browser starts.
    void openUrl(const QUrl &url) override { opened << url; }

    // One answer serves every Yes/No and Ok/Cancel question; tests set it false to decline folder
    // creation or shutdown, and must set it back before closing.
    bool yes = true;
    // Empty by default, so a folder dialog nobody prepared for is cancelled.
    std::optional<QString> folderAnswer;
    QStringList proposals;
    QStringList shown;
    QStringList errors;
    QList<QUrl> opened;
    int beeps = 0;
};

// Answers the login dialog whenever it comes up: with a name and password, or Cancel.
class LoginAnswer : public QObject
{
public:
    // Polling every 20 ms works because the login dialog runs its own modal event loop inside the
    // window's calls, and this timer keeps firing in that loop.
    LoginAnswer()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Only a TdlgLogin is answered; other modal widgets, such as the database manager, are
            // left to the test.
            auto *dialog = qobject_cast<twq::core::loginwindow::TdlgLogin *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // A dialog that stays open after a refused password is found again on the next tick.
            // seen therefore counts attempts, and it reaches maxAttempts when every password is
            // refused.
            ++seen;
            if (beforeAnswer) {
                // The hook is cleared before it runs, so a hook that spins the event loop and
                // meets the same dialog again does not run a second time.
                const auto hook = std::exchange(beforeAnswer, nullptr);
                hook();
                if (QApplication::activeModalWidget() != dialog)
                    return;  // the hook closed it
            }
            if (cancel) {
                // Rejecting counts as a sighting too, which is how the idle-logout test sees the
                // count rise to 2.
                dialog->reject();
                return;
            }
            // The name is typed as the test gives it, such as lower-case "pilot1" against the
            // stored PILOT1, and the tests expect that to log on.
            dialog->findChild<QLineEdit *>(u"edtUsername"_s)->setText(name);
            dialog->passwordEdit()->setText(password);
            // Clicking Ok goes through the dialog's own path, including its password check, rather
            // than calling accept directly.
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        m_timer.start();
    }

    QString name;
    QString password;
    // When set, every dialog met is rejected until the test clears it.
    bool cancel = false;
    int seen = 0;
    std::function<void()> beforeAnswer;  // runs once while the next dialog is up

private:
    // A plain member, not a child, so polling stops when the LoginAnswer leaves scope at the end
    // of a test.
    QTimer m_timer;
};

// One workstation: its own settings folder, alias file, data module and options.
struct Workstation
{
    // Declared first because alias below is built from its path, and members are built in
    // declaration order.
    TempFolder scratch;  // also points the temporary folder at a private place
    ScriptedPrompter prompter;
    // The override takes the prompter declared just above, so the prompter is built before the
    // override and destroyed after it.
    twq::core::helpers::PrompterOverride promptOverride{prompter};
    twq::core::startup::CoreFolders folders;
    // The alias file lives in scratch, so no two workstations share one, and a fresh workstation
    // has none, which makes the window ask for the folder.
    QString alias = scratch.filePath(u"ads.ini"_s);
    std::unique_ptr<TdmOps> dm;
    // Built on *dm, so it must be dropped before dm is replaced; makeModule keeps that order.
    std::unique_ptr<OptionsRecord> options;
    // The logged-in user of each window started (the program makes one before its window).
    std::vector<std::unique_ptr<twq::core::login::UserSession>> sessions;
    // Null when start should make a session of its own.
    twq::core::login::UserSession *nextSession = nullptr;  // the rule set's user, for the next window
    std::unique_ptr<twq::apps::ruleset::RuleSet> rules;
    // What the main window last handed on for the flight rules.
    twq::core::mainwindow::AutoAdjustToggles autoAdjust{false, false, false};

    // The folders must be set up first, because makeModule connects to the program folder and
    // binds the workstation settings file.
    Workstation()
    {
        twq::core::startup::InitCoreFolders(twq::testsupport::programFolder(), folders);
        makeModule();
    }

    // Making a new module is how a test simulates a later program start: settings such as toggles,
    // links and VirginRun are read again from the files.
    void makeModule()
    {
        // rules refers to options and the session, and options refers to dm; releasing them in
        // this order means nothing outlives what it refers to when the old module is destroyed.
        rules.reset();
        options.reset();
        dm = std::make_unique<TdmOps>(twq::apps::programUi(), freshAtEveryMove());
        dm->ConnectHome(folders.programFolder);
        dm->workstation().Bind(folders.workstationIni());
        options = std::make_unique<OptionsRecord>(*dm);
    }

    // Writes the folder followed by ";A" under Databases/TARNWICKQ; for example "/tmp/s/data/" is
    // stored as "/tmp/s/data/;A". Tests read this value back to see whether the window kept or
    // rewrote it.
    void setAlias(const QString &folder)
    {
        twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, folder + u";A"_s);
    }

    // The vector owns each session, so a session stays valid for the window holding it even after
    // later windows are started.
    twq::core::login::UserSession &newSession()
    {
        auto &session = sessions.emplace_back(std::make_unique<twq::core::login::UserSession>(dm->ui()));
        session->setDataModule(dm.get());
        return *session;
    }

    // The program's rule set on the module, before the window starts: it acts for the user of
    // the next window started.
    twq::apps::ruleset::RuleSet &useRules()
    {
        // The session is made now so the RuleSet can hold it; start then hands this same session
        // to the window.
        nextSession = &newSession();
        rules = std::make_unique<twq::apps::ruleset::RuleSet>(*dm, *options, *nextSession);
        return *rules;
    }

    // `wire` runs before the window shows, as the program wires its subsystems.
    std::unique_ptr<TfrmMain> start(const std::function<void(TfrmMain &)> &wire = {})
    {
        // nextSession is taken and cleared, so only the very next start uses the rule set's user.
        twq::core::login::UserSession &session = nextSession ? *nextSession : newSession();
        nextSession = nullptr;
        auto window = std::make_unique<TfrmMain>(*dm, *options, session, folders, alias);
        // The sink copies the toggles into autoAdjust, so tests see what the window passed on
        // without looking inside it.
        window->SetAutoAdjustSink([this](const twq::core::mainwindow::AutoAdjustToggles &t) { autoAdjust = t; });
        if (wire)
            wire(*window);
        // wait runs the event loop, in which modal questions and the LoginAnswer timer are
        // answered, for up to 20 seconds. A missed signal only gives a warning, and the test's own
        // checks then report the state.
        QSignalSpy loggedOn(window.get(), &TfrmMain::loggedOn);
        window->show();
        if (!loggedOn.wait(20000))
            qWarning("log-on sequence did not finish");
        return window;
    }

    // The presence marker's path: the data folder, the workstation number and ".~~~". With number
    // 3 and data "/tmp/s/data/", it is "/tmp/s/data/3.~~~". Tests expect it while connected and
    // gone once disconnected.
    QString marker(const QString &data) const
    {
        return data + QString::number(TdmOps::WorkstationNumber()) + u".~~~"_s;
    }
};

}  // namespace

// Qt Test runs the slots in declaration order, and each _data slot supplies the rows for the slot
// of the same name without the suffix.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Set once for all tests, so titles and texts built from the display name match the expected
    // strings.
    void initTestCase() { QApplication::setApplicationDisplayName(u"Tarnwick QRV"_s); }

    void cleanStartCreatesDataFolderAndConnects();
    void refusedConnectionsLeaveProgramUp_data();
    void refusedConnectionsLeaveProgramUp();
    void dataFolderChosenAgainAfterARefusal();
    void presenceMarkerFailureEndsLogOn();
    void windowKeptOnScreen_data();
    void windowKeptOnScreen();
    void aboutShowsFoldersAsTheyAre();
    void supportSettingsOfTheUserAreIgnored();
    void userLogsInAndIdleLogoutClosesOneLevelAtATime();
    void aircraftRecordsOpenWithTheirPermission();
    void helpAndWebLinks();
    void webPageWithoutBrowserIsAMessage();
    void togglesPersistAndReachTheDataModule();
    void idleLogout();
    void singleInstance();
    void banner();
    void databaseManagerAdoptsTheFolderChosen();
    void pilotRecordsFollowThePilotPermissions_data();
    void pilotRecordsFollowThePilotPermissions();
    void flightLogFollowsItsPermission_data();
    void flightLogFollowsItsPermission();
};

void TestMainWindow::cleanStartCreatesDataFolderAndConnects()
{
    Workstation ws;
    const QString data = ws.scratch.path() + u"company/data/"_s;
    // With no alias file yet, the window must ask for the folder. The answer names a folder that
    // does not exist, so it also asks whether to create it, and yes accepts.
    ws.prompter.folderAnswer = data;
    {
        auto window = ws.start();
        // On failure, the collected error texts become the failure message.
        QVERIFY2(window->isConnected(), qPrintable(ws.prompter.errors.join(u'\n')));
        // The order of the questions is fixed: folder prompt, then creation question, then
        // permissions notice.
        QCOMPARE(ws.prompter.shown.value(0), u"Enter or select the Data Folder path for Tarnwick QRV."_s);
        QCOMPARE(ws.prompter.shown.value(1),
                 u"Data folder [%1] does not exist. Create it?"_s.arg(QDir::toNativeSeparators(data)));
        // A new folder has no users yet: everybody has full access, and is told so.
        QCOMPARE(ws.prompter.shown.value(2), u"Permissions file is empty. All users have full access!"_s);
        // Both the database file and this workstation's marker are expected once connected.
        QVERIFY(QFileInfo::exists(data + u"tarnwickq.db"_s));
        QVERIFY(QFileInfo::exists(ws.marker(data)));
        // The workstation's settings start from the template beside the program.
        QVERIFY(QFileInfo::exists(ws.folders.workstationIni()));

        QCOMPARE(window->windowTitle(), u"Tarnwick QRV"_s);
        QCOMPARE(window->action(MainCommand::Update)->text(), u"Update Tarnwick QRV..."_s);
        // With no users, the session is unrestricted; Login stays available, and ChangePassword is
        // off.
        QCOMPARE(window->statusText(0), u"User: (Unrestricted Access)"_s);
        QVERIFY(window->statusText(1).startsWith(u"Version: 5."_s));
        QCOMPARE(window->statusText(2), u"Data Path: %1 (LOCAL)"_s.arg(QDir::toNativeSeparators(data)));
        QVERIFY(window->action(MainCommand::Login)->isEnabled());
        QVERIFY(!window->action(MainCommand::ChangePassword)->isEnabled());
        QVERIFY(window->findChild<QMenu *>(u"mmConfiguration"_s)->menuAction()->isEnabled());
        QCOMPARE(ws.options->current().companyName, u"Generic Charter Inc"_s);
        // For a look by eye: TWQ_SCREENSHOT_DIR=/some/folder keeps a picture of the window.
        if (qEnvironmentVariableIsSet("TWQ_SCREENSHOT_DIR"))
            window->grab().save(QDir(qEnvironmentVariable("TWQ_SCREENSHOT_DIR")).filePath(u"mainwindow.png"_s));

        // Program options open on their main page and close with the window.
        window->action(MainCommand::Options)->trigger();
        QVERIFY(window->optionsWindow() && window->optionsWindow()->isVisible());
        QCOMPARE(window->optionsWindow()->windowTitle(), u"Program Options"_s);
        if (qEnvironmentVariableIsSet("TWQ_SCREENSHOT_DIR"))
            window->optionsWindow()->grab().save(
                QDir(qEnvironmentVariable("TWQ_SCREENSHOT_DIR")).filePath(u"options.png"_s));

        // Cleared so the only text left to compare is the shutdown notice.
        ws.prompter.shown.clear();
        // The size is set here so the saved Width can be checked after the window is gone: 750.
        window->resize(750, 140);
        // close asks the shutdown question; with yes true it is accepted, so close returns true.
        QVERIFY(window->close());
        QCOMPARE(ws.prompter.shown, QStringList{u"Shutting down Tarnwick QRV"_s});
        // Closing disconnects the module and removes the marker.
        QVERIFY(!ws.dm->adcOps.isConnected());
        QVERIFY(!QFileInfo::exists(ws.marker(data)));
    }
    // Read after the block ends, once the window has been destroyed and has written its settings.
    const twq::ini::IniFile settings(ws.folders.workstationIni());
    QCOMPARE(settings.readInteger(u"frmMain"_s, u"Width"_s), 750);
    // Reading false against a default of true shows the first run was recorded as done.
    QCOMPARE(settings.readBool(u"frmMain"_s, u"VirginRun"_s, true), false);

    // The next start finds the folder through the alias and asks nothing.
    ws.prompter.shown.clear();
    auto again = ws.start();
    QVERIFY(again->isConnected());
    // Only the permissions notice appears: the alias supplied the folder, so there is no folder
    // prompt and no creation question.
    QCOMPARE(ws.prompter.shown, QStringList{u"Permissions file is empty. All users have full access!"_s});
    ws.prompter.yes = false;  // the shutdown question answered Cancel keeps the program up
    // A declined shutdown makes close return false and leaves the connection open.
    QVERIFY(!again->close());
    QVERIFY(ws.dm->adcOps.isConnected());
    ws.prompter.yes = true;
    QVERIFY(again->close());
}

void TestMainWindow::refusedConnectionsLeaveProgramUp_data()
{
    // situation picks the setup, message may hold %1 for the native folder path, and folderFound
    // is what dataFolderFound must report.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("folderFound");
    // Not connected, "Login New User..." stays usable: it is the way to choose another folder.
    QTest::newRow("maintenance marker") << u"dmtxt"_s << u"[1008] Server data maintenence is in progress. Try later."_s
                                        << true;
    QTest::newRow("creation declined") << u"declined"_s << u"Unable to access data folder [%1]."_s << false;
    QTest::newRow("folder cannot be made") << u"blocked"_s << u"Unable to access data folder [%1]."_s << false;
}

void TestMainWindow::refusedConnectionsLeaveProgramUp()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QFETCH(bool, folderFound);
    Workstation ws;
    QString data = ws.scratch.path() + u"data/"_s;
    // dmtxt: an existing data folder holding a DM.TXT file, which the window refuses as
    // maintenance in progress; the folder itself is found.
    if (situation == u"dmtxt") {
        QVERIFY(twq::testsupport::makeDataFolder(data));
        QFile marker(data + u"DM.TXT"_s);
        QVERIFY(marker.open(QIODevice::WriteOnly));
    } else if (situation == u"declined") {
        // declined: the alias names a folder that does not exist, and the creation question is
        // answered No.
        ws.prompter.yes = false;
    } else {
        // blocked: a plain file named "plain" sits where a folder is needed, so "plain/data/"
        // cannot be created.
        QFile plain(ws.scratch.path() + u"plain"_s);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        data = ws.scratch.path() + u"plain/data/"_s;
    }
    ws.setAlias(data);

    auto window = ws.start();
    QVERIFY(!window->isConnected());
    // Only messages containing %1 get the folder filled in, so the maintenance text is compared as
    // it stands.
    const QString expected = message.contains(u"%1"_s) ? message.arg(QDir::toNativeSeparators(data)) : message;
    // Exactly one error is expected, whatever the situation.
    QCOMPARE(ws.prompter.errors, QStringList{expected});
    QVERIFY(window->isVisible());
    QCOMPARE(window->statusText(2), u"Data Path: %1 (not connected)"_s.arg(QDir::toNativeSeparators(data)));
    QCOMPARE(window->dataFolderFound(), folderFound);
    QVERIFY(window->action(MainCommand::Login)->isEnabled());
    QVERIFY(!window->findChild<QMenu *>(u"mmLogs"_s)->menuAction()->isEnabled());
    QVERIFY(window->action(MainCommand::Exit)->isEnabled());
    // A refused folder is left without this workstation's marker.
    QVERIFY(!QFileInfo::exists(ws.marker(data)));
    // Restored so the shutdown question is accepted; the declined row had set it false.
    ws.prompter.yes = true;
    window->close();
}

void TestMainWindow::dataFolderChosenAgainAfterARefusal()
{
    Workstation ws;
    // The file named "plain" makes the alias folder impossible to create.
    QFile plain(ws.scratch.path() + u"plain"_s);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    const QString wrong = ws.scratch.path() + u"plain/data/"_s;
    const QString right = ws.scratch.path() + u"data/"_s;
    ws.setAlias(wrong);
    // Read before start, to show that a cancelled choice leaves the alias text untouched.
    const QString aliasBefore = twq::ini::IniFile(ws.alias).readString(u"Databases"_s, u"TARNWICKQ"_s);
    const QString prompt = u"Enter or select the Data Folder path for Tarnwick QRV."_s;

    // The alias names a folder that cannot be made: the refusal, then the choice; Cancel.
    auto window = ws.start();
    QVERIFY(!window->isConnected());
    QCOMPARE(ws.prompter.errors,
             QStringList{u"Unable to access data folder [%1]."_s.arg(QDir::toNativeSeparators(wrong))});
    QVERIFY(ws.prompter.shown.contains(prompt));
    // The dialog proposes exactly the alias folder that failed.
    QCOMPARE(ws.prompter.proposals, QStringList{wrong});
    QCOMPARE(twq::ini::IniFile(ws.alias).readString(u"Databases"_s, u"TARNWICKQ"_s), aliasBefore);
    QVERIFY(window->action(MainCommand::Login)->isEnabled());

    // "Login New User..." offers it again; a usable folder connects and becomes the alias.
    ws.prompter.errors.clear();
    // The folder dialog takes one answer only, so it is set just before Login asks.
    ws.prompter.folderAnswer = right;
    window->action(MainCommand::Login)->trigger();
    QVERIFY2(window->isConnected(), qPrintable(ws.prompter.errors.join(u'\n')));
    QCOMPARE(window->dataFolder(), right);
    // The chosen folder becomes the alias, stored with ";A" as setAlias writes it.
    QCOMPARE(twq::ini::IniFile(ws.alias).readString(u"Databases"_s, u"TARNWICKQ"_s), right + u";A"_s);
    QCOMPARE(window->statusText(2), u"Data Path: %1 (LOCAL)"_s.arg(QDir::toNativeSeparators(right)));
    window->close();
}

void TestMainWindow::presenceMarkerFailureEndsLogOn()
{
    Workstation ws;
    const QString data = ws.scratch.path() + u"data/"_s;
    QVERIFY(twq::testsupport::makeDataFolder(data));
    ws.setAlias(data);
    // A folder in the marker's place: no marker, and none can be made.
    QVERIFY(QDir().mkpath(ws.marker(data)));

    auto window = ws.start();
    // A folder created at the marker's path stops the file from being written, and log-on ends
    // there.
    QVERIFY(!window->isConnected());
    QCOMPARE(
        ws.prompter.errors,
        QStringList{u"[1000] Unable to create semaphore file at [%1]. Check data older read/write permissions."_s.arg(
            QDir::toNativeSeparators(data))});
    // The sequence ended there: nothing after it ran, not even the first-run help. The help
    // would have been made in the same call that said loggedOn, so it would be here by now.
    QVERIFY(!window->helpWindow());
    // The data path is blank in the status, unlike other refusals, which show the folder.
    QCOMPARE(window->statusText(2), u"Data Path:  (not connected)"_s);
    window->close();
    // Reading true against a default of false shows the first run is still pending, because the
    // sequence never reached it.
    QVERIFY(twq::ini::IniFile(ws.folders.workstationIni()).readBool(u"frmMain"_s, u"VirginRun"_s, false));

    // Once the marker can be written, the next start connects and shows the help it owes.
    QVERIFY(QDir().rmdir(ws.marker(data)));
    // A new module stands for a later program start, reading the settings again.
    ws.makeModule();
    auto again = ws.start();
    QVERIFY(again->isConnected());
    // QTRY_VERIFY keeps the event loop running until the help window is up.
    QTRY_VERIFY(again->helpWindow() && again->helpWindow()->isVisible());
    again->close();
}

void TestMainWindow::windowKeptOnScreen_data()
{
    // Each rectangle is written into the settings as the saved geometry before start.
    QTest::addColumn<QRect>("saved");  // Left, Top, Width, Height of the settings
    QTest::newRow("larger than the screen") << QRect(0, 0, 5000, 4000);
    QTest::newRow("larger, far off to the top left") << QRect(-3000, -2000, 5000, 4000);
    QTest::newRow("normal size, beyond the right edge") << QRect(5000, 100, 700, 128);
    QTest::newRow("normal size, below the bottom") << QRect(100, 9000, 700, 128);
    QTest::newRow("partly off the right edge") << QRect(500, 100, 700, 128);
}

void TestMainWindow::windowKeptOnScreen()
{
    QFETCH(QRect, saved);
    Workstation ws;
    const QString data = ws.scratch.path() + u"data/"_s;
    QVERIFY(twq::testsupport::makeDataFolder(data));
    ws.setAlias(data);
    // All four values and VirginRun false are written, so the start is not a first run and the
    // saved geometry is the one in play.
    twq::ini::IniFile settings(ws.folders.workstationIni());
    settings.writeInteger(u"frmMain"_s, u"Left"_s, saved.x());
    settings.writeInteger(u"frmMain"_s, u"Top"_s, saved.y());
    settings.writeInteger(u"frmMain"_s, u"Width"_s, saved.width());
    settings.writeInteger(u"frmMain"_s, u"Height"_s, saved.height());
    settings.writeBool(u"frmMain"_s, u"VirginRun"_s, false);

    auto window = ws.start();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame geometry, decorations included, must fit the available area of the primary screen;
    // the message gives position, size and the screen size on failure.
    QVERIFY2(available.contains(window->frameGeometry()), qPrintable(u"%1,%2 %3x%4 on %5x%6"_s.arg(window->x())
                                                                         .arg(window->y())
                                                                         .arg(window->width())
                                                                         .arg(window->height())
                                                                         .arg(available.width())
                                                                         .arg(available.height())));
    // A size that fits is kept.
    if (saved.width() <= available.width())
        QCOMPARE(window->size(), saved.size());
    window->close();
}

void TestMainWindow::aboutShowsFoldersAsTheyAre()
{
    // The folders mix upper and lower case, and the labels must show them character for character.
    twq::core::mainwindow::AboutFacts facts;
    facts.title = u"Tarnwick QRV"_s;
    facts.tempFolder = u"/home/Pilot/.local/state/TarnwickTemp/"_s;
    facts.dataFolder = u"/srv/Charter/OpsData/"_s;
    facts.programFolder = u"/opt/TarnwickQRV/bin/"_s;
    twq::core::mainwindow::TfrmAbout about(facts);
    // Folder names differing only in letter case are different folders here.
    QCOMPARE(about.findChild<QLabel *>(u"lblTemp"_s)->text(), facts.tempFolder);
    QCOMPARE(about.findChild<QLabel *>(u"lblData"_s)->text(), facts.dataFolder);
    QCOMPARE(about.findChild<QLabel *>(u"lblProgram"_s)->text(), facts.programFolder);
}

void TestMainWindow::supportSettingsOfTheUserAreIgnored()
{
    // A user writes support settings naming another user, with a hash of a password of his
    // own, into his own settings file. The program does not read them from there.
    Workstation ws;
    const QString data = ws.scratch.path() + u"data/"_s;
    QVERIFY(twq::testsupport::makeDataFolder(data));
    // ALICE's real password is alicepw; the answer instead gives "mine", the support password
    // written into the user's own settings file.
    twq::core::login::SetUserPassword(data, u"ALICE"_s, u"alicepw"_s);
    ws.setAlias(data);
    // The settings file is copied from the template first, and the entries below are added to it.
    QVERIFY(QFile::copy(twq::testsupport::programFolder() + u"TarnwickQ.ini"_s, ws.folders.workstationIni()));
    twq::ini::IniFile own(ws.folders.workstationIni());
    own.writeBool(u"frmMain"_s, u"VirginRun"_s, false);
    own.writeString(u"Support"_s, u"Username"_s, u"ALICE"_s);
    // The support entries name ALICE and carry a hash of "mine", so the login would succeed only
    // if the program read them from here.
    twq::core::login::SetSupportPassword(ws.folders.workstationIni(), u"mine"_s);
    LoginAnswer answer;
    answer.name = u"alice"_s;
    answer.password = u"mine"_s;

    auto window = ws.start();
    QVERIFY(!window->isConnected());
    QVERIFY(!window->session().isLoggedIn());
    // Each refused attempt leaves the dialog up to be answered again, so seen equal to maxAttempts
    // shows the dialog ended on the attempt limit.
    QCOMPARE(answer.seen, twq::core::loginwindow::TdlgLogin::maxAttempts);
    // After the fifth refusal the user is told why the dialog went away.
    QVERIFY(ws.prompter.shown.last().startsWith(u"Incorrect password. The login has ended after 5 failed attempts."_s));
    QVERIFY(window->action(MainCommand::Login)->isEnabled());
    window->close();
}

void TestMainWindow::userLogsInAndIdleLogoutClosesOneLevelAtATime()
{
    Workstation ws;
    const QString data = ws.scratch.path() + u"data/"_s;
    QVERIFY(twq::testsupport::makeDataFolder(data));
    twq::core::login::SetUserPassword(data, u"PILOT1"_s, u"secret"_s);
    ws.setAlias(data);
    LoginAnswer answer;
    answer.name = u"pilot1"_s;
    answer.password = u"secret"_s;

    auto window = ws.start();
    // One sighting: the first answer logs on.
    QCOMPARE(answer.seen, 1);
    QVERIFY2(window->isConnected(), qPrintable(ws.prompter.errors.join(u'\n')));
    // What a new user sees once logged in.
    QCOMPARE(window->windowTitle(), u"Tarnwick QRV"_s);
    QCOMPARE(window->statusText(0), u"User: PILOT1"_s);
    QVERIFY(window->statusText(1).startsWith(u"Version: "_s));
    QCOMPARE(window->statusText(2), u"Data Path: %1 (LOCAL)"_s.arg(QDir::toNativeSeparators(data)));
    QVERIFY(window->action(MainCommand::ChangePassword)->isEnabled());  // a password of the user's own
    QStringList menus;
    // The menu bar's titles are compared in order, mnemonics included.
    for (QAction *a : window->findChild<QMenuBar *>()->actions())
        menus << a->text();
    QCOMPARE(menus,
             (QStringList{u"&File"_s, u"&Records"_s, u"&Lists"_s, u"Activities"_s, u"&Configuration"_s, u"&Help"_s}));
    QToolBar *tools = window->findChild<QToolBar *>();
    QVERIFY(tools->isVisible());
    // Each toolbar action needs an icon; only the clock-in and clock-out buttons are hidden.
    for (QAction *a : tools->actions()) {
        QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        QCOMPARE(a->isVisible(), a->objectName() != u"tbClockIn"_s && a->objectName() != u"tbClockOut"_s);
    }
    if (qEnvironmentVariableIsSet("TWQ_SCREENSHOT_DIR"))
        window->grab().save(QDir(qEnvironmentVariable("TWQ_SCREENSHOT_DIR")).filePath(u"mainwindow-user.png"_s));

    // First idle period: the open options window closes, nobody is logged out.
    window->action(MainCommand::Options)->trigger();
    QVERIFY(window->optionsWindow()->isVisible());
    // One idle period is idleLogoutTicks calls to TimerTick, made directly rather than by waiting.
    for (int i = 0; i < window->idleLogoutTicks(); ++i)
        window->TimerTick();
    // The first period only closes the open options window; no login dialog appears, so seen stays
    // at 1.
    QVERIFY(!window->optionsWindow()->isVisible());
    QCOMPARE(answer.seen, 1);
    QVERIFY(window->isConnected());

    // Next idle period with nothing open: the login dialog comes; cancelling it leaves the
    // program up and not connected.
    answer.cancel = true;
    // With nothing open, the next period brings the login dialog; cancelling it disconnects but
    // keeps the window up.
    for (int i = 0; i < window->idleLogoutTicks(); ++i)
        window->TimerTick();
    QCOMPARE(answer.seen, 2);
    QVERIFY(!window->isConnected());
    QCOMPARE(window->statusText(2), u"Data Path: %1 (not connected)"_s.arg(QDir::toNativeSeparators(data)));
    QVERIFY(window->action(MainCommand::Login)->isEnabled());

    // The login dialog itself is never closed by the idle logout.
    answer.cancel = false;
    bool stillOpen = false;
    // The hook runs while the login dialog is modal, ticking through two whole idle periods, then
    // records whether the dialog is still the active modal widget.
    answer.beforeAnswer = [&] {
        for (int i = 0; i < 2 * window->idleLogoutTicks(); ++i)
            window->TimerTick();
        stillOpen = qobject_cast<twq::core::loginwindow::TdlgLogin *>(QApplication::activeModalWidget()) != nullptr;
    };
    // trigger returns only after the dialog has been answered, so stillOpen has been set by the
    // time it is checked.
    window->action(MainCommand::Login)->trigger();
    QVERIFY(stillOpen);
    QVERIFY(window->isConnected());
    QCOMPARE(window->statusText(0), u"User: PILOT1"_s);
    window->close();
}

void TestMainWindow::aircraftRecordsOpenWithTheirPermission()
{
    Workstation ws;
    const QString data = ws.scratch.path() + u"data/"_s;
    QVERIFY(twq::testsupport::makeDataFolder(data));
    twq::core::login::SetUserPassword(data, u"PILOT1"_s, u"secret"_s);
    ws.setAlias(data);
    LoginAnswer answer;
    answer.name = u"pilot1"_s;
    answer.password = u"secret"_s;
    // The rule set is made before start, so it and the window share the same user session.
    twq::apps::ruleset::RuleSet &rules = ws.useRules();
    // The aircraft commands are installed through wire, before the window shows and logs on.
    auto window = ws.start([&](TfrmMain &main) {
        twq::apps::InstallAircraftCommands(main, *ws.dm, *ws.options, rules.aircraftOps(), rules.maintItems(),
                                           rules.squawks());
    });
    QVERIFY2(window->isConnected(), qPrintable(ws.prompter.errors.join(u'\n')));
    QAction *records = window->action(MainCommand::Aircraft);
    QVERIFY(records->isEnabled());
    // The last action registered for the command must be enabled as well.
    QVERIFY(window->actions(MainCommand::Aircraft).constLast()->isEnabled());

    // Without the right: the refusal, no window.
    records->trigger();
    QVERIFY(!ws.prompter.shown.isEmpty());
    // The refusal is recognised by its code prefix; the full text is printed on failure.
    QVERIFY2(ws.prompter.shown.last().startsWith(u"[2002]"_s), qPrintable(ws.prompter.shown.last()));
    QVERIFY(!twq::apps::aircraftWindow(*window));

    // Granted, after logging in again: the window opens and the next logout closes it.
    {
        // The connection to the data folder exists only inside this block.
        twq::dbmanage::Connection users;
        users.open(data);
        // Sets ACOpn to 1 for PILOT1 in the REGS table, giving the right to open aircraft records.
        users.execute(u"UPDATE REGS SET ACOpn = 1 WHERE Username = ?"_s, {u"PILOT1"_s});
    }
    // The answer logs in again as pilot1, and the session picks up the new right.
    window->LoginNewUser();
    QVERIFY(window->isConnected());
    records->trigger();
    auto *aircraft = twq::apps::aircraftWindow(*window);
    QVERIFY(aircraft);
    QVERIFY(aircraft->isVisible());
    QCOMPARE(aircraft->windowTitle(), u"Aircraft Record"_s);
    // Logging in again closes the aircraft window the previous login had opened.
    window->LoginNewUser();
    QVERIFY(!aircraft->isVisible());
    window->close();
}

void TestMainWindow::helpAndWebLinks()
{
    Workstation ws;
    // With no alias, this is a first run, which is when the help is shown.
    ws.prompter.folderAnswer = ws.scratch.path() + u"data/"_s;
    {
        auto window = ws.start();
        // The very first start shows the help contents once, inside the program: no browser.
        QTRY_VERIFY(window->helpWindow() && window->helpWindow()->isVisible());
        auto *browser = window->helpWindow()->findChild<QTextBrowser *>();
        QVERIFY(browser);
        QVERIFY(browser->source().toLocalFile().endsWith(u"/Help/index.html"_s));
        QVERIFY(browser->toPlainText().contains(u"Tarnwick QRV keeps the operational records"_s));
        QCOMPARE(window->helpWindow()->windowTitle(), u"Tarnwick QRV Help"_s);
        QVERIFY(ws.prompter.opened.isEmpty());
        // A web address in the help goes to the browser.
        emit browser->anchorClicked(QUrl(u"https://tarnwick.example/support"_s));
        QCOMPARE(ws.prompter.opened, QList<QUrl>{QUrl(u"https://tarnwick.example/support"_s)});
        ws.prompter.opened.clear();
        // "Contents" brings the same window back.
        window->helpWindow()->close();
        window->action(MainCommand::HelpContents)->trigger();
        QVERIFY(window->helpWindow()->isVisible());
        // There is one HelpWindow child, so Contents shows the existing window rather than making
        // another.
        QCOMPARE(window->findChildren<twq::core::helpers::HelpWindow *>().size(), 1);
        window->close();
    }
    // A custom CustomerSupport link is written into the settings, and makeModule below makes the
    // next start read it.
    twq::ini::IniFile(ws.folders.workstationIni())
        .writeString(u"WebLinks"_s, u"CustomerSupport"_s, u"https://help.example.org/"_s);
    ws.makeModule();
    ws.prompter.opened.clear();
    auto window = ws.start();
    // The second start is not a first run, so nothing is opened during start.
    QVERIFY(ws.prompter.opened.isEmpty());
    window->action(MainCommand::CustomerSupport)->trigger();
    window->action(MainCommand::HomePage)->trigger();
    // CustomerSupport uses the configured link, while HomePage keeps its own address.
    QCOMPARE(ws.prompter.opened,
             (QList<QUrl>{QUrl(u"https://help.example.org/"_s), QUrl(u"https://tarnwick.example/"_s)}));
    window->close();
}

void TestMainWindow::webPageWithoutBrowserIsAMessage()
{
    // The prompter's own way to the browser, with every box answered here.
    struct Boxes : twq::core::helpers::Prompter
    {
        QStringList shown;
        QMessageBox::StandardButton message(twq::core::helpers::MessageKind, const QString &text,
                                            QMessageBox::StandardButtons) override
        {
            shown << text;
            return QMessageBox::Ok;
        }
    } boxes;
    // No handler and no browser for this scheme on any workstation.
    const QUrl page(u"twq-nobrowser://tarnwick.example/support"_s);
    boxes.openUrl(page);
    QCOMPARE(
        boxes.shown,
        QStringList{
            u"Unable to open [twq-nobrowser://tarnwick.example/support]. No web browser could be started on this workstation."_s});
}

void TestMainWindow::togglesPersistAndReachTheDataModule()
{
    Workstation ws;
    ws.prompter.folderAnswer = ws.scratch.path() + u"data/"_s;
    {
        // The module's own default is the toggle's: required fields are not checked.
        QVERIFY(!ws.dm->editing().verifyRequiredFields);
        auto window = ws.start();
        QVERIFY(!window->action(MainCommand::CheckRequiredFields)->isChecked());
        QVERIFY(!ws.dm->editing().verifyRequiredFields);
        // Leg-date adjustment starts on, as seen through the sink.
        QVERIFY(ws.autoAdjust.legDates);
        QVERIFY(ws.dm->editing().verifyDeletes);
        // Each trigger flips a checkable action, and its new state reaches the sink or the
        // module's editing settings at once.
        window->action(MainCommand::AutoAdjustLegDates)->trigger();
        window->action(MainCommand::VerifyDeletes)->trigger();
        window->action(MainCommand::CheckRequiredFields)->trigger();
        QVERIFY(!ws.autoAdjust.legDates);
        // Airport adjustment was not touched and stays on.
        QVERIFY(ws.autoAdjust.legAirports);
        QVERIFY(!ws.dm->editing().verifyDeletes);
        QVERIFY(ws.dm->editing().verifyRequiredFields);
        window->close();
    }
    // A fresh module and start read the toggles back from the settings: all three flipped values
    // persist.
    ws.makeModule();
    auto window = ws.start();
    QVERIFY(!window->action(MainCommand::AutoAdjustLegDates)->isChecked());
    QVERIFY(!ws.autoAdjust.legDates);
    QVERIFY(!ws.dm->editing().verifyDeletes);
    QVERIFY(ws.dm->editing().verifyRequiredFields);
    QVERIFY(window->action(MainCommand::AutoAdjustLegAirports)->isChecked());
    window->close();
}

void TestMainWindow::idleLogout()
{
    Workstation ws;
    ws.prompter.folderAnswer = ws.scratch.path() + u"data/"_s;
    auto window = ws.start();
    QVERIFY(window->isConnected());
    int logins = 0;
    // Replacing login with a counter that reports success lets the test count idle logouts without
    // a dialog.
    window->login = [&logins] {
        ++logins;
        return true;
    };

    // Writes APIdleMins into the options record, quietly and with no prompt, then posts it so
    // idleLogoutTicks reads the new value.
    auto setIdleMinutes = [&](int minutes) {
        twq::dbmanage::Table *options = ws.dm->table(u"tblOptions"_s);
        QVERIFY(ws.dm->TryEdit(options, 1, twq::core::Tell::Quiet));
        options->fieldByName(u"APIdleMins"_s)->setValue(minutes);
        options->post();
    };
    setIdleMinutes(5);
    // 5 minutes is below the floor, so 15 minutes is used: 15 × 12 = 180 ticks.
    QCOMPARE(window->idleLogoutTicks(), 15 * 12);  // never less than 15 minutes
    setIdleMinutes(30);
    // 30 minutes gives 360 ticks, so each minute counts as 12 ticks.
    QCOMPARE(window->idleLogoutTicks(), 30 * 12);

    for (int i = 0; i < 10; ++i)
        window->TimerTick();
    QCOMPARE(window->inactivityTicks(), 10);
    // Any key press resets the idle count to zero.
    QTest::keyClick(window.get(), Qt::Key_Shift);
    QCOMPARE(window->inactivityTicks(), 0);

    // Counting from zero, 359 ticks pass without a logout, and the 360th runs the login.
    for (int i = 0; i < 30 * 12 - 1; ++i)
        window->TimerTick();
    QCOMPARE(logins, 0);
    window->TimerTick();
    QCOMPARE(logins, 1);  // nothing was open: the login runs
    // One beep goes with the logout, and the idle count starts over.
    QCOMPARE(ws.prompter.beeps, 1);
    QCOMPARE(window->inactivityTicks(), 0);
    QVERIFY(window->isConnected());
    window->close();
}

void TestMainWindow::singleInstance()
{
    TempFolder scratch;
    // Instances with the same folder and name compete; the first one made is first.
    auto first = std::make_unique<twq::core::mainwindow::SingleInstance>(scratch.path(), u"TarnwickQRV"_s);
    QVERIFY(first->isFirst());
    QSignalSpy asked(first.get(), &twq::core::mainwindow::SingleInstance::activationRequested);
    {
        twq::core::mainwindow::SingleInstance second(scratch.path(), u"TarnwickQRV"_s);
        QVERIFY(!second.isFirst());
        // The second instance asks the first to come forward, and activateFirst reports that the
        // request was sent.
        QVERIFY(second.activateFirst());
        // wait runs the event loop, so the request reaches the first instance.
        QVERIFY(asked.wait(20000));
    }
    first.reset();
    // Once the first instance is destroyed, a new one with the same name becomes first.
    twq::core::mainwindow::SingleInstance next(scratch.path(), u"TarnwickQRV"_s);
    QVERIFY(next.isFirst());
}

void TestMainWindow::banner()
{
    twq::core::mainwindow::TfrmBanner banner(u"Tarnwick QRV"_s);
    QVERIFY(banner.windowFlags().testFlag(Qt::FramelessWindowHint));
    banner.SetProgress(30);
    QCOMPARE(banner.progress(), 30);
    // Progress is capped: 130 is stored as 100.
    banner.SetProgress(130);
    QCOMPARE(banner.progress(), 100);
}

// "Database Manager...": the manager works on a disconnected folder (no presence marker of this
// workstation left to refuse it), and a folder chosen in it is where the program logs on again.
void TestMainWindow::databaseManagerAdoptsTheFolderChosen()
{
    Workstation ws;
    const QString first = ws.scratch.path() + u"first/"_s;
    const QString second = ws.scratch.path() + u"second/"_s;
    QVERIFY(twq::testsupport::makeDataFolder(first));
    QVERIFY(twq::testsupport::makeDataFolder(second));
    ws.setAlias(first);
    auto window = ws.start();
    QVERIFY(window->isConnected());
    // Installed after start, once connected; no wire function is needed here.
    twq::apps::InstallDbManagerCommand(*window, *ws.dm, ws.folders, ws.alias);
    QVERIFY(window->action(MainCommand::DatabaseManager)->isEnabled());

    bool markerWhileOpen = true;
    QString title;
    // A zero-delay timer fires inside the manager's modal loop once trigger opens it. It records
    // the title and whether the first folder's marker still exists, chooses the second folder, and
    // closes the manager.
    QTimer::singleShot(0, [&] {
        auto *manager = qobject_cast<twq::datamanager::window::TfrmDBMaint *>(QApplication::activeModalWidget());
        if (!manager)
            return;
        title = manager->windowTitle();
        markerWhileOpen = QFileInfo::exists(ws.marker(first));
        manager->ChooseDataFolder(second);
        manager->close();
    });
    // trigger returns only after the manager has closed.
    window->action(MainCommand::DatabaseManager)->trigger();
    QVERIFY2(title.startsWith(u"Tarnwick QRV Data Manager v"_s), qPrintable(title));
    // The first folder's marker was already gone while the manager was open.
    QVERIFY(!markerWhileOpen);
    QVERIFY(window->isConnected());
    QCOMPARE(window->dataFolder(), second);
    // The program logged on again in the second folder, and its marker moved with it.
    QVERIFY(QFileInfo::exists(ws.marker(second)));
    QVERIFY(!QFileInfo::exists(ws.marker(first)));
}

// "&Pilot Records...": the user's own pilot must be viewable; without the right to view others it
// must exist, and the window opens on it.
void TestMainWindow::pilotRecordsFollowThePilotPermissions_data()
{
    namespace Perm = twq::core::login::Permission;
    // codes are the permissions given to the user, pilotId is the user's own pilot, and message is
    // compared with everything shown.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("pilotId");
    QTest::addColumn<QString>("shown");    // Pilot_ID shown when the window opened; empty: not opened
    QTest::addColumn<QString>("message");  // what the user was told

    // With the right to view other pilots and no own pilot, the window opens on A1.
    QTest::newRow("others") << QList<int>{Perm::PLOpnO} << QString() << u"A1"_s << QString();
    QTest::newRow("own pilot") << QList<int>{Perm::PLOpnS} << u"B2"_s << u"B2"_s << QString();
    // Z9 is never created, so a user limited to their own pilot is told it is gone, and no window
    // opens.
    QTest::newRow("own pilot gone")
        << QList<int>{Perm::PLOpnS} << u"Z9"_s << QString()
        << u"User has limited access to view Pilot ID [Z9]. This pilot has been erased or archived!"_s;
    // PLModS without an open right is refused with the session's refusal message.
    QTest::newRow("no right") << QList<int>{Perm::PLModS} << u"B2"_s << QString()
                              << twq::core::login::UserSession::refusalMessage();
}

void TestMainWindow::pilotRecordsFollowThePilotPermissions()
{
    QFETCH(QList<int>, codes);
    QFETCH(QString, pilotId);
    QFETCH(QString, shown);
    QFETCH(QString, message);

    Workstation ws;
    ws.prompter.folderAnswer = ws.scratch.path() + u"data/"_s;
    // Pilot rules come from a rule set made before start, so they act for the window's user.
    twq::pilots::PilotRules &rules = ws.useRules().pilots();
    auto window = ws.start();
    QVERIFY(window->isConnected());
    // The commands are built after start, on the window that is already connected.
    twq::apps::PilotCommands commands(*window, *ws.dm, *ws.options, rules, ws.rules->duty());
    // The menu items and the pilots' tool button (the clock tool buttons show only on request).
    for (const QAction *a :
         window->actions(MainCommand::Pilots)
             + QList<QAction *>{window->action(MainCommand::ClockIn), window->action(MainCommand::ClockOut)})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // B2 and A1 are created; Z9 deliberately is not.
    QVERIFY(rules.NewPilot(u"B2"_s));
    QVERIFY(rules.NewPilot(u"A1"_s));

    twq::core::login::UserRecord user;
    user.userName = u"JSMITH"_s;
    user.pilotId = pilotId;
    for (int code : codes)
        user.permissions.set(code);
    // setUser puts the user in the session directly, without the login dialog.
    window->session().setUser(user);
    ws.prompter.shown.clear();

    window->action(MainCommand::Pilots)->trigger();
    twq::pilots::window::TfrmPilot *pilotWindow = commands.window();
    // The window must be open and visible exactly when the row names a pilot to be shown.
    QCOMPARE(pilotWindow && pilotWindow->isVisible(), !shown.isEmpty());
    if (!shown.isEmpty())
        QCOMPARE((*ws.dm->table(u"tblPilots"_s))[u"Pilot_ID"_s].asString(), shown);
    QCOMPARE(ws.prompter.shown, message.isEmpty() ? QStringList() : QStringList{message});
    // Record windows are closed before the main window.
    window->CloseAllRecordsWindows();
    window->close();
}

// "&Flight Log...": live once connected; the window opens only with the right to open flight logs.
void TestMainWindow::flightLogFollowsItsPermission_data()
{
    namespace Perm = twq::core::login::Permission;
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<bool>("opened");

    QTest::newRow("may open flight logs") << QList<int>{Perm::FLOpn} << true;
    // Modify and insert rights without FLOpn do not open the window.
    QTest::newRow("may not") << QList<int>{Perm::FlMod, Perm::FLIns} << false;
}

void TestMainWindow::flightLogFollowsItsPermission()
{
    QFETCH(QList<int>, codes);
    QFETCH(bool, opened);

    Workstation ws;
    ws.prompter.folderAnswer = ws.scratch.path() + u"data/"_s;
    twq::apps::ruleset::RuleSet &rules = ws.useRules();
    auto window = ws.start();
    QVERIFY(window->isConnected());
    twq::apps::FlightLogCommands commands(*window, *ws.dm, *ws.options, rules.flightLogs(), rules.squawks(), QString());
    QVERIFY(window->action(MainCommand::FlightLog)->isEnabled());
    QVERIFY(window->actions(MainCommand::FlightLog).constLast()->isEnabled());

    twq::core::login::UserRecord user;
    user.userName = u"JSMITH"_s;
    for (int code : codes)
        user.permissions.set(code);
    window->session().setUser(user);
    ws.prompter.shown.clear();

    window->action(MainCommand::FlightLog)->trigger();
    // The window opens only for the row with FLOpn, and the other row must get exactly the refusal
    // message.
    QCOMPARE(commands.window() && commands.window()->isVisible(), opened);
    QCOMPARE(ws.prompter.shown, opened ? QStringList() : QStringList{twq::core::login::UserSession::refusalMessage()});
    window->CloseAllRecordsWindows();
    window->close();
}

// QTEST_MAIN creates the application and runs every private slot of TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
