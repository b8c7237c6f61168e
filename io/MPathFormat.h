#pragma once

#include "kernel/MString.h"

/// Path texts: composing, splitting and normalising paths with "/" between components. Static
/// operations only; the program uses the instance MPathFormat<0>. Only GetCorrectPath and
/// GetCurrentPath look outside the text (the home folder and the current folder); none of them
/// throws.
/// ExtractPath, ExtractFileName, ChangeExtension and what builds on them also accept "\" as
/// separator: the last "\" of the text wins over any "/".
template <int Variant>
class MPathFormat
{
public:
    /// The absolute path: "\" turned into "/", one trailing "/" dropped, a leading "~" replaced
    /// by the home folder (io/detail/UserHome.h; without one "~" is a name), a relative text put
    /// after the current folder; the empty text gives "/".
    [[nodiscard]] static MStringT<60> GetCorrectPath(MStringT<60> path);
    /// The process's current folder, normalised; "/" when it cannot be read.
    [[nodiscard]] static MStringT<60> GetCurrentPath();
    /// The folder joined with the relative path; leading ".." components climb out of the folder.
    [[nodiscard]] static MStringT<60> AppendPath(MStringT<60> folder, MStringT<60> relative);
    /// The text before the last separator; "/" when that is the first character or there is none.
    [[nodiscard]] static MStringT<60> ExtractPath(const MStringT<60>& path);
    /// The text after the last separator (empty after a trailing one); the whole path without one.
    [[nodiscard]] static MStringT<60> ExtractFileName(const MStringT<60>& path);
    /// The file name cut before its last "."; the whole name when it has none.
    [[nodiscard]] static MStringT<60> ExtractFileNameNoExt(const MStringT<60>& path);
    /// What follows the last "." of the file name, case kept; empty without a ".".
    [[nodiscard]] static MStringT<60> ExtractExtension(const MStringT<60>& path);
    /// The path without a non-empty extension and its "."; else the path unchanged.
    [[nodiscard]] static MStringT<60> ExtractFilePathNoExt(const MStringT<60>& path);
    /// The path with its extension replaced, or "." and the extension added when it has none.
    [[nodiscard]] static MStringT<60> ChangeExtension(MStringT<60> path, const MStringT<60>& extension);
    /// The path, ".", and the extension, always (an empty extension leaves a trailing ".").
    [[nodiscard]] static MStringT<60> AppendExtension(MStringT<60> path, const MStringT<60>& extension);
    /// The path relative to the base folder (names compared ignoring case and diacritics); the
    /// empty text when they are equal, the path unchanged when they share no leading component.
    [[nodiscard]] static MStringT<60> GetRelativePath(const MStringT<60>& path, const MStringT<60>& base);
    /// True when the path names a mounted volume directly inside one of the volume folders
    /// ("/Volumes", and on Linux /media/$USER, /run/media/$USER and /mnt).
    [[nodiscard]] static bool IsDrivePath(const MStringT<60>& path);
};

extern template class MPathFormat<0>;
