/*
 * Keeps one colour in component values and mirrors it in the palette, field, sliders, hexadecimal
 * text and swatches. A handler builds a colour from the view that was used and gives it to EditTo,
 * which lets SetColorEdited refresh the views and then queues OnChange. Presets, definitions and
 * saved state call SetColorEdited directly and so skip that event. Hue, saturation and value are
 * stored beside red, green, blue and alpha because black and greys cannot carry them. During
 * construction the field must exist before the sliders, whose check boxes read its fixed
 * component.
 */
#include "presets/MColorEditor.h"

#include "graphics/MBitmap.h"
#include "gui/content/MContent.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MColorBox.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MColorEditorField.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MStyle.h"
#include "gui/definition/MControlXmlLoader.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MRand.h"
#include "presets/MColorSelectButton.h"
#include "xml/MXmlItem.h"

#include <memory>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

constexpr const char* kRGBANames[] = {"Red", "Green", "Blue", "Alpha"};
constexpr const char* kHSVNames[] = {"Hue", "Saturation", "Value"};
/// The tag under which a Hue, Saturation or Value box carries its component number.
constexpr int32_t kFixedComponentTag = 0;
constexpr MSet<char> kLabelFlags(24);

// The attribute shared by LoadDefinition, SaveState and LoadState; a saved state is readable only
// while all three use the same key.
MStringAndHashT<24> ColorKey()
{
    return MStringAndHashT<24>(MStringT<60>("color"));
}

// SavePreset writes under this key, and LoadPreset and GetPresetContent read it, so changing it
// orphans presets that are already stored.
MStringAndHashT<24> PresetValueKey()
{
    return MStringAndHashT<24>(MStringT<60>("value"));
}

MColor ColorFromText(const MStringT<60>& text)
{
    MColor colour;
    colour.ParseString(text);
    return colour;
}

// SetHSV is given no alpha, so the 255 has to come from the constructor. The casts keep only the
// low eight bits, hence callers stay within 0 to 255.
MColor OpaqueFromHSV(int hue, int saturation, int value)
{
    MColor colour(0, 0, 0, 255);
    colour.SetHSV(static_cast<unsigned char>(hue), static_cast<unsigned char>(saturation),
                  static_cast<unsigned char>(value));
    return colour;
}

/// One random component: bits 16 to 23 of the generator's state after its next step.
uint8_t NextComponent()
{
    return static_cast<uint8_t>(MRandT<MRandBase, unsigned int>::Global().Next() & 0xFF);
}

/// A component value over 0..255: default 128, starting at 255.
MValueInt::Storage ComponentStart()
{
    return MValueInt::Storage::Value(128);
}

} // namespace

MColorEditor::MColorEditor(MControl& parent, const MStringT<60>& name, const Storage& colour)
    : MPanel(parent, name, 1), Red(ComponentStart(), 0, 255), Green(ComponentStart(), 0, 255),
      Blue(ComponentStart(), 0, 255), Alpha(ComponentStart(), 0, 255), Hue(ComponentStart(), 0, 255),
      Saturation(ComponentStart(), 0, 255), Value(ComponentStart(), 0, 255)
{
    // Raises the components from their default of 128. Until SetColorEdited runs they make opaque
    // white, whatever colour was passed in, while the swatches below already show that colour.
    for (Component* component : {&Red, &Green, &Blue, &Alpha, &Hue, &Saturation, &Value})
        component->Set(255);
    Color.Apply(colour);
    SetFlag(F::TabStop, false);
    SetFlag2(F2::SaveSubControlState, false);
    // The complement is computed as an int; the cast cuts it to 0xF7, so one bit is cleared and
    // the other seven stay as the panel set them.
    CaptionButtons &= static_cast<uint8_t>(~8);

    auto random = std::make_unique<MCaptionButton>("Random", MContent("Random", kLabelFlags), 0,
                                                   MTypeStorage<char, char>());
    random->HelpText =
        "<name><img icon=randomize> Random</name> button generates a random color, it does not "
        "change the alpha channel.";
    random->OnClick.Add(this, &MColorEditor::OnRandomize);
    // The pointer is null after release, so the help text and the handler have to be set before
    // this call.
    AddUserCaptionButton(random.release());
    auto withAlpha = std::make_unique<MCaptionButton>(
        "RandomizeWithAlpha", MContent("Random with alpha", kLabelFlags), 0, MTypeStorage<char, char>());
    withAlpha->HelpText = "<name><img icon=randomize> Random</name> button generates a random color, it "
                          "modifies alpha channel as well as all color components.";
    withAlpha->OnClick.Add(this, &MColorEditor::OnRandomizeWithAlpha);
    AddUserCaptionButton(withAlpha.release());

    Presets.Initialize(*this, "mcolor", nullptr, MStringT<60>());
    Presets.CreateCaptionButton(*this, 1, 0, 1, 1);
    Presets.CreateCaptionButtonsCopyPaste(*this);
    // LoadPreset queues no event itself; this link is how a loaded preset is passed on.
    Presets.OnPresetLoaded.AddAvoidDuplicates(this, &MControl::OnChangeForward);

    BuildPalette();
    new MLayoutOccupyBorder(*this, 0, 10, 0, 0);
    // Must precede BuildSliders, which reads Field->FixedComponent to decide which check box
    // starts checked.
    Field = new MColorEditorField(*this, "field");
    (new MLayoutLeft(*this))->Add(*Field);
    Field->OnChange.Add(this, &MColorEditor::OnEditorChange);
    BuildSliders();
    new MLayoutOccupyBorder(*this, 10, 10, 10, 10);

    auto* swatches = new MLayoutHorizontal(*this);
    ColorBox = new MColorBox(*this, "ColorBox");
    ColorBoxPrevious = new MColorBox(*this, "ColorBoxPrevious");
    for (MColorBox* box : {ColorBox, ColorBoxPrevious}) {
        box->Color = Color.Get();
        // A transparent colour shows as transparent, not as the style's shape colour.
        box->ShowsOwnColor = 1;
        box->LayoutBorder = {0, 0};
        box->MinClientSize = {24, 24};
        swatches->Add(*box);
    }
    ColorBoxPrevious->LinkCursor = 1;
    ColorBoxPrevious->OnClick.Add(this, &MColorEditor::OnSelectPreviousColor);
}

MColorEditor::~MColorEditor() = default;

void MColorEditor::BuildPalette()
{
    // Each button holds its own colour, so a single handler serves them all by asking the clicked
    // button for it.
    const auto addButton = [this](MLayout& layout, MColor colour) {
        auto* button = new MColorButton(*this, MStringT<60>(), MColorButton::Storage::Value(colour));
        button->MinClientSize.y = 32;
        button->SetShowBackground(0);
        button->OnButtonClick.Add(this, &MColorEditor::OnColorButton);
        layout.Add(*button);
    };
    auto* greys = new MLayoutTop(*this);
    for (int k = 0; k <= 8; ++k) {
        // Multiplying before dividing keeps the steps even in integers: k = 1 gives 31, k = 4
        // gives 127 and k = 8 gives exactly 255.
        const auto g = static_cast<uint8_t>(k * 255 / 8);
        addButton(*greys, MColor(g, g, g, 255));
    }
    // One value fills 21 cells: ten hues at full saturation, a spacer, then ten hues at saturation
    // 127. Changing the number of hues means changing the 21 too, or the rows no longer line up.
    auto* palette = new MLayoutGrid(*this, 21);
    for (const int value : {255, 191, 127, 63}) {
        for (const int saturation : {255, 127}) {
            if (saturation == 127) {
                auto* spacer = new MSpacer(*this, MStringT<60>());
                palette->Add(*spacer);
            }
            // The hues run 0, 25, 51 and so on up to 229.
            for (int k = 0; k < 10; ++k)
                addButton(*palette, OpaqueFromHSV(k * 255 / 10, saturation, value));
        }
    }
}

void MColorEditor::BuildSliders()
{
    // Each row is a label or check box followed by its slider, so the two must be added in that
    // order.
    auto* grid = new MLayoutGrid(*this, 2);
    const auto addSlider = [this, grid](const char* name, Component& value,
                                        void (MColorEditor::*handler)(MOnNotifyParams&)) {
        // The slider works on the component member itself through this pointer, which is why the
        // slider handlers ignore their parameters and read the members.
        auto* slider = new MTracker(*this, name, &value, 0, nullptr, 0);
        slider->MinClientSize.x = 64;
        slider->SetFlag(F::UseParentHelp, true);
        slider->OnChange.Add(this, handler);
        grid->Add(*slider);
        Sliders.Add(slider);
    };
    Component* const rgba[] = {&Red, &Green, &Blue, &Alpha};
    for (int i = 0; i < 4; ++i) {
        MStringT<60> id(kRGBANames[i]);
        // The suffix keeps the names apart: the label becomes "Redlabel" while its slider is
        // "Red".
        id << MStringT<60>("label");
        grid->Add(*new MLabel(*this, id, MContent(MStringT<60>(kRGBANames[i]), kLabelFlags)));
        addSlider(kRGBANames[i], *rgba[i], &MColorEditor::OnTrackerChange);
    }
    Component* const hsv[] = {&Hue, &Saturation, &Value};
    for (int i = 0; i < 3; ++i) {
        MStringT<60> id(kHSVNames[i]);
        id << MStringT<60>("label");
        // The loop index doubles as the field's component number: 0 for hue, 1 for saturation, 2
        // for value. It picks the box that starts checked and is stored in the tag that
        // ApplyFixedComponent reads back, so the order of kHSVNames must not change alone.
        auto* box = new MCheckBox(*this, id, MContent(MStringT<60>(kHSVNames[i]), kLabelFlags),
                                  MTypeStorage<char, char>::Value(i == Field->FixedComponent ? 1 : 0));
        FixedGroup.Add(*box);
        box->Tags.Set(kFixedComponentTag).SetNumber(i);
        box->LayoutRatio.x = 0;
        box->OnChange.Add(this, &MColorEditor::OnFixedChange);
        grid->Add(*box);
        addSlider(kHSVNames[i], *hsv[i], &MColorEditor::OnHSVTrackerChange);
    }
    HexEdit = new MEdit(*this, "hex");
    CreateLabelForControl<MLabel>(MContent("Hex", kLabelFlags), *HexEdit);
    HexEdit->OnEnter.Add(this, &MColorEditor::OnHexChange);
}

// --- The one way in -----------------------------------------------------------------------------

void MColorEditor::SetColorEdited(const Storage& colour, char updateField, char setPrevious)
{
    Color.Apply(colour);
    // Read back through Color, so the rest works the same whether the storage holds a value or
    // refers to a caller's variable.
    const MColor c = Color.Get();
    Red.Set(c.Red);
    Green.Set(c.Green);
    Blue.Set(c.Blue);
    Alpha.Set(c.Alpha);
    unsigned char h = 0;
    unsigned char s = 0;
    unsigned char v = 0;
    c.GetHSV(h, s, v);
    // Value is defined for every colour, but saturation means nothing for black and hue nothing
    // for greys. If the user drags saturation to 0 at hue 170, Hue stays 170, and raising
    // saturation again returns to the same tint instead of jumping to another.
    Value.Set(v);
    if (v != 0) {
        Saturation.Set(s);
        if (s != 0)
            Hue.Set(h);
    }
    // The sliders point at the components changed above and have to be told to show them.
    for (MTracker* slider : Sliders)
        slider->Actualise();
    // Skipped when the edit came from the field, which already holds these numbers.
    if (updateField != 0) {
        Field->Hue = static_cast<uint8_t>(Hue.Get());
        Field->Saturation = static_cast<uint8_t>(Saturation.Get());
        Field->Value = static_cast<uint8_t>(Value.Get());
        // Both bitmaps are drawn for the field's current components, so the three assignments come
        // first.
        Field->FillSelectorBitmap();
        Field->FillFieldBitmap();
        Field->Invalidate();
    }
    HexEdit->SetText(c.GetString());
    ColorBox->Color = c;
    ColorBox->Invalidate();
    // Edits through EditTo pass 0 here, so the previous swatch keeps the colour to return to; a
    // definition or a restored state replaces it.
    if (setPrevious != 0) {
        ColorBoxPrevious->Color = c;
        ColorBoxPrevious->Invalidate();
    }
    Invalidate();
}

MColor MColorEditor::GetComponentsColor() const
{
    // The components are limited to 0..255 by the constructor, so the casts lose nothing.
    return MColor(static_cast<uint8_t>(Red.Get()), static_cast<uint8_t>(Green.Get()),
                  static_cast<uint8_t>(Blue.Get()), static_cast<uint8_t>(Alpha.Get()));
}

void MColorEditor::EditTo(MColor colour, char updateField)
{
    // The views and components are updated before the event is queued, so a listener that calls
    // GetComponentsColor gets the new colour.
    SetColorEdited(Storage::Value(colour), updateField, 0);
    MOnNotifyParams params;
    // Listeners find the editor through this pointer; MColorSelectButton::OnEditorChange casts it
    // back to read the colour.
    params.control = this;
    OnChange.Execute(MEventProcessor::Global(), params);
}

// --- Handlers -----------------------------------------------------------------------------------

void MColorEditor::OnColorButton(MOnClickParams& params)
{
    if (auto* button = static_cast<MColorButton*>(params.GetControl()))
        EditTo(button->GetColorValue(), 1);
}

void MColorEditor::OnTrackerChange(MOnNotifyParams&)
{
    EditTo(GetComponentsColor(), 1);
}

void MColorEditor::OnHSVTrackerChange(MOnNotifyParams&)
{
    // Supplies the alpha; red, green and blue are overwritten by SetHSV.
    MColor colour = GetComponentsColor();
    colour.SetHSV(static_cast<unsigned char>(Hue.Get()), static_cast<unsigned char>(Saturation.Get()),
                  static_cast<unsigned char>(Value.Get()));
    EditTo(colour, 1);
}

void MColorEditor::OnEditorChange(MOnNotifyParams&)
{
    // The members must take the field's numbers before EditTo. For a grey at hue 90,
    // SetColorEdited finds saturation 0 and leaves Hue alone, so without this line the slider
    // would keep an older hue than the field.
    Hue.Set(Field->Hue);
    Saturation.Set(Field->Saturation);
    Value.Set(Field->Value);
    MColor colour(0, 0, 0, static_cast<uint8_t>(Alpha.Get()));
    colour.SetHSV(Field->Hue, Field->Saturation, Field->Value);
    EditTo(colour, 0);
}

void MColorEditor::OnHexChange(MOnNotifyParams&)
{
    EditTo(ColorFromText(HexEdit->GetText()), 1);
}

void MColorEditor::OnSelectPreviousColor(MOnClickParams&)
{
    // EditTo leaves the previous swatch unchanged, so clicking it again gives the same colour.
    EditTo(ColorBoxPrevious->Color, 1);
}

void MColorEditor::OnRandomize(MOnItemParams<MCaptionButton*>&)
{
    MColor colour = GetComponentsColor();
    colour.Red = NextComponent();
    colour.Green = NextComponent();
    colour.Blue = NextComponent();
    // This fourth draw is discarded. It makes a click advance the generator by four steps, as
    // OnRandomizeWithAlpha does, so later random values do not depend on which button was used.
    NextComponent();
    EditTo(colour, 1);
}

void MColorEditor::OnRandomizeWithAlpha(MOnItemParams<MCaptionButton*>&)
{
    MColor colour;
    // Separate statements fix the order of the draws; as constructor arguments they could be
    // evaluated in any order.
    colour.Red = NextComponent();
    colour.Green = NextComponent();
    colour.Blue = NextComponent();
    colour.Alpha = NextComponent();
    EditTo(colour, 1);
}

void MColorEditor::OnFixedChange(MOnNotifyParams&)
{
    ApplyFixedComponent();
}

void MColorEditor::ApplyFixedComponent()
{
    // With no box checked the field keeps its present fixed component and is not redrawn.
    if (FixedGroup.Checked == nullptr)
        return;
    if (const MAttachedValue* number = FixedGroup.Checked->Tags.Find(kFixedComponentTag))
        Field->FixedComponent = static_cast<int32_t>(number->GetNumber());
    Field->FillSelectorBitmap();
    Field->FillFieldBitmap();
    Field->Invalidate();
}

// --- MControl and presets -----------------------------------------------------------------------

bool MColorEditor::GetPresetContent(MXmlItem& preset, MContent& content, MControl& control)
{
    const MStyle& style = control.GetWindowStyle();
    auto bitmap = std::make_shared<MBitmap>();
    bitmap->Create({style.ConvertStandardX(48), style.ConvertStandardY(24)});
    bitmap->Fill(ColorFromText(preset.GetAttribute(PresetValueKey(), MStringT<60>())));
    MContentData& data = content.MakeWritable();
    data.Set(*bitmap);
    // The bitmap was handed over by reference, so the content also keeps the shared pointer;
    // otherwise the bitmap would be destroyed when this method returns.
    data.SetKeptObject(bitmap);
    return true;
}

bool MColorEditor::SavePreset(MXmlItem& preset, int, MControl*, char, const MStringT<60>&)
{
    MVariant text;
    // Taken from the components, as in SaveState, so what is stored is what the sliders hold.
    text.SetString(GetComponentsColor().GetString());
    preset.SetAttribute(PresetValueKey(), text);
    return true;
}

bool MColorEditor::LoadPreset(MXmlItem& preset, MControl*)
{
    // The last argument leaves the previous swatch alone, so one click there still leaves the
    // preset's colour.
    SetColorEdited(Storage::Value(ColorFromText(preset.GetAttribute(PresetValueKey(), MStringT<60>()))), 1,
                   0);
    return true;
}

void MColorEditor::LoadDefinition(MXmlItem& element)
{
    MPanel::LoadDefinition(element);
    // Without the attribute the control keeps the colour it was made with, opaque white when it
    // came from MakeForDefinition.
    if (element.HasAttribute(ColorKey()))
        SetColorEdited(Storage::Value(ColorFromText(element.GetExistingAttribute(ColorKey()).GetString())), 1,
                       1);
}

void MColorEditor::GetMinimalClientAreaSize(int& width, int& height)
{
    const MStyle& style = GetWindowStyle();
    width = style.ConvertStandardX(32);
    height = style.ConvertStandardY(32);
}

bool MColorEditor::SaveState(MXmlItem& state)
{
    MPanel::SaveState(state);
    MVariant text;
    // Written whatever SaveSubControlState says; the flag is tested only on loading.
    text.SetString(GetComponentsColor().GetString());
    state.SetAttribute(ColorKey(), text);
    return true;
}

void MColorEditor::LoadState(MXmlItem& state)
{
    MPanel::LoadState(state);
    // The constructor clears this flag, so by default a restored state leaves the colour as it is.
    if (!HasFlag2(F2::SaveSubControlState))
        return;
    // A state without the attribute falls back to the current colour, which then also becomes the
    // previous one.
    const MStringT<60> text = state.GetAttribute(ColorKey(), Color.Get().GetString());
    SetColorEdited(Storage::Value(ColorFromText(text)), 1, 1);
    // Run last because the checked box may have changed with the panel's state, and the field does
    // not follow the boxes by itself.
    ApplyFixedComponent();
}

// --- Definition elements ------------------------------------------------------------------------

MControl* MColorEditor::MakeForDefinition(MControl& parent)
{
    return new MColorEditor(parent, MStringT<60>(), Storage::Value(MColor(255, 255, 255, 255)));
}

void MColorEditor::Install()
{
    // The lambda captures nothing, so it can run for a loader long after Install has returned.
    MAddControlXmlLoaderExtension([](MControlXmlLoader& loader) {
        loader.Register(std::make_unique<MControlXmlLoader::MadeControl>("coloreditor", &MakeForDefinition));
        loader.Register(std::make_unique<MControlXmlLoader::MadeControl>(
            "colorselectbutton", &MColorSelectButton::MakeForDefinition));
    });
}
