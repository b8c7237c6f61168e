#pragma once
// Writers of integer and floating-point texts, shared by the number members of MStringT and by
// the formatter, which writes argument texts without building a string first.
#include "kernel/MChar.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace NumberText {

/// A fill never makes an integer text longer than this.
constexpr int kMaxFilledLength = 63;
/// Room for any integer text: 64 binary digits and a sign go past kMaxFilledLength.
constexpr int kIntegerScratchSize = 65;
/// Room for any floating-point text: fixed notation with 9 decimals of the largest double takes
/// 320 characters, %g with 99 significant digits about 110.
constexpr int kFloatScratchSize = 384;

template <unsigned Base>
char16_t* WriteDigits(char16_t* end, unsigned long long magnitude)
{
    do {
        *--end = MChar::HexaCharacters[magnitude % Base];
        magnitude /= Base;
    } while (magnitude != 0);
    return end;
}

// "00" to "99": decimal texts are written two digits per division.
constexpr struct DigitPairs
{
    char16_t pairs[200];
    constexpr DigitPairs() : pairs()
    {
        for (int i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char16_t>(u'0' + i / 10);
            pairs[2 * i + 1] = static_cast<char16_t>(u'0' + i % 10);
        }
    }
} kDigitPairs;

inline char16_t* WriteDecimalDigits(char16_t* end, unsigned long long magnitude)
{
    while (magnitude >= 100) {
        const auto pair = static_cast<unsigned>(magnitude % 100);
        magnitude /= 100;
        end -= 2;
        end[0] = kDigitPairs.pairs[2 * pair];
        end[1] = kDigitPairs.pairs[2 * pair + 1];
    }
    if (magnitude < 10) {
        *--end = static_cast<char16_t>(u'0' + magnitude);
        return end;
    }
    end -= 2;
    end[0] = kDigitPairs.pairs[2 * magnitude];
    end[1] = kDigitPairs.pairs[2 * magnitude + 1];
    return end;
}

inline char16_t* WriteDigits(char16_t* end, unsigned long long magnitude, unsigned base)
{
    do {
        *--end = MChar::HexaCharacters[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    return end;
}

/// Writes the digits of magnitude in base (clamped to 2..16, upper-case letters), fill in front
/// up to width digits (clamped so the text stays within kMaxFilledLength; a negative width adds
/// nothing), then '-' when negative, so that the text ends just before end. Returns its start;
/// end must have kIntegerScratchSize characters in front of it.
inline char16_t* WriteInteger(char16_t* end, unsigned long long magnitude, bool negative, int base, int width,
                              char16_t fill)
{
    char16_t* first;
    // Constant divisors let the compiler replace the division by a multiplication.
    switch (base) {
    case 10:
        first = WriteDecimalDigits(end, magnitude);
        break;
    case 16:
        first = WriteDigits<16>(end, magnitude);
        break;
    default:
        first = WriteDigits(end, magnitude, static_cast<unsigned>(std::clamp(base, 2, 16)));
        break;
    }
    const char16_t* const fillStart =
        end - std::clamp(width, 0, negative ? kMaxFilledLength - 1 : kMaxFilledLength);
    while (first > fillStart)
        *--first = fill;
    if (negative)
        *--first = u'-';
    return first;
}

/// WriteInteger for a signed value.
inline char16_t* WriteInteger(char16_t* end, long long value, int base, int width, char16_t fill)
{
    // The magnitude is taken in unsigned arithmetic, so the most negative value needs no special case.
    const auto raw = static_cast<unsigned long long>(value);
    return WriteInteger(end, value < 0 ? 0ULL - raw : raw, value < 0, base, width, fill);
}

/// Rounds half to even whatever the floating-point rounding mode; saturates, NaN gives 0.
inline long long RoundHalfToEven(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= kTwoTo63)
        return LLONG_MAX;
    if (value <= -kTwoTo63)
        return LLONG_MIN;
    // value - floor(value) is exact for every double, so the halfway test is exact too.
    const double whole = std::floor(value);
    const double rest = value - whole;
    const auto result = static_cast<long long>(whole);
    return rest > 0.5 || (rest == 0.5 && (result & 1) != 0) ? result + 1 : result;
}

/// Fixed notation with 1 to 9 decimals of |value| below 1e9, computed exactly from the binary
/// value with halfway cases to even, as printf does. Returns the end of the text in buffer
/// (room for 32 bytes), or null when value is out of that range.
inline char* WriteShortFixed(char* buffer, double value, int decimals)
{
    constexpr unsigned long long kPowersOf10[10] = {1,      10,      100,      1000,      10000,
                                                    100000, 1000000, 10000000, 100000000, 1000000000};
    assert(decimals >= 1 && decimals <= 9 && "decimals out of range");
    if (!(std::fabs(value) < 1e9))
        return nullptr;
    // value = mantissa / 2^shift; scaled = value * 10^decimals, rounded, stays below 10^18.
    const auto bits = std::bit_cast<unsigned long long>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const unsigned long long power = kPowersOf10[decimals];
    unsigned long long scaled = 0;
    const int shift = 1075 - biased;
    if (biased != 0 && shift < 128) {
        using Wide = unsigned __int128;
        const unsigned long long mantissa = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
        const Wide product = static_cast<Wide>(mantissa) * power;
        scaled = static_cast<unsigned long long>(product >> shift);
        const Wide rest = product - (static_cast<Wide>(scaled) << shift);
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        if (rest > half || (rest == half && (scaled & 1) != 0))
            ++scaled;
    }
    char* p = buffer;
    if (std::signbit(value))
        *p++ = '-';
    p = std::to_chars(p, p + 20, scaled / power).ptr;
    *p++ = '.';
    unsigned long long fraction = scaled % power;
    for (int i = decimals - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return p + decimals;
}

/// Writes the text of value with precision (clamped to 0..99) into buffer, which has
/// kFloatScratchSize bytes, and returns its end: 0 rounds to an integer, 1 to 9 gives that many
/// decimals in fixed notation (magnitudes below 0.000001 written as zero), 10 to 99 that many
/// significant digits as %g does. The texts are those of printf in the C locale, whatever the
/// process locale is.
inline char* WriteFloat(char* buffer, double value, int precision)
{
    char* const last = buffer + kFloatScratchSize;
    const int digits = std::clamp(precision, 0, 99);
    std::to_chars_result result;
    if (digits == 0) {
        result = std::to_chars(buffer, last, RoundHalfToEven(value));
    } else if (digits < 10) {
        // Tiny values are written as zero, never as a negative zero.
        if (std::fabs(value) < 0.000001)
            value = 0;
        if (char* const end = WriteShortFixed(buffer, value, digits))
            return end;
        result = std::to_chars(buffer, last, value, std::chars_format::fixed, digits);
    } else {
        result = std::to_chars(buffer, last, value, std::chars_format::general, digits);
    }
    assert(result.ec == std::errc() && "float scratch too small");
    return result.ptr;
}

} // namespace NumberText
