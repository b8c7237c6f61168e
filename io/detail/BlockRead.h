#pragma once
// Reading from a block of memory at a position, shared by the streams over memory and mapped
// files. Included by .cpp files of io only.
#include "kernel/MException.h"

#include <algorithm>
#include <cstring>

namespace BlockRead {

/// Copies up to count bytes of the size-byte block from position on into data (the two may
/// overlap), advances position and returns the count; 0 at the end. Throws "Trying to read a
/// block of negative size." (code 0) for a negative count.
inline long long Read(const unsigned char* block, long long size, long long& position, void* data, long long count)
{
    if (count < 0)
        throw MException("", "Trying to read a block of negative size.", 0);
    const long long available = std::min(count, size - position);
    if (available <= 0)
        return 0;
    std::memmove(data, block + position, static_cast<size_t>(available));
    position += available;
    return available;
}

} // namespace BlockRead
