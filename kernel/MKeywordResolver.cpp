#include "kernel/MKeywordResolver.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

/// h = 1; each of the first prefixLength characters c at i, ASCII capitals lowered and cut
/// to a signed byte v, does h ^= v * (i + 5). Only the low byte counts, so a character
/// above 255 hashes like a byte and a diacritic changes the slot.
template <class CharT>
int32_t HashPrefix(const CharT* text, int length, int prefixLength)
{
    const int n = length < prefixLength ? length : prefixLength;
    int32_t h = 1;
    for (int i = 0; i < n; ++i) {
        const int v = static_cast<int8_t>(MToLowerASCII(MCharCode(text[i])) & 0xFF);
        h ^= v * (i + 5);
    }
    return h;
}

int GetSlot(int32_t h, int count)
{
    return static_cast<int>(static_cast<uint32_t>(h) % static_cast<uint32_t>(count));
}

int GetNameLength(const char* name)
{
    return name == nullptr ? 0 : static_cast<int>(std::strlen(name));
}

} // namespace

int MPrivate::GetKeywordSlot(const MStringT<60>& text, int prefixLength, int count)
{
    return text.VisitText(
        [&](const auto* chars) { return GetSlot(HashPrefix(chars, text.GetLength(), prefixLength), count); });
}

// The prefix length is searched from 1 up: the first length whose fullest slot holds at most
// chainLimit names wins at once; otherwise the length with the lowest (empty slots x longest
// chain) plus a quarter of the length. Names whose home slot is taken then fill the free
// slots from the lowest up, each linked in right behind its home slot.
int MPrivate::BuildKeywordTable(const char* const* names, int count, int chainLimit, int32_t* slots,
                                int32_t* links)
{
    std::vector<int> lengths(count);
    std::vector<int> homes(count);
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        lengths[i] = GetNameLength(names[i]);
        longest = lengths[i] > longest ? lengths[i] : longest;
    }
    const auto computeHomes = [&](int prefixLength) {
        for (int i = 0; i < count; ++i) {
            const char* name = names[i] != nullptr ? names[i] : "";
            homes[i] = GetSlot(HashPrefix(name, lengths[i], prefixLength), count);
        }
    };

    std::vector<int> perSlot(count);
    int best = INT_MAX;
    int chosen = 1;
    int prefixLength = 0;
    for (int candidate = 1; candidate <= longest; ++candidate) {
        computeHomes(candidate);
        std::fill(perSlot.begin(), perSlot.end(), 0);
        for (int home : homes)
            ++perSlot[home];
        int fullest = 0;
        int empty = 0;
        for (int n : perSlot) {
            fullest = n > fullest ? n : fullest;
            empty += n == 0;
        }
        const int cost = empty * fullest;
        if (candidate + cost >= best)
            continue;
        if (fullest <= chainLimit) {
            prefixLength = candidate;
            break;
        }
        chosen = candidate;
        best = cost + candidate / 4;
    }
    if (prefixLength == 0) {
        prefixLength = chosen;
        computeHomes(prefixLength);
    }

    std::vector<char> taken(count, 0);
    std::vector<int> waiting;
    for (int i = 0; i < count; ++i) {
        links[i] = count;
        if (taken[homes[i]]) {
            waiting.push_back(i);
            continue;
        }
        taken[homes[i]] = 1;
        slots[homes[i]] = i;
    }
    int start = 0;
    for (int i : waiting) {
        // Every slot below start is taken, and free slots are as many as waiting names.
        while (taken[start])
            ++start;
        assert(start < count && "more names than slots");
        taken[start] = 1;
        slots[start] = i;
        links[start] = links[homes[i]];
        links[homes[i]] = start;
        ++start;
    }
    return prefixLength;
}

int MPrivate::ResolveKeyword(const MStringT<60>& text, const char* const* names, int count,
                             const int32_t* slots, const int32_t* links, int prefixLength)
{
    const int length = text.GetLength();
    for (int s = GetKeywordSlot(text, prefixLength, count); s != count; s = links[s]) {
        const int index = slots[s];
        const char* name = names[index];
        // The length test keeps a text with an embedded zero from matching its prefix.
        if (name == nullptr || GetNameLength(name) != length)
            continue;
        const bool equal = text.VisitText(
            [&](const auto* chars) { return MStringCompare::Folded(chars, name, length) == 0; });
        if (equal)
            return index;
    }
    return -1;
}
