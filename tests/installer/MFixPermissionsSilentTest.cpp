// The silent repair gives root the maker's folders in-process (as root) and only checks them as
// a user; links, files with other names and names that are not plain are left alone.

#include "installer/engine/MFixPermissionsSilent.h"
#include "installer/catalogue/MProgramLog.h"
#include "kernel/MStringList.h"
#include "tests/installer/AsUser.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Owner and mode bits of one entry, read together so that one table row can check both. An entry
// that cannot be read gives (uid_t)-1 and -1, a pair no expected row holds, so a missing path
// fails its row.
struct Owned
{
    uid_t owner;
    int mode;
};

// Uses lstat, so a symbolic link is judged itself and not the file it leads to. The mask 07777
// drops the file type and keeps the permission, set-id and sticky bits: 0100755 for a plain file
// gives 0755.
Owned OwnerAndMode(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return {static_cast<uid_t>(-1), -1};
    return {info.st_uid, static_cast<int>(info.st_mode & 07777)};
}

class FixPermissionsSilentTest : public testing::Test
{
protected:
    // VANTREEL_ROOT must be set, since getenv returns null otherwise and a std::string cannot take
    // that. The folder it names is deleted whole, so it has to be one the tests may lose.
    void SetUp() override
    {
        mRoot = std::getenv("VANTREEL_ROOT");
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        mLog = OpenTestLog();
    }
    // May run after LogLines has closed the log already.
    void TearDown() override { MProgramLog::Close(); }

    /// A file of nobody's with the mode, and its folders.
    std::string NobodysFile(const std::string& relative, int mode)
    {
        const std::string path = mRoot + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        WriteBytes(path, "x");
        // The mode is set apart from the writing because the umask would cut the mode of a newly
        // made file. Only the file goes to 65534; the folders made for it keep the test process's
        // owner.
        chmod(path.c_str(), static_cast<mode_t>(mode));
        EXPECT_EQ(lchown(path.c_str(), 65534, 65534), 0);
        return path;
    }
    /// The log without its time stamps.
    std::vector<std::string> LogLines()
    {
        // Reading ends the log: a test that wants more lines afterwards has to open it again.
        MProgramLog::Close();
        std::vector<std::string> lines;
        const std::string log = ReadBytes(mLog);
        for (size_t start = 0; start < log.size();) {
            size_t end = log.find("\r\n", start);
            end = end == std::string::npos ? log.size() : end;
            // The first 20 characters are the time stamp. A shorter line, say of 5 characters, is
            // cut at 5 and gives an empty text, where substr(20) would throw. Only "\r\n" ends a
            // line, so a lone "\n" stays in the text.
            lines.push_back(log.substr(start, end - start).substr(std::min<size_t>(20, end - start)));
            start = end + 2;
        }
        return lines;
    }

    std::string mRoot, mLog;
};

TEST_F(FixPermissionsSilentTest, RootGetsTheMakersFoldersWithoutFollowingLinks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    const std::string vst3 = mRoot + "/usr/local/lib/vst3/Quorvane";
    const std::string plugin = NobodysFile("usr/local/lib/vst3/Quorvane/Alpha.vst3/Contents/alpha.so", 0777);
    const std::string readme = NobodysFile("usr/local/lib/vst3/Quorvane/Alpha.vst3/readme.txt", 0666);
    const std::string preset = NobodysFile("usr/local/share/Quorvane/Presets/p.xml", 0600);
    const std::string bundle = NobodysFile("usr/local/lib/components/Alpha.component/Contents/x", 0664);
    const std::string otherBundle = NobodysFile("usr/local/lib/components/Beta.component/x", 0666);
    const std::string outside = NobodysFile("elsewhere/secret.txt", 0600);
    // Both entries lead to the file outside the maker's folders. The hard link is the same file
    // under a second name, so changing hard.txt would change secret.txt too.
    fs::create_symlink(outside, vst3 + "/link.txt");
    fs::create_hard_link(outside, vst3 + "/hard.txt");
    // NobodysFile leaves folders with root, so without this the owner check on Alpha.vst3 would
    // hold even if nothing were repaired.
    lchown((vst3 + "/Alpha.vst3").c_str(), 65534, 65534);
    MStringList names;
    names.Add(Utf8("Alpha"));
    names.Add(Utf8("../../../elsewhere"));

    // The refused name is logged but does not turn the result to false.
    EXPECT_TRUE(FixPermissionsSilent(names));
    struct Expected
    {
        std::string path;
        uid_t owner;
        int mode;
    };
    // A file that had execute bits ends at 0755 (0777 before), one without them at 0644 (0666,
    // 0600 or 0664 before); folders end at 0755.
    const Expected table[] = {
        {plugin, 0, 0755},
        {readme, 0, 0644},
        {vst3 + "/Alpha.vst3", 0, 0755},
        {vst3, 0, 0755},
        {preset, 0, 0644},
        {bundle, 0, 0644},
        {mRoot + "/usr/local/lib/vst/Quorvane", 0, 0755}, // created
        {mRoot + "/usr/local/lib/aax/Quorvane", 0, 0755},
        {otherBundle, 65534, 0666}, // not named
        {outside, 65534, 0600},     // reached only through a link and a second name
    };
    for (const Expected& e : table) {
        const Owned owned = OwnerAndMode(e.path);
        EXPECT_EQ(owned.owner, e.owner) << e.path;
        EXPECT_EQ(owned.mode, e.mode) << e.path;
    }
    const std::vector<std::string> lines = LogLines();
    // Stops here on an empty log, because front() and back() need at least one line.
    ASSERT_FALSE(lines.empty());
    // Lines that begin with a line break keep it after their time stamp.
    EXPECT_EQ(lines.front(), "\nFixing folder permissions...");
    EXPECT_EQ(lines.back(), "\nAll plugin folder permissions successfully fixed.");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "    Plug-in name left out of the permission repair: \"../../../elsewhere\""),
              lines.end());
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "    Skipped (a file with other names): " + vst3 + "/hard.txt"),
        lines.end());

    // A second run (start-up, then close) changes nothing more and succeeds again.
    MProgramLog::Open(Utf8(mLog));
    EXPECT_TRUE(FixPermissionsSilent(names));
    EXPECT_EQ(OwnerAndMode(plugin).mode, 0755);
}

TEST_F(FixPermissionsSilentTest, AUserOnlyChecksAndReportsAFailureAsOne)
{
    // Root's folders as a user has them after an installation by root.
    for (const char* folder :
         {"usr/local/share/Quorvane", "usr/local/lib/vst/Quorvane", "usr/local/lib/vst3/Quorvane",
          "usr/local/lib/aax/Quorvane", "usr/local/lib/components"}) {
        fs::create_directories(mRoot + "/" + folder);
        // Opens the last folder of each path only. With these writable, the locked bundle below is
        // the one thing left to fail, which the count in the last log line relies on.
        fs::permissions(mRoot + "/" + folder, fs::perms::all);
    }
    fs::permissions(mRoot, fs::perms::all);
    const std::string locked = mRoot + "/usr/local/lib/vst3/Quorvane/Alpha.vst3";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms(0555));
    const std::string before = std::to_string(OwnerAndMode(locked).mode);

    const MStringList none;
    // The list of names is empty, and the locked bundle is still found.
    EXPECT_FALSE(AsUser([&] { return FixPermissionsSilent(none); }));
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Locked file: " + locked), lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "\nFolder permissions could not be fixed: 1 step(s) failed.");
    EXPECT_EQ(std::to_string(OwnerAndMode(locked).mode), before); // only checked
    fs::permissions(locked, fs::perms::all);
}

} // namespace
