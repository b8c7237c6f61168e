#pragma once
// The byte scrambler of the compressing streams, behind one call that takes 64-bit counts.
#include "kernels/MArray_MCypher.h"

#include <algorithm>
#include <climits>

namespace Scramble {

/// The state a scrambled stream starts from at every Reset.
constexpr unsigned char kInitialState = kMCypherInitialState;

/// Scrambles or unscrambles count bytes in place, advancing state.
inline void Apply(unsigned char* bytes, long long count, unsigned char& state)
{
    while (count > 0) {
        const int piece = static_cast<int>(std::min<long long>(count, INT_MAX));
        MArray_MCypherPtr(bytes, piece, state);
        bytes += piece;
        count -= piece;
    }
}

} // namespace Scramble
