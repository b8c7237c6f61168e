#pragma once
// The root the system folders hang from: $VANTREEL_ROOT, or "/" when it is unset, so tests and
// demos can install into a sandbox. Included by .cpp files of io only.
#include "io/MPathFormat.h"
#include "io/detail/NativePath.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace SystemRoot {

/// The root as one spelling, whatever the variable holds ("//", "/./", a link to it): the paths
/// a record keeps from one run are those the next run compares them with.
inline std::string GetCanonical(const char* root)
{
    // Read again only when the variable changes (tests set it).
    thread_local std::string sRaw;
    thread_local std::string sCanonical;
    if (sRaw != root || sCanonical.empty()) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::weakly_canonical(root, error);
        if (error)
            path = std::filesystem::path(root).lexically_normal();
        std::string text = path.string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        sRaw = root;
        sCanonical = text;
    }
    return sCanonical;
}

/// The system folder at the relative path below the root, normalised.
inline MStringT<60> Get(const char* relative)
{
    const char* root = std::getenv("VANTREEL_ROOT");
    const MStringT<60> top = root != nullptr && *root != 0
                                 ? NativePath::FromNative(GetCanonical(root).c_str())
                                 : MStringT<60>("/");
    return MPathFormat<0>::GetCorrectPath(MPathFormat<0>::AppendPath(top, relative));
}

} // namespace SystemRoot
