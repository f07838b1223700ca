#pragma once

#include "calc/Moment.h"

#include <QDate>
#include <QTime>

namespace twq::calc {

// A zone number is the whole hours to add to a local clock time to obtain GMT: 0 for GMT,
// 5 for a place five hours behind it, negative east of Greenwich. There are no daylight rules:
// daylight time is a zone number of its own.

// Largest zone size accepted; a zone of a day or more is a typing error, not a place.
inline constexpr int MaxZoneHours = 23;

bool isValidZone(int zone);

// x shifted by `zone` hours.
// Throws std::invalid_argument when |zone| > MaxZoneHours (the record's zone is wrong, and a
// silently shifted time would be stored as the legal record). The empty value stays empty.
Moment shiftByZone(int zone, Moment x);
// Local clock time on a record's zone to GMT, and back.
Moment localToZulu(int zone, Moment local);
Moment zuluToLocal(int zone, Moment zulu);

// The current moment from the system's universal-time clock, to the millisecond.
Moment gmtNow();
// Its date and its time of day.
QDate gmtDate();
QTime gmtTime();

}  // namespace twq::calc
