#pragma once
// What a program test finds on the disk of its sandbox: the plug-in binaries a host would load,
// and every file below a folder.
#include "tests/io/TestSandbox.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

/// The plug-in binaries below a folder (links to folders followed: what a host would load).
inline std::vector<std::string> BinariesIn(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::follow_directory_symlink, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().extension() == ".so")
            found.push_back(it->path().string());
    return found;
}

/// The plug-in binaries below a sandbox root.
inline std::vector<std::string> Binaries(const std::string& root)
{
    return BinariesIn(root + "/usr/local/lib");
}

/// Every file below the folder (links not followed), by its path there, sorted; none when the
/// folder is not there.
inline std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (!it->is_directory())
            found.push_back(it->path().string().substr(folder.size() + 1));
    std::sort(found.begin(), found.end());
    return found;
}

/// Writes the bytes, making the file's folders.
inline void WriteAt(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, bytes);
}
