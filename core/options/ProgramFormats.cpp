#include "core/options/ProgramFormats.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::options::ProgramFormats {

namespace {
QString g_shortDate = u"mm/dd/yyyy"_s;
QString g_longTime = u"hh:mm"_s;
} // namespace

QString shortDateFormat()
{
    return g_shortDate;
}

QString longTimeFormat()
{
    return g_longTime;
}

QString qtShortDateFormat()
{
    return qtDateFormatOf(g_shortDate);
}

QString qtLongTimeFormat()
{
    return qtTimeFormatOf(g_longTime);
}

QString qtDateTimeFormat()
{
    return qtShortDateFormat() + u' ' + qtLongTimeFormat();
}

void setFormats(const QString &dateFormat, const QString &timeFormat)
{
    g_shortDate = dateFormat.left(15);
    g_longTime = timeFormat.left(5);
}

QString engineDateFormat(const QString &dateFormat)
{
    QString result = dateFormat;
    const qsizetype at = result.indexOf(u"yyyy"_s, 0, Qt::CaseInsensitive);
    if (at >= 0)
        result.replace(at, 4, u"ccyy"_s);
    return result;
}

QString qtDateFormatOf(const QString &dateFormat)
{
    // In a date format "m" can only be the month, which Qt writes in capitals; days and years
    // read alike in both notations once lower case.
    QString q = dateFormat.toLower();
    q.replace(u'm', u'M');
    return q;
}

QString qtTimeFormatOf(const QString &timeFormat)
{
    // The stored notation writes minutes "mm" or "nn" and the half-day marker "ampm"/"am/pm".
    QString q = timeFormat.toLower();
    q.replace(u"am/pm"_s, u"AP"_s);
    q.replace(u"ampm"_s, u"AP"_s);
    q.replace(u"nn"_s, u"mm"_s);
    return q;
}

} // namespace twq::core::options::ProgramFormats
