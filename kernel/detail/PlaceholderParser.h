#pragma once
// The placeholder syntax shared by MStringFormatter and MStringScanner: "{", an index, options,
// "}". Included by their .cpp files only.
#include "kernel/MChar.h"
#include "kernel/MException.h"

#include <cstdint>

namespace PlaceholderParser {

constexpr uint8_t kHexadecimal = 1; // option "x"
constexpr uint8_t kPlusSign = 2;    // option "+"

// Indexes are read from at most three characters, widths and precisions from two.
constexpr int kIndexCharacters = 3;
constexpr int kOptionCharacters = 2;

// What the options of one placeholder ask for.
struct Options
{
    uint8_t flags = 0;
    int8_t width = 0;
    char fill = ' ';
    int8_t precision = 4;
};

// Reads an optional '-' and decimal digits from at most maxCharacters characters at p, and
// moves p past them. Stops at any other character, so it never passes the terminator.
template <class CharT>
int ReadNumber(const CharT*& p, int maxCharacters)
{
    int remaining = maxCharacters;
    const bool negative = MCharCode(*p) == u'-';
    if (negative) {
        ++p;
        --remaining;
    }
    int value = 0;
    for (; remaining > 0; --remaining, ++p) {
        const char16_t c = MCharCode(*p);
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

// Reads the index that follows a "{"; without digits it is 0, so "{}" is "{0}".
template <class CharT>
int ReadIndex(const CharT*& p)
{
    return ReadNumber(p, kIndexCharacters);
}

// Reads the options after the index into options (Options, or any record with the same
// members) and returns the character just past the closing "}". Throws MException (code 0)
// when the zero terminator comes first.
template <class CharT, class Target>
const CharT* ReadOptions(const CharT* p, Target& options)
{
    for (;;) {
        const char16_t c = MCharCode(*p++);
        switch (c) {
        case 0:
            throw MException("", "Formatting string ends in an argument specification.", 0);
        case u'}':
            return p;
        case u' ':
        case u'0':
            options.fill = static_cast<char>(c);
            options.width = static_cast<int8_t>(ReadNumber(p, kOptionCharacters));
            break;
        case u'.':
            options.precision = static_cast<int8_t>(ReadNumber(p, kOptionCharacters));
            break;
        case u'+':
            options.flags |= kPlusSign;
            break;
        case u'x':
            options.flags |= kHexadecimal;
            break;
        default:
            // Separators such as ":" and ";" and digits that follow no option.
            break;
        }
    }
}

} // namespace PlaceholderParser
