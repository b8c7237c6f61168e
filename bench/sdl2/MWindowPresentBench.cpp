// A full repaint and present of a window of controls in the textured style (900 x 600, 96
// controls) on an X server of the run's own (Xvfb; OpenGL is Mesa's llvmpipe there), through
// the software drawer and through the OpenGL drawer, beside the floor: a minimal SDL2 program
// presenting the same pixels through its window surface.
//
// taskset -c 7 build/bench/bench/sdl2_bench

#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MWindow.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/values/MValueNumber.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "tests/platform/XvfbServer.h"
#include "xml/MResourceLibrary.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {
constexpr int kWidth = 900;
constexpr int kHeight = 600;

// One X server for the whole run; the pixels the floor presents come from the first window.
struct BenchDisplay
{
    BenchDisplay() { server = StartXvfbServer(); }
    ~BenchDisplay() { StopXvfbServer(server); }
    pid_t server = -1;
    MBitmap picture;
};

BenchDisplay& Display()
{
    static BenchDisplay display;
    return display;
}

// A window of the textured style holding rows of buttons, check boxes, trackers, progress bars
// and statics, on a window system of its own with GPU drawing on or off.
class PaintedWindow
{
public:
    explicit PaintedWindow(int gpu)
    {
        MWindows::EnableGPU = gpu;
        // Under Xvfb OpenGL is Mesa's llvmpipe.
        MWindowSystemSDL2::AcceptSoftwareOpenGL = true;
        MBuiltInStyle::Embed();
        auto* library = new MResourceLibrary;
        MBaseStyle::LoadBuiltInLibrary(*library);
        mStyle.SetResourceLibrary(*library);
        mStyle.Initialize(mModule);
        mModule.SetDefaultStyle(&mStyle);
        auto owned = std::make_unique<MWindowSystemSDL2>("x11");
        System = owned.get();
        mRoot = std::make_unique<MWindows>(std::move(owned));
        Window = std::make_unique<MWindow>(mModule.GetDesktop(), "main");
        MWindow& w = *Window;
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetCaption("Vantreel", MCaptionType::Small);
        auto* grid = new MLayoutGrid(w, 8);
        for (int i = 0; i < 96; ++i) {
            const MStringT<60> id = MStringT<60>::Format("c{0}").arg(i);
            MControl* c = nullptr;
            switch (i % 5) {
            case 0:
                c = new MButton(w, id, MContent("Install", 24));
                break;
            case 1:
                c = new MCheckBox(w, id, MContent("VST3", 24), MTypeStorage<char, char>::Value(i % 2));
                break;
            case 2:
                c = new MTracker(w, id, new MValueDouble(MValueDouble::Storage::Value(i / 96.0), 0, 1), 1,
                                 nullptr, 0);
                break;
            case 3: {
                auto* bar = new MProgressBar(w, id, 0, 100);
                bar->SetValue(i, 1);
                c = bar;
                break;
            }
            default:
                c = new MStatic(w, id, MContent("Quorvane", 24), 0);
                break;
            }
            if (i > 0 && i % 8 == 0)
                grid->AddRow();
            grid->Add(*c);
        }
        w.MakeWindow(nullptr, "Vantreel", 0, {20, 20}, {1, 1}, 0, 1);
        w.Show();
        // Sized through the control, not the platform window: the first initialisation gives a
        // window its smallest size, and only the control's size outlasts it.
        w.SetSize({kWidth, kHeight});
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end)
            System->Pump(10);
    }
    ~PaintedWindow()
    {
        Window.reset();
        mRoot.reset();
        mModule.SetDefaultStyle(nullptr);
    }
    // Repaints every control and presents the frame, waiting until it is drawn.
    void RepaintAndPresent()
    {
        Window->InvalidateControl();
        System->Invalidate(*Window, {0, 0, kWidth - 1, kHeight - 1});
        System->Update(*Window);
        if (System->UsesOpenGL())
            glFinish();
    }

    MWindowSystemSDL2* System = nullptr;
    std::unique_ptr<MWindow> Window;

private:
    MWindowsModule mModule;
    MTexturedStyle mStyle;
    std::unique_ptr<MWindows> mRoot;
};

void Repaint(benchmark::State& state, int gpu)
{
    if (Display().server <= 0) {
        state.SkipWithError("Xvfb is missing");
        return;
    }
    const int32_t saved = MWindows::EnableGPU;
    {
        PaintedWindow window(gpu);
        if ((gpu != 0) != window.System->UsesOpenGL()) {
            state.SkipWithError("no OpenGL on this X server");
            return;
        }
        if (window.Window->GetEffectiveSize() != MVector2DT<int>{kWidth, kHeight}) {
            state.SkipWithError("the window did not take its size");
            return;
        }
        if (gpu == 0 && Display().picture.GetPixels() == nullptr)
            window.System->GetScreenshot(*window.Window, Display().picture);
        state.counters["pixels"] = window.Window->GetEffectiveSize().x * window.Window->GetEffectiveSize().y;
        for (auto _ : state)
            window.RepaintAndPresent();
    }
    MWindows::EnableGPU = saved;
    state.SetItemsProcessed(state.iterations());
}

void BM_Repaint_Software(benchmark::State& state)
{
    Repaint(state, 0);
}
BENCHMARK(BM_Repaint_Software)->Unit(benchmark::kMillisecond);

void BM_Repaint_OpenGL(benchmark::State& state)
{
    Repaint(state, 2);
}
BENCHMARK(BM_Repaint_OpenGL)->Unit(benchmark::kMillisecond);

// The floor: SDL alone, converting the finished picture into its window surface and showing it.
void BM_Present_SDLFloor(benchmark::State& state)
{
    if (Display().server <= 0) {
        state.SkipWithError("Xvfb is missing");
        return;
    }
    if (Display().picture.GetPixels() == nullptr) {
        PaintedWindow window(0);
        window.System->GetScreenshot(*window.Window, Display().picture);
    }
    MBitmap& picture = Display().picture;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window =
        SDL_CreateWindow("floor", 20, 20, picture.GetWidth(), picture.GetHeight(), SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        state.SkipWithError("no window surface");
        return;
    }
    for (auto _ : state) {
        SDL_ConvertPixels(picture.GetWidth(), picture.GetHeight(), SDL_PIXELFORMAT_RGBA32,
                          picture.GetPixels(), picture.GetWidth() * 4, surface->format->format,
                          surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Present_SDLFloor)->Unit(benchmark::kMillisecond);
} // namespace
