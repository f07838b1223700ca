#pragma once

#include "core/startup/StartupFolders.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace Ui {
class TfrmMain;
}

namespace twq::core {
class TdmOps;
enum class Tell;
}  // namespace twq::core
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::core::login {
class UserSession;
}
namespace twq::core::optionswindow {
class TfrmOptions;
}
namespace twq::ini {
class IniFile;
}
namespace twq::core::helpers {
class HelpWindow;
}

namespace twq::core::mainwindow {

// The three auto-adjust toggles of the flight legs. The main window knows no flight rules: the
// program hands these on to them.
struct AutoAdjustToggles
{
    bool legDates = true;
    bool legAirports = true;
    bool legMeters = true;
};

// The main window's commands. The program wires them by these ids, never by an action's name;
// a command is its menu item and, where it has one, its tool button (the menu item first).
enum class MainCommand {
    Login,
    ChangePassword,
    DatabaseManager,
    Update,
    Exit,
    FlightLog,
    Aircraft,
    Pilots,
    Mechanics,
    Vendors,
    Inventory,
    Parts,
    PilotStatus,
    AircraftStatus,
    ImportLibrary,
    Airports,
    Launch,
    ClockIn,
    ClockOut,
    TimeZoneRefresh,
    Options,
    AllowStickyEdit,
    CheckRequiredFields,
    VerifyDeletes,
    AllowFuelPriceEditing,
    AutoAdjustLegDates,
    AutoAdjustLegAirports,
    AutoAdjustLegMeters,
    ShowHints,
    ShowClockInOut,
    AbbreviatedCurrency,
    HelpContents,
    About,
    HomePage,
    RevisionHistory,
    CustomerSupport,
};

// The main window: a narrow bar with the main menu, the tool buttons and a three-panel status
// bar. It owns the program-wide toggles, takes the program through log-on and shutdown, and runs
// the 5-second timer (idle posting of records left in edit, idle logout).
class TfrmMain : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmMain)

public:
    // `aliasFile`: the "ads.ini" that names the data folder. `session` is the program's logged-in
    // user (made before the rules that act for it); it outlives the window.
    TfrmMain(core::TdmOps &dm, core::options::OptionsRecord &options, core::login::UserSession &session,
             const core::startup::CoreFolders &folders, const QString &aliasFile, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The log-in step of the log-on sequence: false ends the sequence not connected. By default
    // the login against the data folder's users file (support login from the system-wide
    // settings, SupportLogin::fromSystemSettings); tests put their own in.
    std::function<bool()> login;
    // Where the auto-adjust toggles go, now and whenever one changes.
    void SetAutoAdjustSink(std::function<void(const AutoAdjustToggles &)> sink);
    // The logged-in user and what the user may do.
    core::login::UserSession &session() { return *m_session; }
    // "Change User Password...".
    void ChangeUserPassword();

    // Finds the data folder (when asked), logs in, connects, opens the operational tables and
    // refreshes menus and status bar. False when the presence marker could not be written
    // ([1000]): the sequence, and what the first showing does after it, ends there.
    bool LogOnSequence(bool searchDataFolder);
    // "Login New User...": closes the records windows and the tables, then logs on again.
    void LoginNewUser();

    bool isConnected() const;
    bool dataFolderFound() const { return m_dataFolderFound; }
    QString dataFolder() const { return m_dataFolder; }
    bool localData() const { return m_localData; }
    int databaseRevision() const { return m_revision; }
    QString statusText(int panel) const;  // panels 0 to 2

    // One tick of the 5-second timer (public so tests drive it without waiting).
    void TimerTick();
    int inactivityTicks() const { return m_idleTicks; }
    // The idle logout limit in ticks: "APIdleMins", at least 15 minutes, 12 ticks a minute.
    int idleLogoutTicks() const;

    // Records windows register here so logout, the database manager and shutdown close them.
    void registerRecordsWindow(QWidget *window);
    void CloseAllRecordsWindows();

    // Set after an update was installed: the program closes without the shutdown question.
    bool closeWithoutAsking = false;

    // The actions of a command (its menu item first); every command has at least one.
    QList<QAction *> actions(MainCommand command) const;
    QAction *action(MainCommand command) const { return actions(command).constFirst(); }
    // Runs `run` when any action of the command triggers, for as long as `context` lives; what
    // it raises is shown and goes no further (a menu command is a user action).
    void onCommand(MainCommand command, QObject *context, std::function<void()> run);
    void setCommandEnabled(MainCommand command, bool enabled);

    // "&About Tarnwick": the about window, modal.
    void ShowAbout();
    // "Contents": the help pages ("Help/" of the program folder) in the program's own help
    // window (created on first use, kept), so help needs no web browser.
    void ShowHelpContents();
    QWidget *helpWindow() const;
    // The address behind a "Web Links" item ("HomePage", "RevisionHistory", "CustomerSupport"),
    // section "WebLinks" of the workstation's settings, with the maker's pages as default.
    QString webLink(const QString &key) const;
    // "&Program Options...": the options window on its main page (created on first use, kept).
    void ShowOptions();
    QWidget *optionsWindow() const;

signals:
    // After each log-on sequence (connected or not).
    void loggedOn(bool connected);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const AutoAdjustToggles &)> m_autoAdjustSink;
    void bindToggles();
    void applyToggles();
    void loadSettings();
    void saveSettings();
    void EnableControls();
    void RefreshStatusBar();
    void closeDatabase();
    void idleLimitReached();
    QString serverText() const;  // "LOCAL" or the file server's name

    std::unique_ptr<Ui::TfrmMain> m_ui;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    core::startup::CoreFolders m_folders;
    QString m_aliasFile;
    std::unique_ptr<ini::IniFile> m_iniMain;
    core::login::UserSession *m_session;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    QTimer *m_timer = nullptr;
    int m_idleTicks = 0;
    bool m_shownOnce = false;
    bool m_inLogOn = false;
    bool m_virginRun = true;
    bool m_dataFolderFound = false;
    bool m_localData = false;
    QString m_dataFolder;
    int m_revision = -1;
    QList<QPointer<QWidget>> m_recordsWindows;
    QPointer<core::optionswindow::TfrmOptions> m_optionsWindow;
    QPointer<core::helpers::HelpWindow> m_helpWindow;
};

}  // namespace twq::core::mainwindow
