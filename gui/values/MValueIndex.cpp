/*
 * Moves an index within its count by steps, ratios or direct choice, writing through one pointer
 * that leads to the caller's variable or the object's own. These calls set the changed mark even
 * when the index stays put; their result tells whether it moved.
 */
#include "gui/values/MValueIndex.h"

#include <cmath>

MValueIndexBase::MValueIndexBase(const MTypeStorage<int, int>& storage, int count)
    : mCount(count < 0 ? 0 : count)
{
    if (storage.IsBound())
        mIndex = const_cast<int*>(storage.Used());
    else
        mOwnIndex = storage.Get();
    // Clamping writes back into a caller's variable, and the default is taken afterwards: 9 among
    // 4 entries makes both 3.
    Index() = ClampIndex(Index());
    mDefault = Index();
}

void MValueIndexBase::EnsureRange()
{
    if (mCount == 0) {
        Index() = 0;
        mChanged = 1;
        return;
    }
    if (Index() < 0) {
        Index() = 0;
        mChanged = 1;
    } else if (Index() >= mCount) {
        Index() = mCount - 1;
        mChanged = 1;
    }
}

bool MValueIndexBase::Step(long long step)
{
    const int old = Index();
    mChanged = 1;
    if (step != 0)
        Index() = ClampIndex(static_cast<long long>(old) + step);
    EnsureRange();
    return Index() != old;
}

bool MValueIndexBase::UpDown(int direction, int /*shift*/)
{
    return Step(direction);
}

bool MValueIndexBase::Increase(int steps)
{
    // Widened before negating, because the negative of the lowest int does not fit an int.
    const long long magnitude = steps < 0 ? -static_cast<long long>(steps) : steps;
    // Four steps make one move, and fewer still make one: 3 gives 1, 9 gives 2.
    const long long count = magnitude >= 4 ? magnitude / 4 : 1;
    return Step(steps == 0 ? 0 : (steps < 0 ? -count : count));
}

int MValueIndexBase::RatioToIndex(double ratio, int count)
{
    if (count < 2 || std::isnan(ratio))
        return 0;
    // With 4 entries, ratio 1/3 gives 0.83 and so index 1; ratio 1 gives 3.5, which rounds to 4
    // and needs the clamp to 3.
    double x = std::nearbyint(ratio * count - 0.5);
    x = x < 0 ? 0 : (x > count - 1 ? count - 1 : x);
    return static_cast<int>(x);
}

bool MValueIndexBase::SetRatio(double ratio)
{
    const int index = RatioToIndex(ratio);
    mChanged = 1;
    const bool differed = Index() != index;
    Index() = index;
    EnsureRange();
    return differed;
}

bool MValueIndexBase::SetAvailableValue(int index)
{
    index = ClampIndex(index);
    mChanged = 1;
    const bool differed = Index() != index;
    Index() = index;
    return differed;
}
