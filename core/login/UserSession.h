#pragma once

#include "core/datamodule/TdmOps.h"
#include "core/login/Permissions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace twq::core {
class TdmOps;
}

namespace twq::core::login {

struct UserRecord;

// The user this program works for: name, pilot, permission set and how the login was made.
// Every guarded command asks it before acting. No password is kept here.
//
// Given a data module, it keeps TdmOps::userName equal to its user name (the name the record
// stamps carry).
class UserSession : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(UserSession)

public:
    // The user name while the users file is empty and nobody is restricted.
    static QString unknownUserName();  // "(Unknown)"
    // "[2002] You have not been granted permission …"
    static QString refusalMessage();

    // The session has no windows: refusals ([2002], a warning) and failures of a login check
    // (an error) reach the user through `ui`, as the data module's messages do.
    explicit UserSession(DataModuleUi ui = {}, QObject *parent = nullptr);
    const DataModuleUi &ui() const { return m_ui; }
    ~UserSession() override;

    void setDataModule(TdmOps *dataModule);

    bool isLoggedIn() const { return m_loggedIn; }
    QString userName() const { return m_userName; }
    QString pilotNo() const { return m_pilotNo; }
    QString pilotId() const { return m_pilotId; }
    const PermissionSet &permissions() const { return m_permissions; }
    // After a login against a users file with records, the support login included.
    bool loggedInFromFile() const { return m_fromFile; }
    // After a login through a user record: only then is there a password of the user's own to
    // change ("Change User Password..." needs this).
    bool loggedInThroughUserRecord() const { return m_throughRecord; }
    // "User: <name>", or "User: (Unrestricted Access)" while nobody is restricted.
    QString statusText() const;

    // Clears the current user.
    void Logout();
    // An empty users file: "(Unknown)" with every permission.
    void setUnrestricted();
    // The support login: every permission, no pilot.
    void setSupportUser(const QString &userName);
    // A login through a user record.
    void setUser(const UserRecord &user);

    // Whether the permission of that code is granted; codes outside the flags never are. When
    // refused with Tell::User, the refusal message is shown.
    bool HasPermission(int code, Tell tell = Tell::User) const;

    // The pilot rules for reports, viewing and modifying pilot records: the "others" flag grants
    // every pilot; without it the "self" flag grants only the pilot whose ID is the user's pilot
    // ID, or, with no pilot given, anything as long as the user has a pilot ID. A pilot given
    // with an empty ID is nobody's own. Same message as HasPermission when refused.
    bool MayReportOnPilot(const std::optional<QString> &pilotId = std::nullopt, Tell tell = Tell::User) const;
    bool MayOpenPilot(const std::optional<QString> &pilotId = std::nullopt, Tell tell = Tell::User) const;
    bool MayModifyPilot(const std::optional<QString> &pilotId = std::nullopt, Tell tell = Tell::User) const;

signals:
    // After every login and logout.
    void changed();

private:
    bool refuse(Tell tell) const;  // false, with the refusal message when Tell::User
    bool mayOnPilot(int selfCode, int othersCode, const std::optional<QString> &pilotId, Tell tell) const;
    // The one place the user changes; `pilot` gives the pilot number and ID.
    void become(bool loggedIn, const QString &userName, const UserRecord &pilot, const PermissionSet &permissions,
                bool fromFile, bool throughRecord);

    QPointer<TdmOps> m_dataModule;
    DataModuleUi m_ui;
    bool m_loggedIn = false;
    QString m_userName;
    QString m_pilotNo;
    QString m_pilotId;
    PermissionSet m_permissions;
    bool m_fromFile = false;
    bool m_throughRecord = false;
};

}  // namespace twq::core::login
