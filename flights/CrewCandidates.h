#pragma once

#include "calc/DueLevel.h"
#include "flights/NewFlights.h"
#include "pilots/PilotWarnings.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace twq::core::options {
struct ProgramOptions;
}
namespace twq::dbmanage {
class Connection;
}
namespace twq::pilots::currency {
class TdmCurrency;
}

namespace twq::flights {

// A pilot the launch wizard offers for an aircraft: a row of the currency status for the
// aircraft's type rating or its category and class, with how each figure stands and why. The
// crew page, the legs' crew cells and later the reports show it; none of them judges a figure.
struct CrewCandidate
{
    QString pilotNo, name, category, acftClass, type;
    QDate medA, medC, check293, checkOther;
    bool dayCurrent = false, nightCurrent = false;
    int apch = 0, hold = 0;
    double b24h = 0;
    BlockUsed used;
    RecentBlock recent;
    QDateTime nextDayOff;
    std::optional<qint64> dayOffHoursRemaining;
    pilots::PilotWarnings warnings;
    QString limitReasons;  // the currency build's block figures at or near their limits, one a line

    enum class Figure {
        Name,
        MedicalAtp,
        MedicalCommercial,
        Check293,
        CheckOther,
        DayCurrent,
        NightCurrent,
        RecentBlock,
        DayOffHours
    };
    // How the figure stands; Name carries the recent block level, as the pilot's name shows it.
    calc::DueLevel level(Figure figure) const;
    // Why, for Name and RecentBlock: the hours left in the tightest period with its warning
    // level and the currency build's reasons; empty while the recent block time is normal.
    QString reason(Figure figure) const;
};

// Whether a rated aircraft's list holds only the pilots rated for its type.
enum class RatedOnly { Yes, No };

// The pilots offered for `aircraft`, by last name: with RatedOnly::Yes and an aircraft that
// requires a type rating, the status rows of its type; otherwise those of its category and
// class. Due dates are judged by the currency module's day when it is given (else only missing
// medical dates count); the limit reasons come from its last build. Throws EngineError.
QList<CrewCandidate> CrewCandidatesFor(const dbmanage::Connection &connection, const LaunchAircraft &aircraft,
                                       RatedOnly ratedOnly, const core::options::ProgramOptions &options,
                                       const pilots::currency::TdmCurrency *currency);
// The caption of that list: "Rating= BE20" or "Rating= AIR-MEL".
QString crewListRating(const LaunchAircraft &aircraft, RatedOnly ratedOnly);

// The four 293 check dates (check ride, tests 1, 2-3, 4-8) of the pilot's type rating row for
// `type`; none when the pilot has no such row. Throws EngineError.
std::optional<std::array<QDate, 4>> TypeRatingDueDates(const dbmanage::Connection &connection, const QString &pilotNo,
                                                       const QString &type);
// The pilot's ID (empty when there is no pilot record) and "Last, F." name (the key when none).
QString PilotIdOf(const dbmanage::Connection &connection, const QString &pilotNo);
QString PilotNameOf(const dbmanage::Connection &connection, const QString &pilotNo);

// The due level of a block level (Exhausted is due).
calc::DueLevel dueLevelOf(RecentBlock::Level level);

}  // namespace twq::flights
