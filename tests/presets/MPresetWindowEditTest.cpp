// The preset window's editing commands as a user meets them: the buttons are clicked, the
// dialogs they open are answered on the headless window system, and the file is read back by
// the independent MBX reader.

#include "presets/MPresetWindow.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MClipboard.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MModule.h"

#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/platform/headless/HeadlessFixture.h"
#include "tests/presets/TestPresets.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

const MStringAndHashT<24> kEditTestName("name");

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
    bool LoadPreset(MXmlItem&, MControl*) override { return true; }
    std::string Settings = "now";
    bool Refuse = false;
};

std::string FileBytes(const std::string& path)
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
        SandboxRoot();
        path = MModule::GetDataPath_File_User_RootLevel(Utf8(kind + ".presets"), 0).GetSTDString();
        MXmlItem tree;
        LoadTree(tree, xml);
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

void EditScript::SetUpTestSuite()
{
    struct Warm : EditScript
    {
        void TestBody() override {}
    } warm;
    warm.Open("kEditWarm", "<p><preset name='a'/></p>");
}

const char* const kEditFile =
    "<p><preset name='Warm pad' info='soft'/><preset name='Bright lead'/>"
    "<Directory Name='Basses'><preset name='Sub'/><preset name='Reese'/></Directory>"
    "<Directory Name='Keys'/></p>";

TEST_F(EditScript, AddProposesANameCancelWritesNothingAndOkClosesTheWindow)
{
    struct Case
    {
        const char* name;
        int folder;
        int row;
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
        AnswerText(c.proposal, &typed, c.ok);
        ClickOn(Child(*w.List, "add"));
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        if (c.ok) {
            EXPECT_FALSE(manager.PresetWindow != nullptr && manager.PresetWindow->IsVisibleButMayBeEmpty(1))
                << "the window closes";
            // The new preset comes last in its folder, with the owner's settings and the typed name.
            const std::string dump = Dump();
            const std::size_t acid = dump.find("(mbx:preset[name=s:Acid;info=s:;value=s:now;]");
            EXPECT_TRUE(dump.find(c.after) < acid && acid != std::string::npos) << dump;
            EXPECT_EQ(manager.CurrentState->Name.GetSTDString(), "Acid");
        } else {
            ASSERT_NE(manager.PresetWindow, nullptr);
            EXPECT_EQ(FileBytes(path), before);
            EXPECT_EQ(Names(*w.Root->Children[0]->Element), "Sub,Reese");
        }
        manager.ClosePresetWindow();
    }
}

} // namespace
