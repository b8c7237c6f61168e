// Decoding a 4096 x 4096 RGBA PNG: ours (libpng through our stream, into the bitmap) against
// Python PIL's Image.open().load() on the same file, in one run. PIL is timed inside its own
// process (manual time: only the decode counts); the Process pair times both whole programs.
#include "bench/tools/ProcessTiming.h"
#include "graphics/MBitmap.h"
#include "io/MFileStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 4096;

// The picture: gradients blended with seeded noise, so it compresses about as a photograph's
// PNG does. Made once by PIL in a private folder, removed at exit.
const std::string& PngPath()
{
    static const std::string path = [] {
        char folder[] = "/tmp/vantreel-graphics-bench-XXXXXX";
        const std::string made = mkdtemp(folder) ? folder : "/tmp";
        static std::string remove = "rm -rf " + made;
        std::atexit([] { std::system(remove.c_str()); });
        const std::string file = made + "/big.png";
        const std::string script =
            "import random, sys\n"
            "from PIL import Image\n"
            "random.seed(7)\n"
            "n = " +
            std::to_string(kSide) +
            "\n"
            "noise = Image.frombytes('L', (512, 512), random.randbytes(512 * 512)).resize((n, n), "
            "Image.NEAREST)\n"
            "ramp = Image.linear_gradient('L').resize((n, n))\n"
            "ring = Image.radial_gradient('L').resize((n, n))\n"
            "channels = [Image.blend(ramp, noise, 0.2), Image.blend(ramp.rotate(90), noise, 0.1),\n"
            "            Image.blend(ring, noise, 0.3), ring.rotate(45)]\n"
            "Image.merge('RGBA', channels).save(sys.argv[1])\n";
        const std::string scriptPath = made + "/make.py";
        if (FILE* f = std::fopen(scriptPath.c_str(), "w")) {
            std::fputs(script.c_str(), f);
            std::fclose(f);
        }
        if (std::system(("/usr/bin/python3 " + scriptPath + " " + file).c_str()) != 0)
            std::fprintf(stderr, "could not make %s\n", file.c_str());
        return file;
    }();
    return path;
}

std::string RunOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

void BM_DecodePNG4096_Ours(benchmark::State& state)
{
    const MStringT<60> path(PngPath().c_str());
    for (auto _ : state) {
        MBitmap bitmap;
        bitmap.LoadPNG(path);
        benchmark::DoNotOptimize(bitmap.GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DecodePNG4096_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePNG4096_PIL(benchmark::State& state)
{
    const std::string command = "/usr/bin/python3 -c \"import sys, time\nfrom PIL import Image\n"
                                "t = time.perf_counter(); im = Image.open(sys.argv[1]); im.load()\n"
                                "print(time.perf_counter() - t)\" " +
                                PngPath();
    for (auto _ : state)
        state.SetIterationTime(std::atof(RunOutput(command).c_str()));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DecodePNG4096_PIL)->Unit(benchmark::kMillisecond)->UseManualTime();

// Whole processes: start, decode the file, exit.
void BM_DecodePNG4096_Process_Ours(benchmark::State& state)
{
    TimeProcess(state, ProgramBesideBenchmark("png_decode_probe") + " " + PngPath());
}
BENCHMARK(BM_DecodePNG4096_Process_Ours)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DecodePNG4096_Process_PIL(benchmark::State& state)
{
    TimeProcess(state,
                "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).load()\" " +
                    PngPath());
}
BENCHMARK(BM_DecodePNG4096_Process_PIL)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
