// MFile: the well-known folders of this system and temporary files.
//
// The folders of the other platform map to Linux as the table of docs/linux-platform.md ("Folders")
// shows: system folders below $VANTREEL_ROOT (or "/"), per-user ones from the XDG variables and
// user-dirs.dirs.
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MSystemFolders.h"
#include "io/detail/FileError.h"
#include "io/detail/NativePath.h"
#include "io/detail/SystemRoot.h"
#include "io/detail/UserHome.h"
#include "kernel/MCompany.h"
#include "kernel/MException.h"
#include "kernel/MLock.h"
#include "kernel/MLockerT.h"
#include "kernel/MRand.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using Text = MStringT<60>;
using Path = MPathFormat<0>;

// Attempts before GetTemporaryFileName gives up on a folder where no name can be made.
constexpr int kTemporaryAttempts = 10000;

struct Table
{
    MLock lock;
    bool filled = false;
    Text values[MFile::SystemPath::Count];
};

Table& GetTable()
{
    static Table table;
    return table;
}

// An empty folder is one that is not known (no home): what lies below it is not known either.
Text Join(const Text& folder, const Text& relative)
{
    return folder.IsEmpty() ? Text() : Path::AppendPath(folder, relative);
}

Text GetHome()
{
    const Text home = UserHome::Find();
    return home.IsEmpty() ? home : Path::GetCorrectPath(home);
}

// An XDG base folder: the variable when it holds an absolute path, else the default below HOME.
Text GetBaseFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return NativePath::FromNative(value);
    return Join(GetHome(), homeRelative);
}

// A user folder from user-dirs.dirs (lines such as XDG_DESKTOP_DIR="$HOME/Desktop"), else the
// default below HOME. The file is read as data; nothing in it is ever run.
Text GetUserFolder(const char* key, const char* homeRelative)
{
    const Text file = Join(GetBaseFolder("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs");
    FILE* input = std::fopen(NativePath::ToNative(file).c_str(), "r");
    if (input == nullptr)
        return Join(GetHome(), homeRelative);
    const std::string prefix = std::string(key) + "=\"";
    Text result;
    char line[4096];
    while (result.IsEmpty() && std::fgets(line, sizeof line, input) != nullptr) {
        std::string text(line);
        const size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text.compare(start, prefix.size(), prefix) != 0)
            continue;
        const size_t end = text.rfind('"');
        if (end <= start + prefix.size() - 1)
            continue;
        std::string value;
        for (size_t i = start + prefix.size(); i < end; ++i)
            if (text[i] != '\\' || ++i < end)
                value += text[i];
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            const Text below = Join(GetHome(), NativePath::FromNative(value.substr(5).c_str()));
            if (below.IsEmpty())
                break; // no home: the folder is not known
            result = Path::GetCorrectPath(below);
        } else if (!value.empty() && value[0] == '/')
            result = NativePath::FromNative(value.c_str());
    }
    std::fclose(input);
    return result.IsEmpty() ? Join(GetHome(), homeRelative) : result;
}

void Fill(Text (&values)[MFile::SystemPath::Count])
{
    using S = MFile::SystemPath;
    const Text common = Join(SystemRoot::Get("usr/local/share"), MCompany);
    const Text user = Join(GetBaseFolder("XDG_DATA_HOME", ".local/share"), MCompany);
    values[S::data] = common;
    values[S::userdata] = user;
    values[S::user] = GetHome();
    values[S::documents] = SystemRoot::Get("home/Shared/Documents");
    values[S::userdocuments] = GetUserFolder("XDG_DOCUMENTS_DIR", "Documents");
    values[S::programfiles] = SystemRoot::Get("opt");
    values[S::components] = SystemRoot::Get("usr/lib");
    values[S::startmenu] = values[S::startmenuprograms] = Join(common, "Menu");
    values[S::userstartmenu] = values[S::userstartmenuprograms] = Join(user, "Menu");
    values[S::desktop] = values[S::userdesktop] = GetUserFolder("XDG_DESKTOP_DIR", "Desktop");
    values[S::system] = values[S::lib] = Join(common, "LIB");
    values[S::fonts] = SystemRoot::Get("usr/local/share/fonts");
    values[S::download] = GetUserFolder("XDG_DOWNLOAD_DIR", "Downloads");
    values[S::mymusic] = GetUserFolder("XDG_MUSIC_DIR", "Music");
    values[S::myvideo] = GetUserFolder("XDG_VIDEOS_DIR", "Movies");
    values[S::mypictures] = GetUserFolder("XDG_PICTURES_DIR", "Pictures");
    values[S::temp] = Join(Join(GetBaseFolder("XDG_CACHE_HOME", ".cache"), MCompany), "tmp");
    values[S::logs] = Join(Join(GetBaseFolder("XDG_STATE_HOME", ".local/state"), MCompany), "Logs");
    for (Text& value : values)
        if (!value.IsEmpty())
            value = Path::GetCorrectPath(value);
}

// Creates an empty private file exclusively, never through a link; errno tells why not.
bool CreateExclusively(const Text& path)
{
    const int descriptor =
        open(NativePath::ToNative(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

Text ToDecimal(long long number)
{
    return Text(std::to_string(number).c_str());
}

} // namespace

const char* const MFile::SystemPath::Names[MFile::SystemPath::Count] = {
    "data",
    "userdata",
    "user",
    "documents",
    "userdocuments",
    "programfiles",
    "components",
    "startmenu",
    "userstartmenu",
    "startmenuprograms",
    "userstartmenuprograms",
    "desktop",
    "userdesktop",
    "system",
    "lib",
    "fonts",
    "download",
    "mymusic",
    "myvideo",
    "mypictures",
    "temp",
    "logs",
};

MStringT<60> MFile::SystemPath::Locate(Enum value)
{
    assert(value >= 0 && value < Count && "unknown folder");
    Table& table = GetTable();
    MLockerT<1> locker(table.lock);
    if (!table.filled) {
        table.filled = true;
        Fill(table.values);
    }
    if (table.values[value].IsEmpty())
        throw MException("",
                         "No home folder: HOME is not an absolute path, and the password database names no "
                         "existing home folder for this user. Set HOME to the user's home folder.",
                         0);
    return table.values[value];
}

MStringT<60> MFile::SystemPath::Get(Enum value)
{
    const Text path = Locate(value);
    if (value == temp) {
        try {
            CreatePrivatePath(path);
        } catch (const MException&) {
            // shows when a file is made in it
        }
        return path;
    }
    if (!Exists(path)) {
        try {
            CreatePath(path);
        } catch (const MException&) {
            // The path is still what the caller asked for.
        }
    }
    if (value == logs)
        CreatePath(path);
    return path;
}

void MFile::CreatePrivatePath(const MStringT<60>& path)
{
    const std::string native = NativePath::ToNative(Path::GetCorrectPath(path));
    for (size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1))
        mkdir(native.substr(0, slash).c_str(), 0700);
    mkdir(native.c_str(), 0700);
    // Made by someone else before us, or a link to elsewhere: not ours to keep secrets in.
    struct stat info;
    if (lstat(native.c_str(), &info) != 0)
        FileError::Throw("Could not create path \"{0}\".", path);
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        // A file or link in its place, or another user's folder: the system's words for each.
        errno = !S_ISDIR(info.st_mode) ? ENOTDIR : EPERM;
        FileError::Throw("Could not create path \"{0}\".", path);
    }
    if ((info.st_mode & 077) != 0 && chmod(native.c_str(), 0700) != 0)
        FileError::Throw("Could not create path \"{0}\".", path);
}

MStringT<60> MTranslateSystemFolder(const MStringT<60>& path)
{
    // Longest first: "VST3" before "VST", the Avid folder before "Application Support".
    static const char* const kFolders[][2] = {
        {"/Library/Audio/Plug-Ins/VST3", "usr/local/lib/vst3"},
        {"/Library/Audio/Plug-Ins/VST", "usr/local/lib/vst"},
        {"/Library/Audio/Plug-Ins/Components", "usr/local/lib/components"},
        {"/Library/Application Support/Avid/Audio/Plug-Ins", "usr/local/lib/aax"},
        {"/Library/Application Support", "usr/local/share"},
        {"/Applications", "opt"},
        {"/usr", "usr"},
        {"/opt", "opt"},
    };
    const std::string normalised = path.IsEmpty() ? std::string() : Path::GetCorrectPath(path).GetSTDString();
    const std::string root = SystemRoot::Get("").GetSTDString();
    if (root != "/" && normalised.compare(0, root.size() + 1, root + "/") == 0)
        return path; // below the root already
    for (const auto& folder : kFolders) {
        const std::string prefix = folder[0];
        if (normalised.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (normalised.size() > prefix.size() && normalised[prefix.size()] != '/')
            continue; // "/Library/Audio/Plug-Ins/VSTx" is another folder
        return Join(SystemRoot::Get(folder[1]), NativePath::FromNative(normalised.c_str() + prefix.size()));
    }
    return path;
}

MStringList MGetInstallFolders(MInstallFolderKind kind)
{
    using S = MFile::SystemPath;
    MStringList folders;
    if (kind == MInstallFolderKind::PlugIns) {
        for (const char* format : {"vst", "vst3", "components", "aax"})
            folders.Add(SystemRoot::Get((std::string("usr/local/lib/") + format).c_str()));
        return folders;
    }
    const std::string home = GetHome().GetSTDString();
    for (const S::Enum folder : {S::data, S::userdata, S::fonts, S::documents, S::userdocuments, S::desktop,
                                 S::download, S::mymusic, S::myvideo, S::mypictures}) {
        // Named only: a folder is made when a file is written into it.
        const Text path = S::Locate(folder);
        // A user folder set to the home itself (or the top) would open all of it.
        const std::string native = path.GetSTDString();
        if (native != home && native != "/")
            folders.Add(path);
    }
    return folders;
}

bool MFindInstallFolder(const MStringT<60>& target, const MStringList& folders, MStringT<60>& root,
                        MStringT<60>& relative)
{
    if (target.IsEmpty())
        return false;
    const auto plain = [](const MStringT<60>& path) {
        std::string text = Path::GetCorrectPath(path).GetSTDString();
        for (size_t twice = text.find("//"); twice != std::string::npos; twice = text.find("//"))
            text.erase(twice, 1);
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    };
    // A path recorded under another spelling of the same folders ("//", "/./", a link to the
    // root) is the same place: compared as the system resolves it when as written it is none.
    const auto resolved = [&plain](const MStringT<60>& path) {
        return plain(MResolveFolder(NativePath::FromNative(plain(path).c_str())));
    };
    // "." and ".." in the target are refused however the folders are spelled.
    bool dotted = false;
    for (const std::filesystem::path& part : std::filesystem::path(plain(target)))
        dotted = dotted || part == "." || part == "..";
    for (const bool resolve : {false, true}) {
        if (resolve && dotted)
            break;
        const std::string normalised = resolve ? resolved(target) : plain(target);
        int best = -1;
        size_t bestLength = 0;
        Text below;
        for (int i = 0; i < folders.GetCount(); ++i) {
            const std::string folder = resolve ? resolved(folders[i]) : plain(folders[i]);
            if (folder == "/" || folder.size() <= bestLength ||
                normalised.compare(0, folder.size(), folder) != 0)
                continue;
            Text rest;
            if (normalised.size() > folder.size()) {
                if (normalised[folder.size()] != '/')
                    continue; // "Music2" is not inside "Music"
                rest = NativePath::FromNative(normalised.c_str() + folder.size() + 1);
                if (!MRelativePath::IsSafe(rest))
                    continue;
            }
            best = i;
            bestLength = folder.size();
            below = rest;
        }
        if (best >= 0) {
            root = Path::GetCorrectPath(folders[best]);
            relative = below;
            return true;
        }
    }
    return false;
}

MStringT<60> MFile::GetLogPath(const MStringT<60>& name)
{
    return MPathFormat<0>::AppendPath(SystemPath::Get(SystemPath::logs), name);
}

namespace {

// The number a temporary name is made of, from the framework's generator (a fuzz run fixes its
// state, and so its names): the draw read as a signed number made positive, all bits set giving
// 0 and bit 31 alone staying negative. The folder is private and files are made exclusively, so
// a name that can be foreseen costs nothing.
long long TemporaryNumber()
{
    const unsigned int draw = MRandT<MRandBase, unsigned int>::Global().Next();
    if (draw == 0xFFFFFFFFu)
        return 0;
    const auto value = static_cast<int32_t>(draw);
    return value == INT32_MIN ? value : std::abs(static_cast<long long>(value));
}

} // namespace

MStringT<60> MFile::GetTemporaryFileName(char keepName, const MStringT<60>& text)
{
    const Text folder = SystemPath::Get(SystemPath::temp);
    CreatePrivatePath(folder);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        Text candidate = folder;
        if (keepName == 0)
            candidate = Path::AppendPath(folder, ToDecimal(TemporaryNumber()));
        else if (attempt > 0)
            candidate << ToDecimal(attempt);
        candidate << text;
        if (CreateExclusively(candidate))
            return candidate;
        if (errno != EEXIST)
            FileError::Throw("Could not create path \"{0}\".", candidate);
        // An old file of the kept name goes; a link there is removed, never followed.
        if (keepName != 0 && unlink(NativePath::ToNative(candidate).c_str()) == 0 &&
            CreateExclusively(candidate))
            return candidate;
    }
    FileError::Throw("Could not create path \"{0}\".", folder);
}

MStringT<60> MResolveFolder(const MStringT<60>& path)
{
    const std::string native = NativePath::ToNative(path);
    if (!native.starts_with("/"))
        return path;
    std::error_code error;
    std::string text = std::filesystem::weakly_canonical(native, error).string();
    if (error)
        text = std::filesystem::path(native).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return NativePath::FromNative(text.c_str());
}

bool MIsSameFolder(const MStringT<60>& one, const MStringT<60>& other)
{
    if (one.IsEmpty() || other.IsEmpty())
        return false;
    struct stat first, second;
    if (stat(NativePath::ToNative(one).c_str(), &first) == 0 &&
        stat(NativePath::ToNative(other).c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return NativePath::ToNative(MResolveFolder(one)) == NativePath::ToNative(MResolveFolder(other));
}
