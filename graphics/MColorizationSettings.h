#pragma once

#include "kernel/MColor.h"

/// How a picture is recoloured and adjusted after loading (MBitmap::Colorize). A plain value;
/// the defaults change nothing.
struct MColorizationSettings
{
    /// Nothing happens while clear.
    char enabled = 0;
    /// The target colour; its alpha is the strength of the recolouring (0 none, 255 full).
    MColor colour{0, 0, 0, 0};
    /// Added to every channel, in units of 255; neutral 0.
    double brightness = 0;
    /// Contrast around the middle grey; neutral 1.
    double contrast = 1;
    /// Saturation change, in units of 255; neutral 0.
    double saturation = 0;
    /// Hue shift, in units of 255 (a whole turn); neutral 0.
    double hue = 0;
    /// Keeps the target's saturation (with brightnessFlag clear: the pixel's largest channel as value).
    char keepSaturation = 0;
    /// Lets the target move the brightness through MColor::Colorize.
    char brightnessFlag = 0;
    /// The brightness rule handed to MColor::Colorize.
    MColorizationBrightnessAlgorithm::Enum brightnessAlgorithm =
        MColorizationBrightnessAlgorithm::FullBrightness;
};
