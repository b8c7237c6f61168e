#pragma once

#include "kernels/MKernelDispatch.h"

// Frames of each build run with a processor that marks every output with the path that made it:
// path * 10000 is added, where path is the block width (8 or 4 floats, 4 or 2 doubles) or 1 for
// the element function. Compiled once per build.

/// MVectorize1to1 over floats: out[i] = in[i] + mark.
template <MKernelBuild kBuild>
void ProbeVectorize1to1(float* out, const float* in, int count);
/// MVectorize1to1 over doubles: out[i] = in[i] + mark.
template <MKernelBuild kBuild>
void ProbeVectorize1to1Double(double* out, const double* in, int count);
/// MVectorize2Sto1 over floats: out[i] = in[i] + in2[(startIndex + i) >> shift] + mark.
template <MKernelBuild kBuild>
void ProbeVectorize2Sto1(float* out, const float* in, const float* in2, int startIndex, int shift, int count);
/// MVectorizeManualto1: out[i] = in[2i] + 100 in[2i + 1] + mark.
template <MKernelBuild kBuild>
void ProbeVectorizeManualto1(float* out, const int* in, int count);
