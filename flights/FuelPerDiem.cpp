/*
 * Computes leg fuel prices and costs and a flight's per diem. Fuel handlers hooked on leg field
 * changes derive one money field from two others and write it under a Batch operation scope, so
 * that write does not set off the other fuel handlers. CalcPerDiem reads every leg into PerDiemLeg
 * inputs and reduces them with summarisePerDiem. It fills the in-memory per-leg hours table, then
 * writes hours to each leg and totals and rates to the flight inside one unit of work.
 * AddLegToPilotLine adds the current leg to a per-pilot line in a second in-memory table.
 */
#include "flights/FuelPerDiem.h"

#include "calc/Zones.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/MemTable.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <QScopedValueRollback>
#include <QScopeGuard>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::flights {

namespace {

const QString kClosedMessage = u"Altering of closed Flight Logs is not permitted."_s;
const QString kLegLocked = u"The per diem was not calculated: a leg of this flight is being edited by another user. "
                           u"Nothing was changed. Try again later."_s;
const QString kFlightLocked = u"The per diem was not calculated: this flight is being edited by another user. "
                              u"Nothing was changed. Try again later."_s;

// A null field gives no value, so fuelQuotient and fuelProduct produce nothing instead of treating
// a blank entry as zero.
std::optional<double> numberOf(const dbmanage::Field &f)
{
    return f.isNull() ? std::nullopt : std::optional<double>(f.asFloat());
}

// A null field counts as 0, for sums where a missing entry adds nothing.
double number(const dbmanage::Field &f)
{
    return f.isNull() ? 0.0 : f.asFloat();
}

// A null timestamp gives an empty Moment, which dutyBound passes on as its fallback and
// summarisePerDiem treats as a missing bound.
calc::Moment momentOf(const dbmanage::Field &f)
{
    return f.isNull() ? calc::Moment() : calc::Moment::fromDateTime(f.asDateTime());
}

// A refusal of the calculation that has been explained to the user already.
struct Refused
{
    // Thrown inside CalcPerDiem's unit of work, so it leaves before the commit; the catch shows
    // this text.
    QString message;
};

// Shorthand for the column definitions of the two in-memory tables.
dbmanage::FieldDef def(const QString &name, dbmanage::FieldType type, int length, int decimals = 0)
{
    return dbmanage::FieldDef{name, type, length, decimals};
}

}  // namespace

// --- fuel arithmetic ---------------------------------------------------------------------------

double roundCents(double value)
{
    // NaN and infinities are returned unchanged instead of going through the rounding.
    if (!std::isfinite(value))
        return value;
    // The cents as the decimal figure means them: 4.125 is kept as 4.12499999…, a half all
    // the same.
    const double cents = std::round(value * 100.0 * 1e6) / 1e6;
    // Half-to-even on the cleaned cents: 4.125 gives 412.5 cents, whole 412 is even and stays,
    // giving 4.12; 4.135 gives 413.5, 413 is odd so it becomes 414, giving 4.14. Other fractions
    // take std::round.
    const double whole = std::floor(cents);
    double rounded = std::round(cents);
    if (cents - whole == 0.5)
        rounded = std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
    return rounded / 100.0;
}

std::optional<double> fuelQuotient(std::optional<double> amount, std::optional<double> quantity)
{
    // Zero or negative inputs give nothing, so a zero quantity never divides and a zero price
    // never yields a cost.
    if (!amount || !quantity || *amount <= 0 || *quantity <= 0)
        return std::nullopt;
    return roundCents(*amount / *quantity);
}

std::optional<double> fuelProduct(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b || *a <= 0 || *b <= 0)
        return std::nullopt;
    return roundCents(*a * *b);
}

// --- per diem ----------------------------------------------------------------------------------

namespace {

calc::Moment dutyBound(QDate date, QTime time, int zone, calc::Moment fallback)
{
    // Without a time the fallback moment is used, and it may itself be empty. A time whose date is
    // missing or whose zone is invalid gives an empty bound, not the fallback.
    if (!time.isValid())
        return fallback;
    if (!date.isValid() || !calc::isValidZone(zone))
        return {};
    return calc::localToZulu(zone, calc::Moment::fromDateTime(date, time));
}

}  // namespace

calc::Moment dutyStartOf(QDate onDate, QTime onTime, int zone, calc::Moment outTs)
{
    return dutyBound(onDate, onTime, zone, outTs);
}

calc::Moment dutyEndOf(QDate offDate, QTime offTime, int zone, calc::Moment inTs)
{
    return dutyBound(offDate, offTime, zone, inTs);
}

PerDiemSummary summarisePerDiem(const std::vector<PerDiemLeg> &legs, QDate today, calc::RoundingScheme scheme)
{
    PerDiemSummary s;
    s.tripDate = today;
    for (std::size_t k = 0; k < legs.size(); ++k) {
        const PerDiemLeg &leg = legs[k];
        // Only the first leg sets the trip date and starts the route. With no legs the loop never
        // runs and today stays the trip date.
        if (k == 0) {
            s.tripDate = leg.depDate;
            s.route = leg.from.trimmed() + u"-"_s + leg.to.trimmed();
        } else {
            s.route += u"-"_s + leg.to.trimmed();
        }
        // A later leg starts at the previous leg's duty end, ignoring its own duty start. Leg 1
        // ends 10:00 and leg 2 ends 14:00, so leg 2 counts 4 hours, ground time included.
        const calc::Moment start = k == 0 ? leg.dutyStart : legs[k - 1].dutyEnd;
        const calc::Moment end = leg.dutyEnd;
        double hours = 0;
        // An empty bound, or an end not after the start, leaves the leg at 0 hours.
        if (!start.isEmpty() && !end.isEmpty() && end > start)
            hours = calc::decimalHoursBetween(end, start, scheme);
        PerDiemLegHours h;
        (leg.international ? h.international : h.domestic) = hours;
        s.legs.push_back(h);
        (leg.international ? s.international : s.domestic) += hours;
        // Overnight allowance is the leg's overnight count times its rate, summed over the legs.
        s.overnights += leg.overnights * leg.overnightRate;
    }
    // Sums of tenths, kept as tenths.
    s.domestic = std::round(s.domestic * 10.0) / 10.0;
    s.international = std::round(s.international * 10.0) / 10.0;
    return s;
}

// --- the rules ---------------------------------------------------------------------------------

FuelPerDiemRules::FuelPerDiemRules(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options)
{
    // The reference dynamic_cast throws std::bad_cast if the component is not a Table.
    m_flights = &dynamic_cast<dbmanage::Table &>(dm.component(component::tblFltLog));
    m_legs = &dynamic_cast<dbmanage::Table &>(dm.component(component::tblFltLeg));
    using T = dbmanage::FieldType;
    // Per-leg hours of the last calculation, one row per leg, numbered by position.
    m_pdCalc = std::make_unique<dbmanage::MemTable>(QList<dbmanage::FieldDef>{
        def(u"Leg"_s, T::ShortInt, 2), def(u"PD_Dom_Hrs"_s, T::Double, 8, 1), def(u"PD_Intl_Hrs"_s, T::Double, 8, 1)});
    // One row per pilot, built by AddLegToPilotLine while a flight closes.
    m_pdLog = std::make_unique<dbmanage::MemTable>(QList<dbmanage::FieldDef>{
        def(u"Pilot_No"_s, T::Character, 15), def(u"Log_No"_s, T::Character, 15), def(u"Acft_No"_s, T::Character, 15),
        def(u"Trip_Date"_s, T::Date, 4), def(u"Route"_s, T::Character, 255), def(u"PD_Dom_Hrs"_s, T::Double, 8, 1),
        def(u"PD_Intl_Hrs"_s, T::Double, 8, 1), def(u"PD_Flt_Hrs"_s, T::Double, 8, 1),
        def(u"PD_NonFlt_Hrs"_s, T::Double, 8, 1), def(u"PD_Dom_Rate"_s, T::Double, 8, 2),
        def(u"PD_Intl_Rate"_s, T::Double, 8, 2), def(u"PD_Flt_Rate"_s, T::Double, 8, 2),
        def(u"PD_NonFlt_Rate"_s, T::Double, 8, 2), def(u"PD_Tot_Pay"_s, T::Double, 8, 2),
        def(u"PD_Day_Pay"_s, T::Double, 8, 2), def(u"PD_Tot_Ov"_s, T::Double, 8, 2)});
    m_pdCalc->open();
    m_pdLog->open();
    // Hooks go on at each connect, or at once when already connected; m_fieldsInstalled keeps a
    // reconnect from adding them twice.
    connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &FuelPerDiemRules::installFields);
    if (m_dm.adcOps.isConnected())
        installFields();
}

FuelPerDiemRules::~FuelPerDiemRules() = default;

void FuelPerDiemRules::installFields()
{
    if (m_fieldsInstalled)
        return;
    // Adds an onChange handler to a leg field that runs the rule on the field's dataset; the
    // subscription lives in m_handlers and goes with this object.
    const auto hook = [this](const QString &field, void (FuelPerDiemRules::*rule)(dbmanage::Dataset &)) {
        m_handlers << (*m_legs)[field].onChange.add([this, rule](dbmanage::Field &f) { (this->*rule)(*f.dataset()); });
    };
    // A change to either quantity or cost recomputes the price (cost ÷ quantity); a change to the
    // price recomputes the cost instead (quantity × price).
    hook(field::Fuel_Purchased, &FuelPerDiemRules::CalcFuelPrice);
    hook(field::Fuel_Cost, &FuelPerDiemRules::CalcFuelPrice);
    hook(field::Fuel_Price, &FuelPerDiemRules::CalcFuelCost);
    hook(field::Base_Fuel, &FuelPerDiemRules::CalcBaseCost);
    hook(field::Base_Price, &FuelPerDiemRules::CalcBaseCost);
    // For base fuel the direction is reversed: quantity or price gives the cost, and a typed cost
    // gives the price.
    hook(field::Base_Cost, &FuelPerDiemRules::CalcBasePrice);
    m_fieldsInstalled = true;
}

void FuelPerDiemRules::fuelRule(dbmanage::Dataset &leg, const QString &result, std::optional<double> value)
{
    // The result field's own onChange handler then sees Batch and returns early. Setting
    // Fuel_Price here therefore does not run CalcFuelCost back.
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    // When there is no result, the target field is cleared to null rather than left stale.
    leg[result].setValue(value ? QVariant(*value) : QVariant());
}

void FuelPerDiemRules::CalcFuelPrice(dbmanage::Dataset &leg)
{
    // Also skipped during CalcPerDiem and any other Batch operation, so posting legs there does
    // not recompute fuel.
    if (m_dm.runningAs(core::Intent::Batch))
        return;
    fuelRule(leg, u"Fuel_Price"_s, fuelQuotient(numberOf(leg[field::Fuel_Cost]), numberOf(leg[field::Fuel_Purchased])));
}

void FuelPerDiemRules::CalcFuelCost(dbmanage::Dataset &leg)
{
    if (m_dm.runningAs(core::Intent::Batch))
        return;
    fuelRule(leg, u"Fuel_Cost"_s, fuelProduct(numberOf(leg[field::Fuel_Purchased]), numberOf(leg[field::Fuel_Price])));
}

void FuelPerDiemRules::CalcBaseCost(dbmanage::Dataset &leg)
{
    if (m_dm.runningAs(core::Intent::Batch))
        return;
    fuelRule(leg, u"Base_Cost"_s, fuelProduct(numberOf(leg[field::Base_Fuel]), numberOf(leg[field::Base_Price])));
}

void FuelPerDiemRules::CalcBasePrice(dbmanage::Dataset &leg)
{
    if (m_dm.runningAs(core::Intent::Batch))
        return;
    fuelRule(leg, u"Base_Price"_s, fuelQuotient(numberOf(leg[field::Base_Cost]), numberOf(leg[field::Base_Fuel])));
}

// --- per-diem calculation -----------------------------------------------------------------------

PerDiemLeg FuelPerDiemRules::perDiemLeg(const dbmanage::Dataset &leg) const
{
    const auto date = [&leg](const QString &name) {
        const dbmanage::Field &f = leg[name];
        return f.isNull() ? QDate() : f.asDate();
    };
    const auto time = [&leg](const QString &name) {
        const dbmanage::Field &f = leg[name];
        return f.isNull() ? QTime() : f.asTime();
    };
    // A null zone is passed on as 0; dutyBound decides whether that zone is valid.
    const int zone = leg[field::Zone].isNull() ? 0 : int(leg[field::Zone].asInteger());
    PerDiemLeg p;
    // Duty start comes from the On date and time, duty end from Off; Out_TS and In_TS are the
    // fallbacks when the time is empty.
    p.dutyStart = dutyStartOf(date(field::On_Date), time(field::On_Time), zone, momentOf(leg[field::Out_TS]));
    p.dutyEnd = dutyEndOf(date(field::Off_Date), time(field::Off_Time), zone, momentOf(leg[field::In_TS]));
    p.international = leg[field::PD_Intl_Leg].asBoolean();
    p.overnights = number(leg[field::PD_Overnights]);
    p.overnightRate = number(leg[field::PD_Ov_Rate]);
    p.from = leg[field::From].asString();
    p.to = leg[field::To].asString();
    p.depDate = date(field::Dep_Date);
    return p;
}

void FuelPerDiemRules::refuse(const QString &message) const
{
    // An empty message reports nothing.
    if (!message.isEmpty())
        m_dm.reportError(message);
}

bool FuelPerDiemRules::CalcPerDiem()
{
    dbmanage::Table &flight = *m_flights;
    dbmanage::Table &legs = *m_legs;
    // Without a usable current flight the call fails quietly, with no message.
    if (!flight.isActive() || flight.recNo() < 0 || flight[field::Log_No].asString().trimmed().isEmpty())
        return false;
    if (flight[field::Closed].asBoolean()) {
        refuse(kClosedMessage);
        return false;
    }
    core::TdmOps::BusyScope busy(m_dm);
    // What is typed goes in first; a record that will not post stops here.
    try {
        // Posts what is being typed first. A twq::Error is shown to the user; an AbortError
        // returns false silently.
        if (legs.isActive())
            legs.checkBrowseMode();
        flight.checkBrowseMode();
    } catch (const twq::Error &e) {
        refuse(e.message());
        return false;
    } catch (const AbortError &) {
        return false;
    }

    // Batch keeps the fuel handlers idle while legs are edited. The rollback restores
    // stickyEditSuspended on every exit.
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    const QScopedValueRollback<bool> sticky(m_dm.stickyEditSuspended, true);
    // The scope guard re-enables controls on every return or exception that follows.
    legs.disableControls();
    const auto thaw = qScopeGuard([&legs] { legs.enableControls(); });
    // Remembers the current leg's Leg_No so it can be found again at the end.
    const QVariant currentLeg = legs.isActive() && legs.recNo() >= 0 ? legs[field::Leg_No].value() : QVariant();

    std::vector<PerDiemLeg> legInputs;
    QVariantList legKeys;
    if (legs.isActive()) {
        // This pass only reads. legInputs and legKeys grow once per leg, so index k of sum.legs
        // matches legKeys[k] in the write pass.
        for (legs.first(); !legs.eof(); legs.next()) {
            legInputs.push_back(perDiemLeg(legs));
            legKeys << legs[field::Leg_No].value();
        }
    }
    const auto &o = m_options.current();
    const PerDiemSummary sum
        = summarisePerDiem(legInputs, m_dm.localNow().date(), m_options.formats().roundingScheme());

    bool ok = true;
    try {
        // Rebuilt from scratch each run, numbered 1, 2, … by position, not by Leg_No.
        m_pdCalc->clearRecords();
        for (std::size_t k = 0; k < sum.legs.size(); ++k) {
            m_pdCalc->append();
            (*m_pdCalc)[field::Leg].setValue(int(k) + 1);
            (*m_pdCalc)[field::PD_Dom_Hrs].setValue(sum.legs[k].domestic);
            (*m_pdCalc)[field::PD_Intl_Hrs].setValue(sum.legs[k].international);
            m_pdCalc->post();
        }
        // Only the commit below makes the writes stick; any throw before it skips the commit.
        dbmanage::UnitOfWork work(*flight.connection());
        for (int k = 0; k < legKeys.size(); ++k) {
            // Each leg is found again by key, since another user may have deleted it since the
            // read pass.
            if (!legs.locate({u"Leg_No"_s}, {legKeys.at(k)}))
                throw Refused{u"The per diem was not calculated: a leg of this flight was deleted by another user. "
                              u"Nothing was changed."_s};
            // Quiet, so the only message is the Refused text.
            if (!m_dm.TryEdit(&legs, 2, core::Tell::Quiet))
                throw Refused{kLegLocked};
            const PerDiemLegHours &h = sum.legs[std::size_t(k)];
            legs[field::PD_Dom_Hrs].setValue(h.domestic);
            legs[field::PD_Intl_Hrs].setValue(h.international);
            // Non-flight hours are per-diem hours minus Flit_Time, to tenths: 3.0 domestic + 0
            // international − 2.4 flight gives 0.6.
            legs[field::PD_NonFlt_Hrs].setValue(
                std::round((h.domestic + h.international - number(legs[field::Flit_Time])) * 10.0) / 10.0);
            legs.post();
        }
        if (!m_dm.TryEdit(&flight, 2, core::Tell::Quiet))
            throw Refused{kFlightLocked};
        // Trip_Date becomes null if the summary date is invalid. PD_Tot_Pay is the hourly pay: 4.0
        // h × 20 + 1.5 h × 30 gives 125.
        const auto set = [&flight](const QString &name, const QVariant &value) { flight[name].setValue(value); };
        set(field::Trip_Date, sum.tripDate.isValid() ? QVariant(sum.tripDate) : QVariant());
        set(field::Route, sum.route);
        set(field::PD_Dom_Hrs, sum.domestic);
        set(field::PD_Intl_Hrs, sum.international);
        set(field::PD_Dom_Rate, o.pdHRateDom);
        set(field::PD_Intl_Rate, o.pdHRateIntl);
        set(field::PD_Tot_Pay, sum.domestic * o.pdHRateDom + sum.international * o.pdHRateIntl);
        set(field::PD_Tot_Ov, sum.overnights);
        set(field::PD_Day_Pay, o.pdDayRate);
        flight.post();
        work.commit();
    } catch (const Refused &r) {
        refuse(r.message);
        ok = false;
    } catch (const twq::Error &e) {
        // Any other application error is shown behind the per-diem prefix.
        refuse(u"The per diem was not calculated: %1"_s.arg(e.message()));
        ok = false;
    } catch (const AbortError &) {
        ok = false;
    }
    // The remembered leg is found again whatever the outcome; an engine error here is ignored so
    // the result stands.
    try {
        if (currentLeg.isValid())
            legs.locate({u"Leg_No"_s}, {currentLeg});
    } catch (const dbmanage::EngineError &) {
    }
    return ok;
}

// --- pilot lines --------------------------------------------------------------------------------

void FuelPerDiemRules::ClearPilotLines()
{
    m_pdLog->clearRecords();
}

void FuelPerDiemRules::AddLegToPilotLine(const QString &pilotNo)
{
    dbmanage::MemTable &line = *m_pdLog;
    const dbmanage::Table &flight = *m_flights;
    const dbmanage::Table &leg = *m_legs;
    // A pilot without a line gets a new one, copying the flight's identity, route and rates and
    // zeroing every sum; an existing line goes into edit.
    if (!line.locate({u"Pilot_No"_s}, {pilotNo})) {
        line.append();
        line[field::Pilot_No].setValue(pilotNo);
        for (const QString &name : {u"Log_No"_s, u"Acft_No"_s, u"Trip_Date"_s, u"Route"_s, u"PD_Dom_Rate"_s,
                                    u"PD_Intl_Rate"_s, u"PD_Day_Pay"_s})
            line[name].setValue(flight[name].value());
        for (const QString &name :
             {u"PD_Dom_Hrs"_s, u"PD_Intl_Hrs"_s, u"PD_Flt_Hrs"_s, u"PD_NonFlt_Hrs"_s, u"PD_Tot_Pay"_s, u"PD_Tot_Ov"_s})
            line[name].setValue(0.0);
    } else {
        line.edit();
    }
    // Sums of tenths stay tenths.
    const auto add = [&line](const QString &name, double hours) {
        // Each addition is rounded back to tenths, so repeated sums do not drift.
        line[name].setValue(std::round((number(line[name]) + hours) * 10.0) / 10.0);
    };
    add(field::PD_Dom_Hrs, number(leg[field::PD_Dom_Hrs]));
    add(field::PD_Intl_Hrs, number(leg[field::PD_Intl_Hrs]));
    add(field::PD_Flt_Hrs, number(leg[field::Flit_Time]));
    add(field::PD_NonFlt_Hrs, number(leg[field::PD_NonFlt_Hrs]));
    // Overnight allowance accumulates each leg's count times rate, without rounding.
    line[field::PD_Tot_Ov].setValue(number(line[field::PD_Tot_Ov])
                                    + number(leg[field::PD_Overnights]) * number(leg[field::PD_Ov_Rate]));
    // Hourly pay is recomputed from the line's running hours at the flight's rates each time, not
    // accumulated per leg.
    line[field::PD_Tot_Pay].setValue(number(flight[field::PD_Dom_Rate]) * number(line[field::PD_Dom_Hrs])
                                     + number(flight[field::PD_Intl_Rate]) * number(line[field::PD_Intl_Hrs]));
    line.post();
}

}  // namespace twq::flights
