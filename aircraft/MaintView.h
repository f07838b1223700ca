#pragma once

namespace twq::aircraft {

// The list views of the filtered maintenance lists (items, parts, squawks, DMIs, carry-overs,
// work cards); the number is what the workstation settings keep. "No action" lists what needs
// none any more (resolved, closed, signed off).
enum TMaintView { mvAll = 0, mvNoAction = 1, mvActionPending = 2, mvActionScheduled = 3 };

// A stored number that is not a view reads as the whole list.
inline TMaintView maintViewFromInt(int value)
{
    return (value >= mvAll && value <= mvActionScheduled) ? TMaintView(value) : mvAll;
}

}  // namespace twq::aircraft
