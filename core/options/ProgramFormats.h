#pragma once

#include "calc/ElapsedTime.h"

#include <QString>

namespace twq::core::options {

// The date and time formats and the rounding scheme of the program, as the options record sets
// them when it loads (the options record owns the one in use). Records windows show date fields
// in the short date format, time fields in the long time format and date-time fields in both,
// separated by a blank. Until the options load: "mm/dd/yyyy", "hh:mm" and DecimalB.
class ProgramFormats
{
public:
    // As the options store them ("mm/dd/yyyy", "hh:mm").
    QString shortDateFormat() const { return m_shortDate; }
    QString longTimeFormat() const { return m_longTime; }
    // The same in Qt's notation ("MM/dd/yyyy", "hh:mm"), for QDate::toString and friends.
    QString qtShortDateFormat() const { return qtDateFormatOf(m_shortDate); }
    QString qtLongTimeFormat() const { return qtTimeFormatOf(m_longTime); }
    QString qtDateTimeFormat() const { return qtShortDateFormat() + QLatin1Char(' ') + qtLongTimeFormat(); }

    // Sets both, cut to the lengths the options record allows (15 and 5 characters).
    void setFormats(const QString &dateFormat, const QString &timeFormat);

    // The minutes-to-tenths table of every duration shown or computed.
    calc::RoundingScheme roundingScheme() const { return m_scheme; }
    void setRoundingScheme(calc::RoundingScheme scheme) { m_scheme = scheme; }

    // The engine's notation of an options date format: the first "yyyy" becomes "ccyy".
    static QString engineDateFormat(const QString &dateFormat);
    // Qt's notation of an options date or time format.
    static QString qtDateFormatOf(const QString &dateFormat);
    static QString qtTimeFormatOf(const QString &timeFormat);

    // Whether an options format can be used: a date format holds a day, a month and a year
    // (and nothing that is not one of them or a separator) and reads back what it writes; a
    // time format holds hours and minutes likewise. Empty is not a format.
    static bool isValidDateFormat(const QString &dateFormat);
    static bool isValidTimeFormat(const QString &timeFormat);

private:
    QString m_shortDate = QStringLiteral("mm/dd/yyyy");
    QString m_longTime = QStringLiteral("hh:mm");
    calc::RoundingScheme m_scheme = calc::RoundingScheme::DecimalB;
};

}  // namespace twq::core::options
