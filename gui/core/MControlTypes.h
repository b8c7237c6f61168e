#pragma once

#include "gui/core/MStdEnums.h"
#include "kernel/MString.h"

#include <cstdint>

/// Bits of a control's first flag word.
namespace MControlFlags
{
enum : uint64_t
{
    Desktop = 1ull << 0,
    Enabled = 1ull << 1,
    Visible = 1ull << 3,
    ControlsInitialized = 1ull << 4,
    WindowInitialized = 1ull << 5,
    FirstInitializing = 1ull << 6,
    HasSystemWindow = 1ull << 7,
    TabStop = 1ull << 9,
    Modal = 1ull << 10,
    Active = 1ull << 11,
    CloseOnEscape = 1ull << 12,
    Collapsable = 1ull << 13,
    ShrinkWindowOnCollapse = 1ull << 14,
    ExpandGrewWidth = 1ull << 15,
    ExpandGrewHeight = 1ull << 16,
    ClientControl = 1ull << 17,
    LayoutSaveRatioX = 1ull << 18,
    LayoutSaveRatioY = 1ull << 19,
    KeepOnPartialDestroy = 1ull << 20,
    StyleInitialized = 1ull << 21,
    AutoDetectMinimalSizeX = 1ull << 22,
    AutoDetectMinimalSizeY = 1ull << 23,
    AutoDetectMinimalSize = AutoDetectMinimalSizeX | AutoDetectMinimalSizeY,
    MinimalSizeDetected = 1ull << 26,
    ShrinkToMinimalWidth = 1ull << 28,
    ShrinkToMinimalHeight = 1ull << 29,
    ResetSizeOnReinitialize = 1ull << 30,
    MinimalSizeFromChildren = 1ull << 31,
    UseClientControlMinimalSize = 1ull << 32,
    OverlayControl = 1ull << 34,
    // A control the style makes for a caption bar; help and documentation leave it out.
    CaptionPart = 1ull << 35,
    Plastic = 1ull << 36,
    PlasticAdaptSize = 1ull << 37,
    TakesRest = 1ull << 38,
    /// On a container: its children are the rows of a list, so a row's control that hides
    /// itself while it holds the focus hands it to the same control of the next row.
    ListRows = 1ull << 39,
    RoundShape = 1ull << 40,
    /// Texts in capitals when the style's "EnableUpperCase" is on; set by default.
    UpperCase = 1ull << 41,
    /// The upper-case flag a caption's text and content are painted with, in place of
    /// UpperCase.
    CaptionUpperCase = 1ull << 42,
    Inert = 1ull << 43,
    /// A row's control whose press stops or undoes what the user started: the focus another
    /// row's control hands on passes it by.
    NoHandedFocus = 1ull << 44,
    HoverSensitive = 1ull << 45,
    ShowsPressed = 1ull << 46,
    Inverted = 1ull << 47,
    SavedInverted = 1ull << 48,
    InvertToggle = 1ull << 49,
    TextShadow = 1ull << 50,
    SuspendInvalidation = 1ull << 51,
    HelpKey = 1ull << 52,
    UseParentHelp = 1ull << 53,
    HelpToParent = 1ull << 54,
    InDocumentation = 1ull << 55,
    HelpIncludesParts = 1ull << 56,
    InControlStructure = 1ull << 57,
    DocumentationOption = 1ull << 58,
    // The help gathering and the documentation walk know five of these bits by their roles.
    ListInParentHelp = HelpToParent,
    DocumentChildren = InDocumentation,
    HelpRoot = HelpIncludesParts,
    ShowSubControlHelp = InControlStructure,
    DocumentationMainWindow = DocumentationOption,
    LeftPressed = 1ull << 59,
    MiddlePressed = 1ull << 60,
    RightPressed = 1ull << 61,
    FireOnPress = 1ull << 62,
};
} // namespace MControlFlags

/// Bits of a control's second flag word.
namespace MControlFlags2
{
enum : uint32_t
{
    ConfirmClose = 1u << 0,
    MouseEnabled = 1u << 1,
    SubControlsEnabled = 1u << 2,
    IgnoreParentSubControlsEnabled = 1u << 3,
    MouseInside = 1u << 4,
    MoveOrResizeActive = 1u << 5,
    NoCaptureOnPress = 1u << 6,
    EmbeddedView = 1u << 7,
    ShownModal = 1u << 8,
    SystemParentSet = 1u << 9,
    Moving = 1u << 10,
    Shown = 1u << 11,
    ResizableX = 1u << 12,
    ResizableY = 1u << 13,
    AutoDetectResizability = 1u << 14,
    MoveByMouse = 1u << 15,
    MoveByCaptionOnly = 1u << 16,
    MoveToScreenCenter = 1u << 17,
    CloseOnDeactivation = 1u << 20,
    ShowResizeGrip = 1u << 21,
    AcceptsFiles = 1u << 22,
    AutoSaveState = 1u << 23,
    SaveWindowPos = 1u << 25,
    SaveWindowSize = 1u << 26,
    EnableSaveState = 1u << 27,
    SaveSubControlState = 1u << 28,
    StateLoaded = 1u << 29,
    PositionRestored = 1u << 30,
};
} // namespace MControlFlags2

/// Drawing and container roles of controls.
namespace MControlType
{
enum Enum : int32_t
{
    Empty, NoBackground, Window, Panel, Control, Display, Editor, Static, Button, CaptionButton, CheckBox,
    Tracker, VTracker, Rotator, Knob, HScrollBar, VScrollBar, Edit, Switcher, Value, Selector, ProgressBar,
    TabSet, Menu, MenuBar
};
/// The element names, index = value.
extern const char* const Names[25];
/// The type named by text (ASCII case ignored), -1 when none.
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text) { return ParseString(text); }
/// True for the types that hold other controls: window, panel, control, display, edit, menu.
inline bool IsContainer(int type) { return (type >= Window && type <= Display) || type == Edit || type == Menu; }
} // namespace MControlType

/// Kinds of caption.
namespace MCaptionType
{
enum Enum : int32_t { None, Small, Normal, Large };
/// "none", "small", "normal", "large".
extern const char* const Names[4];
/// The kind named by text (ASCII case ignored), -1 when none.
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text) { return ParseString(text); }
} // namespace MCaptionType

/// Placement of a control in the rectangle its layout gives it; 0 centres in both directions.
namespace MAlignment
{
enum Enum : uint8_t { Center = 0, Left = 1, Right = 2, Top = 4, Bottom = 8, Fill = 16 };
/// A combination of the bits above.
using Set = uint8_t;
/// "center,center", "left,center", ... "right,bottom": the names of the values 0 to 10.
extern const char* const Names[11];
/// The value named by text (ASCII case ignored), -1 when none.
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text) { return ParseString(text); }
} // namespace MAlignment

/// Results of a modal run.
namespace MModalValue
{
enum Enum : int32_t { None, Ok, Cancel, Yes, No };
/// "none", "ok", "cancel", "yes", "no".
extern const char* const Names[5];
/// The result named by text (ASCII case ignored), -1 when none.
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text) { return ParseString(text); }
} // namespace MModalValue

/// The four sides of the side layouts.
namespace MSide
{
enum Enum : int32_t { Left, Right, Top, Bottom };
} // namespace MSide

/// Why help was asked for: 0 the help key or a menu, 1 the help caption button.
namespace MHelpReason {
enum Enum : int32_t
{
    Key = 0,
    Button = 1
};
} // namespace MHelpReason

