#pragma once
// The installer benchmarks' own folder, their large files and their medians.
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "tools/servertree/ServerTree.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include "BenchText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

/// A folder of this process in the temporary folder, named after the benchmark and removed when
/// the process exits, with our well-known folders pointing into it before anything asks.
inline std::string MakeBenchWork(const std::string& name)
{
    static std::vector<std::string> folders;
    const std::string work = std::filesystem::temp_directory_path().string() + "/vantreel-" + name + "-" +
                             std::to_string(getpid());
    if (folders.empty())
        std::atexit([] {
            std::error_code error;
            for (const std::string& folder : folders)
                std::filesystem::remove_all(folder, error);
        });
    folders.push_back(work);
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

/// Writes size incompressible bytes to path (its folders made), the same for the same seed.
inline void WriteNoise(const std::string& path, size_t size, uint64_t seed)
{
    std::vector<uint64_t> block(size / 8);
    uint64_t state = 0x9E3779B97F4A7C15ULL ^ seed;
    for (uint64_t& word : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        word = state;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
}

/// Compiles the definition's files from staging, stored, into the library at target, removes
/// staging and writes the library's side file.
inline void CompileStored(const std::string& staging, MXmlItem& definition, const std::string& target)
{
    {
        MSet<unsigned char> mode = MFileMode::Write;
        MFileStream output(Text(target), mode.With(MFileMode::Create));
        MLargeResourceLibrary::MItemResolver resolver;
        MLargeResourceLibrary::Compile(
            Text(staging), definition, output, resolver, nullptr,
            MLargeResourceLibrary::kFlagDefinitionCompressed | MLargeResourceLibrary::kFlagCallingThread, 15);
        output.Close();
    }
    std::filesystem::remove_all(staging);
    ServerTree::WriteSideFile(Text(target));
}
