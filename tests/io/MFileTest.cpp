/*
 * Checks MFile's path queries, folder creation, deletion, renaming, file times and current folder
 * against real files. The file tests work in folders from FreshFolder, with names holding quotes,
 * blanks, non-ASCII letters or "$(...)", so that quoting or encoding slips show up. Expected error
 * texts are built from the same strings that were passed in, which pins messages to the caller's
 * own path. Several tests change state of the whole process or system (umask, TZ, current folder,
 * mounts) and put it back, since later tests run in the same process.
 */
#include "io/MFile.h"
#include "io/MTargetFolder.h"

#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(MFile, TestsTellKindsApart)
{
    const std::string folder = FreshFolder();
    WriteBytes(folder + "/file \"1\".txt", "x");
    // The link's target is never created, so the link dangles.
    ASSERT_EQ(symlink((folder + "/gone").c_str(), (folder + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink(folder.c_str(), (folder + "/to folder").c_str()), 0);
    struct Case
    {
        std::string path;
        bool exists, isFile, isDirectory;
    } const kCases[] = {
        {"", true, false, true}, // the empty text is "/"
        {"~", true, false, true},
        {folder, true, false, true},
        {folder + "/", true, false, true},
        {folder + "/file \"1\".txt", true, true, false},
        {folder + "/missing", false, false, false},
        {folder + "/dangling", true, true, false},
        {folder + "/to folder", true, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MFile::Exists(Utf8(c.path)), c.exists);
        EXPECT_EQ(MFile::IsFile(Utf8(c.path)), c.isFile);
        EXPECT_EQ(MFile::IsDirectory(Utf8(c.path)), c.isDirectory);
        // Accessible means a folder that can be entered: the plain file exists, yet the expected
        // answer for it is false.
        EXPECT_EQ(MFile::IsPathAccessible(Utf8(c.path)), c.isDirectory);
    }
    EXPECT_FALSE(MFile::IsSlow("/"));
}

// The folder and the entry name are separate arguments. A dot at the start of the name hides it,
// even in "." itself; a dot inside the name, or one in the folder part, does not.
TEST(MFile, IsHiddenLooksAtTheEntryNameOnly)
{
    EXPECT_TRUE(MFile::IsHidden("/whatever", ".bashrc"));
    EXPECT_TRUE(MFile::IsHidden("", "."));
    EXPECT_FALSE(MFile::IsHidden("/.hidden", ""));
    EXPECT_FALSE(MFile::IsHidden("/x", "a.b"));
}

TEST(MFile, CreatePathMakesTheMissingLevelsOnly)
{
    const std::string folder = FreshFolder();
    // The result tells whether anything was made: an existing folder gives false, not an
    // exception.
    EXPECT_FALSE(MFile::CreatePath(Utf8(folder)));
    const std::string deep = folder + "/ä b/'c'/$(d)";
    EXPECT_TRUE(MFile::CreatePath(Utf8(deep)));
    EXPECT_TRUE(MFile::IsDirectory(Utf8(deep)));
    // Nobody else may fill a folder we make, whatever the umask; a shared one is asked for.
    EXPECT_EQ(GetMode(folder + "/ä b"), 0755);
    EXPECT_EQ(GetMode(deep), 0755);
    // A trailing slash adds no further level, so there is nothing left to make.
    EXPECT_FALSE(MFile::CreatePath(Utf8(deep + "/")));
    EXPECT_FALSE(MFile::CreateDir(Utf8(deep)));
    // With a usual umask of 022 a requested 0777 would also end as 0755 and hide the difference.
    // With the umask at 0, the 0755 of "e" can only come from the mode CreatePath itself asks for.
    const mode_t previous = umask(0);
    EXPECT_TRUE(MFile::CreatePath(Utf8(deep + "/e/")));
    // This has to run before the umask is put back, because a mask of 022 could cut the requested
    // 0777 down to 0755.
    EXPECT_TRUE(MFile::CreateDir(Utf8(deep + "/shared"), 0777));
    umask(previous);
    EXPECT_EQ(GetMode(deep + "/e"), 0755);
    EXPECT_EQ(GetMode(deep + "/shared"), 0777);
}

TEST(MFile, PrivateFoldersAreTheUsersOwnAndClosed)
{
    const std::string folder = FreshFolder();
    // The parent "a" does not exist yet, so this call has to make the missing levels as well as
    // the private one.
    MFile::CreatePrivatePath(Utf8(folder + "/a/private"));
    EXPECT_EQ(GetMode(folder + "/a/private"), 0700);
    // One left open by an older version is closed; a link is no private folder.
    chmod((folder + "/a/private").c_str(), 0777);
    MFile::CreatePrivatePath(Utf8(folder + "/a/private"));
    EXPECT_EQ(GetMode(folder + "/a/private"), 0700);
    // The link points to a folder that is already private, so a check that followed links would
    // accept it. The refusal shows that the link itself is examined.
    std::filesystem::create_directory_symlink(folder + "/a/private", folder + "/link");
    EXPECT_TRUE(Throws([&] { MFile::CreatePrivatePath(Utf8(folder + "/link")); },
                       "Could not create path \"" + folder + "/link\". Not a directory", 0));
}

TEST(MFile, CreateFailuresNameTheCallersText)
{
    const std::string folder = FreshFolder();
    WriteBytes(folder + "/file", "x");
    const std::string missingParent = folder + "/missing/child";
    // CreateDir makes one level only. A missing parent is an error, and the message carries the
    // whole path that was asked for.
    EXPECT_TRUE(Throws([&] { MFile::CreateDir(Utf8(missingParent)); },
                       "Could not create path \"" + missingParent + "\". No such file or directory", 0));
    // CreatePath works down from the top and stops at "/file", where a regular file holds the name
    // a folder needs. The message therefore ends there and leaves out "/sub/x".
    EXPECT_TRUE(Throws([&] { MFile::CreatePath(Utf8(folder + "/file/sub/x")); },
                       "Could not create path \"" + folder + "/file\". File exists",
                       0)); // the part that failed
}

TEST(MFile, DeletingFoldersAndFiles)
{
    const std::string folder = FreshFolder() + "/tree";
    ASSERT_TRUE(MFile::CreatePath(Utf8(folder + "/sub")));
    WriteBytes(folder + "/sub/f", "x");
    // DeleteDir takes empty folders only, and its refusal must leave the content alone: the steps
    // below still need "sub/f".
    EXPECT_TRUE(Throws([&] { MFile::DeleteDir(Utf8(folder)); },
                       "Could not remove directory \"" + folder + "\". Directory not empty", 0));
    EXPECT_TRUE(Throws([&] { MFile::DeleteFile(Utf8(folder)); },
                       "There is no file \"" + folder + "\". Is a directory", 0));
    MFile::DeleteFile(Utf8(folder + "/sub/f"));
    EXPECT_FALSE(MFile::Exists(Utf8(folder + "/sub/f")));
    WriteBytes(folder + "/sub/g", "x");
    // Unlike DeleteDir, Delete takes a folder with all it holds, here "sub" and "g".
    MFile::Delete(Utf8(folder));
    EXPECT_FALSE(MFile::Exists(Utf8(folder)));
    // Deleting what is already gone is an error, so a caller cannot treat Delete as harmless to
    // repeat.
    EXPECT_TRUE(Throws([&] { MFile::Delete(Utf8(folder)); },
                       "Could not delete object \"" + folder + "\". No such file or directory", 0));
    const std::string empty = FreshFolder() + "/empty";
    ASSERT_TRUE(MFile::CreateDir(Utf8(empty)));
    MFile::DeleteDir(Utf8(empty));
    EXPECT_FALSE(MFile::Exists(Utf8(empty)));
}

TEST(MFile, DeleteNeverFollowsSymbolicLinks)
{
    const std::string folder = FreshFolder();
    const std::string outside = folder + "/outside";
    ASSERT_TRUE(MFile::CreatePath(Utf8(outside)));
    WriteBytes(outside + "/precious", "keep");
    ASSERT_TRUE(MFile::CreatePath(Utf8(folder + "/victim/inner")));
    // One link sits directly in the deleted folder and one a level deeper, so both the first level
    // and the recursion are tried. Following either would destroy "precious".
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/victim/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/victim/inner/link2").c_str()), 0);
    MFile::Delete(Utf8(folder + "/victim"));
    EXPECT_FALSE(MFile::Exists(Utf8(folder + "/victim")));
    EXPECT_EQ(ReadBytes(outside + "/precious"), "keep");
    // A link given directly is removed itself.
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/direct").c_str()), 0);
    MFile::Delete(Utf8(folder + "/direct"));
    EXPECT_EQ(ReadBytes(outside + "/precious"), "keep");
}

TEST(MFile, ADeletionStopsAtAnotherFileSystemMountedInTheTree)
{
    // A file system mounted inside the tree stays whole, and what stayed is named.
    const std::string folder = FreshFolder();
    const std::string mount = folder + "/tree/sub/mnt";
    ASSERT_TRUE(MFile::CreatePath(Utf8(mount)));
    // Mounting needs privileges that many test environments lack, so a refusal skips the test and
    // does not fail it.
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    // Declared only once the mount has succeeded, so its destructor runs on every later way out,
    // including a failed ASSERT, and never for a mount that was not made.
    struct Unmount
    {
        std::string path;
        // MNT_DETACH takes the mount out of the tree at once, even if something still has a file
        // open in it.
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount};
    // Both ways of deleting must stop at the mount. The second round can reuse the tree because
    // the mount point, and so the folders above it, survive the first.
    for (const bool throughTheTargetFolder : {false, true}) {
        SCOPED_TRACE(throughTheTargetFolder ? "MTargetFolder::DeleteChild" : "MFile::Delete");
        MFile::CreatePath(Utf8(mount + "/deep")); // there after the first round
        WriteBytes(mount + "/deep/kick.wav", "kick");
        // Written anew each round, since the round before has deleted it.
        WriteBytes(folder + "/tree/ours.txt", "ours");
        if (throughTheTargetFolder) {
            // DeleteChild works from an open descriptor of the parent and the entry's name. The
            // full path is passed beside them and supplies the text for messages.
            const int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(parent, 0);
            // The two ways name different things: DeleteChild reports the mount point that stopped
            // it, MFile::Delete below the folder it was given.
            EXPECT_TRUE(
                Throws([&] { MTargetFolder::DeleteChild(parent, Utf8("tree"), Utf8(folder + "/tree")); },
                       "Could not delete object \"" + mount + "\". Invalid cross-device link", 0));
            close(parent);
        } else {
            EXPECT_TRUE(Throws([&] { MFile::Delete(Utf8(folder + "/tree")); },
                               "Could not delete object \"" + folder + "/tree\". Invalid cross-device link",
                               0));
        }
        EXPECT_EQ(ReadBytes(mount + "/deep/kick.wav"), "kick");
        // A stopped deletion is not undone: the tree's own files are gone although the call threw.
        EXPECT_FALSE(MFile::Exists(Utf8(folder + "/tree/ours.txt")));
    }
}

TEST(MFile, ADeletionStopsAtAFolderBoundInTheTreeFromTheSameFileSystem)
{
    // A bind mount shares the device of the tree it stands in: the user's folder behind it stays.
    const std::string folder = FreshFolder();
    const std::string users = folder + "/samples";
    const std::string mount = folder + "/tree/sub/mnt";
    ASSERT_TRUE(MFile::CreatePath(Utf8(mount)));
    ASSERT_TRUE(MFile::CreatePath(Utf8(users)));
    WriteBytes(users + "/kick.wav", "kick");
    // For MS_BIND the kernel ignores the file system type and the data argument, hence the null
    // pointers.
    if (::mount(users.c_str(), mount.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a folder cannot be bound here: " << std::strerror(errno);
    struct Unmount
    {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount};
    WriteBytes(folder + "/tree/ours.txt", "ours");
    // The error is the same as for a foreign file system although the device number is equal, so
    // comparing st_dev alone would not pass here.
    EXPECT_TRUE(Throws([&] { MFile::Delete(Utf8(folder + "/tree")); },
                       "Could not delete object \"" + folder + "/tree\". Invalid cross-device link", 0));
    // Read through the folder's own path, not through the mount, to show that the user's data
    // itself survived.
    EXPECT_EQ(ReadBytes(users + "/kick.wav"), "kick");
    EXPECT_FALSE(MFile::Exists(Utf8(folder + "/tree/ours.txt")));
}

TEST(MFile, RenameNeverReplacesTheDestination)
{
    const std::string folder = FreshFolder();
    WriteBytes(folder + "/a é", "A");
    WriteBytes(folder + "/b", "B");
    // The system's plain rename() silently replaces an existing file, so the refusal has to come
    // from MFile. Both contents are checked afterwards.
    EXPECT_TRUE(Throws([&] { MFile::Rename(Utf8(folder + "/a é"), Utf8(folder + "/b")); },
                       "Could not rename file \"" + folder + "/a é\" to \"" + folder + "/b\". File exists",
                       0));
    EXPECT_EQ(ReadBytes(folder + "/a é"), "A");
    EXPECT_EQ(ReadBytes(folder + "/b"), "B");
    MFile::Rename(Utf8(folder + "/a é"), Utf8(folder + "/c $(x)"));
    EXPECT_FALSE(MFile::Exists(Utf8(folder + "/a é")));
    EXPECT_EQ(ReadBytes(folder + "/c $(x)"), "A");
}

TEST(MFile, RenameAcrossFileSystemsCopiesThenDeletes)
{
    struct stat shm, sandbox;
    // The order matters: st_dev is read only after both stat calls have filled their structures.
    // On a single file system a plain rename would do, and the copying path would go untested.
    if (stat("/dev/shm", &shm) != 0 || stat(SandboxRoot().c_str(), &sandbox) != 0 ||
        shm.st_dev == sandbox.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system";
    const std::string folder = FreshFolder();
    ASSERT_TRUE(MFile::CreatePath(Utf8(folder + "/tree/sub")));
    WriteBytes(folder + "/tree/sub/f", "data");
    // The process id keeps runs at the same time apart in this shared folder.
    const std::string target = "/dev/shm/vantreel-move-" + std::to_string(getpid()) + " ü";
    MFile::Rename(Utf8(folder + "/tree"), Utf8(target));
    EXPECT_FALSE(MFile::Exists(Utf8(folder + "/tree")));
    EXPECT_EQ(ReadBytes(target + "/sub/f"), "data");
    // Back again onto an existing destination: refused, nothing lost.
    ASSERT_TRUE(MFile::CreatePath(Utf8(folder + "/tree")));
    // The destination is an empty folder, which rename() could replace within one file system;
    // here even that is refused.
    EXPECT_THROW(MFile::Rename(Utf8(target), Utf8(folder + "/tree")), MException);
    EXPECT_EQ(ReadBytes(target + "/sub/f"), "data");
    // The target lies outside the sandbox, so the test removes it itself.
    MFile::Delete(Utf8(target));
}

// Runs with TZ set to a zone far from UTC, so a local-time reading would show.
class MFileTimes : public testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ"))
            mOld = old, mHadOld = true;
        setenv("TZ", "America/St_Johns", 1); // UTC-3:30 or -2:30
        // Makes the C library read TZ again; changing the variable alone need not affect later
        // conversions.
        tzset();
    }
    void TearDown() override
    {
        if (mHadOld)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string mOld;
    // Tells an unset TZ from an empty one, which mOld alone could not.
    bool mHadOld = false;
};

TEST_F(MFileTimes, DatesAreUTCBothWays)
{
    const std::string file = FreshFolder() + "/dated \"file\"";
    WriteBytes(file, "x");
    const MDateTime written(MDate(2021, 7, 4), MTime(12, 34, 56));
    // The times come in the order creation, modification, access; a null pointer leaves that one
    // out. Taken as local time, 12:34:56 at UTC-2:30 would be stored as 15:04:56 UTC, 9000 seconds
    // too late.
    MFile::SetFileTime(Utf8(file), nullptr, &written, &written);
    // GNU stat reads the stored seconds: 2021-07-04 12:34:56 UTC.
    EXPECT_EQ(RunCommand("stat -c '%Y %X' " + ShellQuote(file)), "1625402096 1625402096\n");
    MDateTime modification, access;
    // A marker value that GetFileTime must leave as it is.
    modification.Time.Fraction = 77;
    MFile::GetFileTime(Utf8(file), nullptr, &modification, &access);
    EXPECT_EQ(modification.Date, written.Date);
    EXPECT_EQ(modification.Time.Hour, 12);
    EXPECT_EQ(modification.Time.Second, 56);
    EXPECT_EQ(modification.Time.Fraction, 77); // only the calendar fields change
    EXPECT_EQ(access.Date, written.Date);
    // Writing back what was read changes nothing.
    MFile::SetFileTime(Utf8(file), nullptr, &modification, nullptr);
    EXPECT_EQ(RunCommand("stat -c '%Y' " + ShellQuote(file)), "1625402096\n");
    MDateTime creation;
    MFile::GetFileTime(Utf8(file), &creation, nullptr, nullptr);
    // The creation time depends on when the test runs, so only a lower bound can be checked.
    EXPECT_GE(creation.Date.Year, 2021);
}

TEST_F(MFileTimes, MissingFilesThrow)
{
    const std::string file = FreshFolder() + "/none";
    MDateTime value;
    // The two blanks after "of" belong to the expected message.
    EXPECT_TRUE(Throws([&] { MFile::GetFileTime(Utf8(file), &value, nullptr, nullptr); },
                       "Cannot retrieve file time of  \"" + file + "\". No such file or directory", 0));
    EXPECT_TRUE(Throws([&] { MFile::SetFileTime(Utf8(file), nullptr, &value, nullptr); },
                       "Cannot change file time for \"" + file + "\". No such file or directory", 0));
    EXPECT_TRUE(Throws([&] { MFile::SetFilePermissions(Utf8(file), 0644); },
                       "Cannot change file attributes for \"" + file + "\". No such file or directory", 0));
}

TEST(MFile, SetCurrentPathTakesUTF8AndIgnoresRefusal)
{
    // With a null buffer and size 0, glibc's getcwd allocates the result, which the caller frees.
    char* old = getcwd(nullptr, 0);
    const std::string folder = FreshFolder();
    MFile::SetCurrentPath(Utf8(folder));
    char* now = getcwd(nullptr, 0);
    EXPECT_EQ(std::string(now), folder);
    // A folder that cannot be entered raises no exception and leaves the current one in place, so
    // callers get no sign of the failure.
    MFile::SetCurrentPath(Utf8(folder + "/missing"));
    char* still = getcwd(nullptr, 0);
    EXPECT_EQ(std::string(still), folder);
    // The current folder belongs to the whole process, so later tests would otherwise start from
    // this one.
    EXPECT_EQ(chdir(old), 0);
    std::free(old);
    std::free(now);
    std::free(still);
}

} // namespace
