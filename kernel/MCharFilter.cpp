/*
 * Implements four stateless filters, each pairing a per-character test with the key groups a
 * keyboard should offer.
 */
#include "kernel/MCharFilter.h"

namespace MCharFilter {

namespace {

constexpr bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// The header's extern declarations give these const objects external linkage; without them they
// would be local to this file.
const AllFilter All;
const AlphaStrictFilter AlphaStrict;
const IntegerFilter Integer;
const FloatFilter Float;

bool AllFilter::IsGoodCharacter(MChar) const
{
    return true;
}

uint8_t AllFilter::GetCharacterMask() const
{
    return kLetters | kDigits | kSymbols | kMoreSymbols;
}

bool AlphaStrictFilter::IsGoodCharacter(MChar c) const
{
    // Folding case first lets one range test cover both cases; accented letters are not folded and
    // fail it.
    const char16_t lower = MToLowerASCII(c);
    return (lower >= u'a' && lower <= u'z') || IsDigit(c);
}

uint8_t AlphaStrictFilter::GetCharacterMask() const
{
    return kLetters | kDigits;
}

bool IntegerFilter::IsGoodCharacter(MChar c) const
{
    return IsDigit(c) || c == u'-';
}

uint8_t IntegerFilter::GetCharacterMask() const
{
    return kDigits;
}

bool FloatFilter::IsGoodCharacter(MChar c) const
{
    return IsDigit(c) || c == u'-' || c == u'.' || c == u',';
}

uint8_t FloatFilter::GetCharacterMask() const
{
    return kDigits | kSymbols;
}

} // namespace MCharFilter
