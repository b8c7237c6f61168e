#pragma once

#include "kernel/MColor.h"

#include <array>

/// What every equaliser of the framework shares whatever its band filter: the frequency range
/// of its bands on a log10 scale and the colours that tell its bands apart. One set per filter
/// type; the colours are made on first use, by whichever thread comes first.
template <class Filter>
class MEqualizerBaseT
{
public:
    static constexpr int kBandColorCount = 10;
    static constexpr double MINEQFREQUENCYLOG = 1.3010299956639813; // log10 20
    static constexpr double MAXEQFREQUENCYLOG = 4.301029995663981;  // log10 20000

    /// Band k's colour is entry k modulo the count: five pairs of a bright (value 120) and a dim
    /// (value 60) hue, fully saturated and opaque.
    static const std::array<MColor, kBandColorCount>& BandColors()
    {
        static const std::array<MColor, kBandColorCount> colors = [] {
            constexpr unsigned char kHues[kBandColorCount] = {192, 160, 128, 96, 64, 32, 255, 224, 192, 160};
            std::array<MColor, kBandColorCount> made;
            for (int i = 0; i < kBandColorCount; ++i) {
                MColor color(255, 255, 255, 255);
                color.SetHSV(kHues[i], 255, i % 2 == 0 ? 120 : 60);
                color.Alpha = 255;
                made[i] = color;
            }
            return made;
        }();
        return colors;
    }
};
