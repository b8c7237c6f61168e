// The style settings window on the headless window system with the textured style over the
// built-in library and a second style file: sizes, style files, colours and switches applied at
// once, Cancel, and changes whose style file has gone since the window listed it.

#include "presets/MStyleConfiguration.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MSelector.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MModule.h"
#include "presets/MBaseStylePresetManager.h"
#include "presets/MPresetWindow.h"
#include "xml/MXmlStore.h"

#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/ShownBox.h"
#include "tests/presets/TestPresets.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace {

TEST(MTexturedStyleSizes, AConfiguredResizeSelectsTheSizeAtOrAboveIt)
{
    // The value is rounded to whole percent and the first size not below it is taken: 0.95 is 95,
    // which gives 100%, and 1.201 is 120, which stays 120%. Below the smallest size the smallest
    // is used; above 300% the choice falls back to 100%, not to the largest.
    const std::pair<double, const char*> cases[] = {
        {1.25, "140%"},
        {0.95, "100%"},
        {0.5, "60%"},
        {0.6, "60%"},
        {1.0, "100%"},
        {1.201, "120%"}, // whole percent first
        {3.0, "300%"},
        {3.5, "100%"},
        // Not a finite positive number: rounding it would be undefined.
        {std::numeric_limits<double>::quiet_NaN(), "100%"},
        {std::numeric_limits<double>::infinity(), "100%"},
        {-1.0, "100%"},
        {0.0, "100%"},
    };
    for (const auto& [resize, name] : cases)
        EXPECT_STREQ(MTexturedStyleSizes::Names[MTexturedStyleSizes::IndexOf(resize)], name) << resize;
}

/// Writes the built-in style file once before the tests run: the embedded library it is read
/// from stays loaded for the whole program, which the pool checks would count against a test.
class BuiltInStyleFileEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SandboxRoot();
        MBuiltInStyle::Embed();
        MWindowsModule module;
        MTexturedStyle::InstallBuiltInLibrary();
    }
};
// The initialiser registers the environment before main runs the tests. GoogleTest takes ownership
// of the object and deletes it, so nothing here may. The pointer exists only to have something to
// initialise.
[[maybe_unused]] ::testing::Environment* const sBuiltInStyleFile =
    ::testing::AddGlobalTestEnvironment(new BuiltInStyleFileEnvironment);

// Runs the settings window over a textured style that is the module's default while the test
// lasts, with two style files in one folder, Charcoal and Steel.
class StyleWindowTest : public ButtonFixture
{
protected:
    StyleWindowTest()
    {
        SandboxRoot();
        MBuiltInStyle::Embed();
        // Returns the path of the style file, from which the folder is taken. Calling it for every
        // test also brings the file back after one that removed it.
        const MStringT<60> charcoal = MTexturedStyle::InstallBuiltInLibrary();
        folder = std::filesystem::path(charcoal.GetSTDString()).parent_path().string();
        // Steel is a plain copy of Charcoal under another name, so the two differ by file name and
        // not by content. Overwriting is allowed because an earlier test may have left its copy.
        std::filesystem::copy_file(charcoal.GetSTDString(), folder + "/Steel.mstyle",
                                   std::filesystem::copy_options::overwrite_existing);
        // The style reads its library from the style files, as the program's does.
        textured.Module = &module;
        // The style is loaded before it becomes the default, so the main window below is made with
        // a style that is ready.
        Configure("Charcoal", 1.0);
        module.SetDefaultStyle(&textured);
        MTexturedStyleConfiguration::Install();
        MWindow& w = MakeDialog("main");
        w.MinClientSize = {200, 100};
        w.Show();
        main = &w;
    }
    // The windows go first, while their style still exists, and Drain then runs what their closing
    // left behind. The base fixture's style must be the default again before the member textured
    // is destroyed, or the module would keep a dangling pointer.
    ~StyleWindowTest() override
    {
        windows.clear();
        Drain();
        module.SetDefaultStyle(&style);
    }
    // Loads a configuration holding just a style name and a size, then initialises the style from
    // it. Tests call it again before Open to begin from another state.
    void Configure(const char* styleName, double resize)
    {
        MXmlItem config(MStringT<60>("StyleConfiguration"));
        config.SetAttribute(MStringAndHashT<24>(MStringT<60>("Style")),
                            MXmlStore::ToVariant(MStringT<60>(styleName)));
        config.SetAttribute(MStringAndHashT<24>(MStringT<60>("Resize")), MXmlStore::ToVariant(resize));
        textured.LoadConfiguration(config);
        textured.Initialize(module);
    }
    MTexturedStyleConfiguration& Open()
    {
        MControl* made = textured.ShowConfiguration(*main);
        EXPECT_NE(made, nullptr);
        // Kept in the fixture's list, so a test can still read the window's result after OK or
        // Cancel has hidden it.
        windows.emplace_back(made);
        // A cast to a reference throws if another kind of control was made, so the test fails here
        // and not at a later access.
        auto& window = dynamic_cast<MTexturedStyleConfiguration&>(*made);
        window.Show();
        Drain();
        return window;
    }
    // Clicks the middle of an item, as a user would, so the selector's own handling runs. Drain
    // lets the work the click has caused finish before the caller checks anything.
    void ClickItem(MSelector& selector, int index)
    {
        system->AdvanceClock(600);
        // Asked for at each click, since an applied size can lay the items out anew.
        const MRectT<int> r = selector.GetItem(index).Rect;
        system->MoveMouseTo(selector, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        system->Click();
        Drain();
    }
    void ClickControl(MControl& control)
    {
        system->AdvanceClock(600);
        ClickOn(control);
        Drain();
    }
    // Searches the caption buttons of the window's direct children and skips those that have no
    // control yet. When nothing matches, the failure is recorded and the window itself is
    // returned, because a reference has to refer to something.
    MControl& CaptionSwitch(MTexturedStyleConfiguration& window, const char* id)
    {
        for (MControl* child : window.Children)
            for (MCaptionButton* button : child->UserCaptionButtons)
                if (button->ID.GetSTDString() == id && button->ButtonControl != nullptr)
                    return *button->ButtonControl;
        ADD_FAILURE() << "no " << id;
        return window;
    }
    // Looks at direct children only; as above, a miss is recorded and the parent returned.
    MControl& Child(MControl& parent, const char* id)
    {
        for (MControl* child : parent.Children)
            if (child->ID.GetSTDString() == id)
                return *child;
        ADD_FAILURE() << "no " << id;
        return parent;
    }
    // Empties the folder behind the window's back, leaving its list of names out of date. The next
    // test's constructor writes both files again.
    void RemoveStyleFiles()
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(entry.path());
    }
    void ExpectWindowPicture(MControl& window, const char* name)
    {
        MBitmap shot;
        // An ASSERT leaves only this helper; the calling test goes on to its next step.
        ASSERT_TRUE(system->GetScreenshot(window, shot));
        // Cuts the picture to the window's own size: for a width of 300 the right edge is 299, the
        // last column.
        shot.Crop({0, 0, window.Size.x - 1, window.Size.y - 1});
        ExpectGoldenBitmap(shot, "tests/presets/golden", name);
    }

    MTexturedStyle textured;
    MControl* main = nullptr;
    std::string folder;
};

} // namespace

TEST_F(StyleWindowTest, TheWindowShowsTheStyleInForce)
{
    Configure("Charcoal", 1.25);
    MTexturedStyleConfiguration& window = Open();
    EXPECT_EQ(window.GetCaptionText().GetSTDString(), "Style configuration");
    ASSERT_EQ(window.StyleNames.GetCount(), 2);
    EXPECT_EQ(window.StyleNames[1].GetSTDString(), "Steel");
    EXPECT_EQ(window.GetSelectedStyleName().GetSTDString(), "Charcoal");
    // 1.25 has no size of its own and goes up to 140%, which is entry 6.
    EXPECT_EQ(window.SizeSelector->GetSelected(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window.Colors[i], textured.ConfiguredMainColors[i]) << i;
    // Filling the selectors while opening must not count as a change by the user.
    EXPECT_EQ(window.Changed, 0);
}

// The built-in style has no file: the list names it beside the style files, and chosen it loads
// from the program itself. The program runs on it: then it is the entry selected.
TEST_F(StyleWindowTest, TheBuiltInStyleIsListedAndSelectedWithoutAFile)
{
    std::filesystem::remove(folder + "/Charcoal.mstyle");
    Configure("Steel", 1.0);
    MTexturedStyleConfiguration& chooser = Open();
    ASSERT_EQ(chooser.StyleSelector->GetItemCount(), 2);
    // Charcoal keeps entry 0 although its file is gone, so Steel is still entry 1.
    EXPECT_EQ(chooser.StyleSelector->GetSelected(), 1);
    std::vector<ShownBox> boxes;
    // Prepared only so that an unexpected box would be caught and recorded; the checks below want
    // it unused.
    AnswerShownBox(*system, boxes, MModalValue::Ok);
    ClickItem(*chooser.StyleSelector, 0);
    EXPECT_EQ(textured.StyleName.GetSTDString(), "Charcoal");
    EXPECT_TRUE(textured.HasResources());
    // No box was shown: the answer prepared for one is left.
    EXPECT_TRUE(boxes.empty());
    // The one step left is the answer prepared above.
    EXPECT_EQ(system->GetScriptStepCount(), 1);
    // Loading the style from the program does not write its file back.
    EXPECT_FALSE(std::filesystem::exists(folder + "/Charcoal.mstyle"));
    ClickControl(Child(chooser, "ok"));

    // Clears the name chosen above, so that the selection checked below comes from the call that
    // follows.
    textured.StyleName = MStringT<60>();
    UseBuiltInTexturedStyle(textured, module);
    MSelector& list = *Open().StyleSelector;
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItem(0).Content.GetText().GetSTDString(), "Charcoal");
    EXPECT_EQ(list.GetItem(1).Content.GetText().GetSTDString(), "Steel");
    EXPECT_EQ(list.GetSelected(), 0);
    // An entry without a file still gets a place in the selector that can be clicked.
    EXPECT_GT(list.GetItem(0).Rect.GetWidth(), 0);
}

TEST_F(StyleWindowTest, ASizeIsAppliedAtOnceAndKeepsTheColours)
{
    MTexturedStyleConfiguration& window = Open();
    const auto colours = textured.ConfiguredMainColors;
    // Entry 5 is 120%. No OK is needed: the style has the size as soon as the click is handled.
    ClickItem(*window.SizeSelector, 5);
    EXPECT_DOUBLE_EQ(textured.Resize, 1.2);
    EXPECT_EQ(window.Changed, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(textured.ConfiguredMainColors[i], colours[i]) << i;
    // Every window takes the new size: the main window's caption grew with it.
    EXPECT_EQ(textured.GetResizeFactor(), 1.2);
}

TEST_F(StyleWindowTest, AnotherStyleTakesItsOwnColoursAndTheButtonsFollow)
{
    MTexturedStyleConfiguration& window = Open();
    // A colour the window holds but never applied is not written with the new style.
    window.Colors[0] = MColor(255, 0, 0, 255);
    ClickItem(*window.StyleSelector, 1);
    EXPECT_EQ(textured.StyleName.GetSTDString(), "Steel");
    // Had the window passed its own colours along with the new name, the red set above would show
    // up here.
    EXPECT_NE(textured.ConfiguredMainColors[0], MColor(255, 0, 0, 255));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window.Colors[i], textured.ConfiguredMainColors[i]) << i;
    // The kind carries the style's name, so each style has its own file of colour schemes and the
    // manager changes over with the style.
    EXPECT_EQ(window.PresetManager->KindName.GetSTDString(), "StyleSettings_Steel");
}

TEST_F(StyleWindowTest, TheSwitchesInvertAndDropUpperCase)
{
    MTexturedStyleConfiguration& window = Open();
    // The clicks below toggle, so their results mean something only from these starting values.
    ASSERT_EQ(textured.Inverted, 0);
    ASSERT_EQ(textured.UpperCase, 1);
    ClickControl(CaptionSwitch(window, "InvertColors"));
    EXPECT_EQ(textured.Inverted, 1);
    ClickControl(CaptionSwitch(window, "EnableUpperCase"));
    EXPECT_EQ(textured.UpperCase, 0);
    // The window holds its own copies of both switches, which have to agree with the style.
    EXPECT_EQ(window.Invert, 1);
    EXPECT_EQ(window.UpperCase, 0);
}

TEST_F(StyleWindowTest, ALoadedPresetChangesColoursAndSwitchesButNotSizeOrStyle)
{
    // Neither the constructor's style nor its size, so a load that reset one of them would be
    // noticed.
    Configure("Steel", 1.4);
    MTexturedStyleConfiguration& window = Open();
    MXmlItem preset(MStringT<60>("preset"));
    const auto set = [&preset](const char* key, MVariant value) {
        preset.SetAttribute(MStringAndHashT<24>(MStringT<60>(key)), value);
    };
    set("MainColor0", MXmlStore::ToVariant(MStringT<60>("FF0000FF")));
    set("MainColor3", MXmlStore::ToVariant(MStringT<60>("00FF00FF")));
    set("InvertColors", MXmlStore::ToVariant(static_cast<int8_t>(1)));
    set("EnableUpperCase", MXmlStore::ToVariant(static_cast<int8_t>(0)));
    // The qualified name calls the base class's version, whatever the derived manager declares
    // under the same name.
    ASSERT_TRUE(window.PresetManager->MPresetManager::LoadPreset(preset, &window));
    Drain();
    // The text holds two hexadecimal digits per channel with alpha last, so FF0000FF is 255, 0, 0,
    // 255.
    EXPECT_EQ(textured.ConfiguredMainColors[0], MColor(255, 0, 0, 255));
    EXPECT_EQ(textured.ConfiguredMainColors[3], MColor(0, 255, 0, 255));
    EXPECT_EQ(textured.Inverted, 1);
    EXPECT_EQ(textured.UpperCase, 0);
    EXPECT_DOUBLE_EQ(textured.Resize, 1.4);
    EXPECT_EQ(textured.StyleName.GetSTDString(), "Steel");
    // The buttons and switches show what the preset brought.
    EXPECT_EQ(window.Colors[0], MColor(255, 0, 0, 255));
    EXPECT_EQ(window.Invert, 1);
    EXPECT_EQ(window.UpperCase, 0);
    EXPECT_EQ(window.SizeSelector->GetSelected(), 6);
}

TEST_F(StyleWindowTest, TheSchemeCaptionButtonsLoadASchemeButNotSizeOrStyle)
{
    Configure("Charcoal", 1.4);
    MXmlItem schemes;
    // Only Red carries colours and switches. Plain has just a name and gives the list a second
    // entry.
    LoadTree(schemes, "<p><preset name='Red' MainColor0='FF0000FF' MainColor3='00FF00FF' InvertColors='1' "
                      "EnableUpperCase='0'/><preset name='Plain'/></p>");
    // The file is named after the kind used for Charcoal and must exist before the window opens
    // and its manager looks for schemes.
    schemes.SaveMBX(
        MModule::GetDataPath_File_User_RootLevel(MStringT<60>("StyleSettings_Charcoal.presets"), 0), 0);
    MTexturedStyleConfiguration& window = Open();
    for (const char* id : {"Presets", "Previous", "Next", "Random", "Create"})
        EXPECT_TRUE(CaptionSwitch(window, id).IsVisibleButMayBeEmpty(1)) << id;
    // No scheme has been loaded yet, so Next takes the first one, Red.
    ClickControl(CaptionSwitch(window, "Next"));
    EXPECT_EQ(textured.ConfiguredMainColors[0], MColor(255, 0, 0, 255));
    EXPECT_EQ(textured.ConfiguredMainColors[3], MColor(0, 255, 0, 255));
    EXPECT_EQ(textured.Inverted, 1);
    EXPECT_EQ(textured.UpperCase, 0);
    EXPECT_DOUBLE_EQ(textured.Resize, 1.4);
    EXPECT_EQ(textured.StyleName.GetSTDString(), "Charcoal");
    EXPECT_EQ(window.Colors[0], MColor(255, 0, 0, 255));
    EXPECT_EQ(window.Invert, 1);
    EXPECT_EQ(window.SizeSelector->GetSelected(), 6);
    EXPECT_EQ(window.Changed, 1);
    // The Presets button names the scheme in force.
    EXPECT_EQ(window.PresetManager->PresetButton->AdaptiveContent.GetText().GetSTDString(), "Red");
}

TEST_F(StyleWindowTest, AnOpenPresetWindowKeepsItsSizeAndComesToTheFront)
{
    MTexturedStyleConfiguration& window = Open();
    ClickControl(CaptionSwitch(window, "Presets"));
    MControl* presets = window.PresetManager->PresetWindow;
    ASSERT_NE(presets, nullptr);
    // Stands for the user dragging the window larger; the size reached is the least it may have
    // afterwards.
    presets->SetSize({presets->Size.x + 120, presets->Size.y + 80});
    Drain();
    const MVector2DT<int> sized = presets->Size;
    // Puts the settings window in front, so that the last check can pass only if the change of
    // size brings the preset window forward.
    window.Activate();
    Drain();
    ASSERT_NE(system->GetActiveWindow(), presets);
    // The smallest size: every window shrinks but the one the user sized.
    ClickItem(*window.SizeSelector, 0);
    EXPECT_DOUBLE_EQ(textured.Resize, 0.6);
    // The same pointer as before: the open window was kept, not closed and made again.
    ASSERT_EQ(window.PresetManager->PresetWindow, presets);
    EXPECT_GE(presets->Size.x, sized.x);
    EXPECT_GE(presets->Size.y, sized.y);
    EXPECT_EQ(system->GetActiveWindow(), presets);
}

TEST_F(StyleWindowTest, CancelAfterSeveralChangesRestoresStyleFileAndSize)
{
    MTexturedStyleConfiguration& window = Open();
    // Three changes of different kinds, so Cancel has to return to the state at opening and not
    // merely undo the last step.
    ClickItem(*window.SizeSelector, 6);
    ClickItem(*window.StyleSelector, 1);
    ClickControl(CaptionSwitch(window, "InvertColors"));
    ASSERT_EQ(textured.StyleName.GetSTDString(), "Steel");
    ClickControl(Child(window, "cancel"));
    EXPECT_EQ(window.ModalResult, MModalValue::Cancel);
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_EQ(textured.StyleName.GetSTDString(), "Charcoal");
    EXPECT_DOUBLE_EQ(textured.Resize, 1.0);
    EXPECT_EQ(textured.Inverted, 0);
}

TEST_F(StyleWindowTest, AStyleFileGoneSinceItWasListedLeavesAWorkingStyleAndTellsTheUser)
{
    MTexturedStyleConfiguration& window = Open();
    // Changes the size first, so the fallback below must keep the 1.2 now in force and not return
    // to the 1.0 of the opening.
    ClickItem(*window.SizeSelector, 5);
    RemoveStyleFiles();
    std::vector<ShownBox> boxes;
    // The answer has to be ready before the click, because the box appears while the click is
    // being handled.
    AnswerShownBox(*system, boxes, MModalValue::Ok);
    ClickItem(*window.StyleSelector, 1);
    // Stops the test when no box came, as the next line reads the first one.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("No styles are available"), std::string::npos) << boxes[0].text;
    // The built-in style at the size in force, and the selector back on it.
    EXPECT_TRUE(textured.HasResources());
    EXPECT_EQ(textured.StyleName.GetSTDString(), "Charcoal");
    EXPECT_DOUBLE_EQ(textured.Resize, 1.2);
    EXPECT_EQ(window.GetSelectedStyleName().GetSTDString(), "Charcoal");
    EXPECT_EQ(window.SizeSelector->GetSelected(), 5);
    // The windows still paint.
    MBitmap shot;
    // Asks for a fresh paint, so the screenshot depends on the resources of the style that was
    // fallen back to.
    main->Invalidate();
    EXPECT_TRUE(system->GetScreenshot(*main, shot));
}

TEST_F(StyleWindowTest, CancelWhoseSavedStyleCannotBeLoadedStillEndsWithCancel)
{
    // Steel is in force at opening and so is what Cancel tries to restore. With its file removed,
    // the style ends on the built-in Charcoal, yet the window still closes with Cancel as its
    // result.
    Configure("Steel", 1.0);
    MTexturedStyleConfiguration& window = Open();
    ClickItem(*window.StyleSelector, 0);
    RemoveStyleFiles();
    ClickControl(Child(window, "cancel"));
    EXPECT_EQ(window.ModalResult, MModalValue::Cancel);
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_TRUE(textured.HasResources());
    EXPECT_EQ(textured.StyleName.GetSTDString(), "Charcoal");
}

TEST_F(StyleWindowTest, GoldenWindowAtTwoSizesAndInverted)
{
    MTexturedStyleConfiguration& window = Open();
    // Moves the pointer away before each picture, since a control under it could be drawn
    // highlighted and differ from the stored image.
    system->MoveMouse({1900, 1060});
    Drain();
    ExpectWindowPicture(window, "style_window_100");
    ClickItem(*window.SizeSelector, 6);
    system->MoveMouse({1900, 1060});
    Drain();
    ExpectWindowPicture(window, "style_window_140");
    // Leaves the 140% size before inverting, so the third picture differs from the second in size
    // as well as in colours.
    ClickItem(*window.SizeSelector, 4);
    ClickControl(CaptionSwitch(window, "InvertColors"));
    system->MoveMouse({1900, 1060});
    Drain();
    ExpectWindowPicture(window, "style_window_inverted");
}
