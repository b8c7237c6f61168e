// MFile's icon lookup lives with the pictures: io declares it, graphics defines it.
#include "io/MFile.h"

#include "graphics/MBitmap.h"
#include "graphics/MFileIcons.h"
#include "io/MFileDescriptor.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"

#include <map>
#include <memory>
#include <string>

const char* const MFile::DirectoryIconFileName = ".directoryicon";

namespace {

// The extensions of the audio, image and text filters of the file dialogs.
constexpr const char* kAudioExtensions[] = {"wav", "rf64", "maf", "aif", "aiff", "mp3", "flac", "aifc",
                                            "m4a", "aac",  "ac3", "caf", "mp4",  "snd", "au",   "sd2"};
constexpr const char* kImageExtensions[] = {"png", "jpg", "jpeg", "tga", "mimg"};
constexpr const char* kTextExtensions[] = {"txt", "rtf", "doc", "pdf"};

// Names compare ignoring ASCII case and diacritics.
bool SameName(const MStringT<60>& a, const MStringT<60>& b)
{
    return a.GetLength() == b.GetLength() && MStringT<60>::CompareStrings(a, 0, b, 0, a.GetLength()) == 0;
}

template <size_t N>
bool Holds(const char* const (&extensions)[N], const MStringT<60>& extension)
{
    for (const char* candidate : extensions)
        if (SameName(extension, MStringT<60>(candidate)))
            return true;
    return false;
}

// Keys of the folder-icon cache: the path text with ASCII letters folded.
std::string FoldedKey(const MStringT<60>& path)
{
    std::string key = path.GetSTDString();
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Both caches live for the process; nothing is ever removed.
std::map<std::string, std::unique_ptr<MBitmap>>& DirectoryIcons()
{
    static std::map<std::string, std::unique_ptr<MBitmap>> icons;
    return icons;
}

MBitmap* BuiltIn(const unsigned char* data, int size)
{
    static std::map<const unsigned char*, std::unique_ptr<MBitmap>> images;
    std::unique_ptr<MBitmap>& slot = images[data];
    if (!slot) {
        auto bitmap = std::make_unique<MBitmap>();
        bitmap->LoadMIMG(data, size);
        bitmap->SetScale(2);
        slot = std::move(bitmap);
    }
    return slot.get();
}

// The folder's own icon file or that of its nearest enclosing folder; null when none exists.
// Sets failed when the file found is no valid PNG.
MBitmap* FolderOwnIcon(const MStringT<60>& path, bool& failed)
{
    for (MStringT<60> current = path; current.GetLength() > 0 && !SameName(current, "/");) {
        const MStringT<60> iconPath =
            MPathFormat<0>::AppendPath(current, MStringT<60>(MFile::DirectoryIconFileName));
        if (!MFile::Exists(iconPath)) {
            const MStringT<60> parent = MPathFormat<0>::ExtractPath(current);
            if (parent.GetLength() >= current.GetLength())
                break; // no shorter path: the top is reached
            current = parent;
            continue;
        }
        std::unique_ptr<MBitmap>& slot = DirectoryIcons()[FoldedKey(iconPath)];
        if (!slot) {
            auto bitmap = std::make_unique<MBitmap>();
            try {
                bitmap->LoadPNG(iconPath);
            } catch (const MException&) {
                DirectoryIcons().erase(FoldedKey(iconPath)); // tried again next time
                failed = true;
                return nullptr;
            }
            if (bitmap->GetWidth() >= 20)
                bitmap->SetScale(2);
            slot = std::move(bitmap);
        }
        return slot.get();
    }
    return nullptr;
}

} // namespace

namespace {

// The user's folders that have pictures of their own, in the order of the pictures below.
constexpr MFile::SystemPath::Enum kSpecialFolders[] = {
    MFile::SystemPath::user, MFile::SystemPath::userdocuments, MFile::SystemPath::download,
    MFile::SystemPath::userdesktop};

// A folder's icon once its own and enclosing icon files are known to give none; special holds
// the paths of kSpecialFolders.
MBitmap* StandardFolderIcon(const MStringT<60>& path, const MStringList& special)
{
    const struct
    {
        const unsigned char* data;
        const int& size;
    } pictures[] = {{MFileIcon_home, MFileIcon_homeSize},
                    {MFileIcon_documents, MFileIcon_documentsSize},
                    {MFileIcon_downloads, MFileIcon_downloadsSize},
                    {MFileIcon_desktop, MFileIcon_desktopSize}};
    for (int i = 0; i < special.GetCount(); ++i)
        if (SameName(path, special[i]))
            return BuiltIn(pictures[i].data, pictures[i].size);
    return BuiltIn(MFileIcon_folder, MFileIcon_folderSize);
}

MStringList SpecialFolderPaths()
{
    MStringList paths;
    for (MFile::SystemPath::Enum folder : kSpecialFolders)
        paths.Add(MFile::SystemPath::Get(folder));
    return paths;
}

MBitmap* FileIconByExtension(const MStringT<60>& path)
{
    const MStringT<60> extension = MPathFormat<0>::ExtractExtension(path);
    if (Holds(kAudioExtensions, extension))
        return BuiltIn(MFileIcon_fileaudio, MFileIcon_fileaudioSize);
    if (Holds(kImageExtensions, extension))
        return BuiltIn(MFileIcon_fileimage, MFileIcon_fileimageSize);
    if (Holds(kTextExtensions, extension))
        return BuiltIn(MFileIcon_filetext, MFileIcon_filetextSize);
    return BuiltIn(MFileIcon_file, MFileIcon_fileSize);
}

} // namespace

MBitmap* MFile::GetFileIcon(const MStringT<60>& path, MBitmap& /*bitmap*/)
{
    if (!IsDirectory(path))
        return FileIconByExtension(path);
    bool failed = false;
    if (MBitmap* own = FolderOwnIcon(path, failed))
        return own;
    return failed ? nullptr : StandardFolderIcon(path, SpecialFolderPaths());
}

MBitmap* MFile::GetListedFileIcon(const MStringT<60>& folder, const MFileDescriptor& entry,
                                  IconContext& context)
{
    // The special entries of "/" carry full paths: they are few, and looked up whole.
    if (entry.nameOnly) {
        // They are folders also where nothing is (the drives entry, a system folder this
        // system lacks): opened, they list nothing.
        if (entry.folder && !IsDirectory(entry.text))
            return StandardFolderIcon(entry.text, SpecialFolderPaths());
        MBitmap unused;
        return GetFileIcon(entry.text, unused);
    }
    const MStringT<60> path = MPathFormat<0>::AppendPath(folder, entry.text);
    if (!entry.folder)
        return FileIconByExtension(path);
    const MStringT<60> own = MPathFormat<0>::AppendPath(path, MStringT<60>(MFile::DirectoryIconFileName));
    if (MFile::Exists(own)) {
        bool failed = false;
        MBitmap* icon = FolderOwnIcon(path, failed);
        return failed ? nullptr : icon;
    }
    if (!context.Known) {
        context.Known = true;
        context.Inherited = FolderOwnIcon(folder, context.Failed);
    }
    if (context.Inherited != nullptr)
        return context.Inherited;
    if (context.Failed)
        return nullptr;
    if (context.SpecialFolders.GetCount() == 0)
        context.SpecialFolders = SpecialFolderPaths();
    return StandardFolderIcon(path, context.SpecialFolders);
}
