#pragma once

#include "dbmanage/engine/Handlers.h"
#include "flights/NewFlights.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QStringListModel;
class QTableView;

namespace twq::core {
class TdmOps;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::core::login {
class UserSession;
}
namespace twq::core::dataui {
class FieldLink;
}
namespace twq::dbmanage {
class Dataset;
class Table;
}  // namespace twq::dbmanage
namespace twq::aircraft {
class SquawkRules;
}
namespace twq::flights {
class FlightLogRules;
}

namespace twq::flights::window {

namespace Ui {
class TfrmFlightLog;
}
class FlightGridModel;

// What the flight log window runs but does not own: launching, closing and re-opening flights,
// posting a flight squawk to the aircraft, choosing an archived flight, the program options.
// The program hands them in; a command whose operation is not given stays present and disabled.
struct FlightLogOperations
{
    // The launch wizard: the legs of the flight to create, empty when cancelled.
    std::function<QList<NewLeg>(QWidget *)> launchWizard;
    // Closes the current open flight, or re-opens the current closed one.
    std::function<void(QWidget *)> closeOrOpenFlight;
    std::function<void(QWidget *)> batchClose;      // close many open flights
    std::function<void(QWidget *)> openAllClosed;   // Ctrl+F4
    std::function<bool(QWidget *)> postSquawk;      // the current flight squawk to the aircraft
    std::function<void(QWidget *)> programOptions;  // on the flight log page
    // The archived-flight chooser: the chosen flight's Log_No, nullopt when cancelled.
    std::function<std::optional<QString>(QWidget *)> chooseArchivedFlight;
    // The program folder's settings file (the weight-and-balance eraser keeps its day count there).
    QString programIni;
};

// The window's menu commands by typed id (the program and tests drive them through these).
enum class FlightLogCommand {
    NewFlight,
    FindFlight,
    PrintFlight,
    CloseFlight,
    BatchClose,
    ClearWeightAndBalance,
    ArchiveFlights,
    RestoreFlight,
    DeleteFlight,
    CloseWindow,
    NewLeg,
    EditLeg,
    DeleteLeg,
    NewSquawk,
    EditSquawk,
    DeleteSquawk,
    DutyReport,
    Options,
    LogForm,
    StandardRoutes,
    DelayCodes,
    Customers,
    FuelPaymentTypes,
};

// The flight log window: one flight at a time with its legs, squawks, manifest and per diem. It
// binds to the module's flight tables and calls the flight rules; the user's permissions decide
// the commands. The current flight's Closed flag switches every control between its open and
// closed form: a closed flight keeps only the second leg page editable.
class TfrmFlightLog : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmFlightLog)

public:
    enum Page { tsLegs, tsSquawks, tsManifest, tsPerDiem };
    enum LegPage { lpTimesAndCrew, lpWeightsAndFuel };

    TfrmFlightLog(core::TdmOps &dm, core::options::OptionsRecord &options, FlightLogRules &rules,
                  aircraft::SquawkRules &squawkRules, const core::login::UserSession &session,
                  QWidget *parent = nullptr);
    ~TfrmFlightLog() override;

    void SetOperations(FlightLogOperations operations);

    // --- commands (public so the program and tests drive them as the menus do) -----------------
    void InsertNewFlight();
    // "New Flight": the launch wizard, then the flight with its legs, the first leg in edit.
    // The created flight's Log_No, empty when nothing was created.
    QString NewFltLog();
    // "New Flight" as its button does it: nothing while the button is off (no launch wizard,
    // or the flight in edit). The program's "Launch a New Flight..." comes here.
    void LaunchNewFlight();
    bool FindFlight();
    void EditFlight();
    void PostFlight();
    void CancelFlight();
    void RefreshFlight();
    void MoveFlight(int where);  // -2 first, -1 prior, +1 next, +2 last
    void DeleteFlight();
    void ArchiveFlight();
    void RestoreFlight();
    void ClearOldWeightAndBalance();
    void InsertNewLeg();
    void EditLeg();
    void PostLeg();
    void CancelLeg();
    void DeleteLeg();
    void CopyCrew();
    void InsertPassenger();
    void EditPassenger();
    void PostPassenger();
    void CancelPassenger();
    void DeletePassenger();
    void NewSquawk();
    void EditSquawk();
    void DeleteSquawk();
    void PostSelectedSquawk();
    // The squawk dialog, view only, on the current row of the aircraft's squawk history.
    void ShowHistorySquawk();
    void SaveCustomer();
    void StandardRoutes();
    // Posts pending edits of passengers, legs, flight squawks and the flight, in that order.
    void PostChanges();

    // Caption, enabling and colours after a change of flight, state or page.
    void EnableFormControls();
    void SetFieldColors();

    Page currentPage() const;
    void setCurrentPage(Page page);
    LegPage currentLegPage() const;
    void setCurrentLegPage(LegPage page);

    // The action of a menu command; for tests, the buttons, grids and bound controls by object name.
    QAction *action(FlightLogCommand command) const;
    QAbstractButton *button(const QString &name) const;
    QTableView *grid(const QString &name) const;
    core::dataui::FieldLink *fieldLink(const QString &objectName) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void bindFields();
    void setupGrids();
    void setupCommands();
    void followLegPage(int index);
    void loadSettings();
    void saveSettings();
    bool hasFlight() const;
    bool mayLaunch() const;  // a launch wizard is given and the flight is not in edit
    bool flightClosed() const;
    bool browsing() const;  // the flight list is browsing and holds a flight
    bool allowed(int permission) const;
    // The close check with its message; false when the flight is closed.
    bool closeCheckPassed() const;
    void showWho(dbmanage::Dataset *dataset);
    void runOperation(const std::function<void(QWidget *)> &operation);
    void connectFollow();
    void disconnectFollow();
    QList<core::dataui::FieldLink *> linksUnder(QWidget *root) const;

    std::unique_ptr<Ui::TfrmFlightLog> m_ui;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    FlightLogRules &m_rules;
    aircraft::SquawkRules &m_squawkRules;
    const core::login::UserSession &m_session;
    dbmanage::Table *m_flights;
    dbmanage::Table *m_legs;
    dbmanage::Table *m_passengers;
    dbmanage::Table *m_squawks;
    FlightGridModel *m_legModel = nullptr;
    FlightGridModel *m_squawkModel = nullptr;
    FlightGridModel *m_passengerModel = nullptr;
    FlightGridModel *m_historyModel = nullptr;
    FlightLogOperations m_operations;
    QList<core::dataui::FieldLink *> m_flightLinks;
    QList<core::dataui::FieldLink *> m_legPage1Links;
    QList<core::dataui::FieldLink *> m_legPage2Links;
    QList<core::dataui::FieldLink *> m_manifestLinks;
    QList<QMetaObject::Connection> m_follow;
    QString m_savedLogNo;
    // The squawk history: the aircraft squawks of the current flight's aircraft, read-only, open
    // while the window shows.
    std::unique_ptr<dbmanage::Table> m_history;
    // The delay codes and fuel payment types the legs choose from, open while the window shows.
    std::unique_ptr<dbmanage::Table> m_delayCodes;
    std::unique_ptr<dbmanage::Table> m_payTypes;
    dbmanage::Subscriptions m_handlers;
    void openHistory();
    void openLookups();
    // Typing help for the fields that name a record of another list (airports, customers).
    void fillCompleters();
    QStringListModel *m_airportIds = nullptr;
    QStringListModel *m_customerNos = nullptr;
    void closeLookups();
};

}  // namespace twq::flights::window
