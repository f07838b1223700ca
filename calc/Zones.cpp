#include "calc/Zones.h"

#include <QDateTime>

#include <stdexcept>
#include <string>

namespace twq::calc {

bool isValidZone(int zone)
{
    return zone >= -MaxZoneHours && zone <= MaxZoneHours;
}

Moment shiftByZone(int zone, Moment x)
{
    if (!isValidZone(zone)) {
        throw std::invalid_argument("time zone " + std::to_string(zone) + " is outside -" + std::to_string(MaxZoneHours)
                                    + " to " + std::to_string(MaxZoneHours) + " hours");
    }
    if (x.isEmpty())
        return x;
    return x.addSecs(qint64(zone) * 3600);
}

Moment localToZulu(int zone, Moment local)
{
    return shiftByZone(zone, local);
}

Moment zuluToLocal(int zone, Moment zulu)
{
    // Validate before negating, so the message names the record's own zone.
    if (!isValidZone(zone))
        return shiftByZone(zone, zulu);
    return shiftByZone(-zone, zulu);
}

Moment gmtNow()
{
    // One reading of the clock: date and time taken apart could straddle midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Moment::fromDateTime(now.date(), now.time());
}

QDate gmtDate()
{
    return QDateTime::currentDateTimeUtc().date();
}

QTime gmtTime()
{
    return QDateTime::currentDateTimeUtc().time();
}

}  // namespace twq::calc
