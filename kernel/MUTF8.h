#pragma once

#include "kernel/MChar.h"

#include <cstdint>

/// UTF-8 encoding of 16-bit text: surrogate pairs become 4-byte sequences, lone surrogates
/// are dropped (only they: the character after one is kept). put(byte) receives each byte in order.
template <class CharT, class Put>
void MEncodeUTF8(const CharT* text, int length, Put&& put)
{
    char16_t pendingHigh = 0;
    for (int i = 0; i < length; ++i) {
        const char16_t c = MCharCode(text[i]);
        const bool isHigh = c >= 0xD800 && c <= 0xDBFF;
        const bool isLow = c >= 0xDC00 && c <= 0xDFFF;
        const char16_t high = pendingHigh;
        pendingHigh = isHigh ? c : 0;
        // A lone surrogate is dropped alone: the character after it (a line end, say) stays.
        if (isHigh || (isLow && high == 0))
            continue;
        const uint32_t p = isLow ? (uint32_t(high) - 0xD800) * 1024 + (c - 0xDC00) + 0x10000 : c;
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

/// Character produced in place of a broken UTF-8 sequence.
constexpr char16_t kUTF8BrokenCharacter = 0x0001;

/// Decodes UTF-8 one byte at a time, keeping the open sequence between calls. A broken sequence
/// (cut short, overlong, an encoded surrogate, above U+10FFFF) gives U+0001, and the byte that
/// cut it is decoded afresh; stray continuation bytes and 0xF8 to 0xFF are ignored; U+FEFF is
/// dropped wherever it stands; code points from U+10000 become surrogate pairs. A zero byte gives
/// the character 0, which only a zero byte can give. Not shared between threads.
class MUTF8Decoder
{
public:
    /// Feeds one byte; emit(char16_t) receives the 0 to 3 characters it completes.
    template <class Emit>
    void Put(uint8_t byte, Emit&& emit)
    {
        if (mExpected > 0) {
            if (byte >= 0x80 && byte <= 0xBF) {
                mCodePoint = (mCodePoint << 6) | (byte & 0x3Fu);
                if (--mExpected == 0)
                    Complete(emit);
                return;
            }
            // The byte is not part of the sequence: report the sequence, then read the byte.
            mExpected = 0;
            emit(kUTF8BrokenCharacter);
        }
        if (byte < 0x80) {
            emit(static_cast<char16_t>(byte));
        } else if (byte >= 0xC0 && byte <= 0xDF) {
            Start(1, byte & 0x1Fu, 0x80);
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            Start(2, byte & 0x0Fu, 0x800);
        } else if (byte >= 0xF0 && byte <= 0xF7) {
            Start(3, byte & 0x07u, 0x10000);
        }
    }
    /// True while a sequence waits for continuation bytes.
    bool IsPending() const { return mExpected > 0; }
    /// Drops a sequence still open (at the end of the data).
    void Reset() { mExpected = 0; }

private:
    void Start(int expected, uint32_t bits, uint32_t minimum)
    {
        mExpected = expected;
        mCodePoint = bits;
        mMinimum = minimum;
    }
    template <class Emit>
    void Complete(Emit& emit)
    {
        // Overlong forms would smuggle in "/", line ends or zeros past byte-level checks.
        const uint32_t p = mCodePoint;
        if (p < mMinimum || (p >= 0xD800 && p <= 0xDFFF) || p > 0x10FFFF) {
            emit(kUTF8BrokenCharacter);
            return;
        }
        if (p == 0xFEFF)
            return;
        if (p < 0x10000) {
            emit(static_cast<char16_t>(p));
            return;
        }
        emit(static_cast<char16_t>(((p - 0x10000) >> 10) + 0xD800));
        emit(static_cast<char16_t>((p & 0x3FF) | 0xDC00));
    }

    int mExpected = 0;
    uint32_t mCodePoint = 0;
    uint32_t mMinimum = 0;
};
