/*
 * Runs the close and open commands on the current flight of the flight log table, and batch
 * versions over an aircraft's flights. All user interaction goes through the callbacks in m_ui; a
 * missing callback is skipped and a missing question counts as no. Posting one flight is left to
 * FlightPosting; this class adds the pending-edit post, permission checks, the confirmations, the
 * sequence check against the aircraft's other flights, the aircraft time, maintenance and MEL
 * updates afterwards and the flightsChanged signal. Each command runs inside guarded with an error
 * handler that reports through the data module, and scope guards restore the main window however a
 * command ends.
 */
#include "flights/closing/FlightClosing.h"

#include "aircraft/AircraftRules.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/RequireTable.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "flights/closing/FlightPosting.h"
#include "flights/FlightLogs.h"
#include "pilots/PilotRules.h"

#include <QScopeGuard>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::flights::closing {

// Shown through the data module's info callback at the end of CloseCommand and OpenCommand.
const QString FlightClosing::closedMessage = u"Flight successfully closed!"_s;
const QString FlightClosing::notClosedMessage = u"Unable to close flight."_s;
const QString FlightClosing::openedMessage = u"Flight successfully opened!"_s;
const QString FlightClosing::notOpenedMessage = u"Unable to open flight. Try again later."_s;
const QString FlightClosing::seekErrorMessage
    = u"[3001] Aircraft Work Table seek error.See your designated System Administrator."_s;
const QString FlightClosing::staleTimesMessage
    = u"Leg %1: its block and zulu times do not match its out and in times. Enter the leg's out and in times again before closing."_s;

// The posting helper is built from the same data module, options, flight, per-diem, pilot and
// squawk rules and the same interaction callbacks.
FlightClosing::FlightClosing(core::TdmOps &dm, core::options::OptionsRecord &options, FlightLogRules &flights,
                             FuelPerDiemRules &perDiem, pilots::PilotRules &pilots, aircraft::AircraftRules &aircraft,
                             aircraft::SquawkRules &squawks, core::login::UserSession &session, QObject *parent)
    : QObject(parent),
      m_dm(dm),
      m_options(options),
      m_flights(flights),
      m_perDiem(perDiem),
      m_pilots(pilots),
      m_aircraft(aircraft),
      m_squawks(squawks),
      m_session(session),
      m_posting(std::make_unique<FlightPosting>(dm, options, flights, perDiem, pilots, squawks, m_ui))
{}

FlightClosing::~FlightClosing() = default;

// --- the user interface -------------------------------------------------------------------------

bool FlightClosing::askYesNo(ClosingUi::Box kind, const QString &text) const
{
    // Without a question callback the answer is no, so without a user interface no command gets
    // past its confirmations.
    return m_ui.askYesNo && m_ui.askYesNo(kind, text);
}

void FlightClosing::working(const QString &caption, const QString &statusText, bool withCancel) const
{
    if (m_ui.showWorking)
        m_ui.showWorking(caption, statusText, withCancel);
}

void FlightClosing::status(const QString &text) const
{
    if (m_ui.workingStatus)
        m_ui.workingStatus(text);
}

void FlightClosing::closeWorking() const
{
    if (m_ui.closeWorking)
        m_ui.closeWorking();
}

bool FlightClosing::cancelled() const
{
    // Without a callback nothing is ever cancelled, so batches run to their end.
    return m_ui.cancelled && m_ui.cancelled();
}

void FlightClosing::mainWindow(bool enabled) const
{
    if (m_ui.mainWindowEnabled)
        m_ui.mainWindowEnabled(enabled);
}

void FlightClosing::refreshColours() const
{
    if (m_ui.refreshColours)
        m_ui.refreshColours();
}

bool FlightClosing::permitted(int code)
{
    // On refusal the session tells the user, and the command stops.
    return m_session.HasPermission(code, core::Tell::User);
}

bool FlightClosing::postPending()
{
    // A callback from the interface replaces the built-in posting of pending changes.
    if (m_ui.postPendingChanges)
        return m_ui.postPendingChanges();
    // A record left in edit would be posted in the middle of the closing, or lost.
    try {
        // Passengers, legs, flight squawks, then the flight log are posted when in edit; the
        // others are left alone. An AbortError (a refusal already shown) or any other error,
        // reported first, ends with false.
        for (const QString &c :
             {component::tblPassenger, component::tblFltLeg, component::tblFltSqk, component::tblFltLog}) {
            dbmanage::Table &t = core::requireTable(m_dm, c);
            if (t.isEditing()) {
                m_dm.ClearStickyEdit(t);
                t.post();
            }
        }
        return true;
    } catch (const AbortError &) {
    } catch (const twq::Error &e) {
        m_dm.reportError(e.message());
    }
    return false;
}

bool FlightClosing::currentFlight(QString &logNo, QString &acftNo, QString &flightNo, bool &closed) const
{
    // False when there is no current flight or its Log_No is blank; the out-parameters are trimmed
    // field values, meaningful only on true.
    if (m_flights.FlightEmpty())
        return false;
    const dbmanage::Table &f = core::requireTable(m_dm, component::tblFltLog);
    logNo = f[field::Log_No].asString().trimmed();
    acftNo = f[field::Acft_No].asString().trimmed();
    flightNo = f[field::Flight_No].asString().trimmed();
    closed = f[field::Closed].asBoolean();
    return !logNo.isEmpty();
}

// --- commands -----------------------------------------------------------------------------------

// In every case at the end of the close and open commands.
void FlightClosing::endCommand()
{
    // Undoes what the command started: closes the working display, re-enables the main window,
    // recolours and emits flightsChanged.
    closeWorking();
    mainWindow(true);
    refreshColours();
    emit flightsChanged();
}

bool FlightClosing::CloseFlight()
{
    QString logNo, acftNo, flightNo;
    bool closed = false;
    if (!currentFlight(logNo, acftNo, flightNo, closed))
        return false;
    // A closed current flight is opened and an open one closed; each command re-reads the flight
    // and checks its state again.
    return closed ? OpenCommand() : CloseCommand();
}

bool FlightClosing::CloseCommand()
{
    // done turns true only when PostFlight reports Closed; every earlier return leaves false.
    bool done = false;
    guarded(
        [&] {
        // Pending edits are posted before the permission check, so a refused permission still
        // leaves them posted.
        if (!postPending() || !permitted(core::login::Permission::FLFCL))
            return;
        QString logNo, acftNo, flightNo;
        bool closed = false;
        if (!currentFlight(logNo, acftNo, flightNo, closed) || closed)
            return;
        if (!askYesNo(ClosingUi::Box::Confirmation,
                      u"Close flight # "_s + flightNo + u"? Flight data will be posted to pilot and aircraft logs."_s)
            || !askYesNo(ClosingUi::Box::Warning, u"Are you sure you want to close flight #"_s + flightNo + u"?"_s))
            return;
        // From here the main window is disabled; the scope guard runs endCommand on every exit,
        // including the sequence refusal and a thrown error.
        mainWindow(false);
        const auto restore = qScopeGuard([this] { endCommand(); });
        // With sequencing on only the aircraft's oldest open flight may be closed; otherwise the
        // user may batch-close from the oldest up to and including this flight, and the command
        // ends without closing it on its own.
        if (CloseSequenceRefused(acftNo, logNo)) {
            if (askYesNo(
                    ClosingUi::Box::Error,
                    u"Earlier \"open\" flights exist for this aircraft. Would you like Tarnwick to batch-close the earlier flight logs? (See Flight Log Options to turn off this check.)"_s))
                BatchClose(acftNo, logNo);
            return;
        }
        PostResult result = PostResult::Failed;
        {
            core::TdmOps::BusyScope busy(m_dm);
            working(u"Closing flight..."_s, u"Preparing.."_s, false);
            // Limits are checked and the user is asked as needed, under the busy scope and the
            // working display.
            result = PostFlight(Limits::Check, Interaction::Interactive);
        }
        // A failed limit check ends the command with no aircraft update and no outcome message.
        if (result == PostResult::CheckFailed)
            return;
        // Aircraft times, maintenance and MEL days are recomputed whether or not the post closed
        // the flight.
        updateChain(acftNo, true);
        closeWorking();
        if (result == PostResult::Closed) {
            done = true;
            if (m_dm.ui().info)
                m_dm.ui().info(closedMessage);
        } else {
            if (m_dm.ui().info)
                m_dm.ui().info(notClosedMessage);
        }
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return done;
}

bool FlightClosing::OpenCommand()
{
    // Mirror of CloseCommand: needs the FLFOP permission, a closed current flight and two
    // confirmations.
    bool done = false;
    guarded(
        [&] {
        if (!postPending() || !permitted(core::login::Permission::FLFOP))
            return;
        QString logNo, acftNo, flightNo;
        bool closed = false;
        if (!currentFlight(logNo, acftNo, flightNo, closed) || !closed)
            return;
        if (!askYesNo(ClosingUi::Box::Confirmation,
                      u"Open closed flight # "_s + flightNo
                          + u"? Pilot and Aircraft postings, with the exception of Squawks, will be voided."_s)
            || !askYesNo(ClosingUi::Box::Confirmation,
                         u"Are you sure you want to open flight # "_s + flightNo + u"?"_s))
            return;
        mainWindow(false);
        const auto restore = qScopeGuard([this] { endCommand(); });
        // With sequencing on only the aircraft's newest closed flight may be opened; otherwise the
        // user may batch-open from the newest down to and including this one.
        if (OpenSequenceRefused(acftNo, logNo)) {
            if (askYesNo(
                    ClosingUi::Box::Error,
                    u"More recent \"closed\" flights exist for this aircraft. Would you like Tarnwick to batch-open the more recent flight logs? (See Flight Log Options to turn off this check.)"_s))
                BatchOpen(acftNo, logNo);
            return;
        }
        bool opened = false;
        {
            core::TdmOps::BusyScope busy(m_dm);
            working(u"Opening flight # "_s + flightNo + u"..."_s, u"Deleting pilot and aircraft postings..."_s, false);
            opened = m_flights.ReopenFlight(logNo);
            // The script removed logbook entries and shifts without a post of its own.
            m_pilots.InvalidatePilotCurrency();
            updateChain(acftNo, true);
        }
        closeWorking();
        // The outcome is told whether or not the reopen worked; the chain update above ran either
        // way.
        done = opened;
        if (m_dm.ui().info)
            m_dm.ui().info(opened ? openedMessage : notOpenedMessage);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return done;
}

void FlightClosing::CloseAllFlights()
{
    guarded(
        [&] {
        if (!postPending() || m_flights.FlightEmpty() || !permitted(core::login::Permission::FLFCL))
            return;
        // Without a record chooser nothing happens.
        if (!m_ui.chooseRecord)
            return;
        // The user picks one aircraft among those with unarchived open flights; Rec_No of the
        // query is the aircraft key.
        const std::optional<QString> chosen = m_ui.chooseRecord(
            {u"Batch close Flights by aircraft..."_s, u"Select aircraft..."_s,
             u"SELECT DISTINCT Flight.Acft_No AS Rec_No, '(' || RTRIM(IFNULL(Aircraft.Acft_SN, '-')) || ') ' || "
             u"IFNULL(Aircraft.Acft_ID, '') AS Description FROM Flight, Aircraft "
             u"WHERE Flight.Acft_No = Aircraft.Acft_No AND COALESCE(Flight.Closed, 0) = 0 "
             u"AND COALESCE(Flight.Archived, 0) = 0"_s,
             u"There are no open Flight logs at this time!"_s});
        if (!chosen || chosen->trimmed().isEmpty())
            return;
        if (!askYesNo(ClosingUi::Box::Confirmation, u"Ready to close selected flights. Proceed?"_s))
            return;
        // No last log number to stop at, so the chosen aircraft's open flights are closed oldest
        // first until one fails or the user cancels.
        BatchClose(chosen->trimmed(), {});
        refreshColours();
        },
        [this](const QString &m) { m_dm.reportError(m); });
}

void FlightClosing::OpenAllFlights()
{
    guarded(
        [&] {
        // Permission, then confirmation, then the pending-edit post; BatchOpen with no aircraft
        // takes the closed flights of every aircraft.
        if (!permitted(core::login::Permission::FLFOP))
            return;
        if (!askYesNo(ClosingUi::Box::Warning, u"Are you sure you want to open ALL closed flights?"_s))
            return;
        if (!postPending())
            return;
        BatchOpen({}, {});
        refreshColours();
        },
        [this](const QString &m) { m_dm.reportError(m); });
}

// --- sequence checks ----------------------------------------------------------------------------

// Log_No (and with `withAcft` Acft_No and Flight_No, tab-separated) of the first legs of the
// aircraft's open or closed flights, by the date and time of the first leg. Flights of the same
// date and time keep the order they were made in (their clock-made key).
QStringList FlightClosing::sequence(const QString &acftNo, bool closed, bool newestFirst, bool withAcft)
{
    // A null acftNo drops the aircraft filter and sorts by aircraft first, so batches over all
    // aircraft handle each aircraft's flights together; an empty but non-null one keeps the
    // filter.
    const QString dir = newestFirst ? u"DESC"_s : u"ASC"_s;
    QString sql = u"SELECT FltLeg.Log_No AS Log_No, Flight.Acft_No AS Acft_No, Flight.Flight_No AS Flight_No "
                  u"FROM FltLeg, Flight WHERE FltLeg.Log_No = Flight.Log_No AND FltLeg.Leg = 1 "
                  u"AND COALESCE(Flight.Archived, 0) = 0 AND COALESCE(Flight.Closed, 0) = :Closed"_s;
    if (!acftNo.isNull())
        sql += u" AND Flight.Acft_No = :AcftNo"_s;
    // Log_No is the last sort key, so flights with the same date and out time keep a fixed order.
    sql += u" ORDER BY "_s + (acftNo.isNull() ? u"Flight.Acft_No, "_s : QString())
           + u"FltLeg.Dep_Date %1, FltLeg.Time_Out %1, FltLeg.Log_No %1"_s.arg(dir);
    dbmanage::Query q(&m_dm.adcOps);
    q.setSql(sql);
    // Compared with COALESCE(Closed, 0), so a flight whose Closed is null counts as open.
    q.setParam(u"Closed"_s, closed ? 1 : 0, dbmanage::ParamType::Integer);
    if (!acftNo.isNull())
        q.setParam(u"AcftNo"_s, acftNo, dbmanage::ParamType::String);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QString row = q[field::Log_No].asString().trimmed();
        // The tab-separated parts are split apart again by the batches.
        if (withAcft)
            row += u'\t' + q[field::Acft_No].asString().trimmed() + u'\t' + q[field::Flight_No].asString().trimmed();
        rows << row;
    }
    return rows;
}

bool FlightClosing::CloseSequenceRefused(const QString &acftNo, const QString &logNo)
{
    // Sequencing is an option; when it is off any open flight may be closed.
    if (!m_options.current().enforceCloseSequencing)
        return false;
    // Without a first leg the flight is not in the sequence; post flight says what it lacks.
    const QStringList rows = sequence(acftNo.isNull() ? u""_s : acftNo, false, false, false);
    // Refused when another flight is the aircraft's oldest open one by first-leg date and out
    // time: with open flights A on the 3rd and B on the 5th, closing B is refused and closing A is
    // not.
    return !rows.isEmpty() && rows.first() != logNo.trimmed();
}

bool FlightClosing::OpenSequenceRefused(const QString &acftNo, const QString &logNo)
{
    if (!m_options.current().enforceCloseSequencing)
        return false;
    const QStringList rows = sequence(acftNo.isNull() ? u""_s : acftNo, true, true, false);
    // Same rule over closed flights newest first: with A closed on the 3rd and B on the 5th,
    // opening A is refused and opening B is not.
    return !rows.isEmpty() && rows.first() != logNo.trimmed();
}

// --- batches ------------------------------------------------------------------------------------

void FlightClosing::updateChain(const QString &acftNo, bool times)
{
    // A blank aircraft key updates nothing.
    if (acftNo.trimmed().isEmpty())
        return;
    // The commands always recompute times; batches pass `reopened`, so only batch open recomputes
    // here, batch close having done it per flight.
    if (times)
        m_aircraft.UpdateAircraftTimes(acftNo);
    m_aircraft.UpdateMaintenance(acftNo);
    m_aircraft.UpdateMELFlightDays(acftNo);
}

void FlightClosing::finishBatch(QStringList touched, bool reopened)
{
    if (m_ui.workingCaption)
        m_ui.workingCaption(u"Updating Aircraft Records..."_s);
    // touched is a copy, so sorting it leaves the caller's list alone; aircraft are updated in key
    // order.
    std::sort(touched.begin(), touched.end());
    for (const QString &a : touched)
        updateChain(a, reopened);
    // Only reopening invalidates pilot currency.
    if (reopened)
        m_pilots.InvalidatePilotCurrency();
    closeWorking();
    mainWindow(true);
    emit flightsChanged();
}

void FlightClosing::BatchClose(const QString &acftNo, const QString &lastLogNo)
{
    QStringList touched;
    mainWindow(false);
    core::TdmOps::BusyScope busy(m_dm);
    working(u"Batch close flights"_s, u"..."_s, true);
    // The guard sees `touched` by reference, so finishBatch gets every aircraft added before the
    // loop stopped or threw; it runs before the busy scope ends.
    const auto finish = qScopeGuard([&] { finishBatch(touched, false); });
    guarded(
        [&] {
        status(u"Building flight list..."_s);
        const QStringList rows
            = sequence(acftNo.trimmed().isEmpty() ? QString() : acftNo.trimmed(), false, false, true);
        dbmanage::Table &flights = core::requireTable(m_dm, component::tblFltLog);
        // The loop stops at a cancel, at the first flight not closed (with the posting's failure
        // reason appended to the message), or after the flight lastLogNo.
        for (const QString &row : rows) {
            if (cancelled())
                break;
            const QStringList parts = row.split(u'\t');
            const QString logNo = parts.value(0);
            const QString rowAcft = parts.value(1);
            const QString flightNo = parts.value(2);
            // Locating makes the flight current in the flight log table, which is the flight
            // PostFlight works on.
            const bool found = flights.locate({u"Log_No"_s}, {logNo});
            if (found && !rowAcft.isEmpty() && !touched.contains(rowAcft))
                touched << rowAcft;
            // Batches ignore limits; a flight not found counts as not closed and stops the batch.
            const bool closed = found && PostFlight(Limits::Ignore, Interaction::Batch) == PostResult::Closed;
            // Times of a found flight's aircraft are recomputed after each flight, closed or not.
            if (found)
                m_aircraft.UpdateAircraftTimes(rowAcft);
            if (!closed) {
                m_dm.reportError(
                    u"Error closing flight log # "_s + flightNo + u"! Batch close aborted."_s
                    + (m_posting->lastFailure().isEmpty() ? QString() : u"\n\n"_s + m_posting->lastFailure()));
                return;
            }
            if (logNo == lastLogNo.trimmed())
                return;
        }
        },
        [this](const QString &m) { m_dm.reportError(m); });
}

void FlightClosing::BatchOpen(const QString &acftNo, const QString &lastLogNo)
{
    QStringList touched;
    mainWindow(false);
    core::TdmOps::BusyScope busy(m_dm);
    working(u"Batch open flights"_s, u"..."_s, true);
    const auto finish = qScopeGuard([&] { finishBatch(touched, true); });
    guarded(
        [&] {
        status(u"Building flight list..."_s);
        // Newest closed flights first; ReopenFlight works by log number, so no locate is needed,
        // and times are recomputed once per aircraft by finishBatch.
        const QStringList rows = sequence(acftNo.trimmed().isEmpty() ? QString() : acftNo.trimmed(), true, true, true);
        for (const QString &row : rows) {
            if (cancelled())
                break;
            const QStringList parts = row.split(u'\t');
            const QString logNo = parts.value(0);
            const QString rowAcft = parts.value(1);
            const QString flightNo = parts.value(2);
            status(u"Opening flight "_s + flightNo + u" ..."_s);
            if (!rowAcft.isEmpty() && !touched.contains(rowAcft))
                touched << rowAcft;
            if (!m_flights.ReopenFlight(logNo)) {
                m_dm.reportError(u"Error opening flight log # "_s + flightNo + u"! Batch open aborted."_s);
                return;
            }
            // Stops after the flight lastLogNo, so a sequence refusal opens only the flights newer
            // than the current one and the current one.
            if (logNo == lastLogNo.trimmed())
                return;
        }
        },
        [this](const QString &m) { m_dm.reportError(m); });
}

// --- post flight ---------------------------------------------------------------------------------

PostResult FlightClosing::PostFlight(Limits limits, Interaction interaction)
{
    return m_posting->PostFlight(limits, interaction);
}

bool FlightClosing::PostSelectedSquawk()
{
    bool done = false;
    guarded(
        [&] {
        // Needs a current flight and its pending edits posted.
        if (m_flights.FlightEmpty() || !postPending())
            return;
        dbmanage::Table &flightSquawks = core::requireTable(m_dm, component::tblFltSqk);
        // Only a current flight squawk not yet posted is posted.
        if (!flightSquawks.isActive() || flightSquawks.recNo() < 0 || flightSquawks[field::Posted].asBoolean())
            return;
        const QString acftNo = core::requireTable(m_dm, component::tblFltLog)[field::Acft_No].asString().trimmed();
        dbmanage::Table &aircraft = core::requireTable(m_dm, component::tblAircraft);
        // The aircraft table's current record is remembered and found again on exit, unless the
        // table is in edit, so the aircraft shown before stays current.
        const QVariant aircraftWas
            = aircraft.isActive() && aircraft.recNo() >= 0 ? aircraft[field::Acft_No].value() : QVariant();
        const auto restore = qScopeGuard([&] {
            if (aircraftWas.isValid() && aircraft.isActive() && !aircraft.isEditing())
                aircraft.locate({u"Acft_No"_s}, {aircraftWas});
        });
        core::TdmOps::BusyScope busy(m_dm);
        // The posting runs in a unit of work committed only once PostCurrentSquawk has returned,
        // so a throw leaves it uncommitted and done false.
        dbmanage::UnitOfWork unit(m_dm.adcOps);
        m_posting->PostCurrentSquawk();
        unit.commit();
        done = true;
        // MEL flight days are recomputed after the commit.
        m_aircraft.UpdateMELFlightDays(acftNo);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return done;
}

}  // namespace twq::flights::closing
