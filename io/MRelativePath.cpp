/*
 * Decides whether a relative path stays below the folder it is joined to, and cuts an accepted one
 * into components. The check works on the text alone and does not touch the disk, so links are
 * beyond it.
 */
#include "io/MRelativePath.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

bool MRelativePath::IsSafe(const MStringT<60>& path)
{
    const int length = path.GetLength();
    int componentStart = 0;
    for (int i = 0; i <= length; ++i) {
        // The end counts as one more "/", so the last component meets the same tests as the
        // others. In "a/.." the pass at i = 4 sees size 2 from index 2 and refuses.
        const MChar c = i < length ? path[i] : MChar('/');
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == '\\')
            return false;
        if (c != '/')
            continue;
        const int size = i - componentStart;
        if (size == 0)
            return false; // empty path, leading "/" (absolute), "//" or a trailing "/"
        // Only the exact names "." and ".." are refused; ".a" and "..." pass.
        if (path[componentStart] == '.' && (size == 1 || (size == 2 && path[componentStart + 1] == '.')))
            return false;
        componentStart = i + 1;
    }
    return true;
}

void MRelativePath::Check(const MStringT<60>& path)
{
    if (!IsSafe(path))
        throw MException("", MStringT<60>::Format("Unsafe path \"{0}\" refused.").arg(path), 0);
}

bool MRelativePath::IsSafeName(const MStringT<60>& name)
{
    return IsSafe(name) && name.SearchCST(MStringT<60>("/"), 0) < 0;
}

void MRelativePath::CheckName(const MStringT<60>& name)
{
    if (!IsSafeName(name))
        throw MException("", MStringT<60>::Format("Unsafe path \"{0}\" refused.").arg(name), 0);
}

MStringList MRelativePath::Split(const MStringT<60>& path)
{
    MStringList components;
    int start = 0;
    for (int i = 0; i <= path.GetLength(); ++i) {
        if (i == path.GetLength() || path[i] == '/') {
            components.Add(path.GetSubString(start, i - start));
            start = i + 1;
        }
    }
    return components;
}
