#pragma once

#include "core/datamodule/TdmOps.h"

#include <QList>
#include <QString>

namespace twq::core {

// One row of the time-zone reference table (TimeZone.ADT).
struct TimeZoneRow
{
    QString shortName;   // zone id; the daylight row adds " Daylight"
    QString longName;    // the system's display name of the zone
    int adjustment = 0;  // minutes to add to local time to obtain GMT

    friend bool operator==(const TimeZoneRow &, const TimeZoneRow &) = default;
};

// The rows the system's zone database gives, in the order it lists the zones: one standard row
// per zone and a " Daylight" row after it when the zone keeps daylight time in referenceYear.
// Offsets are taken in the middle of January and of July of that year, so the result does not
// depend on today's date; the smaller offset is standard time, the larger one daylight time.
QList<TimeZoneRow> SystemTimeZoneRows(int referenceYear);

// Empties tblTimeZone and refills it with SystemTimeZoneRows in one transaction on adcOps.
// The table is opened exclusively for the duration; when another connection has it open, `ui`
// beeps and shows "Time zone table is in use. Try again later!" and nothing changes. Any other
// failure rolls the whole refresh back and shows the engine's message through ui.error.
// referenceYear 0 means the current GMT year of the data module's clock. The table is closed
// afterwards (and opened again, shared, when it was open before). True when refreshed.
bool RefreshTimeZoneTable(TdmOps &dm, const DataModuleUi &ui, int referenceYear = 0);

}  // namespace twq::core
