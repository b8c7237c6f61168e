#pragma once

#include <atomic>
#include <cstdint>

/// The builds every kernel is compiled in: the baseline (SSE up to SSE4.1, 128-bit), the AVX2
/// build (AVX, AVX2, FMA and BMI2) and the build for AVX-512 processors, which carries exactly
/// the AVX2 build's instructions and so computes bit for bit what it computes.
enum class MKernelBuild
{
    Default,
    AVX2,
    AVX512,
};

/// The build the kernels run at an instruction-set level: above 8 AVX512, 8 AVX2, below Default.
MKernelBuild GetKernelBuildForLevel(int32_t level);
/// The build for the running processor; the level is cached, so this is cheap after the first call.
MKernelBuild GetKernelBuild();
/// True from level 5 (SSE4.1), which the baseline build needs.
bool IsKernelLevelSupported(int32_t level);
/// Writes a clear message to standard error and ends the process when the level is unsupported.
/// Runs at start-up for the running processor in every program that links a kernel.
void CheckKernelLevel(int32_t level);

/// The global pointer through which a kernel is called. It starts at the kernel's selector
/// (statically, no code runs at load); the first call stores the chosen build, after which a
/// call costs one relaxed load and one indirect call. Concurrent first calls are safe: every
/// value the pointer ever holds is correct to call.
template <class Signature>
class MKernelPtrT;

template <class R, class... Args>
class MKernelPtrT<R(Args...)>
{
public:
    using Function = R(Args...);

    /// Starts at selector, which must store a build through Set and call it.
    constexpr explicit MKernelPtrT(Function* selector) noexcept : mFunction(selector) {}
    MKernelPtrT(const MKernelPtrT&) = delete;
    MKernelPtrT& operator=(const MKernelPtrT&) = delete;

    // Always inlined: kernels of every build call other kernels through their pointers, and an
    // out-of-line copy compiled for AVX2 must never be what the linker keeps for baseline code.

    /// Runs the kernel with the arguments unchanged and returns its result.
    [[gnu::always_inline]] R operator()(Args... args) const { return Get()(static_cast<Args&&>(args)...); }
    /// What a call runs now: the selector before the first call, the chosen build after it.
    [[gnu::always_inline]] Function* Get() const { return mFunction.load(std::memory_order_relaxed); }
    /// Stores the chosen build; only a selector calls this.
    [[gnu::always_inline]] void Set(Function* build) { mFunction.store(build, std::memory_order_relaxed); }

private:
    std::atomic<Function*> mFunction;
};

/// The first-call selector of a kernel, one pattern for all: picks the build for the processor,
/// stores it in the kernel's pointer and calls it with exactly the arguments it was given.
template <class Signature>
struct MKernelSelectorT;

template <class R, class... Args>
struct MKernelSelectorT<R(Args...)>
{
    using Function = R(Args...);

    /// The selector of the kernel whose pointer is kPointer and whose builds are the rest.
    template <MKernelPtrT<Function>& kPointer, Function* kDefault, Function* kAVX2, Function* kAVX512>
    static R Select(Args... args)
    {
        Function* const builds[] = {kDefault, kAVX2, kAVX512};
        Function* const chosen = builds[static_cast<int>(GetKernelBuild())];
        kPointer.Set(chosen);
        return chosen(static_cast<Args&&>(args)...);
    }
};
