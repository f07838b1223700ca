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

// One login attempt against an open users file: the support login first (while enabled), then
// the user record of that name, letter case ignored, whose stored password hash must verify the
// typed password. On Granted the session holds the user; otherwise it is left as it was. Engine
// and hashing failures are reported (error box) and give Failed.
LoginCheck CheckLogin(UsersFile &users, const SupportLogin &support, const QString &typedName,
                      const QString &typedPassword, UserSession &session);

// The "try again" text of a refused attempt; empty for Granted and Failed.
QString loginCheckMessage(LoginCheck check);

} // namespace twq::core::login
