#pragma once

#include "io/MVariant.h"

#include <cstdint>

/// An integer of a definition kept to [low, high]: read in 64 bits so that a huge number clamps
/// to the end it passes instead of wrapping into a small or negative one.
inline int32_t MDefinitionInt(const MVariant& value, int32_t low, int32_t high)
{
    const int64_t number = value.GetInt64();
    return number < low ? low : (number > high ? high : static_cast<int32_t>(number));
}

/// The ranges definitions are kept to: coordinates and sizes of controls in pixels, layout
/// ratios (shares of free space), borders, spacings, spans and grid columns.
namespace MDefinitionLimits {
constexpr int32_t Coordinate = 32767;
constexpr int32_t Size = 32767;
constexpr int32_t Ratio = 10000;
constexpr int32_t Border = 1024;
constexpr int32_t Space = 1024;
constexpr int32_t Span = 1024;
constexpr int32_t Columns = 1024;
/// Columns or rows of a splitter.
constexpr int32_t SplitterCells = 256;
} // namespace MDefinitionLimits
