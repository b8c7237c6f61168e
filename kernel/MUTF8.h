#pragma once

#include "kernel/MChar.h"

#include <cstdint>

/// UTF-8 encoding of 16-bit text: surrogate pairs become 4-byte sequences, lone surrogates
/// are dropped. put(byte) receives each byte in order.
template <class CharT, class Put>
void MEncodeUTF8(const CharT* text, int length, Put&& put)
{
    char16_t pendingHigh = 0;
    for (int i = 0; i < length; ++i) {
        const char16_t c = MCharCode(text[i]);
        uint32_t p = c;
        if (pendingHigh != 0) {
            const char16_t high = pendingHigh;
            pendingHigh = 0;
            if (c < 0xDC00 || c > 0xDFFF)
                continue;
            p = (uint32_t(high) - 0xD800) * 1024 + (c - 0xDC00) + 0x10000;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            pendingHigh = c;
            continue;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            continue;
        }
        if (p < 0x80) {
            put(static_cast<uint8_t>(p));
        } else if (p < 0x800) {
            put(static_cast<uint8_t>(0xC0 | (p >> 6)));
            put(static_cast<uint8_t>(0x80 | (p & 0x3F)));
        } else if (p < 0x10000) {
            put(static_cast<uint8_t>(0xE0 | (p >> 12)));
            put(static_cast<uint8_t>(0x80 | ((p >> 6) & 0x3F)));
            put(static_cast<uint8_t>(0x80 | (p & 0x3F)));
        } else {
            put(static_cast<uint8_t>(0xF0 | (p >> 18)));
            put(static_cast<uint8_t>(0x80 | ((p >> 12) & 0x3F)));
            put(static_cast<uint8_t>(0x80 | ((p >> 6) & 0x3F)));
            put(static_cast<uint8_t>(0x80 | (p & 0x3F)));
        }
    }
}
