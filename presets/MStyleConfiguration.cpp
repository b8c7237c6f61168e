/*
 * Lets the user change a module's visual style and see the result at once in its windows. A change
 * in a control reaches ApplyChange, which calls UpdateStyle to turn the control values into a
 * configuration, load it into the style and have UpdateChange refresh the windows. The controls
 * are bound to fields of the window, so those fields must be brought back in line whenever the
 * style changes by another path. Two saved states allow a return: one taken before each change,
 * used when it fails, and one taken at construction, used by Cancel.
 */
#include "presets/MStyleConfiguration.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/values/MValueList.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "presets/MBaseStylePresetManager.h"
#include "presets/MColorSelectButton.h"
#include "presets/MPresetWindow.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

// Captions of the sizes below, matched by position. Both arrays must keep the same order and
// length, because one index serves for the two of them.
const char* const MTexturedStyleSizes::Names[12] = {"60%",  "70%",  "80%",  "90%",  "100%", "120%",
                                                    "140%", "160%", "180%", "200%", "250%", "300%"};
// Percentages in rising order, which IndexOf relies on. The length of 12 is also written out in
// IndexOf, in the size selector's value and in the clamp of UpdateStyle.
const int MTexturedStyleSizes::Sizes[12] = {60, 70, 80, 90, 100, 120, 140, 160, 180, 200, 250, 300};

// Finds the first listed size that is not below the given factor, so a value between two entries
// moves up. 0.85 becomes 85 percent, passes 60, 70 and 80, and gives index 3, which is 90%.
int MTexturedStyleSizes::IndexOf(double resize)
{
    // Position of 100% in the table.
    constexpr int kDefault = 4;
    // A factor from a hand-edited settings file may be anything; rounding it is undefined then.
    if (!std::isfinite(resize) || resize <= 0.0)
        return kDefault;
    // A factor is stored as a size times 0.01, which need not be exact in binary. Without the
    // rounding a tiny excess over 70 would miss its own entry and select 80%.
    const double percent = std::nearbyint(resize * 100.0);
    for (int i = 0; i < 12; ++i)
        if (percent <= Sizes[i])
            return i;
    return kDefault;
}

namespace {

constexpr char kStyleWindowLabelFlags = 24;

MStringAndHashT<24> ConfigurationKey(const char* name)
{
    return MStringAndHashT<24>(MStringT<60>(name));
}

// Builds the keys under which UpdateStyle stores the colours, "MainColor0" to "MainColor4".
MStringT<60> MainColorName(int i)
{
    return MStringFormatter("MainColor{0}").arg(i).GetText();
}

// Puts a line break only between messages, so a single error stands alone while the failures of
// later fallbacks line up beneath it.
void AppendErrorLine(MStringT<60>& text, const MStringT<60>& line)
{
    if (!text.IsEmpty())
        text << MStringT<60>("\n");
    text << line;
}

} // namespace

// --- Base window ------------------------------------------------------------------------------------

MBaseStyleConfiguration::MBaseStyleConfiguration(MControl& parent, MBaseStyle& style)
    : MWindow(ModuleRootOf(parent), "MBaseStyleConfiguration"), mBaseStyle(style)
{
    // A window opened from the desktop has no owner window. Otherwise it belongs to the window its
    // parent control lies in.
    MControl* owner = parent.HasFlag(F::Desktop) ? nullptr : parent.Window;
    MakeWindow(owner, "Style configuration", 1, {0, 0}, {0, 0}, 0, 0);
    PresetManager = std::make_unique<MBaseStylePresetManager>();
    SetFlag2(F2::CloseOnDeactivation | F2::SaveWindowSize | F2::SaveSubControlState, false);
    SetFlag2(F2::AutoSaveState, true);
    SetFlag(F::ShrinkToMinimalWidth | F::ShrinkToMinimalHeight, true);
    SetStyle(&style);
    // Taken before the user can change anything, because this is the state OnCancel goes back to.
    style.SaveConfiguration(SavedConfiguration);
    PresetManager->Style = &style;
    // A preset loaded through the manager takes the same path as a change made in the controls,
    // including the fallback in ApplyChange.
    PresetManager->OnPresetLoaded.Add(this, &MBaseStyleConfiguration::OnStylePresetChange);
}

MBaseStyleConfiguration::~MBaseStyleConfiguration() = default;

void MBaseStyleConfiguration::OnStyleChange(MOnNotifyParams&)
{
    ApplyChange(1, 0);
}

void MBaseStyleConfiguration::OnStyleSettingsChange(MOnNotifyParams&)
{
    ApplyChange(0, 0);
}

void MBaseStyleConfiguration::OnStylePresetChange(MOnNotifyParams&)
{
    ApplyChange(0, 1);
}

// The three handlers above differ only in these two flags: styleChanged for another style,
// presetLoaded for a loaded preset, and neither for a colour, switch or size. UpdateStyle uses
// them to decide which side supplies the values, the controls or the style.
void MBaseStyleConfiguration::ApplyChange(char styleChanged, char presetLoaded)
{
    MXmlItem before;
    // The state just before this one change, not the one from when the window opened. A failure
    // therefore undoes the last step and keeps the earlier ones.
    mBaseStyle.SaveConfiguration(before);
    MStringT<60> error;
    try {
        UpdateStyle(styleChanged, presetLoaded);
        return;
    } catch (const MException& e) {
        error = e.message;
    }
    // A style file removed or broken since it was listed: every window goes back to the style in
    // force before, so none is left on a half-initialised one.
    RestoreConfiguration(before, error);
    // The controls still show the choice that failed, so they are set from the restored style
    // before the message appears.
    ShowStyleSettings();
    MShowError(*this, MContent(error, MSet<char>(8)));
}

// Tries the given configuration and then the same one with the built-in style. Messages are
// appended to error, so the caller's original message stays on top. Returns false when both
// attempts fail, and then the style is not known to match either configuration.
bool MBaseStyleConfiguration::RestoreConfiguration(MXmlItem& configuration, MStringT<60>& error)
{
    try {
        PrepareModuleStyle();
        mBaseStyle.LoadConfiguration(configuration);
        UpdateChange(1);
        return true;
    } catch (const MException& e) {
        AppendErrorLine(error, e.message);
    }
    // Its file is gone or broken too: the built-in library, whose file the style writes itself.
    try {
        MXmlItem builtIn;
        // A copy in which only the style's name is replaced, so the size and the other stored
        // settings are still taken from the wanted configuration.
        builtIn = configuration;
        builtIn.SetAttribute(ConfigurationKey("Style"), MXmlStore::ToVariant(MStringT<60>("Charcoal")));
        // Comes before the load, because the style named above can only be loaded once its file is
        // there.
        MTexturedStyle::InstallBuiltInLibrary();
        PrepareModuleStyle();
        mBaseStyle.LoadConfiguration(builtIn);
        UpdateChange(1);
        return true;
    } catch (const MException& e) {
        AppendErrorLine(error, e.message);
    }
    return false;
}

// Replaces the module's style with the one PrepareChangeStyle returns, so a reference to the
// former must not be kept across this call. The callers run it before LoadConfiguration. Without a
// module, a style or the windows instance it does nothing.
void MBaseStyleConfiguration::PrepareModuleStyle()
{
    MWindowsModule* module = mBaseStyle.Module;
    if (module != nullptr && module->Style != nullptr && MWindows::Instance != nullptr)
        module->Style = MWindows::Instance->PrepareChangeStyle(*module->Style);
}

// Makes a loaded configuration visible: initialises the style, then updates the windows with it.
// RestoreConfiguration passes 1 to have the module's style prepared once more after the load,
// while UpdateStyle passes 0.
void MBaseStyleConfiguration::UpdateChange(char full)
{
    MStyle& style = GetMainStyle();
    if (full != 0)
        PrepareModuleStyle();
    // A smaller style would shrink an open preset window the user has sized; it keeps its size.
    MVector2DT<int> presetWindowSize{};
    // Stays zero when no preset window is open and visible, and the test on x further down reads
    // that as nothing to keep.
    if (MControl* presets = PresetManager->PresetWindow; presets != nullptr && presets->Size.x > 0 &&
                                                         presets->Size.y > 0 &&
                                                         presets->IsVisibleButMayBeEmpty(1))
        presetWindowSize = presets->Size;
    if (Module != nullptr)
        style.Initialize(*Module);
    Changed = 1;
    if (MWindows::Instance != nullptr)
        MWindows::Instance->UpdateStyle(style);
    // Looked up again: re-initialising every window may have closed it.
    MControl* presets = PresetManager->PresetWindow;
    if (presets == nullptr || !presets->IsVisibleButMayBeEmpty(1)) {
        Activate();
        return;
    }
    // Each direction takes the larger of the two sizes. A window of 900 by 600 that the new style
    // makes 700 by 650 ends up 900 by 650.
    if (presetWindowSize.x > 0)
        presets->SetSize(
            {std::max(presets->Size.x, presetWindowSize.x), std::max(presets->Size.y, presetWindowSize.y)});
    // An open preset window is activated in place of this one, so the user can go on choosing
    // there after each loaded preset.
    presets->Activate();
}

void MBaseStyleConfiguration::OnCancel(MOnNotifyParams&)
{
    MStringT<60> error;
    // Changes take effect while the window is open, so cancelling has to load the saved state
    // again. Closing alone would keep them.
    const bool restored = RestoreConfiguration(SavedConfiguration, error);
    if (!restored)
        MShowError(*this, MContent(error, MSet<char>(8)));
    // The window closes as cancelled also when the saved style could not be had back.
    Cancelled = 1;
    EndModal(MModalValue::Cancel);
}

// --- Textured style window ---------------------------------------------------------------------------

MTexturedStyleConfiguration::MTexturedStyleConfiguration(MControl& parent, MTexturedStyle& style)
    : MBaseStyleConfiguration(parent, style), Style(style)
{
    // The value reads and writes SizeIndex directly, so UpdateStyle finds the chosen size there.
    SizeValue = std::make_unique<MValueStaticStringList>(MTypeStorage<int, int>::Binding(&SizeIndex),
                                                         MTexturedStyleSizes::Names, 12);
    // Only a starting value: BuildColorPanel copies the style's colours over it before the buttons
    // are made.
    for (MColor& colour : Colors)
        colour = MColor(255, 255, 255, 255);
    auto* bottom = new MLayoutBottom(*this);
    auto* vertical = new MLayoutVertical(*this);

    Style.GetResourceList(StyleNames);
    StyleSelector = new MSelector(*this, "Styles", nullptr, 0, 0);
    for (int i = 0; i < StyleNames.GetCount(); ++i)
        StyleSelector->AddItem(MContent(StyleNames[i], MSet<char>(kStyleWindowLabelFlags)));
    const int count = StyleNames.GetCount();
    // About as many columns as rows, from 1 to 4. Ten styles give 3, thirty would give 5 and are
    // held at 4, and an empty list still gets 1.
    StyleSelector->Columns =
        std::max(1, std::min(4, static_cast<int>(std::sqrt(static_cast<double>(count)))));
    if (StyleSelector->Columns > 1)
        StyleSelector->SelectorFlags |= MSelector::GridMode;
    StyleSelector->MinClientSize = {300, 200};
    StyleSelector->SetFont(MStdFont::Large2);
    StyleSelector->SetFlag(F::UpperCase, false);
    // FindStyleIndex gives -1 for a style that is not in the list, and max turns that into the
    // first entry. The handler is attached after this call, so setting up the selection does not
    // count as a change by the user.
    StyleSelector->SetSelected(MTypeStorage<int, int>::Value(std::max(FindStyleIndex(Style.StyleName), 0)),
                               0);
    StyleSelector->OnChange.Add(this, &MTexturedStyleConfiguration::OnStyleChange);
    vertical->Add(*StyleSelector);

    auto* sizePanel = new MPanel(*this, "size", 1);
    sizePanel->SetCaption("Size", MCaptionType::Normal);
    sizePanel->LayoutRatio.y = 0;
    new MLayoutGrid(*sizePanel, 2);
    // Set before the selector is created, so the selector starts on the size in use.
    SizeIndex = MTexturedStyleSizes::IndexOf(Style.Resize);
    SizeSelector = new MSelector(*sizePanel, "Resize", SizeValue.get(), 0, 1);
    sizePanel->CreateLabelForControl<MLabel>(MContent("Resize", MSet<char>(kStyleWindowLabelFlags)),
                                             *SizeSelector);
    SizeSelector->OnChange.Add(this, &MTexturedStyleConfiguration::OnStyleResizeChange);
    vertical->Add(*sizePanel);

    BuildColorPanel(*vertical);

    auto* ok = new MButton(*this, "ok", MContent("Ok", MStdIcon::Ok, MSide::Right));
    ok->MinClientSize.y = 24;
    // The button only closes the window. There is nothing left to apply, because each change was
    // applied when it was made.
    ok->ModalValue = MModalValue::Ok;
    ok->SetHelpMessage("<name><img icon=ok> Ok</name> button accepts the settings and closes the window.");
    bottom->Add(*ok);
    auto* cancel = new MButton(*this, "cancel", MContent("Cancel", MStdIcon::Cancel, MSide::Right));
    cancel->MinClientSize.y = 24;
    cancel->OnButtonClick.Add(this, &MBaseStyleConfiguration::OnCancel);
    cancel->SetHelpMessage("<name><img icon=cancel> Cancel</name> button cancels any changes.");
    bottom->Add(*cancel);

    // Done last, because it reads the selected name from the selector built above.
    UpdateSelectedStyle();
}

MTexturedStyleConfiguration::~MTexturedStyleConfiguration()
{
    // The size selector borrows the value: it goes first.
    if (SizeSelector != nullptr)
        SizeSelector->SetValue(nullptr, 0, 0);
}

void MTexturedStyleConfiguration::BuildColorPanel(MLayout& vertical)
{
    auto* panel = new MPanel(*this, "colors", 1);
    panel->SetCaption("Color settings", MCaptionType::Normal);
    panel->LayoutRatio.y = 0;
    panel->SetHelpMessage(
        "<name>Color settings panel</name> contains additional visual settings for the selected style, "
        "mainly "
        "colors. This way you can alter the appearance of the selected style. The presets available here are "
        "the color schemes (palettes) available for the style. You can organise them into folders, manage "
        "them, export and import them. The first eight schemes of the root folder, counted across and then "
        "down, are the color schemes a product picks by number for the default style; each kind of product "
        "has a recommended one.");
    CreatePresetCaptionButtons(*panel);
    // Comes before the buttons and switches are made, because they are bound to these fields and
    // should start with the style's values.
    CopyColorsFromStyle();

    new MLayoutGrid(*panel, 4);
    static const char* const kColorNames[5] = {"Background", "Title & border", "Text & shapes", "Highlights",
                                               "Inactive window overlay"};
    for (int i = 0; i < 5; ++i) {
        // The button edits Colors[i] in place, and its change handler then has UpdateStyle read
        // all five entries from there.
        auto* button = new MColorSelectButton(*panel, MStringFormatter("maincoloreditor{0}").arg(i).GetText(),
                                              MColorButton::Storage::Binding(&Colors[i]));
        button->SetHelpMessage(
            "<name>Color</name> button shows a color editor to configure particular color.");
        button->MinClientSize.y = 32;
        // The colour belongs to the style's configuration, so it is not also kept as state of this
        // control.
        button->SetFlag2(F2::EnableSaveState, false);
        button->OnChange.Add(this, &MBaseStyleConfiguration::OnStyleSettingsChange);
        panel->CreateLabelForControl<MLabel>(MContent(kColorNames[i], MSet<char>(kStyleWindowLabelFlags)),
                                             *button);
    }

    // The button keeps a pointer to the flag it toggles, so the flag has to be a field of this
    // window and not a local variable.
    const auto addSwitch = [&](const char* id, const char* text, char* flag, const char* help) {
        auto button = std::make_unique<MCaptionButton>(id, MContent(text, MSet<char>(kStyleWindowLabelFlags)),
                                                       1, MTypeStorage<char, char>::Binding(flag));
        button->HelpText = help;
        button->OnClick.Add(this, &MBaseStyleConfiguration::OnStyleSettingsChange);
        // release gives up ownership at the moment the raw pointer is handed to the panel.
        panel->AddUserCaptionButton(button.release());
    };
    addSwitch("InvertColors", "Invert", &Invert,
              "<name>Invert</name> button toggles between the normal and inverted state, where bright colors "
              "become dark and vice versa.");
    addSwitch("EnableUpperCase", "Upper-case", &UpperCase,
              "<name>Upper-case</name> button enables the upper-case transformation, which makes most labels "
              "displayed in upper-case.");
    vertical.Add(*panel);
}

void MTexturedStyleConfiguration::CreatePresetCaptionButtons(MPanel& panel)
{
    PresetManager->CreateCaptionButton(panel, 1, 0, 1, 1);
    // A loaded scheme is also the window's own change.
    PresetManager->OnPresetLoaded.Add(this, &MControl::OnChangeForward);
}

// Takes the colours and both switches from the style into the fields the controls are bound to.
// The flags are reduced to 0 or 1 on the way.
void MTexturedStyleConfiguration::CopyColorsFromStyle()
{
    Invert = static_cast<char>(Style.Inverted != 0 ? 1 : 0);
    UpperCase = static_cast<char>(Style.UpperCase != 0 ? 1 : 0);
    for (int i = 0; i < 5; ++i)
        Colors[i] = Style.ConfiguredMainColors[i];
}

// Compares whole names and returns -1 when none matches. The loop does not stop at a match, so the
// last of several equal names wins.
int MTexturedStyleConfiguration::FindStyleIndex(const MStringT<60>& name) const
{
    int found = -1;
    for (int i = 0; i < StyleNames.GetCount(); ++i)
        if (MStringT<60>::CompareStrings(StyleNames[i], 0, name, 0, INT_MAX) == 0)
            found = i;
    return found;
}

// The index is clamped, so a selector without a selection gives the first style. The empty list is
// handled first, because the clamp would otherwise get an upper bound of -1.
MStringT<60> MTexturedStyleConfiguration::GetSelectedStyleName() const
{
    if (StyleNames.GetCount() == 0)
        return MStringT<60>();
    return StyleNames[std::clamp(StyleSelector->GetSelected(), 0, StyleNames.GetCount() - 1)];
}

void MTexturedStyleConfiguration::OnStyleResizeChange(MOnNotifyParams& params)
{
    // A new size is an ordinary settings change, so the colours the user has set are kept.
    OnStyleSettingsChange(params);
}

void MTexturedStyleConfiguration::UpdateStyle(char styleChanged, char presetLoaded)
{
    MXmlItem configuration;
    // Starts from the style's present configuration, so settings that have no control in this
    // window come through unchanged.
    Style.SaveConfiguration(configuration);
    // A loaded preset is already in the style's configuration. Writing the control values here
    // would put the old colours and switches back over it.
    if (presetLoaded == 0) {
        configuration.SetAttribute(ConfigurationKey("Style"), MXmlStore::ToVariant(GetSelectedStyleName()));
        // The five colours are written only while the style stays the same. Another style gets the
        // SetDefaultColors mark below instead, so it starts with its own colours and not those of
        // the previous one.
        if (styleChanged == 0)
            for (int i = 0; i < 5; ++i)
                configuration.SetAttribute(MStringAndHashT<24>(MainColorName(i)),
                                           MXmlStore::ToVariant(Colors[i].GetString()));
        const int index = std::clamp(static_cast<int>(SizeIndex), 0, 11);
        // Stored as a factor: index 5 is 120 and is written as 1.2. The clamp above keeps the
        // lookup inside the table.
        configuration.SetAttribute(ConfigurationKey("Resize"),
                                   MXmlStore::ToVariant(MTexturedStyleSizes::Sizes[index] * 0.01));
        configuration.SetAttribute(ConfigurationKey("InvertColors"),
                                   MXmlStore::ToVariant(static_cast<int8_t>(Invert != 0 ? 1 : 0)));
        configuration.SetAttribute(ConfigurationKey("EnableUpperCase"),
                                   MXmlStore::ToVariant(static_cast<int8_t>(UpperCase != 0 ? 1 : 0)));
        if (styleChanged != 0)
            configuration.SetAttribute(ConfigurationKey("SetDefaultColors"),
                                       MXmlStore::ToVariant(static_cast<int8_t>(1)));
    }
    PrepareModuleStyle();
    Style.LoadConfiguration(configuration);
    UpdateChange(0);
    // After a new style or a preset the style holds the valid colours, so the fields follow it.
    // After a plain settings change the fields were the source and need no copy.
    if (styleChanged != 0 || presetLoaded != 0)
        CopyColorsFromStyle();
    UpdateSelectedStyle();
}

void MTexturedStyleConfiguration::UpdateSelectedStyle()
{
    // Tells the preset manager which style is selected, so it has to be repeated whenever the
    // selection may have changed.
    PresetManager->SetStyleName(GetSelectedStyleName());
}

// The reverse of UpdateStyle: sets the controls from the style. ApplyChange needs it after a
// failed change, when the style has gone back but the controls have not.
void MTexturedStyleConfiguration::ShowStyleSettings()
{
    StyleSelector->SetSelected(MTypeStorage<int, int>::Value(std::max(FindStyleIndex(Style.StyleName), 0)),
                               0);
    // The field and the selector's shown selection are set together, so a later UpdateStyle does
    // not write the failed size again.
    SizeIndex = MTexturedStyleSizes::IndexOf(Style.Resize);
    SizeSelector->SetSelected(MTypeStorage<int, int>::Value(SizeIndex), 0);
    CopyColorsFromStyle();
    UpdateSelectedStyle();
    Invalidate();
}

// Registers the function that creates this window, so the style code can open it through a plain
// MControl pointer without knowing this class. The lambda captures nothing, so it depends on no
// object that could go away.
void MTexturedStyleConfiguration::Install()
{
    MTexturedStyle::CreateConfiguration = [](MControl& parent, MTexturedStyle& style) -> MControl* {
        return new MTexturedStyleConfiguration(parent, style);
    };
}
