#include "kernel/MHashSet.h"

#include "kernel/MException.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

/// The slot shape of a mark-up document's image set: key, then two borrowed pointers.
struct Image
{
    int32_t key;
    const void* bitmap;
    const void* mask;
};

using ImageSet = MHashSet<Image, 64>;

/// An id of up to four characters, the first in the lowest byte.
constexpr int32_t PackId(const char (&id)[5])
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(id[0])) |
                                static_cast<uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
                                static_cast<uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(id[3])) << 24);
}

} // namespace

TEST(MHashSet, HomeSlotIsTheExclusiveOrOfTheKeyBytes)
{
    static_assert(ImageSet::GetHomeSlot(0) == 0);
    static_assert(ImageSet::GetHomeSlot(PackId("abcd")) == 4);
    static_assert(ImageSet::GetHomeSlot(0x3F) == 63);
    static_assert(ImageSet::GetHomeSlot(0x40) == 0);
    static_assert(ImageSet::GetHomeSlot(static_cast<int32_t>(0x80000001u)) == 1); // shifts are unsigned
}

TEST(MHashSet, CollidingKeysTakeTheNextSlotsAndWrapAround)
{
    ImageSet set;
    const int bitmap = 0;
    EXPECT_EQ(set.Find(5), nullptr);
    EXPECT_EQ(set.Find(-1), nullptr); // free slots are not found as the key -1

    struct Case
    {
        int32_t key;
        int slot;
    };
    const Case cases[] = {
        {0x3F, 63},  // home 63
        {0x7F, 0},   // home 63 as well: wraps to slot 0
        {0x40, 1},   // home 0, taken: next
        {0x05, 5},   // home 5, free
        {0x105, 4},  // home 4
        {0x0505, 2}, // home 0: past slots 0 and 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.Add({c.key, &bitmap, nullptr}), c.slot) << c.key;
    for (const Case& c : cases) {
        const Image* image = set.Find(c.key);
        ASSERT_NE(image, nullptr) << c.key;
        EXPECT_EQ(image->key, c.key);
        EXPECT_EQ(image->bitmap, &bitmap);
        EXPECT_EQ(image->mask, nullptr);
    }
    EXPECT_EQ(set.FindSlot(0x7F), 0);
    EXPECT_EQ(set.FindSlot(0x0505), 2);
    EXPECT_EQ(set.Find(0x013F), nullptr); // home 62: free, absent
    EXPECT_EQ(set.GetSlot(3).key, ImageSet::kFreeKey);
    EXPECT_EQ(set.GetSlot(3).bitmap, nullptr);
}

TEST(MHashSet, FullSetFindsNothingMoreAndRefusesAnotherKey)
{
    ImageSet set;
    for (int32_t key = 0; key < 64; ++key)
        set.Add({key * 64, nullptr, nullptr});
    for (int32_t key = 0; key < 64; ++key)
        ASSERT_NE(set.Find(key * 64), nullptr) << key;
    EXPECT_EQ(set.Find(12345), nullptr); // the walk ends after all 64 slots
    try {
        set.Add({7, nullptr, nullptr});
        ADD_FAILURE() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.code, 0);
    }
}

TEST(MHashSet, TheFreeKeyCannotBeAdded)
{
    ImageSet set;
    try {
        set.Add({-1, nullptr, nullptr});
        ADD_FAILURE() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(set.Find(-1), nullptr);
}
