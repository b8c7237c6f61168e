#pragma once

#include "gui/content/MContent.h"
#include "kernel/MColor.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MEventTarget.h"
#include "kernel/MString.h"
#include "kernel/MTagSet.h"
#include "kernel/MTypeStorage.h"

#include <climits>
#include <cstdint>
#include <vector>

class MButton;
class MControl;
class MDocumentationContext;
class MXmlItem;

/// A button of a control's own in its caption bar (preset arrows, copy and paste, an "Enable"
/// switch). Not a control: a description owned by the control that shows it (added with
/// MControl::AddUserCaptionButton); the style builds a button control for it when it lays the
/// caption out and keeps it in Tags. A switch keeps its on/off state in Switched, which may be
/// bound to a char of the program's, and is saved with the window state. GUI thread only.
class MCaptionButton : public MEventTarget
{
public:
    /// Bits of CaptionFlags.
    enum : uint16_t
    {
        Visible = 1 << 0,
        Enabled = 1 << 1,
        /// The button control shows its owner's help (UseParentHelp), also over a help text.
        UseOwnerHelp = 1 << 2,
        NoBackground = 1 << 3,
        FollowsSubControlsEnabled = 1 << 4,
        Switch = 1 << 5,
        ToggleOnClick = 1 << 6,
        HelpToParent = 1 << 7,
        AutoSize = 1 << 8,
        UpperCaseText = 1 << 9,
        Separated = 1 << 10,
        Unswitchable = 1 << 11,
        SwitchedContentOn = 1 << 12,
        AdaptiveContentOn = 1 << 13,
        FullOpacity = 1 << 14,
    };
    /// The tag under which the style keeps the button control in Tags (bytes "CSBC").
    static constexpr int32_t kButtonControlTag = MMakeTag("CSBC");
    /// The tag under which the button control carries its caption button (bytes "CCBI").
    static constexpr int32_t kCaptionButtonTag = MMakeTag("CCBI");

    /// A button named id showing content; a switch when isSwitch is set, its state bound to the
    /// storage's outside char or held here (taking the storage's value when it has one).
    MCaptionButton(const MStringT<60>& id, const MContent& content, char isSwitch,
                   MTypeStorage<char, char> state);
    ~MCaptionButton() override;
    MCaptionButton(const MCaptionButton&) = delete;
    MCaptionButton& operator=(const MCaptionButton&) = delete;

    /// Called by the owner's InitializeControl before the style sets the owner up; nothing here.
    virtual void InitializeControl() {}

    /// A switch writes the attribute named ID (8-bit, 0 or 1) and answers true; other buttons
    /// write nothing and answer false.
    bool SaveState(MXmlItem& state);
    /// A switch takes the attribute named ID (absent: its current state), as 0 or 1, into
    /// Switched; raises nothing. Other buttons ignore the call.
    void LoadState(MXmlItem& state);
    /// True while a switch is on.
    bool IsSwitchedOn() const { return Switched.Get() != 0; }
    /// Sets up the button control the style made for this caption button from CaptionFlags and
    /// the other fields, links the two through their Tags, and binds its clicks to the owner's
    /// OnCaptionButtonClickHandler. The style calls it each time it lays the caption out.
    void SetupButtonControl(MButton& button);
    /// The owner's user caption buttons as the caption shows them: by Order ascending, equal
    /// keys in the order they were added. Borrowed.
    static std::vector<MCaptionButton*> GetInShownOrder(const MControl& owner);

    MContent Content;
    MContent SwitchedContent;
    MContent SecondaryContent;
    MContent AdaptiveContent;
    MTypeStorage<char, char> Switched;
    MTypeStorage<char, char> Secondary;
    MStringT<60> ID;
    MStringT<60> HelpText;
    MTagSet<8> Tags;
    /// The control whose caption shows the button; set by AddUserCaptionButton.
    MControl* Owner = nullptr;
    /// The button control the style made for it; null until then.
    MControl* ButtonControl = nullptr;
    /// Raised at once, with this button as item, after a click updated Switched.
    MEvent<MOnItemParams<MCaptionButton*>> OnClick;
    /// Every raw event of the button control.
    MEvent<MOnSystemEventParams> OnSystemEvent;
    /// Raised by the documentation generator with its context.
    MEvent<MOnItemParams<MDocumentationContext*>> OnDocumentation;
    int32_t MinClientWidth = 0;
    int32_t MaximalWidth = INT32_MAX;
    uint16_t CaptionFlags = 0x1d3;
    /// Sort key in the caption, ascending; equal keys keep the order of adding.
    int8_t Order = 0;
    /// Tint; alpha 0 counts as unset and takes the owner's Colorize when added.
    MColor Colorize = MColor(0x80, 0x80, 0x80, 0);
    int32_t LayoutRatioX = 0;
};

/// The "Enable" switch of a panel: its state enables and disables Target (null: nothing), either
/// through SetEnabled or, in flag mode, only through Target's SubControlsEnabled bit.
class MCaptionButtonEnable : public MCaptionButton
{
public:
    /// An "Enable" switch over target; applies the state to target at once.
    MCaptionButtonEnable(MTypeStorage<char, char> state, MControl* target, char flagMode,
                         const MContent& content);

    /// Applies the state to Target without re-initialising it.
    void InitializeControl() override;
    /// Applies the new state and re-initialises Target.
    void OnClickHandler(MOnItemParams<MCaptionButton*>& params);

    MControl* Target = nullptr;
    char FlagMode = 0;

private:
    void ApplyState();
};
