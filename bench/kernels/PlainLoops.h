#pragma once

#include "kernels/MKernelDispatch.h"

// The peers of the array kernels: the loops anyone would write, compiled with -O3 for the same
// instruction sets as each kernel build (once per build).

template <MKernelBuild kBuild>
void PlainMultiplyAdd(float* dst, const float* src, int count, float factor);
template <MKernelBuild kBuild>
void PlainLimit(float* dst, const float* src, int count, float low, float high);
template <MKernelBuild kBuild>
void PlainSplit(float* dst, float* dst2, const float* src, int count);
template <MKernelBuild kBuild>
void PlainComplexConjugate(float* dst, const float* src, const float* src2, int count);
template <MKernelBuild kBuild>
void PlainRamp(float* dst, int count, double start, double step);
template <MKernelBuild kBuild>
void PlainNormalize(double* dst, const double* src, int count);
template <MKernelBuild kBuild>
void PlainPerpendicular(double* dst, const double* src, int count);
