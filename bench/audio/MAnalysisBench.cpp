// The analyses against peers made for the same work, on the same bytes in one run: our packed
// real FFT against FFTW's measured plans (N = 256 .. 16384); the spectrogram of 10 minutes at
// 48 kHz into 1920 x 512 against numpy and scipy (bench/tools/sonogram_peer.py), both as whole
// processes; resampling a minute of stereo from 48 to 44.1 kHz against sox's "rate -h", in the
// benchmark's process and as whole processes.
#include "audio/MAudioBuffer.h"
#include "audio/analysis/MAudioBufferSonogramGenerator.h"
#include "audio/analysis/MFFT.h"
#include "bench/tools/ProcessTiming.h"
#include "graphics/MBitmap.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kissfft/kiss_fftr.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A 10-minute stereo file at 48 kHz (tones over noise) and a one-minute cut of it, made once by
// sox in a private folder, removed at exit.
const std::string& Folder()
{
    static const std::string folder =
        MakeBenchFolder("vantreel-analysis-bench",
                        "sox -V1 -n -r 48000 -c 2 -b 16 tones.wav synth 600 sine 50/15000 sine 661 gain -6"
                        " && sox -V1 -n -r 48000 -c 2 -b 16 noise.wav synth 600 pinknoise gain -24"
                        " && sox -V1 -m tones.wav noise.wav -b 16 long.wav && rm tones.wav noise.wav"
                        " && sox -V1 long.wav minute.wav trim 0 60");
    return folder;
}

std::string ProbePath()
{
    return ProgramBesideBenchmark("audio_probe");
}

std::string PeerScript()
{
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    return std::string(source ? source : ".") + "/bench/tools/sonogram_peer.py";
}

std::vector<float> Noise(int n)
{
    std::vector<float> v(n);
    uint32_t seed = 12345;
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

void BM_FFT_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MFFT<float> fft;
    fft.SetSize(n);
    std::vector<float> data = Noise(n);
    for (auto _ : state) {
        fft.Forward(data.data());
        benchmark::DoNotOptimize(data.data());
        fft.Inverse(data.data());
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_FFT_Ours)->RangeMultiplier(2)->Range(256, 65536);

// FFTW's in-place real transform and its inverse with measured plans, scaled back like ours.
void BM_FFT_FFTW(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    float* data = fftwf_alloc_real(n + 2);
    fftwf_complex* spectrum = reinterpret_cast<fftwf_complex*>(data);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, data, spectrum, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, data, FFTW_MEASURE);
    const std::vector<float> noise = Noise(n);
    std::copy(noise.begin(), noise.end(), data);
    const float scale = 1.0f / n;
    for (auto _ : state) {
        fftwf_execute(forward);
        benchmark::DoNotOptimize(data);
        fftwf_execute(inverse);
        for (int i = 0; i < n; ++i)
            data[i] *= scale;
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(data);
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_FFT_FFTW)->RangeMultiplier(2)->Range(256, 65536);

// KissFFT's real transform and its inverse, repacked into our layout and back, scaled like ours.
void BM_FFT_KissFFT(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kiss_fftr_cfg forward = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    kiss_fftr_cfg inverse = kiss_fftr_alloc(n, 1, nullptr, nullptr);
    std::vector<float> data = Noise(n);
    std::vector<kiss_fft_cpx> spectrum(n / 2 + 1);
    const float scale = 1.0f / n;
    for (auto _ : state) {
        kiss_fftr(forward, data.data(), spectrum.data());
        data[0] = spectrum[0].r;
        data[1] = spectrum[n / 2].r;
        std::memcpy(data.data() + 2, spectrum.data() + 1, sizeof(float) * (n - 2));
        benchmark::DoNotOptimize(data.data());
        spectrum[0] = {data[0], 0};
        spectrum[n / 2] = {data[1], 0};
        std::memcpy(spectrum.data() + 1, data.data() + 2, sizeof(float) * (n - 2));
        kiss_fftri(inverse, spectrum.data(), data.data());
        for (int i = 0; i < n; ++i)
            data[i] *= scale;
    }
    kiss_fftr_free(forward);
    kiss_fftr_free(inverse);
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_FFT_KissFFT)->RangeMultiplier(2)->Range(256, 65536);

void BM_Spectrogram_Process_Ours(benchmark::State& state)
{
    TimeProcess(state, ProbePath() + " spectrogram " + Folder() + "long.wav");
}
BENCHMARK(BM_Spectrogram_Process_Ours)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Spectrogram_Process_Numpy(benchmark::State& state)
{
    TimeProcess(state, "python3 " + PeerScript() + " " + Folder() + "long.wav");
}
BENCHMARK(BM_Spectrogram_Process_Numpy)->Unit(benchmark::kMillisecond)->UseManualTime();

// The picture alone, the file already in memory.
void BM_Spectrogram_Ours(benchmark::State& state)
{
    MAudioBuffer buffer;
    buffer.Load(MStringT<60>((Folder() + "long.wav").c_str()));
    MAudioBufferSpectrumBitmapGenerator generator;
    MBitmap bitmap(MVector2DT<int>{1920, 512});
    for (auto _ : state)
        generator.GenerateBitmap(buffer, bitmap, 0);
}
BENCHMARK(BM_Spectrogram_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resample_Ours(benchmark::State& state)
{
    MAudioBuffer source;
    source.Load(MStringT<60>((Folder() + "minute.wav").c_str()));
    const int length = static_cast<int>(int64_t{source.GetLength()} * 44100 / 48000);
    for (auto _ : state) {
        state.PauseTiming();
        MAudioBuffer buffer;
        buffer.Allocate(source.GetChannelCount(), source.GetLength());
        for (int c = 0; c < source.GetChannelCount(); ++c)
            std::copy(source.GetChannel(c), source.GetChannel(c) + source.GetLength(), buffer.GetChannel(c));
        state.ResumeTiming();
        buffer.ResampleToLength(length, 1, 0);
        benchmark::DoNotOptimize(buffer.GetChannel(0));
    }
}
BENCHMARK(BM_Resample_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resample_Process_Ours(benchmark::State& state)
{
    TimeProcess(state, ProbePath() + " resample " + Folder() + "minute.wav");
}
BENCHMARK(BM_Resample_Process_Ours)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Resample_Process_Sox(benchmark::State& state)
{
    TimeProcess(state, "sox -V1 " + Folder() + "minute.wav -t f32 /dev/null rate -h 44100");
}
BENCHMARK(BM_Resample_Process_Sox)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
