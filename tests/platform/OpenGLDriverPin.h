#pragma once

// Keeps the OpenGL driver libraries a test program loaded mapped until it exits: the driver
// keeps a few allocations of its own for the process's life, and once its library is unloaded
// (when the last display closes) the leak checker can no longer name, and so not suppress,
// them. Test-only.

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

/// Marks every loaded Mesa or GLVND vendor library as never to be unloaded. Call after the
/// first OpenGL context has been made.
inline void PinOpenGLDrivers()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name != nullptr &&
                (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libGLX_mesa") != nullptr ||
                 std::strstr(name, "libgallium") != nullptr || std::strstr(name, "libglapi") != nullptr))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

/// Has Mesa's software driver draw on the calling thread instead of its worker threads, unless
/// the environment says otherwise. Its workers live until the process ends, and the leak
/// checker's stop of them at exit crashed now and then on a loaded machine. Call before the
/// first OpenGL context is made.
inline void DrawOnTheCallingThread()
{
    setenv("LP_NUM_THREADS", "0", 0);
}

/// What the leak checker leaves alone in a program that draws with OpenGL through SDL: the
/// session bus library's buffer (SDL's input-method support) and the OpenGL drivers' own.
inline constexpr const char* kOpenGLLeakSuppressions =
    "leak:libdbus-1.so\nleak:_dri.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:libglapi.so\n";
