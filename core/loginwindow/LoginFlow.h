#pragma once

#include <QString>

class QWidget;

namespace twq::core::login {
struct SupportLogin;
class UserSession;
}  // namespace twq::core::login

namespace twq::core::loginwindow {

// The login, run before the program connects to the data folder:
//   1. logs the session out and opens the folder's users file (read-only); failing that, the
//      error "[1009] Unable to open permissions file. …" and false;
//   2. a users file without records: the warning "Permissions file is empty. All users have
//      full access!", the session becomes "(Unknown)" with every permission, true;
//   3. otherwise the login dialog, up to five attempts (support login, then the user records);
//   4. the users file is closed again;
//   5. a user who logged in with the initial password (see login::InitialPassword) is told so
//      and must change it at once ("Change User Password..."); without a change the session is
//      logged out again and the login fails.
// True when a user is logged in.
bool Login(login::UserSession &session, const QString &dataFolder, const login::SupportLogin &support,
           QWidget *parent = nullptr);

// "Change User Password...": only after a login through a user record. Opens the users file
// (failure or an empty file: the [1009] message as a warning), asks for the old password and
// the new one twice, checks the old one against the stored password and stores the hash of the
// new one: "Old password does not verify." or "Password successfully changed.". The initial
// password is refused as a new one. True when changed.
bool ChangePassword(login::UserSession &session, const QString &dataFolder, QWidget *parent = nullptr);

// The notice before the forced change of an initial password.
QString initialPasswordMessage();

// "[1009] Unable to open permissions file. See your designated System Administrator."
QString permissionsFileMessage();

}  // namespace twq::core::loginwindow
