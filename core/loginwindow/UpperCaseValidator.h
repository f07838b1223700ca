#pragma once

#include <QValidator>

class QLineEdit;

namespace twq::core::loginwindow {

// Turns whatever is typed or pasted into an edit into upper case as it arrives (user names and
// passwords are upper case).
class UpperCaseValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};

// Gives the edit an upper-case validator owned by it.
void forceUpperCase(QLineEdit *edit);

}  // namespace twq::core::loginwindow
