#pragma once

#include "flights/closing/FlightClosing.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace twq::dbmanage {
class Dataset;
}

namespace twq::flights::closing {

// Post flight itself, apart from the commands around it: the checks of the entries (collect),
// then every posting in one unit of work (post), step by step in the order the user's records
// take them — duty shifts, the start totals, logbook entries with the per-diem lines, the
// aircraft log entry, the end totals, per-diem rows, aircraft squawks, the VOR check, Closed.
// It asks only the duty and block limit questions, and only when interactive.
//
// Everything it is given must outlive it; `ui` is read at each call.
class FlightPosting
{
public:
    FlightPosting(core::TdmOps &dm, core::options::OptionsRecord &options, FlightLogRules &flights,
                  FuelPerDiemRules &perDiem, pilots::PilotRules &pilots, aircraft::SquawkRules &squawks,
                  const ClosingUi &ui);
    FlightPosting(const FlightPosting &) = delete;
    FlightPosting &operator=(const FlightPosting &) = delete;

    // Posts the current flight (FlightClosing::PostFlight). Messages only when interactive.
    PostResult PostFlight(Limits limits, Interaction interaction);
    // Why the last post flight did not close, for the batch message.
    const QString &lastFailure() const { return m_lastFailure; }
    // The current flight squawk becomes an aircraft squawk of the current flight's aircraft and
    // is marked posted; inside the caller's unit of work, throws on a failure.
    void PostCurrentSquawk();

private:
    using Values = QHash<QString, QVariant>;
    struct Leg;
    struct DutyPeriod;
    struct Collected;
    class Check;

    // The checks: nothing is written; a failed one throws Check.
    Collected collect(Limits limits, Interaction interaction);
    Values currentFlightToClose();
    void addMeters(Collected &c, const Values &leg) const;
    int checkLegTimes(const Values &leg) const;  // the leg's zone
    void addDutyTimes(Collected &c, const Values &leg, int zone) const;
    void takeLastLeg(Collected &c) const;
    void checkPairs(const Collected &c) const;
    void askLimits(const Collected &c) const;

    // The postings, in this order, inside post's unit of work.
    void post(const Collected &c);
    void postPendingLists();
    void holdFlight(const Collected &c);
    void postDuty(const Collected &c);
    Values aircraftTotals(const QString &acftNo);
    void setStartTotals(const Collected &c, const Values &aircraft);
    void postLogbook(const Collected &c);
    void postAircraftLog(const Collected &c);
    void setEndTotals(const Collected &c, const Values &aircraft);
    void postPerDiem();
    void postSquawks(const Values &flight);
    void postVorCheck(const Values &flight);

    void postSquawk(const Values &flight);
    void locateMaster(const QString &component, const QString &keyField, const QString &key);
    void underPilot(const QString &pilotNo);
    void status(const QString &text) const;

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    FlightLogRules &m_flights;
    FuelPerDiemRules &m_perDiem;
    pilots::PilotRules &m_pilots;
    aircraft::SquawkRules &m_squawks;
    const ClosingUi &m_ui;
    QString m_lastFailure;
};

}  // namespace twq::flights::closing
