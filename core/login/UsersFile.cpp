/*
 * Gives the login code a handle on a data folder's users table through a connection the object
 * owns. `open` connects and opens the table; `close` cancels any pending edit and closes the table
 * and the connection, and it also runs from the destructor and at the start of `open`. Every
 * lookup and store first normalises the name with `normalName`, so stored names stay trimmed and
 * upper case. Password writes go edit or append, then `WritePasswordHash`, then post, with a
 * cancel on any failure. The free functions derive and recognise the initial password, and set a
 * password in one open-use-close step.
 */
#include "core/login/UsersFile.h"

#include "core/login/PasswordHash.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::core::login {

namespace {

QString normalName(const QString &typed)
{
    // Trims, then upper-cases: " smith " becomes "SMITH", which is the form the login box shows
    // and the form names are stored in.
    return typed.trimmed().toUpper();
}

}  // namespace

QString UsersFile::tableName()
{
    return u"REGS"_s;
}

UsersFile::UsersFile() = default;

UsersFile::~UsersFile()
{
    close();
}

void UsersFile::open(const QString &dataFolder, Access access)
{
    // Closing first lets `open` be called on a file that is already open without keeping the
    // previous table or connection.
    close();
    dbmanage::ConnectOptions options;
    options.createIfMissing = false;  // a folder without a database has no users file
    options.readOnly = access == Access::ReadOnly;
    m_connection.open(dataFolder, options);
    // The connection is already open at this point, so a failure to make or open the table closes
    // it before the error goes on to the caller.
    try {
        m_table = std::make_unique<dbmanage::Table>(&m_connection, tableName());
        m_table->readOnly = options.readOnly;
        m_table->open();
    } catch (...) {
        close();
        throw;
    }
}

void UsersFile::close()
{
    if (m_table) {
        // Errors while closing are swallowed because `close` runs from the destructor, where an
        // escaping exception would terminate the program.
        try {
            if (m_table->isEditing())
                m_table->cancel();
            m_table->close();
        } catch (...) {
        }
        m_table.reset();
    }
    m_connection.close();
}

bool UsersFile::isOpen() const
{
    return m_table && m_table->isActive();
}

bool UsersFile::isEmpty() const
{
    // A file that is not open also reports empty.
    return !isOpen() || m_table->isEmpty();
}

void UsersFile::requireOpen() const
{
    if (!isOpen())
        throw dbmanage::EngineError(dbmanage::ErrorCode::InvalidOperation,
                                    u"Error 5004: The users file is not open."_s);
}

bool UsersFile::locateUser(const QString &upperName)
{
    requireOpen();
    dbmanage::Field *name = m_table->fieldByName(field::Username);
    // A longer name would be cut to the field's width when compared, and match another user.
    if (upperName.isEmpty() || upperName.size() > name->size())
        return false;
    dbmanage::LocateOptions options;
    options.caseInsensitive = true;
    // On success the table's current record is this user's, and `findUser`, `setUserPassword` and
    // `changePassword` then read or edit that record.
    return m_table->locate({name->name()}, {upperName}, options);
}

std::optional<UserRecord> UsersFile::findUser(const QString &typedName)
{
    if (!locateUser(normalName(typedName)))
        return std::nullopt;
    UserRecord user;
    user.userName = m_table->fieldByName(field::Username)->asString();
    user.passwordHash = m_table->fieldByName(field::Password)->asString();
    user.pilotNo = m_table->fieldByName(field::Pilot_No)->asString();
    user.pilotId = m_table->fieldByName(field::Pilot_ID)->asString();
    // Reads one flag for each permission code from First to Last inclusive, each from the field
    // that `permissionFlagName` names for that code.
    for (int code = Permission::First; code <= Permission::Last; ++code)
        user.permissions.set(code, m_table->fieldByName(permissionFlagName(code))->asBoolean());
    return user;
}

void WritePasswordHash(dbmanage::Dataset &users, const QString &password)
{
    dbmanage::Field *field = users.fieldByName(field::Password);
    // The hash is computed before the width check, so the check compares the real stored length.
    const QString hash = PasswordHash::hash(password);
    // A hash cut to a narrow field would never verify again: the user would be locked out.
    if (hash.size() > field->size())
        throw LoginError(u"The Password field of the users file is too narrow to hold a protected password. "
                         "Run Check Files in the database manager first."_s);
    field->setValue(hash);
}

QString InitialPassword(const QString &userName)
{
    const QString name = normalName(userName);
    QString initial;
    // Only the first two characters count: "AB" gives "65A66B", "A" gives "65A", and an empty name
    // gives an empty string.
    for (int i = 0; i < std::min<qsizetype>(2, name.size()); ++i)
        initial += QString::number(name.at(i).unicode()) + name.at(i);
    return initial;
}

bool IsInitialPassword(const QString &userName, const QString &typedPassword)
{
    const QString initial = InitialPassword(userName);
    // An empty initial password never matches, so an empty name has none. The typed text is
    // upper-cased because the name part of the initial password already is.
    return !initial.isEmpty() && typedPassword.toUpper() == initial;
}

void UsersFile::postPassword(const QString &password)
{
    try {
        // Expects the table in edit or append. On failure, `cancel` drops the unposted record
        // before the error is rethrown.
        WritePasswordHash(*m_table, password);
        m_table->post();
    } catch (...) {
        m_table->cancel();
        throw;
    }
}

void UsersFile::setUserPassword(const QString &userName, const QString &password)
{
    const QString name = normalName(userName);
    requireOpen();
    // The Username field's width bounds the name. Here a name that is too long is an error,
    // whereas `locateUser` only answers false for it.
    const int width = m_table->fieldByName(field::Username)->size();
    if (name.isEmpty())
        throw LoginError(u"A user name cannot be empty."_s);
    if (name.size() > width)
        throw LoginError(u"The user name %1 is longer than %2 characters."_s.arg(name).arg(width));

    // An existing user keeps the record and its permission flags. Only a new record gets its name
    // set and every logical data field cleared.
    if (locateUser(name)) {
        m_table->edit();
    } else {
        m_table->append();
        m_table->fieldByName(field::Username)->setValue(name);
        // New users start with no permission at all.
        for (dbmanage::Field *f : m_table->fields())
            if (f->kind() == dbmanage::FieldKind::Data && f->type() == dbmanage::FieldType::Logical)
                f->setValue(false);
    }
    postPassword(password);
}

UsersFile::PasswordChange UsersFile::changePassword(const QString &userName, const QString &oldPassword,
                                                    const QString &newPassword)
{
    // `locateUser` calls `requireOpen`, so a file that is not open throws EngineError here rather
    // than reporting an unknown user.
    if (!locateUser(normalName(userName)))
        return PasswordChange::UnknownUser;
    // The stored password is the one being replaced, so the old entry is checked against it.
    if (!PasswordHash::verify(m_table->fieldByName(field::Password)->asString(), oldPassword))
        return PasswordChange::OldPasswordWrong;
    m_table->edit();
    postPassword(newPassword);
    return PasswordChange::Changed;
}

// The destructor of `users` closes the table whether `setUserPassword` returns or throws.
void SetUserPassword(const QString &dataFolder, const QString &userName, const QString &password)
{
    UsersFile users;
    users.open(dataFolder, UsersFile::Access::ReadWrite);
    users.setUserPassword(userName, password);
}

}  // namespace twq::core::login
