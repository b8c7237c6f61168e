#pragma once
// Sites under the test server's files: the demo tree's download folder linked in, with chosen
// files replaced by other bytes or left out (a request for them answers 404).
#include "tests/installer/TestInstaller.h"
#include "tests/io/TestHTTPSServers.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

/// Makes the link at path (to a folder) a real folder of links to the folder's entries.
inline void UnfoldDemoSiteLink(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    if (!fs::is_symlink(path))
        return;
    const fs::path target = fs::read_symlink(path);
    fs::remove(path);
    fs::create_directory(path);
    for (const fs::directory_entry& entry : fs::directory_iterator(target))
        fs::create_symlink(entry.path(), path / entry.path().filename());
}

/// The site name below the server's files ("<name>/download/..."), made anew; relative paths
/// below "download" in replaced get the bytes given, those in removed are left out.
inline std::string MakeDemoSite(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& replaced,
                                const std::vector<std::string>& removed = {})
{
    namespace fs = std::filesystem;
    const std::string site = HTTPSServers::Get().FilePath(name);
    std::error_code ignored;
    fs::remove_all(site, ignored);
    fs::create_directories(site + "/download");
    for (const fs::directory_entry& entry : fs::directory_iterator(DemoTree() + "/download"))
        fs::create_symlink(entry.path(), site + "/download/" + entry.path().filename().string());
    const auto unfold = [&site](const std::string& relative) {
        fs::path at = site + "/download";
        const fs::path parent = fs::path(relative).parent_path();
        for (const fs::path& part : parent) {
            at /= part;
            UnfoldDemoSiteLink(at);
        }
        return site + "/download/" + relative;
    };
    for (const auto& [file, bytes] : replaced) {
        const std::string path = unfold(file);
        fs::remove(path);
        WriteBytes(path, bytes);
    }
    for (const std::string& file : removed)
        fs::remove(unfold(file));
    return site;
}
