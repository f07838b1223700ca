#include "flights/LegTimes.h"

#include "calc/Coordinates.h"
#include "calc/ElapsedTime.h"
#include "calc/GreatCircle.h"
#include "calc/Zones.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/FieldRules.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <QScopedValueRollback>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::flights {

using calc::Moment;

namespace {

// Crew positions of a leg, in their fixed order.
const QStringList &crewPrefixes()
{
    static const QStringList prefixes{u"C_"_s, u"F_"_s, u"A1_"_s, u"A2_"_s, u"A3_"_s, u"A4_"_s};
    return prefixes;
}

bool isLeg(const dbmanage::Dataset &ds)
{
    return ds.findField(field::Leg_No) != nullptr;
}

QTime timeOf(const dbmanage::Field &f)
{
    return f.isNull() ? QTime() : f.asTime();
}

Moment momentOf(const dbmanage::Field &f)
{
    if (f.isNull())
        return {};
    return Moment::fromDateTime(f.asDateTime());
}

std::optional<double> numberOf(const dbmanage::Field &f)
{
    if (f.isNull())
        return std::nullopt;
    return f.asFloat();
}

void setMoment(dbmanage::Field &f, Moment m)
{
    if (m.isEmpty())
        f.clear();
    else
        f.setValue(m.toDateTime());
}

void setNumber(dbmanage::Field &f, std::optional<double> value)
{
    if (value)
        f.setValue(*value);
    else
        f.clear();
}

// Day and night hours are tenths; the subtraction must not leave 1.2000000000000002 behind.
double tenths(double hours)
{
    return std::round(hours * 10.0) / 10.0;
}

}  // namespace

LegTimeRules::LegTimeRules(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options)
{
    // Field lists come from the database, so the handlers go on once it is connected.
    connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &LegTimeRules::install);
    if (m_dm.adcOps.isConnected())
        install();
}

LegTimeRules::~LegTimeRules()
{
    uninstall();
}

// A field the table lacks throws (EngineError naming the table and the field): a rule that
// silently never runs is worse than a start that stops.
void LegTimeRules::hook(dbmanage::Table *table, const QString &fieldName,
                        std::function<void(dbmanage::Field &)> handler)
{
    if (!table)
        return;
    m_hooked << (*table)[fieldName].onChange.add(std::move(handler));
}

void LegTimeRules::uninstall()
{
    m_hooked.clear();
}

void LegTimeRules::install()
{
    uninstall();
    dbmanage::Table *legs = m_dm.table(component::tblFltLeg);
    dbmanage::Table *logbook = m_dm.table(component::tblPilotLog);
    dbmanage::Table *aircraftLog = m_dm.table(component::tblAcftLog);

    auto onRecord = [](LegTimeRules *self, void (LegTimeRules::*rule)(dbmanage::Dataset &)) {
        return [self, rule](dbmanage::Field &f) { (self->*rule)(*f.dataset()); };
    };

    // A typed value that is not one is refused with the caption the pilot sees, not the field name.
    const std::pair<QString, QString> labels[] = {{u"Dep_Date"_s, u"Date"_s},
                                                  {u"Zone"_s, u"Time Zone"_s},
                                                  {u"Time_Out"_s, u"Out"_s},
                                                  {u"Time_Off"_s, u"Off"_s},
                                                  {u"Time_On"_s, u"On"_s},
                                                  {u"Time_In"_s, u"In"_s},
                                                  {u"Hobbs_Out"_s, u"Hobbs Out"_s},
                                                  {u"Hobbs_In"_s, u"Hobbs In"_s},
                                                  {u"Night_Time"_s, u"Night"_s},
                                                  {u"IMC_Time"_s, u"IMC"_s},
                                                  {u"Sched_Time"_s, u"Scheduled Block"_s}};
    for (dbmanage::Table *t : {legs, logbook})
        for (const auto &[name, label] : labels)
            if (dbmanage::Field *f = t ? t->findField(name) : nullptr)
                f->displayLabel = label;

    for (dbmanage::Table *t : {legs, logbook}) {
        for (const QString &name : {u"Dep_Date"_s, u"Zone"_s, u"Time_Out"_s, u"Time_Off"_s, u"Time_On"_s, u"Time_In"_s})
            hook(t, name, [this](dbmanage::Field &f) { CalcOutInBlockFlight(f); });
        for (const QString &name : {u"From"_s, u"To"_s, u"In_TS"_s})
            hook(t, name, onRecord(this, &LegTimeRules::CalcSunRiseSetDistPD));
        hook(t, u"Type_Of_Time"_s, onRecord(this, &LegTimeRules::Type_Of_TimeChange));
        // A zone of a day or more is a typing error; refused here, it never reaches the zulu
        // conversion.
        if (t)
            m_hooked << (*t)[field::Zone].onValidate.add(core::refuseInvalidZone);
    }

    hook(legs, u"On_Time"_s, onRecord(this, &LegTimeRules::DutyChange));
    hook(legs, u"Off_Time"_s, onRecord(this, &LegTimeRules::DutyChange));
    hook(legs, u"PD_Overnights"_s, onRecord(this, &LegTimeRules::CalcSunRiseSetDistPD));
    hook(legs, u"Hobbs_Out"_s, onRecord(this, &LegTimeRules::CalcHobbsFlightTime));
    hook(legs, u"Hobbs_In"_s, onRecord(this, &LegTimeRules::CalcHobbsFlightTime));
    hook(legs, u"Flit_Time"_s, onRecord(this, &LegTimeRules::SetAcftFields));
    hook(legs, u"Landing_Cnt"_s, onRecord(this, &LegTimeRules::SetAcftFields));
    for (dbmanage::Table *t : {legs, aircraftLog}) {
        hook(t, u"APU_Out"_s, onRecord(this, &LegTimeRules::CalcAPUHrs));
        hook(t, u"APU_In"_s, onRecord(this, &LegTimeRules::CalcAPUHrs));
        hook(t, u"AC_Out"_s, onRecord(this, &LegTimeRules::CalcACHours));
        hook(t, u"AC_In"_s, onRecord(this, &LegTimeRules::CalcACHours));
    }
    hook(logbook, u"Day_Hrs"_s, [this](dbmanage::Field &f) { DayNitAdjust(f); });
    hook(logbook, u"Nit_Hrs"_s, [this](dbmanage::Field &f) { DayNitAdjust(f); });

    dbmanage::Table *airports = m_dm.table(component::tblAirports);
    for (const QString &name : {u"Lat_D"_s, u"Lat_M"_s, u"Lat_S"_s, u"Lat_NS"_s})
        hook(airports, name, onRecord(this, &LegTimeRules::CalcDecLat));
    for (const QString &name : {u"Long_D"_s, u"Long_M"_s, u"Long_S"_s, u"Long_EW"_s})
        hook(airports, name, onRecord(this, &LegTimeRules::CalcDecLong));
}

bool LegTimeRules::standingStill() const
{
    return m_dm.runningAs(core::Intent::Batch | core::Intent::PostOnBehalf);
}

// --- dates, block, flight and zulu ----------------------------------------------------------

void LegTimeRules::AdjustFltLegDates(dbmanage::Dataset &ds)
{
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    const bool leg = isLeg(ds);
    LegClock clock;
    clock.depDate = ds[field::Dep_Date].isNull() ? QDate() : ds[field::Dep_Date].asDate();
    clock.out = timeOf(ds[field::Time_Out]);
    clock.off = timeOf(ds[field::Time_Off]);
    clock.on = timeOf(ds[field::Time_On]);
    clock.in = timeOf(ds[field::Time_In]);
    if (leg) {
        clock.onDuty = timeOf(ds[field::On_Time]);
        clock.offDuty = timeOf(ds[field::Off_Time]);
    }
    const LegEventDates dates = AdjustedLegDates(clock);

    ds[field::Date_Out].setValue(dates.out);
    ds[field::Date_Off].setValue(dates.off);
    ds[field::Date_On].setValue(dates.on);
    ds[field::Date_In].setValue(dates.in);
    if (!leg)
        return;
    ds[field::On_Date].setValue(dates.onDuty);
    ds[field::Off_Date].setValue(dates.offDuty);
    for (const QString &prefix : crewPrefixes()) {
        ds[prefix + u"On_Date"_s].setValue(dates.onDuty);
        ds[prefix + u"Off_Date"_s].setValue(dates.offDuty);
    }
}

void LegTimeRules::CalcOutInBlockFlight(dbmanage::Dataset &ds)
{
    if (standingStill())
        return;
    AdjustFltLegDates(ds);

    const dbmanage::Field &depDate = ds[field::Dep_Date];
    const QTime timeOut = timeOf(ds[field::Time_Out]);
    const QTime timeIn = timeOf(ds[field::Time_In]);
    if (depDate.isNull() || !timeOut.isValid() || !timeIn.isValid())
        return;
    const QTime timeOff = timeOf(ds[field::Time_Off]);
    const QTime timeOn = timeOf(ds[field::Time_On]);

    const Moment out = Moment::fromDateTime(depDate.asDate(), timeOut);
    const Moment in = Moment::fromDateTime(ds[field::Date_In].asDate(), timeIn);
    const Moment off = timeOff.isValid() ? Moment::fromDateTime(ds[field::Date_Off].asDate(), timeOff) : out;
    const Moment on = timeOn.isValid() ? Moment::fromDateTime(ds[field::Date_On].asDate(), timeOn) : in;

    // Block time before the zulu in time: writing In_TS starts the day/night rule, which
    // splits the block time.
    const calc::RoundingScheme scheme = m_options.formats().roundingScheme();
    ds[field::Flit_Time].setValue(calc::decimalHoursBetween(on, off, scheme));
    ds[field::Block_Time].setValue(calc::decimalHoursBetween(in, out, scheme));

    const int zone = ds[field::Zone].isNull() ? 0 : int(ds[field::Zone].asInteger());
    if (!calc::isValidZone(zone)) {
        // A zone stored before it was checked: no zulu time is better than a wrong one.
        ds[field::Out_TS].clear();
        ds[field::In_TS].clear();
        return;
    }
    setMoment(ds[field::Out_TS], calc::localToZulu(zone, out));
    setMoment(ds[field::In_TS], calc::localToZulu(zone, in));
}

void LegTimeRules::CalcOutInBlockFlight(dbmanage::Field &changed)
{
    dbmanage::Dataset &ds = *changed.dataset();
    CalcOutInBlockFlight(ds);
    if (standingStill() || !changed.isNull())
        return;
    const QString name = changed.name();
    const bool source = name.compare(u"Dep_Date"_s, Qt::CaseInsensitive) == 0
                        || name.compare(u"Time_Out"_s, Qt::CaseInsensitive) == 0
                        || name.compare(u"Time_In"_s, Qt::CaseInsensitive) == 0;
    if (!source)
        return;
    // Figures of times that are no longer there would be posted as if they still held. The
    // zulu in time goes last: clearing it makes the day/night rule look again.
    for (const QString &derived : {u"Block_Time"_s, u"Flit_Time"_s, u"Out_TS"_s, u"In_TS"_s})
        ds[derived].clear();
}

void LegTimeRules::DutyChange(dbmanage::Dataset &ds)
{
    if (standingStill())
        return;
    AdjustFltLegDates(ds);
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    const QVariant onTime = ds[field::On_Time].value();
    const QVariant offTime = ds[field::Off_Time].value();
    // Separate stored copies: each crew member's duty period can be changed on its own later.
    for (const QString &prefix : crewPrefixes()) {
        ds[prefix + u"On_Time"_s].setValue(onTime);
        ds[prefix + u"Off_Time"_s].setValue(offTime);
    }
}

// --- sun, distance, day and night -----------------------------------------------------------

std::optional<LegTimeRules::Airport> LegTimeRules::lookupAirport(const QString &id) const
{
    const QString key = id.trimmed();
    dbmanage::Table *airports = m_dm.table(component::tblAirports);
    if (key.isEmpty() || !airports)
        return std::nullopt;
    dbmanage::Query q(&m_dm.adcOps);
    q.setSql(u"SELECT \"Lat\", \"Long\", \"PD_International\", \"PD_HC1_Start\", \"PD_HC1_End\", "
             u"\"PD_HC2_Start\", \"PD_HC2_End\" FROM %1 WHERE \"ID\" = :ID"_s.arg(
                 dbmanage::quoteIdentifier(airports->tableName())));
    q.setParam(u"ID"_s, key, dbmanage::ParamType::String);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    Airport a;
    const dbmanage::Field &lat = q[field::Lat];
    const dbmanage::Field &lon = q[field::Long];
    // An airport whose position was never entered has no sun times, not those of 0°N 0°E.
    a.hasCoordinates = !lat.isNull() && !lon.isNull();
    a.latitude = lat.asFloat();
    a.longitude = lon.asFloat();
    a.seasons.international = q[field::PD_International].asBoolean();
    a.seasons.hc1Start = int(q[field::PD_HC1_Start].asInteger());
    a.seasons.hc1End = int(q[field::PD_HC1_End].asInteger());
    a.seasons.hc2Start = int(q[field::PD_HC2_Start].asInteger());
    a.seasons.hc2End = int(q[field::PD_HC2_End].asInteger());
    return a;
}

std::optional<double> LegTimeRules::OvernightRateAt(const QString &airportId, QDate depDate) const
{
    const auto airport = lookupAirport(airportId);
    if (!airport)
        return std::nullopt;
    const auto &o = m_options.current();
    return OvernightRate(airport->seasons, depDate, o.pdOvStd, o.pdOvHigh);
}

void LegTimeRules::CalcSunRiseSetDistPD(dbmanage::Dataset &ds)
{
    if (standingStill())
        return;
    const QString from = ds[field::From].asString().trimmed();
    const QString to = ds[field::To].asString().trimmed();
    if (from.isEmpty() || to.isEmpty())
        return;
    const bool leg = isLeg(ds);
    const Moment outTs = momentOf(ds[field::Out_TS]);
    const Moment inTs = momentOf(ds[field::In_TS]);
    const auto departure = lookupAirport(from);
    const auto arrival = lookupAirport(to);

    // The window of an airport that is not in the list (or has no position) is cleared rather
    // than left from the airport typed before.
    auto setWindow
        = [&ds](const std::optional<Airport> &airport, Moment ts, const QString &early, const QString &late) {
        std::optional<calc::SunWindow> window;
        if (airport && airport->hasCoordinates)
            window = DaylightWindowFor(airport->latitude, airport->longitude, ts);
        setMoment(ds[early], window ? window->earlyBound : Moment());
        setMoment(ds[late], window ? window->lateBound : Moment());
    };
    setWindow(departure, outTs, u"Dep_SR"_s, u"Dep_SS"_s);
    setWindow(arrival, inTs, u"Arr_SR"_s, u"Arr_SS"_s);

    if (departure && arrival && departure->hasCoordinates && arrival->hasCoordinates) {
        const calc::DistanceUnit unit = m_options.current().distanceUnit;
        const auto distance = calc::greatCircleDistance(unit, departure->latitude, departure->longitude,
                                                        arrival->latitude, arrival->longitude);
        if (distance) {
            ds[field::Distance].setValue(*distance);
            ds[field::Dist_Units].setValue(calc::distanceUnitText(unit));
        }
    }

    const SunClass takeoff = ClassifyAgainstWindow(outTs, momentOf(ds[field::Dep_SR]), momentOf(ds[field::Dep_SS]));
    const SunClass landing = ClassifyAgainstWindow(inTs, momentOf(ds[field::Arr_SR]), momentOf(ds[field::Arr_SS]));
    const double block = ds[field::Block_Time].isNull() ? 0.0 : ds[field::Block_Time].asFloat();
    const bool allDay = takeoff == SunClass::Day && landing == SunClass::Day;
    const bool allNight = takeoff == SunClass::Night && landing == SunClass::Night;
    const double dayHours = allDay ? block : 0.0;
    const double nightHours = allNight ? block : 0.0;

    if (leg) {
        ds[field::Takeoff].setValue(takeoff == SunClass::Day ? u"D"_s : u"N"_s);
        ds[field::Landing].setValue(landing == SunClass::Day ? u"D"_s : u"N"_s);
        // A leg by day has no night time, whatever an earlier timing left; a mixed or
        // undetermined one keeps what the pilot typed.
        if (allDay)
            ds[field::Night_Time].clear();
        else if (nightHours > 0)
            ds[field::Night_Time].setValue(nightHours);
        if (departure && ds[field::PD_Ov_Rate].isNull()) {
            const auto &o = m_options.current();
            const QDate depDate = ds[field::Dep_Date].isNull() ? QDate() : ds[field::Dep_Date].asDate();
            ds[field::PD_Ov_Rate].setValue(OvernightRate(departure->seasons, depDate, o.pdOvStd, o.pdOvHigh));
        }
        ds[field::PD_Intl_Leg].setValue((departure && departure->seasons.international)
                                        || (arrival && arrival->seasons.international));
        return;
    }

    auto setCount = [&ds](const QString &name, bool one) {
        if (one)
            ds[name].setValue(1);
        else
            ds[name].clear();
    };
    setCount(field::Day_TO, takeoff == SunClass::Day);
    setCount(field::Nit_TO, takeoff == SunClass::Night);
    setCount(field::Day_Ldg, landing == SunClass::Day);
    setCount(field::Nit_Ldg, landing == SunClass::Night);
    // Through DayNitAdjust the rest of the block time becomes night hours, so day + night is
    // always the block time the totals add up; a mixed or undetermined movement is all night
    // until the pilot types the split.
    if (dayHours > 0)
        ds[field::Day_Hrs].setValue(dayHours);
    else
        ds[field::Day_Hrs].clear();
}

void LegTimeRules::DayNitAdjust(dbmanage::Field &changed)
{
    if (standingStill())
        return;
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    dbmanage::Dataset &ds = *changed.dataset();
    dbmanage::Field &day = ds[field::Day_Hrs];
    dbmanage::Field &night = ds[field::Nit_Hrs];
    const double block = ds[field::Block_Time].isNull() ? 0.0 : ds[field::Block_Time].asFloat();
    const double given = changed.isNull() ? 0.0 : changed.asFloat();
    dbmanage::Field &other = (&changed == &day) ? night : day;
    other.setValue(tenths(block - given));
    for (dbmanage::Field *f : {&day, &night}) {
        if (!f->isNull() && f->asFloat() == 0.0)
            f->clear();
    }
}

// --- airport coordinates ---------------------------------------------------------------------

namespace {

// The decimal degrees of an airport's degree, minute and second fields and hemisphere letter;
// nothing while none of the three numbers is there (a position never entered).
template <typename Convert>
void setDecimalDegrees(dbmanage::Dataset &ds, const QString &prefix, const QString &letterField, const QString &target,
                       Convert convert)
{
    const auto d = numberOf(ds[prefix + u"_D"_s]);
    const auto m = numberOf(ds[prefix + u"_M"_s]);
    const auto sec = numberOf(ds[prefix + u"_S"_s]);
    if (!d && !m && !sec) {
        ds[target].clear();
        return;
    }
    ds[target].setValue(convert(d.value_or(0.0), m.value_or(0.0), sec.value_or(0.0), ds[letterField].asString()));
}

}  // namespace

void LegTimeRules::CalcDecLat(dbmanage::Dataset &ds)
{
    if (standingStill())
        return;
    setDecimalDegrees(ds, u"Lat"_s, u"Lat_NS"_s, u"Lat"_s, calc::decimalLatitude);
}

void LegTimeRules::CalcDecLong(dbmanage::Dataset &ds)
{
    if (standingStill())
        return;
    setDecimalDegrees(ds, u"Long"_s, u"Long_EW"_s, u"Long"_s, calc::decimalLongitude);
}

// --- meters ----------------------------------------------------------------------------------

void LegTimeRules::meterRule(dbmanage::Dataset &ds, const QString &meter)
{
    if (standingStill())
        return;
    setNumber(ds[meter + u"_Hrs"_s], MeterDifference(numberOf(ds[meter + u"_Out"_s]), numberOf(ds[meter + u"_In"_s])));
}

void LegTimeRules::CalcHobbsFlightTime(dbmanage::Dataset &ds)
{
    meterRule(ds, u"Hobbs"_s);
}

void LegTimeRules::CalcAPUHrs(dbmanage::Dataset &ds)
{
    meterRule(ds, u"APU"_s);
}

void LegTimeRules::CalcACHours(dbmanage::Dataset &ds)
{
    meterRule(ds, u"AC"_s);
}

// --- airframe, engines, kind of flying -------------------------------------------------------

int LegTimeRules::engineCount(const QString &logNo) const
{
    dbmanage::Table *flights = m_dm.table(component::tblFltLog);
    dbmanage::Table *aircraft = m_dm.table(component::tblFltAcft);
    if (logNo.isEmpty() || !flights || !aircraft)
        return 0;
    dbmanage::Query q(&m_dm.adcOps);
    q.setSql(u"SELECT a.\"No_Engines\" AS N FROM %1 f JOIN %2 a ON a.\"Acft_No\" = f.\"Acft_No\" "
             u"WHERE f.\"Log_No\" = :LogNo"_s.arg(dbmanage::quoteIdentifier(flights->tableName()),
                                                  dbmanage::quoteIdentifier(aircraft->tableName())));
    q.setParam(u"LogNo"_s, logNo, dbmanage::ParamType::String);
    q.open();
    return q.isEmpty() ? 0 : int(q[u"N"_s].asInteger());
}

void LegTimeRules::SetAcftFields(dbmanage::Dataset &ds)
{
    // Runs in batch mode too: routines that write flight time or landings expect the figures
    // to follow.
    const QVariant hours = ds[field::Flit_Time].value();
    const QVariant landings = ds[field::Landing_Cnt].value();
    const int engines = engineCount(ds[field::Log_No].asString().trimmed());
    ds[field::AF_Hrs].setValue(hours);
    ds[field::AF_Ldgs].setValue(landings);
    for (int engine = 1; engine <= 4; ++engine) {
        if (engine > 1 && engines < engine)
            break;
        ds[u"E%1_Hrs"_s.arg(engine)].setValue(hours);
        ds[u"E%1_Cycles"_s.arg(engine)].setValue(landings);
    }
}

void LegTimeRules::Type_Of_TimeChange(dbmanage::Dataset &ds)
{
    ds[field::CFT].setValue(IsCommercialFlightTime(ds[field::Type_Of_Time].asString()));
}

// --- chaining the following legs -------------------------------------------------------------

namespace {

// What a leg hands on to the next one.
struct Handover
{
    QDate dateIn;
    Moment inTs;  // zulu
    QString to;
    std::optional<double> hobbsIn, apuIn, acIn;

    static Handover of(const dbmanage::Dataset &leg)
    {
        Handover h;
        if (!leg[field::Date_In].isNull())
            h.dateIn = leg[field::Date_In].asDate();
        h.inTs = momentOf(leg[field::In_TS]);
        h.to = leg[field::To].asString().trimmed();
        h.hobbsIn = numberOf(leg[field::Hobbs_In]);
        h.apuIn = numberOf(leg[field::APU_In]);
        h.acIn = numberOf(leg[field::AC_In]);
        return h;
    }
};

}  // namespace

bool LegTimeRules::chainFrom(dbmanage::Table &legs)
{
    const bool dates = m_chainingToggles.dates;
    const bool airports = m_chainingToggles.airports;
    const bool meters = m_chainingToggles.meters;
    Handover before = Handover::of(legs);
    legs.next();
    while (!legs.eof()) {
        if (!m_dm.TryEdit(&legs, 2, core::Tell::Quiet))
            return false;
        if (dates)
            chainDate(legs, before.dateIn, before.inTs);
        // Only what the leg before actually holds is carried: an empty arrival or reading
        // there must not wipe what was typed here.
        if (airports && !before.to.isEmpty() && legs[field::From].asString().trimmed() != before.to)
            legs[field::From].setValue(before.to);
        if (meters) {
            const std::pair<QString, std::optional<double>> readings[]
                = {{u"Hobbs_Out"_s, before.hobbsIn}, {u"APU_Out"_s, before.apuIn}, {u"AC_Out"_s, before.acIn}};
            for (const auto &[name, reading] : readings) {
                dbmanage::Field &out = legs[name];
                if (reading && (out.isNull() || out.asFloat() != *reading))
                    out.setValue(*reading);
            }
        }
        legs.post();
        before = Handover::of(legs);
        legs.next();
    }
    return true;
}

void LegTimeRules::chainDate(dbmanage::Dataset &leg, QDate previousDateIn, Moment previousInTs)
{
    dbmanage::Field &depDate = leg[field::Dep_Date];
    if (depDate.isNull() && previousDateIn.isValid())
        depDate.setValue(previousDateIn);
    const QTime out = timeOf(leg[field::Time_Out]);
    const int zone = leg[field::Zone].isNull() ? 0 : int(leg[field::Zone].asInteger());
    if (!depDate.isNull() && out.isValid() && !previousInTs.isEmpty() && calc::isValidZone(zone)) {
        // Compared as moments in GMT: the clock dates of two zones say nothing of the order,
        // and an out time after midnight is on the day after an arrival before it.
        const Moment outTs = calc::localToZulu(zone, Moment::fromDateTime(depDate.asDate(), out));
        const qint64 behind = previousInTs.toMSecs() - outTs.toMSecs();
        if (behind > 0)
            depDate.setValue(depDate.asDate().addDays((behind + Moment::MSecsPerDay - 1) / Moment::MSecsPerDay));
        return;
    }
    // Without the times to compare, the dates are: never before the day the leg before ended.
    if (previousDateIn.isValid() && depDate.asDate() < previousDateIn)
        depDate.setValue(previousDateIn);
}

bool LegTimeRules::chainingWanted() const
{
    if (!m_chainingToggles.dates && !m_chainingToggles.airports && !m_chainingToggles.meters)
        return false;
    return !(m_dm.runningAs(core::Intent::Batch | core::Intent::PostOnBehalf) || m_dm.postingByTimer || m_chaining);
}

void LegTimeRules::PostLegWithFollowingLegs(dbmanage::Dataset &leg)
{
    if (m_postingLeg || &leg != m_dm.table(component::tblFltLeg) || !chainingWanted())
        return;
    const QScopedValueRollback<bool> posting(m_postingLeg, true);
    // The post below runs the leg's handlers again, this one standing aside; its after-post
    // handler chains inside this transaction, in a savepoint of its own, so a locked leg
    // further on undoes only the chaining. Any failure of the leg's own write or of the commit
    // leaves the transaction to roll back and goes on to the caller as the post's failure.
    dbmanage::UnitOfWork work(m_dm.adcOps);
    leg.post();
    work.commit();
}

void LegTimeRules::ChainFollowingLegs()
{
    if (!chainingWanted())
        return;
    dbmanage::Table *legs = m_dm.table(component::tblFltLeg);
    if (!legs || !legs->isActive() || legs->isEditing() || legs->isEmpty())
        return;

    const core::TdmOps::BusyScope busy(m_dm);
    const QScopedValueRollback<bool> chaining(m_chaining, true);
    const QScopedValueRollback<bool> sticky(m_dm.stickyEditSuspended, true);
    legs->disableControls();
    const QVariant remembered = legs->fieldByName(field::Leg_No)->value();

    try {
        dbmanage::UnitOfWork work(m_dm.adcOps);
        bool done = false;
        try {
            done = chainFrom(*legs);
        } catch (const std::exception &) {
            done = false;
        }
        if (done) {
            work.commit();
        } else if (legs->isEditing()) {
            // The leg being changed goes back before the transaction is rolled back.
            legs->cancel();
        }
    } catch (const std::exception &) {
        // A failed commit: the unit of work has rolled everything back.
        try {
            if (legs->isEditing())
                legs->cancel();
        } catch (const std::exception &) {
        }
    }

    try {
        legs->locate({u"Leg_No"_s}, {remembered});
    } catch (const std::exception &) {
    }
    legs->enableControls();
}

}  // namespace twq::flights
