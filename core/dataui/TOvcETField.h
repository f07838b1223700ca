#pragma once

#include "calc/ElapsedTime.h"
#include "core/dataui/FieldLineEdit.h"

class QKeyEvent;
class QWheelEvent;

namespace twq::core::dataui {

// The entry control of a duration kept in whole minutes in an integer field. It shows the
// minutes in its own form (0 and null as blank), lets through only the characters a duration
// is typed with, and writes the parsed minutes once per finished edit; a typed value outside
// the limits is refused (writeRefused) and the stored value shown again.
//
// Up and Down and the mouse wheel step the value by one minute (minutes form) or one tenth of
// an hour (tenths form) within the limits, stopping at a limit or, with wrap set, going on from
// the other one. A step is a finished edit: it is written at once, so it is refused whenever
// the control is not writable (a browsing record without autoEdit, a read-only field). Keys the
// link's keyPressed receivers accept never reach the steps.
//
// Bound to a field that is not an integer, it shows nothing and stays read-only.
class TOvcETField : public FieldLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY(TOvcETField)

public:
    explicit TOvcETField(QWidget *parent = nullptr);
    TOvcETField(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent = nullptr);

    calc::ETimeFormat eTimeFormat() const { return m_form; }
    void setETimeFormat(calc::ETimeFormat form);
    // The minutes-to-tenths table of the tenths form: DecimalB until the window hands over the
    // options' scheme (ProgramFormats::roundingScheme).
    calc::RoundingScheme roundingScheme() const { return m_scheme; }
    void setRoundingScheme(calc::RoundingScheme scheme) { m_scheme = scheme; }

    // Kept the right way round whatever order they are given in.
    calc::DurationLimits limits() const { return m_limits; }
    void setLimits(calc::DurationLimits limits);
    int lowerLimit() const { return m_limits.lower; }
    int upperLimit() const { return m_limits.upper; }

    bool wrap() const { return m_wrap; }
    void setWrap(bool on) { m_wrap = on; }

    // Minutes per step in the current form.
    int spinStep() const { return calc::durationSpinStep(m_form); }

    // One step from the value shown (what the user typed, if anything); returns whether the
    // field was written.
    bool step(calc::SpinDirection direction);

protected:
    void showField(const dbmanage::Field *field) override;
    void setEditorReadOnly(bool readOnly) override;
    void commitPending() override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool spin(int steps);  // one write for any number of steps
    bool boundToMinutes() const;
    int storedMinutes() const;
    int shownMinutes() const;

    calc::ETimeFormat m_form = calc::DefaultTimeFormat;
    calc::RoundingScheme m_scheme = calc::RoundingScheme::DecimalB;
    calc::DurationLimits m_limits;
    bool m_wrap = false;
    int m_wheelAngle = 0;  // eighths of a degree not yet stepped, for fine-grained wheels
};

}  // namespace twq::core::dataui
