#include "kernel/MVirtualMemory.h"

#include "kernel/MException.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

/// True when every page of [start, start + bytes) is mapped, as the kernel sees it.
bool IsMapped(void* start, long long bytes)
{
    const long long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> residency(static_cast<size_t>((bytes + page - 1) / page));
    return mincore(start, static_cast<size_t>(bytes), residency.data()) == 0;
}

/// True when the kernel reports no page at all of [start, start + bytes) as mapped.
bool IsUnmapped(void* start, long long bytes)
{
    const long long page = sysconf(_SC_PAGESIZE);
    unsigned char residency = 0;
    for (long long offset = 0; offset < bytes; offset += page) {
        if (mincore(static_cast<char*>(start) + offset, static_cast<size_t>(page), &residency) == 0 ||
            errno != ENOMEM)
            return false;
    }
    return true;
}

TEST(MVirtualMemory, BlockSizeIsTheSystemPageSize)
{
    EXPECT_EQ(MVirtualBlockSize(), getpagesize());
}

TEST(MVirtualMemory, ReserveRoundsUpToWholeZeroedPagesAndFreeReleasesThemAll)
{
    const long long page = sysconf(_SC_PAGESIZE);
    struct Case
    {
        long long size;
        long long pages;
    };
    const Case cases[] = {{1, 1}, {page - 1, 1}, {page, 1}, {page + 1, 2}, {3 * page - 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        void* start = MVirtualReserve(c.size);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % static_cast<uintptr_t>(page), 0u);
        const long long rounded = c.pages * page;
        ASSERT_TRUE(IsMapped(start, rounded));
        const auto* bytes = static_cast<const unsigned char*>(start);
        std::vector<unsigned char> zeros(static_cast<size_t>(rounded), 0);
        EXPECT_EQ(std::memcmp(bytes, zeros.data(), zeros.size()), 0);
        static_cast<unsigned char*>(start)[rounded - 1] = 1; // the last rounded byte is usable
        MVirtualFree(start, c.size);
        EXPECT_TRUE(IsUnmapped(start, rounded));
    }
}

TEST(MVirtualMemory, NonPositiveSizesReserveNothingAndNullIsIgnored)
{
    for (long long size : {0LL, -1LL, LLONG_MIN})
        EXPECT_EQ(MVirtualReserve(size), nullptr) << size;
    MVirtualFree(nullptr, 4096);
    MVirtualAlloc(nullptr, 3 * MVirtualBlockSize(), 0);
}

TEST(MVirtualMemory, RefusedReservationThrows)
{
    struct Case
    {
        long long size;
        const char* message;
    };
    const Case cases[] = {
        // Beyond the user address space of x86-64.
        {1LL << 62, "Could not reserve 4611686018427387904 bytes of address space: Cannot allocate memory."},
        // Rounding up to whole pages would overflow.
        {LLONG_MAX, "Could not reserve 9223372036854775807 bytes of address space."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        try {
            (void)MVirtualReserve(c.size);
            ADD_FAILURE() << "no exception";
        } catch (const MException& e) {
            EXPECT_EQ(e.code, 0);
            EXPECT_EQ(ToUTF8(e.message), c.message);
        }
    }
}

TEST(MVirtualMemory, TrimmingDiscardsThePagesBeyondTheKeptSize)
{
    const long long page = MVirtualBlockSize();
    struct Case
    {
        long long usedSize;
        long long keptSize;
        const char* pagesKept; // one mark per page of four: 'x' kept, '0' reads zero again
    };
    const Case cases[] = {
        {0, 4 * page, "xxxx"},                // nothing used: nothing happens
        {3 * page, page, "x00x"},             // the second and third page go
        {2 * page + 1, page + 1, "xx0x"},     // both counts round up first
        {page, 3 * page, "xxxx"},             // growing needs no call
        {4 * page, 4 * page - 1, "xxxx"},     // same page count
        {4 * page, 0, "0000"},                // everything goes
        {4 * page, -5, "0000"},               // a negative size keeps nothing
        {3 * page + 1, page * 3 / 2, "xx00"}, // four pages used, two kept
    };
    void* start = MVirtualReserve(4 * page);
    ASSERT_NE(start, nullptr);
    auto* bytes = static_cast<unsigned char*>(start);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usedSize << " -> " << c.keptSize);
        std::memset(bytes, 0x5A, static_cast<size_t>(4 * page));
        MVirtualAlloc(start, c.usedSize, c.keptSize);
        for (int i = 0; i < 4; ++i) {
            const unsigned char expected = c.pagesKept[i] == 'x' ? 0x5A : 0;
            EXPECT_EQ(bytes[i * page], expected) << "page " << i;
            EXPECT_EQ(bytes[(i + 1) * page - 1], expected) << "page " << i;
        }
    }
    MVirtualFree(start, 4 * page);
}

TEST(MVirtualMemory, RefusedTrimThrows)
{
    const long long page = MVirtualBlockSize();
    void* start = MVirtualReserve(4 * page);
    ASSERT_NE(start, nullptr);
    // Not a page boundary: the system refuses.
    EXPECT_THROW(MVirtualAlloc(static_cast<char*>(start) + 1, 3 * page, page), MException);
    MVirtualFree(start, 4 * page);
}

} // namespace
