#pragma once
// The installer benchmarks' own folder and their medians.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

/// A folder of this process in the temporary folder, named after the benchmark, with our
/// well-known folders pointing into it before anything asks for them.
inline std::string MakeBenchWork(const std::string& name)
{
    const std::string work = std::filesystem::temp_directory_path().string() + "/vantreel-" + name + "-" +
                             std::to_string(getpid());
    std::filesystem::create_directories(work + "/home");
    setenv("HOME", (work + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (work + "/home/data").c_str(), 1);
    return work;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
