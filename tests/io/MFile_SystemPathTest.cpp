/*
 * Checks which folders MFile uses for system paths, logs and temporary files, and how install
 * folders are listed and matched. The sandbox's environment decides the expected paths, and the
 * table behind SystemPath::Get is filled once per process, so the test of folders that cannot be
 * made starts this program again with other variables. The temporary file tests share one folder
 * and the global random generator, which tests that move or reseed them must put back. Names with
 * spaces, quotes, "$(x)" and non-ASCII letters run through the expected paths.
 */
#include "io/MFile.h"
#include "io/MSystemFolders.h"
#include "kernel/MRand.h"

#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using S = MFile::SystemPath;

std::string Get(S::Enum value)
{
    return ToUTF8(S::Get(value));
}

TEST(MFileSystemPath, MapsEveryFolderIntoTheSandbox)
{
    const std::string base = SandboxRoot();
    const std::string home = base + "/home";
    const std::string root = base + "/root";
    const std::string common = root + "/usr/local/share/Quorvane";
    const std::string user = home + "/data ş/Quorvane";
    // The rows follow the order of S::Enum, since the loop below uses the index as the enumerator.
    // A new enumerator needs its row at the same place; several of them share a folder.
    const std::string expected[S::Count] = {
        common,
        user,
        home,
        root + "/home/Shared/Documents",
        home + "/Documents",
        root + "/opt",
        root + "/usr/lib",
        common + "/Menu",
        user + "/Menu",
        common + "/Menu",
        user + "/Menu",
        home + "/Schreibtisch ü",
        home + "/Schreibtisch ü",
        common + "/LIB",
        common + "/LIB",
        root + "/usr/local/share/fonts",
        home + "/Down \"loads\"",
        home + "/Music",
        base + "/videos $(x)",
        home + "/Pictures",
        home + "/cache ş/Quorvane/tmp",
        home + "/state ş/Quorvane/Logs",
    };
    for (int i = 0; i < S::Count; ++i) {
        SCOPED_TRACE(S::Names[i]);
        EXPECT_EQ(Get(static_cast<S::Enum>(i)), expected[i]);
        // Get must also have made the folder, so the check comes after the call.
        struct stat info;
        EXPECT_TRUE(stat(expected[i].c_str(), &info) == 0 && S_ISDIR(info.st_mode)) << "created";
    }
    EXPECT_EQ(GetMode(expected[S::temp]), 0700);
    // Names runs parallel to the enumerators; these two spot checks would notice a name missing
    // before them.
    EXPECT_STREQ(S::Names[S::userstartmenuprograms], "userstartmenuprograms");
    EXPECT_STREQ(S::Names[S::logs], "logs");
}

TEST(MFileSystemPath, TheTableIsFilledOnce)
{
    // This first call makes sure that the table is filled before HOME changes.
    const std::string before = Get(S::user);
    const std::string oldHome = std::getenv("HOME");
    setenv("HOME", "/somewhere/else", 1);
    const std::string after = Get(S::userdocuments);
    const std::string user = Get(S::user);
    // Put back before the expectations, so that later tests find the sandbox's home again.
    setenv("HOME", oldHome.c_str(), 1);
    EXPECT_EQ(user, before);
    EXPECT_EQ(after, before + "/Documents");
}

// Runs in a fresh process (started by the next test) whose data and log folders lie below a
// plain file, so neither can be created.
TEST(MFileSystemPathProbe, OnlyTheLogsFolderReportsFailure)
{
    // In an ordinary run the variable is missing and the probe skips itself.
    if (std::getenv("VANTREEL_PROBE") == nullptr)
        GTEST_SKIP() << "run by UnmakeableFolders";
    // This folder lies below the plain file too, yet Get returns its path without throwing.
    EXPECT_EQ(ToUTF8(S::Get(S::data)),
              std::string(std::getenv("VANTREEL_ROOT")) + "/usr/local/share/Quorvane");
    // The message names the part of the path that could not be made.
    const std::string blocked = std::getenv("VANTREEL_PROBE");
    EXPECT_TRUE(Throws([] { S::Get(S::logs); }, "Could not create path \"" + blocked + "\". File exists", 0));
    EXPECT_THROW(MFile::GetLogPath("log.txt"), MException);
}

TEST(MFileSystemPath, UnmakeableFolders)
{
    const std::string folder = FreshFolder();
    WriteBytes(folder + "/plain file", "x");
    const std::string blocked = folder + "/plain file";
    // The path holds this process's id because the command runs in a shell, where /proc/self would
    // no longer mean the test program. HOME points to a usable folder, so that just the root and
    // the state folder are blocked.
    const std::string output =
        RunCommand("VANTREEL_PROBE=" + ShellQuote(blocked) + " HOME=" + ShellQuote(folder) +
                   " VANTREEL_ROOT=" + ShellQuote(blocked + "/root") +
                   " XDG_STATE_HOME=" + ShellQuote(blocked + "/state") + " /proc/" +
                   std::to_string(getpid()) + "/exe --gtest_filter=MFileSystemPathProbe.* 2>&1");
    // The first check needs the probe to have passed, the second that it did not skip itself for
    // want of its variable.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

TEST(MFindInstallFolder, ATargetLiesInAFolderByWholeSafeComponents)
{
    struct Case
    {
        const char* target;
        const char* root; // empty: none fits
        const char* relative;
    };
    // Doubled and trailing slashes are ignored, but a "." or ".." component is refused even where
    // the path would stay inside, as in "/a/b/x/..".
    const Case cases[] = {
        {"/a/b", "/a/b", ""},
        {"/a/b/", "/a/b", ""},
        {"/a/b//c/d", "/a/b/c", "d"}, // the longest folder that fits
        {"/a/b/x/y", "/a/b", "x/y"},
        {"/a/bc", "", ""}, // not inside "/a/b"
        {"/a/b/../c", "", ""},
        {"/a/b/./x", "", ""},
        {"/a/b/x/..", "", ""},
        {"/a", "", ""},
        {"", "", ""},
        {"relative/b", "", ""},
    };
    MStringList folders;
    // "/" is in the list, yet "/a" must find nothing: the root folder does not count as a match.
    for (const char* folder : {"/a/b", "/a/b/c", "/"})
        folders.Add(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        MStringT<60> root;
        MStringT<60> relative;
        const bool found = MFindInstallFolder(c.target, folders, root, relative);
        EXPECT_EQ(found, *c.root != 0);
        if (found) {
            EXPECT_EQ(root.GetSTDString(), c.root);
            EXPECT_EQ(relative.GetSTDString(), c.relative);
        }
    }
}

TEST(MGetInstallFolders, PlugInsAndContentNeverTheHome)
{
    const std::string root = SandboxRoot() + "/root";
    std::string plugins;
    const MStringList plugInFolders = MGetInstallFolders(MInstallFolderKind::PlugIns);
    // Joined into one string, the folders' number, order and spelling are compared at once.
    for (int i = 0; i < plugInFolders.GetCount(); ++i)
        plugins += plugInFolders[i].GetSTDString() + "|";
    EXPECT_EQ(plugins, root + "/usr/local/lib/vst|" + root + "/usr/local/lib/vst3|" + root +
                           "/usr/local/lib/components|" + root + "/usr/local/lib/aax|");
    const MStringList content = MGetInstallFolders(MInstallFolderKind::Content);
    for (int i = 0; i < content.GetCount(); ++i) {
        SCOPED_TRACE(content[i].GetSTDString());
        EXPECT_NE(content[i].GetSTDString(), std::string(std::getenv("HOME")));
    }
    MStringT<60> found;
    MStringT<60> below;
    // The user's data folder must lie in a content folder, the temporary folder in none.
    EXPECT_TRUE(
        MFindInstallFolder(MFile::SystemPath::Get(MFile::SystemPath::userdata), content, found, below));
    EXPECT_FALSE(MFindInstallFolder(MFile::SystemPath::Get(MFile::SystemPath::temp), content, found, below));
}

TEST(MFileSystemPath, GetLogPathJoinsTheLogsFolder)
{
    EXPECT_EQ(ToUTF8(MFile::GetLogPath(Utf8("install ü.txt"))), Get(S::logs) + "/install ü.txt");
}

TEST(MFileTemporary, KeptNamesAreMadeExclusivelyInThePrivateFolder)
{
    const std::string temp = Get(S::temp);
    const std::string expected = temp + "/kept ü $(x).jpg";
    // With 1 as the first argument the given name is used as it is, and its leading slash is not
    // doubled.
    EXPECT_EQ(ToUTF8(MFile::GetTemporaryFileName(1, Utf8("/kept ü $(x).jpg"))), expected);
    EXPECT_EQ(GetMode(expected), 0600);
    // Taken: the old file is deleted and the name made anew.
    WriteBytes(expected, "old");
    EXPECT_EQ(ToUTF8(MFile::GetTemporaryFileName(1, Utf8("/kept ü $(x).jpg"))), expected);
    // An empty file shows that the old content went with the old file.
    EXPECT_EQ(ReadBytes(expected), "");
}

TEST(MFileTemporary, APlantedLinkIsNeverFollowed)
{
    const std::string temp = Get(S::temp);
    const std::string outside = FreshFolder() + "/victim";
    WriteBytes(outside, "precious");
    ASSERT_EQ(symlink(outside.c_str(), (temp + "/trap").c_str()), 0);
    EXPECT_EQ(ToUTF8(MFile::GetTemporaryFileName(1, "/trap")), temp + "/trap");
    EXPECT_EQ(ReadBytes(outside), "precious");
    struct stat info;
    // lstat looks at the name itself, where stat would follow a link. A regular file here means
    // that the link was replaced, not written through.
    ASSERT_EQ(lstat((temp + "/trap").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(MFileTemporary, RandomNamesAreDecimalNumbersWithTheSuffix)
{
    const std::string temp = Get(S::temp);
    const std::string first = ToUTF8(MFile::GetTemporaryFileName(0, ".jpg"));
    const std::string second = ToUTF8(MFile::GetTemporaryFileName(0, ".jpg"));
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        ASSERT_EQ(name.compare(0, temp.size() + 1, temp + "/"), 0) << name;
        // The 5 is the slash and the four characters of ".jpg": with a folder of 10 characters,
        // "/123.jpg" makes 18, and 18 - 10 - 5 leaves the 3 digits.
        const std::string number = name.substr(temp.size() + 1, name.size() - temp.size() - 5);
        // A minus sign is allowed because one draw, shown in the next test, stays negative.
        EXPECT_TRUE(!number.empty() && number.find_first_not_of("-0123456789") == std::string::npos) << name;
        EXPECT_TRUE(name.ends_with(".jpg")) << name;
        EXPECT_EQ(GetMode(name), 0600);
    }
}

TEST(MFileTemporary, TheNumberIsTheFrameworksDrawMadePositive)
{
    // States whose next draw is the one named (found with the inverse of the multiplier).
    const struct
    {
        uint64_t state;
        const char* draw;
        const char* number;
    } cases[] = {
        {0x2f73868f2aa9ULL, "123456789", "123456789"},
        {0x115c0e462aa9ULL, "0xF0000000, negative", "268435456"},
        {0x590fae12aa9ULL, "all bits set", "0"},
        {0xe15c0e462aa9ULL, "bit 31 alone", "-2147483648"},
    };
    auto& global = MRandT<MRandBase, unsigned int>::Global();
    // The generator is shared by the whole process, so its state is kept and put back at the end.
    const uint64_t saved = global.GetState();
    const std::string temp = Get(S::temp);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        const std::string planted = temp + "/" + c.number + ".tmp";
        // A file left from an earlier run would make the first call pass on to the next draw.
        std::filesystem::remove(planted);
        global.SetState(c.state);
        EXPECT_EQ(ToUTF8(MFile::GetTemporaryFileName(0, ".tmp")), planted);
        // Taken now: the same draw again passes over it to the next one.
        global.SetState(c.state);
        // Unlike a kept name, a random name that is taken is not replaced: the old file stays and
        // another number is drawn.
        EXPECT_NE(ToUTF8(MFile::GetTemporaryFileName(0, ".tmp")), planted);
        EXPECT_TRUE(std::filesystem::exists(planted));
    }
    global.SetState(saved);
}

TEST(MFileTemporary, TheFolderIsKeptPrivate)
{
    const std::string temp = Get(S::temp);
    ASSERT_EQ(chmod(temp.c_str(), 0777), 0);
    // The call itself must bring the mode back to 0700 before the folder is used.
    MFile::GetTemporaryFileName(0, "");
    EXPECT_EQ(GetMode(temp), 0700);
    // A link in the folder's place is refused rather than written through.
    const std::string elsewhere = FreshFolder();
    const std::string moved = temp + ".moved";
    // The real folder is moved aside, not deleted, so that the link can take its name.
    ASSERT_EQ(rename(temp.c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), temp.c_str()), 0);
    EXPECT_TRUE(Throws([] { MFile::GetTemporaryFileName(0, ".x"); },
                       "Could not create path \"" + temp + "\". Not a directory", 0));
    // The link has to go first, because a folder cannot be renamed onto something that is not a
    // folder. Later tests need the real one at this path.
    unlink(temp.c_str());
    ASSERT_EQ(rename(moved.c_str(), temp.c_str()), 0);
}

} // namespace
