#pragma once

#include "graphics/MAlphaMask.h"
#include "gui/controls/MCheckBox.h"
#include "gui/core/MControl.h"
#include "kernel/MCharFilter.h"

#include <cstdint>

class MLayout;

/// The on-screen keyboard: rows of letter keys with a space bar, a block of digit keys, the
/// editing keys (Backspace, Delete, and Tab and Enter on a multi-line keyboard) and a folding
/// panel with the choice of capitals and the symbol keys. Only the keys the character filter
/// accepts are offered. A pressed key becomes the key event the platform would have delivered
/// and goes straight to EditTarget's Event; a target that is an MEditCaret also decides the
/// capital of a letter under "Auto Caps". A keyboard without a target sends nothing. GUI thread
/// only.
class MKeyboardControl : public MControl
{
public:
    /// The tag under which every key button carries its key value.
    static constexpr int32_t kKeyTag = 0;
    /// The character classes offered without a filter: letters, digits and both symbol groups.
    static constexpr uint8_t kDefaultMask = 0x17;

    /// Builds the whole keyboard; filter may be null (every key offered). multiLine adds Tab and
    /// Enter and stacks the panels upwards from the bottom.
    MKeyboardControl(MControl& parent, const MStringT<60>& id, const MCharFilter::Interface* filter,
                     char multiLine);
    ~MKeyboardControl() override;

    /// A line of one key per character in parent's last layout, inside the margins; keys the
    /// filter refuses are disabled.
    void CreateButtonLine(MControl& parent, const MStringT<60>& keys, const MCharFilter::Interface* filter,
                          int leftMargin, int rightMargin);
    /// A character key or the space bar was pressed: sends the character, its case chosen.
    void OnPressCharacter(MOnClickParams& params);
    /// An editing key was pressed: sends its key down and key up.
    void OnPressKey(MOnClickParams& params);

    /// "Auto Caps" chosen: capitals follow the sentence.
    char AutoCapsMode = 1;
    /// "Caps Lock" chosen: letters go out as capitals.
    char CapsLockMode = 0;
    /// Keeps the three case check boxes exclusive.
    MCheckBoxGroup CaseGroup;
    MAlphaMask EnterIcon;
    MAlphaMask BackspaceIcon;
    /// Where a host places its copy of the edit field.
    MLayout* EditLayout = nullptr;
    /// The bottom layout where a host places its own buttons.
    MLayout* HostLayout = nullptr;
    /// The control the key events go to; set by the edit that made the keyboard. Watched, so
    /// a target deleted before the keyboard reads as none.
    MControlWatch EditTarget;

private:
    /// The key value of the pressed button; null without one or without a target.
    const MAttachedValue* PressedKeyValue(const MOnClickParams& params) const;
    /// A key event to EditTarget, position and buttons taken from the window system.
    MSystemEventParams MakeEvent(int32_t type) const;
    /// The character's case by the case modes and, under Auto Caps, the text before the
    /// insertion point.
    MChar ChooseCase(MChar ch) const;
};

/// The icon masks of the Enter and Backspace keys ("MASK" blocks).
extern const unsigned char MKeyboardControlEnter[];
extern const int MKeyboardControlEnterSize;
extern const unsigned char MKeyboardControlBackspace[];
extern const int MKeyboardControlBackspaceSize;
