#pragma once

// Timing whole programs beside a benchmark: ours (a probe built next to the benchmark) and a
// peer, each started, run to its end and timed as one process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

/// The path of a program built in the benchmark's own folder.
inline std::string ProgramBesideBenchmark(const std::string& name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

/// A private folder under /tmp (removed at exit) in which commands have made a benchmark's files;
/// a failure is reported and the benchmarks then fail on the missing files.
inline std::string MakeBenchFolder(const std::string& prefix, const std::string& commands)
{
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    const std::string made = mkdtemp(name.data()) ? name : "/tmp";
    static std::string remove;
    remove += " " + made;
    static const bool registered = [] {
        return std::atexit([] { std::system(("rm -rf" + remove).c_str()); }) == 0;
    }();
    (void)registered;
    if (std::system(("cd " + made + " && " + commands).c_str()) != 0)
        std::fprintf(stderr, "could not make the files in %s\n", made.c_str());
    return made + "/";
}

/// Runs the command (its output to /dev/null) once per iteration as the iteration's time.
inline void TimeProcess(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system((command + " > /dev/null").c_str()) != 0)
            state.SkipWithError("the program failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
