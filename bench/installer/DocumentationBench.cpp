// The manual of the main window (1280 x 800, the plug-ins page of a catalogue of 40 plug-ins,
// at scale 1.0 on the headless window system): the whole documentation walk (window pictures,
// one PNG per documented control, the page), with the window pictured again after every child
// as first written and only after a child changed the window, against ImageMagick's convert
// cutting the same areas out of the window picture into PNG files in one run
// (scripts/bench-documentation-processes runs ours as a whole process beside it).
#include "bench/tools/ProcessTiming.h"

#include "DocScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string DocQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void DocumentMainWindow(benchmark::State& state, bool everyChild)
{
    DocScene scene;
    const std::string folder = scene.work + "/manual";
    int captures = 0;
    for (auto _ : state)
        captures = scene.Document(folder, everyChild);
    int pictures = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder + "/images"))
        ++pictures;
    state.counters["captures"] = captures;
    state.counters["pictures"] = pictures;
}

void DocumentMainWindow_Ours_CaptureAfterEveryChild(benchmark::State& state)
{
    DocumentMainWindow(state, true);
}
BENCHMARK(DocumentMainWindow_Ours_CaptureAfterEveryChild)->Unit(benchmark::kMillisecond);

void DocumentMainWindow_Ours_CaptureAfterChanges(benchmark::State& state)
{
    DocumentMainWindow(state, false);
}
BENCHMARK(DocumentMainWindow_Ours_CaptureAfterChanges)->Unit(benchmark::kMillisecond);

// The same pictures cut by convert in one run from the window picture: one crop per picture our
// manual holds, found by its control's compound identifier.
void DocumentMainWindow_ImageMagickCrops(benchmark::State& state)
{
    DocScene scene;
    const std::string folder = scene.work + "/manual";
    scene.Document(folder, false);
    const std::vector<std::string> arguments =
        DocConvertArguments(scene, folder, scene.work + "/window.png", scene.work + "/convert");
    std::string command = "convert";
    for (const std::string& argument : arguments) {
        command += ' ';
        command += DocQuote(argument);
    }
    TimeProcess(state, command);
    state.counters["pictures"] =
        static_cast<double>(std::count(arguments.begin(), arguments.end(), "-write"));
}
BENCHMARK(DocumentMainWindow_ImageMagickCrops)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
