// The whole program as a process: its command line and exit codes, the single-instance lock held
// by flock(1), silent starts against nginx serving the demo tree and without a server, and a
// window run on an X server of the test's own ended by SIGTERM.
#include "tests/app/ProgramTestSupport.h"
#include "tests/platform/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/file.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

pid_t StartXServer(std::string& display);

class VantreelProgram : public ProgramTest
{
protected:
    /// Starts a window run on an X server of its own (server, child and its output handed back)
    /// and waits for the log line, until kWindowHangGuard at most; whether it came.
    bool StartWindowRun(const std::string& line, pid_t& server, pid_t& child, int& out)
    {
        std::string display;
        server = StartXServer(display);
        if (server <= 0)
            return false;
        mEnvironment["DISPLAY"] = ":" + display;
        child = StartWith({BuiltProgram(VANTREEL_PROGRAM)}, mEnvironment, &out);
        return WaitUntilOrHang([&] { return Holds(ReadBytes(mSettings + "/log.txt"), line); });
    }
};

TEST_F(VantreelProgram, HelpPrintsTheUsageAndEndsWith3)
{
    ProgramResult result = Run({"/help"});
    const std::string usage = result.out;
    EXPECT_EQ(result.code, 3);
    EXPECT_TRUE(usage.starts_with("Usage: " + BuiltProgram(VANTREEL_PROGRAM) + " ")) << usage;
    // Nothing was started that needs the lock or the log.
    EXPECT_FALSE(fs::exists(mSettings + "/log.txt"));

    // Only a run that did its work says it finished.
    result = Run({"/SILENT", "/help", "/uninstall"});
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.out, usage);
    result = Run({"/silent", "/help", "/flcloud"});
    EXPECT_EQ(result.out, usage);
    for (const char* help : {"-h", "--help"}) {
        result = Run({"/silent", help});
        EXPECT_EQ(result.code, 3) << help;
        EXPECT_EQ(result.out, usage) << help;
    }
    // A mistyped switch installs nothing: it is named, and the usage follows.
    for (const char* word : {"/unistall", "-uninstall"}) {
        result = Run({"/silent", word});
        EXPECT_EQ(result.code, 3) << word;
        EXPECT_EQ(result.out, "Unknown option \"" + std::string(word) + "\".\n" + usage);
        EXPECT_FALSE(fs::exists(mSettings + "/log.txt"));
    }
}

TEST_F(VantreelProgram, AWindowRunWithoutADisplayEndsWith255)
{
    // The reason goes where errors go; the list echo is output.
    const ProgramResult result = RunApart({"a;;b ", "c"});
    EXPECT_EQ(result.code, 255);
    EXPECT_EQ(result.out, "\nPlugins to be installed:\n  - a\n  - b\n  - c\n");
    EXPECT_TRUE(result.err.starts_with("No display: ")) << result.err;
}

TEST_F(VantreelProgram, AWindowRunWithoutTheWindowModuleBesideItEndsWith255)
{
    // The module is looked for in the program's own folder only: one the library search path
    // reaches is not taken.
    const std::string folder = FreshFolder("-alone");
    const fs::path built = BuiltProgram(VANTREEL_PROGRAM);
    fs::copy_file(built, folder + "/vantreel");
    mEnvironment["LD_LIBRARY_PATH"] = built.parent_path().string();
    mEnvironment["DISPLAY"] = ":0";
    int out = -1;
    const pid_t child = StartWith({folder + "/vantreel"}, mEnvironment, &out);
    const ProgramResult result = Finish(child, out);
    EXPECT_EQ(result.code, 255);
    EXPECT_TRUE(
        result.out.starts_with("The window system could not be loaded (" + folder + "/vantreel-window.so"))
        << result.out;
    EXPECT_TRUE(result.out.ends_with(" Use /silent to run without a window.\n")) << result.out;
    EXPECT_FALSE(fs::exists(mSettings + "/log.txt"));
}

TEST_F(VantreelProgram, ASilentRunLoadsNoneOfTheWindowSystemsLibraries)
{
    // The dynamic loader's own record of every library it maps, the program's and any loaded later.
    const std::string trace = FreshFolder("-loader");
    mEnvironment["LD_DEBUG"] = "files";
    mEnvironment["LD_DEBUG_OUTPUT"] = trace + "/ld";
    const ProgramResult result = Run({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 0) << result.out;
    std::string loaded;
    for (const fs::directory_entry& entry : fs::directory_iterator(trace))
        loaded += ReadBytes(entry.path().string());
    ASSERT_TRUE(Holds(loaded, "file=libcurl.so")) << loaded;
    for (const char* library : {"libSDL2", "libX11", "libGL", "libwayland", "libpulse", "vantreel-window"})
        EXPECT_FALSE(Holds(loaded, library)) << library;
}

TEST_F(VantreelProgram, ASecondInstanceEndsWith1AndLeavesTheLogAlone)
{
    fs::create_directories(mSettings);
    WriteBytes(mSettings + "/log.txt", "the running copy's log\n");
    // With names or without: a refused copy claims nothing on the output.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"/silent"}, std::vector<std::string>{"/silent", "Orbisynth"}}) {
        SCOPED_TRACE(words.back());
        std::vector<std::string> argv = {"flock", mRuntime + "/vantreel.lock",
                                         BuiltProgram(VANTREEL_PROGRAM)};
        argv.insert(argv.end(), words.begin(), words.end());
        int out = -1, err = -1;
        const pid_t child = StartWith(argv, mEnvironment, &out, ErrorChannel::Apart, &err);
        const ProgramResult result = Finish(child, out, err);
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err, "Another instance of Vantreel is already running!\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadBytes(mSettings + "/log.txt"), "the running copy's log\n");
    }
}

TEST_F(VantreelProgram, ASecondWindowStartShowsTheRefusalAndSaysItOnStandardError)
{
    if (std::system("command -v Xvfb xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    std::string display;
    const pid_t server = StartXServer(display);
    ASSERT_GT(server, 0);
    mEnvironment["DISPLAY"] = ":" + display;
    // The test holds the lock as another copy would, for the whole run.
    const int lock = open((mRuntime + "/vantreel.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);

    int out = -1, err = -1;
    const pid_t child = StartWith({BuiltProgram(VANTREEL_PROGRAM), "Orbisynth"}, mEnvironment, &out,
                                  ErrorChannel::Apart, &err);
    // The box stays until answered: the line is read while it shows, then a signal ends the run.
    std::string said;
    const bool shown = WaitUntilOrHang(
        [&] {
            pollfd ready{err, POLLIN, 0};
            char buffer[256];
            if (poll(&ready, 1, 50) > 0) {
                const ssize_t n = read(err, buffer, sizeof buffer);
                if (n > 0)
                    said.append(buffer, static_cast<size_t>(n));
            }
            return Holds(said, "running!\n") &&
                   std::system(("DISPLAY=:" + display + " xdotool search --onlyvisible --pid " +
                                std::to_string(child) + " >/dev/null")
                                   .c_str()) == 0;
        },
        std::chrono::milliseconds(0));
    EXPECT_TRUE(shown) << said;
    kill(child, SIGTERM);
    const ProgramResult result = Finish(child, out, err);
    close(lock);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    EXPECT_EQ(result.code, 1);
    // Beside what the window system may note (a software OpenGL), the refusal once.
    EXPECT_EQ(LinesStartingWith(said + result.err, "Another"),
              std::vector<std::string>{"Another instance of Vantreel is already running!"})
        << said << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(VantreelProgram, ALockThatCannotBeTakenEndsWith5NamingTheFileAndTheCause)
{
    const std::string lock = mRuntime + "/vantreel.lock";
    constexpr uid_t kNobody = 65534;
    const auto own = [](const std::string& path, uid_t user) {
        ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path;
    };
    struct LockCase
    {
        const char* what;
        std::function<void()> make;
        std::string runtime, cause;
        // Run as "nobody" in a runtime folder of its own; these rows need root.
        bool asNobody = false, needsRoot = false;
    };
    const LockCase cases[] = {
        {"a missing runtime folder", [] {}, mRuntime + "/gone", "No such file or directory"},
        {"a folder", [&] { fs::create_directory(lock); }, mRuntime, "Is a directory"},
        {"a link", [&] { fs::create_symlink(mRuntime + "/elsewhere", lock); }, mRuntime,
         "a symbolic link stands there, and links are not followed"},
        {"a root run's lock, seen by the user",
         [&] {
             WriteBytes(lock, "");
             chmod(lock.c_str(), 0600);
             own(mRuntime, kNobody);
         },
         mRuntime, "the file belongs to another user, root: remove it when no copy runs as that user",
         /*asNobody=*/true, /*needsRoot=*/true},
        {"another user's lock, seen by root",
         [&] {
             WriteBytes(lock, "");
             own(lock, kNobody);
         },
         mRuntime, "the file belongs to another user, nobody: remove it when no copy runs as that user",
         /*asNobody=*/false, /*needsRoot=*/true},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue;
        fs::remove_all(lock);
        own(mRuntime, geteuid());
        c.make();
        mEnvironment["XDG_RUNTIME_DIR"] = c.runtime;
        std::vector<std::string> words = {BuiltProgram(VANTREEL_PROGRAM), "/silent", "/uninstall"};
        if (c.asNobody)
            words.insert(words.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        int out = -1, err = -1;
        const pid_t child = StartWith(words, mEnvironment, &out, ErrorChannel::Apart, &err);
        const ProgramResult result = Finish(child, out, err);
        EXPECT_EQ(result.code, 5);
        EXPECT_EQ(result.err, "Error: The single-instance lock \"" + c.runtime +
                                  "/vantreel.lock\" cannot be taken: " + c.cause + ".\n");
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
    }
    own(mRuntime, geteuid());
    EXPECT_FALSE(fs::exists(mRuntime + "/elsewhere"));
}

TEST_F(VantreelProgram, SilentStartsOnlineThenOfflineFromTheSavedLists)
{
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    ProgramResult result = Run({"/silent"});
    EXPECT_EQ(result.code, 0) << result.out;
    // The last line; the shell prints its own prompt after it.
    EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;
    std::string log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(log, " Log start, GPU enabled: 1\n\r\n")) << log;
    EXPECT_TRUE(Holds(log, " Argument 0: /silent\r\n"));
    EXPECT_TRUE(Holds(log, " \nCreating Vantreel instance ...\r\n"));
    EXPECT_TRUE(Holds(log, " Vantreel is in ONLINE mode.\r\n"));

    NoServer();
    result = Run({"/silent", "Orbisynth"});
    EXPECT_EQ(result.code, 2) << result.out;
    EXPECT_EQ(
        result.out,
        "\nPlugins to be installed:\n  - Orbisynth\nError: Could not establish a connection to the company "
        "servers. Please ensure you have an active internet connection or configure your firewall/VPN to "
        "allow HTTP traffic on port 80 (TCP).\n");
    log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(log, "OFFLINE mode: PRODUCTSX.xml loaded successfully.")) << log;

    // On behalf of the other program nothing is printed; an uninstallation sets no code.
    result = Run({"/silent", "/flcloud", "Orbisynth"});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    // An uninstallation that succeeds from the saved lists only warns of the connection.
    result = Run({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.out.starts_with("Warning: Could not establish a connection to the company servers."))
        << result.out;
    EXPECT_FALSE(Holds(result.out, "Error")) << result.out;
    EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;
}

TEST_F(VantreelProgram, AFirstSilentStartWithoutAServerEndsWith2AndTheConnectionError)
{
    // No saved lists yet: the run still has no connection, not a broken installation. The drum
    // instrument's folder chosen earlier stays as it was.
    NoServer();
    const std::string config = mData + "/Quorvane/BeatwrightConfig.xml";
    fs::create_directories(mData + "/Quorvane");
    WriteBytes(config, "<BeatwrightConfig Path=\"/srv/Beatwright\"/>");
    ProgramResult result = Run({"/silent"});
    EXPECT_EQ(ReadBytes(config), "<BeatwrightConfig Path=\"/srv/Beatwright\"/>");
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(
        result.out,
        "Error: Could not establish a connection to the company servers. Please ensure you have an active "
        "internet connection or configure your firewall/VPN to allow HTTP traffic on port 80 (TCP).\n");
    const std::string log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(log, " Vantreel is in OFFLINE mode.\r\n")) << log;
    EXPECT_TRUE(Holds(log, " \nClosing Vantreel, error code: 2\r\n")) << log;
    EXPECT_FALSE(Holds(log, "error code: 5")) << log;

    // Nothing was installed: an uninstallation without any list has nothing to remove, and
    // says which list it went without.
    result = Run({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_TRUE(Holds(result.out, "All finished.")) << result.out;
    const std::string uninstallLog = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(uninstallLog, "The saved list of available addons \"" + mSettings + "/PRODUCTSX.xml\""))
        << uninstallLog;
    EXPECT_TRUE(Holds(uninstallLog, "No installation is recorded")) << uninstallLog;
}

// Xvfb picks a free display and tells its number on the descriptor.
pid_t StartXServer(std::string& display)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    int out = -1;
    const pid_t server = StartWith(
        {"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
        {}, &out, ErrorChannel::Inherited);
    close(ends[1]);
    close(out);
    pollfd wait{ends[0], POLLIN, 0};
    char c = 0;
    const int guard = static_cast<int>(std::chrono::milliseconds(kWindowHangGuard).count());
    while (poll(&wait, 1, guard) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(ends[0]);
    return display.empty() ? -1 : server;
}

TEST_F(VantreelProgram, SIGTERMClosesAWindowRun)
{
    if (std::system("command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    pid_t server = -1, child = -1;
    int out = -1;
    EXPECT_TRUE(StartWindowRun("Vantreel is in ONLINE mode.", server, child, out));
    ASSERT_GT(server, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Though the idle loop sleeps on the X connection with its frame timer stopped (a run that
    // never ends fails at Finish's hang guard).
    kill(child, SIGTERM);
    const ProgramResult result = Finish(child, out);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    // A window run a signal ended says so with 1, as a silent one does.
    EXPECT_EQ(result.code, 1) << result.out;
    // The destructor ran: the settings carry the settings page's ticks.
    EXPECT_TRUE(Holds(ReadBytes(mSettings + "/SettingsPackage.xml"), "CheckAutoPkgUpdate=\"1\""));
    // And the lock is free again.
    EXPECT_EQ(Run({"/silent", "/uninstall"}).code, 0);
}

TEST_F(VantreelProgram, ACopyNotInstalledByItsSetupStartsWithoutFetchingTheNewerSetup)
{
    if (std::system("command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    // The server lists a newer version for this system; the built program runs from the build
    // folder, which no setup made.
    std::string list = ReadBytes(DemoTree() + "/download/PRODUCTSX.xml");
    const std::string demo = "https://addons.example.invalid";
    list.replace(list.find(demo), demo.size(),
                 "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/newer-setup");
    MakeDemoSite("newer-setup", {{"PRODUCTSX.xml", list},
                                 {"VANTREELDATABASE.xml",
                                  "<VANTREELDATABASE><vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\">"
                                  "<vantreel version=\"99.00\" setupname=\"Vantreel_02.30_setup_linux.zip\"/>"
                                  "</vantreel_installers></VANTREELDATABASE>"}});
    UseSite("newer-setup");
    pid_t server = -1, child = -1;
    int out = -1;
    const bool started = StartWindowRun("Vantreel GUI created successfully.", server, child, out);
    ASSERT_GT(server, 0);
    kill(child, SIGTERM);
    const ProgramResult result = Finish(child, out);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    const std::string log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(started) << log;
    // Ended by the signal.
    EXPECT_EQ(result.code, 1) << result.out;
    EXPECT_TRUE(Holds(log,
                      "Version 99.00 is available. This copy of Vantreel was not installed by its setup and "
                      "cannot update itself."))
        << log;
    EXPECT_FALSE(
        Holds(ReadBytes(HTTPSServers::Get().work + "/access.log"), "/newer-setup/download/vantreel/"));
}

} // namespace
