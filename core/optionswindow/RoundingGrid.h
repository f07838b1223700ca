#pragma once

#include "calc/ElapsedTime.h"

#include <QList>
#include <QString>

namespace twq::core::optionswindow {

// One line of the minutes-to-tenths table the options window shows: the minutes past the hour
// ("0:04 - 0:09") and the tenths they are logged as ("0.1").
struct RoundingGridRow
{
    QString minutes;
    QString tenths;
    friend bool operator==(const RoundingGridRow &, const RoundingGridRow &) = default;
};

inline constexpr int RoundingGridRowCount = 11;

// The eleven rows of a scheme, from the thresholds the calculations use: row i (0 to 9) runs
// from the previous threshold (0 for the first) to this threshold less one and reads i tenths;
// the last row runs from the last threshold to 60 and reads 1.0.
QList<RoundingGridRow> roundingGridRows(calc::RoundingScheme scheme);

}  // namespace twq::core::optionswindow
