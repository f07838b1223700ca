/*
 * A login dialog that hands each OK to a check supplied by the caller and acts on its LoginCheck
 * result, counting attempts in `m_attempts`. Granted accepts, and Failed rejects at once without a
 * message. Any other result either shows `loginCheckMessage` and waits for another try or, on
 * reaching `maxAttempts`, shows `loginEndedMessage` and rejects. `done` clears the password
 * whichever way the dialog closes.
 */
#include "core/loginwindow/TdlgLogin.h"

#include "core/helpers/Prompter.h"
#include "core/loginwindow/UpperCaseValidator.h"
#include "ui_TdlgLogin.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::loginwindow {

TdlgLogin::TdlgLogin(Check check, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgLogin>()), m_check(std::move(check))
{
    m_ui->setupUi(this);
    setWindowTitle(core::helpers::applicationTitle() + u" Login"_s);
    forceUpperCase(m_ui->edtUsername);
    forceUpperCase(m_ui->edtPassword);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &TdlgLogin::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &TdlgLogin::reject);
    m_ui->edtUsername->setFocus();
}

TdlgLogin::~TdlgLogin() = default;

QLineEdit *TdlgLogin::userNameEdit() const
{
    return m_ui->edtUsername;
}

QLineEdit *TdlgLogin::passwordEdit() const
{
    return m_ui->edtPassword;
}

void TdlgLogin::accept()
{
    // Counted before the check, so the fifth refused OK sees `m_attempts == 5` and ends the
    // dialog.
    ++m_attempts;
    const login::LoginCheck result = m_check(m_ui->edtUsername->text(), m_ui->edtPassword->text());
    if (result == login::LoginCheck::Granted) {
        QDialog::accept();
        return;
    }
    if (result == login::LoginCheck::Failed) {
        // Failed ends the dialog without a message of its own, whatever attempts remain.
        reject();
        return;
    }
    if (m_attempts >= maxAttempts) {
        // The dialog goes away: the user is told why rather than asked to try again.
        core::helpers::prompter().message(core::helpers::MessageKind::Warning, loginEndedMessage(result, m_attempts),
                                          QMessageBox::Ok);
        reject();
        return;
    }
    core::helpers::prompter().message(core::helpers::MessageKind::Warning, loginCheckMessage(result), QMessageBox::Ok);
    m_ui->edtPassword->clear();
    // An unknown name is selected for retyping; for other refusals the name stays and the password
    // box takes the focus.
    if (result == login::LoginCheck::UnknownUser) {
        m_ui->edtUsername->setFocus();
        m_ui->edtUsername->selectAll();
    } else {
        m_ui->edtPassword->setFocus();
    }
}

// QDialog's `accept` and `reject` both end in `done`, so this clearing covers every way the dialog
// closes.
void TdlgLogin::done(int result)
{
    // The typed password is not left behind in the closed dialog.
    m_ui->edtPassword->clear();
    QDialog::done(result);
}

}  // namespace twq::core::loginwindow
