#pragma once

#include "gui/controls/MControlContent.h"
#include "gui/values/MValue.h"

#include <cstdint>
#include <memory>
#include <optional>

class MEditTextDialog;
struct MOnStringParams;

/// The content control that shows and edits one MValue, or an interval of two (a value and a
/// maximum). It keeps its content in step with the value, can paint the value as a bar behind
/// the text, resets, steps and cycles the value, takes a tapped time span, opens a text-entry
/// dialog, offers the default menu and the menu of all available values, and saves the value
/// in the window state. GUI thread only.
class MControlValue : public MControlContent
{
public:
    /// Bits of ValueFlags.
    enum : uint16_t
    {
        Horizontal = 1 << 0,
        OwnsValue = 1 << 1,
        OwnsMaxValue = 1 << 2,
        ValueSetMenu = 1 << 3,
        TextArea = 1 << 4,
        KeepIntervalOrder = 1 << 6,
        ValueSetWindowMenu = 1 << 7,
        DefaultMenuEnabled = 1 << 8,
        StyleContentColors = 1 << 9,
        DefaultValueFlags = Horizontal | ValueSetMenu | TextArea | (1 << 5) | ValueSetWindowMenu |
                            DefaultMenuEnabled | StyleContentColors
    };
    /// Above this many available values the value-set menu gives way to the text dialog.
    static constexpr int kMaxValueSetMenuItems = 300;

    MControlValue(MControl& parent, const MStringT<60>& id, MValue* value, char ownsValue, MValue* maxValue,
                  char ownsMaxValue);
    ~MControlValue() override;

    // --- Slots added --------------------------------------------------------------------------

    /// Replaces the value (the old one deleted when owned), then Actualise.
    virtual void SetValue(MValue* value, char owns);
    /// The label content: an empty text, one line, vertically centred.
    virtual MContent GetLabelContent();
    /// The name shown in dialogs: the companion label's text, else the label content's.
    virtual MStringT<60> GetValueName(char onMax);

    // --- Editing ------------------------------------------------------------------------------

    /// Rebuilds the content from the value (interval order, style colours, text flags 25).
    void ActualiseContent();
    /// Steps the value (the maximum with onMax); OnChange fires in either case.
    void Increase(int steps, char onMax);
    /// Sets the ratio (clamped to 0..1); OnChange fires in either case.
    void SetRatio(double ratio, char onMax);
    /// A default request: resets, or shows the default menu (see the right-click setting);
    /// true when it changed a value or went to the menu.
    bool Default(const MSystemEventParams* event);
    /// Starts (start) or ends a tempo tap; the span between goes to the value's SetTime.
    void ProcessTempoTap(char start, char onMax);
    /// Steps a discrete value's available value by step, wrapping.
    void CycleValue(int step);
    /// Opens the text-entry dialog for the value (or the maximum).
    void ShowEditText(char onMax);
    void OnEditText(MOnStringParams& params);
    void OnEditTextMax(MOnStringParams& params);

    // --- Menus ----------------------------------------------------------------------------------

    /// Shows "Default value" and, with a help text, "Help".
    void DefaultMenu();
    void OnDefaultMenuHandler(MOnNotifyParams& params);
    /// Shows the available values as a grid, a window of columns or a pop-up menu; long lists
    /// open the text dialog instead.
    void ShowValueSetMenu();
    void ShowValueSetMenuHandler(MOnNotifyParams& params);
    /// Selects the available value index (a chosen menu item); nothing for a negative index.
    void SelectAvailableValue(long long index);

    // --- MControl ---------------------------------------------------------------------------------

    void LoadDefinition(MXmlItem& element) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    void Actualise() override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;
    void SetDefaultState() override;

    /// The value bar's span along its axis for a rectangle's ends (origin and ratio of the
    /// value); first <= second.
    static MVector2DT<int> GetBarSpan(int low, int high, double origin, double ratio, bool horizontal);
    /// The text dialog open for this control; null when none.
    MEditTextDialog* GetEditDialog() const;

    // --- Fields ---------------------------------------------------------------------------------

    MValue* Value = nullptr;
    MValue* MaxValue = nullptr;
    uint16_t ValueFlags = DefaultValueFlags;
    /// Opacity of the value bar; 0 paints none, negative takes the style's metric.
    int16_t ValueButtonAlpha = 0;
    int16_t ValueButtonColorize = -1;
    /// Opacity given to the content when ContentOpacityMetric is negative.
    uint8_t ContentOpacity = 255;
    int32_t ContentOpacityMetric = -1;
    int32_t ContentColorizeMetric = -1;

    /// Milliseconds of a pending tap's start; empty when none (a start at clock 0 is still a
    /// start). Shared by every value control.
    static std::optional<int64_t> TempoTapLast;
    /// Builds a value from a definition's "value" element; the definition loader installs its
    /// own (null: definitions give no value).
    static MValue* (*ValueMaker)(MXmlItem& element);
    /// ValueMaker's value; null without a maker or for an unknown type. A malformed element's
    /// MException passes to the caller.
    static MValue* CreateValueFromDefinition(MXmlItem& element);

    bool HasValueFlag(uint16_t bit) const { return (ValueFlags & bit) != 0; }
    void SetValueFlag(uint16_t bit, bool on) { ValueFlags = on ? (ValueFlags | bit) : (ValueFlags & ~bit); }

protected:
    /// Runs OnChange, then Actualise when asked and the control is still alive.
    void NotifyChange(bool actualise);
    /// Both values back to their defaults, OnChange, Actualise when one changed; true when one did.
    bool ResetValues();
    /// Applies typed text to target (kept in range), OnChange, Actualise.
    void ApplyText(MValue* target, const MStringT<60>& text);
    /// Re-initialises after a change that may need another size.
    void ReInitializeForNewContent();
    /// Deletes the owned values.
    void ReleaseValues();

private:
    // Watched: the dialog is a control of its own, which its window may close and delete.
    std::unique_ptr<MControlWatch> mEditDialog;
};
