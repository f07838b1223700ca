/*
 * Rounds elapsed minutes to tenths of an hour by one of five tables, formats and parses the two
 * duration texts, and drives the entry control's limits and spin steps. roundedMagnitude applies a
 * table to the minutes past the hour for both roundedMinutes and the tenths display. parseDuration
 * reads a decimal fraction exactly through minutesOfHourFraction. Limits are ordered before any
 * test, and sums that could pass int are worked in qint64.
 */
#include "calc/ElapsedTime.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace twq::calc {

namespace {

// One row per scheme in enum order; roundedMagnitude reads entry i as the first minute past the
// hour that no longer rounds to tenth i.
constexpr std::array<std::array<int, 10>, RoundingSchemeCount> Thresholds = {{
    {3, 9, 15, 21, 27, 33, 39, 45, 51, 57},
    {4, 10, 16, 22, 28, 34, 40, 46, 52, 58},
    {3, 9, 15, 21, 27, 34, 40, 46, 52, 58},
    {1, 7, 13, 19, 25, 31, 37, 43, 49, 55},
    {1, 7, 13, 19, 25, 31, 37, 43, 49, 55},
}};

// Shown to users as they have always read, misspelling included.
const char *const SchemeNames[RoundingSchemeCount] = {
    "Decimal A (3-min boundry)", "Decimal B (4-min boundry)", "US Airforce (AFTO 781)",
    "US Navy (unverified)",      "US Army (Army 2408)",
};

int schemeIndex(RoundingScheme scheme)
{
    const int i = int(scheme);
    // An out-of-range scheme value falls back to DecimalB's row and name.
    return (i >= 0 && i < RoundingSchemeCount) ? i : int(RoundingScheme::DecimalB);
}

int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

qint64 roundedMagnitude(qint64 minutes, RoundingScheme scheme)
{
    // Callers pass only zero or positive minutes, so the remainder is the minutes past the hour.
    const qint64 past = minutes % 60;
    if (past == 0)
        return minutes;
    const auto &t = Thresholds[size_t(schemeIndex(scheme))];
    // The first threshold above the minutes picks tenth i: under DecimalB, 8 minutes past is below
    // 10 at i = 1 and gives 6 minutes; 58 is below none and goes to the next hour.
    for (int i = 0; i < 10; ++i) {
        if (past < t[size_t(i)])
            return minutes - past + 6 * i;
    }
    return minutes - past + 60;
}

// round(0.<digits> * 60), halves to even, computed exactly in decimal so that "0.075" (4.5
// minutes) is a true half and rounds to 4, and no length of digits can overflow.
qint64 minutesOfHourFraction(const std::string &digits)
{
    if (digits.empty())
        return 0;
    std::string product(digits.size(), '0');
    int carry = 0;
    // Long multiplication of the digit string by 60 from its last digit: "075" leaves carry 4 and
    // product "500".
    for (size_t j = digits.size(); j-- > 0;) {
        const int v = (digits[j] - '0') * 60 + carry;
        product[j] = char('0' + v % 10);
        carry = v / 10;
    }
    // carry is now the whole minutes, product the fraction of a minute.
    const char first = product[0];
    const bool restNonZero = std::any_of(product.begin() + 1, product.end(), [](char c) { return c != '0'; });
    // Above a half rounds up; exactly a half (first '5', the rest zeros) goes to the even minute,
    // so "075" stays 4.
    if (first > '5' || (first == '5' && restNonZero))
        return carry + 1;
    if (first == '5')
        return carry + (carry % 2);
    return carry;
}

}  // namespace

std::array<int, 10> roundingThresholds(RoundingScheme scheme)
{
    return Thresholds[size_t(schemeIndex(scheme))];
}

QString roundingSchemeName(RoundingScheme scheme)
{
    return QString::fromLatin1(SchemeNames[schemeIndex(scheme)]);
}

std::optional<RoundingScheme> roundingSchemeFromIndex(int index)
{
    if (index < 0 || index >= RoundingSchemeCount)
        return std::nullopt;
    return RoundingScheme(index);
}

int minutesBetween(Moment later, Moment earlier)
{
    const qint64 seconds
        = later.secondsOfDay() + (later.dayNumber() - earlier.dayNumber()) * 86400 - earlier.secondsOfDay();
    // Moments span more minutes than int holds, hence the clamp.
    return clampToInt(seconds / 60);  // integer division cuts toward zero
}

int roundedMinutes(int minutes, RoundingScheme scheme)
{
    const qint64 m = minutes;
    // Widening to qint64 lets INT_MIN be negated; the size is rounded and the sign put back.
    return clampToInt(m < 0 ? -roundedMagnitude(-m, scheme) : roundedMagnitude(m, scheme));
}

double decimalHoursOfMinutes(int minutes, RoundingScheme scheme)
{
    return roundedMinutes(minutes, scheme) / 60.0;
}

double decimalHoursBetween(Moment later, Moment earlier, RoundingScheme scheme)
{
    return decimalHoursOfMinutes(minutesBetween(later, earlier), scheme);
}

Moment hoursToDurationValue(double hours)
{
    if (!std::isfinite(hours))
        return {};
    // Stored hours carry one decimal, and a tenth times 60 is not always a whole number in
    // binary (4.1 * 60 = 245.99999999999997): a millionth of a minute of slack keeps the cut
    // from losing a minute to that noise.
    const double minutes = std::trunc(std::fabs(hours) * 60.0 + 1e-6);
    // Minutes at or beyond the last day's count cannot form a moment, so the value is empty;
    // fromMSecs empties negatives before the first day.
    if (minutes >= double(Moment::LastDay) * 1440.0)
        return {};
    const qint64 msecs = qint64(minutes) * 60000;
    return Moment::fromMSecs(hours < 0 ? -msecs : msecs);
}

QString formatDuration(int minutes, ETimeFormat form, RoundingScheme scheme, ZeroDisplay zero,
                       const DurationSeparators &separators)
{
    const QChar separator = form == etfTenths ? separators.decimal : separators.time;
    if (minutes == 0) {
        if (zero == ZeroDisplay::AsBlank)
            return {};
        return QString(QLatin1Char('0')) + separator + (form == etfTenths ? QStringLiteral("0") : QStringLiteral("00"));
    }
    const qint64 size = std::abs(qint64(minutes));
    qint64 hours = size / 60;
    qint64 past = size % 60;
    QString part;
    if (form == etfTenths) {
        // For example, 119 minutes under DecimalB: 59 past rounds to 60 and carries, giving "2.0".
        past = roundedMagnitude(past, scheme);
        if (past == 60) {
            ++hours;
            past = 0;
        }
        // Rounded minutes are multiples of 6, so the quotient is the tenth digit.
        part = QString::number(past / 6);
    } else {
        part = QStringLiteral("%1").arg(past, 2, 10, QLatin1Char('0'));
    }
    const QString text = QString::number(hours) + separator + part;
    return minutes < 0 ? QString(QLatin1Char('(')) + text + QLatin1Char(')') : text;
}

int parseDuration(const QString &text, const DurationSeparators &separators)
{
    const qint64 cap = MaxDurationMinutes;
    bool negative = false;
    bool separatorMet = false;
    bool fractionOfHour = false;
    qint64 hours = 0;
    qint64 minutes = 0;
    std::string fractionDigits;  // kept whole: its rounding can depend on every digit
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            const int digit = u - u'0';
            // Each digit saturates at the cap, so any number of digits stays in range.
            if (!separatorMet)
                hours = std::min(cap, hours * 10 + digit);
            else if (fractionOfHour)
                fractionDigits.push_back(char(u));
            else
                minutes = std::min(cap, minutes * 10 + digit);
        } else if (c == QLatin1Char('+') || c == separators.decimal || c == separators.time) {
            // Only the first separator decides how later digits are read; later separators are
            // skipped, so "1:2:3" is 1 hour 23 minutes.
            if (!separatorMet) {
                separatorMet = true;
                // The '+' test keeps '+' meaning minutes even when it is also the decimal
                // separator.
                fractionOfHour = c != QLatin1Char('+') && c == separators.decimal;
            }
        } else if (c == QLatin1Char('(') || c == QLatin1Char('-')) {
            negative = true;
        }
    }
    // Minutes after a time separator are taken as read, so "1:75" is 135.
    if (fractionOfHour)
        minutes = minutesOfHourFraction(fractionDigits);
    const qint64 total = std::min(cap, hours * 60 + minutes);
    return int(negative ? -total : total);
}

bool isDurationEntryCharacter(QChar c, const DurationSeparators &separators)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == separators.decimal
           || c == separators.time;
}

QString durationEditMask(int displayWidth, ETimeFormat form, const DurationSeparators &separators)
{
    QString mask = form == etfTenths ? QStringLiteral("#%1#").arg(separators.decimal)
                                     : QStringLiteral("#%1##").arg(separators.time);
    // For example, width 6 in minutes form pads "#:##" to "###:##".
    if (displayWidth > mask.size())
        mask.prepend(QString(displayWidth - mask.size(), QLatin1Char('#')));
    return mask;
}

int durationSpinStep(ETimeFormat form)
{
    return form == etfTenths ? 6 : 1;
}

namespace {

DurationLimits ordered(DurationLimits limits)
{
    // Swapped so an upside-down range such as 60..0 acts as 0..60.
    if (limits.lower > limits.upper)
        std::swap(limits.lower, limits.upper);
    return limits;
}

}  // namespace

bool isWithinLimits(int minutes, DurationLimits limits)
{
    limits = ordered(limits);
    return minutes >= limits.lower && minutes <= limits.upper;
}

int clampToLimits(int minutes, DurationLimits limits)
{
    limits = ordered(limits);
    return std::clamp(minutes, limits.lower, limits.upper);
}

int spinDuration(int minutes, SpinDirection direction, ETimeFormat form, DurationLimits limits, SpinWrap wrap)
{
    limits = ordered(limits);
    // Worked in qint64 so a step from INT_MAX cannot overflow.
    const qint64 next = qint64(minutes) + int(direction) * durationSpinStep(form);
    if (next > limits.upper)
        return wrap == SpinWrap::Wrap ? limits.lower : limits.upper;
    if (next < limits.lower)
        return wrap == SpinWrap::Wrap ? limits.upper : limits.lower;
    return int(next);
}

}  // namespace twq::calc
