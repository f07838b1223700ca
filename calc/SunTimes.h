#pragma once

#include "calc/Moment.h"

#include <optional>

namespace twq::calc {

// Sunrise and sunset for one date and place, by the almanac approximation the records have
// always used (good to a minute or two away from the poles), and the "day" window built on
// them. Everything is in GMT; longitude is west positive.

enum class SunEvent { Rising, Setting };

// Seconds past GMT midnight of the event on that GMT date, already carrying the half-minute
// the published tables add before cutting to the minute (an event at 06:30:00 gives 06:30:30).
// On a day the sun does not cross the horizon (polar day or night) the event is taken as
// 0 hours, so both events come back as 00:00:30.
// Nothing for a null date or an invalid coordinate (see isValidCoordinate).
std::optional<int> sunEventSecondsOfDay(double latitude, double longitude, QDate date, SunEvent event);

// Whether the sun rises and sets on a date at a place, stays above the horizon all day (polar
// day) or never rises (polar night), by the same computation as the events. Nothing for a null
// date or an invalid coordinate.
enum class SunDay { RisesAndSets, AlwaysUp, NeverRises };
std::optional<SunDay> sunDayKind(double latitude, double longitude, QDate date);

// The same half-minute shift and split, from event hours in [0, 24): seconds past midnight.
int sunEventSecondsFromHours(double hours);

// Right ascension (radians) of the sun at true longitude L (radians, [0, 2π)), in L's own
// quadrant. One step of the event computation, exposed for its own check: it stays finite and
// continuous at the quadrant boundaries, where tan L alone is infinite or ambiguous.
double sunRightAscension(double trueLongitude);

// One hour before sunrise to one hour after sunset. Both bounds are GMT moments; the early
// bound falls on the day before when the widening crosses midnight, the late bound on a later
// day when the setting (or the widening after it) falls past GMT midnight, as it does far west
// of Greenwich.
struct SunWindow
{
    Moment earlyBound;
    Moment lateBound;
};

// For the GMT date of `moment`. Nothing for an empty moment or an invalid coordinate.
std::optional<SunWindow> sunWindow(double latitude, double longitude, Moment moment);

}  // namespace twq::calc
