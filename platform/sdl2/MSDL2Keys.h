#pragma once

#include <cstdint>

/// How one key of the keyboard reaches a window: its key code and whether a character goes first.
struct MSDL2Key
{
    enum Kind
    {
        /// Only the key code (arrows, function keys, Escape, Backspace).
        Direct,
        /// On a press the character first (Character, or the typed text), then the key code unless
        /// a handler took the character (Tab, Return, Space, the keypad).
        WithCharacter,
        /// On a press the typed character first; the key code is the character, letters in
        /// upper case.
        Plain,
        /// Not a key of ours (modifier keys alone).
        None
    };
    Kind KeyKind = None;
    int32_t KeyCode = 0;
    /// The character of a with-character key when the platform types none (Tab, Return, keypad
    /// Enter); 0 to take the typed text.
    uint16_t Character = 0;
};

/// The key table: an SDL key (SDL_Keycode) to the toolkit's key code and kind.
MSDL2Key MTranslateSDL2Key(int32_t sdlKey);
