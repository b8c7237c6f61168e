#include "gui/core/MEventTranslator.h"

#include "gui/core/MControl.h"

#include <cmath>
#include <cstdlib>

namespace {
uint8_t ButtonBit(MEventTranslator::Button button)
{
    switch (button) {
    case MEventTranslator::MiddleButton:
        return MButtonBits::Middle;
    case MEventTranslator::RightButton:
        return MButtonBits::Right;
    default:
        return MButtonBits::Left;
    }
}

// Event types come in left, right, middle order.
int32_t TypeFor(int32_t leftType, MEventTranslator::Button button)
{
    switch (button) {
    case MEventTranslator::RightButton:
        return leftType + 1;
    case MEventTranslator::MiddleButton:
        return leftType + 2;
    default:
        return leftType;
    }
}
} // namespace

void MEventTranslator::SetModifiers(bool ctrl, bool alt, bool shift)
{
    mButtons &= MButtonBits::Left | MButtonBits::Middle | MButtonBits::Right;
    if (ctrl)
        mButtons |= MButtonBits::Command;
    if (alt)
        mButtons |= MButtonBits::Option;
    if (shift)
        mButtons |= MButtonBits::Shift;
}

MSystemEventParams MEventTranslator::MakeEvent(MControl& window, int32_t type, MVector2DT<int> position) const
{
    MSystemEventParams params;
    params.Target = &window;
    params.Type = type;
    params.Position = position;
    params.Buttons = mButtons;
    return params;
}

int MEventTranslator::Send(MControl& window, int32_t type, MVector2DT<int> position)
{
    return window.EventDispatcher(MakeEvent(window, type, position));
}

int MEventTranslator::ButtonDown(MControl& window, Button button, MVector2DT<int> position, int64_t timeMs,
                                 int platformClicks)
{
    mButtons |= ButtonBit(button);
    const bool isDouble = platformClicks > 0
                              ? platformClicks == 2
                              : mLastWindow == &window && button == mLastButton &&
                                    timeMs - mLastPressMs <= kDoubleClickMs &&
                                    std::abs(position.x - mLastPressPosition.x) <= kDoubleClickDistance &&
                                    std::abs(position.y - mLastPressPosition.y) <= kDoubleClickDistance;
    mLastWindow = &window;
    mLastButton = button;
    mLastPressPosition = position;
    if (isDouble) {
        // A third press starts a new pair.
        mLastPressMs = INT64_MIN / 2;
        MControlWatch alive(&window);
        const int handled = Send(window, TypeFor(MSystemEventType::LMouseButtonDblClick, button), position);
        if (handled != 0 || !alive.IsAlive())
            return handled != 0 ? handled : 1;
    } else {
        mLastPressMs = timeMs;
    }
    return Send(window, TypeFor(MSystemEventType::LMouseButtonDown, button), position);
}

int MEventTranslator::ButtonUp(MControl& window, Button button, MVector2DT<int> position)
{
    mButtons &= static_cast<uint8_t>(~ButtonBit(button));
    return Send(window, TypeFor(MSystemEventType::LMouseButtonUp, button), position);
}

int MEventTranslator::MouseMove(MControl& window, MVector2DT<int> position)
{
    return Send(window, MSystemEventType::MouseMove, position);
}

int MEventTranslator::SendTouch(MControl& window, int32_t type, int32_t contact, MVector2DT<int> position)
{
    MSystemEventParams params = MakeEvent(window, type, position);
    constexpr uint8_t modifiers = MButtonBits::Command | MButtonBits::Option | MButtonBits::Shift;
    params.Buttons = static_cast<uint8_t>((mButtons & modifiers) |
                                          (type == MSystemEventType::LMouseButtonUp ? 0 : MButtonBits::Left));
    params.ContactNumber = contact;
    return window.EventDispatcher(params);
}

int MEventTranslator::TouchDown(MControl& window, int32_t contact, MVector2DT<int> position)
{
    return SendTouch(window, MSystemEventType::LMouseButtonDown, contact, position);
}

int MEventTranslator::TouchMove(MControl& window, int32_t contact, MVector2DT<int> position)
{
    return SendTouch(window, MSystemEventType::MouseMove, contact, position);
}

int MEventTranslator::TouchUp(MControl& window, int32_t contact, MVector2DT<int> position)
{
    return SendTouch(window, MSystemEventType::LMouseButtonUp, contact, position);
}

int MEventTranslator::ContactForFinger(int64_t finger, bool down, bool up)
{
    for (int i = 0; i < kTouchContacts; ++i) {
        if (!mFingerDown[i] || mFingers[i] != finger)
            continue;
        if (up)
            mFingerDown[i] = false;
        return i + 1;
    }
    if (!down)
        return 0;
    for (int i = 0; i < kTouchContacts; ++i) {
        if (mFingerDown[i])
            continue;
        mFingerDown[i] = true;
        mFingers[i] = finger;
        return i + 1;
    }
    return 0;
}

int MEventTranslator::Wheel(MControl& window, MVector2DT<int> position, double notches)
{
    const int delta = static_cast<int>(std::lround(notches * 120.0));
    if (delta == 0)
        return 0;
    MSystemEventParams params = MakeEvent(window, MSystemEventType::MouseWheel, position);
    params.WheelDelta = delta;
    return window.EventDispatcher(params);
}

int MEventTranslator::Key(MControl& window, int32_t keyCode, bool down, MVector2DT<int> position)
{
    MSystemEventParams params =
        MakeEvent(window, down ? MSystemEventType::KeyDown : MSystemEventType::KeyUp, position);
    params.KeyCode = keyCode;
    return window.EventDispatcher(params);
}

int MEventTranslator::Character(MControl& window, uint16_t character, MVector2DT<int> position)
{
    MSystemEventParams params = MakeEvent(window, MSystemEventType::Char, position);
    params.Character = character;
    return window.EventDispatcher(params);
}

bool MEventTranslator::TypedCharacter(MControl& window, uint16_t character, MVector2DT<int> position)
{
    MControlWatch alive(&window);
    if (Character(window, character, position) != 0)
        return true;
    if (alive.IsAlive())
        Key(window, KeyCodeOf(character), true, position);
    if (alive.IsAlive())
        Key(window, KeyCodeOf(character), false, position);
    return false;
}
