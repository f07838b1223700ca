#pragma once

#include "calc/ElapsedTime.h"
#include "dbmanage/engine/Dataset.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

namespace twq::core::fieldtypes {

// Makes an INTEGER or SHORTINT field a duration kept in whole minutes. While attached, the
// field reads and takes:
// - text: the duration in this object's form, 0 (and null) as empty; assigned text is read by
//   the duration parser, so text it cannot read stores 0;
// - floating point (asFloat / setAsFloat): decimal hours, read rounded to tenths by the scheme
//   of this object with the sign kept; assigned hours are stored as the nearest whole minute.
// A value the field cannot hold (a SHORTINT beyond its range, hours that are not a number)
// throws EngineError(ErrorCode::InvalidValue) and changes nothing.
//
// The data module keeps one of these beside each table for each duration field. The hooks
// belong to this object: they are set in the constructor, replacing any there, and removed in
// the destructor; a field whose dataset is gone first is left alone.
class TETField
{
    Q_DISABLE_COPY_MOVE(TETField)

public:
    // Throws EngineError(ErrorCode::InvalidOperation) for a null field or one that is not
    // INTEGER or SHORTINT (an AUTOINC counts records, not minutes).
    explicit TETField(dbmanage::Field *field, calc::ETimeFormat form = calc::DefaultTimeFormat);
    ~TETField();

    dbmanage::Field *field() const;

    // The dataset does not signal a change of form: bound controls need a refresh after it.
    calc::ETimeFormat eTimeFormat() const { return m_form; }
    void setETimeFormat(calc::ETimeFormat form) { m_form = form; }
    // The minutes-to-tenths table of the text in tenths and of the hours read: DecimalB until
    // the owner hands over the options' scheme (ProgramFormats::roundingScheme).
    calc::RoundingScheme roundingScheme() const { return m_scheme; }
    void setRoundingScheme(calc::RoundingScheme scheme) { m_scheme = scheme; }

    // The edit mask of the form ("#:##", "#.#"), padded to the display width. Text always goes
    // through the formatter: the mask is not a number format for the minutes.
    int displayWidth() const { return m_displayWidth; }
    void setDisplayWidth(int width) { m_displayWidth = width; }
    QString displayFormat() const;

    // Characters an edit of the field lets through.
    static bool acceptsCharacter(QChar c);

    // The stored minutes, null as 0.
    int minutes() const;

private:
    dbmanage::Field *m_field;
    QPointer<dbmanage::Dataset> m_dataset;  // owns m_field
    calc::ETimeFormat m_form;
    calc::RoundingScheme m_scheme = calc::RoundingScheme::DecimalB;
    int m_displayWidth = 0;
};

}  // namespace twq::core::fieldtypes
