#pragma once

#include "kernel/MString.h"

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <string>

namespace MEncoding {

/// Number of code-page tables in EncodingTables.
constexpr int kTableCount = 28;
/// Characters per table: those of the bytes 0x80 to 0xFF (bytes below stand for themselves).
constexpr int kTableSize = 128;
/// Most names a table has; its name list ends with a null entry after them.
constexpr int kMaxTableNames = 6;
/// The byte written in place of a character that a code page cannot hold.
constexpr uint8_t kReplacementByte = '?';

/// An 8-bit code page: its names, the characters of the bytes 0x80 to 0xFF (U+FFFD where the
/// code page leaves a byte undefined) and a reverse map from character to byte that the first
/// encoding builds. Apart from that map the table is constant. The map guards its own build:
/// any number of threads may encode through one table at once, the first time too.
class EncodingTable
{
public:
    /// One entry of the reverse map.
    struct Pair
    {
        char16_t character;
        uint8_t byte;
    };
    /// Buckets of the reverse map; a character falls into bucket (character AND 31).
    static constexpr int kBucketCount = 32;

    /// A table from its names (one to six, the rest null) and the characters of bytes 0x80 to 0xFF.
    constexpr EncodingTable(const std::array<const char*, kMaxTableNames + 1>& names,
                            const std::array<char16_t, kTableSize>& characters)
        : mNames(names), mCharacters(characters)
    {}
    EncodingTable(const EncodingTable&) = delete;
    EncodingTable& operator=(const EncodingTable&) = delete;

    /// The canonical (first) name, an 8-bit program constant.
    const char* GetName() const { return mNames[0]; }
    /// The names, canonical first, ended by a null entry; program constants.
    const char* const* GetNames() const { return mNames.data(); }
    /// The character of the byte 0x80 + index (0 <= index < 128); U+FFFD when undefined.
    char16_t GetCharacter(int index) const
    {
        assert(index >= 0 && index < kTableSize && "table index out of range");
        return mCharacters[index];
    }

    /// The byte (0x80 to 0xFF) that decodes to character, -1 when none; for U+FFFD the lowest
    /// undefined byte. Builds the reverse map on first use.
    [[nodiscard]] int FindByte(char16_t character) const;
    /// Pairs in the reverse map: 0 until the first FindByte (and after ReleaseReverseMap), then 128.
    int GetPairCount() const { return mPairCount.load(std::memory_order_acquire); }
    /// Drops the reverse map so that the next FindByte builds it again. Must not run while
    /// another thread encodes through this table.
    void ReleaseReverseMap() const;

private:
    void BuildReverseMap() const;

    std::array<const char*, kMaxTableNames + 1> mNames;
    std::array<char16_t, kTableSize> mCharacters;
    // The reverse map: bucket b holds mPairs[mBucketStart[b]] up to mPairs[mBucketStart[b + 1]],
    // sorted by character. Written under mBuildLock before mPairCount publishes it, then only
    // read, so lookups take no lock.
    mutable std::array<Pair, kTableSize> mPairs{};
    mutable std::array<uint8_t, kBucketCount + 1> mBucketStart{};
    mutable std::atomic<int> mPairCount{0};
    mutable std::mutex mBuildLock;
};

/// The 28 code-page tables in registry order; constant-initialised, they live as long as the process.
extern const EncodingTable EncodingTables[kTableCount];

/// The table one of whose names equals name, ignoring ASCII case only; null when none.
/// Keeps no state: any thread may call it at any time.
[[nodiscard]] const EncodingTable* FindTable(const MStringT<60>& name);

/// The character of byte: bytes below 0x80 stand for themselves, the others come from the
/// table (U+FFFD when the code page leaves them undefined).
inline char16_t DecodeTableByte(const EncodingTable& table, uint8_t byte)
{
    return byte < 0x80 ? char16_t(byte) : table.GetCharacter(byte - 0x80);
}

/// The byte of character: characters below U+0080 are their own byte, the others come from
/// the table's reverse map; -1 when the table cannot hold the character.
inline int EncodeTableCharacter(const EncodingTable& table, char16_t character)
{
    return character < 0x80 ? int(character) : table.FindByte(character);
}

/// Calls put(uint8_t) once for each character of chars[0, length): its byte, or '?' when the
/// table cannot hold it. A surrogate pair is one character and gives one '?'.
template <class CharT, class Put>
void EncodeTableText(const EncodingTable& table, const CharT* chars, int length, Put&& put)
{
    for (int i = 0; i < length; ++i) {
        const char16_t character = MCharCode(chars[i]);
        const int byte = EncodeTableCharacter(table, character);
        if (byte >= 0) {
            put(static_cast<uint8_t>(byte));
            continue;
        }
        const bool pair = character >= 0xD800 && character <= 0xDBFF && i + 1 < length &&
                          MCharCode(chars[i + 1]) >= 0xDC00 && MCharCode(chars[i + 1]) <= 0xDFFF;
        i += pair ? 1 : 0;
        put(kReplacementByte);
    }
}

/// Replaces out by the bytes of text in the table's code page; characters the table cannot
/// hold become '?'. A zero character becomes a zero byte.
void EncodeWithTable(const EncodingTable& table, const MStringT<60>& text, std::string& out);
/// Replaces out by the text of the count bytes at bytes, read through the table; a zero byte
/// ends the text and count <= 0 gives the empty text.
void DecodeWithTable(const EncodingTable& table, const uint8_t* bytes, int count, MStringT<60>& out);

} // namespace MEncoding
