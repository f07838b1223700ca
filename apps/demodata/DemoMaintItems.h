#pragma once

#include <QDate>

namespace twq::core {
class TdmOps;
}

namespace twq::apps::demodata {

// Gives every aircraft of the module's aircraft list the maintenance items a small charter fleet
// keeps: inspections by hours and by calendar, an ELT battery, oil changes, overhauls, an
// airworthiness directive. Their last-done values are chosen from `today` and each aircraft's
// present times so that some items are overdue, some come due soon and the rest are in order.
// Throws DataFolderError when a record is refused.
void writeDemoMaintItems(core::TdmOps &dm, const QDate &today);

}  // namespace twq::apps::demodata
