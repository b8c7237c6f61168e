#pragma once

class MBitmap;
class MStream;

/// The decoders of knob strips: a control's picture in frames of equal height stacked from the
/// top, stored as differences between frames.
class MBitmapRepository
{
public:
    /// Undoes method 1 in place: every byte outside the first frame was stored as (value -
    /// value one frame above - 128) mod 256. Palettised strips are made RGBA first.
    static void DecompressKnobImage1(MBitmap& strip, int frameHeight);
    /// Method 2: installs width x height alpha bytes read from alpha (blocks of 4,096; a short
    /// one raises the stream read error), then undoes the alpha of later frames, stored as
    /// (alpha - first-frame alpha + 128) mod 256.
    static void DecompressKnobImage2(MBitmap& strip, int frameHeight, MStream& alpha);
};
