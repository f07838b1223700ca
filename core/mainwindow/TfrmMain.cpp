/*
 * Builds the program's main window and drives its life: settings load, log-on, idle logout and
 * shutdown. The constructor builds the menu, tool bar and status panels. It restores geometry and
 * toggles from the workstation's settings file and wires each command to a handler that reports
 * errors. The first show starts the 5-second timer and queues the log-on sequence, which finds the
 * data folder, logs in, connects and then refreshes menus and status bar. Each timer tick counts
 * idle time, which key presses and mouse moves seen by the application-wide event filter reset. A
 * close saves the settings and closes the records windows and the database.
 */
#include "core/mainwindow/TfrmMain.h"

#include "base/ini/IniFile.h"
#include "base/version/Version.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/HelpWindow.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/ScreenFit.h"
#include "core/helpers/WorkingWindow.h"
#include "core/login/Permissions.h"
#include "core/login/SupportLogin.h"
#include "core/login/UserSession.h"
#include "core/loginwindow/LoginFlow.h"
#include "core/mainwindow/TfrmAbout.h"
#include "core/options/OptionsRecord.h"
#include "core/options/ProgramFormats.h"
#include "core/optionswindow/TfrmOptions.h"
#include "core/startup/ConnectSequence.h"
#include "core/startup/DataFolderSearch.h"
#include "core/timezones/TimeZoneTable.h"
#include "ui_TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

#include "base/files/FileHelpers.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::mainwindow {

namespace {

// The settings section that holds every key this window reads and writes, geometry and toggles
// alike.
const QString mainSection = u"frmMain"_s;

// A menu toggle kept in the workstation settings and copied at once to where it acts.
struct Toggle
{
    // The checked state lives on the command's first action, its menu item, as returned by
    // action().
    MainCommand command;
    // The stored key need not match the command's name (AllowStickyEdit is kept as
    // "Multi-RecordEdit", AutoAdjustLegMeters as "AutoAdjustHobbs"); renaming a key leaves
    // existing settings files at the default.
    QString key;
    // Used when the settings file has no such key yet.
    bool defaultValue;
};

// Built once on first call; loadSettings, bindToggles and saveSettings all walk this one list, so
// a toggle added here is loaded, bound and saved.
const QList<Toggle> &toggles()
{
    static const QList<Toggle> list{
        {MainCommand::ShowHints, u"ShowHints"_s, true},
        {MainCommand::CheckRequiredFields, u"CheckRequiredFields"_s, false},
        {MainCommand::ShowClockInOut, u"ShowClockInOut"_s, false},
        {MainCommand::AllowStickyEdit, u"Multi-RecordEdit"_s, true},
        {MainCommand::AbbreviatedCurrency, u"AbbreviatedCurrency"_s, false},
        {MainCommand::VerifyDeletes, u"VerifyDeletes"_s, true},
        {MainCommand::AutoAdjustLegDates, u"AutoAdjustDates"_s, true},
        {MainCommand::AutoAdjustLegAirports, u"AutoAdjustAirports"_s, true},
        {MainCommand::AllowFuelPriceEditing, u"AllowFuelPriceEditing"_s, false},
        {MainCommand::AutoAdjustLegMeters, u"AutoAdjustHobbs"_s, true},
    };
    return list;
}

}  // namespace

TfrmMain::TfrmMain(core::TdmOps &dm, core::options::OptionsRecord &options, core::login::UserSession &session,
                   const core::startup::CoreFolders &folders, const QString &aliasFile, QWidget *parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::TfrmMain>()),
      m_dm(dm),
      m_options(options),
      m_folders(folders),
      m_aliasFile(aliasFile),
      m_session(&session)
{
    m_ui->setupUi(this);
    const QString title = core::helpers::applicationTitle();
    setWindowTitle(title);
    // The menu text carries a "%s" placeholder that becomes the application title.
    m_ui->miUpdate->setText(m_ui->miUpdate->text().replace(u"%s"_s, title));
    // The same 700 by 128 floor that loadSettings applies to saved sizes.
    setMinimumSize(700, 128);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setMaximumSize(screen->size() + QSize(10, 10));
    // Only the menu bar, tool bar and status bar remain visible.
    m_ui->centralwidget->hide();

    // The workstation's settings start from the template shipped beside the program.
    const QString iniPath = m_folders.workstationIni();
    // An existing workstation file is never overwritten; the template is copied only on a first
    // run.
    if (!QFileInfo::exists(iniPath))
        QFile::copy(m_folders.programFolder + u"TarnwickQ.ini"_s, iniPath);
    m_iniMain = std::make_unique<ini::IniFile>(iniPath);

    // Captures this, so m_dataFolder is read when the login runs, i.e. the folder from the latest
    // search.
    login = [this] {
        return core::loginwindow::Login(*m_session, m_dataFolder, core::login::SupportLogin::fromSystemSettings(),
                                        this);
    };

    // Panels user, version and data path; the first two get minimum widths, and 0 marks the last
    // one, which takes the remaining width with stretch factor 1.
    const int widths[3] = {170, 200, 0};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(u"statusPanel%1"_s.arg(i + 1));
        if (widths[i] > 0) {
            m_panels[i]->setMinimumWidth(widths[i]);
            statusBar()->addWidget(m_panels[i]);
        } else {
            statusBar()->addWidget(m_panels[i], 1);
        }
    }

    // Glyphs from the platform's style: every tool button is recognisable without artwork.
    const std::pair<QAction *, QStyle::StandardPixmap> glyphs[] = {
        {m_ui->tbExit, QStyle::SP_DialogCloseButton},
        {m_ui->tbFlightLog, QStyle::SP_FileDialogDetailedView},
        {m_ui->tbPilots, QStyle::SP_DirHomeIcon},
        {m_ui->tbAircraft, QStyle::SP_ComputerIcon},
        {m_ui->tbParts, QStyle::SP_DriveHDIcon},
        {m_ui->tbMechanics, QStyle::SP_FileDialogInfoView},
        {m_ui->tbVendors, QStyle::SP_DirLinkIcon},
        {m_ui->tbPilotStatus, QStyle::SP_MessageBoxInformation},
        {m_ui->tbAcftStatus, QStyle::SP_MessageBoxQuestion},
        {m_ui->tbLaunch, QStyle::SP_MediaPlay},
        {m_ui->tbClockIn, QStyle::SP_ArrowRight},
        {m_ui->tbClockOut, QStyle::SP_ArrowLeft},
    };
    for (const auto &[toolAction, glyph] : glyphs)
        toolAction->setIcon(style()->standardIcon(glyph));

    // Settings load before the toggles are bound, so setChecked during loading fires none of the
    // handlers that write back to the file.
    loadSettings();
    bindToggles();

    connect(m_ui->fmExit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->tbExit, &QAction::triggered, this, &QWidget::close);
    // A menu command is a user action: whatever it raises is shown and goes no further.
    const auto command = [this](void (TfrmMain::*slot)()) {
        return [this, slot] { core::helpers::reportErrors([this, slot] { (this->*slot)(); }); };
    };
    connect(m_ui->fmLogin, &QAction::triggered, this, command(&TfrmMain::LoginNewUser));
    connect(m_ui->hmAbout, &QAction::triggered, this, command(&TfrmMain::ShowAbout));
    connect(m_ui->cmOptions, &QAction::triggered, this, command(&TfrmMain::ShowOptions));
    connect(m_ui->fmPswd, &QAction::triggered, this, command(&TfrmMain::ChangeUserPassword));
    connect(m_ui->hmContents, &QAction::triggered, this, command(&TfrmMain::ShowHelpContents));
    connect(m_ui->amTZRefresh, &QAction::triggered, this,
            [this] { core::helpers::reportErrors([this] { core::RefreshTimeZoneTable(m_dm, m_dm.ui()); }); });
    const std::pair<QAction *, QString> links[] = {{m_ui->hmHomePage, u"HomePage"_s},
                                                   {m_ui->hmRevisionHistory, u"RevisionHistory"_s},
                                                   {m_ui->hmCustomerSupport, u"CustomerSupport"_s}};
    // webLink is called at each trigger, so the address comes from the settings at that moment.
    for (const auto &[linkAction, key] : links)
        connect(linkAction, &QAction::triggered, this,
                [this, key] { core::helpers::prompter().openUrl(QUrl(webLink(key))); });

    m_timer = new QTimer(this);
    // 5000 ms, i.e. 12 ticks a minute, the rate idleLogoutTicks counts in; the timer starts only
    // at the first show.
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &TfrmMain::TimerTick);

    // Every key press and mouse move anywhere in the program counts as activity.
    qApp->installEventFilter(this);

    // The database is not connected yet, so this leaves most menus and tools disabled until the
    // log-on sequence.
    EnableControls();
    RefreshStatusBar();
}

TfrmMain::~TfrmMain()
{
    // The application outlives this window, so the filter must be removed here.
    qApp->removeEventFilter(this);
    if (m_timer)
        m_timer->stop();
}

// Each case names the command's actions; the throw is reached only for a value outside the enum,
// e.g. an integer cast to MainCommand.
QList<QAction *> TfrmMain::actions(MainCommand command) const
{
    // A switch without a default: a command added to the enum without its actions does not build.
    const Ui::TfrmMain &ui = *m_ui;
    switch (command) {
    case MainCommand::Login: return {ui.fmLogin};
    case MainCommand::ChangePassword: return {ui.fmPswd};
    case MainCommand::DatabaseManager: return {ui.fmDBMaint};
    case MainCommand::Update: return {ui.miUpdate};
    // The menu item comes first because action() takes the first entry.
    case MainCommand::Exit: return {ui.fmExit, ui.tbExit};
    case MainCommand::FlightLog: return {ui.lmFlitLog, ui.tbFlightLog};
    case MainCommand::Aircraft: return {ui.lmAircraft, ui.tbAircraft};
    case MainCommand::Pilots: return {ui.lmPilot, ui.tbPilots};
    case MainCommand::Mechanics: return {ui.miMech, ui.tbMechanics};
    case MainCommand::Vendors: return {ui.miVendors, ui.tbVendors};
    case MainCommand::Inventory: return {ui.miInventory};
    case MainCommand::Parts: return {ui.tbParts};
    case MainCommand::PilotStatus: return {ui.tbPilotStatus};
    case MainCommand::AircraftStatus: return {ui.tbAcftStatus};
    case MainCommand::ImportLibrary: return {ui.miImportLibrary};
    case MainCommand::Airports: return {ui.lmAirports};
    case MainCommand::Launch: return {ui.amLaunch, ui.tbLaunch};
    case MainCommand::ClockIn: return {ui.amClockIn, ui.tbClockIn};
    case MainCommand::ClockOut: return {ui.amClockOut, ui.tbClockOut};
    case MainCommand::TimeZoneRefresh: return {ui.amTZRefresh};
    case MainCommand::Options: return {ui.cmOptions};
    case MainCommand::AllowStickyEdit: return {ui.cmAllowStickyEdit};
    case MainCommand::CheckRequiredFields: return {ui.cmCheckRequiredFields};
    case MainCommand::VerifyDeletes: return {ui.cmVerifyDeletes};
    case MainCommand::AllowFuelPriceEditing: return {ui.cmAllowFuelPriceEditing};
    case MainCommand::AutoAdjustLegDates: return {ui.cmAutoAdjustFlightLegDates};
    case MainCommand::AutoAdjustLegAirports: return {ui.cmAutoAdjustFlightLegAirports};
    case MainCommand::AutoAdjustLegMeters: return {ui.cmAutoAdjustFlightLegHobbs};
    case MainCommand::ShowHints: return {ui.cmHints};
    case MainCommand::ShowClockInOut: return {ui.cmShowClockInOut};
    case MainCommand::AbbreviatedCurrency: return {ui.cmAbbreviatedCurrency};
    case MainCommand::HelpContents: return {ui.hmContents};
    case MainCommand::About: return {ui.hmAbout};
    case MainCommand::HomePage: return {ui.hmHomePage};
    case MainCommand::RevisionHistory: return {ui.hmRevisionHistory};
    case MainCommand::CustomerSupport: return {ui.hmCustomerSupport};
    }
    throw std::invalid_argument("TfrmMain::actions: not a main window command");
}

// Each of the command's actions gets its own connection with a copy of run; with context as
// receiver, the connections end when context is destroyed.
void TfrmMain::onCommand(MainCommand command, QObject *context, std::function<void()> run)
{
    for (QAction *a : actions(command))
        connect(a, &QAction::triggered, context, [run] { core::helpers::reportErrors(run); });
}

// EnableControls runs again after each log-on and resets the tool bar and its listed commands, so
// a state set here on those lasts only until then.
void TfrmMain::setCommandEnabled(MainCommand command, bool enabled)
{
    for (QAction *a : actions(command))
        a->setEnabled(enabled);
}

void TfrmMain::loadSettings()
{
    const int width = m_iniMain->readInteger(mainSection, u"Width"_s, 700);
    const int height = m_iniMain->readInteger(mainSection, u"Height"_s, 128);
    // A saved size below the floor is raised, e.g. Width 500 gives 700.
    resize(qMax(width, 700), qMax(height, 128));
    move(m_iniMain->readInteger(mainSection, u"Left"_s, 0), m_iniMain->readInteger(mainSection, u"Top"_s, 0));
    // Saved on another screen or at another display scale: the window is still reachable here.
    core::helpers::keepOnScreen(this);
    // With no key yet, the first successful log-on opens the help pages.
    m_virginRun = m_iniMain->readBool(mainSection, u"VirginRun"_s, true);
    for (const Toggle &t : toggles())
        action(t.command)->setChecked(m_iniMain->readBool(mainSection, t.key, t.defaultValue));
}

// One handler per toggle: it pushes every toggle out, then stores only the changed key.
void TfrmMain::bindToggles()
{
    for (const Toggle &t : toggles()) {
        QAction *a = action(t.command);
        const QString key = t.key;
        connect(a, &QAction::toggled, this, [this, key](bool on) {
            // Runs before the write, so the change takes effect even when the file cannot be
            // written.
            applyToggles();
            try {
                m_iniMain->writeBool(mainSection, key, on);
            } catch (const ini::IniFileError &) {
                // An unwritable settings file loses the toggle at the next start, nothing more.
            }
        });
    }
    // Pushes the states just loaded to the data module and the clock buttons once.
    applyToggles();
}

// Rebuilds the whole state each time from the checked actions rather than passing on the one that
// changed.
void TfrmMain::applyToggles()
{
    core::EditingToggles editing;
    editing.verifyRequiredFields = m_ui->cmCheckRequiredFields->isChecked();
    editing.multiRecordEditing = m_ui->cmAllowStickyEdit->isChecked();
    editing.verifyDeletes = m_ui->cmVerifyDeletes->isChecked();
    editing.abbreviatedCurrency = m_ui->cmAbbreviatedCurrency->isChecked();
    editing.allowFuelPriceEditing = m_ui->cmAllowFuelPriceEditing->isChecked();
    m_dm.SetEditingToggles(editing);
    // Without a sink the auto-adjust states go nowhere; SetAutoAdjustSink calls this again once
    // one is set.
    if (m_autoAdjustSink)
        m_autoAdjustSink({m_ui->cmAutoAdjustFlightLegDates->isChecked(),
                          m_ui->cmAutoAdjustFlightLegAirports->isChecked(),
                          m_ui->cmAutoAdjustFlightLegHobbs->isChecked()});
    const bool clocks = m_ui->cmShowClockInOut->isChecked();
    // Hidden rather than disabled, so they leave the tool bar.
    m_ui->tbClockIn->setVisible(clocks);
    m_ui->tbClockOut->setVisible(clocks);
}

void TfrmMain::SetAutoAdjustSink(std::function<void(const AutoAdjustToggles &)> sink)
{
    m_autoAdjustSink = std::move(sink);
    applyToggles();
}

void TfrmMain::saveSettings()
{
    // The first write that fails skips the writes after it and shows its message; the close goes
    // on regardless.
    try {
        for (const Toggle &t : toggles())
            m_iniMain->writeBool(mainSection, t.key, action(t.command)->isChecked());
        m_iniMain->writeInteger(mainSection, u"Left"_s, pos().x());
        m_iniMain->writeInteger(mainSection, u"Top"_s, pos().y());
        m_iniMain->writeBool(mainSection, u"VirginRun"_s, m_virginRun);
        m_iniMain->writeInteger(mainSection, u"Height"_s, height());
        m_iniMain->writeInteger(mainSection, u"Width"_s, width());
    } catch (const ini::IniFileError &e) {
        core::helpers::error(e.message());
    }
}

bool TfrmMain::isConnected() const
{
    return m_dm.adcOps.isConnected();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later shows, e.g. after a minimise, repeat none of this.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    core::helpers::keepOnScreen(this);  // now with the frame the window manager gave it
    m_timer->start();
    // After the window has painted: the log-on sequence asks questions of its own.
    QTimer::singleShot(0, this, [this] {
        core::helpers::reportErrors([this] {
            // On a false return m_virginRun stays true, so the help pages are still due at the
            // next start.
            if (!LogOnSequence(true))
                return;
            if (m_virginRun) {
                // Cleared before the help opens, so saveSettings stores false.
                m_virginRun = false;
                ShowHelpContents();
            }
        });
    });
}

bool TfrmMain::LogOnSequence(bool searchDataFolder)
{
    // Its own dialogs (data folder, login) are not among the windows the idle logout closes.
    const QScopedValueRollback<bool> running(m_inLogOn, true);

    // With false, the folder, found flag and local flag of the previous search stay.
    if (searchDataFolder) {
        core::startup::DataFolderQuestions questions;
        questions.chooseFolder = [](const QString &prompt, const QString &proposed) {
            return core::helpers::prompter().dataFolder(prompt, proposed);
        };
        questions.yesNo = [](const QString &question) { return core::helpers::ask(question); };
        questions.error = [](const QString &message) { core::helpers::error(message); };
        const core::startup::DataFolderSearch found
            = core::startup::FindDataFolder(m_folders.programFolder, m_aliasFile, core::helpers::applicationTitle(),
                                            m_dm.workstation().forceAdsRemote(), questions);
        m_dataFolderFound = found.found;
        // An empty folder keeps the one already known, while the found flag and local flag are
        // always replaced.
        if (!found.dataFolder.isEmpty())
            m_dataFolder = found.dataFolder;
        m_localData = found.localData;
    }

    // An empty login function skips the log-in step; a login that returns false skips connecting,
    // and the sequence still refreshes and reports itself not connected.
    if (m_dataFolderFound && (!login || login())) {
        core::startup::WorkingWindowUi working;
        working.show = [](const QString &caption, const QString &status) {
            core::helpers::WorkingWindow::show(caption, status, false,
                                               status.isEmpty() ? core::helpers::WorkingWindow::Animation::FindComputer
                                                                : core::helpers::WorkingWindow::Animation::None);
        };
        working.status = [](const QString &status) { core::helpers::WorkingWindow::setStatus(status); };
        working.close = [] { core::helpers::WorkingWindow::close(); };
        const core::startup::ConnectOutcome outcome = core::startup::ConnectDatabase(
            m_dm, {m_dataFolder, m_folders.programFolder, m_localData}, working, &m_revision);
        if (outcome == core::startup::ConnectOutcome::MarkerFailed) {
            // The sequence ends here: the [1000] message has been shown; menus and status bar
            // stay as they were (not connected).
            emit loggedOn(false);
            return false;
        }
        // Tables that fail to open drop the connection, so isConnected and loggedOn report false.
        if (outcome == core::startup::ConnectOutcome::Connected && !m_dm.OpenOpsTables())
            m_dm.DisconnectOps();
    }
    QCoreApplication::processEvents();
    EnableControls();
    RefreshStatusBar();
    emit loggedOn(isConnected());
    return true;
}

void TfrmMain::closeDatabase()
{
    // Tables close before the connection they use.
    m_dm.CloseOpsTables();
    m_dm.DisconnectOps();
}

void TfrmMain::LoginNewUser()
{
    // Records windows close first, while the tables they show are still open.
    CloseAllRecordsWindows();
    closeDatabase();
    // The menus show the disconnected state while the new log-on asks its questions.
    EnableControls();
    RefreshStatusBar();
    LogOnSequence(true);
}

void TfrmMain::EnableControls()
{
    const bool connected = isConnected();
    // Also without a usable data folder: the log-on sequence then offers the folder choice again.
    m_ui->fmLogin->setEnabled(true);
    // Password change only for a user logged in through a user record.
    m_ui->fmPswd->setEnabled(connected && m_session->loggedInThroughUserRecord());
    // Disabling a menu's own action shuts the whole menu.
    for (QMenu *menu : {m_ui->mmLogs, m_ui->mmConfiguration, m_ui->mmActivities, m_ui->mmLists})
        menu->menuAction()->setEnabled(connected);
    for (QAction *tool : m_ui->toolBar->actions())
        if (tool != m_ui->tbExit)
            tool->setEnabled(connected);
    // Commands whose windows are not part of this program yet stay off.
    for (QAction *pending : {m_ui->miUpdate, m_ui->lmFlitLog, m_ui->lmAircraft, m_ui->lmPilot, m_ui->miMech,
                             m_ui->miVendors, m_ui->miInventory, m_ui->amClockIn, m_ui->amClockOut, m_ui->tbFlightLog,
                             m_ui->tbPilots, m_ui->tbAircraft, m_ui->tbParts, m_ui->tbMechanics, m_ui->tbVendors,
                             m_ui->tbPilotStatus, m_ui->tbAcftStatus, m_ui->tbClockIn, m_ui->tbClockOut})
        pending->setEnabled(false);
}

void TfrmMain::RefreshStatusBar()
{
    // With nobody logged in the panel shows the bare label.
    m_panels[0]->setText(m_session->isLoggedIn() ? m_session->statusText() : u"User: "_s);
    m_panels[1]->setText(u"Version: "_s + versionText());
    QString path = u"Data Path: "_s + QDir::toNativeSeparators(m_dataFolder);
    // Not connected wins even for local data; connected remote data gets the server name, e.g.
    // "Data Path: <folder> (<server>)".
    if (!isConnected())
        path += u" (not connected)"_s;
    else if (m_localData)
        path += u" (LOCAL)"_s;
    else
        path += u" ("_s + serverText() + u')';
    m_panels[2]->setText(path);
    // A long folder does not fit the window's width: the whole of it is one hover away.
    m_panels[2]->setToolTip(path);
}

QString TfrmMain::statusText(int panel) const
{
    // Any other index, e.g. 3 or -1, gives an empty string.
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

QString TfrmMain::serverText() const
{
    return m_localData ? u"LOCAL"_s : files::fileServerOf(m_dataFolder);
}

void TfrmMain::ShowAbout()
{
    AboutFacts facts;
    facts.title = core::helpers::applicationTitle();
    facts.version = versionText();
    facts.tempFolder = m_folders.tempFolder;
    // Server and revision are only given while connected; -1 stands for no revision.
    facts.server = isConnected() ? serverText() : QString();
    facts.dataFolder = m_dataFolder;
    facts.programFolder = m_folders.programFolder;
    facts.revision = isConnected() ? m_revision : -1;
    facts.shortTimeFormat = m_options.formats().longTimeFormat();
    // A modal dialog on the stack; it is destroyed once exec returns.
    TfrmAbout about(facts, this);
    about.exec();
}

QString TfrmMain::webLink(const QString &key) const
{
    // The maker's pages; a site of its own is set in the workstation's settings.
    static const QHash<QString, QString> defaults{
        {u"HomePage"_s, u"https://tarnwick.example/"_s},
        {u"RevisionHistory"_s, u"https://tarnwick.example/revisions"_s},
        {u"CustomerSupport"_s, u"https://tarnwick.example/support"_s},
    };
    // An unknown key has an empty default, so the address is empty unless the settings name one.
    return m_iniMain->readString(u"WebLinks"_s, key, defaults.value(key));
}

void TfrmMain::ShowHelpContents()
{
    // The QPointer becomes null if the window is destroyed, and the next call builds a new one.
    if (!m_helpWindow)
        m_helpWindow = new core::helpers::HelpWindow(m_folders.programFolder + u"Help/"_s, this);
    m_helpWindow->showPage();
}

QWidget *TfrmMain::helpWindow() const
{
    return m_helpWindow;
}

void TfrmMain::ChangeUserPassword()
{
    core::loginwindow::ChangePassword(*m_session, m_dataFolder, this);
}

void TfrmMain::ShowOptions()
{
    if (!m_optionsWindow) {
        // Each permission check is made with Tell::User.
        auto permission = [this](int code) { return m_session->HasPermission(code, core::Tell::User); };
        m_optionsWindow = new core::optionswindow::TfrmOptions(m_dm, m_options, permission, this);
        m_optionsWindow->setObjectName(u"frmOptions"_s);
    }
    m_optionsWindow->openOnPage(core::optionswindow::OptionsPage::Program);
}

QWidget *TfrmMain::optionsWindow() const
{
    return m_optionsWindow;
}

int TfrmMain::idleLogoutTicks() const
{
    // E.g. 30 minutes gives 360 ticks; 0 or 5 minutes are raised to 15, giving 180.
    return qMax(m_options.current().apIdleMins, 15) * 12;
}

void TfrmMain::TimerTick()
{
    // Stopped while the tick runs, since an idle logout can open dialogs and block for long; no
    // ticks pile up meanwhile.
    m_timer->stop();
    // Whatever the tick raises is shown; the timer goes on.
    core::helpers::reportErrors([this] {
        m_dm.inactivity().Tick();
        // The count is held at zero during log-on and never climbs past the limit.
        if (m_inLogOn)
            m_idleTicks = 0;
        else if (m_idleTicks < idleLogoutTicks())
            ++m_idleTicks;
        if (m_idleTicks >= idleLogoutTicks()) {
            m_idleTicks = 0;
            // In batch mode the count still resets, but nothing is closed.
            if (!m_dm.runningAs(core::Intent::Batch))
                idleLimitReached();
        }
    });
    // Before the first show, e.g. when tests call this, the timer stays stopped.
    if (m_shownOnce)
        m_timer->start();
}

void TfrmMain::idleLimitReached()
{
    core::helpers::prompter().beep();
    // One level per idle period: an open dialog goes first, the windows under it next time.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
        return;
    }
    bool closedAny = false;
    if (m_optionsWindow && m_optionsWindow->isVisible()) {
        m_optionsWindow->close();
        closedAny = true;
    }
    for (const QPointer<QWidget> &w : std::as_const(m_recordsWindows)) {
        if (w && w->isVisible()) {
            w->close();
            closedAny = true;
        }
    }
    // Log on again only when no window was left to close.
    if (!closedAny)
        LoginNewUser();
}

void TfrmMain::registerRecordsWindow(QWidget *window)
{
    // Kept as QPointer, so a destroyed window reads as null and is skipped.
    m_recordsWindows.append(window);
}

void TfrmMain::CloseAllRecordsWindows()
{
    for (const QPointer<QWidget> &w : std::as_const(m_recordsWindows))
        if (w && w->isVisible())
            w->close();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // In this mode the window always refuses to close.
    if (m_dm.runningAs(core::Intent::PostOnBehalf)) {
        event->ignore();
        return;
    }
    if (!closeWithoutAsking && !core::helpers::askOk(u"Shutting down "_s + core::helpers::applicationTitle())) {
        event->ignore();
        return;
    }
    // Settings are saved before anything is closed, while the geometry is still current.
    saveSettings();
    // Errors while closing are shown, and the window still closes.
    core::helpers::reportErrors([this] {
        CloseAllRecordsWindows();
        if (m_helpWindow)
            m_helpWindow->close();
        closeDatabase();
    });
    m_timer->stop();
    event->accept();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, so this sees the events of every object in the program.
    switch (event->type()) {
    case QEvent::KeyPress:
    // Resets the idle count and still passes the event on.
    case QEvent::MouseMove: m_idleTicks = 0; break;
    case QEvent::ToolTip:
        // Returning true swallows the tooltip event for every widget.
        if (!m_ui->cmHints->isChecked())
            return true;  // hints are switched off program-wide
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace twq::core::mainwindow
