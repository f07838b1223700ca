#pragma once

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Table.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace twq::access {

// What the user administration asks of the administrator while it changes data. The window
// supplies these; tests answer them.
struct UsersAdminQuestions
{
    // A one-line question (caption, prompt): the answer, nothing when cancelled.
    std::function<std::optional<QString>(const QString &caption, const QString &prompt)> inputLine;
    // A warning box.
    std::function<void(const QString &message)> warning;
    // Waits between two tries of a locked record.
    std::function<void(int milliseconds)> wait;
};

// The data of the user administration: the users table "REGS" (held exclusively while the
// program runs, in user name order), the defaults table "RDEF" (one record) and the pilots not
// archived. Passwords reach the users table only through core::login::WritePasswordHash; none
// is ever read back. Engine failures throw dbmanage::EngineError, password failures
// core::login::LoginError.
class UsersAdmin : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(UsersAdmin)

public:
    explicit UsersAdmin(UsersAdminQuestions questions, QObject *parent = nullptr);
    ~UsersAdmin() override;

    // "[1001] Unable to connect to server at [%s]: %s" and "[1007] Unable to open data files. …"
    static QString connectMessage(const QString &folder, const QString &engineMessage);
    static QString openFilesMessage();

    // Connects to the data folder (throws EngineError; the caller shows connectMessage).
    void connectTo(const QString &dataFolder);
    // Opens the three tables; the defaults table gets its one record when it has none. Throws
    // EngineError (the caller shows openFilesMessage and disconnects).
    void openTables();
    // Posts a pending edit of either table, closes the tables and disconnects. Posting may
    // throw; the tables are closed all the same.
    void closeAll();
    bool isOpen() const;

    dbmanage::Table &users() const { return *m_users; }
    dbmanage::Table &defaults() const { return *m_defaults; }
    dbmanage::Table &pilots() const { return *m_pilots; }

    bool defaultsSet() const;

    // A new user with the initial password (see core::login::InitialPassword), posted; with
    // `assignDefaults` and saved defaults, the default permissions too. The name is trimmed and
    // upper-cased; an empty one adds nobody. A name already used asks for another one (see
    // PostUser). Returns the name the user was stored under.
    std::optional<QString> NewUser(const QString &typedName, bool assignDefaults);
    // Puts the current user in edit: two tries one second apart while it is locked elsewhere,
    // then "Record is locked by another user. Try again later." and false.
    bool EditUser();
    // Posts the current user. A duplicate name asks "Please enter a unique Username" and posts
    // again under the answer; cancelling that question cancels the record. False when cancelled.
    bool PostUser();
    void CancelUser();
    // Erases the current user (lock as EditUser).
    bool DeleteUser();
    // Stores the hash of a new password for the current user and posts it.
    void SetPassword(const QString &password);
    // Sets a permission field of the current user (puts it in edit first).
    bool SetPermission(const QString &field, const QVariant &value);

    // The current user's permissions become the defaults (`DefSet` true).
    void SaveDefaults();
    // The defaults are copied into the current user (in edit).
    void AssignDefaults();
    // The defaults are emptied (`DefSet` false); `TWKey` stays.
    void ClearDefaults();

    // Adds a user for every pilot not archived whose number has no user yet: the first letter of
    // the first name and the last name, upper case; pilots without a name are skipped. Returns
    // how many were added.
    int AddPilots(bool assignDefaults);

private:
    bool tryLocked(const std::function<void()> &action);
    void copyDefaultsInto(dbmanage::Dataset &user);
    void startNewUser(const QString &name, const QString &pilotNo, const QString &pilotId, bool assignDefaults);

    UsersAdminQuestions m_questions;
    std::unique_ptr<dbmanage::Connection> m_connection;
    std::unique_ptr<dbmanage::Table> m_users;
    std::unique_ptr<dbmanage::Table> m_defaults;
    std::unique_ptr<dbmanage::Table> m_pilots;
};

}  // namespace twq::access
