/*
 * Replaces flagged characters in one pass over the text. SetReplacement fills the flags and texts
 * that Replace reads; replacement texts are not scanned again, so a replacement may contain
 * replaced characters.
 */
#include "kernel/MCharReplacer.h"

#include <algorithm>

void MCharReplacer::SetReplacement(MChar c, const MStringT<60>& replacement)
{
    assert(c < 256 && "only codes below 256 are replaced");
    // The flag marks the character, not its text, so an empty replacement removes it.
    mFlags[c] = 1;
    mTexts[c] = replacement;
}

MStringT<60> MCharReplacer::Replace(const MStringT<60>& text) const
{
    return text.VisitText([&](const auto* chars) {
        const int length = text.GetLength();
        auto isReplaced = [&](char16_t c) { return c < 256 && mFlags[c] != 0; };
        int first = 0;
        while (first < length && !isReplaced(MCharCode(chars[first])))
            ++first;
        if (first == length)
            return text;

        // Output is gathered in a local buffer so the result grows in large steps.
        constexpr int kBufferSize = 1024;
        MChar buffer[kBufferSize];
        int buffered = 0;
        MStringT<60> result;
        auto put = [&](auto source, int count) {
            while (count > 0) {
                // A piece that does not fit is split: with 1000 characters buffered and 100 to
                // add, 24 go in, the buffer is flushed, and 76 follow.
                const int step = std::min(count, kBufferSize - buffered);
                MStringHeapBlock::CopyWidened(buffer + buffered, source, step);
                buffered += step;
                source += step;
                count -= step;
                if (buffered == kBufferSize) {
                    result.AppendString(buffer, buffered);
                    buffered = 0;
                }
            }
        };
        // The scan has shown that this prefix holds nothing to replace, so it is copied whole.
        put(chars, first);
        for (int i = first; i < length; ++i) {
            const char16_t c = MCharCode(chars[i]);
            if (!isReplaced(c)) {
                const MChar plain(c);
                put(&plain, 1);
                continue;
            }
            const MStringT<60>& replacement = mTexts[c];
            replacement.VisitText([&](const auto* with) { put(with, replacement.GetLength()); });
        }
        // Writes what the last full-buffer flush left behind.
        result.AppendString(buffer, buffered);
        return result;
    });
}
