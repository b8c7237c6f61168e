// The preset caption buttons, the root menu and the preset window as a user meets them: the
// built-in textured style lays out the caption bars, the mouse clicks and drags.

#include "presets/MPresetWindow.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MMenu.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MModule.h"
#include "kernel/MException.h"

#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/platform/headless/HeadlessFixture.h"
#include "tests/presets/TestPresets.h"

#include <memory>
#include <string>
#include <vector>

namespace {

/// Presets shown by name (or as "Unnamed preset"); loading records the name.
class ScriptOwner : public MPresetBase
{
public:
    bool LoadPreset(MXmlItem& preset, MControl*) override
    {
        Loaded += preset.GetAttribute(MStringAndHashT<24>("name"), MStringT<60>("-")).GetSTDString() + ";";
        return true;
    }
    /// Nameless presets show their "value".
    bool GetPresetContent(MXmlItem& preset, MContent& content, MControl& control) override
    {
        if (preset.HasAttribute(MStringAndHashT<24>("name")))
            return MPresetBase::GetPresetContent(preset, content, control);
        content =
            MContent(preset.GetAttribute(MStringAndHashT<24>("value"), MStringT<60>("?")), MSet<char>(24));
        return true;
    }
    std::string Loaded;
};

const char* const kNamed = "<p><preset name='Warm pad' info='soft'/><preset name='Bright lead'/>"
                           "<Directory Name='Basses'><preset name='Sub'/><preset name='Reese'/></Directory>"
                           "<Directory Name='Keys'/></p>";

class PresetScript : public HeadlessFixture
{
public:
    /// The style's library and the GUI's caches are made once, before the pools are watched
    /// per test.
    static void SetUpTestSuite();

protected:
    PresetScript() { UseBuiltInTexturedStyle(textured, module); }
    ~PresetScript() override
    {
        manager.ClosePresetWindow();
        windows.clear();
        Drain();
        module.SetDefaultStyle(&style);
    }
    /// Writes the preset file of kind and binds the manager to it.
    void Bind(const std::string& kind, const std::string& xml)
    {
        SandboxRoot();
        path = MModule::GetDataPath_File_User_RootLevel(Utf8(kind + ".presets"), 0).GetSTDString();
        MXmlItem tree;
        LoadTree(tree, xml);
        tree.SaveMBX(Utf8(path), 0);
        manager.Initialize(owner, Utf8(kind), nullptr, MStringT<60>());
    }
    /// A captioned window at (x, y) with the preset buttons in its caption, shown.
    MControl& Editor(MVector2DT<int> at = {40, 40}, bool modal = false)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "editor"));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetCaption("Editor", MCaptionType::Normal);
        w.MinClientSize = {420, 60};
        manager.CreateCaptionButton(w, 1, 0, 1, 1);
        w.MakeWindow();
        if (modal)
            w.ShowModal();
        else
            w.Show();
        system->SetPosition(w, at);
        Drain();
        return w;
    }
    MControl& ButtonOf(MPresetManager::MPresetManagerCaptionButton* button)
    {
        EXPECT_NE(button->ButtonControl, nullptr);
        return *button->ButtonControl;
    }
    void ClickOn(MControl& control)
    {
        system->AdvanceClock(600);
        system->MoveMouseTo(control);
        system->Click();
        Drain();
    }
    /// Binds the named file and shows the preset window of a fresh editor at (20, 20).
    MPresetManager::MPresetWindow& ShowNamedWindow(const std::string& kind)
    {
        Bind(kind, kNamed);
        MControl& editor = Editor({1300, 40});
        manager.ShowPresetWindow(editor, 0);
        MPresetManager::MPresetWindow& w = *manager.PresetWindow;
        system->SetPosition(w, {20, 20});
        w.Update();
        return w;
    }
    /// The centre of the tree's row, in the tree's coordinates.
    static MVector2DT<int> RowCentre(MPresetManager::MPresetWindow& w, int row)
    {
        const MRectT<int> area = w.Tree->GetRowsArea();
        return {area.left + 40,
                area.top + row * w.Tree->ItemHeight - w.Tree->ScrollBar->Position + w.Tree->ItemHeight / 2};
    }
    /// Lists the folder by a click on its tree row.
    void ClickTreeRow(MPresetManager::MPresetWindow& w, MPresetManager::MPresetTree* folder)
    {
        system->AdvanceClock(600);
        system->MoveMouseTo(*w.Tree, RowCentre(w, w.Tree->GetRowOf(folder)));
        system->Click();
        Drain();
    }
    /// Presses on the list's first row and drags it over the tree's row of folder.
    void DragFirstRowOver(MPresetManager::MPresetWindow& w, MPresetManager::MPresetTree* folder)
    {
        const MRectT<int> first = w.List->GetItemRect(0);
        system->AdvanceClock(600);
        system->MoveMouseTo(*w.List, {first.left + 10, (first.top + first.bottom) / 2});
        system->PressButton(MEventTranslator::LeftButton);
        system->MoveMouseTo(*w.List, {first.left + 14, (first.top + first.bottom) / 2 + 3});
        system->MoveMouseTo(*w.Tree, RowCentre(w, w.Tree->GetRowOf(folder)));
        Drain();
    }

    MTexturedStyle textured;
    ScriptOwner owner;
    MPresetManager manager;
    std::string path;
};

void PresetScript::SetUpTestSuite()
{
    struct Warm : PresetScript
    {
        void TestBody() override {}
    } warm;
    warm.Bind("kScriptWarm", "<p><preset name='a'/></p>");
    MControl& editor = warm.Editor();
    warm.manager.ShowPresetWindow(editor, 0);
    warm.manager.ClosePresetWindow();
}

TEST_F(PresetScript, PresetsOpensTheWindowAndASecondClickClosesIt)
{
    Bind("kScriptToggle", kNamed);
    MControl& editor = Editor({1300, 40});
    MControl& presets = ButtonOf(manager.PresetButton);
    ClickOn(presets);
    ASSERT_NE(manager.PresetWindow, nullptr);
    EXPECT_TRUE(manager.PresetWindow->IsVisibleButMayBeEmpty(1));
    EXPECT_FALSE(manager.PresetWindow->HasFlag(MControlFlags::Modal));
    ClickOn(presets);
    EXPECT_EQ(manager.PresetWindow, nullptr);
    EXPECT_TRUE(owner.Loaded.empty());
    (void)editor;
}

TEST_F(PresetScript, CtrlClickLoadsARandomPresetInstead)
{
    Bind("kScriptCtrl", kNamed);
    Editor();
    system->SetModifiers(true, false, false);
    ClickOn(ButtonOf(manager.PresetButton));
    system->SetModifiers(false, false, false);
    EXPECT_EQ(manager.PresetWindow, nullptr);
    EXPECT_FALSE(owner.Loaded.empty());
    EXPECT_FALSE(manager.CurrentState->Name.IsEmpty());
    // The Presets button shows the loaded preset's name.
    EXPECT_EQ(manager.PresetButton->AdaptiveContent.GetText().GetSTDString(),
              manager.CurrentState->Name.GetSTDString());
}

TEST_F(PresetScript, TheWindowRunsModalInsideAModalDialog)
{
    Bind("kScriptModal", kNamed);
    Editor({1300, 40}, true);
    ClickOn(ButtonOf(manager.PresetButton));
    ASSERT_NE(manager.PresetWindow, nullptr);
    EXPECT_TRUE(manager.PresetWindow->HasFlag(MControlFlags::Modal));
}

TEST_F(PresetScript, NextAndPreviousButtonsStepThroughTheFile)
{
    Bind("kScriptNext", kNamed);
    Editor();
    auto button = [&](const char* id) -> MControl& {
        for (auto* b : manager.CaptionButtons)
            if (b->ID.GetSTDString() == id)
                return ButtonOf(b);
        throw MException("", MStringT<60>("no button"), 0);
    };
    ClickOn(button("Next"));
    ClickOn(button("Next"));
    ClickOn(button("Previous"));
    ClickOn(button("Previous"));
    // The flat order: the root's presets, then the folders' by name.
    EXPECT_EQ(owner.Loaded, "Warm pad;Bright lead;Warm pad;Reese;");
}

/// The button control that shows the caption button named id of control.
MControl& CaptionControl(MControl& control, const char* id)
{
    for (MCaptionButton* button : control.UserCaptionButtons)
        if (button->ID.GetSTDString() == id && button->ButtonControl != nullptr)
            return *button->ButtonControl;
    throw MException("", MStringT<60>("no caption button"), 0);
}

// A packed preset whose settings cannot be read, reached with Next or Previous: the error box
// shows over the caption bar, the preset does not become current, and the next step in either
// direction goes on past it.
TEST_F(PresetScript, NextOntoABrokenPackedPresetShowsTheErrorBox)
{
    Bind("kScriptBroken", kNamed);
    MXmlItem tree;
    tree.Load(Utf8(path));
    MPresetManager::Compress(tree);
    const std::string junk = "settings of another program";
    tree.GetChildren().GetFirst()->GetNext()->SetValue(junk.data(), static_cast<long long>(junk.size()), 1);
    tree.SaveMBX(Utf8(path), 0);
    Editor();
    std::vector<std::string> shown;
    for (int box = 0; box < 2; ++box)
        system->DoInModal(
            [&](MWindowSystemHeadless&, MControl& window) {
                auto& error = dynamic_cast<MMessageDialogWindow&>(window);
                shown.push_back(error.Info->Content.GetText().GetSTDString());
                ClickOn(*error.Buttons[0]);
            },
            "error");
    for (const char* id : {"Next", "Next", "Next", "Previous", "Previous"})
        ClickOn(CaptionControl(*windows.back(), id));
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    const std::string error = "The preset \"Bright lead\" is damaged: its settings cannot be read.";
    EXPECT_EQ(shown, (std::vector<std::string>{error, error}));
    // The flat order: Warm pad, Bright lead, then the Basses' Sub and Reese.
    EXPECT_EQ(owner.Loaded, "Warm pad;Sub;Warm pad;");
    EXPECT_EQ(manager.CurrentState->Name.GetSTDString(), "Warm pad");
}

// The randomiser mixes every preset of its folder: a broken one among them names itself in a
// box instead of the click ending unseen.
TEST_F(PresetScript, TheRandomiserShowsABrokenPackedPresetsErrorInABox)
{
    Bind("kScriptRandomBroken", "<p><Directory Name='Randomizer'><preset name='Calm' a='1'/>"
                                "<preset name='Harsh' a='2'/></Directory></p>");
    MXmlItem tree;
    tree.Load(Utf8(path));
    MPresetManager::Compress(tree);
    const std::string junk = "settings of another program";
    tree.GetChildren().GetFirst()->GetChildren().GetFirst()->GetNext()->SetValue(
        junk.data(), static_cast<long long>(junk.size()), 1);
    tree.SaveMBX(Utf8(path), 0);
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "editor"));
    MControl& editor = *windows.back();
    editor.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    editor.SetCaption("Editor", MCaptionType::Normal);
    editor.MinClientSize = {300, 60};
    manager.CreateCaptionButtonRandom(editor, 1, 1);
    editor.MakeWindow();
    editor.Show();
    Drain();
    std::string shown;
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& window) {
            auto& error = dynamic_cast<MMessageDialogWindow&>(window);
            shown = error.Info->Content.GetText().GetSTDString();
            ClickOn(*error.Buttons[0]);
        },
        "error");
    ClickOn(CaptionControl(editor, "Random"));
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    EXPECT_EQ(shown, "The preset \"Harsh\" is damaged: its settings cannot be read.");
    EXPECT_EQ(owner.Loaded, "");
}

TEST_F(PresetScript, ADragOverTheTreeMovesOnlyTheHighlightAndADropOnRootLandsThere)
{
    MPresetManager::MPresetWindow& w = ShowNamedWindow("kScriptDrag");
    // List the Basses folder and take its first preset.
    MPresetManager::MPresetTree* basses = w.Root->Children[0];
    ASSERT_EQ(basses->Name.GetSTDString(), "Basses");
    ClickTreeRow(w, basses);
    ASSERT_EQ(w.Tree->GetSelected(), basses);
    ASSERT_EQ(w.List->GetCount(), 2);
    DragFirstRowOver(w, w.Root->Children[1]);
    EXPECT_EQ(w.Tree->GetSelected(), w.Root->Children[1]) << "the highlight follows the mouse";
    EXPECT_EQ(w.List->GetCount(), 2) << "the list stays on the listed folder";
    system->MoveMouseTo(*w.Tree, RowCentre(w, 0));
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    EXPECT_EQ(w.Tree->GetSelected(), basses)
        << "the selection returns to the listed folder, not "
        << (w.Tree->GetSelected() ? w.Tree->GetSelected()->Name.GetSTDString() : "none") << " "
        << PeerDump(path);
    EXPECT_EQ(w.List->GetCount(), 1);
    const std::string dump = PeerDump(path);
    EXPECT_NE(dump.find("Directory[Name=s:Basses;](){preset[name=s:Reese;"), std::string::npos) << dump;
    EXPECT_NE(dump.find("}preset[name=s:Sub;"), std::string::npos)
        << "Sub lies last under the root: " << dump;
}

// A drag that passes over the tree and comes back to the list reorders the listed folder, not
// the folder the hover highlighted.
TEST_F(PresetScript, ADragOverTheTreeAndBackReordersTheListedFolder)
{
    MPresetManager::MPresetWindow& w = ShowNamedWindow("kScriptDragBack");
    MPresetManager::MPresetTree* basses = w.Root->Children[0];
    ClickTreeRow(w, basses);
    ASSERT_EQ(w.Tree->GetSelected(), basses);
    ASSERT_EQ(w.List->GetCount(), 2);
    const std::string before = PeerDump(path);
    const MRectT<int> second = w.List->GetItemRect(1);
    DragFirstRowOver(w, w.Root->Children[1]);
    system->MoveMouseTo(*w.List, {second.left + 10, (second.top + second.bottom) / 2});
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    const std::string after = PeerDump(path);
    EXPECT_NE(after, before) << "the move was lost";
    // Sub, the first row, now stands after Reese.
    EXPECT_NE(after.find("Directory[Name=s:Basses;](){preset[name=s:Reese;"), std::string::npos) << after;
    EXPECT_NE(after.find("Directory[Name=s:Keys;]()"), std::string::npos) << after;
}

// A "preset" drag that another control started (another preset window's list) is refused by
// the tree: it would move this window's selected preset.
TEST_F(PresetScript, TheTreeRefusesAPresetDragFromAnotherControl)
{
    MPresetManager::MPresetWindow& w = ShowNamedWindow("kScriptForeignDrag");
    MControl& editor = *windows.back();
    w.Tree->SetSelectedItem(w.Tree->GetRowOf(w.Root->Children[0]), 1);
    Drain();
    w.List->SetSelected(MTypeStorage<int, int>::Value(0), 1);
    Drain();
    const std::string before = PeerDump(path);
    system->MoveMouseTo(editor);
    system->PressButton(MEventTranslator::LeftButton);
    editor.StartDragDrop("preset");
    system->MoveMouseTo(*w.Tree, RowCentre(w, w.Tree->GetRowOf(w.Root->Children[1])));
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    EXPECT_EQ(PeerDump(path), before);
}

TEST_F(PresetScript, TheSavedFolderAndPresetComeBack)
{
    Bind("kScriptState", kNamed);
    MControl& editor = Editor({1300, 40});
    manager.ShowPresetWindow(editor, 0);
    {
        auto& w = *manager.PresetWindow;
        w.Tree->SetSelectedItem(w.Tree->GetRowOf(w.Root->Children[0]), 1);
        Drain();
        w.List->SetSelected(MTypeStorage<int, int>::Value(1), 1);
        Drain();
    }
    manager.ClosePresetWindow();
    manager.ShowPresetWindow(editor, 0);
    ASSERT_NE(manager.PresetWindow, nullptr);
    auto& w = *manager.PresetWindow;
    Drain();
    ASSERT_NE(w.Tree->GetSelected(), nullptr);
    EXPECT_EQ(w.Tree->GetSelected()->Name.GetSTDString(), "Basses");
    ASSERT_NE(w.List->GetPreset(w.List->GetCurrent()), nullptr);
    EXPECT_EQ(w.List->GetPreset(w.List->GetCurrent())
                  ->GetAttribute(MStringAndHashT<24>("name"), MStringT<60>())
                  .GetSTDString(),
              "Reese");
}

TEST_F(PresetScript, TheRootMenuListsAHundredTopLevelPresetsThenTheCommands)
{
    std::string xml = "<p><Directory Name='f'><preset name='inside'/></Directory>";
    for (int i = 0; i < 150; ++i)
        xml += "<preset name='p" + std::to_string(i) + "'/>";
    Bind("kScriptMenu", xml + "</p>");
    MControl& editor = Editor();
    manager.ShowRootMenu(editor, 0);
    auto* menu = static_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetCount(), 102);
    EXPECT_EQ(menu->GetItem(99)->Id, 99);
    EXPECT_EQ(menu->GetItem(100)->Id, 100000);
    EXPECT_EQ(menu->GetItem(101)->Id, 100001);
    // Choosing a row loads it without changing the name on the Presets button.
    MOnNotifyParams chosen;
    chosen.value = 7;
    manager.OnRootMenuHandler(chosen);
    EXPECT_EQ(owner.Loaded, "p7;");
    EXPECT_TRUE(manager.CurrentState->Name.IsEmpty());

    EXPECT_TRUE(Throws([&] { (void)manager.PresetLister.GetItemRaw(150); }, "Preset hasn't been found.", 0));
    EXPECT_TRUE(Throws([&] { (void)manager.PresetLister.GetItemRaw(-1); }, "Preset hasn't been found.", 0));

    // A choice that arrives after the opening control went loads nothing.
    windows.clear();
    owner.Loaded.clear();
    manager.OnRootMenuHandler(chosen);
    EXPECT_TRUE(owner.Loaded.empty());
}

TEST_F(PresetScript, TheTreeAndListCaptionButtonsShowAndWorkWhenClicked)
{
    Bind("kScriptCaptions",
         "<p><preset name='Warm pad'/><preset name='Bright lead'/>"
         "<Directory Name='Basses'><Directory Name='Deep'/><preset name='Sub'/></Directory>"
         "<Directory Name='Keys'/></p>");
    MControl& editor = Editor({1300, 40});
    manager.ShowPresetWindow(editor, 0);
    auto& w = *manager.PresetWindow;
    system->SetPosition(w, {20, 20});
    w.Update();
    // Every caption button lies whole inside its bar, which lies inside its control.
    for (MControl* captioned : {static_cast<MControl*>(w.Tree), static_cast<MControl*>(w.List)})
        for (MCaptionButton* button : captioned->UserCaptionButtons) {
            SCOPED_TRACE(button->ID.GetSTDString());
            ASSERT_NE(button->ButtonControl, nullptr);
            const MControl& b = *button->ButtonControl;
            EXPECT_TRUE(b.IsVisibleButMayBeEmpty(1));
            EXPECT_GT(b.Size.y, 0);
            EXPECT_GE(b.AbsolutePosition.x, captioned->AbsolutePosition.x);
            EXPECT_LE(b.AbsolutePosition.x + b.Size.x, captioned->AbsolutePosition.x + captioned->Size.x);
        }

    ClickOn(CaptionControl(*w.Tree, "AutoOpen"));
    EXPECT_TRUE(w.AutoOpen);
    ClickOn(CaptionControl(*w.Tree, "CloseAll"));
    EXPECT_EQ(w.Tree->GetRowCount(), 3); // Root, Basses, Keys
    ClickOn(CaptionControl(*w.Tree, "OpenAll"));
    EXPECT_EQ(w.Tree->GetRowCount(), 4); // and Deep under Basses

    ClickOn(CaptionControl(*w.List, "Sort"));
    EXPECT_TRUE(w.SortByName);
    ClickOn(CaptionControl(*w.List, "Next"));
    ClickOn(CaptionControl(*w.List, "Next"));
    ClickOn(CaptionControl(*w.List, "Previous"));
    // Sorted rows Bright lead, Warm pad, the first selected: on, round, back.
    EXPECT_EQ(owner.Loaded, "Warm pad;Bright lead;Warm pad;");
    // Marks the selected Warm pad, the only row the switch then keeps.
    ClickOn(CaptionControl(*w.List, "Favourite"));
    ClickOn(CaptionControl(*w.List, "ShowFavourite"));
    EXPECT_TRUE(w.ShowFavouritesOnly);
    EXPECT_EQ(w.List->GetCount(), 1);
    owner.Loaded.clear();
    ClickOn(CaptionControl(*w.List, "RandomPreset"));
    EXPECT_EQ(owner.Loaded, "Warm pad;");
}

// A manager that dies before the window whose caption bar holds its buttons (an editor showing
// another object's presets): the buttons stay, and clicking each of them touches nothing freed.
TEST_F(PresetScript, ButtonsThatOutliveTheirManagerDoNothingWhenClicked)
{
    Bind("kScriptGone", kNamed);
    auto doomed = std::make_unique<MPresetManager>();
    doomed->Initialize(owner, "kScriptGone", nullptr, MStringT<60>());
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "editor"));
    MControl& editor = *windows.back();
    editor.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    editor.SetCaption("Editor", MCaptionType::Normal);
    editor.MinClientSize = {560, 60};
    doomed->CreateCaptionButtonRandom(editor, 1, 1);
    doomed->CreateCaptionButton(editor, 1, 0, 1, 1);
    doomed->CreateCaptionButtonsCopyPaste(editor);
    editor.MakeWindow();
    editor.Show();
    system->SetPosition(editor, {40, 40});
    Drain();
    ASSERT_EQ(editor.UserCaptionButtons.GetCount(), 8);
    ClickOn(CaptionControl(editor, "Next"));
    ASSERT_EQ(owner.Loaded, "Warm pad;");

    doomed.reset();
    for (MCaptionButton* button : editor.UserCaptionButtons) {
        SCOPED_TRACE(button->ID.GetSTDString());
        ASSERT_NE(button->ButtonControl, nullptr);
        ClickOn(*button->ButtonControl);
    }
    EXPECT_EQ(owner.Loaded, "Warm pad;");
    EXPECT_EQ(module.GetCurrentPopup(), nullptr);
    EXPECT_EQ(system->GetModalDepth(), 0);
    // The buttons go with their window.
    windows.clear();
    Drain();
}

TEST_F(PresetScript, TheCollapsedInformationFieldShowsItsCaptionAndOpens)
{
    Bind("kScriptInfo", kNamed);
    MControl& editor = Editor({1300, 40});
    manager.ShowPresetWindow(editor, 0);
    auto& w = *manager.PresetWindow;
    system->SetPosition(w, {20, 20});
    w.Update();
    MControl& info = *w.InfoEdit;
    ASSERT_TRUE(info.IsCollapsed());
    EXPECT_TRUE(info.HasFlag(MControlFlags::Collapsable));
    // The caption band stays: as high as the style's small caption of an edit.
    const int band = textured.GetCaptionHeight(MControlType::Edit, MCaptionType::Small, 0);
    EXPECT_GT(band, 0);
    EXPECT_GE(info.CollapsedSize.y, band);
    EXPECT_TRUE(CaptionControl(info, "Edit").IsVisibleButMayBeEmpty(1));
    const int collapsedHeight = w.Size.y;
    // A double click on the caption opens it.
    system->AdvanceClock(600);
    system->MoveMouseTo(info, {info.Size.x / 4, band / 2});
    system->DoubleClick();
    Drain();
    EXPECT_FALSE(info.IsCollapsed());
    EXPECT_GT(w.Size.y, collapsedHeight);
}

TEST_F(PresetScript, ThePresetsButtonShowsTheNameBesideItsIcon)
{
    Bind("kScriptName", kNamed);
    Editor({1300, 40});
    auto& presets = static_cast<MButton&>(ButtonOf(manager.PresetButton));
    MMeasuringDrawer drawer(presets);
    const MVector2DT<int> room{presets.ClientRect.GetWidth(), presets.ClientRect.GetHeight()};
    EXPECT_EQ(presets.GetContent(&drawer.Get(), room).GetText().GetSTDString(), "Presets");
    // Too narrow for the name: the icon alone.
    EXPECT_TRUE(presets.GetContent(&drawer.Get(), {20, room.y}).GetText().IsEmpty());
}

TEST_F(PresetScript, GoldenPictures)
{
    Bind("kScriptGolden", kNamed);
    MControl& editor = Editor({1300, 40});
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(editor, shot));
    ExpectGoldenBitmap(shot, "tests/presets/golden", "preset_caption_bar");

    manager.ShowPresetWindow(editor, 0);
    auto& named = *manager.PresetWindow;
    system->SetPosition(named, {20, 20});
    named.Update();
    ASSERT_TRUE(system->GetScreenshot(named, shot));
    ExpectGoldenBitmap(shot, "tests/presets/golden", "preset_window_named");
    manager.ClosePresetWindow();

    manager.ShowRootMenu(editor, 1);
    MControl* menu = module.GetCurrentPopup();
    ASSERT_NE(menu, nullptr);
    menu->Update();
    ASSERT_TRUE(system->GetScreenshot(*menu, shot));
    ExpectGoldenBitmap(shot, "tests/presets/golden", "preset_root_menu");

    Bind("kScriptGoldenUnnamed", "<p><preset value='Sine'/><preset value='Saw'/><Directory "
                                 "Name='Folder'><preset value='Square'/></Directory></p>");
    manager.ShowPresetWindow(editor, 0);
    auto& unnamed = *manager.PresetWindow;
    system->SetPosition(unnamed, {20, 20});
    unnamed.Update();
    ASSERT_TRUE(system->GetScreenshot(unnamed, shot));
    ExpectGoldenBitmap(shot, "tests/presets/golden", "preset_window_unnamed");
}

} // namespace
