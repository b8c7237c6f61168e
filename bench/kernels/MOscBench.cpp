/*
 * Times vector maths, table reads and oscillator transforms against their peers with Google
 * Benchmark. A static initialiser at the end registers the cases before main runs, pairing a BM_
 * function with a kernel pointer or a peer, and AddSizes gives each case its four run lengths.
 * When a case runs, it builds its input outside the timed loop and passes a lambda to Run, which
 * repeats the call and reports items per second. Maths cases draw seeded random arguments, while
 * read and transform cases share the OscInputs layout. The enum values also serve as array
 * indexes, so their order matters.
 */
#include "kernels/MOsc.h"
#include "kernels/MOscTransform.h"

#include "PlainOscLoops.h"
#include "tests/kernels/VecMathProbe.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The AVX2 variants of 8 floats of SLEEF (whose header declares them only to code built for AVX2)
// and of glibc's vector maths library (libmvec).
extern "C" {
// C linkage leaves these names unmangled, so each must match the library's exported symbol
// exactly; a misspelling shows up only when linking.
__m256 Sleef_expf8_u10avx2(__m256);
__m256 Sleef_logf8_u10avx2(__m256);
__m256 Sleef_sinf8_u10avx2(__m256);
__m256 Sleef_cosf8_u10avx2(__m256);
__m256 Sleef_powf8_u10avx2(__m256, __m256);
__m256 _ZGVdN8v_expf(__m256);
__m256 _ZGVdN8v_logf(__m256);
__m256 _ZGVdN8v_sinf(__m256);
__m256 _ZGVdN8v_cosf(__m256);
__m256 _ZGVdN8vv_powf(__m256, __m256);
}

namespace {

// Runs of one display block up to a long render; the peers get the same values in the same run.
void AddSizes(benchmark::internal::Benchmark* b)
{
    // Each size is a multiple of 8, which the eight-lane loops below rely on because they have no
    // scalar tail.
    for (const int size : {256, 1024, 8192, 1 << 20})
        b->Arg(size);
}

std::vector<float> MakeValues(int count, float low, float high, unsigned seed)
{
    // A fixed seed makes the sequence repeatable, so each peer at a given size works on identical
    // input and differences in time come from the code.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(low, high);
    std::vector<float> values(count);
    for (float& v : values)
        v = distribution(generator);
    return values;
}

// The call must process exactly state.range(0) elements, because the item count is computed from
// that argument and not from what the call did.
template <class Call>
void Run(benchmark::State& state, Call call)
{
    for (auto _ : state) {
        call();
        // The compiler barrier makes memory count as read and changed here, which discourages
        // merging or dropping the repeated writes of successive iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- Vector maths: our inline functions against SLEEF, libmvec and a loop calling libm ----

enum class Peer
{
    Ours,
    Sleef,
    Libmvec,
    Libm,
};

// The range from which the random arguments of one function are drawn.
struct MathArguments
{
    float low, high;
};

// Indexed by VecMathFunction, in the order exp, log, sin, cos. Exp stays within about 4.5e-5 to
// 22026, log gets positive input only so its results are finite, and sin and cos cover about 16
// cycles on either side of zero, so range reduction is part of the work.
constexpr MathArguments kArguments[] = {{-10, 10}, {1e-3f, 1e3f}, {-100, 100}, {-100, 100}};

using Vector8 = __m256 (*)(__m256);

// Calls the function once per eight floats. Only whole groups are handled: a count of 20 would
// write 16 results and leave the last 4 untouched. The target attribute enables AVX2 and FMA for
// this function alone, so it needs a CPU that has both. Loads and stores are unaligned because
// std::vector<float> does not promise 32-byte alignment.
[[gnu::target("avx2,fma")]] void RunVector8(Vector8 function, float* out, const float* in, int count)
{
    for (int i = 0; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, function(_mm256_loadu_ps(in + i)));
}

[[gnu::target("avx2,fma")]] void RunSleef(VecMathFunction function, float* out, const float* in, int count)
{
    // The enum value is the index, so the entries must keep the order of VecMathFunction, as in
    // kArguments.
    constexpr Vector8 kFunctions[] = {Sleef_expf8_u10avx2, Sleef_logf8_u10avx2, Sleef_sinf8_u10avx2,
                                      Sleef_cosf8_u10avx2};
    RunVector8(kFunctions[static_cast<int>(function)], out, in, count);
}

[[gnu::target("avx2,fma")]] void RunLibmvec(VecMathFunction function, float* out, const float* in, int count)
{
    // Same index order as the table in RunSleef; swapping two entries would time the wrong
    // function under a correct-looking name.
    constexpr Vector8 kFunctions[] = {_ZGVdN8v_expf, _ZGVdN8v_logf, _ZGVdN8v_sinf, _ZGVdN8v_cosf};
    RunVector8(kFunctions[static_cast<int>(function)], out, in, count);
}

void BM_VecMath(benchmark::State& state, VecMathFunction function, Peer peer)
{
    const int count = static_cast<int>(state.range(0));
    const MathArguments arguments = kArguments[static_cast<int>(function)];
    const std::vector<float> in = MakeValues(count, arguments.low, arguments.high, 1);
    std::vector<float> out(count);
    // The lambda captures by reference, so input and output are allocated once and reused. The
    // switch on the peer runs once per call rather than once per element, so its cost is spread
    // over at least 256 values.
    Run(state, [&] {
        switch (peer) {
        case Peer::Ours:
            ProbeVecMath<MKernelBuild::AVX2>(function, out.data(), in.data(), count, 8);
            break;
        case Peer::Sleef:
            RunSleef(function, out.data(), in.data(), count);
            break;
        case Peer::Libmvec:
            RunLibmvec(function, out.data(), in.data(), count);
            break;
        case Peer::Libm:
            // PlainMath takes a bare number, so its cases 0 to 3 must agree with the enum order
            // too.
            PlainMath<MKernelBuild::AVX2>(static_cast<int>(function), out.data(), in.data(), count);
            break;
        }
    });
}

// Handles the two library peers only: whatever is not Sleef goes to libmvec, so BM_VecPow has to
// branch off Ours and Libm first. Like RunVector8, it skips a remainder below eight.
[[gnu::target("avx2,fma")]] void RunPowPeer(Peer peer, float* out, const float* base, const float* exponent,
                                            int count)
{
    for (int i = 0; i + 8 <= count; i += 8) {
        const __m256 b = _mm256_loadu_ps(base + i), y = _mm256_loadu_ps(exponent + i);
        _mm256_storeu_ps(out + i, peer == Peer::Sleef ? Sleef_powf8_u10avx2(b, y) : _ZGVdN8vv_powf(b, y));
    }
}

void BM_VecPow(benchmark::State& state, Peer peer)
{
    const int count = static_cast<int>(state.range(0));
    // Positive bases keep fractional exponents from giving NaN, and the extremes, 0.01 to the
    // power of 5 or -5, give 1e-10 and 1e10, well inside float range. The second seed gives the
    // exponents a sequence of their own.
    const std::vector<float> base = MakeValues(count, 1e-2f, 10, 1), exponent = MakeValues(count, -5, 5, 2);
    std::vector<float> out(count);
    Run(state, [&] {
        if (peer == Peer::Ours)
            ProbeVecPow<MKernelBuild::AVX2>(out.data(), base.data(), exponent.data(), count, 8);
        else if (peer == Peer::Libm)
            PlainPow<MKernelBuild::AVX2>(out.data(), base.data(), exponent.data(), count);
        else
            RunPowPeer(peer, out.data(), base.data(), exponent.data(), count);
    });
}

// ---- Families: the AVX2 build against the baseline build and a plain loop calling libm ----

/// A sine cycle with its guards, and the positions and amounts of a run.
struct OscInputs
{
    // One guard before the 8192 samples and two after them make 8195 floats.
    std::vector<float> storage;
    // Points into storage, so a copied OscInputs would still read the table of the original and
    // must not outlive it.
    MOscillatorInterpolator interpolator;
    std::vector<float> positions, amounts, out;

    explicit OscInputs(int count)
        : storage(8195), positions(count), amounts(MakeValues(count, 0, 1, 3)), out(count)
    {
        for (int i = 0; i < 8192; ++i)
            storage[i + 1] = static_cast<float>(std::sin(2 * 3.141592653589793 * i / 8192));
        // The guards repeat the cycle across its ends: storage[0] holds sample 8191, and
        // storage[8193] and storage[8194] hold samples 0 and 1. A cubic read at index j touches j
        // - 1 to j + 2, so for j from 0 to 8191 it stays within -1 to 8193 without wrapping each
        // neighbour.
        storage[0] = storage[8192];
        storage[8193] = storage[1];
        storage[8194] = storage[2];
        // Sample 0 sits at storage[1], which makes samples[-1] a valid read of the leading guard.
        // The line comes after the storage is sized, since a later reallocation would leave the
        // pointer dangling.
        interpolator.samples = storage.data() + 1;
        MOsc_GeneratePositionsPtr(positions.data(), 0, 1.0 / 1000, count);
    }
};

// Serves linear and cubic reads and both builds, since the kernels share one signature; the
// registered pointer decides which is timed.
void BM_Read(benchmark::State& state, MOsc_GetFrom01ByIndicesKernel* kernel)
{
    OscInputs in(static_cast<int>(state.range(0)));
    Run(state, [&] {
        kernel(in.interpolator, in.out.data(), in.positions.data(), static_cast<int>(in.out.size()));
    });
}

void BM_PlainRead(benchmark::State& state, bool cubic)
{
    OscInputs in(static_cast<int>(state.range(0)));
    Run(state, [&] {
        PlainRead<MKernelBuild::AVX2>(in.interpolator.samples, in.out.data(), in.positions.data(),
                                      static_cast<int>(in.out.size()), cubic);
    });
}

// Passes 0.1 and 1.0 / 1000 as plain numbers instead of the position array, so these times are not
// directly comparable with BM_Read, whose kernels are given an array of positions.
void BM_ReadAlongPhases(benchmark::State& state, MOsc_GetFrom01Kernel* kernel)
{
    OscInputs in(static_cast<int>(state.range(0)));
    Run(state,
        [&] { kernel(in.interpolator, in.out.data(), 0.1, 1.0 / 1000, static_cast<int>(in.out.size())); });
}

// Amounts vary randomly between 0 and 1 from sample to sample, so a kernel cannot be timed on one
// constant setting.
void BM_Transform(benchmark::State& state, MOscTransformKernel* kernel)
{
    OscInputs in(static_cast<int>(state.range(0)));
    Run(state, [&] {
        kernel(in.interpolator, in.out.data(), in.positions.data(), in.amounts.data(), 0,
               static_cast<int>(in.out.size()), 0);
    });
}

void BM_PlainTransform(benchmark::State& state, PlainTransform transform)
{
    OscInputs in(static_cast<int>(state.range(0)));
    Run(state, [&] {
        PlainTransformLoop<MKernelBuild::AVX2>(transform, in.interpolator.samples, in.out.data(),
                                               in.positions.data(), in.amounts.data(),
                                               static_cast<int>(in.out.size()));
    });
}

// One row of the transform table: the same family in two builds, plus the plain loop to compare
// with, if there is one.
struct FamilyCase
{
    const char* name;
    MOscTransformKernel* baseline;
    MOscTransformKernel* avx2;
    int plain; // a PlainTransform, or -1 where the family calls no library function
};

// One transform of each family, with the plain loop where the family calls the library.
const FamilyCase kFamilies[] = {
    {"Sync", MOscTransform_Sync<MKernelBuild::Default>, MOscTransform_Sync<MKernelBuild::AVX2>,
     static_cast<int>(PlainTransform::Sync)},
    {"SyncWindowFull", MOscTransform_SyncWindowFull<MKernelBuild::Default>,
     MOscTransform_SyncWindowFull<MKernelBuild::AVX2>, static_cast<int>(PlainTransform::SyncWindowFull)},
    {"SyncAM", MOscTransform_SyncAM<MKernelBuild::Default>, MOscTransform_SyncAM<MKernelBuild::AVX2>,
     static_cast<int>(PlainTransform::SyncAM)},
    {"PWMSmooth", MOscTransform_PWMSmooth<MKernelBuild::Default>, MOscTransform_PWMSmooth<MKernelBuild::AVX2>,
     static_cast<int>(PlainTransform::PWMSmooth)},
    {"Bend", MOscTransform_Bend<MKernelBuild::Default>, MOscTransform_Bend<MKernelBuild::AVX2>,
     static_cast<int>(PlainTransform::Bend)},
    {"Power", MOscTransform_Power<MKernelBuild::Default>, MOscTransform_Power<MKernelBuild::AVX2>,
     static_cast<int>(PlainTransform::Power)},
    {"PWM", MOscTransform_PWM<MKernelBuild::Default>, MOscTransform_PWM<MKernelBuild::AVX2>, -1},
    {"MirrorSmooth", MOscTransform_MirrorSmooth<MKernelBuild::Default>,
     MOscTransform_MirrorSmooth<MKernelBuild::AVX2>, -1},
    {"ReverseBlend", MOscTransform_ReverseBlend<MKernelBuild::Default>,
     MOscTransform_ReverseBlend<MKernelBuild::AVX2>, -1},
    {"Quantize", MOscTransform_Quantize<MKernelBuild::Default>, MOscTransform_Quantize<MKernelBuild::AVX2>,
     -1},
    {"SelfAM", MOscTransform_SelfAM<MKernelBuild::Default>, MOscTransform_SelfAM<MKernelBuild::AVX2>, -1},
    {"Recurse2", MOscTransform_Recurse2<MKernelBuild::Default>, MOscTransform_Recurse2<MKernelBuild::AVX2>,
     -1},
};

// Exists for the side effect of its initialiser, which registers the benchmarks during static
// initialisation. It reads kFamilies and so has to stay below it, because variables of one
// translation unit are initialised in order of definition.
[[maybe_unused]] const bool sRegistered = [] {
    const std::pair<const char*, VecMathFunction> functions[] = {{"Exp", VecMathFunction::Exp},
                                                                 {"Log", VecMathFunction::Log},
                                                                 {"Sin", VecMathFunction::Sin},
                                                                 {"Cos", VecMathFunction::Cos}};
    const std::pair<const char*, Peer> peers[] = {
        {"Ours", Peer::Ours}, {"SLEEF", Peer::Sleef}, {"libmvec", Peer::Libmvec}, {"libm", Peer::Libm}};
    // Four functions times four peers give 16 cases named like BM_VecMath/Exp_SLEEF, each at four
    // sizes. The temporary name string lives until the end of the whole statement, so c_str()
    // stays valid during registration.
    for (const auto& [name, function] : functions)
        for (const auto& [peerName, peer] : peers)
            benchmark::RegisterBenchmark((std::string("BM_VecMath/") + name + "_" + peerName).c_str(),
                                         BM_VecMath, function, peer)
                ->Apply(AddSizes);
    for (const auto& [peerName, peer] : peers)
        benchmark::RegisterBenchmark((std::string("BM_VecMath/Pow_") + peerName).c_str(), BM_VecPow, peer)
            ->Apply(AddSizes);

    benchmark::RegisterBenchmark("BM_Read/Linear_Default", BM_Read,
                                 MOsc_GetFrom01ByIndices<MKernelBuild::Default>)
        ->Apply(AddSizes);
    benchmark::RegisterBenchmark("BM_Read/Linear_AVX2", BM_Read, MOsc_GetFrom01ByIndices<MKernelBuild::AVX2>)
        ->Apply(AddSizes);
    benchmark::RegisterBenchmark("BM_Read/Linear_Plain", BM_PlainRead, false)->Apply(AddSizes);
    benchmark::RegisterBenchmark("BM_Read/Cubic_Default", BM_Read,
                                 MOsc_GetFrom01CubicByIndices<MKernelBuild::Default>)
        ->Apply(AddSizes);
    benchmark::RegisterBenchmark("BM_Read/Cubic_AVX2", BM_Read,
                                 MOsc_GetFrom01CubicByIndices<MKernelBuild::AVX2>)
        ->Apply(AddSizes);
    benchmark::RegisterBenchmark("BM_Read/Cubic_Plain", BM_PlainRead, true)->Apply(AddSizes);
    benchmark::RegisterBenchmark("BM_ReadAlongPhases/Cubic_Default", BM_ReadAlongPhases,
                                 MOsc_GetFrom01Cubic<MKernelBuild::Default>)
        ->Apply(AddSizes);
    benchmark::RegisterBenchmark("BM_ReadAlongPhases/Cubic_AVX2", BM_ReadAlongPhases,
                                 MOsc_GetFrom01Cubic<MKernelBuild::AVX2>)
        ->Apply(AddSizes);

    // Twelve families give 24 kernel cases, and the six with a plain loop add one each, so 30
    // cases in all.
    for (const FamilyCase& family : kFamilies) {
        const std::string name = std::string("BM_Transform/") + family.name;
        benchmark::RegisterBenchmark((name + "_Default").c_str(), BM_Transform, family.baseline)
            ->Apply(AddSizes);
        benchmark::RegisterBenchmark((name + "_AVX2").c_str(), BM_Transform, family.avx2)->Apply(AddSizes);
        // Zero is a real value here, PlainTransform::Sync, so only negative numbers mean that no
        // plain loop exists.
        if (family.plain >= 0)
            benchmark::RegisterBenchmark((name + "_Plain").c_str(), BM_PlainTransform,
                                         static_cast<PlainTransform>(family.plain))
                ->Apply(AddSizes);
    }
    return true;
}();

} // namespace
