/*
 * Runs the interactive login and the password change over a UsersFile that is open only for the
 * length of each step. `Login` opens the file read-only and lets TdlgLogin call CheckLogin on each
 * attempt. It then closes the file and, when the granted password was the user's initial one,
 * forces a `ChangePassword`, which reopens the file read-write. Both functions report problems
 * through the prompter or the helpers' message functions and return false rather than throwing.
 * The session is logged out at the start of `Login` and again on each failing path after the
 * dialog.
 */
#include "core/loginwindow/LoginFlow.h"

#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/login/LoginCheck.h"
#include "core/login/PasswordHash.h"
#include "core/login/SupportLogin.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "core/loginwindow/TdlgChangePassword.h"
#include "core/loginwindow/TdlgLogin.h"
#include "dbmanage/engine/EngineError.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::loginwindow {

namespace {

void warning(const QString &text)
{
    core::helpers::prompter().message(core::helpers::MessageKind::Warning, text, QMessageBox::Ok);
}

QWidget *parentOr(QWidget *parent)
{
    // Falls back to the application's active window, which may itself be null.
    return parent ? parent : QApplication::activeWindow();
}

}  // namespace

QString permissionsFileMessage()
{
    return u"[1009] Unable to open permissions file. See your designated System Administrator."_s;
}

bool Login(login::UserSession &session, const QString &dataFolder, const login::SupportLogin &support, QWidget *parent)
{
    // Logging out first means no earlier session survives a failed or cancelled login.
    session.Logout();
    login::UsersFile users;
    try {
        users.open(dataFolder, login::UsersFile::Access::ReadOnly);
    } catch (const dbmanage::EngineError &) {
        core::helpers::error(permissionsFileMessage());
        return false;
    }
    // An empty file grants everything instead of refusing, so a folder where no user has been
    // registered is still usable.
    if (users.isEmpty()) {
        warning(u"Permissions file is empty. All users have full access!"_s);
        session.setUnrestricted();
        return true;
    }
    // Whether the granted attempt used the user's initial password; the password itself is not kept.
    bool initialPassword = false;
    // The check runs inside the dialog while `users` is still open. The lambda captures `users`,
    // `session` and `initialPassword` by reference, so it must not outlive this call.
    TdlgLogin dialog(
        [&](const QString &name, const QString &password) {
        const login::LoginCheck result = login::CheckLogin(users, support, name, password, session);
        // Only a granted login through a user record counts, so a support login never triggers the
        // forced change. The flag is recomputed on every attempt, so the last attempt decides.
        initialPassword = result == login::LoginCheck::Granted && session.loggedInThroughUserRecord()
                          && login::IsInitialPassword(session.userName(), password);
        return result;
        },
        parentOr(parent));
    const bool granted = dialog.exec() == QDialog::Accepted;
    // The file is closed before any password change so that `ChangePassword` can open it again for
    // writing.
    users.close();
    if (!granted) {
        session.Logout();
        return false;
    }
    if (initialPassword) {
        // The initial password follows a rule anyone can work out: it opens the door once, to
        // choose a password of the user's own.
        core::helpers::inform(initialPasswordMessage());
        if (!ChangePassword(session, dataFolder, parent)) {
            session.Logout();
            warning(u"The login has ended: the initial password must be changed before you can work."_s);
            return false;
        }
    }
    return true;
}

QString initialPasswordMessage()
{
    return u"You have logged in with the initial password given by the administrator. Please choose a "
           u"password of your own now."_s;
}

bool ChangePassword(login::UserSession &session, const QString &dataFolder, QWidget *parent)
{
    if (!session.loggedInThroughUserRecord()) {
        warning(
            u"Change User Password is not available: %1 did not log in with a user record."_s.arg(session.userName()));
        return false;
    }
    login::UsersFile users;
    try {
        users.open(dataFolder, login::UsersFile::Access::ReadWrite);
    } catch (const dbmanage::EngineError &) {
        warning(permissionsFileMessage());
        return false;
    }
    // An empty file has no record to change and is treated like a failed open.
    if (users.isEmpty()) {
        warning(permissionsFileMessage());
        return false;
    }
    TdlgChangePassword dialog(session.userName(), parentOr(parent));
    if (dialog.exec() != QDialog::Accepted) {
        // The entries are cleared on every path out so the typed passwords do not stay in the
        // dialog's boxes.
        dialog.clearEntries();
        return false;
    }
    const QString oldPassword = dialog.oldPassword();
    const QString newPassword = dialog.newPassword();
    dialog.clearEntries();
    // Checked before the table is touched, so the rule holds even when the old password is right.
    if (login::IsInitialPassword(session.userName(), newPassword)) {
        warning(u"The new password must differ from the initial password."_s);
        return false;
    }
    try {
        // Every enumerator returns inside the switch, so reaching the final `return false` means
        // an exception was caught.
        switch (users.changePassword(session.userName(), oldPassword, newPassword)) {
        case login::UsersFile::PasswordChange::Changed:
            core::helpers::inform(u"Password successfully changed."_s);
            return true;
        case login::UsersFile::PasswordChange::OldPasswordWrong:
            warning(u"Old password does not verify."_s);
            return false;
        case login::UsersFile::PasswordChange::UnknownUser:
            warning(u"User %1 is no longer in the permissions file. See your designated System Administrator."_s.arg(
                session.userName()));
            return false;
        }
    } catch (const dbmanage::EngineError &e) {
        // RecordLocked gets a hint to try again; any other engine error shows the engine's own
        // message.
        if (e.code() == dbmanage::ErrorCode::RecordLocked)
            warning(u"Record is locked by another user. Try again later."_s);
        else
            core::helpers::error(e.message());
    } catch (const login::LoginError &e) {
        core::helpers::error(e.message());
    }
    return false;
}

}  // namespace twq::core::loginwindow
