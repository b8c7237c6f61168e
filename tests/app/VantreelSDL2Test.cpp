// The main window on SDL2 under an X server of the test's own (Xvfb), against nginx serving the
// demo tree. The program as a process, bare and under openbox: the name, class and icon the
// window manager reads (xprop), an idle loop that sleeps, Ctrl+Q ending it with 0. The
// controller in this process, on a bare server: xdotool clicks a tab, types into the search
// field and installs two plug-ins by clicks; its screenshot equals ImageMagick's import. A
// machine that was never online, with no server and a fresh home: the program started with an
// offline folder, or loading one from its offline panel, installs a plug-in from it by clicks.
// The style window's background, title, highlight and inactive-window overlay colours on the
// OpenGL drawer, at once and after a restart.
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MTabSet.h"
#include "gui/core/MFrameTimerIdle.h"
#include "gui/core/MMenu.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayout.h"
#include "gui/style/MBaseStyle.h"
#include "gui/style/MBuiltInStyle.h"
#include "installer/catalogue/MCompareVersions.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"
#include "installer/engine/MAudioPlugin.h"
#include "io/MHTTPStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "presets/MColorEditor.h"
#include "presets/MStyleConfiguration.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/gui/CaptionButtons.h"
#include "tests/kernel/TestEnvironment.h"
#include "tests/kernel/TestThreads.h"
#include "tests/platform/OpenGLDriverPin.h"
#include "tests/platform/XvfbServer.h"
#include "tests/platform/headless/ShownBox.h"
#include "tests/platform/sdl2/ModalLoopGuard.h"
#include "tests/platform/sdl2/WindowAnswer.h"
#include "tests/support/TestChildren.h"
#include "tests/support/TestPaths.h"
#include "xml/MXmlItem.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <thread>

// SDL's input-method support and the OpenGL drivers keep a few buffers until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return kOpenGLLeakSuppressions;
}

namespace {

namespace fs = std::filesystem;

// Runs xdotool with words while the window system's loop goes on.
void RunXdotool(MWindowSystemSDL2& system, std::vector<std::string> words)
{
    words.insert(words.begin(), "xdotool");
    const int status =
        RunTestChildPumping(words, static_cast<int>(std::chrono::milliseconds(kWindowHangGuard).count()),
                            [&system] { system.Pump(5); }, {.KeepErrors = true});
    EXPECT_NE(status, -1) << "xdotool did not run to its end";
}

using Clock = std::chrono::steady_clock;

bool HaveDesktopTools(bool windowManager)
{
    return std::system(windowManager ? "command -v Xvfb xdotool xprop import openbox >/dev/null"
                                     : "command -v Xvfb xdotool xprop import >/dev/null") == 0;
}

// A program's standard output, run to its end.
std::string Output(const std::vector<std::string>& words)
{
    int out = -1;
    const pid_t child = StartWith(words, {}, &out, ErrorChannel::Inherited);
    return Finish(child, out).out;
}

// One X server per suite, with openbox on it when asked.
struct Desktop
{
    void Start(bool withWindowManager)
    {
        if (!HaveDesktopTools(withWindowManager))
            return;
        server = std::make_unique<XvfbServer>();
        if (!server->IsRunning())
            return;
        server->UseAsDisplay();
        display = server->GetDisplay();
        if (withWindowManager) {
            int out = -1;
            windowManager = StartWith({"openbox", "--sm-disable"}, {}, &out, ErrorChannel::Inherited);
            close(out);
            WaitUntilOrHang([] {
                return Holds(Output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}), "window id");
            });
        }
    }
    void Stop()
    {
        if (windowManager > 0) {
            SignalTestChild(windowManager, SIGTERM);
            WaitTestChild(windowManager, 10000);
        }
        server.reset();
        windowManager = -1;
        display.clear();
    }
    std::unique_ptr<XvfbServer> server;
    pid_t windowManager = -1;
    std::string display;
};

// --- The program as a process -----------------------------------------------------------------

// The times a program's main thread went to sleep over the given seconds.
long long MainThreadSleeps(pid_t pid, int seconds)
{
    const long long before = ReadThreadSleeps(pid, pid).sleeps;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return ReadThreadSleeps(pid, pid).sleeps - before;
}

// An idle main loop wakes for its waits of a tenth of a second at most and the main window's
// timer of the same period: ten to twenty times a second. The frame timer would add forty.
constexpr long long kIdleSleepsPerSecond = 30;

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

    // The program's visible window, waited for until kWindowHangGuard; empty when none came.
    static std::string FindWindow(pid_t pid)
    {
        std::string found;
        WaitUntilOrHang([&] {
            found = Output({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
            return !found.empty();
        });
        return found.substr(0, found.find('\n'));
    }

    // The visible window of the process named exactly name now; empty when there is none.
    static std::string WindowNamed(pid_t pid, const std::string& name)
    {
        const std::string found = Output(
            {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + name + "$"});
        return found.substr(0, found.find('\n'));
    }
    // Whether the child has ended within the milliseconds; it is left to be reaped.
    static bool EndsWithin(pid_t child, int milliseconds)
    {
        for (int waited = 0;; waited += 50) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == child)
                return true;
            if (waited >= milliseconds)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Ends a program whose main window is up with Ctrl+Q; its result. Ctrl+Q goes again to the
    // window shown now while the program has not ended five seconds after the last one: the
    // window first found may be replaced by the time the keys are pressed (the program makes its
    // window again when it leaves a box's modal loop). A program whose window has gone may take
    // long to end on a loaded machine: it is waited for until kWindowHangGuard.
    static ProgramResult Quit(pid_t child, int out)
    {
        bool found = false;
        auto pressed = Clock::now() - std::chrono::hours(1);
        const bool ended = WaitUntilOrHang([&] {
            if (EndsWithin(child, 0))
                return true;
            if (Clock::now() - pressed < std::chrono::seconds(5))
                return false;
            const std::string id =
                WindowNamed(child, "Download & Install plugins and addons for Quorvane plugins");
            if (!id.empty()) {
                found = true;
                Output({"xdotool", "windowfocus", "--sync", id, "key", "ctrl+q"});
                pressed = Clock::now();
            }
            return false;
        });
        if (!ended) {
            SignalTestChild(child, SIGKILL);
            ADD_FAILURE() << (found ? "Ctrl+Q did not end the program" : "no main window");
        }
        return Finish(child, out);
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
            SignalTestChild(child, SIGKILL);
            Finish(child, out);
            FAIL() << "the program showed no window";
        }
        EXPECT_TRUE(Holds(Output({"xprop", "-id", id, "WM_NAME"}),
                          " = \"Download & Install plugins and addons for Quorvane plugins\"\n"));
        EXPECT_EQ(Output({"xprop", "-id", id, "WM_CLASS"}),
                  "WM_CLASS(STRING) = \"vantreel\", \"Vantreel\"\n");
        EXPECT_TRUE(Holds(Output({"xprop", "-id", id, "_NET_WM_ICON"}), "Icon (44 x 44)"));

        // Idle once the start-up has settled (the pages built, the pictures fetched: a second
        // at idle's rate), then for three seconds on end.
        WaitUntilOrHang(
            [&] { return Holds(ReadBytes(mSettings + "/log.txt"), "Vantreel is in ONLINE mode."); });
        EXPECT_TRUE(WaitUntilOrHang([child] { return MainThreadSleeps(child, 1) < kIdleSleepsPerSecond; },
                                    std::chrono::milliseconds(0)));
        const long long slept = MainThreadSleeps(child, 3);
        // Asleep between its waits (a spinning loop never sleeps), not woken by frames.
        EXPECT_GE(slept, 1);
        EXPECT_LT(slept, 3 * kIdleSleepsPerSecond);

        const ProgramResult result = Quit(child, out);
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

// --- Boxes of the program's start, before its window ---------------------------------------------

// Below, with the machine that was never online.
void MakeOfflineFolder(const std::string& folder);
void WriteOfflineFolderSetting(const std::string& settings, const std::string& folder);

class VantreelStartBoxes : public VantreelDesktop
{
protected:
    static void SetUpTestSuite() { desktop.Start(false); }

    // The visible window of the process named exactly name, waited for until kWindowHangGuard;
    // empty when none came.
    static std::string FindWindowNamed(pid_t pid, const std::string& name)
    {
        std::string found;
        WaitUntilOrHang([&] { return !(found = WindowNamed(pid, name)).empty(); });
        return found;
    }
    // The window's geometry value ("X", "Y", "WIDTH", "HEIGHT"); 0 when it has none.
    static int GeometryValue(const std::string& id, const std::string& key)
    {
        const std::string shell = Output({"xdotool", "getwindowgeometry", "--shell", id});
        const size_t at = shell.find("\n" + key + "=");
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + key.size() + 2);
    }
    // A box of the process titled name, waited for until kWindowHangGuard (empty when none came):
    // the smallest visible window of that name narrower than the main window, which may carry a
    // box's title for a moment.
    static std::string FindBoxNamed(pid_t pid, const std::string& name)
    {
        std::string box;
        WaitUntilOrHang([&] {
            std::istringstream found(Output({"xdotool", "search", "--onlyvisible", "--pid",
                                             std::to_string(pid), "--name", "^" + name + "$"}));
            long smallest = 0;
            for (std::string id; std::getline(found, id);) {
                const long width = GeometryValue(id, "WIDTH"), height = GeometryValue(id, "HEIGHT");
                if (width > 0 && width < 1000 && height > 0 && (box.empty() || width * height < smallest)) {
                    box = id;
                    smallest = width * height;
                }
            }
            return !box.empty();
        });
        return box;
    }
    // The window's picture as the X server has it, kept in the build folder to be looked at.
    static void Shoot(const std::string& id, const std::string& name)
    {
        const fs::path folder = TestScreenshotFolder();
        fs::create_directories(folder);
        Output({"import", "-window", id, "png24:" + (folder / (name + ".png")).string()});
    }
    // Waits until the program has taken what was sent to it: its main thread has gone to sleep
    // in its loop twice since (the pass that read the input, and the one that ran what that pass
    // queued) and sleeps now. A wait of a loaded machine's length, however long.
    static void WaitUntilTaken(pid_t pid)
    {
        const long long before = ReadThreadSleeps(pid, pid).sleeps;
        WaitUntilOrHang(
            [&] {
                const ThreadSleeps now = ReadThreadSleeps(pid, pid);
                return now.state == '?' || (now.sleeps >= before + 2 && now.state == 'S');
            },
            std::chrono::milliseconds(5));
    }
    // A click (clicks of them) at a point of the program's window given in its pixels, once the
    // program has taken it: the next click may aim at what this one showed.
    static void ClickAt(pid_t pid, const std::string& id, MVector2DT<int> at, int clicks = 1)
    {
        // A click before the window takes input would be lost.
        Output({"xdotool", "windowfocus", "--sync", id});
        const int x = GeometryValue(id, "X") + at.x, y = GeometryValue(id, "Y") + at.y;
        Output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                std::to_string(clicks), "1"});
        WaitUntilTaken(pid);
    }
    // The program's main window: its id and size.
    static std::string MainWindow(pid_t child, int& width, int& height)
    {
        const std::string id =
            FindWindowNamed(child, "Download & Install plugins and addons for Quorvane plugins");
        width = GeometryValue(id, "WIDTH");
        height = GeometryValue(id, "HEIGHT");
        return id;
    }
    // A home of the program's own, with no user folders configured: downloads go to its
    // "Downloads". Returns its path.
    std::string UseFreshHome()
    {
        const std::string home = FreshFolder("-home");
        mEnvironment["HOME"] = home;
        mEnvironment["XDG_CONFIG_HOME"] = home + "/.config";
        return home;
    }
    // A click at a point of the window given as fractions of its size (and pixels from there).
    static void ClickIn(const std::string& id, double fx, double fy, int dy)
    {
        const std::string shell = Output({"xdotool", "getwindowgeometry", "--shell", id});
        const auto value = [&shell](const std::string& key) {
            const size_t at = shell.find(key + "=");
            return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + key.size() + 1);
        };
        const int x = value("X") + static_cast<int>(value("WIDTH") * fx);
        const int y = value("Y") + static_cast<int>(value("HEIGHT") * fy) + dy;
        Output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    }
    // Clicks the point until the window is gone (a click that comes before the window takes
    // input, or while it still moves into place, is lost); false when it stays. The window is
    // told by its id: the next window may take its title for a moment.
    static bool ClickUntilGone(pid_t pid, const std::string& id, double fx, double fy, int dy)
    {
        return ActUntilGone(pid, id, [&] { ClickIn(id, fx, fy, dy); });
    }
    // Acts until the window of the process is gone, again when the program has taken the last
    // act and the window still stays two seconds after it (the act was lost, never on its way);
    // false when it stays until kWindowHangGuard.
    static bool ActUntilGone(pid_t pid, const std::string& id, const std::function<void()>& act)
    {
        auto acted = Clock::now() - std::chrono::hours(1);
        return WaitUntilOrHang([&] {
            if (Clock::now() - acted >= std::chrono::seconds(2)) {
                act();
                WaitUntilTaken(pid);
                acted = Clock::now();
            }
            const std::string shown =
                Output({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", ".*"});
            return ("\n" + shown).find("\n" + id + "\n") == std::string::npos;
        });
    }
    // Answers the box with Return until it is gone: a Ctrl+Q that came while it is still up
    // would end the start before its window (code 1). False when it stays.
    static bool ReturnUntilGone(pid_t pid, const std::string& box)
    {
        return ActUntilGone(pid, box, [&] {
            Output({"xdotool", "windowfocus", "--sync", box, "key", "Return"});
        });
    }
    pid_t Launch(int* out, const std::string& program = BuiltProgram(VANTREEL_PROGRAM))
    {
        const pid_t child = StartWith({program}, mEnvironment, out);
        EXPECT_GT(child, 0);
        return child;
    }
};

TEST_F(VantreelStartBoxes, ANewerVersionIsAskedForWhenUpdatesAreNotAutomatic)
{
    MakeDemoSite("sdl2-newer",
                 {{"VANTREELDATABASE.xml",
                   "<VANTREELDATABASE><vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\"><vantreel "
                   "version=\"02.31\" setupname=\"newer.zip\"/></vantreel_installers></VANTREELDATABASE>"}});
    UseSite("sdl2-newer");
    fs::create_directories(mSettings);
    WriteBytes(mSettings + "/SettingsPackage.xml", "<SettingsPackage CheckAutoSelfUpdate=\"0\"/>");
    // Only a copy its setup installed can update itself: the program runs from a folder laid out
    // as the setup lays it out.
    const std::string installed = FreshFolder("-programs") + "/Vantreel-" + VANTREELVERSION;
    fs::create_directories(installed);
    fs::copy_file(BuiltProgram(VANTREEL_PROGRAM), installed + "/vantreel");
    // A window run loads the window module from the program's own folder.
    fs::copy_file(fs::path(BuiltProgram(VANTREEL_PROGRAM)).parent_path() / "vantreel-window.so",
                  installed + "/vantreel-window.so");
    // The sanitizers hand their symbolizer a module's path in double quotes, and this one holds
    // a double quote (the sandbox's name): the symbolizer then waits for the quote's end while
    // the leak check at exit waits for its answer, for ever. Library-name suppressions need no
    // symbols; a report without them still names module and offset.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    mEnvironment["ASAN_OPTIONS"] = std::string(sanitizer != nullptr ? sanitizer : "") + ":symbolize=0";
    int out = -1;
    const pid_t child = Launch(&out, installed + "/vantreel");
    const std::string box = FindBoxNamed(child, "Question");
    ASSERT_FALSE(box.empty()) << "no question";
    Shoot(box, "sdl2-update-question");
    // "No", the right one of the two buttons along the bottom: the start goes on.
    if (!ClickUntilGone(child, box, 0.75, 1.0, -14)) {
        SignalTestChild(child, SIGKILL);
        ADD_FAILURE() << "the question stayed";
    }
    const ProgramResult result = Quit(child, out);
    EXPECT_EQ(result.code, 0) << result.out;
    const std::string log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(log, "is this version up to date? : 0")) << log;
    EXPECT_FALSE(Holds(log, "Performing Vantreel self update...")) << log;
    EXPECT_TRUE(Holds(log, "Vantreel is in ONLINE mode.")) << log;
}

TEST_F(VantreelStartBoxes, AnOfflineStartShowsItsAnnouncement)
{
    // An online start saves the lists the offline one loads.
    int out = -1;
    ProgramResult result = Quit(Launch(&out), out);
    ASSERT_EQ(result.code, 0) << result.out;
    NoServer();
    const pid_t child = Launch(&out);
    const std::string box = FindBoxNamed(child, "Information");
    ASSERT_FALSE(box.empty()) << "no announcement";
    Shoot(box, "sdl2-offline");
    EXPECT_TRUE(ReturnUntilGone(child, box));
    result = Quit(child, out);
    EXPECT_EQ(result.code, 0) << result.out;
    // Shown, not printed.
    EXPECT_FALSE(Holds(result.out, "OFFLINE mode")) << result.out;
    EXPECT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"), "Vantreel is in OFFLINE mode."));
}

TEST_F(VantreelStartBoxes, ADamagedSavedListIsTakenForAMissingOne)
{
    // An online start saves the lists the offline ones load.
    int out = -1;
    ProgramResult result = Quit(Launch(&out), out);
    ASSERT_EQ(result.code, 0) << result.out;
    const std::string saved = FreshFolder("-saved-lists");
    fs::copy(mSettings, saved, fs::copy_options::recursive);
    const std::string folder = FreshFolder("-brought") + "/Offline data";
    MakeOfflineFolder(folder);
    NoServer();
    struct Case
    {
        const char* list;
        bool offlineFolder;
        // What the start then logs: the window opens without lists, or with the folder's.
        const char* then;
    };
    const Case cases[] = {
        {"PRODUCTSX.xml", false, "No connection and no saved lists: starting offline without them."},
        {"VantreelDefinition.mbx", false, "Vantreel is in OFFLINE mode."},
        {"PACKAGEDATABASE.mbx", false, "Cannot load the file PACKAGEDATABASE.mbx."},
        {"PRODUCTSX.xml", true, "All mandatory offline installation data successfully loaded."},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.list) + (c.offlineFolder ? " with an offline folder" : "");
        SCOPED_TRACE(name);
        fs::remove_all(mSettings);
        fs::copy(saved, mSettings, fs::copy_options::recursive);
        fs::remove(mSettings + "/log.txt");
        if (c.offlineFolder)
            WriteOfflineFolderSetting(mSettings, folder);
        const std::string damaged = mSettings + "/" + c.list;
        WriteBytes(damaged, "<broken");
        const pid_t child = Launch(&out);
        // The offline announcement, which names the damaged list; then the folder's load.
        const std::string box = FindBoxNamed(child, "Information");
        if (box.empty()) {
            SignalTestChild(child, SIGKILL);
            Finish(child, out);
            ADD_FAILURE() << "no announcement\n" << ReadBytes(mSettings + "/log.txt");
            continue;
        }
        Shoot(box, "sdl2-damaged-" + std::string(c.list) + (c.offlineFolder ? "-folder" : ""));
        EXPECT_TRUE(ReturnUntilGone(child, box));
        if (c.offlineFolder) {
            const std::string loaded = FindBoxNamed(child, "Information");
            EXPECT_FALSE(loaded.empty()) << "the folder was not loaded";
            if (!loaded.empty()) {
                EXPECT_TRUE(ReturnUntilGone(child, loaded));
            }
        }
        result = Quit(child, out);
        EXPECT_EQ(result.code, 0) << result.out;
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_TRUE(
            Holds(log, "The saved list " + damaged + " is damaged: set aside as " + damaged + ".damaged"))
            << log;
        EXPECT_TRUE(Holds(log, c.then)) << log;
        EXPECT_EQ(ReadBytes(damaged + ".damaged"), "<broken");
        if (c.offlineFolder) {
            EXPECT_EQ(ReadBytes(damaged), ReadBytes(folder + "/" + c.list));
        }
    }
}

TEST_F(VantreelStartBoxes, ASignalEndsTheProgramWhileItShowsABoxBeforeItsWindow)
{
    struct Case
    {
        const char* stage;
        std::vector<std::string> arguments;
        int signal;
    };
    // The first box of all, before the log and the lock; the start's announcement without a
    // server, whose window is made but not yet shown.
    const Case cases[] = {
        {"before the controller", {"/runtestafterbuild"}, SIGTERM},
        {"during the start", {}, SIGTERM},
        {"during the start", {}, SIGINT},
    };
    NoServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + (c.signal == SIGTERM ? " TERM" : " INT"));
        std::vector<std::string> words = {BuiltProgram(VANTREEL_PROGRAM)};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        ASSERT_GT(child, 0);
        const std::string box = FindBoxNamed(child, "Information");
        if (box.empty())
            SignalTestChild(child, SIGKILL);
        ASSERT_FALSE(box.empty()) << "no box";
        SignalTestChild(child, c.signal);
        // A generous bound: a box that ignores the signal stays until SIGKILL.
        const bool ended =
            EndsWithin(child, static_cast<int>(std::chrono::milliseconds(kWindowHangGuard).count()));
        if (!ended)
            SignalTestChild(child, SIGKILL);
        EXPECT_TRUE(ended) << "the box outlived the signal";
        const ProgramResult result = Finish(child, out);
        EXPECT_EQ(result.code, 1) << result.out;
        // The start's log says why it ended (the first box comes before the log).
        if (c.arguments.empty()) {
            EXPECT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"),
                              "Quit requested before the main window: the start ends here."));
        }
    }
    // The lock was given back: the next start runs.
    int out = -1;
    const pid_t child = Launch(&out);
    const std::string box = FindBoxNamed(child, "Information");
    if (!box.empty()) {
        EXPECT_TRUE(ReturnUntilGone(child, box));
    }
    EXPECT_EQ(Quit(child, out).code, 0);
}

TEST_F(VantreelStartBoxes, AMessageBeforeAnyWindowIsABoxOfItsOwn)
{
    int out = -1;
    const pid_t child = StartWith({BuiltProgram(VANTREEL_PROGRAM), "/runtestafterbuild"}, mEnvironment, &out);
    ASSERT_GT(child, 0);
    const std::string box = FindBoxNamed(child, "Information");
    if (box.empty())
        SignalTestChild(child, SIGKILL);
    ASSERT_FALSE(box.empty()) << "no box";
    EXPECT_TRUE(ReturnUntilGone(child, box));
    const ProgramResult result = Quit(child, out);
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_FALSE(Holds(result.out, "Running test after build")) << result.out;
}

TEST_F(VantreelStartBoxes, ASecondStartShowsWhyItEnds)
{
    int firstOut = -1, secondOut = -1;
    const pid_t first = Launch(&firstOut);
    ASSERT_FALSE(
        FindWindowNamed(first, "Download & Install plugins and addons for Quorvane plugins").empty());
    const pid_t second = Launch(&secondOut);
    const std::string box = FindBoxNamed(second, "Information");
    if (box.empty())
        SignalTestChild(second, SIGKILL);
    EXPECT_FALSE(box.empty()) << "no box";
    if (!box.empty()) {
        Shoot(box, "sdl2-second-start");
        Output({"xdotool", "windowfocus", "--sync", box, "key", "Return"});
    }
    EXPECT_EQ(Finish(second, secondOut).code, 1);
    const ProgramResult result = Quit(first, firstOut);
    EXPECT_EQ(result.code, 0) << result.out;
}

// --- The controller in this process ------------------------------------------------------------

class VantreelMainWindowSDL2 : public ProgramTest
{
protected:
    static void SetUpTestSuite() { StartSuite(false); }
    // The controller on SDL2 on an X server of the suite's own, with openbox on it when asked.
    static void StartSuite(bool withWindowManager)
    {
        if (!HTTPSServers::Get().IsRunning())
            return;
        desktop.Start(withWindowManager);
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
        guard = std::make_unique<ModalLoopGuard>(*system);
        settings = folder("settings");
        vantreel = new Vantreel(Utf8(settings));
        vantreel->CreateMainWindow(module->GetDesktop());
        vantreel->StartUp();
        vantreel->StartTimer();
        vantreel->CompleteStartUp();
        Window().Show();
        // Painted, with the keyboard, which the window shown last takes.
        PumpUntil([] {
            return system->GetPaintCount(Window()) > 0 &&
                   SDL_GetKeyboardFocus() == system->GetSDLWindow(Window());
        });
    }
    static void TearDownTestSuite()
    {
        delete vantreel;
        vantreel = nullptr;
        MEventProcessor::Global().ExecuteEvents();
        guard.reset();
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
            GTEST_SKIP() << "Xvfb, xdotool, xprop, ImageMagick or openbox is missing";
    }
    void TearDown() override
    {
        if (guard != nullptr)
            guard->ExpectNoLoopLeft();
    }

    static MControl& Window() { return *vantreel->GetMainWindow(); }
    // Pumps for ms: only where the test shows that something does not happen.
    static void PumpFor(int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end)
            system->Pump(10);
    }
    // Pumps until done holds, or until kWindowHangGuard; whether it held.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = HangGuardEnd();
        while (!done() && Clock::now() < end)
            system->Pump(10);
        return done();
    }
    // Whether the window is done changing by itself: the pages' pictures are in and no pass has
    // work (the search field's caret may still blink).
    static bool Settled()
    {
        return vantreel->Pages->Pictures.IsDone() && vantreel->PluginsPage->Pictures.IsDone() &&
               MIsFrameTimerIdle();
    }
    // Pumps until the window has settled over a whole pass of the loop (a picture that came in
    // the pass queues its repaint); whether it did before kWindowHangGuard.
    static bool PumpUntilSettled()
    {
        bool before = false;
        return PumpUntil([&] {
            const bool now = Settled();
            const bool done = before && now;
            before = now;
            return done;
        });
    }
    // Whether the download thread or an installation works, which the main timer shows.
    static bool Working()
    {
        return vantreel->RunKind.load() != 0 || vantreel->InstallingPackages.load() != 0 ||
               vantreel->InstallationRunning.load() != 0 || vantreel->AddonInstallationRunning.load() != 0 ||
               vantreel->OfflinePhase.load() != 0 || vantreel->CurrentItem.load() != nullptr;
    }
    // Pumps until the window has settled with nothing at work, and the main timer has since gone
    // round a whole cycle (three ticks, which repaints once after work): from then on nothing
    // changes by itself. Whether it came before kWindowHangGuard.
    static bool PumpUntilIdle()
    {
        int ticks = 0, last = vantreel->TimerTicks;
        return PumpUntil([&] {
            if (!Settled() || Working()) {
                ticks = 0;
                return false;
            }
            if (vantreel->TimerTicks != last) {
                last = vantreel->TimerTicks;
                ++ticks;
            }
            return ticks > 3;
        });
    }
    // Shows the page and waits until the window has painted it and settled.
    static void ShowPage(int page)
    {
        const bool changes = vantreel->TabsContainer->TabSet->GetSelected() != page;
        const int painted = system->GetPaintCount(Window());
        vantreel->SelectPage(page);
        EXPECT_TRUE(PumpUntil([&] { return !changes || system->GetPaintCount(Window()) > painted; }));
        EXPECT_TRUE(PumpUntilSettled());
    }
    // Whether SDL has the keyboard on the window.
    static bool KeyboardOn(MControl& window)
    {
        return SDL_GetKeyboardFocus() == system->GetSDLWindow(window);
    }
    // Whether a help window is up.
    static bool HelpShown()
    {
        for (MControl* window : MWindows::Instance->Windows)
            if (auto* viewer = dynamic_cast<MViewerWindow*>(window); viewer != nullptr && viewer->IsVisible())
                return true;
        return false;
    }
    // Runs xdotool while the GUI loop goes on; what it sent is waited for by the caller.
    static void Xdotool(const std::vector<std::string>& words) { RunXdotool(*system, words); }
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

    // Answers each box that opens with Return, as a user would, keeping its caption in boxes
    // (and its text in texts, when given).
    static std::unique_ptr<WindowAnswer> AnswerBoxes(std::vector<std::string>& boxes,
                                                     std::vector<std::string>* texts = nullptr)
    {
        auto answer = std::make_unique<WindowAnswer>(*system, VisibleWindow<MMessageDialogWindow>,
                                                     WindowAnswer::Key("Return"));
        answer->OnShown = [&boxes, texts](MControl& box) {
            boxes.push_back(box.GetCaptionText().GetSTDString());
            if (texts != nullptr)
                texts->push_back(ReadShownBox(static_cast<MMessageDialogWindow&>(box)).text);
        };
        return answer;
    }

    // The main window's size as the X server has it.
    static MVector2DT<int> XSize()
    {
        const std::string shell = Output({"xdotool", "getwindowgeometry", "--shell", XId()});
        const auto value = [&shell](const std::string& key) {
            const size_t at = shell.find(key + "=");
            return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + key.size() + 1);
        };
        return {value("WIDTH"), value("HEIGHT")};
    }
    // Pumps until the X server, SDL and the window's layout agree on the window's size (a window
    // manager applies a size some time after it was asked for), and nothing changes by itself.
    static bool PumpUntilTheSizesAgree()
    {
        return PumpUntil([] {
                   const MRectT<int> frame = system->GetPositionAndSize(Window());
                   const MVector2DT<int> shown{frame.GetWidth(), frame.GetHeight()};
                   return XSize() == shown && Window().GetEffectiveSize() == shown;
               }) &&
               PumpUntilIdle();
    }
    // Chooses the version mode of that name in the switcher's menu by clicks and answers the
    // question it asks with Return (Yes); the mode is in force once the window is idle again.
    static void ChooseVersionMode(const std::string& mode)
    {
        int index = -1;
        for (int i = 0; i < vantreel->PluginVersionList.GetCount(); ++i)
            if (vantreel->PluginVersionList[i].GetSTDString() == mode)
                index = i;
        ASSERT_GE(index, 0) << mode;
        if (vantreel->MSwitcherPluginVersion == index)
            return;
        std::vector<std::string> boxes;
        const std::unique_ptr<WindowAnswer> answer = AnswerBoxes(boxes);
        Click(*vantreel->VersionSwitcher);
        MMenu* menu = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            menu = dynamic_cast<MMenu*>(module->GetCurrentPopup());
            return menu != nullptr && menu->IsWindowVisible() && system->GetPaintCount(*menu) > 0 &&
                   MIsFrameTimerIdle();
        }));
        const MRectT<int> row = menu->GetItemRect(index);
        const MRectT<int> frame = system->GetPositionAndSize(*menu);
        Xdotool({"mousemove", std::to_string(frame.left + (row.left + row.right) / 2),
                 std::to_string(frame.top + (row.top + row.bottom) / 2), "click", "1"});
        EXPECT_TRUE(PumpUntil([&] { return answer->Answered() > 0 && answer->Idle(); }));
        EXPECT_EQ(boxes, std::vector<std::string>{"Question"});
        EXPECT_TRUE(PumpUntilIdle());
        EXPECT_EQ(vantreel->MSwitcherPluginVersion, index);
    }
    // Clicks the main window's caption button of that ID ("ScaleUp", "ScaleDown") and waits until
    // the window is laid out at the new scale.
    static void ClickCaptionButton(const char* id)
    {
        MControl* button = FindCaptionButton(Window(), id);
        ASSERT_NE(button, nullptr) << id;
        const double scale = vantreel->Scale;
        Click(*button);
        EXPECT_TRUE(PumpUntil([scale] { return vantreel->Scale != scale; })) << id;
        EXPECT_TRUE(PumpUntilTheSizesAgree()) << id;
    }

    // The main window keeps the size it was given when a control's text changes: after a version
    // change, whose switcher text is shorter than "Latest + beta", the window is as large as before,
    // also once it is measured again (a step of the caption's Scale up and one back down): at the
    // size it opened at, and at a size the user gave it.
    static void KeepsItsSizeOverAVersionChange()
    {
        ShowPage(0);
        ChooseVersionMode("Latest + beta");
        ASSERT_TRUE(PumpUntilTheSizesAgree());
        const struct
        {
            const char* name;
            MVector2DT<int> given; // {0, 0}: the size it opened at
            const char* mode;
        } cases[] = {
            {"the size it opened at", {0, 0}, "17.05"},
            {"a size the user gave it", {1240, 720}, "17.04"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.given.x > 0) {
                Xdotool({"windowsize", XId(), std::to_string(c.given.x), std::to_string(c.given.y)});
                ASSERT_TRUE(PumpUntil([&] { return XSize() == c.given; }));
            }
            ASSERT_TRUE(PumpUntilTheSizesAgree());
            const MVector2DT<int> before = XSize();
            const int panel = vantreel->SelectedCountText->Parent->GetEffectiveSize().x;
            ChooseVersionMode(c.mode);
            ASSERT_TRUE(PumpUntilTheSizesAgree());
            EXPECT_EQ(XSize(), before);
            // Measured again: one step larger, then back.
            ClickCaptionButton("ScaleUp");
            ClickCaptionButton("ScaleDown");
            EXPECT_EQ(XSize(), before) << "the side panel was " << panel << " px wide, now "
                                       << vantreel->SelectedCountText->Parent->GetEffectiveSize().x;
            EXPECT_EQ(Window().GetEffectiveSize(), before);
        }
        ChooseVersionMode("Latest + beta");
    }

    // A scale step scales the window by new / old, whatever the switcher's text: from the size it
    // opened at and from a size the user gave it, Scale up, down, down and up again give the same
    // sizes after a version change ("17.05", shorter than "Latest + beta") as without one, each
    // step up larger and each step down smaller, back where it started. Only where the content
    // needs more than the scaled size (the side panel at 90 %: borders and icons do not shrink)
    // is the window at its minimal size, which the text decides.
    static void ScalesItsSizeWhateverTheSwitcherShows()
    {
        ShowPage(0);
        struct Step
        {
            MVector2DT<int> size;
            MVector2DT<int> minimal;
        };
        const auto text = [](const std::vector<Step>& steps) {
            std::string out;
            for (const Step& step : steps)
                out += " " + std::to_string(step.size.x) + "x" + std::to_string(step.size.y) + " (least " +
                       std::to_string(step.minimal.x) + "x" + std::to_string(step.minimal.y) + ")";
            return out;
        };
        const auto stepThrough = [](const char* mode, MVector2DT<int> given) {
            ChooseVersionMode("Latest + beta");
            if (given.x > 0) {
                Xdotool({"windowsize", XId(), std::to_string(given.x), std::to_string(given.y)});
                EXPECT_TRUE(PumpUntil([&] { return XSize() == given; }));
            }
            EXPECT_TRUE(PumpUntilTheSizesAgree());
            ChooseVersionMode(mode);
            EXPECT_TRUE(PumpUntilTheSizesAgree());
            std::vector<Step> steps{{XSize(), Window().MinimalSize}};
            for (const char* id : {"ScaleUp", "ScaleDown", "ScaleDown", "ScaleUp"}) {
                ClickCaptionButton(id);
                steps.push_back({XSize(), Window().MinimalSize});
            }
            return steps;
        };
        const struct
        {
            const char* name;
            MVector2DT<int> given; // {0, 0}: the size it opened at
        } cases[] = {
            {"the size it opened at", {0, 0}},
            {"a size the user gave it", {1240, 720}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::vector<Step> plain = stepThrough("Latest + beta", c.given);
            const std::vector<Step> changed = stepThrough("17.05", c.given);
            ASSERT_EQ(plain.size(), 5u);
            ASSERT_EQ(changed.size(), 5u);
            const std::string shown =
                "without a version change:" + text(plain) + "\nafter one:" + text(changed);
            for (const std::vector<Step>* steps : {&plain, &changed}) {
                const std::vector<Step>& s = *steps;
                EXPECT_TRUE(s[1].size.x > s[0].size.x && s[1].size.y > s[0].size.y) << shown;
                EXPECT_TRUE(s[3].size.x < s[0].size.x && s[3].size.y < s[0].size.y) << shown;
                EXPECT_TRUE(s[2].size == s[0].size && s[4].size == s[0].size) << shown;
            }
            for (size_t i = 0; i < plain.size(); ++i) {
                const Step& p = plain[i];
                const Step& v = changed[i];
                if (p.size.x != p.minimal.x && v.size.x != v.minimal.x) {
                    EXPECT_EQ(v.size.x, p.size.x) << "step " << i << "\n" << shown;
                }
                if (p.size.y != p.minimal.y && v.size.y != v.minimal.y) {
                    EXPECT_EQ(v.size.y, p.size.y) << "step " << i << "\n" << shown;
                }
            }
        }
        ChooseVersionMode("Latest + beta");
    }

    static inline Desktop desktop;
    static inline MWindowsModule* module = nullptr;
    static inline MWindowSystemSDL2* system = nullptr;
    static inline std::unique_ptr<ModalLoopGuard> guard;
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
    // The pages' pictures arrive after the window shows, each repainting its tile; the main
    // timer then shows its first status and repaints once after the work.
    ASSERT_TRUE(PumpUntilIdle());
    statusCalls = 0;
    const int painted = system->GetPaintCount(Window());
    PumpFor(1000);
    EXPECT_EQ(system->GetPaintCount(Window()), painted);
    EXPECT_EQ(statusCalls, 0);
    // A new status reaches the line at the next tick.
    vantreel->SetDownloadInfo("Downloading Orbisynth", 1, 0.5);
    EXPECT_TRUE(PumpUntil([&] { return statusCalls > 0 && system->GetPaintCount(Window()) > painted; }));
    EXPECT_EQ(statusCalls, 1);
    vantreel->SetDownloadInfo("", 1, 0.0);
    EXPECT_TRUE(PumpUntil([&] { return statusCalls > 1; }));
    vantreel->ShowStatus = show;
}

TEST_F(VantreelMainWindowSDL2, F1HelpsTheControlUnderThePointer)
{
    // The suite's tests share the window: an earlier one may have left another page shown.
    ShowPage(0);
    // The help window is read and closed with Escape, as a user closes it.
    std::string shown;
    WindowAnswer answer(*system, VisibleWindow<MViewerWindow>, WindowAnswer::Key("Escape"));
    answer.OnShown = [&shown](MControl& viewer) {
        shown = ReadShownHelp(static_cast<MViewerWindow&>(viewer));
    };
    MControl& column = *vantreel->SelectedCountText->Parent;
    const auto named = [&column](const char* id) -> MControl& {
        for (MControl* child : column.Children)
            if (child->ID.GetSTDString() == id)
                return *child;
        throw std::runtime_error(id);
    };
    const auto helpOver = [&](MControl& control) {
        shown.clear();
        const MRectT<int> frame = system->GetPositionAndSize(Window());
        const MVector2DT<int> size = control.GetEffectiveSize();
        Xdotool({"mousemove", std::to_string(frame.left + control.AbsolutePosition.x + size.x / 2),
                 std::to_string(frame.top + control.AbsolutePosition.y + size.y / 2)});
        const int before = answer.Shown();
        Xdotool({"key", "F1"});
        // The next F1 would find this window still up until its Escape arrives.
        EXPECT_TRUE(PumpUntil([&] { return answer.Shown() > before && answer.Idle() && !HelpShown(); }));
        return shown;
    };
    // Before any click in the window, and after a click on "Select none" the pointer moved
    // without a button.
    EXPECT_TRUE(Holds(helpOver(*vantreel->VersionSwitcher), "version mode")) << shown;
    // A tile chosen first, so that the click shows it came: "Select none" clears it.
    const auto anySelected = [] {
        for (const auto& plugin : vantreel->PluginItems)
            if (plugin.Tile != nullptr && plugin.Tile->IsSelected())
                return true;
        return false;
    };
    for (auto& plugin : vantreel->PluginItems)
        if (plugin.Tile != nullptr && plugin.Tile->IsEnabled() && plugin.IsCompatibleWithCurrentKernel()) {
            plugin.Tile->Select();
            break;
        }
    ASSERT_TRUE(anySelected());
    Click(named("SelectNone"));
    EXPECT_TRUE(PumpUntil([&] { return !anySelected(); })) << "the click on Select none did not come";
    EXPECT_TRUE(Holds(helpOver(named("SelectAll")), "selects all plugins")) << shown;
    EXPECT_TRUE(Holds(helpOver(*Tile("Zyxt").Children[0]), "By clicking plugin image")) << shown;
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
    PumpUntil([&] { return tabs.GetSelected() == 1; });
    EXPECT_EQ(tabs.GetSelected(), 1);
    EXPECT_TRUE(addons->IsVisible());
    EXPECT_FALSE(plugins->IsVisible());
    const MRectT<int> first = tabs.GetButtonRect(0);
    Click(tabs, {(first.left + first.right) / 2, (first.top + first.bottom) / 2});
    PumpUntil([&] { return tabs.GetSelected() == 0; });
    EXPECT_EQ(tabs.GetSelected(), 0);
    EXPECT_TRUE(plugins->IsVisible());
}

TEST_F(VantreelMainWindowSDL2, TypingIntoTheSearchFieldFiltersTheTiles)
{
    EXPECT_EQ(ShownTiles(), "Orbisynth,Zyxt,Beatwright");
    Click(*vantreel->SearchEdit);
    Xdotool({"type", "--delay", "10", "beat"});
    PumpUntil([] {
        return vantreel->SearchEdit->GetText().GetSTDString() == "beat" && ShownTiles() == "Beatwright";
    });
    EXPECT_EQ(vantreel->SearchEdit->GetText().GetSTDString(), "beat");
    EXPECT_EQ(ShownTiles(), "Beatwright");
    Xdotool({"key", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    PumpUntil([] {
        return vantreel->SearchEdit->GetText().IsEmpty() && ShownTiles() == "Orbisynth,Zyxt,Beatwright";
    });
    EXPECT_EQ(ShownTiles(), "Orbisynth,Zyxt,Beatwright");
}

TEST_F(VantreelMainWindowSDL2, ScreenshotEqualsImport)
{
    ASSERT_TRUE(PumpUntil(Settled));
    // The screenshot presents the frame it returns, and import reads the server's copy while the
    // loop stands still: the search field's caret, blinking by the loop's timers, keeps its phase.
    MBitmap shot, imported;
    ASSERT_TRUE(system->GetScreenshot(Window(), shot));
    const std::string file = FreshFolder("-import") + "/window.png";
    Output({"import", "-window", XId(), "png24:" + file});
    imported.Load(Utf8(file));
    ASSERT_EQ(imported.GetWidth(), shot.GetWidth());
    ASSERT_EQ(imported.GetHeight(), shot.GetHeight());
    int differing = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x) {
            const MColor a = shot.GetRow(y)[x], b = imported.GetRow(y)[x];
            differing += a.Red != b.Red || a.Green != b.Green || a.Blue != b.Blue;
        }
    EXPECT_EQ(differing, 0) << "of " << shot.GetWidth() << " x " << shot.GetHeight();
    EXPECT_GT(shot.GetWidth(), 600);
}

TEST_F(VantreelMainWindowSDL2, TwoPluginsInstallByClicks)
{
    std::vector<std::string> boxes, texts;
    const std::unique_ptr<WindowAnswer> answer = AnswerBoxes(boxes, &texts);
    // What the status line shows.
    std::string status;
    const auto show = vantreel->ShowStatus;
    vantreel->ShowStatus = [&status, show](const MStringT<60>& text, double progress) {
        status = text.GetSTDString();
        show(text, progress);
    };
    Click(Tile("Orbisynth"), {20, 20});
    Click(Tile("Beatwright"), {20, 20});
    const auto selected = [] {
        std::string names;
        for (const auto& plugin : vantreel->PluginItems)
            if (plugin.Tile->IsSelected())
                names += plugin.Name.GetSTDString() + ",";
        return names;
    };
    PumpUntil([&] { return selected() == "Orbisynth,Beatwright,"; });
    EXPECT_EQ(selected(), "Orbisynth,Beatwright,");
    Click(*vantreel->InstallChangeButton);
    const char* finished = "Install/change of selected plugins finished successfully.";
    PumpUntil([&] { return Holds(status, finished); });
    // The box comes once the window's timer has seen the download thread's end; the Return
    // below comes once it has gone and the main window has the keyboard back.
    EXPECT_TRUE(PumpUntil([&] { return answer->Answered() > 0 && answer->Idle() && KeyboardOn(Window()); }));
    EXPECT_TRUE(Holds(status, finished)) << status;
    EXPECT_EQ(boxes, std::vector<std::string>{"Information"});
    // A second Return, now over the main window, goes to INSTALL / CHANGE, where the focus was
    // before the run: a run with nothing to do, which says so in a box; the program stays open.
    struct Presses : MEventTarget
    {
        void OnClick(MOnClickParams&) { ++Count; }
        int Count = 0;
    } presses;
    auto& install = dynamic_cast<MButton&>(*vantreel->InstallChangeButton);
    install.OnButtonClick.Add(&presses, &Presses::OnClick);
    Xdotool({"key", "Return"});
    EXPECT_TRUE(PumpUntil([&] {
        return presses.Count > 0 && answer->Answered() > 1 && answer->Idle() &&
               vantreel->RunKind.load() == 0 && !vantreel->FinalizePending.load();
    }));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Information", "Information"}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(Holds(texts[1], "Nothing to install or uninstall.")) << texts[1];
    install.OnButtonClick.Delete(&presses);
    vantreel->ShowStatus = show;
    EXPECT_TRUE(system->IsVisible(Window()));
    for (const char* bundle : {"vst3/Quorvane/Orbisynth.vst3", "vst3/Quorvane/Beatwright.vst3",
                               "vst/Quorvane/Orbisynth.vst", "vst/Quorvane/Beatwright.vst"})
        EXPECT_TRUE(fs::is_directory(root + "/usr/local/lib/" + bundle)) << bundle;
    std::string installed;
    for (const auto& plugin : vantreel->PluginItems)
        if (plugin.Installed)
            installed += plugin.Name.GetSTDString() + ",";
    EXPECT_EQ(installed, "Orbisynth,Beatwright,");
}

TEST_F(VantreelMainWindowSDL2, EveryAddonInstallsByItsButton)
{
    const MStringT<60> savedRoot = MWindows::SampleRoot;
    MWindows::SampleRoot = Utf8(FreshFolder("-sdl2-samples"));
    const std::string factory = FreshFolder("-sdl2-factory");
    MAudioPlugin::SetBeatwrightFactoryPath(Utf8(factory));
    vantreel->BeatwrightFactoryPath = Utf8(factory);
    // The choirs need the plug-ins of 17.05, which the run above installed.
    vantreel->KernelVersion = "17.05.00";
    std::vector<std::string> boxes;
    const std::unique_ptr<WindowAnswer> answer = AnswerBoxes(boxes);
    ShowPage(1);
    for (size_t i = 0; i < vantreel->AddonItems.size(); ++i) {
        Vantreel::MItem& addon = *vantreel->AddonItems[i];
        SCOPED_TRACE(addon.GetName().GetSTDString());
        Click(*vantreel->Pages->Rows[i]->ActionButton);
        PumpUntil([&] { return addon.Installed && !addon.ShouldDownload(); });
        EXPECT_EQ(addon.Installed, 1) << ReadBytes(logPath);
    }
    // The last installation over, and any box it showed answered.
    EXPECT_TRUE(PumpUntil([&] {
        return vantreel->CurrentItem.load() == nullptr && !vantreel->AddonInstallationRunning.load() &&
               answer->Idle();
    }));
    for (const std::string& box : boxes)
        EXPECT_NE(box, "Error");
    MWindows::SampleRoot = savedRoot;
}

// The version switcher's menu, opened by a click, stands on the mode in force and marks it in a
// tone of red light enough to read on the selection; Escape leaves the mode as it was.
TEST_F(VantreelMainWindowSDL2, TheSwitchersMenuMarksTheModeInForce)
{
    ShowPage(0);
    const int mode = vantreel->MSwitcherPluginVersion;
    ASSERT_GE(mode, 0);
    Click(*vantreel->VersionSwitcher);
    MMenu* menu = nullptr;
    PumpUntil([&] {
        menu = dynamic_cast<MMenu*>(module->GetCurrentPopup());
        return menu != nullptr && menu->IsWindowVisible();
    });
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return system->GetPaintCount(*menu) > 0 && MIsFrameTimerIdle(); }));
    ASSERT_EQ(menu->GetCount(), vantreel->PluginVersionList.GetCount());
    EXPECT_EQ(menu->GetCurrent(), mode);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*menu, shot));
    // The style's red in the current row's text, nowhere else: a light red, where the other rows'
    // texts are grey or white.
    const auto reddish = [&shot](const MRectT<int>& row) {
        int count = 0;
        for (int y = std::max(row.top, 0); y <= std::min(row.bottom, shot.GetHeight() - 1); ++y)
            for (int x = std::max(row.left, 0); x <= std::min(row.right, shot.GetWidth() - 1); ++x) {
                const MColor p = shot.GetRow(y)[x];
                count += p.Red > 180 && p.Red >= p.Green + 30 && p.Red >= p.Blue + 30;
            }
        return count;
    };
    for (int row = 0; row < menu->GetCount(); ++row)
        EXPECT_EQ(reddish(menu->GetItemRect(row)) > 0, row == mode) << row;
    const MControlWatch open(menu);
    Xdotool({"key", "Escape"});
    EXPECT_TRUE(PumpUntil([&] { return !open.IsAlive() || !open.Get()->IsWindowVisible(); }))
        << "Escape left the menu open";
    EXPECT_EQ(vantreel->MSwitcherPluginVersion, mode);
}

TEST_F(VantreelMainWindowSDL2, KeepsItsSizeOverAVersionChange)
{
    KeepsItsSizeOverAVersionChange();
}

TEST_F(VantreelMainWindowSDL2, ScalesItsSizeWhateverTheSwitcherShows)
{
    ScalesItsSizeWhateverTheSwitcherShows();
}

// The same under openbox, which applies the sizes asked for some time after.
class VantreelMainWindowOpenbox : public VantreelMainWindowSDL2
{
protected:
    static void SetUpTestSuite() { StartSuite(true); }
};

TEST_F(VantreelMainWindowOpenbox, KeepsItsSizeOverAVersionChange)
{
    KeepsItsSizeOverAVersionChange();
}

TEST_F(VantreelMainWindowOpenbox, ScalesItsSizeWhateverTheSwitcherShows)
{
    ScalesItsSizeWhateverTheSwitcherShows();
}

// The style window, opened with Ctrl, Alt and Shift held on Scale up, changes the built-in style
// the program runs on at once: 120% makes the window larger, 100% puts it back, Ok closes it.
TEST_F(VantreelMainWindowSDL2, TheStyleWindowResizesTheBuiltInStyleAtOnce)
{
    MTexturedStyleConfiguration::Install();
    ShowPage(0);
    MControl* scaleUp = FindCaptionButton(Window(), "ScaleUp");
    ASSERT_NE(scaleUp, nullptr);
    const auto minimal = [] {
        Window().DetectMinimalSize();
        return Window().MinimalSize;
    };
    const MVector2DT<int> plain = minimal();
    auto& style = dynamic_cast<MBaseStyle&>(*module->Style);
    ASSERT_DOUBLE_EQ(style.Resize, 1.0);
    {
        // The main window answered by the gesture, once.
        WindowAnswer gesture(
            *system, [] { return &Window(); },
            WindowAnswer::Click([](MControl& main) { return FindCaptionButton(main, "ScaleUp"); },
                                "ctrl+alt+shift"));
        PumpUntil([] {
            return vantreel->StyleConfigurationWindow != nullptr &&
                   vantreel->StyleConfigurationWindow->IsWindowVisible();
        });
    }
    auto* window = dynamic_cast<MTexturedStyleConfiguration*>(vantreel->StyleConfigurationWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(PumpUntil([window] { return system->GetPaintCount(*window) > 0 && MIsFrameTimerIdle(); }));
    // A click at a point of a control of the style window.
    const auto clickIn = [window](MControl& control, MVector2DT<int> at) {
        const MRectT<int> frame = system->GetPositionAndSize(*window);
        Xdotool({"mousemove", std::to_string(frame.left + control.AbsolutePosition.x + at.x),
                 std::to_string(frame.top + control.AbsolutePosition.y + at.y), "click", "1"});
    };
    const auto chooseSize = [&](int index) {
        const MRectT<int> r = window->SizeSelector->GetItem(index).Rect;
        clickIn(*window->SizeSelector, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    chooseSize(5);
    EXPECT_TRUE(PumpUntil([&] { return std::fabs(style.Resize - 1.2) < 1e-9; }));
    // At 120% the window is larger than the screen: the fit, queued after the layout, lowers the
    // scale and lays the style window out again smaller, so its items are clicked only after it.
    const MRectT<int> screen = system->GetControlScreenRect(Window());
    EXPECT_TRUE(PumpUntil([&] {
        const MVector2DT<int> size = minimal();
        return size.x <= screen.GetWidth() && size.y <= screen.GetHeight();
    }));
    const MVector2DT<int> larger = minimal();
    EXPECT_GT(larger.x, plain.x);
    EXPECT_GT(larger.y, plain.y);
    chooseSize(4);
    EXPECT_TRUE(PumpUntil([&] { return std::fabs(style.Resize - 1.0) < 1e-9; }));
    // A window fitted to the screen at the larger size takes the chosen scale again in a request
    // queued after the layout: it is waited for.
    PumpUntil([&] { return minimal() == plain; });
    EXPECT_EQ(minimal(), plain);
    for (MControl* child : window->Children)
        if (child->ID.GetSTDString() == "ok")
            clickIn(*child, {child->Size.x / 2, child->Size.y / 2});
    EXPECT_TRUE(PumpUntil([window] { return !window->IsWindowVisible(); }));
}

// Tab walks every stop of each of the three pages; each stop looks different while it has the
// focus than after the focus moved on.
TEST_F(VantreelMainWindowSDL2, TabShowsTheFocusOnEveryStopOfTheThreePages)
{
    const auto pixels = [](MControl& control) {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(Window(), shot));
        const MVector2DT<int> at = control.AbsolutePosition;
        const MVector2DT<int> size = control.GetEffectiveSize();
        shot.Crop({at.x, at.y, at.x + size.x - 1, at.y + size.y - 1});
        return shot;
    };
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        ShowPage(page);
        std::vector<MControl*> seen;
        std::vector<std::string> unmarked;
        // A Tab comes late on a busy machine: the focus is waited for until it moves; whether it
        // did.
        const auto tab = [] {
            MControl* from = Window().FocusedControl;
            Xdotool({"key", "Tab"});
            return PumpUntil([from] { return Window().FocusedControl != from; });
        };
        ASSERT_TRUE(tab()) << "the first Tab moved no focus";
        // The walk ends where it began.
        bool round = false;
        for (int step = 0; step < 60 && !round; ++step) {
            MControl* focused = Window().FocusedControl;
            ASSERT_NE(focused, nullptr);
            seen.push_back(focused);
            const MBitmap with = pixels(*focused);
            ASSERT_TRUE(tab()) << "a Tab at stop " << seen.size() << " (" << focused->ID.GetSTDString()
                               << ") moved no focus";
            round = Window().FocusedControl == seen.front();
            const MBitmap without = pixels(*focused);
            int differing = 0;
            for (int y = 0; y < std::min(with.GetHeight(), without.GetHeight()); ++y)
                for (int x = 0; x < std::min(with.GetWidth(), without.GetWidth()); ++x) {
                    const MColor p = with.GetRow(y)[x], q = without.GetRow(y)[x];
                    differing +=
                        std::abs(p.Red - q.Red) + std::abs(p.Green - q.Green) + std::abs(p.Blue - q.Blue) >
                        48;
                }
            // A ring along an edge of the control, or of the part of it that takes the keys.
            if (differing < 20)
                unmarked.push_back(focused->ID.GetSTDString() + "/" + std::to_string(focused->ControlType) +
                                   ":" + std::to_string(differing));
        }
        EXPECT_TRUE(round) << "Tab did not come back to its first stop in " << seen.size() << " stops";
        EXPECT_GT(seen.size(), 1u);
        EXPECT_TRUE(unmarked.empty()) << ::testing::PrintToString(unmarked);
    }
    ShowPage(0);
}

// The settings page's "Clear plugin packages" asks first (with "plugin" in bold on its line, which
// the headless tests measure), as a box of the desktop window system; No keeps the packages.
TEST_F(VantreelMainWindowSDL2, ClearPluginPackagesAsksAndNoKeepsThem)
{
    fs::create_directories(settings + "/PKG");
    ShowPage(2);
    std::string question;
    WindowAnswer answer(
        *system, VisibleWindow<MMessageDialogWindow>, WindowAnswer::Click([](MControl& shown) -> MControl* {
            for (MButton* button : static_cast<MMessageDialogWindow&>(shown).Buttons)
                if (button != nullptr && button->GetContentRef().GetText().GetSTDString() == "No")
                    return button;
            return nullptr;
        }));
    answer.OnShown = [&question](MControl& box) { question = box.GetCaptionText().GetSTDString(); };
    Click(*vantreel->Pages->ClearPluginPackagesButton);
    EXPECT_TRUE(PumpUntil([&] { return answer.Answered() > 0 && answer.Idle(); }));
    EXPECT_EQ(question, "Question");
    EXPECT_TRUE(fs::exists(settings + "/PKG"));
    ShowPage(0);
}

} // namespace

// --- A machine that was never online, the program as a process ----------------------------------

namespace {

// An offline folder as the program writes one: the demo's lists, every package of its latest
// stable versions as the download queue leaves them, written by the folder build into folder.
void MakeOfflineFolder(const std::string& folder)
{
    const std::string settings = FreshFolder("-offline-source");
    Vantreel source(Utf8(settings));
    source.ShowError = [](const MStringT<60>& text) { ADD_FAILURE() << Std(text); };
    source.ShowInfo = [](const MStringT<60>&) {};
    source.LoadSettings();
    source.InstallerDefinition.LoadMBXCompressed(Utf8(DemoFile("VantreelDefinition.mbx")));
    source.AddonList.LoadXML(Utf8(DemoFile("PRODUCTSX.xml")));
    source.PackageDatabase.LoadXML(Utf8(DemoFile("PACKAGEDATABASE.xml")));
    source.FillPackageItems();
    source.BuildPluginItems();
    source.BuildAddonItems();
    source.InitPathMacros();
    source.FillPluginVersionSwitcherList();
    source.MSwitcherPluginVersion = source.PreviousMSwitcherPluginVersion =
        source.PluginVersionList.GetCount() - 2;
    source.CheckForUpdates();
    for (const auto& package : source.PackageItems) {
        const std::string relative = Std(package->GetLocalRelativePath());
        fs::create_directories(fs::path(settings + "/" + relative).parent_path());
        for (const std::string suffix : {"", ".md5"})
            fs::copy_file(DemoTree() + Std(package->GetUrl()) + suffix, settings + "/" + relative + suffix,
                          fs::copy_options::overwrite_existing);
    }
    // No setups: they come from the server, which this machine never reaches.
    source.MacInstallerBox = source.PCInstallerBox = 0;
    source.OfflineFolderPath = Utf8(folder);
    EXPECT_TRUE(source.CopyOfflineDataToDestinationFolder());
}

/// Package settings naming the offline folder, in the settings folder.
void WriteOfflineFolderSetting(const std::string& settings, const std::string& folder)
{
    fs::create_directories(settings);
    MXmlItem root("VantreelPackagesSettings");
    MVariant value;
    value.SetString(Utf8(folder));
    root.SetAttribute("OfflineFolderPath", value);
    root.SaveXML(Utf8(settings + "/SettingsPackage.xml"), 0);
}

/// Points of the program's window (window coordinates) where its controls are: the same
/// controller built in this process on the headless window system from the same package
/// settings, laid out at the same size.
struct WindowPlan
{
    std::map<std::string, MVector2DT<int>> at;
};

MVector2DT<int> CentreOf(const MControl& control)
{
    const MVector2DT<int> size = const_cast<MControl&>(control).GetEffectiveSize();
    return {control.AbsolutePosition.x + size.x / 2, control.AbsolutePosition.y + size.y / 2};
}

/// The controller as a window run makes it, in this process on the headless window system with
/// no server reachable and the plug-in folders in a sandbox, its window shown at the size given;
/// the texts of its error boxes are kept.
class HeadlessStart
{
public:
    /// server: the address the start reaches; none, a port that answers nothing.
    HeadlessStart(const std::string& settings, int width, int height, const std::string& server = {})
        : mRoot("VANTREEL_ROOT", FreshFolder("-headless-root").c_str()), mSavedMain(MainServer),
          mSavedServer(Server)
    {
        MainServer = Utf8(
            !server.empty() ? server : "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().closedPort));
        Server = MainServer;
        MBuiltInStyle::Embed();
        MWindows::EnableGPU = 0;
        module = std::make_unique<MWindowsModule>();
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        module->InitMWindows(nullptr, nullptr, std::move(owned));
        v = std::make_unique<Vantreel>(Utf8(settings));
        v->ShowError = [this](const MStringT<60>& text) { errors.push_back(Std(text)); };
        v->ShowInfo = [](const MStringT<60>&) {};
        v->AskYesNo = [](const MStringT<60>&, bool) { return false; };
        v->CreateMainWindow(module->GetDesktop());
        v->StartUp();
        v->ShowFirstPageState();
        MControl& window = *v->GetMainWindow();
        window.Show();
        system->SetPositionAndSize(window, {0, 0, width - 1, height - 1});
        Settle();
    }
    ~HeadlessStart()
    {
        v.reset();
        MEventProcessor::Global().ExecuteEvents();
        module.reset();
        MEventProcessor::Global().ExecuteEvents();
        MainServer = mSavedMain;
        Server = mSavedServer;
    }
    HeadlessStart(const HeadlessStart&) = delete;
    HeadlessStart& operator=(const HeadlessStart&) = delete;
    /// Lays the window out and runs what was queued.
    void Settle()
    {
        v->GetMainWindow()->Initialize();
        MEventProcessor::Global().ExecuteEvents();
    }

    std::unique_ptr<MWindowsModule> module;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<Vantreel> v;
    std::vector<std::string> errors;

private:
    ScopedEnvironment mRoot;
    MStringT<60> mSavedMain, mSavedServer;
};

/// Adds where each page's tab ("tab N"), each plug-in's tile and INSTALL / CHANGE are in the
/// laid-out window of built.
void PlanTabsAndPlugins(WindowPlan& plan, Vantreel& built)
{
    MTabSet& tabs = *built.TabsContainer->TabSet;
    for (int i = 0; i < tabs.GetCount(); ++i) {
        const MRectT<int> r = tabs.GetButtonRect(i);
        plan.at["tab " + std::to_string(i)] = {tabs.AbsolutePosition.x + (r.left + r.right) / 2,
                                               tabs.AbsolutePosition.y + (r.top + r.bottom) / 2};
    }
    for (const auto& plugin : built.PluginItems)
        if (plugin.Tile != nullptr)
            plan.at[Std(plugin.Name)] = CentreOf(*static_cast<Vantreel::MPluginTileControl*>(plugin.Tile));
    plan.at["INSTALL / CHANGE"] = CentreOf(*built.InstallChangeButton);
}

WindowPlan PlanWindow(const std::string& offlineFolder, int width, int height)
{
    WindowPlan plan;
    const std::string settings = FreshFolder("-plan-settings");
    if (!offlineFolder.empty())
        WriteOfflineFolderSetting(settings, offlineFolder);
    HeadlessStart start(settings, width, height);
    Vantreel& built = *start.v;
    PlanTabsAndPlugins(plan, built);
    built.SelectPage(2);
    start.Settle();
    MPanel& offline = *built.Pages->OfflinePanel;
    // Inside the caption bar, half way along.
    plan.at["offline caption"] = {CentreOf(offline).x, offline.AbsolutePosition.y + 12};
    offline.SetCollapsed(MTypeStorage<char, char>::Value(0));
    start.Settle();
    plan.at["Load offline installation data"] = CentreOf(*built.Pages->OfflineLoadButton);
    return plan;
}

class VantreelNeverOnline : public VantreelStartBoxes
{
protected:
    void SetUp() override
    {
        VantreelStartBoxes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A new user's: no user folders configured, so the downloads are "~/Downloads".
        mHome = UseFreshHome();
        NoServer();
        // Where a user keeps what they brought: their downloads.
        mFolder = mHome + "/Downloads/Offline data";
        MakeOfflineFolder(mFolder);
    }
    // Answers the next box titled title with Return, as a user would; its picture is kept. False
    // when none came or it stayed.
    static bool AnswerBox(pid_t child, const std::string& title, const std::string& shot)
    {
        const std::string box = FindBoxNamed(child, title);
        if (box.empty())
            return false;
        Shoot(box, shot);
        return ActUntilGone(child, box, [&] {
            Output({"xdotool", "windowfocus", "--sync", box, "key", "Return"});
        });
    }
    // Chooses Beatwright (a plug-in of the folder's version; Zyxt is a beta) and presses
    // INSTALL / CHANGE; true when the run's box said it finished and the plug-in's bundles are
    // in place.
    bool InstallBeatwright(pid_t child, const std::string& id, const WindowPlan& plan)
    {
        ClickAt(child, id, plan.at.at("tab 0"));
        // The tile's middle: its title, which selects it.
        ClickAt(child, id, plan.at.at("Beatwright"));
        ClickAt(child, id, plan.at.at("INSTALL / CHANGE"));
        Shoot(id, "sdl2-never-online-installing");
        if (!AnswerBox(child, "Information", "sdl2-never-online-finished"))
            return false;
        const std::string lib = mRoot + "/usr/local/lib/";
        return fs::is_directory(lib + "vst3/Quorvane/Beatwright.vst3") &&
               fs::is_directory(lib + "vst/Quorvane/Beatwright.vst");
    }

    // Installs Beatwright in the window of the folder's plug-ins (laid out as the window is, at
    // its size) and ends the program; the run must have finished.
    void InstallBeatwrightAndQuit(pid_t child, int out, const std::string& id, int width, int height)
    {
        const WindowPlan plan = PlanWindow(mFolder, width, height);
        ASSERT_EQ(plan.at.count("Beatwright"), 1u);
        EXPECT_TRUE(InstallBeatwright(child, id, plan)) << ReadBytes(mSettings + "/log.txt");
        const ProgramResult result = Quit(child, out);
        EXPECT_EQ(result.code, 0) << result.out;
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_TRUE(Holds(log, "Install/change of selected plugins finished successfully")) << log;
    }

    std::string mHome, mFolder;
};

TEST_F(VantreelNeverOnline, StartedWithTheFolderItListsItsPluginsAndInstallsOneByClicks)
{
    WriteOfflineFolderSetting(mSettings, mFolder);
    int out = -1;
    const pid_t child = Launch(&out);
    // The offline announcement, then the folder's load at the end of the start.
    ASSERT_TRUE(AnswerBox(child, "Information", "sdl2-never-online-announcement")) << "no announcement";
    ASSERT_TRUE(AnswerBox(child, "Information", "sdl2-never-online-loaded"))
        << ReadBytes(mSettings + "/log.txt");
    int width = 0, height = 0;
    const std::string id = MainWindow(child, width, height);
    ASSERT_FALSE(id.empty());
    InstallBeatwrightAndQuit(child, out, id, width, height);
}

TEST_F(VantreelNeverOnline, StartedWithoutItTheFolderIsLoadedFromTheOfflinePanelAndUsedAtOnce)
{
    int out = -1;
    const pid_t child = Launch(&out);
    ASSERT_TRUE(AnswerBox(child, "Information", "sdl2-never-online-no-lists")) << "no announcement";
    int width = 0, height = 0;
    const std::string id = MainWindow(child, width, height);
    ASSERT_FALSE(id.empty());
    const WindowPlan empty = PlanWindow("", width, height);
    EXPECT_EQ(empty.at.count("Beatwright"), 0u);
    ClickAt(child, id, empty.at.at("tab 2"));
    // A double click on its caption opens the panel.
    ClickAt(child, id, empty.at.at("offline caption"), 2);
    ClickAt(child, id, empty.at.at("Load offline installation data"));
    // The folder dialog: its "Downloads" button (the fifth along its left side) shows the
    // downloads folder, whose first folder is the offline folder (the program's own download
    // folder, "Quorvane", comes after it).
    const std::string dialog = FindBoxNamed(child, "Select path with offline installation data");
    ASSERT_FALSE(dialog.empty()) << "no folder dialog";
    ClickAt(child, dialog, {40, 126});
    ClickAt(child, dialog, {200, 72});
    Shoot(dialog, "sdl2-never-online-folder");
    // "Ok", the left one of the two buttons along the bottom.
    ASSERT_TRUE(ClickUntilGone(child, dialog, 0.25, 1.0, -14)) << "the folder dialog stayed";
    ASSERT_TRUE(AnswerBox(child, "Information", "sdl2-never-online-loaded-from-panel"))
        << ReadBytes(mSettings + "/log.txt");
    InstallBeatwrightAndQuit(child, out, id, width, height);
}

// --- Add-ons removed by clicks, the program as a process against the demo tree --------------------

/// Where the program's "Uninstall addons" is (the add-ons page of the same controller against the
/// same server, laid out at the window's size), and in the list it opens with the rows given:
/// each row's check box under the row's name, Ok, and the list window's size.
WindowPlan PlanUninstallAddons(const std::string& server, int width, int height,
                               const std::vector<std::string>& rows)
{
    WindowPlan plan;
    MHTTPStream::GetSettings().extraCABundle = Utf8(HTTPSServers::Get().ca);
    HeadlessStart start(FreshFolder("-plan-addons"), width, height, server);
    Vantreel& built = *start.v;
    PlanTabsAndPlugins(plan, built);
    built.SelectPage(1);
    start.Settle();
    plan.at["Uninstall addons"] = CentreOf(*built.Pages->UninstallAddonsButton);
    MListBoxWindow window(*built.GetMainWindow(), "Uninstall", "Uninstall addons", 1);
    auto& list = *window.List;
    list.SetListFlag(MListBox::MultiSelect, true);
    list.SetItemChecks(true);
    for (const std::string& row : rows)
        list.GetList().Add(new MListBoxStringItem(Utf8(row)));
    window.FirstInitialize();
    window.Show();
    window.Initialize();
    MEventProcessor::Global().ExecuteEvents();
    for (int i = 0; i < list.GetCount(); ++i) {
        const MRectT<int> box = list.GetCheckBoxRect(i);
        plan.at[rows[static_cast<size_t>(i)]] = {list.AbsolutePosition.x + (box.left + box.right) / 2,
                                                 list.AbsolutePosition.y + (box.top + box.bottom) / 2};
    }
    plan.at["Ok"] = CentreOf(*window.Layouts[0]->Controls[0]);
    plan.at["list size"] = window.GetEffectiveSize();
    return plan;
}

/// An element of one attribute written as XML, whatever the value holds.
void WriteOneAttribute(const std::string& path, const char* element, const char* name,
                       const std::string& value)
{
    MXmlItem root(element);
    MVariant text;
    text.SetString(Utf8(value));
    root.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), text);
    root.SaveXML(Utf8(path), 0);
}

class VantreelAddonsByClicks : public VantreelStartBoxes
{
protected:
    void SetUp() override
    {
        VantreelStartBoxes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The add-on downloads go to the home's "Downloads".
        UseFreshHome();
    }
    // Waits until done holds, or until kWindowHangGuard; whether it held.
    static bool WaitFor(const std::function<bool()>& done) { return WaitUntilOrHang(done); }
};

// Both add-ons are installed by the window run (asked for in "AddonsInstall.xml", as a plug-in
// asks); the list opens with the choirs first. Vintage Kit ticked and Ok: the kit's files and
// logs go, the choirs' stay, also after the queue's next steps.
TEST_F(VantreelAddonsByClicks, UninstallAddonsRemovesOnlyTheTickedAddon)
{
    // The plug-ins of the latest version, which the choirs need.
    const ProgramResult silent = Run({"/silent", "Beatwright"});
    ASSERT_EQ(silent.code, 0) << silent.out;
    const std::string data = mData + "/Quorvane";
    const std::string factory = FreshFolder("-factory");
    const std::string samples = FreshFolder("-samples");
    WriteOneAttribute(data + "/BeatwrightConfig.xml", "BeatwrightConfig", "Path", factory);
    WriteOneAttribute(data + "/GPU.xml", "GPU", "SampleRoot", samples);
    WriteOneAttribute(mSettings + "/AddonsInstall.xml", "AddonsInstall", "Requirements",
                      "Vintage Kit;Orbisynth Choirs");
    int out = -1;
    const pid_t child = Launch(&out);
    const std::string logs = data + "/InstalledProducts";
    const std::string choirs = samples + "/OrbisynthChoirs/Voices/Aah.wav";
    const bool installed = WaitFor([&] {
        return fs::exists(logs + "/VintageKit_3.beatwrightpack.xml") &&
               fs::exists(logs + "/OrbisynthChoirs.mproduct.xml");
    });
    int width = 0, height = 0;
    const std::string id = MainWindow(child, width, height);
    if (!installed || id.empty())
        SignalTestChild(child, SIGKILL);
    ASSERT_TRUE(installed) << ReadBytes(mSettings + "/log.txt");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(fs::exists(choirs));
    ASSERT_FALSE(fs::is_empty(factory));

    const WindowPlan plan = PlanUninstallAddons(mEnvironment["VANTREEL_SERVER"], width, height,
                                                {"Orbisynth Choirs", "Vintage Kit"});
    ClickAt(child, id, plan.at.at("tab 1"));
    ClickAt(child, id, plan.at.at("Uninstall addons"));
    const std::string list = FindBoxNamed(child, "Uninstall addons");
    if (list.empty())
        SignalTestChild(child, SIGKILL);
    ASSERT_FALSE(list.empty()) << "no list";
    EXPECT_EQ(GeometryValue(list, "WIDTH"), plan.at.at("list size").x);
    EXPECT_EQ(GeometryValue(list, "HEIGHT"), plan.at.at("list size").y);
    ClickAt(child, list, plan.at.at("Vintage Kit"));
    Shoot(list, "sdl2-uninstall-addons");
    if (!ActUntilGone(child, list, [&] { ClickAt(child, list, plan.at.at("Ok")); })) {
        SignalTestChild(child, SIGKILL);
        FAIL() << "the list stayed";
    }
    // The pack's log goes after its files: once it is gone, the removal is done.
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(logs + "/VintageKit_3.beatwrightpack.xml"); }))
        << ReadBytes(mSettings + "/log.txt");
    // The queue's next steps bring nothing back.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const ProgramResult result = Quit(child, out);
    EXPECT_EQ(result.code, 0) << result.out;
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(factory))
        if (entry.is_regular_file())
            left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    for (const char* file : {"VintageKit.beatwrightpack.xml", "VintageKit_2.beatwrightpack.xml",
                             "VintageKit_3.beatwrightpack.xml"})
        EXPECT_FALSE(fs::exists(logs + "/" + file)) << file;
    EXPECT_TRUE(fs::exists(logs + "/OrbisynthChoirs.mproduct.xml"));
    EXPECT_TRUE(fs::exists(choirs));
}

/// Where the plug-ins tab, each plug-in's tile and INSTALL / CHANGE are in the program's window
/// started against the server, laid out at the window's size.
WindowPlan PlanPluginsPage(const std::string& server, int width, int height)
{
    WindowPlan plan;
    MHTTPStream::GetSettings().extraCABundle = Utf8(HTTPSServers::Get().ca);
    HeadlessStart start(FreshFolder("-plan-plugins"), width, height, server);
    PlanTabsAndPlugins(plan, *start.v);
    return plan;
}

// An installation started by clicks whose package never comes (the server stalls it): a signal
// ends the program without a question, the run stopped as a close answered "Yes" stops it;
// Ctrl+Q in the same state still asks, and a signal ends the program under that question too.
TEST_F(VantreelAddonsByClicks, ASignalEndsTheProgramWhileAnInstallationRuns)
{
    // The packages come from the fault server, which sends the plug-ins' package in part and
    // then nothing.
    const std::string stalled = "ROREradozo_binx64_17.06b.pkg";
    MakeSiteServing("signal-stall", "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().faultPort) +
                                        "/answer/stall/" + stalled + "/signal-stall");
    UseSite("signal-stall");
    WindowPlan plan;
    for (const bool askFirst : {false, true}) {
        SCOPED_TRACE(askFirst ? "under Ctrl+Q's question" : "with no box");
        fs::remove_all(mSettings);
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        int out = -1;
        const pid_t child = Launch(&out);
        int width = 0, height = 0;
        const std::string id = MainWindow(child, width, height);
        if (id.empty())
            SignalTestChild(child, SIGKILL);
        ASSERT_FALSE(id.empty()) << "no main window";
        if (plan.at.empty())
            plan = PlanPluginsPage(mEnvironment["VANTREEL_SERVER"], width, height);
        ClickAt(child, id, plan.at.at("tab 0"));
        ClickAt(child, id, plan.at.at("Beatwright"));
        ClickAt(child, id, plan.at.at("INSTALL / CHANGE"));
        // Running: the package that never comes is being fetched.
        const bool running = WaitFor([&] {
            return Holds(ReadBytes(mSettings + "/log.txt"),
                         "Downloading file https://127.0.0.1:" +
                             std::to_string(HTTPSServers::Get().faultPort));
        });
        if (!running)
            SignalTestChild(child, SIGKILL);
        ASSERT_TRUE(running) << ReadBytes(mSettings + "/log.txt");
        if (askFirst) {
            Output({"xdotool", "windowfocus", "--sync", id, "key", "ctrl+q"});
            const std::string question = FindBoxNamed(child, "Question");
            if (question.empty())
                SignalTestChild(child, SIGKILL);
            ASSERT_FALSE(question.empty()) << "Ctrl+Q asked nothing";
            Shoot(question, "sdl2-quit-while-installing");
        }
        SignalTestChild(child, SIGTERM);
        // A generous bound: the question waited for an answer that never came.
        const bool ended =
            EndsWithin(child, static_cast<int>(std::chrono::milliseconds(kWindowHangGuard).count()));
        if (!ended)
            SignalTestChild(child, SIGKILL);
        EXPECT_TRUE(ended) << "the program outlived the signal";
        const ProgramResult result = Finish(child, out);
        EXPECT_EQ(result.code, 1) << result.out;
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_TRUE(Holds(log, "Closing the Vantreel on a quit request, error code: 1")) << log;
        // Stopped as an agreed close stops a run: nothing is left marked for the next start,
        // and nothing was installed.
        for (const char* file : {"/SettingsPackage.xml", "/SettingsPlugins.xml"}) {
            const std::string saved = ReadBytes(mSettings + file);
            EXPECT_FALSE(Holds(saved, "Download=\"1\"") || Holds(saved, "Install=\"1\"")) << file << saved;
        }
        EXPECT_FALSE(fs::exists(mRoot + "/usr/local/lib/vst3/Quorvane/Beatwright.vst3"));
    }
}

class VantreelNeverOnlineWindow : public ProgramTest
{};

TEST_F(VantreelNeverOnlineWindow, AFolderLoadedIntoAStartWithoutListsShowsItsPluginsAndAddonsAtOnce)
{
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    const std::string folder = FreshFolder("-brought") + "/Offline data";
    MakeOfflineFolder(folder);
    HeadlessStart start(FreshFolder("-never-settings"), 1280, 800);
    Vantreel& v = *start.v;
    ASSERT_TRUE(v.PluginItems.empty());
    v.SelectPage(2);
    v.LoadOfflineInstallationData(Utf8(folder));
    start.Settle();
    EXPECT_TRUE(start.errors.empty()) << start.errors[0];
    EXPECT_TRUE(v.OfflineDataLoaded);
    // The plug-ins page shows the folder's plug-ins, the add-ons page its add-ons.
    EXPECT_EQ(v.TabsContainer->TabSet->GetSelected(), 0);
    std::string shown;
    for (const auto& plugin : v.PluginItems)
        if (plugin.Tile != nullptr && static_cast<Vantreel::MPluginTileControl*>(plugin.Tile)->IsVisible())
            shown += Std(plugin.Name) + ",";
    EXPECT_EQ(shown, "Orbisynth,Zyxt,Beatwright,");
    EXPECT_EQ(v.Pages->Rows.size(), v.AddonItems.size());
    EXPECT_FALSE(v.AddonItems.empty());
    // The install controls are there, and live; packages reach the definition's folders.
    EXPECT_TRUE(v.InstallChangeButton->IsEnabled());
    bool samples = false;
    for (int i = 0; i < v.PathMacroNames.GetCount(); ++i)
        samples = samples || Std(v.PathMacroNames[i]) == "{Samples}";
    EXPECT_TRUE(samples);
}

// --- The style window's colours, drawn through OpenGL ----------------------------------------

constexpr char kStyleModuleName[] = "StyleColoursOnTheDesktop";

// The main window over the demo catalogue on a bare server of its own, drawn by the OpenGL drawer
// (the one that lays the inactive window's overlay; the processor's rasteriser is accepted here),
// the style window used by clicks; no test server is needed.
class StyleColoursOnTheDesktop : public testing::Test
{
protected:
    static void SetUpTestSuite() { desktop.Start(false); }
    static void TearDownTestSuite() { desktop.Stop(); }
    void SetUp() override
    {
        if (desktop.display.empty())
            GTEST_SKIP() << "Xvfb, xdotool, xprop or ImageMagick is missing";
        mLog = OpenTestLog();
        mSettings = FreshFolder("-settings");
        {
            MWindowsModule named;
            named.ModuleName = kStyleModuleName;
            fs::remove(named.GetStyleSettingsPath(1).GetSTDString());
        }
        mSavedGPU = MWindows::EnableGPU;
        MWindows::EnableGPU = 1;
        MWindowSystemSDL2::AcceptSoftwareOpenGL = true;
        DrawOnTheCallingThread();
        MBuiltInStyle::Embed();
        MTexturedStyleConfiguration::Install();
    }
    void TearDown() override
    {
        Quit();
        MWindows::EnableGPU = mSavedGPU;
        MWindowSystemSDL2::AcceptSoftwareOpenGL = false;
        MProgramLog::Close();
    }
    /// The GUI module as the program starts it, with the settings the style window saved.
    void Start()
    {
        mModule = std::make_unique<MWindowsModule>();
        mModule->ModuleName = kStyleModuleName;
        auto owned = std::make_unique<MWindowSystemSDL2>("x11");
        system = owned.get();
        mModule->InitMWindows(nullptr, nullptr, std::move(owned));
        mGuard = std::make_unique<ModalLoopGuard>(*system);
        Vantreel::ApplySavedStyleSettings(*mModule);
        v = std::make_unique<Vantreel>(Utf8(mSettings));
        v->LoadSettings();
        v->InstallerDefinition.LoadMBXCompressed(Utf8(DemoFile("VantreelDefinition.mbx")));
        v->DownloadOverridePath = Utf8(FreshFolder("-no-pictures"));
        v->CreateMainWindow(mModule->GetDesktop());
        v->CreateFrame();
        Window().Show();
        PumpUntil([this] { return system->GetPaintCount(Window()) > 0; });
        PinOpenGLDrivers();
    }
    void Quit()
    {
        if (mGuard != nullptr)
            mGuard->ExpectNoLoopLeft();
        v.reset();
        MEventProcessor::Global().ExecuteEvents();
        mGuard.reset();
        mModule.reset();
        system = nullptr;
    }
    MControl& Window() { return *v->GetMainWindow(); }
    // Pumps until done holds, or until kWindowHangGuard; whether it held.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = HangGuardEnd();
        while (!done() && Clock::now() < end)
            system->Pump(10);
        return done();
    }
    // Runs xdotool while the GUI loop goes on; what it sent is waited for by the caller.
    void Xdotool(const std::vector<std::string>& words) { RunXdotool(*system, words); }
    void Click(MControl& control)
    {
        const MRectT<int> frame = system->GetPositionAndSize(*control.Window);
        const MVector2DT<int> size = control.GetEffectiveSize();
        Xdotool({"mousemove", std::to_string(frame.left + control.AbsolutePosition.x + size.x / 2),
                 std::to_string(frame.top + control.AbsolutePosition.y + size.y / 2), "click", "1"});
    }
    // Whether the window system has the window where the X server has it: a window manager
    // places it after it maps, and a click aimed before then would miss.
    bool IsWherePlaced(MControl& shown)
    {
        const std::string shell =
            Output({"xdotool", "getwindowgeometry", "--shell", std::to_string(system->GetX11Window(shown))});
        const auto value = [&shell](const std::string& key) {
            const size_t at = shell.find("\n" + key + "=");
            return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + key.size() + 2);
        };
        const MRectT<int> frame = system->GetPositionAndSize(shown);
        return value("X") == frame.left && value("Y") == frame.top;
    }
    /// Opens the style window with Ctrl, Alt and Shift held on the main window's Scale up, once
    /// the window is in place with the keyboard and the pointer is on the button; the style
    /// window once it has painted, null when it did not open.
    MTexturedStyleConfiguration* OpenTheStyleWindow()
    {
        if (FindCaptionButton(Window(), "ScaleUp") == nullptr)
            return nullptr;
        MControl& main = Window();
        {
            // The main window answered by the gesture, once: a click that came while a window
            // manager still moved the window into place is sent again, one that reached the
            // button never.
            WindowAnswer gesture(
                *system, [&main] { return &main; },
                WindowAnswer::Click([](MControl& window) { return FindCaptionButton(window, "ScaleUp"); },
                                    "ctrl+alt+shift"));
            gesture.Ready = [this](MControl& window) { return IsWherePlaced(window); };
            PumpUntil([this] {
                return v->StyleConfigurationWindow != nullptr &&
                       v->StyleConfigurationWindow->IsWindowVisible() &&
                       system->GetPaintCount(*v->StyleConfigurationWindow) > 0;
            });
        }
        auto* opened = dynamic_cast<MTexturedStyleConfiguration*>(v->StyleConfigurationWindow);
        return opened != nullptr && opened->IsWindowVisible() ? opened : nullptr;
    }
    MControl* Find(MControl& parent, const std::string& id)
    {
        for (MControl* child : parent.Children) {
            if (child->ID.GetSTDString() == id)
                return child;
            if (MControl* found = Find(*child, id))
                return found;
        }
        return nullptr;
    }
    /// Picks colour i with the window's colour button; the editor that opens takes the colour
    /// and Ok from a timer, as its swatches and Ok button would give them.
    void PickColour(MTexturedStyleConfiguration& window, int i, MColor colour)
    {
        MControl* button = Find(window, "maincoloreditor" + std::to_string(i));
        ASSERT_NE(button, nullptr);
        bool picked = false;
        const int timer = system->AddTimer(100, [colour, &picked] {
            for (MControl* shown : MWindows::Instance->Windows)
                if (auto* editor = dynamic_cast<MColorEditor*>(shown);
                    editor != nullptr && editor->IsVisible()) {
                    editor->SetColorEdited(MColorEditor::Storage::Value(colour), 1, 0);
                    editor->EndModal(MModalValue::Ok);
                    picked = true;
                }
        });
        Click(*button);
        EXPECT_TRUE(PumpUntil([&picked] { return picked; }));
        system->RemoveTimer(timer);
        // The next pick's click waits for the style window to have the keyboard back, as a
        // person's would: one that came first could meet SDL's late news of the editor's end.
        ExpectTheKeyboardOn(window);
    }
    /// The main window shown modally, as the program's loop shows it, and the style window opened
    /// over it by the gesture; null when it did not open.
    MTexturedStyleConfiguration* StartWithTheStyleWindowOpen()
    {
        Start();
        Window().ShowModal();
        return OpenTheStyleWindow();
    }
    /// Waits until the X server's keyboard is on window, and says where it is.
    void ExpectTheKeyboardOn(MControl& window)
    {
        const std::string expected = std::to_string(system->GetX11Window(window));
        std::string focus;
        PumpUntil([&] {
            focus = Output({"xdotool", "getwindowfocus"});
            while (!focus.empty() && focus.back() == '\n')
                focus.pop_back();
            return focus == expected;
        });
        EXPECT_EQ(focus, expected) << "the main window is " << system->GetX11Window(Window())
                                   << ", the style window "
                                   << system->GetX11Window(*v->StyleConfigurationWindow);
        EXPECT_EQ(system->GetActiveWindow(), &window);
        // SDL passes on the X server's focus some time late, and its news of it then makes the
        // window active again: news that came after the next gesture had opened a box would take
        // the keyboard from that box. So the next gesture comes after the news, as a person's
        // would. SDL sends it when its events are pumped, which a quiet X connection would not
        // do; the window system has handled it once a pass of the loop went by with SDL's
        // keyboard on the window.
        SDL_Window* target = system->GetSDLWindow(window);
        bool toldBefore = false;
        EXPECT_TRUE(PumpUntil([&] {
            SDL_PumpEvents();
            const bool told = SDL_GetKeyboardFocus() == target;
            const bool handled = toldBefore && told;
            toldBefore = told;
            return handled;
        }));
    }
    // A box of the main window ("Uninstall all" with nothing installed), shown while the style
    // window is open and ended by each of its ways: the main window, raised over the style
    // window, has the keyboard, and the style window stays open under it.
    void ABoxGivesTheKeyboardBackToTheMainWindow()
    {
        MTexturedStyleConfiguration* opened = StartWithTheStyleWindowOpen();
        ASSERT_NE(opened, nullptr);
        MTexturedStyleConfiguration& window = *opened;
        ExpectTheKeyboardOn(window);
        const struct
        {
            const char* name;
            const char* key; // null: its Close button clicked
        } cases[] = {{"Return", "Return"}, {"Escape", "Escape"}, {"Close", nullptr}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::string text;
            // The box's loop runs inside the click below and ends only when the box goes.
            WindowAnswer answer(*system, VisibleWindow<MMessageDialogWindow>,
                                c.key != nullptr ? WindowAnswer::Key(c.key)
                                                 : WindowAnswer::Click([](MControl& box) -> MControl* {
                                                       auto& shown = static_cast<MMessageDialogWindow&>(box);
                                                       return shown.ButtonCount > 0 ? shown.Buttons[0]
                                                                                    : nullptr;
                                                   }));
            answer.OnShown = [&text](MControl& box) {
                text = static_cast<MMessageDialogWindow&>(box).Info->GetContentRef().GetText().GetSTDString();
            };
            Click(*v->UninstallAllButton);
            EXPECT_TRUE(PumpUntil([&] {
                return answer.Answered() > 0 && answer.Idle() &&
                       VisibleWindow<MMessageDialogWindow>() == nullptr;
            }));
            EXPECT_EQ(answer.Shown(), 1);
            EXPECT_NE(text.find("Nothing to uninstall"), std::string::npos) << text;
            ExpectTheKeyboardOn(Window());
            EXPECT_TRUE(window.IsWindowVisible());
        }
        Click(*Find(window, "cancel"));
    }
    // The colour editor of the style window, ended by each of its ways; the keyboard is then
    // the style window's.
    void ColourEditorGivesTheKeyboardBackToTheStyleWindow()
    {
        MTexturedStyleConfiguration* opened = StartWithTheStyleWindowOpen();
        ASSERT_NE(opened, nullptr);
        MTexturedStyleConfiguration& window = *opened;
        MControl* button = Find(window, "maincoloreditor0");
        ASSERT_NE(button, nullptr);
        // The editor's button that ends it with value.
        const std::function<MControl*(MControl&, int)> ending = [&ending](MControl& parent,
                                                                          int value) -> MControl* {
            for (MControl* child : parent.Children) {
                if (auto* found = dynamic_cast<MButton*>(child);
                    found != nullptr && found->ModalValue == value)
                    return found;
                if (MControl* deeper = ending(*child, value))
                    return deeper;
            }
            return nullptr;
        };
        const struct
        {
            const char* name;
            MModalValue::Enum button; // the value of the button clicked; None: the Escape key
        } cases[] = {{"Ok", MModalValue::Ok}, {"Cancel", MModalValue::Cancel}, {"Escape", MModalValue::None}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The editor's loop runs inside the click below and ends only when the editor goes.
            WindowAnswer answer(*system, VisibleWindow<MColorEditor>,
                                c.button == MModalValue::None ? WindowAnswer::Key("Escape")
                                                              : WindowAnswer::Click([&](MControl& editor) {
                                                                    return ending(editor, c.button);
                                                                }));
            answer.OnShown = [&](MControl& editor) {
                // A colour taken recolours the windows at once, as a swatch does.
                static_cast<MColorEditor&>(editor).SetColorEdited(
                    MColorEditor::Storage::Value(MColor(0x80, 0, 0)), 1, 0);
                if (c.button != MModalValue::None && ending(editor, c.button) == nullptr) {
                    ADD_FAILURE() << "no button";
                    editor.EndModal(MModalValue::Cancel);
                }
            };
            Click(*button);
            EXPECT_TRUE(PumpUntil([&] {
                return answer.Answered() > 0 && answer.Idle() && VisibleWindow<MColorEditor>() == nullptr;
            }));
            ExpectTheKeyboardOn(window);
        }
        Click(*Find(window, "cancel"));
    }
    static inline Desktop desktop;
    MWindowSystemSDL2* system = nullptr;
    std::unique_ptr<MWindowsModule> mModule;
    std::unique_ptr<ModalLoopGuard> mGuard;
    std::unique_ptr<Vantreel> v;
    std::string mLog, mSettings;
    int32_t mSavedGPU = 0;
};

// Background, title and highlights turn red, green and magenta at once (the window's corner, the
// page's display, the chosen tab); while the style window has the keys, the main window lies
// under the chosen overlay, half blue, which goes when Ok returns the keys to it. After a restart
// the colours are there, and the overlay again while the style window is open.
TEST_F(StyleColoursOnTheDesktop, TheColoursAndTheInactiveOverlayShowAtOnceAndAfterARestart)
{
    const MColor vivid[3] = {MColor(0x80, 0, 0), MColor(0, 0x80, 0), MColor(0xFF, 0, 0xFF)};
    const int mainColour[3] = {0, 1, 3};
    const auto near = [](MColor c, MColor expected) {
        return std::abs(c.Red - expected.Red) <= 12 && std::abs(c.Green - expected.Green) <= 12 &&
               std::abs(c.Blue - expected.Blue) <= 12;
    };
    const auto halfBlue = [](MColor c) {
        return MColor(static_cast<uint8_t>(c.Red / 2), static_cast<uint8_t>(c.Green / 2),
                      static_cast<uint8_t>(c.Blue / 2 + 128));
    };
    // The three places, each as a user sees it once the window has taken the change (input and
    // frames come late on a loaded machine); shaded: under the half-blue overlay.
    const auto expectColours = [&](bool shaded) {
        std::string seen;
        const auto shows = [&] {
            MBitmap shot;
            if (!system->GetScreenshot(Window(), shot))
                return false;
            MTabSet* tabs = nullptr;
            std::function<void(MControl&)> findTabs = [&](MControl& c) {
                for (MControl* child : c.Children) {
                    if (auto* found = dynamic_cast<MTabSet*>(child); found != nullptr && tabs == nullptr)
                        tabs = found;
                    findTabs(*child);
                }
            };
            findTabs(Window());
            if (tabs == nullptr)
                return false;
            const MRectT<int> tab = tabs->GetButtonRect(tabs->GetSelected());
            const MVector2DT<int> at[3] = {{4, 4},
                                           {Window().Size.x / 2, Window().Size.y / 2},
                                           {tabs->AbsolutePosition.x + tab.left + tab.GetWidth() / 8,
                                            tabs->AbsolutePosition.y + (tab.top + tab.bottom) / 2}};
            bool all = true;
            seen.clear();
            for (int i = 0; i < 3; ++i) {
                const MColor p = shot.GetRow(at[i].y)[at[i].x];
                all = all && near(p, shaded ? halfBlue(vivid[i]) : vivid[i]);
                seen += std::to_string(mainColour[i]) + " " + p.GetString().GetSTDString() + "; ";
            }
            return all;
        };
        EXPECT_TRUE(PumpUntil(shows)) << seen;
    };
    Start();
    MTexturedStyleConfiguration* opened = OpenTheStyleWindow();
    ASSERT_NE(opened, nullptr);
    MTexturedStyleConfiguration& window = *opened;
    EXPECT_TRUE(PumpUntil([this] { return !Window().HasFlag(MControlFlags::Active); }));
    for (int i = 0; i < 3; ++i)
        PickColour(window, mainColour[i], vivid[i]);
    // Until an overlay colour is chosen, the default one is transparent.
    expectColours(false);
    PickColour(window, 4, MColor(0, 0, 0xFF));
    expectColours(true);
    Click(*Find(window, "ok"));
    expectColours(false);

    Quit();
    Start();
    expectColours(false);
    MTexturedStyleConfiguration* again = OpenTheStyleWindow();
    ASSERT_NE(again, nullptr);
    expectColours(true);
    Click(*Find(*again, "cancel"));
}

// The colour editor closed by Ok, Cancel or Escape hands the keyboard to the style window it was
// opened from, which stays on top, not to the main window under it (whose loop is modal), with a
// window manager and without one.
TEST_F(StyleColoursOnTheDesktop, TheColourEditorGivesTheKeyboardBackToTheStyleWindow)
{
    ColourEditorGivesTheKeyboardBackToTheStyleWindow();
}

// A box of the main window closed by Return, Escape or its button while the style window is open
// hands the keyboard to the main window, which it raises over the style window, not to the style
// window hidden under it, with a window manager and without one.
TEST_F(StyleColoursOnTheDesktop, ABoxOfTheMainWindowGivesTheKeyboardBackToTheMainWindow)
{
    ABoxGivesTheKeyboardBackToTheMainWindow();
}

class StyleColoursUnderOpenbox : public StyleColoursOnTheDesktop
{
protected:
    static void SetUpTestSuite() { desktop.Start(true); }
};

TEST_F(StyleColoursUnderOpenbox, TheColourEditorGivesTheKeyboardBackToTheStyleWindow)
{
    ColourEditorGivesTheKeyboardBackToTheStyleWindow();
}

TEST_F(StyleColoursUnderOpenbox, ABoxOfTheMainWindowGivesTheKeyboardBackToTheMainWindow)
{
    ABoxGivesTheKeyboardBackToTheMainWindow();
}

} // namespace
