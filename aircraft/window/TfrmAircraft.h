#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace twq::core {
class TdmOps;
}
namespace twq::core::login {
class UserSession;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::aircraft {
class AircraftOps;
}

namespace twq::aircraft::window {

namespace Ui {
class TfrmAircraft;
}

class AcftLogModel;

// The window's menu commands by typed id (the program and tests drive them through these).
enum class AircraftCommand {
    NewAircraft,
    FindAircraft,
    ArchiveAircraft,
    ExportAircraft,
    DeleteAircraft,
    RestoreAircraft,
    NewLogEntry,
    EditLogEntry,
    VoidLogEntry,
    RecalculateTotals,
    TotalsToDate,
    DeleteLogEntry,
    Options,
    AircraftTypes,
    AircraftCategories,
    AircraftClasses,
    AtaCodes,
    ActionCodes,
    FaultCodes,
};

// "Aircraft Record": one aircraft at a time with its totals, its record, its major systems and
// its airframe/engine log, and the commands on a whole aircraft and on its log.
//
// The later tabs (maintenance items, parts, squawks, DMIs, carry-overs, work cards, condition
// reports) are panels of their own subsystems, added with addPanel together with their menu.
// Commands whose operations live elsewhere (archive, restore, export, the system change, the
// list editors) take a callback; without one they stay disabled.
//
// Every command asks the user's permission first; commands the user may not use are disabled,
// and every aircraft-level command is disabled while the aircraft is being edited or there is
// none. Position, size, tab and aircraft are kept in section "frmAircraft" of the
// workstation's settings.
class TfrmAircraft : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmAircraft)

public:
    TfrmAircraft(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftOps &ops,
                 core::login::UserSession &session, QWidget *parent = nullptr);
    ~TfrmAircraft() override;

    // Adds a tab with its panel (the window takes it) and, when given, the tab's menu, which is
    // enabled only while the tab is shown and the aircraft is browsing.
    void addPanel(const QString &caption, QWidget *panel, QMenu *menu = nullptr);
    QWidget *panel(const QString &caption) const;

    // A panel's tab caption when it changes ("Maintenance: Pending").
    void setPanelCaption(QWidget *panel, const QString &caption);
    // Asked first when the window is told to close: answers true when it closed a dialog of its
    // panel, and the window stays open for the next request (the idle logout).
    void addDialogCloser(std::function<bool()> closer);

    // Commands that other subsystems provide; unset ones leave their menu entries disabled.
    std::function<void()> exportAircraft;
    std::function<void()> showOptions;  // the program options on their aircraft page
    // Re-reads what enables the commands (after a callback was set, after a log-in).
    void EnableControls();

    // The action of a menu command; for tests, the controls by object name.
    QAction *action(AircraftCommand command) const;
    QWidget *control(const QString &name) const;

    // The commands, as the menus, buttons and keys run them.
    void NewAircraft();
    void FindAircraft();
    void DeleteAircraft();
    void EditOrPost();
    void CancelEdit();
    void RefreshLists();
    void ShowWho();
    void NewLogEntry();
    void EditLogEntry();
    void VoidRestoreLogEntry();
    void RecalculateTotals();
    void TotalsToDate();
    void DeleteLogEntry();
    void AddHistoryComment(const QString &comment);
    void ArchiveAircraft();
    void RestoreAircraft();
    // "Aircraft Types..." and the other list editors of the Configuration menu (a TItemType).
    void EditLookupList(int kind);

    // Posts what is being edited here: the log entry, then the aircraft; a post that fails is
    // cancelled (as when the window hides or the tab changes).
    void PostPendingEdits();

signals:
    // Whether the aircraft-level commands are usable now (an aircraft, not being edited): the
    // panels' commands follow.
    void aircraftCommandsEnabled(bool enabled);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindFields();
    void followAircraft();
    void colourVorDue();
    void showEngines();
    void loadSettings();
    void saveSettings();
    template <typename Dialog>
    int runDialog(Dialog &dialog);
    bool may(int permission) const;

    std::unique_ptr<Ui::TfrmAircraft> m_ui;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    AircraftOps &m_ops;
    core::login::UserSession &m_session;
    AcftLogModel *m_logModel = nullptr;
    QList<std::pair<QWidget *, QPointer<QMenu>>> m_panels;
    QList<std::function<bool()>> m_dialogClosers;
    QPointer<QWidget> m_openDialog;  // the one dialog open now, closed first on an idle logout
    bool m_aircraftWasEditing = false;
};

}  // namespace twq::aircraft::window
