#pragma once

#include "kernels/MKernelDispatch.h"

// The stream scrambler: XORs bytes in place with a keystream that depends only on a one-byte
// state the caller keeps between calls. Running it again from the same state restores the
// bytes, so writing and reading a scrambled stream make the same call:
//
//     unsigned char state = kMCypherInitialState;   // on every reset of the stream
//     MArray_MCypherPtr(bytes, count, state);        // after compressing / before decompressing
//
// A run split over several calls, the state carried from one to the next, comes out exactly as
// one call over the whole run. A count of zero or less changes neither the bytes nor the state.

/// The keystream: byte i is XORed with s, then s becomes ((s + kMCypherAddend) mod 256) XOR
/// kMCypherMask. An odd addend and an even mask make every state come back only after 256 bytes.
inline constexpr unsigned char kMCypherAddend = 0x6B;
inline constexpr unsigned char kMCypherMask = 0xA4;
/// The state a compressed stream starts from after a reset, when writing and when reading.
inline constexpr unsigned char kMCypherInitialState = 0x5D;

/// Rewrites data[0 .. count) in place and leaves the advanced state in state.
using MArray_MCypherKernel = void(unsigned char* data, int count, unsigned char& state);

/// The scrambler; the only way to call it.
extern MKernelPtrT<MArray_MCypherKernel> MArray_MCypherPtr;

/// The scrambler's builds; callers go through MArray_MCypherPtr.
template <MKernelBuild kBuild>
MArray_MCypherKernel MArray_MCypher;
