#pragma once

#include "calc/DueLevel.h"

#include <QDate>

#include <optional>

namespace twq::core::options {
struct ProgramOptions;
}

namespace twq::pilots {

// What a pilot's warnings are judged from.
struct PilotWarningFacts
{
    QDate medicalAtp, medicalCommercial;  // Med_Due_A, Med_Due_C
    QDate check293, checkOther;           // the 293 check ride and the other checks due
    std::optional<qint64> dayOffHoursRemaining;
};

// A pilot's warnings, each as a due level: the lists of pilots (the launch wizard's crew page,
// the pilot window) show them and judge nothing themselves.
struct PilotWarnings
{
    calc::DueLevel medicalAtp = calc::DueLevel::Normal;
    calc::DueLevel medicalCommercial = calc::DueLevel::Normal;
    calc::DueLevel check293 = calc::DueLevel::Normal;
    calc::DueLevel checkOther = calc::DueLevel::Normal;
    calc::DueLevel dayOff = calc::DueLevel::Normal;
};

// Whether due dates are judged against today (by the expiry colours with their grace period) or
// left alone (no currency status to judge them with). A missing medical date is due either way.
enum class JudgeDueDates { Yes, No };

// The warnings as of `today`; the day-off warning is DutyRules::dayOffWarning's.
PilotWarnings pilotWarnings(const PilotWarningFacts &facts, QDate today, const core::options::ProgramOptions &options,
                            JudgeDueDates judge = JudgeDueDates::Yes);

}  // namespace twq::pilots
