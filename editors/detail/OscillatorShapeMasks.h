#pragma once

// The masks of the oscillator editor's shape buttons: drawn at build time from the oscillator's own
// essential shapes (tools/oscillator) into a resource library compiled into the editors, and
// loaded from it by name.

#include "audio/oscillators/MOscillator.h"
#include "graphics/MAlphaMask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

class MMemoryStream;
class MResourceLibrary;

namespace OscillatorShapeMasks {

/// A mask's resource name and the essential shape it pictures.
struct Entry
{
    const char* Name;
    const double* Shape;
};
inline const Entry kEntries[4] = {{"OscShapeSine", &MOscillator::Sine},
                                  {"OscShapeRect", &MOscillator::Rectangle},
                                  {"OscShapeTriangle", &MOscillator::Triangle},
                                  {"OscShapeSaw", &MOscillator::Saw}};

inline constexpr int kWidth = 16;
inline constexpr int kHeight = 12;

/// A kWidth x kHeight picture of an essential shape's curve, each column joined to the one
/// before. The shape tables must be filled (MOscillator::InitializeEssentialShapes).
inline void Draw(MAlphaMask& mask, int shape)
{
    mask.Create({kWidth, kHeight});
    mask.Fill(0);
    const float* samples = MOscillator::Essentials[shape];
    uint8_t* data = mask.GetData();
    const double mid = (kHeight - 1) / 2.0;
    int previous = -1;
    for (int x = 0; x < kWidth; ++x) {
        const int k = (x * MOscillator::kCycle + kWidth / 2) / kWidth % MOscillator::kCycle;
        const int y =
            std::clamp(static_cast<int>(std::lround(mid - samples[k] * (mid - 0.5))), 0, kHeight - 1);
        const int from = previous < 0 ? y : std::min(previous, y);
        const int to = previous < 0 ? y : std::max(previous, y);
        for (int row = from; row <= to; ++row)
            data[row * kWidth + x] = 255;
        previous = y;
    }
}

/// The library's bytes, written by the build.
extern const unsigned char* const Block;
extern const int32_t BlockSize;

/// The library over the compiled-in block, read in place. One thread at a time.
class Library
{
public:
    /// Raises the library's errors for a broken block.
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    /// Loads the mask stored under the name (a zlib stream of a "MASK" stream); raises the
    /// library's error for a name it does not hold.
    void Load(MAlphaMask& mask, const char* name);
    /// True when the library holds the name.
    [[nodiscard]] bool Exists(const char* name) const;

private:
    std::unique_ptr<MMemoryStream> mBlock;
    std::unique_ptr<MResourceLibrary> mLibrary;
};

} // namespace OscillatorShapeMasks
