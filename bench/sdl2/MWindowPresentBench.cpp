// A full repaint and present on an X server of the run's own (Xvfb; OpenGL is Mesa's llvmpipe
// there), through the software drawer and through the OpenGL drawer, beside the floor: a minimal
// SDL2 program presenting the same pixels through its window surface. Two windows at 900 x 600:
// one of 96 controls in the textured style, and the program's main window with its plug-ins page
// built from a small catalogue.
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
#include "installer/catalogue/Vantreel.h"
#include "io/MMemoryStream.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "tests/platform/XvfbServer.h"
#include "xml/MResourceLibrary.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
constexpr int kWidth = 900;
constexpr int kHeight = 600;

// One X server for the whole run; the pixels the floor presents come from the first window.
struct BenchDisplay
{
    BenchDisplay() { server = StartXvfbServer(); }
    ~BenchDisplay() { StopXvfbServer(server); }
    pid_t server = -1;
    // The first frames of the two windows' software paths.
    MBitmap picture, mainPicture;
};

BenchDisplay& Display()
{
    static BenchDisplay display;
    return display;
}

// A GUI root of the textured style on a window system of its own, with GPU drawing on or off.
class BenchGui
{
public:
    explicit BenchGui(int gpu)
    {
        MWindows::EnableGPU = gpu;
        // Under Xvfb OpenGL is Mesa's llvmpipe.
        MWindowSystemSDL2::AcceptSoftwareOpenGL = true;
        MBuiltInStyle::Embed();
        auto* library = new MResourceLibrary;
        MBaseStyle::LoadBuiltInLibrary(*library);
        mStyle.SetResourceLibrary(*library);
        mStyle.Initialize(Module);
        Module.SetDefaultStyle(&mStyle);
        auto owned = std::make_unique<MWindowSystemSDL2>("x11");
        System = owned.get();
        mRoot = std::make_unique<MWindows>(std::move(owned));
    }
    virtual ~BenchGui()
    {
        mRoot.reset();
        Module.SetDefaultStyle(nullptr);
    }
    // Shows the window at the benchmark's size and lets it settle.
    void ShowWindow()
    {
        Window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        Window->Show();
        // Sized through the control, not the platform window: the first initialisation gives a
        // window its smallest size, and only the control's size outlasts it.
        Window->SetSize({kWidth, kHeight});
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end)
            System->Pump(10);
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
    MControl* Window = nullptr;
    MWindowsModule Module;

private:
    MTexturedStyle mStyle;
    std::unique_ptr<MWindows> mRoot;
};

// Rows of buttons, check boxes, trackers, progress bars and statics.
class PaintedWindow : public BenchGui
{
public:
    explicit PaintedWindow(int gpu) : BenchGui(gpu)
    {
        mWindow = std::make_unique<MWindow>(Module.GetDesktop(), "main");
        MWindow& w = *mWindow;
        Window = &w;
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
        ShowWindow();
    }
    ~PaintedWindow() override { mWindow.reset(); }

private:
    std::unique_ptr<MWindow> mWindow;
};

// The plug-ins page of the program's main window: two categories of three tiles (no pictures:
// none is served), the filter row, the search field, the actions and the status line.
constexpr char kMainWindowCatalogue[] = R"xml(<VantreelDefinition>
 <category name="Synths" columns="3">
  <item name="Orbisynth" bundles="1">Orbisynth</item>
  <item name="Zyxt" bundles="1" beta="1">Zyxt</item>
  <item name="Quillon" postfix="(NEW)" bundles="1">Quillon</item>
 </category>
 <category name="Drums" columns="3">
  <item name="Beatwright" bundles="1">Beatwright</item>
  <item name="Tape Echo" bundles="1">TapeEcho</item>
  <item name="Glass Verb" postfix="(alpha)" bundles="1">GlassVerb</item>
 </category>
 <bundle name="Complete" id="1" highlight="1"/>
</VantreelDefinition>)xml";

class MainWindow : public BenchGui
{
public:
    explicit MainWindow(int gpu) : BenchGui(gpu)
    {
        char pattern[] = "/tmp/vantreel-sdl2-bench-XXXXXX";
        mWork = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        // The page's write check looks at the plug-in folders: below the work folder here.
        setenv("VANTREEL_ROOT", (mWork + "/root").c_str(), 1);
        mVantreel = std::make_unique<Vantreel>(MStringT<60>((mWork + "/settings").c_str()));
        mVantreel->LoadSettings();
        MMemoryStream catalogue;
        catalogue.Write(kMainWindowCatalogue, static_cast<long long>(sizeof(kMainWindowCatalogue) - 1));
        catalogue.Seek(0, MStream::SeekOrigin::Start);
        mVantreel->InstallerDefinition.LoadXML(catalogue);
        mVantreel->DownloadOverridePath = MStringT<60>((mWork + "/nothing-served").c_str());
        mVantreel->ShowInfo = [](const MStringT<60>&) {};
        mVantreel->ShowError = [](const MStringT<60>&) {};
        mVantreel->AskYesNo = [](const MStringT<60>&, bool) { return false; };
        mVantreel->CreateMainWindow(Module.GetDesktop());
        mVantreel->CreateFrame();
        Window = mVantreel->GetMainWindow();
        ShowWindow();
    }
    ~MainWindow() override
    {
        mVantreel.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mWork, ignored);
    }

private:
    std::string mWork;
    std::unique_ptr<Vantreel> mVantreel;
};

template <class Scene>
void Repaint(benchmark::State& state, int gpu, MBitmap& picture)
{
    if (Display().server <= 0) {
        state.SkipWithError("Xvfb is missing");
        return;
    }
    const int32_t saved = MWindows::EnableGPU;
    {
        Scene scene(gpu);
        if ((gpu != 0) != scene.System->UsesOpenGL()) {
            state.SkipWithError("no OpenGL on this X server");
            return;
        }
        if (scene.Window->GetEffectiveSize() != MVector2DT<int>{kWidth, kHeight}) {
            state.SkipWithError("the window did not take its size");
            return;
        }
        if (gpu == 0 && picture.GetPixels() == nullptr)
            scene.System->GetScreenshot(*scene.Window, picture);
        state.counters["pixels"] = kWidth * kHeight;
        for (auto _ : state)
            scene.RepaintAndPresent();
    }
    MWindows::EnableGPU = saved;
    state.SetItemsProcessed(state.iterations());
}

void BM_Repaint_Software(benchmark::State& state)
{
    Repaint<PaintedWindow>(state, 0, Display().picture);
}
BENCHMARK(BM_Repaint_Software)->Unit(benchmark::kMillisecond);

void BM_Repaint_OpenGL(benchmark::State& state)
{
    Repaint<PaintedWindow>(state, 2, Display().picture);
}
BENCHMARK(BM_Repaint_OpenGL)->Unit(benchmark::kMillisecond);

void BM_MainWindow_Software(benchmark::State& state)
{
    Repaint<MainWindow>(state, 0, Display().mainPicture);
}
BENCHMARK(BM_MainWindow_Software)->Unit(benchmark::kMillisecond);

void BM_MainWindow_OpenGL(benchmark::State& state)
{
    Repaint<MainWindow>(state, 2, Display().mainPicture);
}
BENCHMARK(BM_MainWindow_OpenGL)->Unit(benchmark::kMillisecond);

// The floor: SDL alone, converting the finished picture into its window surface and showing it.
template <class Scene>
void PresentFloor(benchmark::State& state, MBitmap& picture)
{
    if (Display().server <= 0) {
        state.SkipWithError("Xvfb is missing");
        return;
    }
    if (picture.GetPixels() == nullptr) {
        Scene scene(0);
        scene.System->GetScreenshot(*scene.Window, picture);
    }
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

void BM_Present_SDLFloor(benchmark::State& state)
{
    PresentFloor<PaintedWindow>(state, Display().picture);
}
BENCHMARK(BM_Present_SDLFloor)->Unit(benchmark::kMillisecond);

void BM_MainWindow_SDLFloor(benchmark::State& state)
{
    PresentFloor<MainWindow>(state, Display().mainPicture);
}
BENCHMARK(BM_MainWindow_SDLFloor)->Unit(benchmark::kMillisecond);
} // namespace
