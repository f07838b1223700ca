#include "calc/AirportIdentifier.h"

namespace twq::calc {

AirportIdCompletion completeAirportIdentifier(const QString &typed, const AirportIdExists &exists)
{
    QString text = typed.trimmed().toUpper();
    for (QChar &c : text) {
        if (c.isSpace())
            c = QLatin1Char('_');
    }
    if (text.isEmpty() || !exists)
        return {false, typed};
    if (exists(text))
        return {true, text};
    // ICAO region letters: K (contiguous US) and M (Central America, Caribbean) first, as
    // the likeliest for this operator, then the others in alphabetical order.
    static const char Prefixes[] = "KMABCDEFGHLNOPRSTUVWZ";
    for (const char *p = Prefixes; *p; ++p) {
        const QString candidate = QLatin1Char(*p) + text;
        if (exists(candidate))
            return {true, candidate};
    }
    return {false, typed};
}

}  // namespace twq::calc
