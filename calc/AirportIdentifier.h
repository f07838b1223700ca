#pragma once

#include <QString>

#include <functional>

namespace twq::calc {

// Completion of a typed airport identifier against the airport table ("JFK" finds "KJFK").
// The table look-up is handed in, so the rule stays a pure function.

struct AirportIdCompletion
{
    bool found = false;
    // The identifier found, or the text as typed when nothing was found.
    QString identifier;
};

// Answers whether an identifier is in the airport table (exact match on the ID index).
using AirportIdExists = std::function<bool(const QString &identifier)>;

// The text is trimmed, upper-cased and its blanks become "_"; then the text itself and the
// text behind each of the prefixes K M A B C D E F G H L N O P R S T U V W Z, in that order,
// are looked up, and the first one present wins. Empty text, or no look-up, finds nothing.
AirportIdCompletion completeAirportIdentifier(const QString &typed, const AirportIdExists &exists);

}  // namespace twq::calc
