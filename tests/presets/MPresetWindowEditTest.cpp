// The preset window's editing commands as a user meets them: the buttons are clicked, the
// dialogs they open are answered on the headless window system, and the file is read back by
// the independent MBX reader.

#include "tests/presets/PresetWindowScript.h"

#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// Presets carry their name in "name", folders theirs in "Name"; the two are different attributes.
const MStringAndHashT<24> kEditTestName("name");

// The tests count on this layout: two presets at the root, then Basses as folder 0 with Sub and
// Reese in rows 0 and 1, and the empty Keys as folder 1.
const char* const kEditFile =
    "<p><preset name='Warm pad' info='soft'/><preset name='Bright lead'/>"
    "<Directory Name='Basses'><preset name='Sub'/><preset name='Reese'/></Directory>"
    "<Directory Name='Keys'/></p>";

// Each case opens the file afresh, picks a folder and a row, and answers the name dialog with
// "Acid".
TEST_F(EditScript, AddProposesANameCancelWritesNothingAndOkClosesTheWindow)
{
    struct Case
    {
        const char* name;
        // Index among the root's sub-folders, 0 for Basses and 1 for Keys.
        int folder;
        int row;
        // The text the dialog must offer: the selected preset's name, or "Preset 1" in an empty
        // folder.
        const char* proposal;
        bool ok;
        const char* after; // what the new preset follows in the file
    };
    for (const Case& c : {Case{"an empty folder", 1, 0, "Preset 1", true, "Name=s:Keys;"},
                          Case{"a row selected", 0, 1, "Reese", true, "name=s:Reese;"},
                          Case{"cancelled", 0, 0, "Sub", false, ""}}) {
        SCOPED_TRACE(c.name);
        auto& w = Open("kEditAdd", kEditFile);
        ClickFolder(w, w.Root->Children[c.folder]);
        SelectRow(w, c.row);
        const std::string before = FileBytes(path);
        const std::string typed = "Acid";
        // The answer is queued before the click, because the click opens a modal dialog and
        // returns only once that is closed.
        AnswerText(c.proposal, &typed, c.ok);
        ClickOn(Child(*w.List, "add"));
        // No step left over proves that the dialog did open and used its answer.
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        if (c.ok) {
            // The window may be destroyed or merely hidden, and both count as closed.
            EXPECT_FALSE(manager.PresetWindow != nullptr && manager.PresetWindow->IsVisibleButMayBeEmpty(1))
                << "the window closes";
            // The new preset comes last in its folder, with the owner's settings and the typed name.
            const std::string dump = Dump();
            const std::size_t acid = dump.find("(mbx:preset[name=s:Acid;info=s:;value=s:now;]");
            // find gives its largest value for a text that is absent. A missing predecessor
            // therefore fails the comparison by itself, and only the new preset needs its own
            // check.
            EXPECT_TRUE(dump.find(c.after) < acid && acid != std::string::npos) << dump;
            EXPECT_EQ(manager.CurrentState->Name.GetSTDString(), "Acid");
        } else {
            ASSERT_NE(manager.PresetWindow, nullptr);
            EXPECT_EQ(FileBytes(path), before);
            // The tree in memory must be as untouched as the file.
            EXPECT_EQ(Names(*w.Root->Children[0]->Element), "Sub,Reese");
        }
        manager.ClosePresetWindow();
    }
}

// Adding must work with no preset to take a name from, and also when the file itself is gone.
TEST_F(EditScript, TheFirstPresetGoesIntoAnEmptyOrMissingFile)
{
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        auto& w = Open("kEditFirst", "<p/>");
        if (missing) {
            // The file vanishes while the window is open, and loading again lets the manager
            // notice it.
            std::filesystem::remove(path);
            manager.LoadXML();
        }
        const std::string typed = "First";
        AnswerText("Preset 1", &typed, true);
        ClickOn(Child(*w.List, "add"));
        EXPECT_EQ(system->GetScriptStepCount(), 0) << "the name was asked";
        EXPECT_NE(Dump().find("preset[name=s:First;"), std::string::npos) << Dump();
        manager.ClosePresetWindow();
    }
}

// Renaming and editing the information treat an empty information differently: the first keeps the
// old text, the second stores the empty one.
TEST_F(EditScript, RenameKeepsAnEmptiedInformationAndEditInformationClearsIt)
{
    auto& w = Open("kEditRename", kEditFile);
    SelectRow(w, 0);
    const std::string typed = "Cold pad";
    // Handed to the rename dialog as its information text. The dump below still shows "soft".
    std::string emptied;
    AnswerText("Warm pad", &typed, true, &emptied);
    ClickOn(*w.PresetRenameButton);
    std::string dump = Dump();
    EXPECT_NE(dump.find("preset[name=s:Cold pad;info=s:soft;compressed"), std::string::npos) << dump;
    // The list must show the new name without being reopened.
    EXPECT_EQ(w.List->GetPreset(0)->GetAttribute(kEditTestName, MStringT<60>()).GetSTDString(), "Cold pad");

    // The information editor takes an empty text as it is.
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& window) {
            // The cast to a reference throws if another kind of dialog comes up, so the wrong
            // window cannot be answered by mistake.
            auto& d = dynamic_cast<MEditTextDialog&>(window);
            EXPECT_EQ(d.GetEditText().GetSTDString(), "soft");
            EXPECT_TRUE(d.Editor->IsMultiLine());
            d.SetEditText(MStringT<60>());
            ClickOn(*d.OkButton);
        },
        "info");
    // The handler is called directly instead of through a button; it returns after the scripted
    // dialog has been closed.
    MOnNotifyParams params;
    w.OnEditInfo(params);
    dump = Dump();
    // The attribute stays in the file with an empty value rather than being removed.
    EXPECT_NE(dump.find("preset[name=s:Cold pad;info=s:;compressed"), std::string::npos) << dump;
}

// Replacing takes the settings from the owner and puts the user's marks back on top. Each case
// answers No first and then Yes, so the same window shows both outcomes.
TEST_F(EditScript, ReplaceKeepsNameInformationAndFavouriteOnlyForNamedPresets)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* question;
        const char* stored;
    };
    // The named preset comes back packed, with name, information and favourite mark. The nameless
    // one is stored plainly and keeps just the mark, and its question leaves the name out.
    for (const Case& c :
         {Case{"named",
               "<p><preset name='Warm pad' info='soft' Favourite='1' ExchangeIndex='5' value='old'/></p>",
               "Are you sure you want to replace the selected preset <cred>Warm pad</cred> ?",
               "(mbx:preset[value=s:now;name=s:Warm pad;info=s:soft;Favourite=i:1;]"},
          Case{"nameless", "<p><preset Favourite='1' ExchangeIndex='5' value='old'/></p>",
               "Are you sure you want to replace the selected preset?",
               "p[](){preset[value=s:now;Favourite=i:1;](){}}"}}) {
        SCOPED_TRACE(c.name);
        auto& w = Open("kEditReplace", c.file);
        SelectRow(w, 0);
        std::string question;
        // Answer 1 is No and 0 is Yes. After No the preset must still be the old one.
        AnswerQuestion(1, &question);
        ClickOn(*w.ReplaceButton);
        EXPECT_EQ(question, c.question);
        EXPECT_EQ(Dump().find("value=s:now"), std::string::npos) << "No changes nothing";
        AnswerQuestion(0, nullptr);
        ClickOn(*w.ReplaceButton);
        const std::string dump = Dump();
        EXPECT_NE(dump.find(c.stored), std::string::npos) << dump;
        // The mark of an installed preset goes, since the settings are now the user's own.
        EXPECT_EQ(dump.find("ExchangeIndex"), std::string::npos) << dump;
        EXPECT_FALSE(manager.PresetWindow != nullptr && manager.PresetWindow->IsVisibleButMayBeEmpty(1));
        manager.ClosePresetWindow();
    }
}

// The user agrees but the owner gives no settings. The old preset must not have been altered by
// then, neither in memory nor on disk.
TEST_F(EditScript, ReplaceRefusedByTheOwnerLeavesThePresetAndTheFileAlone)
{
    auto& w =
        Open("kEditRefuse", "<p><preset name='Warm pad' info='soft' ExchangeIndex='5' value='old'/></p>");
    SelectRow(w, 0);
    const std::string before = FileBytes(path);
    owner.Refuse = true;
    AnswerQuestion(0, nullptr);
    ClickOn(*w.ReplaceButton);
    EXPECT_EQ(FileBytes(path), before);
    ASSERT_NE(w.List->GetPreset(0), nullptr);
    // The ExchangeIndex is dropped in a replacement that succeeds, so finding it here shows that
    // the change was not begun.
    EXPECT_TRUE(w.List->GetPreset(0)->HasAttribute(MStringAndHashT<24>("ExchangeIndex")));
    // Success closes the window; after a refusal it stays open.
    EXPECT_TRUE(w.IsVisibleButMayBeEmpty(1));
}

// Row 1 is Bright lead. The question is answered No, then Yes, and the list count shows the
// effect: 2, then 1.
TEST_F(EditScript, DeleteAsksWithTheNameInRedAndSortIsSaved)
{
    MWindows::EnableSecretFeatures = true;
    auto& w = Open("kEditDelete", kEditFile);
    SelectRow(w, 1);
    std::string question;
    AnswerQuestion(1, &question);
    ClickOn(*w.PresetDeleteButton);
    EXPECT_EQ(question, "Are you sure you want to delete the selected preset <cred>Bright lead</cred> ?");
    // The list shows the presets of the root alone, so the two in Basses do not count.
    EXPECT_EQ(w.List->GetCount(), 2);
    AnswerQuestion(0, nullptr);
    ClickOn(*w.PresetDeleteButton);
    EXPECT_EQ(w.List->GetCount(), 1);
    EXPECT_EQ(Dump().find("Bright lead"), std::string::npos);

    // Sort orders presets and folders together by name, for good.
    ClickOn(*w.SortButton);
    const std::string dump = Dump();
    const std::size_t basses = dump.find("Name=s:Basses");
    const std::size_t keys = dump.find("Name=s:Keys");
    const std::size_t warm = dump.find("name=s:Warm pad");
    // Two folders now stand before a preset that was first in the file. Only the last position is
    // checked for absence, because a missing earlier one would already break the order.
    EXPECT_TRUE(basses < keys && keys < warm && warm != std::string::npos) << dump;
}

// One window goes through adding, renaming and deleting folders, and after each command the nodes
// of the tree are compared with the file. The steps depend on each other.
TEST_F(EditScript, FolderAddRenameAndDeleteKeepTheTreeInStepWithTheFile)
{
    auto& w = Open("kEditFolders", kEditFile);
    // The node is used through the renaming below, up to the rebuild; after that the nodes are
    // fetched again from the root.
    MPresetManager::MPresetTree* basses = w.Root->Children[0];
    ClickFolder(w, basses);
    // The proposal, taken as it stands, lands after the folder's presets.
    AnswerText("New folder ", nullptr, true);
    ClickOn(*w.FolderAddButton);
    std::string dump = Dump();
    // The trailing blank of the proposal is kept, unlike in preset names, which are trimmed.
    EXPECT_NE(dump.find("name=s:Reese;](){}){}Directory[Name=s:New folder ;](){}}"), std::string::npos)
        << dump;
    ASSERT_EQ(basses->Children.GetCount(), 1);
    // The new folder becomes the selected one, so the root has to be clicked before the next
    // folder is added there.
    EXPECT_EQ(w.Tree->GetSelected(), basses->Children[0]);
    EXPECT_EQ(basses->Children[0]->Name.GetSTDString(), "New folder ");

    // A second "Keys" is taken and shown last until the tree is rebuilt.
    ClickFolder(w, w.Root);
    const std::string keys = "Keys";
    AnswerText("New folder ", &keys, true);
    ClickOn(*w.FolderAddButton);
    // Two folders of the same name are allowed side by side. The new node is third, behind Basses
    // and Keys.
    ASSERT_EQ(w.Root->Children.GetCount(), 3);
    EXPECT_EQ(w.Root->Children[2]->Name.GetSTDString(), "Keys");
    EXPECT_EQ(w.Root->Children[2]->Parent, w.Root);

    // A renamed folder keeps its place until the rebuild sorts it.
    ClickFolder(w, basses);
    const std::string zeta = "Zeta";
    AnswerText("Basses", &zeta, true);
    ClickOn(*w.FolderRenameButton);
    // The same node at the same place: renaming changes its name and does not rebuild the tree.
    EXPECT_EQ(w.Root->Children[0], basses);
    EXPECT_EQ(basses->Name.GetSTDString(), "Zeta");
    // The rebuild sorts by name, giving Keys, Keys, Zeta, and so Zeta moves from index 0 to 2.
    w.ReloadTree();
    ASSERT_EQ(w.Root->Children.GetCount(), 3);
    EXPECT_EQ(w.Root->Children[2]->Name.GetSTDString(), "Zeta");

    // Deleting Zeta takes its sub-folder and presets in one save; the root is selected.
    MPresetManager::MPresetTree* zetaNode = w.Root->Children[2];
    ClickFolder(w, zetaNode);
    std::string question;
    AnswerQuestion(0, &question);
    ClickOn(*w.FolderDeleteButton);
    EXPECT_EQ(question, "Are you sure you want to delete the selected folder <cred>Zeta</cred> including all "
                        "its presets and sub-folders?");
    dump = Dump();
    // The folder is gone with its presets and with "New folder ", which had been added inside it.
    for (const char* gone : {"Zeta", "Sub", "Reese", "New folder"})
        EXPECT_EQ(dump.find(gone), std::string::npos) << gone << " " << dump;
    EXPECT_EQ(w.Tree->GetSelected(), w.Root);
    // The two folders named Keys remain.
    EXPECT_EQ(w.Root->Children.GetCount(), 2);
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// The root stands for the file itself and has no name to change, so both commands must leave
// without asking. No answers are queued for them.
TEST_F(EditScript, RenameAndDeleteDoNothingOnTheRoot)
{
    auto& w = Open("kEditRoot", kEditFile);
    ClickFolder(w, w.Root->Children[0]);
    // What "Close all" leaves: the root selected while the folder buttons are still enabled.
    w.Tree->SetSelectedNode(w.Root);
    const std::string before = FileBytes(path);
    ClickOn(*w.FolderRenameButton);
    ClickOn(*w.FolderDeleteButton);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(w.Root->Children.GetCount(), 2);
    // A renaming of the root would have left a Name on the file's top element.
    EXPECT_FALSE(manager.FileTree.HasAttribute(MStringAndHashT<24>("Name")));
}

// The report function is static and needs no window, so the cases run on bare folders.
TEST(AuthorReport, CountsAuthorsNamedInTheInformation)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> infos;
        const char* report;
    };
    // The report gives the number of presets, how many name no author, then one line per author.
    // An author ends at the line's end, even before a carriage return, and a second author line is
    // ignored. ANN and ann are one author under the form met first, but Ann and anna are two. One
    // blank after the colon belongs to the marker: "Author:  Ann" gives " Ann".
    const std::vector<Case> cases = {
        {"no presets", {}, "Total: 0\nUndefined: 0\n\n"},
        {"letter case of the marker",
         {"made by author: Bo", "Author:Bo", ""},
         "Total: 3\nUndefined: 2\n\nBo: 1"},
        {"first form met is kept", {"Author: ANN", "Author: ann"}, "Total: 2\nUndefined: 0\n\nANN: 2"},
        {"second author line", {"Author: Cy\nAuthor: Di"}, "Total: 1\nUndefined: 0\n\nCy: 1"},
        {"Ann before anna",
         {"Author: anna", "Author: Ann", "Author: Ann"},
         "Total: 3\nUndefined: 0\n\nAnn: 2\nanna: 1"},
        {"carriage return", {"Author: Ann\r\nwarm", "Author: Ann"}, "Total: 2\nUndefined: 0\n\nAnn: 2"},
        {"blanks and empty names", {"Author:  Ann", "Author: "}, "Total: 2\nUndefined: 0\n\n Ann: 1\n: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MXmlItem folder("Directory");
        for (const std::string& info : c.infos) {
            MVariant text;
            text.SetString(Utf8(info));
            // A preset needs nothing but its information here, and an empty one still counts in
            // the total.
            folder.AddSubItem("preset").SetAttribute(MStringAndHashT<24>("info"), text);
        }
        EXPECT_EQ(MPresetManager::MPresetWindow::MakeAuthorReport(folder).GetSTDString(), c.report);
    }
}

// With A selected, Ann in it and Bob in its sub-folder count, while Top at the root does not. The
// total is therefore 2.
TEST_F(EditScript, TheAuthorsButtonCountsSubFoldersOnlyShowsAndCopiesTheReport)
{
    MWindows::EnableSecretFeatures = true;
    auto& w =
        Open("kEditAuthors", "<p><preset info='Author: Top'/><Directory Name='A'><preset info='Author: Ann'/>"
                             "<Directory Name='B'><preset info='Author: Bob'/></Directory></Directory></p>");
    ClickFolder(w, w.Root->Children[0]);
    std::string shown;
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& window) {
            auto& box = dynamic_cast<MMessageDialogWindow&>(window);
            shown = box.Info->Content.GetText().GetSTDString();
            ClickOn(*box.Buttons[0]);
        },
        "report");
    // Two controls of the tree carry the name "importall". The second, index 1, makes the report;
    // the first, index 0, imports a folder of files.
    ClickOn(Child(*w.Tree, "importall", 1));
    const std::string report = "Total: 2\nUndefined: 0\n\nAnn: 1\nBob: 1";
    EXPECT_EQ(shown, report);
    // The clipboard gets the very text the box shows.
    EXPECT_EQ(MClipboard::Get().GetSTDString(), report);
}

// A folder goes out to a file and comes back into another one, first by Replace, then with Cancel,
// then by Add. The tree shows the folders sorted as Basses, Empty, Keys, although the file has
// Keys before Empty.
TEST_F(EditScript, ExportThenImportWithReplaceAddAndTheInformationPrefix)
{
    auto& w =
        Open("kEditExport",
             "<p><Directory Name='Basses'><preset name='Sub' info=' deep'/><Directory Name='Old'>"
             "<preset name='Reese'/></Directory></Directory><Directory Name='Keys'><preset name='Gone'/>"
             "</Directory><Directory Name='Empty'/></p>");
    const std::string folder = (std::filesystem::path(path).parent_path() / "exports").string();
    std::filesystem::create_directories(folder);
    ClickFolder(w, w.Root->Children[0]);
    // The name is typed without an extension, and the export adds ".mpresets".
    AnswerFile(folder, "bass");
    ClickOn(*w.ExportButton);
    const std::string exported = folder + "/bass.mpresets";
    ASSERT_TRUE(std::filesystem::exists(exported));
    // Packed as a whole: zlib's header, and the independent reader finds the folder in it.
    EXPECT_EQ(static_cast<unsigned char>(FileBytes(exported)[0]), 0x78);

    // Replace into Keys: Keys keeps its name and gets Basses' contents, with the prefix.
    ClickFolder(w, w.Root->Children[2]);
    // The indexes rest on the sorting, so the target is checked by name before its contents are
    // replaced.
    ASSERT_EQ(w.Root->Children[2]->Name.GetSTDString(), "Keys");
    // The third argument is the text put in front of each imported information.
    AnswerFile(folder, "bass.mpresets", "Ann ");
    std::string shown;
    // Two boxes follow: the question, where 1 is Replace, and then the report, closed by its
    // button 0.
    AnswerBox(1);
    AnswerBox(0, &shown);
    ClickOn(*w.ImportButton);
    // Two is Sub and Reese: presets of sub-folders count, the folder Old does not.
    EXPECT_EQ(shown, "The contents have been replaced with 2 new presets.");
    std::string dump = Dump();
    // The prefix "Ann " and the old text " deep" each bring a blank, so two stand between the
    // words.
    EXPECT_NE(dump.find("Directory[Name=s:Keys;](){preset[name=s:Sub;info=s:Ann  deep;"), std::string::npos)
        << dump;
    // Reese had no information, so the prefix alone is stored, without its trailing blank.
    EXPECT_NE(dump.find("Directory[Name=s:Old;](){preset[name=s:Reese;compressed=i:1;info=s:Ann;"),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.find("Gone"), std::string::npos) << dump;
    // The folders are opened first, so the picture shows the imported sub-folder as well.
    w.OnOpenAll(*std::make_unique<MOnNotifyParams>());
    ClickFolder(w, w.Root->Children[2]);
    w.Update();
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(w, shot));
    ExpectGoldenBitmap(shot, "tests/presets/golden", "preset_window_imported");

    // Cancel in the question changes nothing.
    const std::string before = FileBytes(path);
    AnswerFile(folder, "bass.mpresets");
    // Button 2 is Cancel. No report box is queued, since none may appear.
    AnswerBox(2);
    ClickOn(*w.ImportButton);
    EXPECT_EQ(FileBytes(path), before);

    // Add of a file without presets reports 0.
    w.ReloadTree();
    ClickFolder(w, w.Root->Children[1]);
    ASSERT_EQ(w.Root->Children[1]->Name.GetSTDString(), "Empty");
    AnswerFile(folder, "empty");
    // An empty folder can be exported too, which gives a file to import that holds no presets.
    ClickOn(*w.ExportButton);
    ClickFolder(w, w.Root->Children[0]);
    AnswerFile(folder, "empty.mpresets");
    // Button 0 of the question is Add. The report still comes, with a count of 0.
    AnswerBox(0);
    AnswerBox(0, &shown);
    ClickOn(*w.ImportButton);
    EXPECT_EQ(shown, "0 new presets have been added.");
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// One acceptable file in plain text and two that must be turned down, one for a folder without a
// name and one for its depth.
TEST_F(EditScript, ImportReadsPlainXmlAndRefusesWhatTheWindowCannotShow)
{
    auto& w = Open("kEditImport", "<p><Directory Name='Target'/></p>");
    const std::string folder = (std::filesystem::path(path).parent_path() / "imports").string();
    std::filesystem::create_directories(folder);
    std::string deep = "<Directory Name='x'>";
    std::string deepEnd;
    // The loop puts as many folders inside "x" as the limit allows, so "x" itself makes the chain
    // one level too deep.
    for (int i = 0; i < MPresetManager::kMaxFolderDepth; ++i) {
        deep += "<Directory Name='d'>";
        deepEnd += "</Directory>";
    }
    const struct
    {
        // Name of the file written for the case.
        const char* file;
        std::string xml;
        // The text of the final box. It also tells whether the case is a refusal.
        const char* shown;
    } cases[] = {
        {"plain.mpresets", "<Directory Name='x'><preset name='Plain'/></Directory>",
         "1 new presets have been added."},
        {"nameless.mpresets", "<Directory Name='x'><Directory><preset name='P'/></Directory></Directory>",
         "The file cannot be imported: it holds a folder without a name."},
        {"deep.mpresets", deep + deepEnd + "</Directory>",
         "The file cannot be imported: its folders are nested deeper than 200 levels."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string xml = c.xml;
        // The cases use single quotes for legibility; the file on disk gets double ones.
        std::replace(xml.begin(), xml.end(), '\'', '"');
        std::ofstream(folder + "/" + c.file) << xml;
        ClickFolder(w, w.Root->Children[0]);
        const std::string before = FileBytes(path);
        AnswerFile(folder, c.file);
        // A refusal is recognised by the word "cannot" in the expected text, so a new case must
        // keep to that wording.
        const bool accepted = std::string(c.shown).find("cannot") == std::string::npos;
        // Only an accepted file leads to the question between Add and Replace. A refused one goes
        // straight to its message, and a second queued answer would be left over.
        if (accepted)
            AnswerBox(0);
        std::string shown;
        AnswerBox(0, &shown);
        ClickOn(*w.ImportButton);
        EXPECT_EQ(shown, c.shown);
        if (accepted)
            EXPECT_NE(Dump().find("Directory[Name=s:Target;](){preset[name=s:Plain;"), std::string::npos)
                << Dump();
        else
            EXPECT_EQ(FileBytes(path), before);
    }
}

// The file is saved by someone else while the window shows its old state. A command must then show
// the newer file instead of carrying out a deletion meant for the older one.
TEST_F(EditScript, ACommandAfterAnotherSaveShowsThatSaveAndWritesNothingStale)
{
    auto& w = Open("kEditStale", kEditFile);
    SelectRow(w, 0);
    MXmlItem other;
    LoadTree(other, "<p><preset name='Warm pad'/><preset name='Bright lead'/><preset name='Fresh'/></p>");
    // The other tree is written directly to the path, past the manager. It lacks both folders and
    // has a third preset.
    other.SaveMBX(Utf8(path), 0);
    // No answer is queued: the command must stop before its question.
    ClickOn(*w.PresetDeleteButton);
    // The other save stands whole (packed on reading); nothing was deleted.
    const std::string dump = Dump();
    for (const char* kept : {"name=s:Warm pad", "name=s:Bright lead", "name=s:Fresh"})
        EXPECT_NE(dump.find(kept), std::string::npos) << kept << " " << dump;
    // Three rows mean the window was refilled from the newer file.
    EXPECT_EQ(w.List->GetCount(), 3);
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// A whole folder of files is imported. One bad file is reported and must not stop the good one
// that comes after it.
TEST_F(EditScript, ImportAllShowsTheCorruptFileAndAddsTheOthers)
{
    MWindows::EnableSecretFeatures = true;
    auto& w = Open("kEditImportAll", "<p><Directory Name='Target'/></p>");
    const std::string folder = (std::filesystem::path(path).parent_path() / "import all").string();
    std::filesystem::create_directories(folder);
    // Saves in the compressed form, as an export does, so the truncated copy below breaks inside
    // compressed data.
    const auto write = [&](const std::string& name, const std::string& xml) {
        MXmlItem tree;
        LoadTree(tree, xml);
        tree.SaveMBX(Utf8(folder + "/" + name), 1);
    };
    write("a.mpresets", "<Directory Name='A'><preset name='One'/><preset name='Two'/></Directory>");
    write("c.mpresets", "<Directory Name='C'><preset name='Three'/></Directory>");
    write("d.txt", "<Directory Name='D'><preset name='Ignored'/></Directory>");
    // The first half of a good file: the compressed stream ends too early.
    const std::string whole = FileBytes(folder + "/a.mpresets");
    std::ofstream(folder + "/b.mpresets", std::ios::binary) << whole.substr(0, whole.size() / 2);

    ClickFolder(w, w.Root->Children[0]);
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& window) {
            auto& dialog = static_cast<MDirectoryDialog&>(window);
            // The folder is chosen and the dialog ended from within the script, without clicking
            // through the tree.
            dialog.Tree->SetSelectedPath(Utf8(folder), 0);
            dialog.EndModal(MModalValue::Ok);
        },
        "folder");
    std::string error;
    std::string report;
    // The order is fixed: the error for b.mpresets comes during the import, the report at its end.
    AnswerBox(0, &error);
    AnswerBox(0, &report);
    ClickOn(Child(*w.Tree, "importall", 0));
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    EXPECT_NE(error.find("b.mpresets"), std::string::npos) << error;
    // Two presets from a.mpresets and one from c.mpresets. The text file is passed over because of
    // its extension.
    EXPECT_EQ(report, "3 new presets have been added.");
    const std::string dump = Dump();
    for (const char* name : {"One", "Two", "Three"})
        EXPECT_NE(dump.find(std::string("name=s:") + name + ";"), std::string::npos) << name << " " << dump;
    EXPECT_EQ(dump.find("Ignored"), std::string::npos) << dump;
}

// Name lists of one word each make the random choice predictable.
TEST_F(EditScript, AddAndRenameWithARandomNameTakeTwoWordsOrTheDate)
{
    MWindows::EnableSecretFeatures = true;
    struct Case
    {
        const char* name;
        bool add;
        bool lists;
        const char* pattern; // the new name
    };
    // The last case has no lists, so the name is the date and time, checked by its form alone.
    for (const Case& c : {Case{"add", true, true, "Stormy bass"}, Case{"rename", false, true, "Stormy bass"},
                          Case{"rename without lists", false, false, R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"}}) {
        SCOPED_TRACE(c.name);
        auto& w = Open("kEditRandom", kEditFile);
        const std::filesystem::path root = std::filesystem::path(path).parent_path();
        if (c.lists) {
            // Blanks around a word and either kind of line end are dropped. "STORMY" and "bass"
            // become "Stormy bass", with the first letter alone in capitals.
            std::ofstream(root / "WORDLIST1.txt") << "  STORMY \n";
            std::ofstream(root / "WORDLIST2.txt") << "bass\r\n";
        } else {
            // The cases before left their lists in the same folder, and these must go or the date
            // would not be used.
            std::filesystem::remove(root / "WORDLIST1.txt");
            std::filesystem::remove(root / "WORDLIST2.txt");
        }
        SelectRow(w, 1);
        // The second "add" control, index 1, adds without asking for a name, hence no scripted
        // answer.
        ClickOn(c.add ? Child(*w.List, "add", 1) : Child(*w.List, "randomrename"));
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        MXmlItem file;
        file.Load(Utf8(path));
        const std::string names = Names(file);
        // Add appends a preset and closes the window; Rename names the selected one in place.
        const std::string expected =
            c.add ? "Warm pad,Bright lead,Basses,Keys,(.*)" : "Warm pad,(.*),Basses,Keys";
        // The match points into the string it was made from, so the names are held in a variable
        // that outlives it.
        std::smatch match;
        ASSERT_TRUE(std::regex_match(names, match, std::regex(expected))) << names;
        EXPECT_TRUE(std::regex_match(match[1].str(), std::regex(c.pattern))) << names;
        EXPECT_EQ(manager.PresetWindow != nullptr && manager.PresetWindow->IsVisibleButMayBeEmpty(1), !c.add);
        manager.ClosePresetWindow();
    }
}

// A packed preset whose settings cannot be read, in a folder of the file the window opened:
// loaded by a click and Return, or reached with the Next button, it shows the error box; the
// preset loaded before stays current and nothing is written.
TEST_F(EditScript, ABrokenPackedPresetShowsTheErrorBoxAndDoesNotBecomeCurrent)
{
    // Where the damage lies: in the stored bytes, in what the value contains, or in the value
    // being absent. The first is done to the saved file, the others to the tree before saving.
    enum class Damage
    {
        Frame,
        NotATree,
        NoValue
    };
    const struct
    {
        const char* name;
        Damage damage;
        const char* shown;
    } cases[] = {
        {"bytes of its frame overwritten in the file", Damage::Frame, "Data corruption detected"},
        {"a sound frame holding no tree", Damage::NotATree,
         "The preset \"Broken\" is damaged: its settings cannot be read."},
        {"no packed value", Damage::NoValue, "Could not read the required data from stream."},
    };
    // The list unpacks each preset for its row: a broken one is listed all the same.
    owner.NeedsData = true;
    // Gives each case a file of its own, so no state of the case before is met again.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MXmlItem tree;
        LoadTree(tree, "<p><Directory Name='Pads'><preset name='Good' info='good'/>"
                       "<preset name='Broken' info='broken'/></Directory></p>");
        MPresetManager::Compress(tree);
        // Broken is the last preset of the only folder, and so also the last one in the file.
        MXmlItem& broken = *tree.GetChildren().GetFirst()->GetChildren().GetLast();
        if (c.damage == Damage::NotATree) {
            const std::string junk = "settings of another program";
            // The junk is stored as a sound packed value, so unpacking succeeds and the failure
            // comes from reading it as a tree.
            broken.SetValue(junk.data(), static_cast<long long>(junk.size()), 1);
        } else if (c.damage == Damage::NoValue) {
            broken.SetValue(nullptr, 0, 0);
        }
        // The current preset and the record of the owner are cleared, so what is checked below
        // comes from this case.
        manager.CurrentState->ID = MStringT<60>();
        owner.Loaded.clear();
        // Opening writes the tree to the path and lets the manager read it. The window is then
        // closed, and the damaged file is met when it is shown again.
        Open("kEditBroken" + std::to_string(number++), tree);
        manager.ClosePresetWindow();
        if (c.damage == Damage::Frame) {
            // The last zstd frame of the file is Broken's; its blocks are overwritten in place.
            std::string bytes = FileBytes(path);
            const std::size_t frame = bytes.rfind("\x28\xB5\x2F\xFD");
            ASSERT_NE(frame, std::string::npos);
            // Eight bytes are overwritten. The frame's four-byte signature and the two bytes after
            // it are left, so it is still taken for a frame.
            for (std::size_t i = frame + 6; i < frame + 14; ++i)
                bytes[i] = static_cast<char>(0xA5);
            std::ofstream(path, std::ios::binary) << bytes;
            // The later time makes the file count as changed since the manager read it, even if
            // the clock has moved too little.
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                                       std::chrono::seconds(2));
        }
        manager.ShowPresetWindow(*editor, 0);
        auto& w = *manager.PresetWindow;
        system->SetPosition(w, {20, 20});
        w.Update();
        Drain();
        ClickFolder(w, w.Root->Children[0]);
        ASSERT_EQ(w.List->GetCount(), 2) << "the broken preset is listed by its name";
        // Selects a row with a real click at the middle of its height. The clock is moved on
        // first, so that two clicks in a row are not taken for a double click.
        const auto clickRow = [&](int row) {
            const MRectT<int> rect = w.List->GetItemRect(row);
            system->AdvanceClock(600);
            system->MoveMouseTo(*w.List, {rect.left + 10, (rect.top + rect.bottom) / 2});
            system->Click();
            Drain();
        };
        clickRow(0);
        system->PressKey(13);
        Drain();
        // The sound preset must have become current first, since the rest checks that it remains
        // so.
        ASSERT_EQ(owner.Loaded, "good");
        // The ID joins folder and preset name with "~".
        ASSERT_EQ(manager.CurrentState->ID.GetSTDString(), "Pads~Good");
        const std::string file = FileBytes(path);

        std::string shown;
        AnswerBox(0, &shown);
        clickRow(1);
        system->PressKey(13);
        Drain();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        std::string again;
        AnswerBox(0, &again);
        // Good is selected again by a click, without Return, so that Next moves from row 0 to the
        // broken preset in row 1.
        clickRow(0);
        ClickOn(*w.NextButton->ButtonControl);
        // Both ways of loading must end in the same message.
        EXPECT_EQ(again, shown);
        EXPECT_EQ(w.List->Current.Get(), 1) << "the selection stays on the broken preset";
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        EXPECT_EQ(owner.Loaded, "good");
        EXPECT_EQ(manager.CurrentState->ID.GetSTDString(), "Pads~Good");
        EXPECT_EQ(manager.CurrentState->Name.GetSTDString(), "Good");
        EXPECT_EQ(FileBytes(path), file);
        // The same window object is still there: the error neither closed nor rebuilt it.
        EXPECT_EQ(manager.PresetWindow, &w);
    }
}

/// Whether every folder node and list row of the window stands for a live element of the
/// manager's tree with its name (pointers are followed only once found in the tree).
bool StandsForFile(MPresetManager::MPresetWindow& w)
{
    // Addresses of the elements that exist now. The root is entered by hand, ahead of those the
    // walk delivers.
    std::set<const MXmlItem*> live = {&w.Manager.FileTree};
    MXmlItem::IteratorRecursive walk;
    walk.Reset(w.Manager.FileTree);
    while (++walk)
        live.insert(walk.GetCurrent());
    const MStringAndHashT<24> folderName("Name");
    // An explicit stack takes the place of recursion over the folder nodes.
    std::vector<MPresetManager::MPresetTree*> nodes = {w.Root};
    while (!nodes.empty()) {
        MPresetManager::MPresetTree* node = nodes.back();
        nodes.pop_back();
        // The look-up must come first: only an address found among the live ones is followed to
        // read its name. The root is excused from the name check, as the file's top element has
        // none.
        if (live.count(node->Element) == 0 ||
            (node != w.Root && node->Element->GetAttribute(folderName, MStringT<60>()).GetSTDString() !=
                                   node->Name.GetSTDString()))
            return false;
        for (int i = 0; i < node->Children.GetCount(); ++i)
            nodes.push_back(node->Children[i]);
    }
    for (int row = 0; row < w.List->GetCount(); ++row) {
        const MXmlItem* preset = w.List->GetPreset(row);
        // The same order for the rows, comparing the element's name with the text the row shows.
        if (live.count(preset) == 0 || preset->GetAttribute(kEditTestName, MStringT<60>()).GetSTDString() !=
                                           w.List->GetList()[row]->Content.GetText().GetSTDString())
            return false;
    }
    return true;
}

// Joins the texts as the rows hold them, each closed by ";", without touching the elements behind
// them. It therefore works even when those are in doubt.
std::string RowTexts(MPresetManager::MPresetWindow& w)
{
    std::string text;
    for (int row = 0; row < w.List->GetCount(); ++row)
        text += w.List->GetList()[row]->Content.GetText().GetSTDString() + ";";
    return text;
}

// Import with Replace deletes the folder's presets and sub-folders. Its report box runs timers
// and paints while it is up: the window behind it is rebuilt first, so it shows the imported
// presets and points at nothing deleted; the imported folder stays listed afterwards.
TEST_F(EditScript, ImportWithReplaceShowsTheImportedPresetsBehindItsReport)
{
    auto& w = Open("kEditReplaceBox", "<p><Directory Name='Keys'><preset name='Gone' info='old'/>"
                                      "<Directory Name='Inner'><preset name='Lost'/></Directory></Directory>"
                                      "<Directory Name='Pads'/></p>");
    const std::string folder = (std::filesystem::path(path).parent_path() / "imports").string();
    std::filesystem::create_directories(folder);
    MXmlItem exported;
    LoadTree(exported, "<Directory Name='Basses'><preset name='Sub' info='deep'/><Directory Name='Old'>"
                       "<preset name='Reese'/></Directory></Directory>");
    exported.SaveMBX(Utf8(folder + "/bass.mpresets"), 1);
    ClickFolder(w, w.Root->Children[0]);
    // A selected row makes the window hold on to Gone, the preset about to be deleted.
    SelectRow(w, 0);
    ASSERT_EQ(w.InfoEdit->GetText().GetSTDString(), "old");

    AnswerFile(folder, "bass.mpresets");
    // Button 1 of the question is Replace.
    AnswerBox(1);
    std::string shown;
    bool live = false;
    std::string rows;
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& window) {
            auto& box = dynamic_cast<MMessageDialogWindow&>(window);
            shown = box.Info->Content.GetText().GetSTDString();
            // Time passes and the window paints while the box is still up, the very moment at
            // which pointers to deleted elements would be used.
            s.AdvanceClock(1000);
            w.Update();
            // The state is recorded inside the box and judged after the command has ended, so a
            // failure leaves no dialog open.
            live = StandsForFile(w);
            rows = RowTexts(w);
            ClickOn(*box.Buttons[0]);
        },
        "report");
    ClickOn(*w.ImportButton);
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    EXPECT_EQ(shown, "The contents have been replaced with 2 new presets.");
    EXPECT_TRUE(live) << "the window pointed at deleted presets or folders while the box was up";
    // Reese is in the sub-folder Old, so Sub is the only row of Keys.
    EXPECT_EQ(rows, "Sub;");
    ASSERT_NE(w.Tree->GetSelected(), nullptr);
    EXPECT_EQ(w.Tree->GetSelected()->Name.GetSTDString(), "Keys");
    EXPECT_EQ(RowTexts(w), "Sub;");
    ASSERT_EQ(w.Tree->GetSelected()->Children.GetCount(), 1);
    // Old has taken the place of Inner in the tree.
    EXPECT_EQ(w.Tree->GetSelected()->Children[0]->Name.GetSTDString(), "Old");
    EXPECT_TRUE(StandsForFile(w));
    const std::string dump = Dump();
    EXPECT_NE(dump.find("Directory[Name=s:Keys;](){preset[name=s:Sub;"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Gone"), std::string::npos) << dump;
}

// Import with Replace whose save fails (the file-size limit plays a full disk): the error box
// comes once the file was read again and the window rebuilt, so behind it the tree and rows
// show the file as it is, not the deleted presets.
TEST_F(EditScript, AnImportWhoseSaveFailsRebuildsTheWindowBeforeItsErrorBox)
{
    auto& w =
        Open("kEditImportFull", "<p><Directory Name='Keys'><preset name='Gone' info='old'/>"
                                "<Directory Name='Inner'><preset name='Lost'/></Directory></Directory></p>");
    const std::string folder = (std::filesystem::path(path).parent_path() / "imports").string();
    std::filesystem::create_directories(folder);
    MXmlItem exported;
    LoadTree(exported, "<Directory Name='Basses'><preset name='Sub'/></Directory>");
    exported.SaveMBX(Utf8(folder + "/bass.mpresets"), 1);
    ClickFolder(w, w.Root->Children[0]);
    // The import runs on memory first, and the file has to keep these bytes when its save fails.
    const std::string before = FileBytes(path);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default the signal would end the test process. Ignored, it lets the write fail with
    // EFBIG, which the program can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    AnswerFile(folder, "bass.mpresets");
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& window) {
            // The limit is lowered at the last moment, as Replace is answered, so that it meets
            // the save. The hard limit stays, which allows the soft one to be raised again.
            rlimit full = saved;
            full.rlim_cur = 16;
            setrlimit(RLIMIT_FSIZE, &full);
            ClickOn(*dynamic_cast<MMessageDialogWindow&>(window).Buttons[1]);
        },
        "replace");
    std::string shown;
    bool live = false;
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& window) {
            // Normal writing is restored as soon as the error box is up, before anything else
            // happens in it.
            setrlimit(RLIMIT_FSIZE, &saved);
            auto& box = dynamic_cast<MMessageDialogWindow&>(window);
            shown = box.Info->Content.GetText().GetSTDString();
            s.AdvanceClock(1000);
            w.Update();
            live = StandsForFile(w);
            ClickOn(*box.Buttons[0]);
        },
        "error");
    ClickOn(*w.ImportButton);
    // Repeated here in case the error box never came, so that later tests are not left with the
    // small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    // The size limit is the cause given, not a full disk.
    EXPECT_NE(shown.find("Error writing to file"), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::strerror(EFBIG)), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Probably the disk is full."), std::string::npos) << shown;
    EXPECT_TRUE(live) << "the window pointed at deleted presets or folders while the box was up";
    // Checked once more after the box is closed, when the command has finished its own work on the
    // window.
    EXPECT_TRUE(StandsForFile(w));
    EXPECT_EQ(FileBytes(path), before);
    const std::string dump = Dump();
    // Gone is back under Keys, as read again from the file.
    EXPECT_NE(dump.find("Directory[Name=s:Keys;](){preset[name=s:Gone;"), std::string::npos) << dump;
}

} // namespace
