/*
 * Checks who owns the memory behind an MBuffer and what its range checks accept. A buffer either
 * owns its block or is attached to foreign memory, and copying, moving, attaching, clearing and
 * allocating are each tested for what they do to both kinds. Foreign arrays are compared again
 * after use to show that they were left unchanged. Expected failures go through one helper that
 * turns an MException into a message and code, and the last test counts live objects in the pool.
 */
#include "kernel/MBuffer.h"

#include "kernel/MException.h"
#include "tests/kernel/TestPools.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// A namespace-scope constant, so the call is made during static initialization and not from within
// a test.
const bool sBufferPoolWatched = WatchPool("MBufferPool", MBufferPool());

// The message and code of the MException f throws; empty message when it throws nothing.
template <class F>
std::pair<std::u16string, int> CatchMException(F&& f)
{
    try {
        f();
    } catch (const MException& e) {
        // Other exception types are not caught here and fail the test that called f.
        return {ToU16(e.message), e.code};
    }
    // The code -1 tells a call that threw nothing from the exceptions expected below, which carry
    // code 0.
    return {u"", -1};
}

MBuffer MakeOwned(const char* text)
{
    MBuffer buffer;
    // The terminating zero is not counted or copied, so "abc" gives a buffer of size 3.
    buffer.Allocate(static_cast<long long>(std::strlen(text)));
    std::memcpy(buffer.data, text, static_cast<size_t>(buffer.size));
    return buffer;
}

TEST(MBuffer, CopyOwnsACopyOfTheBytes)
{
    char foreign[] = "abc";
    MBuffer attached;
    attached.Attach(foreign, 3);
    const MBuffer copy(attached);
    EXPECT_TRUE(copy.IsOwning());
    EXPECT_FALSE(copy.keep);
    ASSERT_EQ(copy.size, 3);
    EXPECT_NE(copy.data, attached.data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.data), 3), "abc");

    // Copying a buffer without memory must work too, and must not come out attached or kept.
    const MBuffer empty;
    const MBuffer emptyCopy(empty);
    EXPECT_EQ(emptyCopy.size, 0);
    EXPECT_FALSE(emptyCopy.attached);
    EXPECT_FALSE(emptyCopy.keep);
}

TEST(MBuffer, AssignmentAndMoveTransferOwnership)
{
    MBuffer source = MakeOwned("xyz");
    MBuffer target = MakeOwned("old bytes");
    target = source; // the old owned block is freed (the sanitizer run checks for leaks)
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target.data), 3), "xyz");
    EXPECT_NE(target.data, source.data);

    unsigned char* const block = source.data;
    MBuffer moved(std::move(source));
    // A move hands over the very block, whereas the assignment above had to make a second one.
    EXPECT_EQ(moved.data, block);
    EXPECT_EQ(source.data, nullptr);
    EXPECT_EQ(source.size, 0);
}

TEST(MBuffer, AttachFreesOwnedMemoryAndNeverFreesForeignMemory)
{
    std::string foreign = "foreign";
    {
        // The inner scope destroys the buffer while it is still attached, so the check after it
        // also covers the destructor.
        MBuffer buffer = MakeOwned("owned");
        buffer.keep = true; // freed on Attach all the same
        buffer.Attach(foreign.data(), 7);
        EXPECT_TRUE(buffer.attached);
        EXPECT_EQ(buffer.data, reinterpret_cast<unsigned char*>(foreign.data()));
    }
    EXPECT_EQ(foreign, "foreign");
}

TEST(MBuffer, ClearDependsOnAttachmentKeepAndForce)
{
    char foreign[4] = "abc";
    struct Case
    {
        const char* name;
        bool attach;
        bool keep;
        char force;
        bool keepsMemory;
    };
    const Case cases[] = {
        {"attached", true, false, 0, false},
        {"attached with keep", true, true, 0, false},
        {"owned", false, false, 0, false},
        {"owned with keep", false, true, 0, true},
        {"owned with keep, forced", false, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case begins with an owned block; the attached ones then replace it by the foreign
        // array.
        MBuffer buffer = MakeOwned("bytes");
        if (c.attach)
            buffer.Attach(foreign, 3);
        // Set after Attach so that each case decides the flag itself. It preserves memory only for
        // an owned block cleared without force; attached memory is let go regardless.
        buffer.keep = c.keep;
        unsigned char* const before = buffer.data;
        const long long sizeBefore = buffer.size;
        buffer.Clear(c.force);
        EXPECT_FALSE(buffer.attached);
        if (c.keepsMemory) {
            EXPECT_EQ(buffer.data, before);
            EXPECT_EQ(buffer.size, sizeBefore);
        } else {
            EXPECT_EQ(buffer.data, nullptr);
            EXPECT_EQ(buffer.size, 0);
        }
    }
    EXPECT_STREQ(foreign, "abc");
}

TEST(MBuffer, AllocateKeepsContentAndReusesAKeptBlock)
{
    MBuffer buffer = MakeOwned("abcd");
    buffer.Allocate(4096);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 4), "abcd");
    EXPECT_EQ(buffer.size, 4096);

    buffer.keep = true;
    unsigned char* const block = buffer.data;
    // A kept block that is large enough is reused whole, so size stays 4096 and may exceed the
    // amount asked for.
    buffer.Allocate(10);
    EXPECT_EQ(buffer.data, block);
    EXPECT_EQ(buffer.size, 4096);

    buffer.keep = false;
    buffer.Allocate(0);
    EXPECT_NE(buffer.data, nullptr); // an owning buffer of size 0 still has memory
    EXPECT_EQ(buffer.size, 0);
}

TEST(MBuffer, AllocateOnAttachedMemoryCopiesInsteadOfReallocating)
{
    char foreign[] = "foreign";
    MBuffer buffer;
    buffer.Attach(foreign, 7);
    // Foreign memory did not come from the allocator and cannot be resized, so the 7 bytes have to
    // move into a new owned block.
    buffer.Allocate(100);
    EXPECT_TRUE(buffer.IsOwning());
    EXPECT_NE(buffer.data, reinterpret_cast<unsigned char*>(foreign));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 7), "foreign");
    EXPECT_STREQ(foreign, "foreign");
}

TEST(MBuffer, FailedAllocationThrowsAndLeavesTheBufferAlone)
{
    MBuffer buffer = MakeOwned("abc");
    unsigned char* const block = buffer.data;
    // No allocator can supply this size. The old block and size must survive, so a caller that
    // catches the exception still has its data.
    EXPECT_THROW(buffer.Allocate(LLONG_MAX / 2), std::bad_alloc);
    EXPECT_EQ(buffer.data, block);
    EXPECT_EQ(buffer.size, 3);
}

TEST(MBuffer, GetStringLengthStaysInsideTheBuffer)
{
    char bytes[] = {'a', 'b', 0, 'c', 0};
    MBuffer buffer;
    buffer.Attach(bytes, 5);
    // The offset is where the string starts and the result counts bytes up to the next zero: 2 for
    // "ab" from offset 0, and 0 from offset 2, which is itself a zero.
    EXPECT_EQ(buffer.GetStringLength(0), 2);
    EXPECT_EQ(buffer.GetStringLength(2), 0);
    EXPECT_EQ(buffer.GetStringLength(4), 0); // last byte is the terminator

    const auto invalid = std::make_pair(std::u16string(u"Invalid buffer GetStringLength call."), 0);
    // Offset 5 equals the size and is already outside, unlike in EnsureAvailable, which allows an
    // empty range there.
    EXPECT_EQ(CatchMException([&] { (void)buffer.GetStringLength(5); }), invalid);
    EXPECT_EQ(CatchMException([&] { (void)buffer.GetStringLength(-1); }), invalid);
    EXPECT_EQ(CatchMException([&] { (void)buffer.GetStringLength(LLONG_MIN); }), invalid);

    // The zero at index 4 still exists in the array but now lies beyond the size, so the scan must
    // stop before it and report the missing terminator.
    buffer.Attach(bytes, 4); // "c" is no longer terminated
    EXPECT_EQ(CatchMException([&] { (void)buffer.GetStringLength(3); }),
              std::make_pair(std::u16string(u"Not a terminated string for GetStringLength."), 0));

    const MBuffer empty;
    // With size 0 even offset 0 is outside.
    EXPECT_EQ(CatchMException([&] { (void)empty.GetStringLength(0); }), invalid);
}

TEST(MBuffer, EnsureAvailableRejectsEveryRangeOutsideWithoutOverflow)
{
    char bytes[16] = {};
    MBuffer buffer;
    buffer.Attach(bytes, 16);
    struct Case
    {
        long long offset;
        long long length;
        bool available;
    };
    // A range fits when both numbers are non-negative, the offset is at most 16 and the length is
    // at most 16 minus the offset. So {16, 0} passes, while {17, 0} fails although it asks for no
    // bytes.
    const Case cases[] = {
        {0, 16, true},         {16, 0, true}, // an empty range at the end
        {15, 1, true},         {16, 1, false},
        {0, 17, false},        {17, 0, false},
        {0, -1, false},        {-1, 1, false},
        {LLONG_MAX, 1, false}, // offset + length would overflow
        {1, LLONG_MAX, false}, {LLONG_MAX, LLONG_MAX, false},
        {LLONG_MIN, 0, false}, {8, LLONG_MIN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + ", " + std::to_string(c.length));
        const auto result = CatchMException([&] { buffer.EnsureAvailable(c.offset, c.length); });
        if (c.available)
            EXPECT_EQ(result.second, -1);
        else
            EXPECT_EQ(result, std::make_pair(std::u16string(u"Data range not available."), 0));
    }
}

TEST(MBuffer, ObjectsComeFromTheBufferPool)
{
    // Compared as a difference, because other buffers may be alive in the pool already.
    const int64_t before = MBufferPool().GetLiveCount();
    auto first = std::make_unique<MBuffer>();
    auto second = std::make_unique<MBuffer>(MakeOwned("pooled"));
    EXPECT_EQ(MBufferPool().GetLiveCount(), before + 2);
    // Released one at a time in reverse order; the count must return to its starting value.
    second.reset();
    first.reset();
    EXPECT_EQ(MBufferPool().GetLiveCount(), before);
}

} // namespace

// Huge requests must come back as null from malloc so that the failure paths can be tested
// under AddressSanitizer, which would otherwise stop the program.
extern "C" const char* __asan_default_options()
{
    // The sanitizer runtime looks this function up by its unmangled name at startup, hence the C
    // linkage and the place outside the unnamed namespace. Without the sanitizer nothing here
    // calls it.
    return "allocator_may_return_null=1";
}
