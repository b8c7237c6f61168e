#pragma once
// Where a test program finds the build it belongs to: the build folder is the nearest folder
// above the program holding CMakeCache.txt, which names the source tree. Found at run time, not
// compiled in, so the compiler cache hits from a clone in any folder. Test-only.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

/// The build folder of this test program, without a trailing slash; empty when none is found.
inline std::string TestBuildFolder()
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder(self, length > 0 ? static_cast<size_t>(length) : 0);
    for (size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0;
         slash = folder.rfind('/')) {
        folder.resize(slash);
        if (access((folder + "/CMakeCache.txt").c_str(), R_OK) == 0)
            return folder;
    }
    return {};
}

/// A value of the build's CMakeCache.txt ("NAME:TYPE=value"); empty when absent.
inline std::string TestBuildSetting(const std::string& buildFolder, const std::string& name)
{
    std::ifstream cache(buildFolder + "/CMakeCache.txt");
    for (std::string line; std::getline(cache, line);)
        if (line.compare(0, name.size() + 1, name + ":") == 0 && line.find('=') != std::string::npos)
            return line.substr(line.find('=') + 1);
    return {};
}

/// The folder where tests leave pictures for a person to look at: "screenshots" in the build
/// folder (the scratch folder when there is none), never the folder the program runs in. Made
/// when missing.
inline std::string TestScreenshotFolder()
{
    const std::string build = TestBuildFolder();
    const char* scratch = std::getenv("TEST_TMPDIR");
    const std::string folder =
        (build.empty() ? std::string(scratch != nullptr ? scratch : "/tmp") : build) + "/screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}
