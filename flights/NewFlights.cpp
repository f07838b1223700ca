/*
 * Builds and writes a new flight. NewFlightPlan holds the aircraft, the route airports, the crew,
 * the customer and the flight number chosen page by page. Once the route has changed, PrepareLegs
 * turns each pair of consecutive airports into a leg, and StampLegs copies the flight number and
 * date onto every leg. The free functions read the Flight table for flight numbers, grade recent
 * block time against the option limits, and write the flight record and then its legs in one unit
 * of work. On failure that last step cancels any table still being edited.
 */
#include "flights/NewFlights.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/ProgramOptions.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Rows.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "flights/FlightLogs.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::flights {

QString crewFieldName(int position)
{
    // Positions index this list in order. A position outside 0 to 5 gives an empty name through
    // value().
    static const QStringList names{u"Captain"_s, u"FirstOfficer"_s, u"ACM1"_s, u"ACM2"_s, u"ACM3"_s, u"ACM4"_s};
    return names.value(position);
}

// --- the plan -----------------------------------------------------------------------------------

void NewFlightPlan::clear()
{
    *this = NewFlightPlan();
}

void NewFlightPlan::setAircraft(const LaunchAircraft &aircraft)
{
    m_aircraft = aircraft;
    // Every prepared leg takes the new aircraft's number, id and current Hobbs reading.
    for (NewLeg &leg : m_legs) {
        leg.acftNo = aircraft.acftNo;
        leg.acftId = aircraft.acftId;
        leg.hobbsCurrent = aircraft.hobbsCurrent;
        // Positions the new aircraft does not carry lose their pilot.
        for (int p = 0; p < CrewPositionCount; ++p)
            if (p >= aircraft.requiredCrew)
                leg.crew[p].clear();
    }
}

bool NewFlightPlan::crewColumnVisible(int position) const
{
    // The captain column always shows. Any other position shows only while the required crew is
    // larger than its index, so a required crew of 2 shows positions 0 and 1.
    return position == cpCaptain || requiredCrew() > position;
}

void NewFlightPlan::appendAirport(const QString &id)
{
    // Blank ids are ignored and do not mark the route changed.
    if (id.trimmed().isEmpty())
        return;
    m_route << id.trimmed();
    m_routeChanged = true;
}

void NewFlightPlan::removeAirports(QList<int> indexes)
{
    // Removing from the highest index down keeps the lower indexes in place. Duplicates are
    // dropped so no index is removed twice, and out-of-range indexes are skipped.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int i : indexes) {
        if (i < 0 || i >= m_route.size())
            continue;
        m_route.removeAt(i);
        m_routeChanged = true;
    }
}

void NewFlightPlan::clearRoute()
{
    // Clearing an empty route does not mark it changed, so PrepareLegs keeps the existing legs.
    if (m_route.isEmpty())
        return;
    m_route.clear();
    m_routeChanged = true;
}

void NewFlightPlan::setRoute(const QStringList &airports)
{
    m_route.clear();
    for (const QString &id : airports)
        if (!id.trimmed().isEmpty())
            m_route << id.trimmed();
    // The route is marked changed even when the new list matches the old one, so the legs are
    // always rebuilt.
    m_routeChanged = true;
}

bool NewFlightPlan::PrepareLegs()
{
    // Legs are rebuilt only after a route change, and the return value says whether they were.
    // Rebuilding discards the crew assigned to the old legs.
    if (!m_routeChanged)
        return false;
    m_legs.clear();
    // n airports give n−1 legs numbered from 1. For example, A, B, C gives leg 1 A→B and leg 2
    // B→C. Fewer than two airports give no legs.
    for (int i = 1; i < m_route.size(); ++i) {
        NewLeg leg;
        leg.leg = i;
        if (m_aircraft) {
            leg.acftNo = m_aircraft->acftNo;
            leg.acftId = m_aircraft->acftId;
            leg.hobbsCurrent = m_aircraft->hobbsCurrent;
        }
        leg.from = m_route.at(i - 1);
        leg.to = m_route.at(i);
        leg.customerNo = customerNo;
        m_legs << leg;
    }
    m_routeChanged = false;
    return true;
}

bool NewFlightPlan::AssignCrew(int legIndex, int position, const QString &pilotNo)
{
    if (legIndex < 0 || legIndex >= m_legs.size() || position < 0 || position >= CrewPositionCount)
        return false;
    // A position the aircraft does not require cannot take a pilot.
    if (position >= requiredCrew())
        return false;
    m_legs[legIndex].crew[position] = pilotNo;
    return true;
}

bool NewFlightPlan::DuplicateLeg(int legIndex)
{
    if (legIndex < 0 || legIndex >= m_legs.size())
        return false;
    // The chosen leg's crew is copied before the loop, then written onto every leg, the chosen one
    // included.
    const auto crew = m_legs.at(legIndex).crew;
    for (NewLeg &leg : m_legs)
        leg.crew = crew;
    return true;
}

void NewFlightPlan::SetCrewAndCustomer(const std::array<QString, CrewPositionCount> &crew, const QString &customer)
{
    customerNo = customer;
    for (NewLeg &leg : m_legs) {
        leg.crew = crew;
        leg.customerNo = customer;
    }
}

bool NewFlightPlan::CanProceed(int page) const
{
    switch (page) {
    case pgAircraft: return m_aircraft.has_value();
    // Two airports are the least that make a leg.
    case pgAirports: return m_route.size() >= 2;
    case pgCrew: return true;
    case pgFlightNo: return !flightNo.trimmed().isEmpty();
    default: return false;
    }
}

void NewFlightPlan::StampLegs()
{
    for (NewLeg &leg : m_legs) {
        // Each leg's flight number and date are overwritten with the plan's trimmed number and its
        // date.
        leg.flightNo = flightNo.trimmed();
        leg.depDate = depDate;
    }
}

// --- flight numbers -----------------------------------------------------------------------------

QString NextFlightNumber(const QStringList &flightNumbers)
{
    // The index sorts flight numbers as text ("999" after "1000"): the numeric maximum is taken
    // here. Numbers that do not read as numbers count as 0.
    double highest = 0;
    for (const QString &text : flightNumbers) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        // Only finite numbers count. For example, "1000", "999" and "A12" give a highest of 1000
        // and the result "1001". With no numbers the result is "1".
        if (ok && std::isfinite(value))
            highest = std::max(highest, value);
    }
    // The floor handles fractional numbers: "12.5" gives 13.
    return QString::number(static_cast<qint64>(std::floor(highest + 1)));
}

QString NextFlightNumber(dbmanage::Connection &connection)
{
    dbmanage::Rows rows(connection, u"SELECT Flight_No FROM Flight WHERE Flight_No IS NOT NULL"_s);
    const auto flightNo = rows.column(u"Flight_No"_s);
    QStringList numbers;
    while (rows.next())
        numbers << rows.text(flightNo);
    return NextFlightNumber(numbers);
}

bool FlightNumberTaken(dbmanage::Connection &connection, const QString &flightNo)
{
    // The typed number is trimmed before it is compared.
    return dbmanage::scalar(connection, u"SELECT count(*) FROM Flight WHERE Flight_No=?"_s, {flightNo.trimmed()})
               .toLongLong()
           > 0;
}

// --- airports -----------------------------------------------------------------------------------

QString NormaliseAirportId(const QString &typed)
{
    QString id = typed.trimmed().toUpper();
    // For example, " ksfo x " becomes "KSFO_X".
    id.replace(u' ', u'_');
    return id;
}

// --- recent block time --------------------------------------------------------------------------

QList<BlockTotal> BlockTotals(const BlockUsed &used, const core::options::ProgramOptions &options)
{
    // The first five are the periods of the recent block remaining, in its order.
    QList<BlockTotal> totals{{u"B7D"_s, u"7 Days"_s, used.b7d, options.max7D, RecentBlock::Normal},
                             {u"BM"_s, u"Month"_s, used.bm, options.maxM, RecentBlock::Normal},
                             {u"BCQ"_s, u"Quarter"_s, used.bcq, options.maxCQ, RecentBlock::Normal},
                             {u"B2Q"_s, u"2 Quarters"_s, used.b2q, options.max2Q, RecentBlock::Normal},
                             {u"BYR"_s, u"Year"_s, used.byr, options.maxYR, RecentBlock::Normal},
                             {u"B30D"_s, u"30 Days"_s, used.b30d, options.max30D, RecentBlock::Normal},
                             {u"B90D"_s, u"90 Days"_s, used.b90d, options.max90D, RecentBlock::Normal},
                             {u"B365D"_s, u"365 Days"_s, used.b365d, options.max365D, RecentBlock::Normal}};
    // Each period is graded against its own limit, all with the same warning percentage.
    for (BlockTotal &t : totals)
        t.level = BlockTotalLevel(t.figure, t.limit, options.blockPct);
    return totals;
}

RecentBlock::Level BlockTotalLevel(double figure, double limit, int blockPct)
{
    // A limit of zero or less means no limit, so that period is never flagged.
    if (limit <= 0)
        return RecentBlock::Normal;
    // Figures are tenths of hours; the margin keeps 27.2 of 34 h at 80 % on the warning side.
    constexpr double margin = 1e-6;
    if (figure >= limit - margin)
        return RecentBlock::Exhausted;
    // With limit 34 and blockPct 80, a figure of 27.2 or more is Warning and 34 or more is
    // Exhausted.
    if (figure >= limit * blockPct / 100.0 - margin)
        return RecentBlock::Warning;
    return RecentBlock::Normal;
}

RecentBlock RecentBlockRemaining(const BlockUsed &used, const core::options::ProgramOptions &options)
{
    const QList<BlockTotal> totals = BlockTotals(used, options);
    RecentBlock result;
    // Only the five recent-block periods compete. The 30, 90 and 365 day totals are left out.
    for (int i = 0; i < 5; ++i) {
        const BlockTotal &t = totals.at(i);
        if (t.limit <= 0)
            continue;
        // Remaining is rounded to tenths, and the period with the least left wins, with ties
        // keeping the earlier period. A 7D limit of 34 with 30 used leaves 4.0.
        const double remaining = std::round((t.limit - t.figure) * 10.0) / 10.0;
        if (result.period.isEmpty() || remaining < result.remaining) {
            result.remaining = remaining;
            // warnBelow is the time left at the warning threshold: a limit of 34 at 80 % gives
            // 6.8.
            result.warnBelow = t.limit * (100 - options.blockPct) / 100.0;
            result.period = t.field.mid(1);  // "B7D" is the 7D period
        }
    }
    return result;
}

// --- creating the flight ------------------------------------------------------------------------

QString NewFltLog(core::TdmOps &dm, FlightLogRules &rules, const QList<NewLeg> &legs)
{
    // An empty log number tells the caller no flight was created, on this path and on every
    // failure below.
    if (legs.isEmpty())
        return {};
    dbmanage::Table *flights = dm.table(component::tblFltLog);
    dbmanage::Table *legTable = dm.table(component::tblFltLeg);
    if (!flights || !legTable || !flights->isActive() || !legTable->isActive()) {
        dm.reportError(u"The flight tables are not open."_s);
        return {};
    }
    // A new flight is open: under a view of closed flights it would vanish at its post, and the
    // legs would follow whatever flight became current.
    if (rules.flightView() == fvClosed)
        rules.SetFlightView(fvAll);
    const core::TdmOps::BusyScope busy(dm);
    const NewLeg &first = legs.first();
    QString logNo;
    try {
        dbmanage::UnitOfWork work(dm.adcOps);
        // The flight record is posted first so that each leg can then be inserted under its log
        // number.
        flights->append();
        (*flights)[field::Flight_No].setValue(first.flightNo);
        (*flights)[field::Acft_No].setValue(first.acftNo);
        if (first.depDate.isValid())
            (*flights)[field::Trip_Date].setValue(first.depDate);
        if (!first.customerNo.isEmpty())
            (*flights)[field::Customer_No].setValue(first.customerNo);
        // The route text the flight list shows: the airports in order, as the dispatcher chose them.
        QStringList route{first.from};
        for (const NewLeg &leg : legs)
            route.append(leg.to);
        (*flights)[field::Route].setValue(route.join(u'-'));
        flights->post();
        // The log number and the aircraft's maximum takeoff gross weight are read from the posted
        // flight record, so every leg can carry that weight.
        logNo = (*flights)[field::Log_No].asString();
        const QVariant maxTOGW = (*flights)[u"Acft_MaxTOGW"_s].value();
        // The legs are written as given: no chaining of dates, airports or meters meanwhile.
        const core::OperationScope batch(dm, core::Intent::Batch);
        for (const NewLeg &row : legs) {
            // A failed InsertLeg throws AbortError, which skips the commit and reports nothing.
            if (!rules.InsertLeg(row.leg, row.depDate))
                throw AbortError();
            dbmanage::Table &leg = *legTable;
            leg[field::From].setValue(row.from);
            leg[field::To].setValue(row.to);
            for (int p = 0; p < CrewPositionCount; ++p)
                if (!row.crew[p].isEmpty())
                    leg[crewFieldName(p)].setValue(row.crew[p]);
            if (!maxTOGW.isNull())
                leg[field::TotGW_Max].setValue(maxTOGW);
            if (!row.customerNo.isEmpty())
                leg[field::Customer_No].setValue(row.customerNo);
            // Every new leg starts with one APU cycle.
            leg[field::APU_Cycles].setValue(1);
            // Only the first leg takes the aircraft's Hobbs reading, and only when that reading is
            // nonzero.
            if (&row == &legs.first() && row.hobbsCurrent != 0)
                leg[field::Hobbs_Out].setValue(row.hobbsCurrent);
            leg.post();
        }
        // The commit runs only after every leg has posted; any exception bypasses it.
        work.commit();
    } catch (const AbortError &) {
        logNo.clear();
    } catch (const Error &e) {
        logNo.clear();
        dm.reportError(e.message());
    }
    // On failure, each table not in browse state is cancelled, legs first. Errors from cancel are
    // swallowed so that both tables are reached.
    if (logNo.isEmpty()) {
        for (dbmanage::Table *t : {legTable, flights})
            if (t->state() != dbmanage::DatasetState::Browse) {
                try {
                    t->cancel();
                } catch (...) {
                }
            }
        return {};
    }
    // On success the flight table moves to the new flight and the leg table to its first row.
    flights->locate({u"Log_No"_s}, {logNo});
    legTable->first();
    return logNo;
}

}  // namespace twq::flights
