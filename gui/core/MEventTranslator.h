#pragma once

#include "gui/core/MSystemEventParams.h"

#include <cstdint>

/// Turns a window system's raw input into the toolkit's events and hands them to the window
/// control's EventDispatcher: held buttons and modifiers become MButtonBits (Ctrl is the
/// command bit, Alt the option bit; Ctrl with a left click stays a left click), a second press
/// close in time and place sends a double click first and the press only when that was not
/// handled, and wheel movement becomes 1/120 notches. Every window system uses one per window
/// system; GUI thread only.
class MEventTranslator
{
public:
    /// Mouse buttons of raw input.
    enum Button
    {
        LeftButton = 1,
        MiddleButton = 2,
        RightButton = 3
    };

    /// Sets the held modifier keys.
    void SetModifiers(bool ctrl, bool alt, bool shift);
    /// A button went down at a window position at a time (ms); the dispatcher's result. A
    /// platform that counts clicks itself passes the count: exactly 2 is a double click.
    int ButtonDown(MControl& window, Button button, MVector2DT<int> position, int64_t timeMs,
                   int platformClicks = 0);
    /// A button went up.
    int ButtonUp(MControl& window, Button button, MVector2DT<int> position);
    /// The mouse moved.
    int MouseMove(MControl& window, MVector2DT<int> position);
    /// The wheel moved by notches (positive away from the user); nothing when it rounds to 0.
    int Wheel(MControl& window, MVector2DT<int> position, double notches);
    /// A key went down or up.
    int Key(MControl& window, int32_t keyCode, bool down, MVector2DT<int> position);
    /// A character was typed (one UTF-16 unit).
    int Character(MControl& window, uint16_t character, MVector2DT<int> position);
    /// A character typed without a key press of its own: the character, and when nobody used
    /// it, its key (KeyCodeOf) down and up, as long as the window lives. Whether it was used.
    bool TypedCharacter(MControl& window, uint16_t character, MVector2DT<int> position);
    /// The key code an unused character is sent again as: letters upper-cased, others as they are.
    static int32_t KeyCodeOf(uint16_t character)
    {
        return character >= u'a' && character <= u'z' ? character - (u'a' - u'A') : character;
    }

    /// A touch contact went down, moved or went up: the left button's events carrying the
    /// contact number (passed as it is) and the held modifiers; the mouse's buttons stay.
    int TouchDown(MControl& window, int32_t contact, MVector2DT<int> position);
    int TouchMove(MControl& window, int32_t contact, MVector2DT<int> position);
    int TouchUp(MControl& window, int32_t contact, MVector2DT<int> position);
    /// The contact (1 .. kTouchContacts) of a platform's finger id: a finger going down takes the
    /// lowest free one, its moves find it, its release frees it; 0 (ignore the finger) when all
    /// are taken or the finger is unknown.
    int ContactForFinger(int64_t finger, bool down, bool up);
    static constexpr int kTouchContacts = 15;

    /// Buttons and modifiers held now.
    uint8_t GetButtons() const { return mButtons; }

    /// Longest time between the presses of a double click.
    static constexpr int64_t kDoubleClickMs = 500;
    /// Largest distance in pixels between them, in each axis.
    static constexpr int kDoubleClickDistance = 4;

private:
    MSystemEventParams MakeEvent(MControl& window, int32_t type, MVector2DT<int> position) const;
    int Send(MControl& window, int32_t type, MVector2DT<int> position);
    int SendTouch(MControl& window, int32_t type, int32_t contact, MVector2DT<int> position);

    uint8_t mButtons = 0;
    Button mLastButton = LeftButton;
    int64_t mLastPressMs = INT64_MIN / 2;
    MVector2DT<int> mLastPressPosition;
    MControl* mLastWindow = nullptr;
    /// The finger id holding each contact.
    int64_t mFingers[kTouchContacts] = {};
    bool mFingerDown[kTouchContacts] = {};
};
