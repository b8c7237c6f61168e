#pragma once
// The preset window as a user meets it on the headless window system: an owner whose settings
// are one text, the window opened over an editor window, and the answers to its dialogs.

#include "presets/MPresetWindow.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MClipboard.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MContainers.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MModule.h"

#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/platform/headless/HeadlessFixture.h"
#include "tests/presets/TestPresets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

/// Stores its "Settings" text as the preset's "value"; the name dialog is the base's.
class EditOwner : public MPresetBase
{
public:
    bool SavePreset(MXmlItem& preset, int index, MControl* control, char silent,
                    const MStringT<60>& name) override
    {
        if (Refuse)
            return false;
        if (!MPresetBase::SavePreset(preset, index, control, silent, name))
            return false;
        MVariant value;
        value.SetString(Utf8(Settings));
        preset.SetAttribute(MStringAndHashT<24>("value"), value);
        return true;
    }
    bool LoadPreset(MXmlItem& preset, MControl*) override
    {
        Loaded = preset.GetAttribute(MStringAndHashT<24>("info"), MStringT<60>()).GetSTDString();
        return true;
    }
    bool IsPresetContentNeedData() override { return NeedsData; }
    /// Nameless presets show their "value".
    bool GetPresetContent(MXmlItem& preset, MContent& content, MControl& control) override
    {
        if (preset.HasAttribute(MStringAndHashT<24>("name")))
            return MPresetBase::GetPresetContent(preset, content, control);
        content =
            MContent(preset.GetAttribute(MStringAndHashT<24>("value"), MStringT<60>("?")), MSet<char>(24));
        return true;
    }
    std::string Settings = "now";
    /// The list shows presets unpacked.
    bool NeedsData = false;
    /// The information of the last preset loaded.
    std::string Loaded;
    bool Refuse = false;
};

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class EditScript : public HeadlessFixture
{
public:
    static void SetUpTestSuite();

protected:
    EditScript() { UseBuiltInTexturedStyle(textured, module); }
    ~EditScript() override
    {
        manager.ClosePresetWindow();
        editor.reset();
        Drain();
        MWindows::EnableSecretFeatures = secretBefore;
        module.SetDefaultStyle(&style);
    }
    /// Writes the preset file, binds the manager and opens the window over an editor window.
    MPresetManager::MPresetWindow& Open(const std::string& kind, const std::string& xml)
    {
        MXmlItem tree;
        LoadTree(tree, xml);
        return Open(kind, tree);
    }
    /// The same over a tree.
    MPresetManager::MPresetWindow& Open(const std::string& kind, const MXmlItem& tree)
    {
        SandboxRoot();
        path = MModule::GetDataPath_File_User_RootLevel(Utf8(kind + ".presets"), 0).GetSTDString();
        tree.SaveMBX(Utf8(path), 0);
        manager.Initialize(owner, Utf8(kind), nullptr, MStringT<60>());
        editor = std::make_unique<MControl>(module.GetDesktop(), "editor");
        editor->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        editor->SetCaption("Editor", MCaptionType::Normal);
        editor->MinClientSize = {420, 60};
        editor->MakeWindow();
        editor->Show();
        system->SetPosition(*editor, {1300, 40});
        manager.ShowPresetWindow(*editor, 0);
        auto& w = *manager.PresetWindow;
        system->SetPosition(w, {20, 20});
        w.Update();
        Drain();
        return w;
    }
    void ClickOn(MControl& control)
    {
        system->AdvanceClock(600);
        system->MoveMouseTo(control);
        system->Click();
        Drain();
    }
    /// Selects node by clicking its row.
    void ClickFolder(MPresetManager::MPresetWindow& w, MPresetManager::MPresetTree* node)
    {
        const MRectT<int> area = w.Tree->GetRowsArea();
        const int row = w.Tree->GetRowOf(node);
        system->AdvanceClock(600);
        system->MoveMouseTo(*w.Tree,
                            {area.left + 40, area.top + row * w.Tree->ItemHeight -
                                                 w.Tree->ScrollBar->Position + w.Tree->ItemHeight / 2});
        system->Click();
        Drain();
        ASSERT_EQ(w.Tree->GetSelected(), node);
    }
    void SelectRow(MPresetManager::MPresetWindow& w, int row)
    {
        w.List->SetSelected(MTypeStorage<int, int>::Value(row), 1);
        Drain();
    }
    /// The next text dialog: its text must be expected; it gets typed (when set) and Ok or
    /// Cancel.
    void AnswerText(const std::string& expected, const std::string* typed, bool ok,
                    std::string* info = nullptr)
    {
        system->DoInModal(
            [=, this](MWindowSystemHeadless& s, MControl& window) {
                auto& d = dynamic_cast<MEditTextDialog&>(window);
                EXPECT_EQ(d.GetEditText().GetSTDString(), expected);
                if (typed != nullptr)
                    s.TypeText(Utf8(*typed));
                if (info != nullptr && d.InfoEditor != nullptr)
                    d.InfoEditor->SetText(Utf8(*info));
                ClickOn(ok ? *d.OkButton : *d.CancelButton);
            },
            "text");
    }
    /// The next question: its text is recorded, then button (0 Yes, 1 No) is clicked.
    void AnswerQuestion(int button, std::string* shown)
    {
        system->DoInModal(
            [=, this](MWindowSystemHeadless&, MControl& window) {
                auto& box = dynamic_cast<MMessageDialogWindow&>(window);
                if (shown != nullptr)
                    *shown = box.Info->Content.GetText().GetSTDString();
                ClickOn(*box.Buttons[button]);
            },
            "question");
    }
    std::string Dump() { return PeerDump(path); }
    /// The next file dialog: name in folder is typed (saving) or picked, then Ok; info goes to
    /// the import's information field.
    void AnswerFile(const std::string& folder, const std::string& name, const std::string& info = "")
    {
        system->DoInModal(
            [=](MWindowSystemHeadless&, MControl& window) {
                auto& d = dynamic_cast<MFileDialog&>(window);
                EXPECT_EQ(d.ID.GetSTDString(), "File_ExportPresets");
                MOnNotifyParams enter;
                d.PathEdit->SetText(Utf8(folder));
                d.OnChangeDir(enter);
                if (d.SaveMode) {
                    d.FileNameEdit->SetText(Utf8(name));
                } else {
                    d.Selector->FileList->SelectName(Utf8(name));
                    MOnNotifyParams picked;
                    d.OnFileClick(picked);
                    static_cast<MEdit&>(Child(*d.Custom, "Info")).SetText(Utf8(info));
                }
                MOnClickParams click;
                d.OnOkClick(click);
            },
            "file");
    }
    /// The next message box: its text is recorded, then button is clicked.
    void AnswerBox(int button, std::string* shown = nullptr) { AnswerQuestion(button, shown); }
    /// The nth child of parent with the id.
    static MControl& Child(MControl& parent, const char* id, int nth = 0)
    {
        for (int i = 0; i < parent.Children.GetCount(); ++i)
            if (parent.Children[i]->ID.GetSTDString() == id && nth-- == 0)
                return *parent.Children[i];
        throw std::runtime_error(std::string("no control ") + id);
    }

    MTexturedStyle textured;
    EditOwner owner;
    MPresetManager manager;
    std::unique_ptr<MControl> editor;
    std::string path;
    bool secretBefore = MWindows::EnableSecretFeatures;
};

inline void EditScript::SetUpTestSuite()
{
    struct Warm : EditScript
    {
        void TestBody() override {}
    } warm;
    warm.Open("kEditWarm", "<p><preset name='a'/></p>");
}
