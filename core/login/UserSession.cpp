/*
 * Holds the current user and answers permission questions. Every login or logout goes through
 * become, which sets all fields together, copies the name into the attached data module and emits
 * changed. The permission checks read only the permission bits and pilot ID, and when refusing
 * with Tell::User they show the refusal through the ui warning callback.
 */
#include "core/login/UserSession.h"

#include "core/datamodule/TdmOps.h"
#include "core/login/UsersFile.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::login {

QString UserSession::unknownUserName()
{
    return u"(Unknown)"_s;
}

QString UserSession::refusalMessage()
{
    return u"[2002] You have not been granted permission to perform the requested function. "
           "See your system administrator."_s;
}

UserSession::UserSession(DataModuleUi ui, QObject *parent) : QObject(parent), m_ui(std::move(ui))
{}

UserSession::~UserSession() = default;

void UserSession::setDataModule(TdmOps *dataModule)
{
    m_dataModule = dataModule;
    // Pushes the current name at once, so a module attached after login still stamps the right
    // user.
    if (m_dataModule)
        m_dataModule->userName = m_userName;
}

QString UserSession::statusText() const
{
    // The unrestricted state is recognised only by this user name.
    if (m_userName == unknownUserName())
        return u"User: (Unrestricted Access)"_s;
    return u"User: "_s + m_userName;
}

void UserSession::Logout()
{
    become(false, QString(), UserRecord(), PermissionSet(), false, false);
}

void UserSession::setUnrestricted()
{
    become(true, unknownUserName(), UserRecord(), PermissionSet::all(), false, false);
}

void UserSession::setSupportUser(const QString &userName)
{
    become(true, userName, UserRecord(), PermissionSet::all(), true, false);
}

void UserSession::setUser(const UserRecord &user)
{
    become(true, user.userName, user, user.permissions, true, true);
}

void UserSession::become(bool loggedIn, const QString &userName, const UserRecord &pilot,
                         const PermissionSet &permissions, bool fromFile, bool throughRecord)
{
    m_loggedIn = loggedIn;
    m_userName = userName;
    m_pilotNo = pilot.pilotNo;
    m_pilotId = pilot.pilotId;
    m_permissions = permissions;
    m_fromFile = fromFile;
    m_throughRecord = throughRecord;
    if (m_dataModule)
        m_dataModule->userName = m_userName;
    emit changed();
}

bool UserSession::HasPermission(int code, Tell tell) const
{
    // Short-circuit: refuse, and its message, run only when the bit is clear.
    return m_permissions.has(code) || refuse(tell);
}

bool UserSession::refuse(Tell tell) const
{
    if (tell == Tell::User && m_ui.warning)
        m_ui.warning(refusalMessage());
    return false;
}

bool UserSession::mayOnPilot(int selfCode, int othersCode, const std::optional<QString> &pilotId, Tell tell) const
{
    // The others flag grants every pilot without looking at the pilot ID.
    if (m_permissions.has(othersCode))
        return true;
    // E.g. own pilot ID P7 with only the self flag: pilot P7 or no pilot given passes, P8 is
    // refused; with no own pilot ID nothing passes, and a given empty ID never equals a non-empty
    // own ID.
    const bool own = m_permissions.has(selfCode) && !m_pilotId.isEmpty() && (!pilotId || *pilotId == m_pilotId);
    return own || refuse(tell);
}

bool UserSession::MayReportOnPilot(const std::optional<QString> &pilotId, Tell tell) const
{
    return mayOnPilot(Permission::PROpnS, Permission::PROpnO, pilotId, tell);
}

bool UserSession::MayOpenPilot(const std::optional<QString> &pilotId, Tell tell) const
{
    return mayOnPilot(Permission::PLOpnS, Permission::PLOpnO, pilotId, tell);
}

bool UserSession::MayModifyPilot(const std::optional<QString> &pilotId, Tell tell) const
{
    return mayOnPilot(Permission::PLModS, Permission::PLModO, pilotId, tell);
}

}  // namespace twq::core::login
