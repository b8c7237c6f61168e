#include "kernel/MVirtualMemory.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace {

/// size rounded up to whole pages; 0 for 0 or less. Throws for a size whose rounding overflows.
long long RoundToPages(long long size)
{
    if (size <= 0)
        return 0;
    const long long page = MVirtualBlockSize();
    if (size > std::numeric_limits<long long>::max() - (page - 1))
        throw MException("", MStringFormatter("Could not reserve {0} bytes of address space.").arg(size), 0);
    return (size + page - 1) / page * page;
}

MStringT<60> GetSystemErrorText(int error)
{
    return MStringT<60>(std::generic_category().message(error).c_str());
}

} // namespace

long long MVirtualBlockSize()
{
    static const long long pageSize = sysconf(_SC_PAGESIZE);
    return pageSize;
}

void* MVirtualReserve(long long size)
{
    const long long rounded = RoundToPages(size);
    if (rounded == 0)
        return nullptr;
    // The pages are usable at once; MAP_NORESERVE keeps a large reservation from counting
    // against the commit limit before its pages are touched.
    void* start = mmap(nullptr, static_cast<size_t>(rounded), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (start == MAP_FAILED) {
        const int error = errno;
        throw MException("",
                         MStringFormatter("Could not reserve {0} bytes of address space: {1}.")
                             .arg(size)
                             .arg(GetSystemErrorText(error)),
                         0);
    }
    return start;
}

void MVirtualAlloc(void* reservation, long long usedSize, long long keptSize)
{
    const long long usedEnd = RoundToPages(usedSize);
    const long long keptEnd = RoundToPages(keptSize);
    if (reservation == nullptr || usedEnd <= keptEnd)
        return;
    std::byte* const first = static_cast<std::byte*>(reservation) + keptEnd;
    // Private anonymous pages read as zero again after MADV_DONTNEED.
    if (madvise(first, static_cast<size_t>(usedEnd - keptEnd), MADV_DONTNEED) != 0) {
        const int error = errno;
        throw MException("",
                         MStringFormatter("Could not hand back {0} bytes of address space: {1}.")
                             .arg(usedEnd - keptEnd)
                             .arg(GetSystemErrorText(error)),
                         0);
    }
}

void MVirtualFree(void* reservation, long long size)
{
    if (reservation == nullptr)
        return;
    const long long rounded = RoundToPages(size);
    assert(rounded > 0 && "a reservation has a size");
    // Owners free their reservations from destructors: a refusal means a wrong address or size.
    [[maybe_unused]] const int result = munmap(reservation, static_cast<size_t>(rounded));
    assert(result == 0 && "not a reservation of this size");
}

void* MVirtualReserveLarge(long long size)
{
    assert(size > 0 && size % kVirtualLargePageSize == 0 && "whole large pages");
    // One large page more than asked, then the unaligned head and tail handed back.
    auto* start = static_cast<std::byte*>(MVirtualReserve(size + kVirtualLargePageSize));
    const auto address = reinterpret_cast<uintptr_t>(start);
    const auto head = static_cast<long long>((kVirtualLargePageSize - address % kVirtualLargePageSize) %
                                             kVirtualLargePageSize);
    if (head > 0)
        munmap(start, static_cast<size_t>(head));
    if (kVirtualLargePageSize - head > 0)
        munmap(start + head + size, static_cast<size_t>(kVirtualLargePageSize - head));
    // A hint: without large pages the block works as any other.
    (void)madvise(start + head, static_cast<size_t>(size), MADV_HUGEPAGE);
    return start + head;
}
