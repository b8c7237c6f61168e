#pragma once
// The byte-at-a-time UTF-8 decoder of the system's text rules, shared by the line readers of
// the streams. Included by .cpp files of io only.
#include <cstdint>

namespace UTF8Detail {

/// Decodes UTF-8 one byte at a time. A broken sequence gives U+0001 and swallows the byte that
/// broke it; stray continuation bytes and 0xF8 to 0xFF are ignored; U+FEFF is dropped wherever
/// it stands; code points from U+10000 become surrogate pairs; overlong forms are accepted.
/// The caller handles the zero byte (it ends text) before feeding bytes.
class Decoder
{
public:
    /// Feeds one byte; emit(char16_t) receives the 0, 1 or 2 characters it completes.
    template <class Emit>
    void Put(uint8_t byte, Emit&& emit)
    {
        if (mExpected == 0) {
            if (byte < 0x80) {
                emit(static_cast<char16_t>(byte));
            } else if (byte >= 0xC0 && byte <= 0xDF) {
                Start(1, byte & 0x1F);
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                Start(2, byte & 0x0F);
            } else if (byte >= 0xF0 && byte <= 0xF7) {
                Start(3, byte & 0x07);
            }
            return;
        }
        if (byte < 0x80 || byte > 0xBF) {
            mExpected = 0;
            emit(char16_t{1});
            return;
        }
        mCodePoint = (mCodePoint << 6) | (byte & 0x3Fu);
        if (--mExpected > 0)
            return;
        if (mCodePoint == 0xFEFF)
            return;
        if (mCodePoint < 0x10000) {
            emit(static_cast<char16_t>(mCodePoint));
            return;
        }
        emit(static_cast<char16_t>(((mCodePoint - 0x10000) >> 10) + 0xD800));
        emit(static_cast<char16_t>((mCodePoint & 0x3FF) | 0xDC00));
    }
    /// Drops a sequence still open (at the end of the text).
    void Reset() { mExpected = 0; }

private:
    void Start(int expected, uint32_t bits)
    {
        mExpected = expected;
        mCodePoint = bits;
    }

    int mExpected = 0;
    uint32_t mCodePoint = 0;
};

} // namespace UTF8Detail
