/*
 * Measures the rendering of one 8192-sample cycle. The Ours benchmarks go through RunOurs, which
 * applies a setter to a fresh oscillator, renders once to warm up, then times Initialize while the
 * replaced malloc family counts allocations. The PlainLoop and Numpy benchmarks repeat the steps
 * with the constants written out by hand, so a changed setter needs the same change in its loop
 * and in the script. Those that read MOscillator::Essentials call InitializeEssentialShapes first.
 * RunNumpy takes its functions from a script run once per process.
 */
#include "audio/oscillators/MOscillator.h"

#include <Python.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// One oscillator cycle rendered three ways in the same run: Initialize, the same steps as
// straightforward C++ loops, and the same steps as a plain numpy pipeline (embedded; a peer
// only). Cases: the default sine; a full Normal render (blend, custom shape, steps and custom
// sample mixed, skew, full skew, halve, seven harmonics, a transform, smoothing radius 256,
// post-processing); a Harmonics render of 256 partials; a custom shape of 13 points mixed in
// at half depth through both transform envelopes of 13 points each. Our runs count heap
// allocations after warm-up ("allocs" per iteration): malloc's, which the lists call directly and
// operator new calls in turn.

namespace {

// Constant-initialised, so it is ready for allocations made before main by other static
// initialisers. Relaxed increments suffice because only the total matters, not its order against
// other memory.
std::atomic<long> sAllocations{0};

} // namespace

// glibc's own entry points. The replacements below call these for the memory, since calling malloc
// from malloc would recurse. free is not replaced: glibc's free releases what these return.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);

extern "C" void* malloc(std::size_t size) noexcept
{
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept
{
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* memory, std::size_t size) noexcept
{
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(memory, size);
}

// Goes through the counting malloc above, so each new counts once. The standard library's default
// new[] calls this operator, so arrays are counted too.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    // new must return a non-null pointer even for size 0, where malloc may return null, so at
    // least one byte is requested.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Samples in a cycle. The script's N must have the same value, since TableArray hands it tables of
// this length.
constexpr int kN = 8192;

void SetFull(MOscillator& osc)
{
    MOscillator::ParameterSetNormal& s = osc.EditedNormalParameters;
    // The peers blend Essentials[4] and Essentials[5] for this value, with weights 0.75 and 0.25
    // from the fraction.
    s.Value = 4.25;
    s.EnvelopeDepth = 0.3;
    s.StepDepth = 0.4;
    s.Skew = 0.5;
    s.FullSkew = 0.3;
    s.Halve = 0.2;
    // Entry j scales harmonic j + 2 in the peers, with the phase as a fraction of the cycle: j = 2
    // adds the fourth harmonic at 0.1, starting 0.2 * 8192 = 1638.4 samples in.
    for (int j = 0; j < 7; ++j) {
        s.Harmonic[j] = 0.3 / (j + 1);
        s.HarmonicPhase[j] = 0.1 * j;
    }
    s.Smoothness = 1.0;
    s.PostEnable = true;
    s.PostScale = 1.2;
    osc.Normal.TransformEnable = true;
    osc.Normal.CustomSampleLoaded = true;
    for (int i = 0; i < kN; ++i)
        osc.Normal.CustomSample[i] = static_cast<float>(std::sin(2 * M_PI * 3 * i / kN));
    s.Depth = 0.3;
    osc.InitializeByEdited();
}

// The shape's 13 points: y at x = i / 12, joined linearly.
double CustomShapePoint(int i, double phase)
{
    return 0.5 + 0.4 * std::sin(i + phase);
}

void SetCustomShape(MOscillator& osc)
{
    // Replaces the envelope's points and then bumps its version, once all 13 are in place. The
    // phases 0, 1 and 2 give three different curves, which the plain loop rebuilds from the same
    // CustomShapePoint calls.
    const auto points = [](MEnvelope& envelope, double phase) {
        envelope.Points.Clear();
        for (int i = 0; i <= 12; ++i)
            envelope.Points.Add(new MEnvelopeItem(i / 12.0, CustomShapePoint(i, phase), 0));
        envelope.BumpVersion();
    };
    points(osc.Normal.Envelope, 0);
    points(osc.Normal.Transform, 1);
    points(osc.Normal.AmplitudeTransform, 2);
    osc.Normal.TransformEnable = true;
    osc.Normal.AmplitudeTransformEnable = true;
    osc.EditedNormalParameters.Value = 4.25;
    osc.EditedNormalParameters.EnvelopeDepth = 0.5;
    osc.InitializeByEdited();
}

void SetHarmonics(MOscillator& osc)
{
    osc.Mode = MOscillatorMode::Harmonics;
    osc.Generator.Count = 256;
    for (int k = 0; k < 256; ++k) {
        // The peers use the square of this magnitude: for k = 3 it is 0.5 here and 0.25 in the
        // plain loop.
        osc.EditedHarmonicsParameters.Magnitudes[k] = static_cast<float>(1.0 / std::sqrt(k + 1.0));
        osc.EditedHarmonicsParameters.Phases[k] = static_cast<float>((k * 37 % 100) / 100.0);
    }
    osc.InitializeByEdited();
}

// Runs one case; a null setter leaves the oscillator at its defaults.
void RunOurs(benchmark::State& state, void (*set)(MOscillator&))
{
    MOscillator osc;
    if (set)
        set(osc);
    osc.Initialize(); // warm-up: scratch and FFT records
    // Read after the warm-up, so what the constructor, the setter and the first render allocate
    // stays out of the count.
    const long before = sAllocations.load();
    for (auto _ : state) {
        osc.Initialize();
        benchmark::DoNotOptimize(osc.Cycle[100]);
    }
    // kAvgIterations divides the total by the iteration count, giving allocations per render.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(sAllocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_Osc_Sine_Ours(benchmark::State& state)
{
    RunOurs(state, nullptr);
}
void BM_Osc_Full_Ours(benchmark::State& state)
{
    RunOurs(state, SetFull);
}
void BM_Osc_CustomShape13_Ours(benchmark::State& state)
{
    RunOurs(state, SetCustomShape);
}
void BM_Osc_Harmonics256_Ours(benchmark::State& state)
{
    RunOurs(state, SetHarmonics);
}

// --- straightforward C++ loops -------------------------------------------------------------

float Read(const std::vector<float>& s, double p)
{
    // fmod keeps the sign of p, so a negative position is moved up by one cycle: -1.5 becomes
    // 8190.5.
    p = std::fmod(p, static_cast<double>(kN));
    if (p < 0)
        p += kN;
    // A tiny negative p can round to exactly 8192 after the shift; the remainder turns that index
    // into 0. The neighbour wraps as well, so 8191.5 lies halfway between the last sample and the
    // first.
    const int i = static_cast<int>(p) % kN;
    const double f = p - static_cast<int>(p);
    return static_cast<float>(s[i] + (s[(i + 1) % kN] - s[i]) * f);
}

void NormaliseLoop(std::vector<float>& w)
{
    // The floor keeps a silent cycle from being divided by zero and limits the gain to 10: a peak
    // of 0.05 is raised to 0.5, not to 1.
    float peak = 0.1f;
    for (float v : w)
        peak = std::fmax(peak, std::fabs(v));
    for (float& v : w)
        v /= peak;
}

void BM_Osc_Sine_PlainLoop(benchmark::State& state)
{
    MOscillator::InitializeEssentialShapes();
    std::vector<float> w(kN + 3);
    for (auto _ : state) {
        for (int i = 0; i < kN; ++i)
            w[i] = MOscillator::Essentials[5][i];
        float peak = 0.1f;
        for (int i = 0; i < kN; ++i)
            peak = std::fmax(peak, std::fabs(w[i]));
        for (int i = 0; i < kN; ++i)
            w[i] /= peak;
        // Repeats the cycle's start past its end, so interpolation across the seam finds its
        // neighbours without wrapping an index.
        w[kN] = w[0];
        w[kN + 1] = w[1];
        benchmark::DoNotOptimize(w.data());
    }
}

void BM_Osc_Full_PlainLoop(benchmark::State& state)
{
    MOscillator::InitializeEssentialShapes();
    std::vector<float> w(kN), v(kN), env(kN), step(kN), custom(kN);
    for (int i = 0; i < kN; ++i) {
        const double x = static_cast<double>(i) / kN;
        env[i] = static_cast<float>(x < 0.25 ? 4 * x : x < 0.75 ? 1 - 4 * (x - 0.25) : -1 + 4 * (x - 0.75));
        // Eight stages of 1024 samples alternate in sign, starting positive: i = 1500 falls in
        // stage 1 and gives -0.4.
        step[i] = static_cast<float>(((i * 8 / kN) % 2 == 0 ? 1 : -1) * 0.4);
        custom[i] = static_cast<float>(std::sin(2 * M_PI * 3 * i / kN));
    }
    const double skewK = std::pow(3.0, 0.5), fullG = std::pow(10.0, 0.3);
    // Halve moves the midpoint to 4096 + 818 = 4914: the first 4096 samples are stretched over
    // 4914 outputs and the rest squeezed into the other 3278.
    const int m = 4096 + static_cast<int>(0.2 * 4094);
    const int r = 256;
    std::vector<float> taps(2 * r + 1);
    double sum = 0;
    // A Gaussian of 513 taps that falls to exp(-4), about 0.018, at both ends. Dividing by the sum
    // below makes the taps add up to 1, so smoothing keeps a constant level unchanged.
    for (int k = -r; k <= r; ++k)
        sum += taps[k + r] = static_cast<float>(std::exp(-(2.0 * k / 256) * (2.0 * k / 256)));
    for (float& t : taps)
        t = static_cast<float>(t / sum);
    for (auto _ : state) {
        for (int i = 0; i < kN; ++i) {
            float x = MOscillator::Essentials[4][i] * 0.75f + MOscillator::Essentials[5][i] * 0.25f;
            x = x * 0.7f + env[i] * 0.3f;
            x = x * 0.6f + step[i] * 0.4f;
            w[i] = x * 0.7f + custom[i] * 0.3f;
        }
        // The steps from here to the smoothing read other positions than the one they write, so
        // each works from a fresh copy; reading w itself would mix in samples already changed.
        v = w;
        for (int i = 0; i < kN; ++i) {
            // The cubic maps 0 to 0 and 1 to 1 whatever skewK is. With skewK about 1.732 its slope
            // is steepest at the ends and about 0.63 in the middle, so the middle of the cycle is
            // stretched.
            const double x = i / 8191.0;
            w[i] = Read(v, (2 * (skewK - 1) * x * x * x - 3 * (skewK - 1) * x * x + skewK * x) * 8191);
        }
        v = w;
        for (int i = 0; i < kN; ++i)
            w[i] = Read(v, std::pow(i / 8191.0, fullG) * 8191);
        v = w;
        // Both halves keep their end points: k = 0 reads sample 0, k = 4913 reads 4095, k = 4914
        // reads 4096 and k = 8191 reads 8191.
        for (int k = 0; k < m; ++k)
            w[k] = Read(v, k * 4095.0 / (m - 1));
        for (int k = m; k < kN; ++k)
            w[k] = Read(v, 4096 + (k - m) * 4095.0 / (8191 - m));
        // The copy stays fixed across all seven harmonics, so each is read from the cycle as it
        // was and not from the growing sum.
        v = w;
        for (int j = 0; j < 7; ++j)
            for (int n = 0; n < kN; ++n)
                w[n] += Read(v, 0.1 * j * kN + static_cast<double>(n) * (j + 2)) *
                        static_cast<float>(0.3 / (j + 1));
        v = w;
        // The enabled transform as a straight line from 0 to 8192. The last output reads position
        // 8192, which Read wraps to sample 0.
        for (int k = 0; k < kN; ++k)
            w[k] = Read(v, k / 8191.0 * 8192);
        v = w;
        for (int j = 0; j < kN; ++j) {
            // Circular convolution: j + i is never below -256, so adding kN keeps the remainder
            // non-negative. At 513 taps per sample this comes to about 4.2 million multiply-adds
            // per cycle.
            float acc = 0;
            for (int i = -r; i <= r; ++i)
                acc += taps[i + r] * v[(j + i + kN) % kN];
            w[j] = acc;
        }
        // Normalising comes before the post scale, so the limits apply to a known peak: a sample
        // at 0.9 becomes 1.08 and is clipped to 1.
        NormaliseLoop(w);
        for (float& x : w)
            x = std::fmin(1.0f, std::fmax(-1.0f, x * 1.2f));
        benchmark::DoNotOptimize(w.data());
    }
}

// The 13-point piecewise-linear envelope at x (0 .. 1).
float LinearShapeAt(const double* points, double x)
{
    const double at = std::fmin(std::fmax(x, 0.0), 1.0) * 12;
    // Capped at the last segment so that points[i + 1] exists: x = 1 gives at = 12, i = 11 and f =
    // 1, which is exactly points[12].
    const int i = std::min(static_cast<int>(at), 11);
    const double f = at - i;
    return static_cast<float>(points[i] * (1 - f) + points[i + 1] * f);
}

void BM_Osc_CustomShape13_PlainLoop(benchmark::State& state)
{
    MOscillator::InitializeEssentialShapes();
    double shape[13], transform[13], amplitude[13];
    for (int i = 0; i <= 12; ++i) {
        shape[i] = CustomShapePoint(i, 0);
        transform[i] = CustomShapePoint(i, 1);
        amplitude[i] = CustomShapePoint(i, 2);
    }
    std::vector<float> w(kN), v(kN);
    for (auto _ : state) {
        for (int i = 0; i < kN; ++i) {
            const float x = MOscillator::Essentials[4][i] * 0.75f + MOscillator::Essentials[5][i] * 0.25f;
            w[i] = x * 0.5f + LinearShapeAt(shape, static_cast<double>(i) / kN) * 0.5f;
        }
        // The transform's value, times 8192, is the position to read. Its points lie between 0.1
        // and 0.9, so only that part of the cycle is used.
        v = w;
        for (int k = 0; k < kN; ++k)
            w[k] = Read(v, LinearShapeAt(transform, k / 8191.0) * 8192.0);
        NormaliseLoop(w);
        // LinearShapeAt clamps its input to 0 .. 1, so every negative sample takes the value of
        // the first point. Normalising first keeps the positive ones within 1.
        for (float& x : w)
            x = LinearShapeAt(amplitude, x);
        benchmark::DoNotOptimize(w.data());
    }
}

void BM_Osc_Harmonics256_PlainLoop(benchmark::State& state)
{
    std::vector<float> w(kN), mags(256), phases(256);
    for (int k = 0; k < 256; ++k) {
        mags[k] = static_cast<float>(1.0 / (k + 1.0));
        phases[k] = static_cast<float>((k * 37 % 100) / 100.0);
    }
    for (auto _ : state) {
        for (int i = 0; i < kN; ++i) {
            // Accumulated in double over 256 partials and rounded to float once. Partial k runs k
            // + 1 times through the cycle, with its phase added as a fraction of a turn.
            double acc = 0;
            for (int k = 0; k < 256; ++k)
                acc += mags[k] * std::sin(2 * M_PI * ((k + 1) * static_cast<double>(i) / kN + phases[k]));
            w[i] = static_cast<float>(acc);
        }
        NormaliseLoop(w);
        benchmark::DoNotOptimize(w.data());
    }
}

// --- numpy ------------------------------------------------------------------------------------

const char* const kNumpySteps = R"(
import numpy as np
N = 8192
def read(s, p):
    p = np.mod(p, N)
    i = p.astype(np.int64)
    f = p - i
    return s[i] + (s[(i + 1) % N] - s[i]) * f
def sine(A, B):
    w = A * 0.0 + B * 1.0
    w = w / max(np.abs(w).max(), 0.1)
    return np.concatenate([w[-1:], w, w[:2]])
x8192 = np.arange(N) / N
env = np.interp(x8192, [0, 0.25, 0.75, 1], [0, 1, -1, 0])
step = np.where((np.arange(N) * 8 // N) % 2 == 0, 1.0, -1.0) * 0.4
custom = np.sin(2 * np.pi * 3 * np.arange(N) / N)
r = 256
taps = np.exp(-(2 * np.arange(-r, r + 1) / 256.0) ** 2)
taps /= taps.sum()
kern = np.zeros(N); kern[:r + 1] = taps[r:]; kern[-r:] = taps[:r]
K = np.fft.rfft(kern)
x8191 = np.arange(N) / 8191
def full(A, B):
    w = A * 0.75 + B * 0.25
    w = w * 0.7 + env * 0.3
    w = w * 0.6 + step * 0.4
    w = w * 0.7 + custom * 0.3
    k = 3 ** 0.5
    w = read(w, (2 * (k - 1) * x8191 ** 3 - 3 * (k - 1) * x8191 ** 2 + k * x8191) * 8191)
    w = read(w, x8191 ** (10 ** 0.3) * 8191)
    m = 4096 + int(0.2 * 4094)
    v = w
    w = np.concatenate([read(v, np.arange(m) * 4095 / (m - 1)), read(v, 4096 + np.arange(N - m) * 4095 / (8191 - m))])
    v = w
    n = np.arange(N)
    for j in range(7):
        w = w + read(v, 0.1 * j * N + n * (j + 2)) * (0.3 / (j + 1))
    w = read(w, x8191 * 8192)
    w = np.fft.irfft(np.fft.rfft(w) * K, N)
    w = w / max(np.abs(w).max(), 0.1)
    return np.clip(w * 1.2, -1, 1)
mags = 1 / np.sqrt(np.arange(1, 257))
phases = (np.arange(256) * 37 % 100) / 100.0
def harmonics():
    spectrum = np.zeros(N // 2 + 1, complex)
    spectrum[1:257] = mags ** 2 * np.exp(1j * (2 * np.pi * phases - np.pi / 2))
    w = np.fft.irfft(spectrum, N)
    return w / np.abs(w).max()
)";

// Returns a borrowed reference, or null when the script did not define the name. The dictionary is
// kept for the life of the process, so the functions in it stay valid between benchmarks.
PyObject* NumpyFunction(const char* name)
{
    static PyObject* module = [] {
        Py_Initialize();
        PyObject* globals = PyDict_New();
        PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
        PyObject* result = PyRun_String(kNumpySteps, Py_file_input, globals, globals);
        if (result == nullptr)
            PyErr_Print();
        Py_XDECREF(result);
        return globals;
    }();
    return PyDict_GetItemString(module, name);
}

// Returns a new reference to a float64 copy of the table's first kN samples. frombuffer only views
// the memory, while astype makes an array of its own, so the views can be released before
// returning.
PyObject* TableArray(const float* table)
{
    PyObject* np = PyImport_ImportModule("numpy");
    PyObject* view =
        PyMemoryView_FromMemory(reinterpret_cast<char*>(const_cast<float*>(table)), kN * 4, PyBUF_READ);
    PyObject* array = PyObject_CallMethod(np, "frombuffer", "Os", view, "float32");
    PyObject* doubles = PyObject_CallMethod(array, "astype", "s", "float64");
    Py_DECREF(array);
    Py_DECREF(view);
    Py_DECREF(np);
    return doubles;
}

void RunNumpy(benchmark::State& state, const char* name, bool tables)
{
    MOscillator::InitializeEssentialShapes();
    PyObject* function = NumpyFunction(name);
    if (function == nullptr) {
        state.SkipWithError("numpy steps did not load");
        return;
    }
    // "N" hands both new arrays over to the tuple, so releasing args later frees them too. The
    // conversion happens before the loop and is not timed.
    PyObject* args = tables ? Py_BuildValue("(NN)", TableArray(MOscillator::Essentials[4]),
                                            TableArray(MOscillator::Essentials[5]))
                            : PyTuple_New(0);
    for (auto _ : state) {
        PyObject* result = PyObject_CallObject(function, args);
        if (result == nullptr) {
            PyErr_Print();
            // SkipWithError does not leave the loop by itself, hence the break; args is still
            // released below.
            state.SkipWithError("numpy steps failed");
            break;
        }
        Py_DECREF(result);
    }
    Py_DECREF(args);
}

void BM_Osc_Sine_Numpy(benchmark::State& state)
{
    RunNumpy(state, "sine", true);
}
void BM_Osc_Full_Numpy(benchmark::State& state)
{
    RunNumpy(state, "full", true);
}
void BM_Osc_Harmonics256_Numpy(benchmark::State& state)
{
    RunNumpy(state, "harmonics", false);
}

} // namespace

// Registered case by case, so the ways of rendering one case run and print next to each other.
BENCHMARK(BM_Osc_Sine_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_Sine_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_Sine_Numpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_Full_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_Full_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_Full_Numpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_CustomShape13_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_CustomShape13_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_Harmonics256_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_Harmonics256_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Osc_Harmonics256_Numpy)->Unit(benchmark::kMicrosecond);
