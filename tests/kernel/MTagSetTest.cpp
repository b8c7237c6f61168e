/*
 * Tests a fixed-size hash table that maps 32-bit tags to attached values: numbers, plain pointers,
 * borrowed objects and owned objects. A tag's home slot comes from its bytes, and collisions move
 * on to the next free slot, wrapping at the end. CountedObject keeps a shared count of live
 * instances, through which the tests see when the set deletes what it owns. The fixture checks
 * after each test that this count is back at zero.
 */
#include "kernel/MTagSet.h"

#include "kernel/MException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The first character lands in the lowest byte: 'W' is 0x57, '3' is 0x33 and 'D' is 0x44, giving
// 0x44573357.
static_assert(MMakeTag("W3WD") == 0x44573357);
static_assert(MMakeTag("W3CD") == 0x44433357);

/// Counts live instances; may look its tag up in a set while it is destroyed.
struct CountedObject : MAttachedObject
{
    static inline int sLive = 0;

    CountedObject() { ++sLive; }
    ~CountedObject() override
    {
        --sLive;
        // Runs after the count has gone down and while the object is still being destroyed, so the
        // callback sees the set in the middle of its own operation.
        if (onDestroy)
            onDestroy();
    }

    std::function<void()> onDestroy;
};

class MTagSetTest : public testing::Test
{
protected:
    // The locals of the test body are gone by now, so anything still counted was leaked. The count
    // is static and would otherwise spoil the tests that follow.
    void TearDown() override { EXPECT_EQ(CountedObject::sLive, 0) << "attached objects left alive"; }
};

/// The slot a tag takes in an empty set.
template <int N>
int SlotTakenBy(int32_t tag)
{
    MTagSet<N> set;
    // With no other tag present nothing can collide, so the slot found below is the home slot.
    set.Set(tag).SetPointer(nullptr);
    for (int i = 0; i < N; ++i) {
        if (set.GetSlot(i).tag == tag)
            return i;
    }
    return -1;
}

TEST_F(MTagSetTest, TagsStartAtTheExclusiveOrOfTheirBytes)
{
    struct Case
    {
        const char* name;
        int32_t tag;
        int slots;
        int home;
    };
    // The home is the exclusive or of the four bytes, modulo the slot count. For W3WD it is 0x57 ^
    // 0x33 ^ 0x57 ^ 0x44 = 0x77, and the low four bits give 7. For 0x0103 it is 1 ^ 3 = 2.
    const Case cases[] = {
        {"W3WD", MMakeTag("W3WD"), 16, 7},
        {"MBCP", MMakeTag("MBCP"), 16, 12},
        {"PARA", MMakeTag("PARA"), 16, 2},
        {"CCDE", MMakeTag("CCDE"), 16, 1},
        {"MbIC", MMakeTag("MbIC"), 16, 5},
        {"W3CD", MMakeTag("W3CD"), 8, 3},
        {"0", 0, 16, 0},
        {"0x0103", 0x0103, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slot count is a template argument and must be a constant, hence one branch per size
        // in the table.
        EXPECT_EQ(c.slots == 16  ? SlotTakenBy<16>(c.tag)
                  : c.slots == 8 ? SlotTakenBy<8>(c.tag)
                                 : SlotTakenBy<4>(c.tag),
                  c.home);
    }
}

TEST_F(MTagSetTest, CollidingTagsTakeTheNextFreeSlotAndAreAllFound)
{
    MTagSet<4> set;
    int values[4] = {};
    // Tags 3, 7, 11 and 15 all have the home slot 3 in a set of 4.
    for (int i = 0; i < 4; ++i)
        set.Set(3 + 4 * i).SetPointer(&values[i]);
    for (int i = 0; i < 4; ++i) {
        // The tags sit in slots 3, 0, 1 and 2: the search for a free slot wraps past the end.
        EXPECT_EQ(set.GetSlot((3 + i) % 4).tag, 3 + 4 * i);
        EXPECT_EQ(set.FindPointer(3 + 4 * i), &values[i]);
    }
    // 19 is 0x13 and has home slot 3 too. With no free slot left, the lookup has to give up after
    // one full round.
    EXPECT_EQ(set.Find(19), nullptr);
    EXPECT_EQ(set.FindPointer(19), nullptr);
    // A hole left by a removed tag does not hide the tags behind it.
    set.Remove(7);
    // Tag 11 sits in slot 1, behind slot 0 that tag 7 has just left, so a lookup may not stop at a
    // free slot.
    EXPECT_EQ(set.FindPointer(11), &values[2]);
    EXPECT_EQ(set.FindPointer(7), nullptr);
    // The marker of free slots cannot be looked up as a tag, although slot 0 carries it now.
    EXPECT_EQ(set.Find(MTagSlot::kFree), nullptr);
}

TEST_F(MTagSetTest, SettingAgainReplacesInPlaceAndDeletesTheOwnedObject)
{
    MTagSet<16> set;
    const int32_t tag = MMakeTag("MBCP");
    auto first = std::make_unique<CountedObject>();
    CountedObject* firstObject = first.get();
    set.Set(tag).SetObject(std::move(first));
    EXPECT_EQ(set.Find(tag)->GetObject(), firstObject);
    set.Set(tag).SetObject(std::make_unique<CountedObject>());
    // The replaced object was deleted at once, and the new one stays in slot 12, the home of MBCP.
    EXPECT_EQ(CountedObject::sLive, 1);
    EXPECT_EQ(set.GetSlot(12).tag, tag);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(i == 12 || set.GetSlot(i).tag == MTagSlot::kFree);
    // Changing the kind of value also deletes the owned object; asking for an object afterwards
    // gives null.
    set.Set(tag).SetNumber(-1);
    EXPECT_EQ(CountedObject::sLive, 0);
    EXPECT_EQ(set.Find(tag)->GetNumber(), -1);
    EXPECT_EQ(set.Find(tag)->GetObject(), nullptr);
}

TEST_F(MTagSetTest, DestructionDeletesOwnedObjectsOnly)
{
    CountedObject pointed;
    CountedObject borrowed;
    {
        MTagSet<16> set;
        set.Set(MMakeTag("W3WD")).SetObject(std::make_unique<CountedObject>());
        set.Set(MMakeTag("CCDE")).SetObject(std::make_unique<CountedObject>());
        set.Set(MMakeTag("PARA")).SetPointer(&pointed);
        set.Set(0).SetBorrowedObject(&borrowed);
        set.Set(1).SetObject(nullptr);
        // Two objects on the stack plus two owned by the set. The null object under tag 1 adds
        // nothing.
        EXPECT_EQ(CountedObject::sLive, 4);
    }
    EXPECT_EQ(CountedObject::sLive, 2);
}

TEST_F(MTagSetTest, AddKeepsSeveralValuesUnderOneTagAndRemoveTakesTheFirst)
{
    MTagSet<16> set;
    const int32_t tag = MMakeTag("MbIC");
    set.Add(tag).SetObject(std::make_unique<CountedObject>());
    set.Add(tag).SetObject(std::make_unique<CountedObject>());
    // MbIC has home slot 5, so the second value under the same tag goes to slot 6.
    EXPECT_EQ(set.GetSlot(5).tag, tag);
    EXPECT_EQ(set.GetSlot(6).tag, tag);
    set.Remove(tag);
    EXPECT_EQ(CountedObject::sLive, 1);
    EXPECT_EQ(set.GetSlot(5).tag, MTagSlot::kFree);
    // The second value is still found in slot 6, past the slot just freed.
    ASSERT_NE(set.Find(tag), nullptr);
    set.Remove(tag);
    set.Remove(tag); // absent: nothing
    EXPECT_EQ(set.Find(tag), nullptr);
}

TEST_F(MTagSetTest, FullSetThrowsAndTheCallerKeepsTheObject)
{
    MTagSet<4> set;
    for (int32_t tag = 0; tag < 4; ++tag)
        set.Add(tag).SetPointer(nullptr);
    auto object = std::make_unique<CountedObject>();
    try {
        // Set throws before SetObject is entered. std::move is just a cast, so the pointer still
        // owns its object, as checked below.
        set.Set(9).SetObject(std::move(object));
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_NE(object, nullptr);
    EXPECT_NO_THROW(set.Set(2).SetPointer(&set)); // an existing tag still takes a new value
}

TEST_F(MTagSetTest, DestructorOfAnAttachedObjectFindsItsSlotAlreadyReleased)
{
    const int32_t tag = MMakeTag("W3WD");
    MAttachedValue* seenDuringReplace = nullptr;
    // The value 1 is a marker that is never dereferenced. It tells a callback that saw null from
    // one that did not run.
    const MAttachedValue* seenDuringDestruction = reinterpret_cast<MAttachedValue*>(1);
    MAttachedObject* objectSeen = reinterpret_cast<MAttachedObject*>(1);
    {
        MTagSet<16> set;
        auto first = std::make_unique<CountedObject>();
        first->onDestroy = [&] {
            // The tag is still found during a replacement, because its slot already holds the new
            // value.
            seenDuringReplace = set.Find(tag);
            objectSeen = seenDuringReplace->GetObject();
        };
        set.Set(tag).SetObject(std::move(first));
        auto second = std::make_unique<CountedObject>();
        CountedObject* secondObject = second.get();
        set.Set(tag).SetObject(std::move(second));
        EXPECT_EQ(objectSeen, secondObject); // the replacement was in place already
        // Installed after the replacement, so it runs when the set is destroyed. By then the slot
        // must be free and the lookup gives null.
        secondObject->onDestroy = [&] { seenDuringDestruction = set.Find(tag); };
    }
    EXPECT_EQ(seenDuringDestruction, nullptr);
}

} // namespace
