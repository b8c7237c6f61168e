#pragma once

#include "kernel/MString.h"
#include "kernel/MStringList.h"

/// The one rule for paths that come from outside (package entries, installer definitions) and
/// are placed under a folder of ours: a relative path of non-empty components separated by "/",
/// none of them "." or "..", with no backslash, no NUL and no control character. Such a path
/// can never name anything outside the folder it is joined to (links aside: see MTargetFolder).
class MRelativePath
{
public:
    /// True when the path follows the rule.
    [[nodiscard]] static bool IsSafe(const MStringT<60>& path);
    /// Raises "Unsafe path \"{0}\" refused." (code 0) unless the path follows the rule.
    static void Check(const MStringT<60>& path);
    /// True for one component the rule accepts: a name that stays in its folder.
    [[nodiscard]] static bool IsSafeName(const MStringT<60>& name);
    /// Raises the unsafe-path error unless the name is one component the rule accepts.
    static void CheckName(const MStringT<60>& name);
    /// The components of a path that follows the rule (Check first).
    [[nodiscard]] static MStringList Split(const MStringT<60>& path);
};
