#pragma once

#include "kernel/MString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Byte-level helpers of the XML text reader, which scans UTF-8 in place. The text it scans is
/// UTF-8 in which a lone surrogate (only ever from another codec's text) stands as its own
/// three-byte form. ASCII runs are checked 16 bytes at a time (SSE2, present on every x86-64),
/// the well-formedness of the whole text 32 at a time where the processor has AVX2.
namespace ByteScan {

/// Length of the leading part of bytes that is well-formed UTF-8 (no overlong form, surrogate
/// or code point above U+10FFFF) without carriage return, zero byte or U+FEFF; it ends at a
/// character boundary.
std::size_t CleanUTF8Length(const uint8_t* bytes, std::size_t size);
/// The same checked with or without the 32-byte blocks of AVX2 (wideBlocks only where the
/// processor has them; the one above chooses by the processor).
std::size_t CleanUTF8Length(const uint8_t* bytes, std::size_t size, bool wideBlocks);
/// Bytes of the clean character at bytes (left > 0 bytes there): well-formed UTF-8 that is not
/// a carriage return, a zero byte or U+FEFF (which vanishes when decoded); 0 when it is not one.
inline std::size_t CleanCharacterLength(const uint8_t* bytes, std::size_t left)
{
    const uint8_t lead = bytes[0];
    const auto follows = [&](std::size_t at, uint8_t low, uint8_t high) {
        return at < left && bytes[at] >= low && bytes[at] <= high;
    };
    if (lead < 0x80)
        return lead == 0 || lead == '\r' ? 0 : 1;
    if (lead < 0xC2)
        return 0; // a stray continuation byte or an overlong lead
    if (lead < 0xE0)
        return follows(1, 0x80, 0xBF) ? 2 : 0;
    if (lead < 0xF0) // not overlong, a surrogate or U+FEFF
        return follows(1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF) && follows(2, 0x80, 0xBF) &&
                       !(lead == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
                   ? 3
                   : 0;
    // Not overlong, nor past U+10FFFF.
    return lead <= 0xF4 && follows(1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) &&
                   follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF)
               ? 4
               : 0;
}
/// Appends bytes decoded as the UTF-8 codec reads lines (MUTF8Decoder: broken sequences give
/// U+0001, U+FEFF vanishes), with carriage returns dropped and zero characters made line feeds.
void NormalizeUTF8(const uint8_t* bytes, std::size_t size, std::vector<uint8_t>& text);

/// Writes 16-bit units as UTF-8: surrogate pairs as one four-byte sequence, lone surrogates as
/// three bytes of their own.
class TextWriter
{
public:
    explicit TextWriter(std::vector<uint8_t>& text) : mText(text) {}
    void Put(char16_t unit);
    /// Writes a high surrogate still waiting for its pair.
    void Finish();

private:
    void PutCode(uint32_t code);

    std::vector<uint8_t>& mText;
    char16_t mPendingHigh = 0;
};

/// Bytes of the sequence that lead starts (a stray continuation byte counts one).
inline std::size_t SequenceLength(uint8_t lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}
/// The character at bytes (the high surrogate of a pair); size > 0.
char16_t CharacterAt(const uint8_t* bytes, std::size_t size);
/// Appends size bytes of the scanned text to text as 16-bit characters.
void AppendText(MStringT<60>& text, const uint8_t* bytes, std::size_t size);
/// Sets latin1 to the 8-bit codes of the scanned text's characters; false (latin1 undefined)
/// when one is above U+00FF.
bool DecodeLatin1(const uint8_t* bytes, std::size_t size, std::string& latin1);
/// Sets units to the 16-bit characters of bytes; false (units undefined) when they are not
/// clean as CleanUTF8Length tells (so well-formed, without surrogate codes).
bool CountUTF16(const uint8_t* bytes, std::size_t size, int& units);
/// The 16-bit characters of clean UTF-8 (CleanUTF8Length); wide tells whether one is above U+00FF.
std::size_t CountCleanUTF16(const uint8_t* bytes, std::size_t size, bool& wide);
/// True when every byte is below 0x80.
bool IsASCII(const uint8_t* bytes, std::size_t size);

/// True when no byte is below 32 and no two blanks follow each other (a trimmed text that
/// collapsing white space leaves as it is).
bool IsCollapsed(const uint8_t* bytes, std::size_t size);
/// Index of the first byte equal to a or b; size when none.
std::size_t FindEither(const uint8_t* bytes, std::size_t size, uint8_t a, uint8_t b);
/// Index of the first byte of code 32 or below, or equal to stop; size when none.
std::size_t FindWhitespaceOr(const uint8_t* bytes, std::size_t size, uint8_t stop);
/// Index of pattern in text ignoring ASCII case; npos when absent.
std::size_t FindFolded(std::string_view text, std::string_view pattern);

} // namespace ByteScan
