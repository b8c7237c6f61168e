// Folder listings of the folder tree: opening a folder of 100,000 sub-folders and listing a
// folder of 100,000 files, without and with icons (with icons every child also looks for its
// ".dirsettings"), beside "ls -1v" (which sorts in natural order, as the tree does) and "find
// -maxdepth 1" on the same folders. Each is also run
// as a whole process: our probe lists one folder and exits. The folders are made once per run
// under the temporary folder and removed at exit.

#include "gui/dialogs/MDirectoryTreeDynamic.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kEntries = 100000;

struct Folders
{
    std::string top;
    std::string subFolders;
    std::string files;

    Folders()
    {
        const char* temp = std::getenv("TMPDIR");
        top = std::string(temp != nullptr ? temp : "/tmp") + "/vantreel-dirtree-bench-" +
              std::to_string(getpid());
        subFolders = top + "/folders";
        files = top + "/files";
        std::filesystem::create_directories(subFolders);
        std::filesystem::create_directories(files);
        for (int i = 0; i < kEntries; ++i) {
            const std::string name = "/entry " + std::to_string(i);
            mkdir((subFolders + name).c_str(), 0755);
            const int fd = open((files + name + ".wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                close(fd);
        }
    }
    ~Folders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(top, ignored);
    }
};

const Folders& GetFolders()
{
    static const Folders folders;
    return folders;
}

/// Runs a program with its output thrown away and waits for it; false when it did not start.
bool RunQuietly(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const bool started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started)
        waitpid(child, &status, 0);
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Arguments: 0 sub-folders, 1 files; 0 without icons, 1 with.
void BM_DirectoryTree_Ours(benchmark::State& state)
{
    const bool files = state.range(0) != 0;
    const std::string& folder = files ? GetFolders().files : GetFolders().subFolders;
    int count = 0;
    for (auto _ : state) {
        MDirectoryTreeDynamic root(MStringT<60>(folder.c_str()), files ? 1 : 0,
                                   static_cast<char>(state.range(1)), 0);
        count = root.GetChildren().GetCount();
    }
    state.counters["entries"] = count;
}
BENCHMARK(BM_DirectoryTree_Ours)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_DirectoryTree_OursProcess(benchmark::State& state)
{
    const bool files = state.range(0) != 0;
    const std::string& folder = files ? GetFolders().files : GetFolders().subFolders;
    for (auto _ : state)
        if (!RunQuietly(
                {VANTREEL_DIRECTORY_LIST, folder, files ? "1" : "0", std::to_string(state.range(1))})) {
            state.SkipWithError("the probe failed");
            break;
        }
}
BENCHMARK(BM_DirectoryTree_OursProcess)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_DirectoryTree_LsProcess(benchmark::State& state)
{
    const std::string& folder = state.range(0) != 0 ? GetFolders().files : GetFolders().subFolders;
    for (auto _ : state)
        if (!RunQuietly({"ls", "-1v", folder})) {
            state.SkipWithError("ls failed");
            break;
        }
}
BENCHMARK(BM_DirectoryTree_LsProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DirectoryTree_FindProcess(benchmark::State& state)
{
    const std::string& folder = state.range(0) != 0 ? GetFolders().files : GetFolders().subFolders;
    for (auto _ : state)
        if (!RunQuietly({"find", folder, "-maxdepth", "1"})) {
            state.SkipWithError("find failed");
            break;
        }
}
BENCHMARK(BM_DirectoryTree_FindProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
