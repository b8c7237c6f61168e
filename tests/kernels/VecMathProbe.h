#pragma once

#include "kernels/MKernelDispatch.h"

// The inline vector functions of the wider builds run over arrays, in blocks of width 8 or 4
// (count a multiple of it). Compiled once per build; the baseline build has no vector functions
// and its probes write nothing.

enum class VecMathFunction
{
    Exp,
    Log,
    Sin,
    Cos,
};

/// out[i] = function(in[i]) through the vector function on blocks of width floats.
template <MKernelBuild kBuild>
void ProbeVecMath(VecMathFunction function, float* out, const float* in, int count, int width);
/// out[i] = MVec_Pow(base[i], exponent[i]) on blocks of width floats.
template <MKernelBuild kBuild>
void ProbeVecPow(float* out, const float* base, const float* exponent, int count, int width);
/// The double forms (exponential, logarithm and sine) on blocks of width 4 or 2 doubles.
template <MKernelBuild kBuild>
void ProbeVecMathDouble(VecMathFunction function, double* out, const double* in, int count, int width);
template <MKernelBuild kBuild>
void ProbeVecPowDouble(double* out, const double* base, const double* exponent, int count, int width);
