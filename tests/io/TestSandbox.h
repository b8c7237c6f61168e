#pragma once
// A sandbox for file tests: a temporary HOME, XDG folders and VANTREEL_ROOT whose names hold
// non-ASCII characters, blanks, quotes and "$(...)", set up once per test process (before the
// first well-known folder is asked for) and removed when the process ends.
#include "kernel/MBuffer.h"
#include "kernel/MString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/// The text of UTF-8 bytes.
inline MStringT<60> Utf8(const std::string& bytes)
{
    MStringT<60> text;
    MBuffer buffer;
    buffer.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    text.SetUTF8(buffer);
    return text;
}

/// A program of this build by its path below the build folder, whose "tests" folder holds the
/// test programs. Paths of the build folder stay out of the compiled tests, so the compiler cache
/// hits from a build in any folder.
inline std::string BuiltProgram(const std::string& relative)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/') + 1) + relative;
}

/// The sandbox's top folder; sets HOME, XDG_* and VANTREEL_ROOT on first call.
inline const std::string& SandboxRoot()
{
    static const std::string root = [] {
        const std::string top = testing::TempDir() + "vantreel-" + std::to_string(getpid());
        const std::string base = top + "/Zoë's \"ünï\" $(touch pwned) dir";
        std::filesystem::create_directories(base + "/home/.config");
        std::filesystem::create_directories(base + "/root");
        setenv("HOME", (base + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (base + "/home/data ş").c_str(), 1);
        setenv("XDG_CACHE_HOME", (base + "/home/cache ş").c_str(), 1);
        setenv("XDG_STATE_HOME", (base + "/home/state ş").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/home/.config").c_str(), 1);
        setenv("VANTREEL_ROOT", (base + "/root").c_str(), 1);
        // Three user folders set, one by an absolute path; the others take their defaults.
        if (FILE* dirs = std::fopen((base + "/home/.config/user-dirs.dirs").c_str(), "w")) {
            std::fputs("# written by the test sandbox\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch ü\"\n"
                       "  XDG_DOWNLOAD_DIR=\"$HOME/Down \\\"loads\\\"\"\n",
                       dirs);
            std::fprintf(dirs, "XDG_VIDEOS_DIR=\"%s/videos $(x)\"\n", base.c_str());
            std::fclose(dirs);
        }
        static const std::string sTop = top;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(sTop, ignored);
        });
        return base;
    }();
    return root;
}

/// A new empty folder inside the sandbox named after the running test, plus suffix. Outside a
/// test (a suite's SetUpTestSuite or TearDownTestSuite, a global environment) it is named after
/// the running suite, or "global".
inline std::string FreshFolder(const std::string& suffix = "")
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    std::string name = "global";
    if (const testing::TestInfo* info = unit.current_test_info())
        name = std::string(info->test_suite_name()) + "." + info->name();
    else if (const testing::TestSuite* suite = unit.current_test_suite())
        name = std::string(suite->name()) + ".suite";
    const std::string folder = SandboxRoot() + "/work/" + name + " ß" + suffix;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder;
}

/// Writes bytes to a file (replacing it).
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

/// The bytes of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, count);
        std::fclose(file);
    }
    return bytes;
}

/// The permission bits of a path; -1 when it does not exist.
inline int GetMode(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

/// Quotes a text for a fixed shell command line of a test.
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

#include "tests/kernel/TestStreams.h"

/// Whether f throws an MException with this UTF-8 message and code.
template <class F>
testing::AssertionResult Throws(F&& f, const std::string& message, int code)
{
    return ThrowsMException(std::forward<F>(f), ToU16(Utf8(message)), code);
}

/// Sets the sandbox up before any test of the program runs, so no test can reach the real
/// home folder. A probe process started by a test (VANTREEL_PROBE set) keeps its own setting. At
/// the end the sandbox's variables must be as set: a test that changed one and did not put it
/// back would send the tests after it (in the same process) to the real folders.
class SandboxEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (std::getenv("VANTREEL_PROBE") != nullptr)
            return;
        SandboxRoot();
        for (const char* name : kVariables)
            mValues.push_back(std::getenv(name));
    }
    void TearDown() override
    {
        for (size_t i = 0; i < mValues.size(); ++i) {
            const char* now = std::getenv(kVariables[i]);
            EXPECT_EQ(now != nullptr ? now : "(unset)", mValues[i])
                << kVariables[i] << " was changed by a test and not put back";
        }
    }

private:
    static constexpr const char* kVariables[] = {"HOME",           "XDG_DATA_HOME",   "XDG_CACHE_HOME",
                                                 "XDG_STATE_HOME", "XDG_CONFIG_HOME", "VANTREEL_ROOT"};
    std::vector<std::string> mValues;
};

inline const bool kSandboxRegistered = (testing::AddGlobalTestEnvironment(new SandboxEnvironment), true);
