// libFuzzer target: the duration parser reads whatever a user types or a record holds.
// It must never crash, never read outside its text, always stay within its range, and what it
// returns must survive formatting and reading back.
#include "calc/ElapsedTime.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace twq::calc;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void exercise(const QString &text, const DurationSeparators &separators)
{
    const int minutes = parseDuration(text, separators);
    check(minutes >= -MaxDurationMinutes && minutes <= MaxDurationMinutes);
    check(parseDuration(text, separators) == minutes);

    const DurationSeparators plain;
    check(
        parseDuration(formatDuration(minutes, etfMinutes, RoundingScheme::DecimalA, ZeroDisplay::AsZero, plain), plain)
        == minutes);
    const int tenths = parseDuration(
        formatDuration(minutes, etfTenths, RoundingScheme::DecimalA, ZeroDisplay::AsZero, plain), plain);
    check(tenths == roundedMinutes(minutes, RoundingScheme::DecimalA));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first two bytes, when there are enough, choose the separators in force, so that odd
    // locale choices (a comma, a separator that is also '+' or '(') are explored too.
    DurationSeparators separators;
    if (size >= 3 && data[0] == 0xff) {
        separators.decimal = QChar(char16_t(data[1]));
        separators.time = QChar(char16_t(data[2]));
        data += 3;
        size -= 3;
    }
    const auto *chars = reinterpret_cast<const char *>(data);
    exercise(QString::fromUtf8(chars, qsizetype(size)), separators);
    exercise(QString::fromLatin1(chars, qsizetype(size)), separators);
    // The bytes as UTF-16 too; copied, since the input need not be aligned for char16_t.
    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    exercise(QString::fromStdU16String(units), separators);
    return 0;
}
