/*
 * Computes a pilot's medical, rating-check and check-ride due dates, and the colours they are
 * shown in, from plain arguments with no stored state. Age on `today` chooses the validity table's
 * age group, and together with the medical class it sets the months added to the exam date for
 * each privilege. Each rating check gets a base-month due date, and the earliest valid one becomes
 * the rating's Check_Due. The colour functions hand on to calc, with the grace period read from
 * the options.
 */
#include "pilots/DueDates.h"

#include "core/options/ProgramOptions.h"

namespace twq::pilots {

using core::options::MedicalAgeGroup;
using core::options::MedicalPrivilege;

int ageInYears(QDate birthDate, QDate today)
{
    // A birth date later than today, or either date missing, gives 0.
    if (birthDate.isNull() || today.isNull() || birthDate > today)
        return 0;
    return calc::dateDifference(birthDate, today).years;
}

int medicalClass(const QString &medClass)
{
    bool ok = false;
    const int c = medClass.trimmed().toInt(&ok);
    // Surrounding blanks are ignored, so " 2 " is class 2. Numbers outside 0..3, such as "4" or
    // "-1", and non-numbers all fall back to 0.
    return ok && c >= 0 && c <= 3 ? c : 0;
}

MedicalDueDates medicalDueDates(const core::options::ProgramOptions &options, const QString &medClass, QDate birthDate,
                                QDate medDate, QDate today)
{
    const int age = ageInYears(birthDate, today);
    // Any age of 0 forces class 0. That covers a missing birth date and also a birth date less
    // than a year before today.
    const int cls = age == 0 ? 0 : medicalClass(medClass);
    // Exactly 40 already counts as FortyOrOlder.
    const MedicalAgeGroup group = age >= 40 ? MedicalAgeGroup::FortyOrOlder : MedicalAgeGroup::Under40;
    const auto due = [&](MedicalPrivilege p) {
        return calc::addPeriod(options.medDM, options.medicalMonths(p, cls, group), calc::PeriodDirection::Forward,
                               calc::EndOfMonth, medDate);
    };
    MedicalDueDates d;
    d.airlineTransport = due(MedicalPrivilege::AirlineTransport);
    d.commercial = due(MedicalPrivilege::Commercial);
    d.privatePilot = due(MedicalPrivilege::Private);
    return d;
}

RatingDueDates ratingDueDates(int validMonths, const std::array<RatingCheck, 4> &checks)
{
    RatingDueDates r;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        r.due[i]
            = calc::baseMonthDueDate(checks[i].baseMonth, checks[i].checkDate, QString(calc::UnitMonths), validMonths);
        // Invalid due dates are skipped. With dues of 31 May, none, 30 April and 31 July, checkDue
        // ends as 30 April.
        if (r.due[i].isValid() && (r.checkDue.isNull() || r.due[i] < r.checkDue))
            r.checkDue = r.due[i];
    }
    return r;
}

QDate checkRideDue(std::optional<int> baseMonth, QDate checkDate, const QString &unit, int count)
{
    const QString u = unit.trimmed().isEmpty() ? QString(calc::UnitMonths) : unit;
    return calc::baseMonthDueDate(baseMonth, checkDate, u, count);
}

calc::ColourRoles dueDateColours(QDate due, QDate today, const core::options::ProgramOptions &options)
{
    return calc::expiryColours(due, today, calc::GracePeriod{options.farGraceDM, options.farGraceCnt});
}

calc::ColourRoles limitColours(std::optional<double> limit, double current)
{
    return calc::limitColours(limit, current);
}

}  // namespace twq::pilots
