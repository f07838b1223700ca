#include "dbmanage/engine/EngineSettings.h"

namespace twq::db::EngineSettings {

namespace {
QString g_dateFormat = QStringLiteral("MM/DD/CCYY");
QString g_qtDateFormat = QStringLiteral("MM/dd/yyyy");
int g_freshnessMs = 50;
} // namespace

QString dateFormat()
{
    return g_dateFormat;
}

void setDateFormat(const QString &engineFormat)
{
    g_dateFormat = engineFormat;
    QString q = engineFormat.toUpper();
    q.replace(QLatin1String("CCYY"), QLatin1String("yyyy"));
    q.replace(QLatin1String("YYYY"), QLatin1String("yyyy"));
    q.replace(QLatin1String("YY"), QLatin1String("yy"));
    q.replace(QLatin1String("DD"), QLatin1String("dd"));
    g_qtDateFormat = q;
}

QString qtDateFormat()
{
    return g_qtDateFormat;
}

int freshnessIntervalMs()
{
    return g_freshnessMs;
}

void setFreshnessIntervalMs(int ms)
{
    g_freshnessMs = ms < 0 ? 0 : ms;
}

} // namespace twq::db::EngineSettings
