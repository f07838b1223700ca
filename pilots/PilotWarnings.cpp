/*
 * Turns a pilot's dates and remaining day-off hours into due levels. A valid date is graded by its
 * expiry colours, or left Normal when judging is off. A missing medical date is always Due, while
 * a missing check date stays Normal. The day-off level becomes Due only when
 * DutyRules::dayOffWarning says so.
 */
#include "pilots/PilotWarnings.h"

#include "pilots/DueDates.h"
#include "pilots/DutyRules.h"

namespace twq::pilots {

PilotWarnings pilotWarnings(const PilotWarningFacts &facts, QDate today, const core::options::ProgramOptions &options,
                            JudgeDueDates judge)
{
    const auto due = [&](const QDate &d) {
        if (judge == JudgeDueDates::No || !d.isValid())
            return calc::DueLevel::Normal;
        return calc::dueLevelOf(dueDateColours(d, today, options));
    };
    PilotWarnings w;
    w.medicalAtp = facts.medicalAtp.isValid() ? due(facts.medicalAtp) : calc::DueLevel::Due;
    w.medicalCommercial = facts.medicalCommercial.isValid() ? due(facts.medicalCommercial) : calc::DueLevel::Due;
    w.check293 = due(facts.check293);
    w.checkOther = due(facts.checkOther);
    if (DutyRules::dayOffWarning(facts.dayOffHoursRemaining, options))
        w.dayOff = calc::DueLevel::Due;
    return w;
}

}  // namespace twq::pilots
