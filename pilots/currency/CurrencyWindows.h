#pragma once

#include "calc/ElapsedTime.h"
#include "calc/Moment.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace twq::core::options {
struct ProgramOptions;
}

namespace twq::pilots::currency {

// The periods the pilot status is counted over, and the walks over a pilot's newest logbook and
// duty rows. Pure functions: TdmCurrency feeds them rows and writes their results.
//
// Every moment here is local time of the basis zone Z (local = zulu − Z hours); TdmCurrency
// converts the stored zulu values before and the bounds back (zulu bound = local bound + Z)
// when it hands them to SQL.

// A period [start, end], both ends counted. A period switched off (its limit 0 or less) has
// start = end = the basis end and counts nothing.
struct Window
{
    calc::Moment start;
    calc::Moment end;
    bool switchedOff = false;

    bool isEmpty() const { return switchedOff || !(start < end); }
    bool contains(calc::Moment m) const { return !isEmpty() && start <= m && m <= end; }
};

// The limits of the block windows (hours); 0 or less switches a window off.
enum class BlockWindow { B7D, B30D, B90D, B365D, BM, BYR, BCQ, BLQ, B2Q };
inline constexpr int BlockWindowCount = 9;
// "B7D" … "B2Q", as the status fields are named.
QString blockWindowName(BlockWindow w);

struct CurrencyWindows
{
    QDate basis;
    calc::Moment basisStart;   // the basis day at 00:00
    calc::Moment basisEnd;     // the basis day at 23:59:59
    Window takeOffLanding;     // Day_TO … Nit_Ldg
    Window instrument;         // Apch, Hold
    Window altBlock;           // BlockTime_90D
    Window altTakeOffLanding;  // Nit_TO_6M, Nit_Ldg_6M
    Window block[BlockWindowCount];
    double limit[BlockWindowCount] = {};
    Window hours24;  // B24H: the 24 hours before the basis day

    const Window &of(BlockWindow w) const { return block[int(w)]; }
    // The earliest start of the block and instrument windows: how far back the 24-hour limit
    // looks for a last entry.
    calc::Moment earliestStart() const;
};

// The start of a backward period of `count` units ("D", "M", "Y") ending on the basis day:
// "D" n gives the basis − n days, "M" n the first day of the month n months before, "Y" n the
// same day n years before less one day. Empty for a count below 1 or an unknown unit.
QDate backwardStart(const QString &unit, int count, QDate basis);

// Every window of the status as of `basis` under these options.
CurrencyWindows computeWindows(QDate basis, const core::options::ProgramOptions &options);

// Whole minutes (cut) that [out, in] shares with [start, end]; 0 when they do not meet.
int overlapMinutes(calc::Moment out, calc::Moment in, calc::Moment start, calc::Moment end);

// A logbook row as the walks read it (local times; entries without both times are left out).
struct LogRow
{
    calc::Moment out;
    calc::Moment in;
    bool commercial = true;
};

// Whether a logbook entry's kind of time counts against the block limits: all but "NCT" and
// "91N".
bool isCommercialTime(const QString &typeOfTime);

// B24H in minutes: the commercial overlap with [basis − 1 day, basis] of the rows, walked newest
// first (`newestFirst` is in that order) until one leaves at or before the basis − 2 days.
int block24hMinutes(const std::vector<LogRow> &newestFirst, QDate basis);

// A duty shift (local times).
struct ShiftRow
{
    calc::Moment onDuty;
    calc::Moment offDuty;
};

// Rest periods of 24 whole hours from `from` to `periodEnd` around the shifts (in On_Duty
// order): each gap before a shift, in tenths-rounded hours divided by 24 and cut, and the time
// left after the last shift.
int restPeriods(const std::vector<ShiftRow> &shifts, calc::Moment from, calc::Moment periodEnd,
                calc::RoundingScheme scheme);

// The 24-hour block limit: from when the pilot may fly again at all, and from when without
// restriction. `newestFirst` holds the rows ending after the earliest start and leaving before
// the basis end, newest arrival first. `limitMinutes` is the pilot's Max24H in minutes.
struct BlockLimitTimes
{
    calc::Moment limitedAfter;
    calc::Moment unrestrictedAfter;
};
BlockLimitTimes blockLimitTimes(const std::vector<LogRow> &newestFirst, int limitMinutes, calc::Moment basisEnd);

// One limit of a pilot with what it was measured over, for the crew page's hint.
struct LimitFigure
{
    QString name;  // "B7D", "B24H" …
    double figure = 0;
    double limit = 0;  // 0 or less: no limit
    Window window;

    bool exceeded() const { return limit > 0 && figure >= limit; }
};

// "B7D 31.2 of 30.0 h, 06 Jan–12 Jan"; the 24-hour window shows its times; a switched-off
// window reads "no limit".
QString formatLimitReason(const LimitFigure &f);

}  // namespace twq::pilots::currency
