#pragma once

#include "core/datamodule/TdmOps.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace twq::core::options {
class OptionsRecord;
}
namespace twq::core::login {
class UserSession;
}
namespace twq::pilots {
class PilotRules;
}
namespace twq::aircraft {
class AircraftRules;
class SquawkRules;
}  // namespace twq::aircraft

namespace twq::flights {
class FlightLogRules;
class FuelPerDiemRules;
}  // namespace twq::flights

namespace twq::flights::closing {

class FlightPosting;

// What the closing commands need from the windows. The program wires these to its message
// boxes, working window and main window; tests script the answers. An empty callback is skipped
// (a question left empty is answered No / Cancel).
struct ClosingUi
{
    enum class Box { Confirmation, Warning, Error };
    // A Yes/No box; true for Yes.
    std::function<bool(Box kind, const QString &text)> askYesNo;
    // A warning with OK/Cancel; true for OK.
    std::function<bool(const QString &text)> askOkCancel;
    // The shared working window: shown with a caption and status, with Cancel when asked.
    std::function<void(const QString &caption, const QString &status, bool withCancel)> showWorking;
    std::function<void(const QString &caption)> workingCaption;
    std::function<void(const QString &status)> workingStatus;
    std::function<void()> closeWorking;
    // True once the working window's Cancel was pressed (pending events run first).
    std::function<bool()> cancelled;
    // The main window is disabled while a command or batch runs.
    std::function<void(bool enabled)> mainWindowEnabled;
    // The flight log window's "post pending changes"; false when a record would not post. Empty:
    // the flight tables' own records in edit are posted here.
    std::function<bool()> postPendingChanges;
    // The flight log window repaints its colours after a command.
    std::function<void()> refreshColours;
    // The archived-record chooser: caption, prompt, a statement giving Rec_No and Description,
    // the message shown when it gives no rows; the chosen Rec_No, nothing when cancelled.
    struct Choice
    {
        QString caption;
        QString prompt;
        QString sql;
        QString emptyMessage;
    };
    std::function<std::optional<QString>(const Choice &)> chooseRecord;
};

// Whether post flight checks the duty and block limits, and whether it talks to the user.
enum class Limits { Ignore, Check };
enum class Interaction { Batch, Interactive };

// How post flight ended: closed; stopped by a check of the entries (nothing written, its
// message shown when interactive); failed while posting (everything rolled back).
enum class PostResult { Closed, CheckFailed, Failed };

// Closing and re-opening flights: the close and open commands of the flight log window with
// their questions, the sequence checks, batch close and open; post flight itself (checks, then
// every posting in one transaction: duty shifts, logbook entries of the occupied crew seats,
// per-diem rows, the aircraft log entry with the flight's start and end totals, aircraft
// squawks, the VOR check, Closed) is FlightPosting's, which these commands run.
//
// It works on the module's current flight (tblFltLog with its legs and flight squawks) and
// writes through the module's tables, so each table's own rules (keys, defaults, insert
// guards, the shift-time rule) run on what closing writes; the per-diem lines come from the
// per-diem rules (AddLegToPilotLine) and the aircraft squawks from the squawk rules
// (PostFlightSquawk). A flight is posted under core::Intent::PostOnBehalf: the leg, logbook
// and aircraft-log rules that would recompute or rebuild stand still, and the aircraft's update
// chain runs once afterwards.
//
// Everything it is given must outlive it. No method throws: failures are messages.
class FlightClosing : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FlightClosing)

public:
    FlightClosing(core::TdmOps &dm, core::options::OptionsRecord &options, FlightLogRules &flights,
                  FuelPerDiemRules &perDiem, pilots::PilotRules &pilots, aircraft::AircraftRules &aircraft,
                  aircraft::SquawkRules &squawks, core::login::UserSession &session, QObject *parent = nullptr);
    ~FlightClosing() override;

    void setUi(ClosingUi ui) { m_ui = std::move(ui); }

    // --- commands ---------------------------------------------------------------------------
    // The "Close Flight" / "Open Flight" command on the current flight: closes an open flight,
    // re-opens a closed one. True when the flight changed state.
    bool CloseFlight();
    bool CloseCommand();
    bool OpenCommand();
    // "Batch Close flights...": the chooser of aircraft with open flights (nothing happens while
    // the program gives no chooser), then batch close.
    void CloseAllFlights();
    // Opens every closed flight after the warning (Ctrl+F4 in the flight log window).
    void OpenAllFlights();
    // "Post Selected Squawk": copies the current flight squawk to the aircraft's squawks in
    // one transaction. A posted squawk is not posted again.
    bool PostSelectedSquawk();

    // --- operations -------------------------------------------------------------------------
    // Posts the current flight. Messages only when interactive; a batch never asks.
    PostResult PostFlight(Limits limits, Interaction interaction);
    // True when closing (opening) this flight must be refused because an earlier open (a later
    // closed) flight of the aircraft exists. Never with "EnforceCloseSequencing" off.
    bool CloseSequenceRefused(const QString &acftNo, const QString &logNo);
    bool OpenSequenceRefused(const QString &acftNo, const QString &logNo);
    // Closes the open flights of one aircraft (all aircraft when empty), oldest first, up to and
    // including `lastLogNo` (all when empty); opens closed ones newest first. The aircraft
    // touched are brought up to date at the end, also when the batch stops.
    void BatchClose(const QString &acftNo = {}, const QString &lastLogNo = {});
    void BatchOpen(const QString &acftNo = {}, const QString &lastLogNo = {});

    // Captions and messages the user sees.
    static const QString closedMessage;      // "Flight successfully closed!"
    static const QString notClosedMessage;   // "Unable to close flight."
    static const QString openedMessage;      // "Flight successfully opened!"
    static const QString notOpenedMessage;   // "Unable to open flight. Try again later."
    static const QString seekErrorMessage;   // "[3001] Aircraft Work Table seek error…"
    static const QString staleTimesMessage;  // a leg whose figures no longer match its times

signals:
    // After a command or batch changed flights (the flight log window refreshes its list).
    void flightsChanged();

private:
    bool postPending();
    bool permitted(int code);
    bool askYesNo(ClosingUi::Box kind, const QString &text) const;
    void working(const QString &caption, const QString &status, bool withCancel) const;
    void status(const QString &text) const;
    void closeWorking() const;
    bool cancelled() const;
    void mainWindow(bool enabled) const;
    void refreshColours() const;
    void endCommand();

    QStringList sequence(const QString &acftNo, bool closed, bool newestFirst, bool withAcft);
    void updateChain(const QString &acftNo, bool times);
    // The end of a batch: the update chain once per aircraft touched (with the times after
    // re-opening), the pilots' currency after re-opening, then the working window goes.
    void finishBatch(QStringList touched, bool reopened);
    bool currentFlight(QString &logNo, QString &acftNo, QString &flightNo, bool &closed) const;

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    FlightLogRules &m_flights;
    FuelPerDiemRules &m_perDiem;
    pilots::PilotRules &m_pilots;
    aircraft::AircraftRules &m_aircraft;
    aircraft::SquawkRules &m_squawks;
    core::login::UserSession &m_session;
    ClosingUi m_ui;
    std::unique_ptr<FlightPosting> m_posting;
};

}  // namespace twq::flights::closing
