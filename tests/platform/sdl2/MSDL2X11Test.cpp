// Real windows on an X server of the test's own (Xvfb), bare and under openbox: the window's
// name, class and icon as the window manager reads them (xprop), clicks and typing from
// xdotool, a dialog transient for its owner, screenshots equal to ImageMagick's import
// of the window, a box's first frame shown without input and every box taking the keyboard
// (on the OpenGL drawer too), a window hidden while the window manager frames it, and an idle
// loop that sleeps.

#include "gui/controls/MButton.h"
#include "gui/core/MFrameTimerIdle.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MShowMessageBox.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/kernel/TestThreads.h"
#include "tests/platform/OpenGLDriverPin.h"
#include "tests/platform/XvfbServer.h"
#include "tests/platform/sdl2/ModalLoopGuard.h"
#include "tests/platform/sdl2/SDL2Fixture.h"
#include "tests/platform/sdl2/WindowAnswer.h"
#include "tests/support/TestChildren.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSpawn.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

// SDL's input-method support and the OpenGL drivers keep a few buffers until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return kOpenGLLeakSuppressions;
}

namespace {
bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs a program to its end and returns its standard output.
std::string Capture(const std::vector<std::string>& words)
{
    return CaptureTestChild(words, 60000);
}

// Notes that a queued event ran on the GUI thread.
class X11WakeTarget : public MEventTarget
{
public:
    void OnPosted(MOnNotifyParams&) { Handled = true; }
    bool Handled = false;
};

// One X server (and window manager) per test program and suite.
class X11Fixture : public ::testing::Test
{
protected:
    /// openGL: windows are painted by the OpenGL drawer (Mesa's rasteriser accepted).
    static void StartServer(bool withWindowManager, bool openGL = false)
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("xprop") || !OnPath("import"))
            return;
        if (openGL) {
            DrawOnTheCallingThread();
            MWindowSystemSDL2::AcceptSoftwareOpenGL = true;
        }
        server = std::make_unique<XvfbServer>();
        if (!server->IsRunning())
            return;
        server->UseAsDisplay();
        if (withWindowManager) {
            windowManager = SpawnTestChild({"openbox", "--sm-disable"});
            WaitUntilOrHang([] {
                return Capture({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                       std::string::npos;
            });
        }
        gui = new GuiTestModule();
        gui->Module.SetDefaultStyle(&contentStyle());
        // The program's own style there: its boxes are painted, not black.
        if (openGL) {
            textured = new MTexturedStyle;
            UseBuiltInTexturedStyle(*textured, gui->Module);
        }
        auto owned = std::make_unique<MWindowSystemSDL2>("x11");
        system = owned.get();
        root = new MWindows(std::move(owned));
        guard = std::make_unique<ModalLoopGuard>(*system);
        MBitmap icon({16, 16});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                icon.GetRow(y)[x] = MColor(200, static_cast<uint8_t>(x * 16), 40, 255);
        system->SetApplicationIcon(icon);
    }
    static void TearDownTestSuite()
    {
        MWindowSystemSDL2::AcceptSoftwareOpenGL = false;
        guard.reset();
        delete root;
        root = nullptr;
        delete gui;
        gui = nullptr;
        delete textured;
        textured = nullptr;
        if (windowManager > 0) {
            SignalTestChild(windowManager, SIGTERM);
            WaitTestChild(windowManager, 10000);
        }
        server.reset();
        windowManager = 0;
    }
    static ContentStyle& contentStyle()
    {
        static ContentStyle style;
        return style;
    }
    void SetUp() override
    {
        if (root == nullptr)
            GTEST_SKIP() << "Xvfb, xdotool or xprop is missing";
        window = std::make_unique<LogWindow>(gui->Desktop(), "main", log);
        window->SetCaption("Vantreel test", MCaptionType::None);
        auto* row = new MLayoutTop(*window);
        button = new MButton(*window, "install", MContent("Install", 24));
        button->OnButtonClick.Add(&clicks, &ClickCounter::OnClick);
        row->Add(*button);
        // The field the keys go to once it is clicked.
        field = new LogWindow(*window, "field", log);
        field->SetFlag(MControlFlags::TabStop, true);
        field->Need = {200, 40};
        row->Add(*field);
        window->MakeWindow(nullptr, "Vantreel test", 0, {100, 120}, {240, 160}, 0, 1);
        window->Show();
        // Painted, and where the X server has it: a window manager places it after it maps, and
        // a click aimed before then would miss.
        PumpUntil([this] { return system->GetPaintCount(*window) > 0 && IsWherePlaced(*window); });
        PinOpenGLDrivers();
        log.clear();
    }
    void TearDown() override
    {
        if (guard != nullptr)
            guard->ExpectNoLoopLeft();
        window.reset();
        MEventProcessor::Global().ExecuteEvents();
        if (system != nullptr)
            system->Pump(0);
    }
    // Pumps for ms: only where the test gives a race its time to happen.
    void PumpFor(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            system->Pump(10);
    }
    // Pumps until done holds, or until kWindowHangGuard (or the test's deadline) has passed.
    void PumpUntil(const std::function<bool()>& done)
    {
        const auto end = HangGuardEnd();
        while (!done() && std::chrono::steady_clock::now() < end)
            system->Pump(10);
    }
    // Runs a program while the GUI loop keeps going; what it sent is waited for by the caller.
    void RunPumping(const std::vector<std::string>& words)
    {
        const int status =
            RunTestChildPumping(words, static_cast<int>(std::chrono::milliseconds(kWindowHangGuard).count()),
                                [] { system->Pump(5); });
        EXPECT_NE(status, -1) << words[0] << " did not run to its end";
    }
    // Waits until SDL has the keyboard on the test's window again, as after a window over it
    // went.
    void PumpUntilTheKeyboardIsBack()
    {
        SDL_Window* main = system->GetSDLWindow(*window);
        PumpUntil([main] { return SDL_GetKeyboardFocus() == main; });
        EXPECT_EQ(SDL_GetKeyboardFocus(), main);
    }
    // Whether the window system has the window where the X server has it.
    bool IsWherePlaced(MControl& shown) const
    {
        const std::string shell =
            Capture({"xdotool", "getwindowgeometry", "--shell", std::to_string(system->GetX11Window(shown))});
        const auto value = [&shell](const std::string& key) {
            const size_t at = shell.find("\n" + key + "=");
            return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + key.size() + 2);
        };
        const MRectT<int> frame = system->GetPositionAndSize(shown);
        return value("X") == frame.left && value("Y") == frame.top;
    }
    std::string XId() const
    {
        char text[32];
        std::snprintf(text, sizeof(text), "0x%lx", system->GetX11Window(*window));
        return text;
    }
    std::string XProp(const std::string& id, const char* property) const
    {
        return Capture({"xprop", "-id", id, property});
    }
    MVector2DT<int> ScreenCentre(MControl& control) const
    {
        const MRectT<int> frame = system->GetPositionAndSize(*window);
        const MVector2DT<int> size = control.GetEffectiveSize();
        return {frame.left + control.AbsolutePosition.x + size.x / 2,
                frame.top + control.AbsolutePosition.y + size.y / 2};
    }

    struct ClickCounter : MEventTarget
    {
        void OnClick(MOnClickParams&) { ++Count; }
        int Count = 0;
    };

    // --- the checks of both suites -----------------------------------------------------------

    void WindowManagerSeesNameClassAndIcon()
    {
        EXPECT_NE(XProp(XId(), "WM_NAME").find("\"Vantreel test\""), std::string::npos)
            << XProp(XId(), "WM_NAME");
        EXPECT_NE(XProp(XId(), "WM_CLASS").find("\"vantreel\", \"Vantreel\""), std::string::npos)
            << XProp(XId(), "WM_CLASS");
        EXPECT_NE(XProp(XId(), "_NET_WM_ICON").find("Icon (16 x 16)"), std::string::npos)
            << XProp(XId(), "_NET_WM_ICON").substr(0, 200);
    }

    void ClicksAndTypingArrive()
    {
        const MVector2DT<int> centre = ScreenCentre(*button);
        RunPumping(
            {"xdotool", "mousemove", std::to_string(centre.x), std::to_string(centre.y), "click", "1"});
        PumpUntil([this] { return clicks.Count > 0; });
        EXPECT_EQ(clicks.Count, 1);
        const MVector2DT<int> inField = ScreenCentre(*field);
        RunPumping(
            {"xdotool", "mousemove", std::to_string(inField.x), std::to_string(inField.y), "click", "1"});
        PumpUntil([this] { return window->FocusedControl == field; });
        ASSERT_EQ(window->FocusedControl, field);
        log.clear();
        RunPumping({"xdotool", "type", "--delay", "5", "ab"});
        RunPumping({"xdotool", "key", "ctrl+q"});
        const std::vector<std::string> expected{"char 97",    "keydown 65", "keyup 65",       "char 98",
                                                "keydown 66", "keyup 66",   "keydown 81 b16", "keyup 81"};
        const auto keys = [this] {
            std::vector<std::string> found;
            for (const std::string& line : log)
                if (line.starts_with("char") || line.starts_with("key"))
                    // xdotool may let go of Ctrl before the letter.
                    found.push_back(line.starts_with("keyup") ? line.substr(0, line.find(" b")) : line);
            return found;
        };
        PumpUntil([&] { return keys().size() >= expected.size(); });
        EXPECT_EQ(keys(), expected);
    }

    void DialogIsTransientForItsOwner()
    {
        LogWindow dialog(gui->Desktop(), "dialog", log);
        dialog.MakeWindow(window.get(), "Question", 0, {160, 160}, {200, 100}, 0, 0);
        dialog.Show();
        char dialogId[32];
        std::snprintf(dialogId, sizeof(dialogId), "0x%lx", system->GetX11Window(dialog));
        std::string transient;
        PumpUntil([&] {
            transient = XProp(dialogId, "WM_TRANSIENT_FOR");
            return transient.find("window id # ") != std::string::npos;
        });
        EXPECT_NE(transient.find("window id # " + XId()), std::string::npos)
            << transient << " owner " << XId();
        dialog.Hide();
        PumpUntilTheKeyboardIsBack();
    }

    void AWindowHiddenAsItShowsLeavesTheProgramRunning()
    {
        // A passing window (a progress that had little to do) hidden while the window manager
        // still frames it: the manager destroys the frame while the program still asks about
        // it, and the X error that answers must not end the program. A hundred times: the race
        // is lost only now and then.
        for (int i = 0; i < 100; ++i) {
            LogWindow passing(gui->Desktop(), "passing", log);
            passing.MakeWindow(window.get(), "Loading...", 0, {160, 160}, {200, 60}, 0, 0);
            passing.Show();
            passing.Hide();
            // The window manager's answers to the hidden window arrive meanwhile.
            PumpFor(20);
        }
        // Still running, and its window still takes input.
        const MVector2DT<int> centre = ScreenCentre(*button);
        RunPumping(
            {"xdotool", "mousemove", std::to_string(centre.x), std::to_string(centre.y), "click", "1"});
        PumpUntil([this] { return clicks.Count > 0; });
        EXPECT_EQ(clicks.Count, 1);
    }

    void MessageBoxIsTransientForTheWindow()
    {
        // The box runs its own loop; a timer there reads what the window manager sees and ends it.
        std::string transient;
        int boxes = 0;
        const int timer = system->AddTimer(100, [&] {
            for (MControl* shown : root->Windows)
                if (auto* box = dynamic_cast<MMessageDialogWindow*>(shown)) {
                    char boxId[32];
                    std::snprintf(boxId, sizeof(boxId), "0x%lx", system->GetX11Window(*box));
                    transient = XProp(boxId, "WM_TRANSIENT_FOR");
                    ++boxes;
                    box->EndModal(MModalValue::Ok);
                }
        });
        MShowMessageBox("The plug-in folder was repaired.");
        system->RemoveTimer(timer);
        PumpUntilTheKeyboardIsBack();
        EXPECT_EQ(boxes, 1);
        EXPECT_NE(transient.find("window id # " + XId()), std::string::npos)
            << transient << " owner " << XId();
    }

    // The window's picture as the X server holds it (ImageMagick's import).
    MBitmap Import(MControl& shown) const
    {
        char id[32];
        std::snprintf(id, sizeof(id), "0x%lx", system->GetX11Window(shown));
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("vantreel-import-" + std::to_string(getpid()) + ".png"))
                                     .string();
        Capture({"import", "-window", id, "png24:" + file});
        MBitmap imported;
        imported.Load(MStringT<60>(file.c_str()));
        std::filesystem::remove(file);
        return imported;
    }
    // Pixels of a that differ from b by more than tolerance in a channel; every pixel when the
    // sizes differ.
    static int Differing(const MBitmap& a, const MBitmap& b, int tolerance)
    {
        if (a.GetSize() != b.GetSize() || a.GetPixels() == nullptr)
            return std::max(1, a.GetWidth() * a.GetHeight());
        int differing = 0;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x) {
                const MColor p = a.GetRow(y)[x], q = b.GetRow(y)[x];
                differing += std::abs(p.Red - q.Red) > tolerance || std::abs(p.Green - q.Green) > tolerance ||
                             std::abs(p.Blue - q.Blue) > tolerance;
            }
        return differing;
    }

    void TheGuardEndsTheLoopsNothingAnswers()
    {
        // A box nothing answers, and a plain window of the test's own run modally inside it, never
        // painted: the guard fails the test once, naming both, the inner first, and ends both loops.
        ModalLoopGuard quick(*system, std::chrono::milliseconds(500));
        LogWindow inner(gui->Desktop(), "inner", log);
        inner.MakeWindow(window.get(), "Inner", 0, {160, 160}, {200, 100}, 0, 0);
        bool opened = false;
        const int timer = system->AddTimer(50, [&] {
            if (opened || system->GetModalLoops().size() != 1)
                return;
            opened = true;
            inner.DoModal();
        });
        testing::TestPartResultArray failures;
        {
            const testing::ScopedFakeTestPartResultReporter intercept(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            MShowMessageBox("Nobody answers this box.");
        }
        system->RemoveTimer(timer);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(system->GetModalLoops().empty());
        EXPECT_EQ(quick.Ended(), 2);
        ASSERT_EQ(failures.size(), 1);
        const std::string told = failures.GetTestPartResult(0).message();
        const size_t innerAt = told.find("LogWindow \"Inner\" (inner)");
        const size_t boxAt = told.find("MMessageDialogWindow");
        EXPECT_NE(innerAt, std::string::npos) << told;
        EXPECT_NE(boxAt, std::string::npos) << told;
        EXPECT_LT(innerAt, boxAt) << told;
        EXPECT_NE(told.find("500 ms after it began"), std::string::npos) << told;
        PumpUntilTheKeyboardIsBack();
    }

    void ABoxShowsItsFirstFrameWithoutInput()
    {
        // Once the box has presented its first frame, with no input, the X server holds its
        // picture: the one the drawer paints (painted after the server's was read, which this
        // frame would otherwise replace).
        MBitmap fromServer, drawn;
        const int timer = system->AddTimer(1, [&] {
            for (MControl* shown : root->Windows)
                if (auto* box = dynamic_cast<MMessageDialogWindow*>(shown);
                    box != nullptr && box->IsVisible() && fromServer.IsEmpty() &&
                    system->GetPaintCount(*box) > 0) {
                    fromServer = Import(*box);
                    EXPECT_TRUE(system->GetScreenshot(*box, drawn));
                    box->EndModal(MModalValue::Ok);
                }
        });
        MShowMessageBox("Nothing to uninstall, you have to install some plugin first!");
        system->RemoveTimer(timer);
        PumpUntilTheKeyboardIsBack();
        ASSERT_GT(drawn.GetWidth(), 64);
        ASSERT_GT(drawn.GetHeight(), 64);
        EXPECT_EQ(fromServer.GetSize(), drawn.GetSize());
        EXPECT_LT(Differing(fromServer, drawn, 2), drawn.GetWidth() * drawn.GetHeight() / 100);
        if (HasFailure())
            fromServer.SavePNG(MStringT<60>((TestScreenshotFolder() + "/first-frame-of-a-box-" +
                                             (system->UsesOpenGL() ? "opengl" : "software") + ".png")
                                                .c_str()));
    }

    void EveryBoxTakesTheKeyboard()
    {
        // Two boxes in a row; while the second is up, a passing window of the program's own (as
        // the progress of a load) opens over it and closes. Each box holds X's input focus once
        // it has shown its first frame, and a Return sent once SDL has the keyboard on it closes
        // it. Before the main window, boxes and passing window stand alone; over it, both belong
        // to it, and the closing passing window leaves the keyboard with the box, not with its
        // owner.
        const struct
        {
            const char* Name;
            bool OverTheMainWindow;
        } cases[] = {{"before the main window", false}, {"over the main window", true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            if (!c.OverTheMainWindow)
                window->Hide();
            std::vector<std::string> focused;
            std::unique_ptr<LogWindow> passing;
            WindowAnswer answer(*system, VisibleWindow<MMessageDialogWindow>, WindowAnswer::Key("Return"));
            // One step a tick: the answer's timer runs inside the loop it would otherwise pump
            // again. Where X's focus is is read once for each box, when it may be answered.
            answer.Ready = [&](MControl& box) {
                if (focused.size() == static_cast<size_t>(answer.Shown()))
                    return true;
                if (answer.Shown() == 2 && passing == nullptr) {
                    passing = std::make_unique<LogWindow>(gui->Desktop(), "progress", log);
                    passing->MakeWindow(c.OverTheMainWindow ? window.get() : nullptr, "Loading...", 0,
                                        {300, 300}, {200, 60}, 0, 0);
                    passing->Show();
                    return false;
                }
                if (passing != nullptr && passing->IsVisible()) {
                    if (system->GetPaintCount(*passing) > 0)
                        passing->Hide();
                    return false;
                }
                const std::string focus = Capture({"xdotool", "getwindowfocus"});
                const bool held = std::strtoul(focus.c_str(), nullptr, 10) == system->GetX11Window(box);
                focused.push_back(held ? "box" : focus);
                // A box without the keyboard would never get the key: it is ended here, and the
                // test fails on what it saw.
                if (!held)
                    box.EndModal(MModalValue::Cancel);
                return held;
            };
            for (const char* text : {"Vantreel is now running in OFFLINE mode.",
                                     "Offline installation data has been successfully loaded."})
                MShowInfo(c.OverTheMainWindow ? static_cast<MControl&>(*window) : gui->Desktop(),
                          MContent(text, MSet<char>(8)));
            EXPECT_EQ(focused, (std::vector<std::string>{"box", "box"}));
            EXPECT_EQ(answer.Answered(), 2);
            passing.reset();
            if (!c.OverTheMainWindow)
                window->Show();
        }
    }

    void ScreenshotEqualsImport()
    {
        // Once the window has shown a frame, the screenshot presents the frame it returns and
        // import reads the server's copy while the loop stands still: nothing repaints between.
        PumpUntil([this] { return system->GetPaintCount(*window) > 0; });
        MBitmap shot;
        ASSERT_TRUE(system->GetScreenshot(*window, shot));
        const MBitmap imported = Import(*window);
        ASSERT_EQ(imported.GetWidth(), shot.GetWidth());
        ASSERT_EQ(imported.GetHeight(), shot.GetHeight());
        EXPECT_EQ(Differing(imported, shot, 0), 0);
        // The window shows its button, not one colour.
        const MColor first = shot.GetRow(0)[0];
        bool varied = false;
        for (int y = 0; y < shot.GetHeight() && !varied; ++y)
            for (int x = 0; x < shot.GetWidth() && !varied; ++x)
                varied = shot.GetRow(y)[x].GetValue() != first.GetValue();
        EXPECT_TRUE(varied);
    }

    void IdleLoopSleeps()
    {
        // The start-up's last frames first; then nothing is queued and the frame timer stops.
        PumpUntil([] { return MIsFrameTimerIdle(); });
        ASSERT_TRUE(MIsFrameTimerIdle());
        const int64_t ticks = MGetFrameTickCount();
        const int painted = system->GetPaintCount(*window);
        const long long sleeps = ReadThreadSleeps(gettid()).sleeps;
        const int timer = system->AddTimer(1000, [] { MWindows::GetSystem()->EndMWindows(); });
        system->DoMWindows();
        system->RemoveTimer(timer);
        // A second without a frame or a paint, the loop asleep in its waits of a tenth of a
        // second at most: about ten sleeps, where the frame timer would wake it forty times,
        // a loop polling every millisecond a thousand, and a spinning one never sleeps.
        EXPECT_EQ(MGetFrameTickCount(), ticks);
        EXPECT_EQ(system->GetPaintCount(*window), painted);
        const long long slept = ReadThreadSleeps(gettid()).sleeps - sleeps;
        EXPECT_GE(slept, 1);
        EXPECT_LT(slept, 30);
    }

    void WakeFromAWorkerEndsTheWaitAtOnce()
    {
        // The GUI thread waits in pumps of a minute each: only the wake can end one before then,
        // however late it comes on a loaded machine.
        X11WakeTarget target;
        MEvent<MOnNotifyParams> posted;
        posted.Add(&target, &X11WakeTarget::OnPosted);
        const pid_t gui = gettid();
        std::thread worker([&] {
            // Posted once the GUI thread sleeps in its wait (a post before would do as well).
            WaitUntilOrHang([gui] { return ReadThreadSleeps(gui).state == 'S'; },
                            std::chrono::milliseconds(1));
            posted.Execute(MEventProcessor::Global(), MOnNotifyParams());
            root->ProcessEvents(); // off the GUI thread: only wakes the loop
        });
        bool wholeMinute = false;
        while (!target.Handled && !wholeMinute) {
            const auto start = std::chrono::steady_clock::now();
            system->Pump(60000);
            wholeMinute = std::chrono::steady_clock::now() - start >= std::chrono::seconds(60);
        }
        worker.join();
        EXPECT_TRUE(target.Handled);
        EXPECT_FALSE(wholeMinute) << "a wait ended at its time, not at the wake";
    }

    static inline GuiTestModule* gui = nullptr;
    static inline MTexturedStyle* textured = nullptr;
    static inline MWindowSystemSDL2* system = nullptr;
    static inline MWindows* root = nullptr;
    static inline std::unique_ptr<ModalLoopGuard> guard;
    static inline std::unique_ptr<XvfbServer> server;
    static inline pid_t windowManager = 0;
    std::unique_ptr<LogWindow> window;
    MButton* button = nullptr;
    LogWindow* field = nullptr;
    ClickCounter clicks;
    std::vector<std::string> log;
};

class X11Bare : public X11Fixture
{
protected:
    static void SetUpTestSuite() { StartServer(false); }
};

class X11Openbox : public X11Fixture
{
protected:
    static void SetUpTestSuite() { StartServer(true); }
};

class X11OpenGL : public X11Fixture
{
protected:
    static void SetUpTestSuite() { StartServer(false, true); }
};

TEST_F(X11Bare, WindowManagerSeesNameClassAndIcon)
{
    WindowManagerSeesNameClassAndIcon();
}
TEST_F(X11Bare, ClicksAndTypingArrive)
{
    ClicksAndTypingArrive();
}
TEST_F(X11Bare, DialogIsTransientForItsOwner)
{
    DialogIsTransientForItsOwner();
}
TEST_F(X11Bare, MessageBoxIsTransientForTheWindow)
{
    MessageBoxIsTransientForTheWindow();
}

TEST_F(X11Bare, ScreenshotEqualsImport)
{
    ScreenshotEqualsImport();
}
TEST_F(X11Bare, IdleLoopSleeps)
{
    IdleLoopSleeps();
}
TEST_F(X11Bare, WakeFromAWorkerEndsTheWaitAtOnce)
{
    WakeFromAWorkerEndsTheWaitAtOnce();
}

TEST_F(X11Bare, TheGuardEndsTheLoopsNothingAnswers)
{
    TheGuardEndsTheLoopsNothingAnswers();
}

TEST_F(X11Bare, ABoxShowsItsFirstFrameWithoutInput)
{
    ABoxShowsItsFirstFrameWithoutInput();
}

TEST_F(X11Bare, EveryBoxTakesTheKeyboard)
{
    EveryBoxTakesTheKeyboard();
}

TEST_F(X11OpenGL, EveryBoxTakesTheKeyboard)
{
    EveryBoxTakesTheKeyboard();
}

TEST_F(X11OpenGL, ABoxShowsItsFirstFrameWithoutInput)
{
    ASSERT_TRUE(system->UsesOpenGL()) << system->GetDrawingReport();
    ABoxShowsItsFirstFrameWithoutInput();
}

TEST_F(X11Openbox, EveryBoxTakesTheKeyboard)
{
    EveryBoxTakesTheKeyboard();
}

TEST_F(X11Openbox, WindowManagerSeesNameClassAndIcon)
{
    WindowManagerSeesNameClassAndIcon();
}
TEST_F(X11Openbox, ClicksAndTypingArrive)
{
    ClicksAndTypingArrive();
}
TEST_F(X11Openbox, DialogIsTransientForItsOwner)
{
    DialogIsTransientForItsOwner();
}
TEST_F(X11Openbox, AWindowHiddenAsItShowsLeavesTheProgramRunning)
{
    AWindowHiddenAsItShowsLeavesTheProgramRunning();
}
TEST_F(X11Openbox, MessageBoxIsTransientForTheWindow)
{
    MessageBoxIsTransientForTheWindow();
}

TEST_F(X11Openbox, ScreenshotEqualsImport)
{
    ScreenshotEqualsImport();
}
TEST_F(X11Openbox, IdleLoopSleeps)
{
    IdleLoopSleeps();
}
} // namespace
