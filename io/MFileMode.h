#pragma once

#include "kernel/MSet.h"

/// The bits of a file stream's open mode, combined in an MSet<unsigned char>.
namespace MFileMode {
enum Enum : unsigned char
{
    Read = 1,   ///< reading
    Write = 2,  ///< writing
    Create = 4, ///< replace any existing file by a new empty one
};
} // namespace MFileMode
