#pragma once

#include "kernel/MString.h"

#include <cstdint>

// The standard values a style turns into pictures, fonts, colours and metrics, and the state
// bits it picks its painters by. Drawers take them in their style queries, so they live below
// the GUI. ParseString gives the index of a name (ASCII case ignored), -1 when none.

namespace MStdIcon {
/// The standard icons, coverage masks of the style.
enum Enum : int32_t
{
    Left,
    Right,
    Up,
    Down,
    LeftThin,
    RightThin,
    UpThin,
    DownThin,
    RightTriangle,
    LeftTriangle,
    UpTriangle,
    DownTriangle,
    Add,
    Delete,
    Duplicate,
    Report,
    List,
    Eye,
    RotateLeft,
    RotateRight,
    Reorder,
    Sort,
    SortDown,
    Minus,
    Mul,
    Div,
    Close,
    Maximize,
    Unmaximize,
    Minimize,
    Help,
    Collapse,
    CollapseH,
    FullScreen,
    ShowPopup,
    Load,
    Save,
    SaveAs,
    Download,
    Upload,
    Export,
    Import,
    Directory,
    DirectoryUp,
    Drive,
    Ok,
    Cancel,
    Enable,
    Pencil,
    Selector,
    Eraser,
    Hand,
    Aim,
    Arrow,
    Undo,
    Redo,
    SnapHorizontal,
    SnapVertical,
    Grid,
    FadeOut,
    FadeIn,
    Lock,
    Unlock,
    ClipboardCopy,
    ClipboardPaste,
    Play,
    Mute,
    Pause,
    Record,
    Start,
    Stop,
    Repeat,
    RewindLeft,
    RewindRight,
    NextSong,
    PrevSong,
    Input,
    SideChain,
    Output,
    InvertPhase,
    Panic,
    Sound,
    ZoomIn,
    ZoomOut,
    ZoomDefault,
    Parallel,
    Serial,
    Swap,
    Feedback,
    Bullet1,
    Bullet2,
    Bullet3,
    CheckBoxOff,
    CheckBoxOn,
    CheckBoxGrayed,
    WWW,
    Mail,
    Message,
    Phone,
    Video,
    Audio,
    MIDI,
    Facebook,
    Twitter,
    Youtube,
    ThumbUp,
    ThumbDown,
    StarFull,
    StarEmpty,
    HeartFull,
    HeartEmpty,
    Presets,
    Randomize,
    Process,
    Settings,
    Menu,
    Reset,
    Meters,
    MeterVU,
    Analyse,
    Normalize,
    Search,
    DragNDrop,
    Keyboard,
    Tap,
    EQ,
    Graph,
    Clock,
    Layout,
    Morphing,
    Network,
    Link,
    Bypass,
    User,
    Signal,
    Pin,
    Bell,
    StepSequencer,
};
/// The 138 names, index = value.
extern const char* const Names[138];
int ParseString(const MStringT<60>& text);
/// ParseString, found through the enum's type (MXmlItem::GetAttributeEnum).
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdIcon

namespace MStdBitmap {
/// The standard message bitmaps.
enum Enum : int32_t
{
    Yes,
    No,
    Notice,
    Question,
    Exclamation,
};
/// "yes", "no", "notice", "question", "exclamation".
extern const char* const Names[5];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdBitmap

namespace MStdFont {
/// The standard fonts; -1 in a drawer's GetFont stands for the control's own font.
enum Enum : int32_t
{
    Normal,
    Bold,
    Italic,
    Small,
    Large1,
    Large2,
    Large3,
    Large4,
};
/// "normal", "bold", "italic", "small", "large1" to "large4".
extern const char* const Names[8];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdFont

namespace MStdColor {
/// The standard colours.
enum Enum : int32_t
{
    Text,
    Shape,
    Red,
    Green,
    Blue,
};
/// "text", "shape", "red", "green", "blue".
extern const char* const Names[5];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdColor

namespace MStyleMetrics {
/// The integer metrics of a style.
enum Enum : int32_t
{
    XSpaceInMContent,
    YSpaceInMContent,
    XBorderInMContent,
    YBorderInMContent,
    DefLayoutSpace,
    DefGridLayoutSpace,
    ScrollerLayoutSpace,
    LabelSpace,
    DefaultListBoxItemHeight,
    ListBoxItemCheckBoxSize,
    DefaultTreeItemHeight,
    TreeItemCheckBoxSize,
    TabSetLeftSize,
    TabSetRightSize,
    TabSetOverlapSize,
    MenuBarLeftSize,
    MenuBarRightSize,
    MenuBarOverlapSize,
    MaxStdIconSizeX,
    MaxStdIconSizeY,
    MaxStdBitmapSizeX,
    MaxStdBitmapSizeY,
    HSplitterSize,
    VSplitterSize,
    WindowBorderSizeX,
    WindowBorderSizeY,
    NoColor2ForTextAndShapes,
    AutoColorInvertLimit,
    AutoColorInvertPhysical,
    BarMeterLineSize,
    BarMeterAlpha,
    BarMeterBackgroundAlpha,
    BarMeterColorize,
    BarMeterMinLightness,
    SelectorGradient,
    SelectorAlpha,
    ValueButtonAlpha,
    ValueButtonColorize,
    GraphGridAlpha,
    GraphGridSmallAlpha,
    GraphUnitsAlpha,
    PointGraphAlpha,
    PointGraphAxisAlpha,
    UnitAlphaValueButton,
    UnitAlphaSwitcher,
    UnitAlphaTracker,
    UnitAlphaProgressBar,
    UnitColorizeValueButton,
    UnitColorizeSwitcher,
    UnitColorizeTracker,
};
/// The 50 names, index = value.
extern const char* const Names[50];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStyleMetrics

/// The state set handed to the style with every font, colour and icon request.
namespace MControlState {
enum : uint8_t
{
    Enabled = 1,
    Focused = 2,
    Hot = 4,
    Pressed = 8,
};
using Set = uint8_t;
} // namespace MControlState
