#pragma once

#include "graphics/MColorOp.h"
#include "kernel/MColor.h"

#include <cstdint>

/// The settings of every line operation of a drawer: colour, width and colour operation.
struct MLineParams
{
    MColor Color;
    /// Pixels; the software drawer's lines are always one pixel wide and do not read it.
    int32_t Width = 1;
    MColorOp::Enum Op = MColorOp::AlphaBlend;
};
