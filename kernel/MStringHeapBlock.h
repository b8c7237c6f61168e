#pragma once

#include "kernel/MChar.h"

#include <atomic>
#include <cstdint>
#include <cstring>

/// The heap storage of long texts: one allocation holding a signed 32-bit block size (bytes,
/// header included), a 32-bit atomic reference count, then the characters and a zero
/// character. Strings hold a pointer to the first character. The count is changed only with
/// atomic read-modify-write operations, so copies sharing a block may live on other threads.
class MStringHeapBlock
{
public:
    /// Block size for n characters: the smallest power of two of at least 2n + 10 bytes.
    static constexpr int32_t GetSizeFor(int n)
    {
        uint32_t v = static_cast<uint32_t>(2 * n + 9);
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        return static_cast<int32_t>(v + 1);
    }
    /// A new block with room for n characters and a terminator, count 1; throws std::bad_alloc.
    static MChar* Allocate(int n);
    /// A sole-owned block with room for at least n characters (reallocated when too small; never shrinks).
    static MChar* Grow(MChar* text, int n);
    /// One more string shares the block.
    static void AddReference(MChar* text) { GetHeader(text)->count.fetch_add(1, std::memory_order_relaxed); }
    /// One string gives up the block; the last one frees it.
    static void Release(MChar* text)
    {
        if (GetHeader(text)->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Free(text);
    }
    static int GetCount(const MChar* text) { return GetHeader(text)->count.load(std::memory_order_acquire); }
    static int GetSize(const MChar* text) { return GetHeader(text)->size; }

    /// Copies n characters, each 8-bit one widened to the character with its code.
    static void CopyWidened(MChar* target, const char* source, int n)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(source);
        for (int i = 0; i < n; ++i)
            target[i] = MChar(static_cast<char16_t>(bytes[i]));
    }
    static void CopyWidened(MChar* target, const MChar* source, int n)
    {
        std::memmove(target, source, n * sizeof(MChar));
    }

private:
    struct Header
    {
        int32_t size;
        std::atomic<int32_t> count;
    };
    static_assert(sizeof(Header) == 8);

    static Header* GetHeader(const MChar* text)
    {
        return reinterpret_cast<Header*>(reinterpret_cast<char*>(const_cast<MChar*>(text)) - sizeof(Header));
    }
    static void Free(MChar* text);
};
