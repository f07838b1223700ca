#include "core/options/ProgramFormats.h"

#include <QDate>
#include <QTime>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::options {

void ProgramFormats::setFormats(const QString &dateFormat, const QString &timeFormat)
{
    m_shortDate = dateFormat.left(15);
    m_longTime = timeFormat.left(5);
}

QString ProgramFormats::engineDateFormat(const QString &dateFormat)
{
    QString result = dateFormat;
    const qsizetype at = result.indexOf(u"yyyy"_s, 0, Qt::CaseInsensitive);
    if (at >= 0)
        result.replace(at, 4, u"ccyy"_s);
    return result;
}

QString ProgramFormats::qtDateFormatOf(const QString &dateFormat)
{
    // In a date format "m" can only be the month, which Qt writes in capitals; days and years
    // read alike in both notations once lower case.
    QString q = dateFormat.toLower();
    q.replace(u'm', u'M');
    return q;
}

QString ProgramFormats::qtTimeFormatOf(const QString &timeFormat)
{
    // The stored notation writes minutes "mm" or "nn" and the half-day marker "ampm"/"am/pm".
    QString q = timeFormat.toLower();
    q.replace(u"am/pm"_s, u"AP"_s);
    q.replace(u"ampm"_s, u"AP"_s);
    q.replace(u"nn"_s, u"mm"_s);
    return q;
}

namespace {

// Only the letters of the format and separators between them: anything else would be written
// into every date as it is, and a quote would start literal text.
bool onlyFormatCharacters(const QString &format, const QString &letters)
{
    for (const QChar c : format) {
        if (c.isLetter() ? !letters.contains(c.toLower()) : (c.isDigit() || c == u'\'' || c.isSpace()))
            return false;
    }
    return true;
}

}  // namespace

bool ProgramFormats::isValidDateFormat(const QString &dateFormat)
{
    const QString f = dateFormat.trimmed().toLower();
    if (f.isEmpty() || f.size() > 15 || !onlyFormatCharacters(f, u"dmy"_s))
        return false;
    if (!f.contains(u'd') || !f.contains(u'm') || !f.contains(u'y'))
        return false;
    // Written and read back: a day past the 12th tells day from month, a year past 2000 tells
    // the century.
    const QString qt = qtDateFormatOf(f);
    const QDate probe(2031, 12, 28);
    return QDate::fromString(probe.toString(qt), qt) == probe;
}

bool ProgramFormats::isValidTimeFormat(const QString &timeFormat)
{
    const QString f = timeFormat.trimmed().toLower();
    if (f.isEmpty() || f.size() > 5 || !onlyFormatCharacters(f, u"hmns"_s))
        return false;
    if (!f.contains(u'h') || !(f.contains(u'm') || f.contains(u'n')))
        return false;
    const QString qt = qtTimeFormatOf(f);
    const QTime probe(13, 47);
    return QTime::fromString(probe.toString(qt), qt) == probe;
}

}  // namespace twq::core::options
