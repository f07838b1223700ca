/*
 * Computes the great-circle distance between two decimal-degree points by the spherical law of
 * cosines, after checking both with isValidCoordinate, and scales the arc to the chosen unit; also
 * maps the option letter to a unit and a unit to its short text.
 */
#include "calc/GreatCircle.h"

#include "calc/Coordinates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace twq::calc {

DistanceUnit distanceUnitFromLetter(const QString &letter, DistanceUnit current)
{
    // Only a single letter matches; "nm" or "North" keep the current unit.
    const QString l = letter.trimmed().toUpper();
    if (l == QLatin1String("N"))
        return DistanceUnit::NauticalMiles;
    if (l == QLatin1String("S"))
        return DistanceUnit::StatuteMiles;
    if (l == QLatin1String("K"))
        return DistanceUnit::Kilometres;
    return current;
}

QString distanceUnitText(DistanceUnit unit)
{
    switch (unit) {
    case DistanceUnit::NauticalMiles: return QStringLiteral("nm");
    case DistanceUnit::StatuteMiles: return QStringLiteral("sm");
    case DistanceUnit::Kilometres: return QStringLiteral("km");
    }
    return {};
}

std::optional<double> greatCircleDistance(DistanceUnit unit, double latitude1, double longitude1, double latitude2,
                                          double longitude2)
{
    if (!isValidCoordinate(latitude1, longitude1) || !isValidCoordinate(latitude2, longitude2))
        return std::nullopt;
    constexpr double ToRadians = std::numbers::pi / 180.0;
    const double phi1 = latitude1 * ToRadians;
    const double phi2 = latitude2 * ToRadians;
    const double dLambda = (longitude2 - longitude1) * ToRadians;

    // Rounding can push the cosine of a zero angle just past 1, where the square root below
    // would be NaN: two identical points must give 0.
    const double x
        = std::clamp(std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(dLambda), -1.0, 1.0);
    // atan2 of the sine and cosine gives the same angle as acos(x) would here.
    double d = std::atan2(std::sqrt(1.0 - x * x), x);  // in [0, π]
    if (d > std::numbers::pi)
        d -= std::numbers::pi;

    // The arc in radians becomes degrees, then a fixed length per degree: an arc of 1 degree is 60
    // nm.
    const double degrees = d * 57.29577951308232;
    switch (unit) {
    case DistanceUnit::NauticalMiles: return degrees * 60.0;
    case DistanceUnit::StatuteMiles: return degrees * 69.1;
    case DistanceUnit::Kilometres: return degrees * 111.2;
    }
    // Reached only for a value outside the three enumerators.
    return std::nullopt;
}

}  // namespace twq::calc
