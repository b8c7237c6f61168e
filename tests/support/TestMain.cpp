// The entry of every test program. Run by hand from any folder, outside CTest, a test program
// finds by itself what CTest gives it: the source tree (VANTREEL_SOURCE_DIR) from the build folder
// it lies in, and a scratch folder (TEST_TMPDIR) of its own, removed at its end. Either way it
// runs under a home of its own (HOME and the XDG folders in a fresh folder, removed at its end),
// "python3" is the interpreter the build found (with numpy), ahead of any version manager's shims
// on the PATH, and the children the tests hand over end with their test, suite or program.
#include "tests/support/TestChildren.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process that set the folders up: forked children that exit must not remove them.
pid_t sEntryProcess = 0;
std::string sMadeScratch;
std::string sMadeHome;
std::string sMadePythonFolder;

void RemoveMadeFolders()
{
    if (getpid() != sEntryProcess)
        return;
    std::error_code ignored;
    if (!sMadePythonFolder.empty())
        std::filesystem::remove_all(sMadePythonFolder, ignored);
    if (!sMadeHome.empty())
        std::filesystem::remove_all(sMadeHome, ignored);
    if (!sMadeScratch.empty())
        std::filesystem::remove_all(sMadeScratch, ignored);
}

// A new folder from a mkdtemp pattern; empty when it cannot be made.
std::string MakeFolder(const std::string& pattern)
{
    std::string name = pattern;
    return mkdtemp(name.data()) != nullptr ? name : std::string();
}

void FindFolders()
{
    const std::string build = TestBuildFolder();
    if (std::getenv("VANTREEL_SOURCE_DIR") == nullptr && !build.empty()) {
        const std::string source = TestBuildSetting(build, "CMAKE_HOME_DIRECTORY");
        if (!source.empty())
            setenv("VANTREEL_SOURCE_DIR", source.c_str(), 1);
    }
    const char* given = std::getenv("TEST_TMPDIR");
    if (given == nullptr || *given == 0) {
        const char* temp = std::getenv("TMPDIR");
        sMadeScratch =
            MakeFolder(std::string(temp != nullptr && *temp != 0 ? temp : "/tmp") + "/vantreel-tests-XXXXXX");
        if (sMadeScratch.empty()) {
            std::perror("vantreel tests: no scratch folder");
            std::exit(1);
        }
        // As /tmp: tests that run as another user work in it too.
        chmod(sMadeScratch.c_str(), 01777);
        setenv("TEST_TMPDIR", (sMadeScratch + "/").c_str(), 1);
    }
    const std::string scratch = std::getenv("TEST_TMPDIR");
    const std::string scratchFolder = scratch + (scratch.back() == '/' ? "" : "/");
    // Window states, settings and logs go to a home of the program's own, not the user's. A probe
    // (a test program a test starts with VANTREEL_PROBE set) keeps the folders that test gave it.
    if (std::getenv("VANTREEL_PROBE") == nullptr) {
        sMadeHome = MakeFolder(scratchFolder + "home-XXXXXX");
        if (sMadeHome.empty() || !UseHomeBelow(sMadeHome)) {
            std::perror("vantreel tests: no home folder");
            std::exit(1);
        }
    }
    // The build's interpreter as "python3" for every command line, script and child.
    const std::string python =
        build.empty() ? std::string() : TestBuildSetting(build, "VANTREEL_TEST_PYTHON");
    if (!python.empty()) {
        sMadePythonFolder = MakeFolder(scratchFolder + "python-XXXXXX");
        if (!sMadePythonFolder.empty() &&
            symlink(python.c_str(), (sMadePythonFolder + "/python3").c_str()) == 0) {
            chmod(sMadePythonFolder.c_str(), 0755);
            const char* path = std::getenv("PATH");
            setenv("PATH", (sMadePythonFolder + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
        }
    }
    std::atexit(RemoveMadeFolders);
}

// At exit, after the static owners of servers and displays had their turn to stop them (so it is
// registered before any of them), and before the scratch folder goes.
void EndProgramChildren()
{
    if (getpid() == sEntryProcess)
        EndTestChildren(TestChildLifetime::Program);
}

TestChildLifetime RunningTestChildLifetime()
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.current_test_info() != nullptr)
        return TestChildLifetime::Test;
    return unit.current_test_suite() != nullptr ? TestChildLifetime::Suite : TestChildLifetime::Program;
}

class EndChildrenListener : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override { EndTestChildren(TestChildLifetime::Test); }
    void OnTestSuiteEnd(const testing::TestSuite&) override { EndTestChildren(TestChildLifetime::Suite); }
};

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction sPrevious[sizeof kFatalSignals / sizeof kFatalSignals[0]];

// Ends the children, then does what the signal did before (a sanitizer's report, or the default).
void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    if (getpid() == sEntryProcess)
        SignalTestChildrenToEnd();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] != signal)
            continue;
        sigaction(signal, &sPrevious[i], nullptr);
        if ((sPrevious[i].sa_flags & SA_SIGINFO) != 0 && sPrevious[i].sa_sigaction != nullptr) {
            sPrevious[i].sa_sigaction(signal, info, context);
            return;
        }
        if (sPrevious[i].sa_handler != SIG_DFL && sPrevious[i].sa_handler != SIG_IGN &&
            sPrevious[i].sa_handler != nullptr) {
            sPrevious[i].sa_handler(signal);
            return;
        }
    }
    raise(signal);
}

void EndChildrenOnFatalSignals()
{
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction action = {};
        action.sa_sigaction = OnFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(kFatalSignals[i], &action, &sPrevious[i]);
        // A signal the caller ignores (a run in the background, under nohup) stays ignored.
        if ((sPrevious[i].sa_flags & SA_SIGINFO) == 0 && sPrevious[i].sa_handler == SIG_IGN)
            sigaction(kFatalSignals[i], &sPrevious[i], nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    sEntryProcess = getpid();
    FindFolders();
    std::atexit(EndProgramChildren);
    testing::InitGoogleTest(&argc, argv);
    testchildren::sCurrentLifetime = RunningTestChildLifetime;
    testing::UnitTest::GetInstance()->listeners().Append(new EndChildrenListener);
    EndChildrenOnFatalSignals();
    return RUN_ALL_TESTS();
}
