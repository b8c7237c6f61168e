#pragma once

#include "kernels/MOscillatorInterpolator.h"

/// Reads samples of an oscillator cycle, plainly or through one of the 29 shape transformations,
/// by the processor's kernels. Static operations only; any thread, touching only the arrays given.
class MOscillatorTransformation
{
public:
    /// The transformation types 1 .. kTypeCount; 0 reads plainly, and higher types write nothing.
    static constexpr int kTypeCount = 29;

    /// Writes count samples read at the phases start, start + step, ... (cycles) to out and
    /// returns the phase after the last one. Type 0 reads plainly (cubic or linear) and ignores
    /// the amounts; another type takes amount for every sample when |amountStep| < 1e-10,
    /// otherwise amount + i × amountStep clamped to 0 .. 1 for sample i.
    static double ProcessSamples(const MOscillatorInterpolator& source, int type, float* out, double start,
                                 double step, double amount, double amountStep, int count, char cubic);

    /// Writes count samples read at positions (cycles) to out, through transformation type with
    /// the amount of sample i being amounts[i >> amountShift]; type 0 needs no amounts (null
    /// allowed), a type outside 0 .. kTypeCount writes nothing.
    static void ProcessSamplesByIndices(const MOscillatorInterpolator& source, int type, float* out,
                                        const float* positions, const float* amounts, int amountShift,
                                        int count, char cubic);
};
