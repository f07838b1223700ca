#pragma once

#include <QString>

namespace twq::core::login {

struct SupportLogin;
class UserSession;
class UsersFile;

enum class LoginCheck {
    Granted,        // the session now holds the user
    UnknownUser,    // "Username not found. Try again."
    WrongPassword,  // "Incorrect password. Try again."
    Failed,         // the check itself failed and said so; the login ends
};

// One login attempt against an open users file: the user record of that name, letter case
// ignored, whose stored password hash must verify the typed password; the support login (while
// enabled) only for a name that no user record holds. On Granted the session holds the user; otherwise it is left as it
// was. Engine and hashing failures are reported (error box) and give Failed.
LoginCheck CheckLogin(UsersFile &users, const SupportLogin &support, const QString &typedName,
                      const QString &typedPassword, UserSession &session);

// The "try again" text of a refused attempt; empty for Granted and Failed.
QString loginCheckMessage(LoginCheck check);
// The text of the last refused attempt, after which the login dialog closes: the refusal, then
// "The login has ended after <n> failed attempts. Choose "Login New User..." from the File menu
// to try again, or see your designated System Administrator."
QString loginEndedMessage(LoginCheck check, int attempts);

}  // namespace twq::core::login
