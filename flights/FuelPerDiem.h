#pragma once

#include "calc/ElapsedTime.h"
#include "calc/Moment.h"
#include "dbmanage/engine/Handlers.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace twq::dbmanage {
class Dataset;
class MemTable;
class Table;
}  // namespace twq::dbmanage

namespace twq::core {
class TdmOps;
namespace options {
class OptionsRecord;
}
}  // namespace twq::core

namespace twq::flights {

// --- fuel arithmetic ---------------------------------------------------------------------------

// Money to the cent, a half cent to the even cent (4.125 → 4.12, 4.135 → 4.14), taking the
// figure as the decimal it was typed as, not its binary neighbour.
double roundCents(double value);
// amount / quantity and a × b, to the cent; nothing unless both inputs are there and positive
// (a zero quantity gives no price).
std::optional<double> fuelQuotient(std::optional<double> amount, std::optional<double> quantity);
std::optional<double> fuelProduct(std::optional<double> a, std::optional<double> b);

// --- per diem ----------------------------------------------------------------------------------

// What the per-diem calculation takes from one leg.
struct PerDiemLeg
{
    calc::Moment dutyStart;  // zulu; empty when the leg has no duty start or out time
    calc::Moment dutyEnd;    // zulu; empty when the leg has no duty end or in time
    bool international = false;
    double overnights = 0;
    double overnightRate = 0;
    QString from;
    QString to;
    QDate depDate;
};

// The duty bounds of a leg in zulu: on (off) date and time shifted by the leg's zone, or the out
// (in) moment when the on (off) time is empty. Empty where neither is there or the zone is not
// a valid one.
calc::Moment dutyStartOf(QDate onDate, QTime onTime, int zone, calc::Moment outTs);
calc::Moment dutyEndOf(QDate offDate, QTime offTime, int zone, calc::Moment inTs);

struct PerDiemLegHours
{
    double domestic = 0;
    double international = 0;
};

// A flight's per diem before rates: trip date (the first leg's departure date, today without
// legs), route ("FROM-TO-TO…"), hours per leg and their sums, and the overnight allowances.
struct PerDiemSummary
{
    QDate tripDate;
    QString route;
    std::vector<PerDiemLegHours> legs;
    double domestic = 0;
    double international = 0;
    double overnights = 0;
};

// Leg 1 counts from its duty start to its duty end; each later leg from the duty end of the leg
// before it to its own duty end, so time on the ground between legs counts. Hours are rounded
// to tenths by the scheme; a period with an empty bound, or one that runs backwards, counts 0.
PerDiemSummary summarisePerDiem(const std::vector<PerDiemLeg> &legs, QDate today, calc::RoundingScheme scheme);

// The fuel handlers of the legs and the per-diem calculation of a flight and of the lines
// closing writes for its pilots.
//
// Fuel (CalcFuelPrice on Fuel_Purchased and Fuel_Cost, CalcFuelCost on Fuel_Price,
// CalcBaseCost on Base_Fuel and Base_Price, CalcBasePrice on Base_Cost) stands still in the
// a batch (core::Intent::Batch) and runs as one while writing.
//
// Construct it before the flight tables open (the handlers go on when adcOps connects). The
// module and the options must outlive it; its handlers and in-memory tables go with it.
class FuelPerDiemRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FuelPerDiemRules)

public:
    FuelPerDiemRules(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent = nullptr);
    ~FuelPerDiemRules() override;

    void CalcFuelPrice(dbmanage::Dataset &leg);
    void CalcFuelCost(dbmanage::Dataset &leg);
    void CalcBaseCost(dbmanage::Dataset &leg);
    void CalcBasePrice(dbmanage::Dataset &leg);

    // The per diem of the current flight: its legs get their domestic, international and
    // non-flight hours, the flight its trip date, route, hours, rates, hourly pay, overnight
    // allowances and trip pay, all in one transaction. A leg or the flight locked by another
    // user, a closed flight or a failed post changes nothing and says why. False then, or
    // without a current flight.
    bool CalcPerDiem();

    // The per-diem lines of the flight being closed, one per pilot (mtblPDLog), and the legs'
    // hours of the last calculation (mtblPDCalc).
    dbmanage::MemTable &pdLog() const { return *m_pdLog; }
    dbmanage::MemTable &pdCalc() const { return *m_pdCalc; }
    // Empties the pilot lines (before a flight's closing starts collecting them).
    void ClearPilotLines();
    // Adds the current leg to the line of pilot `pilotNo` (made from the current flight when
    // the pilot has none yet): hours, flight and non-flight hours, overnight allowances, and
    // the hourly pay at the flight's rates. Throws on a failure; the closing's unit of work,
    // which enlists the lines, cancels a line left in edit.
    void AddLegToPilotLine(const QString &pilotNo);

private:
    void installFields();
    void fuelRule(dbmanage::Dataset &leg, const QString &result, std::optional<double> value);
    PerDiemLeg perDiemLeg(const dbmanage::Dataset &leg) const;
    void refuse(const QString &message) const;

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    dbmanage::Table *m_flights = nullptr;
    dbmanage::Table *m_legs = nullptr;
    std::unique_ptr<dbmanage::MemTable> m_pdCalc;
    std::unique_ptr<dbmanage::MemTable> m_pdLog;
    bool m_fieldsInstalled = false;
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::flights
