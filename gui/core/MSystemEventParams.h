#pragma once

#include "kernel/MVector2DT.h"

#include <cstdint>

class MControl;

/// Kinds of platform and toolkit events.
namespace MSystemEventType
{
enum Enum : int32_t
{
    LMouseButtonDown, RMouseButtonDown, MMouseButtonDown, LMouseButtonUp, RMouseButtonUp, MMouseButtonUp,
    LMouseButtonDblClick, RMouseButtonDblClick, MMouseButtonDblClick, MouseMove, MouseWheel, MouseEnter,
    MouseLeave, KeyDown, KeyUp, Char, FocusIn, FocusOut, WindowActivation, Hide,
    /// A notification: Param1 the sender (a control or menu), Param2 a 64-bit value. Activate sends
    /// the activated window one with value 1; a closing menu sends its owner one with the modal
    /// result. 20 stays unused.
    Notify = 21
};
} // namespace MSystemEventType

/// Button and modifier bits of MSystemEventParams::Buttons and MWindowSystem::GetButtons.
namespace MButtonBits
{
enum : uint8_t { Left = 1, Middle = 2, Right = 4, Command = 0x10, Option = 0x20, Shift = 0x40 };
} // namespace MButtonBits

/// Key codes of key events beyond plain characters.
namespace MKeyCode
{
enum : int32_t
{
    Home = 1,
    End = 4,
    Tab = 9,
    PageUp = 11,
    PageDown = 12,
    Escape = 27,
    Left = 28,
    Right = 29,
    Up = 30,
    Down = 31,
    F1 = 300,
    F12 = 311
};
} // namespace MKeyCode

/// One event of a window, as the window system hands it to the window control.
struct MSystemEventParams
{
    /// The window control the event belongs to.
    MControl* Target = nullptr;
    /// An MSystemEventType value.
    int32_t Type = 0;
    /// Mouse position in window coordinates.
    MVector2DT<int> Position;
    /// MButtonBits held.
    uint8_t Buttons = 0;
    /// Key code of a key event.
    int32_t KeyCode = 0;
    /// UTF-16 code unit of a Char event.
    uint16_t Character = 0;
    /// Wheel movement in 1/120 notches.
    int32_t WheelDelta = 0;
    /// Above 0: changes neither hover nor capture.
    int32_t Passive = 0;
    /// Event-specific (activation flag, a notification's sender).
    uint64_t Param1 = 0;
    /// Event-specific (control being activated, a notification's value).
    uint64_t Param2 = 0;
    /// The input contact of a pointer event: 0 the mouse, 1 .. 15 a touch contact.
    int32_t ContactNumber = 0;
};
