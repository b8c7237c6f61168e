// The envelope menu's bulk tools against peers in the same run: importing a CSV file of 100,000
// lines (read whole, then one locked replacement, ordered and repaired) against Python's csv
// module reading and sorting the same file; and the level analysis of ten minutes at 48 kHz in
// windows of 1 ms against numpy's reshape and maximum over the same samples. Python runs embedded
// in this process, so neither side pays for starting a program (scripts/bench-envelope-processes
// runs both as whole processes).

#include "EnvelopeToolsData.h"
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

constexpr int kLines = kEnvelopeBenchLines;
constexpr int kRate = kEnvelopeBenchRate;
constexpr int kSeconds = kEnvelopeBenchSeconds;

const std::string& BenchFolder()
{
    static const std::string folder = MakeBenchFolder("envtools", "true");
    return folder;
}

const std::string& CSVFile()
{
    static const std::string path = [] {
        const std::string file = BenchFolder() + "points.csv";
        WriteEnvelopeBenchCSV(file);
        return file;
    }();
    return path;
}

MAudioBuffer& Audio()
{
    static MAudioBuffer* audio = [] {
        auto* made = new MAudioBuffer;
        MakeEnvelopeBenchAudio(*made);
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
    int count = 0;
    for (auto _ : state) {
        const EnvelopePointSources::PointList points = EnvelopePointSources::MeasureLevels(
            audio, 0, kSeconds, 0.001, EnvelopePointSources::Range(0, 1, 0, 1));
        count = points.GetCount();
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * Audio().GetLength());
    state.counters["points"] = count;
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
    // The windows ours measures, the last one shorter.
    const std::string window = std::to_string(EnvelopeBenchLevelWindow(Audio().GetLength()));
    const std::string run = "whole = len(samples) // " + window + " * " + window +
                            "\nlevels = np.abs(samples[:whole].reshape(-1, " + window +
                            ")).max(axis=1)\n"
                            "if whole < len(samples):\n"
                            "    levels = np.append(levels, np.abs(samples[whole:]).max())\n"
                            "levels = levels / max(levels.max(), 1e-10)\n";
    for (auto _ : state)
        if (!RunPython(run))
            state.SkipWithError("python failed");
    state.SetItemsProcessed(state.iterations() * Audio().GetLength());
    PyObject* levels = PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "levels");
    state.counters["points"] = levels != nullptr ? static_cast<double>(PyObject_Length(levels)) : 0;
}
BENCHMARK(EnvelopeLevels_Numpy)->Unit(benchmark::kMillisecond);

} // namespace
