/*
 * Times text formatting on the same inputs: MStringT<60>::Format with chained arg calls against
 * std::snprintf and fmt::format for a long log line, and against std::snprintf for a short error
 * message. Each function prepares its arguments ahead of the timed loop and builds the whole text
 * anew in every iteration. The results go to DoNotOptimize, so the compiler can't drop the work.
 * One iteration counts as one item, which makes the items per second of the peers directly
 * comparable.
 */
#include "kernel/MStringFormatter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <string>

namespace {

// One download log line: a date, a time, a file name of 30 characters, a size and a duration.
struct LogLine
{
    int year = 2024;
    int month = 6;
    int day = 9;
    int hour = 7;
    int minute = 5;
    int second = 42;
    const char* name = "VantreelSynth-3.2.1-linux.pkg";
    long long bytes = 48213337;
    double seconds = 12.3456;
};

void BM_MStringFormatterLogLine(benchmark::State& state)
{
    const LogLine line;
    // Built before the loop, so the conversion from the narrow literal isn't part of the measured
    // time.
    const MStringT<60> name(line.name); // a 16-bit copy, as names read from files are
    for (auto _ : state) {
        MStringT<60> text;
        text = MStringT<60>::Format(
                   "{0:04}-{1:02}-{2:02} {3:02}:{4:02}:{5:02} Downloaded {6} ({7} bytes) in {8.2} s")
                   .arg(line.year)
                   .arg(line.month)
                   .arg(line.day)
                   .arg(line.hour)
                   .arg(line.minute)
                   .arg(line.second)
                   .arg(name)
                   .arg(line.bytes)
                   .arg(line.seconds);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MStringFormatterLogLine);

// Peer: the C library into a character buffer.
void BM_SnprintfLogLine(benchmark::State& state)
{
    const LogLine line;
    // The log line comes to 88 characters, such as "2024-06-09 07:05:42 Downloaded", the name,
    // then "(48213337 bytes) in 12.35 s", so 256 bytes hold it without truncation.
    char buffer[256];
    for (auto _ : state) {
        const int n = std::snprintf(buffer, sizeof buffer,
                                    "%04d-%02d-%02d %02d:%02d:%02d Downloaded %s (%lld bytes) in %.2f s",
                                    line.year, line.month, line.day, line.hour, line.minute, line.second,
                                    line.name, line.bytes, line.seconds);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfLogLine);

// Peer: {fmt} into a std::string.
void BM_FmtLogLine(benchmark::State& state)
{
    const LogLine line;
    for (auto _ : state) {
        // The string is created and destroyed inside the loop. At 88 characters it is too long for
        // the usual small-string storage, so the time includes a heap allocation.
        std::string text = fmt::format(
            "{:04}-{:02}-{:02} {:02}:{:02}:{:02} Downloaded {} ({} bytes) in {:.2f} s", line.year, line.month,
            line.day, line.hour, line.minute, line.second, line.name, line.bytes, line.seconds);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtLogLine);

// A typical short error message with one text argument.
void BM_MStringFormatterMessage(benchmark::State& state)
{
    // The path has 45 characters and the finished message 63: 16 before the path and 2 after it.
    const MStringT<60> path("/home/user/.local/share/Vantreel/settings.xml");
    for (auto _ : state) {
        MStringT<60> text;
        text = MStringT<60>::Format("Could not open \"{0}\".").arg(path);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MStringFormatterMessage);

void BM_SnprintfMessage(benchmark::State& state)
{
    const char* path = "/home/user/.local/share/Vantreel/settings.xml";
    char buffer[256];
    for (auto _ : state) {
        const int n = std::snprintf(buffer, sizeof buffer, "Could not open \"%s\".", path);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfMessage);

} // namespace
