#pragma once

#include "kernel/MString.h"

#include <cstdint>

/// Reads values back from a text laid out by a pattern in the formatter's placeholder syntax
/// ("{0:02}:{1:02}"): the constructor matches the whole text in one pass and captures the piece
/// standing in each placeholder's place; arg calls then convert the pieces in index order, and
/// Count tells how many values the text really held. A mismatch silently ends the match.
/// A placeholder whose index lies outside 0 to 31 matches its piece and keeps nothing.
/// Shares the text read-only with the caller; used by the creating thread only.
class MStringScanner
{
public:
    /// Matches text against pattern; throws MException (code 0) when the pattern ends inside a
    /// placeholder, wherever the match stops.
    MStringScanner(MStringT<60> pattern, const MStringT<60>& text);

    /// Reads the next piece as an optional sign and decimal digits ("x": hexadecimal), wrapping at
    /// 64 bits; a piece without a number stores 0 and still counts as read.
    MStringScanner& arg(long long& value);
    /// As the 64-bit form, wrapping at the argument's width, but a piece without a number stores
    /// 0 and lowers Count to this value's index, so nothing further is read.
    MStringScanner& arg(int& value);
    /// As arg(int&).
    MStringScanner& arg(short& value);
    /// As arg(int&).
    MStringScanner& arg(char& value);
    /// Reads the next piece as the longest leading floating-point number ("," read as "."), 0
    /// when there is none.
    MStringScanner& arg(double& value);
    /// As arg(double&); values beyond the float range become infinities.
    MStringScanner& arg(float& value);

    /// The highest placeholder index the match reached plus one.
    int GetSlotCount() const { return mSlotCount; }

    /// The number of values the text held: the placeholders the match reached, lowered by a
    /// failed int, short or char read. An arg call at or past it leaves its argument untouched.
    int32_t Count = 0;

private:
    struct Slot
    {
        MStringT<60> text;
        uint8_t flags = 0;
    };
    static constexpr int kSlotCount = 32;
    static constexpr uint8_t kHexadecimal = 1;

    template <class PatternChar, class TextChar>
    const PatternChar* Match(const PatternChar* p, const TextChar* text, int length);
    template <class PatternChar, class TextChar>
    const PatternChar* Capture(const PatternChar* p, const TextChar* text, int length, int& cursor);
    /// The slot the next arg call reads; null when the value is not available.
    const Slot* GetNextSlot() const;
    template <class T>
    MStringScanner& ReadInteger(T& value);

    Slot mSlots[kSlotCount];
    MStringT<60> mText;
    int32_t mSlotCount = 0;
    int32_t mNextValue = 0;
};
