#pragma once

#include <algorithm>

namespace MGuiDetail {
/// Moves the inclusive span [low, high] inside [screenLow, screenHigh]: back from the far edge
/// first, then forward from the near one, and cuts what still reaches past the far edge.
inline void PushInside(int& low, int& high, int screenLow, int screenHigh)
{
    if (high > screenHigh) {
        low -= high - screenHigh;
        high = screenHigh;
    }
    if (low < screenLow) {
        high += screenLow - low;
        low = screenLow;
    }
    high = std::min(high, screenHigh);
}
} // namespace MGuiDetail
