#pragma once
// Starting the program as a process with a changed environment and collecting its output and
// exit code.
#include "tests/installer/DemoSite.h"
#include "tests/installer/TestInstaller.h"
#include "tests/io/TestHTTPSServers.h"
#include "tests/support/TestChildren.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct ProgramResult
{
    int code = -1;
    // Standard output, with standard error joined to it unless that was kept apart.
    std::string out;
    // Standard error when it was kept apart.
    std::string err;
};

// Where a child's standard error goes: with its output into one pipe, in the order written, as
// a terminal shows both; into a pipe of its own; or to the test's own (tools whose warnings
// must not reach a pipe nobody reads, or mix into an answer).
enum class ErrorChannel
{
    Joined,
    Apart,
    Inherited
};

/// Puts in front of words what runs them as the user "nobody" (65534), for tests run by root,
/// with the way to the test's sandbox open to it wherever the scratch folder is.
inline void AsNobody(std::vector<std::string>& words)
{
    words.insert(words.begin(), {BuiltProgram(VANTREEL_RUN_AS_USER), SandboxRoot()});
}

// Starts argv with the environment changed by changes (an empty value removes the variable);
// its standard output goes to *out (a pipe's read end), its standard error as channel says (its
// own pipe's read end to *err). The child ends with the test (or suite) that started it, should
// that fail before Finish.
inline pid_t StartWith(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& changes, int* out,
                       ErrorChannel channel = ErrorChannel::Joined, int* err = nullptr)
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
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    int errorEnds[2] = {-1, -1};
    if (channel == ErrorChannel::Apart && pipe2(errorEnds, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    if (channel == ErrorChannel::Joined)
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    if (channel == ErrorChannel::Apart)
        posix_spawn_file_actions_adddup2(&actions, errorEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t child = -1;
    if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), env.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    *out = ends[0];
    if (channel == ErrorChannel::Apart) {
        close(errorEnds[1]);
        if (err != nullptr)
            *err = errorEnds[0];
        else
            close(errorEnds[0]);
    }
    OwnTestChild(child);
    return child;
}

// Reads the child's output (and its standard error kept apart, err) to their ends and reaps it;
// code stays -1 unless it exited. A child silent or running for five minutes hangs (a guard far
// above any run of the tests): it is killed and the test fails.
inline ProgramResult Finish(pid_t child, int out, int err = -1)
{
    constexpr int kHangGuardMs = 300000;
    ProgramResult result;
    char buffer[4096];
    pollfd ready[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    bool hung = false;
    while (!hung && (ready[0].fd >= 0 || ready[1].fd >= 0)) {
        const int got = poll(ready, 2, kHangGuardMs);
        if (got == 0)
            hung = true;
        if (got < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < 2 && got > 0; ++i) {
            if (ready[i].fd < 0 || ready[i].revents == 0)
                continue;
            const ssize_t n = read(ready[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
                continue;
            }
            close(ready[i].fd);
            ready[i].fd = -1; // poll skips it from now on
        }
        if (got < 0)
            break;
    }
    for (const pollfd& end : ready)
        if (end.fd >= 0)
            close(end.fd);
    if (child <= 0)
        return result;
    const int status = WaitTestChild(child, hung ? 0 : kHangGuardMs);
    if (status == -1)
        ADD_FAILURE() << "a child hung: killed after five minutes";
    if (status != -1 && WIFEXITED(status))
        result.code = WEXITSTATUS(status);
    return result;
}

/// A site (below the test server's files) written from the demo description as changed, its
/// lists naming server (else the site itself) as the server of its packages and add-ons.
inline std::string WriteChangedSite(const std::string& name, const std::function<void(std::string&)>& change,
                                    std::string server = "")
{
    if (server.empty())
        server = "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/" + name;
    const std::string site = HTTPSServers::Get().FilePath(name);
    std::filesystem::remove_all(site);
    std::string description =
        ReadBytes(std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tools/servertree/demo.xml");
    change(description);
    MXmlItem tree;
    LoadXmlText(tree, description);
    ServerTree::Write(tree, Utf8(site), Utf8(server));
    return site;
}

/// A program run with its own data, runtime and settings folders, no display, and the demo
/// tree on the test program's nginx.
class ProgramTest : public testing::Test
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
            static const bool made = (MakeSite("demo", "demo"), true);
            (void)made;
            UseSite("demo");
            mEnvironment["VANTREEL_CA_BUNDLE"] = servers.ca;
        }
        mRoot = FreshFolder("-root");
        mEnvironment["VANTREEL_ROOT"] = mRoot;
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

    // The same with standard error apart from standard output.
    ProgramResult RunApart(std::vector<std::string> words)
    {
        words.insert(words.begin(), BuiltProgram(VANTREEL_PROGRAM));
        int out = -1, err = -1;
        const pid_t child = StartWith(words, mEnvironment, &out, ErrorChannel::Apart, &err);
        return Finish(child, out, err);
    }

    // A demo site whose add-on list names the site itself (reached at packages, a path below
    // the server) as the server of the packages; removed files answer 404.
    static void MakeSite(const std::string& name, const std::string& packages,
                         const std::vector<std::string>& removed = {})
    {
        MakeSiteServing(
            name, "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/" + packages, removed);
    }
    // The same with any address as the packages' server.
    static void MakeSiteServing(const std::string& name, const std::string& packageServer,
                                const std::vector<std::string>& removed = {})
    {
        std::string list = ReadBytes(DemoTree() + "/download/PRODUCTSX.xml");
        const std::string demo = "https://addons.example.invalid";
        list.replace(list.find(demo), demo.size(), packageServer);
        MakeDemoSite(name, {{"PRODUCTSX.xml", list}}, removed);
    }
    // The fault server's address serving site, but answering what for the file named file.
    static std::string FaultyServer(const std::string& what, const std::string& file, const std::string& site)
    {
        return "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().faultPort) + "/answer/" + what +
               "/" + file + "/" + site;
    }
    void UseSite(const std::string& site)
    {
        mEnvironment["VANTREEL_SERVER"] =
            "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/" + site;
    }

    // The settings a run starts with (SettingsPackage.xml attributes).
    void Settings(const std::string& attributes)
    {
        std::filesystem::create_directories(mSettings);
        WriteBytes(mSettings + "/SettingsPackage.xml", "<SettingsPackage " + attributes + "/>");
    }

    void NoServer()
    {
        mEnvironment["VANTREEL_SERVER"] =
            "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().closedPort);
    }

    std::map<std::string, std::string> mEnvironment;
    std::string mData, mRuntime, mSettings, mRoot;
};

// The address sanitizer's own checks need descriptors: runs under a low descriptor limit are
// left to the other builds (g++ names the sanitizer by macro, clang by feature).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

/// A program test against the test servers: it fails at once when they did not start.
class ServedProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HTTPSServers::Get().IsRunning())
            GTEST_FAIL() << "the test servers did not start";
    }
};

inline bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The lines of text that begin with prefix.
inline std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix))
            found.push_back(line);
    return found;
}
