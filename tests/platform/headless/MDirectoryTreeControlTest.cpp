// The folder tree over real folders of the sandbox: lazy listing, hidden entries, natural order,
// ".dirsettings" fonts and priorities, files before folders, links; the tree control's paths,
// buttons, folder commands with scripted prompts, quick roots, favourites and saved state.

#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/controls/MButton.h"
#include "gui/dialogs/MFileSystemPrompts.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "xml/MXmlItem.h"

#include "tests/io/TestSandbox.h"
#include "tests/platform/headless/HeadlessFixture.h"
#include "tests/platform/headless/ScriptedPrompts.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Names(MList<MDirectoryTreeDynamic, 0>& children)
{
    std::string text;
    for (int i = 0; i < children.GetCount(); ++i)
        text += (i > 0 ? " " : "") + children[i]->displayName.GetSTDString();
    return text;
}

MDirectoryTreeDynamic& Child(MDirectoryTreeDynamic& node, const char* name)
{
    MList<MDirectoryTreeDynamic, 0>& children = node.GetChildren();
    for (int i = 0; i < children.GetCount(); ++i)
        if (children[i]->displayName.GetSTDString() == name)
            return *children[i];
    ADD_FAILURE() << "no child " << name;
    return node;
}

class DirectoryTreeTest : public HeadlessFixture
{
protected:
    DirectoryTreeTest() : folder(FreshFolder())
    {
        for (const char* sub : {"a 10", "a 9", "A 1", ".hidden/inner", "onlyhidden/.x", "prio", "p300",
                                "deep/x/y", "files/only"})
            fs::create_directories(folder + "/" + sub);
        WriteBytes(folder + "/prio/.dirsettings", R"(<s priority="-1" font="BOLD"/>)");
        WriteBytes(folder + "/p300/.dirsettings", R"(<s priority="300" font="nonsense"/>)");
        WriteBytes(folder + "/a 9/.dirsettings", R"(<s font=""/>)");
        WriteBytes(folder + "/A 1/.dirsettings", "not xml at all <");
        WriteBytes(folder + "/f.txt", "x");
        WriteBytes(folder + "/.hf", "x");
        WriteBytes(folder + "/files/only/data.bin", "x");
        fs::create_directory_symlink(folder + "/deep", folder + "/link");

        std::error_code ignored;
        fs::remove(MModule::GetDataPath_File_User_RootLevel(MDirectoryTreeControl::kFavouritesFileName, 0)
                       .GetSTDString(),
                   ignored);
    }

    /// A shown window 300 x 200 filled by a tree rooted at root.
    MDirectoryTreeControl& Show(const std::string& root, char withIcons = 0, bool buttons = false,
                                char listFiles = 0)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("dirwindow")));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Position = {10, 10};
        w.Size = {300, 200};
        auto* tree = new MDirectoryTreeControl(w, "tree", Utf8(root), listFiles, withIcons);
        tree->ItemHeightRequest = 10;
        if (buttons)
            tree->CreateButtons(nullptr, 0);
        w.SetClientLayout(tree);
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *tree;
    }
    std::string Selected(MDirectoryTreeControl& tree) { return tree.GetSelectedPath().GetSTDString(); }
    MOnClickParams Click(MControl* control = nullptr)
    {
        MOnClickParams p;
        p.control = control;
        return p;
    }

    std::string folder;
    std::vector<std::string> prompts;
    std::string typed;
    bool answerYes = false;
    ScriptedPrompts scripted{prompts,
                             [this](std::string& text) {
                                 text = typed;
                                 return !typed.empty();
                             },
                             [this] { return answerYes; }};
};

TEST_F(DirectoryTreeTest, ListingHidesDotFoldersAndSortsByPriorityThenNaturalName)
{
    MDirectoryTreeDynamic root(Utf8(folder), 0, 1, 0);
    MList<MDirectoryTreeDynamic, 0>& children = root.GetChildren();
    // "link" leads to a folder: it is listed as one.
    EXPECT_EQ(Names(children), "prio A 1 a 9 a 10 deep files link onlyhidden p300");
    EXPECT_EQ(children[0]->priority, -1);
    EXPECT_EQ(children[8]->priority, 44); // 300 modulo 256
    EXPECT_EQ(children[0]->Font, MStdFont::Bold);
    EXPECT_EQ(children[1]->Font, -1);               // a malformed file keeps the defaults
    EXPECT_EQ(children[2]->Font, MStdFont::Normal); // empty name
    EXPECT_EQ(children[8]->Font, MStdFont::Normal); // a name outside the list
    // Every child shows a cross except the folder whose sub-folders are all hidden.
    EXPECT_FALSE(children[4]->IsEmpty());
    EXPECT_TRUE(children[7]->IsEmpty());
    EXPECT_EQ(children[7]->GetChildren().GetCount(), 0);
    // Paths: the root's is its own, a child's joins the names below it.
    MDirectoryTreeDynamic& y = *children[4]->GetChildren()[0]->GetChildren()[0];
    EXPECT_EQ(y.GetSubPath().GetSTDString(), "deep/x/y");
    EXPECT_EQ(y.GetPath().GetSTDString(), folder + "/deep/x/y");
    EXPECT_EQ(root.GetSubPath().GetSTDString(), "");
    EXPECT_EQ(root.GetPath().GetSTDString(), folder);
    EXPECT_EQ(y.Depth, 3);
}

TEST_F(DirectoryTreeTest, WithFilesHiddenFilesShowAndFilesComeBeforeFolders)
{
    MDirectoryTreeDynamic root(Utf8(folder), 1, 1, 0);
    EXPECT_EQ(Names(root.GetChildren()), "prio .hf f.txt A 1 a 9 a 10 deep files link onlyhidden p300");
    // A folder holding only files reports empty until it is opened.
    MDirectoryTreeDynamic& files = *root.GetChildren()[7];
    MDirectoryTreeDynamic& only = *files.GetChildren()[0];
    EXPECT_TRUE(only.IsEmpty());
    EXPECT_EQ(Names(only.GetChildren()), "data.bin");
}

TEST_F(DirectoryTreeTest, EmptinessIsAnsweredOnceAndClosingListsAfresh)
{
    MDirectoryTreeDynamic root(Utf8(folder), 0, 0, 0);
    MDirectoryTreeDynamic& a9 = Child(root, "a 9");
    EXPECT_TRUE(a9.IsEmpty());
    fs::create_directory(folder + "/a 9/new");
    EXPECT_TRUE(a9.IsEmpty()); // kept for the node's lifetime
    a9.Refresh();
    EXPECT_FALSE(a9.IsEmpty());
    // A vanished folder lists nothing and reports empty.
    fs::remove_all(folder + "/a 10");
    MDirectoryTreeDynamic& a10 = Child(root, "a 10");
    EXPECT_TRUE(a10.IsEmpty());
}

TEST_F(DirectoryTreeTest, EmptinessStopsAtTheFirstVisibleSubFolder)
{
    // Many files and one folder: the answer needs no more than the folder, however many files
    // the folder holds around it (the listing of folders skips files).
    const std::string big = folder + "/big";
    fs::create_directories(big + "/sub");
    for (int i = 0; i < 2000; ++i)
        WriteBytes(big + "/f" + std::to_string(i), "");
    MDirectoryTreeDynamic node(Utf8(big), 0, 0, 0);
    EXPECT_FALSE(node.IsEmpty());
    EXPECT_FALSE(node.Loaded);
}

TEST_F(DirectoryTreeTest, OpeningListsClosingFreesAndReopeningSeesNewFolders)
{
    MDirectoryTreeControl& tree = Show(folder);
    EXPECT_EQ(tree.GetRowCount(), 10); // the root, its eight folders and the link to one
    MDirectoryTreeDynamic* deep = &Child(*tree.GetRoot(), "deep");
    EXPECT_FALSE(deep->Loaded);
    tree.ToggleOpenItem(*deep);
    EXPECT_EQ(tree.GetRowCount(), 11);
    fs::create_directory(folder + "/deep/x2");
    tree.Actualise();
    EXPECT_EQ(tree.GetRowCount(), 11); // kept open: not listed again
    tree.ToggleOpenItem(*deep);
    tree.ToggleOpenItem(*deep);
    EXPECT_EQ(tree.GetRowCount(), 12);
    // Enter on a folder with only hidden sub-folders does nothing.
    MDirectoryTreeDynamic* onlyhidden = &Child(*tree.GetRoot(), "onlyhidden");
    tree.ToggleOpenItem(*onlyhidden);
    EXPECT_FALSE(onlyhidden->IsOpen());
}

TEST_F(DirectoryTreeTest, SelectingAPathOpensTheWayAndStopsAtTheNearestFolder)
{
    MDirectoryTreeControl& tree = Show(folder);
    struct Case
    {
        std::string path;
        std::string selected;
    };
    const Case cases[] = {
        {folder + "/DEEP/x/y", folder + "/deep/x/y"}, // case ignored
        {folder + "/deep/x/gone/more", folder + "/deep/x"},
        {"/elsewhere/entirely", folder}, // outside the root: the root
        {folder + "/.hidden/inner", folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        tree.SetSelectedPath(Utf8(c.path), 1);
        EXPECT_EQ(Selected(tree), c.selected);
        EXPECT_GE(tree.GetRowOf(tree.GetSelected()), 0);
    }
    EXPECT_EQ(tree.GetSubPathItem("deep/missing", 0), nullptr);
    EXPECT_EQ(tree.GetSubPathItem("deep/missing", 1)->displayName.GetSTDString(), "deep");
}

TEST_F(DirectoryTreeTest, CreateRenameAndDeleteWithScriptedPrompts)
{
    MDirectoryTreeControl& tree = Show(folder);
    tree.SetSelectedPath(Utf8(folder + "/deep"), 0);
    MOnClickParams p = Click();

    typed = "  made  ";
    tree.OnDirectoryCreate(p);
    EXPECT_TRUE(fs::is_directory(folder + "/deep/made"));
    EXPECT_EQ(Selected(tree), folder + "/deep/made");

    // Names are one path component.
    for (const char* bad : {"../escape", "a/b", "..", "."}) {
        SCOPED_TRACE(bad);
        typed = bad;
        prompts.clear();
        tree.OnDirectoryCreate(p);
        ASSERT_EQ(prompts.size(), 2u);
        EXPECT_EQ(prompts[1].rfind("error Could not create path", 0), 0u) << prompts[1];
    }
    EXPECT_FALSE(fs::exists(folder + "/escape"));
    EXPECT_FALSE(fs::exists(folder + "/deep/made/a"));

    // Renaming onto an existing name fails and keeps the name.
    tree.SetSelectedPath(Utf8(folder + "/deep/made"), 0);
    typed = "x";
    prompts.clear();
    tree.OnDirectoryRename(p);
    EXPECT_EQ(prompts[0], "edit Rename directory \"made\" to [made]");
    EXPECT_EQ(prompts[1].rfind("error Could not rename file", 0), 0u) << prompts[1];
    EXPECT_EQ(tree.GetSelected()->displayName.GetSTDString(), "made");
    typed = "renamed";
    tree.OnDirectoryRename(p);
    EXPECT_TRUE(fs::is_directory(folder + "/deep/renamed"));
    EXPECT_EQ(Selected(tree), folder + "/deep/renamed");
    typed = "../../out";
    tree.OnDirectoryRename(p);
    EXPECT_TRUE(fs::is_directory(folder + "/deep/renamed"));

    // Deleting asks with "No" as the default; "No" keeps the folder.
    tree.SetSelectedPath(Utf8(folder + "/deep/x"), 0);
    prompts.clear();
    answerYes = false;
    tree.OnDirectoryDelete(p);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(
                  "ask no Are you sure you want to delete directory<p><p singleline=1><cred>x</cred>", 0),
              0u);
    EXPECT_TRUE(fs::exists(folder + "/deep/x/y"));
    answerYes = true;
    tree.OnDirectoryDelete(p);
    EXPECT_FALSE(fs::exists(folder + "/deep/x"));
    EXPECT_EQ(Selected(tree), folder + "/deep/renamed"); // the row above
    EXPECT_TRUE(fs::is_directory(folder + "/deep"));     // the link to it was never followed
}

TEST_F(DirectoryTreeTest, ALinkToAFolderIsAFolderNodeAndAWholeExpansionDoesNotFollowIt)
{
    fs::create_directory_symlink(folder, folder + "/deep/x/back"); // leads back up
    MDirectoryTreeControl& tree = Show(folder);
    MDirectoryTreeDynamic& link = Child(*tree.Root, "link");
    EXPECT_TRUE(link.folder);
    EXPECT_EQ(Names(link.GetChildren()), "x"); // opened on request, it lists its target
    EXPECT_EQ(Names(Child(Child(*tree.Root, "deep"), "x").GetChildren()), "back y");
    tree.ExpandTree(nullptr, 1, 1);
    EXPECT_TRUE(Child(*tree.Root, "deep").IsOpen());
    EXPECT_FALSE(Child(Child(Child(*tree.Root, "deep"), "x"), "back").IsOpen());
    EXPECT_LT(tree.GetRowCount(), 40);
}

TEST_F(DirectoryTreeTest, UnderTheFileSystemRootAUsersFolderIsRenamedByNameAndKeepsItsPath)
{
    const std::string home = MFile::SystemPath::Get(MFile::SystemPath::user).GetSTDString();
    const std::string desktop = MFile::SystemPath::Get(MFile::SystemPath::userdesktop).GetSTDString();
    fs::create_directories(desktop);
    const std::string name = fs::path(desktop).filename().string();
    MDirectoryTreeControl& tree = Show("/");
    tree.SetSelectedPath(Utf8(desktop), 0);
    ASSERT_EQ(Selected(tree), desktop);
    ASSERT_TRUE(tree.GetSelected()->nameOnly); // listed by its full path
    MOnClickParams p = Click();
    typed = "Renamed desk";
    tree.OnDirectoryRename(p);
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts[0], "edit Rename directory \"" + name + "\" to [" + name + "]");
    EXPECT_TRUE(fs::is_directory(home + "/Renamed desk"));
    EXPECT_EQ(Selected(tree), home + "/Renamed desk");
    EXPECT_EQ(tree.GetSelected()->displayName.GetSTDString(), "Renamed desk");
    // A folder made inside goes into it, not into the process's current folder.
    typed = "inner";
    tree.OnDirectoryCreate(p);
    EXPECT_TRUE(fs::is_directory(home + "/Renamed desk/inner"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "Renamed desk"));
    fs::rename(home + "/Renamed desk", desktop);
}

TEST_F(DirectoryTreeTest, CollapsingFreesNoRowTheTreeStillPointsAt)
{
    // Run under ASan: saving the state reads the selection, which must not be a freed node.
    MDirectoryTreeControl& tree = Show(folder);
    tree.SetSelectedPath(Utf8(folder + "/deep/x/y"), 0);
    tree.ExpandTree(nullptr, 0, 1);
    EXPECT_EQ(Selected(tree), folder + "/deep");
    for (int i = 0; i < tree.GetRowCount(); ++i)
        EXPECT_LE(tree.GetRowItem(i)->Depth, 1);
    MXmlItem state("tree");
    EXPECT_TRUE(tree.SaveState(state));
    system->AdvanceClock(1); // a repaint walks the rows

    tree.SetSelectedPath(Utf8(folder + "/deep/x/y"), 0);
    tree.SetDefaultItemStates(*tree.Root);
    EXPECT_EQ(Selected(tree), folder);
    MXmlItem again("tree");
    EXPECT_TRUE(tree.SaveState(again));
    tree.Invalidate();
    system->AdvanceClock(1);
}

TEST_F(DirectoryTreeTest, AFolderThatVanishedFailsToRenameAndKeepsItsName)
{
    MDirectoryTreeControl& tree = Show(folder);
    tree.SetSelectedPath(Utf8(folder + "/a 10"), 0);
    fs::remove_all(folder + "/a 10");
    typed = "b10";
    MOnClickParams p = Click();
    tree.OnDirectoryRename(p);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1], "error Could not rename file \"" + folder + "/a 10\" to \"" + folder +
                              "/b10\". No such file or directory");
    EXPECT_EQ(tree.GetSelected()->displayName.GetSTDString(), "a 10");
    EXPECT_FALSE(fs::exists(folder + "/b10"));
}

TEST_F(DirectoryTreeTest, ALinkIsNeverRenamedAndDeletingItLeavesItsTarget)
{
    MDirectoryTreeControl& tree = Show(folder, 0, false, 1);
    tree.SetSelectedPath(Utf8(folder + "/link"), 0);
    ASSERT_EQ(Selected(tree), folder + "/link");
    typed = "moved";
    MOnClickParams p = Click();
    tree.OnDirectoryRename(p);
    EXPECT_TRUE(fs::is_symlink(folder + "/link"));
    EXPECT_FALSE(fs::exists(folder + "/moved"));
    answerYes = true;
    tree.OnDirectoryDelete(p);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/link")));
    EXPECT_TRUE(fs::exists(folder + "/deep/x/y"));
}

TEST_F(DirectoryTreeTest, RootedAtTheFileSystemRootTheTreeGetsSevenQuickButtons)
{
    MDirectoryTreeControl& other = Show(folder, 0, true);
    EXPECT_EQ(other.Children.GetCount(), 1 + 3); // the scroll bar and the folder buttons
    MDirectoryTreeControl& tree = Show("/", 0, true);
    std::string ids;
    for (int i = 1; i < tree.Children.GetCount(); ++i)
        ids += tree.Children[i]->ID.GetSTDString() + " ";
    EXPECT_EQ(ids, "create rename delete Root Home Desktop Documents Downloads Drives Favourites ");
    EXPECT_EQ(tree.RootLabel.GetText().GetSTDString(), "Root");
    // "Home" re-roots at the home folder and shows its path; "Root" shows "Root" again.
    MOnClickParams home = Click(tree.Children[5]);
    tree.OnRootDirectoryButton(home);
    const std::string homePath = MFile::SystemPath::Get(MFile::SystemPath::user).GetSTDString();
    EXPECT_EQ(tree.GetPath(nullptr).GetSTDString(), homePath);
    EXPECT_EQ(tree.RootLabel.GetText().GetSTDString(), homePath);
    MOnClickParams root = Click(tree.Children[4]);
    tree.OnRootDirectoryButton(root);
    EXPECT_EQ(tree.RootLabel.GetText().GetSTDString(), "Root");
    // The listing of "/" on this system: the top folders, then the user's own by full path.
    const std::string rows = [&] {
        std::string text;
        for (int i = 1; i < tree.GetRowCount(); ++i)
            text += tree.GetRowItem(i)->path.GetSTDString() + "|";
        return text;
    }();
    // The user's own folders (priority 1) follow the top folders.
    EXPECT_LT(rows.find("/Volumes|"), rows.find(homePath + "|")) << rows;
    EXPECT_NE(rows.find("/home|"), std::string::npos) << rows;
}

// Under "/" the system's folders show as folders, also the drives entry with nothing mounted and a
// system folder the sandbox lacks; a folder none of them leads to is listed when selected.
TEST_F(DirectoryTreeTest, UnderTheRootEveryEntryIsAFolderAndAnyFolderCanBeSelected)
{
    MDirectoryTreeControl& tree = Show("/", 1);
    MBitmap unused;
    MBitmap* folderIcon = MFile::GetFileIcon(Utf8(folder + "/deep"), unused);
    ASSERT_NE(folderIcon, nullptr);
    for (int i = 1; i < tree.GetRowCount(); ++i) {
        MDirectoryTreeDynamic& row = *tree.GetRowItem(i);
        // The user's own folders (priority 1) have pictures of their own.
        if (row.priority != 0)
            continue;
        EXPECT_EQ(row.GetIcon(), folderIcon) << row.path.GetSTDString();
    }
    tree.SetSelectedPath(Utf8(folder + "/deep/x"), 0);
    EXPECT_EQ(Selected(tree), folder + "/deep/x");
    EXPECT_GT(tree.GetRowOf(tree.GetSelected()), 0);
}

TEST_F(DirectoryTreeTest, FavouritesAreAddedOnceOpenedFromTheRootAndOfferedForRemovalWhenGone)
{
    const std::string home = MFile::SystemPath::Get(MFile::SystemPath::user).GetSTDString();
    const std::string favourite = home + "/Fav ü/inner";
    fs::create_directories(favourite);
    MDirectoryTreeControl& tree = Show(home + "/Fav ü");
    tree.SetSelectedPath(Utf8(favourite), 0);
    MOnNotifyParams add;
    add.value = MDirectoryTreeControl::kAddFavourite;
    tree.OnFavouritesHandler(add);
    // The same folder in other letters is already there (the menu, which this test style cannot
    // draw, would hold the file's paths).
    tree.MenuPaths = MDirectoryTreeControl::LoadFavourites();
    ASSERT_EQ(tree.MenuPaths.GetCount(), 1);
    tree.SetSelectedPath(Utf8(home + "/FAV Ü/INNER"), 0);
    prompts.clear();
    tree.OnFavouritesHandler(add);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "info Directory '" + favourite + "' already is in the Favourites.");
    const std::string file =
        ReadBytes(MModule::GetDataPath_File_User_RootLevel(MDirectoryTreeControl::kFavouritesFileName, 0)
                      .GetSTDString());
    EXPECT_NE(file.find("<FavouritePaths>"), std::string::npos) << file;

    // Choosing it re-roots at "/" and opens the way down to it.
    MOnNotifyParams choose;
    choose.value = 0;
    tree.OnFavouritesHandler(choose);
    EXPECT_EQ(tree.GetPath(nullptr).GetSTDString(), "/");
    EXPECT_EQ(Selected(tree), favourite);
    EXPECT_GE(tree.GetRowOf(tree.GetSelected()), 0);

    // Gone: offered for removal (yes is the default), removed on yes.
    fs::remove_all(favourite);
    answerYes = true;
    prompts.clear();
    tree.OnFavouritesHandler(choose);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("ask yes Directory '", 0), 0u);
    EXPECT_EQ(MDirectoryTreeControl::LoadFavourites().GetCount(), 0);
    // Removing what is not there says so.
    MOnNotifyParams remove;
    remove.value = MDirectoryTreeControl::kRemoveFavourite;
    prompts.clear();
    tree.OnFavouritesHandler(remove);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("info Directory '", 0), 0u);
}

TEST_F(DirectoryTreeTest, SavedStateReopensFoldersAndSelectsTheNearestSurvivor)
{
    MDirectoryTreeControl& tree = Show(folder);
    tree.SetSelectedPath(Utf8(folder + "/deep/x/y"), 0);
    MXmlItem state("tree");
    EXPECT_TRUE(tree.SaveState(state));
    // The selected folder goes; "deep" is renamed only in letter case on the way back.
    fs::remove_all(folder + "/deep/x/y");
    tree.SetSelectedPath(Utf8(folder + "/a 9"), 0);
    MXmlItem* selected = state.GetExistingSubItem("selected");
    ASSERT_NE(selected, nullptr);
    MVariant upper;
    upper.SetString("DEEP");
    selected->GetChildren().GetFirst()->SetAttribute(MStringAndHashT<24>(MStringT<60>("id")), upper);
    tree.LoadState(state);
    EXPECT_EQ(Selected(tree), folder + "/deep/x");
    // Only folders the state marks open are open.
    int open = 0;
    for (int i = 0; i < tree.GetRowCount(); ++i)
        open += tree.GetRowItem(i)->IsOpen() ? 1 : 0;
    EXPECT_EQ(open, 3); // the root, deep and x
}

} // namespace
