#pragma once

#include <cstdint>

/// One 16-bit character of the system's text (UTF-16 code unit). Converts to and from its
/// code implicitly, so it takes part in arithmetic and comparisons like a number.
class MChar
{
public:
    constexpr MChar() = default;
    /// An 8-bit character becomes the character with the same code 0 to 255.
    constexpr MChar(char c) : mCode(static_cast<unsigned char>(c)) {}
    constexpr MChar(char16_t c) : mCode(c) {}
    /// The low 16 bits of the code.
    constexpr MChar(int code) : mCode(static_cast<char16_t>(code)) {}
    constexpr MChar(unsigned code) : mCode(static_cast<char16_t>(code)) {}

    constexpr operator char16_t() const { return mCode; }

    /// The base character of a precomposed accented character (case kept); any other
    /// character unchanged.
    [[nodiscard]] MChar GetWithoutDiacritics() const
    {
        return mCode < 0xC0 ? *this : LookUpWithoutDiacritics(mCode);
    }
    /// The value 0 to 15 of a hexadecimal digit; throws MException (code 0) for any other character.
    [[nodiscard]] int ConvertHexaToNumber() const;

    /// Folds a text character for a case-sensitive prepared search: diacritics removed.
    struct ProcessorRemoveDiacritics
    {
        /// The base character of c (c itself when it has none).
        char16_t Process(char16_t c) const { return MChar(c).GetWithoutDiacritics(); }
    };
    /// Folds a text character for a case-insensitive prepared search: diacritics removed, then
    /// "A" to "Z" lowered.
    struct ProcessorRemoveDiacriticsLowerCase
    {
        /// The lowered base character of c.
        char16_t Process(char16_t c) const;
    };

    /// "0123456789ABCDEF": digit d of any base up to 16.
    static constexpr char HexaCharacters[17] = "0123456789ABCDEF";
    /// Number of rows of RemoveDiacriticsTab.
    static constexpr int RemoveDiacriticsCount = 988;
    /// Pairs (character, base character) sorted by character, U+00C0 to U+FB4E.
    static const char16_t RemoveDiacriticsTab[RemoveDiacriticsCount][2];

private:
    static MChar LookUpWithoutDiacritics(char16_t code);

    char16_t mCode = 0;
};

static_assert(sizeof(MChar) == 2);

/// The value 0 to 15 of a hexadecimal digit ('0' to '9', 'A' to 'F', 'a' to 'f'); -1 for any other character.
constexpr int MGetHexaDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

/// ASCII-only lower-casing: 'A' to 'Z' become 'a' to 'z', nothing else changes.
constexpr char16_t MToLowerASCII(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

/// ASCII-only upper-casing: 'a' to 'z' become 'A' to 'Z', nothing else changes.
constexpr char16_t MToUpperASCII(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

/// The code of a character of either text width as an unsigned 16-bit value (8-bit text reads unsigned).
constexpr char16_t MCharCode(char c)
{
    return static_cast<unsigned char>(c);
}
constexpr char16_t MCharCode(char16_t c)
{
    return c;
}
constexpr char16_t MCharCode(MChar c)
{
    return c;
}

inline char16_t MChar::ProcessorRemoveDiacriticsLowerCase::Process(char16_t c) const
{
    return MToLowerASCII(MChar(c).GetWithoutDiacritics());
}
