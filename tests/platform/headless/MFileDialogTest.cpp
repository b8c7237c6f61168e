// The file list, the file selector and the file dialog over real folders of the sandbox, in
// headless windows: natural order, single-extension names, rename and delete (typed names are
// one path component, links are never followed), stepping and drops filtered by type, the
// dialog's open and save flows, paths typed into its path row, the overwrite question, and the
// state remembered per name.

#include "gui/dialogs/MFileDialog.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MFileSystemPrompts.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "io/MFile.h"
#include "kernel/MStringList.h"

#include "tests/io/TestSandbox.h"
#include "tests/platform/headless/DialogFixture.h"
#include "tests/platform/headless/ScriptedPrompts.h"
#include "tests/support/TestBackgroundFile.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

/// The rows' shown names, blank-separated.
std::string Rows(MFileListBox& list)
{
    std::string text;
    for (int i = 0; i < list.GetCount(); ++i)
        text += (i > 0 ? "|" : "") + static_cast<MFileListBoxItem*>(list.GetItem(i))->ShowName.GetSTDString();
    return text;
}

/// Counts the events it is bound to.
struct EventCounter : MEventTarget
{
    void Count(MOnNotifyParams&) { ++Fired; }
    int Fired = 0;
};

class FileControlsTest : public DialogFixture
{
protected:
    FileControlsTest() : folder(FreshFolder()) {}

    void Files(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            fs::create_directories(fs::path(folder + "/" + name).parent_path());
            WriteBytes(folder + "/" + name, name);
        }
    }
    /// A shown window 400 x 300 whose client is made by make.
    template <class Control>
    Control& ShowIn(const std::function<Control*(MControl&)>& make)
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), MStringT<60>("files")));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Position = {10, 10};
        w.Size = {400, 300};
        Control* control = make(w);
        w.SetClientLayout(control);
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *control;
    }
    MFileListBox& ShowList(char folders, char icons)
    {
        return ShowIn<MFileListBox>([&](MControl& w) { return new MFileListBox(w, "list", folders, icons); });
    }
    MFileSelector& ShowSelector(const MFileFilter* filter, short options)
    {
        return ShowIn<MFileSelector>(
            [&](MControl& w) { return new MFileSelector(w, "selector", Utf8(folder), filter, options); });
    }
    /// Runs a dialog over the owner; action runs inside its loop.
    int RunDialog(const char* name, char save, const MFileFilter* filter,
                  const std::function<void(MFileDialog&)>& action, const std::string& root = "",
                  const std::function<void(MFileDialog&)>& before = {})
    {
        InModal<MFileDialog>([action](MWindowSystemHeadless&, MFileDialog& dialog) { action(dialog); });
        MFileDialog dialog(*owner, name, save, "Choose", filter, Utf8(root.empty() ? folder : root),
                           MFileSelectorOption::Standard);
        if (before)
            before(dialog);
        const int result = dialog.DoModal();
        chosen = result == MModalValue::Ok ? dialog.GetFilePath().GetSTDString() : "";
        Drain();
        return result;
    }
    static void Ok(MFileDialog& dialog)
    {
        MOnClickParams click;
        dialog.OnOkClick(click);
    }
    /// Clicks into the edit and types text over all of its own, as a user does.
    void TypeInto(MEdit& edit, const std::string& text)
    {
        ClickOn(edit);
        system->SetModifiers(true, false, false);
        system->PressKey('A');
        system->SetModifiers(false, false, false);
        system->TypeText(Utf8(text));
    }
    static void Pick(MFileDialog& dialog, const char* name)
    {
        dialog.Selector->FileList->SelectName(name);
        MOnNotifyParams notify;
        dialog.OnFileClick(notify);
    }

    std::string folder;
    std::vector<std::string> prompts;
    std::vector<std::string> typed;
    std::vector<bool> answers;
    std::string chosen;
    ScriptedPrompts scripted{prompts,
                             [this](std::string& text) {
                                 if (typed.empty())
                                     return false;
                                 text = typed.front();
                                 typed.erase(typed.begin());
                                 return true;
                             },
                             [this] {
                                 const bool yes = !answers.empty() && answers.front();
                                 if (!answers.empty())
                                     answers.erase(answers.begin());
                                 return yes;
                             }};
};

// --- File list -------------------------------------------------------------------------------------

TEST_F(FileControlsTest, ListShowsFilesInNaturalOrderThenVisibleFoldersWithIcons)
{
    Files({"Take 2.wav", "Take 10.wav", "take 1.wav", ".dot.wav", "notes.txt", "sub/in.wav", ".hid/x.wav"});
    MFileListBox& list = ShowList(1, 1);
    list.SetPath(Utf8(folder), &MFileFilter::Audio);
    // Files beginning with '.' pass the filter; folders beginning with '.' are left out.
    EXPECT_EQ(Rows(list), ".dot.wav|take 1.wav|Take 2.wav|Take 10.wav|sub");
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_NE(static_cast<MFileListBoxItem*>(list.GetItem(i))->Icon, nullptr) << i;
    EXPECT_TRUE(static_cast<MFileListBoxItem*>(list.GetItem(4))->IsFolder());
    EXPECT_EQ(list.GetItemByID("take 1.wav"), 1); // the file name is the row's id

    // A folder row selected is no file.
    list.SetSelectedOnly(4, 0);
    EXPECT_EQ(list.GetSelectedFilePath().GetSTDString(), "");
    list.SetSelectedOnly(1, 0);
    EXPECT_EQ(list.GetSelectedFilePath().GetSTDString(), folder + "/take 1.wav");

    // Without icons and without folders; a missing folder lists nothing.
    MFileListBox& plain = ShowList(0, 0);
    plain.SetPath(Utf8(folder), nullptr);
    EXPECT_EQ(Rows(plain), ".dot.wav|notes.txt|take 1.wav|Take 2.wav|Take 10.wav");
    EXPECT_EQ(static_cast<MFileListBoxItem*>(plain.GetItem(0))->Icon, nullptr);
    plain.SetPath(Utf8(folder + "/missing"), nullptr);
    EXPECT_EQ(plain.GetCount(), 0);
}

TEST_F(FileControlsTest, RenameUnderASingleExtensionFilterKeepsTheExtensionAndTakesOneNameOnly)
{
    Files({"data.csv", "other.csv", "notes.txt"});
    MFileFilter csv;
    csv.Add("CSV files", "csv");
    MFileListBox& list = ShowList(0, 1);
    list.SetPath(Utf8(folder), &csv);
    EXPECT_EQ(Rows(list), "data|other");
    list.SetSelectedOnly(0, 0);

    MOnClickParams click;
    typed = {"  report "};
    list.OnFileRename(click);
    EXPECT_TRUE(fs::exists(folder + "/report.csv"));
    EXPECT_FALSE(fs::exists(folder + "/data.csv"));
    EXPECT_EQ(Rows(list), "other|report");
    EXPECT_EQ(list.GetCurrent(), 1);
    EXPECT_EQ(prompts, (std::vector<std::string>{"edit Rename file \"data\" to [data]"}));

    // An existing name fails with the file layer's message; names that are no single component
    // (or nothing but the extension) are refused; the list stays.
    for (const char* name : {"other", "../escape", "a/b", "", ".", ".."}) {
        SCOPED_TRACE(name);
        prompts.clear();
        typed = {name};
        list.OnFileRename(click);
        ASSERT_EQ(prompts.size(), 2u);
        EXPECT_EQ(prompts[1].rfind("error Could not rename file \"" + folder + "/report.csv\" to", 0), 0u)
            << prompts[1];
        EXPECT_EQ(Rows(list), "other|report");
        EXPECT_TRUE(fs::exists(folder + "/report.csv"));
    }
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / "escape.csv"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);

    // Two extensions: names keep theirs, and a rename takes exactly the typed name.
    MFileFilter two;
    two.Add("Tables", "csv;txt");
    list.SetPath(Utf8(folder), &two);
    EXPECT_EQ(Rows(list), "notes.txt|other.csv|report.csv");
    list.SetSelectedOnly(0, 0);
    typed = {"notes"};
    list.OnFileRename(click);
    EXPECT_TRUE(fs::exists(folder + "/notes"));
}

TEST_F(FileControlsTest, ALinkToAFolderIsAFolderRow)
{
    Files({"a.txt", "music/take.wav"});
    fs::create_directory_symlink(folder + "/music", folder + "/linked music");
    fs::create_symlink(folder + "/a.txt", folder + "/link.txt");
    MFileListBox& list = ShowList(1, 0);
    list.SetPath(Utf8(folder), nullptr);
    // Files first, then folders: the folder link with the folders, the file link with the files.
    EXPECT_EQ(Rows(list), "a.txt|link.txt|linked music|music");
    list.SetSelectedOnly(2, 0);
    EXPECT_TRUE(list.GetSelectedFilePath().IsEmpty()); // a folder row is not a file
    // Without folders it is not listed at all.
    MFileListBox& files = ShowList(0, 0);
    files.SetPath(Utf8(folder), nullptr);
    EXPECT_EQ(Rows(files), "a.txt|link.txt");
}

TEST_F(FileControlsTest, DeleteAsksFirstAndRemovesALinkNotItsTarget)
{
    Files({"a.txt", "keep/target.txt"});
    fs::create_symlink(folder + "/keep/target.txt", folder + "/link.txt");
    MFileListBox& list = ShowList(0, 0);
    list.SetPath(Utf8(folder), nullptr);
    EXPECT_EQ(Rows(list), "a.txt|link.txt");

    // No keeps everything; the Delete key asks the same question as the button.
    list.SetSelectedOnly(1, 0);
    answers = {false};
    EXPECT_TRUE(list.OnDeleteKey());
    EXPECT_EQ(
        prompts,
        (std::vector<std::string>{
            "ask no Are you sure you want to delete the file?<p><p singleline=1><cred>link.txt</cred>"}));
    EXPECT_TRUE(fs::is_symlink(folder + "/link.txt"));

    answers = {true};
    MOnClickParams click;
    list.OnFileDelete(click);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/link.txt")));
    EXPECT_TRUE(fs::exists(folder + "/keep/target.txt"));
    EXPECT_EQ(Rows(list), "a.txt");

    // The only file goes: the list is empty. Nothing selected: nothing is asked.
    list.SetSelectedOnly(0, 0);
    answers = {true};
    list.OnFileDelete();
    EXPECT_EQ(list.GetCount(), 0);
    prompts.clear();
    list.OnFileDelete();
    EXPECT_TRUE(prompts.empty());
}

// --- File selector ---------------------------------------------------------------------------------

TEST_F(FileControlsTest, SelectorStepsWithoutWrappingAndRandomStaysInTheList)
{
    for (int i = 0; i < 10; ++i)
        WriteBytes(folder + "/f" + std::to_string(i) + ".txt", "x");
    MFileSelector& selector =
        ShowSelector(nullptr, MFileSelectorOption::Standard | MFileSelectorOption::BrowseButtons);
    EventCounter chosen;
    selector.OnFileChosen.Add(&chosen, &EventCounter::Count);
    MFileListBox& list = *selector.FileList;
    ASSERT_EQ(list.GetCount(), 10);
    auto step = [&](const char* id) {
        MOnClickParams click;
        for (MControl* child : selector.FileList->Children)
            if (child->ID.GetSTDString() == id)
                click.control = child;
        if (std::string(id) == "Random")
            selector.OnRandomFile(click);
        else
            selector.OnNextFile(click);
        Drain();
    };
    list.SetSelectedOnly(9, 0);
    step("Next");
    EXPECT_EQ(list.GetCurrent(), 9);
    EXPECT_EQ(chosen.Fired, 1);
    step("Previous");
    EXPECT_EQ(list.GetCurrent(), 8);
    list.SetSelectedOnly(0, 0);
    step("Previous");
    EXPECT_EQ(list.GetCurrent(), 0);
    EXPECT_EQ(chosen.Fired, 3);
    for (int i = 0; i < 50; ++i) {
        step("Random");
        ASSERT_GE(list.GetCurrent(), 0);
        ASSERT_LT(list.GetCurrent(), 10);
    }

    // One file: nothing steps and nothing fires.
    for (int i = 1; i < 10; ++i)
        fs::remove(folder + "/f" + std::to_string(i) + ".txt");
    selector.ReloadFileList(MStringT<60>());
    chosen.Fired = 0;
    step("Next");
    step("Random");
    EXPECT_EQ(chosen.Fired, 0);
}

TEST_F(FileControlsTest, ADialogEndsOnAStepOfTheSelectorAsOnADoubleClick)
{
    for (const char* name : {"a.txt", "b.txt"})
        WriteBytes(folder + "/" + name, "x");
    const struct
    {
        const char* step;
        int from;
        const char* chosen;
    } cases[] = {{"Next", 0, "b.txt"}, {"Previous", 1, "a.txt"}, {"Random", 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        InModal<MFileDialog>([&](MWindowSystemHeadless&, MFileDialog& dialog) {
            MFileSelector& selector = *dialog.Selector;
            selector.FileList->SetSelectedOnly(c.from, 0);
            MOnClickParams click;
            for (MControl* child : selector.FileList->Children)
                if (child->ID.GetSTDString() == c.step)
                    click.control = child;
            ASSERT_NE(click.control, nullptr);
            if (c.chosen == nullptr)
                selector.OnRandomFile(click);
            else
                selector.OnNextFile(click);
            Drain();
        });
        MFileDialog dialog(*owner, "Steps", 0, "Choose", nullptr, Utf8(folder),
                           MFileSelectorOption::Standard | MFileSelectorOption::BrowseButtons);
        EXPECT_EQ(dialog.DoModal(), MModalValue::Ok);
        const std::string path = dialog.GetFilePath().GetSTDString();
        if (c.chosen != nullptr)
            EXPECT_EQ(path, folder + "/" + c.chosen);
        else
            EXPECT_TRUE(path == folder + "/a.txt" || path == folder + "/b.txt") << path;
        Drain();
    }
}

TEST_F(FileControlsTest, DroppedFilesAreFilteredByTypeAndTheFirstThatPassesIsSelected)
{
    Files({"top.csv", "sub/b.csv", "sub/a.txt", "sub/c.csv"});
    MFileFilter csv;
    csv.Add("CSV files", "csv");
    MFileSelector& selector = ShowSelector(&csv, MFileSelectorOption::Standard);
    // A single-extension filter under the standard options: no file icons.
    EXPECT_EQ(selector.FileList->ShowIcons, 0);
    EventCounter chosen;
    selector.OnFileChosen.Add(&chosen, &EventCounter::Count);
    MControl& window = *selector.Window;
    system->MoveMouseTo(*selector.FileList);

    MStringList refused{Utf8(folder + "/sub/a.txt"), Utf8(folder + "/missing.csv")};
    EXPECT_FALSE(window.PerformAcceptFiles(refused));
    Drain();
    EXPECT_EQ(chosen.Fired, 0);

    MStringList dropped{Utf8(folder + "/sub/a.txt"), Utf8(folder + "/sub/c.csv"), Utf8(folder + "/top.csv")};
    EXPECT_TRUE(window.PerformAcceptFiles(dropped));
    Drain();
    EXPECT_EQ(chosen.Fired, 1);
    EXPECT_EQ(selector.GetCurrentPath().GetSTDString(), folder + "/sub");
    EXPECT_EQ(selector.FileList->GetSelectedFilePath().GetSTDString(), folder + "/sub/c.csv");

    // A folder is taken as it is; a disabled selector takes nothing.
    MStringList folderOnly{Utf8(folder)};
    EXPECT_TRUE(window.PerformAcceptFiles(folderOnly));
    Drain();
    EXPECT_EQ(selector.GetCurrentPath().GetSTDString(), folder);
    selector.SetEnabled(0);
    EXPECT_FALSE(window.PerformAcceptFiles(dropped));
}

// --- File dialog -----------------------------------------------------------------------------------

TEST_F(FileControlsTest, SaveAppendsTheTypesExtensionAndAsksBeforeOverwriting)
{
    Files({"data.csv", "sub/x.csv"});
    MFileFilter csv;
    csv.Add("CSV files", "csv");
    const std::string question =
        "ask no Are you sure you want to rewrite the file?<p><p singleline=1><cred>" + folder +
        "/data.csv</cred>";

    EXPECT_EQ(RunDialog("save", 1, &csv,
                        [](MFileDialog& d) {
                            EXPECT_EQ(d.FilterButton, nullptr); // one type: no filter button
                            d.FileNameEdit->SetText("report");
                            Ok(d);
                        }),
              MModalValue::Ok);
    EXPECT_EQ(chosen, folder + "/report.csv");

    // An empty name is no file (not a hidden ".csv"); a typed extension is doubled.
    EXPECT_EQ(RunDialog("save", 1, &csv,
                        [](MFileDialog& d) {
                            d.FileNameEdit->SetText("");
                            Ok(d);
                            EXPECT_EQ(d.ModalResult, MModalValue::None);
                            d.FileNameEdit->SetText("report.csv");
                            Ok(d);
                        }),
              MModalValue::Ok);
    EXPECT_EQ(prompts, std::vector<std::string>{"info You have to select a file."});
    EXPECT_EQ(chosen, folder + "/report.csv.csv");

    // Picking the existing file types its name; Ok asks; No keeps the dialog open, Yes ends it.
    prompts.clear();
    answers = {false, true};
    EXPECT_EQ(RunDialog("save", 1, &csv,
                        [](MFileDialog& d) {
                            Pick(d, "data.csv");
                            EXPECT_EQ(d.FileNameEdit->GetText().GetSTDString(), "data");
                            Ok(d);
                            EXPECT_EQ(d.ModalResult, MModalValue::None);
                            Ok(d);
                        }),
              MModalValue::Ok);
    EXPECT_EQ(prompts, (std::vector<std::string>{question, question}));
    EXPECT_EQ(chosen, folder + "/data.csv");

    // With several files allowed the question speaks of the selection.
    prompts.clear();
    answers = {true};
    RunDialog("save", 1, &csv, [](MFileDialog& d) {
        d.Selector->FileList->SetListFlag(MListBox::MultiSelect, true);
        Pick(d, "data.csv");
        Ok(d);
    });
    EXPECT_EQ(prompts, std::vector<std::string>{"ask no Are you sure you want to rewrite selected files?"});
}

TEST_F(FileControlsTest, OpenNeedsAnExistingFileAndADoubleClickedFileEndsTheDialog)
{
    Files({"sub/one.txt", "sub/two.txt"});
    EventCounter chosenEvents;
    EXPECT_EQ(RunDialog("open", 0, nullptr,
                        [&](MFileDialog& d) {
                            EXPECT_EQ(d.FileNameEdit, nullptr);
                            d.OnFileChosen.Add(&chosenEvents, &EventCounter::Count);
                            Ok(d); // no file in the root: nothing selected
                            EXPECT_EQ(d.ModalResult, MModalValue::None);
                            // Typing a folder path into the path row enters it.
                            // The path row takes a folder below the root, or a full path inside it.
                            MOnNotifyParams enter;
                            d.PathEdit->SetText(Utf8(folder + "/sub/"));
                            d.OnChangeDir(enter);
                            EXPECT_EQ(d.Selector->GetCurrentPath().GetSTDString(), folder + "/sub");
                            d.PathEdit->SetText("/");
                            d.OnChangeDir(enter); // outside the root: ignored
                            EXPECT_EQ(d.Selector->GetCurrentPath().GetSTDString(), folder + "/sub");
                            d.PathEdit->SetText("");
                            d.OnChangeDir(enter);
                            EXPECT_EQ(d.Selector->GetCurrentPath().GetSTDString(), folder);
                            d.PathEdit->SetText("sub");
                            d.OnChangeDir(enter);
                            EXPECT_EQ(d.Selector->GetCurrentPath().GetSTDString(), folder + "/sub");
                            d.Selector->FileList->SelectName("two.txt");
                            MOnNotifyParams chosen;
                            d.OnFileDblClick(chosen);
                        }),
              MModalValue::Ok);
    EXPECT_EQ(prompts, std::vector<std::string>{"info You have to select a file."});
    EXPECT_EQ(chosen, folder + "/sub/two.txt");
    EXPECT_EQ(chosenEvents.Fired, 1);
}

TEST_F(FileControlsTest, AFolderTypedIntoThePathRowOpensAndASaveLandsThere)
{
    // As every caller: the tree over the whole file system, whose root lists the user's folders
    // only; the sandbox lies beside them.
    Files({"plain/x.txt", "with spaces/x.txt", "say \"hi\"/x.txt", "Ελληνικά кириллица/x.txt",
           ".hidden/x.txt", "files/data.txt"});
    MFileFilter text;
    text.Add("Text files", "txt");
    struct Case
    {
        std::string typed;
        std::string opened; // the folder the dialog shows afterwards
        std::string picked; // the file name picked by the typing
    };
    const std::string start = folder + "/plain";
    const std::vector<Case> cases = {
        {folder, folder, ""},
        {folder + "/", folder, ""},
        {start, start, ""},
        {folder + "/with spaces", folder + "/with spaces", ""},
        {folder + "/say \"hi\"", folder + "/say \"hi\"", ""},
        {folder + "/Ελληνικά кириллица", folder + "/Ελληνικά кириллица", ""},
        {folder + "/.hidden", folder + "/.hidden", ""},
        {folder + "/plain/../with spaces", folder + "/with spaces", ""},
        {"with spaces", folder + "/with spaces", ""}, // from the current folder
        {folder + "/missing", start, ""},             // ignored
        {folder + "/files/data.txt/x", start, ""},    // ignored
        {folder + "/files/data.txt", folder + "/files", "data"},
    };
    // Relative paths start at the current folder, put back however the loop ends.
    const std::shared_ptr<char> previous(getcwd(nullptr, 0), [](char* path) {
        EXPECT_EQ(chdir(path), 0);
        free(path);
    });
    ASSERT_EQ(chdir(folder.c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string opened, picked, row;
        const int result = RunDialog(
            "typed", 1, &text,
            [&](MFileDialog& d) {
                TypeInto(*d.PathEdit, c.typed);
                system->PressKey(13);
                Drain();
                opened = d.Selector->GetCurrentPath().GetSTDString();
                picked = d.FileNameEdit->GetText().GetSTDString();
                row = d.PathEdit->GetText().GetSTDString();
                if (!fs::equivalent(opened, c.opened)) {
                    d.EndModal(MModalValue::Cancel);
                    return;
                }
                TypeInto(*d.FileNameEdit, "take");
                ClickOn(*d.OkButton);
            },
            "/", [&](MFileDialog& d) { d.SetSubPath(Utf8(start), 1); });
        // ".." is left to the file system.
        ASSERT_TRUE(fs::equivalent(opened, c.opened)) << opened;
        if (!c.picked.empty()) {
            EXPECT_EQ(picked, c.picked);
        }
        // A folder opened shows its path; a path that led nowhere stays as typed.
        EXPECT_EQ(row, c.opened == start && c.typed != start ? c.typed : opened);
        ASSERT_EQ(result, MModalValue::Ok);
        EXPECT_EQ(chosen, opened + "/take.txt");
        WriteBytes(chosen, "saved");
        EXPECT_EQ(ReadBytes(c.opened + "/take.txt"), "saved");
        fs::remove(chosen);
    }

    // The folder a typed path opened is where the same dialog starts next time.
    std::string again;
    RunDialog(
        "typed", 1, &text,
        [&](MFileDialog& d) {
            again = d.Selector->GetCurrentPath().GetSTDString();
            d.EndModal(MModalValue::Cancel);
        },
        "/");
    EXPECT_EQ(again, folder + "/files");
}

TEST_F(FileControlsTest, ATypedFolderIsOpenedByItsExactName)
{
    // Names that differ in case or accents only are different folders here.
    Files({"Case/x.txt", "case/x.txt", "Zoe/x.txt", "Zoë/x.txt"});
    std::vector<std::string> opened;
    RunDialog(
        "exact", 0, nullptr,
        [&](MFileDialog& d) {
            for (const char* name : {"", "/case", "/Case", "/Zoë", "/Zoe", "/case"}) {
                TypeInto(*d.PathEdit, folder + name);
                system->PressKey(13);
                Drain();
                opened.push_back(d.Selector->GetCurrentPath().GetSTDString());
            }
            d.EndModal(MModalValue::Cancel);
        },
        "/");
    EXPECT_EQ(opened, (std::vector<std::string>{folder, folder + "/case", folder + "/Case", folder + "/Zoë",
                                                folder + "/Zoe", folder + "/case"}));
}

TEST_F(FileControlsTest, StateIsRememberedPerNameOnlyAfterOkAndAStaleFilterIndexIsIgnored)
{
    Files({"a.csv", "b.txt", "sub/c.txt", "other/d.txt"});
    MFileFilter two;
    two.Add("CSV files", "csv");
    two.Add("Text files", "txt");
    RunDialog("remember", 0, &two, [](MFileDialog& d) {
        EXPECT_EQ(d.FilterButton->Content.GetText().GetSTDString(), "CSV files (csv)");
        MOnNotifyParams choice;
        choice.value = 1;
        d.OnFilterButtonHandler(choice);
        EXPECT_EQ(d.FilterButton->Content.GetText().GetSTDString(), "Text files (txt)");
        d.SetSubPath("sub", 0);
        d.Selector->FileList->SelectName("c.txt");
        Ok(d);
    });
    EXPECT_EQ(chosen, folder + "/sub/c.txt");

    // The same name comes back there; Cancel after moving keeps what was remembered.
    std::string startedIn;
    std::string startName;
    int startIndex = -1;
    auto look = [&](MFileDialog& d) {
        startedIn = d.Selector->GetCurrentPath().GetSTDString();
        startIndex = d.FilterIndex;
        startName = d.GetFileName().GetSTDString();
        d.SetSubPath("other", 0);
        d.EndModal(MModalValue::Cancel);
    };
    for (int run = 0; run < 2; ++run) {
        RunDialog("remember", 0, &two, look);
        EXPECT_EQ(startedIn, folder + "/sub");
        EXPECT_EQ(startIndex, 1);
        EXPECT_EQ(startName, "c.txt");
    }
    // Another name starts afresh; a folder set with keep wins over the remembered one.
    RunDialog("elsewhere", 0, &two, look);
    EXPECT_EQ(startedIn, folder);
    EXPECT_EQ(startIndex, 0);
    RunDialog("remember", 0, &two, look, "", [](MFileDialog& d) { d.SetSubPath("other", 1); });
    EXPECT_EQ(startedIn, folder + "/other");

    // The caller's filter shrank to one... type 1 no longer exists: the index stays 0.
    MFileFilter three;
    three.Add("CSV files", "csv");
    three.Add("Any", "");
    three.Add("Text files", "txt");
    RunDialog("stale", 0, &three, [](MFileDialog& d) {
        MOnNotifyParams choice;
        choice.value = 2;
        d.OnFilterButtonHandler(choice);
        Ok(d);
    });
    RunDialog("stale", 0, &two, [](MFileDialog& d) {
        EXPECT_EQ(d.FilterIndex, 0);
        EXPECT_EQ(d.CurrentFilter.GetTypes()[0]->Description.GetSTDString(), "CSV files");
        d.EndModal(MModalValue::Cancel);
    });
}

TEST_F(FileControlsTest, OpeningReadsTheFolderOnceAlsoWithARememberedFolderAndType)
{
    Files({"a.csv", "b.txt", "sub/c.txt", "sub/d.csv", "sub/e.txt"});
    MFileFilter two;
    two.Add("CSV files", "csv");
    two.Add("Text files", "txt");
    int listings = 0;
    std::string rows;
    std::string selected;
    auto look = [&](MFileDialog& d) {
        Drain(); // what the tree queued while the state loaded
        listings = d.Selector->FileList->Listings;
        rows = Rows(*d.Selector->FileList);
        selected = d.GetFileName().GetSTDString();
    };
    RunDialog("once", 0, &two, [&](MFileDialog& d) {
        look(d);
        MOnNotifyParams choice;
        choice.value = 1;
        d.OnFilterButtonHandler(choice);
        d.SetSubPath("sub", 0);
        d.Selector->FileList->SelectName("e.txt");
        Ok(d);
    });
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(rows, "a"); // one extension per type: names are shown without it
    EXPECT_EQ(chosen, folder + "/sub/e.txt");

    // The remembered folder, type and file come back after one reading.
    RunDialog("once", 0, &two, [&](MFileDialog& d) {
        look(d);
        d.EndModal(MModalValue::Cancel);
    });
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(rows, "c|e");
    EXPECT_EQ(selected, "e.txt");

    // A folder the program sets with keep is the one read.
    RunDialog(
        "once", 0, &two,
        [&](MFileDialog& d) {
            look(d);
            d.EndModal(MModalValue::Cancel);
        },
        "", [](MFileDialog& d) { d.SetSubPath("", 1); });
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(rows, "b");
}

TEST_F(FileControlsTest, RealBoxesAnswerThroughTheScriptAndLocateOpensTheLauncher)
{
    MFileSystemPrompts::Install(MFileSystemPrompts{}); // the toolkit's own boxes
    Files({"data.csv"});
    const std::string stubs = SandboxRoot() + "/launcher";
    fs::create_directories(stubs);
    const std::string record = SandboxRoot() + "/launched.txt";
    fs::remove(record);
    setenv("LAUNCH_RECORD", record.c_str(), 1);
    std::ofstream(stubs + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$LAUNCH_RECORD.part\"\nmv "
                                          "\"$LAUNCH_RECORD.part\" \"$LAUNCH_RECORD\"\n";
    fs::permissions(stubs + "/xdg-open", fs::perms::owner_all);
    const std::string path = getenv("PATH");
    setenv("PATH", (stubs + ":" + path).c_str(), 1);

    int boxes = 0;
    MFileFilter csv;
    csv.Add("CSV files", "csv");
    InModal<MFileDialog>([&](MWindowSystemHeadless&, MFileDialog& d) {
        MOnClickParams click;
        d.OnShowInExplorer(click);
        Pick(d, "data.csv");
        Ok(d); // the box below answers No
        EXPECT_EQ(d.ModalResult, MModalValue::None);
        Ok(d); // and now Yes
    });
    for (const char* answer : {"no", "yes"})
        InModal<MMessageDialogWindow>([&, answer](MWindowSystemHeadless&, MMessageDialogWindow& box) {
            ++boxes;
            ASSERT_EQ(box.ButtonCount, 2);
            EXPECT_EQ(box.DefaultButton, 1); // No is the default
            ClickOn(*box.Buttons[std::string(answer) == "yes" ? 0 : 1]);
        });
    MFileDialog dialog(*owner, "real", 1, "Save", &csv, Utf8(folder), MFileSelectorOption::Standard);
    EXPECT_EQ(dialog.DoModal(), MModalValue::Ok);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(dialog.GetFilePath().GetSTDString(), folder + "/data.csv");
    EXPECT_TRUE(WaitForBackgroundFile(record))
        << "the opener left no record within " << kBackgroundFileGuard.count() << " s";
    EXPECT_EQ(ReadBytes(record), folder + "\n");
}

} // namespace
