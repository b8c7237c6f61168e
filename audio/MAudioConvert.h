#pragma once

#include <cstdint>

class MAudioBuffer;

/// The sample conversion of MAudioBuffer::Convert without the buffer: the readers convert
/// block by block into channels they have sized once.
namespace MAudioConvert {

/// True for the widths the conversion reads: 8, 16, 24, 32 and 64 bits.
bool IsValidWidth(int bits);

/// Converts frames interleaved little-endian frames of channels + skipChannels samples of a
/// valid width into out[0 .. channels - 1], each receiving frames floats.
void Frames(const void* data, long long frames, int bits, bool isFloat, int channels, int skipChannels,
            float* const* out);

/// The same into the first channels channels of buffer from frame startFrame on; the frames
/// must lie within its length.
void FramesInto(MAudioBuffer& buffer, long long startFrame, const void* data, long long frames, int bits,
                bool isFloat, int channels, int skipChannels);

/// As FramesInto for 8-bit samples stored signed (AIFF), 0 being silence: s × (1/127).
void Signed8FramesInto(MAudioBuffer& buffer, const void* data, long long frames, int channels);

} // namespace MAudioConvert
