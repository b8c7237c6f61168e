#pragma once

#include "kernel/MMemoryPool.h"

#include <cstddef>

/// The system's plain byte buffer: a pointer to bytes and a 64-bit size. It either owns its
/// memory (malloc/realloc, freed by the buffer) or is attached to memory that belongs to someone
/// else (a resource, a mapped file, a string's characters, a window into a larger buffer), which
/// it never frees or reallocates. Buffer objects made with new come from the process-wide
/// MBufferPool(). Not guarded: one thread uses a buffer at a time.
class MBuffer
{
public:
    /// Empty: no memory, size 0, both flags clear.
    MBuffer() = default;
    /// A new owning buffer holding a copy of other's bytes (memory is taken for size 0 too);
    /// flags clear. Throws std::bad_alloc when the memory cannot be had.
    MBuffer(const MBuffer& other);
    /// Takes over other's memory and flags; other becomes empty.
    MBuffer(MBuffer&& other) noexcept;
    /// Becomes an owning copy of other; on std::bad_alloc this buffer is unchanged.
    MBuffer& operator=(const MBuffer& other);
    /// Frees owned memory, then takes over other's memory and flags; other becomes empty.
    MBuffer& operator=(MBuffer&& other) noexcept;
    /// Frees owned memory (keep or not); attached memory is left alone.
    ~MBuffer();

    /// Uses size bytes of foreign memory at data, freeing owned memory first (keep included).
    void Attach(void* data, long long size);
    /// Makes the buffer own at least size bytes and records size; a large enough kept allocation
    /// is reused as it is. Content is kept up to the smaller size; attached memory is copied into
    /// a new owned block, never reallocated. Throws std::bad_alloc and leaves the buffer unchanged
    /// when the memory cannot be had.
    void Allocate(long long size);
    /// Empties the buffer: attached memory is forgotten, owned memory freed unless keep is set
    /// and force is not.
    void Clear(char force);

    /// Length of the zero-terminated byte string at offset (terminator not counted). Throws
    /// MException (code 0) "Invalid buffer GetStringLength call." when offset lies outside the
    /// buffer, and "Not a terminated string for GetStringLength." when no zero byte follows
    /// within the buffer (or within the 32-bit range of a count).
    [[nodiscard]] int GetStringLength(long long offset) const;
    /// Checks that [offset, offset + length) lies inside the buffer; throws MException (code 0)
    /// "Data range not available." otherwise, negative offsets and lengths included. Never
    /// overflows, whatever the values.
    void EnsureAvailable(long long offset, long long length) const;

    /// True when the buffer owns its memory.
    bool IsOwning() const { return data != nullptr && !attached; }

    /// A slot from MBufferPool(); the requested size is ignored. Throws std::bad_alloc.
    static void* operator new(std::size_t size);
    /// Gives the slot back to MBufferPool().
    static void operator delete(void* slot) noexcept;

    /// First byte; null when the buffer has no memory.
    unsigned char* data = nullptr;
    /// Byte count.
    long long size = 0;
    /// The memory belongs to someone else.
    bool attached = false;
    /// Owned memory is kept for reuse by Clear(0) and Allocate; nothing in the system sets it.
    bool keep = false;

private:
    void FreeOwned() noexcept;
};

/// The process-wide pool MBuffer objects are allocated from (blocks of 4096 bytes):
/// MGlobals::BufferPool, made with the globals on first use and freed with them at the end of
/// the process.
MMemoryPoolT<MBuffer, (char)1, 4096>& MBufferPool();
