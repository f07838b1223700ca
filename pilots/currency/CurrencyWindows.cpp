/*
 * Works out, for one basis day and the program options, the windows a pilot's currency is counted
 * in: take-off/landing, instrument, alternate, the nine block-hour windows with their limits, and
 * the 24-hour window. Each window either ends by the basis day's last second or is closed. The
 * remaining functions count within such windows: a leg's minutes inside one, the previous day's
 * commercial block, whole rest days between duty shifts, when the 24-hour block limit eases and
 * lifts, and the text of a limit figure. Log rows are taken newest first.
 */
#include "pilots/currency/CurrencyWindows.h"

#include "calc/CalendarPeriods.h"
#include "core/options/ProgramOptions.h"

#include <QLocale>
#include <QTime>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace twq::pilots::currency {

using calc::Moment;

namespace {

constexpr qint64 MinutesPerDay = 1440;

// A closed window starts and ends at basisEnd and is marked switched off, so it covers nothing.
Window closedWindow(Moment basisEnd)
{
    return {basisEnd, basisEnd, true};
}

Window windowFrom(QDate start, Moment basisEnd)
{
    // An invalid start, as backwardStart gives for a count below 1, closes the window.
    if (!start.isValid())
        return closedWindow(basisEnd);
    return {Moment::fromDate(start), basisEnd, false};
}

// A block window, switched off by a limit of 0 or less.
Window limitedWindow(double limit, Moment start, Moment end, Moment basisEnd)
{
    // The end is clipped to the basis day, so with basis 12 January the year window ends at 12
    // January 23:59:59, not 31 December.
    if (limit <= 0 || start.isEmpty() || end.isEmpty())
        return closedWindow(basisEnd);
    return {start, std::min(end, basisEnd), false};
}

}  // namespace

QString blockWindowName(BlockWindow w)
{
    // Indexed by the BlockWindow value, so this order must match the limits, starts and ends
    // arrays in computeWindows.
    static const char *const names[BlockWindowCount]
        = {"B7D", "B30D", "B90D", "B365D", "BM", "BYR", "BCQ", "BLQ", "B2Q"};
    return QString::fromLatin1(names[int(w)]);
}

Moment CurrencyWindows::earliestStart() const
{
    // Closed block windows are skipped so they cannot pull the start earlier.
    Moment earliest = instrument.isEmpty() ? basisEnd : instrument.start;
    for (const Window &w : block) {
        if (!w.isEmpty())
            earliest = std::min(earliest, w.start);
    }
    return earliest;
}

QDate backwardStart(const QString &unit, int count, QDate basis)
{
    if (count < 1 || !basis.isValid())
        return {};
    // Days count back one fewer than the general rule (which steps back count + 1 days), so
    // that 90 days back from the basis is the basis − 90 days.
    if (unit.trimmed().compare(calc::UnitDays, Qt::CaseInsensitive) == 0)
        return basis.addDays(-qint64(count));
    return calc::addPeriod(unit, count, calc::PeriodDirection::Backward, 1, basis);
}

CurrencyWindows computeWindows(QDate basis, const core::options::ProgramOptions &o)
{
    CurrencyWindows w;
    w.basis = basis;
    w.basisStart = Moment::fromDate(basis);
    w.basisEnd = Moment::fromDateTime(basis, QTime(23, 59, 59));
    const Moment end = w.basisEnd;

    w.takeOffLanding = windowFrom(backwardStart(o.tlDM, o.tlCnt, basis), end);
    // Starts on the first of the month six months back: basis 12 January 2025 gives 1 July 2024.
    w.instrument = windowFrom(QDate(basis.year(), basis.month(), 1).addMonths(-6), end);
    w.altBlock = windowFrom(backwardStart(o.altMinBlockDM, o.altMinBlockCnt, basis), end);
    w.altTakeOffLanding = windowFrom(backwardStart(o.altTlDM, o.altTlCnt, basis), end);

    // "n consecutive days" include the basis day: 7 days to 12 January start on 6 January.
    const auto days = [&](int n) { return Moment::fromDate(basis.addDays(-(n - 1))); };
    const calc::DateRange month = calc::monthRange(basis);
    const calc::DateRange year = calc::yearRange(basis);
    const calc::DateRange quarter = calc::quarterRange(basis);
    const calc::DateRange previous = calc::quarterRange(basis, calc::QuarterChoice::PreviousQuarter);

    // The previous quarter has no limit of its own and is always counted.
    const double limits[BlockWindowCount]
        = {o.max7D, o.max30D, o.max90D, o.max365D, o.maxM, o.maxYR, o.maxCQ, 0, o.max2Q};
    const Moment starts[BlockWindowCount] = {days(7),    days(30),      days(90),       days(365),     month.first,
                                             year.first, quarter.first, previous.first, previous.first};
    const Moment ends[BlockWindowCount] = {end, end, end, end, month.last, year.last, quarter.last, previous.last, end};
    // A limit of 0 or less closes its window, except BLQ, which is passed 1 to stay open while
    // w.limit keeps its raw 0.
    for (int i = 0; i < BlockWindowCount; ++i) {
        w.limit[i] = limits[i];
        const bool alwaysOn = BlockWindow(i) == BlockWindow::BLQ;
        w.block[i] = limitedWindow(alwaysOn ? 1 : limits[i], starts[i], ends[i], end);
    }
    // The whole calendar day before the basis: basis 12 January gives 11 January 00:00 to 12
    // January 00:00.
    w.hours24 = {w.basisStart.addDays(-1), w.basisStart, false};
    return w;
}

int overlapMinutes(Moment out, Moment in, Moment start, Moment end)
{
    // Clips the leg to the window. A leg out 22:00 and in 02:00, against a window ending at
    // midnight, gives 120 minutes.
    if (in <= start || out >= end)
        return 0;
    return calc::minutesBetween(std::min(in, end), std::max(out, start));
}

bool isCommercialTime(const QString &typeOfTime)
{
    const QString t = typeOfTime.trimmed().toUpper();
    // Trimmed and case-blind; any other type, blank included, counts as commercial.
    return t != u"NCT"_s && t != u"91N"_s;
}

int block24hMinutes(const std::vector<LogRow> &newestFirst, QDate basis)
{
    const Moment start = Moment::fromDate(basis.addDays(-1));
    const Moment end = Moment::fromDate(basis);
    const Moment stop = Moment::fromDate(basis.addDays(-2));
    int minutes = 0;
    // Relies on newest-first order. The loop stops at the first row out at or before two days
    // before the basis, and non-commercial legs add nothing.
    for (const LogRow &r : newestFirst) {
        if (r.out <= stop)
            break;
        if (r.commercial)
            minutes += overlapMinutes(r.out, r.in, start, end);
    }
    return minutes;
}

int restPeriods(const std::vector<ShiftRow> &shifts, Moment from, Moment periodEnd, calc::RoundingScheme scheme)
{
    int count = 0;
    Moment cursor = from;
    for (const ShiftRow &s : shifts) {
        if (s.offDuty < cursor || s.onDuty >= periodEnd)
            continue;
        // A gap before a shift is rounded by the scheme, and each full 24 hours counts once, so 50
        // hours gives 2. A shift overlapping the cursor only moves the cursor to its off-duty
        // time.
        if (s.onDuty >= cursor) {
            const double hours = calc::decimalHoursOfMinutes(calc::minutesBetween(s.onDuty, cursor), scheme);
            count += int(hours / 24);
            cursor = std::min(s.offDuty, periodEnd);
        } else {
            cursor = s.offDuty;
        }
    }
    if (cursor < periodEnd)
        count += int(calc::minutesBetween(periodEnd, cursor) / MinutesPerDay);
    return count;
}

BlockLimitTimes blockLimitTimes(const std::vector<LogRow> &newestFirst, int limitMinutes, Moment basisEnd)
{
    BlockLimitTimes t{basisEnd.addDays(-1), basisEnd.addDays(-1)};
    if (newestFirst.empty())
        return t;
    const Moment last = newestFirst.front().in;
    const Moment windowStart = last.addDays(-1);
    int sum = 0;
    std::optional<Moment> earliestOut;
    for (const LogRow &r : newestFirst) {
        // Stops once the limit is reached or a leg ends before the 24 hours that close at the
        // newest leg's in time.
        if (sum >= limitMinutes)
            break;
        if (!r.commercial)
            continue;
        if (r.in < windowStart)
            break;
        sum += overlapMinutes(r.out, r.in, windowStart, last);
        earliestOut = r.out;
    }
    const Moment earliest = earliestOut ? std::max(*earliestOut, windowStart) : windowStart;
    t.limitedAfter = earliest.addDays(1);
    // Limit 600, one leg 08:00–12:00: 240 minutes, so limitedAfter is 08:00 next day minus 360
    // minutes, 02:00. unrestrictedAfter adds 840 minutes, giving 16:00.
    if (sum < limitMinutes)
        t.limitedAfter = t.limitedAfter.addSecs(-qint64(limitMinutes - sum) * 60);
    t.unrestrictedAfter = t.limitedAfter.addSecs((MinutesPerDay - limitMinutes) * 60);
    return t;
}

QString formatLimitReason(const LimitFigure &f)
{
    const QLocale c = QLocale::c();
    const QString figure = c.toString(f.figure, 'f', 1);
    if (f.limit <= 0 || f.window.switchedOff)
        return u"%1 %2 h, no limit"_s.arg(f.name, figure);
    // Times of day are shown only for windows that are not whole days, such as the 24-hour window.
    // The C locale keeps the decimal point a dot.
    const bool withTimes = f.window.start.timeOfDay() != QTime(0, 0) || f.window.end.timeOfDay() != QTime(23, 59, 59);
    const QString form = withTimes ? u"dd MMM hh:mm"_s : u"dd MMM"_s;
    return u"%1 %2 of %3 h, %4\u2013%5"_s.arg(f.name, figure, c.toString(f.limit, 'f', 1),
                                              c.toString(f.window.start.toDateTime(), form),
                                              c.toString(f.window.end.toDateTime(), form));
}

}  // namespace twq::pilots::currency
