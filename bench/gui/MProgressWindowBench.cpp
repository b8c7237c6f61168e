// Extracting a package of 1 GiB in 2,000 zstd entries with a progress window attached (its
// setters run for every file and every piece read, repainting at most every 100 ms of the real
// clock), against the same extraction with a reporter that does nothing, and against the zstd
// tool decompressing the same frames through pv into one file. DejaVu Sans at 12 pixels; the
// headless window system with the real clock.

#include "bench/gui/BenchFontStyle.h"
#include "bench/xml/BenchPackage.h"
#include "graphics/MFont.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindow.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MProgressWindow.h"
#include "gui/dialogs/MProgressWindowOrBar.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

// The headless system on the real clock, so the window's 100 ms throttles let repaints through
// as a desktop run would.
class RealClockHeadless : public MWindowSystemHeadless
{
public:
    int64_t GetTimeMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class NullReporter final : public MProgressReporter
{
public:
    void SetAll(const MStringT<60>&, double, double, double) override {}
    void SetText(const MStringT<60>&) override {}
    void Increase(double) override {}
};

void Extract(MProgressReporter* progress)
{
    const BenchPackage::Package& package = BenchPackage::GetPackage();
    MLargeResourceLibrary library;
    library.Load(MStringT<60>(package.path.c_str()));
    library.ExtractFiles(MStringT<60>(BenchFiles::Path("ours").c_str()), progress, nullptr, nullptr, nullptr);
}

void BM_ExtractWithProgressWindow(benchmark::State& state)
{
    const BenchPackage::Package& package = BenchPackage::GetPackage();
    BenchFontStyle style;
    MWindowsModule module;
    module.SetDefaultStyle(&style);
    auto owned = std::make_unique<RealClockHeadless>();
    MWindowSystemHeadless* system = owned.get();
    {
        MWindows root(std::move(owned));
        MWindow owner(module.GetDesktop(), "owner");
        new MLayoutTop(owner);
        owner.MakeWindow();
        owner.Show();
        int repaints = 0;
        for (auto _ : state) {
            MProgressWindowOrBar progress(owner, MContent("Extracting", 24), 0, 1, 0, 1, 1, "Installing");
            const int before = system->GetRecord(*progress.Window)->UpdateCount;
            Extract(&progress);
            repaints += system->GetRecord(*progress.Window)->UpdateCount - before;
        }
        state.counters["repaints"] = benchmark::Counter(repaints, benchmark::Counter::kAvgIterations);
        MEventProcessor::Global().ExecuteEvents();
    }
    state.SetBytesProcessed(state.iterations() * package.bytes);
}
BENCHMARK(BM_ExtractWithProgressWindow)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ExtractWithNullReporter(benchmark::State& state)
{
    const BenchPackage::Package& package = BenchPackage::GetPackage();
    NullReporter reporter;
    for (auto _ : state)
        Extract(&reporter);
    state.SetBytesProcessed(state.iterations() * package.bytes);
}
BENCHMARK(BM_ExtractWithNullReporter)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ZstdThroughPv(benchmark::State& state)
{
    const BenchPackage::Package& package = BenchPackage::GetPackage();
    BenchFiles::TimeCommand(state,
                            "cat " + BenchFiles::Path("zst") + "/*.zst | zstd -d -q | pv -q > " +
                                BenchFiles::Path("piped"),
                            package.bytes);
}
BENCHMARK(BM_ZstdThroughPv)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
