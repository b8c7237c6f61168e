#pragma once

#include <cstdint>

/// A mouse cursor: one of the standard cursors (MStdCursor), or a picture of a style or a
/// control deriving from it. The window system shows it.
class MCursor
{
public:
    explicit MCursor(int32_t standard = 0) : Standard(standard) {}
    virtual ~MCursor() = default;

    /// The standard cursor it stands for.
    int32_t Standard;
};
