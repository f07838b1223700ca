/*
 * Runs one login attempt and turns its outcome into the login dialog's texts. CheckLogin looks the
 * name up in the users file first, falls back to the support login only when no record holds that
 * name, and changes the session only on success. Engine and login-library errors go to the
 * session's error callback and end as Failed.
 */
#include "core/login/LoginCheck.h"

#include "core/login/PasswordHash.h"
#include "core/login/SupportLogin.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "dbmanage/engine/EngineError.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::login {

namespace {
void reportError(const UserSession &session, const QString &message)
{
    // The callback may be unset, as with a default DataModuleUi; nothing is shown then.
    if (session.ui().error)
        session.ui().error(message);
}
}  // namespace

LoginCheck CheckLogin(UsersFile &users, const SupportLogin &support, const QString &typedName,
                      const QString &typedPassword, UserSession &session)
{
    try {
        const std::optional<UserRecord> user = users.findUser(typedName);
        // A support name that is also a user's never logs in as support: the record's own
        // password and permissions decide.
        if (!user && support.matches(typedName, typedPassword)) {
            session.setSupportUser(support.userName);
            return LoginCheck::Granted;
        }
        // A support name typed with the wrong password also ends here, so it reads as an unknown
        // name.
        if (!user)
            return LoginCheck::UnknownUser;
        if (!PasswordHash::verify(user->passwordHash, typedPassword))
            return LoginCheck::WrongPassword;
        session.setUser(*user);
        return LoginCheck::Granted;
    } catch (const dbmanage::EngineError &e) {
        reportError(session, e.message());
    } catch (const LoginError &e) {
        reportError(session, e.message());
    }
    // Reached only through the catch blocks, with the session untouched.
    return LoginCheck::Failed;
}

QString loginCheckMessage(LoginCheck check)
{
    switch (check) {
    case LoginCheck::UnknownUser: return u"Username not found. Try again."_s;
    case LoginCheck::WrongPassword: return u"Incorrect password. Try again."_s;
    case LoginCheck::Granted:
    case LoginCheck::Failed: break;
    }
    return {};
}

QString loginEndedMessage(LoginCheck check, int attempts)
{
    QString reason;
    switch (check) {
    case LoginCheck::UnknownUser: reason = u"Username not found."_s; break;
    case LoginCheck::WrongPassword: reason = u"Incorrect password."_s; break;
    case LoginCheck::Granted:
    case LoginCheck::Failed: break;
    }
    const QString ended
        = u"The login has ended after %1 failed attempts. Choose \"Login New User...\" from the File menu "
          u"to try again, or see your designated System Administrator."_s.arg(attempts);
    // E.g. WrongPassword after 3 attempts gives "Incorrect password. The login has ended after 3
    // failed attempts. ..."; Granted and Failed have no reason, so their text starts at "The
    // login".
    return reason.isEmpty() ? ended : reason + u' ' + ended;
}

}  // namespace twq::core::login
