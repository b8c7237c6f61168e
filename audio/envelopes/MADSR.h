#pragma once

/// The settings of an attack-decay-sustain-release envelope that a plug-in's voices follow. Its
/// tremolo rate is kept as log10 of the rate in hertz: from 0.01 Hz to 100 Hz, 6 Hz by default.
class MADSR
{
public:
    static constexpr double MinTremoloRate = -2.0;
    static constexpr double MaxTremoloRate = 2.0;
    static constexpr double DefTremoloRate = 0.7781512503836436; // log10 6
};
