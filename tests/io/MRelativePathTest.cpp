/*
 * Checks the two layers that keep written files inside a target folder. The first judges the text
 * of a relative path and refuses anything but plain names joined by slashes. The second creates
 * files and folders below a target and must not pass through symbolic links found there, which the
 * text of a path cannot reveal. The link test therefore places links to an outside folder and file
 * first, then looks at both sides after each attempt.
 */
#include "io/MRelativePath.h"
#include "io/MFileStream.h"
#include "io/MTargetFolder.h"

#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

namespace {

TEST(MRelativePathTest, AcceptsOnlyPlainRelativeComponents)
{
    struct Case
    {
        const char16_t* path;
        bool safe;
    };
    // A component is refused when it is exactly "." or "..", so "..a" and "b.." pass as ordinary
    // names. "a/.." is refused although it would not leave the folder. Empty components,
    // backslashes and control characters, 0x7f and 0x85 among them, are refused as well.
    const Case cases[] = {
        {u"a", true},       {u"a/b.txt", true},    {u"..a/b..", true},      {u"Zoë/ünï $(x) `y`", true},
        {u".hidden", true}, {u"", false},          {u"/etc/passwd", false}, {u"..", false},
        {u"../x", false},   {u"a/../../x", false}, {u"a/..", false},        {u"./a", false},
        {u"a/./b", false},  {u"a//b", false},      {u"a/", false},          {u"a\\..\\b", false},
        {u"a\tb", false},   {u"a\nb", false},      {u"a\x7f", false},       {u"a\x85", false},
        {u"a\x01", false},
    };
    for (const Case& c : cases) {
        const MStringT<60> path = MStringT<60>::CreateUTF16(c.path);
        EXPECT_EQ(MRelativePath::IsSafe(path), c.safe) << ToUTF8(path);
    }
    // The length is given explicitly because the zero character would otherwise end the text, and
    // the path would be judged as plain "a".
    const std::u16string withNul(u"a\0b", 3);
    EXPECT_FALSE(MRelativePath::IsSafe(MStringT<60>::CreateUTF16(withNul.data(), 3)));
    EXPECT_TRUE(Throws([] { MRelativePath::Check("../x"); }, "Unsafe path \"../x\" refused.", 0));
    const MStringList parts = MRelativePath::Split("a/bc/d");
    ASSERT_EQ(parts.GetCount(), 3);
    EXPECT_EQ(ToUTF8(parts[1]), "bc");
}

TEST(MTargetFolderTest, NeverFollowsLinksPlantedInside)
{
    const std::string base = FreshFolder();
    const std::string target = base + "/target";
    const std::string outside = base + "/outside";
    std::filesystem::create_directories(target);
    std::filesystem::create_directories(outside);
    WriteBytes(outside + "/victim", "original");
    std::filesystem::create_directory_symlink(outside, target + "/linkdir");
    std::filesystem::create_symlink(outside + "/victim", target + "/victim");

    MTargetFolder folder(Utf8(target));
    MFileStream stream;
    // A link to a folder is not a folder to write into.
    EXPECT_TRUE(Throws([&] { folder.CreateFile("linkdir/new", stream); },
                       "Could not create path \"" + target + "/linkdir\". Not a directory", 0));
    EXPECT_TRUE(Throws([&] { folder.CreateFolder("linkdir/sub"); },
                       "Could not create path \"" + target + "/linkdir\". Not a directory", 0));
    // A link at the file's name is replaced by the new file.
    folder.CreateFile("victim", stream);
    stream.Write("new", 3);
    stream.Close();
    // Had the link been opened for writing, the new bytes would have landed in the outside file.
    EXPECT_EQ(ReadBytes(outside + "/victim"), "original");
    EXPECT_EQ(ReadBytes(target + "/victim"), "new");
    EXPECT_FALSE(std::filesystem::is_symlink(target + "/victim"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/new"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/sub"));

    // The missing parent folders are created along with the file.
    folder.CreateFile("deep/er/file", stream);
    stream.Close();
    EXPECT_TRUE(folder.Exists("deep/er/file"));
    EXPECT_TRUE(folder.Exists("deep/er"));
    EXPECT_FALSE(folder.Exists("linkdir/victim")); // only through the link
    // This folder does exist, so the answer comes from refusing the path and not from a failed
    // lookup.
    EXPECT_FALSE(folder.Exists("../outside"));
}

} // namespace
