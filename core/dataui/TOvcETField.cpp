#include "core/dataui/TOvcETField.h"

#include "dbmanage/engine/Field.h"

#include <QKeyEvent>
#include <QValidator>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace twq::core::dataui {

namespace {

// Any mix of the entry characters reads as some duration, so there is no intermediate state:
// the characters are all that is checked as the user types.
class DurationEntryValidator : public QValidator
{
public:
    explicit DurationEntryValidator(QObject *parent) : QValidator(parent) {}

    State validate(QString &input, int &position) const override
    {
        Q_UNUSED(position)
        for (const QChar c : std::as_const(input))
            if (!calc::isDurationEntryCharacter(c))
                return Invalid;
        return Acceptable;
    }
};

// The minutes a field holds, null as 0, inside the range the duration routines work in.
int minutesOf(const dbmanage::Field *field)
{
    return field ? int(std::clamp<qint64>(field->asInteger(), -calc::MaxDurationMinutes, calc::MaxDurationMinutes)) : 0;
}

// A wheel notch is 15 degrees, reported in eighths of a degree.
constexpr int WheelNotch = 120;

}  // namespace

TOvcETField::TOvcETField(QWidget *parent) : FieldLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new DurationEntryValidator(this));
}

TOvcETField::TOvcETField(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent) : TOvcETField(parent)
{
    link()->bind(dataset, fieldName);
}

void TOvcETField::setETimeFormat(calc::ETimeFormat form)
{
    m_form = form;
    link()->refresh();
}

void TOvcETField::setLimits(calc::DurationLimits limits)
{
    if (limits.lower > limits.upper)
        std::swap(limits.lower, limits.upper);
    m_limits = limits;
}

bool TOvcETField::boundToMinutes() const
{
    const dbmanage::Field *f = link()->field();
    return f && dbmanage::isIntegerType(f->type());
}

int TOvcETField::storedMinutes() const
{
    return minutesOf(link()->field());
}

int TOvcETField::shownMinutes() const
{
    // Unchanged text may be a rounded picture of the value (tenths form): step from the value.
    return isModified() ? calc::parseDuration(text()) : storedMinutes();
}

bool TOvcETField::step(calc::SpinDirection direction)
{
    return spin(direction == calc::SpinDirection::Up ? 1 : -1);
}

bool TOvcETField::spin(int steps)
{
    if (!boundToMinutes() || !link()->isWritable())
        return false;
    const calc::SpinDirection direction = steps < 0 ? calc::SpinDirection::Down : calc::SpinDirection::Up;
    const calc::SpinWrap wrap = m_wrap ? calc::SpinWrap::Wrap : calc::SpinWrap::Stop;
    int minutes = shownMinutes();
    for (int i = std::abs(steps); i > 0; --i)
        minutes = calc::spinDuration(minutes, direction, m_form, m_limits, wrap);
    return link()->writeValue(minutes);
}

void TOvcETField::showField(const dbmanage::Field *field)
{
    const QString shown = field && dbmanage::isIntegerType(field->type())
                              ? calc::formatDuration(minutesOf(field), m_form, m_scheme, calc::ZeroDisplay::AsBlank)
                              : QString();
    // Setting the same text again would move the cursor under the user's hands.
    if (shown != text())
        setText(shown);
    setModified(false);
}

void TOvcETField::setEditorReadOnly(bool readOnly)
{
    // Minutes written into a floating-point or text field would be taken for something else.
    setReadOnly(readOnly || !boundToMinutes());
}

void TOvcETField::commitPending()
{
    if (!isModified())
        return;
    const int minutes = calc::parseDuration(text());
    // Retyping the value shown (or blank for a null) is no change.
    if (!boundToMinutes() || minutes == storedMinutes()) {
        link()->refresh();
        return;
    }
    if (!calc::isWithinLimits(minutes, m_limits)) {
        link()->refuseInput(tr("\"%1\" is not between %2 and %3.")
                                .arg(text(), calc::formatDuration(m_limits.lower, m_form, m_scheme),
                                     calc::formatDuration(m_limits.upper, m_form, m_scheme)));
        return;
    }
    link()->writeValue(minutes);
}

void TOvcETField::keyPressEvent(QKeyEvent *event)
{
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !isReadOnly()) {
        step(event->key() == Qt::Key_Up ? calc::SpinDirection::Up : calc::SpinDirection::Down);
        event->accept();
        return;
    }
    FieldLineEdit::keyPressEvent(event);
}

void TOvcETField::wheelEvent(QWheelEvent *event)
{
    // Only under the focus: a window scrolled with the pointer over the control must not
    // change the duration on the way.
    if (!hasFocus() || isReadOnly()) {
        FieldLineEdit::wheelEvent(event);
        return;
    }
    m_wheelAngle += event->angleDelta().y();
    const int steps = m_wheelAngle / WheelNotch;
    m_wheelAngle %= WheelNotch;
    if (steps != 0)
        spin(steps);
    event->accept();
}

}  // namespace twq::core::dataui
