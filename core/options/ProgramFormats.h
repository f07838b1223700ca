#pragma once

#include <QString>

namespace twq::core::options {

// The date and time formats of the whole program, as the options record sets them. Records
// windows show date fields in the short date format, time fields in the long time format and
// date-time fields in both, separated by a blank. Process-wide like the engine's own date
// format, which is set alongside.
namespace ProgramFormats {

// As the options store them ("mm/dd/yyyy", "hh:mm").
QString shortDateFormat();
QString longTimeFormat();
// The same in Qt's notation ("MM/dd/yyyy", "hh:mm"), for QDate::toString and friends.
QString qtShortDateFormat();
QString qtLongTimeFormat();
QString qtDateTimeFormat();

// Sets both, cut to the lengths the options record allows (15 and 5 characters).
void setFormats(const QString &dateFormat, const QString &timeFormat);

// The engine's notation of an options date format: the first "yyyy" becomes "ccyy".
QString engineDateFormat(const QString &dateFormat);
// Qt's notation of an options date or time format.
QString qtDateFormatOf(const QString &dateFormat);
QString qtTimeFormatOf(const QString &timeFormat);

} // namespace ProgramFormats

} // namespace twq::core::options
