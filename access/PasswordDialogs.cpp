/*
 * Provides the modal password dialogs: one asks for the administrator password at start, the other
 * asks for a new password typed twice. Both build their boxes through passwordEdit and return
 * nothing for Cancel. Each copies the typed text out and then empties its boxes before the dialog
 * is destroyed at the end of the function.
 */
#include "access/PasswordDialogs.h"

#include "core/helpers/Messages.h"
#include "core/loginwindow/UpperCaseValidator.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace twq::access {

namespace {

// Every password box is masked, holds at most 15 characters, is forced to upper case, and carries
// an object name so it can be found by name.
QLineEdit *passwordEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(15);
    core::loginwindow::forceUpperCase(edit);
    return edit;
}

}  // namespace

std::optional<QString> askAdminPassword(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(u"dlgAdminPassword"_s);
    dialog.setWindowTitle(u"Tarnwick Access"_s);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(u"Enter the System Adminstration Password:"_s, &dialog));
    QLineEdit *edit = passwordEdit(&dialog, u"edPassword"_s);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.setMinimumWidth(320);
    // exec blocks until OK or Cancel closes the dialog.
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The text is copied before the box is cleared; clearing first would lose it.
    const QString typed = edit->text();
    edit->clear();
    if (!ok)
        return std::nullopt;
    return typed;
}

std::optional<QString> askNewPassword(const QString &caption, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(u"dlgNewPassword"_s);
    dialog.setWindowTitle(caption);
    auto *layout = new QFormLayout(&dialog);
    QLineEdit *first = passwordEdit(&dialog, u"edNewPassword"_s);
    QLineEdit *again = passwordEdit(&dialog, u"edNewPasswordAgain"_s);
    layout->addRow(u"Enter the new password"_s, first);
    layout->addRow(u"Enter new password again"_s, again);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Unlike the administrator dialog, OK does not accept directly. Empty or differing entries
    // keep the dialog open: "ABC" against "ABD" warns, empties both boxes and returns the focus to
    // the first. Only matching, non-empty text reaches accept.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (first->text().isEmpty() || first->text() != again->text()) {
            core::helpers::warn(u"New Password doesn't verify. Please re-enter"_s);
            first->clear();
            again->clear();
            first->setFocus();
            return;
        }
        dialog.accept();
    });
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The boxes are emptied on Cancel too, before the result is decided.
    const QString typed = first->text();
    first->clear();
    again->clear();
    if (!ok)
        return std::nullopt;
    return typed;
}

}  // namespace twq::access
