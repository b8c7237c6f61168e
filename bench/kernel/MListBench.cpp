/*
 * Compares MStaticList with std::vector for appending a million ints, and MStaticListC's merge
 * sort with std::stable_sort for 100000 strings. Both sorts get the same words, because MakeWords
 * uses a fixed seed. The appends start from an empty list in each iteration, so growth and release
 * of memory are timed too.
 */
#include "kernel/MList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kAppendCount = 1000000;
constexpr int kSortCount = 100000;

void BM_MStaticListAppendInts(benchmark::State& state)
{
    for (auto _ : state) {
        MStaticList<int> list;
        for (int i = 0; i < kAppendCount; ++i)
            list.Add(i);
        benchmark::DoNotOptimize(list.GetItems());
    }
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_MStaticListAppendInts);

void BM_StdVectorAppendInts(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int> list;
        for (int i = 0; i < kAppendCount; ++i)
            list.push_back(i);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(BM_StdVectorAppendInts);

/// Random inline-sized words over a small alphabet, so many compare equal after folding.
std::vector<std::u16string> MakeWords()
{
    std::mt19937 random(42);
    const char16_t letters[] = u"abcdeABCDE\u00e9\u00c9";
    std::vector<std::u16string> words;
    for (int i = 0; i < kSortCount; ++i) {
        std::u16string word;
        // Lengths run from 3 to 14. The array has 12 letters and a terminator, and taking one off
        // its size below keeps the terminator out of the words.
        const int length = 3 + static_cast<int>(random() % 12);
        for (int j = 0; j < length; ++j)
            word += letters[random() % (std::size(letters) - 1)];
        words.push_back(word);
    }
    return words;
}

int CompareFolded(const MStringT<60>& a, const MStringT<60>& b)
{
    return MCompareItems(a, b);
}

void BM_MStaticListMergeSortStrings(benchmark::State& state)
{
    MStaticListC<MStringT<60>> unsorted;
    for (const std::u16string& word : MakeWords())
        unsorted.Add(MStringT<60>::CreateUTF16(word.c_str()));
    for (auto _ : state) {
        state.PauseTiming();
        // The sort changes the list itself, so each iteration needs a fresh unsorted copy;
        // otherwise later ones would sort sorted data. Copying is done with the clock stopped.
        MStaticListC<MStringT<60>> list(unsorted);
        state.ResumeTiming();
        list.MergeSort(MStaticListC<MStringT<60>>::ComparatorUserFunction{&CompareFolded});
        benchmark::DoNotOptimize(list.GetItems());
    }
    state.SetItemsProcessed(state.iterations() * kSortCount);
}
BENCHMARK(BM_MStaticListMergeSortStrings)->Unit(benchmark::kMillisecond);

void BM_StdStableSortU16Strings(benchmark::State& state)
{
    const std::vector<std::u16string> unsorted = MakeWords();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::u16string> list(unsorted);
        state.ResumeTiming();
        // stable_sort wants a strict less-than, so the three-way result is tested with < 0 and
        // words that compare equal give false both ways. The casts rely on MChar being a 16-bit
        // unit like char16_t.
        std::stable_sort(list.begin(), list.end(), [](const std::u16string& a, const std::u16string& b) {
            return MStringCompare::Folded(reinterpret_cast<const MChar*>(a.c_str()),
                                          reinterpret_cast<const MChar*>(b.c_str()), INT_MAX) < 0;
        });
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortCount);
}
BENCHMARK(BM_StdStableSortU16Strings)->Unit(benchmark::kMillisecond);

} // namespace
