// The permission repair helper, run with administrator rights (pkexec, or sudo in a terminal).
// It takes no script and no path from its caller beyond the target root: the folders and the
// operations are fixed here, plug-in names are plain file names, and nothing in a user's home
// is touched. Its report goes to standard output, which the caller writes to its log.
//
//   vantreel-fix-permissions startup|close <target root> [plug-in name ...]
//
// startup: the maker folders get the invoking user as owner; close: root. Both: group "staff"
// where it exists (the group of /usr/local on Debian), mode 0775, recursively; the close form
// also fixes the format folders themselves (not recursively). The setups' trusted key lies
// outside every folder named here, and so does every folder on the path to it.

#include "installer/engine/MPermissionHelperNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
uid_t gOwner = 0;
gid_t gGroup = static_cast<gid_t>(-1);
int gFailures = 0;

void Report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool IsSafeRoot(const std::string& root)
{
    if (root.empty() || root[0] != '/' || root.find("/../") != std::string::npos ||
        (root.size() >= 3 && root.compare(root.size() - 3, 3, "/..") == 0))
        return false;
    struct stat info
    {};
    return lstat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every entry is reached from its folder's descriptor and changed through its own descriptor,
// opened without following links: an entry swapped for a link meanwhile is never followed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Descriptor
{
public:
    explicit Descriptor(int descriptor) : mDescriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
    }
    int Get() const { return mDescriptor; }
    int Release()
    {
        const int descriptor = mDescriptor;
        mDescriptor = -1;
        return descriptor;
    }

private:
    int mDescriptor;
};

void Fail(const std::string& path)
{
    ++gFailures;
    Report("failed: " + path + ": " + std::strerror(errno));
}

// Owner, group and mode of the open entry.
void Fix(int descriptor, const std::string& path)
{
    if (fchown(descriptor, gOwner, gGroup) != 0 || fchmod(descriptor, 0775) != 0)
        Fail(path);
}

void FixFolder(int folder, const std::string& path, dev_t device);

// The entry name of the open folder: a folder is fixed with all it holds, a plain file with one
// name alone; links, other kinds and files with other names (one may be a file outside the
// tree) are skipped.
void FixEntry(int folder, const char* name, const std::string& path, dev_t device)
{
    struct stat info
    {};
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        Fail(path);
        return;
    }
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
        Report("skipped: " + path);
        return;
    }
    if (info.st_dev != device)
        return; // another file system mounted here
    Descriptor entry(openat(folder, name,
                            (S_ISDIR(info.st_mode) ? kFolderFlags : O_RDONLY | O_NOFOLLOW | O_CLOEXEC) |
                                O_NONBLOCK | O_NOCTTY));
    struct stat opened
    {};
    if (entry.Get() < 0 || fstat(entry.Get(), &opened) != 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            Report("skipped: " + path); // became a link or another kind meanwhile
        else
            Fail(path);
        return;
    }
    if ((opened.st_mode & S_IFMT) != (info.st_mode & S_IFMT) ||
        (S_ISREG(opened.st_mode) && opened.st_nlink > 1)) {
        Report("skipped: " + path);
        return;
    }
    if (S_ISDIR(opened.st_mode))
        FixFolder(entry.Release(), path, device);
    else
        Fix(entry.Get(), path);
}

// Fixes the open folder (taking its descriptor) before reading its entries, then each entry.
void FixFolder(int folder, const std::string& path, dev_t device)
{
    Fix(folder, path);
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
        close(folder);
        Fail(path);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    for (const std::string& name : names)
        FixEntry(dirfd(listing), name.c_str(), path + "/" + name, device);
    closedir(listing);
}

void FixTree(int folder, const std::string& path)
{
    Report("chown -R " + std::to_string(gOwner) + " and chmod -R 775 \"" + path + "\"");
    struct stat info
    {};
    if (fstat(folder, &info) != 0) {
        close(folder);
        Fail(path);
        return;
    }
    FixFolder(folder, path, info.st_dev);
}

// The folder at the relative path below the open root, reached one component at a time without
// following links and made (mkdir -p) when make is set; -1 when it cannot be had.
int OpenFolders(int root, const std::string& rootPath, const std::string& relative, bool make)
{
    int current = dup(root);
    std::string path = rootPath;
    size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        const Descriptor folder(current);
        const size_t end = relative.find('/', start);
        const std::string name =
            relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? relative.size() : end + 1;
        path += "/" + name;
        if (make && mkdirat(folder.Get(), name.c_str(), 0775) != 0 && errno != EEXIST) {
            Report("failed: mkdir " + path + ": " + std::strerror(errno));
            return -1;
        }
        current = openat(folder.Get(), name.c_str(), kFolderFlags);
        if (current < 0 && make)
            Report("skipped: " + path + " is not a folder");
    }
    return current;
}

std::string UserName(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

// The user who asked: pkexec and sudo name them; nobody named means root.
uid_t InvokingUser()
{
    for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == 0)
            continue;
        char* end = nullptr;
        const unsigned long uid = std::strtoul(value, &end, 10);
        if (*end == 0 && uid < 0x7FFFFFFF)
            return static_cast<uid_t>(uid);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "startup") != 0 && std::strcmp(argv[1], "close") != 0)) {
        std::fprintf(stderr, "usage: %s startup|close <target root> [plug-in name ...]\n", argv[0]);
        return 2;
    }
    const bool startup = std::strcmp(argv[1], "startup") == 0;
    std::string root = argv[2];
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (!IsSafeRoot(root)) {
        Report("refused: the target root is not an absolute folder");
        return 2;
    }
    if (root == "/")
        root.clear();
    std::vector<std::string> names;
    for (int i = 3; i < argc; ++i) {
        if (!MIsPlainPluginName(argv[i])) {
            Report(std::string("refused: the plug-in name \"") + argv[i] + "\" is not a plain file name");
            return 2;
        }
        names.emplace_back(argv[i]);
    }
    umask(022);

    const uid_t caller = InvokingUser();
    gOwner = startup ? caller : 0;
    // Only an administrator run can give a group away; a plain run keeps the groups it finds.
    if (geteuid() == 0)
        if (const group* staff = getgrnam("staff"))
            gGroup = staff->gr_gid;

    Report("=== Plugin permissions script start ===");
    Report("User: " + UserName(geteuid()));
    Report("Real User: " + UserName(caller));

    // The root itself is the caller's choice and may be reached through links; nothing below it.
    const Descriptor top(open(root.empty() ? "/" : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.Get() < 0) {
        Report("refused: the target root is not an absolute folder");
        return 2;
    }
    std::vector<std::string> makerFolders = {"usr/local/lib/vst/Quorvane", "usr/local/lib/vst3/Quorvane",
                                             "usr/local/lib/aax/Quorvane"};
    if (startup)
        makerFolders.emplace_back("usr/local/share/Quorvane");
    for (const std::string& folder : makerFolders) {
        const int opened = OpenFolders(top.Get(), root, folder, true);
        if (opened >= 0)
            FixTree(opened, root + "/" + folder);
        else
            ++gFailures;
    }

    for (const std::string& name : names) {
        const int bundle =
            OpenFolders(top.Get(), root, "usr/local/lib/components/" + name + ".component", false);
        if (bundle >= 0)
            FixTree(bundle, root + "/usr/local/lib/components/" + name + ".component");
    }

    if (!startup)
        for (const char* folder :
             {"usr/local/lib/vst", "usr/local/lib/vst3", "usr/local/lib/aax", "usr/local/lib/components"}) {
            const Descriptor opened(OpenFolders(top.Get(), root, folder, false));
            if (opened.Get() >= 0) {
                Report("chown and chmod 775 \"" + root + "/" + folder + "\"");
                Fix(opened.Get(), root + "/" + folder);
            }
        }

    Report(gFailures == 0 ? "=== done ===" : "=== done with " + std::to_string(gFailures) + " failures ===");
    return gFailures == 0 ? 0 : 1;
}
