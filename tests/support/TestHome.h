#pragma once
// A home of its own for a test, fuzz or benchmark program: HOME and the XDG folders point into a
// folder the program made, so the window states, settings, logs and caches of the code it runs
// never reach the user's own. Test-only.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <sys/stat.h>

/// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR
/// at new folders below `folder` ("home" and its defaults, a private "runtime"); false when one
/// cannot be made, with the variables left as they were from that one on.
inline bool UseHomeBelow(const std::string& folder)
{
    const std::string home = folder + "/home";
    const std::pair<const char*, std::string> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_STATE_HOME", home + "/.local/state"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_RUNTIME_DIR", folder + "/runtime"},
    };
    for (const auto& [name, path] : folders) {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (error)
            return false;
        setenv(name, path.c_str(), 1);
    }
    chmod((folder + "/runtime").c_str(), 0700);
    return true;
}
