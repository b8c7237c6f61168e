#include "kernel/MEncodingTables.h"

#include <algorithm>
#include <cstring>

namespace {

bool EqualsIgnoringASCIICase(const MStringT<60>& text, const char* name)
{
    const int length = text.GetLength();
    // The length test also keeps a text with an embedded zero from matching its prefix.
    if (static_cast<int>(std::strlen(name)) != length)
        return false;
    return text.VisitText([&](const auto* chars) {
        for (int i = 0; i < length; ++i) {
            if (MToLowerASCII(MCharCode(chars[i])) != MToLowerASCII(MCharCode(name[i])))
                return false;
        }
        return true;
    });
}

} // namespace

// The reverse map keeps the bucket layout of a small hash map without its allocations: the
// pairs are grouped by bucket (character AND 31) in one fixed array, and each group is sorted
// by character for bisection. A bucket holds four pairs on average.
int MEncoding::EncodingTable::FindByte(char16_t character) const
{
    if (mPairCount.load(std::memory_order_acquire) == 0)
        BuildReverseMap();
    const int bucket = character & (kBucketCount - 1);
    const Pair* first = mPairs.data() + mBucketStart[bucket];
    const Pair* last = mPairs.data() + mBucketStart[bucket + 1];
    const Pair* found = std::lower_bound(
        first, last, character, [](const Pair& pair, char16_t wanted) { return pair.character < wanted; });
    return found != last && found->character == character ? found->byte : -1;
}

void MEncoding::EncodingTable::BuildReverseMap() const
{
    std::lock_guard<std::mutex> guard(mBuildLock);
    if (mPairCount.load(std::memory_order_relaxed) != 0)
        return; // another thread built it while this one waited
    std::array<uint8_t, kBucketCount + 1> start{};
    for (const char16_t character : mCharacters)
        ++start[(character & (kBucketCount - 1)) + 1];
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        start[bucket + 1] += start[bucket];
    std::array<uint8_t, kBucketCount + 1> next = start;
    for (int i = 0; i < kTableSize; ++i) {
        const char16_t character = mCharacters[i];
        mPairs[next[character & (kBucketCount - 1)]++] = {character, static_cast<uint8_t>(0x80 + i)};
    }
    // Stable, so the bytes of U+FFFD stay in ascending order and the lowest one is found first.
    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
        std::stable_sort(mPairs.begin() + start[bucket], mPairs.begin() + start[bucket + 1],
                         [](const Pair& a, const Pair& b) { return a.character < b.character; });
    }
    mBucketStart = start;
    mPairCount.store(kTableSize, std::memory_order_release);
}

void MEncoding::EncodingTable::ReleaseReverseMap() const
{
    std::lock_guard<std::mutex> guard(mBuildLock);
    mPairCount.store(0, std::memory_order_release);
}

const MEncoding::EncodingTable* MEncoding::FindTable(const MStringT<60>& name)
{
    // About seventy short names: a scan costs less than building and guarding an index.
    for (const EncodingTable& table : EncodingTables) {
        for (const char* const* names = table.GetNames(); *names != nullptr; ++names) {
            if (EqualsIgnoringASCIICase(name, *names))
                return &table;
        }
    }
    return nullptr;
}

void MEncoding::EncodeWithTable(const EncodingTable& table, const MStringT<60>& text, std::string& out)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.GetLength()));
    text.VisitText([&](const auto* chars) {
        EncodeTableText(table, chars, text.GetLength(), [&](uint8_t byte) { bytes.push_back(char(byte)); });
    });
    out = std::move(bytes);
}

void MEncoding::DecodeWithTable(const EncodingTable& table, const uint8_t* bytes, int count,
                                MStringT<60>& out)
{
    int length = 0;
    while (length < count && bytes[length] != 0)
        ++length;
    MStringT<60> text;
    if (length > 0) {
        text.PrepareToModifyAndResize(length);
        MChar* chars = text.GetCharacters();
        for (int i = 0; i < length; ++i)
            chars[i] = DecodeTableByte(table, bytes[i]);
        text.SetLength(length);
    }
    out = std::move(text);
}
