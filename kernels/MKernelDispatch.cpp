#include "kernels/MKernelDispatch.h"

#include "kernel/MSystemInformation.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kLowestLevel = 5; // SSE4.1
constexpr int32_t kAVX2Level = 8;   // AVX2 with FMA, BMI2 and the AVX state saved by the system

// A processor below the baseline would otherwise fault on the first kernel it runs, far from
// any message; every program that links a kernel links this unit and stops here instead.
[[maybe_unused]] const bool sLevelChecked = [] {
    CheckKernelLevel(MSystemInformationBase::GetInstructionSet());
    return true;
}();

} // namespace

MKernelBuild GetKernelBuildForLevel(int32_t level)
{
    if (level > kAVX2Level)
        return MKernelBuild::AVX512;
    return level == kAVX2Level ? MKernelBuild::AVX2 : MKernelBuild::Default;
}

MKernelBuild GetKernelBuild()
{
    return GetKernelBuildForLevel(MSystemInformationBase::GetInstructionSet());
}

bool IsKernelLevelSupported(int32_t level)
{
    return level >= kLowestLevel;
}

void CheckKernelLevel(int32_t level)
{
    if (IsKernelLevelSupported(level))
        return;
    std::fprintf(stderr,
                 "This program needs a processor with SSE4.1 (instruction-set level 5); this one reports "
                 "level %d.\n",
                 static_cast<int>(level));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}
