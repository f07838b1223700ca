/*
 * Manages the user administration data over one engine connection. connectTo must come first.
 * openTables then opens the users table exclusively, the defaults table, and a read-only filtered
 * view of pilots not archived. closeAll posts, closes and disconnects. Edits of the current user
 * go through EditUser, which retries a locked record once, and PostUser, which keeps asking for
 * another name while the Username is a duplicate. NewUser and AddPilots both build their records
 * through startNewUser and post them with PostUser.
 */
#include "access/UsersAdmin.h"

#include "access/PermissionRows.h"
#include "core/login/UsersFile.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/structure/Schema.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace table = twq::schema::table;

namespace twq::access {

namespace {

// Usernames are stored and compared in this form: " jsmith " becomes "JSMITH". A name of only
// blanks becomes empty, which every caller treats as no name.
QString normalName(const QString &typed)
{
    return typed.trimmed().toUpper();
}

// A null table, or one not in edit, is left alone. Exceptions from post reach the caller.
void postPending(dbmanage::Table *table)
{
    if (table && table->isEditing())
        table->post();
}

}  // namespace

UsersAdmin::UsersAdmin(UsersAdminQuestions questions, QObject *parent)
    : QObject(parent), m_questions(std::move(questions))
{}

UsersAdmin::~UsersAdmin()
{
    // A destructor must not throw, so any failure here is swallowed; closeAll is where pending
    // edits get posted.
    try {
        // Whatever is still in edit at this point was not asked to be kept.
        for (dbmanage::Table *t : {m_users.get(), m_defaults.get()})
            if (t && t->isEditing())
                t->cancel();
    } catch (...) {
    }
}

QString UsersAdmin::connectMessage(const QString &folder, const QString &engineMessage)
{
    return u"[1001] Unable to connect to server at [%1]: %2"_s.arg(folder, engineMessage);
}

QString UsersAdmin::openFilesMessage()
{
    return u"[1007] Unable to open data files. See your designated System Administrator."_s;
}

void UsersAdmin::connectTo(const QString &dataFolder)
{
    // If open throws, m_connection still holds the new object.
    m_connection = std::make_unique<dbmanage::Connection>();
    dbmanage::ConnectOptions options;
    options.createIfMissing = false;  // an administrator never makes a database by accident
    m_connection->open(dataFolder, options);
}

void UsersAdmin::openTables()
{
    // Every table is built on m_connection, so connectTo must have run first.
    try {
        m_users = std::make_unique<dbmanage::Table>(m_connection.get(), core::login::UsersFile::tableName());
        // Nobody logs in while users and their rights are being changed.
        m_users->exclusive = true;
        m_users->setIndexName(u"PRIMARY"_s);
        m_users->open();
        m_defaults = std::make_unique<dbmanage::Table>(m_connection.get(), table::RDEF);
        m_defaults->open();
        m_pilots = std::make_unique<dbmanage::Table>(m_connection.get(), table::Pilots);
        m_pilots->readOnly = true;
        m_pilots->setIndexName(u"PRIMARY"_s);
        m_pilots->setFilter(u"Archived=false"_s);
        m_pilots->setFiltered(true);
        m_pilots->open();
        // Afterwards the defaults table holds a record whose DefSet is never null, so defaultsSet
        // reads a real flag. A null DefSet counts as false.
        if (m_defaults->isEmpty()) {
            m_defaults->append();
            m_defaults->fieldByName(field::DefSet)->setValue(false);
            m_defaults->post();
        } else if (m_defaults->fieldByName(field::DefSet)->isNull()) {
            m_defaults->edit();
            m_defaults->fieldByName(field::DefSet)->setValue(false);
            m_defaults->post();
        }
    } catch (...) {
        // On any failure no half-opened table survives, so isOpen reports false. The connection
        // stays for the caller to drop.
        m_pilots.reset();
        m_defaults.reset();
        m_users.reset();
        throw;
    }
}

void UsersAdmin::closeAll()
{
    // Only the first posting failure is kept, and it is rethrown after everything is closed. The
    // pilots view is read-only, so only users and defaults can hold an edit.
    std::exception_ptr failure;
    for (dbmanage::Table *t : {m_users.get(), m_defaults.get()}) {
        try {
            postPending(t);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            try {
                t->cancel();
            } catch (...) {
            }
        }
    }
    // Closed before they go, so that whoever follows their signals still finds them.
    for (dbmanage::Table *t : {m_pilots.get(), m_defaults.get(), m_users.get()}) {
        try {
            if (t)
                t->close();
        } catch (...) {
        }
    }
    // The tables go, pilots first, before the connection they were opened on is closed.
    m_pilots.reset();
    m_defaults.reset();
    m_users.reset();
    if (m_connection)
        m_connection->close();
    m_connection.reset();
    if (failure)
        std::rethrow_exception(failure);
}

bool UsersAdmin::isOpen() const
{
    return m_users && m_users->isActive();
}

bool UsersAdmin::defaultsSet() const
{
    return m_defaults && m_defaults->isActive() && !m_defaults->isEmpty()
           && m_defaults->fieldByName(field::DefSet)->asBoolean();
}

// Runs action at most twice. RecordLocked on the first try calls wait(1000) and retries; on the
// second try it warns and returns false. Any other error propagates at once.
bool UsersAdmin::tryLocked(const std::function<void()> &action)
{
    for (int attempt = 1;; ++attempt) {
        try {
            action();
            return true;
        } catch (const dbmanage::EngineError &e) {
            if (e.code() != dbmanage::ErrorCode::RecordLocked)
                throw;
            if (attempt >= 2) {
                if (m_questions.warning)
                    m_questions.warning(u"Record is locked by another user. Try again later."_s);
                return false;
            }
            if (m_questions.wait)
                m_questions.wait(1000);
        }
    }
}

void UsersAdmin::copyDefaultsInto(dbmanage::Dataset &user)
{
    // Only permission fields are copied; the Username, password and pilot fields stay. The user
    // must be in edit or insert.
    for (const QString &field : permissionFields())
        user.fieldByName(field)->setValue(m_defaults->fieldByName(field)->value());
}

void UsersAdmin::startNewUser(const QString &name, const QString &pilotNo, const QString &pilotId, bool assignDefaults)
{
    // Leaves m_users in insert without posting; the callers post through PostUser. The initial
    // password hash comes from the name given here, and PostUser rewrites it if a duplicate forces
    // a new name.
    m_users->append();
    // New users start with no right at all; the Modify choices with "(None)".
    for (const PermissionInspector &inspector : permissionInspectors())
        for (const PermissionRow &r : inspector.rows)
            m_users->fieldByName(r.field)->setValue(r.choice ? QVariant(u"N"_s) : QVariant(false));
    m_users->fieldByName(field::Username)->setValue(name);
    m_users->fieldByName(field::Pilot_No)->setValue(pilotNo);
    m_users->fieldByName(field::Pilot_ID)->setValue(pilotId);
    core::login::WritePasswordHash(*m_users, core::login::InitialPassword(name));
    if (assignDefaults && defaultsSet())
        copyDefaultsInto(*m_users);
}

// Returns nullopt for an empty or overlong name, or when the duplicate question is cancelled.
// Otherwise it returns the name actually stored. Example: with a Username size of 8, "ABCDEFGHI"
// (9 characters) is refused with a warning.
std::optional<QString> UsersAdmin::NewUser(const QString &typedName, bool assignDefaults)
{
    const QString name = normalName(typedName);
    if (name.isEmpty())
        return std::nullopt;
    const int width = m_users->fieldByName(field::Username)->size();
    if (name.size() > width) {
        if (m_questions.warning)
            m_questions.warning(u"A Username has at most %1 characters."_s.arg(width));
        return std::nullopt;
    }
    postPending(m_users.get());
    startNewUser(name, {}, {}, assignDefaults);
    if (!PostUser())
        return std::nullopt;
    return m_users->fieldByName(field::Username)->asString();
}

bool UsersAdmin::EditUser()
{
    // Already in edit means no second lock is needed. An empty table gives false with no warning.
    if (m_users->isEditing())
        return true;
    if (m_users->isEmpty())
        return false;
    return tryLocked([this] { m_users->edit(); });
}

bool UsersAdmin::PostUser()
{
    // Loops until post succeeds. A UniqueKey error asks for a name, which is normalized and
    // checked against the field width as in NewUser. An empty, cancelled or overlong answer
    // cancels the record. Other errors propagate with the record still in edit.
    if (!m_users->isEditing())
        return true;
    for (;;) {
        try {
            m_users->post();
            return true;
        } catch (const dbmanage::EngineError &e) {
            if (e.code() != dbmanage::ErrorCode::UniqueKey)
                throw;
        }
        const std::optional<QString> answer
            = m_questions.inputLine
                  ? m_questions.inputLine(u"Duplicate Username"_s, u"Please enter a unique Username"_s)
                  : std::nullopt;
        const QString name = answer ? normalName(*answer) : QString();
        const int width = m_users->fieldByName(field::Username)->size();
        if (name.isEmpty() || name.size() > width) {
            m_users->cancel();
            return false;
        }
        // The initial password follows the name.
        const bool wasInitial = m_users->state() == dbmanage::DatasetState::Insert;
        m_users->fieldByName(field::Username)->setValue(name);
        if (wasInitial)
            core::login::WritePasswordHash(*m_users, core::login::InitialPassword(name));
    }
}

void UsersAdmin::CancelUser()
{
    if (m_users->isEditing())
        m_users->cancel();
}

bool UsersAdmin::DeleteUser()
{
    if (m_users->isEmpty())
        return false;
    // Unsaved edits of the current user are discarded before the delete, which retries on a lock
    // as EditUser does.
    CancelUser();
    return tryLocked([this] { m_users->deleteRecord(); });
}

void UsersAdmin::SetPassword(const QString &password)
{
    // Does nothing when the record cannot be locked. The post also commits any other unsaved
    // change to the record.
    if (!EditUser())
        return;
    core::login::WritePasswordHash(*m_users, password);
    PostUser();
}

bool UsersAdmin::SetPermission(const QString &field, const QVariant &value)
{
    // Names outside the permission list are refused before the record is touched, so Username and
    // Password cannot be set this way. The value stays unposted until PostUser or closeAll.
    if (!permissionFields().contains(field))
        throw dbmanage::EngineError(dbmanage::ErrorCode::InvalidOperation,
                                    u"Error 5004: %1 is no permission of the users file."_s.arg(field));
    if (!EditUser())
        return false;
    m_users->fieldByName(field)->setValue(value);
    return true;
}

void UsersAdmin::SaveDefaults()
{
    // Copies from the current user record, posted or not; with no users it does nothing. A failure
    // partway cancels the edit, so DefSet never turns true over a partial copy.
    if (m_users->isEmpty())
        return;
    m_defaults->edit();
    try {
        for (const QString &field : permissionFields())
            m_defaults->fieldByName(field)->setValue(m_users->fieldByName(field)->value());
        m_defaults->fieldByName(field::DefSet)->setValue(true);
        m_defaults->post();
    } catch (...) {
        m_defaults->cancel();
        throw;
    }
}

void UsersAdmin::AssignDefaults()
{
    // Leaves the user in edit, unposted.
    if (!defaultsSet() || !EditUser())
        return;
    copyDefaultsInto(*m_users);
}

void UsersAdmin::ClearDefaults()
{
    // One record with the key kept and nothing else: what a new defaults table holds.
    const QVariant key = m_defaults->isEmpty() ? QVariant() : m_defaults->fieldByName(field::TWKey)->value();
    // All deletes and the new record go through one unit of work, so the cleared state is
    // committed only if every step succeeds. With an empty table, the key written back is a null
    // QVariant.
    dbmanage::UnitOfWork work(*m_connection);
    while (!m_defaults->isEmpty()) {
        m_defaults->first();
        m_defaults->deleteRecord();
    }
    m_defaults->append();
    m_defaults->fieldByName(field::TWKey)->setValue(key);
    m_defaults->fieldByName(field::DefSet)->setValue(false);
    m_defaults->post();
    work.commit();
}

// A user posted here joins taken, so a later pilot with the same number is skipped. Example: first
// name " John " and last name "Smith" give "JSMITH", cut to the Username width. A cancelled
// duplicate prompt skips that pilot uncounted.
int UsersAdmin::AddPilots(bool assignDefaults)
{
    postPending(m_users.get());
    // Pilot numbers that have a user already.
    QSet<QString> taken;
    // This walk moves the current user record, so the record current before the call is not kept.
    for (m_users->first(); !m_users->eof(); m_users->next())
        taken.insert(m_users->fieldByName(field::Pilot_No)->asString());
    int added = 0;
    for (m_pilots->first(); !m_pilots->eof(); m_pilots->next()) {
        const QString pilotNo = m_pilots->fieldByName(field::Pilot_No)->asString();
        if (pilotNo.isEmpty() || taken.contains(pilotNo))
            continue;
        const QString first = m_pilots->fieldByName(field::First_Name)->asString().trimmed();
        const QString last = m_pilots->fieldByName(field::Last_Name)->asString().trimmed();
        const QString name = normalName(first.left(1) + last);
        if (name.isEmpty())
            continue;
        startNewUser(name.left(m_users->fieldByName(field::Username)->size()), pilotNo,
                     m_pilots->fieldByName(field::Pilot_ID)->asString(), assignDefaults);
        if (PostUser()) {
            taken.insert(pilotNo);
            ++added;
        }
    }
    return added;
}

}  // namespace twq::access
