/*
 * Manages one block of bytes that is either owned, coming from malloc or realloc, or attached and
 * merely pointed at. The attached flag decides which: paths that give up or replace memory test
 * it, so free and realloc never see a foreign pointer. Allocate turns an attached buffer into an
 * owning one by copying. The buffer objects themselves take their slots from the pool held by the
 * globals, separately from the bytes they manage.
 */
#include "kernel/MBuffer.h"

#include "kernel/MException.h"
#include "kernel/MGlobals.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// malloc and realloc are asked for at least one byte: realloc(p, 0) may free p and return null,
// which would leave an owning buffer without memory.
size_t GetRequestSize(long long size)
{
    return static_cast<size_t>(std::max(size, 1LL));
}

} // namespace

MMemoryPoolT<MBuffer, (char)1, 4096>& MBufferPool()
{
    return MGlobalsInstance().BufferPool;
}

MBuffer::MBuffer(const MBuffer& other)
{
    void* memory = std::malloc(GetRequestSize(other.size));
    if (memory == nullptr)
        throw std::bad_alloc();
    // With size 0 the source pointer may be null, which memcpy must not be given.
    if (other.size > 0)
        std::memcpy(memory, other.data, static_cast<size_t>(other.size));
    data = static_cast<unsigned char*>(memory);
    size = other.size;
}

MBuffer::MBuffer(MBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)),
      attached(std::exchange(other.attached, false)), keep(std::exchange(other.keep, false))
{}

MBuffer& MBuffer::operator=(const MBuffer& other)
{
    // The copy is complete before the move frees the old block, so a failed allocation changes
    // nothing here.
    if (this != &other)
        *this = MBuffer(other);
    return *this;
}

MBuffer& MBuffer::operator=(MBuffer&& other) noexcept
{
    if (this == &other)
        return *this;
    // Must come before data and attached are overwritten, since both decide what is freed.
    FreeOwned();
    data = std::exchange(other.data, nullptr);
    size = std::exchange(other.size, 0);
    attached = std::exchange(other.attached, false);
    keep = std::exchange(other.keep, false);
    return *this;
}

MBuffer::~MBuffer()
{
    FreeOwned();
}

void MBuffer::Attach(void* memory, long long byteCount)
{
    assert(byteCount >= 0 && "negative size");
    FreeOwned();
    data = static_cast<unsigned char*>(memory);
    size = byteCount;
    attached = true;
}

void MBuffer::Allocate(long long byteCount)
{
    assert(byteCount >= 0 && "negative size");
    // The size stays too: a kept block of 100 bytes asked for 40 still reports 100.
    if (keep && IsOwning() && size >= byteCount)
        return;
    if (byteCount < 0)
        throw std::bad_alloc();
    if (attached) {
        // Foreign memory is never reallocated: copy what is kept into a block of our own.
        void* memory = std::malloc(GetRequestSize(byteCount));
        if (memory == nullptr)
            throw std::bad_alloc();
        if (data != nullptr)
            std::memcpy(memory, data, static_cast<size_t>(std::min(size, byteCount)));
        data = static_cast<unsigned char*>(memory);
        size = byteCount;
        attached = false;
        return;
    }
    // A null data makes realloc act as malloc, so an empty buffer needs no case of its own. Bytes
    // gained by growing are uninitialised.
    void* memory = std::realloc(data, GetRequestSize(byteCount));
    if (memory == nullptr)
        throw std::bad_alloc(); // realloc left the old block in place
    data = static_cast<unsigned char*>(memory);
    size = byteCount;
}

void MBuffer::Clear(char force)
{
    // Neither keep nor force matters for foreign memory.
    if (attached) {
        data = nullptr;
        size = 0;
        attached = false;
        return;
    }
    if (data == nullptr || (keep && !force))
        return;
    std::free(data);
    data = nullptr;
    size = 0;
}

int MBuffer::GetStringLength(long long offset) const
{
    if (offset < 0 || offset >= size)
        throw MException("", "Invalid buffer GetStringLength call.", 0);
    // Counts are 32-bit: a longer string is treated as unterminated.
    const long long room = std::min(size - offset, static_cast<long long>(INT_MAX));
    const void* zero = std::memchr(data + offset, 0, static_cast<size_t>(room));
    if (zero == nullptr)
        throw MException("", "Not a terminated string for GetStringLength.", 0);
    return static_cast<int>(static_cast<const unsigned char*>(zero) - (data + offset));
}

// With size 10, offset 8 and length 3 throw because only 2 bytes remain; offset 10 with length 0
// passes.
void MBuffer::EnsureAvailable(long long offset, long long length) const
{
    // Written as a subtraction so that sizes from hostile data cannot overflow the test.
    if (offset < 0 || length < 0 || offset > size || length > size - offset)
        throw MException("", "Data range not available.", 0);
}

void* MBuffer::operator new(std::size_t /*size*/)
{
    return MBufferPool().Alloc();
}

void MBuffer::operator delete(void* slot) noexcept
{
    MBufferPool().Free(slot);
}

// Leaves data dangling, so callers must overwrite the fields at once or be the destructor.
void MBuffer::FreeOwned() noexcept
{
    if (IsOwning())
        std::free(data);
}
