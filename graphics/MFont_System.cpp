// The system font list: the scan of the font folders with its cache "SystemFonts11all.cache",
// and the look-up of a face's file with its cache "SystemFonts11.cache".
#include "graphics/MFont.h"

#include "graphics/detail/FontSystem.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "kernel/MBuffer.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

// The single text order of this code: the sorts and the binary searches all go through it. A
// search over a list sorted by a different rule would miss entries, so change the order here and
// not at one caller. Both strings are compared from their first character with no practical length
// limit.
int CompareText(const MStringT<60>& left, const MStringT<60>& right)
{
    return MStringT<60>::CompareStrings(left, 0, right, 0, 2147483647);
}

// Orders by face, then upright before italic, then light before bold. One face with four styles
// therefore lies as regular, bold, italic, bold italic, side by side. GetSystemFontDescriptor
// relies on this: it finds the start of the group by binary search and falls back to the group's
// first entry.
bool DescriptorBefore(const std::unique_ptr<MFontDescriptor>& left,
                      const std::unique_ptr<MFontDescriptor>& right)
{
    const int order = CompareText(left->Face, right->Face);
    if (order != 0)
        return order < 0;
    if (left->Italic != right->Italic)
        return !left->Italic;
    return !left->Bold && right->Bold;
}

std::vector<MStringT<60>> GetScanFolders()
{
    // A configured list replaces the default folders completely; nothing is merged.
    if (!MFont::FontFolders.empty())
        return MFont::FontFolders;
    const MStringT<60> home = MGetEnvVariable("HOME");
    std::vector<MStringT<60>> folders{MModule::GetDataPath_Global("Fonts"), MStringT<60>("/usr/share/fonts"),
                                      MStringT<60>("/usr/local/share/fonts")};
    if (!home.IsEmpty()) {
        folders.push_back(MPathFormat<0>::AppendPath(home, ".local/share/fonts"));
        folders.push_back(MPathFormat<0>::AppendPath(home, ".fonts"));
    }
    return folders;
}

MStringT<60> GetCachePath(const char* name)
{
    return MModule::GetDataPath_File_User_RootLevel(MStringT<60>(name), 0);
}

// Opens face 0 from the file itself: the scan needs the names only, not the whole file.
bool DescribeFontFile(const MStringT<60>& path, MFontDescriptor& out)
{
    const std::string systemPath = path.GetSTDString();
    FT_Face face = nullptr;
    {
        // FreeType requires that faces of one library are created and destroyed one at a time. The
        // lock ends with this block, so reading the names runs outside it and the closer below can
        // take it again.
        const MLockerT<1> locker(MFontLibraryLock());
        if (FT_New_Face(MFont::Library, systemPath.c_str(), 0, &face) != 0)
            return false;
    }
    // SetFace throws for a face without a family name. The destructor closes the face on that path
    // as well as on the normal return.
    struct FaceCloser
    {
        FT_Face face;
        ~FaceCloser()
        {
            const MLockerT<1> locker(MFontLibraryLock());
            FT_Done_Face(face);
        }
    } closer{face};
    out.Path = path;
    out.SetFace(face);
    return true;
}

} // namespace

MStringT<60> MFontTextFromFreeType(const char* text)
{
    MBuffer bytes;
    bytes.Attach(const_cast<char*>(text), static_cast<long long>(std::char_traits<char>::length(text)));
    MStringT<60> decoded;
    decoded.SetUTF8(bytes);
    bool broken = false;
    // A character with code 1 in the decoded text is taken as the mark of bytes that were not
    // valid UTF-8. One such mark discards the whole decoding, and the original bytes are then
    // appended as they are.
    for (int i = 0; i < decoded.GetLength() && !broken; ++i)
        broken = decoded[i] == 1;
    if (!broken)
        return decoded;
    MStringT<60> latin;
    latin.AppendString(text, static_cast<int>(std::char_traits<char>::length(text)));
    return latin;
}

// The whole style name has to match, which is why the combined names are listed beside "bold" and
// "italic". A name such as "semibold" matches none of them and counts as saying more.
bool MFontStyleNameIsPlain(const MStringT<60>& style)
{
    // "Book", "Oblique" and the combined names are how the Linux fonts spell the plain styles.
    for (const char* plain :
         {"regular", "italic", "bold", "book", "normal", "roman", "oblique", "bold italic", "bold oblique"}) {
        if (CompareText(style, MStringT<60>(plain)) == 0)
            return true;
    }
    return false;
}

void MFont::ScanSystemFonts()
{
    if (SystemFontsScanned)
        return;
    // Set before the scan, so a scan that fails or finds nothing is not repeated by each later
    // look-up.
    SystemFontsScanned = true;
    ReScanSystemFonts();
}

// Entries are appended to SystemFonts and the old ones stay, so a caller that wants a fresh list
// has to empty it first. Exceptions end here and do not reach the caller.
void MFont::ReScanSystemFonts()
{
    try {
        MFileFilter filter;
        filter.Add("Fonts", "ttf;otf");
        MStringList listed;
        for (const MStringT<60>& folder : GetScanFolders())
            MFile::GetFileList(0, 1, MStringT<60>(), folder, 1, listed, &filter, nullptr);
        std::vector<MStringT<60>> paths;
        paths.reserve(listed.GetCount());
        for (int i = 0; i < listed.GetCount(); ++i)
            paths.push_back(listed[i]);
        // The cache entries below are matched to files by binary search, which needs this order.
        std::sort(paths.begin(), paths.end(), [](const MStringT<60>& left, const MStringT<60>& right) {
            return CompareText(left, right) < 0;
        });
        // known[i] belongs to paths[i] and is set once the cache has supplied that file's
        // descriptor. Only files still unset are opened with FreeType, the slow part of the scan.
        std::vector<bool> known(paths.size(), false);

        const MStringT<60> cachePath = GetCachePath("SystemFonts11all.cache");
        MXmlItem root("MSystemFontCacheAll");
        bool changed = false;
        // An error while reading the cache costs only time: descriptors taken before it stay in
        // the list and are marked in known, and the remaining files are opened further down.
        try {
            root.Load(cachePath);
            root.SetName("MSystemFontCacheAll");
            MXmlItem* child = root.GetChildren().GetFirst();
            while (child != nullptr) {
                // Fetched before the child may be deleted, since the link to the next one goes
                // with it.
                MXmlItem* next = child->GetNext();
                if (child->HasName("Font")) {
                    const MStringT<60> path = child->GetAttribute("Path", MStringT<60>());
                    const auto found =
                        std::lower_bound(paths.begin(), paths.end(), path,
                                         [](const MStringT<60>& left, const MStringT<60>& right) {
                                             return CompareText(left, right) < 0;
                                         });
                    // lower_bound gives only the first path not less than the one sought, so
                    // equality is checked as well. The known test turns away a second entry for
                    // the same file, which would list the face twice.
                    if (found != paths.end() && CompareText(*found, path) == 0 &&
                        !known[found - paths.begin()]) {
                        auto descriptor = std::make_unique<MFontDescriptor>();
                        MXmlStore store(*child, 0);
                        descriptor->Store(store);
                        SystemFonts.push_back(std::move(descriptor));
                        known[found - paths.begin()] = true;
                    } else {
                        // The file has gone: its entry goes with it.
                        child->Delete();
                    }
                }
                child = next;
            }
        } catch (const MException&) {
        } catch (...) {
            MReportUnexpectedException("Load font cache");
        }

        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (known[i])
                continue;
            // The try stands inside the loop so that one bad font skips itself and not the files
            // after it. The entry is added to root only after the face was described, so a failed
            // file leaves nothing in the cache.
            try {
                auto descriptor = std::make_unique<MFontDescriptor>();
                if (!DescribeFontFile(paths[i], *descriptor))
                    continue;
                MXmlStore store(root.AddSubItem("Font"), MXmlStore::kStoring);
                descriptor->Store(store);
                SystemFonts.push_back(std::move(descriptor));
                changed = true;
            } catch (const MException&) {
            }
        }

        // Without a newly described file the cache is not rewritten.
        if (changed) {
            try {
                root.SaveMBX(cachePath, 0);
            } catch (const MException&) {
            } catch (...) {
                MReportUnexpectedException("Save font cache");
            }
        }
        // Restores the order the look-up searches by, after cached and new faces were appended in
        // turn. Being stable, it keeps faces of equal name and style in the order they were added.
        std::stable_sort(SystemFonts.begin(), SystemFonts.end(), DescriptorBefore);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MFont::ReScanSystemFonts");
    }
}

MStringT<60> MFont::GetSystemCacheKey(const MStringT<60>& face, bool bold, bool italic)
{
    MStringT<60> key;
    for (int i = 0; i < face.GetLength(); ++i) {
        const MChar c = face[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            key.AppendCharacters(c, 1);
    }
    // Both style marks are always written, so the four styles of a face get four different keys:
    // "DejaVu Sans" in bold gives "DejaVuSansB0", and in bold italic "DejaVuSansBI".
    key.AppendCharacters(bold ? u'B' : u'0', 1);
    key.AppendCharacters(italic ? u'I' : u'0', 1);
    return key;
}

void MFont::GetSystemFontDescriptor(const MStringT<60>& face, char bold, char italic, char anyStyle,
                                    MFontDescriptor& out)
{
    const MStringT<60> key = GetSystemCacheKey(face, bold != 0, italic != 0);
    MXmlItem root("MSystemFontCache");
    const MStringT<60> cachePath = GetCachePath("SystemFonts11.cache");
    if (EnableSystemCache) {
        try {
            root.Load(cachePath);
            root.SetName("MSystemFontCache");
            if (root.HasAttribute(MStringAndHashT<24>(key))) {
                const MStringT<60> path = root.GetAttribute().GetString();
                // A font removed since it was cached is looked up again.
                if (MFile::IsFile(path)) {
                    out.Face = face;
                    out.Bold = bold != 0;
                    out.Italic = italic != 0;
                    out.Path = path;
                    return;
                }
                root.DeleteAttribute(MStringAndHashT<24>(key));
            }
        } catch (const MException&) {
            // Drops whatever a failed load left behind, so the save at the end writes a root
            // holding just the new entry.
            root.Clear();
            root.SetName("MSystemFontCache");
        }
    }

    ScanSystemFonts();
    auto first =
        std::lower_bound(SystemFonts.begin(), SystemFonts.end(), face,
                         [](const std::unique_ptr<MFontDescriptor>& descriptor, const MStringT<60>& name) {
                             return CompareText(descriptor->Face, name) < 0;
                         });
    // Also covers an empty list, where the search returns the end at once.
    if (first == SystemFonts.end() || CompareText((*first)->Face, face) != 0)
        throw MException(MStringT<60>(),
                         MStringT<60>::Format("Font {0} was not found in the system.").arg(face), 0);
    const MFontDescriptor* chosen = nullptr;
    // Walks only the neighbours with the same face, looking for both flags exactly as requested.
    for (auto it = first; it != SystemFonts.end() && CompareText((*it)->Face, face) == 0; ++it) {
        if ((*it)->Bold == (bold != 0) && (*it)->Italic == (italic != 0)) {
            chosen = it->get();
            break;
        }
    }
    // With a face present as regular and bold, a request for italic matches neither: it throws
    // when anyStyle is 0 and otherwise takes the regular one, the first of the group.
    if (chosen == nullptr) {
        if (anyStyle == 0)
            throw MException(
                MStringT<60>(),
                MStringT<60>::Format("Font {0} was not found in the system with correct styles.").arg(face),
                0);
        chosen = first->get();
    }
    out.Path = chosen->Path;
    out.Face = chosen->Face;
    out.Italic = chosen->Italic;
    out.Bold = chosen->Bold;

    if (!EnableSystemCache)
        return;
    // The result is already in out, so a failed save does not fail the look-up; the next request
    // just searches the list again.
    try {
        MVariant value;
        value.SetString(out.Path);
        root.SetAttribute(MStringAndHashT<24>(key), value);
        root.SaveMBX(cachePath, 0);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("GetSystemFontDescriptor save cache");
    }
}
