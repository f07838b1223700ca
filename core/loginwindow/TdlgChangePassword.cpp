/*
 * Collects the old password and the new one entered twice, all forced to upper case, and accepts
 * only when the two new entries match. The caller runs `exec`, reads `oldPassword` and
 * `newPassword`, then calls `clearEntries`. The edit accessors expose the boxes themselves.
 */
#include "core/loginwindow/TdlgChangePassword.h"

#include "core/helpers/Prompter.h"
#include "core/loginwindow/UpperCaseValidator.h"
#include "ui_TdlgChangePassword.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::loginwindow {

TdlgChangePassword::TdlgChangePassword(const QString &userName, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgChangePassword>())
{
    m_ui->setupUi(this);
    setWindowTitle(u"Change Password - User: "_s + userName);
    // Upper-casing the boxes matches typed text to the upper-case passwords and to the comparison
    // in IsInitialPassword.
    forceUpperCase(m_ui->edtOld);
    forceUpperCase(m_ui->edtNew);
    forceUpperCase(m_ui->edtAgain);
    // The button box is wired to the overriding `accept`, so OK always goes through the match
    // check.
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &TdlgChangePassword::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &TdlgChangePassword::reject);
    m_ui->edtOld->setFocus();
}

TdlgChangePassword::~TdlgChangePassword() = default;

QString TdlgChangePassword::oldPassword() const
{
    return m_ui->edtOld->text();
}

QString TdlgChangePassword::newPassword() const
{
    return m_ui->edtNew->text();
}

void TdlgChangePassword::clearEntries()
{
    m_ui->edtOld->clear();
    m_ui->edtNew->clear();
    m_ui->edtAgain->clear();
}

QLineEdit *TdlgChangePassword::oldPasswordEdit() const
{
    return m_ui->edtOld;
}

QLineEdit *TdlgChangePassword::newPasswordEdit() const
{
    return m_ui->edtNew;
}

QLineEdit *TdlgChangePassword::newPasswordAgainEdit() const
{
    return m_ui->edtAgain;
}

void TdlgChangePassword::accept()
{
    // An exact comparison; both boxes are already upper case, so "abc" typed in one and "ABC" in
    // the other are equal text.
    if (m_ui->edtNew->text() != m_ui->edtAgain->text()) {
        core::helpers::prompter().message(core::helpers::MessageKind::Warning,
                                          u"New Password doesn't verify. Please re-enter"_s, QMessageBox::Ok);
        // Only the new boxes are cleared; the old password stays for the next try.
        m_ui->edtNew->clear();
        m_ui->edtAgain->clear();
        m_ui->edtNew->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace twq::core::loginwindow
