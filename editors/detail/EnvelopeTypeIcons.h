#pragma once

// The pictures of the envelope point types that the graph's context window shows.

class MAlphaMask;

namespace EnvelopeTypeIcons {

/// The side of every icon in pixels.
inline constexpr int kSize = 48;

/// Makes mask a kSize x kSize coverage picture of the curve of point type (0 .. 12); another
/// type leaves the picture empty.
void Draw(MAlphaMask& mask, int type);

} // namespace EnvelopeTypeIcons
