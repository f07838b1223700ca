/*
 * Holds the arithmetic behind the leg and logbook time rules, with no tables involved. It dates
 * each event of a leg so the events run forward across midnight, grades a zulu moment as day or
 * night against a sun window and picks which GMT date's window holds it, picks the overnight rate
 * from an airport's seasons, and takes meter differences. The kinds of flying come from one static
 * list built on first use, which both TypeOfTimeCodes and TypeOfTimeName read.
 */
#include "flights/LegTimesCalc.h"

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace twq::flights {

using calc::Moment;

namespace {

// Adds the time of day to the start of the day, so 23:40 becomes 23:40 on the departure date.
Moment at(const Moment &day, QTime time)
{
    return day.addMSecs(time.msecsSinceStartOfDay());
}

// The first whole-day step of `m` that is not earlier than `notBefore`.
Moment notEarlierThan(Moment m, Moment notBefore)
{
    // Moves forward one whole day at a time and leaves equal moments where they are. For example,
    // out at 23:30 and off at 00:15 on the same date puts off one day later.
    while (m < notBefore)
        m = m.addDays(1);
    return m;
}

}  // namespace

LegEventDates AdjustedLegDates(const LegClock &clock)
{
    const QDate d = clock.depDate;
    // Every event starts on the departure date, so without a valid date or out time all six keep
    // depDate.
    LegEventDates dates{d, d, d, d, d, d};
    if (!d.isValid() || !clock.out.isValid())
        return dates;

    const Moment day = Moment::fromDate(d);
    const Moment out = at(day, clock.out);
    // last holds the latest event dated so far, so each event is measured against the one before
    // it. An empty off lets on be measured against out.
    Moment last = out;

    // Crews come on duty before the out time: a later clock time is the evening before.
    if (clock.onDuty.isValid()) {
        Moment onDuty = at(day, clock.onDuty);
        // For example, on duty at 22:00 with out at 06:00: 22:00 of the departure day lies after
        // out, so on duty moves back to the evening before.
        if (onDuty > out)
            onDuty = onDuty.addDays(-1);
        dates.onDuty = onDuty.date();
    }
    if (clock.off.isValid()) {
        const Moment off = notEarlierThan(at(day, clock.off), out);
        last = off;
        dates.off = off.date();
    }
    if (clock.on.isValid()) {
        const Moment on = notEarlierThan(at(day, clock.on), last);
        last = on;
        dates.on = on.date();
    }
    if (clock.in.isValid()) {
        const Moment in = notEarlierThan(at(day, clock.in), last);
        last = in;
        dates.in = in.date();
    }
    // Off-duty is measured against the last filled event and is not itself carried into last.
    if (clock.offDuty.isValid())
        dates.offDuty = notEarlierThan(at(day, clock.offDuty), last).date();
    return dates;
}

SunClass ClassifyAgainstWindow(Moment moment, Moment earlyBound, Moment lateBound)
{
    if (moment.isEmpty() || earlyBound.isEmpty() || lateBound.isEmpty())
        return SunClass::Undetermined;
    if (earlyBound > moment || lateBound < moment)
        return SunClass::Night;
    return SunClass::Day;
}

std::optional<calc::SunWindow> DaylightWindowFor(double latitude, double longitude, Moment moment)
{
    if (moment.isEmpty())
        return std::nullopt;
    const auto kind = calc::sunDayKind(latitude, longitude, moment.date());
    if (!kind)
        return std::nullopt;
    // The sun routine dates the events of a polar day or night at 00:00:30, which would make a
    // window of two hours around GMT midnight: the midnight sun would be night, polar night
    // day near midnight.
    const Moment day = moment.startOfDay();
    if (*kind == calc::SunDay::AlwaysUp)
        return calc::SunWindow{day, day.addDays(1)};
    if (*kind == calc::SunDay::NeverRises)
        return calc::SunWindow{day.addDays(1), day};  // empty: no moment lies within

    const auto own = calc::sunWindow(latitude, longitude, moment);
    // A moment inside its own date's window is day, and a missing window is passed back unchanged.
    if (!own || ClassifyAgainstWindow(moment, own->earlyBound, own->lateBound) == SunClass::Day)
        return own;
    // Tries the date before first, then the date after. A local-afternoon moment far west of
    // Greenwich, whose GMT date has already rolled over, lies in the window of the date before.
    for (const int days : {-1, 1}) {
        const Moment other = moment.addDays(days);
        // Neighbouring polar days and nights are skipped, so their 00:00:30 event times never
        // become the stored window.
        if (calc::sunDayKind(latitude, longitude, other.date()) != calc::SunDay::RisesAndSets)
            continue;
        const auto window = calc::sunWindow(latitude, longitude, other);
        if (window && ClassifyAgainstWindow(moment, window->earlyBound, window->lateBound) == SunClass::Day)
            return window;
    }
    // No window holds the moment, so it is night and its own date's window is stored.
    return own;
}

bool InSeason(int startMonth, int endMonth, int month)
{
    if (startMonth == 0 || endMonth == 0)
        return false;
    if (startMonth == endMonth)
        return month == startMonth;
    if (startMonth < endMonth)
        return month >= startMonth && month <= endMonth;
    // A season that runs over the new year: start 11 and end 2 take months 11, 12, 1 and 2.
    return month >= startMonth || month <= endMonth;
}

double OvernightRate(const AirportSeasons &airport, QDate depDate, double standardRate, double highRate)
{
    if (airport.international)
        return highRate;
    // An invalid departure date gives month 0, which matches no season, so a non-international
    // airport gets the standard rate.
    const int month = depDate.isValid() ? depDate.month() : 0;
    if (month != 0
        && (InSeason(airport.hc1Start, airport.hc1End, month) || InSeason(airport.hc2Start, airport.hc2End, month)))
        return highRate;
    return standardRate;
}

std::optional<double> MeterDifference(std::optional<double> out, std::optional<double> in)
{
    if (!out || !in)
        return std::nullopt;
    const double difference = *in - *out;
    // The negated comparison also rejects a NaN difference, as well as zero and a meter that ran
    // backwards.
    if (!(difference > 0))
        return std::nullopt;
    return difference;
}

namespace {

const std::array<std::pair<QString, QString>, 6> &kinds()
{
    static const std::array<std::pair<QString, QString>, 6> list{{
        {u"121"_s, u"Part-121"_s},
        {u"135"_s, u"Part-135"_s},
        {u"91C"_s, u"Part-91 Comm."_s},
        {u"91N"_s, u"Part-91 Private"_s},
        {u"OCT"_s, u"Other Commercial"_s},
        {u"NCT"_s, u"Other Private"_s},
    }};
    return list;
}

}  // namespace

const QStringList &TypeOfTimeCodes()
{
    static const QStringList codes = [] {
        QStringList c;
        for (const auto &kind : kinds())
            c << kind.first;
        return c;
    }();
    return codes;
}

QString TypeOfTimeName(const QString &code)
{
    // Codes are compared trimmed, so padded stored values still find their name.
    const QString trimmed = code.trimmed();
    for (const auto &kind : kinds())
        if (kind.first == trimmed)
            return kind.second;
    return u"?"_s;
}

QString DefaultTypeOfTime()
{
    return u"135"_s;
}

bool IsCommercialFlightTime(const QString &code)
{
    const QString trimmed = code.trimmed();
    // Empty or unknown codes count as commercial, because only the two private codes are excluded.
    return trimmed != u"NCT"_s && trimmed != u"91N"_s;
}

}  // namespace twq::flights
