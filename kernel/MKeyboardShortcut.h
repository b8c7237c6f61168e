#pragma once

#include "kernel/MEventParams.h"
#include "kernel/MVector2DT.h"

#include <cstdint>

/// The button and modifier flags of keyboard and mouse records.
namespace MModifierFlags {
constexpr uint8_t kLeftButton = 0x01;
constexpr uint8_t kMiddleButton = 0x02;
constexpr uint8_t kRightButton = 0x04;
/// The three mouse buttons, which shortcut matching ignores.
constexpr uint8_t kMouseButtons = kLeftButton | kMiddleButton | kRightButton;
constexpr uint8_t kCommand = 0x10;
constexpr uint8_t kOption = 0x20;
constexpr uint8_t kShift = 0x40;
} // namespace MModifierFlags

/// Base of objects a keyboard shortcut can carry; an owned one is deleted through it.
class MAttachable
{
public:
    virtual ~MAttachable() = default;
};

namespace MAttachedObjectKind {
/// What an attached object is; kinds other than Object are carried untouched.
enum Enum : int32_t
{
    None = 0,
    Object = 2, ///< an MAttachable, deleted on release when owned
};
} // namespace MAttachedObjectKind

/// An object attached to a shortcut or its record: plain data, copied bitwise. Whoever holds it
/// with the owned flag set must Release it exactly once.
struct MShortcutAttachment
{
    /// An MAttachedObjectKind value.
    int32_t kind = MAttachedObjectKind::None;
    /// The object; owned only when owned is set.
    MAttachable* object = nullptr;
    /// Non-zero when this holder deletes the object on release.
    uint8_t owned = 0;

    /// Deletes an owned Object, then holds nothing (kind None).
    void Release();
    /// The same object without ownership.
    MShortcutAttachment GetBorrowed() const { return {kind, object, 0}; }
};

/// The record of the keyboard-shortcut event. Copies borrow its attached object; moves take
/// it over; destroying the record releases an attached object it owns.
struct MOnKeyboardShortcutParams : MOnNotifyParams
{
    MOnKeyboardShortcutParams() = default;
    /// Copies every field; the copy borrows the attached object.
    MOnKeyboardShortcutParams(const MOnKeyboardShortcutParams& other);
    /// Copies every field and takes over ownership of the attached object; the source keeps
    /// kind and pointer but loses its owned flag.
    MOnKeyboardShortcutParams(MOnKeyboardShortcutParams&& other) noexcept;
    /// Releases the own attached object, then copies as the copy constructor does.
    MOnKeyboardShortcutParams& operator=(const MOnKeyboardShortcutParams& other);
    /// Releases the own attached object, then moves as the move constructor does.
    MOnKeyboardShortcutParams& operator=(MOnKeyboardShortcutParams&& other) noexcept;
    /// Releases the attached object.
    ~MOnKeyboardShortcutParams() { attached.Release(); }

    /// The framework key code.
    int32_t keyCode = 0;
    /// MModifierFlags of the key event.
    uint8_t modifiers = 0;
    /// Where the mouse was.
    MVector2DT<int> position;
    /// 0 for a key press.
    uint8_t keyState = 0;
    /// The object that travels with the record.
    MShortcutAttachment attached;

private:
    // Releases the own object, copies the other fields and holds object in its place.
    void Assign(const MOnKeyboardShortcutParams& other, const MShortcutAttachment& object);
};

template <>
struct MIsRelocatable<MOnKeyboardShortcutParams> : std::true_type
{};

/// The additionals of a keyboard-shortcut handler: which key it answers and the object it
/// hands to its runs. Plain data; the event that holds the handler releases the object.
struct MKeyboardShortcut
{
    /// The framework key code.
    int32_t keyCode = 0;
    /// MModifierFlags the key event must carry.
    uint8_t modifiers = 0;
    /// 0: the event's flags must equal modifiers; else they must contain every bit of it.
    uint8_t subset = 0;
    /// Must equal the record's key-state flag (0 for key presses).
    uint8_t keyState = 0;
    /// Handed, without ownership, to each run of the handler.
    MShortcutAttachment attached;

    /// True when a key event with these values is this shortcut; flags are compared as given.
    bool Matches(int32_t eventKeyCode, uint8_t eventModifiers, uint8_t eventKeyState) const;
    /// As above with the record's values; call PrepareParams on the record first.
    bool Matches(const MOnKeyboardShortcutParams& params) const
    {
        return Matches(params.keyCode, params.modifiers, params.keyState);
    }
    /// Clears the mouse-button bits of the record: a pressed button never changes a match.
    static void PrepareParams(MOnKeyboardShortcutParams& params)
    {
        params.modifiers &= static_cast<uint8_t>(~MModifierFlags::kMouseButtons);
    }
    /// Releases the record's attached object and lends it this shortcut's object, which the
    /// handler keeps owning so that every run receives a live object.
    void HandOver(MOnKeyboardShortcutParams& params) const
    {
        params.attached.Release();
        params.attached = attached.GetBorrowed();
    }
    /// Releases the attached object; called when the handler is unbound.
    void ReleaseAttachedObject() { attached.Release(); }
};
