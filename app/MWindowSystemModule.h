#pragma once

#include "gui/core/MWindowSystem.h"
#include "kernel/MString.h"

#include <memory>

/// The desktop window system (SDL2 with its OpenGL drawer) lives in a module beside the program,
/// loaded only by a window run: a silent run then maps none of the display, sound and GL
/// libraries it never uses. The module binds to the program's own copy of the framework, which
/// the program exports.
namespace MWindowSystemModule {

/// The module's file name, in the program's own folder.
inline constexpr char kFileName[] = "vantreel-window.so";
/// Its one entry: `MWindowSystem* VantreelCreateWindowSystem(MStringT<60>* problem)` makes the
/// desktop window system, or returns null with the reason in problem.
inline constexpr char kFactoryName[] = "VantreelCreateWindowSystem";
using Factory = MWindowSystem* (*)(MStringT<60>* problem);

/// Loads the module beside programPath (never through a search path) and makes the desktop
/// window system; null with the reason in problem when the module cannot be loaded or the
/// system cannot start. The module stays loaded for the process's life.
std::unique_ptr<MWindowSystem> Create(const MStringT<60>& programPath, MStringT<60>& problem);

} // namespace MWindowSystemModule
