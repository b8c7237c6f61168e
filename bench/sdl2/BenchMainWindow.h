#pragma once
// What the window benchmarks share: an X server of the run's own, a GUI root in the textured
// style on SDL2 (software or OpenGL drawing) or on the headless window system's run mode, and
// the program's main window with its plug-ins page built from a small catalogue.

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBuiltInStyle.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MMemoryStream.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "tests/platform/XvfbServer.h"
#include "xml/MResourceLibrary.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

constexpr int kWidth = 900;
constexpr int kHeight = 600;

// One X server for the whole run; the pixels the floor presents come from the first window.
struct BenchDisplay
{
    BenchDisplay() { server.UseAsDisplay(); }
    XvfbServer server;
    // The first frames of the two windows' software paths.
    MBitmap picture, mainPicture;
};

inline BenchDisplay& Display()
{
    static BenchDisplay display;
    return display;
}

/// The window system a benchmark's GUI root runs on.
enum class BenchSystem
{
    SDL2,
    Headless
};

// A GUI root of the textured style on a window system of its own, with GPU drawing on or off
// (SDL2 only).
class BenchGui
{
public:
    explicit BenchGui(int gpu, BenchSystem kind = BenchSystem::SDL2)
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
        if (kind == BenchSystem::Headless) {
            auto owned = std::make_unique<MWindowSystemHeadless>();
            Headless = owned.get();
            mRoot = std::make_unique<MWindows>(std::move(owned));
            Headless->EnableRunMode();
        } else {
            auto owned = std::make_unique<MWindowSystemSDL2>("x11");
            System = owned.get();
            mRoot = std::make_unique<MWindows>(std::move(owned));
        }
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
            Pump(10);
    }
    // Handles events and due timers for up to ms milliseconds.
    void Pump(int ms)
    {
        if (System != nullptr)
            System->Pump(ms);
        else
            Headless->RunFor(ms);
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

    /// One of the two, after the window system the root runs on.
    MWindowSystemSDL2* System = nullptr;
    MWindowSystemHeadless* Headless = nullptr;
    MControl* Window = nullptr;
    MWindowsModule Module;

private:
    MTexturedStyle mStyle;
    std::unique_ptr<MWindows> mRoot;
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
    explicit MainWindow(int gpu, BenchSystem kind = BenchSystem::SDL2) : BenchGui(gpu, kind)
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

    /// Starts the main window's timer of a tenth of a second, as the program does.
    void StartTimer() { mVantreel->StartTimer(); }

private:
    std::string mWork;
    std::unique_ptr<Vantreel> mVantreel;
};
