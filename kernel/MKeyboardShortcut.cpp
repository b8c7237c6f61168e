#include "kernel/MKeyboardShortcut.h"

void MShortcutAttachment::Release()
{
    if (kind == MAttachedObjectKind::Object && object != nullptr && owned != 0)
        delete object;
    *this = MShortcutAttachment();
}

MOnKeyboardShortcutParams::MOnKeyboardShortcutParams(const MOnKeyboardShortcutParams& other)
{
    Assign(other, other.attached.GetBorrowed());
}

MOnKeyboardShortcutParams::MOnKeyboardShortcutParams(MOnKeyboardShortcutParams&& other) noexcept
{
    Assign(other, other.attached);
    other.attached.owned = 0;
}

MOnKeyboardShortcutParams& MOnKeyboardShortcutParams::operator=(const MOnKeyboardShortcutParams& other)
{
    if (this != &other)
        Assign(other, other.attached.GetBorrowed());
    return *this;
}

MOnKeyboardShortcutParams& MOnKeyboardShortcutParams::operator=(MOnKeyboardShortcutParams&& other) noexcept
{
    if (this != &other) {
        Assign(other, other.attached);
        other.attached.owned = 0;
    }
    return *this;
}

void MOnKeyboardShortcutParams::Assign(const MOnKeyboardShortcutParams& other,
                                       const MShortcutAttachment& object)
{
    attached.Release();
    static_cast<MOnNotifyParams&>(*this) = other;
    keyCode = other.keyCode;
    modifiers = other.modifiers;
    position = other.position;
    keyState = other.keyState;
    attached = object;
}

bool MKeyboardShortcut::Matches(int32_t eventKeyCode, uint8_t eventModifiers, uint8_t eventKeyState) const
{
    if (keyState != eventKeyState || keyCode != eventKeyCode)
        return false;
    if (subset == 0)
        return modifiers == eventModifiers;
    return (eventModifiers & modifiers) == modifiers;
}
