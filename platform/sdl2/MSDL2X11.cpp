#include "platform/sdl2/MSDL2X11.h"

#include "gui/core/MDisplayLossLog.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include <unistd.h>

namespace {
XErrorHandler gPreviousErrorHandler = nullptr;

int OnX11Error(Display* display, XErrorEvent* error)
{
    // A window can go between a request that names it and the server's answer: a window
    // manager destroys the frame of a window hidden while it was still framing it, and SDL
    // then asks where a window is that no longer exists. Nothing is left to do for it; Xlib's
    // own handler would end the program. Other errors go where they went before.
    if (error->error_code == BadWindow)
        return 0;
    return gPreviousErrorHandler != nullptr ? gPreviousErrorHandler(display, error) : 0;
}

[[noreturn]] int OnX11ConnectionLost(Display*)
{
    // The X server is gone (the session ended, the server crashed). Xlib's own handler calls
    // exit, whose destructors close the windows through the dead connection and spin there for
    // good; nothing of ours can reach the screen any more, so the process ends here. The kernel
    // frees the settings lock; an unfinished download resumes on the next run. Xlib calls this
    // in the thread's own context, not in a signal: the log takes a line if its lock is free.
    MLogDisplayLoss("The connection to the display was lost: the program ends.");
    static const char line[] = "vantreel: the connection to the display was lost.\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    _exit(1);
}

Display* X11Display(SDL_Window* window, ::Window* handle)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    *handle = info.info.x11.window;
    return info.info.x11.display;
}
} // namespace

void MSetX11Class(SDL_Window* window, const char* instanceName, const char* className)
{
    ::Window handle = 0;
    Display* display = X11Display(window, &handle);
    if (display == nullptr)
        return;
    std::string instance = instanceName, name = className;
    XClassHint hint;
    hint.res_name = instance.data();
    hint.res_class = name.data();
    XSetClassHint(display, handle, &hint);
    XFlush(display);
}

void MSetX11TransientFor(SDL_Window* window, SDL_Window* owner)
{
    ::Window handle = 0, ownerHandle = 0;
    Display* display = X11Display(window, &handle);
    if (display == nullptr || X11Display(owner, &ownerHandle) == nullptr)
        return;
    XSetTransientForHint(display, handle, ownerHandle);
    XFlush(display);
}

unsigned long MGetX11Window(SDL_Window* window)
{
    ::Window handle = 0;
    return X11Display(window, &handle) != nullptr ? handle : 0;
}

int MGetX11ConnectionFd(SDL_Window* window)
{
    ::Window handle = 0;
    Display* display = X11Display(window, &handle);
    return display != nullptr ? ConnectionNumber(display) : -1;
}

bool MFlushX11AndCheckQueued(SDL_Window* window)
{
    ::Window handle = 0;
    Display* display = X11Display(window, &handle);
    if (display == nullptr)
        return false;
    XFlush(display);
    return XEventsQueued(display, QueuedAlready) > 0;
}

void MSetX11ErrorHandling()
{
    XErrorHandler previous = XSetErrorHandler(&OnX11Error);
    if (previous != &OnX11Error)
        gPreviousErrorHandler = previous;
    XSetIOErrorHandler(&OnX11ConnectionLost);
}
