/*
 * Attaches the flight rules to the data module's flight log, leg, passenger, squawk and route
 * tables and carries out the operations the flight windows call. The constructor fetches the five
 * tables, registers insert, post, delete, error and calculated-field handlers in m_handlers, and
 * forwards each table's state changes as signals; the lookup and calculated fields and the
 * customer handler are added only once the database connection exists, at most once. Leg and
 * squawk numbering, crew copying and customer copying walk a table inside one unit of work in
 * batch intent, so a failed record leaves the walk uncommitted. Archive, restore, reopen and
 * weight-and-balance clearing post any pending edits, run stored scripts in one unit of work, then
 * refresh the open datasets.
 */
#include "flights/FlightLogs.h"

#include "aircraft/MelRules.h"
#include "base/ini/IniFile.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/RequireTable.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/FrozenControls.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "flights/LegTimes.h"

#include <QHash>
#include <QScopedValueRollback>

#include <array>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::flights {

// The script store keeps ids of at most 15 characters, hence "Flt" in the archive scripts.
const QString FlightLogRules::scriptArchive1 = u"aaArchiveFlight1"_s;
const QString FlightLogRules::scriptArchive2 = u"aaArchiveFlight2"_s;
const QString FlightLogRules::scriptRestore1 = u"aaRestoreFlight1"_s;
const QString FlightLogRules::scriptRestore2 = u"aaRestoreFlight2"_s;
// Run by ReopenFlight with five key parameters, all set to the flight's Log_No.
const QString FlightLogRules::scriptOpenFlight = u"flOpenFlight"_s;
// Run by ClearWeightAndBalance with a single date parameter.
const QString FlightLogRules::scriptClearWB = u"flClearWB"_s;

namespace {

// Key under which the chosen flight view is kept as an integer, both in the workstation settings
// and in the workstation's ini file under the "dmOps" section.
const QString kViewKey = u"FltLogView"_s;

// Thrown by CloseCheck from the before-insert and before-delete handlers, and reported by
// DeleteFlight without being thrown.
const QString kClosedMessage = u"Altering of closed Flight Logs is not permitted."_s;
// Thrown by checkRequiredLegFields when a leg is posted with Fuel_Purchased null and
// required-field checking is on.
const QString kFuelRequired
    = u"Fuel Purchased field cannot be left blank. See Editing Options in the Configuration menu (Main Window) to turn off required field checking."_s;
const QString kSchedRequired
    = u"Scheduled Time fields cannot be left blank. See Editing Options in the Configuration menu (Main Window) to turn off required field checking."_s;
// Used by copyCustomerToLegs when a leg cannot be taken into edit; the exception ends the walk
// before its commit.
const QString kLockedMessage = u"Record is locked by another user. Try again later."_s;

// Crew positions of a leg in their fixed order: crew field and prefix of its leg fields.
struct CrewPosition
{
    // Leg field holding the pilot number, matched against Pilot_No in the leg crew dataset.
    QString crewField;
    // Prefix of this position's own leg fields, e.g. "C_" gives C_Name, C_Takeoff, C_Landing,
    // C_Approach and C_Duty.
    QString prefix;
    bool pilotSeat;  // captain and first officer log take-offs, landings and approaches
};
// Built once, on first call. Every loop over positions follows this order, so the calculated name
// fields and the leg defaults line up with Captain first and ACM4 last.
const std::array<CrewPosition, 6> &crewPositions()
{
    static const std::array<CrewPosition, 6> positions{{
        {u"Captain"_s, u"C_"_s, true},
        {u"FirstOfficer"_s, u"F_"_s, true},
        {u"ACM1"_s, u"A1_"_s, false},
        {u"ACM2"_s, u"A2_"_s, false},
        {u"ACM3"_s, u"A3_"_s, false},
        {u"ACM4"_s, u"A4_"_s, false},
    }};
    return positions;
}

// A null pointer, a null value and whitespace-only text all count as empty, so a blank key or name
// is treated the same however it was left blank.
bool isEmptyText(const dbmanage::Field *f)
{
    return !f || f->isNull() || f->asString().trimmed().isEmpty();
}

}  // namespace

// The handler installers below dereference the table pointers, so the tables are fetched first.
// The field installation is deferred because field lists come from the database.
FlightLogRules::FlightLogRules(core::TdmOps &dm, core::options::OptionsRecord &options, LegTimeRules &legTimes,
                               QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options), m_legTimes(legTimes)
{
    m_flights = &core::requireTable(dm, component::tblFltLog);
    m_legs = &core::requireTable(dm, component::tblFltLeg);
    m_passengers = &core::requireTable(dm, component::tblPassenger);
    m_squawks = &core::requireTable(dm, component::tblFltSqk);
    m_routes = &core::requireTable(dm, component::tblRoutes);
    installFlightRules();
    installLegRules();
    installPassengerRules();
    installSquawkRules();
    installRouteRules();
    connectNotifications();
    // Only the stored value is read here; the filter it stands for is applied when LoadFlightView
    // or SetFlightView runs.
    m_view = FlightView(m_dm.workstation().viewSetting(kViewKey));
    // Field lists come from the database: the added fields and the field handler go on once it
    // is connected. Fields keep both across reconnects.
    m_connections.push_back(
        connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &FlightLogRules::installFields));
    // When the connection is already up, fields go on now. A later afterConnect signal calls
    // installFields again, and the m_fieldsInstalled guard makes that a no-op.
    if (m_dm.adcOps.isConnected())
        installFields();
}

// Only the Qt connections are undone here; the handler registrations kept in m_handlers are not
// touched by this destructor.
FlightLogRules::~FlightLogRules()
{
    for (const auto &c : m_connections)
        disconnect(c);
}

// --- fields -------------------------------------------------------------------------------------

void FlightLogRules::addFlightFields()
{
    // Fields can only be added to closed datasets, so an open flight or leg table is an error
    // rather than a silent skip.
    if (m_flights->isActive() || m_legs->isActive())
        throw core::DataModuleError(u"The flight rules must be installed before the flight tables open."_s);
    // Source of every lookup below: the flight's Acft_No is matched against the aircraft table's
    // Acft_No.
    dbmanage::Table *aircraft = m_dm.table(component::tblFltAcft);
    struct Lookup
    {
        dbmanage::FieldDef def;
        QString result;
    };
    // Each entry names the new flight field and the aircraft field it shows, e.g. Acft_Category
    // shows the aircraft's Category and Acft_Hobbs its Hobbs_Hrs.
    const QList<Lookup> lookups{
        {{u"Acft_ID"_s, dbmanage::FieldType::Character, 12, 0}, u"Acft_ID"_s},
        {{u"Acft_Category"_s, dbmanage::FieldType::Character, 3, 0}, u"Category"_s},
        {{u"Acft_Class"_s, dbmanage::FieldType::Character, 3, 0}, u"Class"_s},
        {{u"Acft_Type"_s, dbmanage::FieldType::Character, 12, 0}, u"Acft_Type"_s},
        {{u"Acft_No_Engines"_s, dbmanage::FieldType::ShortInt, 2, 0}, u"No_Engines"_s},
        {{u"Acft_Req_Crew"_s, dbmanage::FieldType::ShortInt, 2, 0}, u"Req_Crew"_s},
        {{u"Acft_AF_Hrs"_s, dbmanage::FieldType::Double, 8, 1}, u"AF_Hrs"_s},
        {{u"Acft_Hobbs"_s, dbmanage::FieldType::Double, 8, 1}, u"Hobbs_Hrs"_s},
        {{u"Acft_MaxTOGW"_s, dbmanage::FieldType::Double, 8, 1}, u"MATOGW"_s},
        {{u"Acft_Archived"_s, dbmanage::FieldType::Logical, 1, 0}, u"Archived"_s},
    };
    for (const Lookup &l : lookups)
        m_flights->addLookupField(l.def, {u"Acft_No"_s}, aircraft, {u"Acft_No"_s}, l.result);
    // Three pay figures with two decimals, given their values by flightCalcFields.
    for (const QString &name : {u"PD_Dom_Pay"_s, u"PD_Intl_Pay"_s, u"PD_Total"_s})
        m_flights->addCalculatedField({name, dbmanage::FieldType::Double, 8, 2});
}

void FlightLogRules::addLegFields()
{
    // One name field per crew position, from C_Name to A4_Name, filled by legCalcFields.
    for (const CrewPosition &p : crewPositions())
        m_legs->addCalculatedField({p.prefix + u"Name"_s, dbmanage::FieldType::Character, 30, 0});
    // Text rather than a number, because legCalcFields puts the distance units after the figure.
    m_legs->addCalculatedField({u"GCDist"_s, dbmanage::FieldType::Character, 15, 0});
    m_legs->addCalculatedField({u"PD_Ov_Amt"_s, dbmanage::FieldType::Double, 8, 2});
    // Declared for the windows and the log form; nothing gives them a value.
    m_legs->addCalculatedField({u"OnDuty"_s, dbmanage::FieldType::ShortInt, 2, 0});
    dbmanage::Field *fuelLoaded = m_legs->addCalculatedField({u"Fuel_Loaded"_s, dbmanage::FieldType::Double, 8, 1});
    fuelLoaded->displayLabel = u"Fuel~Loaded"_s;
    fuelLoaded->tag = 1;  // optional field
}

// Trims both parts and keeps only the first letter of the first name: (" Doe ", "Jane") gives
// "Doe, J."; an empty first name gives "Doe, .".
QString FlightLogRules::LastFI(const QString &lastName, const QString &firstName)
{
    return lastName.trimmed() + u", "_s + firstName.trimmed().left(1) + u"."_s;
}

void FlightLogRules::flightCalcFields(dbmanage::Dataset &f) const
{
    // Reads a flight field as a floating-point number by name, for the three products and the sum
    // below.
    const auto value = [&f](const QString &name) { return f.fieldByName(name)->asFloat(); };
    // E.g. 3 domestic hours at a rate of 50 give PD_Dom_Pay 150; PD_Intl_Pay is worked the same
    // way from the international fields.
    f.fieldByName(u"PD_Dom_Pay"_s)->setValue(value(field::PD_Dom_Hrs) * value(field::PD_Dom_Rate));
    f.fieldByName(u"PD_Intl_Pay"_s)->setValue(value(field::PD_Intl_Hrs) * value(field::PD_Intl_Rate));
    // The total adds the stored overnight, pay and day-pay figures; it does not add the two
    // calculated pays above.
    f.fieldByName(u"PD_Total"_s)
        ->setValue(value(field::PD_Tot_Ov) + value(field::PD_Tot_Pay) + value(field::PD_Day_Pay));
}

void FlightLogRules::legCalcFields(dbmanage::Dataset &leg) const
{
    // When the crew dataset is missing or closed, the loop skips every position and the name
    // fields keep no value.
    const dbmanage::Dataset *crew = m_dm.dataset(component::tblFltLegCrew);
    for (const CrewPosition &p : crewPositions()) {
        const dbmanage::Field *pilot = leg.fieldByName(p.crewField);
        if (!crew || !crew->isActive() || isEmptyText(pilot))
            continue;
        // A pilot number that the crew dataset does not hold leaves that position's name unset
        // instead of failing.
        const int row = crew->findRow({u"Pilot_No"_s}, {pilot->asString()});
        if (row < 0)
            continue;
        leg.fieldByName(p.prefix + u"Name"_s)
            ->setValue(LastFI(crew->valueAt(row, crew->fieldByName(field::Last_Name)).toString(),
                              crew->valueAt(row, crew->fieldByName(field::First_Name)).toString()));
    }
    // E.g. a distance of 123.456 with units "NM" gives "123.5 NM"; a null distance leaves GCDist
    // unset.
    const dbmanage::Field *distance = leg.fieldByName(field::Distance);
    if (!distance->isNull())
        leg.fieldByName(u"GCDist"_s)
            ->setValue(QString::number(distance->asFloat(), 'f', 1) + u" "_s
                       + leg.fieldByName(field::Dist_Units)->asString());
    // Worked out when either figure is set, e.g. 2 overnights at a rate of 75 give 150.
    const dbmanage::Field *overnights = leg.fieldByName(field::PD_Overnights);
    const dbmanage::Field *rate = leg.fieldByName(field::PD_Ov_Rate);
    if (!overnights->isNull() || !rate->isNull())
        leg.fieldByName(u"PD_Ov_Amt"_s)->setValue(overnights->asFloat() * rate->asFloat());
}

// --- flights ------------------------------------------------------------------------------------

void FlightLogRules::installFlightRules()
{
    // A new flight gets a fresh key from the module and starts neither archived nor closed.
    m_handlers << m_flights->afterInsert.add([this](dbmanage::Dataset &f) {
        f.fieldByName(field::Log_No)->setValue(m_dm.NewRecordKey());
        f.fieldByName(field::Archived)->setValue(false);
        f.fieldByName(field::Closed)->setValue(false);
    });
    // Legs take the customer only after the flight posts, through copyCustomerToLegs.
    m_handlers << m_flights->afterPost.add([this](dbmanage::Dataset &) { copyCustomerToLegs(); });
    // Only duplicate-key errors get the message and are cancelled; every other post error goes on
    // as duplicateKey returns it.
    m_handlers << m_flights->onPostError.add([this](dbmanage::Dataset &f, const dbmanage::EngineError &e) {
        return duplicateKey(f, e, u"Flight No already in use."_s);
    });
    // A closed flight has postings elsewhere that name it: it is re-opened before it goes.
    m_handlers << m_flights->beforeDelete.add([this](dbmanage::Dataset &) { CloseCheck(); });
    m_handlers << m_flights->onCalcFields.add([this](dbmanage::Dataset &f) { flightCalcFields(f); });
}

void FlightLogRules::installFields()
{
    // Guards against the afterConnect signal after the constructor already installed the fields;
    // adding them twice would run addFlightFields on tables that already carry them.
    if (m_fieldsInstalled)
        return;
    addFlightFields();
    addLegFields();
    // Installed after the fields, so a customer number change can fill the copied customer fields
    // at once.
    m_handlers << (*m_flights)[field::Customer_No].onChange.add([this](dbmanage::Field &f) { customerChanged(f); });
    // A squawk written on a flight is deferred by the same rules as the aircraft's own.
    aircraft::installMelRules(m_dm, *m_squawks, m_handlers);
    m_fieldsInstalled = true;
}

// For any error other than a duplicate key, returns Fail and leaves the record alone. A duplicate,
// identified by the UniqueKey code or by a message containing that error number, is reported
// unless running in batch, the record is cancelled, and Abort is returned.
dbmanage::ErrorAction FlightLogRules::duplicateKey(dbmanage::Dataset &ds, const dbmanage::EngineError &e,
                                                   const QString &message)
{
    if (e.code() != dbmanage::ErrorCode::UniqueKey && !e.message().contains(u"Error 7057"_s))
        return dbmanage::ErrorAction::Fail;
    if (!m_dm.runningAs(core::Intent::Batch))
        m_dm.reportError(message);
    ds.cancel();
    return dbmanage::ErrorAction::Abort;
}

// The flight's copy of the customer follows its number at once; the legs follow when the
// flight is posted, so a change the user cancels never reaches them.
void FlightLogRules::customerChanged(dbmanage::Field &customerNo)
{
    dbmanage::Dataset &flight = *customerNo.dataset();
    const QString number = customerNo.asString().trimmed();
    // Fields with the same names in the flight and in the customer lookup dataset, copied one for
    // one.
    static const QStringList copied{u"Customer_Name"_s, u"Phone_1"_s, u"Phone_2"_s, u"Billing"_s, u"Contact"_s};
    // When the lookup dataset is missing or closed, a non-empty number leaves the copied fields
    // untouched.
    dbmanage::Dataset *customers = m_dm.dataset(component::tblCustomerLookup);
    if (number.isEmpty()) {
        // No customer: no other customer's details stay behind.
        for (const QString &name : copied)
            flight.fieldByName(name)->clear();
    } else if (customers && customers->isActive()) {
        // A number the list does not know is a new customer whose details the user is typing
        // ("Save customer" adds it to the list): they are left as they are.
        const int row = customers->findRow({u"Customer_No"_s}, {number});
        if (row >= 0) {
            for (const QString &name : copied)
                flight.fieldByName(name)->setValue(customers->valueAt(row, customers->fieldByName(name)));
        }
    }
}

// Skipped when posting on behalf, when there is no flight, and when the legs are closed or empty.
// The first loop only checks whether any leg differs, so a flight whose legs already match starts
// no unit of work.
void FlightLogRules::copyCustomerToLegs()
{
    if (m_dm.runningAs(core::Intent::PostOnBehalf) || FlightEmpty() || !m_legs->isActive() || m_legs->isEmpty())
        return;
    const QVariant value = m_flights->fieldByName(field::Customer_No)->value();
    bool differs = false;
    const dbmanage::Field *legCustomer = m_legs->fieldByName(field::Customer_No);
    // Stops at the first leg whose customer differs from the flight's.
    for (int row = 0; row < m_legs->recordCount() && !differs; ++row)
        differs = m_legs->valueAt(row, legCustomer) != value;
    if (!differs)
        return;
    core::TdmOps::BusyScope busy(m_dm);
    // Batch intent makes checkRequiredLegFields skip its checks, so a leg missing fuel or
    // scheduled time still takes the new customer.
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    const QScopedValueRollback<bool> sticky(m_dm.stickyEditSuspended, true);
    try {
        m_legs->checkBrowseMode();
        dbmanage::FrozenControls frozen(*m_legs);
        // The leg loop moves the cursor, so the current position is kept and set back after the
        // commit.
        const int current = m_legs->recNo();
        dbmanage::UnitOfWork work(*m_legs->connection());
        for (m_legs->first(); !m_legs->eof(); m_legs->next()) {
            if (m_legs->fieldByName(field::Customer_No)->value() == value)
                continue;
            // A leg that cannot be taken into edit throws, which leaves the loop before
            // work.commit(); the error is then reported by the catch below.
            if (!m_dm.TryEdit(m_legs, 2, core::Tell::Quiet))
                throw dbmanage::EngineError(dbmanage::ErrorCode::RecordLocked, kLockedMessage);
            m_legs->fieldByName(field::Customer_No)->setValue(value);
            m_legs->post();
        }
        work.commit();
        m_legs->setRecNo(current);
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    } catch (const core::DataModuleError &e) {
        m_dm.reportError(e.message());
    }
}

// Passes when the flight table is closed or empty and throws only when the current flight's Closed
// flag is set.
void FlightLogRules::CloseCheck() const
{
    if (m_flights->isActive() && !m_flights->isEmpty() && m_flights->fieldByName(field::Closed)->asBoolean())
        throw core::DataModuleError(kClosedMessage);
}

bool FlightLogRules::FlightEmpty() const
{
    // True when the flight table is closed, has no current record, or the current record's Log_No
    // is blank; rules that need a parent flight refuse in each of these cases.
    return !m_flights->isActive() || m_flights->recNo() < 0 || isEmptyText(m_flights->fieldByName(field::Log_No));
}

// Returns false, with a message, for a closed flight, instead of letting the before-delete handler
// throw. Otherwise CascadeDelete removes the flight together with its legs, squawks and passengers
// that share its Log_No, and its result is returned.
bool FlightLogRules::DeleteFlight()
{
    if (FlightEmpty())
        return false;
    try {
        CloseCheck();
    } catch (const core::DataModuleError &e) {
        m_dm.reportError(e.message());
        return false;
    }
    return m_dm.CascadeDelete(*m_flights, u"Log_No"_s,
                              {m_legs->tableName(), m_squawks->tableName(), m_passengers->tableName()});
}

// --- legs ---------------------------------------------------------------------------------------

void FlightLogRules::installLegRules()
{
    // An AbortError stops the insert without a message, both when there is no flight and when the
    // module has not allowed a leg insert.
    m_handlers << m_legs->beforeInsert.add([this](dbmanage::Dataset &) {
        // Grids cannot add legs: only InsertLeg sets the allowance.
        if (FlightEmpty() || !m_dm.insertAllowed(component::tblFltLeg))
            throw AbortError();
        CloseCheck();
    });
    // Defaults go in right after the row is created, so InsertLeg can overwrite the number, dates
    // and zone afterwards.
    m_handlers << m_legs->afterInsert.add([this](dbmanage::Dataset &leg) { legDefaults(leg); });
    // The stamp first, then the required fields.
    m_handlers << m_legs->beforePost.add([this](dbmanage::Dataset &leg) {
        // The required-field check runs first, so a missing field throws before the leg-time rules
        // are called.
        checkRequiredLegFields(leg);
        m_legTimes.PostLegWithFollowingLegs(leg);
    });
    // The later legs' times are chained only after the leg itself has posted.
    m_handlers << m_legs->afterPost.add([this](dbmanage::Dataset &) { m_legTimes.ChainFollowingLegs(); });
    m_handlers << m_legs->beforeDelete.add([this](dbmanage::Dataset &) { CloseCheck(); });
    // Legs are renumbered 1, 2, 3… after an interactive delete; in batch the numbers stay as they
    // are. legDeleted is emitted in both cases.
    m_handlers << m_legs->afterDelete.add([this](dbmanage::Dataset &) {
        if (!m_dm.runningAs(core::Intent::Batch))
            renumber(*m_legs, u"Leg_No"_s, u"Leg"_s);
        emit legDeleted();
    });
    m_handlers << m_legs->afterOpen.add([this](dbmanage::Dataset &leg) {
        // The module's own after-open handler may have read them already; reading them here
        // keeps the flight tables right whatever ran before.
        m_dm.LoadOptionalFields(leg);
    });
    // Fills the crew names, GCDist and PD_Ov_Amt of each leg record.
    m_handlers << m_legs->onCalcFields.add([this](dbmanage::Dataset &leg) { legCalcFields(leg); });
}

// Seeds a new leg from its flight: fresh key, the flight's Log_No and customer, the options' zone
// and fixed codes. Only the captain and first officer get take-off, landing and approach set to
// true, while every position gets duty set to true.
void FlightLogRules::legDefaults(dbmanage::Dataset &leg)
{
    const auto set = [&leg](const QString &name, const QVariant &value) { leg.fieldByName(name)->setValue(value); };
    set(field::Leg_No, m_dm.NewRecordKey());
    set(field::Log_No, m_flights->fieldByName(field::Log_No)->value());
    // The leg's customer is kept equal to the flight's.
    set(field::Customer_No, m_flights->fieldByName(field::Customer_No)->value());
    set(field::Zone, m_options.current().zone);
    set(field::Ops_Code, u"R"_s);
    set(field::Takeoff, u"D"_s);
    set(field::Landing, u"D"_s);
    set(field::Takeoff_Cnt, 1);
    set(field::Landing_Cnt, 1);
    for (const CrewPosition &p : crewPositions()) {
        set(p.prefix + u"Takeoff"_s, p.pilotSeat);
        set(p.prefix + u"Landing"_s, p.pilotSeat);
        set(p.prefix + u"Approach"_s, p.pilotSeat);
        set(p.prefix + u"Duty"_s, true);
    }
    set(field::Type_Of_Time, u"135"_s);
    // Without this option, the fuel fields stay null and, when required fields are checked, the
    // leg cannot post until fuel is entered.
    if (m_options.current().presetFuelPurchasedToZero) {
        set(field::Base_Fuel, 0.0);
        set(field::Fuel_Purchased, 0.0);
    }
}

// Skipped in batch intent and when required-field checking is off. Fuel is checked first; for the
// scheduled time, one of Sched_Time or Sched_FTime is enough.
void FlightLogRules::checkRequiredLegFields(dbmanage::Dataset &leg) const
{
    if (m_dm.runningAs(core::Intent::Batch) || !m_dm.requiredFieldsChecked())
        return;
    if (leg.fieldByName(field::Fuel_Purchased)->isNull())
        throw core::DataModuleError(kFuelRequired);
    if (leg.fieldByName(field::Sched_Time)->isNull() && leg.fieldByName(field::Sched_FTime)->isNull())
        throw core::DataModuleError(kSchedRequired);
}

// A legNumber of 0 appends: number = the last row's Leg + 1, e.g. 3 gives 4, and the default date
// is that row's Dep_Date; with no legs it is number 1 and today. Any other legNumber is used as
// given, with today as the default. A valid `date` overrides either default.
bool FlightLogRules::InsertLeg(int legNumber, const QDate &date)
{
    if (FlightEmpty() || !m_legs->isActive())
        return false;
    const QDate today = m_dm.localNow().date();
    try {
        // Reports a closed flight or a leg being edited and returns false before any record is
        // created.
        CloseCheck();
        m_legs->checkBrowseMode();
    } catch (const core::DataModuleError &e) {
        m_dm.reportError(e.message());
        return false;
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
        return false;
    }
    int number = legNumber;
    QDate defaultDate = today;
    const int legCount = m_legs->recordCount();
    if (legNumber == 0) {
        number = 1;
        if (legCount > 0) {
            // The last row in the leg dataset's current order supplies both the number and the
            // date.
            const int last = legCount - 1;
            number = int(m_legs->valueAt(last, m_legs->fieldByName(field::Leg)).toLongLong()) + 1;
            const QVariant lastDate = m_legs->valueAt(last, m_legs->fieldByName(field::Dep_Date));
            if (lastDate.isValid())
                defaultDate = lastDate.toDate();
        }
    }
    const QDate legDate = date.isValid() ? date : defaultDate;
    try {
        // A false return means the module did not insert, and nothing is reported here.
        if (!m_dm.InsertRecord(component::tblFltLeg))
            return false;
        m_legs->fieldByName(field::Leg)->setValue(number);
        // Departure, on and off dates all start on the same day.
        m_legs->fieldByName(field::Dep_Date)->setValue(legDate);
        m_legs->fieldByName(field::On_Date)->setValue(legDate);
        m_legs->fieldByName(field::Off_Date)->setValue(legDate);
        m_legs->fieldByName(field::Zone)->setValue(m_options.current().zone);
    } catch (const core::DataModuleError &e) {
        m_dm.reportError(e.message());
        return false;
    } catch (const dbmanage::EngineError &e) {
        // An engine error while filling the new leg drops it; a module error reports only, leaving
        // the leg as it stands.
        m_legs->discardChanges();
        m_dm.reportError(e.message());
        return false;
    }
    emit legInserted();
    return true;
}

// Collects every key first, then locates each record by key and sets its number to its position,
// e.g. numbers 1, 3, 4 become 1, 2, 3. Records already right, such as the first here, are not
// edited. Returns true at once for a closed or empty table.
bool FlightLogRules::renumber(dbmanage::Table &table, const QString &keyField, const QString &numberField)
{
    if (!table.isActive() || table.isEmpty())
        return true;
    // Keys first: renumbering may move records within the order.
    const dbmanage::Field *key = table.fieldByName(keyField);
    const QVariant currentKey = key->value();
    QVariantList keys;
    for (int row = 0; row < table.recordCount(); ++row)
        keys << table.valueAt(row, key);

    core::TdmOps::BusyScope busy(m_dm);
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    const QScopedValueRollback<bool> sticky(m_dm.stickyEditSuspended, true);
    bool ok = true;
    {
        dbmanage::FrozenControls frozen(table);
        try {
            dbmanage::UnitOfWork work(*table.connection());
            for (int i = 0; i < keys.size(); ++i) {
                if (!table.locate({keyField}, {keys.at(i)}))
                    throw dbmanage::EngineError(dbmanage::ErrorCode::RecordDeleted,
                                                u"The record was deleted by another user."_s);
                dbmanage::Field *number = table.fieldByName(numberField);
                // A null number is always rewritten; a number equal to its position is left alone.
                if (!number->isNull() && number->asInteger() == i + 1)
                    continue;
                // A record that cannot be taken into edit ends the walk before work.commit(), like
                // a vanished one.
                if (!m_dm.TryEdit(&table, 2, core::Tell::Quiet))
                    throw AbortError();
                number->setValue(i + 1);
                table.post();
            }
            work.commit();
        } catch (const std::exception &) {
            // A locked or vanished record leaves every number as it was.
            ok = false;
        }
    }
    // Goes back to the record that was current before; a failure to find it is ignored.
    try {
        if (currentKey.isValid())
            table.locate({keyField}, {currentKey});
    } catch (const dbmanage::EngineError &) {
    }
    return ok;
}

// --- passengers ---------------------------------------------------------------------------------

void FlightLogRules::installPassengerRules()
{
    // A passenger needs a current, open flight; a closed flight throws DataModuleError through
    // CloseCheck.
    m_handlers << m_passengers->beforeInsert.add([this](dbmanage::Dataset &) {
        if (FlightEmpty())
            throw AbortError();
        CloseCheck();
    });
    m_handlers << m_passengers->afterInsert.add([this](dbmanage::Dataset &p) {
        // Fresh key and the parent flight's Log_No.
        p.fieldByName(field::Passenger_No)->setValue(m_dm.NewRecordKey());
        p.fieldByName(field::Log_No)->setValue(m_flights->fieldByName(field::Log_No)->value());
    });
    m_handlers << m_passengers->afterPost.add([this](dbmanage::Dataset &p) {
        // A row without a name is a row the user left behind, not a passenger.
        if (!isEmptyText(p.fieldByName(field::Name)))
            return;
        try {
            // Errors from the delete are swallowed, so an empty row that cannot be removed stays
            // and no message appears.
            m_dm.TryDelete(&p, 2, core::Tell::Quiet);
        } catch (const std::exception &) {
        }
    });
    m_handlers << m_passengers->beforeDelete.add([this](dbmanage::Dataset &) { CloseCheck(); });
}

// --- flight squawks -----------------------------------------------------------------------------

void FlightLogRules::installSquawkRules()
{
    // Works out the next RecordNo before the row exists: last row's number + 1, e.g. 4 gives 5;
    // with no rows the invalid QVariant converts to 0 and gives 1. It is kept in m_nextRecordNo
    // because squawkDefaults, which runs after insert, reads it from there.
    m_handlers << m_squawks->beforeInsert.add([this](dbmanage::Dataset &s) {
        if (FlightEmpty() || !m_dm.insertAllowed(component::tblFltSqk))
            throw AbortError();
        CloseCheck();
        // The list is in RecordNo order: the last row holds the highest number.
        const int count = s.recordCount();
        const QVariant last = count > 0 ? s.valueAt(count - 1, s.fieldByName(field::RecordNo)) : QVariant();
        m_nextRecordNo = int(last.toLongLong()) + 1;
    });
    // Runs after the before-insert handler, so m_nextRecordNo is already set.
    m_handlers << m_squawks->afterInsert.add([this](dbmanage::Dataset &s) { squawkDefaults(s); });
    m_handlers << m_squawks->beforeDelete.add([this](dbmanage::Dataset &s) {
        CloseCheck();
        // An aircraft squawk was made from it; removing the flight's copy would lose the trail.
        if (s.fieldByName(field::Posted)->asBoolean())
            throw core::DataModuleError(u"Erasure of posted Squawks is prohibited!"_s);
    });
    // Renumbers Seq_No by position after an interactive delete, with each squawk found again by
    // its SqkNo key.
    m_handlers << m_squawks->afterDelete.add([this](dbmanage::Dataset &) {
        if (!m_dm.runningAs(core::Intent::Batch))
            renumber(*m_squawks, u"SqkNo"_s, u"Seq_No"_s);
    });
}

// Squawk_No is the log sheet, or the flight number when the sheet is blank, followed by "-" and
// the record number: sheet "A100" with record 3 gives "A100-3".
void FlightLogRules::squawkDefaults(dbmanage::Dataset &s)
{
    const auto set = [&s](const QString &name, const QVariant &value) { s.fieldByName(name)->setValue(value); };
    set(field::SqkNo, m_dm.NewRecordKey());
    set(field::RecordNo, m_nextRecordNo);
    set(field::MEL_Category, u"-"_s);
    set(field::MEL_DH, u"D"_s);
    set(field::Log_No, m_flights->fieldByName(field::Log_No)->value());
    const QString flightNo = m_flights->fieldByName(field::Flight_No)->asString().trimmed();
    set(field::Flight_No, flightNo);
    QString sheet = m_flights->fieldByName(field::Log_Sheet)->asString().trimmed();
    if (sheet.isEmpty())
        sheet = flightNo;
    set(field::Squawk_No, sheet + u"-"_s + QString::number(m_nextRecordNo));
    set(field::Posted, false);
}

// Returns the module's insert result. Module and engine errors are reported and give false.
bool FlightLogRules::InsertSquawk()
{
    if (FlightEmpty() || !m_squawks->isActive())
        return false;
    try {
        return m_dm.InsertRecord(component::tblFltSqk);
    } catch (const core::DataModuleError &e) {
        m_dm.reportError(e.message());
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    }
    return false;
}

// --- routes -------------------------------------------------------------------------------------

void FlightLogRules::installRouteRules()
{
    // Only a blank Entry_No gets a fresh key, so a key that the inserting code has already set is
    // kept.
    m_handlers << m_routes->afterInsert.add([this](dbmanage::Dataset &r) {
        dbmanage::Field *key = r.fieldByName(field::Entry_No);
        if (isEmptyText(key))
            key->setValue(m_dm.NewRecordKey());
    });
    // A duplicate route is reported, cancelled and aborted in the same way as a duplicate flight
    // number.
    m_handlers << m_routes->onPostError.add([this](dbmanage::Dataset &r, const dbmanage::EngineError &e) {
        return duplicateKey(r, e, u"Route ID already defined!"_s);
    });
}

// --- notifications ------------------------------------------------------------------------------

void FlightLogRules::connectNotifications()
{
    // The module connected its inactivity reset first, so windows hear of a change after it.
    m_connections.push_back(
        connect(m_flights, &dbmanage::Dataset::stateChanged, this, &FlightLogRules::flightStateChanged));
    // Each table's stateChanged reaches windows only as this object's matching signal.
    m_connections.push_back(connect(m_legs, &dbmanage::Dataset::stateChanged, this, &FlightLogRules::legStateChanged));
    m_connections.push_back(
        connect(m_squawks, &dbmanage::Dataset::stateChanged, this, &FlightLogRules::flightSquawkStateChanged));
    m_connections.push_back(
        connect(m_passengers, &dbmanage::Dataset::stateChanged, this, &FlightLogRules::passengerStateChanged));
    m_connections.push_back(
        connect(m_routes, &dbmanage::Dataset::stateChanged, this, &FlightLogRules::routeStateChanged));
}

// --- view ---------------------------------------------------------------------------------------

QString FlightLogRules::flightViewFilter(FlightView view)
{
    // Every view hides archived flights. fvOpen gives "(Archived=false) .and. (Closed=false)",
    // fvClosed the same with true, and fvAll only the base.
    const QString base = u"(Archived=false)"_s;
    switch (view) {
    case fvOpen: return base + u" .and. (Closed=%1)"_s.arg(u"false"_s);
    case fvClosed: return base + u" .and. (Closed=%1)"_s.arg(u"true"_s);
    case fvAll: break;
    }
    return base;
}

void FlightLogRules::SetFlightView(FlightView view)
{
    // Any value other than fvOpen or fvClosed becomes fvAll, so an unknown stored number shows
    // every unarchived flight.
    m_view = (view == fvOpen || view == fvClosed) ? view : fvAll;
    m_dm.workstation().setViewSetting(kViewKey, int(m_view));
    const QString path = m_dm.workstation().path();
    // Written to the workstation's ini file only when it has a path; a write error is reported and
    // the filter is still applied.
    if (!path.isEmpty()) {
        try {
            ini::IniFile(path).writeInteger(u"dmOps"_s, kViewKey, int(m_view));
        } catch (const ini::IniFileError &e) {
            m_dm.reportError(e.message());
        }
    }
    // The filter is set even on a closed table, so it holds once the table opens; only an open
    // table is refreshed now.
    m_flights->setFilter(flightViewFilter(m_view));
    m_flights->setFiltered(true);
    if (m_flights->isActive()) {
        try {
            m_flights->refresh();
        } catch (const dbmanage::EngineError &e) {
            m_dm.reportError(e.message());
        }
    }
    // Emitted on every call, even when saving or refreshing failed.
    emit flightViewChanged();
}

QString FlightLogRules::archivedFlightsStatement()
{
    // Lists the archived flights: Log_No as Rec_No, with a description made of the trimmed flight
    // number, "--" and the route, or nothing after the dashes when the route is null. Rows are in
    // descending Flight_No order.
    return u"SELECT Log_No AS Rec_No, RTRIM(Flight_No) || '--' || IFNULL(Route, '') AS Description FROM Flight "
           "WHERE IFNULL(Archived, 0) <> 0 ORDER BY Flight_No DESC"_s;
}

void FlightLogRules::LoadFlightView()
{
    // Applies the stored view, writing it back and refreshing the flights.
    SetFlightView(FlightView(m_dm.workstation().viewSetting(kViewKey)));
}

// --- stored scripts -----------------------------------------------------------------------------

bool FlightLogRules::postPending()
{
    // A record left in edit would be written back over what the scripts moved or voided.
    try {
        // Posts passengers, legs, squawks and then flights, each only if it is in edit, with its
        // sticky edit cleared first. An AbortError returns false without a message; engine and
        // module errors are reported.
        for (dbmanage::Table *t : {m_passengers, m_legs, m_squawks, m_flights}) {
            if (t->isEditing()) {
                m_dm.ClearStickyEdit(*t);
                t->post();
            }
        }
        return true;
    } catch (const AbortError &) {
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    } catch (const core::DataModuleError &e) {
        m_dm.reportError(e.message());
    }
    return false;
}

// Every call runs inside one unit of work on the main connection. Each parameter of a call gets
// the same value, e.g. TargetRecord1 to TargetRecord4 all receive the flight's Log_No. The first
// script that fails is reported by its id, the rest are skipped and nothing is committed. The
// shared query is closed and emptied afterwards in every case.
bool FlightLogRules::runScripts(const QList<ScriptCall> &calls)
{
    if (!postPending())
        return false;
    core::TdmOps::BusyScope busy(m_dm);
    dbmanage::Query &q = m_dm.qryOps();
    bool ok = true;
    try {
        dbmanage::UnitOfWork work(m_dm.adcOps);
        for (const ScriptCall &call : calls) {
            try {
                m_dm.LoadScript(q, call.scriptId);
                for (const QString &param : call.params)
                    q.setParam(param, call.value);
                q.execSql();
            } catch (const dbmanage::EngineError &e) {
                m_dm.reportError(u"%1 failed! ADS/SQL ERROR: %2"_s.arg(call.scriptId, e.message()));
                ok = false;
                break;
            }
        }
        if (ok)
            work.commit();
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(
            u"%1 failed! ADS/SQL ERROR: %2"_s.arg(calls.isEmpty() ? QString() : calls.first().scriptId, e.message()));
        ok = false;
    }
    q.close();
    q.setSql(QString());
    q.clearParams();
    return ok;
}

void FlightLogRules::refreshIfOpen(const QString &component)
{
    // A missing or closed dataset is skipped; a refresh error is reported, not thrown.
    dbmanage::Dataset *ds = m_dm.dataset(component);
    if (!ds || !ds->isActive())
        return;
    try {
        ds->refresh();
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
    }
}

bool FlightLogRules::knownFlight(const QString &logNo) const
{
    // An empty key would match every row whose key is empty; an unknown one would do nothing
    // and still be reported as done.
    if (logNo.trimmed().isEmpty()) {
        m_dm.reportError(u"No flight log is selected."_s);
        return false;
    }
    try {
        // Checks that the flight exists with a query whose key is passed as a string parameter.
        dbmanage::Query q(&m_dm.adcOps);
        q.setSql(u"SELECT 1 AS Found FROM %1 WHERE \"Log_No\" = :LogNo"_s.arg(
            dbmanage::quoteIdentifier(m_flights->tableName())));
        q.setParam(u"LogNo"_s, logNo, dbmanage::ParamType::String);
        q.open();
        if (!q.isEmpty())
            return true;
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
        return false;
    }
    m_dm.reportError(u"Flight log %1 does not exist."_s.arg(logNo.trimmed()));
    return false;
}

bool FlightLogRules::ArchiveFlight(const QString &logNo)
{
    if (!knownFlight(logNo))
        return false;
    // Shows progress before the scripts run; there is no matching status when they end.
    emit workingStatus(u"Archiving Flight # "_s + logNo + u" ..."_s);
    const bool ok = runScripts({
        {scriptArchive1, {u"TargetRecord1"_s, u"TargetRecord2"_s, u"TargetRecord3"_s, u"TargetRecord4"_s}, logNo},
        {scriptArchive2, {u"TargetRecord1"_s, u"TargetRecord2"_s}, logNo},
    });
    // Refreshed whether or not the scripts succeeded, so the list shows what the database now
    // holds.
    refreshIfOpen(component::tblFltLog);
    return ok;
}

bool FlightLogRules::RestoreFlight(const QString &logNo)
{
    if (!knownFlight(logNo))
        return false;
    const bool ok = runScripts({
        {scriptRestore1, {u"TargetRecord1"_s, u"TargetRecord2"_s, u"TargetRecord3"_s, u"TargetRecord4"_s}, logNo},
        {scriptRestore2, {u"TargetRecord1"_s, u"TargetRecord2"_s}, logNo},
    });
    refreshIfOpen(component::tblFltLog);
    // After a successful restore the flight is made the current record when it can be located; a
    // failure there is only reported.
    if (ok && m_flights->isActive()) {
        try {
            m_flights->locate({u"Log_No"_s}, {logNo});
        } catch (const dbmanage::EngineError &e) {
            m_dm.reportError(e.message());
        }
    }
    return ok;
}

bool FlightLogRules::ReopenFlight(const QString &logNo)
{
    if (!knownFlight(logNo))
        return false;
    const bool ok = runScripts({
        {scriptOpenFlight,
         {u"TargetKey1"_s, u"TargetKey2"_s, u"TargetKey3"_s, u"TargetKey4"_s, u"TargetKey5"_s},
         logNo},
    });
    // Each of these datasets that is open is refreshed after the reopen script, whatever its
    // result.
    for (const QString &component :
         {component::tblAcftLog, component::tblPilotLog, component::tblShiftLog, component::tblDayOff,
          component::tblSchedule, component::tblPDLog, component::tblFltLog})
        refreshIfOpen(component);
    return ok;
}

bool FlightLogRules::ClearWeightAndBalance(const QDate &before)
{
    // One script with TargetDate set to `before`; the open leg dataset is refreshed afterwards.
    const bool ok = runScripts({{scriptClearWB, {u"TargetDate"_s}, before}});
    refreshIfOpen(component::tblFltLeg);
    return ok;
}

// Returns, in ascending order and without repeats, the Log_No of every closed flight that has any
// leg departing before `before`; on an engine error it reports and returns an empty list. Only the
// first result column is read, and the shared query is emptied afterwards.
QStringList FlightLogRules::ClosedFlightsDatedBefore(const QDate &before)
{
    dbmanage::Query &q = m_dm.qryOps();
    QStringList keys;
    try {
        q.setSql(u"select distinct l.log_no from fltleg l, flight f where (l.log_no=f.log_no) and (f.closed=true) "
                 "and (l.dep_date < :TDate) order by l.log_no"_s);
        q.setParam(u"TDate"_s, before, dbmanage::ParamType::Date);
        q.open();
        const dbmanage::Field *key = q.fields().value(0);
        for (int row = 0; key && row < q.recordCount(); ++row)
            keys << q.valueAt(row, key).toString();
    } catch (const dbmanage::EngineError &e) {
        m_dm.reportError(e.message());
        keys.clear();
    }
    q.close();
    q.setSql(QString());
    q.clearParams();
    return keys;
}

// Copies the current leg's non-empty crew fields into every leg with a higher Leg number, e.g.
// from leg 2 of legs 1 to 4 into legs 3 and 4. Positions blank on the source leave the later legs'
// values in place. Any failure commits nothing and returns false; the source leg is made current
// again afterwards.
bool FlightLogRules::CopyCrewToFollowingLegs()
{
    if (FlightEmpty() || !m_legs->isActive() || m_legs->isEmpty())
        return false;
    // The crew field names, in the same order as crewPositions().
    const QStringList crewFields{u"Captain"_s, u"FirstOfficer"_s, u"ACM1"_s, u"ACM2"_s, u"ACM3"_s, u"ACM4"_s};
    // Walking the legs must not take each one into edit, nor start the leg rules per field.
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    const QScopedValueRollback<bool> sticky(m_dm.stickyEditSuspended, true);
    // The source leg is posted first so that its on-screen crew is what gets copied; a failed post
    // returns false.
    if (m_legs->isEditing()) {
        try {
            m_legs->post();
        } catch (const std::exception &) {
            return false;
        }
    }
    const dbmanage::Field *legNo = m_legs->fieldByName(field::Leg_No);
    const QVariant sourceKey = legNo->value();
    const int sourceLeg = m_legs->fieldByName(field::Leg)->asInteger();
    // Holds only the positions filled on the source leg; since each field is set on its own, the
    // hash order does not matter.
    QHash<QString, QVariant> crew;
    for (const QString &f : crewFields)
        if (!isEmptyText(m_legs->fieldByName(f)))
            crew.insert(f, m_legs->fieldByName(f)->value());
    QVariantList later;
    const dbmanage::Field *leg = m_legs->fieldByName(field::Leg);
    // Keys of the later legs are gathered before any edit, because the walk below moves the
    // cursor.
    for (int row = 0; row < m_legs->recordCount(); ++row)
        if (m_legs->valueAt(row, leg).toInt() > sourceLeg)
            later << m_legs->valueAt(row, legNo);
    bool ok = true;
    {
        dbmanage::FrozenControls frozen(*m_legs);
        try {
            dbmanage::UnitOfWork work(*m_legs->connection());
            for (const QVariant &key : std::as_const(later)) {
                // A leg that can no longer be found or taken into edit ends the walk before the
                // commit.
                if (!m_legs->locate({u"Leg_No"_s}, {key}) || !m_dm.TryEdit(m_legs, 2, core::Tell::Quiet))
                    throw AbortError();
                for (auto it = crew.cbegin(); it != crew.cend(); ++it)
                    m_legs->fieldByName(it.key())->setValue(it.value());
                m_legs->post();
            }
            work.commit();
        } catch (const std::exception &) {
            // A locked leg (or any failure) leaves every leg as it was.
            ok = false;
        }
    }
    try {
        // Goes back to the source leg; a failure to find it is ignored.
        m_legs->locate({u"Leg_No"_s}, {sourceKey});
    } catch (const std::exception &) {
    }
    return ok;
}

}  // namespace twq::flights
