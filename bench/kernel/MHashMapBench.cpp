/*
 * Compares MHashMapStringT with std::unordered_map on case-insensitive 16-bit string keys, for
 * building a map and for finding every key in it. MakeKeys supplies the same keys to both sides,
 * and ToStrings turns them into MStringT<60> for the first. Key creation and conversion happen
 * before the timed loops. FoldedHash and FoldedEqual make the standard map ignore case as well.
 */
#include "kernel/MHashMap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using StringToInt = MHashMapStringT<int, MItemType::Plain>;

/// Distinct mixed-case keys of 8 to 23 characters (all inline), the same for every run.
std::vector<std::u16string> MakeKeys(int count)
{
    std::mt19937 random(7);
    std::vector<std::u16string> keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::u16string key;
        // Gives 8 to 23 letters, before the digits of the index are added: key 99999 can reach 28
        // characters.
        const int length = 8 + static_cast<int>(random() % 16);
        for (int j = 0; j < length; ++j)
            key += u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[random() % 52];
        // The random part has no digits, so the index stands alone at the end and no two keys
        // match, whatever their case.
        const std::string number = std::to_string(i); // keeps the keys distinct after folding
        key.append(number.begin(), number.end());
        keys.push_back(key);
    }
    return keys;
}

std::vector<MStringT<60>> ToStrings(const std::vector<std::u16string>& keys)
{
    std::vector<MStringT<60>> strings;
    strings.reserve(keys.size());
    for (const std::u16string& key : keys)
        strings.push_back(MStringT<60>::CreateUTF16(key.c_str(), static_cast<int>(key.size())));
    return strings;
}

/// The same folded hash as the map, so both sides do equal hashing work.
struct FoldedHash
{
    size_t operator()(const std::u16string& key) const
    {
        return MHashStringIgnoringCase(key.data(), static_cast<int>(key.size()));
    }
};

// Must agree with FoldedHash, since unordered_map needs keys that compare equal to have equal
// hashes: "Abc1" and "aBC1" count as one key.
struct FoldedEqual
{
    bool operator()(const std::u16string& a, const std::u16string& b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (MToLowerASCII(a[i]) != MToLowerASCII(b[i]))
                return false;
        return true;
    }
};

using StdMap = std::unordered_map<std::u16string, int, FoldedHash, FoldedEqual>;

void BM_MHashMapInsert(benchmark::State& state)
{
    const auto keys = ToStrings(MakeKeys(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // Created, filled from empty and destroyed inside the timed loop, so growth and clean-up
        // are part of the figure.
        StringToInt map;
        for (size_t i = 0; i < keys.size(); ++i)
            map.Add(keys[i], static_cast<int>(i));
        benchmark::DoNotOptimize(map.GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MHashMapInsert)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMapInsert(benchmark::State& state)
{
    const auto keys = MakeKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Built and destroyed in the timed loop too, with no reserve, to match the other side.
        StdMap map;
        for (size_t i = 0; i < keys.size(); ++i)
            map.emplace(keys[i], static_cast<int>(i));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdUnorderedMapInsert)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// Look-ups of every key in upper case, so each one folds.
void BM_MHashMapLookUp(benchmark::State& state)
{
    const auto keys = MakeKeys(static_cast<int>(state.range(0)));
    const auto stored = ToStrings(keys);
    std::vector<std::u16string> upper = keys;
    for (std::u16string& key : upper)
        for (char16_t& c : key)
            c = MToUpperASCII(c);
    // Probes differ from the stored keys in case alone: "abcdEFGh0" is looked up as "ABCDEFGH0".
    const auto probes = ToStrings(upper);
    StringToInt map;
    for (size_t i = 0; i < stored.size(); ++i)
        map.Add(stored[i], static_cast<int>(i));
    for (auto _ : state) {
        // Get's result is used without a null check, which relies on every probe matching a stored
        // key. For 100000 keys the sum is 4999950000, hence 64 bits.
        int64_t sum = 0;
        for (const MStringT<60>& probe : probes)
            sum += *map.Get(probe);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MHashMapLookUp)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMapLookUp(benchmark::State& state)
{
    const auto keys = MakeKeys(static_cast<int>(state.range(0)));
    std::vector<std::u16string> probes = keys;
    for (std::u16string& key : probes)
        for (char16_t& c : key)
            c = MToUpperASCII(c);
    StdMap map;
    for (size_t i = 0; i < keys.size(); ++i)
        map.emplace(keys[i], static_cast<int>(i));
    for (auto _ : state) {
        // The result of find is used without a test against end(), since each probe is a stored
        // key in upper case.
        int64_t sum = 0;
        for (const std::u16string& probe : probes)
            sum += map.find(probe)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdUnorderedMapLookUp)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
