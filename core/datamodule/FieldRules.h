#pragma once

#include "dbmanage/engine/Field.h"

#include <QVariant>

namespace twq::core {

// Validate handler of every time-zone field (the options' home zones, a leg's or logbook
// entry's zone): a zone of a day or more is a typing error that the zulu conversion cannot
// take, so it is refused as it is written (EngineError InvalidValue). Empty passes.
void refuseInvalidZone(dbmanage::Field &field, QVariant &value);

}  // namespace twq::core
