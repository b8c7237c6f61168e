/*
 * Composes, splits and normalises paths as texts, keeping no state of its own between calls. The
 * extracting methods all find the file name through FindLastSeparator, so they agree on where it
 * begins. GetCorrectPath makes a path absolute and may ask GetCurrentPath, which in turn
 * normalises its result with GetCorrectPath. GetRelativePath builds its answer with AppendPath and
 * relies on the way that method lets leading ".." components pile up.
 */
#include "io/MPathFormat.h"

#include "io/detail/NativePath.h"
#include "io/detail/UserHome.h"
#include "io/detail/VolumeFolders.h"
#include "kernel/MStringList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

using Text = MStringT<60>;

int FindLast(const Text& text, MChar c)
{
    for (int i = text.GetLength() - 1; i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

// The last "\" wins over any "/", as paths from the other platform's files may hold both.
int FindLastSeparator(const Text& text)
{
    const int backslash = FindLast(text, u'\\');
    return backslash >= 0 ? backslash : FindLast(text, u'/');
}

bool EqualAsNames(const Text& a, const Text& b)
{
    // Texts of different length are unequal whatever the comparison itself would treat as the
    // same.
    return a.GetLength() == b.GetLength() && Text::CompareStrings(a, 0, b, 0, 2147483647) == 0;
}

// True when the characters from start are exactly the ASCII text.
bool MatchesAt(const Text& text, int start, const char* ascii)
{
    const int length = static_cast<int>(std::strlen(ascii));
    // EndsWith passes a negative start when the suffix is longer than the text; that counts as no
    // match.
    if (start < 0 || start + length > text.GetLength())
        return false;
    for (int i = 0; i < length; ++i)
        if (text[start + i] != MChar(ascii[i]))
            return false;
    return true;
}

bool StartsWith(const Text& text, const char* prefix)
{
    return MatchesAt(text, 0, prefix);
}

bool EndsWith(const Text& text, const char* suffix)
{
    return MatchesAt(text, text.GetLength() - static_cast<int>(std::strlen(suffix)), suffix);
}

bool IsExactly(const Text& text, const char* ascii)
{
    return text.GetLength() == static_cast<int>(std::strlen(ascii)) && MatchesAt(text, 0, ascii);
}

bool IsSingleSeparator(const Text& text)
{
    return text.GetLength() == 1 && (text[0] == u'/' || text[0] == u'\\');
}

} // namespace

template <int Variant>
MStringT<60> MPathFormat<Variant>::GetCorrectPath(MStringT<60> path)
{
    if (path.IsEmpty())
        return "/";
    path.ReplaceAll(u'\\', u'/');
    // The length test keeps "/" from becoming empty, which the reads of path[0] below could not
    // take. Dropping the slash before "~" is handled makes "~/" give just the home folder.
    if (path.GetLength() > 1 && path[path.GetLength() - 1] == u'/')
        path.Delete(path.GetLength() - 1, 1);
    // GetCurrentPath passes its absolute path back in here; returning before the current folder is
    // asked for keeps the two from calling each other endlessly.
    if (path[0] == u'/')
        return path;
    if (path[0] == u'~') {
        const Text home = UserHome::Find();
        if (!home.IsEmpty()) {
            path.Delete(0, 1);
            path.InsertT(0, home);
            return path;
        }
    }
    Text result = GetCurrentPath();
    result << Text("/") << path;
    return result;
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::GetCurrentPath()
{
    // Folders may lie deeper than any fixed buffer: grow until getcwd succeeds.
    std::vector<char> buffer(512);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE alone means the buffer was too small. Any other error, such as a current folder
        // that was removed, would not go away with more room.
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return GetCorrectPath(NativePath::FromNative(buffer.data()));
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::AppendPath(MStringT<60> folder, MStringT<60> relative)
{
    if (IsSingleSeparator(folder)) {
        if (relative.IsEmpty() || relative[0] == u'/')
            return relative;
        relative.InsertT(0, folder);
        return relative;
    }
    if (folder.IsEmpty())
        return relative;
    if (relative.IsEmpty() || IsSingleSeparator(relative))
        return folder;
    if (folder[folder.GetLength() - 1] != u'/')
        folder << Text("/");
    if (relative[0] == u'/')
        relative.Delete(0, 1);
    // Leading ".." climb out of the folder, except past a folder that is itself made of "..",
    // so chains of them build up when relative paths are joined.
    while (folder.GetLength() > 1 && (IsExactly(relative, "..") || StartsWith(relative, "../"))) {
        const int length = folder.GetLength();
        // A folder ending in a ".." component must not be cut: ".." joined with ".." has to become
        // "../..". A name that merely ends in two dots, as in "a../", is still climbed out of.
        const bool climbs =
            length == 2 || !EndsWith(folder, "../") || (length > 3 && folder[length - 4] != u'/');
        if (!climbs)
            break;
        relative.Delete(0, 3);
        int cut = -1;
        // The search starts before the trailing "/". For "/a/b/" and "../c" it stops at index 2,
        // keeps "/a/" and the result is "/a/c".
        for (int i = length - 2; i >= 0; --i)
            if (folder[i] == u'/') {
                cut = i;
                break;
            }
        // The only component of a relative folder is used up, and further ".." stay in the text:
        // "a" with "../../b" gives "../b".
        if (cut < 0) {
            folder = Text();
            break;
        }
        folder.Delete(cut + 1, length);
    }
    folder << relative;
    return folder;
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::ExtractPath(const MStringT<60>& path)
{
    const int separator = FindLastSeparator(path);
    // Covers both no separator (-1) and a leading one (0).
    if (separator <= 0)
        return "/";
    return path.GetSubString(0, separator);
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::ExtractFileName(const MStringT<60>& path)
{
    const int separator = FindLastSeparator(path);
    if (separator < 0)
        return path;
    return path.GetSubString(separator + 1, path.GetLength());
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::ExtractFileNameNoExt(const MStringT<60>& path)
{
    const Text name = ExtractFileName(path);
    // Only the last "." counts, so "a.tar.gz" gives "a.tar"; a name like ".profile" gives the
    // empty text.
    const int dot = FindLast(name, u'.');
    return dot < 0 ? name : name.GetSubString(0, dot);
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::ExtractExtension(const MStringT<60>& path)
{
    const Text name = ExtractFileName(path);
    const int dot = FindLast(name, u'.');
    return dot < 0 ? Text() : name.GetSubString(dot + 1, name.GetLength());
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::ExtractFilePathNoExt(const MStringT<60>& path)
{
    const Text extension = ExtractExtension(path);
    if (extension.IsEmpty())
        return path;
    // The extra 1 is the ".": "/a/b.txt" has 8 characters, 3 of them extension, so 4 remain,
    // "/a/b".
    return path.GetSubString(0, path.GetLength() - extension.GetLength() - 1);
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::ChangeExtension(MStringT<60> path, const MStringT<60>& extension)
{
    const int separator = FindLastSeparator(path);
    const int dot = FindLast(path, u'.');
    // A "." inside a folder name is no extension: "/a.b/c" has its dot at 2 and its separator at
    // 4, so "txt" gives "/a.b/c.txt". Otherwise the old "." stays and only what follows it is
    // replaced.
    if (dot >= 0 && (dot > separator || separator <= 0))
        path.Delete(dot + 1, path.GetLength());
    else
        path << Text(".");
    path << extension;
    return path;
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::AppendExtension(MStringT<60> path, const MStringT<60>& extension)
{
    path << Text(".") << extension;
    return path;
}

template <int Variant>
MStringT<60> MPathFormat<Variant>::GetRelativePath(const MStringT<60>& path, const MStringT<60>& base)
{
    if (EqualAsNames(path, base))
        return Text();
    if (base.IsEmpty() || IsExactly(base, "/"))
        return path;
    MStringList pathParts;
    MStringList baseParts;
    path.Split(u'/', pathParts);
    base.Split(u'/', baseParts);
    const int shorter = std::min(pathParts.GetCount(), baseParts.GetCount());
    int common = 0;
    while (common < shorter && EqualAsNames(pathParts[common], baseParts[common]))
        ++common;
    if (common == 0)
        return path;
    Text result;
    // One ".." for each base component beyond the common ones, then the rest of the path: "a/b/c"
    // relative to "a/d" shares one component and becomes "../b/c".
    for (int i = common; i < baseParts.GetCount(); ++i)
        result = AppendPath(result, "..");
    for (int i = common; i < pathParts.GetCount(); ++i)
        result = AppendPath(result, pathParts[i]);
    return result;
}

template <int Variant>
bool MPathFormat<Variant>::IsDrivePath(const MStringT<60>& path)
{
    // Only the direct parent is compared, so "/Volumes/Disk" matches while "/Volumes/Disk/x" does
    // not.
    const Text folder = ExtractPath(path);
    if (EqualAsNames(folder, VolumeFolders::kVirtualName))
        return true;
    const MStringList folders = VolumeFolders::GetFolders();
    for (int i = 0; i < folders.GetCount(); ++i)
        if (EqualAsNames(folder, folders[i]))
            return true;
    return false;
}

// The method bodies are visible only here and the header declares this instance extern, so without
// this line its users would not link.
template class MPathFormat<0>;
