#pragma once

#include "kernel/MChar.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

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

/// MEncodeUTF8 into out, which has room for 3 bytes per character; the bytes written. Runs of
/// ASCII are copied 16 characters at a time.
template <class CharT>
std::size_t MEncodeUTF8To(const CharT* text, int length, uint8_t* out)
{
    static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2);
    uint8_t* o = out;
    int i = 0;
    while (i < length) {
        for (; length - i >= 16; i += 16, o += 16) {
            if constexpr (sizeof(CharT) == 1) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
                if (_mm_movemask_epi8(v) != 0)
                    break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            } else {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
                const __m128i wide = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-0x80));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) != 0xFFFF)
                    break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
            }
        }
        // The next 16 characters one at a time, never ending between the halves of a pair.
        int stop = length - i > 16 ? i + 16 : length;
        while (stop < length && MCharCode(text[stop - 1]) >= 0xD800 && MCharCode(text[stop - 1]) <= 0xDBFF)
            ++stop;
        MEncodeUTF8(text + i, stop - i, [&](uint8_t byte) { *o++ = byte; });
        i = stop;
    }
    return static_cast<std::size_t>(o - out);
}

/// MEncodeUTF8 through a stack chunk: write(const uint8_t*, std::size_t) receives the bytes in
/// pieces of at most a few kilobytes, so long texts cost no allocation.
template <class CharT, class Write>
void MEncodeUTF8Chunks(const CharT* text, int length, Write&& write)
{
    constexpr int kChunk = 1024;
    // Lone high surrogates at a chunk's end write nothing, so a pair completes within 4 bytes.
    uint8_t bytes[3 * kChunk + 4];
    int i = 0;
    while (i < length) {
        int stop = length - i > kChunk ? i + kChunk : length;
        while (stop < length && MCharCode(text[stop - 1]) >= 0xD800 && MCharCode(text[stop - 1]) <= 0xDBFF)
            ++stop;
        write(bytes, MEncodeUTF8To(text + i, stop - i, bytes));
        i = stop;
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
    /// Feeds size bytes, writing the characters to out (room for size characters: no byte gives
    /// more than one); the characters written. Runs of ASCII go 16 bytes at a time, and whole
    /// two- and three-byte sequences skip the byte-by-byte state.
    std::size_t PutBytes(const uint8_t* bytes, std::size_t size, char16_t* out)
    {
        char16_t* o = out;
        std::size_t i = 0;
        const auto emit = [&](char16_t c) { *o++ = c; };
        while (i < size) {
            if (mExpected == 0) {
                for (; size - i >= 16; i += 16, o += 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                    if (_mm_movemask_epi8(v) != 0)
                        break;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                                     _mm_unpacklo_epi8(v, _mm_setzero_si128()));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8),
                                     _mm_unpackhi_epi8(v, _mm_setzero_si128()));
                }
                if (i == size)
                    break;
                const uint32_t b = bytes[i];
                if (b < 0x80) {
                    *o++ = static_cast<char16_t>(b);
                    ++i;
                    continue;
                }
                if (b >= 0xC2 && b <= 0xDF && size - i >= 2 && IsContinuation(bytes[i + 1])) {
                    *o++ = static_cast<char16_t>(((b & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu));
                    i += 2;
                    continue;
                }
                if (b >= 0xE0 && b <= 0xEF && size - i >= 3 && IsContinuation(bytes[i + 1]) &&
                    IsContinuation(bytes[i + 2])) {
                    const uint32_t p =
                        ((b & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu);
                    // Overlong forms, surrogates and U+FEFF take the careful path below.
                    if (p >= 0x800 && (p < 0xD800 || p > 0xDFFF) && p != 0xFEFF) {
                        *o++ = static_cast<char16_t>(p);
                        i += 3;
                        continue;
                    }
                }
            }
            Put(bytes[i++], emit);
        }
        return static_cast<std::size_t>(o - out);
    }
    /// True while a sequence waits for continuation bytes.
    bool IsPending() const { return mExpected > 0; }
    /// Drops a sequence still open (at the end of the data).
    void Reset() { mExpected = 0; }

private:
    static bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }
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
