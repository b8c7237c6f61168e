/*
 * Compares MStringT<60> with std::u16string for copying a text of 10 or 200 characters and for
 * building one of 1000 characters by appending. Source texts are made before the timed loops,
 * while each copy or result is created and destroyed inside them.
 */
#include "kernel/MString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::u16string MakeText(int length)
{
    std::u16string text;
    // The alphabet repeats, so 28 characters end in "zab".
    for (int i = 0; i < length; ++i)
        text.push_back(static_cast<char16_t>(u'a' + i % 26));
    return text;
}

void BM_MStringCopy(benchmark::State& state)
{
    const std::u16string source = MakeText(static_cast<int>(state.range(0)));
    const auto text = MStringT<60>::CreateUTF16(source.c_str(), static_cast<int>(source.size()));
    for (auto _ : state) {
        MStringT<60> copy(text);
        // Without this the compiler could drop a copy that nothing reads.
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MStringCopy)->Arg(10)->Arg(200);

// Peer: the standard library's 16-bit string.
void BM_StdU16StringCopy(benchmark::State& state)
{
    const std::u16string text = MakeText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::u16string copy(text);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdU16StringCopy)->Arg(10)->Arg(200);

void BM_MStringAppend(benchmark::State& state)
{
    const MStringT<60> piece("0123456789");
    for (auto _ : state) {
        // Starts empty in each iteration, so growth up to 1000 characters is measured.
        MStringT<60> text;
        for (int i = 0; i < 100; ++i)
            text << piece;
        benchmark::DoNotOptimize(text);
    }
    // 100 appends of 10 characters at 2 bytes each make 2000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * 1000 * 2);
}
BENCHMARK(BM_MStringAppend);

void BM_StdU16StringAppend(benchmark::State& state)
{
    const std::u16string piece(u"0123456789");
    for (auto _ : state) {
        std::u16string text;
        for (int i = 0; i < 100; ++i)
            text += piece;
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 2);
}
BENCHMARK(BM_StdU16StringAppend);

} // namespace
