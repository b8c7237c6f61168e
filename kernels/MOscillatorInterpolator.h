#pragma once

/// The single-cycle table an oscillator hands to the read-out kernels. samples points at sample 0
/// of 8192 floats; the float before it and the two after sample 8191 are guards that must hold
/// copies of samples 8191, 0 and 1 whenever a kernel reads the table. The owner (the oscillator
/// model) keeps the storage alive; no kernel writes the record or the table.
struct MOscillatorInterpolator
{
    static constexpr int kCycleLength = 8192;

    const float* samples = nullptr;
};
