// The window module's entry: the desktop window system, made for the program that loaded it.
#include "app/MWindowSystemModule.h"
#include "kernel/MException.h"
#include "platform/sdl2/MWindowSystemSDL2.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) MWindowSystem*
VantreelCreateWindowSystem(MStringT<60>* problem)
{
    // The reason crosses back as text: the program decides what a failed start means.
    try {
        return new MWindowSystemSDL2();
    } catch (const MException& e) {
        *problem = MStringT<60>(e.message);
        return nullptr;
    }
}

// The program names the entry by this type; a change of either breaks the build here.
static_assert(std::is_same_v<decltype(&VantreelCreateWindowSystem), MWindowSystemModule::Factory>);
