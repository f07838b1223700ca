/*
 * Builds the list of pilots offered as crew for an aircraft from the PilotStatus rows, and
 * provides small lookups for a pilot's type-rating due dates, ID and name. CrewCandidatesFor
 * selects rows either by type or by category and class, then fills one CrewCandidate per row. For
 * each pilot it works out the recent block time remaining and the pilot warnings, and gathers
 * limit reasons when a currency object is given. CrewCandidate::level and reason then read only
 * these stored fields for display. crewListRating labels the list with the same choice of type
 * versus class.
 */
#include "flights/CrewCandidates.h"

#include "core/options/ProgramOptions.h"
#include "dbmanage/engine/Rows.h"
#include "flights/FlightLogs.h"
#include "pilots/currency/TdmCurrency.h"

using namespace Qt::StringLiterals;

namespace twq::flights {

// Exhausted maps to Due, Warning to Warning, and Normal or any other value to Normal.
calc::DueLevel dueLevelOf(RecentBlock::Level level)
{
    switch (level) {
    case RecentBlock::Exhausted: return calc::DueLevel::Due;
    case RecentBlock::Warning: return calc::DueLevel::Warning;
    case RecentBlock::Normal: break;
    }
    return calc::DueLevel::Normal;
}

// Medical, check and day-off figures return the levels already worked out in warnings. The day and
// night currency flags map true to Normal and false to Due. The name cell shares the recent block
// level.
calc::DueLevel CrewCandidate::level(Figure figure) const
{
    const auto current = [](bool yes) { return yes ? calc::DueLevel::Normal : calc::DueLevel::Due; };
    switch (figure) {
    case Figure::MedicalAtp: return warnings.medicalAtp;
    case Figure::MedicalCommercial: return warnings.medicalCommercial;
    case Figure::Check293: return warnings.check293;
    case Figure::CheckOther: return warnings.checkOther;
    case Figure::DayCurrent: return current(dayCurrent);
    case Figure::NightCurrent: return current(nightCurrent);
    case Figure::DayOffHours: return warnings.dayOff;
    case Figure::Name:
    case Figure::RecentBlock: return dueLevelOf(recent.level());
    }
    // Reached only for a value outside the enumerators.
    return calc::DueLevel::Normal;
}

// A tip is given only for the name and recent-block figures, and only when the recent level is not
// Normal; otherwise the result is empty. For example, remaining 2.34 and warnBelow 5 give "2.3 h
// block time remaining (period), warning below 5.0 h".
QString CrewCandidate::reason(Figure figure) const
{
    if ((figure != Figure::Name && figure != Figure::RecentBlock) || recent.level() == RecentBlock::Normal)
        return {};
    QString tip = u"%1 h block time remaining (%2), warning below %3 h"_s.arg(
        QString::number(recent.remaining, 'f', 1), recent.period, QString::number(recent.warnBelow, 'f', 1));
    // Limit reasons are appended on their own lines beneath the block line.
    if (!limitReasons.isEmpty())
        tip += u"\n"_s + limitReasons;
    return tip;
}

// The type rating is named only when the aircraft requires a rating and the rated-only choice is
// set. For example, category C and class K otherwise give "Rating= C-K".
QString crewListRating(const LaunchAircraft &aircraft, RatedOnly ratedOnly)
{
    const bool byType = aircraft.ratingRequired && ratedOnly == RatedOnly::Yes;
    return u"Rating= "_s + (byType ? aircraft.type : aircraft.category + u"-"_s + aircraft.acftClass);
}

QList<CrewCandidate> CrewCandidatesFor(const dbmanage::Connection &connection, const LaunchAircraft &aircraft,
                                       RatedOnly ratedOnly, const core::options::ProgramOptions &o,
                                       const pilots::currency::TdmCurrency *currency)
{
    // This is the same condition as crewListRating, so the list label and the query agree.
    const bool byType = aircraft.ratingRequired && ratedOnly == RatedOnly::Yes;
    const QString columns = u"SELECT Pilot_No, Last_Name, First_Name, Med_Due_A, Med_Due_C, Check_Due, ChkDue, "
                            u"Category, Class, Type, DayCurrent, NightCurrent, Apch, Hold, B24H, B7D, BM, BCQ, B2Q, "
                            u"BYR, NextDayOff, DayOff_HrsRem, B30D, B90D, B365D FROM PilotStatus "_s;
    // In class mode, only class rows whose Type is '(all)' match. Both queries sort by last name.
    dbmanage::Rows rows
        = byType ? dbmanage::Rows(connection, columns + u"WHERE Type=? ORDER BY Last_Name"_s, {aircraft.type})
                 : dbmanage::Rows(connection,
                                  columns
                                      + u"WHERE Category=? AND Class=? AND Type='(all)' "
                                        u"ORDER BY Last_Name"_s,
                                  {aircraft.category, aircraft.acftClass});
    // Column indexes are looked up once, before the row loop.
    const auto no = rows.column(u"Pilot_No"_s), last = rows.column(u"Last_Name"_s),
               first = rows.column(u"First_Name"_s), medA = rows.column(u"Med_Due_A"_s),
               medC = rows.column(u"Med_Due_C"_s), check293 = rows.column(u"Check_Due"_s),
               checkOther = rows.column(u"ChkDue"_s), category = rows.column(u"Category"_s),
               clazz = rows.column(u"Class"_s), type = rows.column(u"Type"_s), day = rows.column(u"DayCurrent"_s),
               night = rows.column(u"NightCurrent"_s), apch = rows.column(u"Apch"_s), hold = rows.column(u"Hold"_s),
               b24h = rows.column(u"B24H"_s), b7d = rows.column(u"B7D"_s), bm = rows.column(u"BM"_s),
               bcq = rows.column(u"BCQ"_s), b2q = rows.column(u"B2Q"_s), byr = rows.column(u"BYR"_s),
               b30d = rows.column(u"B30D"_s), b90d = rows.column(u"B90D"_s), b365d = rows.column(u"B365D"_s),
               nextDayOff = rows.column(u"NextDayOff"_s), hoursLeft = rows.column(u"DayOff_HrsRem"_s);
    // Without a currency object, today stays a null date and due dates are not judged.
    const QDate today = currency ? currency->Today() : QDate();
    const pilots::JudgeDueDates judge = currency ? pilots::JudgeDueDates::Yes : pilots::JudgeDueDates::No;
    QList<CrewCandidate> list;
    while (rows.next()) {
        CrewCandidate p;
        p.pilotNo = rows.text(no);
        p.name = FlightLogRules::LastFI(rows.text(last), rows.text(first));
        p.medA = rows.date(medA);
        p.medC = rows.date(medC);
        p.check293 = rows.date(check293);
        p.checkOther = rows.date(checkOther);
        p.category = rows.text(category);
        p.acftClass = rows.text(clazz);
        p.type = rows.text(type);
        p.dayCurrent = rows.flag(day);
        p.nightCurrent = rows.flag(night);
        p.apch = int(rows.integer(apch));
        p.hold = int(rows.integer(hold));
        p.b24h = rows.number(b24h);
        // The brace order B7D, BM, BCQ, B2Q, BYR, B30D, B90D, B365D decides which member each
        // total fills.
        p.used = {rows.number(b7d), rows.number(bm),   rows.number(bcq),  rows.number(b2q),
                  rows.number(byr), rows.number(b30d), rows.number(b90d), rows.number(b365d)};
        p.recent = RecentBlockRemaining(p.used, o);
        p.nextDayOff = rows.moment(nextDayOff);
        // A null hours value leaves dayOffHoursRemaining at its default.
        if (!rows.isNull(hoursLeft))
            p.dayOffHoursRemaining = rows.integer(hoursLeft);
        p.warnings = pilots::pilotWarnings({p.medA, p.medC, p.check293, p.checkOther, p.dayOffHoursRemaining}, today, o,
                                           judge);
        if (currency) {
            QStringList reasons;
            // Only the limit figures whose level against o.blockPct is not Normal become reasons.
            // Without a currency object, limitReasons stays empty.
            for (const pilots::currency::LimitFigure &f : currency->LimitFigures(p.pilotNo))
                if (BlockTotalLevel(f.figure, f.limit, o.blockPct) != RecentBlock::Normal)
                    reasons << pilots::currency::formatLimitReason(f);
            p.limitReasons = reasons.join(u'\n');
        }
        list << p;
    }
    return list;
}

// Returns nullopt when the pilot has no row for that type. The array order is B, A1, A23, A48.
std::optional<std::array<QDate, 4>> TypeRatingDueDates(const dbmanage::Connection &connection, const QString &pilotNo,
                                                       const QString &type)
{
    // The checks are kept on the type rating row for the aircraft's type; class rows have none.
    dbmanage::Rows rows(connection,
                        u"SELECT Due_Date_B, Due_Date_A1, Due_Date_A23, Due_Date_A48 FROM PilotStatus "
                        u"WHERE Pilot_No=? AND Type=? LIMIT 1"_s,
                        {pilotNo, type});
    if (!rows.next())
        return std::nullopt;
    return std::array<QDate, 4>{rows.date(u"Due_Date_B"_s), rows.date(u"Due_Date_A1"_s), rows.date(u"Due_Date_A23"_s),
                                rows.date(u"Due_Date_A48"_s)};
}

// The stored Pilot_ID is returned with surrounding blanks trimmed.
QString PilotIdOf(const dbmanage::Connection &connection, const QString &pilotNo)
{
    return dbmanage::scalar(connection, u"SELECT Pilot_ID FROM Pilots WHERE Pilot_No=?"_s, {pilotNo})
        .toString()
        .trimmed();
}

QString PilotNameOf(const dbmanage::Connection &connection, const QString &pilotNo)
{
    dbmanage::Rows rows(connection, u"SELECT Last_Name, First_Name FROM Pilots WHERE Pilot_No=?"_s, {pilotNo});
    // When no pilot row exists, the pilot number itself stands in as the name.
    return rows.next() ? FlightLogRules::LastFI(rows.text(u"Last_Name"_s), rows.text(u"First_Name"_s)) : pilotNo;
}

}  // namespace twq::flights
