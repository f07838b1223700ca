#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;

namespace twq::core::loginwindow {

namespace Ui {
class TdlgChangePassword;
}

// "Change Password - User: <name>": the old password and the new one twice, in upper-case
// boxes shown as "*". OK is taken only when both new entries agree; otherwise the user is told,
// both new boxes are cleared and the first of them takes the focus again.
class TdlgChangePassword : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgChangePassword)

public:
    explicit TdlgChangePassword(const QString &userName, QWidget *parent = nullptr);
    ~TdlgChangePassword() override;

    QString oldPassword() const;
    QString newPassword() const;
    // Empties every box (once the entries have been used).
    void clearEntries();

    QLineEdit *oldPasswordEdit() const;
    QLineEdit *newPasswordEdit() const;
    QLineEdit *newPasswordAgainEdit() const;

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::TdlgChangePassword> m_ui;
};

}  // namespace twq::core::loginwindow
