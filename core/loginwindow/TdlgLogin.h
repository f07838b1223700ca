#pragma once

#include "core/login/LoginCheck.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;

namespace twq::core::loginwindow {

namespace Ui {
class TdlgLogin;
}

// The login dialog: user name and password in upper-case boxes, the password shown as "*".
// OK runs the check; a refused attempt says why and the dialog stays for the next one, up to
// five; the fifth refusal says that the login has ended, and the dialog ends rejected, as with
// Cancel. Accepted means granted.
class TdlgLogin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgLogin)

public:
    static constexpr int maxAttempts = 5;
    using Check = std::function<login::LoginCheck(const QString &userName, const QString &password)>;

    explicit TdlgLogin(Check check, QWidget *parent = nullptr);
    ~TdlgLogin() override;

    int attempts() const { return m_attempts; }
    QLineEdit *userNameEdit() const;
    QLineEdit *passwordEdit() const;

public slots:
    void accept() override;
    void done(int result) override;

private:
    std::unique_ptr<Ui::TdlgLogin> m_ui;
    Check m_check;
    int m_attempts = 0;
};

}  // namespace twq::core::loginwindow
