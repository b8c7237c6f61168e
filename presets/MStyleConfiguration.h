#pragma once

#include "gui/core/MWindow.h"
#include "kernel/MArray.h"
#include "kernel/MColor.h"
#include "kernel/MStringList.h"
#include "xml/MXmlItem.h"

#include <cstdint>
#include <memory>

class MBaseStyle;
class MBaseStylePresetManager;
class MLayout;
class MPanel;
class MSelector;
class MTexturedStyle;
class MValueStaticStringList;

/// The sizes the style window offers, from "60%" to "300%".
namespace MTexturedStyleSizes {
extern const char* const Names[12];
extern const int Sizes[12];
/// The entry for a configured resize factor: the smallest size at or above it, rounded to whole
/// percent (halves to even); "100%" above "300%" and for anything not a finite positive number.
int IndexOf(double resize);
} // namespace MTexturedStyleSizes

/// A window in which the user changes a style's configuration, every change applied at once to
/// the style and every window using it, and keeps colour schemes as presets. Cancel restores the
/// configuration the window found. Owns its preset manager; borrows the style, which must
/// outlive it. Saving the configuration is the owner's business. GUI thread only.
class MBaseStyleConfiguration : public MWindow
{
public:
    /// A top-level window "MBaseStyleConfiguration" under the module root of parent, owned by
    /// parent's window, using style; the style's configuration is saved for Cancel.
    MBaseStyleConfiguration(MControl& parent, MBaseStyle& style);
    ~MBaseStyleConfiguration() override;

    /// Builds the configuration from the window's settings (a new style file when styleChanged,
    /// the style's own after presetLoaded) and applies it to every window.
    virtual void UpdateStyle(char styleChanged, char presetLoaded) = 0;

    void OnStyleChange(MOnNotifyParams& params);
    void OnStyleSettingsChange(MOnNotifyParams& params);
    void OnStylePresetChange(MOnNotifyParams& params);
    /// Restores the saved configuration and ends the modal loop with cancel; a saved style file
    /// that cannot be loaded any more gives the built-in "Charcoal" instead.
    void OnCancel(MOnNotifyParams& params);
    /// Initialises the window's style again (after a fresh change copy of the module's style
    /// with full) and re-initialises every window with it; sets Changed.
    void UpdateChange(char full);

    std::unique_ptr<MBaseStylePresetManager> PresetManager;
    /// The style's configuration when the window was made.
    MXmlItem SavedConfiguration;
    /// Set once a change was applied.
    uint8_t Changed = 0;
    /// Set when the Cancel button closed the window; any other way of closing keeps the changes.
    uint8_t Cancelled = 0;

protected:
    /// Puts the window's controls back to what the style holds, after a failed change.
    virtual void ShowStyleSettings() {}
    /// Replaces the module's style by the copy that may be changed (PrepareChangeStyle).
    void PrepareModuleStyle();

    MBaseStyle& mBaseStyle;

private:
    /// UpdateStyle; a failure loads the configuration in force before again and tells the user.
    void ApplyChange(char styleChanged, char presetLoaded);
    /// Loads the configuration and applies it to every window; when that fails, the same with the
    /// built-in style file instead. False when that failed too; each failure's text is appended
    /// to error on a line of its own.
    bool RestoreConfiguration(MXmlItem& configuration, MStringT<60>& error);
};

/// The textured style's settings: the style library, its size, five main colours, inversion and
/// upper-case labels, and the colour-scheme presets of the selected library.
class MTexturedStyleConfiguration : public MBaseStyleConfiguration
{
public:
    MTexturedStyleConfiguration(MControl& parent, MTexturedStyle& style);
    ~MTexturedStyleConfiguration() override;

    void UpdateStyle(char styleChanged, char presetLoaded) override;
    /// Points the preset manager at the selected style's schemes.
    void UpdateSelectedStyle();
    void OnStyleResizeChange(MOnNotifyParams& params);
    /// The selected style name; empty without style files.
    MStringT<60> GetSelectedStyleName() const;

    /// Makes MTexturedStyle::ShowConfiguration build this window.
    static void Install();

    MTexturedStyle& Style;
    MSelector* StyleSelector = nullptr;
    MSelector* SizeSelector = nullptr;
    MStringList StyleNames;
    std::unique_ptr<MValueStaticStringList> SizeValue;
    int32_t SizeIndex = 4;
    char Invert = 0;
    char UpperCase = 0;
    MArray<MColor, 5, 0> Colors;

protected:
    void ShowStyleSettings() override;

private:
    void BuildColorPanel(MLayout& vertical);
    /// The preset manager's caption buttons (presets with the current name, previous, next,
    /// random, create) on the colours panel.
    void CreatePresetCaptionButtons(MPanel& panel);
    /// Takes the window's colours and switches from the style.
    void CopyColorsFromStyle();
    int FindStyleIndex(const MStringT<60>& name) const;
};
