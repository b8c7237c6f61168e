/*
 * Checks how a kernel pointer chooses between the Default, AVX2 and AVX512 builds by the
 * processor's instruction-set level and then replaces itself with the chosen build. A probe kernel
 * folds its build number and part of its arguments into its result and passes the rest back
 * through pointers and references, so a wrong build or a mangled argument shows up as a wrong
 * value. Both probe pointers start at the selector and belong to one test each, because a pointer
 * has only one first call. Expected values come from calling the chosen build directly.
 */
#include "kernels/MKernelDispatch.h"

#include "TestKernels.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

TEST(MKernelDispatch, PicksTheBuildForEachLevel)
{
    struct LevelCase
    {
        int level;
        bool supported;
        MKernelBuild build;
    };
    // Support starts at 5, AVX2 at 8 and AVX512 at 9. Levels 0 to 4 still map to Default, so the
    // build alone doesn't tell whether the processor is supported.
    constexpr LevelCase kCases[] = {
        {0, false, MKernelBuild::Default}, {1, false, MKernelBuild::Default},
        {2, false, MKernelBuild::Default}, {3, false, MKernelBuild::Default},
        {4, false, MKernelBuild::Default}, {5, true, MKernelBuild::Default},
        {6, true, MKernelBuild::Default},  {7, true, MKernelBuild::Default}, // AVX without AVX2
        {8, true, MKernelBuild::AVX2},     {9, true, MKernelBuild::AVX512},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(IsKernelLevelSupported(c.level), c.supported);
        EXPECT_EQ(GetKernelBuildForLevel(c.level), c.build);
    }
    EXPECT_EQ(GetKernelBuild(), GetKernelBuildForLevel(MSystemInformationBase::GetInstructionSet()));
}

TEST(MKernelDispatch, StopsWithAMessageBelowSSE41)
{
    // The death test runs the call in a child process, so the exit doesn't end the test program.
    EXPECT_EXIT(CheckKernelLevel(4), testing::ExitedWithCode(EXIT_FAILURE), "needs a processor with SSE4.1");
    CheckKernelLevel(5); // returns
}

// A kernel with as many arguments as the longest real ones, of every kind they use: each build
// folds all of them into its result and writes through both references.
using ProbeKernel = long long(float*, float*, const float*, const float*, int, float, double, char, int&,
                              unsigned char&);

template <MKernelBuild kBuild>
long long Probe(float* a, float* b, const float* c, const float* d, int count, float e, double f, char g,
                int& h, unsigned char& k)
{
    a[0] = e;
    b[0] = static_cast<float>(f);
    h = count * 3 + g;
    k = static_cast<unsigned char>(k + 1);
    // With c = 1.5, d = 7, count = 12 and g = 'x' (120), h is 156 and the sum is 1500 + 7 +
    // 15600000 = 15601507, plus 10^10 times the build number.
    return static_cast<long long>(c[0] * 1000) + static_cast<long long>(d[0]) + h * 100000LL +
           static_cast<long long>(kBuild) * 10000000000LL;
}

template <MKernelPtrT<ProbeKernel>& kPointer>
constexpr ProbeKernel* kProbeSelector =
    &MKernelSelectorT<ProbeKernel>::Select<kPointer, Probe<MKernelBuild::Default>, Probe<MKernelBuild::AVX2>,
                                           Probe<MKernelBuild::AVX512>>;

// Fresh pointers, one per test, so each test sees a first call.
extern MKernelPtrT<ProbeKernel> sForwardingProbe;
// The extern declaration lets the pointer be named in its own initializer, which the selector
// needs to know what to overwrite.
constinit MKernelPtrT<ProbeKernel> sForwardingProbe{kProbeSelector<sForwardingProbe>};
extern MKernelPtrT<ProbeKernel> sThreadsProbe;
constinit MKernelPtrT<ProbeKernel> sThreadsProbe{kProbeSelector<sThreadsProbe>};

ProbeKernel* GetBuildForThisProcessor()
{
    // The order must follow the values of MKernelBuild, which serve as the index.
    ProbeKernel* const builds[] = {Probe<MKernelBuild::Default>, Probe<MKernelBuild::AVX2>,
                                   Probe<MKernelBuild::AVX512>};
    return builds[static_cast<int>(GetKernelBuild())];
}

struct ProbeCall
{
    float a = 0, b = 0;
    float c = 1.5f, d = 7;
    int h = 0;
    unsigned char k = 41;
    long long result = 0;

    void Run(MKernelPtrT<ProbeKernel>& pointer, int count)
    {
        result = pointer(&a, &b, &c, &d, count, 2.25f, -3.5, 'x', h, k);
    }
};

TEST(MKernelDispatch, FirstCallForwardsEveryArgumentAndStoresTheBuild)
{
    // Must precede any call, since the first one overwrites the selector.
    ASSERT_EQ(sForwardingProbe.Get(), kProbeSelector<sForwardingProbe>);
    ProbeCall first;
    first.Run(sForwardingProbe, 12);
    EXPECT_EQ(sForwardingProbe.Get(), GetBuildForThisProcessor());

    ProbeCall direct;
    direct.result = GetBuildForThisProcessor()(&direct.a, &direct.b, &direct.c, &direct.d, 12, 2.25f, -3.5,
                                               'x', direct.h, direct.k);
    EXPECT_EQ(first.result, direct.result);
    EXPECT_EQ(first.a, 2.25f);
    EXPECT_EQ(first.b, -3.5f);
    EXPECT_EQ(first.h, 12 * 3 + 'x');
    EXPECT_EQ(first.k, 42);

    ProbeCall second;
    second.Run(sForwardingProbe, 12);
    EXPECT_EQ(second.result, first.result) << "the stored build answers later calls the same way";
}

TEST(MKernelDispatch, EightThreadsMakingTheFirstCallAgree)
{
    constexpr int kThreads = 8;
    // Holds the threads back until all eight are running, so that their first calls overlap.
    std::latch start(kThreads);
    std::vector<ProbeCall> calls(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; each thread writes only its
        // own element of calls.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            calls[t].Run(sThreadsProbe, t);
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(sThreadsProbe.Get(), GetBuildForThisProcessor());
    for (int t = 0; t < kThreads; ++t) {
        ProbeCall expected;
        expected.result = GetBuildForThisProcessor()(&expected.a, &expected.b, &expected.c, &expected.d, t,
                                                     2.25f, -3.5, 'x', expected.h, expected.k);
        EXPECT_EQ(calls[t].result, expected.result) << t;
    }
}

} // namespace
