#pragma once
// The root the system folders hang from: $VANTREEL_ROOT, or "/" when it is unset, so tests and
// demos can install into a sandbox. Included by .cpp files of io only.
#include "io/MPathFormat.h"
#include "io/detail/NativePath.h"

#include <cstdlib>

namespace SystemRoot {

/// The system folder at the relative path below the root, normalised.
inline MStringT<60> Get(const char* relative)
{
    const char* root = std::getenv("VANTREEL_ROOT");
    const MStringT<60> top = root != nullptr && *root != 0 ? NativePath::FromNative(root) : MStringT<60>("/");
    return MPathFormat<0>::GetCorrectPath(MPathFormat<0>::AppendPath(top, relative));
}

} // namespace SystemRoot
