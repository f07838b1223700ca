#pragma once

#include "calc/Moment.h"

#include <QChar>
#include <QString>

#include <array>
#include <optional>

namespace twq::calc {

// Durations are measured in whole minutes, logged in tenths of an hour by one of the published
// minutes-to-tenths tables, and stored as decimal hours. This header holds the arithmetic and
// the two text forms; the duration field and entry control are thin layers over it.

// Display form of a duration: hours and two-digit minutes ("1:05"), or hours and one digit of
// tenths ("1.1").
enum ETimeFormat { etfTenths, etfMinutes };

// Display form used where a window does not choose one.
inline constexpr ETimeFormat DefaultTimeFormat = etfMinutes;

// The minutes-to-tenths tables, numbered as the option "RoundingFactor" stores them.
enum class RoundingScheme {
    DecimalA = 0,
    DecimalB = 1,
    UsAirForce = 2,
    UsNavy = 3,
    UsArmy = 4,
};

inline constexpr int RoundingSchemeCount = 5;

// For each tenth .0 to .9, the first minute past the hour that no longer rounds to it.
std::array<int, 10> roundingThresholds(RoundingScheme scheme);
// The name shown to the user in the options list.
QString roundingSchemeName(RoundingScheme scheme);
// The scheme an option value names; nothing for an unknown value.
std::optional<RoundingScheme> roundingSchemeFromIndex(int index);

// Whole minutes from `earlier` to `later`: both are cut to whole seconds first, and the
// difference in seconds is then cut toward zero to whole minutes (10:00:30 to 10:01:29 is 0).
int minutesBetween(Moment later, Moment earlier);

// Minutes moved to the tenth-of-an-hour boundary of the scheme: the part past the whole hour
// goes to the tenth whose range holds it, or up to the next hour. A negative duration is
// rounded by its size and keeps its sign, so -58 and 58 minutes are -1.0 and 1.0 hours.
// The scheme in force is the options' (core/options ProgramFormats); this library keeps none.
int roundedMinutes(int minutes, RoundingScheme scheme);

// Rounded minutes as decimal hours: always a whole number of tenths (78 minutes give
// exactly the double nearest 1.3).
double decimalHoursOfMinutes(int minutes, RoundingScheme scheme);
double decimalHoursBetween(Moment later, Moment earlier, RoundingScheme scheme);

// Decimal hours as a date-time value of whole days plus a time of day, cut to whole minutes,
// for showing hours in a time field (27.5 hours is day 1 at 03:30). A negative number gives
// the negated value; a non-finite or out-of-range number gives the empty value.
Moment hoursToDurationValue(double hours);

// Characters that separate hours from the part after them. The defaults match the program's
// formats; callers pass the ones in force when those differ.
struct DurationSeparators
{
    QChar decimal = QLatin1Char('.');
    QChar time = QLatin1Char(':');
};

enum class ZeroDisplay { AsZero, AsBlank };

// "2:05" or "2.1"; negative durations in parentheses, "(0:45)". In tenths form the minutes
// past the hour are rounded by the scheme, carrying into the hours ("0.9" may become "1.0").
QString formatDuration(int minutes, ETimeFormat form, RoundingScheme scheme, ZeroDisplay zero = ZeroDisplay::AsZero,
                       const DurationSeparators &separators = {});

// Largest duration the parser returns, in either direction; longer texts saturate here. It
// keeps every later sum and negation of a parsed value inside int, and being a whole number of
// hours, rounding to tenths never carries a parsed value past it.
inline constexpr int MaxDurationHours = 1000000;
inline constexpr int MaxDurationMinutes = MaxDurationHours * 60;

// Reads either text form, and a few looser ones, as whole minutes:
// - digits before the first separator ('+', the decimal or the time separator) are hours;
//   a number with no separator is hours ("90" is 5400 minutes);
// - after the time separator or '+' the digits are minutes ("1+30" is 90);
// - after the decimal separator they are a fraction of an hour, rounded to the nearest
//   minute with halves to even ("1.05" is 63);
// - "(" or "-" anywhere makes the value negative; separators after the first and every
//   other character are skipped; only ASCII digits count.
// Empty or digit-less text is 0. Never fails.
int parseDuration(const QString &text, const DurationSeparators &separators = {});

// Characters the duration field accepts as typed.
bool isDurationEntryCharacter(QChar c, const DurationSeparators &separators = {});

// "#:##" or "#.#", padded on the left with '#' up to the display width.
QString durationEditMask(int displayWidth, ETimeFormat form, const DurationSeparators &separators = {});

// One spin step of the duration entry control: 1 minute in minutes form, 6 in tenths form.
int durationSpinStep(ETimeFormat form);

// The entry control's range. A range given upside down is read the right way round.
struct DurationLimits
{
    int lower = -MaxDurationMinutes;
    int upper = MaxDurationMinutes;
};

enum class SpinDirection { Down = -1, Up = 1 };
enum class SpinWrap { Stop, Wrap };

bool isWithinLimits(int minutes, DurationLimits limits);
int clampToLimits(int minutes, DurationLimits limits);
// The value after one spin step. Stepping past a limit lands on the other limit when
// wrapping, else stops at the limit passed.
int spinDuration(int minutes, SpinDirection direction, ETimeFormat form, DurationLimits limits, SpinWrap wrap);

}  // namespace twq::calc
