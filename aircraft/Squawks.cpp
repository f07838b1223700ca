/*
 * Implements SquawkRules. The constructor fetches the aircraft, squawk, DMI and carry-over tables
 * from the data module, hangs record handlers on them and reads the three saved list views. The
 * calculated Status field, the MEL rules and the captions are added once the database is
 * connected. Insert handlers refuse records without a current aircraft and fill in defaults. Post
 * handlers number a squawk and note whether it is deferred in flight days, so that afterPost can
 * start the aircraft's flight-day count. The public operations add, resolve, renumber and filter
 * records and judge overdue rows. Batch operation scopes keep the MEL field rules off values that
 * are copied or defaulted.
 */
#include "aircraft/Squawks.h"

#include "aircraft/AircraftRules.h"
#include "calc/Moment.h"
#include "core/catalogue/Components.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Rows.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <QScopedValueRollback>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft {

namespace {

// The message of the lock failures thrown by PostFlightSquawk and RenumberSquawks.
const QString kLockedMessage = u"Record is locked by another user. Try again later."_s;

// A stored date that means something: the empty date (day zero) is no date.
bool isDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    const QDate d = v.toDate();
    return d.isValid() && d > calc::dayZero();
}

QDate dateOf(const QVariant &v)
{
    return isDate(v) ? v.toDate() : QDate();
}

bool hasText(const QVariant &v)
{
    // Whitespace-only text counts as empty, so a blank WCRec_No is no work card.
    return v.isValid() && !v.toString().trimmed().isEmpty();
}

std::optional<double> numberOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

QChar recordType(DeferralKind kind)
{
    // Matches the stored Record_Type. Every kind other than DMI maps to 'C'.
    return kind == DeferralKind::DMI ? u'D' : u'C';
}

// Returns a filter expression with %1 standing for the date field. "No action" means the date is
// set. "Pending" means no date and no work card. "Scheduled" means no date but a work card. mvAll
// returns an empty string, which means no filter.
QString viewSuffix(TMaintView view)
{
    switch (view) {
    case mvNoAction: return u"! empty(%1)"_s;
    case mvActionPending: return u"empty(%1) .and. empty(WCRec_No)"_s;
    case mvActionScheduled: return u"empty(%1) .and. (! empty(WCRec_No))"_s;
    case mvAll: break;
    }
    return {};
}

// Sets the view key of the workstation settings (written back when the module goes).
void keepView(core::TdmOps &dm, const QString &key, TMaintView view)
{
    dm.workstation().setViewSetting(key, int(view));
}

}  // namespace

SquawkRules::SquawkRules(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftRules &aircraft,
                         QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options), m_aircraftRules(aircraft)
{
    // dynamic_cast on a reference throws std::bad_cast when the component is no Table, so
    // construction stops there.
    m_aircraft = &dynamic_cast<dbmanage::Table &>(dm.component(component::tblAircraft));
    m_squawks = &dynamic_cast<dbmanage::Table &>(dm.component(component::tblSquawk));
    m_dmis = &dynamic_cast<dbmanage::Table &>(dm.component(component::tblDMI));
    m_carryovers = &dynamic_cast<dbmanage::Table &>(dm.component(component::tblCarryOver));
    installSquawkRules();
    installDeferralRules(*m_dmis, DeferralKind::DMI);
    installDeferralRules(*m_carryovers, DeferralKind::Carryover);
    // Stored numbers outside the enum read as mvAll.
    m_squawkView = maintViewFromInt(m_dm.workstation().viewSetting(u"SquawkView"_s));
    m_dmiView = maintViewFromInt(m_dm.workstation().viewSetting(u"DMIView"_s));
    m_carryoverView = maintViewFromInt(m_dm.workstation().viewSetting(u"CarryoverView"_s));
    // Field lists come from the database; the connection goes with this object.
    connect(&m_dm.adcOps, &dbmanage::Connection::afterConnect, this, &SquawkRules::installFields);
    // When the connection already exists, the afterConnect signal has passed, so fields are
    // installed now. m_fieldsInstalled turns a later reconnect into a no-op.
    if (m_dm.adcOps.isConnected())
        installFields();
}

SquawkRules::~SquawkRules() = default;

QString SquawkRules::stamp() const
{
    return core::options::commentStamp(m_options.formats(), m_dm.userName, m_dm.localNow());
}

dbmanage::Table &SquawkRules::deferrals(DeferralKind kind) const
{
    return kind == DeferralKind::DMI ? *m_dmis : *m_carryovers;
}

QString SquawkRules::deferralComponent(DeferralKind kind)
{
    return kind == DeferralKind::DMI ? component::tblDMI : component::tblCarryOver;
}

QString SquawkRules::deferralName(DeferralKind kind)
{
    return kind == DeferralKind::DMI ? u"DMI"_s : u"Carryover"_s;
}

bool SquawkRules::noAircraft() const
{
    return m_aircraftRules.GetAircraftIsEmpty();
}

QString SquawkRules::currentAircraft() const
{
    // Empty when there is no current aircraft. Callers use that to skip the airframe hours and the
    // numbering query.
    return noAircraft() ? QString() : (*m_aircraft)[field::Acft_No].asString();
}

// --- fields -------------------------------------------------------------------------------------

void SquawkRules::installFields()
{
    if (m_fieldsInstalled)
        return;
    for (dbmanage::Table *t : {m_squawks, m_dmis, m_carryovers}) {
        // Status can only be added to a closed table. The throw comes before m_fieldsInstalled is
        // set, so a later connect tries again.
        if (t->isActive())
            throw core::DataModuleError(u"The squawk rules must be installed before the squawk tables open."_s);
        t->addCalculatedField({u"Status"_s, dbmanage::FieldType::Character, 10, 0});
    }
    // installMelRules looks squawk fields up by name, so it waits for the field lists read at
    // connect.
    installMelRules(m_dm, *m_squawks, m_handlers);
    // The captions the lists and reports show.
    const auto label = [](dbmanage::Table &t, const QList<std::pair<QString, QString>> &labels) {
        for (const auto &[field, text] : labels)
            if (dbmanage::Field *f = t.findField(field))
                f->displayLabel = text;
    };
    label(*m_squawks, {{u"RecordNo"_s, u"#"_s},
                       {u"Squawk_No"_s, u"Squawk #"_s},
                       {u"Date_Noted"_s, u"Reported"_s},
                       {u"Description"_s, u"Problem Description"_s},
                       {u"MEL_Category"_s, u"MEL"_s},
                       {u"MEL_Due_Date"_s, u"MEL Due Date"_s},
                       {u"MEL_Due_Hrs"_s, u"MEL Due Hrs"_s},
                       {u"MEL_FDays_Rem"_s, u"MEL Flt Days Rem"_s},
                       {u"Date_Corrected"_s, u"Returned to Service"_s},
                       {u"Action"_s, u"Corrective Action"_s}});
    for (DeferralKind kind : {DeferralKind::DMI, DeferralKind::Carryover})
        label(deferrals(kind), {{u"Record_No"_s, kind == DeferralKind::DMI ? u"DMI #"_s : u"Carryover No"_s},
                                {u"Log_Sheet"_s, u"Log Sheet"_s},
                                {u"Date_Reported"_s, u"Reported"_s},
                                {u"Description"_s, u"Problem Description"_s},
                                {u"Date_Due"_s, u"Due"_s},
                                {u"Date_Closed"_s, u"Closed"_s},
                                {u"Corrective_Action"_s, u"Corrective Action"_s}});
    m_fieldsInstalled = true;
}

// --- squawks ------------------------------------------------------------------------------------

void SquawkRules::installSquawkRules()
{
    // Throwing AbortError calls the insert off quietly.
    m_handlers << m_squawks->beforeInsert.add([this](dbmanage::Dataset &) {
        // Closing a flight names the aircraft itself; everything else adds to the one shown.
        if (!m_dm.insertAllowed(component::tblSquawk) || (noAircraft() && !m_dm.runningAs(core::Intent::PostOnBehalf)))
            throw AbortError();
    });
    m_handlers << m_squawks->afterInsert.add([this](dbmanage::Dataset &ds) { squawkDefaults(ds); });
    // Example: flight "F12" with sequence "3" gives "F12-3"; a squawk with neither gives "Shop".
    m_handlers << m_squawks->beforePost.add([](dbmanage::Dataset &ds) {
        dbmanage::Field &number = ds[field::Squawk_No];
        if (number.asString().trimmed().isEmpty())
            number.setValue(SquawkNumberFor(ds[field::Flight_No].asString(), ds[field::Seq_No].asString()));
    });
    // The unit and aircraft are noted before the post and read back by afterSquawkPost, which does
    // not look at the dataset.
    m_handlers << m_squawks->beforePost.add([this](dbmanage::Dataset &ds) {
        m_postedFlightDays = ds[field::MEL_DH].asString().trimmed().toUpper() == QString(MelFlightDays);
        m_postedAcftNo = ds[field::Acft_No].asString();
    });
    m_handlers << m_squawks->afterPost.add([this](dbmanage::Dataset &ds) { afterSquawkPost(ds); });
    // Status is computed per row: a real correction date makes it "Resolved", else a work card
    // number makes it "Scheduled".
    m_handlers << m_squawks->onCalcFields.add([](dbmanage::Dataset &ds) {
        ds[field::Status].setValue(
            deferralStatus(isDate(ds[field::Date_Corrected].value()), hasText(ds[field::WCRec_No].value())));
    });
}

void SquawkRules::squawkDefaults(dbmanage::Dataset &ds)
{
    const auto set = [&ds](const QString &name, const QVariant &value) { ds[name].setValue(value); };
    // The defaults are what the user starts from; no deadline rule runs on them.
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    const QString acftNo = currentAircraft();
    set(field::Rec_No, m_dm.NewRecordKey());
    set(field::Acft_No, acftNo);
    const dbmanage::Field &afHrs = (*m_aircraft)[field::AF_Hrs];
    set(field::Hours_Noted, acftNo.isEmpty() || afHrs.isNull() ? QVariant() : QVariant(afHrs.asFloat()));
    set(field::Date_Noted, m_dm.localNow().date());
    set(field::MEL_Category, u"-"_s);
    set(field::MEL_DH, QString(MelDays));
    set(field::RecordNo, acftNo.isEmpty() ? 1 : NextSquawkNumber(acftNo));
}

void SquawkRules::afterSquawkPost(dbmanage::Dataset &)
{
    // The flag is reset first, so the next post starts clean even if the flight-day update throws.
    const bool flightDays = m_postedFlightDays;
    m_postedFlightDays = false;
    // Closing counts the flight days once, at its end; renumbering changes no deadline.
    if (flightDays && !m_dm.runningAs(core::Intent::PostOnBehalf) && !m_dm.runningAs(core::Intent::Batch)
        && !m_postedAcftNo.trimmed().isEmpty())
        m_aircraftRules.UpdateMELFlightDays(m_postedAcftNo);
}

int SquawkRules::NextSquawkNumber(const QString &acftNo) const
{
    // Straight from the table: the list's view may hide the highest number.
    dbmanage::Query q(&m_dm.adcOps);
    // MAX is NULL when the aircraft has no squawks yet, giving 1. With a highest of 7, the result
    // is 8.
    q.setSql(u"SELECT MAX(\"RecordNo\") AS Highest FROM %1 WHERE \"Acft_No\" = :AcftNo"_s.arg(
        dbmanage::quoteIdentifier(m_squawks->tableName())));
    q.setParam(u"AcftNo"_s, acftNo, dbmanage::ParamType::String);
    q.open();
    const dbmanage::Field &highest = q[u"Highest"_s];
    return highest.isNull() ? 1 : int(highest.asInteger()) + 1;
}

QString SquawkRules::SquawkNumberFor(const QString &flightNo, const QString &seqNo)
{
    const QString number = flightNo.trimmed() + u"-"_s + seqNo.trimmed();
    return number == u"-"_s ? u"Shop"_s : number;
}

bool SquawkRules::NewSquawk()
{
    if (noAircraft() || !m_squawks->isActive())
        return false;
    try {
        // checkBrowseMode settles a pending record first. If that record will not post, the
        // handlers below discard it and report the message.
        m_squawks->checkBrowseMode();
        return m_dm.InsertRecord(component::tblSquawk);
    } catch (const core::DataModuleError &e) {
        m_squawks->discardChanges();
        m_dm.reportError(e.message());
    } catch (const dbmanage::EngineError &e) {
        m_squawks->discardChanges();
        m_dm.reportError(e.message());
    }
    return false;
}

void SquawkRules::PostFlightSquawk(dbmanage::Dataset &flightSquawk, const QString &acftNo, const QString &flightNo,
                                   std::optional<double> airframeHours)
{
    // Throws rather than returning false, so the closing transaction rolls back.
    if (acftNo.trimmed().isEmpty())
        throw core::DataModuleError(u"The flight has no aircraft to post its squawks to."_s);
    // The squawk list may be closed while a flight is closed, so it is opened here.
    if (!m_squawks->isActive())
        m_squawks->open();
    m_squawks->checkBrowseMode();
    if (!m_dm.InsertRecord(component::tblSquawk))
        throw core::DataModuleError(u"The squawk could not be added to the aircraft."_s);
    dbmanage::Table &s = *m_squawks;
    // Taken as written on the flight: no rule recomputes the deadline from the copies.
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    const auto copy = [&](const QString &name) { s[name].setValue(flightSquawk[name].value()); };
    s[field::Acft_No].setValue(acftNo);
    // Renumbered for acftNo, because the defaults numbered the squawk for the aircraft shown,
    // which may differ.
    s[field::RecordNo].setValue(NextSquawkNumber(acftNo));
    for (const QString &name : {u"Seq_No"_s, u"Log_No"_s, u"Leg"_s, u"Date_Noted"_s, u"Description"_s,
                                u"MEL_Category"_s, u"MEL_Interval"_s, u"MEL_DH"_s, u"MEL_Due_Date"_s, u"MEL_Due_Hrs"_s,
                                u"Date_Corrected"_s, u"Action"_s, u"Pilot_No"_s, u"ATA"_s, u"Mechanic"_s})
        copy(name);
    // Without a squawk number, beforePost builds one from the Flight_No and Seq_No set here.
    if (!flightSquawk[field::Squawk_No].asString().trimmed().isEmpty())
        copy(field::Squawk_No);
    s[field::Flight_No].setValue(flightNo);
    s[field::Hours_Noted].setValue(airframeHours ? QVariant(*airframeHours) : QVariant());
    s.post();
    // The flight squawk is marked only after the aircraft squawk is posted. A lock failure throws,
    // so the caller can roll back both.
    if (!m_dm.TryEdit(&flightSquawk, 2, core::Tell::Quiet))
        throw dbmanage::EngineError(dbmanage::ErrorCode::RecordLocked, kLockedMessage);
    flightSquawk[field::Posted].setValue(true);
    flightSquawk.post();
}

// --- resolving ----------------------------------------------------------------------------------

namespace {

void putOnTop(dbmanage::Field &memo, const QString &line)
{
    const QString old = memo.asString();
    // Newest line on top. Example: old text "A" plus line "B" gives "B\nA".
    memo.setValue(old.isEmpty() ? line : line + u"\n"_s + old);
}

}  // namespace

bool SquawkRules::ResolveSquawk(const QString &text, const QDate &date)
{
    // Only a record already in edit is changed; otherwise nothing is touched.
    if (!m_squawks->isEditing() || !date.isValid())
        return false;
    dbmanage::Table &s = *m_squawks;
    s[field::Date_Corrected].setValue(date);
    putOnTop(s[field::Action], u"%1 -- Squawk Resolved - %2"_s.arg(stamp(), text));
    // With the work card cleared and the date set, Status reads "Resolved".
    s[field::WCRec_No].clear();
    return true;
}

bool SquawkRules::ResolveDMICO(dbmanage::Table &table, const QString &text, const QDate &date)
{
    if (!table.isEditing() || !date.isValid())
        return false;
    // The kind comes from the table's identity: any table other than the carry-over table is named
    // as a DMI.
    const DeferralKind kind = &table == m_carryovers ? DeferralKind::Carryover : DeferralKind::DMI;
    table[field::Date_Closed].setValue(date);
    putOnTop(table[field::Corrective_Action], u"%1 -- %2 Resolved - %3"_s.arg(stamp(), deferralName(kind), text));
    return true;
}

// --- renumbering --------------------------------------------------------------------------------

bool SquawkRules::RenumberSquawks()
{
    dbmanage::Table &s = *m_squawks;
    if (noAircraft() || !s.isActive())
        return false;
    try {
        // When the pending post fails, its handlers have already reported it, so this returns
        // without a message.
        s.checkBrowseMode();
    } catch (const std::exception &) {
        // The post's own handlers said why.
        return false;
    }
    // The index, filter state and current key are kept so that the list can be restored after the
    // walk.
    const QString index = s.indexName();
    const bool filtered = s.filtered();
    const QVariant currentKey = s.isEmpty() ? QVariant() : s[field::Rec_No].value();

    core::TdmOps::BusyScope busy(m_dm);
    const core::OperationScope batch(m_dm, core::Intent::Batch);
    // stickyEditSuspended is true for the whole renumbering and is set back on every exit path.
    const QScopedValueRollback<bool> sticky(m_dm.stickyEditSuspended, true);
    bool ok = true;
    QString failure;
    {
        // The list stands still while the walk moves through it.
        s.disableControls();
        // The guard re-enables the controls even when the restore below throws.
        const auto thaw = qScopeGuard([&s] { s.enableControls(); });
        try {
            // Every squawk of the aircraft, in the order they were made.
            s.setFiltered(false);
            s.setIndexName(u"BYCREATIONORDER"_s);
            // Committed only when the walk completes. An exception skips commit, so no number
            // changes.
            dbmanage::UnitOfWork work(*s.connection());
            int number = 0;
            for (s.first(); !s.eof(); s.next()) {
                ++number;
                const dbmanage::Field &recordNo = s[field::RecordNo];
                // Rows already holding the right number are neither edited nor posted. Example:
                // numbers 1, 2, 4 leave the first two alone and set the third to 3.
                if (!recordNo.isNull() && recordNo.asInteger() == number)
                    continue;
                if (!m_dm.TryEdit(&s, 2, core::Tell::Quiet))
                    throw dbmanage::EngineError(dbmanage::ErrorCode::RecordLocked, kLockedMessage);
                s[field::RecordNo].setValue(number);
                s.post();
            }
            work.commit();
        } catch (const twq::Error &e) {
            failure = e.message();
            ok = false;
        } catch (const AbortError &) {
            ok = false;
        }
        try {
            s.setIndexName(index);
            s.setFiltered(filtered);
            if (currentKey.isValid())
                s.locate({u"Rec_No"_s}, {currentKey});
        } catch (const dbmanage::EngineError &e) {
            // A restore error is reported only when the walk itself had none.
            if (failure.isEmpty())
                failure = e.message();
        }
    }
    if (!failure.isEmpty())
        m_dm.reportError(failure);
    return ok;
}

// --- DMIs and carry-overs -----------------------------------------------------------------------

void SquawkRules::installDeferralRules(dbmanage::Table &table, DeferralKind kind)
{
    const QString component = deferralComponent(kind);
    // The component name is captured by value. Unlike squawks, deferrals get no exception for
    // flight closing.
    m_handlers << table.beforeInsert.add([this, component](dbmanage::Dataset &) {
        if (!m_dm.insertAllowed(component) || noAircraft())
            throw AbortError();
    });
    m_handlers << table.afterInsert.add([this, kind](dbmanage::Dataset &ds) {
        ds[field::Rec_No].setValue(m_dm.NewRecordKey());
        ds[field::Acft_No].setValue(currentAircraft());
        // The record type tells the two kinds apart in the table they share.
        ds[field::Record_Type].setValue(QString(recordType(kind)));
        ds[field::Date_Reported].setValue(m_dm.localNow().date());
    });
    m_handlers << table.onCalcFields.add([](dbmanage::Dataset &ds) {
        ds[field::Status].setValue(
            deferralStatus(isDate(ds[field::Date_Closed].value()), hasText(ds[field::WCRec_No].value())));
    });
}

bool SquawkRules::NewDeferral(DeferralKind kind)
{
    dbmanage::Table &table = deferrals(kind);
    if (noAircraft() || !table.isActive())
        return false;
    try {
        table.checkBrowseMode();
        return m_dm.InsertRecord(deferralComponent(kind));
    } catch (const core::DataModuleError &e) {
        table.discardChanges();
        m_dm.reportError(e.message());
    } catch (const dbmanage::EngineError &e) {
        table.discardChanges();
        m_dm.reportError(e.message());
    }
    return false;
}

bool SquawkRules::CreateDeferralFromSquawk(DeferralKind kind)
{
    dbmanage::Table &s = *m_squawks;
    if (noAircraft() || !s.isActive() || s.isEmpty())
        return false;
    try {
        s.checkBrowseMode();
    } catch (const twq::Error &e) {
        m_dm.reportError(e.message());
        return false;
    } catch (const AbortError &) {
        return false;
    }
    // A negative record number means there is no current squawk to copy from.
    if (s.recNo() < 0)
        return false;
    const QVariant squawkNo = s[field::Squawk_No].value();
    const QVariant noted = s[field::Date_Noted].value();
    const QVariant description = s[field::Description].value();
    const QVariant due = s[field::MEL_Due_Date].value();
    // The squawk values are read before this call. When the insert is refused, NewDeferral has
    // already handled and reported it.
    if (!NewDeferral(kind))
        return false;
    dbmanage::Table &d = deferrals(kind);
    try {
        d[field::Log_Sheet].setValue(squawkNo);
        // Day-zero or null dates are not carried over.
        d[field::Date_Reported].setValue(isDate(noted) ? noted : QVariant());
        d[field::Description].setValue(description);
        d[field::Date_Due].setValue(isDate(due) ? due : QVariant());
    } catch (const twq::Error &e) {
        // A failed copy discards the new deferral, so no half-filled record is left in insert
        // state.
        d.discardChanges();
        m_dm.reportError(e.message());
        return false;
    }
    return true;
}

// --- views --------------------------------------------------------------------------------------

QString SquawkRules::squawkViewFilter(TMaintView view)
{
    const QString suffix = viewSuffix(view);
    // Example: mvActionPending gives "empty(Date_Corrected) .and. empty(WCRec_No)"; mvAll gives an
    // empty string, meaning unfiltered.
    return suffix.isEmpty() ? QString() : suffix.arg(u"Date_Corrected"_s);
}

QString SquawkRules::deferralViewFilter(DeferralKind kind, TMaintView view)
{
    const QString base = u"(Record_Type=\"%1\")"_s.arg(recordType(kind));
    const QString suffix = viewSuffix(view);
    // Example: DMI with No action gives (Record_Type="D") .and. (! empty(Date_Closed)). mvAll
    // still keeps the record-type part, because both kinds share one table.
    return suffix.isEmpty() ? base : base + u" .and. ("_s + suffix.arg(u"Date_Closed"_s) + u")"_s;
}

TMaintView SquawkRules::deferralView(DeferralKind kind) const
{
    return kind == DeferralKind::DMI ? m_dmiView : m_carryoverView;
}

void SquawkRules::applyView(dbmanage::Table &table, const QString &filter)
{
    try {
        table.setFilter(filter);
        // Filtering is on only for a non-empty filter. Errors are reported and an AbortError is
        // dropped, leaving the view as the engine left it.
        table.setFiltered(!filter.isEmpty());
    } catch (const twq::Error &e) {
        m_dm.reportError(e.message());
    } catch (const AbortError &) {
    }
}

void SquawkRules::SetSquawkView(TMaintView view)
{
    // The round trip through int turns a value outside the enum into mvAll.
    m_squawkView = maintViewFromInt(int(view));
    // The choice is saved before it is applied, so it is kept even when the filter fails.
    keepView(m_dm, u"SquawkView"_s, m_squawkView);
    applyView(*m_squawks, squawkViewFilter(m_squawkView));
}

void SquawkRules::SetDeferralView(DeferralKind kind, TMaintView view)
{
    const TMaintView v = maintViewFromInt(int(view));
    (kind == DeferralKind::DMI ? m_dmiView : m_carryoverView) = v;
    keepView(m_dm, kind == DeferralKind::DMI ? u"DMIView"_s : u"CarryoverView"_s, v);
    applyView(deferrals(kind), deferralViewFilter(kind, v));
}

// --- listed rows --------------------------------------------------------------------------------

bool SquawkRules::SquawkOverdueAt(const dbmanage::Dataset &squawks, int row) const
{
    if (row < 0 || row >= squawks.recordCount())
        return false;
    const auto at = [&](const QString &name) { return squawks.valueAt(row, squawks.fieldByName(name)); };
    SquawkDeadline d;
    d.corrected = isDate(at(field::Date_Corrected));
    const QString unit = at(field::MEL_DH).toString().trimmed();
    d.unit = unit.isEmpty() ? QChar() : unit.at(0);
    d.dueDate = dateOf(at(field::MEL_Due_Date));
    d.dueHours = numberOf(at(field::MEL_Due_Hrs));
    // The stored flight days are truncated to an int. For example, 0.0 becomes 0, which is overdue
    // under unit "F".
    const std::optional<double> left = numberOf(at(field::MEL_FDays_Rem));
    if (left)
        d.flightDaysLeft = int(*left);
    std::optional<double> afHours;
    if (!noAircraft())
        afHours = numberOf((*m_aircraft)[field::AF_Hrs].value());
    return melOverdue(d, m_dm.localNow().date(), afHours);
}

bool SquawkRules::DeferralOverdueAt(const dbmanage::Dataset &deferrals, int row) const
{
    if (row < 0 || row >= deferrals.recordCount())
        return false;
    const auto at = [&](const QString &name) { return deferrals.valueAt(row, deferrals.fieldByName(name)); };
    return dueDateOverdue(isDate(at(field::Date_Closed)), dateOf(at(field::Date_Due)), m_dm.localNow().date());
}

QList<SquawkLine> AircraftSquawkLines(const dbmanage::Connection &connection, const QString &acftNo)
{
    QList<SquawkLine> lines;
    dbmanage::Rows rows(connection,
                        u"SELECT Flight_No, Seq_No, Date_Noted, Description, Date_Corrected, Action FROM Squawk "
                        u"WHERE Acft_No=? ORDER BY Date_Noted DESC"_s,
                        {acftNo});
    const auto flightNo = rows.column(u"Flight_No"_s), seqNo = rows.column(u"Seq_No"_s),
               noted = rows.column(u"Date_Noted"_s), description = rows.column(u"Description"_s),
               corrected = rows.column(u"Date_Corrected"_s), action = rows.column(u"Action"_s);
    while (rows.next()) {
        // A null sequence becomes empty, so a squawk with neither flight nor sequence reads
        // "Shop". simplified() folds a multi-line description or action into one line.
        const QString seq = rows.isNull(seqNo) ? QString() : QString::number(rows.integer(seqNo));
        lines << SquawkLine{SquawkRules::SquawkNumberFor(rows.text(flightNo).trimmed(), seq), rows.date(noted),
                            rows.text(description).simplified(), rows.date(corrected), rows.text(action).simplified()};
    }
    return lines;
}

}  // namespace twq::aircraft
