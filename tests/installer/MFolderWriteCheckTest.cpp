// The write check judges folders as the user who runs the program would (AsUser): entries left
// at 0444/0555 are locked for that user.

#include "installer/engine/MFolderWriteCheck.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MFile.h"
#include "kernel/MStringList.h"
#include "tests/installer/AsUser.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Keeps the order given; an empty list gives an empty MStringList, which the case without names
// uses.
MStringList PlugInNames(std::initializer_list<const char*> names)
{
    MStringList list;
    for (const char* name : names)
        list.Add(Utf8(name));
    return list;
}

// Each test gets its own folder and log. The helpers take paths relative to mFolder and return
// full ones, ready to compare with the paths in the log.
class FolderWriteCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = FreshFolder();
        mLog = OpenTestLog();
    }
    void TearDown() override
    {
        MProgramLog::Close();
        // Writable again, so the sandbox can be removed by a user who is not root.
        std::error_code ignored;
        // Owner bits are only added, so 0555 becomes 0755. A folder is handled before the iterator
        // enters it, so it can be read by then. Links are skipped because fs::permissions would
        // follow them and change their targets.
        for (const auto& entry : fs::recursive_directory_iterator(mFolder, ignored))
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    /// Makes a writable folder (0777) and its parents below the test's folder.
    std::string Folder(const std::string& relative)
    {
        std::string path = mFolder;
        // Goes down one part at a time because each level needs its own 0777; create_directories
        // would leave the levels between with the umask's mode. A folder that exists is no error,
        // but it is set to 0777 again.
        for (const auto& part : fs::path(relative)) {
            path += "/" + part.string();
            fs::create_directory(path);
            fs::permissions(path, fs::perms::all);
        }
        return path;
    }
    /// Makes a file: writable (0666) or locked (0444).
    std::string File(const std::string& relative, bool locked = false)
    {
        // This opens the parent folders again, so Lock has to come after the last File call below
        // the same folder.
        Folder(fs::path(relative).parent_path().string());
        const std::string path = mFolder + "/" + relative;
        WriteBytes(path, "x");
        // The mode comes after the writing, since a user who is not root could not open a 0444
        // file to write it.
        fs::permissions(path, locked ? fs::perms(0444) : fs::perms(0666));
        return path;
    }
    /// Locks a folder (0555).
    void Lock(const std::string& relative) { fs::permissions(mFolder + "/" + relative, fs::perms(0555)); }

    /// The log's lines that start with prefix.
    std::vector<std::string> LogLines(const std::string& prefix)
    {
        MProgramLog::Close();
        std::vector<std::string> lines;
        const std::string log = ReadBytes(mLog);
        for (size_t start = 0; start < log.size();) {
            size_t end = log.find("\r\n", start);
            end = end == std::string::npos ? log.size() : end;
            const std::string text = log.substr(start, end - start);
            // Compares behind the 20 characters of the time stamp and drops lines that hold
            // nothing more. An empty prefix therefore takes every line with a text, and "Access
            // test" takes both the OK and the FAILED lines.
            if (text.size() > 20 && text.compare(20, prefix.size(), prefix) == 0)
                lines.push_back(text.substr(20));
            start = end + 2;
        }
        return lines;
    }

    std::string mFolder, mLog;
};

// The same tree is checked twice: first with locked entries that are all exempt, then with one
// more that is not. The single log line at the end covers both runs, so it also shows that the
// exempt entries were not reported.
TEST_F(FolderWriteCheck, LockedEntriesOnlyCountWhenTested)
{
    const std::string top = Folder("top");
    File("top/a.txt");
    File("top/.hidden", true);            // hidden entries are never tested
    File("top/sub/Cacert.PEM", true);     // nor the certificate file
    File("top/cacert.pem.d/x.txt", true); // nor anything below a path holding its name
    Folder("elsewhere");
    File("elsewhere/locked.txt", true);
    fs::create_symlink(mFolder + "/elsewhere", top + "/link"); // links are never followed
    fs::create_symlink(mFolder + "/elsewhere/locked.txt", top + "/sub/file-link");
    EXPECT_TRUE(AsUser([&] { return IsDirectoryFullyWritable(Utf8(top)); }));

    // Two levels down, so the walk has to go into sub-folders; the space and the umlaut must reach
    // the log unchanged.
    const std::string locked = File("top/sub/deeper/z ü.txt", true);
    EXPECT_FALSE(AsUser([&] { return IsDirectoryFullyWritable(Utf8(top)); }));
    EXPECT_EQ(LogLines("Locked"), std::vector<std::string>{"Locked file: " + locked});
}

// The result is false for a locked folder and for a missing one alike, but "Locked file" lines are
// for entries found inside, so a caller cannot count on a line for each failure.
TEST_F(FolderWriteCheck, AFolderLockedItselfGivesNoLine)
{
    const std::string top = Folder("top");
    Lock("top");
    EXPECT_FALSE(AsUser([&] { return IsDirectoryFullyWritable(Utf8(top)); }));
    EXPECT_FALSE(AsUser([&] { return IsDirectoryFullyWritable(Utf8(mFolder + "/missing")); }));
    EXPECT_TRUE(LogLines("Locked").empty());
}

TEST_F(FolderWriteCheck, LockedBundlesOfNamedPlugIns)
{
    // One tree and the names to look for in it. The make function runs only after the scanned
    // folder "s" has been emptied, so rows do not depend on each other.
    struct Case
    {
        const char* what;
        std::function<void()> make;
        std::initializer_list<const char*> names;
        std::string lockedBundle; // below the scanned folder; empty: none found
    };
    // The first row shows that one matching name in the list is enough and that case does not
    // count. In the plain-file row the file is writable (0666) and is still expected as locked: a
    // bundle has to be a folder to pass.
    const Case cases[] = {
        {"a locked file in a named bundle",
         [&] { File("s/Alpha.vst3/Contents/x.so", true); },
         {"beta", "alpha"},
         "Alpha.vst3"},
        {"a bundle found in a sub-folder, diacritics ignored",
         [&] { File("s/Sub/Älpha.component/x", true); },
         {"Alpha"},
         "Sub/Älpha.component"},
        {"no names: nothing is tested", [&] { File("s/Alpha.vst/x", true); }, {}, ""},
        {"another plug-in's bundle", [&] { File("s/Gamma.vst/x", true); }, {"Alpha"}, ""},
        {"a suffix after the extension", [&] { File("s/Alpha.vst.old/x", true); }, {"Alpha"}, ""},
        {"a bundle-like folder is not entered", [&] { File("s/Old.vst3/Alpha.vst/x", true); }, {"Alpha"}, ""},
        {"a bundle that is a plain file", [&] { File("s/Alpha.aaxplugin"); }, {"Alpha"}, "Alpha.aaxplugin"},
        {"a writable bundle", [&] { File("s/Alpha.vst/Contents/x"); }, {"Alpha"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mFolder + "/s");
        Folder("s");
        c.make();
        const MStringList names = PlugInNames(c.names);
        // LogLines closed the log in the round before. The exact comparison below also needs it to
        // start empty, or the second row would see the first row's line as well.
        MProgramLog::Open(Utf8(mLog));
        EXPECT_EQ(AsUser([&] { return ScanDirectoryForLockedBundles(Utf8(mFolder + "/s"), names); }),
                  !c.lockedBundle.empty());
        const std::vector<std::string> lines = LogLines("Locked item");
        if (c.lockedBundle.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string>{"Locked item detected inside bundle: " + mFolder +
                                                      "/s/" + c.lockedBundle});
    }
}

// Three stages share one root: a check that starts from empty folders and passes, a table of
// single faults that each make it fail, and the setups' key, which must not make it fail. Every
// stage sets up its own folders, because the one before leaves its own behind.
TEST_F(FolderWriteCheck, TheWholeCheckOverTheSandboxFolders)
{
    const std::string root = std::getenv("VANTREEL_ROOT");
    const std::string data = Std(MFile::SystemPath::Get(MFile::SystemPath::userdata));
    // Both start empty: what earlier tests of this process saved there as root (a window's
    // state) would rightly count as locked.
    fs::remove_all(root);
    fs::create_directories(root);
    fs::permissions(root, fs::perms::all);
    fs::remove_all(data);
    fs::create_directories(data);
    fs::permissions(data, fs::perms::all);
    const MStringList names = PlugInNames({"Alpha"});

    // Nothing exists below the root yet, so this run has to make the plug-in folders itself, as
    // the user.
    EXPECT_TRUE(AsUser([&] { return AreAllRequiredFoldersWritable(names); }));
    std::vector<std::string> expected;
    for (const char* folder : {"/usr/local/lib/vst/Quorvane", "/usr/local/lib/vst3/Quorvane",
                               "/usr/local/lib/aax/Quorvane", "/usr/local/lib/components"}) {
        // The lines are compared as a whole list, so the order of the folders counts too.
        expected.push_back("Access test OK: " + root + folder);
        EXPECT_TRUE(fs::is_directory(root + folder)) << folder;
        // The check tries each folder by writing a file into it, and that file must be gone
        // afterwards.
        EXPECT_FALSE(fs::exists(root + folder + "/.quorvane_write_test.tmp")) << folder;
    }
    EXPECT_EQ(LogLines("Access test"), expected);
    EXPECT_EQ(LogLines("Write access confirmed").size(), 1u);

    // Each case starts from writable plug-in and data folders and ends the log with its lines.
    const std::string shared = root + "/usr/local/share/Quorvane";
    const std::string vst3 = root + "/usr/local/lib/vst3/Quorvane";
    // Makes a file the user cannot write in folders the user can. New folders get the umask's mode
    // and could count as locked themselves, so they are opened from the file upwards until one is
    // already writable for others. For Alpha.vst3/Contents/x that opens Contents and Alpha.vst3
    // and stops at Quorvane, which is 0777.
    const auto lockedFile = [](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        for (fs::path folder = fs::path(path).parent_path(); folder.string().size() > 1;
             folder = folder.parent_path()) {
            if (fs::perms(fs::status(folder).permissions() & fs::perms::others_write) != fs::perms::none)
                break;
            fs::permissions(folder, fs::perms::all);
        }
        WriteBytes(path, "x");
        fs::permissions(path, fs::perms(0444));
    };
    struct Case
    {
        const char* what;
        std::function<void()> make;
        // The last lines of the log, in order; what comes before them is not compared.
        std::vector<std::string> lines;
    };
    // In the row with the folder that cannot be made, removing it is not enough: its parent lib is
    // set to 0555 too, or the check would simply make it again.
    const Case cases[] = {
        {"a locked bundle",
         [&] { lockedFile(vst3 + "/Alpha.vst3/Contents/x"); },
         {"Needs permissions fix: Locked bundle detected in " + vst3}},
        {"a locked file in the shared data folder",
         [&] { lockedFile(shared + "/Presets/p.xml"); },
         {"Locked file: " + shared + "/Presets/p.xml",
          "Needs permissions fix: Locked file/folder inside " + shared}},
        {"a locked file in the user's data folder",
         [&] { lockedFile(data + "/settings.xml"); },
         {"Locked file: " + data + "/settings.xml",
          "Needs permissions fix: Locked file/folder inside " + data}},
        {"a plug-in folder that cannot be made",
         [&] {
             fs::remove_all(root + "/usr/local/lib/vst");
             fs::permissions(root + "/usr/local/lib", fs::perms(0555));
         },
         {"Cannot create required path (Access Denied): " + root + "/usr/local/lib/vst/Quorvane"}},
        {"a plug-in folder that cannot be written",
         [&] { fs::permissions(vst3, fs::perms(0555)); },
         {"Access test FAILED: " + vst3, "Write test failed for path: " + vst3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root + "/usr");
        fs::remove_all(data);
        fs::create_directories(data);
        fs::permissions(data, fs::perms::all);
        // Each level is listed so that each gets 0777. The aax, components and shared data folders
        // are left out, and the check can make them because the folders above are open.
        for (const char* folder :
             {"/usr", "/usr/local", "/usr/local/lib", "/usr/local/lib/vst", "/usr/local/lib/vst/Quorvane",
              "/usr/local/lib/vst3", "/usr/local/lib/vst3/Quorvane"}) {
            fs::create_directories(root + folder);
            fs::permissions(root + folder, fs::perms::all);
        }
        c.make();
        MProgramLog::Open(Utf8(mLog));
        EXPECT_FALSE(AsUser([&] { return AreAllRequiredFoldersWritable(names); }));
        std::vector<std::string> lines = LogLines("");
        // Keeps only as many lines from the end as the row expects: with 6 lines logged and 2
        // expected, the first 4 go. If fewer were logged, nothing is cut and the comparison fails
        // with the whole log shown.
        if (lines.size() > c.lines.size())
            lines.erase(lines.begin(), lines.end() - static_cast<long>(c.lines.size()));
        EXPECT_EQ(lines, c.lines);
        // Undoes the 0555 some rows set, so that the next round can delete the tree even when the
        // tests do not run as root.
        fs::permissions(root + "/usr/local/lib", fs::perms::all);
        fs::permissions(vst3, fs::perms::all);
    }

    // The setups' key is the installation's, beside the maker's data folder where the repair
    // never reaches: a key the user cannot write asks for no repair.
    fs::remove_all(root + "/usr");
    const std::string keyFolder = Std(Vantreel::GetSetupKeyFolder());
    lockedFile(keyFolder + "/SetupSigningKey.pem");
    // lockedFile has just opened this folder to 0777. Taking that back leaves both the key and its
    // folder closed to the user, and the check must pass all the same.
    fs::permissions(keyFolder, fs::perms(0755));
    EXPECT_TRUE(AsUser([&] { return AreAllRequiredFoldersWritable(names); }));
}

} // namespace
