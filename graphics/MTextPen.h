#pragma once

#include <cstdint>

/// The pen of one run of text: advances add up in 1/64 pixel, and each glyph lands on the pen's
/// position rounded to a whole pixel, so gaps stay even however the advances' fractions fall.
/// Measuring and drawing walk a run alike from its start, and so agree to the pixel. A value.
class MTextPen
{
public:
    /// Moves the pen by an advance in 1/64 pixel; the whole pixels the item takes (0 for an
    /// advance the rounding swallows, negative for a negative letter spacing).
    int Advance(int64_t advance)
    {
        const int before = GetX();
        mPosition += advance;
        return GetX() - before;
    }
    /// The pen's position in whole pixels from the run's start (halves round up).
    int GetX() const { return static_cast<int>((mPosition + 32) >> 6); }

private:
    int64_t mPosition = 0;
};
