// The main window on SDL2 under an X server of the test's own (Xvfb), against nginx serving the
// demo tree. The program as a process, bare and under openbox: the name, class and icon the
// window manager reads (xprop), an idle loop that sleeps, Ctrl+Q ending it with 0. The
// controller in this process, on a bare server: xdotool clicks a tab, types into the search
// field and installs two plug-ins by clicks; its screenshot equals ImageMagick's import.
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MTabSet.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/style/MBuiltInStyle.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"
#include "io/MHTTPStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/kernel/TestEnvironment.h"
#include "tests/platform/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

// SDL's input-method support keeps a buffer of the session bus library until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool HaveDesktopTools(bool windowManager)
{
    return std::system(windowManager ? "command -v Xvfb xdotool xprop import openbox >/dev/null"
                                     : "command -v Xvfb xdotool xprop import >/dev/null") == 0;
}

// A program's standard output, run to its end.
std::string Output(const std::vector<std::string>& words)
{
    int out = -1;
    const pid_t child = StartWith(words, {}, &out);
    return Finish(child, out).out;
}

// One X server per suite, with openbox on it when asked.
struct Desktop
{
    void Start(bool withWindowManager)
    {
        if (!HaveDesktopTools(withWindowManager))
            return;
        server = StartXvfbServer();
        if (server <= 0)
            return;
        display = std::getenv("DISPLAY");
        if (withWindowManager) {
            int out = -1;
            windowManager = StartWith({"openbox", "--sm-disable"}, {}, &out);
            close(out);
            for (int i = 0;
                 i < 200 && !Holds(Output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}), "window id"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    void Stop()
    {
        if (windowManager > 0) {
            kill(windowManager, SIGTERM);
            WaitTestChild(windowManager, 10000);
        }
        StopXvfbServer(server);
        windowManager = server = -1;
        display.clear();
    }
    pid_t server = -1, windowManager = -1;
    std::string display;
};

// --- The program as a process -----------------------------------------------------------------

// The processor time of a process in clock ticks, all its threads.
long long ProcessTicks(pid_t pid)
{
    const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
    // Fields 14 and 15 (user and system time) count from after the name, which may hold spaces.
    const char* field = stat.c_str() + stat.rfind(')') + 2;
    long long ticks = 0;
    for (int i = 3; i <= 15 && *field != 0; ++i) {
        char* end = nullptr;
        const long long value = std::strtoll(field, &end, 10);
        if (i >= 14)
            ticks += value;
        field = *end != 0 ? end + 1 : end;
    }
    return ticks;
}

class VantreelDesktop : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (desktop.display.empty())
            GTEST_SKIP() << "Xvfb, xdotool, xprop, ImageMagick or openbox is missing";
        if (!HTTPSServers::Get().IsRunning())
            GTEST_FAIL() << "the test servers did not start";
        mEnvironment["DISPLAY"] = desktop.display;
    }
    static void TearDownTestSuite() { desktop.Stop(); }

    // The program's visible window, waited for up to ten seconds; empty when none came.
    static std::string FindWindow(pid_t pid)
    {
        for (int i = 0; i < 200; ++i) {
            const std::string found =
                Output({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
            if (!found.empty())
                return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    void NameClassIconIdleAndCtrlQ()
    {
        // The caption's icon, which the window manager shows too.
        fs::create_directories(mSettings);
        // Started before its pipe is read: the order of a call's arguments is not fixed.
        int out = -1;
        const pid_t convert =
            StartWith({"convert", "-size", "64x64", "gradient:red-blue", mSettings + "/ico.tga"}, {}, &out);
        ASSERT_EQ(Finish(convert, out).code, 0);
        const pid_t child = StartWith({BuiltProgram(VANTREEL_PROGRAM)}, mEnvironment, &out);
        ASSERT_GT(child, 0);
        const std::string id = FindWindow(child);
        if (id.empty()) {
            kill(child, SIGKILL);
            Finish(child, out);
            FAIL() << "the program showed no window";
        }
        EXPECT_TRUE(Holds(Output({"xprop", "-id", id, "WM_NAME"}),
                          " = \"Download & Install plugins and addons for Quorvane plugins\"\n"));
        EXPECT_EQ(Output({"xprop", "-id", id, "WM_CLASS"}),
                  "WM_CLASS(STRING) = \"vantreel\", \"Vantreel\"\n");
        EXPECT_TRUE(Holds(Output({"xprop", "-id", id, "_NET_WM_ICON"}), "Icon (44 x 44)"));

        // Idle once the start-up has settled: the pages are built and the pictures fetched.
        for (int i = 0; i < 200 && !Holds(ReadBytes(mSettings + "/log.txt"), "Vantreel is in ONLINE mode.");
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
        const long long before = ProcessTicks(child);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double tickMs = 1000.0 / static_cast<double>(ticksPerSecond);
        const double busyMs = static_cast<double>(ProcessTicks(child) - before) * tickMs;
        const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        RecordProperty("idle_cpu_ms", std::to_string(busyMs));
        // The frame timer idles with nothing to do: what is left is the main window's 100 ms
        // timer, 0.2 to 0.6 % beside a dozen busy processes (1.2 to 2 % while the frame timer woke
        // the loop 40 times a second). The check allows 1 % and one tick (the kernel counts whole
        // ticks), 5 % under sanitizers.
        EXPECT_LT(busyMs, wallMs / (kSanitized ? 20.0 : 100.0) + tickMs)
            << busyMs << " ms of processor time in " << wallMs << " ms";

        Output({"xdotool", "windowfocus", "--sync", id, "key", "ctrl+q"});
        const ProgramResult result = Finish(child, out);
        EXPECT_EQ(result.code, 0) << result.out;
        // It closed as the close button closes: the settings were written.
        EXPECT_TRUE(Holds(ReadBytes(mSettings + "/SettingsPackage.xml"), "CheckAutoPkgUpdate=\"1\""));
    }

    static inline Desktop desktop;
};

class VantreelDesktopBare : public VantreelDesktop
{
protected:
    static void SetUpTestSuite() { desktop.Start(false); }
};

class VantreelDesktopOpenbox : public VantreelDesktop
{
protected:
    static void SetUpTestSuite() { desktop.Start(true); }
};

TEST_F(VantreelDesktopBare, NameClassIconIdleAndCtrlQ)
{
    NameClassIconIdleAndCtrlQ();
}

TEST_F(VantreelDesktopOpenbox, NameClassIconIdleAndCtrlQ)
{
    NameClassIconIdleAndCtrlQ();
}

// --- The controller in this process ------------------------------------------------------------

class VantreelMainWindowSDL2 : public ProgramTest
{
protected:
    static void SetUpTestSuite()
    {
        if (!HTTPSServers::Get().IsRunning())
            return;
        desktop.Start(false);
        if (desktop.display.empty())
            return;
        MakeSite("sdl2-demo", "sdl2-demo");
        MainServer = Utf8(HTTPSServers::Get().Url("sdl2-demo"));
        Server = MainServer;
        MHTTPStream::GetSettings().extraCABundle = Utf8(HTTPSServers::Get().ca);
        // The suite's folders: no test runs yet to name them after.
        const auto folder = [](const std::string& name) {
            const std::string path = SandboxRoot() + "/work/VantreelMainWindowSDL2 ß-" + name;
            fs::create_directories(path);
            return path;
        };
        root = folder("root");
        rootSetting = std::make_unique<ScopedEnvironment>("VANTREEL_ROOT", root.c_str());
        logPath = folder("log") + "/log.txt";
        MProgramLog::Open(Utf8(logPath));

        MBuiltInStyle::Embed();
        MWindows::EnableGPU = 0;
        module = new MWindowsModule;
        auto owned = std::make_unique<MWindowSystemSDL2>("x11");
        system = owned.get();
        module->InitMWindows(nullptr, nullptr, std::move(owned));
        settings = folder("settings");
        vantreel = new Vantreel(Utf8(settings));
        vantreel->CreateMainWindow(module->GetDesktop());
        vantreel->StartUp();
        vantreel->StartTimer();
        vantreel->CompleteStartUp();
        Window().Show();
        PumpFor(500);
    }
    static void TearDownTestSuite()
    {
        delete vantreel;
        vantreel = nullptr;
        MEventProcessor::Global().ExecuteEvents();
        delete module;
        module = nullptr;
        MProgramLog::Close();
        rootSetting.reset();
        desktop.Stop();
    }
    void SetUp() override
    {
        if (!HTTPSServers::Get().IsRunning())
            GTEST_FAIL() << "the test servers did not start";
        if (vantreel == nullptr)
            GTEST_SKIP() << "Xvfb, xdotool, xprop or ImageMagick is missing";
    }

    static MControl& Window() { return *vantreel->GetMainWindow(); }
    static void PumpFor(int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end)
            system->Pump(10);
    }
    // Runs xdotool while the GUI loop goes on, then lets its input arrive.
    static void Xdotool(std::vector<std::string> words)
    {
        words.insert(words.begin(), "xdotool");
        int out = -1;
        const pid_t pid = StartWith(words, {}, &out);
        ASSERT_GT(pid, 0);
        while (waitpid(pid, nullptr, WNOHANG) == 0)
            system->Pump(5);
        close(out);
        PumpFor(150);
    }
    // A click at a point of control (control coordinates; its centre by default).
    static void Click(MControl& control, MVector2DT<int> at = {-1, -1})
    {
        const MRectT<int> frame = system->GetPositionAndSize(Window());
        const MVector2DT<int> size = control.GetEffectiveSize();
        if (at.x < 0)
            at = {size.x / 2, size.y / 2};
        Xdotool({"mousemove", std::to_string(frame.left + control.AbsolutePosition.x + at.x),
                 std::to_string(frame.top + control.AbsolutePosition.y + at.y), "click", "1"});
    }
    static std::string XId()
    {
        char text[32];
        std::snprintf(text, sizeof(text), "0x%lx", system->GetX11Window(Window()));
        return text;
    }
    // The names of the plug-in tiles shown, in page order.
    static std::string ShownTiles()
    {
        std::string names;
        for (const auto& plugin : vantreel->PluginItems)
            if (plugin.Tile != nullptr &&
                static_cast<Vantreel::MPluginTileControl*>(plugin.Tile)->IsVisible())
                names += (names.empty() ? "" : ",") + plugin.Name.GetSTDString();
        return names;
    }
    static MControl& Tile(const char* name)
    {
        for (const auto& plugin : vantreel->PluginItems)
            if (plugin.Name.GetSTDString() == name)
                return *static_cast<Vantreel::MPluginTileControl*>(plugin.Tile);
        throw std::runtime_error(name);
    }

    static inline Desktop desktop;
    static inline MWindowsModule* module = nullptr;
    static inline MWindowSystemSDL2* system = nullptr;
    static inline Vantreel* vantreel = nullptr;
    static inline std::string root, settings, logPath;
    static inline std::unique_ptr<ScopedEnvironment> rootSetting;
};

TEST_F(VantreelMainWindowSDL2, AnIdleWindowIsLeftAlone)
{
    // The main timer's ten ticks a second neither repaint the window nor hand the status line
    // its unchanged text.
    int statusCalls = 0;
    const auto show = vantreel->ShowStatus;
    vantreel->ShowStatus = [&statusCalls, show](const MStringT<60>& text, double progress) {
        ++statusCalls;
        show(text, progress);
    };
    PumpFor(300);
    const int painted = system->GetPaintCount(Window());
    PumpFor(1000);
    EXPECT_EQ(system->GetPaintCount(Window()), painted);
    EXPECT_EQ(statusCalls, 0);
    // A new status reaches the line at the next tick.
    vantreel->SetDownloadInfo("Downloading Orbisynth", 1, 0.5);
    PumpFor(150);
    EXPECT_EQ(statusCalls, 1);
    EXPECT_GT(system->GetPaintCount(Window()), painted);
    vantreel->SetDownloadInfo("", 1, 0.0);
    PumpFor(150);
    vantreel->ShowStatus = show;
}

TEST_F(VantreelMainWindowSDL2, ATabClickShowsItsPage)
{
    MTabSet& tabs = *vantreel->TabsContainer->TabSet;
    ASSERT_EQ(tabs.GetCount(), 3);
    MControl* plugins = tabs.GetTab(0).Page;
    MControl* addons = tabs.GetTab(1).Page;
    ASSERT_TRUE(plugins->IsVisible());
    const MRectT<int> second = tabs.GetButtonRect(1);
    Click(tabs, {(second.left + second.right) / 2, (second.top + second.bottom) / 2});
    EXPECT_EQ(tabs.GetSelected(), 1);
    EXPECT_TRUE(addons->IsVisible());
    EXPECT_FALSE(plugins->IsVisible());
    const MRectT<int> first = tabs.GetButtonRect(0);
    Click(tabs, {(first.left + first.right) / 2, (first.top + first.bottom) / 2});
    EXPECT_EQ(tabs.GetSelected(), 0);
    EXPECT_TRUE(plugins->IsVisible());
}

TEST_F(VantreelMainWindowSDL2, TypingIntoTheSearchFieldFiltersTheTiles)
{
    EXPECT_EQ(ShownTiles(), "Orbisynth,Zyxt,Beatwright");
    Click(*vantreel->SearchEdit);
    Xdotool({"type", "--delay", "10", "beat"});
    EXPECT_EQ(vantreel->SearchEdit->GetText().GetSTDString(), "beat");
    EXPECT_EQ(ShownTiles(), "Beatwright");
    Xdotool({"key", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    EXPECT_EQ(ShownTiles(), "Orbisynth,Zyxt,Beatwright");
}

TEST_F(VantreelMainWindowSDL2, ScreenshotEqualsImport)
{
    // The search field's caret blinks: a capture pair that straddles a blink is taken again.
    int differing = -1;
    MBitmap shot, imported;
    for (int attempt = 0; attempt < 3 && differing != 0; ++attempt) {
        ASSERT_TRUE(system->GetScreenshot(Window(), shot));
        PumpFor(50);
        const std::string file = FreshFolder("-import") + "/window.png";
        Output({"import", "-window", XId(), "png24:" + file});
        imported.Load(Utf8(file));
        ASSERT_EQ(imported.GetWidth(), shot.GetWidth());
        ASSERT_EQ(imported.GetHeight(), shot.GetHeight());
        differing = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x) {
                const MColor a = shot.GetRow(y)[x], b = imported.GetRow(y)[x];
                differing += a.Red != b.Red || a.Green != b.Green || a.Blue != b.Blue;
            }
    }
    EXPECT_EQ(differing, 0) << "of " << shot.GetWidth() << " x " << shot.GetHeight();
    EXPECT_GT(shot.GetWidth(), 600);
}

TEST_F(VantreelMainWindowSDL2, TwoPluginsInstallByClicks)
{
    // Each box the run opens is answered with Return, as a user would; its text is kept.
    std::vector<std::string> boxes;
    // A box answered stays up until the key arrives: it is answered once.
    MControl* answered = nullptr;
    const int watcher = system->AddTimer(200, [&boxes, &answered] {
        MControl* open = nullptr;
        for (MControl* shown : MWindows::Instance->Windows)
            if (auto* box = dynamic_cast<MMessageDialogWindow*>(shown); box != nullptr && box->IsVisible())
                open = box;
        if (open != nullptr && open != answered) {
            boxes.push_back(open->GetCaptionText().GetSTDString());
            Output({"xdotool", "key", "Return"});
        }
        answered = open;
    });
    // What the status line shows.
    std::string status;
    const auto show = vantreel->ShowStatus;
    vantreel->ShowStatus = [&status, show](const MStringT<60>& text, double progress) {
        status = text.GetSTDString();
        show(text, progress);
    };
    Click(Tile("Orbisynth"), {20, 20});
    Click(Tile("Beatwright"), {20, 20});
    std::string selected;
    for (const auto& plugin : vantreel->PluginItems)
        if (plugin.Tile->IsSelected())
            selected += plugin.Name.GetSTDString() + ",";
    EXPECT_EQ(selected, "Orbisynth,Beatwright,");
    Click(*vantreel->InstallChangeButton);
    const auto end = Clock::now() + std::chrono::seconds(60);
    const char* finished = "Install/change of selected plugins finished successfully.";
    while (Clock::now() < end && !Holds(status, finished))
        system->Pump(20);
    PumpFor(500);
    system->RemoveTimer(watcher);
    vantreel->ShowStatus = show;
    EXPECT_TRUE(Holds(status, finished)) << status;
    EXPECT_EQ(boxes, std::vector<std::string>{"Information"});
    for (const char* bundle : {"vst3/Quorvane/Orbisynth.vst3", "vst3/Quorvane/Beatwright.vst3",
                               "vst/Quorvane/Orbisynth.vst", "vst/Quorvane/Beatwright.vst"})
        EXPECT_TRUE(fs::is_directory(root + "/usr/local/lib/" + bundle)) << bundle;
    std::string installed;
    for (const auto& plugin : vantreel->PluginItems)
        if (plugin.Installed)
            installed += plugin.Name.GetSTDString() + ",";
    EXPECT_EQ(installed, "Orbisynth,Beatwright,");
}

} // namespace
