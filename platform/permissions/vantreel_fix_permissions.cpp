// The permission repair helper, run with administrator rights (pkexec, or sudo in a terminal).
// It takes no script and no path from its caller beyond the target root: the folders and the
// operations are fixed here, plug-in names are plain file names, and nothing in a user's home
// is touched. Its report goes to standard output, which the caller writes to its log.
//
//   vantreel-fix-permissions startup|close <target root> [plug-in name ...]
//
// startup: the maker folders get the invoking user as owner; close: root. Both: group "staff"
// where it exists (the group of /usr/local on Debian), mode 0775, recursively; the close form
// also fixes the format folders themselves (not recursively).

#include "installer/engine/MPermissionHelperNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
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

void Fix(const char* path, const struct stat& info)
{
    // Links are never followed nor changed; a file with other names may be one outside the tree.
    if (S_ISLNK(info.st_mode) || (!S_ISDIR(info.st_mode) && info.st_nlink > 1)) {
        Report(std::string("skipped: ") + path);
        return;
    }
    if (fchownat(AT_FDCWD, path, gOwner, gGroup, AT_SYMLINK_NOFOLLOW) != 0 ||
        fchmodat(AT_FDCWD, path, 0775, 0) != 0) {
        ++gFailures;
        Report(std::string("failed: ") + path + ": " + std::strerror(errno));
    }
}

int FixEntry(const char* path, const struct stat* info, int, struct FTW*)
{
    Fix(path, *info);
    return 0;
}

void FixTree(const std::string& path)
{
    Report("chown -R " + std::to_string(gOwner) + " and chmod -R 775 \"" + path + "\"");
    if (nftw(path.c_str(), &FixEntry, 16, FTW_PHYS | FTW_MOUNT) != 0) {
        ++gFailures;
        Report("failed: " + path + ": " + std::strerror(errno));
    }
}

// mkdir -p that refuses to go through links.
bool MakeFolders(const std::string& root, const std::string& relative)
{
    std::string path = root;
    size_t start = 0;
    while (start < relative.size()) {
        const size_t end = relative.find('/', start);
        path += '/';
        path.append(relative, start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? relative.size() : end + 1;
        if (mkdir(path.c_str(), 0775) != 0 && errno != EEXIST) {
            Report("failed: mkdir " + path + ": " + std::strerror(errno));
            return false;
        }
        struct stat info
        {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            Report("skipped: " + path + " is not a folder");
            return false;
        }
    }
    return true;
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

    std::vector<std::string> makerFolders = {"usr/local/lib/vst/Quorvane", "usr/local/lib/vst3/Quorvane",
                                             "usr/local/lib/aax/Quorvane"};
    if (startup)
        makerFolders.emplace_back("usr/local/share/Quorvane");
    for (const std::string& folder : makerFolders)
        if (MakeFolders(root, folder))
            FixTree(root + "/" + folder);
        else
            ++gFailures;

    for (const std::string& name : names) {
        const std::string bundle = root + "/usr/local/lib/components/" + name + ".component";
        struct stat info
        {};
        if (lstat(bundle.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            FixTree(bundle);
    }

    if (!startup)
        for (const char* folder :
             {"usr/local/lib/vst", "usr/local/lib/vst3", "usr/local/lib/aax", "usr/local/lib/components"}) {
            const std::string path = root + "/" + folder;
            struct stat info
            {};
            if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                Report("chown and chmod 775 \"" + path + "\"");
                Fix(path.c_str(), info);
            }
        }

    Report(gFailures == 0 ? "=== done ===" : "=== done with " + std::to_string(gFailures) + " failures ===");
    return gFailures == 0 ? 0 : 1;
}
