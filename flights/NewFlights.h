#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace twq::core {
class TdmOps;
}
namespace twq::core::options {
struct ProgramOptions;
}
namespace twq::dbmanage {
class Connection;
}

namespace twq::flights {

class FlightLogRules;

// The crew positions of a leg in the order Ctrl+1 … Ctrl+6 assign them.
enum CrewPosition { cpCaptain = 0, cpFirstOfficer, cpACM1, cpACM2, cpACM3, cpACM4, CrewPositionCount };

// The leg fields of the six positions ("Captain", "FirstOfficer", "ACM1" … "ACM4").
QString crewFieldName(int position);

// One leg of a flight being launched (a row of tblNewFlight).
struct NewLeg
{
    int leg = 0;
    QString acftNo, acftId, flightNo, customerNo;
    QDate depDate;
    QString from, to;
    std::array<QString, CrewPositionCount> crew;
    double hobbsCurrent = 0;
};

// The aircraft the dispatcher chose, as far as launching needs it.
struct LaunchAircraft
{
    QString acftNo, acftId, type, category, acftClass;
    bool ratingRequired = false;
    int requiredCrew = 1;
    double hobbsCurrent = 0;
    int status = 0;  // 0 airworthy, 1 MEL, 2 grounded
};

// What the launch wizard collects, with its rules; nothing here touches the database until
// `NewFltLog`. Pages: 0 aircraft, 1 airports, 2 crew, 3 flight number and date.
class NewFlightPlan
{
public:
    enum Page { pgAircraft = 0, pgAirports, pgCrew, pgFlightNo, PageCount };

    void clear();

    // Choosing an aircraft; legs already prepared take its key and meter reading.
    void setAircraft(const LaunchAircraft &aircraft);
    const std::optional<LaunchAircraft> &aircraft() const { return m_aircraft; }
    int requiredCrew() const { return m_aircraft ? m_aircraft->requiredCrew : 1; }
    // Whether the crew column of `position` is shown: First Officer above 1 required crew,
    // Crew Member 1 above 2, Crew Member 2 above 3; Crew Members 3 and 4 always.
    bool crewColumnVisible(int position) const;

    // The route, airports in order. Any change makes the next PrepareLegs rebuild the legs.
    const QStringList &route() const { return m_route; }
    void appendAirport(const QString &id);
    // Removes the entries at these indexes of the route (out-of-range ones are ignored).
    void removeAirports(QList<int> indexes);
    void clearRoute();
    void setRoute(const QStringList &airports);

    // Empties the legs and makes one per pair of consecutive airports, only when the route
    // changed since the last preparation (crew assignments otherwise stay). True when rebuilt.
    bool PrepareLegs();
    const QList<NewLeg> &legs() const { return m_legs; }
    QList<NewLeg> &legs() { return m_legs; }

    // Puts `pilotNo` into `position` of leg `legIndex`; false (nothing changes) when the
    // position lies beyond the aircraft's required crew or the leg does not exist.
    bool AssignCrew(int legIndex, int position, const QString &pilotNo);
    // Copies the six crew keys of leg `legIndex` to every leg.
    bool DuplicateLeg(int legIndex);
    // Every leg gets the customer and these crew keys (a standard route's).
    void SetCrewAndCustomer(const std::array<QString, CrewPositionCount> &crew, const QString &customerNo);

    // Whether Next (OK on the last page) may be pressed on `page`.
    bool CanProceed(int page) const;

    QString flightNo;
    QDate depDate;
    QString customerNo;

    // Writes the flight number and date into every leg (done on OK).
    void StampLegs();

private:
    std::optional<LaunchAircraft> m_aircraft;
    QStringList m_route;
    QList<NewLeg> m_legs;
    bool m_routeChanged = true;
};

// The number after the highest numeric flight number among `flightNumbers` ("9", "10" → "11";
// non-numeric numbers count as 0; a fraction is dropped).
QString NextFlightNumber(const QStringList &flightNumbers);
// The same over the flight table (archived flights included).
QString NextFlightNumber(dbmanage::Connection &connection);
// True when a flight (archived or not) already carries this number.
bool FlightNumberTaken(dbmanage::Connection &connection, const QString &flightNo);

// An identifier as typed for an airport: trimmed, upper case, blanks as "_" (the form the
// identifier completion looks up).
QString NormaliseAirportId(const QString &typed);

// The smallest block time still allowed over the 7 days, month, quarter, two quarters and year
// (limit − used; the first period wins a tie) and the warning level of that period
// (limit × (100 − BlockPct) / 100). Periods whose limit is 0 or less are switched off and left
// out; with all five off nothing limits (no period, level Normal).
struct RecentBlock
{
    double remaining = 0;
    double warnBelow = 0;
    QString period;  // "7D", "M", "CQ", "2Q", "YR"; empty when no period has a limit

    enum Level { Normal, Warning, Exhausted };
    Level level() const
    {
        if (period.isEmpty())
            return Normal;
        return remaining <= 0 ? Exhausted : remaining < warnBelow ? Warning : Normal;
    }
};
struct BlockUsed
{
    double b7d = 0, bm = 0, bcq = 0, b2q = 0, byr = 0;
    double b30d = 0, b90d = 0, b365d = 0;
};
RecentBlock RecentBlockRemaining(const BlockUsed &used, const core::options::ProgramOptions &options);

// How a block total stands against its limit: Exhausted at or above the limit, Warning at or
// above BlockPct percent of it, else Normal; a limit of 0 or less switches the period off (Normal).
RecentBlock::Level BlockTotalLevel(double figure, double limit, int blockPct);

// One period of the crew page's block totals, with its figure, limit and level.
struct BlockTotal
{
    QString field;    // the status field: "B7D", "BM" …
    QString caption;  // "7 Days", "Month" …
    double figure = 0;
    double limit = 0;  // 0 or less: switched off
    RecentBlock::Level level = RecentBlock::Normal;
};
// The block totals in the order the crew page shows them: past 7 days, this month, this
// quarter, past 2 quarters, this year, past 30, 90 and 365 days.
QList<BlockTotal> BlockTotals(const BlockUsed &used, const core::options::ProgramOptions &options);

// Creates the flight and its legs from the plan's legs in one transaction: the flight log with
// the first leg's flight number, aircraft and customer, then per leg the new-leg operation with
// its number and date, the airports, crew, the aircraft's maximum take-off weight, one APU cycle
// and on the first leg the aircraft's meter reading out. Leg chaining is held off meanwhile.
// The flight and leg tables of `dm` must be open. Returns the new Log_No, or empty after a
// refusal (already reported; nothing is written).
QString NewFltLog(core::TdmOps &dm, FlightLogRules &rules, const QList<NewLeg> &legs);

}  // namespace twq::flights
