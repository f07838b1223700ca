#pragma once

#include <QDate>

namespace twq::core {
class TdmOps;
}

namespace twq::apps::demodata {

// The demo fleet's open and closed write-ups, dated from `today`: on the King Air N241TW a shop
// squawk put right last month, a category B deferral whose three days have run out (overdue), a
// category C one still inside its ten days with the DMI made from it, and a carry-over; on the
// Caravan N208TW a squawk deferred by airframe hours. Written through the module's own insert
// operation into its open tables; throws DataFolderError when an aircraft is missing.
void WriteDemoSquawks(core::TdmOps &dm, QDate today);

}  // namespace twq::apps::demodata
