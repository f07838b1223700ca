#pragma once

#include <QDate>

namespace twq::core {
class TdmOps;
}
namespace twq::pilots {
class DutyRules;
}

namespace twq::apps::demodata {

// The demo pilots' time sheets and schedules, written through the duty rules as a clerk types
// them: about two weeks of duty shifts each (some across midnight, a ground-school batch for
// everyone, the chief pilot clocked in now), two days off each (one pilot close to the end of
// the rest cycle, so the warning colours show), and duty schedules for this month and the next.
// Throws DataFolderError when a rule refuses a record.
void writeDemoDuty(core::TdmOps &dm, pilots::DutyRules &duty, QDate today);

}  // namespace twq::apps::demodata
