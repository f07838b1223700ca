#pragma once

#include "calc/Moment.h"
#include "calc/SunTimes.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace twq::flights {

// The arithmetic behind the time rules of legs and logbook entries, free of tables so that it
// can be checked on its own and reused by the launch, closing and per-diem rules.

// --- dates of the events of a leg ------------------------------------------------------------

// The clock times of one movement as typed: the departure date and local times of day. A null
// QTime is an empty field (midnight is a valid time, not an empty one). Logbook entries have no
// duty times; they leave them null.
struct LegClock
{
    QDate depDate;
    QTime onDuty;
    QTime out;
    QTime off;
    QTime on;
    QTime in;
    QTime offDuty;
};

// The date each event falls on.
struct LegEventDates
{
    QDate onDuty;
    QDate out;
    QDate off;
    QDate on;
    QDate in;
    QDate offDuty;
};

// Dates the events so that they follow each other across midnight: off no earlier than out,
// on and in no earlier than the event before them, off-duty no earlier than the last event. An
// on-duty time later than the out time is the evening before. Without an out time every event
// is on the departure date.
LegEventDates AdjustedLegDates(const LegClock &clock);

// --- day and night ---------------------------------------------------------------------------

enum class SunClass { Undetermined, Day, Night };

// Day when the moment lies within the window, the bounds themselves included; night outside;
// undetermined when the moment or a bound is empty.
SunClass ClassifyAgainstWindow(calc::Moment moment, calc::Moment earlyBound, calc::Moment lateBound);

// The sun window to store for a zulu moment at a place. The window of a GMT date belongs to the
// local day whose sunrise falls on it, so far from Greenwich a moment of the local afternoon
// (west) or morning (east) sits in the window of the GMT date before or after its own. The
// window of the moment's GMT date is taken when it holds the moment, else the neighbouring
// window that does, else (a night) the GMT date's own. A GMT date on which the sun stays up
// is day from its start to its end; one on which it never rises gets an empty window (early
// bound at its end, late bound at its start), so it is night throughout. Only the windows of
// dates on which the sun rises and sets are taken from a neighbouring date. Nothing for an
// empty moment or an invalid coordinate.
std::optional<calc::SunWindow> DaylightWindowFor(double latitude, double longitude, calc::Moment moment);

// --- overnight rate --------------------------------------------------------------------------

// Whether month m lies in the season from month s to month e (1 to 12; 0 = no season). A season
// may run over the new year (November to February).
bool InSeason(int startMonth, int endMonth, int month);

// What the overnight rate depends on at the departure airport.
struct AirportSeasons
{
    bool international = false;
    int hc1Start = 0;
    int hc1End = 0;
    int hc2Start = 0;
    int hc2End = 0;
};

// The high-cost rate at an international airport or in either high-cost season of the month of
// the departure date; the standard rate otherwise.
double OvernightRate(const AirportSeasons &airport, QDate depDate, double standardRate, double highRate);

// --- meters and kinds of flying --------------------------------------------------------------

// in − out when both readings are there and the meter moved forward; nothing otherwise.
std::optional<double> MeterDifference(std::optional<double> out, std::optional<double> in);

// The codes of the kinds of flying, in list order, and their names ("?" for an unknown code).
const QStringList &TypeOfTimeCodes();
QString TypeOfTimeName(const QString &code);
// The code new legs get.
QString DefaultTypeOfTime();
// Whether time of this kind counts as commercial flight time: every kind but the two private
// ones.
bool IsCommercialFlightTime(const QString &code);

}  // namespace twq::flights
