#pragma once
// The byte scrambler of the compressing streams, behind one call.
#include "kernel/MException.h"

namespace Scramble {

/// The state a scrambled stream starts from at every Reset.
constexpr unsigned char kInitialState = 0;

/// Scrambles or unscrambles count bytes in place, advancing state.
inline void Apply(unsigned char* /*bytes*/, long long /*count*/, unsigned char& /*state*/)
{
    // FIXME: wire the kernels' byte scrambler once that library is on this branch.
    throw MException("", "Service \"scramble compressed data\" is not implemented.", 1);
}

} // namespace Scramble
