#include "kernel/MStringBuilder.h"

#include <algorithm>

void MStringBuilder::Append(const MStringT<60>& text)
{
    text.VisitText([&](const auto* chars) {
        int remaining = text.GetLength();
        while (remaining > 0) {
            const int step = std::min(remaining, kSlotCount - 1 - mCount);
            MStringHeapBlock::CopyWidened(mBuffer + mCount, chars, step);
            mCount += step;
            chars += step;
            remaining -= step;
            if (mCount == kSlotCount - 1)
                Flush();
        }
    });
}

void MStringBuilder::Flush()
{
    if (mCount == 0)
        return;
    // All buffered characters go, zero characters included: ending at the first zero would
    // drop text depending on where a flush happened to fall.
    mTarget->AppendString(mBuffer, mCount);
    mCount = 0;
}
