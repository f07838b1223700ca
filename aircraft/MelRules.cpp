/*
 * Carries out the deferral rules of the minimum equipment list. Pure functions turn a category
 * into an interval preset, turn an interval into a due date or due hours, and turn stored
 * deadlines into an overdue verdict and cell colours. ApplyMelCategory and CalcMelDeadline work on
 * the current record of a squawk dataset and do their writing inside a batch operation scope.
 * installMelRules hooks both to field changes, and a category change ends in the deadline
 * calculation too.
 */
#include "aircraft/MelRules.h"

#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::aircraft {

MelPreset melCategoryPreset(const QString &category)
{
    // Trimmed and upper-cased, so " b " gets the same preset as "B".
    const QString c = category.trimmed().toUpper();
    if (c.isEmpty() || c == u"-"_s)
        return {true, std::nullopt, QChar()};
    if (c == u"B"_s)
        return {false, 3, MelDays};
    if (c == u"C"_s)
        return {false, 10, MelDays};
    if (c == u"D"_s)
        return {false, 120, MelDays};
    // Any other category, "A" and "O" among them, gives the default preset: nothing is cleared and
    // no interval is set, so interval and unit stay as the user left them.
    return {};
}

MelDeadline melDeadline(QDate noted, std::optional<double> hoursNoted, std::optional<int> interval, QChar unit)
{
    MelDeadline d;
    if (!interval)
        return d;
    // The unit is compared case-insensitively. An empty QChar or any other letter, "F" included,
    // falls to the default case and leaves both deadlines empty.
    switch (unit.toUpper().unicode()) {
    case MelDays.unicode():
        if (noted.isValid())
            d.dueDate = noted.addDays(*interval);
        break;
    // Example: noted at 1234.5 hours with interval 10 gives round(12445.0) / 10 = 1244.5. Without
    // noted hours, dueHours stays empty.
    case MelHours.unicode():
        // Tenths, as the hours are kept: no binary remainder in the stored figure.
        if (hoursNoted)
            d.dueHours = std::round((*hoursNoted + *interval) * 10.0) / 10.0;
        break;
    default: break;
    }
    return d;
}

QString deferralStatus(bool corrected, bool hasWorkCard)
{
    if (corrected)
        return u"Resolved"_s;
    return hasWorkCard ? u"Scheduled"_s : u"Pending"_s;
}

bool melOverdue(const SquawkDeadline &squawk, QDate today, std::optional<double> airframeHours)
{
    // A corrected squawk is answered before any deadline is looked at.
    if (squawk.corrected)
        return false;
    if (squawk.dueDate.isValid() && today.isValid() && today >= squawk.dueDate)
        return true;
    // Tenths again, so 1244.5 reached by a sum of tenths counts.
    if (squawk.dueHours && airframeHours
        && std::llround(*airframeHours * 10.0) >= std::llround(*squawk.dueHours * 10.0))
        return true;
    // Flight days count only under unit "F" with a stored count. Zero or a negative count is
    // overdue; a missing count is not.
    return squawk.unit.toUpper() == MelFlightDays && squawk.flightDaysLeft && *squawk.flightDaysLeft <= 0;
}

bool dueDateOverdue(bool closed, QDate dueDate, QDate today)
{
    return !closed && dueDate.isValid() && today.isValid() && today >= dueDate;
}

std::optional<calc::ColourRoles> statusColours(bool corrected)
{
    if (corrected)
        return std::nullopt;
    return calc::ColourRoles{calc::ColourRole::Red, calc::ColourRole::White};
}

std::optional<calc::ColourRoles> deadlineColours(bool overdue)
{
    if (!overdue)
        return std::nullopt;
    return calc::ColourRoles{calc::ColourRole::Red, calc::ColourRole::White};
}

// --- field rules --------------------------------------------------------------------------------

namespace {

std::optional<double> optionalNumber(const dbmanage::Field &f)
{
    return f.isNull() ? std::nullopt : std::optional<double>(f.asFloat());
}

}  // namespace

void ApplyMelCategory(core::TdmOps &dm, dbmanage::Dataset &squawk)
{
    // Returning here in a batch also stops the rule from re-entering through the field changes it
    // makes itself.
    if (dm.runningAs(core::Intent::Batch))
        return;
    const MelPreset preset = melCategoryPreset(squawk[field::MEL_Category].asString());
    {
        // While this scope holds, the MEL_Interval and MEL_DH handlers that installMelRules hooks
        // to CalcMelDeadline return at once. Without it, they would run on a half-set preset.
        const core::OperationScope batch(dm, core::Intent::Batch);
        if (preset.clearInterval) {
            squawk[field::MEL_Interval].clear();
        } else if (preset.interval) {
            squawk[field::MEL_Interval].setValue(*preset.interval);
            squawk[field::MEL_DH].setValue(QString(preset.unit));
        }
    }
    // Also when the interval was empty already: a category of "-" leaves no deadline behind.
    CalcMelDeadline(dm, squawk);
}

void CalcMelDeadline(core::TdmOps &dm, dbmanage::Dataset &squawk)
{
    if (dm.runningAs(core::Intent::Batch))
        return;
    const core::OperationScope batch(dm, core::Intent::Batch);
    const dbmanage::Field &interval = squawk[field::MEL_Interval];
    const dbmanage::Field &noted = squawk[field::Date_Noted];
    const QString unit = squawk[field::MEL_DH].asString().trimmed();
    // Null fields become an invalid date or empty optionals. Only the first letter of the trimmed
    // unit counts.
    const MelDeadline d
        = melDeadline(noted.isNull() ? QDate() : noted.asDate(), optionalNumber(squawk[field::Hours_Noted]),
                      interval.isNull() ? std::nullopt : std::optional<int>(int(interval.asInteger())),
                      unit.isEmpty() ? QChar() : unit.at(0));
    // An invalid date or empty hours is written as a null value, so a stale deadline from an
    // earlier interval is cleared.
    squawk[field::MEL_Due_Date].setValue(d.dueDate.isValid() ? QVariant(d.dueDate) : QVariant());
    squawk[field::MEL_Due_Hrs].setValue(d.dueHours ? QVariant(*d.dueHours) : QVariant());
    // The flight-days count is cleared on every recalculation and is not refilled here.
    squawk[field::MEL_FDays_Rem].clear();
}

void installMelRules(core::TdmOps &dm, dbmanage::Table &squawks, dbmanage::Subscriptions &handlers)
{
    // The subscriptions are collected in handlers. The lambdas keep dm by reference, so dm must
    // outlive them.
    handlers << squawks[field::MEL_Category].onChange.add(
        [&dm](dbmanage::Field &f) { ApplyMelCategory(dm, *f.dataset()); });
    // Any of the four inputs of the deadline changing recalculates it.
    for (const QString &name : {u"Date_Noted"_s, u"Hours_Noted"_s, u"MEL_Interval"_s, u"MEL_DH"_s})
        handlers << squawks[name].onChange.add([&dm](dbmanage::Field &f) { CalcMelDeadline(dm, *f.dataset()); });
}

}  // namespace twq::aircraft
