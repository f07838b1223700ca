/*
 * Hooks the pilot rules onto the data module's pilot table and its detail tables, keeping every
 * handler handle in m_handlers. Calculated fields and field-change handlers are added once the
 * operations connection is up, and this must happen before those tables open. The handlers fill
 * keys and defaults on insert, normalize pilot IDs, turn duplicate-ID post errors into a message,
 * and recompute medical, rating and check-ride due dates. The public operations run under guarded,
 * report errors through the data module and return success as a bool. Successful posts and archive
 * changes call InvalidatePilotCurrency.
 */
#include "pilots/PilotRules.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/RequireTable.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/DueDates.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::pilots {

// The script store keeps ids of at most 15 characters.
const QString PilotRules::scriptArchive1 = u"aaArchivePilot1"_s;
const QString PilotRules::scriptArchive2 = u"aaArchivePilot2"_s;
const QString PilotRules::scriptRestore1 = u"aaRestorePilot1"_s;
const QString PilotRules::scriptRestore2 = u"aaRestorePilot2"_s;

// Shown by the post-error rule when a pilot post breaks the unique ID, except in batch runs.
const QString PilotRules::duplicateIdMessage = u"Pilot ID already in use."_s;
// Shown by DeletePilot when a current or archived leg names the pilot as crew.
const QString PilotRules::referencedMessage = u"Item is referenced elsewhere in the database. Unable to erase"_s;
// Shown by ArchivePilot when an open flight has a leg that the pilot crews.
const QString PilotRules::openFlightsMessage = u"Unable to archive! There are open Flight Logs for this Pilot."_s;

namespace {

// The tables owned by a pilot, in the order a pilot's delete empties them.
const QStringList &detailComponents()
{
    // The constructor requires each of these tables and runScripts posts their pending edits, so
    // every detail table exists once construction succeeds.
    static const QStringList list{component::tblPilotLog, component::tblShiftLog, component::tblDayOff,
                                  component::tblSchedule, component::tblRatings,  component::tblChkRides,
                                  component::tblPDLog};
    return list;
}

const QStringList &crewFields()
{
    // The six crew seats of a leg. A pilot is on a leg when any one of them holds the pilot
    // number.
    static const QStringList list{u"Captain"_s, u"FirstOfficer"_s, u"ACM1"_s, u"ACM2"_s, u"ACM3"_s, u"ACM4"_s};
    return list;
}

// "(Captain = :P or FirstOfficer = :P …)" over the crew columns of a leg table named `alias`.
QString crewMatch(const QString &alias)
{
    // Every term uses the same :PilotNo parameter, so one setParam binds all six. crewMatch("L")
    // gives (L."Captain" = :PilotNo OR L."FirstOfficer" = :PilotNo OR … OR L."ACM4" = :PilotNo).
    QStringList terms;
    for (const QString &f : crewFields())
        terms << u"%1.\"%2\" = :PilotNo"_s.arg(alias, f);
    return u"("_s + terms.join(u" OR "_s) + u")"_s;
}

// Null and blank values both mean no value. They are kept apart from a stored 0, which a plain
// asInteger could not tell from empty.
std::optional<int> optionalInt(const dbmanage::Field &f)
{
    if (f.isNull() || f.asString().trimmed().isEmpty())
        return std::nullopt;
    return int(f.asInteger());
}

// An invalid date clears the field, and a field that is already null is left as it is.
void setDate(dbmanage::Field &f, const QDate &d)
{
    if (d.isValid())
        f.setValue(d);
    else if (!f.isNull())
        f.clear();
}

double hours(const dbmanage::Field &f)
{
    return f.isNull() ? 0.0 : f.asFloat();
}

}  // namespace

// Every table is looked up here through requireTable, so a missing table fails construction
// instead of a later handler.
PilotRules::PilotRules(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options)
{
    m_pilots = &core::requireTable(dm, component::tblPilots);
    m_ratings = &core::requireTable(dm, component::tblRatings);
    m_checkRides = &core::requireTable(dm, component::tblChkRides);
    m_logbook = &core::requireTable(dm, component::tblPilotLog);
    for (const QString &c : detailComponents())
        core::requireTable(dm, c);
    installPilotRules();
    installDetailGuards();
    // Field lists come from the database; the connection goes with this object.
    connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &PilotRules::installFields);
    // If the connection is already up, afterConnect has passed, so the fields are installed now;
    // otherwise installFields waits for the signal.
    if (m_dm.adcOps.isConnected())
        installFields();
}

PilotRules::~PilotRules() = default;

QDate PilotRules::today() const
{
    // Today by the data module's local clock. This is the date that the defaults and due-date
    // rules here use.
    return m_dm.localNow().date();
}

void PilotRules::InvalidatePilotCurrency()
{
    if (m_invalidate)
        m_invalidate();
    emit currencyInvalidated();
}

// --- handlers -----------------------------------------------------------------------------------

void PilotRules::installPilotRules()
{
    // Name is calculated, not stored: the first name without surrounding blanks, a space, then the
    // last name.
    m_handlers << m_pilots->onCalcFields.add([](dbmanage::Dataset &p) {
        p[field::Name].setValue(PilotName(p[field::First_Name].asString(), p[field::Last_Name].asString()));
    });
    m_handlers << m_pilots->afterInsert.add([this](dbmanage::Dataset &p) {
        // Each new pilot gets a fresh key from the data module and starts neither inactive nor
        // archived.
        p[field::Pilot_No].setValue(m_dm.NewRecordKey());
        p[field::Inactive].setValue(false);
        p[field::Archived].setValue(false);
    });
    // Users are bound to pilots by this value: one spelling only.
    m_handlers << m_pilots->beforePost.add([](dbmanage::Dataset &p) {
        dbmanage::Field &id = p[field::Pilot_ID];
        if (!id.isNull()) {
            // For example, " ab12 " is stored as "AB12". The value is rewritten only when it
            // differs.
            const QString clean = id.asString().trimmed().toUpper();
            if (clean != id.asString())
                id.setValue(clean);
        }
    });
    m_handlers << m_pilots->onPostError.add([this](dbmanage::Dataset &p, const dbmanage::EngineError &e) {
        // Only unique-key failures, or engine messages carrying that error text, are handled here.
        // Any other error returns Fail, leaving the post failed.
        if (e.code() != dbmanage::ErrorCode::UniqueKey && !e.message().contains(u"Error 7057"_s))
            return dbmanage::ErrorAction::Fail;
        if (!m_dm.runningAs(core::Intent::Batch))
            m_dm.reportError(duplicateIdMessage);
        // The rejected row is cancelled before the post is aborted.
        p.cancel();
        return dbmanage::ErrorAction::Abort;
    });
}

void PilotRules::installDetailGuards()
{
    // A grid cannot create detail rows by itself: only the insert operations set the allowance.
    for (const QString &component : detailComponents()) {
        dbmanage::Table &t = core::requireTable(m_dm, component);
        m_handlers << t.beforeInsert.add([this, component](dbmanage::Dataset &) {
            // AbortError stops the insert when no pilot is current, or when the data module has
            // not allowed an insert into this table.
            if (PilotsIsEmpty() || !m_dm.insertAllowed(component))
                throw AbortError();
        });
    }
    m_handlers << m_checkRides->beforeInsert.add([this](dbmanage::Dataset &c) {
        // The list is in SeqNo order under the pilot: the last row holds the highest number.
        const int count = c.recordCount();
        const QVariant last = count > 0 ? c.valueAt(count - 1, c.fieldByName(field::SeqNo)) : QVariant();
        // This runs before the row is added, because afterInsert uses it. Rows with SeqNo 1, 2 and
        // 5 give 6; an empty list, or a null last value, gives 1.
        m_nextSeqNo = int(last.toLongLong()) + 1;
    });

    m_handlers << m_logbook->onCalcFields.add([](dbmanage::Dataset &e) {
        const dbmanage::Field &distance = e[field::Distance];
        // GCDist is filled only when Distance has a value: 12.34 with units "NM" shows as "12.3
        // NM".
        if (!distance.isNull())
            e[u"GCDist"_s].setValue(QString::number(distance.asFloat(), 'f', 1) + u" "_s
                                    + e[field::Dist_Units].asString());
        // Typed into the logbook, as opposed to written by the closing of a flight.
        e[field::Shop].setValue(e[field::FltLog_No].asString().trimmed().isEmpty());
    });
    // Read at insert time, so each new detail row takes the Pilot_No of whichever pilot row is
    // current then.
    const auto owner = [this]() { return m_pilots->fieldByName(field::Pilot_No)->value(); };
    m_handlers << m_logbook->afterInsert.add([this, owner](dbmanage::Dataset &e) {
        // A new entry starts in seat PIC with type NCT, not training and not carried forward.
        e[field::Entry_No].setValue(m_dm.NewRecordKey());
        e[field::Pilot_No].setValue(owner());
        e[field::Training_Flight].setValue(false);
        e[field::Type_Of_Time].setValue(u"NCT"_s);
        e[field::Seat].setValue(u"PIC"_s);
        e[field::InitializationRecord].setValue(false);
    });
    m_handlers << core::requireTable(m_dm, component::tblPDLog).afterInsert.add([this, owner](dbmanage::Dataset &e) {
        e[field::Entry_No].setValue(m_dm.NewRecordKey());
        e[field::Pilot_No].setValue(owner());
    });
    m_handlers << m_ratings->afterInsert.add([this, owner](dbmanage::Dataset &r) {
        r[field::Rating_No].setValue(m_dm.NewRecordKey());
        r[field::Pilot_No].setValue(owner());
        r[field::_142_Training].setValue(false);
    });
    m_handlers << m_checkRides->afterInsert.add([this, owner](dbmanage::Dataset &c) {
        c[field::ChkRide_No].setValue(m_dm.NewRecordKey());
        c[field::Pilot_No].setValue(owner());
        // m_nextSeqNo was set by the beforeInsert handler of the same insert, which runs first.
        c[field::SeqNo].setValue(m_nextSeqNo);
    });

    // Posts to ratings, check rides, shift log, logbook and day off, and deletes of day-off rows,
    // all invalidate pilot currency.
    const auto invalidate = [this](dbmanage::Dataset &) { InvalidatePilotCurrency(); };
    for (const QString &component : {component::tblRatings, component::tblChkRides, component::tblShiftLog,
                                     component::tblPilotLog, component::tblDayOff})
        m_handlers << core::requireTable(m_dm, component).afterPost.add(invalidate);
    m_handlers << core::requireTable(m_dm, component::tblDayOff).afterDelete.add(invalidate);
}

void PilotRules::installFields()
{
    // Runs at most once, even though afterConnect can fire on every reconnect.
    if (m_fieldsInstalled)
        return;
    // Calculated fields join the table definitions, so if either table is already open the call is
    // refused with a DataModuleError.
    if (m_pilots->isActive() || m_logbook->isActive())
        throw core::DataModuleError(u"The pilot rules must be installed before the pilot tables open."_s);
    m_pilots->addCalculatedField({u"Name"_s, dbmanage::FieldType::Character, 51, 0});
    m_logbook->addCalculatedField({u"GCDist"_s, dbmanage::FieldType::Character, 15, 0});
    m_logbook->addCalculatedField({u"Shop"_s, dbmanage::FieldType::Logical, 1, 0});
    // A change to any of these inputs recomputes the dependent due dates on the same record.
    for (const QString &name : {u"BirthDate"_s, u"Med_Class"_s, u"Med_Date"_s})
        m_handlers << (*m_pilots)[name].onChange.add([this](dbmanage::Field &f) { CalcMedicalExpDates(*f.dataset()); });
    for (const QString &name :
         {u"Valid_Count"_s, u"Base_Month_B"_s, u"Check_Date_B"_s, u"Base_Month_A1"_s, u"Check_Date_A1"_s,
          u"Base_Month_A23"_s, u"Check_Date_A23"_s, u"Base_Month_A48"_s, u"Check_Date_A48"_s})
        m_handlers << (*m_ratings)[name].onChange.add([this](dbmanage::Field &f) { Calc293Due(*f.dataset()); });
    for (const QString &name : {u"Valid_Count"_s, u"Valid_DM"_s, u"Base_Month"_s, u"Check_Date"_s})
        m_handlers << (*m_checkRides)[name].onChange.add([this](dbmanage::Field &f) { CalcChkRideDue(*f.dataset()); });
    // Day_Hrs and Nit_Hrs have their rule in the leg time rules (DayNitAdjust).
    m_handlers << (*m_logbook)[field::Block_Time].onChange.add(
        [this](dbmanage::Field &f) { blockTimeChanged(*f.dataset()); });
    m_handlers << (*m_logbook)[field::Acft_No].onChange.add(
        [this](dbmanage::Field &f) { aircraftChanged(*f.dataset()); });
    m_fieldsInstalled = true;
}

// --- due dates ----------------------------------------------------------------------------------

void PilotRules::CalcMedicalExpDates(dbmanage::Dataset &pilot)
{
    // The options, the record's class and dates, and today go in. Each of the three due dates is
    // then written or cleared by setDate.
    const MedicalDueDates d
        = medicalDueDates(m_options.current(), pilot[field::Med_Class].asString(), pilot[field::BirthDate].asDate(),
                          pilot[field::Med_Date].asDate(), today());
    setDate(pilot[field::Med_Due_A], d.airlineTransport);
    setDate(pilot[field::Med_Due_C], d.commercial);
    setDate(pilot[field::Med_Due_P], d.privatePilot);
}

void PilotRules::Calc293Due(dbmanage::Dataset &rating)
{
    // Each of the check sets B, A1, A23 and A48 has Base_Month_, Check_Date_ and Due_Date_ fields,
    // which are read and written by suffix.
    static const std::array<QString, 4> suffixes{u"B"_s, u"A1"_s, u"A23"_s, u"A48"_s};
    std::array<RatingCheck, 4> checks;
    for (std::size_t i = 0; i < suffixes.size(); ++i) {
        checks[i].baseMonth = optionalInt(rating[u"Base_Month_"_s + suffixes[i]]);
        checks[i].checkDate = rating[u"Check_Date_"_s + suffixes[i]].asDate();
    }
    const dbmanage::Field &count = rating[field::Valid_Count];
    // A null Valid_Count is passed as 0.
    const RatingDueDates r = ratingDueDates(count.isNull() ? 0 : int(count.asInteger()), checks);
    for (std::size_t i = 0; i < suffixes.size(); ++i)
        setDate(rating[u"Due_Date_"_s + suffixes[i]], r.due[i]);
    setDate(rating[field::Check_Due], r.checkDue);
}

void PilotRules::CalcChkRideDue(dbmanage::Dataset &checkRide)
{
    const dbmanage::Field &count = checkRide[field::Valid_Count];
    // A blank Base_Month goes in as no value and a null Valid_Count as 0.
    setDate(checkRide[field::Check_Due],
            checkRideDue(optionalInt(checkRide[field::Base_Month]), checkRide[field::Check_Date].asDate(),
                         checkRide[field::Valid_DM].asString(), count.isNull() ? 0 : int(count.asInteger())));
}

// --- logbook ------------------------------------------------------------------------------------

void PilotRules::blockTimeChanged(dbmanage::Dataset &entry)
{
    // Skipped under the batch or post-on-behalf intents, which leaves Day_Hrs as those runs set
    // it.
    if (m_dm.runningAs(core::Intent::Batch | core::Intent::PostOnBehalf))
        return;
    // Holding the batch intent while Day_Hrs is written makes any re-entry of this handler return
    // at the check above.
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    // Day is block minus night, rounded to tenths. A block of 2.3 and night of 0.8 give
    // 15.000000000000002 tenths, which rounds to 15, so 1.5.
    const double day = std::round((hours(entry[field::Block_Time]) - hours(entry[field::Nit_Hrs])) * 10.0) / 10.0;
    entry[field::Day_Hrs].setValue(day);
}

void PilotRules::aircraftChanged(dbmanage::Dataset &entry)
{
    QVariant tail;
    QVariant type;
    // A blank aircraft number, or one that no aircraft row matches, writes null to both fields, so
    // a stale tail and type never stay behind.
    const QString acftNo = entry[field::Acft_No].asString().trimmed();
    if (!acftNo.isEmpty()) {
        dbmanage::Query q(&m_dm.adcOps);
        q.setSql(u"SELECT \"Acft_ID\", \"Acft_Type\" FROM Aircraft WHERE \"Acft_No\" = :AcftNo"_s);
        q.setParam(u"AcftNo"_s, acftNo, dbmanage::ParamType::String);
        q.open();
        if (!q.isEmpty()) {
            tail = q[field::Acft_ID].value();
            type = q[field::Acft_Type].value();
        }
    }
    entry[field::AC_ID].setValue(tail);
    entry[field::AC_Type].setValue(type);
}

void PilotRules::SetLogbookTag(LogbookTag tag)
{
    if (tag == m_logbookTag)
        return;
    m_logbookTag = tag;
    // Filtering is switched off before the filter text changes, then back on for the two filtered
    // views.
    m_logbook->setFiltered(false);
    if (tag == LogbookTag::ltAll) {
        m_logbook->setFilter(QString());
    } else {
        // ltRecent shows entries that are not carried forward. Any other tag except ltAll shows
        // only carried-forward entries.
        m_logbook->setFilter(tag == LogbookTag::ltRecent ? u"InitializationRecord = FALSE"_s
                                                         : u"InitializationRecord = TRUE"_s);
        m_logbook->setFiltered(true);
    }
    if (m_logbook->isActive())
        m_logbook->first();
}

// --- inserts ------------------------------------------------------------------------------------

QString PilotRules::PilotName(const QString &firstName, const QString &lastName)
{
    // Blanks and control characters around the first name go; the last name is kept as stored.
    qsizetype from = 0;
    qsizetype to = firstName.size();
    // Characters below code 33 (the space and control characters) are cut from both ends. "\tAnn "
    // and "Lee" give "Ann Lee"; an empty first name gives " Lee".
    while (from < to && firstName.at(from).unicode() < 33)
        ++from;
    while (to > from && firstName.at(to - 1).unicode() < 33)
        --to;
    return firstName.mid(from, to - from) + u" "_s + lastName;
}

bool PilotRules::PilotsIsEmpty() const
{
    // True when there is no saved current pilot: the table is closed or empty, there is no current
    // record, or Pilot_No is blank.
    return !m_pilots->isActive() || m_pilots->isEmpty() || m_pilots->recNo() < 0
           || m_pilots->fieldByName(field::Pilot_No)->asString().trimmed().isEmpty();
}

bool PilotRules::insertDetail(const QString &component)
{
    if (PilotsIsEmpty())
        return false;
    // A pending pilot edit is posted first, so the detail row hangs off a saved pilot.
    if (m_pilots->isEditing())
        m_pilots->post();
    return m_dm.InsertRecord(component);
}

bool PilotRules::InsertRating()
{
    if (!insertDetail(component::tblRatings))
        return false;
    m_ratings->fieldByName(field::Category)->setValue(u"AIR"_s);
    m_ratings->fieldByName(field::Class)->setValue(u"SEL"_s);
    // Rating defaults: category AIR, class SEL, the valid count from the options, issued today,
    // and all four base months set to 1.
    m_ratings->fieldByName(field::Valid_Count)->setValue(m_options.current().f135293Cnt);
    m_ratings->fieldByName(field::Issue_Date)->setValue(today());
    for (const QString &s : {u"B"_s, u"A1"_s, u"A23"_s, u"A48"_s})
        m_ratings->fieldByName(u"Base_Month_"_s + s)->setValue(1);
    return true;
}

bool PilotRules::InsertCheckRide()
{
    if (!insertDetail(component::tblChkRides))
        return false;
    // Check-ride defaults: base month 1, checked today, and valid for 12 of unit M.
    m_checkRides->fieldByName(field::Base_Month)->setValue(1);
    m_checkRides->fieldByName(field::Check_Date)->setValue(today());
    m_checkRides->fieldByName(field::Valid_DM)->setValue(u"M"_s);
    m_checkRides->fieldByName(field::Valid_Count)->setValue(12);
    return true;
}

bool PilotRules::InsertLogbookEntry()
{
    if (!insertDetail(component::tblPilotLog))
        return false;
    m_logbook->fieldByName(field::Dep_Date)->setValue(today());
    m_logbook->fieldByName(field::Zone)->setValue(m_options.current().zone);
    // In the carried-forward view, a new entry is marked carried forward so it stays visible under
    // that filter.
    if (m_logbookTag == LogbookTag::ltInitial)
        m_logbook->fieldByName(field::InitializationRecord)->setValue(true);
    return true;
}

bool PilotRules::MoveCheckRide(int direction)
{
    return m_dm.MoveRecord(*m_checkRides, u"SeqNo"_s, direction);
}

// --- pilots -------------------------------------------------------------------------------------

bool PilotRules::NewPilot(const QString &pilotId)
{
    // Normalized the same way as the beforePost rule, so the empty check sees what would be
    // stored.
    const QString id = pilotId.trimmed().toUpper();
    if (id.isEmpty())
        return false;
    const core::options::ProgramOptions &o = m_options.current();
    core::TdmOps::BusyScope busy(m_dm);
    bool ok = false;
    QString pilotNo;
    guarded(
        [&] {
        // Pending edits are posted before the unit of work starts, so they are not rolled back
        // with a failed new pilot.
        for (dbmanage::Table *t : {m_ratings, m_checkRides, m_logbook, m_pilots})
            if (t->isEditing())
                t->post();
        // The pilot comes with its lists or not at all.
        dbmanage::UnitOfWork work(m_dm.adcOps);
        m_pilots->append();
        m_pilots->fieldByName(field::Pilot_ID)->setValue(id);
        m_pilots->fieldByName(field::Max24H)->setValue(10.0);
        // The key is read after append, once afterInsert has assigned it. It is compared after
        // post to detect a cancelled insert.
        pilotNo = m_pilots->fieldByName(field::Pilot_No)->asString();
        // A duplicate ID is reported and the insert cancelled by the post-error rule.
        m_pilots->post();
        // If the post-error rule cancelled a duplicate, the current row is no longer this pilot
        // and the whole unit is abandoned.
        if (PilotsIsEmpty() || m_pilots->fieldByName(field::Pilot_No)->asString() != pilotNo)
            throw AbortError();
        // Each new pilot gets a SEL and an MEL rating, then two check rides whose counts and units
        // come from the options.
        for (const QString &cls : {u"SEL"_s, u"MEL"_s}) {
            if (!InsertRating())
                throw AbortError();
            m_ratings->fieldByName(field::Class)->setValue(cls);
            m_ratings->post();
        }
        struct Ride
        {
            QString description;
            int count;
            QString unit;
        };
        for (const Ride &r : {Ride{u"Instrument Check (297)"_s, o.f135297Cnt, o.f135297DM},
                              Ride{u"Route Check (299)"_s, o.f135299Cnt, o.f135299DM}}) {
            if (!InsertCheckRide())
                throw AbortError();
            m_checkRides->fieldByName(field::Description)->setValue(r.description);
            m_checkRides->fieldByName(field::Valid_Count)->setValue(r.count);
            m_checkRides->fieldByName(field::Valid_DM)->setValue(r.unit);
            m_checkRides->post();
        }
        // Only this commit keeps the rows. Leaving the block through AbortError or any other error
        // leaves them uncommitted.
        work.commit();
        ok = true;
        },
        [this](const QString &message) { m_dm.reportError(message); });
    if (!ok) {
        // The rolled-back rows are gone from the database; the views must forget them too.
        for (const QString &c : {component::tblRatings, component::tblChkRides, component::tblPilots}) {
            dbmanage::Table *t = m_dm.table(c);
            if (t->isEditing())
                guarded([t] { t->cancel(); }, [](const QString &) {});
            refreshIfOpen(c);
        }
        return false;
    }
    guarded([&] { m_pilots->locate({u"Pilot_No"_s}, {pilotNo}); }, [this](const QString &m) { m_dm.reportError(m); });
    return true;
}

bool PilotRules::referencedByLegs(const QString &pilotNo) const
{
    // Archived legs name the pilot too: their crew would point at nobody after a restore.
    for (const QString &table : {u"FltLeg"_s, u"ArcFltLeg"_s}) {
        dbmanage::Query q(&m_dm.adcOps);
        // LIMIT 1 stops at the first matching leg, since only existence matters.
        q.setSql(u"SELECT 1 AS Found FROM %1 L WHERE %2 LIMIT 1"_s.arg(table, crewMatch(u"L"_s)));
        q.setParam(u"PilotNo"_s, pilotNo, dbmanage::ParamType::String);
        q.open();
        if (!q.isEmpty())
            return true;
    }
    return false;
}

bool PilotRules::DeletePilot()
{
    if (PilotsIsEmpty())
        return false;
    const QString pilotNo = m_pilots->fieldByName(field::Pilot_No)->asString();
    // Starts true, so a lookup that fails counts as referenced and the delete does not go ahead.
    bool referenced = true;
    if (!guarded([&] { referenced = referencedByLegs(pilotNo); }, [this](const QString &m) { m_dm.reportError(m); }))
        return false;
    if (referenced) {
        m_dm.reportError(referencedMessage);
        return false;
    }
    QStringList tables;
    for (const QString &c : detailComponents())
        tables << m_dm.table(c)->tableName();
    // The detail table names, in detailComponents order, go to the data module's cascade delete
    // keyed on Pilot_No.
    return m_dm.CascadeDelete(*m_pilots, u"Pilot_No"_s, tables);
}

bool PilotRules::NoOpenFlights(const QString &pilotNo) const
{
    dbmanage::Query q(&m_dm.adcOps);
    // A leg is open when its flight's Closed is 0 or null. The pilot may sit in any crew seat.
    q.setSql(u"SELECT COUNT(L.\"Log_No\") AS N FROM FltLeg L JOIN Flight F ON L.\"Log_No\" = F.\"Log_No\" "
             "WHERE IFNULL(F.\"Closed\", 0) = 0 AND "_s
             + crewMatch(u"L"_s));
    q.setParam(u"PilotNo"_s, pilotNo, dbmanage::ParamType::String);
    q.open();
    return q[u"N"_s].asInteger() == 0;
}

bool PilotRules::knownPilot(const QString &pilotNo) const
{
    // Reports its own errors, so callers simply stop on false.
    if (pilotNo.trimmed().isEmpty()) {
        m_dm.reportError(u"No pilot is selected."_s);
        return false;
    }
    dbmanage::Query q(&m_dm.adcOps);
    q.setSql(u"SELECT 1 AS Found FROM Pilots WHERE \"Pilot_No\" = :PilotNo"_s);
    q.setParam(u"PilotNo"_s, pilotNo, dbmanage::ParamType::String);
    q.open();
    if (!q.isEmpty())
        return true;
    m_dm.reportError(u"Pilot %1 does not exist."_s.arg(pilotNo.trimmed()));
    return false;
}

bool PilotRules::runScripts(const QString &first, int firstTargets, const QString &second, int secondTargets,
                            const QString &pilotNo)
{
    // Each pending edit is posted first, after ClearStickyEdit, so the scripts see saved rows.
    for (const QString &c : detailComponents() + QStringList{component::tblPilots}) {
        dbmanage::Table *t = m_dm.table(c);
        if (t->isEditing()) {
            m_dm.ClearStickyEdit(*t);
            t->post();
        }
    }
    core::TdmOps::BusyScope busy(m_dm);
    dbmanage::Query &q = m_dm.qryOps();
    bool ok = true;
    {
        dbmanage::UnitOfWork work(m_dm.adcOps);
        // Both scripts run in one unit of work. The first engine error is reported, stops the loop
        // and skips the commit, so neither script's changes are kept.
        for (const auto &[script, targets] : {std::pair{first, firstTargets}, std::pair{second, secondTargets}}) {
            try {
                m_dm.LoadScript(q, script);
                // Parameters TargetKey1 to TargetKeyN all get the pilot number. The archive and
                // restore calls pass 8 for the first script and 2 for the second.
                for (int i = 1; i <= targets; ++i)
                    q.setParam(u"TargetKey%1"_s.arg(i), pilotNo);
                q.execSql();
            } catch (const dbmanage::EngineError &e) {
                m_dm.reportError(u"%1 failed! ADS/SQL ERROR: %2"_s.arg(script, e.message()));
                ok = false;
                break;
            }
        }
        if (ok)
            work.commit();
    }
    // The shared qryOps query is closed and emptied, so its next user starts with no SQL or
    // parameters left over.
    q.close();
    q.setSql(QString());
    q.clearParams();
    return ok;
}

bool PilotRules::ArchivePilot(const QString &pilotNo)
{
    bool ok = false;
    guarded(
        [&] {
        if (!knownPilot(pilotNo))
            return;
        if (!NoOpenFlights(pilotNo)) {
            m_dm.reportError(openFlightsMessage);
            return;
        }
        ok = runScripts(scriptArchive1, 8, scriptArchive2, 2, pilotNo);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    // The pilot list is refreshed whether or not the archive ran, so it shows the database as it
    // now is.
    refreshIfOpen(component::tblPilots);
    if (ok)
        InvalidatePilotCurrency();
    return ok;
}

bool PilotRules::RestorePilot(const QString &pilotNo)
{
    bool ok = false;
    guarded(
        [&] {
        if (knownPilot(pilotNo))
            ok = runScripts(scriptRestore1, 8, scriptRestore2, 2, pilotNo);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    refreshIfOpen(component::tblPilots);
    if (ok) {
        if (m_pilots->isActive())
            guarded([&] { m_pilots->locate({u"Pilot_No"_s}, {pilotNo}); },
                    [this](const QString &m) { m_dm.reportError(m); });
        InvalidatePilotCurrency();
    }
    return ok;
}

QList<core::RecordChoice> PilotRules::ArchivedPilots() const
{
    const QString table = dbmanage::quoteIdentifier(m_pilots->tableName());
    // Each archived pilot becomes a choice keyed by Pilot_No and described as the first name with
    // trailing blanks cut, a space and the last name. Choices are sorted by last name, then first
    // name.
    return core::RecordChoices(m_dm, u"SELECT Pilot_No AS Rec_No, RTRIM(IFNULL(First_Name, '')) || ' ' || "
                                     u"IFNULL(Last_Name, '') AS Description FROM %1 WHERE Archived = 1 "
                                     u"ORDER BY Last_Name, First_Name"_s.arg(table));
}

bool PilotRules::LocatePilotByID(const QString &pilotId)
{
    if (!m_pilots->isActive())
        return false;
    // Trimmed and upper-cased like stored IDs, so " ab12 " finds "AB12".
    const QString id = pilotId.trimmed().toUpper();
    if (id.isEmpty())
        return false;
    return m_pilots->locate({u"Pilot_ID"_s}, {id});
}

void PilotRules::refreshIfOpen(const QString &component)
{
    // Tables unknown to the data module or not open are skipped. A refresh error is reported
    // instead of thrown.
    dbmanage::Dataset *ds = m_dm.dataset(component);
    if (!ds || !ds->isActive())
        return;
    guarded([ds] { ds->refresh(); }, [this](const QString &m) { m_dm.reportError(m); });
}

}  // namespace twq::pilots
