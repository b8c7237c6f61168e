#pragma once

#include "kernel/MString.h"

#include <cstdint>

// The standard enums whose members the style turns into icons, bitmaps, cursors, fonts and
// colours, and the other enums that definitions and settings carry by name. Each ParseString
// gives the member named by a text (ASCII case and diacritics ignored), -1 when none; callers
// turn -1 into their own default.

/// The style's standard icons.
namespace MStdIcon {
// clang-format off
enum Enum : int32_t
{
    Left, Right, Up, Down, LeftThin, RightThin, UpThin, DownThin, RightTriangle, LeftTriangle,
    UpTriangle, DownTriangle, Add, Delete, Duplicate, Report, List, Eye, RotateLeft, RotateRight,
    Reorder, Sort, SortDown, Minus, Mul, Div, Close, Maximize, Unmaximize, Minimize, Help, Collapse,
    CollapseH, FullScreen, ShowPopup, Load, Save, SaveAs, Download, Upload, Export, Import, Directory,
    DirectoryUp, Drive, Ok, Cancel, Enable, Pencil, Selector, Eraser, Hand, Aim, Arrow, Undo, Redo,
    SnapHorizontal, SnapVertical, Grid, FadeOut, FadeIn, Lock, Unlock, ClipboardCopy, ClipboardPaste,
    Play, Mute, Pause, Record, Start, Stop, Repeat, RewindLeft, RewindRight, NextSong, PrevSong, Input,
    Sidechain, Output, InvertPhase, Panic, Sound, ZoomIn, ZoomOut, ZoomDefault, Parallel, Serial, Swap,
    Feedback, Bullet1, Bullet2, Bullet3, CheckBoxOff, CheckBoxOn, CheckBoxGrayed, Www, Mail, Message,
    Phone, Video, Audio, Midi, Facebook, Twitter, Youtube, ThumbUp, ThumbDown, StarFull, StarEmpty,
    HeartFull, HeartEmpty, Presets, Randomize, Process, Settings, Menu, Reset, Meters, MeterVU, Analyse,
    Normalize, Search, DragNDrop, Keyboard, Tap, Eq, Graph, Clock, Layout, Morphing, Network, Link,
    Bypass, User, Signal, Pin, Bell, StepSequencer
};
// clang-format on
extern const char* const Names[138];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdIcon

/// The style's standard message bitmaps.
namespace MStdBitmap {
enum Enum : int32_t
{
    Yes,
    No,
    Notice,
    Question,
    Exclamation
};
extern const char* const Names[5];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdBitmap

/// The style's standard cursors; the last two (drop allowed, drop refused) have no name.
namespace MStdCursor {
enum Enum : int32_t
{
    None = -1, ///< no cursor chosen
    Arrow,
    Wait,
    Cross,
    IBeam,
    Link,
    No,
    Pen,
    Eraser,
    Selection,
    Move,
    Size,
    ArrowUD,
    ArrowLR,
    Hollow,
    DropAllowed,
    DropRefused
};
/// 16 entries, one per member; the two drop cursors' entries are null and never match.
extern const char* const Names[16];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdCursor

/// The style's standard fonts.
namespace MStdFont {
enum Enum : int32_t
{
    Normal,
    Bold,
    Italic,
    Small,
    Large1,
    Large2,
    Large3,
    Large4
};
extern const char* const Names[8];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdFont

/// The style's standard colours.
namespace MStdColor {
enum Enum : int32_t
{
    Text,
    Shape,
    Red,
    Green,
    Blue
};
extern const char* const Names[5];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MStdColor

/// Horizontal placement of an object in styled text.
namespace MHorizontalObjectLayout {
enum Enum : int32_t
{
    Left,
    Center,
    Right
};
extern const char* const Names[3];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MHorizontalObjectLayout

/// Vertical placement of an object in styled text.
namespace MVerticalObjectLayout {
enum Enum : int32_t
{
    Top,
    Center,
    Bottom
};
extern const char* const Names[3];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MVerticalObjectLayout

/// The three states of a check box.
namespace MCheckBoxState {
enum Enum : int32_t
{
    Off,
    On,
    Grayed
};
extern const char* const Names[3];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MCheckBoxState
