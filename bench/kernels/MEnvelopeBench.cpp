/*
 * Compares the envelope, interpolation, panorama and stretch kernels with plain loops and, for the
 * exponential curve, with versions built on SLEEF's vector power. Every variant becomes a Case, a
 * name with a callable that takes the element count. GetBuildCases makes the cases for one kernel
 * build and GetPeerCases those for the peers. During static initialization sRegistered gathers and
 * sorts them, then registers each one with four sizes. All cases read and write the arrays of a
 * single Inputs object, so the variants see identical input.
 */
#include "kernels/MArrayStretch.h"
#include "kernels/MArray_Float.h"
#include "kernels/MEnvelope.h"
#include "kernels/MInterpolation.h"

#include "PlainEnvelopeLoops.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

// SLEEF's AVX2 powers (its header declares them only to code built for AVX2).
extern "C" {
// With C linkage the linker matches names only, so these signatures must agree exactly with those
// in the SLEEF library.
__m256 Sleef_powf8_u10avx2(__m256, __m256);
__m256d Sleef_powd4_u10avx2(__m256d, __m256d);
}

// Each family's AVX2 build against its baseline build and a plain loop compiled -O3 for AVX2, on
// the same inputs in the same run; the exponential curves also against the same curve computed
// with SLEEF's vector power.

namespace {

constexpr double kPi = std::numbers::pi;

// Returns uniformly distributed values from 0 up to 1. The fixed seeds give the same positions on
// each run, and a different seed per array keeps the arrays from being copies of each other.
template <class T>
std::vector<T> MakePositions(int count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<T> distribution(0, 1);
    std::vector<T> values(count);
    for (T& v : values)
        v = distribution(generator);
    return values;
}

using Body = std::function<void(int)>;

// The single call through std::function costs the same for every variant and is spread over count
// elements, so it weighs most at the smallest size.
void Run(benchmark::State& state, const Body& body)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        body(count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Also the length of the shared arrays, so no case may be registered with a larger size.
constexpr int kMaxCount = 1 << 20;

// Inputs shared by every case, made once.
struct Inputs
{
    std::vector<float> floats = MakePositions<float>(kMaxCount, 1);
    std::vector<double> doubles = MakePositions<double>(kMaxCount, 2);
    std::vector<float> floatOut = std::vector<float>(kMaxCount), floatOut2 = std::vector<float>(kMaxCount);
    std::vector<double> doubleOut = std::vector<double>(kMaxCount);
    // The 8 extra floats leave room for the cases that start reading 1 or 3 elements into the
    // array and still cover up to kMaxCount elements.
    std::vector<float> source = MakePositions<float>(kMaxCount + 8, 3);
};

// A function-local static is built on first use, which here happens while the cases are gathered,
// before main. It lives until the program exits, so the case bodies can keep references to it.
Inputs& GetInputs()
{
    static Inputs inputs;
    return inputs;
}

// Some plain peers repeat the numbers of these curves as literals in GetPeerCases: 0.1, 4, 1.5 and
// -0.5 for the saw, for example. Change both places together, or the variants will compute
// different curves.
const MEnvelopeComputerItemData kSaw{1, 0.1, -0.5, 1.5, 4, 0};
const MEnvelopeComputerItemData kSines{1, 0.1, 0.5, 0.4, 0, 5 * kPi};
const MEnvelopeComputerItemData kBell{0, -0.5, 4, 0.7, 0, 0};
const MEnvelopeComputerItemData kLine{1, 0.3, -1.7, 0, 0, 0};
const MInterpolation::Cubic kCubic{1.5, -2, 0.25, 0.1};
const MInterpolation::BezierQuadratic kBezier{-1.25, 3, 0, 0.4, 0.64, 0.2, 5, 0};
// These constants must stay above sRegistered, because its initializer reads this one through
// GetPeerCases, and objects in one source file are initialized in order of definition.
const MInterpolation::Exponential kExponential{-0.05, 1.0 / 0.9, -0.5, 1.25, std::exp(1.2), std::exp(-1.2)};

/// The curve with SLEEF's vector power in its blocks, the library's for the rest.
[[gnu::target("avx2,fma")]] void SleefExponentialFloat(float* out, const float* x, int count)
{
    // The target attribute lets this function use AVX2 and FMA even if the rest of the file is
    // built without them; the processor must support both when it runs.
    const MInterpolation::Exponential& c = kExponential;
    const __m256 offset = _mm256_set1_ps(static_cast<float>(c.Offset)),
                 scale = _mm256_set1_ps(static_cast<float>(c.Scale));
    const __m256 inner = _mm256_set1_ps(static_cast<float>(c.InnerPower)),
                 outer = _mm256_set1_ps(static_cast<float>(c.OuterPower));
    const __m256 base = _mm256_set1_ps(static_cast<float>(c.Base)),
                 span = _mm256_set1_ps(static_cast<float>(c.Span));
    const __m256 one = _mm256_set1_ps(1), zero = _mm256_setzero_ps();
    int i = 0;
    // Handles eight floats at a time and leaves the remainder to the scalar loop: 20 elements make
    // two blocks and 4 single steps. The registered sizes are all multiples of 8, so the blocks
    // cover them completely.
    for (; i + 8 <= count; i += 8) {
        const __m256 s = _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(x + i), offset), scale);
        // The order of the operands matters. A negative s raised to a fractional power gives NaN,
        // and this maximum returns its second operand when one is NaN, so w becomes 0. An s above
        // 1 is clamped to 0 as well.
        const __m256 w = _mm256_max_ps(_mm256_sub_ps(one, Sleef_powf8_u10avx2(s, inner)), zero);
        const __m256 r = Sleef_powf8_u10avx2(w, outer);
        // An s of 0 gives w = 1 and r = 1, so the result is Base; an s of 1 gives w = 0 and r = 0,
        // so it is Base + Span.
        _mm256_storeu_ps(out + i, _mm256_fmadd_ps(_mm256_sub_ps(one, r), span, base));
    }
    for (; i < count; ++i) {
        const float w = 1 - std::pow((x[i] + static_cast<float>(c.Offset)) * static_cast<float>(c.Scale),
                                     static_cast<float>(c.InnerPower));
        // The comparison is false for NaN, so the remainder clamps to 0 just as the vector blocks
        // do.
        out[i] = static_cast<float>(c.Base) +
                 static_cast<float>(c.Span) * (1 - std::pow(w > 0 ? w : 0, static_cast<float>(c.OuterPower)));
    }
}

// The same curve with four doubles per block. Nothing is narrowed to float, so the constants keep
// their full precision.
[[gnu::target("avx2,fma")]] void SleefExponentialDouble(double* out, const double* x, int count)
{
    const MInterpolation::Exponential& c = kExponential;
    const __m256d offset = _mm256_set1_pd(c.Offset), scale = _mm256_set1_pd(c.Scale);
    const __m256d inner = _mm256_set1_pd(c.InnerPower), outer = _mm256_set1_pd(c.OuterPower);
    const __m256d base = _mm256_set1_pd(c.Base), span = _mm256_set1_pd(c.Span);
    const __m256d one = _mm256_set1_pd(1), zero = _mm256_setzero_pd();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d s = _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(x + i), offset), scale);
        const __m256d w = _mm256_max_pd(_mm256_sub_pd(one, Sleef_powd4_u10avx2(s, inner)), zero);
        const __m256d r = Sleef_powd4_u10avx2(w, outer);
        _mm256_storeu_pd(out + i, _mm256_fmadd_pd(_mm256_sub_pd(one, r), span, base));
    }
    for (; i < count; ++i) {
        const double w = 1 - std::pow((x[i] + c.Offset) * c.Scale, c.InnerPower);
        out[i] = c.Base + c.Span * (1 - std::pow(w > 0 ? w : 0, c.OuterPower));
    }
}

struct Case
{
    // The part after the last underscore names the variant and the part before it the family, as
    // in "Saw/At_Float" and "AVX2". The sorting in sRegistered depends on this, so a variant's
    // name must not contain an underscore.
    std::string name;
    Body body;
};

// The template argument picks the kernel build and the suffix only labels it, so the caller must
// pass a matching pair. The bodies capture a reference to the static inputs, which stays valid
// after this function returns.
template <MKernelBuild b>
std::vector<Case> GetBuildCases(const char* suffix)
{
    Inputs& in = GetInputs();
    const std::string s = suffix;
    return {
        {"Linear/Run_Float_" + s,
         [&in](int n) {
             MEnvelope_ItemLinear_GetIncreasing_Float<b>(kLine, in.floatOut.data(), 0.1, 1e-6, n);
         }},
        {"Saw/At_Float_" + s,
         [&in](int n) {
             MEnvelope_ItemSaw_GetByIndices_Float<b>(kSaw, in.floatOut.data(), in.floats.data(), n);
         }},
        {"Sines/At_Float_" + s,
         [&in](int n) {
             MEnvelope_ItemSines_GetByIndices_Float<b>(kSines, in.floatOut.data(), in.floats.data(), n);
         }},
        {"Sines/At_Double_" + s,
         [&in](int n) {
             MEnvelope_ItemSines_GetByIndices_Double<b>(kSines, in.doubleOut.data(), in.doubles.data(), n);
         }},
        {"Bell/At_Double_" + s,
         [&in](int n) {
             MEnvelope_ItemBell_GetByIndices_Double<b>(kBell, in.doubleOut.data(), in.doubles.data(), n);
         }},
        {"Cubic/Run_Float_" + s,
         [&in](int n) {
             MInterpolation_Cubic_GetIncreasing_Float<b>(kCubic, in.floatOut.data(), 0.1, 1e-6, n);
         }},
        {"Bezier/At_Double_" + s,
         [&in](int n) {
             MInterpolation_BezierQuadratic_GetByIndices_Double<b>(kBezier, in.doubleOut.data(),
                                                                   in.doubles.data(), n);
         }},
        {"Exponential/At_Float_" + s,
         [&in](int n) {
             MInterpolation_Exponential_GetByIndices_Float<b>(kExponential, in.floatOut.data(),
                                                              in.floats.data(), n);
         }},
        {"Exponential/At_Double_" + s,
         [&in](int n) {
             MInterpolation_Exponential_GetByIndices_Double<b>(kExponential, in.doubleOut.data(),
                                                               in.doubles.data(), n);
         }},
        {"Panorama/Gains_" + s,
         [&in](int n) {
             // The second input is the same array shifted by 3 elements, so a run of n elements
             // reaches up to index n + 2 of source.
             MArray_PanoramaWidening_Float<b>(in.floatOut.data(), in.floatOut2.data(), in.floats.data(),
                                              in.source.data(), n, 0.8f, 0.3f, 1.4f, 0, in.source.data() + 3);
         }},
        {"Stretch/Step0.7_" + s,
         [&in](int n) {
             // Starting at element 1 leaves one readable float before the input and seven after
             // its kMaxCount elements, for a cubic that looks at neighbours. With a step of 0.7
             // the largest run gets to about position 734,003, well inside the input.
             MArrayStretch_CubicFast<b>(in.floatOut.data(), n, in.source.data() + 1, kMaxCount, 0.5, 0.7);
         }},
    };
}

std::vector<Case> GetPeerCases()
{
    Inputs& in = GetInputs();
    constexpr MKernelBuild b = MKernelBuild::AVX2;
    const double exponential[6] = {kExponential.Offset, kExponential.Scale,      kExponential.Base,
                                   kExponential.Span,   kExponential.InnerPower, kExponential.OuterPower};
    // The local array is gone once this function returns. The two exponential bodies therefore
    // each capture a copy of this vector and take the pointer from their own copy.
    const std::vector<double> record(exponential, exponential + 6);
    return {
        {"Linear/Run_Float_Plain",
         [&in](int n) { PlainLinearRun<b>(in.floatOut.data(), 0.1, 1e-6, n, -1.7, 0.3); }},
        {"Saw/At_Float_Plain",
         [&in](int n) { PlainSaw<b>(in.floatOut.data(), in.floats.data(), n, 0.1f, 4.0f, 1.5f, -0.5f); }},
        {"Sines/At_Float_Plain",
         [&in](int n) {
             PlainSines<b, float>(in.floatOut.data(), in.floats.data(), n, 0.1f, static_cast<float>(5 * kPi),
                                  0.4f, 0.5f);
         }},
        {"Sines/At_Double_Plain",
         [&in](int n) {
             PlainSines<b, double>(in.doubleOut.data(), in.doubles.data(), n, 0.1, 5 * kPi, 0.4, 0.5);
         }},
        {"Bell/At_Double_Plain",
         [&in](int n) { PlainBell<b>(in.doubleOut.data(), in.doubles.data(), n, -0.5, 4, 0.7); }},
        {"Cubic/Run_Float_Plain",
         [&in](int n) {
             // Built from kCubic on each call, highest power first, so this peer follows any
             // change to the constant. The cost is four copies per call, whatever the count.
             const double c[4] = {kCubic.C3, kCubic.C2, kCubic.C1, kCubic.C0};
             PlainCubicRun<b>(in.floatOut.data(), 0.1, 1e-6, n, c);
         }},
        {"Bezier/At_Double_Plain",
         [&in](int n) {
             const double c[3] = {kBezier.C2, kBezier.C1, kBezier.C0};
             PlainBezier<b>(in.doubleOut.data(), in.doubles.data(), n, c, kBezier.ParamOffset,
                            kBezier.RootBase, kBezier.RootSlope, kBezier.ParamScale);
         }},
        {"Exponential/At_Float_Plain",
         [&in, record](int n) {
             PlainExponential<b, float>(in.floatOut.data(), in.floats.data(), n, record.data());
         }},
        {"Exponential/At_Double_Plain",
         [&in, record](int n) {
             PlainExponential<b, double>(in.doubleOut.data(), in.doubles.data(), n, record.data());
         }},
        {"Exponential/At_Float_SLEEF",
         [&in](int n) { SleefExponentialFloat(in.floatOut.data(), in.floats.data(), n); }},
        {"Exponential/At_Double_SLEEF",
         [&in](int n) { SleefExponentialDouble(in.doubleOut.data(), in.doubles.data(), n); }},
        {"Panorama/Gains_Plain",
         [&in](int n) {
             PlainPanorama<b>(in.floatOut.data(), in.floatOut2.data(), in.floats.data(), in.source.data(), n,
                              0.8f, 0.3f, 1.4f, in.source.data() + 3);
         }},
        {"Stretch/Step0.7_Plain",
         [&in](int n) { PlainStretch<b>(in.floatOut.data(), n, in.source.data() + 1, kMaxCount, 0.5, 0.7); }},
    };
}

// The initializer runs before main, so the cases are registered by the time the benchmarks are
// started. The variable exists only to trigger this and its value isn't read.
[[maybe_unused]] const bool sRegistered = [] {
    std::vector<Case> cases = GetBuildCases<MKernelBuild::Default>("Default");
    for (Case& c : GetBuildCases<MKernelBuild::AVX2>("AVX2"))
        cases.push_back(std::move(c));
    for (Case& c : GetPeerCases())
        cases.push_back(std::move(c));
    // Grouped by family, so each family's variants run one after another.
    std::stable_sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) {
        // Compares names without their variant: "Saw/At_Float_Default" and "Saw/At_Float_Plain"
        // both become "Saw/At_Float". As the sort is stable, each family keeps the order of
        // gathering: Default, AVX2, Plain, then SLEEF where there is one.
        return a.name.substr(0, a.name.rfind('_')) < b.name.substr(0, b.name.rfind('_'));
    });
    for (const Case& c : cases) {
        // The closure takes its own copy of the body because cases is destroyed when this
        // initializer ends, long before the benchmark runs.
        auto* benchmark =
            benchmark::RegisterBenchmark(("BM_Envelope/" + c.name).c_str(),
                                         [body = c.body](benchmark::State& state) { Run(state, body); });
        // The 35 cases with four sizes each make 140 benchmarks, with names such as
        // "BM_Envelope/Saw/At_Float_AVX2/256". The sizes run from arrays of 1 KiB of floats to
        // arrays of 4 MiB.
        for (const int size : {256, 1024, 8192, kMaxCount})
            benchmark->Arg(size);
    }
    return true;
}();

} // namespace
