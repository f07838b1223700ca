#include "apps/demodata/DemoData.h"
#include "apps/demodata/DemoAircraftLog.h"
#include "apps/demodata/DemoClosing.h"
#include "apps/demodata/DemoDuty.h"
#include "apps/demodata/DemoMaintItems.h"
#include "apps/demodata/DemoSquawks.h"
#include "apps/ruleset/RuleSet.h"
#include "core/catalogue/Components.h"
#include "dbmanage/structure/Schema.h"

#include "base/files/FileHelpers.h"
#include "calc/CalendarPeriods.h"
#include "calc/Coordinates.h"
#include "calc/GreatCircle.h"
#include "core/datamodule/TdmOps.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointF>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::apps::demodata {

using dbmanage::datafolder::DataFolderError;

namespace {

// ================================================================================================
// The demo operator. Everything shown by the demo folder is in these tables; dates are counted
// back from the day the folder is made, so the due dates always tell the same story: most checks
// current, one coming due this month, one expired past its grace, one medical in its grace month.
//
// Flights, legs, passengers and flight squawks go in through the flight rules, typed as a user
// types them, so every derived figure of a leg is the rules' own.
//
// The trips of four days ago and before are closed through the program's closing
// (DemoClosing.h), so their crews' logbook entries and duty shifts and the aircraft's log
// entries and totals come from real closings; the later ones stay open to be closed in the
// program. Left for later, when their rules exist: days off, maintenance items, components,
// aircraft squawks and work cards.
// ================================================================================================

struct DemoCustomer
{
    QString code, name, phone, contact, billing;
};

const QList<DemoCustomer> &demoCustomers()
{
    static const QList<DemoCustomer> customers{
        {u"HARBORMED"_s, u"Harbor Point Medical Group"_s, u"(617) 555-0188"_s, u"Lena Ortiz"_s,
         u"Accounts Payable, 40 Seaport Blvd"_s},
        {u"CAPEISL"_s, u"Cape & Islands Realty"_s, u"(508) 555-0134"_s, u"Marcus Bell"_s,
         u"PO Box 212, Hyannis MA 02601"_s},
        {u"NORTHFRT"_s, u"Northfield Freight Co."_s, u"(802) 555-0161"_s, u"Dana Whitaker"_s,
         u"118 Pine St, Burlington VT 05401"_s},
    };
    return customers;
}

// Airport reference points, degrees/minutes/seconds as the airport register gives them.
struct DemoAirport
{
    QString id, name, city, state;
    int latD, latM, latS;
    QString northSouth;
    int longD, longM, longS;
    QString eastWest;
};

const QList<DemoAirport> &demoAirports()
{
    static const QList<DemoAirport> airports{
        {u"KBED"_s, u"Laurence G. Hanscom Field"_s, u"Bedford"_s, u"Massachusetts"_s, 42, 28, 12, u"N"_s, 71, 17, 22,
         u"W"_s},
        {u"KBOS"_s, u"General Edward Lawrence Logan International"_s, u"Boston"_s, u"Massachusetts"_s, 42, 21, 47,
         u"N"_s, 71, 0, 23, u"W"_s},
        {u"KORH"_s, u"Worcester Regional"_s, u"Worcester"_s, u"Massachusetts"_s, 42, 16, 2, u"N"_s, 71, 52, 32, u"W"_s},
        {u"KEWB"_s, u"New Bedford Regional"_s, u"New Bedford"_s, u"Massachusetts"_s, 41, 40, 35, u"N"_s, 70, 57, 26,
         u"W"_s},
        {u"KACK"_s, u"Nantucket Memorial"_s, u"Nantucket"_s, u"Massachusetts"_s, 41, 15, 11, u"N"_s, 70, 3, 36, u"W"_s},
        {u"KMVY"_s, u"Martha's Vineyard"_s, u"Vineyard Haven"_s, u"Massachusetts"_s, 41, 23, 34, u"N"_s, 70, 36, 48,
         u"W"_s},
        {u"KPVD"_s, u"Rhode Island T. F. Green International"_s, u"Warwick"_s, u"Rhode Island"_s, 41, 43, 26, u"N"_s,
         71, 25, 41, u"W"_s},
        {u"KPWM"_s, u"Portland International Jetport"_s, u"Portland"_s, u"Maine"_s, 43, 38, 46, u"N"_s, 70, 18, 33,
         u"W"_s},
        {u"KBTV"_s, u"Burlington International"_s, u"Burlington"_s, u"Vermont"_s, 44, 28, 19, u"N"_s, 73, 9, 12,
         u"W"_s},
        {u"KALB"_s, u"Albany International"_s, u"Albany"_s, u"New York"_s, 42, 44, 53, u"N"_s, 73, 48, 11, u"W"_s},
        {u"KHPN"_s, u"Westchester County"_s, u"White Plains"_s, u"New York"_s, 41, 4, 1, u"N"_s, 73, 42, 26, u"W"_s},
        {u"KTEB"_s, u"Teterboro"_s, u"Teterboro"_s, u"New Jersey"_s, 40, 51, 1, u"N"_s, 74, 3, 39, u"W"_s},
    };
    return airports;
}

// A rating with its four 135.293 checks, all last done `checkMonthsAgo` months back in the
// rating's base month.
struct DemoRating
{
    QString aircraftClass, type;
    int issuedYearsAgo;
    int checkMonthsAgo;
};

// A check ride last done `monthsAgo` months back, in its base month. Its validity comes from
// the options for the instrument (297) and route (299) checks, as a new pilot's do; any other
// check is annual.
struct DemoCheckRide
{
    QString description;
    int monthsAgo;
};

struct DemoPilot
{
    QString pilotId, firstName, lastName, certNo, certName;
    QDate certDate, birthDate;
    QString medicalClass;
    int medicalMonthsAgo;
    QList<DemoRating> ratings;
    QList<DemoCheckRide> checkRides;
};

const QString instrumentCheck = u"Instrument Check (297)"_s;
const QString routeCheck = u"Route Check (299)"_s;

const QList<DemoPilot> &demoPilots()
{
    static const QList<DemoPilot> pilots{
        // Chief pilot: everything current.
        {u"1001"_s,
         u"Daniel"_s,
         u"Whitcomb"_s,
         u"2487731"_s,
         u"ATP"_s,
         QDate(1998, 5, 14),
         QDate(1971, 4, 18),
         u"1"_s,
         2,
         {{u"MEL"_s, u"BE20"_s, 14, 3}, {u"MEL"_s, u"C525"_s, 6, 5}},
         {{instrumentCheck, 2}, {routeCheck, 5}, {u"Emergency Training"_s, 7}}},
        // Her instrument check falls due at the end of this month.
        {u"1002"_s,
         u"Margaret"_s,
         u"Castellano"_s,
         u"3310458"_s,
         u"ATP"_s,
         QDate(2009, 8, 3),
         QDate(1984, 9, 2),
         u"1"_s,
         4,
         {{u"MEL"_s, u"BE20"_s, 9, 4}, {u"SEL"_s, u"C208"_s, 11, 8}},
         {{instrumentCheck, 6}, {routeCheck, 3}}},
        // Single-pilot Caravan captain whose instrument check expired two months ago.
        {u"1003"_s,
         u"Owen"_s,
         u"Pratt"_s,
         u"3982214"_s,
         u"Commercial"_s,
         QDate(2014, 3, 21),
         QDate(1990, 1, 27),
         u"2"_s,
         3,
         {{u"SEL"_s, u"C208"_s, 5, 6}},
         {{instrumentCheck, 8}, {routeCheck, 9}}},
        {u"1004"_s,
         u"Priya"_s,
         u"Raman"_s,
         u"3756190"_s,
         u"ATP"_s,
         QDate(2015, 10, 9),
         QDate(1987, 3, 14),
         u"1"_s,
         10,
         {{u"MEL"_s, u"C525"_s, 4, 2}, {u"MEL"_s, u"BE20"_s, 7, 7}},
         {{instrumentCheck, 1}, {routeCheck, 10}}},
        // Over forty: his first-class medical has lapsed to its grace month for ATP privileges,
        // and his Citation checks come due next month.
        {u"1005"_s,
         u"Thomas"_s,
         u"Keane"_s,
         u"2904467"_s,
         u"ATP"_s,
         QDate(2003, 2, 17),
         QDate(1978, 6, 11),
         u"1"_s,
         7,
         {{u"MEL"_s, u"C525"_s, 3, 11}, {u"MEL"_s, u"BE20"_s, 12, 5}},
         {{instrumentCheck, 4}, {routeCheck, 6}}},
    };
    return pilots;
}

// An engine's installation: the airframe's and the engine's own times when it went on, and its
// overhaul limit. Its current times follow from the airframe's.
struct DemoEngine
{
    int installedMonthsAgo;
    double acftHrs;
    int acftCycles;
    double hrs;
    int cycles;
    double lifeHrs;
};

struct DemoAircraft
{
    QString tail, serial, aircraftClass, type;
    double maxTakeoffWeight;
    int requiredCrew, cruiseSpeed, maxPassengers;
    double operatingCost;
    double airframeHrs;
    int airframeLandings;
    std::optional<double> hobbs;  // reading now; the meter went in with the airframe at 0.0
    double fuelPerHour;           // gallons, for the legs' fuel burn
    QList<DemoEngine> engines;
};

const QList<DemoAircraft> &demoAircraft()
{
    static const QList<DemoAircraft> aircraft{
        {u"N241TW"_s,
         u"BB-1187"_s,
         u"MEL"_s,
         u"BE20"_s,
         12500.0,
         2,
         260,
         8,
         1450.0,
         9875.4,
         8712,
         std::nullopt,
         95.0,
         {{40, 8650.2, 7610, 1210.5, 1102, 3600.0}, {22, 9120.0, 8045, 0.0, 0, 3600.0}}},
        {u"N208TW"_s,
         u"20800412"_s,
         u"SEL"_s,
         u"C208"_s,
         8750.0,
         1,
         175,
         9,
         780.0,
         6342.8,
         7120,
         6342.8,
         55.0,
         {{30, 5210.3, 5890, 1544.0, 1702, 3600.0}}},
        {u"N525TW"_s,
         u"525-0388"_s,
         u"MEL"_s,
         u"C525"_s,
         10600.0,
         2,
         380,
         5,
         2100.0,
         5120.6,
         4388,
         std::nullopt,
         150.0,
         {{228, 0.0, 0, 0.0, 0, 3500.0}, {18, 4010.0, 3460, 2230.4, 1950, 3500.0}}},  // engine 1 came with the airframe
    };
    return aircraft;
}

// One leg in local clock times of the departure, as the crew writes them on the log sheet; a
// time earlier than the one before it is on the next day.
struct DemoLeg
{
    QString from, to;
    QTime out, off, on, in;
    int passengers;
    double fuelPurchased;  // gallons bought before the leg
};

struct DemoPassenger
{
    QString name;
    int weight;
    QString legsFlown;
    bool lead;
};

// A defect the crew wrote up on the flight, against one of its legs.
struct DemoSquawk
{
    int leg;
    QString description;
};

struct DemoFlight
{
    QString flightNo;
    QString logSheet;  // empty while the paper log sheet has not come in
    int daysAgo;
    QString tail, customer;
    QString captainId, firstOfficerId;  // pilot IDs; no first officer on a single-pilot trip
    QTime onDuty, offDuty;              // crew duty, on the first and the last leg
    QList<DemoLeg> legs;
    // Legs entered from the dispatch plan before the trip (destinations and schedule only), the
    // actual times typed after each leg: posting a leg carries its arrival airport and meter
    // reading to the legs after it.
    bool plannedAhead;
    QList<DemoPassenger> passengers;
    QList<DemoSquawk> squawks;
};

const QList<DemoFlight> &demoFlights()
{
    static const QList<DemoFlight> flights{
        // The oldest trip.
        {u"1001"_s,
         u"5121"_s,
         6,
         u"N241TW"_s,
         u"CAPEISL"_s,
         u"1001"_s,
         u"1002"_s,
         QTime(7, 5),
         QTime(15, 32),
         {{u"KBED"_s, u"KACK"_s, QTime(8, 5), QTime(8, 14), QTime(8, 52), QTime(8, 58), 5, 0.0},
          {u"KACK"_s, u"KMVY"_s, QTime(11, 30), QTime(11, 36), QTime(11, 49), QTime(11, 54), 3, 0.0},
          {u"KMVY"_s, u"KBED"_s, QTime(14, 10), QTime(14, 18), QTime(14, 55), QTime(15, 2), 0, 120.0}},
         false,
         {},
         {}},
        // A night organ-recovery run: out well after dark at any time of year, home after
        // midnight.
        {u"1002"_s,
         u"5122"_s,
         5,
         u"N525TW"_s,
         u"HARBORMED"_s,
         u"1001"_s,
         u"1005"_s,
         QTime(21, 5),
         QTime(1, 5),
         {{u"KBED"_s, u"KBTV"_s, QTime(22, 5), QTime(22, 14), QTime(22, 58), QTime(23, 4), 2, 0.0},
          {u"KBTV"_s, u"KBED"_s, QTime(23, 40), QTime(23, 47), QTime(0, 33), QTime(0, 39), 2, 80.0}},
         false,
         {{u"Dr. Alan Brooks"_s, 185, u"1-2"_s, true}, {u"Renee Fowler"_s, 140, u"1-2"_s, false}},
         {}},
        // A freight day in the Caravan, the one aircraft with an hour meter.
        {u"1003"_s,
         u"5123"_s,
         4,
         u"N208TW"_s,
         u"NORTHFRT"_s,
         u"1003"_s,
         QString(),
         QTime(6, 30),
         QTime(14, 40),
         {{u"KBED"_s, u"KPWM"_s, QTime(7, 30), QTime(7, 38), QTime(8, 24), QTime(8, 30), 0, 0.0},
          {u"KPWM"_s, u"KBTV"_s, QTime(9, 15), QTime(9, 22), QTime(10, 31), QTime(10, 38), 0, 90.0},
          {u"KBTV"_s, u"KBED"_s, QTime(12, 40), QTime(12, 48), QTime(14, 5), QTime(14, 12), 0, 0.0}},
         true,
         {},
         {}},
        {u"1004"_s,
         u"5124"_s,
         2,
         u"N525TW"_s,
         u"HARBORMED"_s,
         u"1004"_s,
         u"1005"_s,
         QTime(6, 45),
         QTime(14, 40),
         {{u"KBED"_s, u"KHPN"_s, QTime(7, 45), QTime(7, 55), QTime(8, 38), QTime(8, 45), 2, 0.0},
          {u"KHPN"_s, u"KALB"_s, QTime(10, 30), QTime(10, 41), QTime(11, 17), QTime(11, 23), 3, 150.0},
          {u"KALB"_s, u"KBED"_s, QTime(13, 20), QTime(13, 28), QTime(14, 4), QTime(14, 10), 3, 0.0}},
         false,
         {{u"Helen Marsh"_s, 150, u"1-3"_s, true},
          {u"Victor Lindqvist"_s, 190, u"1-3"_s, false},
          {u"Sofia Grant"_s, 130, u"2-3"_s, false}},
         {{2, u"Left pitot heat annunciator flickers in cruise."_s},
          {3, u"Cabin door seal audible above FL250; no pressurization loss."_s}}},
        // Yesterday's trip: its log sheet has not come in yet.
        {u"1005"_s,
         QString(),
         1,
         u"N241TW"_s,
         u"HARBORMED"_s,
         u"1002"_s,
         u"1001"_s,
         QTime(8, 0),
         QTime(15, 45),
         {{u"KBED"_s, u"KTEB"_s, QTime(9, 0), QTime(9, 9), QTime(10, 12), QTime(10, 19), 4, 0.0},
          {u"KTEB"_s, u"KEWB"_s, QTime(12, 45), QTime(12, 56), QTime(13, 52), QTime(13, 58), 4, 180.0},
          {u"KEWB"_s, u"KBED"_s, QTime(14, 40), QTime(14, 47), QTime(15, 10), QTime(15, 15), 0, 0.0}},
         false,
         {},
         {{3, u"Right landing light inoperative."_s}}},
    };
    return flights;
}

const QString companyName = u"Tarnwick Air Charter"_s;
const QString demoUser = u"DEMO"_s;
const int companyZone = 5;         // US Eastern standard time
const double jetFuelPrice = 6.45;  // per gallon
const QString fuelPayType = u"Fuel card"_s;

// ================================================================================================
// Writing
// ================================================================================================

using core::TdmOps;

// Writes one field, refusing text that the field would cut short: a demo entry that does not
// fit is a mistake in the tables above, not something to store shortened.
void put(dbmanage::Dataset &ds, const QString &field, const QVariant &value)
{
    dbmanage::Field *f = ds.fieldByName(field);
    if (dbmanage::isTextType(f->type()) && f->type() != dbmanage::FieldType::Memo
        && value.toString().size() > f->size())
        throw DataFolderError(u"Demo data: \"%1\" is longer than %2 characters for %3.%4."_s.arg(
            value.toString(), QString::number(f->size()), ds.objectName(), field));
    f->setValue(value);
}

// A new record of the component through the module's own insert operation, with its key.
dbmanage::Dataset &insertRecord(TdmOps &dm, const QString &component, const QString &keyField, QString *key = nullptr)
{
    if (!dm.InsertRecord(component))
        throw DataFolderError(u"Demo data: a rule refused a new record in %1."_s.arg(component));
    dbmanage::Dataset &ds = *dm.dataset(component);
    if (!keyField.isEmpty()) {
        const QString k = dm.NewRecordKey();
        put(ds, keyField, k);
        if (key)
            *key = k;
    }
    return ds;
}

// Zone number of US Eastern time on a date (5 in winter, 4 in summer); 5 where the system has
// no time-zone data.
int easternZone(QDate date)
{
    const QTimeZone eastern("America/New_York");
    if (!eastern.isValid())
        return companyZone;
    return -eastern.offsetFromUtc(QDateTime(date, QTime(12, 0), Qt::UTC)) / 3600;
}

double tenths(double value)
{
    return std::round(value * 10.0) / 10.0;
}

class DemoWriter
{
public:
    // `messages` collects what the rules tell the user; a refusal quotes them.
    DemoWriter(TdmOps &dm, const core::options::OptionsRecord &options, flights::FlightLogRules &flightLogs,
               const QStringList &messages, QDate today)
        : m_dm(dm), m_options(options), m_flightLogs(flightLogs), m_messages(messages), m_today(today)
    {}

    void writeOptions();
    void writeCustomers();
    void writeAirports();
    void writePilots();
    void writeAircraft(aircraft::AircraftOps &ops);
    void writeFlights();
    void writeLogbooks(pilots::PilotRules &pilotRules);

private:
    QDate monthsAgo(int months) const { return m_today.addMonths(-months); }
    void writeMedicalDueDates(dbmanage::Dataset &pilot, const DemoPilot &p);
    void writeRating(const QString &pilotNo, const DemoRating &r);
    void writeCheckRide(const QString &pilotNo, int seqNo, const DemoCheckRide &c);
    void checkReferences(const DemoFlight &f) const;
    void writeFlight(const DemoFlight &f);
    void insertLeg(const DemoFlight &f, int legIndex, QDate depDate, bool typeFrom);
    void checkCarriedOn(const DemoFlight &f, int legIndex) const;
    void typeLegAsFlown(const DemoFlight &f, int legIndex);
    void writePassengers(const DemoFlight &f);
    void writeSquawks(const DemoFlight &f, const QList<QDate> &depDates);
    [[noreturn]] void refused(const QString &what) const;

    TdmOps &m_dm;
    const core::options::OptionsRecord &m_options;
    flights::FlightLogRules &m_flightLogs;
    const QStringList &m_messages;
    QDate m_today;
    QHash<QString, QString> m_pilotKeys;     // pilot ID -> Pilot_No
    QHash<QString, QString> m_aircraftKeys;  // tail -> Acft_No
    QHash<QString, const DemoAircraft *> m_aircraftByTail;
    QHash<QString, double> m_hobbs;              // tail -> hour meter reading, as the trips move it on
    QHash<QString, QPointF> m_airportPositions;  // ID -> (Lat, Long)
};

void DemoWriter::writeOptions()
{
    // The record itself was made with the defaults when the table opened.
    dbmanage::Table *options = m_dm.table(component::tblOptions);
    options->first();
    if (!m_dm.TryEdit(options, 2, core::Tell::Quiet))
        throw DataFolderError(u"Demo data: the options record could not be edited."_s);
    put(*options, u"CompanyName"_s, companyName);
    put(*options, u"Address1"_s, u"Hanscom Field Civil Terminal"_s);
    put(*options, u"Address2"_s, u"200 Hanscom Drive"_s);
    put(*options, u"Address3"_s, u"Bedford, MA 01730"_s);
    put(*options, u"Phone"_s, u"(781) 555-0142"_s);
    put(*options, u"Zone"_s, companyZone);
    put(*options, u"ZoneR"_s, companyZone);
    put(*options, u"DistUnits"_s, u"N"_s);
    options->post();
}

void DemoWriter::writeCustomers()
{
    for (const DemoCustomer &c : demoCustomers()) {
        dbmanage::Dataset &ds = insertRecord(m_dm, component::tblCustomerLookup, QString());
        put(ds, u"Customer_No"_s, c.code);
        put(ds, u"Customer_Name"_s, c.name);
        put(ds, u"Phone_1"_s, c.phone);
        put(ds, u"Contact"_s, c.contact);
        put(ds, u"Billing"_s, c.billing);
        ds.post();
    }
}

void DemoWriter::writeAirports()
{
    for (const DemoAirport &a : demoAirports()) {
        dbmanage::Dataset &ds = insertRecord(m_dm, component::tblAirports, u"Arpt_No"_s);
        put(ds, u"ID"_s, a.id);
        put(ds, u"Name"_s, a.name);
        put(ds, u"City"_s, a.city);
        put(ds, u"State"_s, a.state);
        put(ds, u"Country"_s, u"United States"_s);
        put(ds, u"Lat_D"_s, double(a.latD));
        put(ds, u"Lat_M"_s, double(a.latM));
        put(ds, u"Lat_S"_s, double(a.latS));
        put(ds, u"Lat_NS"_s, a.northSouth);
        put(ds, u"Long_D"_s, double(a.longD));
        put(ds, u"Long_M"_s, double(a.longM));
        put(ds, u"Long_S"_s, double(a.longS));
        put(ds, u"Long_EW"_s, a.eastWest);
        const double lat = calc::decimalLatitude(a.latD, a.latM, a.latS, a.northSouth);
        const double lon = calc::decimalLongitude(a.longD, a.longM, a.longS, a.eastWest);
        put(ds, u"Lat"_s, lat);
        put(ds, u"Long"_s, lon);
        put(ds, u"PD_International"_s, false);
        ds.post();
        m_airportPositions.insert(a.id, QPointF(lat, lon));
    }
}

// The medical expiry dates as the pilot rules compute them (they recompute them on every change
// and at every currency refresh): the validity length by privilege, class and age group from the
// options, counted from the examination to the end of the month.
void DemoWriter::writeMedicalDueDates(dbmanage::Dataset &pilot, const DemoPilot &p)
{
    const core::options::ProgramOptions &o = m_options.current();
    const int age = calc::dateDifference(p.birthDate, m_today).years;
    const int medicalClass = age > 0 ? p.medicalClass.toInt() : 0;
    const auto group
        = age >= 40 ? core::options::MedicalAgeGroup::FortyOrOlder : core::options::MedicalAgeGroup::Under40;
    const QDate examined = monthsAgo(p.medicalMonthsAgo);
    const std::pair<core::options::MedicalPrivilege, QString> privileges[]
        = {{core::options::MedicalPrivilege::AirlineTransport, u"Med_Due_A"_s},
           {core::options::MedicalPrivilege::Commercial, u"Med_Due_C"_s},
           {core::options::MedicalPrivilege::Private, u"Med_Due_P"_s}};
    for (const auto &[privilege, field] : privileges) {
        const int months = o.medicalMonths(privilege, medicalClass, group);
        const QDate due = calc::addPeriod(o.medDM, months, calc::PeriodDirection::Forward, calc::EndOfMonth, examined);
        put(pilot, field, due.isValid() ? QVariant(due) : QVariant());
    }
}

void DemoWriter::writePilots()
{
    for (const DemoPilot &p : demoPilots()) {
        QString pilotNo;
        dbmanage::Dataset &ds = insertRecord(m_dm, component::tblPilots, u"Pilot_No"_s, &pilotNo);
        put(ds, u"Pilot_ID"_s, p.pilotId);
        put(ds, u"First_Name"_s, p.firstName);
        put(ds, u"Last_Name"_s, p.lastName);
        put(ds, u"Cert_No"_s, p.certNo);
        put(ds, u"Cert_Name"_s, p.certName);
        put(ds, u"Cert_Date"_s, p.certDate);
        put(ds, u"BirthDate"_s, p.birthDate);
        put(ds, u"Med_Class"_s, p.medicalClass);
        put(ds, u"Med_Date"_s, monthsAgo(p.medicalMonthsAgo));
        writeMedicalDueDates(ds, p);
        put(ds, u"Max24H"_s, 10.0);
        put(ds, u"Inactive"_s, false);
        put(ds, u"Archived"_s, false);
        ds.post();
        m_pilotKeys.insert(p.pilotId, pilotNo);

        for (const DemoRating &r : p.ratings)
            writeRating(pilotNo, r);
        int seqNo = 0;
        for (const DemoCheckRide &c : p.checkRides)
            writeCheckRide(pilotNo, ++seqNo, c);
    }
}

void DemoWriter::writeRating(const QString &pilotNo, const DemoRating &r)
{
    const int validMonths = 12;  // 135.293: knowledge and competency checks every 12 months
    dbmanage::Dataset &ds = insertRecord(m_dm, component::tblRatings, u"Rating_No"_s);
    put(ds, u"Pilot_No"_s, pilotNo);
    put(ds, u"Category"_s, u"AIR"_s);
    put(ds, u"Class"_s, r.aircraftClass);
    put(ds, u"Type"_s, r.type);
    put(ds, u"Issue_Date"_s, m_today.addYears(-r.issuedYearsAgo).addDays(-17));
    put(ds, u"Valid_Count"_s, validMonths);
    put(ds, u"142_Training"_s, false);
    const QDate checked = monthsAgo(r.checkMonthsAgo);
    const QDate due = calc::baseMonthDueDate(checked.month(), checked, QString(calc::UnitMonths), validMonths);
    for (const QString &suffix : {u"B"_s, u"A1"_s, u"A23"_s, u"A48"_s}) {
        put(ds, u"Base_Month_"_s + suffix, checked.month());
        put(ds, u"Check_Date_"_s + suffix, checked);
        put(ds, u"Due_Date_"_s + suffix, due);
    }
    put(ds, u"Check_Due"_s, due);
    ds.post();
}

void DemoWriter::writeCheckRide(const QString &pilotNo, int seqNo, const DemoCheckRide &c)
{
    const core::options::ProgramOptions &o = m_options.current();
    int count = 12;
    QString unit = QString(calc::UnitMonths);
    if (c.description == instrumentCheck) {
        count = o.f135297Cnt;
        unit = o.f135297DM;
    } else if (c.description == routeCheck) {
        count = o.f135299Cnt;
        unit = o.f135299DM;
    }
    dbmanage::Dataset &ds = insertRecord(m_dm, component::tblChkRides, u"ChkRide_No"_s);
    put(ds, u"Pilot_No"_s, pilotNo);
    put(ds, u"SeqNo"_s, seqNo);
    put(ds, u"Description"_s, c.description);
    const QDate checked = monthsAgo(c.monthsAgo);
    put(ds, u"Base_Month"_s, checked.month());
    put(ds, u"Check_Date"_s, checked);
    put(ds, u"Valid_Count"_s, count);
    put(ds, u"Valid_DM"_s, unit);
    const QDate due = calc::baseMonthDueDate(checked.month(), checked, unit, count);
    put(ds, u"Check_Due"_s, due.isValid() ? QVariant(due) : QVariant());
    ds.post();
}

// What each pilot typed into the logbook: the totals carried in from before the system was used
// and two flights of recent weeks flown outside the company's flight logs, all through the pilot
// rules (defaults, hour split, aircraft copies) and the leg time rules (block time, sun, distance).
void DemoWriter::writeLogbooks(pilots::PilotRules &pilotRules)
{
    struct TypedFlight
    {
        int daysAgo;
        QString from, to;
        QTime out, off, on, in;
        QString typeOfTime;
    };
    const QList<TypedFlight> typed{
        {23, u"KBED"_s, u"KACK"_s, QTime(9, 5), QTime(9, 14), QTime(9, 58), QTime(10, 4), u"91N"_s},
        {9, u"KACK"_s, u"KPVD"_s, QTime(16, 40), QTime(16, 48), QTime(17, 31), QTime(17, 38), u"91C"_s},
    };
    dbmanage::Dataset &entry = m_dm.component(component::tblPilotLog);
    const QString tail = demoAircraft().first().tail;
    int n = 0;
    for (const DemoPilot &p : demoPilots()) {
        if (!pilotRules.LocatePilotByID(p.pilotId))
            refused(u"pilot %1 for the logbook"_s.arg(p.pilotId));
        pilotRules.SetLogbookTag(pilots::LogbookTag::ltInitial);
        if (!pilotRules.InsertLogbookEntry())
            refused(u"the carried-forward totals of pilot %1"_s.arg(p.pilotId));
        put(entry, u"Dep_Date"_s, p.certDate.isValid() ? p.certDate : m_today.addYears(-2));
        put(entry, u"Type_Of_Time"_s, u"OCT"_s);
        const double block = 1850.0 + 410.0 * n++;
        put(entry, u"Block_Time"_s, block);
        put(entry, u"Nit_Hrs"_s, std::round(block * 1.5) / 10.0);  // 15 % at night
        put(entry, u"IFR_Hrs"_s, std::round(block * 0.8) / 10.0);
        put(entry, u"Day_Ldg"_s, int(block / 1.4));
        put(entry, u"Nit_Ldg"_s, int(block / 9.0));
        put(entry, u"Notes"_s, u"Totals carried forward from the paper logbook."_s);
        entry.post();
        pilotRules.SetLogbookTag(pilots::LogbookTag::ltAll);
        for (const TypedFlight &t : typed) {
            if (!pilotRules.InsertLogbookEntry())
                refused(u"a logbook entry of pilot %1"_s.arg(p.pilotId));
            const QDate date = m_today.addDays(-t.daysAgo);
            put(entry, u"Acft_No"_s, m_aircraftKeys.value(tail));
            put(entry, u"Dep_Date"_s, date);
            put(entry, u"Zone"_s, easternZone(date));
            put(entry, u"From"_s, t.from);
            put(entry, u"To"_s, t.to);
            put(entry, u"Time_Out"_s, t.out);
            put(entry, u"Time_Off"_s, t.off);
            put(entry, u"Time_On"_s, t.on);
            put(entry, u"Time_In"_s, t.in);
            put(entry, u"Type_Of_Time"_s, t.typeOfTime);
            put(entry, u"Day_TO"_s, 1);
            put(entry, u"Day_Ldg"_s, 1);
            entry.post();
        }
    }
}

void DemoWriter::writeAircraft(aircraft::AircraftOps &ops)
{
    // Each aircraft comes through the New Aircraft operation with a baseline three years back,
    // and its log carries it from there to the totals it has today.
    const QDate historyStart = m_today.addYears(-3);
    const QDate historyEnd = m_today.addDays(-45);
    const double hoursPerMonth[] = {32.0, 45.0, 28.0};
    int index = 0;
    for (const DemoAircraft &a : demoAircraft()) {
        const DemoLogHistory history
            = demoLogHistory(historyStart, historyEnd, hoursPerMonth[index % 3], 101 + 250 * index, quint32(index + 1));
        aircraft::NewAircraftRecord wizard;
        dbmanage::MemTable &w = wizard.record();
        put(w, u"Acft_SN"_s, a.serial);
        put(w, u"Acft_ID"_s, a.tail);
        put(w, u"Category"_s, u"AIR"_s);
        put(w, u"Class"_s, a.aircraftClass);
        put(w, u"Acft_Type"_s, a.type);
        put(w, u"MATOGW"_s, a.maxTakeoffWeight);
        put(w, u"Mfg_Date"_s, m_today.addYears(-int(a.airframeHrs / 400.0)));
        put(w, u"No_Engines"_s, int(a.engines.size()));
        put(w, u"Req_Crew"_s, a.requiredCrew);
        put(w, u"Cruise_Speed"_s, a.cruiseSpeed);
        put(w, u"MaxPAX"_s, a.maxPassengers);
        put(w, u"Has_Hobbs"_s, a.hobbs.has_value());
        put(w, u"Has_APU"_s, false);
        put(w, u"Has_AC"_s, false);
        put(w, u"Hobbs_Inst_Reading"_s, 0.0);
        put(w, u"Hobbs_Inst_AcftHrs"_s, 0.0);
        for (int n = 1; n <= int(a.engines.size()); ++n) {
            const DemoEngine &e = a.engines.at(n - 1);
            const QString p = u"E%1"_s.arg(n);
            put(w, p + u"_Inst_Date"_s, monthsAgo(e.installedMonthsAgo));
            put(w, p + u"_Inst_AcftHrs"_s, e.acftHrs);
            put(w, p + u"_Inst_AcftCyc"_s, e.acftCycles);
            put(w, p + u"_Inst_Hrs"_s, e.hrs);
            put(w, p + u"_Inst_Cyc"_s, e.cycles);
        }
        put(w, u"Baseline_Date"_s, historyStart);
        put(w, u"Baseline_Time"_s, QTime(12, 0));
        put(w, u"Baseline_Hrs"_s, tenths(a.airframeHrs - history.hours));
        put(w, u"Baseline_Ldgs"_s, a.airframeLandings - history.landings);
        std::optional<double> baselineHobbs;
        if (a.hobbs) {
            baselineHobbs = tenths(*a.hobbs - history.hours);
            put(w, u"Baseline_Hobbs"_s, *baselineHobbs);
        }
        if (!wizard.missingFields(aircraft::NewAircraftRecord::Page::Description).isEmpty()
            || !wizard.missingFields(aircraft::NewAircraftRecord::Page::Baseline).isEmpty())
            refused(u"the New Aircraft record of %1"_s.arg(a.tail));
        const QString acftNo = ops.NewAircraft(wizard);
        if (acftNo.isEmpty())
            refused(u"aircraft %1"_s.arg(a.tail));

        // What the wizard does not ask: costs, the VOR check, life limits.
        dbmanage::Table &ds = *m_dm.table(component::tblAircraft);
        if (!m_dm.TryEdit(&ds, 2, core::Tell::Quiet))
            refused(u"aircraft %1"_s.arg(a.tail));
        put(ds, u"Oper_Cost"_s, a.operatingCost);
        put(ds, u"VC_Type"_s, u"VOT"_s);
        put(ds, u"VC_Date"_s, m_today.addDays(-12));
        put(ds, u"VC_Facility"_s, u"KBED"_s);
        put(ds, u"WOSeqNo"_s, 0);
        for (int n = 1; n <= int(a.engines.size()); ++n)
            put(ds, u"E%1LL_Hrs"_s.arg(n), a.engines.at(n - 1).lifeHrs);
        ds.post();
        writeDemoLogHistory(m_dm, ops.rules(), acftNo, history, baselineHobbs);

        m_aircraftKeys.insert(a.tail, acftNo);
        m_aircraftByTail.insert(a.tail, &a);
        if (a.hobbs)
            m_hobbs.insert(a.tail, *a.hobbs);
        ++index;
    }
}

// Departure dates of a flight's legs as the crew writes them: each event on the day of the one
// before it, or on the next day when its clock time is earlier.
QList<QDate> departureDates(const DemoFlight &f, QDate tripDate)
{
    QList<QDate> dates;
    if (f.legs.isEmpty())
        return dates;
    QDateTime previous(tripDate, f.legs.first().out, Qt::UTC);
    auto next = [&previous](QTime t) {
        QDateTime at(previous.date(), t, Qt::UTC);
        if (at < previous)
            at = at.addDays(1);
        previous = at;
        return at;
    };
    for (const DemoLeg &l : f.legs) {
        dates << next(l.out).date();
        next(l.off);
        next(l.on);
        next(l.in);
    }
    return dates;
}

// The dispatcher's estimate of a leg: the great-circle distance at cruise speed plus a tenth for
// climb and descent, and two tenths of taxi for the block.
struct ScheduledHours
{
    double block, flight;
};

ScheduledHours scheduledHours(QPointF from, QPointF to, int cruiseKnots)
{
    const double nm = calc::greatCircleDistance(calc::DistanceUnit::NauticalMiles, from.x(), from.y(), to.x(), to.y())
                          .value_or(0.0);
    const double flight = std::max(0.3, tenths(nm / cruiseKnots + 0.1));
    return {tenths(flight + 0.2), flight};
}

void DemoWriter::writeFlights()
{
    for (const DemoFlight &f : demoFlights()) {
        checkReferences(f);
        writeFlight(f);
    }
}

void DemoWriter::checkReferences(const DemoFlight &f) const
{
    const auto &customers = demoCustomers();
    const bool knownCustomer = std::any_of(customers.cbegin(), customers.cend(),
                                           [&f](const DemoCustomer &c) { return c.code == f.customer; });
    if (!knownCustomer || !m_aircraftKeys.contains(f.tail))
        throw DataFolderError(u"Demo data: flight %1 names an unknown customer or aircraft."_s.arg(f.flightNo));
    if (!m_pilotKeys.contains(f.captainId) || (!f.firstOfficerId.isEmpty() && !m_pilotKeys.contains(f.firstOfficerId)))
        throw DataFolderError(u"Demo data: flight %1 names an unknown pilot."_s.arg(f.flightNo));
    for (const DemoLeg &l : f.legs) {
        if (!m_airportPositions.contains(l.from) || !m_airportPositions.contains(l.to))
            throw DataFolderError(u"Demo data: flight %1 names an unknown airport."_s.arg(f.flightNo));
    }
    for (const DemoSquawk &s : f.squawks) {
        if (s.leg < 1 || s.leg > int(f.legs.size()))
            throw DataFolderError(u"Demo data: a squawk of flight %1 names no leg of it."_s.arg(f.flightNo));
    }
}

void DemoWriter::refused(const QString &what) const
{
    throw DataFolderError(u"Demo data: the flight rules refused %1. %2"_s.arg(what, m_messages.join(u' ')).trimmed());
}

// Everything of a flight goes in as a user would enter it, so the flight rules give the keys and
// defaults and the leg time rules work out every figure that follows from what was typed.
void DemoWriter::writeFlight(const DemoFlight &f)
{
    QStringList route;
    for (const DemoLeg &l : f.legs)
        route << l.from;
    if (!f.legs.isEmpty())
        route << f.legs.last().to;
    const QDate tripDate = m_today.addDays(-f.daysAgo);

    // The rules give the new flight its key and leave it open and unarchived; the customer
    // number brings the customer's name, phones, contact and billing address with it.
    if (!m_dm.InsertRecord(component::tblFltLog))
        refused(u"flight %1"_s.arg(f.flightNo));
    dbmanage::Dataset &flight = *m_dm.dataset(component::tblFltLog);
    put(flight, u"Flight_No"_s, f.flightNo);
    if (!f.logSheet.isEmpty())
        put(flight, u"Log_Sheet"_s, f.logSheet);
    put(flight, u"Trip_Date"_s, tripDate);
    put(flight, u"Route"_s, route.join(u'-'));
    put(flight, u"Acft_No"_s, m_aircraftKeys.value(f.tail));
    put(flight, u"Customer_No"_s, f.customer);
    flight.post();

    const QList<QDate> depDates = departureDates(f, tripDate);
    const int count = int(f.legs.size());
    dbmanage::Dataset &legs = *m_dm.dataset(component::tblFltLeg);
    if (f.plannedAhead) {
        for (int i = 0; i < count; ++i) {
            insertLeg(f, i, depDates.at(i), i == 0);
            legs.post();
        }
        for (int i = 0; i < count; ++i) {
            if (!legs.locate({u"Leg"_s}, {i + 1}))
                throw DataFolderError(u"Demo data: leg %1 of flight %2 is missing."_s.arg(i + 1).arg(f.flightNo));
            if (i > 0)
                checkCarriedOn(f, i);
            if (!m_dm.TryEdit(&legs, 2, core::Tell::Quiet))
                refused(u"leg %1 of flight %2"_s.arg(i + 1).arg(f.flightNo));
            typeLegAsFlown(f, i);
            legs.post();
        }
    } else {
        for (int i = 0; i < count; ++i) {
            insertLeg(f, i, depDates.at(i), true);
            typeLegAsFlown(f, i);
            legs.post();
        }
    }
    writePassengers(f);
    writeSquawks(f, depDates);
}

// A new leg through the flight rules (its number, key, defaults and crew flags), with what the
// dispatch plan gives: date, airports, zone, schedule and passengers.
void DemoWriter::insertLeg(const DemoFlight &f, int legIndex, QDate depDate, bool typeFrom)
{
    const DemoLeg &l = f.legs.at(legIndex);
    if (!m_flightLogs.InsertLeg(0, depDate))
        refused(u"leg %1 of flight %2"_s.arg(legIndex + 1).arg(f.flightNo));
    dbmanage::Dataset &leg = *m_dm.dataset(component::tblFltLeg);
    if (leg[field::Leg].asInteger() != legIndex + 1)
        throw DataFolderError(u"Demo data: leg %1 of flight %2 was numbered %3."_s.arg(legIndex + 1)
                                  .arg(f.flightNo)
                                  .arg(leg[field::Leg].asInteger()));
    put(leg, u"Dep_Date"_s, depDate);
    if (typeFrom)
        put(leg, u"From"_s, l.from);
    put(leg, u"To"_s, l.to);
    put(leg, u"Zone"_s, easternZone(depDate));
    const ScheduledHours scheduled = scheduledHours(m_airportPositions.value(l.from), m_airportPositions.value(l.to),
                                                    m_aircraftByTail.value(f.tail)->cruiseSpeed);
    put(leg, u"Sched_Time"_s, scheduled.block);
    put(leg, u"Sched_FTime"_s, scheduled.flight);
    put(leg, u"Pax"_s, l.passengers);
    // Nothing bought yet: the crew writes what they bought once the leg is flown.
    put(leg, u"Fuel_Purchased"_s, 0.0);
}

// Posting a planned leg as flown carries its arrival airport and its meter reading in to the
// legs after it. That chaining gives up silently when it cannot finish, and a trip whose legs
// do not follow on from each other is no demo, so the leg about to be typed is checked first.
void DemoWriter::checkCarriedOn(const DemoFlight &f, int legIndex) const
{
    const dbmanage::Dataset &leg = *m_dm.dataset(component::tblFltLeg);
    bool carried = leg[field::From].asString().trimmed() == f.legs.at(legIndex - 1).to;
    if (m_hobbs.contains(f.tail))
        carried
            = carried && !leg[field::Hobbs_Out].isNull() && leg[field::Hobbs_Out].asFloat() == m_hobbs.value(f.tail);
    if (!carried)
        throw DataFolderError(
            u"Demo data: leg %1 of flight %2 did not take over the airport and meter reading of the leg before it."_s
                .arg(legIndex + 1)
                .arg(f.flightNo));
}

// What the crew writes on the log sheet after the leg.
void DemoWriter::typeLegAsFlown(const DemoFlight &f, int legIndex)
{
    const DemoLeg &l = f.legs.at(legIndex);
    const DemoAircraft &aircraft = *m_aircraftByTail.value(f.tail);
    dbmanage::Dataset &leg = *m_dm.dataset(component::tblFltLeg);

    // From the four clock times the leg time rules date the events across midnight and work out
    // block and flight time, the zulu times, the sun windows, day or night at both ends, night
    // time, distance and the airframe and engine figures.
    put(leg, u"Time_Out"_s, l.out);
    put(leg, u"Time_Off"_s, l.off);
    put(leg, u"Time_On"_s, l.on);
    put(leg, u"Time_In"_s, l.in);
    // Duty runs from before the first leg to after the last; the rules date it and copy it to
    // every crew position.
    if (legIndex == 0)
        put(leg, u"On_Time"_s, f.onDuty);
    if (legIndex == int(f.legs.size()) - 1)
        put(leg, u"Off_Time"_s, f.offDuty);
    put(leg, u"Captain"_s, m_pilotKeys.value(f.captainId));
    if (!f.firstOfficerId.isEmpty())
        put(leg, u"FirstOfficer"_s, m_pilotKeys.value(f.firstOfficerId));

    const double block = leg[field::Block_Time].asFloat();
    if (m_hobbs.contains(f.tail)) {
        // The meter runs with the engine. The reading out is typed only where the leg before
        // has not already carried it in.
        if (leg[field::Hobbs_Out].isNull())
            put(leg, u"Hobbs_Out"_s, m_hobbs.value(f.tail));
        const double in = tenths(leg[field::Hobbs_Out].asFloat() + block);
        put(leg, u"Hobbs_In"_s, in);
        m_hobbs.insert(f.tail, in);
    }

    put(leg, u"Fuel_Burn"_s, std::round(block * aircraft.fuelPerHour));
    put(leg, u"Fuel_Purchased"_s, l.fuelPurchased);
    if (l.fuelPurchased > 0) {
        put(leg, u"Fuel_Price"_s, jetFuelPrice);
        put(leg, u"Fuel_Cost"_s, std::round(l.fuelPurchased * jetFuelPrice * 100.0) / 100.0);
        put(leg, u"FuelPayType"_s, fuelPayType);
    }
}

void DemoWriter::writePassengers(const DemoFlight &f)
{
    for (const DemoPassenger &p : f.passengers) {
        // The rules give the passenger its key and the flight's number.
        if (!m_dm.InsertRecord(component::tblPassenger))
            refused(u"a passenger of flight %1"_s.arg(f.flightNo));
        dbmanage::Dataset &ds = *m_dm.dataset(component::tblPassenger);
        put(ds, u"Name"_s, p.name);
        put(ds, u"Weight"_s, p.weight);
        put(ds, u"Legs_Flown"_s, p.legsFlown);
        put(ds, u"Lead_Passenger"_s, p.lead);
        ds.post();
    }
}

void DemoWriter::writeSquawks(const DemoFlight &f, const QList<QDate> &depDates)
{
    for (const DemoSquawk &s : f.squawks) {
        // The rules number it on from the flight's last squawk, after the log sheet number (the
        // flight number while there is none).
        if (!m_flightLogs.InsertSquawk())
            refused(u"a squawk of flight %1"_s.arg(f.flightNo));
        dbmanage::Dataset &ds = *m_dm.dataset(component::tblFltSqk);
        put(ds, u"Leg"_s, s.leg);
        put(ds, u"Date_Noted"_s, depDates.at(s.leg - 1));
        put(ds, u"Acft_No"_s, m_aircraftKeys.value(f.tail));
        put(ds, u"Pilot_No"_s, m_pilotKeys.value(f.captainId));
        put(ds, u"Description"_s, s.description);
        ds.post();
    }
}

// The entries of a folder before this call, so that a failure can take away what it made.
struct FolderSnapshot
{
    bool existed = false;
    QSet<QString> entries;
};

constexpr QDir::Filters allEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

FolderSnapshot snapshot(const QString &folder)
{
    FolderSnapshot s;
    const QDir dir(folder);
    s.existed = dir.exists();
    if (s.existed) {
        const QStringList names = dir.entryList(allEntries);
        s.entries = QSet<QString>(names.cbegin(), names.cend());
    }
    return s;
}

void removeWhatWasMade(const QString &folder, const FolderSnapshot &before)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo &entry : dir.entryInfoList(allEntries)) {
        if (before.entries.contains(entry.fileName()))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    if (!before.existed)
        QDir().rmdir(folder);
}

void writeDemoRecords(const QString &dataFolder, const QString &programFolder,
                      const std::function<void(const QString &)> &say)
{
    QStringList errors;
    core::DataModuleUi ui;
    ui.error = [&errors](const QString &m) { errors.append(m); };
    TdmOps dm(ui);
    dm.userName = demoUser;
    // As the program does: the options and the rule set go on the module before it connects,
    // since the rules hook the tables' fields as the connection comes up and add fields to the
    // flight tables before they first open. The demo's user may do anything.
    core::options::OptionsRecord options(dm);
    core::login::UserSession user(ui);
    user.setUnrestricted();
    ruleset::RuleSet rules(dm, options, user);
    // The aircraft times are rebuilt by the stored scripts of the program folder.
    dm.ConnectHome(programFolder);
    dm.ConnectOps(dataFolder);

    // One transaction for everything, the options record made on opening included: a failure
    // leaves no demo record behind. The rules' own transactions (chaining the legs, copying the
    // customer) nest in it.
    dbmanage::UnitOfWork work(dm.adcOps);
    if (!dm.OpenOpsTables())
        throw DataFolderError(u"Demo data: the tables could not be opened. %1"_s.arg(errors.join(u' ')));

    DemoWriter writer(dm, options, rules.flightLogs(), errors, dm.localNow().date());
    say(u"Writing the company options..."_s);
    writer.writeOptions();
    say(u"Writing %1 customers..."_s.arg(demoCustomers().size()));
    writer.writeCustomers();
    say(u"Writing %1 airports..."_s.arg(demoAirports().size()));
    writer.writeAirports();
    say(u"Writing %1 pilots with their ratings and check rides..."_s.arg(demoPilots().size()));
    writer.writePilots();
    say(u"Writing %1 aircraft..."_s.arg(demoAircraft().size()));
    writer.writeAircraft(rules.aircraftOps());
    WriteDemoSquawks(dm, dm.localNow().date());
    say(u"Writing %1 flights with their legs, passengers and squawks..."_s.arg(demoFlights().size()));
    writer.writeFlights();
    say(u"Writing the pilots' logbooks..."_s);
    writer.writeLogbooks(rules.pilots());
    say(u"Writing the pilots' time sheets and schedules..."_s);
    writeDemoDuty(dm, rules.duty(), dm.localNow().date());
    CloseOlderDemoFlights(dm, rules.closing(), programFolder, 4, say);
    // After the closings, so what is due soon is measured from the aircraft's final hours.
    writeDemoMaintItems(dm, dm.localNow().date());
    work.commit();
    dm.CloseOpsTables();
    dm.DisconnectOps();
}

}  // namespace

void CreateDemoDataFolder(const QString &dataFolder, const QString &programFolder,
                          const std::function<void(const QString &)> &status)
{
    const auto say = [&status](const QString &line) {
        if (status)
            status(line);
    };
    if (dataFolder.trimmed().isEmpty())
        throw DataFolderError(u"No data folder was given for the demo data."_s);
    const QString data = files::withTrailingSlash(QDir(dataFolder).absolutePath());
    const QString program = files::withTrailingSlash(QDir(programFolder).absolutePath());
    if (QFileInfo::exists(data + dbmanage::Connection::databaseFileName()))
        throw DataFolderError(
            u"The folder [%1] already holds a database. Demo data goes only into a new data folder."_s.arg(
                QDir::toNativeSeparators(data)));

    const FolderSnapshot before = snapshot(data);
    try {
        say(u"Creating the data folder [%1]..."_s.arg(QDir::toNativeSeparators(data)));
        if (!dbmanage::datafolder::CreateDataFolderFromCoreData(program + u"CoreData"_s, data,
                                                                program + u"tarnwickq.ads"_s))
            throw DataFolderError(
                u"The tables of the data folder [%1] could not be made."_s.arg(QDir::toNativeSeparators(data)));
        writeDemoRecords(data, program, say);
    } catch (const DataFolderError &) {
        removeWhatWasMade(data, before);
        throw;
    } catch (const std::exception &e) {
        removeWhatWasMade(data, before);
        throw DataFolderError(u"The demo data folder could not be made: %1"_s.arg(QString::fromUtf8(e.what())));
    }
    say(u"Demo data folder ready."_s);
}

}  // namespace twq::apps::demodata
