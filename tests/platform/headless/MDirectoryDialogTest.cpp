// The folder chooser and the folder edit in headless windows with scripted modal runs: the path
// written back relative to the base folder, change events, where the chooser starts, and the
// chooser's state kept per folder edit.

#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/controls/MEdit.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"

#include "tests/io/TestSandbox.h"
#include "tests/platform/headless/ButtonFixture.h"

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

class DirectoryDialogTest : public ButtonFixture
{
protected:
    // Under the home folder: the listing of "/" reaches the user's folders, not the whole disk.
    DirectoryDialogTest()
        : folder(MFile::SystemPath::Get(MFile::SystemPath::user).GetSTDString() + "/" +
                 testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        fs::remove_all(folder);
        fs::create_directories(folder + "/base/inner/deeper");
        fs::create_directories(folder + "/other");
    }
    /// A shown window holding a folder edit over base.
    MDirectoryEdit& ShowEdit(const char* id, const std::string& base)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("page")));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = {10, 10};
        auto* edit = new MDirectoryEdit(w, id, Utf8(base));
        edit->OnChange.Add(&changes, &ChangeLog::Changed);
        w.SetClientLayout(edit);
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *edit;
    }
    /// Runs the edit's chooser: inside it, notes where the tree starts, selects path (none when
    /// empty) and ends with answer.
    void Choose(MDirectoryEdit& edit, const std::string& path, MModalValue::Enum answer = MModalValue::Ok)
    {
        system->DoInModal(
            [&, path, answer](MWindowSystemHeadless&, MControl& window) {
                auto& dialog = static_cast<MDirectoryDialog&>(window);
                startedAt = dialog.Tree->GetSelectedPath().GetSTDString();
                windowId = dialog.ID.GetSTDString();
                if (!path.empty())
                    dialog.Tree->SetSelectedPath(Utf8(path), 0);
                else
                    dialog.Tree->SetSelectedNode(nullptr);
                dialog.EndModal(answer);
            },
            "choose");
        MOnClickParams click;
        edit.OnSelectClick(click);
        Drain();
    }

    struct ChangeLog : MEventTarget
    {
        void Changed(MOnNotifyParams&) { ++Count; }
        int Count = 0;
    } changes;
    std::string folder;
    std::string startedAt;
    std::string windowId;
};

TEST_F(DirectoryDialogTest, TheChosenFolderIsWrittenRelativeToTheBaseFolder)
{
    struct Case
    {
        std::string base;
        std::string chosen;
        std::string text;
    };
    const Case cases[] = {
        {"", folder + "/base/inner", folder + "/base/inner"},  // no base: the full path
        {"/", folder + "/base/inner", folder + "/base/inner"}, // "/" as base: the full path too
        {folder + "/base", folder + "/base", ""},              // the base itself: empty
        {folder + "/base", folder + "/base/inner/deeper", "inner/deeper"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " -> " + c.chosen);
        MDirectoryEdit& edit = ShowEdit(("edit" + std::to_string(id++)).c_str(), c.base);
        // Another folder than the one chosen: a choice differs from where the chooser started.
        const std::string deeper = folder + "/base/inner/deeper";
        edit.SetPath(Utf8(c.chosen == deeper ? folder + "/base/inner" : deeper));
        changes.Count = 0;
        Choose(edit, c.chosen);
        EXPECT_EQ(edit.GetPath().GetSTDString(), c.text);
        EXPECT_EQ(changes.Count, 1);
    }
}

TEST_F(DirectoryDialogTest, TheChooserStartsAtTheEditorsFolderAndChangesOnlyWhatDiffers)
{
    MDirectoryEdit& edit = ShowEdit("folders", folder);
    edit.SetPath("base/inner");
    Drain();
    changes.Count = 0;
    Choose(edit, folder + "/base/inner");
    EXPECT_EQ(startedAt, folder + "/base/inner");
    EXPECT_EQ(windowId, "Directory_folders");
    EXPECT_EQ(changes.Count, 0); // the same folder: no change

    Choose(edit, folder + "/other", MModalValue::Cancel);
    EXPECT_EQ(edit.GetPath().GetSTDString(), "base/inner");
    EXPECT_EQ(changes.Count, 0);

    // Ok with nothing selected takes the tree's root: the base folder itself.
    Choose(edit, "");
    EXPECT_EQ(edit.GetPath().GetSTDString(), "");
    EXPECT_EQ(changes.Count, 1);
}

// A path whose folder does not exist yet (a fresh home's sample folder): Browse, then Ok without
// a choice keeps it, though the tree could only go as far as its nearest existing parent.
TEST_F(DirectoryDialogTest, OkWithoutAChoiceKeepsAPathThatDoesNotExistYet)
{
    MDirectoryEdit& edit = ShowEdit("missing", "");
    const std::string missing = folder + "/base/inner/not yet/made";
    edit.SetPath(Utf8(missing));
    Drain();
    changes.Count = 0;
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& window) {
            startedAt = static_cast<MDirectoryDialog&>(window).GetChosenPath().GetSTDString();
            // Ok is the first button of the dialog.
            std::function<MButton*(MControl&)> ok = [&ok](MControl& in) -> MButton* {
                for (MControl* child : in.Children) {
                    if (auto* button = dynamic_cast<MButton*>(child);
                        button != nullptr && button->GetContentRef().GetText().GetSTDString() == "Ok")
                        return button;
                    if (MButton* found = ok(*child))
                        return found;
                }
                return nullptr;
            };
            MButton* button = ok(window);
            ASSERT_NE(button, nullptr);
            s.MoveMouseTo(*button);
            s.Click();
        },
        "Ok");
    system->MoveMouseTo(*edit.SelectButton);
    system->Click();
    Drain();
    Drain();
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    EXPECT_EQ(startedAt, folder + "/base/inner");
    EXPECT_EQ(edit.GetPath().GetSTDString(), missing);
    EXPECT_EQ(changes.Count, 0);
    // A choice still replaces it.
    Choose(edit, folder + "/other");
    EXPECT_EQ(edit.GetPath().GetSTDString(), folder + "/other");
}

TEST_F(DirectoryDialogTest, TwoEditsKeepSeparateChooserStatesAndTheApplicationsChooserStartsThere)
{
    MDirectoryEdit& one = ShowEdit("one", "/");
    MDirectoryEdit& two = ShowEdit("two", "/");
    Choose(one, folder + "/base/inner");
    Choose(two, folder + "/other");
    const std::string data = module.GetDataPath_User(module.ModuleName, 0).GetSTDString();
    EXPECT_TRUE(fs::exists(data + "/Window_Directory_one.winstate"));
    EXPECT_TRUE(fs::exists(data + "/Window_Directory_two.winstate"));

    // Opened directly, the chooser named "one" comes back at its saved selection.
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& window) {
            startedAt = static_cast<MDirectoryDialog&>(window).GetChosenPath().GetSTDString();
            window.EndModal(MModalValue::Cancel);
        },
        "look");
    MDirectoryDialog dialog(module.GetDesktop(), "one", "Choose", "/", 1);
    dialog.DoModal();
    EXPECT_EQ(startedAt, folder + "/base/inner");
}

} // namespace

// Return in the chooser presses Ok, wherever the user left the focus in the tree: after a click
// on a folder, after arrow keys, after Space opened a folder.
TEST_F(DirectoryDialogTest, ReturnPressesOkAfterAFolderWasPickedInTheTree)
{
    fs::create_directories(folder + "/other/sub");
    struct Case
    {
        const char* name;
        std::function<void(MDirectoryTreeControl&)> pick;
        std::string chosen;
    };
    const auto rowOf = [](MDirectoryTreeControl& tree, const std::string& path) {
        return tree.GetRowOf(
            tree.GetSubPathItem(MPathFormat<0>::GetRelativePath(Utf8(path), tree.GetPath(nullptr)), 0));
    };
    // The row of a folder, clicked in the middle of its text.
    const auto clickOn = [this, rowOf](MDirectoryTreeControl& tree, const std::string& path) {
        const int row = rowOf(tree, path);
        ASSERT_GE(row, 0) << path;
        const MRectT<int> area = tree.GetRowsArea();
        system->MoveMouseTo(
            tree, {area.left + tree.LeftMargin + tree.GetRowItem(row)->Depth * tree.Indent + 30,
                   area.top + row * tree.ItemHeight + tree.ItemHeight / 2 - tree.ScrollBar->Position});
        system->Click();
    };
    const Case cases[] = {
        {"a click on a folder", [&](MDirectoryTreeControl& tree) { clickOn(tree, folder + "/other"); },
         folder + "/other"},
        {"a click, then Up",
         [&](MDirectoryTreeControl& tree) {
             clickOn(tree, folder + "/base");
             system->PressKey(MKeyCode::Up);
         },
         folder},
        {"Space opening the folder clicked",
         [&](MDirectoryTreeControl& tree) {
             clickOn(tree, folder + "/other");
             system->PressKey(32);
             EXPECT_GE(rowOf(tree, folder + "/other/sub"), 0) << "opened";
         },
         folder + "/other"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MDirectoryEdit& edit = ShowEdit(("return" + std::to_string(id++)).c_str(), "");
        // The chooser opens the way to it: the folders beside base and inner have rows.
        edit.SetPath(Utf8(folder + "/base/inner"));
        Drain();
        changes.Count = 0;
        int answered = MModalValue::None;
        system->DoInModal(
            [&](MWindowSystemHeadless& s, MControl& window) {
                auto& dialog = static_cast<MDirectoryDialog&>(window);
                c.pick(*dialog.Tree);
                s.PressKey(13);
                Drain();
                answered = window.ModalResult;
                if (answered == MModalValue::None)
                    window.EndModal(MModalValue::Cancel);
            },
            "pick and Return");
        system->MoveMouseTo(*edit.SelectButton);
        system->Click();
        // The click runs from the queue, and queues the change behind it.
        Drain();
        Drain();
        EXPECT_EQ(answered, MModalValue::Ok);
        EXPECT_EQ(edit.GetPath().GetSTDString(), c.chosen);
        EXPECT_EQ(changes.Count, 1);
    }
}
