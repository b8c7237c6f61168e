#pragma once
// Test data on disk for the stream benchmarks and the peers they are measured against: each
// file is made once per run in a private temporary folder and removed at exit.
#include "io/MMemoryStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace BenchFiles {

/// Removes a folder with everything in it, links not followed.
inline void RemoveTree(const char* path)
{
    nftw(
        path,
        [](const char* entry, const struct stat*, int, FTW*) {
            std::remove(entry);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

/// A private folder, made on first use and removed with its files at exit.
inline const std::string& Folder()
{
    // The exit handler is registered before the string below is complete, so it runs after the
    // string is destroyed: it reads the name from a plain array instead.
    static char made[] = "/tmp/vantreel-io-bench-XXXXXX";
    static const std::string folder = [] {
        if (mkdtemp(made) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] { RemoveTree(made); });
        return std::string(made);
    }();
    return folder;
}

/// The path of name in the folder.
inline std::string Path(const std::string& name)
{
    return Folder() + "/" + name;
}

/// Writes bytes to a file.
inline void Save(const std::string& path, const std::string& bytes)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (size_t done = 0; descriptor >= 0 && done < bytes.size();) {
        const ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    if (descriptor >= 0)
        close(descriptor);
}

/// The bytes of a file.
inline std::string Load(const std::string& path)
{
    std::string bytes;
    const int descriptor = open(path.c_str(), O_RDONLY);
    char piece[1 << 16];
    for (ssize_t got; descriptor >= 0 && (got = read(descriptor, piece, sizeof piece)) > 0;)
        bytes.append(piece, static_cast<size_t>(got));
    if (descriptor >= 0)
        close(descriptor);
    return bytes;
}

/// size bytes of log-like text with a random tail on each line: compresses about 4:1, as
/// packages of presets and samples do.
inline std::string MixedData(size_t size)
{
    std::string data;
    data.reserve(size + 128);
    uint64_t state = 88172645463325252ULL;
    for (int line = 0; data.size() < size; ++line) {
        data += "entry " + std::to_string(line % 5000) + " value=";
        for (int i = 0; i < 24; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            data += static_cast<char>('!' + state % 90);
        }
        data += '\n';
    }
    data.resize(size);
    return data;
}

/// Decompresses bytes through a fresh Stream each iteration, in pieces of 64 KiB.
template <class Stream>
void DecompressEachIteration(benchmark::State& state, const std::string& bytes, long long expectedSize)
{
    std::vector<char> piece(1 << 16);
    for (auto _ : state) {
        MMemoryStream source;
        source.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
        Stream stream;
        stream.Reset(&source, 0, 100);
        long long total = 0;
        for (long long got; (got = stream.Read(piece.data(), static_cast<long long>(piece.size()))) > 0;)
            total += got;
        if (total != expectedSize)
            state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed(state.iterations() * expectedSize);
}

/// Runs a shell command once per iteration and reports its wall time as the iteration's.
inline void TimeCommand(benchmark::State& state, const std::string& command, long long bytes)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(("failed: " + command).c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace BenchFiles
