/*
 * Maps a yes-or-no text to true, false or nothing by comparing it against two fixed word lists.
 */
#include "base/text/BoolText.h"

namespace twq::text {

std::optional<bool> parseBoolText(const QString &text)
{
    // The text is trimmed and lowered once before any comparison, so " YES " matches "yes".
    const QString t = text.trimmed().toLower();
    for (const char *yes : {"1", "true", "yes", "on", "t", "y"})
        if (t == QLatin1String(yes))
            return true;
    for (const char *no : {"0", "false", "no", "off", "f", "n"})
        if (t == QLatin1String(no))
            return false;
    return std::nullopt;
}

}  // namespace twq::text
