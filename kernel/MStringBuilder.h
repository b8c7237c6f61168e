#pragma once

#include "kernel/MString.h"

/// Makes building a long text one character at a time cheap: characters gather in a buffer of
/// 256 slots and reach the target string 255 at a time. Borrows the target, which must outlive
/// the builder. Flush before reading the target; the destructor flushes what is left.
class MStringBuilder
{
public:
    /// Appends to target (its current text is kept).
    explicit MStringBuilder(MStringT<60>& target) : mTarget(&target) {}
    /// Flushes the characters still buffered.
    ~MStringBuilder() { Flush(); }
    MStringBuilder(const MStringBuilder&) = delete;
    MStringBuilder& operator=(const MStringBuilder&) = delete;

    /// Buffers c; a full buffer goes to the target at once.
    void Append(MChar c)
    {
        mBuffer[mCount++] = c;
        if (mCount == kSlotCount - 1)
            Flush();
    }
    /// Buffers every character of text (a Literal's bytes widened).
    void Append(const MStringT<60>& text);
    /// Appends the buffered characters (zero characters included) to the target and empties the buffer.
    void Flush();

private:
    // One slot stays free, as the terminator's place.
    static constexpr int kSlotCount = 256;

    MStringT<60>* mTarget;
    MChar mBuffer[kSlotCount];
    int mCount = 0;
};
