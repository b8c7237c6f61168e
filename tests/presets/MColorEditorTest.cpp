/*
 * Drives a colour editor with simulated mouse and keyboard input on a headless window system and
 * checks that its views agree on one colour. The fixture puts an editor in a shown window and logs
 * its changes; the tests edit it, run the queued events where needed, and compare the component
 * values, hexadecimal text, swatch and field. Later tests cover saved state, the preset file, the
 * modal select button, XML definitions and a golden picture. The log keeps growing during a test,
 * so expected change counts are running totals.
 */
#include "presets/MColorEditor.h"

#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MColorBox.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MColorEditorField.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MTracker.h"
#include "gui/definition/MControlXmlLoader.h"
#include "io/MModule.h"
#include "kernel/MRand.h"
#include "presets/MColorSelectButton.h"

#include "tests/graphics/GoldenBitmap.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/presets/TestPresets.h"

#include <string>

namespace {

using EditedColor = MColorEditor::Storage;

/// The drand48 recurrence written out: the component after each step is bits 16 to 23.
struct ColourReferenceGenerator
{
    // Holds 48 bits and must start at the same raw value that the generator under test is given.
    uint64_t State;
    uint8_t Next()
    {
        // The product may wrap at 64 bits without harm, because the mask keeps only the low 48,
        // which the wrap leaves intact.
        State = (State * 25214903917ULL + 11) & ((1ULL << 48) - 1);
        return static_cast<uint8_t>(State >> 16);
    }
};

// Eight upper-case digits in the order red, green, blue, alpha: MColor(10, 20, 30, 40) gives
// "0A141E28". Comparing text makes a failure readable and takes alpha into account.
std::string ColourHex(MColor c)
{
    return c.GetString().GetSTDString();
}

MControl* ColourTestChild(MControl& parent, const char* id)
{
    // Looks at direct children only; the first match wins.
    for (MControl* child : parent.Children)
        if (child->ID.GetSTDString() == id)
            return child;
    return nullptr;
}

class ColorEditorTest : public ButtonFixture
{
protected:
    /// An editor started at colour (its previous colour too) in a shown window.
    MColorEditor& MakeEditor(MColor colour)
    {
        MWindow& w = MakeDialog("colors");
        auto* editor = new MColorEditor(w, "editor", EditedColor::Value(colour));
        w.Layouts[0]->Add(*editor);
        editor->SetColorEdited(EditedColor::Value(colour), 1, 1);
        w.Show();
        // The listener is added after the starting colour is set, so that call is not logged and
        // Changes() begins at zero.
        editor->OnChange.Add(&log, &ButtonLog::OnChange);
        return *editor;
    }
    /// Every view shows colour: the seven values, the hexadecimal text, the swatch, and the
    /// field when it follows the values.
    static void ExpectViews(MColorEditor& e, MColor colour, bool fieldFollows = true)
    {
        SCOPED_TRACE(ColourHex(colour));
        EXPECT_EQ(ColourHex(e.GetComponentsColor()), ColourHex(colour));
        EXPECT_EQ(ColourHex(e.Color.Get()), ColourHex(colour));
        EXPECT_EQ(e.HexEdit->GetText().GetSTDString(), ColourHex(colour));
        EXPECT_EQ(ColourHex(e.ColorBox->Color), ColourHex(colour));
        unsigned char h = 0, s = 0, v = 0;
        colour.GetHSV(h, s, v);
        EXPECT_EQ(e.Value.Get(), v);
        // Black has no saturation and greys have no hue, so the editor keeps earlier ones that
        // GetHSV cannot know. For MColor(90, 90, 90) s is 0 and v is 90: saturation is compared,
        // hue is not. For black neither is.
        if (v != 0) {
            EXPECT_EQ(e.Saturation.Get(), s);
        }
        if (v != 0 && s != 0) {
            EXPECT_EQ(e.Hue.Get(), h);
        }
        // The field is compared with the editor's own values, not with h, s and v, so this holds
        // for black and greys too.
        if (fieldFollows) {
            EXPECT_EQ(e.Field->Hue, e.Hue.Get());
            EXPECT_EQ(e.Field->Saturation, e.Saturation.Get());
            EXPECT_EQ(e.Field->Value, e.Value.Get());
        }
    }
    /// The palette button showing colour; null (and a failure) when none.
    static MColorButton* PaletteButton(MColorEditor& e, MColor colour)
    {
        for (MControl* child : e.Children)
            if (auto* button = dynamic_cast<MColorButton*>(child);
                button && button->GetColorValue() == colour)
                return button;
        // ADD_FAILURE records the failure but does not stop the test, so callers have to cope with
        // the null that follows.
        ADD_FAILURE() << "no palette button " << ColourHex(colour);
        return nullptr;
    }
    void ClickPalette(MColorEditor& e, MColor colour)
    {
        if (MColorButton* button = PaletteButton(e, colour))
            ClickOn(*button);
    }
    /// Runs queued events, and those they queue, until none is left.
    static void Settle()
    {
        // Running events may queue more, hence the loop. The limit of eight rounds keeps events
        // that requeue themselves from hanging the test.
        for (int round = 0; round < 8 && MEventProcessor::Global().GetQueueCount() > 0; ++round)
            MEventProcessor::Global().ExecuteEvents();
    }
    int Changes() const
    {
        // The log line starts with the control's id. MakeEditor gives every editor the id
        // "editor", so two editors in one test are counted together.
        int count = 0;
        for (const std::string& line : log.Lines)
            count += line == "editor change";
        return count;
    }
};

TEST_F(ColorEditorTest, BuildsThePaletteSlidersAndSwatches)
{
    MColorEditor& e = MakeEditor(MColor(10, 20, 30, 40));
    int buttons = 0;
    for (MControl* child : e.Children)
        buttons += dynamic_cast<MColorButton*>(child) != nullptr;
    EXPECT_EQ(buttons, 9 + 4 * 20);
    EXPECT_NE(PaletteButton(e, MColor(127, 127, 127, 255)), nullptr);
    EXPECT_NE(PaletteButton(e, MColor(255, 0, 0, 255)), nullptr);
    ASSERT_EQ(e.Sliders.GetCount(), 7);
    const char* const names[] = {"Red", "Green", "Blue", "Alpha", "Hue", "Saturation", "Value"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(e.Sliders[i]->ID.GetSTDString(), names[i]);
    std::string captions;
    for (MCaptionButton* button : MCaptionButton::GetInShownOrder(e))
        captions += button->ID.GetSTDString() + " ";
    // An id may occur twice, and the loop puts a space after each one, which is why the expected
    // text ends in a space.
    EXPECT_EQ(captions, "Presets Previous Next Random Create Copy Paste Random RandomizeWithAlpha ");
    EXPECT_EQ(e.Presets.KindName.GetSTDString(), "mcolor");
    EXPECT_EQ(e.FixedGroup.Members.GetCount(), 3);
    // A new editor holds hue fixed; the click on the field in the next test depends on this.
    EXPECT_EQ(e.FixedGroup.Checked->ID.GetSTDString(), "Huelabel");
    EXPECT_EQ(e.HexEdit->Companion->ID.GetSTDString(), "hexLabel");
    ExpectViews(e, MColor(10, 20, 30, 40));
    EXPECT_EQ(ColourHex(e.ColorBoxPrevious->Color), "0A141E28");
    // Both swatches show a transparent colour as transparent.
    EXPECT_TRUE(e.ColorBox->ShowsOwnColor && e.ColorBoxPrevious->ShowsOwnColor);
}

TEST_F(ColorEditorTest, EveryWayOfEditingEndsInTheSameColourOnEveryView)
{
    MColorEditor& e = MakeEditor(MColor(10, 20, 30, 40));
    const MColor start(10, 20, 30, 40);

    // A palette button: the swatch changes, the previous swatch does not.
    ClickPalette(e, MColor(255, 0, 0, 255));
    Settle();
    ExpectViews(e, MColor(255, 0, 0, 255));
    EXPECT_EQ(ColourHex(e.ColorBoxPrevious->Color), ColourHex(start));
    EXPECT_EQ(Changes(), 1);

    // The field: hue is fixed, so the square sets saturation (x) and value (upward).
    system->MoveMouseTo(*e.Field, {100, 255 - 200});
    // Window coordinates grow downwards while value grows upwards, so y = 255 - 200 = 55 means
    // value 200, and x = 100 means saturation 100.
    system->Click();
    Settle();
    // Hue 0 and alpha 255 come from the red palette button clicked before; the field changes
    // neither.
    MColor fromField(0, 0, 0, 255);
    fromField.SetHSV(0, 100, 200);
    // The field keeps the exact point clicked, while the component values pass through
    // whole-number RGB and may round differently. The field is therefore checked on its own below.
    ExpectViews(e, fromField, false);
    EXPECT_EQ(e.Field->Saturation, 100);
    EXPECT_EQ(e.Field->Value, 200);
    EXPECT_EQ(Changes(), 2);

    // A slider: a click on the green track jumps there.
    MTracker& green = *e.Sliders[1];
    // The right end of the track is the maximum, 255; half the height keeps the pointer on the
    // control.
    system->MoveMouseTo(green, {green.ClientRect.right, green.Size.y / 2});
    system->Click();
    Settle();
    EXPECT_EQ(e.Green.Get(), 255);
    // Red and blue must still be those chosen in the field, since a slider moves one component
    // only.
    ExpectViews(e, MColor(fromField.Red, 255, fromField.Blue, 255));
    EXPECT_EQ(Changes(), 3);

    // Hexadecimal text and Return: six digits are opaque, eight carry alpha.
    for (const auto& [typed, expected] :
         {std::pair{"ff0000", MColor(255, 0, 0, 255)}, std::pair{"00ff0080", MColor(0, 255, 0, 128)}}) {
        // The old text is cleared first so that the typed digits stand alone, and the click gives
        // the edit the keyboard focus.
        e.HexEdit->SetText(MStringT<60>());
        ClickOn(*e.HexEdit);
        system->TypeText(typed);
        system->PressKey(13);
        Settle();
        ExpectViews(e, expected);
    }
    // Two entries add two changes, from 3 to 5: typing the single digits reports nothing.
    EXPECT_EQ(Changes(), 5);

    // The random buttons draw from the process's generator: alpha only with alpha.
    MRandT<MRandBase, unsigned int>::Global().SetState(0x123456789ABCULL);
    // Starting from the same state as the global generator, the reference predicts each component
    // the buttons will draw.
    ColourReferenceGenerator reference{0x123456789ABCULL};
    e.UserCaptionButtons[0]->OnClick.ExecuteImmediately(MOnItemParams<MCaptionButton*>());
    // Alpha 128 is left from the typed "00ff0080", and the first random button must keep it.
    MColor random(0, 0, 0, 128);
    random.Red = reference.Next();
    random.Green = reference.Next();
    random.Blue = reference.Next();
    // The first button draws a fourth number although it leaves alpha alone. Without this step the
    // prediction for the second button would be one draw behind.
    reference.Next();
    Settle();
    ExpectViews(e, random);
    e.UserCaptionButtons[1]->OnClick.ExecuteImmediately(MOnItemParams<MCaptionButton*>());
    random.Red = reference.Next();
    random.Green = reference.Next();
    random.Blue = reference.Next();
    random.Alpha = reference.Next();
    Settle();
    ExpectViews(e, random);
    EXPECT_EQ(Changes(), 7);

    // The previous swatch brings the starting colour back.
    ClickOn(*e.ColorBoxPrevious);
    Settle();
    // None of the edits above moved the previous swatch, so it still holds the colour the editor
    // was made with.
    ExpectViews(e, start);
    EXPECT_EQ(Changes(), 8);

    // The swatch shows the colour in the window's back buffer.
    e.SetColorEdited(EditedColor::Value(MColor(30, 160, 90, 255)), 1, 0);
    // Painting has to happen before the back buffer is read, or it would still show the earlier
    // colour.
    e.Window->Update();
    const MBitmap* buffer = system->GetBackBuffer(*e.Window);
    ASSERT_NE(buffer, nullptr);
    // The middle of the swatch, clear of its border, in window coordinates. The buffer is stored
    // row by row, so the pixel's index is y * width + x.
    const MVector2DT<int> at{e.ColorBox->AbsolutePosition.x + e.ColorBox->Size.x / 2,
                             e.ColorBox->AbsolutePosition.y + e.ColorBox->Size.y / 2};
    EXPECT_EQ(ColourHex(buffer->GetPixels()[at.y * buffer->GetWidth() + at.x]), "1EA05AFF");
}

TEST_F(ColorEditorTest, BlackAndGreysKeepHueAndSaturation)
{
    MColorEditor& e = MakeEditor(MColor(200, 50, 100, 255));
    unsigned char h = 0, s = 0, v = 0;
    MColor(200, 50, 100, 255).GetHSV(h, s, v);
    e.SetColorEdited(EditedColor::Value(MColor(0, 0, 0, 255)), 1, 0);
    // Black would give no usable hue or saturation, so those of the starting colour must survive;
    // only value drops to 0.
    EXPECT_EQ(e.Hue.Get(), h);
    EXPECT_EQ(e.Saturation.Get(), s);
    EXPECT_EQ(e.Value.Get(), 0);
    EXPECT_EQ(e.Field->Hue, h);
    EXPECT_EQ(e.Field->Saturation, s);
    e.SetColorEdited(EditedColor::Value(MColor(90, 90, 90, 255)), 1, 0);
    // A grey does define its saturation, which is 0, but not its hue, so here hue alone is kept.
    EXPECT_EQ(e.Hue.Get(), h);
    EXPECT_EQ(e.Saturation.Get(), 0);
    EXPECT_EQ(e.Value.Get(), 90);

    // The saturation slider keeps alpha.
    e.SetColorEdited(EditedColor::Value(MColor(200, 50, 100, 77)), 1, 0);
    MTracker& saturation = *e.Sliders[5];
    // The left end means saturation 0. Value is the largest component, max(200, 50, 100) = 200, so
    // all three colours become 200 while alpha stays 77.
    system->MoveMouseTo(saturation, {saturation.ClientRect.left, saturation.Size.y / 2});
    system->Click();
    EXPECT_EQ(e.Alpha.Get(), 77);
    EXPECT_EQ(e.Saturation.Get(), 0);
    EXPECT_EQ(ColourHex(e.GetComponentsColor()), ColourHex(MColor(200, 200, 200, 77)));
}

TEST_F(ColorEditorTest, FixedComponentBoxesSwitchTheField)
{
    MColorEditor& e = MakeEditor(MColor(200, 50, 100, 255));
    // The cast relies on the group holding check boxes. The member's index, 2, is also the number
    // the field reports as its fixed component.
    auto& value = *static_cast<MCheckBox*>(e.FixedGroup.Members[2]);
    ClickOn(value);
    Settle();
    EXPECT_EQ(e.Field->FixedComponent, 2);
    EXPECT_EQ(e.FixedGroup.Checked, &value);
    EXPECT_EQ(Changes(), 0) << "choosing the field's axes is no colour change";
}

TEST_F(ColorEditorTest, StateIsRestoredOnlyWithSubControlState)
{
    MColorEditor& e = MakeEditor(MColor(1, 2, 3, 4));
    MXmlItem state("state");
    ASSERT_TRUE(e.SaveState(state));
    EXPECT_EQ(state.GetAttribute(MStringAndHashT<24>("color"), MStringT<60>()).GetSTDString(), "01020304");

    // Moves away from the saved colour, so that a restore can be told from a load that does
    // nothing. The first LoadState must leave 09090909 in place.
    e.SetColorEdited(EditedColor::Value(MColor(9, 9, 9, 9)), 1, 0);
    e.LoadState(state);
    EXPECT_EQ(ColourHex(e.GetComponentsColor()), "09090909");
    e.SetFlag2(MControlFlags2::SaveSubControlState, true);
    e.LoadState(state);
    ExpectViews(e, MColor(1, 2, 3, 4));
    // Restoring state sets the previous swatch as well, unlike loading a preset.
    EXPECT_EQ(ColourHex(e.ColorBoxPrevious->Color), "01020304");
}

TEST_F(ColorEditorTest, PresetsGoThroughThePresetFile)
{
    SandboxRoot();
    MColorEditor& saved = MakeEditor(MColor(0x12, 0x34, 0x56, 0x78));
    // The tree is read first, then extended in memory; the new preset reaches the disk only with
    // SaveXML.
    saved.Presets.LoadXML();
    MXmlItem& preset = saved.Presets.FileTree.AddSubItem(MStringT<60>("preset"));
    ASSERT_TRUE(saved.SavePreset(preset, 0, nullptr, 0, MStringT<60>()));
    saved.Presets.SaveXML();
    const std::string path =
        MModule::GetDataPath_File_User_RootLevel(MStringT<60>("mcolor.presets"), 0).GetSTDString();
    // The file name is the preset kind "mcolor" followed by ".presets".
    EXPECT_EQ(saved.Presets.FilePath.GetSTDString(), path);
    EXPECT_NE(PeerDump(path).find("preset[value=s:12345678;]"), std::string::npos) << PeerDump(path);

    // Starts from another colour and reads the file afresh, so a match below can only come from
    // what the first editor saved.
    MColorEditor& loaded = MakeEditor(MColor(0, 0, 0, 255));
    loaded.Presets.LoadXML();
    MXmlItem* read = loaded.Presets.FileTree.GetChildren().GetFirst();
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(loaded.Presets.LoadPreset(*read, nullptr));
    ExpectViews(loaded, MColor(0x12, 0x34, 0x56, 0x78));
    EXPECT_EQ(ColourHex(loaded.ColorBoxPrevious->Color), "000000FF") << "a preset is no previous colour";
    Settle();
    EXPECT_EQ(Changes(), 1) << "a loaded preset tells the editor's owner";

    // The preset list's picture: 48 x 24 standard units of the colour.
    MContent content;
    ASSERT_TRUE(loaded.GetPresetContent(*read, content, loaded));
    const auto* bitmap = static_cast<const MBitmap*>(content.GetData()->Image);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->GetWidth(), 48);
    ASSERT_EQ(bitmap->GetHeight(), 24);
    // Samples the first pixel, the end of the first row and the last pixel, 24 * 48 - 1 = 1151.
    for (const int i : {0, 47, 24 * 48 - 1})
        EXPECT_EQ(ColourHex(bitmap->GetPixels()[i]), "12345678");
}

TEST_F(ColorEditorTest, TheSelectButtonKeepsOkAndRestoresOnCancel)
{
    MWindow& w = MakeDialog("owner");
    // The button keeps this variable's address, so the variable must outlive the button.
    MColor variable(10, 20, 30, 255);
    auto* button = new MColorSelectButton(w, "select", MColorButton::Storage::Binding(&variable));
    w.Layouts[0]->Add(*button);
    w.Show();
    log.Watch(*button);

    // Cancel after two live changes: the variable followed them, then gets the old colour.
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& window) {
            // The modal window is the editor itself, not a window around one; the reference cast
            // throws if that changes.
            auto& editor = dynamic_cast<MColorEditor&>(window);
            EXPECT_EQ(editor.Window, &editor);
            EXPECT_EQ(window.CaptionText.GetSTDString(), "Select a color");
            EXPECT_EQ(ColourHex(editor.ColorBoxPrevious->Color), "0A141EFF");
            ClickPalette(editor, MColor(255, 0, 0, 255));
            Settle();
            EXPECT_EQ(ColourHex(variable), "FF0000FF") << "the button follows live";
            ClickPalette(editor, MColor(0, 0, 0, 255));
            Settle();
            EXPECT_EQ(ColourHex(variable), "000000FF");
            // Closing without an Ok result counts as cancelling.
            window.Close();
        },
        "cancel");
    // The script above is only registered; this click opens the modal window and runs it, so the
    // variable is checked after the dialog has ended.
    ClickOn(*button);
    Settle();
    EXPECT_EQ(ColourHex(variable), "0A141EFF");
    int changes = 0;
    for (const std::string& line : log.Lines)
        changes += line == "select change";
    EXPECT_EQ(changes, 1 + 2 + 1) << "the click, each live change, the end";

    // Ok keeps the edited colour.
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl& window) {
            auto& editor = dynamic_cast<MColorEditor&>(window);
            editor.SetColorEdited(EditedColor::Value(MColor(1, 2, 3, 4)), 1, 0);
            editor.EndModal(MModalValue::Ok);
        },
        "ok");
    ClickOn(*button);
    Settle();
    EXPECT_EQ(ColourHex(variable), "01020304");
    EXPECT_EQ(ColourHex(button->GetColorValue()), "01020304");
    // The variable is a local and dies before the fixture's windows would, so they are destroyed
    // here by hand.
    windows.clear(); // before the variable the button is bound to
}

TEST_F(ColorEditorTest, DefinitionElementsMakeTheEditorAndTheSelectButton)
{
    // Installing twice checks that repeating it does no harm: the definition below must still give
    // exactly two controls.
    MColorEditor::Install();
    MColorEditor::Install();
    MWindow& w = MakeDialog("defined");
    MXmlItem definition("panel");
    LoadTree(definition, "<panel><top><colorselectbutton id='pick' color='00FF00'/>"
                         "<coloreditor id='edit' color='11223344'/></top></panel>");
    MCreateControlXmlLoader().CreateChildren(w, definition, 0);
    auto* pick = dynamic_cast<MColorSelectButton*>(ColourTestChild(w, "pick"));
    ASSERT_NE(pick, nullptr);
    // Six digits in a definition mean an opaque colour, as they do in the hexadecimal edit.
    EXPECT_EQ(ColourHex(pick->GetColorValue()), "00FF00FF");
    auto* edit = dynamic_cast<MColorEditor*>(ColourTestChild(w, "edit"));
    ASSERT_NE(edit, nullptr);
    ExpectViews(*edit, MColor(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(ColourHex(edit->ColorBoxPrevious->Color), "11223344");
    EXPECT_EQ(w.Layouts[w.Layouts.GetCount() - 1]->Controls.GetCount(), 2);

    // Without "color" both stay opaque white.
    MXmlItem plain("panel");
    LoadTree(plain, "<panel><colorselectbutton id='white'/></panel>");
    MCreateControlXmlLoader().CreateChildren(w, plain, 0);
    EXPECT_EQ(ColourHex(static_cast<MColorSelectButton*>(ColourTestChild(w, "white"))->GetColorValue()),
              "FFFFFFFF");
}

TEST_F(ColorEditorTest, LooksAsItsGoldenPicture)
{
    style.Backgrounds = {{MControlType::Window, MColor(235, 235, 235, 255)},
                         {MControlType::Panel, MColor(220, 225, 230, 255)},
                         {MControlType::Edit, MColor(255, 255, 255, 255)}};
    MWindow& w = MakeDialog("picture");
    auto* editor = new MColorEditor(w, "editor", EditedColor());
    w.Layouts[0]->Add(*editor);
    w.SetCaption("Select a color", MCaptionType::Normal);
    // Two calls make the swatches differ in the picture: this one sets both colours, the next
    // changes only the edited one.
    editor->SetColorEdited(EditedColor::Value(MColor(40, 120, 200, 255)), 1, 1);
    editor->SetColorEdited(EditedColor::Value(MColor(230, 140, 30, 255)), 1, 0);
    w.Show();
    w.Update();
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(w, shot));
    shot.Crop({0, 0, w.Size.x - 1, w.Size.y - 1});
    ExpectGoldenBitmap(shot, "tests/presets/golden", "color_editor");
}

} // namespace
