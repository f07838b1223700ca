#include "core/loginwindow/UpperCaseValidator.h"

#include <QLineEdit>

namespace twq::core::loginwindow {

QValidator::State UpperCaseValidator::validate(QString &input, int &pos) const
{
    // Some letters grow when upper-cased ("ß" becomes "SS"): the cursor stays after the same text.
    pos = int(input.left(pos).toUpper().size());
    input = input.toUpper();
    return Acceptable;
}

void UpperCaseValidator::fixup(QString &input) const
{
    input = input.toUpper();
}

void forceUpperCase(QLineEdit *edit)
{
    edit->setValidator(new UpperCaseValidator(edit));
}

}  // namespace twq::core::loginwindow
