/*
 * Owns the operations data module: three connections (the shared data folder, the read-only
 * program folder and the session temp folder) and the datasets built from the operations
 * catalogue, which are found by component name. ConnectOps must come before OpenOpsTables, which
 * opens tables in a fixed order and closes what it opened if one fails. DisconnectOps closes them
 * in a separate order and removes this workstation's presence marker. Tables stamp themselves
 * before posting and may re-enter edit after a scroll, and edits and deletes retry on record
 * locks. It also issues rising record keys, steps fields by key, and reports errors and beeps
 * through UI callbacks that may be absent.
 */
#include "core/datamodule/TdmOps.h"

#include "base/ini/IniFile.h"
#include "calc/Moment.h"
#include "core/catalogue/Components.h"
#include "core/catalogue/TableCatalogue.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Rows.h"
#include "dbmanage/scripts/ScriptStore.h"
#include "dbmanage/structure/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::core {

namespace {

// Gives a fractional day number: the calendar day number plus the share of the day elapsed, so
// 18:00 adds 64800000 / 86400000 = 0.75.
double dayCount(const QDateTime &local)
{
    return double(calc::dayNumberOf(local.date())) + double(local.time().msecsSinceStartOfDay()) / 86400000.0;
}

// Closes in reverse order of opening, last opened first. A close that throws is ignored so that
// the rest still close.
void closeAll(const QList<dbmanage::Dataset *> &opened)
{
    for (auto it = opened.crbegin(); it != opened.crend(); ++it) {
        try {
            (*it)->close();
        } catch (...) {
        }
    }
}

}  // namespace

void throwNotAComponent(const QString &component)
{
    throw DataModuleError(u"%1 is not a component of the data module."_s.arg(component));
}

TdmOps::TdmOps(DataModuleUi ui, TdmOptions options, QObject *parent)
    : QObject(parent), m_ui(std::move(ui)), m_options(std::move(options))
{
    adcOps.setObjectName(u"adcOps"_s);
    adcHome.setObjectName(u"adcHome"_s);
    adcSession.setObjectName(u"adcSession"_s);
    // A caller may supply its own clocks; any it leaves empty fall back to the system's local and
    // UTC time.
    if (!m_options.localClock)
        m_options.localClock = [] { return QDateTime::currentDateTime(); };
    if (!m_options.utcClock)
        m_options.utcClock = [] { return QDateTime::currentDateTimeUtc(); };
    // Every connection gets the same freshness interval before any dataset is built on it.
    for (dbmanage::Connection *c : {&adcOps, &adcHome, &adcSession})
        c->settings().setFreshnessIntervalMs(m_options.freshnessIntervalMs);
    buildComponents();
}

TdmOps::~TdmOps()
{
    try {
        // Each step swallows its own exceptions, since a destructor must not throw and a failed
        // disconnect must not prevent the settings save.
        DisconnectOps();
    } catch (...) {
    }
    try {
        m_workstation.Save();
    } catch (...) {
        // A settings file that cannot be written costs the list views, never the shutdown.
    }
    // The monitor goes first: its destructor disconnects from the datasets' signals, and it refers
    // back to this module.
    m_inactivity.reset();
    // Datasets go before the connections they use.
    m_components.clear();
    // m_owned holds the datasets, while m_components only maps names to them; emptying the map
    // first leaves no lookup pointing at a destroyed dataset.
    m_owned.clear();
}

void TdmOps::buildComponents()
{
    const QList<CatalogueEntry> &entries = opsCatalogue();
    for (const CatalogueEntry &e : entries) {
        dbmanage::Connection *connection = nullptr;
        // The catalogue names the connection by text; any other value, including "path" and the
        // empty string, leaves no connection.
        if (e.connection == u"adcOps"_s)
            connection = &adcOps;
        else if (e.connection == u"adcHome"_s)
            connection = &adcHome;
        else if (e.connection == u"adcSession"_s)
            connection = &adcSession;
        if (!connection)
            continue;  // in-memory tables and tables opened by path are made by the subsystems that use them

        std::unique_ptr<dbmanage::Dataset> ds;
        // A query gets no statement here; OpenOpsTables skips it until a subsystem sets one.
        if (e.kind == CatalogueEntry::Query) {
            ds = std::make_unique<dbmanage::Query>(connection);
        } else if (e.kind == CatalogueEntry::Table) {
            auto t = std::make_unique<dbmanage::Table>(connection, e.tableName());
            // The catalogue's order tag and standing filter are applied only when they are
            // present; an empty order keeps the natural order.
            if (!e.order.isEmpty())
                t->setIndexName(e.order);
            if (!e.filter.isEmpty()) {
                t->setFilter(e.filter);
                t->setFiltered(true);
            }
            t->readOnly = e.readOnly;
            // Every table stamps Modified and ModifiedBy before a post, and may re-enter edit
            // after a scroll; m_handlers keeps the handles of these registrations.
            m_handlers << t->beforePost.add([this](dbmanage::Dataset &d) { SetModifiedBy(d); });
            m_handlers << t->afterScroll.add([this](dbmanage::Dataset &d) { CheckStickyEdit(d); });
            ds = std::move(t);
        } else {
            // Any other kind gets no dataset here.
            continue;
        }
        ds->setObjectName(e.component);
        m_components.insert(e.component, ds.get());
        // Ownership moves to m_owned, while the raw pointer stays in the name map for lookups.
        m_owned.push_back(std::move(ds));
    }
    // A second pass is needed because a master may be declared after its detail. A link whose
    // master or detail was not built is skipped.
    for (const CatalogueEntry &e : entries) {
        dbmanage::Dataset *detail = m_components.value(e.component);
        dbmanage::Dataset *master = e.master.isEmpty() ? nullptr : m_components.value(e.master);
        if (detail && master)
            detail->setMaster(master, e.masterFields, e.detailFields);
    }
    // Each time the legs table opens, its optional fields are shown or hidden from DB.ini.
    if (dbmanage::Dataset *legs = m_components.value(component::tblFltLeg))
        m_handlers << legs->afterOpen.add([this](dbmanage::Dataset &d) { LoadOptionalFields(d); });
    // The monitor is made last because its constructor looks up the built sources by name and
    // connects to them.
    m_inactivity = std::make_unique<InactivityMonitor>(*this);
}

// --- connecting ---------------------------------------------------------------------------------

quint32 TdmOps::WorkstationNumber()
{
    // The machine id (systemd's /etc/machine-id, which QSysInfo reads) is stable for the life of
    // an installation and differs between machines; the host name stands in where there is none.
    // Hashed with SHA-1 rather than qHash because qHash is seeded per process.
    QByteArray identity = QSysInfo::machineUniqueId();
    if (identity.isEmpty()) {
        QFile f(u"/etc/machine-id"_s);
        if (f.open(QIODevice::ReadOnly))
            identity = f.readAll().trimmed();
    }
    if (identity.isEmpty())
        identity = QSysInfo::machineHostName().toUtf8();
    // The first four digest bytes are read big-endian: bytes 01 02 03 04 give 16909060, which
    // stays unchanged by the modulo below.
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha1);
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | quint8(digest.at(i));
    // Eight digits at most keep the marker's name short; one in a hundred million is plenty
    // for the workstations of one office.
    return n % 100000000u;
}

QString TdmOps::PresenceMarkerPath() const
{
    return m_markerPath;
}

void TdmOps::ConnectOps(const QString &dataFolder)
{
    adcOps.open(dataFolder);
    // "Always Use ADS Remote Server": this data folder is shared with other machines over the
    // network although it is local here, so it keeps the rollback journal those machines can
    // use (WAL needs shared memory a network file system does not give them). Leaving WAL
    // needs the file to itself; while another program of this machine holds it open the
    // switch is made by the next connect that finds it alone.
    if (m_workstation.forceAdsRemote() && adcOps.isLocal() && !adcOps.isReadOnly()) {
        // A failure to change the journal mode is ignored, and the connect goes on in the current
        // mode.
        try {
            adcOps.execute(u"PRAGMA journal_mode=DELETE"_s);
        } catch (const dbmanage::EngineError &) {
        }
    }
    // The marker sits directly in the data folder and is named by the workstation number, so the
    // number 16909060 gives 16909060.~~~.
    const QString path = adcOps.folder() + QString::number(WorkstationNumber()) + u".~~~"_s;
    QFile marker(path);
    // Only a file counts as the marker: a folder or a dangling link in its place is none.
    if (!QFileInfo(path).isFile() && !marker.open(QIODevice::WriteOnly)) {
        adcOps.close();
        throw DataModuleError(
            u"[1000] Unable to create semaphore file at [%1]. Check data older read/write permissions."_s.arg(
                QDir::toNativeSeparators(dataFolder)));
    }
    // The path is kept only on success, so DisconnectOps removes only a marker that this connect
    // created or found.
    m_markerPath = path;
}

void TdmOps::DisconnectOps()
{
    // Nothing happens when not connected, so the destructor may call this again after an explicit
    // disconnect.
    if (!adcOps.isConnected())
        return;
    // The tables close before the marker is removed and the connection closes.
    CloseOpsTables();
    if (!m_markerPath.isEmpty())
        QFile::remove(m_markerPath);
    m_markerPath.clear();
    adcOps.close();
}

void TdmOps::ConnectHome(const QString &programFolder)
{
    dbmanage::ConnectOptions options;
    options.createIfMissing = false;
    options.readOnly = true;
    // The program folder's database must already exist and is opened read-only. The script store
    // is made only after that open succeeds, so if it fails LoadScript finds no store.
    adcHome.open(programFolder, options);
    m_scripts = std::make_unique<dbmanage::scripts::ScriptStore>(programFolder);
}

void TdmOps::ConnectSession(const QString &tempFolder)
{
    adcSession.open(tempFolder);
}

QString TdmOps::dataFolder() const
{
    // Empty while disconnected, which GetFormsPath passes on as an empty forms path.
    return adcOps.isConnected() ? adcOps.folder() : QString();
}

QString TdmOps::GetFormsPath() const
{
    const QString folder = dataFolder();
    return folder.isEmpty() ? QString() : folder + u"Forms/"_s;
}

// --- components ---------------------------------------------------------------------------------

dbmanage::Dataset *TdmOps::dataset(const QString &component) const
{
    // Returns nullptr for an unknown name, whereas component() throws instead.
    return m_components.value(component);
}

dbmanage::Dataset &TdmOps::component(const QString &name) const
{
    dbmanage::Dataset *ds = m_components.value(name);
    if (!ds)
        throwNotAComponent(name);
    return *ds;
}

dbmanage::Table *TdmOps::table(const QString &component) const
{
    // qobject_cast yields nullptr both for an unknown name and for a component of the other kind.
    return qobject_cast<dbmanage::Table *>(m_components.value(component));
}

dbmanage::Query *TdmOps::query(const QString &component) const
{
    return qobject_cast<dbmanage::Query *>(m_components.value(component));
}

const QStringList &TdmOps::opsOpenOrder()
{
    static const QStringList order{component::tblAirports,
                                   component::tblReportTemplates,
                                   component::tblOptions,
                                   component::tblCurSync,
                                   component::tblPilots,
                                   component::qryNextDayOff,
                                   component::tblRatings,
                                   component::tblShiftLog,
                                   component::tblDayOff,
                                   component::tblSchedule,
                                   component::tblPilotLog,
                                   component::tblChkRides,
                                   component::tblPDLog,
                                   component::tblPLAcft,
                                   component::tblDayOffTypeLookup,
                                   component::tblFltLog,
                                   component::tblFltLeg,
                                   component::tblFltSqk,
                                   component::tblFltAcft,
                                   component::tblPassenger,
                                   component::tblFltLegCrew,
                                   component::tblCustomerLookup,
                                   component::tblCustomerLookup1,
                                   component::tblAircraft,
                                   component::tblAcftLog,
                                   component::tblAcftMaint,
                                   component::tblActionLU,
                                   component::tblAcftComp,
                                   component::tblInventory,
                                   component::tblDMI,
                                   component::tblCarryOver,
                                   component::tblSquawk,
                                   component::tblAcftCR,
                                   component::tblWorkCard,
                                   component::tblWCPart,
                                   component::tblPartOn,
                                   component::tblPartOff,
                                   component::tblMechanics,
                                   component::tblMTraining,
                                   component::tblMOJTLog,
                                   component::tblMRII,
                                   component::tblVendors,
                                   component::tblVendAuth};
    return order;
}

const QStringList &TdmOps::opsCloseOrder()
{
    // Built once: the qryOps queries and the work tables close first, then the tables in the open
    // order.
    static const QStringList order = [] {
        QStringList o{component::qryOps,       component::qryOps2,      component::tblAircraftW,
                      component::tblAcftCompW, component::tblNewFlight, component::tblNewFlightCrew,
                      component::tblRoutes};
        QStringList tables = opsOpenOrder();
        // The squawks close right after the inventory.
        tables.removeAll(component::tblSquawk);
        // The index is taken after the removal, so it is tblInventory's place in the shortened
        // list.
        tables.insert(tables.indexOf(component::tblInventory) + 1, component::tblSquawk);
        return o + tables;
    }();
    return order;
}

void TdmOps::CloseOpsTables()
{
    for (const QString &name : opsCloseOrder()) {
        dbmanage::Dataset *ds = dataset(name);
        if (!ds)
            continue;
        try {
            // Pending edits are discarded, not posted, before each close.
            ds->discardChanges();
            ds->close();
            // The qryOps queries also lose their statement, so OpenOpsTables skips them until a
            // subsystem sets a new one.
            if (auto *q = qobject_cast<dbmanage::Query *>(ds); q && name.startsWith(u"qryOps"_s))
                q->setSql(QString());
        } catch (const dbmanage::EngineError &) {
            // Closing goes on: a table that will not close cleanly must not keep the others open.
        }
    }
}

bool TdmOps::OpenOpsTables()
{
    QList<dbmanage::Dataset *> opened;
    try {
        // A dataset that is already active is left alone and not recorded, so a failure closes
        // only what this call opened.
        for (const QString &name : opsOpenOrder()) {
            // A listed name with no built dataset throws DataModuleError here, which ends the open
            // just as an engine error does.
            dbmanage::Dataset *ds = &component(name);
            // A query is opened only once the subsystem that uses it has given it a statement.
            if (auto *q = qobject_cast<dbmanage::Query *>(ds); q && q->sql().isEmpty())
                continue;
            if (!ds->isActive()) {
                ds->open();
                opened.append(ds);
            }
        }
        return true;
    } catch (const dbmanage::EngineError &e) {
        closeAll(opened);
        reportError(e.message());
        return false;
    } catch (const DataModuleError &e) {
        closeAll(opened);
        reportError(e.message());
        return false;
    }
}

// --- keys and stamps ----------------------------------------------------------------------------

QString TdmOps::RecordKeyText(double days)
{
    // Fifteen significant digits with the dot removed, padded with zeros and cut to fifteen
    // characters: 45678.75 gives 4567875, then 456787500000000.
    QString text = QString::number(days, 'g', 15);
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0)
        text.remove(dot, 1);
    if (text.size() < 15)
        text += QString(15 - text.size(), u'0');
    return text.left(15);
}

// The clock counts whole milliseconds, and closing a flight alone makes some fifty records: a
// key asked for before the clock has moved past the last one is the next key after it (one in
// the last digit, about 9 microseconds on), instead of a wait for the next millisecond. Keys
// stay unique and rising within the process.
QString TdmOps::NewRecordKey()
{
    QString key = RecordKeyText(dayCount(localNow()));
    // Keys are fifteen digits (day numbers of five digits): as text they compare as numbers.
    const bool digits = std::all_of(m_lastKey.cbegin(), m_lastKey.cend(), [](QChar c) { return c.isDigit(); });
    // The last key is only compared when it is all digits and the same length. A clock reading at
    // or below it yields the last key plus one, counted with carry from the right: 456787500000999
    // becomes 456787500001000.
    if (!m_lastKey.isEmpty() && digits && key.size() == m_lastKey.size() && key <= m_lastKey) {
        key = m_lastKey;
        for (qsizetype i = key.size() - 1; i >= 0; --i) {
            if (key[i] != u'9') {
                key[i] = QChar(key[i].unicode() + 1);
                break;
            }
            key[i] = u'0';
        }
    }
    // The key is remembered whether it came from the clock or from the increment, so the next call
    // compares against it.
    m_lastKey = key;
    return key;
}

void TdmOps::SetModifiedBy(dbmanage::Dataset &ds)
{
    // Either field may be missing from a table, and each is set only where it exists. An empty
    // user name is written as the text "(null)".
    if (dbmanage::Field *f = ds.findField(field::Modified))
        f->setValue(utcNow());
    if (dbmanage::Field *f = ds.findField(field::ModifiedBy))
        f->setValue(userName.isEmpty() ? u"(null)"_s : userName);
}

// --- editing with lock retries ------------------------------------------------------------------

bool TdmOps::tryLocked(dbmanage::Dataset *ds, int attempts, Tell tell, const std::function<void()> &operation)
{
    // Any dataset that is not a table is refused before any attempt is made.
    if (!qobject_cast<dbmanage::Table *>(ds))
        throw DataModuleError(u"DataSet is not an ADS Table!"_s);
    BusyScope busy(*this);
    // There is always at least one attempt, so a count of 0 or below still tries once.
    const int tries = std::max(1, attempts);
    for (int i = 0; i < tries; ++i) {
        try {
            operation();
            return true;
        } catch (const dbmanage::EngineError &e) {
            // Only a record-lock error is retried; any other error propagates at once.
            if (e.code() != dbmanage::ErrorCode::RecordLocked)
                throw;
            // There is no wait after the last attempt, and a negative delay counts as none. With 2
            // attempts: try, sleep retryDelayMs, then try again.
            if (i + 1 < tries)
                QThread::msleep(static_cast<unsigned long>(std::max(0, m_options.retryDelayMs)));
        }
    }
    // Unless the user is to be told, a lock that outlasts every attempt is silent and only the
    // false return shows it.
    if (tell == Tell::User)
        reportError(u"Record is locked by another user. Try again later."_s);
    return false;
}

bool TdmOps::TryEdit(dbmanage::Dataset *ds, int attempts, Tell tell)
{
    return tryLocked(ds, attempts, tell, [ds] { ds->edit(); });
}

bool TdmOps::TryDelete(dbmanage::Dataset *ds, int attempts, Tell tell)
{
    return tryLocked(ds, attempts, tell, [ds] { ds->deleteRecord(); });
}

void TdmOps::MarkStickyEdit(dbmanage::Dataset &ds)
{
    // A QPointer turns null when its dataset is destroyed, and such entries are pruned so the list
    // does not keep them.
    m_sticky.removeAll(nullptr);  // datasets destroyed meanwhile
    if (!IsStickyEdit(ds))
        m_sticky.append(&ds);
}

void TdmOps::ClearStickyEdit(dbmanage::Dataset &ds)
{
    m_sticky.removeAll(&ds);
    m_sticky.removeAll(nullptr);
}

bool TdmOps::IsStickyEdit(const dbmanage::Dataset &ds) const
{
    for (const QPointer<dbmanage::Dataset> &p : m_sticky)
        if (p.data() == &ds)
            return true;
    return false;
}

void TdmOps::CheckStickyEdit(dbmanage::Dataset &ds)
{
    // After a scroll, a sticky table re-enters edit on the new record only when multi-record
    // editing is on, sticky edit is not suspended, the table is browsing and it has records.
    if (!IsStickyEdit(ds) || !m_editing.multiRecordEditing || stickyEditSuspended
        || ds.state() != dbmanage::DatasetState::Browse || ds.isEmpty())
        return;
    TryEdit(&ds, 2, Tell::User);
}

void TdmOps::PostStickyRecord(dbmanage::Dataset &ds)
{
    // The dataset is unmarked first, so it stays unmarked even if the post below throws.
    ClearStickyEdit(ds);
    if (ds.isEditing())
        ds.post();
}

bool TdmOps::PostStickyRecordBeforeClose(dbmanage::Dataset &ds)
{
    // postingStickyRecord is true only for the duration of this call and reverts on every exit.
    const QScopedValueRollback<bool> posting(postingStickyRecord, true);
    ClearStickyEdit(ds);
    const bool ok = guarded(
        [&] {
        if (ds.isEditing())
            ds.post();
        },
        [this](const QString &message) { reportError(message); });
    // A refused post has already been reported, and its edits are discarded so the dataset leaves
    // edit before it closes.
    if (!ok)
        ds.discardChanges();
    return ok;
}

bool TdmOps::InsertRecord(const QString &name)
{
    dbmanage::Dataset &ds = component(name);
    {
        // The insert permission is forced on for this one append and then restored to its earlier
        // value on every exit, including a throw.
        const bool before = insertAllowed(name);
        setInsertAllowed(name, true);
        // Not a QScopedValueRollback: a rule inserting elsewhere meanwhile may grow the hash.
        const auto restore = qScopeGuard([&] { setInsertAllowed(name, before); });
        try {
            ds.append();
        } catch (const AbortError &) {
            return false;
        }
    }
    // Emitted only after the guard has restored the insert permission.
    emit recordInserted(name);
    return true;
}

// --- plus and minus keys ------------------------------------------------------------------------

bool TdmOps::StepFieldByKey(dbmanage::Field &field, QChar key, Qt::KeyboardModifiers modifiers, AutoEdit autoEdit)
{
    int step = 0;
    // Only '+' and '-' are handled; false tells the caller the key was not taken.
    if (key == u'+')
        step = 1;
    else if (key == u'-')
        step = -1;
    else
        return false;
    dbmanage::Dataset *ds = field.dataset();
    if (!ds || !ds->isActive())
        return false;
    if (ds->state() == dbmanage::DatasetState::Browse) {
        // In browse, with auto-edit off or when the lock fails, the key is still consumed (true)
        // but the field is left unchanged.
        if (autoEdit == AutoEdit::Off || !TryEdit(ds, 2, Tell::User))
            return true;
    }
    // With Control held, the key is consumed and the field is left as it is, even after edit was
    // entered above.
    if (modifiers.testFlag(Qt::ControlModifier))
        return true;
    IncDecField(field, step);
    return true;
}

void TdmOps::IncDecField(dbmanage::Field &field, int step)
{
    dbmanage::Dataset *ds = field.dataset();
    if (!ds || !ds->isEditing())
        return;
    const dbmanage::FieldType type = field.type();
    // A time steps by minutes, a date by days, a float by tenths and an integer by one;
    // autoincrement and all other types only beep. Step -1 on a float of 2.5 gives 2.4.
    if (type == dbmanage::FieldType::Time) {
        IncDecTimeField(field, step);
    } else if (dbmanage::isDateType(type)) {
        field.setValue(field.asDate().addDays(step));
    } else if (dbmanage::isFloatType(type)) {
        field.setAsFloat(field.asFloat() + step / 10.0);
    } else if (dbmanage::isIntegerType(type) && type != dbmanage::FieldType::AutoInc) {
        field.setValue(field.asInteger() + step);
    } else {
        beep();
    }
}

void TdmOps::IncDecTimeField(dbmanage::Field &field, int minutes)
{
    dbmanage::Dataset *ds = field.dataset();
    if (!ds || ds->state() == dbmanage::DatasetState::Browse)
        return;
    const QTime t = field.isNull() ? QTime(0, 0) : field.asTime();
    // 23:59 plus 1 gives 1440, which wraps to 00:00; 00:00 minus 1 gives -1, which becomes 23:59.
    // Seconds and milliseconds are kept.
    int total = t.hour() * 60 + t.minute() + minutes;
    // Only one wrap either way, as the step keys need: below midnight is 23:59, a day or more is 00:00.
    if (total < 0)
        total = 1439;
    else if (total >= 1440)
        total = 0;
    field.setValue(QTime(total / 60, total % 60, t.second(), t.msec()));
}

void TdmOps::CalcClick(dbmanage::Field &field, bool editWritable, CalcButton button, double value)
{
    dbmanage::Dataset *ds = field.dataset();
    if (!editWritable || !ds || !ds->isEditing())
        return;
    // Clear writes 0 whatever the value is; any other button writes the value.
    field.setAsFloat(button == CalcButton::Clear ? 0.0 : value);
}

// --- optional fields ----------------------------------------------------------------------------

void TdmOps::LoadOptionalFields(dbmanage::Dataset &ds)
{
    if (!adcOps.isConnected())
        return;
    // DB.ini lives in the data folder, with one section per dataset named after its component.
    const ini::IniFile dbIni(adcOps.folder() + u"DB.ini"_s);
    for (dbmanage::Field *f : ds.fields()) {
        // Only fields with a positive tag are optional. Each one is visible unless DB.ini holds
        // false for its name.
        if (f->tag > 0)
            f->visible = dbIni.readBool(ds.objectName(), f->name(), true);
    }
}

void TdmOps::SetOptionalFieldVisible(dbmanage::Field &field, bool visible)
{
    field.visible = visible;
    // The visibility changes at once for any field, but only an optional field of a connected
    // module is saved back to DB.ini.
    if (field.tag <= 0 || !field.dataset() || !adcOps.isConnected())
        return;
    ini::IniFile dbIni(adcOps.folder() + u"DB.ini"_s);
    dbIni.writeBool(field.dataset()->objectName(), field.name(), visible);
}

// --- ordered lists, deletes, statements, scripts ------------------------------------------------

bool TdmOps::MoveRecord(dbmanage::Table &table, const QString &sequenceField, int direction)
{
    if (table.state() != dbmanage::DatasetState::Browse || table.isEmpty() || direction == 0)
        return false;
    dbmanage::Field *seq = table.fieldByName(sequenceField);
    if (seq->isNull() || seq->asString().trimmed().isEmpty())
        return false;
    // The first field is the record key, so the remembered record can be found again after the
    // neighbour moved in the order.
    dbmanage::Field *key = table.fields().first();
    const QVariant currentKey = key->value();
    const QVariant currentSeq = seq->value();
    // This moves to the neighbour. A move of 0 records means there is no neighbour that way, so
    // the call beeps and stops.
    if (table.moveBy(direction > 0 ? 1 : -1) == 0) {
        beep();
        return false;
    }
    BusyScope busy(*this);
    QString refusal;
    const auto keep = [&refusal](const QString &message) { refusal = message; };
    // The two records swap sequence values inside one unit of work, which is committed only after
    // both posts. The neighbour takes the current value, then the remembered record, found again
    // by key, takes the neighbour's.
    const bool moved = guarded(
        [&] {
        dbmanage::UnitOfWork work(*table.connection());
        const QVariant neighbourSeq = seq->value();
        if (!TryEdit(&table, 2, Tell::User))
            throw AbortError();
        seq->setValue(currentSeq);
        table.post();
        if (!table.locate({key->name()}, {currentKey}))
            throw dbmanage::EngineError(dbmanage::ErrorCode::RecordDeleted,
                                        u"The record was deleted by another user."_s);
        if (!TryEdit(&table, 2, Tell::User))
            throw AbortError();
        seq->setValue(neighbourSeq);
        table.post();
        work.commit();
        },
        keep);
    if (moved)
        return true;
    // On failure the cursor goes back to the remembered record. A message from that locate is kept
    // only if the swap left none, so the first refusal is the one reported.
    guarded([&] { table.locate({key->name()}, {currentKey}); },
            [&](const QString &message) {
        if (refusal.isEmpty())
            refusal = message;
    });
    if (!refusal.isEmpty())
        reportError(refusal);
    return false;
}

bool TdmOps::CascadeDelete(dbmanage::Table &master, const QString &keyField, const QStringList &detailTables)
{
    BusyScope busy(*this);
    try {
        dbmanage::Connection &connection = *master.connection();
        const QString key = master.fieldByName(keyField)->asString();
        dbmanage::UnitOfWork work(connection);
        for (const QString &file : detailTables) {
            // Each detail file gives its table name as the text before the first dot, so
            // Ratings.ADT gives Ratings. Its rows whose keyField equals the master's key are
            // deleted.
            const QString name = file.section(u'.', 0, 0);
            connection.execute(u"DELETE FROM %1 WHERE %2=?"_s.arg(dbmanage::quoteIdentifier(name),
                                                                  dbmanage::quoteIdentifier(keyField)),
                               {key});
        }
        // The master record goes last, in the same unit of work, which is committed only after
        // every delete has succeeded.
        master.deleteRecord();
        work.commit();
        return true;
    } catch (const std::exception &) {
        reportError(u"Record deletion failed. Try again later."_s);
        return false;
    }
}

bool TdmOps::ExecSql(dbmanage::Query &query, const QString &sql)
{
    try {
        // The query is closed first so that a new statement can be set.
        query.close();
        query.setSql(sql);
        query.execSql();
        return true;
    } catch (const dbmanage::EngineError &e) {
        // The message names the query's component, followed by the engine's text.
        reportError(u"%1 failed! ADS/SQL ERROR: %2"_s.arg(query.objectName(), e.message()));
        return false;
    }
}

qint64 TdmOps::ScalarQuery(const QString &sql, const QVariantList &binds)
{
    dbmanage::Rows rows(adcOps, sql, binds);
    // The result is read from the column named EXPR; a statement returning no row gives 0.
    const dbmanage::Rows::Column expr = rows.column(u"EXPR"_s);
    return rows.next() ? rows.integer(expr) : 0;
}

bool TdmOps::LoadScript(dbmanage::Query &query, const QString &scriptId, Script need)
{
    const bool optional = need == Script::Optional;
    // There is no store without a program-folder connection: an optional script then reads as not
    // loaded, and a required one throws.
    if (!m_scripts) {
        if (optional)
            return false;
        throw dbmanage::EngineError(dbmanage::ErrorCode::InvalidOperation,
                                    u"SQL script [%1] not found."_s.arg(scriptId));
    }
    return m_scripts->load(query, scriptId, optional);
}

void TdmOps::reportError(const QString &message) const
{
    // With no error callback the message is dropped, and callers still see their false return.
    if (m_ui.error)
        m_ui.error(message);
}

void TdmOps::beep() const
{
    if (m_ui.beep)
        m_ui.beep();
}

}  // namespace twq::core
