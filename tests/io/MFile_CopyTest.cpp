/*
 * Checks MFile's file size query and its copying of single files and whole folder trees. Contents
 * are compared byte for byte, partly with the cmp and diff programs, so the result does not rest
 * on MFile's own reading. Copies are expected to end with mode 0777, whatever the mode of the
 * source.
 */
#include "io/MFile.h"

#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(MFileCopy, GetFileSizeGivesMinusOneWhenUnreadable)
{
    const std::string folder = FreshFolder();
    WriteBytes(folder + "/f ü", std::string(70000, 'x'));
    EXPECT_EQ(MFile::GetFileSize(Utf8(folder + "/f ü")), 70000);
    EXPECT_EQ(MFile::GetFileSize(Utf8(folder + "/missing")), -1);
    // A folder gives -1 too, not the size of its directory entry.
    EXPECT_EQ(MFile::GetFileSize(Utf8(folder)), -1);
}

TEST(MFileCopy, CopyFileCopiesEveryByteAndSetsMode0777)
{
    const std::string folder = FreshFolder();
    // The sizes lie on and around 65536, where block-wise copying tends to go wrong, plus an empty
    // file and 1048579 bytes, which is 16 blocks of 65536 and 3 bytes over.
    for (const size_t size :
         {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(1 << 20) + 3}) {
        SCOPED_TRACE(size);
        const std::string source = folder + "/source \"" + std::to_string(size) + "\"";
        const std::string target = folder + "/target $(x) " + std::to_string(size);
        WriteBytes(source, RandomBytes(size, static_cast<unsigned>(size)));
        // These 34 bytes outlast the sources of 0 and 1 byte, so a copy that did not cut the old
        // target would leave a stale tail.
        WriteBytes(target, "stale and longer than some sources");
        MFile::CopyFile(Utf8(source), Utf8(target));
        // cmp prints nothing for equal files, so "same" alone means that both length and content
        // match.
        EXPECT_EQ(RunCommand("cmp " + ShellQuote(source) + " " + ShellQuote(target) + " && echo same"),
                  "same\n");
        // The target existed before, and a mode passed to open() counts only for new files, so
        // CopyFile has to set it explicitly.
        EXPECT_EQ(GetMode(target), 0777);
    }
}

TEST(MFileCopy, CopyFileAcrossFileSystems)
{
    // The system may refuse to copy between file systems; blocks through memory then do it.
    const std::string source = "/dev/shm/vantreel-copy-" + std::to_string(getpid()) + " ü";
    WriteBytes(source, RandomBytes(200003, 9));
    const std::string target = FreshFolder() + "/copied";
    MFile::CopyFile(Utf8(source), Utf8(target));
    EXPECT_EQ(ReadBytes(target), ReadBytes(source));
    // The source lies outside the sandbox and is removed by hand.
    unlink(source.c_str());
}

TEST(MFileCopy, CopyFileToKeepsTheName)
{
    const std::string folder = FreshFolder();
    MFile::CreatePath(Utf8(folder + "/into"));
    WriteBytes(folder + "/näme.txt", "abc");
    // The second argument is the folder; the file name is taken from the source.
    MFile::CopyFileTo(Utf8(folder + "/näme.txt"), Utf8(folder + "/into"));
    EXPECT_EQ(ReadBytes(folder + "/into/näme.txt"), "abc");
}

TEST(MFileCopy, CopyFileFailsWithTheStreamError)
{
    const std::string folder = FreshFolder();
    EXPECT_TRUE(Throws([&] { MFile::CopyFile(Utf8(folder + "/none"), Utf8(folder + "/out")); },
                       "File \"" + folder +
                           "/none\" could not be opened. Make sure that it exists. No such file or "
                           "directory",
                       257));
    // A source that cannot be opened must not leave an empty target behind.
    EXPECT_FALSE(MFile::Exists(Utf8(folder + "/out")));
}

TEST(MFileCopy, CopyReproducesAFolderTree)
{
    const std::string folder = FreshFolder();
    const std::string source = folder + "/src 'q'";
    MFile::CreatePath(Utf8(source + "/a/b $(c)"));
    // An empty folder has no file that would cause it to be made, so the copy must create folders
    // in their own right.
    MFile::CreatePath(Utf8(source + "/empty"));
    WriteBytes(source + "/top.bin", RandomBytes(100000, 1));
    WriteBytes(source + "/a/ü.txt", "u");
    WriteBytes(source + "/a/b $(c)/deep", "d");
    // "copy" does not exist either, so Copy has to make the target's missing parents.
    const std::string target = folder + "/copy/of tree";
    MFile::Copy(Utf8(source), Utf8(target));
    EXPECT_EQ(RunCommand("diff -r " + ShellQuote(source) + " " + ShellQuote(target) + " && echo same"),
              "same\n");
    // diff -r compares names and contents but not modes, so these are checked one by one; the
    // empty text stands for the root of the copy.
    for (const char* path : {"", "/a", "/a/b $(c)", "/empty", "/top.bin", "/a/ü.txt", "/a/b $(c)/deep"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(GetMode(target + path), 0777);
    }
    // A single file goes through CopyFile.
    MFile::Copy(Utf8(source + "/top.bin"), Utf8(folder + "/single"));
    EXPECT_EQ(ReadBytes(folder + "/single"), ReadBytes(source + "/top.bin"));
}

} // namespace
