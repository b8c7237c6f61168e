/*
 * Runs path functions over tables of inputs and expected texts: joining, changing extensions,
 * making paths relative, splitting and normalising. These work on text and mostly need no existing
 * files, while the later tests also use the HOME variable, the user database and the current
 * folder. Results are compared as UTF-8, and SCOPED_TRACE names the failing row. Tests that change
 * the environment or the current folder affect the whole process, so they keep the change to their
 * own scope or undo it.
 */
#include "io/MPathFormat.h"

#include "tests/kernel/TestCommand.h"
#include "tests/kernel/TestEnvironment.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using Path = MPathFormat<0>;
using Text = MStringT<60>;

// Lets expected values be built from the folder the tests happen to run in.
std::string Current()
{
    return ToUTF8(Path::GetCurrentPath());
}

// Shared by three tables, where the two inputs are the first and second arguments of the function
// under test: folder and relative path, path and new extension, or path and base.
struct JoinCase
{
    const char* folder;
    const char* relative;
    const char* result;
};

TEST(MPathFormat, AppendPathJoinsAndClimbs)
{
    // Leading ".." parts each remove one name from the folder. For "/a" and "../../x" the first
    // removes "a", and the second finds nothing left and stays in the text, giving "/../x". A
    // folder that itself ends in ".." has no name to remove, so the parts add up. A "." is kept as
    // it is.
    constexpr JoinCase kCases[] = {
        {"/a/b", "file", "/a/b/file"},
        {"/a/b/", "/file", "/a/b/file"},
        {"/a/b", "../file", "/a/file"},
        {"/a", "../../x", "/../x"}, // climbing stops at the root
        {"a", "../x", "x"},
        {"..", "..", "../.."},
        {"/a", "./x", "/a/./x"},
        {"/", "x", "/x"},
        {"/", "../x", "/../x"},
        {"/", "", ""},
        {"/a", "", "/a"},
        // beyond the table
        {"", "x", "x"},
        {"/a", "/", "/a"},
        {"\\", "x", "\\x"},
        {"/", "/x", "/x"},
        {"../..", "../x", "../../../x"},
        {"/a/b/c", "..", "/a/b/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.relative);
        EXPECT_EQ(ToUTF8(Path::AppendPath(c.folder, c.relative)), c.result);
    }
}

TEST(MPathFormat, ChangeExtensionReplacesOnlyInTheFileName)
{
    // A dot counts only after the last separator, and a backslash is a separator too, so "a.b/c"
    // gains an extension instead of losing one. In ".bashrc" the leading dot starts the extension
    // and the whole name is replaced. An empty extension still leaves the dot.
    constexpr JoinCase kCases[] = {
        {"a/b.txt", "png", "a/b.png"}, {"a.b/c", "png", "a.b/c.png"}, {"a", "png", "a.png"},
        {".bashrc", "png", ".png"},    {"a/b.txt", "", "a/b."},       {"a.b\\c", "png", "a.b\\c.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.folder) + " ext " + c.relative);
        EXPECT_EQ(ToUTF8(Path::ChangeExtension(c.folder, c.relative)), c.result);
    }
    // Appending adds a dot and the text without looking for an extension that is already there.
    EXPECT_EQ(ToUTF8(Path::AppendExtension("a.txt", "")), "a.txt.");
    EXPECT_EQ(ToUTF8(Path::AppendExtension("a", "b")), "a.b");
}

TEST(MPathFormat, GetRelativePathComparesComponentsAsNames)
{
    // Whole components are compared, ignoring case. "/a/b/c" and "/a/x" share "a", so one ".."
    // leaves "x" and "b/c" follows. Equal paths give an empty text, and a path that shares no
    // component with the base comes back unchanged.
    constexpr JoinCase kCases[] = {
        {"/a/b/c", "/a/x", "../b/c"},
        {"/a/b", "/a", "b"},
        {"/A/b", "/a", "b"},
        {"/a", "/a/b", ".."},
        {"x/y", "/a", "x/y"},
        {"/a/b", "/A/B", ""},
        // beyond the table
        {"/a/b", "/", "/a/b"},
        {"/a/b", "", "/a/b"},
        {"/a/b/c", "/a/x/y", "../../b/c"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.folder) + " against " + c.relative);
        EXPECT_EQ(ToUTF8(Path::GetRelativePath(c.folder, c.relative)), c.result);
    }
    // Diacritics are ignored (a borrowed literal would hold UTF-8 bytes, not characters).
    EXPECT_EQ(ToUTF8(Path::GetRelativePath(Text::CreateUTF16(u"/Über/x"), "/uber")), "x");
}

struct SplitCase
{
    // The function pointer lets one table cover five functions. The name stands beside it because
    // a pointer would tell nothing in a failure message.
    Text (*operation)(const Text&);
    const char* name;
    const char* input;
    const char* result;
};

TEST(MPathFormat, SplitsPathsAtTheLastSeparator)
{
    // A path without a separator has "/" as its folder. A trailing separator means an empty file
    // name, so "/a/b/" splits into "/a/b" and "". A name that ends in a dot has an empty
    // extension, and ExtractFilePathNoExt then keeps the dot.
    const SplitCase kCases[] = {
        {Path::ExtractPath, "ExtractPath", "/a", "/"},
        {Path::ExtractPath, "ExtractPath", "file.txt", "/"},
        {Path::ExtractPath, "ExtractPath", "/a/b/", "/a/b"},
        {Path::ExtractPath, "ExtractPath", "C:\\dir/x", "C:"}, // the last "\" wins over a later "/"
        {Path::ExtractPath, "ExtractPath", "", "/"},
        {Path::ExtractPath, "ExtractPath", "a/b", "a"},
        {Path::ExtractFileName, "ExtractFileName", "/a/b/", ""},
        {Path::ExtractFileName, "ExtractFileName", "/a/b.c", "b.c"},
        {Path::ExtractFileName, "ExtractFileName", "name", "name"},
        {Path::ExtractFileName, "ExtractFileName", "C:\\dir/x", "dir/x"},
        {Path::ExtractExtension, "ExtractExtension", ".bashrc", "bashrc"},
        {Path::ExtractExtension, "ExtractExtension", "a.", ""},
        {Path::ExtractExtension, "ExtractExtension", "/d.x/a.TaR.Gz", "Gz"},
        {Path::ExtractExtension, "ExtractExtension", "/d.x/a", ""},
        {Path::ExtractFileNameNoExt, "ExtractFileNameNoExt", ".bashrc", ""},
        {Path::ExtractFileNameNoExt, "ExtractFileNameNoExt", "/d/a.b.c", "a.b"},
        {Path::ExtractFileNameNoExt, "ExtractFileNameNoExt", "/d.x/a", "a"},
        {Path::ExtractFilePathNoExt, "ExtractFilePathNoExt", "dir/a.", "dir/a."},
        {Path::ExtractFilePathNoExt, "ExtractFilePathNoExt", "dir/a.txt", "dir/a"},
        {Path::ExtractFilePathNoExt, "ExtractFilePathNoExt", "d.x/a", "d.x/a"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.input);
        EXPECT_EQ(ToUTF8(c.operation(c.input)), c.result);
    }
}

TEST(MPathFormat, IsDrivePathNamesVolumesDirectly)
{
    // A volume is exactly one component below the mount folder: the folder itself, a trailing
    // slash or a deeper path does not match.
    EXPECT_TRUE(Path::IsDrivePath("/Volumes/X"));
    EXPECT_TRUE(Path::IsDrivePath("/volumes/X"));
    EXPECT_FALSE(Path::IsDrivePath("/Volumes"));
    EXPECT_FALSE(Path::IsDrivePath("/Volumes/X/"));
    EXPECT_TRUE(Path::IsDrivePath("/mnt/usb"));
    EXPECT_FALSE(Path::IsDrivePath("/mnt/usb/folder"));
}

TEST(MPathFormat, GetCorrectPathNormalises)
{
    const ScopedEnvironment home("HOME", "/home/Zoë blank");
    struct Case
    {
        const char* input;
        // A std::string, since some results are put together from the current folder at run time.
        std::string result;
    } const kCases[] = {
        {"", "/"},
        {"/a/", "/a"},
        {"/a//", "/a/"},
        {"/", "/"},
        {"C:\\x\\y", Current() + "/C:/x/y"},
        {"rel/../x", Current() + "/rel/../x"},
        {"~", "/home/Zoë blank"},
        {"~/Documents", "/home/Zoë blank/Documents"}, // HOME is decoded as UTF-8
    };
    // One trailing slash is removed, so "/a//" keeps one. Backslashes become slashes, and "C:" is
    // an ordinary name here, which makes that path relative to the current folder. A ".." inside
    // the path is not resolved.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ToUTF8(Path::GetCorrectPath(c.input)), c.result);
    }
}

TEST(MPathFormat, WithoutAnAbsoluteHOMETheHomeIsThePasswordDatabases)
{
    // The user's entry as getent reads it: its sixth field is the home folder.
    std::string entry = RunCommand("getent passwd " + std::to_string(geteuid()));
    // Each pass erases the text up to and including the next colon, so after five passes the home
    // folder stands first.
    for (int field = 0; field < 5; ++field)
        entry.erase(0, entry.find(':') + 1);
    const std::string passwordHome = entry.substr(0, entry.find(':'));
    ASSERT_EQ(passwordHome.front(), '/') << entry;
    // None of these values starts with a slash, so each has to be passed over. A null pointer
    // stands for an unset variable.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home", "~"}) {
        SCOPED_TRACE(value != nullptr ? value : "unset");
        const ScopedEnvironment home("HOME", value);
        EXPECT_EQ(ToUTF8(Path::GetCorrectPath("~/x")), passwordHome + "/x");
    }
}

TEST(MPathFormat, GetCurrentPathHasNoLengthLimitAndDecodesUTF8)
{
    char* old = getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    std::string deep = testing::TempDir() + "cwd-Größe 'q' $(x)";
    // The results are not checked, as the folders may remain from an earlier run; the chdir below
    // fails if one is really missing.
    mkdir(deep.c_str(), 0700);
    // Past the 256 bytes that a fixed buffer would hold.
    for (int i = 0; i < 12; ++i) {
        // Each level adds 7 + 30 = 37 bytes, so twelve levels add 444.
        deep += "/level-" + std::string(30, char('a' + i));
        mkdir(deep.c_str(), 0700);
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    // The expected path is asked from the system instead of taken from the built one, which may
    // lead through links.
    char* real = getcwd(nullptr, 0);
    const std::string actual = ToUTF8(Path::GetCurrentPath());
    // Going back comes before the comparisons, so a failure there cannot leave later tests in the
    // deep folder. It is an EXPECT so that both buffers are still freed.
    EXPECT_EQ(chdir(old), 0);
    EXPECT_GT(actual.size(), 256u);
    EXPECT_EQ(actual, std::string(real));
    std::free(real);
    std::free(old);
}

} // namespace
