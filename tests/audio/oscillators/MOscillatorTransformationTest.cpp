/*
 * Checks that MOscillatorTransformation gives the same output as calling the matching kernels
 * directly. Each comparison renders a GuardedCycle twice, once through ProcessSamples or
 * ProcessSamplesByIndices and once through a kernel fed with positions and amounts prepared by the
 * test. The tests also cover the returned phase, types without a kernel, and the scratch memory,
 * which must go back to the pool and be reused.
 */
#include "audio/oscillators/MOscillatorTransformation.h"
#include "kernel/MTemp.h"
#include "kernels/MOsc.h"
#include "kernels/MOscTransform.h"
#include "tests/audio/AllocationCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A cycle with its guards: one before sample 0, two after sample 8191.
struct GuardedCycle
{
    // Sample i lives in storage[i + 1], which makes 1 + 8192 + 2 = 8195 floats. The second sine,
    // at five times the frequency, makes the cycle less symmetric than a plain sine.
    GuardedCycle()
    {
        for (int i = 0; i < 8192; ++i)
            storage[i + 1] =
                static_cast<float>(std::sin(2 * M_PI * i / 8192) + 0.3 * std::sin(2 * M_PI * 5 * i / 8192));
        // The guards continue the cycle periodically: storage[8192] is sample 8191, and storage[1]
        // and storage[2] are samples 0 and 1. They can be filled only after the loop.
        storage[0] = storage[8192];
        storage[8193] = storage[1];
        storage[8194] = storage[2];
        // The pointer skips the front guard, so samples[-1] is valid. It points into this object's
        // own vector, so a copy of the object would still refer to the original's storage.
        source.samples = storage.data() + 1;
    }
    std::vector<float> storage = std::vector<float>(8195);
    MOscillatorInterpolator source;
};

// The kernels by type, as the transformation table names them.
MKernelPtrT<MOscTransformKernel>* const kTransformKernels[] = {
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

// Stricter than comparing floats: 0 and -0 differ here, and NaNs with equal bits match. The size
// check comes first so that memcmp stays within both vectors.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

// Type 0 is the plain read-out kernel, linear or cubic, phase returned and all.
TEST(MOscillatorTransformation, TypeZeroEqualsTheReadOutKernels)
{
    const GuardedCycle cycle;
    for (const char cubic : {0, 1}) {
        SCOPED_TRACE(cubic ? "cubic" : "linear");
        std::vector<float> ours(300), kernel(300);
        // The amount 0.5 and its step 0.01 have no counterpart in the kernel call below, so they
        // must not influence type 0.
        const double phase = MOscillatorTransformation::ProcessSamples(cycle.source, 0, ours.data(), 0.9,
                                                                       0.0037, 0.5, 0.01, 300, cubic);
        const double expected = cubic ? MOsc_GetFrom01CubicPtr(cycle.source, kernel.data(), 0.9, 0.0037, 300)
                                      : MOsc_GetFrom01Ptr(cycle.source, kernel.data(), 0.9, 0.0037, 300);
        EXPECT_EQ(phase, expected);
        EXPECT_TRUE(SameBits(ours, kernel));
        // The run goes through 0.9 + 1.11 = 2.01 cycles, so the phase wraps to 0.01.
        EXPECT_NEAR(phase, std::fmod(0.9 + 300 * 0.0037, 1.0), 1e-6);
    }
}

// Every type reaches its own kernel, with one amount for the run or one per sample (clamped to
// 0 .. 1), on the stack for short runs and from the scratch pool for 2,000 samples; the result
// is the phase after the run.
TEST(MOscillatorTransformation, EachTypeCallsItsKernel)
{
    const GuardedCycle cycle;
    for (const int count : {1, 200, 2000})
        for (int type = 1; type <= MOscillatorTransformation::kTypeCount; ++type)
            for (const double amountStep : {0.0, 0.004}) {
                SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(count) +
                             " samples, step " + std::to_string(amountStep));
                // The pool's count is taken before the call and must be the same after it, so
                // whatever scratch was borrowed has been returned.
                const int64_t lent = MTemp::GetLentCount();
                std::vector<float> ours(count), kernel(count), positions(count), amounts(count);
                // The last argument makes odd types run cubic and even types linear. At 1/1500 of
                // a cycle per sample from phase 0.25, the longest run wraps after 1125 samples.
                const double phase = MOscillatorTransformation::ProcessSamples(
                    cycle.source, type, ours.data(), 0.25, 1.0 / 1500, 0.3, amountStep, count, type % 2);
                EXPECT_EQ(MTemp::GetLentCount(), lent);

                const double next = MOsc_GeneratePositionsPtr(positions.data(), 0.25, 1.0 / 1500, count);
                EXPECT_EQ(phase, next);
                // Shift 30 goes with a single amount in amounts[0], since i >> 30 is 0 for runs
                // this short; shift 0 goes with one amount per sample.
                int shift = 30;
                amounts[0] = 0.3f;
                // A run of one sample never gets to the step, so it is expected to use the single
                // amount even when a step is given.
                if (amountStep != 0 && count > 1) {
                    // From 0.3 in steps of 0.004 the amount reaches 1 at sample 175, so both
                    // longer runs cover the clamp. The sum is made in double and then narrowed,
                    // because the comparison is bit for bit.
                    for (int i = 0; i < count; ++i)
                        amounts[i] = static_cast<float>(std::fmin(1.0, 0.3 + i * amountStep));
                    shift = 0;
                }
                (*kTransformKernels[type - 1])(cycle.source, kernel.data(), positions.data(), amounts.data(),
                                               shift, count, type % 2);
                EXPECT_TRUE(SameBits(ours, kernel));
            }
}

// Above the types there is nothing to call: the output stays as it was, and the phase still moves.
TEST(MOscillatorTransformation, UnknownTypesWriteNothing)
{
    const GuardedCycle cycle;
    // The kernel table has 29 entries for types 1 to 29, so 30 is the first type past its end; -1
    // covers the other side.
    for (const int type : {30, 31, -1}) {
        // The value 7 is a marker: a write of anything else to any sample shows up in the
        // comparison.
        std::vector<float> out(64, 7.0f);
        const double phase = MOscillatorTransformation::ProcessSamples(cycle.source, type, out.data(), 0.5,
                                                                       1.0 / 64, 0.5, 0, 64, 0);
        // 64 steps of 1/64 make one full cycle, so the phase comes back to 0.5.
        EXPECT_NEAR(phase, 0.5 + 64.0 / 64 - 1, 1e-6) << type;
        EXPECT_EQ(out, std::vector<float>(64, 7.0f)) << type;
        const std::vector<float> positions(64, 0.25f);
        // The amounts pointer is null here, so an unknown type must return without reading through
        // it.
        MOscillatorTransformation::ProcessSamplesByIndices(cycle.source, type, out.data(), positions.data(),
                                                           nullptr, 30, 64, 1);
        EXPECT_EQ(out, std::vector<float>(64, 7.0f)) << type;
    }
    // Type 0 by indices needs no amounts.
    std::vector<float> out(2), expected(2);
    const float positions[2] = {0.25f, 0.75f};
    MOscillatorTransformation::ProcessSamplesByIndices(cycle.source, 0, out.data(), positions, nullptr, 0, 2,
                                                       1);
    MOsc_GetFrom01CubicByIndicesPtr(cycle.source, expected.data(), positions, 2);
    EXPECT_EQ(out, expected);
    EXPECT_NEAR(out[0], 1.3f, 1e-3); // sin(π/2) + 0.3 sin(5π/2)
}

// Long runs borrow their scratch from the pool: after the first, they allocate nothing.
TEST(MOscillatorTransformation, LongRunsReuseThePool)
{
    // Without a working count, the zero expected below would prove nothing.
    if (!kCountsAllocations)
        GTEST_SKIP() << "the sanitizer's allocator is not counted";
    const GuardedCycle cycle;
    std::vector<float> out(2000);
    // A non-zero step makes the amounts vary per sample, from 0.2 to just under 0.8, so the run
    // needs them as well as the positions. The output vector is allocated outside the lambda and
    // stays out of the count.
    const auto run = [&] {
        MOscillatorTransformation::ProcessSamples(cycle.source, 5, out.data(), 0, 1.0 / 2000, 0.2, 0.0003,
                                                  2000, 1);
    };
    // This uncounted run lets the pool acquire its blocks; without it, the measured run could
    // include that first allocation.
    run();
    EXPECT_EQ(AllocationsDuring(run), 0);
}
