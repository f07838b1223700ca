#pragma once

#include "calc/CalendarPeriods.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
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
namespace twq::dbmanage {
class Dataset;
class Table;
}  // namespace twq::dbmanage
namespace twq::pilots {
class PilotRules;
}

namespace twq::pilots::window {

namespace Ui {
class TfrmPilot;
}
class PilotGridModel;

// What the main window asks the pilot window to do once it is active: a clock-in or clock-out
// for the pilot the user then finds.
enum class ClockAction { None, ClockIn, ClockOut };

// The operations of the duty pages (shifts, days off, schedules, clocking, copying checks) come
// from their own rules and dialogs; the program hands them in. A command whose operation is not
// given stays present and disabled. Each acts on the pilot shown.
struct PilotPageOperations
{
    std::function<void(QWidget *)> newShift, editShift, deleteShift, clockIn, clockOut, batchShifts;
    std::function<void(QWidget *)> newDayOff, editDayOff, deleteDayOff, newScheduleMonth, dayOffTypes;
    std::function<void(QWidget *)> copyCheckrides, copyRatings;
    std::function<void(QWidget *)> programOptions;
};

// The window's menu commands by typed id (the program and tests drive them through these).
enum class PilotCommand {
    NewPilot,
    FindPilot,
    ArchivePilot,
    ExportPilot,
    DeletePilot,
    RestorePilot,
    NewCheckride,
    DeleteCheckride,
    CopyCheckrides,
    NewRating,
    DeleteRating,
    CopyRatings,
    NewLogbookEntry,
    EditLogbookEntry,
    DeleteLogbookEntry,
    ExportLogbook,
    NewShift,
    EditShift,
    DeleteShift,
    ClockIn,
    ClockOut,
    BatchShifts,
    NewDayOff,
    EditDayOff,
    DeleteDayOff,
    NewScheduleMonth,
    Options,
    DayOffTypes,
};

// The pilot records window: one pilot at a time with its check rides, ratings, logbook, time
// sheet and schedule. It binds to the module's pilot tables and calls the pilot rules; what a
// user may do follows the user's pilot permissions (own pilot, others, none).
class TfrmPilot : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmPilot)

public:
    enum Page { pgCheckrides, pgRatings, pgLogbook, pgTimeSheet, pgSchedule };

    TfrmPilot(core::TdmOps &dm, core::options::OptionsRecord &options, PilotRules &rules,
              const core::login::UserSession &session, QWidget *parent = nullptr);
    ~TfrmPilot() override;

    void SetPageOperations(PilotPageOperations operations);

    // The main window's clock commands: done when the window next becomes active.
    void SetPendingClockAction(ClockAction action) { m_pendingClock = action; }
    ClockAction pendingClockAction() const { return m_pendingClock; }

    // --- commands (public so the program and tests drive them as the menus do) ------------------
    void InsertPilot();
    // The pilot chooser; true when a pilot was chosen and is now shown.
    bool FindPilot();
    void ArchivePilot();
    void DeletePilot();
    void RestorePilot();
    void EditPilot();
    void PostPilot();
    void CancelPilot();
    void PriorPilot();
    void NextPilot();
    void NewLogbookEntry();
    void OpenLogbookEntry();
    void DeleteLogbookEntry();
    void ExportLogbook();
    // Writes pending edits of every page (a refused post is cancelled quietly).
    void PostPendingEdits();

    // Whether the user may browse other pilots (Find, prior, next).
    bool findAvailable() const;
    // Whether the user may change the pilot shown.
    bool mayModifyShown() const;
    Page currentPage() const;
    void setCurrentPage(Page page);

    // The action of a menu command; for tests, the buttons by object name and the grids.
    QAction *action(PilotCommand command) const;
    QAbstractButton *button(const QString &name) const;
    QTableView *grid(Page page) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setupGrids();
    void setupCommands();
    void bindFields();
    void EnableControls();
    void UpdateCaption();
    void followLogbookTab(int index);
    void runPendingClockAction();
    void loadSettings();
    void saveSettings();
    QString shownPilotId() const;
    QString shownPilotNo() const;
    bool hasPilot() const;
    // Detail pages: edit, post, cancel, new, delete of the grid's table.
    void detailEdit(dbmanage::Table *table);
    void detailPost(dbmanage::Table *table, QTableView *view);
    void detailCancel(dbmanage::Table *table);
    void detailDelete(dbmanage::Table *table, const QString &what);
    void detailNew(const std::function<bool()> &insert);
    void showWho(dbmanage::Dataset *dataset);
    void runOperation(const std::function<void(QWidget *)> &operation);

    std::unique_ptr<Ui::TfrmPilot> m_ui;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    PilotRules &m_rules;
    const core::login::UserSession &m_session;
    dbmanage::Table *m_pilots;
    dbmanage::Table *m_checkRides;
    dbmanage::Table *m_ratings;
    dbmanage::Table *m_logbook;
    dbmanage::Table *m_shifts;
    dbmanage::Table *m_daysOff;
    PilotGridModel *m_checkRideModel = nullptr;
    PilotGridModel *m_ratingModel = nullptr;
    PilotGridModel *m_logbookModel = nullptr;
    PilotGridModel *m_shiftModel = nullptr;
    PilotGridModel *m_dayOffModel = nullptr;
    PilotPageOperations m_operations;
    QList<QMetaObject::Connection> m_follow;
    ClockAction m_pendingClock = ClockAction::None;
    bool m_runningClock = false;
    QString m_savedPilotNo;
    QString m_exportPath;
};

}  // namespace twq::pilots::window
