#pragma once

#include "kernel/MSystemInformation.h"
#include "kernels/MKernelDispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Every build, in the order of MKernelBuild.
inline constexpr MKernelBuild kAllBuilds[] = {MKernelBuild::Default, MKernelBuild::AVX2,
                                              MKernelBuild::AVX512};

/// The name of a build, for traces.
inline const char* GetBuildName(MKernelBuild build)
{
    constexpr const char* kNames[] = {"Default", "AVX2", "AVX512"};
    return kNames[static_cast<int>(build)];
}

/// True when this processor can run the build: the wider builds need level 8.
inline bool CanRunBuild(MKernelBuild build)
{
    return build == MKernelBuild::Default || MSystemInformationBase::GetInstructionSet() >= 8;
}

/// Calls visit.template operator()<kBuild>() for every build this processor can run, traced.
template <class Visit>
void ForEachRunnableBuild(Visit visit)
{
    const auto visitOne = [&]<MKernelBuild kBuild>() {
        if (!CanRunBuild(kBuild))
            return;
        SCOPED_TRACE(GetBuildName(kBuild));
        visit.template operator()<kBuild>();
    };
    visitOne.template operator()<MKernelBuild::Default>();
    visitOne.template operator()<MKernelBuild::AVX2>();
    visitOne.template operator()<MKernelBuild::AVX512>();
}

/// Array lengths around the vector widths of every build.
inline constexpr int kLengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 1025};

/// An array of count elements with guard elements on both sides, which must stay untouched.
template <class T>
class GuardedArray
{
public:
    static constexpr int kGuard = 16;

    /// count elements, all set to fill; the guards hold a bit pattern no kernel writes.
    explicit GuardedArray(int count, T fill = T()) : mCount(count), mStorage(count + 2 * kGuard)
    {
        std::memset(mStorage.data(), 0xA5, mStorage.size() * sizeof(T));
        for (int i = 0; i < count; ++i)
            mStorage[kGuard + i] = fill;
    }
    explicit GuardedArray(const std::vector<T>& values) : GuardedArray(static_cast<int>(values.size()))
    {
        for (int i = 0; i < mCount; ++i)
            mStorage[kGuard + i] = values[i];
    }

    /// The first element; the array may be offset by one element to take it off alignment.
    T* Data() { return mStorage.data() + kGuard; }
    int Count() const { return mCount; }
    T& operator[](int i) { return Data()[i]; }
    std::vector<T> Values() const { return {mStorage.begin() + kGuard, mStorage.begin() + kGuard + mCount}; }

    /// True when no guard element has changed.
    bool GuardsIntact() const
    {
        std::vector<unsigned char> pattern(kGuard * sizeof(T), 0xA5);
        return std::memcmp(mStorage.data(), pattern.data(), pattern.size()) == 0 &&
               std::memcmp(mStorage.data() + kGuard + mCount, pattern.data(), pattern.size()) == 0;
    }

private:
    int mCount;
    std::vector<T> mStorage;
};

/// Reproducible random values in [low, high).
template <class T>
std::vector<T> MakeRandomValues(int count, T low, T high, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<T> distribution(low, high);
    std::vector<T> values(count);
    for (T& v : values)
        v = distribution(generator);
    return values;
}
