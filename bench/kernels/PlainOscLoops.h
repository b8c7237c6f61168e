#pragma once

#include "kernels/MKernelDispatch.h"

// The peers of the oscillator kernels and the vector maths: the loops anyone would write, one
// sample at a time with the C library's scalar functions, compiled -O3 for the same instruction
// sets as each kernel build (once per build).

/// The plain table read at positions: linear, or cubic when cubic is set.
template <MKernelBuild kBuild>
void PlainRead(const float* samples, float* out, const float* positions, int count, bool cubic);

/// The transforms a plain loop writes with the library: each maps or reshapes one sample and reads
/// the table linearly.
enum class PlainTransform
{
    Sync,           // p·(1 + 15a)
    SyncWindowFull, // cos
    SyncAM,         // sinf
    PWMSmooth,      // exp2f, powf
    Bend,           // expf, powf
    Power,          // exp2f, powf
};

template <MKernelBuild kBuild>
void PlainTransformLoop(PlainTransform transform, const float* samples, float* out, const float* positions,
                        const float* amounts, int count);

/// out[i] = f(in[i]) for f one of expf, logf, sinf, cosf (0 to 3).
template <MKernelBuild kBuild>
void PlainMath(int function, float* out, const float* in, int count);
/// out[i] = powf(base[i], exponent[i]).
template <MKernelBuild kBuild>
void PlainPow(float* out, const float* base, const float* exponent, int count);
