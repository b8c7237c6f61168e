// The preset window's Backup and Restore buttons on the headless window system, every dialog
// answered by the script: the file dialog, the confirmation, the progress window, the wait
// cursor, the result and error boxes, and the reload after a restore.

#include "presets/MPresetBackup.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MPresetBase.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/dialogs/MProgressWindow.h"
#include "io/MFile.h"

#include "tests/platform/headless/DialogFixture.h"
#include "tests/presets/TestPresets.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kBackupCaption = "Backup presets for all Quorvane software";
const char* const kRestoreCaption = "Restore presets from backup for all Quorvane software";
const char* const kRestoreQuestion = "Are you sure you want to replace all preset files for every Quorvane "
                                     "software with the contents of the backup?";

/// What a progress window showed when it appeared.
struct BackupProgressSeen
{
    std::string text;
    double lowest = -1;
    double highest = -1;
    bool cancellable = false;
    int cursor = -2;
};

class PresetBackupCommands : public DialogFixture
{
protected:
    PresetBackupCommands() : data(MFile::SystemPath::Get(MFile::SystemPath::userdata).GetSTDString())
    {
        // The user's data folder holds only what each case writes into it.
        std::error_code ignored;
        fs::remove_all(data + "/PRESETBACKUP", ignored);
        for (auto it = fs::recursive_directory_iterator(data, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            if (it->path().extension() == ".presets")
                fs::remove(it->path(), ignored);
        manager.Initialize(presetOwner, MStringT<60>("kBackupKind"), nullptr, MStringT<60>());
        system->SetShowObserver([this](MControl& window) {
            auto* progress = dynamic_cast<MProgressWindow*>(&window);
            if (progress == nullptr)
                return;
            BackupProgressSeen seen;
            seen.text = ToUTF8(progress->Lines[0]->Content.GetText());
            seen.lowest = progress->Bars[0]->RangeMin;
            seen.highest = progress->Bars[0]->RangeMax;
            seen.cancellable = progress->CancelButton != nullptr && progress->CancelButton->IsVisible();
            seen.cursor = root->GetCursor();
            progressSeen.push_back(seen);
        });
    }
    ~PresetBackupCommands() override { system->SetShowObserver({}); }

    /// The next file dialog: checks its setup, then cancels (empty folder) or picks name in
    /// folder (typed when saving) and presses Ok; beforeOk runs just before.
    void AnswerFileDialog(const char* caption, bool save, const std::string& folder, const std::string& name,
                          std::function<void()> beforeOk = {})
    {
        InModal<MFileDialog>([=](MWindowSystemHeadless& s, MFileDialog& d) {
            EXPECT_EQ(ToUTF8(d.GetCaptionText()), caption);
            EXPECT_EQ(d.ID.GetSTDString(), "File_BackupPresets");
            EXPECT_EQ(d.SaveMode, save);
            EXPECT_EQ(ToUTF8(d.GetFilterString(0)), "Preset backup files (presetbackup)");
            EXPECT_TRUE(d.GetFilterString(1).IsEmpty());
            MOnNotifyParams enter;
            d.PathEdit->SetText("/");
            d.OnChangeDir(enter);
            EXPECT_EQ(d.Selector->GetCurrentPath().GetSTDString(), "/") << "the dialog starts at the root";
            if (folder.empty()) {
                s.EndModal(d, MModalValue::Cancel);
                return;
            }
            d.PathEdit->SetText(Utf8(folder));
            d.OnChangeDir(enter);
            if (save) {
                d.FileNameEdit->SetText(Utf8(name));
            } else {
                d.Selector->FileList->SelectName(Utf8(name));
                MOnNotifyParams picked;
                d.OnFileClick(picked);
            }
            if (beforeOk)
                beforeOk();
            MOnClickParams click;
            d.OnOkClick(click);
        });
    }
    /// The next read-only text box: its title and text, closed with Escape.
    void ExpectTextBox(const char* title, const std::string& text)
    {
        InModal<MEditTextDialog>([=](MWindowSystemHeadless& s, MEditTextDialog& d) {
            EXPECT_EQ(ToUTF8(d.GetCaptionText()), title);
            EXPECT_EQ(ToUTF8(d.Editor->GetText()), text);
            EXPECT_TRUE(d.Editor->HasEditFlag(MEdit::ReadOnly));
            s.PressKey(MKeyCode::Escape);
        });
    }
    /// The next message box: title and text kept, the button at index clicked.
    void AnswerBox(int button, std::string* title, std::string* text)
    {

        InModal<MMessageDialogWindow>([=, this](MWindowSystemHeadless&, MMessageDialogWindow& box) {
            *title = box.GetCaptionText().GetSTDString();
            *text = ToUTF8(box.Info->Content.GetText());
            ClickOn(*box.Buttons[button]);
        });
    }
    void RunRestore()
    {
        MPresetBackup::RunRestore(*owner, manager, [this] { ++reloads; });
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        EXPECT_EQ(root->GetCursor(), -1) << "the wait cursor ended";
        EXPECT_EQ(root->Windows.GetCount(), 1) << "every dialog is gone";
    }
    void RunBackup()
    {
        MPresetBackup::RunBackup(*owner);
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        EXPECT_EQ(root->GetCursor(), -1) << "the wait cursor ended";
        EXPECT_EQ(root->Windows.GetCount(), 1) << "every dialog is gone";
    }
    /// A backup of the files (relative path, preset names) made outside the user's folder.
    /// A new folder the dialog reaches: below the home folder, one of the well-known folders
    /// its root "/" shows.
    static std::string ReachableFolder(const std::string& name)
    {
        const std::string folder = std::string(std::getenv("HOME")) + "/" + name;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        return folder;
    }
    std::string MakeBackup(const std::vector<std::pair<std::string, std::string>>& files)
    {
        const std::string source = FreshFolder("source");
        for (const auto& [path, names] : files) {
            fs::create_directories(fs::path(source + "/" + path).parent_path());
            std::string xml = "<p>";
            for (size_t start = 0; start < names.size();) {
                const size_t end = std::min(names.find(',', start), names.size());
                xml += "<preset name='" + names.substr(start, end - start) + "'/>";
                start = end + 1;
            }
            WriteBytes(source + "/" + path, MBX(xml + "</p>"));
        }
        const std::string folder = ReachableFolder("backups");
        MPresetBackup::Backup(Utf8(folder + "/b.presetbackup"), Utf8(source), nullptr);
        return folder;
    }
    static std::string PresetNames(const std::string& path)
    {
        MXmlItem tree;
        tree.Load(Utf8(path));
        return Names(tree);
    }

    std::string data;
    MPresetBase presetOwner;
    MPresetManager manager;
    int reloads = 0;
    std::vector<BackupProgressSeen> progressSeen;
};

TEST_F(PresetBackupCommands, BackupWritesTheChosenFileUnderProgressAndListsTheFiles)
{
    fs::create_directories(data + "/Other Product");
    WriteBytes(data + "/kBackupKind.presets", MBX("<p><preset name='A'/></p>"));
    WriteBytes(data + "/Other Product/b.presets", MBX("<p><preset name='B'/></p>"));
    const std::string out = ReachableFolder("out");

    // Cancel: nothing is written, nothing else is shown.
    AnswerFileDialog(kBackupCaption, true, "", "");
    RunBackup();
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(progressSeen.empty());

    AnswerFileDialog(kBackupCaption, true, out, "all");
    ExpectTextBox("Backup", "Backup has been successful, processed 2 preset files:\n\n"
                            "kBackupKind.presets, Other Product/b.presets");
    RunBackup();
    ASSERT_EQ(progressSeen.size(), 1u);
    EXPECT_EQ(progressSeen[0].text, "Backing up presets");
    EXPECT_EQ(progressSeen[0].lowest, 0);
    EXPECT_EQ(progressSeen[0].highest, 2);
    EXPECT_FALSE(progressSeen[0].cancellable);
    EXPECT_EQ(progressSeen[0].cursor, 1) << "the wait cursor is on while the backup is written";
    // The file the dialog named is a backup of both files.
    const std::string fresh = FreshFolder("fresh");
    EXPECT_EQ(MPresetBackup::Restore(Utf8(out + "/all.presetbackup"), Utf8(fresh)).count, 2);
    EXPECT_EQ(PresetNames(fresh + "/Other Product/b.presets"), "B");
}

TEST_F(PresetBackupCommands, BackupErrorsAreShownAndAPartlyWrittenFileStays)
{
    WriteBytes(data + "/a.presets", MBX("<p><preset name='A'/></p>"));
    const std::string out = ReachableFolder("out");

    // The chosen folder turned into a file before Ok: no file can be made there.
    std::string title, text;
    AnswerFileDialog(kBackupCaption, true, out + "/gone", "all", [&] {
        fs::remove_all(out + "/gone");
        WriteBytes(out + "/gone", "a file");
    });
    fs::create_directories(out + "/gone");
    AnswerBox(0, &title, &text);
    RunBackup();
    EXPECT_EQ(title, "Error");
    EXPECT_NE(text.find(out + "/gone/all.presetbackup"), std::string::npos) << text;

    // A preset file that cannot be read ends the backup after the file was begun.
    fs::create_symlink(data + "/missing", data + "/broken.presets");
    AnswerFileDialog(kBackupCaption, true, out, "partial");
    AnswerBox(0, &title, &text);
    RunBackup();
    fs::remove(data + "/broken.presets");
    EXPECT_EQ(title, "Error");
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(fs::exists(out + "/partial.presetbackup"));
}

TEST_F(PresetBackupCommands, RestoreAsksMergesReportsAndReloads)
{
    const std::string backups = MakeBackup({{"kBackupKind.presets", "FromBackup"}, {"Sub/c.presets", "C"}});
    const std::string mine = data + "/kBackupKind.presets";
    WriteBytes(mine, MBX("<p><preset name='Mine'/></p>"));
    manager.LoadXML(); // packs and saves the file
    const std::string before = ReadBytes(mine);
    EXPECT_EQ(Names(manager.FileTree), "Mine");

    // Cancel, then No: nothing on disk changes and nothing is reloaded.
    AnswerFileDialog(kRestoreCaption, false, "", "");
    RunRestore();
    std::string title, text;
    AnswerFileDialog(kRestoreCaption, false, backups, "b.presetbackup");
    InModal<MMessageDialogWindow>([&](MWindowSystemHeadless&, MMessageDialogWindow& box) {
        EXPECT_EQ(box.DefaultButtons[0], box.Buttons[0]) << "Yes is the default";
        title = box.GetCaptionText().GetSTDString();
        text = ToUTF8(box.Info->Content.GetText());
        ClickOn(*box.Buttons[1]);
    });
    RunRestore();
    EXPECT_EQ(title, "Question");
    EXPECT_EQ(text, kRestoreQuestion);
    EXPECT_EQ(ReadBytes(mine), before);
    EXPECT_FALSE(fs::exists(data + "/Sub"));
    EXPECT_FALSE(fs::exists(data + "/PRESETBACKUP"));
    EXPECT_EQ(reloads, 0);

    // Yes: merged, reported, and the window's file and tree reloaded.
    AnswerFileDialog(kRestoreCaption, false, backups, "b.presetbackup");
    AnswerBox(0, &title, &text);
    ExpectTextBox("Restore from backup", "Restore has been successful, processed 2 preset files:\n\n"
                                         "kBackupKind.presets, Sub/c.presets");
    RunRestore();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(Names(manager.FileTree), "Mine,FromBackup");
    EXPECT_EQ(PresetNames(data + "/Sub/c.presets"), "C");
    EXPECT_EQ(ReadBytes(data + "/PRESETBACKUP/kBackupKind.presets"), before);
}

TEST_F(PresetBackupCommands, ARestoreErrorKeepsWhatWasRestoredAndStillReloads)
{
    const std::string backups = MakeBackup({{"a.presets", "A"}, {"kBackupKind.presets", "FromBackup"}});
    // A target that cannot be loaded: a folder where the file should be.
    fs::create_directories(data + "/kBackupKind.presets");

    std::string title, text, question;
    AnswerFileDialog(kRestoreCaption, false, backups, "b.presetbackup");
    AnswerBox(0, &question, &text);
    AnswerBox(0, &title, &text);
    RunRestore();
    EXPECT_EQ(title, "Error");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(PresetNames(data + "/a.presets"), "A") << "the entry before the error stays restored";
    EXPECT_EQ(reloads, 1);
    fs::remove(data + "/kBackupKind.presets");

    // A file that is no backup at all: the error, and the reload all the same.
    WriteBytes(backups + "/junk.presetbackup", "not a library");
    AnswerFileDialog(kRestoreCaption, false, backups, "junk.presetbackup");
    AnswerBox(0, &question, &text);
    AnswerBox(0, &title, &text);
    RunRestore();
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(reloads, 2);
}

} // namespace
