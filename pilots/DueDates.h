#pragma once

#include "calc/CalendarPeriods.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace twq::core::options {
struct ProgramOptions;
}

namespace twq::pilots {

// The due dates of a pilot's medical, ratings and check rides, and the colours the windows give
// them. Pure functions of their arguments: the record rules (PilotRules) write their results
// into the fields, the windows call the colour functions when they paint.

// A pilot's medical expiry for each privilege; an empty date where the medical does not grant it.
struct MedicalDueDates
{
    QDate airlineTransport;  // Med_Due_A
    QDate commercial;        // Med_Due_C
    QDate privatePilot;      // Med_Due_P

    friend bool operator==(const MedicalDueDates &, const MedicalDueDates &) = default;
};

// Whole years from `birthDate` to `today`; 0 without a birth date.
int ageInYears(QDate birthDate, QDate today);

// The medical class as stored ("1", "2", "3"); anything else, blank included, is class 0.
int medicalClass(const QString &medClass);

// Expiry of a medical examined on `medDate`, by the options' validity table for the pilot's age
// today (under 40, 40 or older). No birth date (age 0) counts as no class: no dates at all.
MedicalDueDates medicalDueDates(const core::options::ProgramOptions &options, const QString &medClass, QDate birthDate,
                                QDate medDate, QDate today);

// One of the four checks of a rating: its base month (empty when not set) and last check.
struct RatingCheck
{
    std::optional<int> baseMonth;
    QDate checkDate;
};

// Due dates of the four checks of a rating (B, A1, A23, A48, in that order) and the earliest
// of those set (Check_Due).
struct RatingDueDates
{
    std::array<QDate, 4> due;
    QDate checkDue;
};

// Every check of a rating falls due `validMonths` months after it was done, aligned to its base
// month for 6 and 12 months.
RatingDueDates ratingDueDates(int validMonths, const std::array<RatingCheck, 4> &checks);

// Due date of a check ride; an empty unit counts as months, "D" counts days (the day done
// counts: 90 days from 1 January is 31 March).
QDate checkRideDue(std::optional<int> baseMonth, QDate checkDate, const QString &unit, int count);

// Colours of a due date: normal, yellow once past it, red with white text from the end of the
// options' grace period on.
calc::ColourRoles dueDateColours(QDate due, QDate today, const core::options::ProgramOptions &options);

// Colours of a limit (for example the 24-hour block time): red with white text once the value
// reaches a set limit.
calc::ColourRoles limitColours(std::optional<double> limit, double current);

}  // namespace twq::pilots
