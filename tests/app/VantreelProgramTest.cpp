// The whole program as a process: its command line and exit codes, the single-instance lock held
// by flock(1), silent starts against nginx serving the demo tree and without a server, and a
// window run on an X server of the test's own ended by SIGTERM.
#include "tests/app/ProgramTestSupport.h"
#include "tests/kernel/TestThreads.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/TestChildren.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class VantreelProgram : public ProgramTest
{
protected:
    /// Starts a window run on the X server given (child and its output handed back) and waits for
    /// the log line, until kWindowHangGuard at most; whether it came.
    bool StartWindowRun(const XvfbServer& server, const std::string& line, pid_t& child, int& out)
    {
        if (!server.IsRunning())
            return false;
        mEnvironment["DISPLAY"] = server.GetDisplay();
        child = StartWith({BuiltProgram(VANTREEL_PROGRAM)}, mEnvironment, &out);
        return WaitUntilOrHang([&] { return Holds(ReadBytes(mSettings + "/log.txt"), line); });
    }
    /// Whether child has a visible window on the X server given.
    static bool ShowsAWindow(const XvfbServer& server, pid_t child)
    {
        int found = -1;
        const pid_t search = StartWith({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(child)},
                                       {{"DISPLAY", server.GetDisplay()}}, &found, ErrorChannel::Inherited);
        return !Finish(search, found).out.empty();
    }
    /// The state of the main thread of child as the kernel tells it ('S' asleep, 'T' stopped…).
    static char StateOf(pid_t child) { return ReadThreadSleeps(child, child).state; }
};

TEST_F(VantreelProgram, HelpPrintsTheUsageAndEndsWith3)
{
    ProgramResult result = Run({"/help"});
    const std::string usage = result.out;
    EXPECT_EQ(result.code, 3);
    EXPECT_TRUE(usage.starts_with("Usage: " + BuiltProgram(VANTREEL_PROGRAM) + " ")) << usage;
    // What a name may differ in, as the runs compare them (SilentRun's "bëatwright").
    EXPECT_TRUE(Holds(usage, "; case and accents are ignored.\n")) << usage;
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

// Every entry below the folders: its type, size and time of change by its path.
std::map<std::string, std::string> Snapshot(const std::vector<std::string>& folders)
{
    std::map<std::string, std::string> entries;
    for (const std::string& folder : folders) {
        std::error_code error;
        for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            struct stat info;
            if (lstat(entry->path().c_str(), &info) == 0)
                entries[entry->path().string()] =
                    std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                    std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        }
    }
    return entries;
}

TEST_F(VantreelProgram, ASecondInstanceEndsWith1AndChangesNothing)
{
    // A home of its own, its folders named by the variables as a desktop names them.
    const std::string home = FreshFolder("-home");
    mEnvironment["HOME"] = home;
    for (const auto& [name, folder] : {std::pair<std::string, std::string>{"XDG_CONFIG_HOME", "/.config"},
                                       {"XDG_CACHE_HOME", "/.cache"},
                                       {"XDG_STATE_HOME", "/.local/state"}})
        mEnvironment[name] = home + folder;
    fs::create_directories(mSettings);
    WriteBytes(mSettings + "/log.txt", "the running copy's log\n");
    // The window settings an earlier window run saved, which every start reads.
    WriteBytes(mData + "/Quorvane/GPU.xml", "<GPU Enable=\"1\"/>");
    WriteBytes(mSettings + "/vantreel.lock", "");
    chmod((mSettings + "/vantreel.lock").c_str(), 0600);
    const std::map<std::string, std::string> before = Snapshot({home, mData});
    // With names or without: a refused copy claims nothing on the output, and writes nothing:
    // not the running copy's log, nor a folder in the home.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"/silent"}, std::vector<std::string>{"/silent", "Orbisynth"}}) {
        SCOPED_TRACE(words.back());
        std::vector<std::string> argv = {"flock", mSettings + "/vantreel.lock",
                                         BuiltProgram(VANTREEL_PROGRAM)};
        argv.insert(argv.end(), words.begin(), words.end());
        int out = -1, err = -1;
        const pid_t child = StartWith(argv, mEnvironment, &out, ErrorChannel::Apart, &err);
        const ProgramResult result = Finish(child, out, err);
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err, "Another instance of Vantreel is already running!\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadBytes(mSettings + "/log.txt"), "the running copy's log\n");
        EXPECT_EQ(Snapshot({home, mData}), before);
    }
}

TEST_F(VantreelProgram, ASecondWindowStartShowsTheRefusalAndSaysItOnStandardError)
{
    if (std::system("command -v Xvfb xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XvfbServer server;
    ASSERT_TRUE(server.IsRunning());
    mEnvironment["DISPLAY"] = server.GetDisplay();
    // The test holds the lock as another copy would, for the whole run.
    fs::create_directories(mSettings);
    const int lock = open((mSettings + "/vantreel.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
                   std::system(("DISPLAY=" + server.GetDisplay() + " xdotool search --onlyvisible --pid " +
                                std::to_string(child) + " >/dev/null")
                                   .c_str()) == 0;
        },
        std::chrono::milliseconds(0));
    EXPECT_TRUE(shown) << said;
    SignalTestChild(child, SIGTERM);
    const ProgramResult result = Finish(child, out, err);
    close(lock);
    EXPECT_EQ(result.code, 1);
    // Beside what the window system may note (a software OpenGL), the refusal once.
    EXPECT_EQ(LinesStartingWith(said + result.err, "Another"),
              std::vector<std::string>{"Another instance of Vantreel is already running!"})
        << said << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(VantreelProgram, ALockThatCannotBeTakenEndsWith5NamingTheFileAndTheCause)
{
    const std::string lock = mSettings + "/vantreel.lock";
    // The settings folder and the data folders above it, up to the test's own.
    const std::vector<std::string> folders = {mData, mData + "/Quorvane", mSettings};
    constexpr uid_t kNobody = 65534;
    const auto own = [](const std::string& path, uid_t user) {
        ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path;
    };
    struct LockCase
    {
        const char* what;
        std::function<void()> make;
        std::string cause;
        // Run as "nobody" in a settings folder of its own; these rows need root.
        bool asNobody = false, needsRoot = false;
        // VANTREEL_LOCK_PATH, the lock the line then names; empty: unset.
        std::string added = "";
    };
    const std::string rootsFolder = FreshFolder("-roots");
    const auto ownSettings = [&] {
        for (const std::string& folder : folders)
            own(folder, kNobody);
    };
    const std::string otherUsersFile =
        "the file belongs to another user, root, and is no lock file a run left: "
        "leave it, and name another file";
    const LockCase cases[] = {
        {"a folder", [&] { fs::create_directory(lock); }, "it is not a regular file but a folder"},
        {"a link", [&] { fs::create_symlink(mSettings + "/elsewhere", lock); },
         "a symbolic link stands there, and links are not followed"},
        {"a root run's lock, seen by the user",
         [&] {
             WriteBytes(lock, "");
             chmod(lock.c_str(), 0600);
             ownSettings();
         },
         "the file belongs to another user, root: remove it when no copy runs as that user",
         /*asNobody=*/true, /*needsRoot=*/true},
        {"another user's lock, seen by root",
         [&] {
             WriteBytes(lock, "");
             chmod(lock.c_str(), 0600);
             own(lock, kNobody);
         },
         "the file belongs to another user, nobody: remove it when no copy runs as that user",
         /*asNobody=*/false, /*needsRoot=*/true},
        // What stands at the path is named before its owner, and only a lock file a run left (empty,
        // private) is one to remove.
        {"another user's file that is no lock, seen by root",
         [&] {
             WriteBytes(lock, "their notes");
             own(lock, kNobody);
         },
         "the file belongs to another user, nobody, and is no lock file a run left: leave it, and name "
         "another file",
         /*asNobody=*/false, /*needsRoot=*/true},
        {"an added lock at /dev/null", ownSettings, "it is not a regular file but a device",
         /*asNobody=*/true, /*needsRoot=*/true, "/dev/null"},
        {"an added lock at /tmp", ownSettings, "it is not a regular file but a folder", /*asNobody=*/true,
         /*needsRoot=*/true, "/tmp"},
        {"an added lock at a folder of root's", ownSettings, "it is not a regular file but a folder",
         /*asNobody=*/true, /*needsRoot=*/true, rootsFolder},
        {"an added lock at /etc/passwd", ownSettings, otherUsersFile, /*asNobody=*/true, /*needsRoot=*/true,
         "/etc/passwd"},
        {"an added lock at an empty file of root's that anyone may read",
         [&] {
             ownSettings();
             WriteBytes(rootsFolder + "/shared.lock", "");
             chmod((rootsFolder + "/shared.lock").c_str(), 0644);
         },
         otherUsersFile, /*asNobody=*/true, /*needsRoot=*/true, rootsFolder + "/shared.lock"},
    };
    fs::create_directories(mSettings);
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue;
        fs::remove_all(lock);
        for (const std::string& folder : folders)
            own(folder, geteuid());
        c.make();
        std::vector<std::string> words = {BuiltProgram(VANTREEL_PROGRAM), "/silent", "/uninstall"};
        if (c.asNobody)
            AsNobody(words);
        std::map<std::string, std::string> environment = mEnvironment;
        environment["VANTREEL_LOCK_PATH"] = c.added;
        int out = -1, err = -1;
        const pid_t child = StartWith(words, environment, &out, ErrorChannel::Apart, &err);
        const ProgramResult result = Finish(child, out, err);
        EXPECT_EQ(result.code, 5);
        EXPECT_EQ(result.err, "Error: The single-instance lock \"" + (c.added.empty() ? lock : c.added) +
                                  "\" cannot be taken: " + c.cause + ".\n");
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
    }
    for (const std::string& folder : folders)
        own(folder, geteuid());
    EXPECT_FALSE(fs::exists(mSettings + "/elsewhere"));
}

// A desktop run and one of the same user without a session's runtime folder (cron, su, ssh) share
// the settings folder, its package cache and its log: the second is refused as a second copy,
// whatever runtime folder or further lock file (VANTREEL_LOCK_PATH) each has, and the first loses
// nothing.
TEST_F(VantreelProgram, TwoRunsOnOneSettingsFolderAreOneRunWhateverTheirRuntimeFoldersAndLocks)
{
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    // The first run's download of a side file stalls after its first bytes: it holds the lock,
    // with its files in the package cache, until it is ended.
    const std::string side = "ROREradozo_binx64_17.06b.pkg.md5";
    MakeSiteServing("lock-stall", FaultyServer("stall", side, "lock-stall"));
    struct Case
    {
        const char* what;
        std::string first, second;                   // XDG_RUNTIME_DIR of each run; empty: unset
        std::string firstLock = "", secondLock = ""; // VANTREEL_LOCK_PATH of each run; empty: unset
    };
    const std::string session = mRuntime; // SetUp below makes new folders
    const std::string other = FreshFolder("-other-runtime");
    chmod(other.c_str(), 0700);
    // The settings folder reached through a link of its own (made by the first run).
    fs::create_directory_symlink(mSettings, other + "/settings");
    const Case cases[] = {
        {"a desktop run, then one without a runtime folder", session, ""},
        {"a run without a runtime folder, then a desktop run", "", session},
        {"two sessions' runtime folders", session, other},
        {"a runtime folder that is gone", session, session + "/gone"},
        {"two further lock files", session, session, other + "/first.lock", other + "/second.lock"},
        {"a further lock file for the second run only", session, session, "", other + "/second.lock"},
        // The settings folder's own lock, in another spelling, is that lock: the first run runs.
        {"the own lock as \"/./\"", session, session, mSettings + "/./vantreel.lock"},
        {"the own lock as \"//\"", session, session, mSettings + "//vantreel.lock"},
        {"the own lock through \"..\"", session, session, mSettings + "/../Fetchkin/vantreel.lock"},
        {"the own lock through a link to the settings folder", session, session,
         other + "/settings/vantreel.lock", other + "/settings/vantreel.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        UseSite("lock-stall");
        mEnvironment["XDG_RUNTIME_DIR"] = c.first;
        mEnvironment["VANTREEL_LOCK_PATH"] = c.firstLock;
        int firstOut = -1;
        const pid_t first =
            StartWith({BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"}, mEnvironment, &firstOut);
        const auto fetching = [&] {
            const std::vector<std::string> lines =
                LinesStartingWith(ReadBytes(mSettings + "/log.txt"), "Downloading file ");
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& line) { return Holds(line, side); });
        };
        // A generous bound for the start; the stall then holds the run for half a minute at least.
        for (int i = 0; i < 600 && !fetching(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!fetching()) { // the next row starts afresh
            SignalTestChild(first, SIGKILL);
            const ProgramResult ended = Finish(first, firstOut);
            ADD_FAILURE() << "the first run never fetched: " << ended.code << " " << ended.out;
            continue;
        }
        // Stopped, the first run changes nothing while the second runs: what changes is the second's.
        ASSERT_EQ(SignalTestChild(first, SIGSTOP), 0);
        const auto stopped = [&] { return StateOf(first) == 'T'; };
        ASSERT_TRUE(WaitUntilOrHang(stopped));
        const std::map<std::string, std::string> before = Snapshot({mData, mRoot});

        std::map<std::string, std::string> second = mEnvironment;
        second["XDG_RUNTIME_DIR"] = c.second;
        second["VANTREEL_LOCK_PATH"] = c.secondLock;
        int out = -1, err = -1;
        const pid_t child = StartWith({BuiltProgram(VANTREEL_PROGRAM), "/silent", "/uninstall"}, second, &out,
                                      ErrorChannel::Apart, &err);
        const ProgramResult result = Finish(child, out, err);
        EXPECT_EQ(result.code, 1) << result.out << result.err;
        EXPECT_EQ(result.err, "Another instance of Vantreel is already running!\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Snapshot({mData, mRoot}), before);

        SignalTestChild(first, SIGCONT);
        SignalTestChild(first, SIGTERM);
        const ProgramResult ended = Finish(first, firstOut);
        EXPECT_EQ(ended.code, 1) << ended.out;
        EXPECT_TRUE(
            ended.out.ends_with("\nA signal asked the program to end: the running work was stopped.\n"))
            << ended.out;
        EXPECT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"), "Quit requested: closing the silent run."));
    }
}

// Ctrl+C or SIGTERM while the start waits on a server that took the connection and never
// answers (a minute before the transfer gives up), or while the program's libraries start up
// (before its main function): the run ends with 1 and says so, as a signal during its work does,
// and leaves the settings and the plug-in folders as they were.
TEST_F(VantreelProgram, ASignalBeforeTheStartHasCompletedEndsWith1AndLeavesNothing)
{
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    MakeDemoSite("held-start", {});
    struct Case
    {
        int signal;
        bool installed;      // an earlier run installed a plug-in
        bool atLoad = false; // raised by a library preloaded into the program
    };
    for (const Case c : {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGINT, true}, Case{SIGTERM, true},
                         Case{SIGINT, false, true}, Case{SIGTERM, true, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) +
                     (c.installed ? ", Orbisynth installed" : ", a fresh home") +
                     (c.atLoad ? ", while the libraries start" : ""));
        SetUp();
        if (c.installed) {
            const ProgramResult installed = Run({"/silent", "Orbisynth"});
            ASSERT_EQ(installed.code, 0) << installed.out;
        }
        fs::create_directories(mSettings);
        WriteBytes(mSettings + "/log.txt", "");
        const std::map<std::string, std::string> before = Snapshot({mData, mRoot});
        mEnvironment["VANTREEL_SERVER"] = FaultyServer("silent", "ConnectionTest.pkgm", "held-start");
        std::map<std::string, std::string> environment = mEnvironment;
        if (c.atLoad) {
            environment["LD_PRELOAD"] = BuiltProgram(VANTREEL_SIGNAL_AT_LOAD);
            environment["VANTREEL_SIGNAL_AT_LOAD"] = c.signal == SIGINT ? "INT" : "TERM";
        }
        int out = -1, err = -1;
        const pid_t child = StartWith({BuiltProgram(VANTREEL_PROGRAM), "/silent", "Orbisynth"}, environment,
                                      &out, ErrorChannel::Apart, &err);
        // Sent once the start has begun (a generous bound); the held connection test follows it.
        const auto started = [&] {
            return Holds(ReadBytes(mSettings + "/log.txt"), "Creating Vantreel instance");
        };
        for (int i = 0; i < 600 && !c.atLoad && !started(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!c.atLoad) {
            ASSERT_TRUE(started()) << ReadBytes(mSettings + "/log.txt");
            SignalTestChild(child, c.signal);
        }
        const ProgramResult result = Finish(child, out, err);
        EXPECT_EQ(result.code, 1) << result.out << result.err;
        EXPECT_EQ(result.err, "A signal asked the program to end before its start had completed: nothing was "
                              "installed or removed.\n");
        EXPECT_FALSE(Holds(result.out, "Error")) << result.out;
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_TRUE(Holds(log, "A signal asked the program to end before its start had completed")) << log;
        // What was there stays as it was, but the log (and the time of the folder that holds it);
        // new are only the lock and empty folders, which every start makes.
        const std::map<std::string, std::string> after = Snapshot({mData, mRoot});
        for (const auto& [path, info] : before)
            EXPECT_TRUE(path == mSettings || path == mSettings + "/log.txt" ||
                        (after.count(path) != 0 && after.at(path) == info))
                << path;
        for (const auto& [path, info] : after) {
            if (before.count(path) != 0 || path == mSettings + "/vantreel.lock")
                continue;
            std::error_code error;
            bool onlyFolders = fs::is_directory(fs::symlink_status(path));
            for (fs::recursive_directory_iterator entry(path, error), end;
                 onlyFolders && !error && entry != end; entry.increment(error))
                onlyFolders = entry->is_directory() && !entry->is_symlink();
            EXPECT_TRUE(onlyFolders) << path;
        }
    }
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
        "allow HTTP traffic on port " +
            std::to_string(HTTPSServers::Get().closedPort) +
            " (TCP). Cannot download https://127.0.0.1:" + std::to_string(HTTPSServers::Get().closedPort) +
            "/download/ConnectionTest.pkgm: Couldn't connect to server.\n");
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
    const std::string port = std::to_string(HTTPSServers::Get().closedPort);
    EXPECT_EQ(
        result.out,
        "Error: Could not establish a connection to the company servers. Please ensure you have an active "
        "internet connection or configure your firewall/VPN to allow HTTP traffic on port " +
            port + " (TCP). Cannot download https://127.0.0.1:" + port +
            "/download/ConnectionTest.pkgm: Couldn't connect to server.\n");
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

// "vantreel /silent Zyxt | head -1": the reader leaving before the run's last line ends no run.
// The run goes on unheard and ends with its own code; a write to the pipe killed it (SIGPIPE),
// half-way through the installation.
TEST_F(VantreelProgram, AReaderThatLeavesEarlyEndsNoRun)
{
    const std::string binary = mRoot + "/usr/local/lib/vst/Quorvane/Zyxt.vst/Contents/x86_64-linux/Zyxt.so";
    for (const char* last : {"Zyxt", "/uninstall"}) {
        SCOPED_TRACE(last);
        int out = -1;
        const pid_t child = StartWith({BuiltProgram(VANTREEL_PROGRAM), "/silent", last}, mEnvironment, &out);
        ASSERT_GT(child, 0);
        close(out); // gone before the first line
        EXPECT_EQ(Finish(child, -1).code, 0);
        EXPECT_EQ(fs::exists(binary), std::string(last) == "Zyxt");
    }
}

TEST_F(VantreelProgram, SIGTERMClosesAWindowRun)
{
    if (std::system("command -v Xvfb xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XvfbServer server;
    ASSERT_TRUE(server.IsRunning());
    pid_t child = -1;
    int out = -1;
    EXPECT_TRUE(StartWindowRun(server, "Vantreel GUI created successfully.", child, out));
    // The signal comes to the idle loop, asleep on the X connection with its frame timer
    // stopped: the main window is up and the main thread waits (a run that never ends fails
    // at Finish's hang guard).
    EXPECT_TRUE(WaitUntilOrHang([&] { return ShowsAWindow(server, child) && StateOf(child) == 'S'; }))
        << "the window run showed no window with its loop asleep within " << kWindowHangGuard.count() << " s";
    SignalTestChild(child, SIGTERM);
    const ProgramResult result = Finish(child, out);
    // A window run a signal ended says so with 1, as a silent one does.
    EXPECT_EQ(result.code, 1) << result.out;
    // The destructor ran: the settings carry the settings page's ticks.
    EXPECT_TRUE(Holds(ReadBytes(mSettings + "/SettingsPackage.xml"), "CheckAutoPkgUpdate=\"1\""));
    // And the lock is free again.
    EXPECT_EQ(Run({"/silent", "/uninstall"}).code, 0);
}

// The X server going away (a session ended, a server crashed) ends a window run with 1 and a
// line, also while a box is up: Xlib's exit ran the destructors, which then spun at full load on
// the dead connection for good.
TEST_F(VantreelProgram, ALostDisplayEndsAWindowRun)
{
    if (std::system("command -v Xvfb xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const struct
    {
        const char* Shown;
        std::vector<std::string> Arguments;
    } cases[] = {
        {"the main window", {}},
        {"a box before any window", {"/runtestafterbuild"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        XvfbServer server;
        ASSERT_TRUE(server.IsRunning());
        mEnvironment["DISPLAY"] = server.GetDisplay();
        std::vector<std::string> words = {BuiltProgram(VANTREEL_PROGRAM)};
        words.insert(words.end(), c.Arguments.begin(), c.Arguments.end());
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(WaitUntilOrHang([&] { return ShowsAWindow(server, child); }));
        // Ended as at a session's end.
        server.Stop();
        const bool ended = WaitUntilOrHang([child] {
            siginfo_t info{};
            return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == child;
        });
        if (!ended)
            SignalTestChild(child, SIGKILL);
        EXPECT_TRUE(ended) << "the program outlived its display";
        const ProgramResult result = Finish(child, out);
        EXPECT_EQ(result.code, 1) << result.out;
        EXPECT_TRUE(Holds(result.out, "vantreel: the connection to the display was lost.")) << result.out;
        // A user reading the log sees why the program ended.
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_TRUE(Holds(log, "The connection to the display was lost: the program ends.")) << log;
    }
    // The lock went with the process.
    const ProgramResult uninstall = Run({"/silent", "/uninstall"});
    EXPECT_EQ(uninstall.code, 0) << uninstall.out;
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
    XvfbServer server;
    ASSERT_TRUE(server.IsRunning());
    pid_t child = -1;
    int out = -1;
    const bool started = StartWindowRun(server, "Vantreel GUI created successfully.", child, out);
    SignalTestChild(child, SIGTERM);
    const ProgramResult result = Finish(child, out);
    const std::string log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(started) << log;
    // Ended by the signal.
    EXPECT_EQ(result.code, 1) << result.out;
    EXPECT_TRUE(Holds(log,
                      "Version 99.00 is available. This copy of Vantreel was not installed by its setup and "
                      "cannot update itself."))
        << log;
    EXPECT_FALSE(Holds(HTTPSServers::Get().ReadSettledAccessLog(), "/newer-setup/download/vantreel/"));
}

} // namespace
