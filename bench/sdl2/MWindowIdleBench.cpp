// The program's main window left alone, on SDL2 under Xvfb (software drawing) and on the headless
// window system's run mode: once the start-up's frames are drawn, each iteration runs the main
// loop for a second with the window's timer of a tenth of a second going, as the program idles.
// The counters tell what a second of idling costs: the processor share of the whole process, the
// frame-timer ticks and paints (none expected), and the sleeps of the GUI thread (its waits). The
// peer is SDL alone: a shown window and a loop waiting for its events a tenth of a second at a time.
//
// taskset -c 7 build/bench/bench/sdl2_bench --benchmark_filter=Idle

#include "bench/sdl2/BenchMainWindow.h"
#include "gui/core/MFrameTimerIdle.h"
#include "tests/kernel/TestThreads.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <time.h>

namespace {

double ProcessCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MainWindowIdle(benchmark::State& state, BenchSystem kind)
{
    if (kind == BenchSystem::SDL2 && !Display().server.IsRunning()) {
        state.SkipWithError("Xvfb is missing");
        return;
    }
    const int32_t saved = MWindows::EnableGPU;
    {
        MainWindow scene(0, kind);
        // The timer's first ticks hand the status line its first text: a frame of their own.
        scene.StartTimer();
        for (int i = 0; i < 50; ++i)
            scene.Pump(10);
        for (int i = 0; i < 1000 && !MIsFrameTimerIdle(); ++i)
            scene.Pump(10);
        if (!MIsFrameTimerIdle()) {
            state.SkipWithError("the frame timer did not stop");
            return;
        }
        MWindowSystem* system = MWindows::GetSystem();
        const pid_t gui = gettid();
        const auto paints = [&] {
            return scene.System != nullptr ? scene.System->GetPaintCount(*scene.Window) : 0;
        };
        const double cpuBefore = ProcessCpuSeconds();
        const double wallBefore = WallSeconds();
        const int64_t ticksBefore = MGetFrameTickCount();
        const int paintsBefore = paints();
        const long long sleepsBefore = ReadThreadSleeps(gui).sleeps;
        for (auto _ : state) {
            const int timer = system->AddTimer(1000, [] { MWindows::GetSystem()->EndMWindows(); });
            system->DoMWindows();
            system->RemoveTimer(timer);
        }
        const double wall = WallSeconds() - wallBefore;
        state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpuBefore) / wall;
        state.counters["frame_ticks_per_s"] = static_cast<double>(MGetFrameTickCount() - ticksBefore) / wall;
        if (scene.System != nullptr)
            state.counters["paints_per_s"] = static_cast<double>(paints() - paintsBefore) / wall;
        state.counters["gui_sleeps_per_s"] =
            static_cast<double>(ReadThreadSleeps(gui).sleeps - sleepsBefore) / wall;
    }
    MWindows::EnableGPU = saved;
}

void BM_MainWindowIdle_SDL2(benchmark::State& state)
{
    MainWindowIdle(state, BenchSystem::SDL2);
}
BENCHMARK(BM_MainWindowIdle_SDL2)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MainWindowIdle_Headless(benchmark::State& state)
{
    MainWindowIdle(state, BenchSystem::Headless);
}
BENCHMARK(BM_MainWindowIdle_Headless)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MainWindowIdle_SDLFloor(benchmark::State& state)
{
    if (!Display().server.IsRunning()) {
        state.SkipWithError("Xvfb is missing");
        return;
    }
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("floor", 20, 20, kWidth, kHeight, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    SDL_Event event;
    // The first frames and the window manager's events first.
    for (const uint32_t end = SDL_GetTicks() + 300; SDL_GetTicks() < end;)
        SDL_WaitEventTimeout(&event, 10);
    const pid_t gui = gettid();
    const double cpuBefore = ProcessCpuSeconds();
    const double wallBefore = WallSeconds();
    const long long sleepsBefore = ReadThreadSleeps(gui).sleeps;
    for (auto _ : state)
        for (const uint32_t end = SDL_GetTicks() + 1000; SDL_GetTicks() < end;)
            SDL_WaitEventTimeout(&event, 100);
    const double wall = WallSeconds() - wallBefore;
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpuBefore) / wall;
    state.counters["gui_sleeps_per_s"] =
        static_cast<double>(ReadThreadSleeps(gui).sleeps - sleepsBefore) / wall;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_MainWindowIdle_SDLFloor)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
