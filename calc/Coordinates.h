#pragma once

#include <QString>

namespace twq::calc {

// Airports keep their position as degrees, minutes and seconds with a hemisphere letter, and
// as signed decimal degrees kept in step with them: latitude north positive, longitude
// **west positive, east negative**.

// |degrees| + (|minutes| + |seconds| / 60) / 60, negative for "S". The signs of the numbers
// are ignored: the letter alone gives the hemisphere. The letter is read trimmed and in
// either case; any letter but "S" counts as north.
double decimalLatitude(double degrees, double minutes, double seconds, const QString &northSouth);
// The same, negative for "E"; any letter but "E" counts as west.
double decimalLongitude(double degrees, double minutes, double seconds, const QString &eastWest);

// Finite, latitude within ±90 and longitude within ±180.
bool isValidCoordinate(double latitude, double longitude);

// Decimal degrees or hours split into whole units, minutes and seconds rounded to the
// nearest; the size is split and the sign reported apart, and a rounded 60 seconds carries
// into the minutes (and 60 minutes into the units), so 6.99999 is 7 00 00, not 6 59 60.
struct WholeUnits
{
    bool negative = false;
    long long whole = 0;
    int minutes = 0;
    int seconds = 0;

    friend bool operator==(const WholeUnits &, const WholeUnits &) = default;
};

// Non-finite values and values beyond ±1e15 give all zeros.
WholeUnits toWholeUnits(double value);

}  // namespace twq::calc
