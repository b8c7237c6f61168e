#pragma once

#include <cstdint>

/// How one key of the keyboard reaches a window: its key code and whether a character goes first.
struct MSDL2Key
{
    enum Kind
    {
        /// Only the key code (arrows, function keys, Escape, Backspace, Tab, Return).
        Direct,
        /// On a press the typed text first, then the key's own code unless a handler took a
        /// character (the keypad).
        WithCharacter,
        /// On a press the typed character first; the key code is the character, letters in
        /// upper case.
        Plain,
        /// Not a key of ours (modifier keys alone).
        None
    };
    Kind KeyKind = None;
    int32_t KeyCode = 0;
};

/// The key table: an SDL key (SDL_Keycode) to the toolkit's key code and kind.
MSDL2Key MTranslateSDL2Key(int32_t sdlKey);
