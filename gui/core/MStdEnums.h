#pragma once

#include "graphics/MStyleEnums.h"
#include "kernel/MString.h"

#include <cstdint>

// The standard cursors and the other enums that definitions and settings carry by name (the
// icons, bitmaps, fonts and colours that drawers ask for live in graphics/MStyleEnums.h). Each
// ParseString gives the member named by a text (ASCII case and diacritics ignored), -1 when
// none; callers turn -1 into their own default.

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
