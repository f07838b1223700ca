#include "apps/demodata/DemoData.h"

#include "calc/CalendarPeriods.h"
#include "calc/Coordinates.h"
#include "calc/ElapsedTime.h"
#include "calc/GreatCircle.h"
#include "calc/Zones.h"
#include "core/datamodule/TdmOps.h"
#include "core/files/FileHelpers.h"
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

namespace twq::demodata {

using datafolder::DataFolderError;

namespace {

// ================================================================================================
// The demo operator. Everything shown by the demo folder is in these tables; dates are counted
// back from the day the folder is made, so the due dates always tell the same story: most checks
// current, one coming due this month, one expired past its grace, one medical in its grace month.
//
// Left for later, when their rules exist: pilot logbooks, duty shifts and days off (closing a
// flight writes them), maintenance items, components, squawks and work cards. The flights are
// left open so that closing them in the program writes those records the proper way.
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
        {u"KBED"_s, u"Laurence G. Hanscom Field"_s, u"Bedford"_s, u"Massachusetts"_s, 42, 28, 12, u"N"_s, 71, 17, 22, u"W"_s},
        {u"KBOS"_s, u"General Edward Lawrence Logan International"_s, u"Boston"_s, u"Massachusetts"_s, 42, 21, 47, u"N"_s, 71, 0, 23, u"W"_s},
        {u"KORH"_s, u"Worcester Regional"_s, u"Worcester"_s, u"Massachusetts"_s, 42, 16, 2, u"N"_s, 71, 52, 32, u"W"_s},
        {u"KEWB"_s, u"New Bedford Regional"_s, u"New Bedford"_s, u"Massachusetts"_s, 41, 40, 35, u"N"_s, 70, 57, 26, u"W"_s},
        {u"KACK"_s, u"Nantucket Memorial"_s, u"Nantucket"_s, u"Massachusetts"_s, 41, 15, 11, u"N"_s, 70, 3, 36, u"W"_s},
        {u"KMVY"_s, u"Martha's Vineyard"_s, u"Vineyard Haven"_s, u"Massachusetts"_s, 41, 23, 34, u"N"_s, 70, 36, 48, u"W"_s},
        {u"KPVD"_s, u"Rhode Island T. F. Green International"_s, u"Warwick"_s, u"Rhode Island"_s, 41, 43, 26, u"N"_s, 71, 25, 41, u"W"_s},
        {u"KPWM"_s, u"Portland International Jetport"_s, u"Portland"_s, u"Maine"_s, 43, 38, 46, u"N"_s, 70, 18, 33, u"W"_s},
        {u"KBTV"_s, u"Burlington International"_s, u"Burlington"_s, u"Vermont"_s, 44, 28, 19, u"N"_s, 73, 9, 12, u"W"_s},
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
        {u"1001"_s, u"Daniel"_s, u"Whitcomb"_s, u"2487731"_s, u"ATP"_s, QDate(1998, 5, 14), QDate(1971, 4, 18),
         u"1"_s, 2,
         {{u"MEL"_s, u"BE20"_s, 14, 3}, {u"MEL"_s, u"C525"_s, 6, 5}},
         {{instrumentCheck, 2}, {routeCheck, 5}, {u"Emergency Training"_s, 7}}},
        // Her instrument check falls due at the end of this month.
        {u"1002"_s, u"Margaret"_s, u"Castellano"_s, u"3310458"_s, u"ATP"_s, QDate(2009, 8, 3), QDate(1984, 9, 2),
         u"1"_s, 4,
         {{u"MEL"_s, u"BE20"_s, 9, 4}, {u"SEL"_s, u"C208"_s, 11, 8}},
         {{instrumentCheck, 6}, {routeCheck, 3}}},
        // Single-pilot Caravan captain whose instrument check expired two months ago.
        {u"1003"_s, u"Owen"_s, u"Pratt"_s, u"3982214"_s, u"Commercial"_s, QDate(2014, 3, 21), QDate(1990, 1, 27),
         u"2"_s, 3,
         {{u"SEL"_s, u"C208"_s, 5, 6}},
         {{instrumentCheck, 8}, {routeCheck, 9}}},
        {u"1004"_s, u"Priya"_s, u"Raman"_s, u"3756190"_s, u"ATP"_s, QDate(2015, 10, 9), QDate(1987, 3, 14),
         u"1"_s, 10,
         {{u"MEL"_s, u"C525"_s, 4, 2}, {u"MEL"_s, u"BE20"_s, 7, 7}},
         {{instrumentCheck, 1}, {routeCheck, 10}}},
        // Over forty: his first-class medical has lapsed to its grace month for ATP privileges,
        // and his Citation checks come due next month.
        {u"1005"_s, u"Thomas"_s, u"Keane"_s, u"2904467"_s, u"ATP"_s, QDate(2003, 2, 17), QDate(1978, 6, 11),
         u"1"_s, 7,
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
        {u"N241TW"_s, u"BB-1187"_s, u"MEL"_s, u"BE20"_s, 12500.0, 2, 260, 8, 1450.0, 9875.4, 8712, std::nullopt, 95.0,
         {{40, 8650.2, 7610, 1210.5, 1102, 3600.0}, {22, 9120.0, 8045, 0.0, 0, 3600.0}}},
        {u"N208TW"_s, u"20800412"_s, u"SEL"_s, u"C208"_s, 8750.0, 1, 175, 9, 780.0, 6342.8, 7120, 6342.8, 55.0,
         {{30, 5210.3, 5890, 1544.0, 1702, 3600.0}}},
        {u"N525TW"_s, u"525-0388"_s, u"MEL"_s, u"C525"_s, 10600.0, 2, 380, 5, 2100.0, 5120.6, 4388, std::nullopt, 150.0,
         {{228, 0.0, 0, 0.0, 0, 3500.0}, {18, 4010.0, 3460, 2230.4, 1950, 3500.0}}},  // engine 1 came with the airframe
    };
    return aircraft;
}

// One leg in local clock times of the departure; a time earlier than the one before it is on
// the next day.
struct DemoLeg
{
    QString from, to;
    QTime out, off, on, in;
    int passengers;
    double fuelPurchased;  // gallons bought before the leg
};

struct DemoFlight
{
    QString flightNo, logSheet;
    int daysAgo;
    QString tail, customer;
    QString captainId, firstOfficerId;  // pilot IDs; no first officer on a single-pilot trip
    QTime onDuty, offDuty;              // crew duty, on the first and the last leg
    QList<DemoLeg> legs;
};

const QList<DemoFlight> &demoFlights()
{
    static const QList<DemoFlight> flights{
        {u"1001"_s, u"5121"_s, 6, u"N241TW"_s, u"CAPEISL"_s, u"1001"_s, u"1002"_s, QTime(7, 5), QTime(15, 32),
         {{u"KBED"_s, u"KACK"_s, QTime(8, 5), QTime(8, 14), QTime(8, 52), QTime(8, 58), 5, 0.0},
          {u"KACK"_s, u"KMVY"_s, QTime(11, 30), QTime(11, 36), QTime(11, 49), QTime(11, 54), 3, 0.0},
          {u"KMVY"_s, u"KBED"_s, QTime(14, 10), QTime(14, 18), QTime(14, 55), QTime(15, 2), 0, 120.0}}},
        {u"1002"_s, u"5122"_s, 4, u"N208TW"_s, u"NORTHFRT"_s, u"1003"_s, QString(), QTime(6, 30), QTime(14, 40),
         {{u"KBED"_s, u"KPWM"_s, QTime(7, 30), QTime(7, 38), QTime(8, 24), QTime(8, 30), 0, 0.0},
          {u"KPWM"_s, u"KBTV"_s, QTime(9, 15), QTime(9, 22), QTime(10, 31), QTime(10, 38), 0, 90.0},
          {u"KBTV"_s, u"KBED"_s, QTime(12, 40), QTime(12, 48), QTime(14, 5), QTime(14, 12), 0, 0.0}}},
        {u"1003"_s, u"5123"_s, 2, u"N525TW"_s, u"HARBORMED"_s, u"1004"_s, u"1005"_s, QTime(6, 45), QTime(14, 40),
         {{u"KBED"_s, u"KHPN"_s, QTime(7, 45), QTime(7, 55), QTime(8, 38), QTime(8, 45), 2, 0.0},
          {u"KHPN"_s, u"KALB"_s, QTime(10, 30), QTime(10, 41), QTime(11, 17), QTime(11, 23), 3, 150.0},
          {u"KALB"_s, u"KBED"_s, QTime(13, 20), QTime(13, 28), QTime(14, 4), QTime(14, 10), 3, 0.0}}},
        {u"1004"_s, u"5124"_s, 1, u"N241TW"_s, u"HARBORMED"_s, u"1002"_s, u"1001"_s, QTime(8, 0), QTime(15, 45),
         {{u"KBED"_s, u"KTEB"_s, QTime(9, 0), QTime(9, 9), QTime(10, 12), QTime(10, 19), 4, 0.0},
          {u"KTEB"_s, u"KEWB"_s, QTime(12, 45), QTime(12, 56), QTime(13, 52), QTime(13, 58), 4, 180.0},
          {u"KEWB"_s, u"KBED"_s, QTime(14, 40), QTime(14, 47), QTime(15, 10), QTime(15, 15), 0, 0.0}}},
    };
    return flights;
}

const QString companyName = u"Tarnwick Air Charter"_s;
const QString demoUser = u"DEMO"_s;
const int companyZone = 5;          // US Eastern standard time
const double jetFuelPrice = 6.45;   // per gallon
const QString fuelPayType = u"Fuel card"_s;

// ================================================================================================
// Writing
// ================================================================================================

using core::TdmOps;

// Writes one field, refusing text that the field would cut short: a demo entry that does not
// fit is a mistake in the tables above, not something to store shortened.
void put(db::Dataset &ds, const QString &field, const QVariant &value)
{
    db::Field *f = ds.fieldByName(field);
    if (db::isTextType(f->type()) && f->type() != db::FieldType::Memo && value.toString().size() > f->size())
        throw DataFolderError(u"Demo data: \"%1\" is longer than %2 characters for %3.%4."_s.arg(
            value.toString(), QString::number(f->size()), ds.objectName(), field));
    f->setValue(value);
}

// A new record of the component through the module's own insert operation, with its key.
db::Dataset &insertRecord(TdmOps &dm, const QString &component, const QString &keyField, QString *key = nullptr)
{
    if (!dm.InsertRecord(component))
        throw DataFolderError(u"Demo data: a rule refused a new record in %1."_s.arg(component));
    db::Dataset &ds = *dm.dataset(component);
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
    DemoWriter(TdmOps &dm, const core::options::OptionsRecord &options, QDate today)
        : m_dm(dm), m_options(options), m_today(today)
    {
    }

    void writeOptions();
    void writeCustomers();
    void writeAirports();
    void writePilots();
    void writeAircraft();
    void writeFlights();

private:
    QDate monthsAgo(int months) const { return m_today.addMonths(-months); }
    void writeMedicalDueDates(db::Dataset &pilot, const DemoPilot &p);
    void writeRating(const QString &pilotNo, const DemoRating &r);
    void writeCheckRide(const QString &pilotNo, int seqNo, const DemoCheckRide &c);
    void writeLeg(const QString &logNo, const DemoFlight &f, int legIndex, QDate &date);

    TdmOps &m_dm;
    const core::options::OptionsRecord &m_options;
    QDate m_today;
    QHash<QString, QString> m_pilotKeys;    // pilot ID -> Pilot_No
    QHash<QString, QString> m_aircraftKeys;  // tail -> Acft_No
    QHash<QString, const DemoAircraft *> m_aircraftByTail;
    QHash<QString, QPointF> m_airportPositions;  // ID -> (Lat, Long)
};

void DemoWriter::writeOptions()
{
    // The record itself was made with the defaults when the table opened.
    db::Table *options = m_dm.table(u"tblOptions"_s);
    options->first();
    if (!m_dm.TryEdit(options, 2, false))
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
        db::Dataset &ds = insertRecord(m_dm, u"tblCustomerLookup"_s, QString());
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
        db::Dataset &ds = insertRecord(m_dm, u"tblAirports"_s, u"Arpt_No"_s);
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
void DemoWriter::writeMedicalDueDates(db::Dataset &pilot, const DemoPilot &p)
{
    const core::options::ProgramOptions &o = m_options.current();
    const int age = calc::dateDifference(p.birthDate, m_today).years;
    const int medicalClass = age > 0 ? p.medicalClass.toInt() : 0;
    const auto group = age >= 40 ? core::options::MedicalAgeGroup::FortyOrOlder : core::options::MedicalAgeGroup::Under40;
    const QDate examined = monthsAgo(p.medicalMonthsAgo);
    const std::pair<core::options::MedicalPrivilege, QString> privileges[] = {
        {core::options::MedicalPrivilege::AirlineTransport, u"Med_Due_A"_s},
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
        db::Dataset &ds = insertRecord(m_dm, u"tblPilots"_s, u"Pilot_No"_s, &pilotNo);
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
    db::Dataset &ds = insertRecord(m_dm, u"tblRatings"_s, u"Rating_No"_s);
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
    db::Dataset &ds = insertRecord(m_dm, u"tblChkRides"_s, u"ChkRide_No"_s);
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

void DemoWriter::writeAircraft()
{
    for (const DemoAircraft &a : demoAircraft()) {
        QString acftNo;
        db::Dataset &ds = insertRecord(m_dm, u"tblAircraft"_s, u"Acft_No"_s, &acftNo);
        put(ds, u"Acft_SN"_s, a.serial);
        put(ds, u"Acft_ID"_s, a.tail);
        put(ds, u"Category"_s, u"AIR"_s);
        put(ds, u"Class"_s, a.aircraftClass);
        put(ds, u"Acft_Type"_s, a.type);
        put(ds, u"MATOGW"_s, a.maxTakeoffWeight);
        put(ds, u"No_Engines"_s, int(a.engines.size()));
        put(ds, u"Req_Crew"_s, a.requiredCrew);
        put(ds, u"Cruise_Speed"_s, a.cruiseSpeed);
        put(ds, u"Status"_s, 0);
        put(ds, u"Rating_Req"_s, true);
        put(ds, u"Turbine"_s, true);
        put(ds, u"MaxPAX"_s, a.maxPassengers);
        put(ds, u"Oper_Cost"_s, a.operatingCost);
        put(ds, u"VC_Type"_s, u"VOT"_s);
        put(ds, u"VC_Date"_s, m_today.addDays(-12));
        put(ds, u"VC_Facility"_s, u"KBED"_s);
        put(ds, u"Hobbs_Inst_Reading"_s, 0.0);
        put(ds, u"Hobbs_Inst_AcftHrs"_s, 0.0);
        put(ds, u"Hobbs_Current"_s, a.hobbs.value_or(0.0));
        put(ds, u"Hobbs_Hrs"_s, a.hobbs.value_or(0.0));
        put(ds, u"AF_Hrs"_s, a.airframeHrs);
        put(ds, u"AF_Ldgs"_s, a.airframeLandings);
        // An engine's time is the airframe's shifted by its installation offset.
        for (int n = 1; n <= int(a.engines.size()); ++n) {
            const DemoEngine &e = a.engines.at(n - 1);
            const QString p = u"E%1"_s.arg(n);
            put(ds, p + u"_Inst_Date"_s, monthsAgo(e.installedMonthsAgo));
            put(ds, p + u"_Inst_AcftHrs"_s, e.acftHrs);
            put(ds, p + u"_Inst_AcftCyc"_s, e.acftCycles);
            put(ds, p + u"_Inst_Hrs"_s, e.hrs);
            put(ds, p + u"_Inst_Cyc"_s, e.cycles);
            put(ds, p + u"_Hrs"_s, tenths(a.airframeHrs - e.acftHrs + e.hrs));
            put(ds, p + u"_Cycles"_s, a.airframeLandings - e.acftCycles + e.cycles);
            put(ds, p + u"LL_Hrs"_s, e.lifeHrs);
        }
        put(ds, u"WOSeqNo"_s, 0);
        put(ds, u"Archived"_s, false);
        ds.post();
        m_aircraftKeys.insert(a.tail, acftNo);
        m_aircraftByTail.insert(a.tail, &a);

        // The baseline entry of the airframe/engine log, as the New Aircraft wizard writes it:
        // the stored totals are rebuilt from this log, so they must agree with it.
        db::Dataset &log = insertRecord(m_dm, u"tblAcftLog"_s, u"ALog_No"_s);
        const QDate baseline = m_today.addDays(-45);
        put(log, u"Acft_No"_s, acftNo);
        put(log, u"Date"_s, baseline);
        put(log, u"Time"_s, QTime(12, 0));
        put(log, u"EntryDateTime"_s, QDateTime(baseline, QTime(12, 0), Qt::UTC));
        put(log, u"AF_Hrs"_s, a.airframeHrs);
        put(log, u"AF_Ldgs"_s, a.airframeLandings);
        if (a.hobbs)
            put(log, u"Hobbs_In"_s, *a.hobbs);
        put(log, u"Shop"_s, true);
        put(log, u"Void"_s, false);
        put(log, u"Remarks"_s, u"Baseline times brought forward from the aircraft's records."_s);
        log.post();
    }
}

void DemoWriter::writeFlights()
{
    QHash<QString, const DemoCustomer *> customers;
    for (const DemoCustomer &c : demoCustomers())
        customers.insert(c.code, &c);

    for (const DemoFlight &f : demoFlights()) {
        const DemoCustomer *customer = customers.value(f.customer);
        if (!customer || !m_aircraftKeys.contains(f.tail))
            throw DataFolderError(u"Demo data: flight %1 names an unknown customer or aircraft."_s.arg(f.flightNo));
        QStringList route;
        for (const DemoLeg &l : f.legs)
            route << l.from;
        if (!f.legs.isEmpty())
            route << f.legs.last().to;

        QString logNo;
        db::Dataset &ds = insertRecord(m_dm, u"tblFltLog"_s, u"Log_No"_s, &logNo);
        const QDate tripDate = m_today.addDays(-f.daysAgo);
        put(ds, u"Flight_No"_s, f.flightNo);
        put(ds, u"Log_Sheet"_s, f.logSheet);
        put(ds, u"Trip_Date"_s, tripDate);
        put(ds, u"Route"_s, route.join(u'-'));
        put(ds, u"Acft_No"_s, m_aircraftKeys.value(f.tail));
        put(ds, u"Customer_No"_s, customer->code);
        put(ds, u"Customer_Name"_s, customer->name);
        put(ds, u"Phone_1"_s, customer->phone);
        put(ds, u"Contact"_s, customer->contact);
        put(ds, u"Billing"_s, customer->billing);
        put(ds, u"Closed"_s, false);
        put(ds, u"Archived"_s, false);
        ds.post();

        QDate date = tripDate;
        for (int i = 0; i < int(f.legs.size()); ++i)
            writeLeg(logNo, f, i, date);
    }
}

void DemoWriter::writeLeg(const QString &logNo, const DemoFlight &f, int legIndex, QDate &date)
{
    const DemoLeg &l = f.legs.at(legIndex);
    const DemoAircraft &aircraft = *m_aircraftByTail.value(f.tail);
    const bool first = legIndex == 0;
    const bool last = legIndex == int(f.legs.size()) - 1;
    const QString captain = m_pilotKeys.value(f.captainId);
    const QString firstOfficer = f.firstOfficerId.isEmpty() ? QString() : m_pilotKeys.value(f.firstOfficerId);
    if (captain.isEmpty() || (!f.firstOfficerId.isEmpty() && firstOfficer.isEmpty()))
        throw DataFolderError(u"Demo data: flight %1 names an unknown pilot."_s.arg(f.flightNo));
    if (!m_airportPositions.contains(l.from) || !m_airportPositions.contains(l.to))
        throw DataFolderError(u"Demo data: flight %1 names an unknown airport."_s.arg(f.flightNo));

    // Each event on the day of the one before, or the next day when its clock time is earlier.
    QDateTime previous(date, l.out, Qt::UTC);
    auto next = [&previous](QTime t) {
        QDateTime at(previous.date(), t, Qt::UTC);
        if (at < previous)
            at = at.addDays(1);
        previous = at;
        return at;
    };
    const QDateTime out = previous;
    const QDateTime off = next(l.off);
    const QDateTime on = next(l.on);
    const QDateTime in = next(l.in);
    date = in.date();

    const int zone = easternZone(out.date());
    const double block = calc::decimalHoursOfMinutes(int(out.secsTo(in) / 60));
    const double flight = calc::decimalHoursOfMinutes(int(off.secsTo(on) / 60));
    const calc::DistanceUnit unit = m_options.current().distanceUnit;
    const QPointF a = m_airportPositions.value(l.from);
    const QPointF b = m_airportPositions.value(l.to);
    const double distance = calc::greatCircleDistance(unit, a.x(), a.y(), b.x(), b.y()).value_or(0.0);

    db::Dataset &ds = insertRecord(m_dm, u"tblFltLeg"_s, u"Leg_No"_s);
    put(ds, u"Log_No"_s, logNo);
    put(ds, u"Leg"_s, legIndex + 1);
    put(ds, u"Customer_No"_s, f.customer);
    put(ds, u"Ops_Code"_s, u"R"_s);
    put(ds, u"Type_Of_Time"_s, u"135"_s);
    put(ds, u"Cft"_s, true);
    put(ds, u"Dep_Date"_s, out.date());
    put(ds, u"From"_s, l.from);
    put(ds, u"To"_s, l.to);
    put(ds, u"Zone"_s, zone);
    put(ds, u"Time_Out"_s, l.out);
    put(ds, u"Time_Off"_s, l.off);
    put(ds, u"Time_On"_s, l.on);
    put(ds, u"Time_In"_s, l.in);
    put(ds, u"Date_Out"_s, out.date());
    put(ds, u"Date_Off"_s, off.date());
    put(ds, u"Date_On"_s, on.date());
    put(ds, u"Date_In"_s, in.date());
    put(ds, u"Out_TS"_s, calc::localToZulu(zone, calc::Moment::fromDateTime(out)).toDateTime());
    put(ds, u"In_TS"_s, calc::localToZulu(zone, calc::Moment::fromDateTime(in)).toDateTime());
    // Plain figures for now; the leg time rules recompute block, flight, night and sun times.
    put(ds, u"Block_Time"_s, block);
    put(ds, u"Flit_Time"_s, flight);
    put(ds, u"Night_Time"_s, 0.0);
    put(ds, u"Takeoff"_s, u"D"_s);
    put(ds, u"Landing"_s, u"D"_s);
    put(ds, u"Distance"_s, tenths(distance));
    put(ds, u"Dist_Units"_s, calc::distanceUnitText(unit));
    put(ds, u"Sched_Time"_s, block);
    put(ds, u"Sched_FTime"_s, flight);
    put(ds, u"Pax"_s, l.passengers);
    put(ds, u"Takeoff_Cnt"_s, 1);
    put(ds, u"Landing_Cnt"_s, 1);

    put(ds, u"Fuel_Burn"_s, std::round(block * aircraft.fuelPerHour));
    put(ds, u"Fuel_Purchased"_s, l.fuelPurchased);
    if (l.fuelPurchased > 0) {
        put(ds, u"Fuel_Price"_s, jetFuelPrice);
        put(ds, u"Fuel_Cost"_s, std::round(l.fuelPurchased * jetFuelPrice * 100.0) / 100.0);
        put(ds, u"FuelPayType"_s, fuelPayType);
    }

    // Airframe and engines log the flight time and one landing.
    put(ds, u"AF_Hrs"_s, flight);
    put(ds, u"AF_Ldgs"_s, 1);
    for (int n = 1; n <= int(aircraft.engines.size()); ++n) {
        put(ds, u"E%1_Hrs"_s.arg(n), flight);
        put(ds, u"E%1_Cycles"_s.arg(n), 1);
    }

    // Crew: captain and first officer log take-off, landing, approach and duty; the attendant
    // positions stay empty with the flags a new leg gets.
    put(ds, u"Captain"_s, captain);
    if (!firstOfficer.isEmpty())
        put(ds, u"FirstOfficer"_s, firstOfficer);
    for (const QString &p : {u"C_"_s, u"F_"_s, u"A1_"_s, u"A2_"_s, u"A3_"_s, u"A4_"_s}) {
        const bool pilotSeat = p == u"C_"_s || p == u"F_"_s;
        put(ds, p + u"Takeoff"_s, pilotSeat);
        put(ds, p + u"Landing"_s, pilotSeat);
        put(ds, p + u"Approach"_s, pilotSeat);
        put(ds, p + u"Duty"_s, true);
    }
    // One duty period per crew member: on duty before the first leg, off after the last.
    put(ds, u"On_Date"_s, out.date());
    put(ds, u"Off_Date"_s, in.date());
    QStringList crewPrefixes{u"C_"_s};
    if (!firstOfficer.isEmpty())
        crewPrefixes << u"F_"_s;
    if (first)
        put(ds, u"On_Time"_s, f.onDuty);
    if (last)
        put(ds, u"Off_Time"_s, f.offDuty);
    for (const QString &p : crewPrefixes) {
        put(ds, p + u"On_Date"_s, out.date());
        put(ds, p + u"Off_Date"_s, in.date());
        if (first)
            put(ds, p + u"On_Time"_s, f.onDuty);
        if (last)
            put(ds, p + u"Off_Time"_s, f.offDuty);
    }
    ds.post();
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

void writeDemoRecords(const QString &dataFolder, const std::function<void(const QString &)> &say)
{
    QStringList errors;
    core::DataModuleUi ui;
    ui.error = [&errors](const QString &m) { errors.append(m); };
    TdmOps dm(ui);
    dm.userName = demoUser;
    dm.ConnectOps(dataFolder);
    core::options::OptionsRecord options(dm);

    // One transaction for everything, the options record made on opening included: a failure
    // leaves no demo record behind.
    db::UnitOfWork work(dm.adcOps);
    if (!dm.OpenOpsTables(true))
        throw DataFolderError(u"Demo data: the tables could not be opened. %1"_s.arg(errors.join(u' ')));

    DemoWriter writer(dm, options, dm.localClock().date());
    say(u"Writing the company options..."_s);
    writer.writeOptions();
    say(u"Writing %1 customers..."_s.arg(demoCustomers().size()));
    writer.writeCustomers();
    say(u"Writing %1 airports..."_s.arg(demoAirports().size()));
    writer.writeAirports();
    say(u"Writing %1 pilots with their ratings and check rides..."_s.arg(demoPilots().size()));
    writer.writePilots();
    say(u"Writing %1 aircraft..."_s.arg(demoAircraft().size()));
    writer.writeAircraft();
    say(u"Writing %1 flights with their legs..."_s.arg(demoFlights().size()));
    writer.writeFlights();
    work.commit();
    dm.OpenOpsTables(false);
    dm.DisconnectOps();
}

} // namespace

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
    if (QFileInfo::exists(data + db::Connection::databaseFileName()))
        throw DataFolderError(
            u"The folder [%1] already holds a database. Demo data goes only into a new data folder."_s.arg(
                QDir::toNativeSeparators(data)));

    const FolderSnapshot before = snapshot(data);
    try {
        say(u"Creating the data folder [%1]..."_s.arg(QDir::toNativeSeparators(data)));
        if (!datafolder::CreateDataFolderFromCoreData(program + u"CoreData"_s, data, program + u"tarnwickq.ads"_s))
            throw DataFolderError(u"The tables of the data folder [%1] could not be made."_s.arg(QDir::toNativeSeparators(data)));
        writeDemoRecords(data, say);
    } catch (const DataFolderError &) {
        removeWhatWasMade(data, before);
        throw;
    } catch (const std::exception &e) {
        removeWhatWasMade(data, before);
        throw DataFolderError(u"The demo data folder could not be made: %1"_s.arg(QString::fromUtf8(e.what())));
    }
    say(u"Demo data folder ready."_s);
}

} // namespace twq::demodata
