#include "io/MFile.h"

#include "kernel/MException.h"

#include "TestSandbox.h"
#include "tests/support/TestBackgroundFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A folder first on PATH holding a recording "xdg-open", and a recording program of our own:
// each writes its working folder and its arguments, one per line, to a record file.
class MFileLaunching : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        stubs = SandboxRoot() + "/stubs ($(touch pwned))";
        std::filesystem::create_directories(stubs);
        const std::string script =
            "#!/bin/sh\n"
            "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$RECORD.part\"\n"
            "mv \"$RECORD.part\" \"$RECORD\"\n"
            "exit ${EXIT_CODE:-0}\n";
        for (const char* name : {"xdg-open", "recorder"}) {
            std::ofstream(stubs + "/" + name) << script;
            std::filesystem::permissions(stubs + "/" + name, std::filesystem::perms::owner_all);
        }
        setenv("PATH", (stubs + ":" + getenv("PATH")).c_str(), 1);
    }

    void SetUp() override
    {
        record = SandboxRoot() + "/record.txt";
        std::filesystem::remove(record);
        setenv("RECORD", record.c_str(), 1);
        unsetenv("EXIT_CODE");
    }

    // The lines the stub wrote, waited for since a stub may be started in the background.
    std::string WaitForRecord() const
    {
        EXPECT_TRUE(WaitForBackgroundFile(record))
            << "the stub left no record within " << kBackgroundFileGuard.count() << " s";
        std::ifstream in(record);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The arguments the stub saw, without its working folder.
    std::string WaitForArguments() const
    {
        const std::string lines = WaitForRecord();
        return lines.substr(lines.find('\n') + 1);
    }

    static inline std::string stubs;
    std::string record;
};

const char* const kHostileText = "a \"quoted\" 'word' $(touch pwned) `touch pwned` ; touch pwned";

TEST_F(MFileLaunching, AddressesReachTheOpenerUnchangedAndOnlyKnownSchemesOpen)
{
    struct Case
    {
        std::string address;
        std::string opened; // empty: nothing is started
    };
    const Case cases[] = {
        {std::string("https://example.com/?q=") + kHostileText,
         std::string("https://example.com/?q=") + kHostileText},
        {"HTTP://Example.com", "HTTP://Example.com"},
        {"/tmp/some file", "file:///tmp/some%20file"},
        {"/tmp/Mix #2/50% ?/\xC3\xA9", "file:///tmp/Mix%20%232/50%25%20%3F/%C3%A9"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"javascript:alert(1)", ""},
        {"ftp://example.com/x", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::filesystem::remove(record);
        MFile::ExecuteWWW(Utf8(c.address));
        if (c.opened.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(std::filesystem::exists(record));
            continue;
        }
        EXPECT_EQ(WaitForArguments(), c.opened + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(MFileLaunching, AnAddressNoBrowserOpensIsAnError)
{
    // The opener finds no application for the address (xdg-open's code 3).
    setenv("EXIT_CODE", "3", 1);
    try {
        MFile::ExecuteWWW(Utf8("https://example.com/page"));
        ADD_FAILURE() << "no error";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(),
                  "No web browser could be started to open \"https://example.com/page\".");
    }
    // No opener on the machine at all.
    unsetenv("EXIT_CODE");
    const std::string path = getenv("PATH");
    const std::string empty = SandboxRoot() + "/no programs";
    std::filesystem::create_directories(empty);
    setenv("PATH", empty.c_str(), 1);
    EXPECT_THROW(MFile::ExecuteWWW(Utf8("https://example.com/page")), MException);
    setenv("PATH", path.c_str(), 1);
    MFile::ExecuteWWW(Utf8("https://example.com/page"));
    EXPECT_EQ(WaitForArguments(), "https://example.com/page\n");
}

TEST_F(MFileLaunching, MailAndBrowserGoThroughTheOpener)
{
    MFile::ExecuteMail(Utf8("someone@example.com"), Utf8("Hi"));
    EXPECT_EQ(WaitForArguments(), "mailto: someone@example.com?subject=Hi\n");
    std::filesystem::remove(record);
    MFile::ExecuteMail(Utf8("someone@example.com"), MStringT<60>());
    EXPECT_EQ(WaitForArguments(), "mailto: someone@example.com\n");

    std::filesystem::remove(record);
    const std::string path = SandboxRoot() + "/" + kHostileText;
    MFile::ExecuteBrowser(Utf8(path));
    EXPECT_EQ(WaitForArguments(), path + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(MFileLaunching, ExecuteFilePassesArgumentsAndFolderWithoutAShell)
{
    const std::string folder = SandboxRoot() + "/work ünï";
    std::filesystem::create_directories(folder);
    MStringList arguments;
    arguments.Add(Utf8(kHostileText));
    arguments.Add(MStringT<60>());
    arguments.Add(Utf8("ünïcode"));
    const int status = MFile::ExecuteFile(MStringT<60>("recorder"), &arguments, Utf8(folder), 1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(WaitForRecord(), folder + "\n" + kHostileText + "\n\nünïcode\n");

    // A missing working folder leaves the current one.
    std::filesystem::remove(record);
    MFile::ExecuteFile(MStringT<60>("recorder"), nullptr, Utf8(folder + "/missing"), 1);
    EXPECT_EQ(WaitForRecord(), std::filesystem::current_path().string() + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(MFileLaunching, ExecuteFileStatusesAndFailures)
{
    MStringList arguments;
    arguments.Add(MStringT<60>("-c"));
    arguments.Add(MStringT<60>("exit 3"));
    const int status = MFile::ExecuteFile(MStringT<60>("sh"), &arguments, MStringT<60>(), 1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);

    const MStringT<60> missing("no-such-program-here");
    EXPECT_EQ(MFile::ExecuteFile(missing, nullptr, MStringT<60>(), 0), 0);
    try {
        MFile::ExecuteFile(missing, nullptr, MStringT<60>(), 1);
        ADD_FAILURE() << "a missing program was reported as started";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(),
                  "Could not execute file \"no-such-program-here\". " + std::string(std::strerror(ENOENT)));
        EXPECT_EQ(e.code, 0);
    }

    // A program that ends with 100 is reported as one that could not start, with that code; one
    // that is no program says why.
    setenv("EXIT_CODE", "100", 1);
    EXPECT_TRUE(Throws([] { MFile::ExecuteFile(MStringT<60>("recorder"), nullptr, MStringT<60>(), 1); },
                       "Could not execute file \"recorder\". It ended with exit code 100.", 0));
    unsetenv("EXIT_CODE");
    const std::string plain = SandboxRoot() + "/not-a-program";
    std::ofstream(plain) << "text\n";
    EXPECT_TRUE(Throws([&] { MFile::ExecuteFile(Utf8(plain), nullptr, MStringT<60>(), 1); },
                       "Could not execute file \"" + plain + "\". " + std::strerror(EACCES), 0));

    // A folder is opened, never waited for.
    std::filesystem::remove(record);
    EXPECT_EQ(MFile::ExecuteFile(Utf8(stubs), nullptr, MStringT<60>(), 1), 0);
    EXPECT_EQ(WaitForArguments(), stubs + "\n");
}

TEST_F(MFileLaunching, StartProgramReportsAnEarlyEndOnlyWithinItsWait)
{
    MStringList exit4{MStringT<60>("-c"), MStringT<60>("exit 4")};
    const int status = MFile::StartProgram(MStringT<60>("/bin/sh"), &exit4, 5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4);
    // Still running when the wait ends: started, reaped later. The program reads a pipe that
    // gets a writer only after the call has returned, so the call cannot wait for its end.
    const std::string gate = SandboxRoot() + "/gate";
    std::filesystem::remove(gate);
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    MStringList reader{MStringT<60>("-c"), MStringT<60>("read line < \"$0\""), Utf8(gate)};
    auto started = std::async(std::launch::async,
                              [&] { return MFile::StartProgram(MStringT<60>("/bin/sh"), &reader, 30); });
    const bool returned = started.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    // The program ends either way, once it has the pipe open: a writer's end opens only then
    // (a minute at most, should it never start).
    for (int i = 0; i < 60000; ++i) {
        const int fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = write(fd, "go\n", 3);
            close(fd);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(started.get(), -1);
    EXPECT_TRUE(Throws(
        [] { MFile::StartProgram(Utf8(SandboxRoot() + "/missing program"), nullptr, 100); },
        "Could not execute file \"" + SandboxRoot() + "/missing program\". " + std::strerror(ENOENT), 0));
}

TEST_F(MFileLaunching, ExecuteShellReturnsTheShellStatus)
{
    const int status = MFile::ExecuteShell(MStringT<60>("exit 7"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

} // namespace
