#pragma once

#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Table.h"

namespace twq::core {

// The module's table behind a component name, for rule objects that cannot work without it:
// a missing one is a programming fault and throws (the component's name in the message).
inline dbmanage::Table &requireTable(TdmOps &dm, const QString &component)
{
    dbmanage::Table *t = dm.table(component);
    if (!t)
        throwNotAComponent(component);
    return *t;
}

}  // namespace twq::core
