#pragma once

#include "core/login/LoginError.h"
#include "core/login/Permissions.h"
#include "dbmanage/engine/Connection.h"

#include <QString>

#include <memory>
#include <optional>

namespace twq::dbmanage {
class Dataset;
class Table;
}  // namespace twq::dbmanage

namespace twq::core::login {

// What a login reads of one user.
struct UserRecord
{
    QString userName;      // as stored
    QString passwordHash;  // the stored password field: a hash (see PasswordHash)
    QString pilotNo;
    QString pilotId;
    PermissionSet permissions;
};

// The users table ("REGS") of a data folder, opened by the folder's path with a connection of
// its own: the login runs before the program connects to the data folder, and the file is
// held only while logging in or changing a password. While the access program holds the table
// exclusively, opening fails.
class UsersFile
{
public:
    enum class Access { ReadOnly, ReadWrite };

    static QString tableName();  // "REGS"

    UsersFile();
    ~UsersFile();
    UsersFile(const UsersFile &) = delete;
    UsersFile &operator=(const UsersFile &) = delete;

    // Throws dbmanage::EngineError when the folder has no database or no users table, or the table is
    // held exclusively elsewhere.
    void open(const QString &dataFolder, Access access);
    void close();
    bool isOpen() const;

    // No user records: nobody is restricted.
    bool isEmpty() const;

    // The user of that name, letter case ignored (the typed name is trimmed and upper-cased as
    // the login box shows it). nullopt for an unknown or empty name.
    std::optional<UserRecord> findUser(const QString &typedName);

    // Creates the user (every permission flag false) or keeps the record there, and stores the
    // hash of the password. The name is trimmed and upper-cased. Needs ReadWrite. Throws
    // LoginError for an empty or too long name or a password field too narrow for a hash,
    // dbmanage::EngineError on engine failures (a record locked elsewhere: ErrorCode::RecordLocked).
    void setUserPassword(const QString &userName, const QString &password);

    enum class PasswordChange { Changed, UnknownUser, OldPasswordWrong };
    // The user's own change: the old password must verify against the stored one, then the new
    // one's hash is stored. Needs ReadWrite; throws as setUserPassword.
    PasswordChange changePassword(const QString &userName, const QString &oldPassword, const QString &newPassword);

private:
    void requireOpen() const;
    bool locateUser(const QString &upperName);
    // Writes the password's hash into the record in edit or insert and posts it; cancels on any failure.
    void postPassword(const QString &password);

    dbmanage::Connection m_connection;
    std::unique_ptr<dbmanage::Table> m_table;
};

// The one function that writes a password: stores the hash of `password` into the `Password`
// field of the users table's record being edited or inserted (the caller posts). Throws
// LoginError when the field is too narrow for a hash (the user would be locked out) or the
// password cannot be hashed.
void WritePasswordHash(dbmanage::Dataset &users, const QString &password);

// The password a new user starts with: the decimal code of the name's first character, that
// character, then the same for the second one (a one-character name: its code and character
// only). The user must replace it at the first login (see IsInitialPassword).
QString InitialPassword(const QString &userName);
// Whether the typed password is the user's initial password, which must be changed before the
// user may work. Letter case ignored, as every password is upper case.
bool IsInitialPassword(const QString &userName, const QString &typedPassword);

// Creates or updates one user's record in the data folder's users table with the hash of the
// password (see UsersFile::setUserPassword). Opens and closes the table itself.
void SetUserPassword(const QString &dataFolder, const QString &userName, const QString &password);

}  // namespace twq::core::login
