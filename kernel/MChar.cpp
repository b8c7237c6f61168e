/*
 * Finds base characters by binary search in the sorted pair table and reads hexadecimal digits as
 * numbers.
 */
#include "kernel/MChar.h"

#include "kernel/MException.h"

#include <algorithm>

MChar MChar::LookUpWithoutDiacritics(char16_t code)
{
    const auto* begin = std::begin(RemoveDiacriticsTab);
    const auto* end = std::end(RemoveDiacriticsTab);
    const auto* row = std::lower_bound(
        begin, end, code, [](const char16_t(&entry)[2], char16_t key) { return entry[0] < key; });
    // The search stops at the first row not below code, so a gap must still be told from a match.
    return row != end && (*row)[0] == code ? MChar((*row)[1]) : MChar(code);
}

int MChar::ConvertHexaToNumber() const
{
    const int value = MGetHexaDigitValue(mCode);
    if (value >= 0)
        return value;
    throw MException("", "Invalid character to be converted to a number.", 0);
}
