// The whole program as a process: its command line and exit codes, the single-instance lock held
// by flock(1), silent starts against nginx serving the demo tree and without a server, and a
// window run on an X server of the test's own ended by SIGTERM.
#include "tests/installer/TestInstaller.h"
#include "tests/io/TestHTTPSServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProgramResult
{
    int code = -1;
    std::string out;
};

// Starts argv with the environment changed by changes (an empty value removes the variable);
// its standard output goes to *out (a pipe's read end).
pid_t StartWith(const std::vector<std::string>& argv, const std::map<std::string, std::string>& changes,
                int* out)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (changes.count(text.substr(0, text.find('='))) == 0)
            environment.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            environment.push_back(name + "=" + value);
    std::vector<char*> env, args;
    for (std::string& text : environment)
        env.push_back(text.data());
    env.push_back(nullptr);
    std::vector<std::string> words = argv;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t child = -1;
    if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), env.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    *out = ends[0];
    return child;
}

ProgramResult Finish(pid_t child, int out)
{
    ProgramResult result;
    char buffer[4096];
    for (ssize_t n; (n = read(out, buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, static_cast<size_t>(n));
    close(out);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.code = WEXITSTATUS(status);
    return result;
}

class VantreelProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        mData = FreshFolder("-data");
        mRuntime = FreshFolder("-runtime");
        chmod(mRuntime.c_str(), 0700);
        mSettings = mData + "/Quorvane/Fetchkin";
        HTTPSServers& servers = HTTPSServers::Get();
        if (servers.IsRunning()) {
            const std::string files = servers.FilePath("");
            std::error_code ignored;
            if (!fs::exists(files + "download"))
                fs::create_directory_symlink(DemoTree() + "/download", files + "download", ignored);
            mEnvironment["VANTREEL_SERVER"] = "https://127.0.0.1:" + std::to_string(servers.port);
            mEnvironment["VANTREEL_CA_BUNDLE"] = servers.ca;
        }
        mEnvironment["XDG_DATA_HOME"] = mData;
        mEnvironment["XDG_RUNTIME_DIR"] = mRuntime;
        mEnvironment["VANTREEL_LOCK_PATH"] = "";
        mEnvironment["DISPLAY"] = "";
    }

    ProgramResult Run(std::vector<std::string> words)
    {
        words.insert(words.begin(), BuiltProgram(VANTREEL_PROGRAM));
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        return Finish(child, out);
    }

    void NoServer()
    {
        mEnvironment["VANTREEL_SERVER"] =
            "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().wrongPort);
    }

    std::map<std::string, std::string> mEnvironment;
    std::string mData, mRuntime, mSettings;
};

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(VantreelProgram, HelpPrintsTheUsageAndEndsWith3)
{
    const std::string usage =
        "Usage: {vantreel} [/silent {list_of_plugins}] [/uninstall]\nIf list_of_plugins "
        "is empty, all will be (un)installed \n";
    ProgramResult result = Run({"/help"});
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.out, usage);
    // Nothing was started that needs the lock or the log.
    EXPECT_FALSE(fs::exists(mSettings + "/log.txt"));

    result = Run({"/SILENT", "/help", "/uninstall"});
    EXPECT_EQ(result.code, 3);
    EXPECT_TRUE(result.out.starts_with(usage + "\nAll finished.\n\n")) << result.out;
    result = Run({"/silent", "/help", "/flcloud"});
    EXPECT_EQ(result.out, usage);
}

TEST_F(VantreelProgram, AWindowRunWithoutADisplayEndsWith255)
{
    const ProgramResult result = Run({"a;;b", "/nonsense", "c"});
    EXPECT_EQ(result.code, 255);
    EXPECT_TRUE(result.out.starts_with("\nPlugins to be installed:\n  - a\n  - \n  - b\n  - c\nNo display: "))
        << result.out;
}

TEST_F(VantreelProgram, ASecondInstanceEndsWith1AndLeavesTheLogAlone)
{
    fs::create_directories(mSettings);
    WriteBytes(mSettings + "/log.txt", "the running copy's log\n");
    const ProgramResult result = [&] {
        int out = -1;
        const pid_t child =
            StartWith({"flock", mRuntime + "/vantreel.lock", BuiltProgram(VANTREEL_PROGRAM), "/silent"},
                      mEnvironment, &out);
        return Finish(child, out);
    }();
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.out.starts_with("Another instance of Vantreel is already running!\n\nAll finished.\n"))
        << result.out;
    EXPECT_EQ(ReadBytes(mSettings + "/log.txt"), "the running copy's log\n");
}

TEST_F(VantreelProgram, SilentStartsOnlineThenOfflineFromTheSavedLists)
{
    if (!HTTPSServers::Get().IsRunning())
        GTEST_FAIL() << "the test servers did not start";
    ProgramResult result = Run({"/silent"});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_TRUE(Holds(result.out, "\nAll finished.\n"));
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
        "allow HTTP traffic on port 80 (TCP).\n\nAll finished.\n\n" +
            fs::current_path().string() + "> ");
    log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(log, "OFFLINE mode: PRODUCTSX.xml loaded successfully.")) << log;

    // On behalf of the other program nothing is printed; an uninstallation sets no code.
    result = Run({"/silent", "/flcloud", "Orbisynth"});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    result = Run({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 0);
}

TEST_F(VantreelProgram, AFirstStartWithoutAServerReportsTheMissingList)
{
    NoServer();
    const ProgramResult result = Run({"/silent"});
    EXPECT_EQ(result.code, 5);
    const std::string log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(log, " The list of available addons is corrupted. Please reinstall the Vantreel.\r\n"))
        << log;
    EXPECT_TRUE(Holds(log, " \nClosing the Vantreel, error code: 5\r\n"));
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
        {}, &out);
    close(ends[1]);
    close(out);
    pollfd wait{ends[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 10000) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(ends[0]);
    return display.empty() ? -1 : server;
}

TEST_F(VantreelProgram, SIGTERMClosesAWindowRun)
{
    if (std::system("command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    std::string display;
    const pid_t server = StartXServer(display);
    ASSERT_GT(server, 0);
    mEnvironment["DISPLAY"] = ":" + display;
    int out = -1;
    const pid_t child = StartWith({BuiltProgram(VANTREEL_PROGRAM)}, mEnvironment, &out);
    bool started = false;
    for (int i = 0; i < 400 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started = Holds(ReadBytes(mSettings + "/log.txt"), "Vantreel is in ONLINE mode.");
    }
    EXPECT_TRUE(started);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGTERM);
    const ProgramResult result = Finish(child, out);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    EXPECT_EQ(result.code, 0) << result.out;
    // The destructor ran: the settings carry the settings page's ticks.
    EXPECT_TRUE(Holds(ReadBytes(mSettings + "/SettingsPackage.xml"), "CheckAutoPkgUpdate=\"1\""));
    // And the lock is free again.
    EXPECT_EQ(Run({"/silent", "/uninstall"}).code, 0);
}

} // namespace
