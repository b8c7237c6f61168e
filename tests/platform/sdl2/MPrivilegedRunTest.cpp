// The permission repair through pkexec: a fake pkexec first on the PATH answers as the real one
// does (running the helper for 0; 126 dismissed; 127 not authorised), a fake terminal records
// its argument vector, and the real helper repairs a sandbox root.

#include "platform/sdl2/MPrivilegedRun.h"
#include "tests/io/TestSandbox.h"
#include "tests/support/TestSpawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The helper ends at once; only a hang takes this long.
constexpr int kHelperHangGuardMs = 120000;

// A file that does not exist reads as an empty string, so a fake program that never ran or a log
// that was never written needs no check of its own.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteScript(const fs::path& path, const std::string& text)
{
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // and no longer open for writing when something executes it.
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

// Gives the permission bits including setuid, setgid and sticky, so a stray special bit fails a
// comparison with 0775. It looks at a link itself rather than its target, and a missing entry
// gives -1, which equals no mode.
int ModeOf(const fs::path& path)
{
    struct stat info
    {};
    return lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Everything a test touches lies in one folder: bin holds the fake programs, root is the tree the
// helper repairs, and answer, pkexec-calls and terminal are how the scripts and the tests talk to
// each other. A test writes the answer, calls Run, then reads the traces and the log.
class PrivilegedRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart. The tests of one process
        // share the name, so the folder is emptied before each of them.
        folder = fs::temp_directory_path() / ("vantreel-privileged-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "bin");
        // The root starts empty; the test of refused arguments relies on no usr folder being
        // there.
        fs::create_directories(folder / "root");
        // pkexec runs its program with the caller's id in PKEXEC_UID; answers from a file.
        WriteScript(folder / "bin/pkexec", "#!/bin/sh\n"
                                           "echo x >> \"" +
                                               (folder / "pkexec-calls").string() +
                                               "\"\n"
                                               "answer=$(cat \"" +
                                               (folder / "answer").string() +
                                               "\")\n"
                                               "[ \"$answer\" = 0 ] || exit \"$answer\"\n"
                                               "PKEXEC_UID=$(id -u) exec \"$@\"\n");
        // The shell's printf repeats its format for each argument, so the bars show where one word
        // ends: "Ripple Delay" as one word gives "Ripple Delay|", as two it would give
        // "Ripple|Delay|".
        WriteScript(folder / "bin/x-terminal-emulator",
                    "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (folder / "terminal").string() + "\"\n");
        savedPath = std::getenv("PATH");
        // The fakes come first so that they win over installed programs; the system folders stay
        // because the pkexec script itself needs cat and id.
        setenv("PATH", ((folder / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        run.HelperPath = BuiltProgram(VANTREEL_FIX_PERMISSIONS_HELPER);
        run.RetryDelayMs = 10;
        log = (folder / "vantreel_sh_log.txt").string();
    }
    void TearDown() override
    {
        // PATH belongs to the whole process, so later tests would otherwise search a folder that
        // is gone.
        setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(folder);
    }
    // Has to come before Run, as the script reads the file when it starts. With 0 the script
    // becomes the helper and passes its exit status on; another number is the exit status itself
    // and the helper does not run.
    void Answer(int status) { std::ofstream(folder / "answer") << status; }
    int Calls() const
    {
        const std::string calls = ReadAll(folder / "pkexec-calls");
        // Each start of the fake appends an x and a newline, so two starts leave "x\nx\n" and
        // count as 2; without the file the count is 0.
        return static_cast<int>(std::count(calls.begin(), calls.end(), 'x'));
    }
    // The words that follow the helper's path: the form, the root, then the names. Each name stays
    // one element, blanks included.
    std::vector<std::string> Arguments(std::vector<std::string> names = {}) const
    {
        std::vector<std::string> arguments{"startup", (folder / "root").string()};
        arguments.insert(arguments.end(), names.begin(), names.end());
        return arguments;
    }

    fs::path folder;
    std::string savedPath;
    std::string log;
    MPrivilegedRun run;
};

TEST_F(PrivilegedRun, GrantedRunsTheHelperAndLogsItsReport)
{
    Answer(0);
    const fs::path root = folder / "root";
    fs::create_directories(root / "usr/local/lib/components/Ripple Delay.component/Contents");
    // Starts at 0700, so the 0775 expected later can only come from the repair.
    fs::permissions(root / "usr/local/lib/components/Ripple Delay.component", fs::perms::owner_all);
    // A link inside a repaired folder is not followed out of it.
    fs::create_directories(root / "usr/local/lib/vst/Quorvane");
    std::ofstream(folder / "outside") << "secret";
    // With 0600 on the target, a repair that went through the link would show as a changed mode.
    fs::permissions(folder / "outside", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(folder / "outside", root / "usr/local/lib/vst/Quorvane/link");
    // The setups' trusted key, as the installation left it beside the maker's data folder.
    const fs::path key = root / "usr/local/share/vantreel";
    fs::create_directories(key);
    std::ofstream(key / "SetupSigningKey.pem") << "key";
    // Both modes are set outright because the umask would otherwise decide them; the checks for
    // 0755 and 0644 then show that the repair left the key and its folder as they were.
    fs::permissions(key, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(key / "SetupSigningKey.pem", fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read | fs::perms::others_read);

    EXPECT_EQ(run.Run(Arguments({"Ripple Delay"}), log), 0);
    EXPECT_EQ(Calls(), 1);
    // The vst3, aax and share folders of Quorvane were not created above, so the helper has to
    // make them as well: a missing one reads as -1. The Contents entry shows that the repair goes
    // down into a component.
    for (const char* repaired :
         {"usr/local/lib/vst/Quorvane", "usr/local/lib/vst3/Quorvane", "usr/local/lib/aax/Quorvane",
          "usr/local/share/Quorvane", "usr/local/lib/components/Ripple Delay.component",
          "usr/local/lib/components/Ripple Delay.component/Contents"})
        EXPECT_EQ(ModeOf(root / repaired), 0775) << repaired;
    EXPECT_EQ(ModeOf(folder / "outside"), 0600);
    EXPECT_EQ(ModeOf(key), 0755);
    EXPECT_EQ(ModeOf(key / "SetupSigningKey.pem"), 0644);
    // The start-up form leaves the format folders themselves alone.
    EXPECT_EQ(ModeOf(root / "usr/local/lib/components"), 0755);

    const std::string text = ReadAll(log);
    // Each text is searched with its newline, so it must end a line, though something may stand
    // before it on that line.
    for (const std::string& line : std::vector<std::string>{
             "=== RunScriptWithPrivileges START ===",
             "Script path: " + run.HelperPath + " startup " + (folder / "root").string() + " Ripple Delay",
             "=== Plugin permissions script start ===", "pkexec SUCCESS", "FINAL RESULT: 0", "=== END ==="})
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("FALLBACK"), std::string::npos);
}

TEST_F(PrivilegedRun, DismissedPromptIsNeitherRetriedNorFallenBackFrom)
{
    Answer(126);
    // The dismissal has a result of its own: 126 from pkexec comes back as -128, apart from the
    // 127 of a refusal and the -1 of a missing pkexec.
    EXPECT_EQ(run.Run(Arguments(), log), -128);
    EXPECT_EQ(Calls(), 1);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("User cancelled the pkexec prompt. No fallback initiated.\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("FINAL RESULT: -128\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "terminal"));
}

TEST_F(PrivilegedRun, RefusedRunIsRetriedOnceThenRunsSudoInATerminal)
{
    Answer(127);
    // The result stays that of pkexec, although the terminal was launched: a successful launch
    // does not turn 127 into 0.
    EXPECT_EQ(run.Run(Arguments({"Ripple Delay"}), log), 127);
    EXPECT_EQ(Calls(), 2);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Retrying pkexec...\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FALLBACK TO TERMINAL\n"), std::string::npos);
    EXPECT_NE(text.find("Terminal launch SUCCESS\n"), std::string::npos);
    EXPECT_NE(text.find("FINAL RESULT: 127\n"), std::string::npos);
    // The terminal gets the same argument vector, the name with its blank as one word.
    EXPECT_EQ(ReadAll(folder / "terminal"),
              "-e|sudo|" + run.HelperPath + "|startup|" + (folder / "root").string() + "|Ripple Delay|");
}

TEST_F(PrivilegedRun, MissingPkexecGoesStraightToTheTerminal)
{
    fs::remove(folder / "bin/pkexec");
    // The system folders are left out here, since a real pkexec may be installed there. The fake
    // terminal still works, because it names /bin/sh in full and uses no program from the PATH.
    setenv("PATH", (folder / "bin").c_str(), 1);
    EXPECT_EQ(run.Run(Arguments(), log), -1);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("pkexec FAILED: not found\n"), std::string::npos) << text;
    // A retry is for a pkexec that ran and refused; one that was not found is not tried again.
    EXPECT_EQ(text.find("Retrying"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "terminal"));
}

TEST_F(PrivilegedRun, NothingToRunOrNowhereToLog)
{
    // Without arguments Run returns before it opens the log, so no file appears.
    EXPECT_EQ(run.Run({}, log), -1);
    EXPECT_FALSE(fs::exists(log));
    Answer(0);
    // A log that cannot be opened does not stop the repair: the helper's 0 still comes back, and
    // the log's folder is not created.
    EXPECT_EQ(run.Run(Arguments(), (folder / "missing/log.txt").string()), 0);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(PrivilegedRun, HelperNeverFollowsAnEntrySwappedForALink)
{
    // The start-up form hands the maker folders to the user before it goes through them: the
    // user may swap any entry for a link to a file of root's meanwhile. A swapper flips entries
    // between plain files and links to a file outside as fast as it can while the helper runs.
    const fs::path tree = folder / "root/usr/local/lib/vst/Quorvane";
    // Lies outside the tree, so the helper does not meet half-made entries, but under the same
    // folder, so rename can replace an entry in one step. The helper finds either the link or the
    // plain file, not a gap between them.
    const fs::path staging = folder / "staging";
    fs::create_directories(tree);
    fs::create_directories(staging);
    const fs::path outside = folder / "outside";
    std::ofstream(outside) << "secret";
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
    constexpr int kEntries = 32;
    for (int i = 0; i < kEntries; ++i)
        std::ofstream(tree / ("f" + std::to_string(i))) << "x";
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string link = (staging / "link").string();
        const std::string plain = (staging / "plain").string();
        while (!stop) {
            for (int i = 0; i < kEntries; ++i) {
                const std::string entry = (tree / ("f" + std::to_string(i))).string();
                if (symlink(outside.c_str(), link.c_str()) == 0)
                    rename(link.c_str(), entry.c_str());
                const int file = open(plain.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (file >= 0) {
                    close(file);
                    rename(plain.c_str(), entry.c_str());
                }
            }
        }
    });
    setenv("SUDO_UID", std::to_string(getuid()).c_str(), 1); // the helper may give us our own files
    // Each run is another chance to hit the moment of a swap; the loop ends early once the outside
    // file's mode has changed, as the outcome is then known.
    for (int run = 0; run < 60 && ModeOf(outside) == 0600; ++run) {
        // The helper is started directly, without pkexec. The loop counter hides the fixture's
        // member of the same name, hence this->run.
        const int status = RunTestChild({this->run.HelperPath, "startup", (folder / "root").string()},
                                        kHelperHangGuardMs, {.KeepErrors = true});
        ASSERT_NE(status, -1);
    }
    unsetenv("SUDO_UID");
    stop = true;
    // The swapper must have ended before the modes are read and before TearDown removes the
    // folders it writes to.
    swapper.join();
    EXPECT_EQ(ModeOf(outside), 0600);
    // Shows that the helper did its work on the tree, so the untouched file outside is not merely
    // the result of a helper that did nothing.
    EXPECT_EQ(ModeOf(tree), 0775);
}

TEST_F(PrivilegedRun, HelperRefusesNamesAndRootsThatAreNotPlain)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* why;
    };
    const Case cases[] = {
        {Arguments({"Bad\"Name"}), "quote"},
        {Arguments({"$(reboot)"}), "dollar"},
        {Arguments({"../../etc"}), "path"},
        {Arguments({".."}), "dots"},
        {{"startup", "relative/root"}, "relative root"},
        {{"startup", (folder / "root/../root").string()}, "climbing root"},
        {{"repair", (folder / "root").string()}, "unknown form"},
    };
    // The climbing root names the same folder as the plain one and is still refused for its
    // spelling. All cases share one root, so a case that created usr would also fail those after
    // it.
    for (const Case& c : cases) {
        std::vector<std::string> words{run.HelperPath};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        const int status = RunTestChild(words, kHelperHangGuardMs);
        // Checked first, because -1 is no wait status and WEXITSTATUS would make a misleading
        // number of it.
        ASSERT_NE(status, -1) << c.why;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.why;
        EXPECT_FALSE(fs::exists(folder / "root/usr")) << c.why;
    }
}
} // namespace
