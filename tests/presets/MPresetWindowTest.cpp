/*
 * Drives the preset window against real preset files. The fixture writes an XML tree to disk,
 * binds a manager to that file and opens the window from a dialog; a test then sets the window's
 * fields or calls its handlers directly. Results are read back from the rows and folder nodes,
 * from the names the owner was asked to load, and from a dump of the saved file. Where a test
 * changes the sorting, filter or folder by hand, it calls Actualise before it reads the rows
 * again.
 */
#include "presets/MPresetWindow.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "io/MModule.h"

#include "tests/platform/headless/ButtonFixture.h"
#include "tests/presets/TestPresets.h"

#include <string>

namespace {

/// Presets shown by name; loading records the name.
class NameOwner : public MPresetBase
{
public:
    bool LoadPreset(MXmlItem& preset, MControl*) override
    {
        // The closing ";" after each name keeps order and repeats visible: loading a and then c
        // leaves "a;c;".
        Loaded += preset.GetAttribute(MStringAndHashT<24>("name"), MStringT<60>()).GetSTDString() + ";";
        return true;
    }
    std::string Loaded;
};

MVariant ValueOf(const char* text)
{
    MVariant value;
    value.SetString(MStringT<60>(text));
    return value;
}

// Binds one manager to one file per kind. Tests use different kinds, so a file left by one is not
// read by another.
class PresetWindowTest : public ButtonFixture
{
protected:
    /// A manager of kind bound to a file holding xml, and its window opened from a dialog.
    MPresetManager::MPresetWindow& Open(const std::string& kind, const std::string& xml)
    {
        SandboxRoot();
        path = MModule::GetDataPath_File_User_RootLevel(Utf8(kind + ".presets"), 0).GetSTDString();
        MXmlItem tree;
        LoadTree(tree, xml);
        // The file must be on disk before the window opens, because the rows come from what is
        // read there.
        tree.SaveMBX(Utf8(path), 0);
        // The kind is also the stem of the file name above: "kMove" is bound to "kMove.presets".
        manager.Initialize(owner, Utf8(kind), nullptr, MStringT<60>());
        opener = &MakeDialog("opener");
        opener->Show();
        manager.ShowPresetWindow(*opener, 0);
        // An ASSERT cannot stand here, as it returns void and this function returns a reference.
        EXPECT_NE(manager.PresetWindow, nullptr);
        return *manager.PresetWindow;
    }
    /// The rows' texts, joined by ",".
    static std::string Rows(MPresetManager::MPresetWindow& w)
    {
        std::string text;
        for (int i = 0; i < w.List->GetCount(); ++i)
            text += (i ? "," : "") + w.List->GetPreset(i)
                                         ->GetAttribute(MStringAndHashT<24>("name"), MStringT<60>())
                                         .GetSTDString();
        return text;
    }
    // Joins the names of the direct children only. A nameless folder adds empty text, so one in
    // first place shows as a leading comma.
    static std::string Folders(MPresetManager::MPresetTree& node)
    {
        std::string text;
        for (int i = 0; i < node.Children.GetCount(); ++i)
            text += (i ? "," : "") + node.Children[i]->Name.GetSTDString();
        return text;
    }
    // Closes the window while the manager and the base fixture still exist. It also runs after
    // tests that have closed the window themselves.
    ~PresetWindowTest() override { manager.ClosePresetWindow(); }

    // Declared before the manager, which is initialised with it, and so destroyed after it.
    NameOwner owner;
    MPresetManager manager;
    MWindow* opener = nullptr;
    std::string path;
};

TEST_F(PresetWindowTest, TreeSortsFoldersHidesTheRandomiserAndEscapesNames)
{
    auto& w =
        Open("kTree", "<p><preset name='top'/>"
                      "<Directory Name='b'><preset name='1'/><Directory Name='deep'><preset "
                      "name='2'/></Directory></Directory>"
                      "<Directory Name='A'/><Directory Name='a'/><Directory/>"
                      "<Directory Name='&lt;b&gt;x'><preset name='3'/></Directory>"
                      "<Directory Name='Randomizer'><preset name='r'/><preset name='s'/></Directory></p>");
    // Letters compare without case, so A and a are equal and stay in document order; "<" sorts
    // before letters. Randomizer gets no node although it holds presets.
    EXPECT_EQ(Folders(*w.Root), ",<b>x,A,a,b") << "a folder without a name shows with an empty one";
    unsigned total = 0;
    unsigned found = 0;
    // Child 4 is b: preset 1 lies directly in it and 2 in its sub-folder deep, which makes 2.
    MPresetManager::MPresetWindow::GetFolderCountSearch(*w.Root->Children[4]->Element, nullptr, total, found);
    EXPECT_EQ(total, 2u) << "sub-folders count too";
    EXPECT_NE(w.Root->Children[1]->Content.GetData()->STML, nullptr)
        << "the mark-up of an escaped name parses";
    EXPECT_TRUE(w.NamedPresets);
}

TEST_F(PresetWindowTest, DuplicateNamesAreRepairedInTheListedFolderAndSaved)
{
    auto& w =
        Open("kDuplicates",
             "<p><preset name='Pad'/><preset name='Pad'/><preset name='Pad'/>"
             "<preset name='pad'/><preset name='PAD'/><preset name='Pad Z'/><preset name='Pad Z'/></p>");
    // Clashes are found without regard to case, and the first holder keeps its name. Pad gets a
    // letter appended, and pad has to go on to C because A and B are taken. PAD already ends in a
    // capital, which moves on from D to E. Z has no successor, so the second Pad Z gets a new
    // letter appended.
    EXPECT_EQ(Rows(w), "Pad,Pad A,Pad B,pad C,PAE,Pad Z,Pad Z A");
    // Nothing here asks for a save: opening the window has already written the repaired names.
    const std::string dump = PeerDump(path);
    EXPECT_NE(dump.find("name=s:PAE;"), std::string::npos) << dump;
}

TEST_F(PresetWindowTest, BucketsUseTheOneAtATimeHashOfFoldedNames)
{
    // The hash written out as published, over the folded characters.
    auto reference = [](const std::u16string& name) {
        uint32_t h = 0;
        for (char16_t c : name) {
            // Only A to Z are folded, so the Ü in "Ünï" goes in unchanged while "X" hashes like
            // "x".
            h += (c >= 'A' && c <= 'Z') ? c + 32 : c;
            h += h << 10;
            h ^= h >> 6;
        }
        // The hash's usual last step, adding h << 15, is not needed here: it changes bit 15 and
        // above, and only the lowest five bits are kept.
        h += h << 3;
        h ^= h >> 11;
        return h & 31;
    };
    for (const char16_t* name : {u"", u"Pad", u"pad A", u"Ünï", u"X"})
        EXPECT_EQ(MHashStringIgnoringCase(name, static_cast<int>(std::u16string(name).size())) & 31,
                  reference(name));
}

TEST_F(PresetWindowTest, SearchTermsAllMustOccurAndAlternativesAnyAndListingTurnsRecursive)
{
    auto& w = Open("kSearch",
                   "<p><preset name='warm pad'/><preset name='warm' info='a pad'/><preset name='pad'/>"
                   "<preset name='cold'/><Directory Name='f'><preset name='warm pads'/></Directory></p>");
    // Without a search only the root's own presets are listed, so "warm pads" in folder f is
    // absent.
    EXPECT_EQ(Rows(w), "warm pad,warm,pad,cold");
    ASSERT_NE(w.SearchEdit, nullptr);
    // Terms may be spread over name and info: "warm" with the info "a pad" meets both words. The
    // empty search comes last to show that the listing stops being recursive again.
    const struct
    {
        const char* search;
        const char* rows;
    } cases[] = {
        {"warm pad", "warm pad,warm,warm pads"},
        {"warm|pad", "warm pad,warm,pad,warm pads"},
        {"", "warm pad,warm,pad,cold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        w.SearchEdit->SetText(c.search);
        w.Actualise();
        EXPECT_EQ(Rows(w), c.rows);
    }
}

TEST_F(PresetWindowTest, MovesTakeTheShownRowsPresetsEvenWhenSortedAndSaveTheFile)
{
    auto& w =
        Open("kMove", "<p><preset name='c'/><Directory Name='f'/><preset name='a'/><preset name='b'/></p>");
    // The rows now differ from the stored order c, a, b, so a row number used as a stored place
    // would move the wrong preset.
    w.SortByName = 1;
    w.Actualise();
    ASSERT_EQ(Rows(w), "a,b,c");
    w.List->SetSelected(MTypeStorage<int, int>::Value(0), 0);
    w.MovePreset(0, 2); // a dragged onto c
    EXPECT_EQ(Names(manager.FileTree), "f,a,c,b") << "a takes c's place, not the third stored place";
    const std::string dump = PeerDump(path);
    EXPECT_LT(dump.find("Directory"), dump.find("name=s:a;")) << "folders come first";
    EXPECT_LT(dump.find("name=s:a;"), dump.find("name=s:c;")) << dump;
}

TEST_F(PresetWindowTest, AReloadRebuildsTheWindowBeforeItsHandlersReadANode)
{
    auto& w = Open("kReload", "<p><preset name='one'/></p>");
    ASSERT_EQ(Rows(w), "one");
    // Another editor saves the file.
    {
        MPresetManager other;
        NameOwner otherOwner;
        other.Initialize(otherOwner, "kReload", nullptr, MStringT<60>());
        // Loading first makes the save below write "one" together with "two"; otherwise the file
        // would hold only the new preset.
        other.LoadXML();
        other.FileTree.AddSubItem("preset").SetAttribute(MStringAndHashT<24>("name"), ValueOf("two"));
        other.SaveXML();
    }
    manager.Randomize(); // reads the file: the window follows
    EXPECT_EQ(Rows(w), "one,two");
    // Row 1 exists only because the window has followed the reload. The handler must mark the node
    // of the new tree.
    w.List->SetSelected(MTypeStorage<int, int>::Value(1), 0);
    MOnNotifyParams params;
    w.OnFavourite(params);
    const std::string dump = PeerDump(path);
    EXPECT_NE(dump.find("name=s:two;compressed=i:1;Favourite=i:1;"), std::string::npos)
        << "the save keeps the other editor's preset: " << dump;
}

TEST_F(PresetWindowTest, NavigationWrapsAndLoads)
{
    auto& w = Open("kNavigate", "<p><preset name='a'/><preset name='b'/><preset name='c'/></p>");
    MOnNotifyParams params;
    // Selecting a row loads nothing, so the record starts with the first handler. From c, next
    // wraps to a, previous wraps back to c, and the second previous reaches b.
    w.List->SetSelected(MTypeStorage<int, int>::Value(2), 0);
    w.OnSelectNextPreset(params);
    w.OnSelectPrevPreset(params);
    w.OnSelectPrevPreset(params);
    EXPECT_EQ(owner.Loaded, "a;c;b;");
    EXPECT_EQ(manager.CurrentState->Name.GetSTDString(), "b");
}

TEST_F(PresetWindowTest, PresetsOpensTheWindowAndASecondCallClosesIt)
{
    Open("kToggle", "<p><preset name='a'/></p>");
    // Open has made the first call, so this one finds a window and closes it, and the one after
    // opens a new one.
    manager.ShowPresetWindow(*opener, 0);
    EXPECT_EQ(manager.PresetWindow, nullptr);
    manager.ShowPresetWindow(*opener, 0);
    EXPECT_NE(manager.PresetWindow, nullptr);
}

TEST_F(PresetWindowTest, ButtonsAreEnabledByTheListedFolderAndItsRows)
{
    MWindows::EnableSecretFeatures = true;
    auto& w =
        Open("kEnable", "<p><preset name='r'/><Directory Name='Online Exchange'/>"
                        "<Directory Name='full'><preset name='x'/><Directory Name='sub'/></Directory></p>");
    // The switch is global, so it is put back before the first ASSERT, which could leave the test
    // early.
    MWindows::EnableSecretFeatures = false;
    ASSERT_NE(w.SortButton, nullptr);
    // Gives one digit per button in the order of the list, so a failure shows which button
    // differs.
    auto state = [&] {
        std::string text;
        for (MButton* b : {w.FolderAddButton, w.ImportButton, w.FolderRenameButton, w.FolderDeleteButton,
                           w.LoadButton, w.PresetRenameButton, w.ReplaceButton, w.PresetDeleteButton,
                           w.SubmitButton, w.SortButton, w.ExportButton})
            text += b->IsEnabled() ? "1" : "0";
        return text;
    };
    // add import rename delete | load rename replace delete submit | sort | export
    EXPECT_EQ(state(), "11001111111") << "root";
    auto select = [&](int child) {
        w.Tree->SetSelectedNode(w.Root->Children[child]);
        w.Actualise();
    };
    // Folders are sorted, so "full" is child 0 and this one child 1. With no rows, the five preset
    // buttons and sorting are off.
    select(1); // "Online Exchange", folded to ONLINE EXCHANGE, and empty
    EXPECT_EQ(state(), "00110000001");
    w.AutoOpen = 1;
    select(0); // all presets below "full": not movable, as it holds a folder
    EXPECT_EQ(Rows(w), "x");
    EXPECT_EQ(state(), "11111111101");
}

TEST_F(PresetWindowTest, TwentyFoldersTurnAutoOpenOnAndCloseTheTopLevel)
{
    for (int count : {19, 20}) {
        SCOPED_TRACE(count);
        std::string xml = "<p><preset name='a'/><Directory Name='top'>";
        // Starts at 1 because "top" is itself a folder: a count of 20 makes "top" and 19 inside
        // it.
        for (int i = 1; i < count; ++i)
            xml += "<Directory Name='f" + std::to_string(i) + "'/>";
        auto& w = Open("kAutoOpen" + std::to_string(count), xml + "</Directory></p>");
        EXPECT_EQ(w.AutoOpen, count >= 20 ? 1 : 0);
        EXPECT_EQ(w.Root->Children[0]->IsOpen(), count < 20);
        // The next pass opens with the same manager, and showing while a window is open would
        // close it instead.
        manager.ClosePresetWindow();
    }
}

TEST_F(PresetWindowTest, FolderNestingIsFollowedToTheLimitAndRefusedBeyond)
{
    auto nested = [](int levels) {
        std::string xml = "<p><preset name='top'/>";
        for (int i = 0; i < levels; ++i)
            xml += "<Directory Name='d'>";
        xml += "<preset name='deep'/>";
        for (int i = 0; i < levels; ++i)
            xml += "</Directory>";
        return xml + "</p>";
    };
    auto& w = Open("kDeep", nested(MPresetManager::kMaxFolderDepth));
    int depth = 0;
    // Each folder holds exactly one other, so following the first child to the end counts the
    // levels.
    for (MPresetManager::MPresetTree* node = w.Root; node->Children.GetCount() > 0; node = node->Children[0])
        ++depth;
    EXPECT_EQ(depth, MPresetManager::kMaxFolderDepth);
    manager.ClosePresetWindow();

    // Deeper files are refused with the listing's error instead of running out of stack.
    MXmlItem tree;
    LoadTree(tree, nested(400));
    // Overwrites the file that Open wrote, so the same manager meets the deep tree when it shows
    // the window again.
    tree.SaveMBX(Utf8(path), 0);
    EXPECT_TRUE(
        Throws([&] { manager.ShowPresetWindow(*opener, 0); }, "Preset folders are nested too deeply.", 0));
    // The failed opening leaves no window behind, which the fixture's destructor relies on when it
    // closes.
    EXPECT_EQ(manager.PresetWindow, nullptr);
}

TEST_F(PresetWindowTest, SortingKeepsEqualNamesInDocumentOrder)
{
    auto& w =
        Open("kSort", "<p><preset name='b' info='1'/><preset name='A' info='2'/><preset name='a' info='3'/>"
                      "<Directory Name='b'/><Directory Name='A'/><Directory Name='a'/></p>");
    EXPECT_EQ(Folders(*w.Root), "A,a,b");
    w.SortByName = 1;
    w.Actualise();
    std::string infos;
    for (int i = 0; i < w.List->GetCount(); ++i)
        infos +=
            w.List->GetPreset(i)->GetAttribute(MStringAndHashT<24>("info"), MStringT<60>()).GetSTDString();
    // A (2) and a (3) are equal and keep their order, and b (1) follows: "231".
    EXPECT_EQ(infos, "231");
}

TEST_F(PresetWindowTest, FavouritesToggleAndFilterTheListButNotTheCounts)
{
    auto& w = Open("kFavourite", "<p><preset name='a'/><preset name='b'/></p>");
    MOnNotifyParams params;
    w.List->SetSelected(MTypeStorage<int, int>::Value(1), 0);
    w.OnFavourite(params);
    EXPECT_NE(PeerDump(path).find("name=s:b;compressed=i:1;Favourite=i:1;"), std::string::npos);
    w.ShowFavouritesOnly = 1;
    w.Actualise();
    EXPECT_EQ(Rows(w), "b");
    unsigned total = 0;
    unsigned found = 0;
    MPresetManager::MPresetWindow::GetFolderCountSearch(manager.FileTree, nullptr, total, found);
    EXPECT_EQ(total, 2u);
    // The filtered list holds only b, so row 0 is now the preset that was row 1.
    w.List->SetSelected(MTypeStorage<int, int>::Value(0), 0);
    w.OnFavourite(params);
    // Switching off removes the attribute instead of storing a zero. The row goes at once, without
    // a call to Actualise.
    EXPECT_EQ(PeerDump(path).find("Favourite"), std::string::npos);
    EXPECT_EQ(Rows(w), "");
}

TEST_F(PresetWindowTest, AFileWithoutNamedPresetsHasNoSearchInformationOrFavourites)
{
    auto& w = Open("kUnnamed", "<p><preset value='1'/><preset name='late'/></p>");
    // The first preset has no name, and the later named one does not change the result. The
    // controls that work on names are then not created, so their pointers stay null.
    EXPECT_FALSE(w.NamedPresets);
    EXPECT_EQ(w.SearchEdit, nullptr);
    EXPECT_EQ(w.InfoEdit, nullptr);
    EXPECT_EQ(w.PresetRenameButton, nullptr);
    std::string captions;
    for (MCaptionButton* button : MCaptionButton::GetInShownOrder(*w.List))
        captions += button->ID.GetSTDString() + " ";
    EXPECT_EQ(captions, "RandomPreset Previous Next ");
}

TEST_F(PresetWindowTest, FolderNamesShowAsTypedNotAsMarkUp)
{
    // Folder names come from imports and the exchange; "<i>x" must show its brackets.
    auto& w = Open("kEscape", "<p><Directory Name='&lt;i&gt;x'/><Directory Name='x'/></p>");
    ASSERT_EQ(Folders(*w.Root), "<i>x,x");
    MMeasuringDrawer drawer(*w.Tree);
    auto width = [&](MContent content) {
        int x = 0;
        int y = 0;
        content.GetData()->GetSize(content, drawer.Get(), x, y);
        return x;
    };
    // Read as mark-up, the first name would draw only an italic x, about as wide as the plain one.
    // The margin of 5 keeps a slanted letter from passing for drawn brackets.
    EXPECT_GT(width(w.Root->Children[0]->Content), width(w.Root->Children[1]->Content) + 5);
}

} // namespace
