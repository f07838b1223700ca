#pragma once

#include <QString>

#include <optional>

namespace twq::calc {

// Distance units, numbered as the records have always coded them.
enum class DistanceUnit { NauticalMiles = 0, StatuteMiles = 1, Kilometres = 2 };

// The unit in force before the options are read.
inline constexpr DistanceUnit InitialDistanceUnit = DistanceUnit::NauticalMiles;

// The unit the option "DistUnits" names: "N", "S" or "K" (trimmed, either case); any other
// text keeps `current`.
DistanceUnit distanceUnitFromLetter(const QString &letter, DistanceUnit current);
// "nm", "sm" or "km".
QString distanceUnitText(DistanceUnit unit);

// Great-circle distance on a sphere where one degree of arc is 60 nm, 69.1 sm or 111.2 km,
// not rounded. Nothing for an invalid coordinate (see isValidCoordinate).
std::optional<double> greatCircleDistance(DistanceUnit unit, double latitude1, double longitude1, double latitude2,
                                          double longitude2);

}  // namespace twq::calc
