#pragma once

#include <cstdint>

namespace MOrientation {
/// The direction of scroll bars, splitters and gradients.
enum Enum : int32_t
{
    Horizontal = 1, ///< along x; a gradient's colour changes from left to right
    Vertical = 2,   ///< along y; a gradient's colour changes from top to bottom
};
} // namespace MOrientation
