/*
 * Turns a phase ramp, or positions given by the caller, into samples of a cycle. ProcessSamples
 * lays out positions and transformation amounts in scratch memory and hands them to
 * ProcessSamplesByIndices, which picks the kernel from a table; type 0 goes straight to the plain
 * readers before any scratch is set up. No state is kept between calls, so a caller continues a
 * cycle by passing the returned phase as the next start.
 */
#include "audio/oscillators/MOscillatorTransformation.h"

#include "kernel/MTemp.h"
#include "kernels/MOsc.h"
#include "kernels/MOscTransform.h"

#include <algorithm>
#include <cmath>

namespace {

// The transformation kernels by type (1 .. 29).
MKernelPtrT<MOscTransformKernel>* const kTransforms[MOscillatorTransformation::kTypeCount] = {
    &MOscTransform_PWMPtr,
    &MOscTransform_PWMSmoothPtr,
    &MOscTransform_PWMPaddedPtr,
    &MOscTransform_SyncPtr,
    &MOscTransform_SyncWindowPtr,
    &MOscTransform_SyncWindowFullPtr,
    &MOscTransform_SyncAMPtr,
    &MOscTransform_ASyncPtr,
    &MOscTransform_ASyncWindowPtr,
    &MOscTransform_ASyncWindowFullPtr,
    &MOscTransform_BendPtr,
    &MOscTransform_PhasePtr,
    &MOscTransform_MirrorDoublePtr,
    &MOscTransform_MirrorPWMPtr,
    &MOscTransform_MirrorSmoothPtr,
    &MOscTransform_ReversePtr,
    &MOscTransform_ReverseBlendPtr,
    &MOscTransform_InvertPtr,
    &MOscTransform_InvertVerticalPtr,
    &MOscTransform_MaximizePtr,
    &MOscTransform_ZeroUnderPtr,
    &MOscTransform_PowerPtr,
    &MOscTransform_QuantizePtr,
    &MOscTransform_SelfAMPtr,
    &MOscTransform_ReversedAMPtr,
    &MOscTransform_Recurse1Ptr,
    &MOscTransform_Recurse2Ptr,
    &MOscTransform_RecurseSynced1Ptr,
    &MOscTransform_RecurseSynced2Ptr,
};

// Scratch of up to this many floats lives on the stack; more comes from the MTemp pool.
constexpr int kStackFloats = 1024;

} // namespace

double MOscillatorTransformation::ProcessSamples(const MOscillatorInterpolator& source, int type, float* out,
                                                 double start, double step, double amount, double amountStep,
                                                 int count, char cubic)
{
    if (type == 0)
        return cubic ? MOsc_GetFrom01CubicPtr(source, out, start, step, count)
                     : MOsc_GetFrom01Ptr(source, out, start, step, count);

    const bool perSample = std::fabs(amountStep) >= 1e-10 && count > 1;
    // Positions come first and the amounts behind them; the extra float holds the one amount
    // shared by all samples when there is no ramp. The 2049 floats on the stack thus cover 1024
    // samples with a ramp or 2048 without.
    const int scratchFloats = std::max(count, 0) * (perSample ? 2 : 1) + 1;
    float onStack[2 * kStackFloats + 1];
    MTemp pooled;
    float* scratch = onStack;
    if (scratchFloats > 2 * kStackFloats + 1) {
        pooled = MTemp::GetBuffer(scratchFloats * static_cast<int>(sizeof(float)));
        scratch = pooled.GetDataAs<float>();
    }
    float* positions = scratch;
    float* amounts = scratch + std::max(count, 0);

    const double next = MOsc_GeneratePositionsPtr(positions, start, step, count);
    // The kernels read amounts[i >> shift]: 30 sends every index below 2^30 to amounts[0], 0 gives
    // each sample its own.
    int shift = 30;
    if (perSample) {
        // Computed from i instead of accumulated, so rounding does not build up: 0.9 with a step
        // of 0.05 gives 0.9, 0.95, 1, and then 1 again by the clamp.
        for (int i = 0; i < count; ++i)
            amounts[i] = static_cast<float>(std::clamp(amount + i * amountStep, 0.0, 1.0));
        shift = 0;
    } else {
        amounts[0] = static_cast<float>(amount);
    }
    // A type outside the table writes nothing here, yet the advanced phase is still returned.
    ProcessSamplesByIndices(source, type, out, positions, amounts, shift, count, cubic);
    return next;
}

void MOscillatorTransformation::ProcessSamplesByIndices(const MOscillatorInterpolator& source, int type,
                                                        float* out, const float* positions,
                                                        const float* amounts, int amountShift, int count,
                                                        char cubic)
{
    // Guards the table look-up below, where type 1 is entry 0 and type 29 is entry 28.
    if (type < 0 || type > kTypeCount)
        return;
    if (type == 0) {
        if (cubic)
            MOsc_GetFrom01CubicByIndicesPtr(source, out, positions, count);
        else
            MOsc_GetFrom01ByIndicesPtr(source, out, positions, count);
        return;
    }
    (*kTransforms[type - 1])(source, out, positions, amounts, amountShift, count, cubic);
}
