// Loading and saving a 10-minute stereo 24-bit file: ours against the programs made for it,
// on the same bytes in one run. WAV load against sox converting to floats, FLAC load against
// flac -d, FLAC save against flac -8, MP3 load against mpg123 decoding to floats. Ours runs in
// the benchmark's process and as a whole process (audio_probe); the peers as whole processes.
#include "audio/MAudioBuffer.h"
#include "bench/tools/ProcessTiming.h"
#include "io/MMemoryStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The files, made once by sox, flac and lame in a private folder, removed at exit: two tones
// under noise, so FLAC and MP3 have something to code.
const std::string& Folder()
{
    static const std::string folder = MakeBenchFolder(
        "vantreel-audio-bench",
        "sox -V1 -n -r 44100 -c 2 -b 24 -e signed long.wav synth 600 sine 440 sine 661 gain -6"
        " && sox -V1 -n -r 44100 -c 2 -b 24 noise.wav synth 600 pinknoise gain -24"
        " && sox -V1 -m long.wav noise.wav -t wavpcm -b 24 -e signed mixed.wav"
        " && mv mixed.wav long.wav && rm noise.wav"
        " && flac -s -8 -f -o long.flac long.wav && lame --quiet -b 192 long.wav long.mp3");
    return folder;
}

std::string ProbePath()
{
    return ProgramBesideBenchmark("audio_probe");
}

constexpr long long kFrames = 600LL * 44100;

void TimeProcesses(benchmark::State& state, const std::string& command)
{
    TimeProcess(state, command);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void Load(benchmark::State& state, const char* name)
{
    const MStringT<60> path((Folder() + name).c_str());
    for (auto _ : state) {
        MAudioBuffer buffer;
        buffer.Load(path);
        benchmark::DoNotOptimize(buffer.GetChannel(0));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_LoadWAV_Ours(benchmark::State& state)
{
    Load(state, "long.wav");
}
BENCHMARK(BM_LoadWAV_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadWAV_Process_Ours(benchmark::State& state)
{
    TimeProcesses(state, ProbePath() + " load " + Folder() + "long.wav");
}
BENCHMARK(BM_LoadWAV_Process_Ours)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadWAV_Process_Sox(benchmark::State& state)
{
    TimeProcesses(state, "sox -V1 " + Folder() + "long.wav -t f32 -");
}
BENCHMARK(BM_LoadWAV_Process_Sox)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadFLAC_Ours(benchmark::State& state)
{
    Load(state, "long.flac");
}
BENCHMARK(BM_LoadFLAC_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFLAC_Process_Ours(benchmark::State& state)
{
    TimeProcesses(state, ProbePath() + " load " + Folder() + "long.flac");
}
BENCHMARK(BM_LoadFLAC_Process_Ours)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadFLAC_Process_Flac(benchmark::State& state)
{
    TimeProcesses(state, "flac -s -d -c " + Folder() + "long.flac");
}
BENCHMARK(BM_LoadFLAC_Process_Flac)->Unit(benchmark::kMillisecond)->UseManualTime();

// Saving alone: the buffer is loaded once before timing.
void BM_SaveFLAC_Ours(benchmark::State& state)
{
    MAudioBuffer buffer;
    buffer.Load(MStringT<60>((Folder() + "long.wav").c_str()));
    for (auto _ : state) {
        MMemoryStream out;
        buffer.SaveFLAC(out);
        benchmark::DoNotOptimize(out.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SaveFLAC_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole processes read the WAV file and write FLAC (ours with the encoder's verification,
// as the program saves; flac -8 without, as flac runs by default).
void BM_SaveFLAC_Process_Ours(benchmark::State& state)
{
    TimeProcesses(state, ProbePath() + " save " + Folder() + "long.wav");
}
BENCHMARK(BM_SaveFLAC_Process_Ours)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SaveFLAC_Process_Flac(benchmark::State& state)
{
    TimeProcesses(state, "flac -s -8 -c " + Folder() + "long.wav");
}
BENCHMARK(BM_SaveFLAC_Process_Flac)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SaveFLAC_Process_FlacVerify(benchmark::State& state)
{
    TimeProcesses(state, "flac -s -8 -V -c " + Folder() + "long.wav");
}
BENCHMARK(BM_SaveFLAC_Process_FlacVerify)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadMP3_Ours(benchmark::State& state)
{
    Load(state, "long.mp3");
}
BENCHMARK(BM_LoadMP3_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadMP3_Process_Ours(benchmark::State& state)
{
    TimeProcesses(state, ProbePath() + " load " + Folder() + "long.mp3");
}
BENCHMARK(BM_LoadMP3_Process_Ours)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadMP3_Process_Mpg123(benchmark::State& state)
{
    TimeProcesses(state, "mpg123 -q -e f32 -s " + Folder() + "long.mp3");
}
BENCHMARK(BM_LoadMP3_Process_Mpg123)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
