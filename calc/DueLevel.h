#pragma once

#include "calc/CalendarPeriods.h"

namespace twq::calc {

// How near a limit or a due point a figure stands, as the rules judge it: Warning is near it,
// Due has reached it (or, for maintenance, come within its look-ahead). Windows show a level
// through core::dataui::dueLevelColours and judge nothing themselves.
enum class DueLevel { Normal, Warning, Due };

// The level behind an expiry's colours (red: Due, yellow: Warning).
inline DueLevel dueLevelOf(const ColourRoles &roles)
{
    switch (roles.background) {
    case ColourRole::Red: return DueLevel::Due;
    case ColourRole::Yellow: return DueLevel::Warning;
    default: return DueLevel::Normal;
    }
}

// The more urgent of two levels.
inline DueLevel worse(DueLevel a, DueLevel b)
{
    return int(a) >= int(b) ? a : b;
}

}  // namespace twq::calc
