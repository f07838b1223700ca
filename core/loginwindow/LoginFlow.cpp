#include "core/loginwindow/LoginFlow.h"

#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/login/LoginCheck.h"
#include "core/login/PasswordHash.h"
#include "core/login/SupportLogin.h"
#include "core/loginwindow/TdlgChangePassword.h"
#include "core/loginwindow/TdlgLogin.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "dbmanage/engine/EngineError.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::login {

namespace {

void warning(const QString &text)
{
    helpers::prompter().message(helpers::MessageKind::Warning, text, QMessageBox::Ok);
}

QWidget *parentOr(QWidget *parent)
{
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

QString permissionsFileMessage()
{
    return u"[1009] Unable to open permissions file. See your designated System Administrator."_s;
}

bool Login(UserSession &session, const QString &dataFolder, const SupportLogin &support, QWidget *parent)
{
    session.Logout();
    UsersFile users;
    try {
        users.open(dataFolder, UsersFile::Access::ReadOnly);
    } catch (const db::EngineError &) {
        helpers::error(permissionsFileMessage());
        return false;
    }
    if (users.isEmpty()) {
        warning(u"Permissions file is empty. All users have full access!"_s);
        session.setUnrestricted();
        return true;
    }
    TdlgLogin dialog([&](const QString &name, const QString &password) {
        return CheckLogin(users, support, name, password, session);
    }, parentOr(parent));
    const bool granted = dialog.exec() == QDialog::Accepted;
    users.close();
    if (!granted)
        session.Logout();
    return granted;
}

bool ChangePassword(UserSession &session, const QString &dataFolder, QWidget *parent)
{
    if (!session.loggedInThroughUserRecord()) {
        warning(u"Change User Password is not available: %1 did not log in with a user record."_s.arg(session.userName()));
        return false;
    }
    UsersFile users;
    try {
        users.open(dataFolder, UsersFile::Access::ReadWrite);
    } catch (const db::EngineError &) {
        warning(permissionsFileMessage());
        return false;
    }
    if (users.isEmpty()) {
        warning(permissionsFileMessage());
        return false;
    }
    TdlgChangePassword dialog(session.userName(), parentOr(parent));
    if (dialog.exec() != QDialog::Accepted) {
        dialog.clearEntries();
        return false;
    }
    const QString oldPassword = dialog.oldPassword();
    const QString newPassword = dialog.newPassword();
    dialog.clearEntries();
    try {
        switch (users.changePassword(session.userName(), oldPassword, newPassword)) {
        case UsersFile::PasswordChange::Changed:
            helpers::inform(u"Password successfully changed."_s);
            return true;
        case UsersFile::PasswordChange::OldPasswordWrong:
            warning(u"Old password does not verify."_s);
            return false;
        case UsersFile::PasswordChange::UnknownUser:
            warning(u"User %1 is no longer in the permissions file. See your designated System Administrator."_s.arg(session.userName()));
            return false;
        }
    } catch (const db::EngineError &e) {
        if (e.code() == db::ErrorCode::RecordLocked)
            warning(u"Record is locked by another user. Try again later."_s);
        else
            helpers::error(e.message());
    } catch (const LoginError &e) {
        helpers::error(e.message());
    }
    return false;
}

} // namespace twq::core::login
