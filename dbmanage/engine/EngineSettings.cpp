/*
 * Supplies the shared default settings and turns the engine's date notation into Qt's.
 */
#include "dbmanage/engine/EngineSettings.h"

namespace twq::dbmanage {

const EngineSettings &EngineSettings::defaults()
{
    static const EngineSettings settings;
    return settings;
}

void EngineSettings::setDateFormat(const QString &engineFormat)
{
    m_dateFormat = engineFormat;
    // Upper-casing first lets lower-case input match too; "MM/DD/CCYY" becomes "MM/dd/yyyy", and
    // YYYY is replaced before YY.
    QString q = engineFormat.toUpper();
    q.replace(QLatin1String("CCYY"), QLatin1String("yyyy"));
    q.replace(QLatin1String("YYYY"), QLatin1String("yyyy"));
    q.replace(QLatin1String("YY"), QLatin1String("yy"));
    q.replace(QLatin1String("DD"), QLatin1String("dd"));
    m_qtDateFormat = q;
}

void EngineSettings::setQtTimeFormat(const QString &format)
{
    if (!format.trimmed().isEmpty())
        m_qtTimeFormat = format;
}

}  // namespace twq::dbmanage
