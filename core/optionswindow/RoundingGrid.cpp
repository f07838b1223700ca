/*
 * Turns a scheme's ten thresholds into the options window's minutes-to-tenths rows; each threshold
 * closes one row and opens the next.
 */
#include "core/optionswindow/RoundingGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::optionswindow {

namespace {

QString range(int from, int to)
{
    return u"0:%1 - 0:%2"_s.arg(from, 2, 10, QLatin1Char('0')).arg(to, 2, 10, QLatin1Char('0'));
}

}  // namespace

QList<RoundingGridRow> roundingGridRows(calc::RoundingScheme scheme)
{
    const std::array<int, 10> thresholds = calc::roundingThresholds(scheme);
    QList<RoundingGridRow> rows;
    rows.reserve(RoundingGridRowCount);
    int from = 0;
    for (int i = 0; i < 10; ++i) {
        const int threshold = thresholds[std::size_t(i)];
        // If the first threshold were 4, row 0 would read "0:00 - 0:03" as "0.0", and the next row
        // would start at 4.
        rows.append({range(from, threshold - 1), QString::number(i / 10.0, 'f', 1)});
        from = threshold;
    }
    // The closing row reaches 60 and is the only one that reads a whole hour.
    rows.append({range(from, 60), u"1.0"_s});
    return rows;
}

}  // namespace twq::core::optionswindow
