/*
 * Builds real folders in a sandbox, lists them through MFile and compares names, order and flags
 * with exact lists. Tests of plain listings go through List, which wraps GetFileList and turns its
 * result into UTF-8 strings; those of the root, the users folder and the drives step an Iterator
 * by hand, because the flags of an entry matter there too. MakeTree supplies the tree whose
 * contents the expected lists spell out, so a file added to it changes several of them. Where the
 * machine decides the contents, the expectation comes from the ls command.
 */
#include "io/MDirectoryTreeBase.h"
#include "io/MFile.h"
#include "io/MFileDescriptor.h"
#include "io/MFileFilterBase.h"

#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using S = MFile::SystemPath;

std::vector<std::string> ToVector(const MStringList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(ToUTF8(list[i]));
    return items;
}

std::vector<std::string> List(const std::string& base, const std::string& folder, char folders, char files,
                              char recursive, const MFileFilterBase* filter = nullptr,
                              MFile::GetFileListProgress* progress = nullptr)
{
    MStringList list;
    MFile::GetFileList(folders, files, Utf8(base), Utf8(folder), recursive, list, filter, progress);
    return ToVector(list);
}

// A listing fixture: a folder with files, a sub-folder tree, a link to a folder and a link back up.
std::string MakeTree()
{
    // The quotes, the space and "$(x)" would be changed by a shell that got the path unquoted, so
    // the listings also show that names are taken literally.
    const std::string folder = FreshFolder() + "/top \"q\" $(x)";
    MFile::CreatePath(Utf8(folder + "/sub/deeper"));
    // Made before "b 9.txt" but expected after it: the order compares 9 with 10 as numbers, while
    // by characters "1" would come first.
    WriteBytes(folder + "/b 10.txt", "");
    WriteBytes(folder + "/b 9.txt", "");
    WriteBytes(folder + "/A.txt", "");
    WriteBytes(folder + "/x.bin", "");
    WriteBytes(folder + "/sub/inner.txt", "");
    WriteBytes(folder + "/sub/deeper/last.bin", "");
    // The link leads from sub back to its parent, so a recursion that followed it would walk the
    // same tree again.
    symlink("..", (folder + "/sub/up").c_str());
    return folder;
}

struct TxtOnly : MFileFilterBase
{
    bool Is(const MStringT<60>& name) const override { return ToUTF8(name).ends_with(".txt"); }
};

TEST(MFileListing, TheRootShowsTheNineSpecialEntries)
{
    // VANTREEL_ROOT must be set by now, since a std::string cannot be built from the null that
    // getenv gives for a missing variable.
    const std::string root = std::getenv("VANTREEL_ROOT");
    const std::vector<std::string> expected = {
        root + "/opt",
        root + "/usr/local",
        root + "/usr",
        "/home",
        "/Volumes",
        ToUTF8(S::Get(S::user)),
        ToUTF8(S::Get(S::userdesktop)),
        ToUTF8(S::Get(S::userdocuments)),
        ToUTF8(S::Get(S::download)),
    };
    // The empty path has to give the same entries as "/".
    for (const char* path : {"/", ""}) {
        SCOPED_TRACE(path);
        MFile::Iterator iterator(path, 0, 0, nullptr);
        MFileDescriptor entry;
        std::vector<std::string> texts;
        while (iterator.GetNext(entry)) {
            EXPECT_TRUE(entry.folder && entry.nameOnly);
            // The size is read before push_back, so it is the index of the current entry: 0 to 4
            // need priority 0, the four user folders at 5 to 8 need 1.
            EXPECT_EQ(entry.priority, texts.size() >= 5 ? 1 : 0);
            texts.push_back(ToUTF8(entry.text));
        }
        EXPECT_EQ(texts, expected);
        EXPECT_FALSE(iterator.GetNext(entry)); // stays at the end
    }
    // Compared as sets, because only the iterator's order is fixed by this test.
    std::vector<std::string> listed = List("", "/", 1, 1, 0);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              std::set<std::string>(expected.begin(), expected.end()));
}

TEST(MFileListing, UsersEndsWithTheUsersOwnFolder)
{
    MFile::Iterator iterator("/Users", 1, 1, nullptr);
    MFileDescriptor entry;
    std::vector<std::string> texts;
    while (iterator.GetNext(entry))
        texts.push_back(ToUTF8(entry.text));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), ToUTF8(S::Get(S::user)));
    // entry is read after the loop, so the GetNext that returned false must have left the last
    // entry in it.
    EXPECT_EQ(entry.priority, 1);
    EXPECT_TRUE(entry.nameOnly);
    // The catalog's part is what ls shows of /home.
    std::vector<std::string> fromLs;
    std::istringstream lines(RunCommand("ls -A /home"));
    for (std::string line; std::getline(lines, line);)
        fromLs.push_back(line);
    // The user's own folder is an extra entry that ls does not show, so it goes before the
    // comparison.
    texts.pop_back();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, fromLs);
}

TEST(MFileListing, BaseDecidesHowEntriesAreNamed)
{
    const std::string folder = MakeTree();
    const std::string last = "top \"q\" $(x)";
    EXPECT_EQ(List(folder, folder, 1, 1, 0),
              (std::vector<std::string>{"A.txt", "b 9.txt", "b 10.txt", "sub", "x.bin"}));
    // An empty base leaves whole paths, and folders set to 0 drops "sub".
    EXPECT_EQ(List("", folder, 0, 1, 0), (std::vector<std::string>{folder + "/A.txt", folder + "/b 9.txt",
                                                                   folder + "/b 10.txt", folder + "/x.bin"}));
    // Cutting at the last slash gives the parent, so the names start with the folder's own last
    // component.
    const std::string parent = folder.substr(0, folder.rfind('/'));
    EXPECT_EQ(List(parent, folder, 1, 0, 0), (std::vector<std::string>{last + "/sub"}));
}

TEST(MFileListing, RecursionDescendsWithoutFollowingLinks)
{
    const std::string folder = MakeTree();
    // "sub/up" is listed although folders are off: a link to a folder counts as a file here and is
    // not entered. With files off, below, it is gone.
    EXPECT_EQ(List(folder, folder, 0, 1, 1),
              (std::vector<std::string>{"A.txt", "b 9.txt", "b 10.txt", "sub/deeper/last.bin",
                                        "sub/inner.txt", "sub/up", "x.bin"}));
    EXPECT_EQ(List(folder, folder, 1, 0, 1), (std::vector<std::string>{"sub", "sub/deeper"}));
}

TEST(MFileListing, FiltersNeverHideFolders)
{
    const std::string folder = MakeTree();
    TxtOnly filter;
    // "sub" and "sub/deeper" fail the filter's test but stay; "x.bin", "sub/deeper/last.bin" and
    // the link "sub/up" are dropped.
    EXPECT_EQ(
        List(folder, folder, 1, 1, 1, &filter),
        (std::vector<std::string>{"A.txt", "b 9.txt", "b 10.txt", "sub", "sub/deeper", "sub/inner.txt"}));
}

TEST(MFileListing, APlainFileListsItself)
{
    const std::string folder = MakeTree();
    EXPECT_EQ(List(folder, folder + "/x.bin", 1, 1, 0), (std::vector<std::string>{"x.bin"}));
    // The file obeys the same flags and filter as an entry of a folder, and a missing path gives
    // an empty list, not an exception.
    EXPECT_TRUE(List(folder, folder + "/x.bin", 1, 0, 0).empty());
    TxtOnly filter;
    EXPECT_TRUE(List(folder, folder + "/x.bin", 1, 1, 0, &filter).empty());
    EXPECT_TRUE(List(folder, folder + "/missing", 1, 1, 0).empty());
}

TEST(MFileListing, ProgressCanSkipAFolder)
{
    struct SkipSub : MFile::GetFileListProgress
    {
        // Returning false leaves out what is below the folder, not the folder: "sub" is still
        // listed, "sub/deeper" is not.
        bool Process(const MStringT<60>& folder) override { return !ToUTF8(folder).ends_with("/sub"); }
    } progress;
    const std::string folder = MakeTree();
    EXPECT_EQ(List(folder, folder, 1, 0, 1, nullptr, &progress), (std::vector<std::string>{"sub"}));
}

TEST(MFileListing, DrivesAreTheMountFoldersEntries)
{
    MStringList list;
    MFile::GetDriveList(list);
    const std::vector<std::string> drives = ToVector(list);
    std::istringstream lines(RunCommand("ls -A /mnt 2>/dev/null"));
    // Each entry of /mnt must be among the drives, but further drives are allowed. If ls prints
    // nothing, there is nothing to compare.
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(std::find(drives.begin(), drives.end(), "/mnt/" + line), drives.end()) << line;
    MFile::Iterator iterator("/Volumes", 0, 0, nullptr);
    MFileDescriptor entry;
    while (iterator.GetNext(entry))
        EXPECT_TRUE(entry.folder && entry.nameOnly); // every entry counts as a folder
}

TEST(MDirectoryTreeBase, ShowsTheLastComponentOfNameOnlyEntries)
{
    MFileDescriptor descriptor;
    descriptor.text = "/home/zoë";
    descriptor.nameOnly = true;
    descriptor.priority = 1;
    descriptor.Initialize(0, MFileDescriptor::kFolderNodeFlag);
    const MDirectoryTreeBase node(descriptor);
    // Both sides go through the same conversion from char*, so the result does not depend on how
    // it reads the bytes of "ë".
    EXPECT_EQ(ToUTF8(node.displayName), ToUTF8(MStringT<60>("zoë")));
    EXPECT_TRUE(node.folder);
    EXPECT_EQ(node.priority, 1);
    descriptor.nameOnly = false;
    EXPECT_EQ(ToUTF8(MDirectoryTreeBase(descriptor).displayName), ToUTF8(descriptor.text));
}

} // namespace
