// The envelope menu's bulk tools against peers in the same run: importing a CSV file of 100,000
// lines (read whole, then one locked replacement, ordered and repaired) against Python's csv
// module reading and sorting the same file; and the level analysis of ten minutes at 48 kHz in
// windows of 1 ms against numpy's reshape and maximum over the same samples. Python runs embedded
// in this process, so neither side pays for starting a program.

#include "audio/MAudioBuffer.h"
#include "audio/envelopes/MEnvelope.h"
#include "bench/tools/ProcessTiming.h"
#include "editors/detail/EnvelopePointSources.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"

#include <Python.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kLines = 100000;
constexpr int kRate = 48000;
constexpr int kSeconds = 600;

const std::string& BenchFolder()
{
    static const std::string folder = MakeBenchFolder("envtools", "true");
    return folder;
}

/// 100,000 lines "x;y" in shuffled x order, as a spreadsheet would write them.
const std::string& CSVFile()
{
    static const std::string path = [] {
        const std::string file = BenchFolder() + "points.csv";
        if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
            unsigned state = 77;
            for (int i = 0; i < kLines; ++i) {
                state = state * 1664525u + 1013904223u;
                const double x = static_cast<double>(state >> 8) / (1 << 24);
                std::fprintf(out, "%.6f;%.6f\r\n", x, 0.5 + 0.5 * std::sin(x * 40));
            }
            std::fclose(out);
        }
        return file;
    }();
    return path;
}

/// Ten minutes of one channel: a tone under a slow swell.
MAudioBuffer& Audio()
{
    static MAudioBuffer* audio = [] {
        auto* made = new MAudioBuffer;
        made->Create(1, kRate, kRate * kSeconds, 0);
        float* samples = made->GetChannel(0);
        for (int i = 0; i < made->GetLength(); ++i)
            samples[i] = (0.5f + 0.4f * std::sin(static_cast<float>(i) * 1e-5f)) *
                         std::sin(static_cast<float>(i % 480) * (2 * 3.14159265f / 480));
        return made;
    }();
    return *audio;
}

/// Runs Python source in the embedded interpreter's main module; false when it raised.
bool RunPython(const std::string& source)
{
    if (!Py_IsInitialized())
        Py_Initialize();
    return PyRun_SimpleString(source.c_str()) == 0;
}

void EnvelopeCSVImport_Ours(benchmark::State& state)
{
    const MStringT<60> path(CSVFile().c_str());
    MEnvelope envelope;
    for (auto _ : state) {
        MFileStream stream(path, MSet<unsigned char>(MFileMode::Read));
        EnvelopePointSources::PointList points =
            EnvelopePointSources::ReadCSV(stream, EnvelopePointSources::Range(envelope), 0x7FFFFFFF);
        benchmark::DoNotOptimize(EnvelopePointSources::CommitPoints(envelope, points, true, 0x7FFFFFFF));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(EnvelopeCSVImport_Ours)->Unit(benchmark::kMillisecond);

void EnvelopeCSVImport_PythonCsv(benchmark::State& state)
{
    const std::string run =
        "import csv\n"
        "with open('" +
        CSVFile() +
        "', newline='') as f:\n"
        "    rows = sorted((float(a), float(b)) for a, b in csv.reader(f, delimiter=';'))\n";
    for (auto _ : state)
        if (!RunPython(run))
            state.SkipWithError("python failed");
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(EnvelopeCSVImport_PythonCsv)->Unit(benchmark::kMillisecond);

void EnvelopeLevels_Ours(benchmark::State& state)
{
    const MAudioBuffer& audio = Audio();
    for (auto _ : state) {
        const EnvelopePointSources::PointList points = EnvelopePointSources::MeasureLevels(
            audio, 0, kSeconds, 0.001, EnvelopePointSources::Range(0, 1, 0, 1));
        benchmark::DoNotOptimize(points.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * Audio().GetLength());
}
BENCHMARK(EnvelopeLevels_Ours)->Unit(benchmark::kMillisecond);

void EnvelopeLevels_Numpy(benchmark::State& state)
{
    // The same samples handed to numpy once, outside the timing, through a file.
    const std::string path = BenchFolder() + "audio.f32";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(Audio().GetChannel(0), sizeof(float), Audio().GetLength(), out);
        std::fclose(out);
    }
    if (!RunPython("import numpy as np\nsamples = np.fromfile('" + path + "', dtype=np.float32)\n")) {
        state.SkipWithError("numpy is missing");
        return;
    }
    const std::string run = "levels = np.abs(samples.reshape(-1, " + std::to_string(kRate / 1000) +
                            ")).max(axis=1)\nlevels = levels / max(levels.max(), 1e-10)\n";
    for (auto _ : state)
        if (!RunPython(run))
            state.SkipWithError("python failed");
    state.SetItemsProcessed(state.iterations() * Audio().GetLength());
}
BENCHMARK(EnvelopeLevels_Numpy)->Unit(benchmark::kMillisecond);

} // namespace
