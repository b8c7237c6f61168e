#pragma once

#include "gui/controls/MControlContent.h"
#include "gui/controls/MControlWithForwardGenerateDocCallback.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MHandler.h"
#include "kernel/MStringList.h"
#include "kernel/MTypeStorage.h"

#include <cstdint>

/// The push button: plain, one of six dialog presets, a toggle (on and off by clicks), a
/// radio-style member of a group sharing one integer, a window's default button (Return), a
/// button ending its modal window with a result, or a frameless tool button showing only a
/// translucent highlight. Besides its main content it may show a switched content while on, a
/// secondary content while an outside flag is set, and an adaptive content when it is large
/// enough. Clicks queue OnChange and OnButtonClick on the global processor; a modal button runs
/// OnButtonClick at once and then ends its window, and its handlers may delete the button or
/// the window. Its documentation hooks are events (OnPrepareGenerateDoc, OnForwardGenerateDoc).
/// GUI thread only.
class MButton : public MControlWithForwardGenerateDocCallback<MControlContent>
{
public:
    /// The dialog presets: text, icon left of it, modal result.
    struct Preset
    {
        enum Enum : int32_t
        {
            Ok,
            Cancel,
            Close,
            Yes,
            No,
            Process
        };
    };
    /// Bits of ButtonFlags.
    enum : uint16_t
    {
        SwitchedContentOn = 1 << 0,
        PushedByMouse = 1 << 1,
        PushedByKey = 1 << 2,
        Switchable = 1 << 4,
        ToggleOnClick = 1 << 5,
        Unswitchable = 1 << 6,
        AdaptiveContentOn = 1 << 7,
        ButtonColored = 1 << 8,
        IsDefaultButton = 1 << 10
    };

    /// A preset button; a value outside 0..5 leaves the content empty and no modal result.
    MButton(MControl& parent, const MStringT<60>& name, Preset::Enum preset);
    /// A button showing content; a handler with a target joins OnButtonClick.
    MButton(MControl& parent, const MStringT<60>& name, const MContent& content,
            MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals> handler = {});
    /// A switchable button whose on state is the caller's char.
    MButton(MControl& parent, const MStringT<60>& name, const MContent& content, char* switched);
    ~MButton() override;

    /// The construction defaults of fields, flags and control type.
    void Init();
    bool HasButtonFlag(uint16_t bits) const { return (ButtonFlags & bits) != 0; }
    void SetButtonFlag(uint16_t bits, bool on)
    {
        ButtonFlags = static_cast<uint16_t>(on ? (ButtonFlags | bits) : (ButtonFlags & ~bits));
    }
    /// True while on: the storage holds SwitchedValue, or without storage the Switched char.
    bool IsOn() const;

    /// Shown while on; sets SwitchedContentOn.
    void SetSwitchedContent(const MContent& content);
    /// Shown while the Secondary char is set.
    void SetSecondaryContent(const MContent& content);
    /// Shown when the button's area holds it, with AdaptiveContentOn.
    void SetAdaptiveContent(const MContent& content);
    void DisableSwitchedContent();
    /// A copy of the main content in the standard colour, as the secondary content.
    void SetSecondaryContentColor(MStdColor::Enum colour);
    /// Without storage: stores switched and repaints when it differs. With storage the argument
    /// is ignored: selects this button (an Unswitchable selected one deselects).
    void SetSwitched(char switched);
    void SetSwitchedValue(int value);
    void SetUnswitchedValue(int value);
    /// Makes the button a member of the radio group sharing the integer (null: none).
    void SetValueStorage(int* storage);
    /// Control type "button" with true, "nobackground" (the frameless look) with false.
    void SetShowBackground(char show);
    /// Makes the button its window's default: bold, and pressed by Return anywhere in it.
    void SetDefault();

    // --- Pushing and clicking -----------------------------------------------------------------

    virtual void Click(const MVector2DT<int>& position);
    /// Accepts the press.
    virtual bool Push(const MVector2DT<int>& position);
    /// Clicks when the release lies inside the visible area (and the circle of a round button).
    virtual void Unpush(const MVector2DT<int>& position);
    virtual void PushKey(const MVector2DT<int>& position);
    /// Clicks.
    virtual void UnpushKey(const MVector2DT<int>& position);

    // --- MControl and MControlContent -------------------------------------------------------------

    /// The control's and the content's attributes, then the button's.
    void LoadDefinition(MXmlItem& element) override;
    void InitializeControl() override;
    MControlState::Set GetControlState() override;
    bool PaintBackground(MDrawer& drawer) override;
    int PostEvent(const MSystemEventParams& params) override;
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;
    /// Makes the content private to the button and centres it.
    void InitContent(MContent& content) override;
    /// That of the main content; with AdaptiveContentOn as high as the adaptive content too, so
    /// only the width decides whether it shows.
    void GetMinimalClientAreaSize(int& width, int& height) override;
    /// The adaptive, secondary, switched or main content, the first that applies.
    MContent GetContent(MDrawer* drawer, const MVector2DT<int>& size) override;

    // --- Fields -----------------------------------------------------------------------------------

    int32_t ModalValue = MModalValue::None;
    MContent SwitchedContent;
    MContent SecondaryContent;
    MContent AdaptiveContent;
    MTypeStorage<char, char> Switched;
    MTypeStorage<char, char> Secondary;
    int* ValueStorage = nullptr;
    int32_t SwitchedValue = 0;
    int32_t UnswitchedValue = -1;
    /// The next button of the radio group (a ring or a chain).
    MButton* NextInGroup = nullptr;
    MEvent<MOnClickParams> OnButtonClick;
    uint8_t ActiveHighlightOpacity = 255;
    uint8_t HighlightOpacity = 255;
    int8_t InvertOverride = -1;
    uint16_t ButtonFlags = ToggleOnClick;

    /// The name of the definition attribute that makes a button its window's default.
    static constexpr char kDefaultAttribute[] = "defaultbutton";

private:
    void SetExtraContent(MContent& slot, const MContent& content);
    void ToggleSwitched();
};

/// A button that also takes files dropped on it (and marks its windows as drop targets).
template <class Button>
class MControlAcceptFilesT;

template <>
class MControlAcceptFilesT<MButton> : public MButton
{
public:
    /// An empty button accepting files.
    MControlAcceptFilesT(MControl& parent, const MStringT<60>& name);
    /// Runs OnAcceptFiles at once; false for an empty list, a disabled button or a handler error.
    bool AcceptFiles(MStringList& files) override;

    MEvent<MOnItemParams<MStringList*>> OnAcceptFiles;
};

/// The accept-files button under its own name.
class MButtonAcceptFiles : public MControlAcceptFilesT<MButton>
{
public:
    using MControlAcceptFilesT<MButton>::MControlAcceptFilesT;
};
