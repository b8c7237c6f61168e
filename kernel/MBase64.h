#pragma once

#include "kernel/MChar.h"

#include <array>
#include <cstdint>

/// Base64 with the alphabet A-Z, a-z, 0-9, "+" and "-" ("-" in place of the standard "/") and
/// "=" fill: the text form of bytes in settings, MBX lines and variants. Stateless.
class MBase64
{
public:
    /// Decode-table entry of the line feed, which decoders skip.
    static constexpr uint8_t kSkip = 64;
    /// Decode-table entry of "=", which ends the text.
    static constexpr uint8_t kEnd = 65;
    /// Decode-table entry of every character outside the alphabet.
    static constexpr uint8_t kInvalid = 66;

    /// The 64 characters of the alphabet, in value order.
    static constexpr char Characters[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
    /// By character code 0 to 255: the 6-bit value, kSkip, kEnd or kInvalid.
    static const std::array<uint8_t, 256> CharactersDecode;

    /// Writes the Base64 text of count bytes to out, which needs room for (count + 2) / 3 * 4
    /// characters; a last group of one byte ends in "==", of two in "=". Not terminated.
    /// Returns the number of characters written.
    template <class CharT>
    static int Encode(const unsigned char* bytes, int count, CharT* out);

    /// Decodes length characters into out, which needs room for (length + 3) / 4 * 3 bytes,
    /// and returns the byte count. Line feeds are skipped; "=" or the end finishes the last
    /// group (two characters give one byte, three give two); any other character outside the
    /// alphabet (codes from 256 up included) stops decoding and drops the unfinished group.
    /// Never fails and never reads past length.
    template <class CharT>
    static int Decode(const CharT* text, int length, unsigned char* out);
};

template <class CharT>
int MBase64::Encode(const unsigned char* bytes, int count, CharT* out)
{
    CharT* const start = out;
    int i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        *out++ = CharT(Characters[group >> 18]);
        *out++ = CharT(Characters[(group >> 12) & 63]);
        *out++ = CharT(Characters[(group >> 6) & 63]);
        *out++ = CharT(Characters[group & 63]);
    }
    const int rest = count - i;
    if (rest > 0) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        *out++ = CharT(Characters[group >> 18]);
        *out++ = CharT(Characters[(group >> 12) & 63]);
        *out++ = rest == 2 ? CharT(Characters[(group >> 6) & 63]) : CharT('=');
        *out++ = CharT('=');
    }
    return static_cast<int>(out - start);
}

template <class CharT>
int MBase64::Decode(const CharT* text, int length, unsigned char* out)
{
    unsigned char* const start = out;
    uint32_t group = 0;
    int held = 0;
    for (int i = 0; i < length; ++i) {
        const uint32_t code = MCharCode(text[i]);
        const uint8_t value = code < 256 ? CharactersDecode[code] : kInvalid;
        if (value == kSkip)
            continue;
        if (value == kInvalid)
            return static_cast<int>(out - start);
        if (value == kEnd)
            break;
        group = (group << 6) | value;
        if (++held == 4) {
            *out++ = static_cast<unsigned char>(group >> 16);
            *out++ = static_cast<unsigned char>(group >> 8);
            *out++ = static_cast<unsigned char>(group);
            group = 0;
            held = 0;
        }
    }
    if (held == 2) {
        *out++ = static_cast<unsigned char>(group >> 4);
    } else if (held == 3) {
        *out++ = static_cast<unsigned char>(group >> 10);
        *out++ = static_cast<unsigned char>(group >> 2);
    }
    return static_cast<int>(out - start);
}
