#include "calc/SunTimes.h"

#include "calc/Coordinates.h"

#include <cmath>
#include <numbers>

namespace twq::calc {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * std::numbers::pi;
constexpr double QuadrantNudge = 4.84814e-6;  // one arc second

double normalised(double x)
{
    double r = x - TwoPi * std::trunc(x / TwoPi);
    if (r < 0)
        r += TwoPi;
    return r;
}

// On an exact quadrant boundary tan(L) would be infinite (or the quadrant ambiguous): such an
// L is nudged by one arc second.
double offQuadrantBoundary(double l)
{
    const double quarters = 2.0 * l / Pi;
    return quarters - std::trunc(quarters) == 0.0 ? l + QuadrantNudge : l;
}

struct EventResult
{
    double hours = 0;  // GMT, [0, 24); 0 when the sun does not cross the horizon
    double cosH = 0;   // beyond ±1 when it does not: below -1 it stays up, above 1 down
};

EventResult sunEvent(double latitude, double longitude, QDate date, SunEvent event)
{
    const double phi = latitude * Pi / 180.0;
    const double lambda = longitude * Pi / 180.0;  // west positive
    const double zone = 0.0;                       // results in GMT
    const double z = zone * 15.0 * Pi / 180.0;

    const int n = date.dayOfYear();
    const double h0 = event == SunEvent::Rising ? Pi / 2.0 : 3.0 * Pi / 2.0;
    const double t = n + (h0 + lambda) / TwoPi;

    const double m = 0.017202 * t - 0.0574039;  // mean anomaly
    const double l = offQuadrantBoundary(
        normalised(m + 0.0334405 * std::sin(m) + 0.000349066 * std::sin(2.0 * m) + 4.93289));  // true longitude
    const double ra = sunRightAscension(l);

    const double delta = std::asin(0.39782 * std::sin(l));
    // -0.0145439 is cos(90°50'): refraction and the sun's half-diameter.
    const double cosH = (-0.0145439 - std::sin(delta) * std::sin(phi)) / (std::cos(delta) * std::cos(phi));
    if (!(std::fabs(cosH) <= 1.0))  // also catches NaN
        return {0.0, cosH};

    const double h = event == SunEvent::Rising ? TwoPi - std::acos(cosH) : std::acos(cosH);
    return {normalised(h + ra - t * TwoPi / 365.2425 - 1.73364 + lambda - z) * 24.0 / TwoPi, cosH};
}

}  // namespace

double sunRightAscension(double trueLongitude)
{
    const double l = offQuadrantBoundary(trueLongitude);
    double ra = std::atan(0.91746 * std::tan(l));
    if (l > Pi / 2.0 && l <= 3.0 * Pi / 2.0)
        ra += Pi;
    else if (l > 3.0 * Pi / 2.0)
        ra += TwoPi;
    return ra;
}

int sunEventSecondsFromHours(double hours)
{
    const double x = hours + 1.0 / 120.0;
    const double whole = std::trunc(x);
    const double minutes = std::trunc((x - whole) * 60.0);
    const double seconds = std::trunc(((x - whole) * 60.0 - minutes) * 60.0 + 0.5);
    const int total = (int(whole) % 24) * 3600 + int(minutes) * 60 + int(seconds);
    return total % 86400;
}

std::optional<int> sunEventSecondsOfDay(double latitude, double longitude, QDate date, SunEvent event)
{
    if (!date.isValid() || !isValidCoordinate(latitude, longitude))
        return std::nullopt;
    return sunEventSecondsFromHours(sunEvent(latitude, longitude, date, event).hours);
}

std::optional<SunDay> sunDayKind(double latitude, double longitude, QDate date)
{
    if (!date.isValid() || !isValidCoordinate(latitude, longitude))
        return std::nullopt;
    const double rising = sunEvent(latitude, longitude, date, SunEvent::Rising).cosH;
    const double setting = sunEvent(latitude, longitude, date, SunEvent::Setting).cosH;
    if (std::fabs(rising) <= 1.0 && std::fabs(setting) <= 1.0)
        return SunDay::RisesAndSets;
    // On the first or last date of a polar day or night only one of the two events may cross
    // the horizon; the sun then at most grazes it, and the event that does not cross decides.
    if (rising < -1.0 || setting < -1.0)
        return SunDay::AlwaysUp;
    return SunDay::NeverRises;
}

std::optional<SunWindow> sunWindow(double latitude, double longitude, Moment moment)
{
    const QDate date = moment.date();
    const auto rising = sunEventSecondsOfDay(latitude, longitude, date, SunEvent::Rising);
    const auto setting = sunEventSecondsOfDay(latitude, longitude, date, SunEvent::Setting);
    if (!rising || !setting)
        return std::nullopt;
    const int r = *rising;
    const int s = *setting;
    const Moment day = moment.startOfDay();

    int early = r - 3600;
    qint64 earlyDay = 0;
    if (early < 0) {
        early += 86400;
        earlyDay = -1;
    }

    const int late = (s + 3600) % 86400;
    // The setting itself can fall on the next GMT day (s < r), and the hour after it can cross
    // midnight again (s' < s); each is a day of its own.
    qint64 lateDays = 0;
    if (late < s)
        ++lateDays;
    if (s < r)
        ++lateDays;

    return SunWindow{day.addDays(earlyDay).addSecs(early), day.addDays(lateDays).addSecs(late)};
}

}  // namespace twq::calc
