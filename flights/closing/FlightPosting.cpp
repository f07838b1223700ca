#include "flights/closing/FlightPosting.h"

#include "aircraft/Squawks.h"
#include "calc/ElapsedTime.h"
#include "calc/Moment.h"
#include "calc/Zones.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/RequireTable.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/FrozenControls.h"
#include "dbmanage/engine/MemTable.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "flights/FlightLogs.h"
#include "flights/FuelPerDiem.h"
#include "pilots/PilotRules.h"

#include <QScopedValueRollback>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::flights::closing {

namespace {

const QString kPairsDuty = u"On/Off Duty times must be entered in pairs."_s;
const QString kLockedMessage = u"Record is locked by another user. Try again later."_s;
constexpr int kMaxDutyPeriods = 100;

struct CrewPosition
{
    QString crewField;
    QString prefix;  // of the leg's flag and duty fields
    QString seat;    // of the logbook entry
};
const std::array<CrewPosition, 6> &crewPositions()
{
    static const std::array<CrewPosition, 6> positions{{
        {u"Captain"_s, u"C_"_s, u"PIC"_s},
        {u"FirstOfficer"_s, u"F_"_s, u"SIC"_s},
        {u"ACM1"_s, u"A1_"_s, u"OTH"_s},
        {u"ACM2"_s, u"A2_"_s, u"OTH"_s},
        {u"ACM3"_s, u"A3_"_s, u"OTH"_s},
        {u"ACM4"_s, u"A4_"_s, u"OTH"_s},
    }};
    return positions;
}

using Values = QHash<QString, QVariant>;

bool present(const Values &v, const QString &name)
{
    const QVariant x = v.value(name);
    if (!x.isValid() || x.isNull())
        return false;
    if (x.typeId() == QMetaType::QString)
        return !x.toString().trimmed().isEmpty();
    return true;
}

double number(const Values &v, const QString &name)
{
    return present(v, name) ? v.value(name).toDouble() : 0.0;
}

std::optional<double> reading(const Values &v, const QString &name)
{
    if (!present(v, name))
        return std::nullopt;
    return v.value(name).toDouble();
}

// Sums of decimal hours kept to the tenth they are stored with.
double tenths(double hours)
{
    return std::round(hours * 10.0) / 10.0;
}

// The current record's values; `Fields::Stored` leaves out calculated and looked-up fields,
// which would be worked out for nothing.
enum class Fields { Stored, All };
Values recordValues(const dbmanage::Dataset &ds, Fields which = Fields::Stored)
{
    Values v;
    for (const dbmanage::Field *f : ds.fields()) {
        if (which == Fields::Stored && f->kind() != dbmanage::FieldKind::Data)
            continue;
        v.insert(f->name(), f->isNull() ? QVariant() : f->value());
    }
    return v;
}

calc::Moment momentOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return calc::Moment::fromDate(v.toDate());
    return calc::Moment::fromDateTime(v.toDateTime());
}

calc::Moment dateAndTime(const QVariant &date, const QVariant &time)
{
    return calc::Moment::fromDateTime(date.toDate(), time.toTime());
}

// A list the closing appends to, emptied for the time: appending to a list shown under a pilot
// or an aircraft reads the whole of that list again after every row written (a pilot's
// logbook, an aircraft's 20-year log). Its window is frozen meanwhile, and it shows its rows
// again afterwards. `keyField` is the master key, never empty under a master.
class AppendOnlyScope
{
public:
    AppendOnlyScope(dbmanage::Table &table, const QString &keyField)
        : m_table(table), m_frozen(table), m_filter(table.filter()), m_filtered(table.filtered())
    {
        m_table.setFilter(u"empty(%1)"_s.arg(keyField));
        m_table.setFiltered(true);
    }
    ~AppendOnlyScope()
    {
        try {
            m_table.setFiltered(false);
            m_table.setFilter(m_filter);
            m_table.setFiltered(m_filtered);
        } catch (...) {
        }
    }
    AppendOnlyScope(const AppendOnlyScope &) = delete;
    AppendOnlyScope &operator=(const AppendOnlyScope &) = delete;

private:
    dbmanage::Table &m_table;
    dbmanage::FrozenControls m_frozen;
    QString m_filter;
    bool m_filtered;
};

// The text of the error that stopped a posting.
QString reason(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const twq::Error &e) {
        return e.message();
    } catch (const AbortError &) {
        return u"A record was refused."_s;
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return u"Unknown error."_s;
}

int engineCount(const Values &aircraft)
{
    return std::clamp(int(number(aircraft, u"No_Engines"_s)), 1, 4);
}

}  // namespace

// One leg as read before anything is written: its row in tblFltLeg and its fields.
struct FlightPosting::Leg
{
    int row = -1;
    Values values;
};

// A crew member's duty period, expressed in the zone of the leg it began on.
struct FlightPosting::DutyPeriod
{
    enum State { Empty, OnDuty, Complete };
    QString pilotNo;
    QVariant onDate, onTime, offDate, offTime;
    int zone = 0;
    State state = Empty;
};

// What the checks gathered: the flight, its legs and squawks, the duty periods and the sums.
struct FlightPosting::Collected
{
    Values flight;
    QList<Leg> legs;
    QList<DutyPeriod> duties;
    double flitSum = 0, blockSum = 0, apuHrs = 0, acHrs = 0, distance = 0, fuelBurn = 0;
    qint64 landings = 0, apuCycles = 0;
    std::optional<double> hobbsStart, hobbsEnd, apuOut, apuIn, acOut, acIn;
    QDate logDate;
    QTime landingTime;
    QVariant distUnits;

    // The hours the aircraft flew: by the Hobbs meter where it was read, else the legs' flight
    // time.
    double trip() const { return tenths(hobbsStart ? *hobbsEnd - *hobbsStart : flitSum); }
};

// A failed check of the entries: its message (empty when the user called the closing off).
class FlightPosting::Check
{
public:
    explicit Check(QString message = {}) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

FlightPosting::FlightPosting(core::TdmOps &dm, core::options::OptionsRecord &options, FlightLogRules &flights,
                             FuelPerDiemRules &perDiem, pilots::PilotRules &pilots, aircraft::SquawkRules &squawks,
                             const ClosingUi &ui)
    : m_dm(dm),
      m_options(options),
      m_flights(flights),
      m_perDiem(perDiem),
      m_pilots(pilots),
      m_squawks(squawks),
      m_ui(ui)
{
    for (const QString &c : {component::tblFltLog, component::tblFltLeg, component::tblFltSqk, component::tblPilots,
                             component::tblAircraft, component::tblAircraftW, component::tblShiftLog,
                             component::tblPilotLog, component::tblPDLog, component::tblAcftLog, component::tblSquawk})
        core::requireTable(dm, c);
}

void FlightPosting::status(const QString &text) const
{
    if (m_ui.workingStatus)
        m_ui.workingStatus(text);
}

PostResult FlightPosting::PostFlight(Limits limits, Interaction interaction)
{
    const bool interactive = interaction == Interaction::Interactive;
    m_lastFailure.clear();
    dbmanage::Table &flights = core::requireTable(m_dm, component::tblFltLog);
    dbmanage::Table &legs = core::requireTable(m_dm, component::tblFltLeg);
    dbmanage::Table &squawks = core::requireTable(m_dm, component::tblFltSqk);
    const QString flightNo = m_flights.FlightEmpty() ? QString() : flights[field::Flight_No].asString().trimmed();
    if (m_ui.workingCaption)
        m_ui.workingCaption(u"Closing flight # "_s + flightNo + u"..."_s);

    const core::OperationScope posting(m_dm, core::Intent::PostOnBehalf);
    const QScopedValueRollback<bool> sticky(m_dm.stickyEditSuspended, true);
    const dbmanage::FrozenControls frozenLegs(legs);
    const dbmanage::FrozenControls frozenSquawks(squawks);
    dbmanage::Table &work = core::requireTable(m_dm, component::tblAircraftW);
    const bool openedWork = !work.isActive();
    // The aircraft list is moved to the flight's aircraft for its log entry and squawks (the
    // pilot list only when it stood on no pilot); the user finds both where they were.
    dbmanage::Table &pilots = core::requireTable(m_dm, component::tblPilots);
    dbmanage::Table &aircraft = core::requireTable(m_dm, component::tblAircraft);
    const QVariant pilotWas = pilots.isActive() && pilots.recNo() >= 0 ? pilots[field::Pilot_No].value() : QVariant();
    const QVariant aircraftWas
        = aircraft.isActive() && aircraft.recNo() >= 0 ? aircraft[field::Acft_No].value() : QVariant();
    const auto always = qScopeGuard([&] {
        try {
            if (openedWork && work.isActive())
                work.close();
            for (const auto &[table, key, was] :
                 {std::tuple{&pilots, u"Pilot_No"_s, pilotWas}, std::tuple{&aircraft, u"Acft_No"_s, aircraftWas}}) {
                if (was.isValid() && table->isActive() && !table->isEditing()
                    && (table->recNo() < 0 || (*table)[key].value() != was))
                    table->locate({key}, {was});
            }
        } catch (const std::exception &) {
        }
    });

    Collected c;
    try {
        status(u"Opening files..."_s);
        m_perDiem.ClearPilotLines();
        if (openedWork)
            work.open();
        status(u"Checking flight entries..."_s);
        c = collect(limits, interaction);
    } catch (const Check &check) {
        if (interactive && !check.message().isEmpty())
            m_dm.reportError(check.message());
        m_lastFailure = check.message();
        return PostResult::CheckFailed;
    } catch (...) {
        m_lastFailure = reason(std::current_exception());
        if (interactive)
            m_dm.reportError(m_lastFailure);
        return PostResult::Failed;
    }

    try {
        post(c);
    } catch (...) {
        m_lastFailure = reason(std::current_exception());
        if (interactive)
            m_dm.reportError(m_lastFailure);
        return PostResult::Failed;
    }
    return PostResult::Closed;
}

// --- the checks ---------------------------------------------------------------------------------

FlightPosting::Collected FlightPosting::collect(Limits limits, Interaction interaction)
{
    Collected c;
    c.flight = currentFlightToClose();
    dbmanage::Table &legs = core::requireTable(m_dm, component::tblFltLeg);
    for (int row = 0; row < legs.recordCount(); ++row) {
        legs.setRecNo(row);
        Leg leg{row, recordValues(legs)};
        const Values &v = leg.values;
        if (row == 0)
            c.hobbsStart = reading(v, u"Hobbs_Out"_s);
        addMeters(c, v);
        const int zone = checkLegTimes(v);
        c.blockSum += number(v, u"Block_Time"_s);
        addDutyTimes(c, v, zone);
        c.legs << leg;
    }
    takeLastLeg(c);
    checkPairs(c);
    if (limits == Limits::Check && interaction == Interaction::Interactive)
        askLimits(c);
    return c;
}

// The current flight's values, when it is there, open, and has legs.
FlightPosting::Values FlightPosting::currentFlightToClose()
{
    dbmanage::Table &flights = core::requireTable(m_dm, component::tblFltLog);
    dbmanage::Table &legs = core::requireTable(m_dm, component::tblFltLeg);
    if (m_flights.FlightEmpty())
        throw Check(u"No flight log is selected."_s);
    if (!legs.isActive())
        throw Check(u"Flight must have at least one leg."_s);
    flights.checkBrowseMode();
    legs.checkBrowseMode();
    Values flight = recordValues(flights, Fields::All);
    if (flight.value(u"Closed"_s).toBool())
        throw Check(u"Flight # %1 is already closed."_s.arg(flight.value(u"Flight_No"_s).toString().trimmed()));
    if (legs.isEmpty())
        throw Check(u"Flight must have at least one leg."_s);
    return flight;
}

// The sums of the flight's meters and counts, and the lowest out and highest in readings.
void FlightPosting::addMeters(Collected &c, const Values &v) const
{
    c.flitSum += number(v, u"Flit_Time"_s);
    c.landings += qint64(number(v, u"AF_Ldgs"_s));
    c.apuHrs += number(v, u"APU_Hrs"_s);
    c.apuCycles += qint64(number(v, u"APU_Cycles"_s));
    c.acHrs += number(v, u"AC_Hrs"_s);
    c.distance += number(v, u"Distance"_s);
    c.fuelBurn += number(v, u"Fuel_Burn"_s);
    const auto lowest = [&v](std::optional<double> &keep, const QString &name) {
        if (const auto x = reading(v, name); x && (!keep || *x < *keep))
            keep = x;
    };
    const auto highest = [&v](std::optional<double> &keep, const QString &name) {
        if (const auto x = reading(v, name); x && (!keep || *x > *keep))
            keep = x;
    };
    lowest(c.apuOut, u"APU_Out"_s);
    highest(c.apuIn, u"APU_In"_s);
    lowest(c.acOut, u"AC_Out"_s);
    highest(c.acIn, u"AC_In"_s);
}

int FlightPosting::checkLegTimes(const Values &v) const
{
    const QString legNo = v.value(u"Leg"_s).toString();
    if (!present(v, u"Out_TS"_s) || !present(v, u"In_TS"_s) || !present(v, u"Time_Out"_s) || !present(v, u"Time_In"_s)
        || !present(v, u"Dep_Date"_s))
        throw Check(u"Out/In times cannot be blank."_s);
    // Figures left from times that were changed or cleared outside the leg rules (an
    // import, another program) would be posted as if they still held: the zulu and block
    // times must be those of the out and in times as they stand.
    const int zone = int(number(v, u"Zone"_s));
    if (!calc::isValidZone(zone))
        throw Check(FlightClosing::staleTimesMessage.arg(legNo));
    const QVariant inDate = present(v, u"Date_In"_s) ? v.value(u"Date_In"_s) : v.value(u"Dep_Date"_s);
    const calc::Moment out = dateAndTime(v.value(u"Dep_Date"_s), v.value(u"Time_Out"_s));
    const calc::Moment in = dateAndTime(inDate, v.value(u"Time_In"_s));
    const auto near = [](calc::Moment a, calc::Moment b) { return std::abs(a.toMSecs() - b.toMSecs()) < 60000; };
    const calc::RoundingScheme scheme = m_options.formats().roundingScheme();
    if (!near(momentOf(v.value(u"Out_TS"_s)), calc::localToZulu(zone, out))
        || !near(momentOf(v.value(u"In_TS"_s)), calc::localToZulu(zone, in))
        || std::abs(number(v, u"Block_Time"_s) - calc::decimalHoursBetween(in, out, scheme)) > 0.05)
        throw Check(FlightClosing::staleTimesMessage.arg(legNo));
    return zone;
}

// The on and off duty times of each crew seat of the leg open or complete its member's period.
void FlightPosting::addDutyTimes(Collected &c, const Values &v, int zone) const
{
    for (const CrewPosition &p : crewPositions()) {
        const QString pilotNo = v.value(p.crewField).toString().trimmed();
        if (pilotNo.isEmpty())
            continue;
        // E: the pilot's open period, else a new one.
        DutyPeriod *period = nullptr;
        for (qsizetype i = c.duties.size() - 1; i >= 0; --i) {
            if (c.duties[i].pilotNo == pilotNo) {
                if (c.duties[i].state != DutyPeriod::Complete)
                    period = &c.duties[i];
                break;
            }
        }
        if (!period) {
            if (c.duties.size() >= kMaxDutyPeriods)
                throw Check(u"Too many legs."_s);
            c.duties.append(DutyPeriod{pilotNo, {}, {}, {}, {}, 0, DutyPeriod::Empty});
            period = &c.duties.last();
        }
        if (present(v, p.prefix + u"On_Time"_s)) {
            if (period->state != DutyPeriod::Empty)
                throw Check(kPairsDuty);
            // A duty time without its date is on the leg's departure date.
            period->onDate
                = present(v, p.prefix + u"On_Date"_s) ? v.value(p.prefix + u"On_Date"_s) : v.value(u"Dep_Date"_s);
            period->onTime = v.value(p.prefix + u"On_Time"_s);
            period->zone = zone;
            period->state = DutyPeriod::OnDuty;
        }
        if (!present(v, p.prefix + u"Off_Time"_s))
            continue;
        if (period->state != DutyPeriod::OnDuty)
            throw Check(kPairsDuty);
        const QVariant offDate
            = present(v, p.prefix + u"Off_Date"_s) ? v.value(p.prefix + u"Off_Date"_s) : v.value(u"Dep_Date"_s);
        calc::Moment off = dateAndTime(offDate, v.value(p.prefix + u"Off_Time"_s));
        if (zone != period->zone)
            off = off.addSecs(qint64(zone - period->zone) * 3600);
        period->offDate = off.date();
        period->offTime = off.timeOfDay();
        period->state = DutyPeriod::Complete;
    }
}

// The log entry's date, landing time, closing Hobbs reading and distance units come from the
// last leg.
void FlightPosting::takeLastLeg(Collected &c) const
{
    const Values &last = c.legs.last().values;
    c.logDate = last.value(u"Dep_Date"_s).toDate();
    const int lastZone = int(number(last, u"Zone"_s));
    if (present(last, u"Time_On"_s))
        c.landingTime
            = calc::shiftByZone(lastZone, calc::Moment::fromTimeOfDay(last.value(u"Time_On"_s).toTime())).timeOfDay();
    c.hobbsEnd = reading(last, u"Hobbs_In"_s);
    c.distUnits = last.value(u"Dist_Units"_s);
}

void FlightPosting::checkPairs(const Collected &c) const
{
    if (c.hobbsStart.has_value() != c.hobbsEnd.has_value())
        throw Check(u"Hobbs readings must be entered in pairs."_s);
    if (c.apuOut.has_value() != c.apuIn.has_value())
        throw Check(u"APU meter readings must be entered in pairs."_s);
    if (c.acOut.has_value() != c.acIn.has_value())
        throw Check(u"AC meter readings must be entered in pairs."_s);
    for (const DutyPeriod &d : std::as_const(c.duties)) {
        // A crew member without any duty times on the flight has no period to post.
        if (d.state == DutyPeriod::OnDuty)
            throw Check(kPairsDuty);
    }
}

// A duty shift or a block total over the options' maximum closes only when the user agrees.
void FlightPosting::askLimits(const Collected &c) const
{
    const core::options::ProgramOptions &o = m_options.current();
    const calc::RoundingScheme scheme = m_options.formats().roundingScheme();
    for (const DutyPeriod &d : std::as_const(c.duties)) {
        if (d.state != DutyPeriod::Complete)
            continue;
        const double length
            = calc::decimalHoursBetween(dateAndTime(d.offDate, d.offTime), dateAndTime(d.onDate, d.onTime), scheme);
        if (length > o.maxDuty
            && !(m_ui.askOkCancel && m_ui.askOkCancel(u"Duty shift exceeds maximum length. Close anyway?"_s)))
            throw Check();
    }
    if (tenths(c.blockSum) > o.maxBlock
        && !(m_ui.askOkCancel && m_ui.askOkCancel(u"Total block time exceeds maximum. Close anyway?"_s)))
        throw Check();
}

// --- the one transaction ------------------------------------------------------------------------

// Rows of the pilot tables are written with their pilot's key; the pilot list only has to
// stand on some pilot for the tables' insert guard. Moving it to each crew member would read
// that member's logbook and other lists again for every row written.
void FlightPosting::underPilot(const QString &pilotNo)
{
    dbmanage::Table &pilots = core::requireTable(m_dm, component::tblPilots);
    if (!pilots.isActive())
        pilots.open();
    if (pilots.recNo() >= 0 && !pilots[field::Pilot_No].asString().trimmed().isEmpty())
        return;
    locateMaster(component::tblPilots, u"Pilot_No"_s, pilotNo);
}

void FlightPosting::locateMaster(const QString &component, const QString &keyField, const QString &key)
{
    dbmanage::Table &t = core::requireTable(m_dm, component);
    if (!t.isActive())
        t.open();
    if (t.recNo() >= 0 && t[keyField].asString().trimmed() == key)
        return;
    if (!t.locate({keyField}, {key}))
        throw core::DataModuleError(component == component::tblPilots
                                        ? u"Crew member %1 is not in the pilot list."_s.arg(key)
                                        : u"Aircraft %1 is not in the aircraft list."_s.arg(key));
}

void FlightPosting::post(const Collected &c)
{
    postPendingLists();
    std::vector<std::unique_ptr<AppendOnlyScope>> appendOnly;
    // The logbook takes a row for every crew seat of every leg; the other lists a few.
    if (dbmanage::Table &logbook = core::requireTable(m_dm, component::tblPilotLog); logbook.isActive())
        appendOnly.push_back(std::make_unique<AppendOnlyScope>(logbook, u"Pilot_No"_s));

    // A failure anywhere puts every list it wrote back as it was.
    dbmanage::UnitOfWork unit(m_dm.adcOps);
    // The per-diem lines are kept in memory, outside the transaction.
    unit.enlist(m_perDiem.pdLog());
    holdFlight(c);
    postDuty(c);
    status(u"Posting pilot logbook and airframe log records..."_s);
    const Values aircraft = aircraftTotals(c.flight.value(u"Acft_No"_s).toString().trimmed());
    setStartTotals(c, aircraft);
    postLogbook(c);
    postAircraftLog(c);
    setEndTotals(c, aircraft);
    postPerDiem();
    postSquawks(c.flight);
    postVorCheck(c.flight);
    dbmanage::Table &flights = core::requireTable(m_dm, component::tblFltLog);
    flights[field::Closed].setValue(true);
    flights.post();
    unit.commit();
    // Currency counts from the committed logbook and shifts.
    m_pilots.InvalidatePilotCurrency();
}

// The lists move or are written during the closing; what the user typed there is kept first.
void FlightPosting::postPendingLists()
{
    for (const QString &name :
         {component::tblPilots, component::tblAircraft, component::tblShiftLog, component::tblPilotLog,
          component::tblPDLog, component::tblAcftLog, component::tblSquawk, component::tblAircraftW}) {
        dbmanage::Table &t = core::requireTable(m_dm, name);
        if (t.isEditing()) {
            m_dm.ClearStickyEdit(t);
            t.post();
        }
    }
}

// The flight is held from the start: another workstation closing it at the same time waits,
// and then finds it closed.
void FlightPosting::holdFlight(const Collected &c)
{
    dbmanage::Table &flights = core::requireTable(m_dm, component::tblFltLog);
    if (!m_dm.TryEdit(&flights, 2, core::Tell::Quiet))
        throw dbmanage::EngineError(dbmanage::ErrorCode::RecordLocked, kLockedMessage);
    if (flights[field::Closed].asBoolean()
        || flights[field::Log_No].asString().trimmed() != c.flight.value(u"Log_No"_s).toString().trimmed())
        throw core::DataModuleError(
            u"Flight # %1 was closed by another user."_s.arg(c.flight.value(u"Flight_No"_s).toString().trimmed()));
}

// A shift of flight duty for every complete duty period.
void FlightPosting::postDuty(const Collected &c)
{
    status(u"Posting duty records..."_s);
    dbmanage::Table &shifts = core::requireTable(m_dm, component::tblShiftLog);
    for (const DutyPeriod &d : c.duties) {
        if (d.state != DutyPeriod::Complete)
            continue;
        underPilot(d.pilotNo);
        if (!m_dm.InsertRecord(component::tblShiftLog))
            throw AbortError();
        shifts[field::Pilot_No].setValue(d.pilotNo);
        shifts[field::Type_Of_Duty].setValue(u"FL"_s);
        shifts[field::FltLog_No].setValue(c.flight.value(u"Log_No"_s).toString().trimmed());
        shifts[field::Flight_No].setValue(c.flight.value(u"Flight_No"_s).toString().trimmed());
        shifts[field::Zone].setValue(d.zone);
        shifts[field::On_Time].setValue(d.onTime);
        shifts[field::On_Date].setValue(d.onDate);
        shifts[field::Off_Time].setValue(d.offTime);
        shifts[field::Off_Date].setValue(d.offDate);
        shifts.post();
    }
}

// The aircraft's totals as they stand before this flight.
FlightPosting::Values FlightPosting::aircraftTotals(const QString &acftNo)
{
    dbmanage::Table &work = core::requireTable(m_dm, component::tblAircraftW);
    if (!work.locate({u"Acft_No"_s}, {acftNo}))
        throw core::DataModuleError(FlightClosing::seekErrorMessage);
    return recordValues(work);
}

void FlightPosting::setStartTotals(const Collected &c, const Values &a)
{
    dbmanage::Table &flights = core::requireTable(m_dm, component::tblFltLog);
    const auto set = [&flights](const QString &name, const QVariant &value) { flights[name].setValue(value); };
    set(field::S_Hobbs, c.hobbsStart ? *c.hobbsStart : number(a, u"Hobbs_Current"_s));
    set(field::S_AF_Hrs, number(a, u"AF_Hrs"_s));
    set(field::S_AF_Ldgs, qint64(number(a, u"AF_Ldgs"_s)));
    for (int e = 1; e <= engineCount(a); ++e) {
        set(u"S_E%1_Hrs"_s.arg(e), number(a, u"E%1_Hrs"_s.arg(e)));
        set(u"S_E%1_Cycles"_s.arg(e), qint64(number(a, u"E%1_Cycles"_s.arg(e))));
    }
    set(field::S_APU_Hrs, number(a, u"APU_Hrs"_s));
    set(field::S_APU_Cycles, qint64(number(a, u"APU_Cycles"_s)));
    set(field::S_AC_Hrs, number(a, u"AC_Hrs"_s));
}

// The logbook entries of every occupied seat, leg by leg, each added to its pilot's per-diem
// line.
void FlightPosting::postLogbook(const Collected &c)
{
    dbmanage::Table &logbook = core::requireTable(m_dm, component::tblPilotLog);
    dbmanage::Table &legs = core::requireTable(m_dm, component::tblFltLeg);
    const Values &f = c.flight;
    for (const Leg &leg : c.legs) {
        const Values &v = leg.values;
        for (const CrewPosition &p : crewPositions()) {
            const QString pilotNo = v.value(p.crewField).toString().trimmed();
            if (pilotNo.isEmpty())
                continue;
            underPilot(pilotNo);
            if (!m_dm.InsertRecord(component::tblPilotLog))
                throw AbortError();
            const auto put = [&logbook](const QString &name, const QVariant &value) { logbook[name].setValue(value); };
            put(field::Pilot_No, pilotNo);
            put(field::FltLog_No, v.value(u"Log_No"_s));
            put(field::Flight_No, f.value(u"Flight_No"_s));
            put(field::Acft_No, f.value(u"Acft_No"_s));
            for (const QString &name :
                 {u"Dep_Date"_s,      u"Type_Of_Time"_s, u"Delay"_s,    u"Ops_Code"_s,  u"From"_s,     u"To"_s,
                  u"Zone"_s,          u"Time_Out"_s,     u"Time_Off"_s, u"Time_On"_s,   u"Time_In"_s,  u"Date_Out"_s,
                  u"Date_Off"_s,      u"Date_On"_s,      u"Date_In"_s,  u"Flit_Time"_s, u"Distance"_s, u"Dist_Units"_s,
                  u"Dep_SR"_s,        u"Dep_SS"_s,       u"Arr_SR"_s,   u"Arr_SS"_s,    u"Out_TS"_s,   u"In_TS"_s,
                  u"PD_Overnights"_s, u"PD_Ov_Rate"_s})
                put(name, v.value(name));
            put(field::Notes, f.value(u"Remarks"_s));
            const double block = number(v, u"Block_Time"_s);
            const double night = number(v, u"Night_Time"_s);
            if (block > 0)
                put(field::Block_Time, block);
            if (tenths(block - night) > 0)
                put(field::Day_Hrs, tenths(block - night));
            if (night > 0)
                put(field::Nit_Hrs, night);
            if (present(v, u"IMC_Time"_s))
                put(field::IFR_Hrs, v.value(u"IMC_Time"_s));
            if (present(v, u"Hold"_s))
                put(field::Hold, v.value(u"Hold"_s));
            const qint64 takeoffs = present(v, u"Takeoff_Cnt"_s) ? qint64(number(v, u"Takeoff_Cnt"_s)) : 1;
            const qint64 ldgs = present(v, u"Landing_Cnt"_s) ? qint64(number(v, u"Landing_Cnt"_s)) : 1;
            const bool nightTakeoff = v.value(u"Takeoff"_s).toString().trimmed().toUpper() == u"N"_s;
            const bool nightLanding = v.value(u"Landing"_s).toString().trimmed().toUpper() == u"N"_s;
            if (v.value(p.prefix + u"Takeoff"_s).toBool() && takeoffs > 0)
                put(nightTakeoff ? u"Nit_TO"_s : u"Day_TO"_s, takeoffs);
            if (v.value(p.prefix + u"Landing"_s).toBool() && ldgs > 0)
                put(nightLanding ? u"Nit_Ldg"_s : u"Day_Ldg"_s, ldgs);
            if (v.value(p.prefix + u"Approach"_s).toBool() && present(v, u"Approach"_s)) {
                put(field::Apch_Type, v.value(u"Approach"_s));
                put(field::Apch, 1);
            }
            put(field::PD_Trip_Date, f.value(u"Trip_Date"_s));
            put(field::Seat, p.seat);
            logbook.post();
            // The per-diem line reads the leg as the current one.
            legs.setRecNo(leg.row);
            m_perDiem.AddLegToPilotLine(pilotNo);
        }
    }
}

// The aircraft log entry of the whole flight.
void FlightPosting::postAircraftLog(const Collected &c)
{
    const QString acftNo = c.flight.value(u"Acft_No"_s).toString().trimmed();
    locateMaster(component::tblAircraft, u"Acft_No"_s, acftNo);
    if (!m_dm.InsertRecord(component::tblAcftLog))
        throw AbortError();
    dbmanage::Table &acftLog = core::requireTable(m_dm, component::tblAcftLog);
    const auto log = [&acftLog](const QString &name, const QVariant &value) { acftLog[name].setValue(value); };
    log(field::Acft_No, acftNo);
    log(field::FltLog_No, c.flight.value(u"Log_No"_s).toString().trimmed());
    log(field::Flight_No, c.flight.value(u"Flight_No"_s));
    log(field::Date, c.logDate);
    log(field::Time, c.landingTime.isValid() ? QVariant(c.landingTime) : QVariant());
    if (c.hobbsStart) {
        log(field::Hobbs_Out, *c.hobbsStart);
        log(field::Hobbs_In, *c.hobbsEnd);
    }
    log(field::AF_Hrs, c.trip());
    log(field::Flight_Hrs, tenths(c.flitSum));
    log(field::AF_Ldgs, c.landings);
    if (c.apuOut) {
        log(field::APU_Out, *c.apuOut);
        log(field::APU_In, *c.apuIn);
    }
    log(field::APU_Hrs, tenths(c.apuHrs));
    log(field::APU_Cycles, c.apuCycles);
    if (c.acOut) {
        log(field::AC_Out, *c.acOut);
        log(field::AC_In, *c.acIn);
    }
    log(field::AC_Hrs, tenths(c.acHrs));
    log(field::Fuel_Burn, tenths(c.fuelBurn));
    log(field::Distance, tenths(c.distance));
    log(field::Dist_Units, c.distUnits);
    acftLog.post();
}

void FlightPosting::setEndTotals(const Collected &c, const Values &a)
{
    dbmanage::Table &flights = core::requireTable(m_dm, component::tblFltLog);
    const auto set = [&flights](const QString &name, const QVariant &value) { flights[name].setValue(value); };
    const double trip = c.trip();
    const double sHobbs = c.hobbsStart ? *c.hobbsStart : number(a, u"Hobbs_Current"_s);
    set(field::E_Hobbs, c.hobbsStart ? *c.hobbsEnd : tenths(sHobbs + trip));
    set(field::E_AF_Hrs, tenths(number(a, u"AF_Hrs"_s) + trip));
    set(field::E_AF_Ldgs, qint64(number(a, u"AF_Ldgs"_s)) + c.landings);
    for (int e = 1; e <= engineCount(a); ++e) {
        set(u"E_E%1_Hrs"_s.arg(e), tenths(number(a, u"E%1_Hrs"_s.arg(e)) + trip));
        set(u"E_E%1_Cycles"_s.arg(e), qint64(number(a, u"E%1_Cycles"_s.arg(e))) + c.landings);
    }
    set(field::E_APU_Hrs, tenths(number(a, u"APU_Hrs"_s) + c.apuHrs));
    set(field::E_APU_Cycles, qint64(number(a, u"APU_Cycles"_s)) + c.apuCycles);
    set(field::E_AC_Hrs, tenths(number(a, u"AC_Hrs"_s) + c.acHrs));
}

// A per-diem row for each pilot line the logbook step filled.
void FlightPosting::postPerDiem()
{
    status(u"Posting per diem records..."_s);
    static const QStringList copied{u"Pilot_No"_s,    u"Log_No"_s,      u"Acft_No"_s,       u"Trip_Date"_s,
                                    u"Route"_s,       u"PD_Dom_Rate"_s, u"PD_Intl_Rate"_s,  u"PD_Dom_Hrs"_s,
                                    u"PD_Intl_Hrs"_s, u"PD_Flt_Hrs"_s,  u"PD_NonFlt_Hrs"_s, u"PD_Tot_Ov"_s,
                                    u"PD_Day_Pay"_s,  u"PD_Tot_Pay"_s};
    dbmanage::Table &perDiem = core::requireTable(m_dm, component::tblPDLog);
    dbmanage::MemTable &lines = m_perDiem.pdLog();
    for (lines.first(); !lines.eof(); lines.next()) {
        underPilot(lines[field::Pilot_No].asString().trimmed());
        if (!m_dm.InsertRecord(component::tblPDLog))
            throw AbortError();
        for (const QString &name : copied)
            perDiem[name].setValue(lines[name].value());
        perDiem.post();
    }
}

// The flight squawks not posted yet become the aircraft's.
void FlightPosting::postSquawks(const Values &flight)
{
    status(u"Posting aircraft squawk records..."_s);
    dbmanage::Table &flightSquawks = core::requireTable(m_dm, component::tblFltSqk);
    for (int row = 0; row < flightSquawks.recordCount(); ++row) {
        flightSquawks.setRecNo(row);
        if (flightSquawks[field::Posted].asBoolean())
            continue;
        postSquawk(flight);
    }
}

// Only a check of the flight that is not older than the aircraft's replaces it; the aircraft is
// not written otherwise. Judged again under the record's lock.
void FlightPosting::postVorCheck(const Values &f)
{
    status(u"Posting VOR check..."_s);
    dbmanage::Table &work = core::requireTable(m_dm, component::tblAircraftW);
    const QDate flightCheck = f.value(u"VC_Date"_s).toDate();
    const auto replaces = [&] {
        const QDate aircraftCheck = work[field::VC_Date].isNull() ? QDate() : work[field::VC_Date].asDate();
        return flightCheck.isValid() && (!aircraftCheck.isValid() || flightCheck >= aircraftCheck);
    };
    if (flightCheck.isValid() && work.locate({u"Acft_No"_s}, {f.value(u"Acft_No"_s).toString().trimmed()}) && replaces()
        && m_dm.TryEdit(&work, 2, core::Tell::Quiet)) {
        if (replaces()) {
            for (const QString &name : {u"VC_Date"_s, u"VC_Facility"_s, u"VC_Type"_s, u"VC_Nav1_ER"_s, u"VC_Nav1_IR"_s,
                                        u"VC_Nav2_ER"_s, u"VC_Nav2_IR"_s})
                work[name].setValue(f.value(name));
        }
        work.post();
    }
}

// G: the current flight squawk becomes an aircraft squawk of the flight's aircraft (under the
// aircraft list, which stands on it), and is marked posted.
void FlightPosting::postSquawk(const Values &flight)
{
    const QString acftNo = flight.value(u"Acft_No"_s).toString().trimmed();
    locateMaster(component::tblAircraft, u"Acft_No"_s, acftNo);
    const QVariant hours = flight.value(u"Acft_AF_Hrs"_s);
    m_squawks.PostFlightSquawk(
        core::requireTable(m_dm, component::tblFltSqk), acftNo, flight.value(u"Flight_No"_s).toString().trimmed(),
        hours.isValid() && !hours.isNull() ? std::optional<double>(hours.toDouble()) : std::nullopt);
}

void FlightPosting::PostCurrentSquawk()
{
    postSquawk(recordValues(core::requireTable(m_dm, component::tblFltLog)));
}

}  // namespace twq::flights::closing
