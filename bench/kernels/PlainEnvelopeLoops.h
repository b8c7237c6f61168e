#pragma once

#include "kernels/MKernelDispatch.h"

// The peers of the envelope, curve, panorama and stretch kernels: the loops anyone would write
// from the formulas, calling the C library where they need a function, compiled with -O3 for
// the same instruction sets as each kernel build (once per build).

template <MKernelBuild kBuild>
void PlainLinearRun(float* out, double start, double step, int count, double slope, double intercept);
template <MKernelBuild kBuild>
void PlainSaw(float* out, const float* x, int count, float x0, float rate, float amplitude, float base);
template <MKernelBuild kBuild, class T>
void PlainSines(T* out, const T* x, int count, T x0, T w, T amplitude, T middle);
template <MKernelBuild kBuild>
void PlainBell(double* out, const double* x, int count, double minusCentre, double scale, double height);
template <MKernelBuild kBuild>
void PlainCubicRun(float* out, double start, double step, int count, const double* c);
template <MKernelBuild kBuild>
void PlainBezier(double* out, const double* x, int count, const double* c, double offset, double base,
                 double slope, double scale);
/// record: offset, scale, base, span, inner power, outer power.
template <MKernelBuild kBuild, class T>
void PlainExponential(T* out, const T* x, int count, const double* record);
template <MKernelBuild kBuild>
void PlainPanorama(float* dstLeft, float* dstRight, const float* srcLeft, const float* srcRight, int count,
                   float volume, float pan, float width, const float* gains);
template <MKernelBuild kBuild>
void PlainStretch(float* dst, int count, const float* src, int maxPosition, double position, double step);
