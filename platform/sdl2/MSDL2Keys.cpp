#include "platform/sdl2/MSDL2Keys.h"

#include <SDL2/SDL_keycode.h>

MSDL2Key MTranslateSDL2Key(int32_t sdlKey)
{
    using K = MSDL2Key;
    switch (sdlKey) {
    case SDLK_UP:
        return {K::Direct, 30};
    case SDLK_DOWN:
        return {K::Direct, 31};
    case SDLK_LEFT:
        return {K::Direct, 28};
    case SDLK_RIGHT:
        return {K::Direct, 29};
    case SDLK_INSERT:
        return {K::Direct, 5};
    case SDLK_DELETE:
        return {K::Direct, 127};
    case SDLK_HOME:
        return {K::Direct, 1};
    case SDLK_END:
        return {K::Direct, 4};
    case SDLK_PAGEUP:
        return {K::Direct, 11};
    case SDLK_PAGEDOWN:
        return {K::Direct, 12};
    case SDLK_PRINTSCREEN:
        return {K::Direct, 321};
    case SDLK_HELP:
        return {K::Direct, 114};
    case SDLK_BACKSPACE:
        return {K::Direct, 8};
    case SDLK_ESCAPE:
        return {K::Direct, 27};
    // Tab and Return are keys only: an unused Return reaches the default buttons, and a
    // multi-line edit makes its own line feed of it.
    case SDLK_TAB:
        return {K::Direct, 9};
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return {K::Direct, 13};
    case SDLK_SPACE:
        return {K::Plain, 32};
    case SDLK_KP_MULTIPLY:
        return {K::WithCharacter, 266};
    case SDLK_KP_PLUS:
        return {K::WithCharacter, 267};
    case SDLK_KP_MINUS:
        return {K::WithCharacter, 268};
    case SDLK_KP_PERIOD:
        return {K::WithCharacter, 269};
    case SDLK_KP_DIVIDE:
        return {K::WithCharacter, 270};
    default:
        break;
    }
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return {K::Direct, 300 + (sdlKey - SDLK_F1)};
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9)
        return {K::WithCharacter, 257 + (sdlKey - SDLK_KP_1)};
    if (sdlKey == SDLK_KP_0)
        return {K::WithCharacter, 256};
    // Keys that type a character carry it as their SDL key (below the scancode mask).
    if (sdlKey > 32 && sdlKey < 0x10000 && (sdlKey & SDLK_SCANCODE_MASK) == 0 && sdlKey != SDLK_DELETE) {
        const int32_t code = sdlKey >= 'a' && sdlKey <= 'z' ? sdlKey - 'a' + 'A' : sdlKey;
        return {K::Plain, code};
    }
    return {};
}
