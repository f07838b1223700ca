/*
 * Converts degrees, minutes and seconds with a hemisphere letter to signed decimal degrees, checks
 * coordinate ranges, and splits decimal values back into whole units, minutes and seconds,
 * handling size and sign apart.
 */
#include "calc/Coordinates.h"

#include <cmath>

namespace twq::calc {

namespace {

double unsignedDegrees(double degrees, double minutes, double seconds)
{
    // Absolute values leave the letter as the only sign: 10, -30, 36 gives 10.51.
    return std::fabs(degrees) + (std::fabs(minutes) + std::fabs(seconds) / 60.0) / 60.0;
}

bool isLetter(const QString &text, char letter)
{
    // The whole text must match, so "s " is south but "South" is not.
    return text.trimmed().compare(QString(QLatin1Char(letter)), Qt::CaseInsensitive) == 0;
}

}  // namespace

double decimalLatitude(double degrees, double minutes, double seconds, const QString &northSouth)
{
    const double value = unsignedDegrees(degrees, minutes, seconds);
    return isLetter(northSouth, 'S') ? -value : value;
}

double decimalLongitude(double degrees, double minutes, double seconds, const QString &eastWest)
{
    const double value = unsignedDegrees(degrees, minutes, seconds);
    return isLetter(eastWest, 'E') ? -value : value;
}

bool isValidCoordinate(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0
           && std::fabs(longitude) <= 180.0;
}

WholeUnits toWholeUnits(double value)
{
    WholeUnits result;
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return result;
    const double size = std::fabs(value);
    const double whole = std::trunc(size);
    const double minutes = std::trunc((size - whole) * 60.0);
    // Halves round up: 6.99999 gives 59 minutes and 60 seconds here, which the carries below make
    // 7 00 00.
    const double seconds = std::trunc(((size - whole) * 60.0 - minutes) * 60.0 + 0.5);
    result.whole = static_cast<long long>(whole);
    result.minutes = int(minutes);
    result.seconds = int(seconds);
    if (result.seconds >= 60) {
        result.seconds -= 60;
        ++result.minutes;
    }
    if (result.minutes >= 60) {
        result.minutes -= 60;
        ++result.whole;
    }
    // Only a nonzero result is negative, so -0.00001 gives no minus zero.
    result.negative = value < 0 && (result.whole != 0 || result.minutes != 0 || result.seconds != 0);
    return result;
}

}  // namespace twq::calc
