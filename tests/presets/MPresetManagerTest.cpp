/*
 * Checks how a preset manager finds, loads, caches and writes its preset file, using real files on
 * disk. A typical test writes a tree with SaveTree, binds a manager to a kind with Initialize,
 * calls LoadXML and compares FileTree or the bytes on disk. On a bound manager LoadXML has to come
 * before SaveXML, which otherwise throws. The kind names the file, so tests that write files use
 * different kinds to keep out of each other's way.
 */
#include "presets/MPresetManager.h"
#include "gui/core/MPresetBase.h"

#include "io/MFile.h"
#include "io/MModule.h"
#include "xml/MXmlStore.h"

#include "tests/presets/TestPresets.h"

#include <filesystem>

#include <unistd.h>

namespace {

// Initialize needs an owner, but these tests look at trees and files and not at settings, so one
// plain owner serves them all.
MPresetBase sOwner;

std::string UserFile(const std::string& name)
{
    return MModule::GetDataPath_File_User_RootLevel(Utf8(name), 0).GetSTDString();
}
// Makes the parent folder as well, so that a test can write the file at once.
std::string GlobalFile(const std::string& name)
{
    const MStringT<60> path = MModule::GetDataPath_File_Global_RootLevel(Utf8(name));
    std::filesystem::create_directories(std::filesystem::path(path.GetSTDString()).parent_path());
    return path.GetSTDString();
}
// Writes binary MBX unless text is set; the tests set it for the older presets.xml names.
void SaveTree(const std::string& path, const std::string& xml, bool text = false)
{
    MXmlItem tree;
    LoadTree(tree, xml);
    if (text)
        tree.SaveXML(Utf8(path), 0);
    else
        tree.SaveMBX(Utf8(path), 0);
}

// Without Initialize there is no file to work on, so loading and saving must simply return.
TEST(MPresetManager, AnUnboundManagerTouchesNothing)
{
    MPresetManager manager;
    manager.LoadXML();
    manager.LoadXMLForced();
    manager.UpdateXMLTime();
    manager.SaveXML();
    EXPECT_TRUE(manager.FilePath.IsEmpty());
    EXPECT_EQ(manager.CachedSize, 0);
    EXPECT_EQ(ToUTF8(manager.DefaultCaption), "Presets");
    EXPECT_EQ(manager.CurrentState, &manager.State);
}

TEST(MPresetManager, FileLocationsAndFallbacks)
{
    // A row lacks the file that won in the row before it: kOlder still has a global file but must
    // load the older one.
    const struct
    {
        const char* kind;
        bool user, older, global;
        const char* loaded;
    } cases[] = {
        {"kUser", true, true, true, "user"},
        {"kOlder", false, true, true, "older"},
        {"kGlobal", false, false, true, "global"},
        {"kNone", false, false, false, ""},
    };
    for (const auto& c : cases) {
        const std::string kind = c.kind;
        if (c.user)
            SaveTree(UserFile(kind + ".presets"), "<f><preset name='user'/></f>");
        if (c.older)
            SaveTree(UserFile(kind + "presets.xml"), "<f><preset name='older'/></f>", true);
        if (c.global)
            SaveTree(GlobalFile(kind + ".presets"), "<f><preset name='global'/></f>");
        MPresetManager manager;
        manager.Initialize(sOwner, Utf8(kind), nullptr, MStringT<60>());
        manager.LoadXML();
        EXPECT_EQ(Names(manager.FileTree), c.loaded) << kind;
        // FilePath stays the user file even when a fallback supplied the tree.
        EXPECT_EQ(ToUTF8(manager.FilePath), UserFile(kind + ".presets"));
        EXPECT_NE(manager.FileTree.GetFlags() & MXmlItem::kFlagPresetTree, 0);
    }

    // The first save of a tree from the older file writes the MBX file; the text file stays.
    MPresetManager manager;
    manager.Initialize(sOwner, MStringT<60>("kOlder"), nullptr, MStringT<60>());
    manager.LoadXML();
    manager.SaveXML();
    // The length 4 is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    EXPECT_EQ(ReadBytes(UserFile("kOlder.presets")).substr(0, 4), std::string("\0MBX", 4));
    EXPECT_NE(ReadBytes(UserFile("kOlderpresets.xml")).find("older"), std::string::npos);
    EXPECT_NE(PeerDump(UserFile("kOlder.presets")).find("preset[name=s:older;compressed=i:1;](mbx:"),
              std::string::npos);

    // An existing file is never replaced by a fallback, whatever it holds.
    WriteBytes(UserFile("kBroken.presets"), "\x01\x02 not a preset file");
    // This older file is valid and would load as "older", so an empty result shows that the mere
    // presence of kBroken.presets blocks the fallback.
    SaveTree(UserFile("kBrokenpresets.xml"), "<f><preset name='older'/></f>", true);
    MPresetManager broken;
    broken.Initialize(sOwner, MStringT<60>("kBroken"), nullptr, MStringT<60>());
    broken.LoadXML();
    EXPECT_EQ(Names(broken.FileTree), "");

    // A custom path names the file; no older file is looked for.
    const std::string custom = FreshFolder() + "/my.presets";
    MPresetManager own;
    own.Initialize(sOwner, MStringT<60>("kind"), nullptr, Utf8(custom));
    EXPECT_EQ(ToUTF8(own.GetPresetFileName()), "my.presets");
    // The previous name still comes from the kind; it is the previous path that is empty when a
    // custom path is given.
    EXPECT_EQ(ToUTF8(own.GetPresetFileNamePrev()), "kindpresets.xml");
    EXPECT_TRUE(own.GetPresetFilePathPrev().IsEmpty());
    EXPECT_EQ(ToUTF8(own.GetPresetFilePath(1)), custom);
}

TEST(MPresetManager, ASaveBeforeAnyLoadFailsAndWritesNothing)
{
    MPresetManager manager;
    manager.Initialize(sOwner, MStringT<60>("kEarly"), nullptr, MStringT<60>());
    // A tree with content shows that the refusal comes from the missing load and not from having
    // nothing to save.
    manager.FileTree.AddSubItem(MStringT<60>("preset"))
        .SetAttribute(MStringAndHashT<24>("name"), Text(MStringT<60>("A")));
    try {
        manager.SaveXML();
        ADD_FAILURE() << "saved before loading";
    } catch (const MException& error) {
        EXPECT_EQ(ToUTF8(error.message),
                  "The preset file \"kEarly.presets\" cannot be saved before it is loaded.");
    }
    EXPECT_FALSE(std::filesystem::exists(UserFile("kEarly.presets")));
    // Not even a temporary file beside an empty path, in the root folder.
    const std::string stray = ".vantreel-tmp-" + std::to_string(getpid()) + "-";
    // rfind with position 0 returns 0 only for a name that begins with the prefix; the process id
    // in the prefix limits the check to this run.
    for (const auto& entry : std::filesystem::directory_iterator("/"))
        EXPECT_NE(entry.path().filename().string().rfind(stray, 0), 0u) << entry.path();
}

TEST(MPresetManager, TheCacheReloadsOnlyAChangedFile)
{
    const std::string path = UserFile("kCache.presets");
    // The preset is marked as packed already. A plain one is packed and the file rewritten on the
    // first load, as the kPack test shows, and here the file must stay as written.
    SaveTree(path, "<f><preset name='A' compressed='1'/></f>");
    MPresetManager manager;
    manager.Initialize(sOwner, MStringT<60>("kCache"), nullptr, MStringT<60>());
    manager.LoadXML();
    EXPECT_EQ(Names(manager.FileTree), "A");

    // Same size and time: not read again.
    MDateTime time;
    MFile::GetFileTime(Utf8(path), nullptr, &time, nullptr);
    // B is as long as A, so once the time is put back both size and time match the cached ones and
    // the old tree must stay.
    SaveTree(path, "<f><preset name='B' compressed='1'/></f>");
    MFile::SetFileTime(Utf8(path), nullptr, &time, nullptr);
    manager.LoadXML();
    EXPECT_EQ(Names(manager.FileTree), "A");

    // A time one second later: read again.
    time = MDateTime::FromUnixTimeUTC(time.DateTimeToSeconds() - MDateTime::kUnixEpochSeconds + 1);
    // The size is still the same, so the later time alone has to cause the reload.
    MFile::SetFileTime(Utf8(path), nullptr, &time, nullptr);
    manager.LoadXML();
    EXPECT_EQ(Names(manager.FileTree), "B");

    // Its own save is not reloaded; another manager of the kind sees it.
    MPresetManager other;
    other.Initialize(sOwner, MStringT<60>("kCache"), nullptr, MStringT<60>());
    // Loaded before the save below, so it holds just B and must notice the change to reach B,C.
    other.LoadXML();
    manager.FileTree.AddSubItem(MStringT<60>("preset"))
        .SetAttribute(MStringAndHashT<24>("name"), Text(MStringT<60>("C")));
    manager.SaveXML();
    // The save updates the cached size to that of the file it wrote.
    EXPECT_EQ(manager.CachedSize, static_cast<long long>(ReadBytes(path).size()));
    other.LoadXML();
    EXPECT_EQ(Names(other.FileTree), "B,C");
}

TEST(MPresetManager, TheFirstLoadPacksAndRewritesTheFile)
{
    const std::string path = UserFile("kPack.presets");
    SaveTree(path, "<f><preset name='A'><s v='1'/></preset></f>");
    MPresetManager manager;
    manager.Initialize(sOwner, MStringT<60>("kPack"), nullptr, MStringT<60>());
    manager.LoadXML();
    // The packed preset has its name on the outer element as well as inside the mbx content, while
    // the child s is found only inside.
    EXPECT_EQ(PeerDump(path),
              "f[](){preset[name=s:A;compressed=i:1;](mbx:preset[name=s:A;](){s[v=s:1;](){}}){}}");
    // This has to be the size after the rewrite, not the one first read.
    EXPECT_EQ(manager.CachedSize, static_cast<long long>(ReadBytes(path).size()));
}

TEST(MPresetManager, InitializeWithTheSameNamesInAnotherCaseKeepsTheTree)
{
    // No file is loaded here, so the added child alone tells whether Initialize cleared the tree.
    MPresetManager manager;
    manager.Initialize(sOwner, MStringT<60>("Kind"), nullptr, MStringT<60>());
    manager.FileTree.AddSubItem(MStringT<60>("preset"));
    manager.Initialize(sOwner, MStringT<60>("KIND"), nullptr, MStringT<60>());
    EXPECT_EQ(manager.FileTree.GetChildren().GetCount(), 1);
    manager.Initialize(sOwner, MStringT<60>("other"), nullptr, MStringT<60>());
    EXPECT_EQ(manager.FileTree.GetChildren().GetCount(), 0);
}

TEST(MPresetManager, StateStore)
{
    // Without CurrentPresetName the name is what follows the last ~ of the ID, so A~z~Z gives Z,
    // and an ID with no ~ is itself the name. A stored name wins over the ID.
    const struct
    {
        const char* xml;
        const char* name;
    } cases[] = {
        {"<s CurrentPresetID='A~z~Z'/>", "Z"},
        {"<s CurrentPresetID='~2'/>", "2"},
        {"<s CurrentPresetID='Plain'/>", "Plain"},
        {"<s CurrentPresetID='A~Z' CurrentPresetName='Shown'/>", "Shown"},
        {"<s/>", ""},
    };
    for (const auto& c : cases) {
        MXmlItem element;
        LoadTree(element, c.xml);
        MPresetManagerState state;
        MXmlStore loading(element, 0);
        state.Store(loading);
        EXPECT_EQ(ToUTF8(state.Name), c.name) << c.xml;
    }
    MPresetManagerState state;
    MXmlItem element(MStringT<60>("s"));
    MXmlStore storing(element, MXmlStore::kStoring);
    state.Name = MStringT<60>("n");
    state.Store(storing);
    // A name without an ID stores nothing.
    EXPECT_TRUE(element.GetAttributes().IsEmpty());
    state.ID = MStringT<60>("A~n");
    state.Store(storing);
    // The name n is already the last part of A~n, so it is not written separately.
    EXPECT_EQ(Dump(element, false), "s[CurrentPresetID=A~n;](){}");
}

} // namespace
