#include "flights/LegTimes.h"

#include "calc/Coordinates.h"
#include "calc/ElapsedTime.h"
#include "calc/GreatCircle.h"
#include "calc/Zones.h"
#include "core/datamodule/FieldRules.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"

#include <QScopedValueRollback>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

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
    return ds.findField(u"Leg_No"_s) != nullptr;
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
    dbmanage::Table *legs = m_dm.table(u"tblFltLeg"_s);
    dbmanage::Table *logbook = m_dm.table(u"tblPilotLog"_s);
    dbmanage::Table *aircraftLog = m_dm.table(u"tblAcftLog"_s);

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
            m_hooked << (*t)[u"Zone"_s].onValidate.add(core::refuseInvalidZone);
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

    dbmanage::Table *airports = m_dm.table(u"tblAirports"_s);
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
    clock.depDate = ds[u"Dep_Date"_s].isNull() ? QDate() : ds[u"Dep_Date"_s].asDate();
    clock.out = timeOf(ds[u"Time_Out"_s]);
    clock.off = timeOf(ds[u"Time_Off"_s]);
    clock.on = timeOf(ds[u"Time_On"_s]);
    clock.in = timeOf(ds[u"Time_In"_s]);
    if (leg) {
        clock.onDuty = timeOf(ds[u"On_Time"_s]);
        clock.offDuty = timeOf(ds[u"Off_Time"_s]);
    }
    const LegEventDates dates = AdjustedLegDates(clock);

    ds[u"Date_Out"_s].setValue(dates.out);
    ds[u"Date_Off"_s].setValue(dates.off);
    ds[u"Date_On"_s].setValue(dates.on);
    ds[u"Date_In"_s].setValue(dates.in);
    if (!leg)
        return;
    ds[u"On_Date"_s].setValue(dates.onDuty);
    ds[u"Off_Date"_s].setValue(dates.offDuty);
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

    const dbmanage::Field &depDate = ds[u"Dep_Date"_s];
    const QTime timeOut = timeOf(ds[u"Time_Out"_s]);
    const QTime timeIn = timeOf(ds[u"Time_In"_s]);
    if (depDate.isNull() || !timeOut.isValid() || !timeIn.isValid())
        return;
    const QTime timeOff = timeOf(ds[u"Time_Off"_s]);
    const QTime timeOn = timeOf(ds[u"Time_On"_s]);

    const Moment out = Moment::fromDateTime(depDate.asDate(), timeOut);
    const Moment in = Moment::fromDateTime(ds[u"Date_In"_s].asDate(), timeIn);
    const Moment off = timeOff.isValid() ? Moment::fromDateTime(ds[u"Date_Off"_s].asDate(), timeOff) : out;
    const Moment on = timeOn.isValid() ? Moment::fromDateTime(ds[u"Date_On"_s].asDate(), timeOn) : in;

    // Block time before the zulu in time: writing In_TS starts the day/night rule, which
    // splits the block time.
    const calc::RoundingScheme scheme = m_options.formats().roundingScheme();
    ds[u"Flit_Time"_s].setValue(calc::decimalHoursBetween(on, off, scheme));
    ds[u"Block_Time"_s].setValue(calc::decimalHoursBetween(in, out, scheme));

    const int zone = ds[u"Zone"_s].isNull() ? 0 : int(ds[u"Zone"_s].asInteger());
    if (!calc::isValidZone(zone)) {
        // A zone stored before it was checked: no zulu time is better than a wrong one.
        ds[u"Out_TS"_s].clear();
        ds[u"In_TS"_s].clear();
        return;
    }
    setMoment(ds[u"Out_TS"_s], calc::localToZulu(zone, out));
    setMoment(ds[u"In_TS"_s], calc::localToZulu(zone, in));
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
    const QVariant onTime = ds[u"On_Time"_s].value();
    const QVariant offTime = ds[u"Off_Time"_s].value();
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
    dbmanage::Table *airports = m_dm.table(u"tblAirports"_s);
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
    const dbmanage::Field &lat = q[u"Lat"_s];
    const dbmanage::Field &lon = q[u"Long"_s];
    // An airport whose position was never entered has no sun times, not those of 0°N 0°E.
    a.hasCoordinates = !lat.isNull() && !lon.isNull();
    a.latitude = lat.asFloat();
    a.longitude = lon.asFloat();
    a.seasons.international = q[u"PD_International"_s].asBoolean();
    a.seasons.hc1Start = int(q[u"PD_HC1_Start"_s].asInteger());
    a.seasons.hc1End = int(q[u"PD_HC1_End"_s].asInteger());
    a.seasons.hc2Start = int(q[u"PD_HC2_Start"_s].asInteger());
    a.seasons.hc2End = int(q[u"PD_HC2_End"_s].asInteger());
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
    const QString from = ds[u"From"_s].asString().trimmed();
    const QString to = ds[u"To"_s].asString().trimmed();
    if (from.isEmpty() || to.isEmpty())
        return;
    const bool leg = isLeg(ds);
    const Moment outTs = momentOf(ds[u"Out_TS"_s]);
    const Moment inTs = momentOf(ds[u"In_TS"_s]);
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
            ds[u"Distance"_s].setValue(*distance);
            ds[u"Dist_Units"_s].setValue(calc::distanceUnitText(unit));
        }
    }

    const SunClass takeoff = ClassifyAgainstWindow(outTs, momentOf(ds[u"Dep_SR"_s]), momentOf(ds[u"Dep_SS"_s]));
    const SunClass landing = ClassifyAgainstWindow(inTs, momentOf(ds[u"Arr_SR"_s]), momentOf(ds[u"Arr_SS"_s]));
    const double block = ds[u"Block_Time"_s].isNull() ? 0.0 : ds[u"Block_Time"_s].asFloat();
    const bool allDay = takeoff == SunClass::Day && landing == SunClass::Day;
    const bool allNight = takeoff == SunClass::Night && landing == SunClass::Night;
    const double dayHours = allDay ? block : 0.0;
    const double nightHours = allNight ? block : 0.0;

    if (leg) {
        ds[u"Takeoff"_s].setValue(takeoff == SunClass::Day ? u"D"_s : u"N"_s);
        ds[u"Landing"_s].setValue(landing == SunClass::Day ? u"D"_s : u"N"_s);
        // A leg by day has no night time, whatever an earlier timing left; a mixed or
        // undetermined one keeps what the pilot typed.
        if (allDay)
            ds[u"Night_Time"_s].clear();
        else if (nightHours > 0)
            ds[u"Night_Time"_s].setValue(nightHours);
        if (departure && ds[u"PD_Ov_Rate"_s].isNull()) {
            const auto &o = m_options.current();
            const QDate depDate = ds[u"Dep_Date"_s].isNull() ? QDate() : ds[u"Dep_Date"_s].asDate();
            ds[u"PD_Ov_Rate"_s].setValue(OvernightRate(departure->seasons, depDate, o.pdOvStd, o.pdOvHigh));
        }
        ds[u"PD_Intl_Leg"_s].setValue((departure && departure->seasons.international)
                                      || (arrival && arrival->seasons.international));
        return;
    }

    auto setCount = [&ds](const QString &name, bool one) {
        if (one)
            ds[name].setValue(1);
        else
            ds[name].clear();
    };
    setCount(u"Day_TO"_s, takeoff == SunClass::Day);
    setCount(u"Nit_TO"_s, takeoff == SunClass::Night);
    setCount(u"Day_Ldg"_s, landing == SunClass::Day);
    setCount(u"Nit_Ldg"_s, landing == SunClass::Night);
    // Through DayNitAdjust the rest of the block time becomes night hours, so day + night is
    // always the block time the totals add up; a mixed or undetermined movement is all night
    // until the pilot types the split.
    if (dayHours > 0)
        ds[u"Day_Hrs"_s].setValue(dayHours);
    else
        ds[u"Day_Hrs"_s].clear();
}

void LegTimeRules::DayNitAdjust(dbmanage::Field &changed)
{
    if (standingStill())
        return;
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    dbmanage::Dataset &ds = *changed.dataset();
    dbmanage::Field &day = ds[u"Day_Hrs"_s];
    dbmanage::Field &night = ds[u"Nit_Hrs"_s];
    const double block = ds[u"Block_Time"_s].isNull() ? 0.0 : ds[u"Block_Time"_s].asFloat();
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
    dbmanage::Table *flights = m_dm.table(u"tblFltLog"_s);
    dbmanage::Table *aircraft = m_dm.table(u"tblFltAcft"_s);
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
    const QVariant hours = ds[u"Flit_Time"_s].value();
    const QVariant landings = ds[u"Landing_Cnt"_s].value();
    const int engines = engineCount(ds[u"Log_No"_s].asString().trimmed());
    ds[u"AF_Hrs"_s].setValue(hours);
    ds[u"AF_Ldgs"_s].setValue(landings);
    for (int engine = 1; engine <= 4; ++engine) {
        if (engine > 1 && engines < engine)
            break;
        ds[u"E%1_Hrs"_s.arg(engine)].setValue(hours);
        ds[u"E%1_Cycles"_s.arg(engine)].setValue(landings);
    }
}

void LegTimeRules::Type_Of_TimeChange(dbmanage::Dataset &ds)
{
    ds[u"CFT"_s].setValue(IsCommercialFlightTime(ds[u"Type_Of_Time"_s].asString()));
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
        if (!leg[u"Date_In"_s].isNull())
            h.dateIn = leg[u"Date_In"_s].asDate();
        h.inTs = momentOf(leg[u"In_TS"_s]);
        h.to = leg[u"To"_s].asString().trimmed();
        h.hobbsIn = numberOf(leg[u"Hobbs_In"_s]);
        h.apuIn = numberOf(leg[u"APU_In"_s]);
        h.acIn = numberOf(leg[u"AC_In"_s]);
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
        if (airports && !before.to.isEmpty() && legs[u"From"_s].asString().trimmed() != before.to)
            legs[u"From"_s].setValue(before.to);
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
    dbmanage::Field &depDate = leg[u"Dep_Date"_s];
    if (depDate.isNull() && previousDateIn.isValid())
        depDate.setValue(previousDateIn);
    const QTime out = timeOf(leg[u"Time_Out"_s]);
    const int zone = leg[u"Zone"_s].isNull() ? 0 : int(leg[u"Zone"_s].asInteger());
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
    if (m_postingLeg || &leg != m_dm.table(u"tblFltLeg"_s) || !chainingWanted())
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
    dbmanage::Table *legs = m_dm.table(u"tblFltLeg"_s);
    if (!legs || !legs->isActive() || legs->isEditing() || legs->isEmpty())
        return;

    const core::TdmOps::BusyScope busy(m_dm);
    const QScopedValueRollback<bool> chaining(m_chaining, true);
    const QScopedValueRollback<bool> sticky(m_dm.stickyEditSuspended, true);
    legs->disableControls();
    const QVariant remembered = legs->fieldByName(u"Leg_No"_s)->value();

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
