/*
 * Holds the validation handler shared by time-zone fields. It refuses any non-null value the zone
 * calculator rejects, throwing an InvalidValue engine error whose message states the allowed
 * range.
 */
#include "core/datamodule/FieldRules.h"

#include "calc/Zones.h"
#include "dbmanage/engine/EngineError.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core {

void refuseInvalidZone(dbmanage::Field &, QVariant &value)
{
    if (!value.isNull() && !calc::isValidZone(int(value.toLongLong())))
        throw dbmanage::EngineError(
            dbmanage::ErrorCode::InvalidValue,
            u"The time zone must be a whole number of hours from -%1 to %1."_s.arg(calc::MaxZoneHours));
}

}  // namespace twq::core
