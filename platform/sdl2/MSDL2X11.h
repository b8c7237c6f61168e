#pragma once

struct SDL_Window;

// What SDL does not offer, done through Xlib on SDL's window handle. Each does nothing on
// another video driver.

/// Sets WM_CLASS (instance and class name); the window manager reads it before mapping.
void MSetX11Class(SDL_Window* window, const char* instanceName, const char* className);
/// Keeps the window above its owner and tells the window manager it belongs to it.
void MSetX11TransientFor(SDL_Window* window, SDL_Window* owner);
/// The X11 window id; 0 on another driver.
unsigned long MGetX11Window(SDL_Window* window);
/// The X server connection's descriptor; -1 on another driver.
int MGetX11ConnectionFd(SDL_Window* window);
/// Sends what Xlib holds back and tells whether it has events read already (no round trip).
bool MFlushX11AndCheckQueued(SDL_Window* window);
/// From now on an X error about a window that no longer exists (BadWindow) is passed over
/// instead of ending the program, other errors are handled as before, and a lost connection to
/// the X server ends the process at once with 1 and a line on standard error (and one in the
/// program log when it can take it at once, MLogDisplayLoss).
void MSetX11ErrorHandling();
