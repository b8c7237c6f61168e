// Saving to and loading from paths.
#include "xml/MXmlItem.h"

#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <sys/stat.h>

namespace {

/// A private folder for one test, removed with its files at the end.
class Folder
{
public:
    Folder()
    {
        // mkdtemp writes the folder's real name over the six X's, so it needs a writable string
        // and not a literal.
        std::string pattern = testing::TempDir() + "vantreel-xml-test-XXXXXX";
        mPath = mkdtemp(pattern.data());
    }
    ~Folder() { std::system(("rm -rf '" + mPath + "'").c_str()); }

    MStringT<60> File(const char* name) const { return MStringT<60>((mPath + "/" + name).c_str()); }
    std::vector<std::string> List() const
    {
        std::vector<std::string> names;
        if (DIR* folder = opendir(mPath.c_str())) {
            while (const dirent* entry = readdir(folder)) {
                // Skips "." and "..", and with them any hidden file. The names come in the order
                // readdir gives them, which is enough for the tests here, as they expect a single
                // file.
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            }
            closedir(folder);
        }
        return names;
    }
    std::string Read(const char* name) const
    {
        std::ifstream file(mPath + "/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

private:
    std::string mPath;
};

MXmlItem MakeSettings()
{
    MXmlItem root("settings");
    // A number beside the text "12" below. XML brings both back as texts, so comparisons after an
    // XML load use Dump with false.
    root.SetAttribute("FPS", Int(40));
    root.AddSubItem("window").SetAttribute("x", Text("12"));
    return root;
}

} // namespace

TEST(MXmlItemFile, EverySavedFileLoadsBack)
{
    const Folder folder;
    const MXmlItem tree = MakeSettings();
    using Save = void (*)(const MXmlItem&, const MStringT<60>&);
    const Save kSaves[] = {
        [](const MXmlItem& item, const MStringT<60>& path) { item.SaveXML(path, 0); },
        [](const MXmlItem& item, const MStringT<60>& path) { item.SaveXML(path, 1); },
        [](const MXmlItem& item, const MStringT<60>& path) { item.SaveMBX(path, 0); },
        [](const MXmlItem& item, const MStringT<60>& path) { item.SaveMBX(path, 1); },
    };
    for (const Save save : kSaves) {
        // The four forms go to one path in turn, so from the second round on a save also has to
        // replace an older file of another form.
        save(tree, folder.File("settings.dat"));
        MXmlItem back;
        // The name tells nothing about the form, so Load has to find it from the content.
        back.Load(folder.File("settings.dat"));
        EXPECT_EQ(Dump(back, false), Dump(tree, false));
        // No temporary file may be left beside the saved one.
        EXPECT_EQ(folder.List(), std::vector<std::string>{"settings.dat"});
    }
    // Relies on the last entry of kSaves having left compressed MBX in the file. MBX keeps the
    // kinds of the values, so the full dumps are compared here.
    MXmlItem compressed;
    compressed.LoadMBXCompressed(folder.File("settings.dat"));
    EXPECT_EQ(Dump(compressed), Dump(tree));
}

TEST(MXmlItemFile, AFailedSaveLeavesTheOldFileWhole)
{
    const Folder folder;
    MakeSettings().SaveMBX(folder.File("settings.mbx"), 0);
    const std::string before = folder.Read("settings.mbx");
    // An item without a name cannot be written as XML, which makes the save below fail while a
    // good file already stands at the path.
    const MXmlItem unnamed;
    EXPECT_TRUE(ThrowsMException([&] { unnamed.SaveXML(folder.File("settings.mbx"), 1); },
                                 u"XML entity cannot have empty name.", 0));
    // Compares bytes, so even a partly written or emptied file would show.
    EXPECT_EQ(folder.Read("settings.mbx"), before);
    EXPECT_EQ(folder.List(), std::vector<std::string>{"settings.mbx"});

    MXmlItem item;
    // The folder "missing" does not exist, so neither loading nor saving can open its file, and
    // both must raise.
    EXPECT_THROW(item.Load(folder.File("missing/settings.mbx")), MException);
    EXPECT_THROW(MakeSettings().SaveMBX(folder.File("missing/settings.mbx"), 0), MException);
}

TEST(MXmlItemFile, SavingUnchangedSettingsLeavesTheFileAlone)
{
    using Save = bool (MXmlItem::*)(const MStringT<60>&, char) const;
    const struct
    {
        const char* name;
        Save save;
        char compressed;
    } forms[] = {{"settings.xml", &MXmlItem::SaveXMLIfChanged, 0},
                 {"settings.mbx", &MXmlItem::SaveMBXIfChanged, 0},
                 {"compressed.mbx", &MXmlItem::SaveMBXIfChanged, 1}};
    const Folder folder;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const MStringT<60> path = folder.File(form.name);
        MXmlItem settings = MakeSettings();
        // There is no file yet, so the first save has to write and report true.
        EXPECT_TRUE((settings.*form.save)(path, form.compressed));
        const std::string path8 = path.GetSTDString();
        struct stat first
        {};
        ASSERT_EQ(stat(path8.c_str(), &first), 0);
        EXPECT_FALSE((settings.*form.save)(path, form.compressed));
        struct stat second
        {};
        ASSERT_EQ(stat(path8.c_str(), &second), 0);
        // A file renamed into place would bring its own inode number, so an equal number shows
        // that the old file is still there.
        EXPECT_EQ(first.st_ino, second.st_ino); // not replaced through a temporary file
        // A changed name must be noticed, and loading the file back proves that the new content
        // was written.
        settings.SetName("changed");
        EXPECT_TRUE((settings.*form.save)(path, form.compressed));
        MXmlItem back;
        back.Load(path);
        EXPECT_EQ(back.GetName().GetSTDString(), "changed");
    }
}

TEST(MXmlItemFile, DisabledMbxSavesIndentedText)
{
    const Folder folder;
    // The switch is static and acts on other items too, so it is set back right after the save,
    // before the load below and any later test.
    MXmlItem::DisableMBX = 1;
    MakeSettings().SaveMBX(folder.File("state.mbx"), 0);
    MXmlItem::DisableMBX = 0;
    const std::string text = folder.Read("state.mbx");
    // Searching backwards from position 0 can match just at the start, so 0 means that the file
    // begins with this text.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings FPS=\"40\">\n\t<window", 0),
              0u);
    MXmlItem back;
    back.Load(folder.File("state.mbx"));
    // The file is XML in spite of its name, so FPS comes back as a text and the kinds are left out
    // of the comparison.
    EXPECT_EQ(Dump(back, false), Dump(MakeSettings(), false));
}
