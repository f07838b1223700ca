/*
 * Formats the compiled-in version; minor and patch print side by side with no dot, so 5, 0, 1
 * gives 5.01R.
 */
#include "base/version/Version.h"

namespace twq {

QString versionText()
{
    return QString::asprintf("%d.%d%dR", TWQ_VERSION_MAJOR, TWQ_VERSION_MINOR, TWQ_VERSION_PATCH);
}

QString versionLine(const QString &title)
{
    return title + QLatin1Char(' ') + versionText();
}

}  // namespace twq
