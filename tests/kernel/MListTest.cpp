#include "kernel/MList.h"

#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// Counts live objects, spots a second destruction, and can make its copy throw.
struct Tracked
{
    static constexpr int kAlive = 0x5EED;
    static inline int sLive = 0;
    static inline int sBadDestructions = 0;
    static inline int sCopiesBeforeThrow = -1; // -1: copies never throw

    Tracked() : Tracked(0) {}
    explicit Tracked(int k, int t = 0) : key(k), tag(t) { ++sLive; }
    Tracked(const Tracked& other) : key(other.key), tag(other.tag)
    {
        if (sCopiesBeforeThrow == 0)
            throw std::runtime_error("copy failed");
        if (sCopiesBeforeThrow > 0)
            --sCopiesBeforeThrow;
        ++sLive;
    }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked()
    {
        if (magic != kAlive)
            ++sBadDestructions;
        magic = 0;
        --sLive;
    }
    int Compare(const Tracked& other) const { return (key > other.key) - (key < other.key); }

    int key;
    int tag;
    int magic = kAlive;
};

/// A trivially copyable item ordered by key only, so ties show the order of equal items.
struct KeyTag
{
    int key;
    int tag;
    int Compare(const KeyTag& other) const { return (key > other.key) - (key < other.key); }
};

} // namespace

template <>
struct MIsRelocatable<Tracked> : std::true_type
{};

namespace {

using String = MStringT<60>;
using StringList = MStaticListC<String>;

/// Fails a test that leaves Tracked objects alive or destroys one twice.
class TrackedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tracked::sLive = 0;
        Tracked::sBadDestructions = 0;
        Tracked::sCopiesBeforeThrow = -1;
    }
    void TearDown() override
    {
        EXPECT_EQ(Tracked::sLive, 0) << "objects leaked or destroyed twice";
        EXPECT_EQ(Tracked::sBadDestructions, 0);
    }
};

template <class List>
bool IsInInlineRoom(const List& list)
{
    const auto* items = reinterpret_cast<const unsigned char*>(list.GetItems());
    const auto* self = reinterpret_cast<const unsigned char*>(&list);
    return items >= self && items < self + sizeof(List);
}

template <class List>
std::vector<int> Keys(const List& list)
{
    std::vector<int> keys;
    for (int i = 0; i < list.GetCount(); ++i)
        keys.push_back(list.GetItem(i).key);
    return keys;
}

std::vector<int> Range(int from, int to)
{
    std::vector<int> values;
    for (int i = from; i < to; ++i)
        values.push_back(i);
    return values;
}

template <class List>
void AddTracked(List& list, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if constexpr (std::is_pointer_v<typename List::Slot>)
            list.Add(new Tracked(i));
        else
            list.Add(Tracked(i));
    }
}

StringList MakeStrings(std::initializer_list<const char*> texts)
{
    StringList list;
    for (const char* text : texts)
        list.Add(String(text));
    return list;
}

std::vector<std::u16string> Texts(const StringList& list)
{
    std::vector<std::u16string> texts;
    for (const String& text : list)
        texts.push_back(ToU16(text));
    return texts;
}

template <int K>
std::vector<int> CapacitiesWhileAdding(int n)
{
    MStaticList<int, K> list;
    std::vector<int> capacities;
    for (int i = 0; i < n; ++i) {
        list.Add(i * 3);
        capacities.push_back(list.GetCapacity());
        EXPECT_EQ(IsInInlineRoom(list), list.GetCapacity() <= K) << "after item " << i;
    }
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(list[i], i * 3);
    return capacities;
}

TEST(MListT, GrowsOneInlineSlotAtATimeThenToPowersOfTwo)
{
    EXPECT_EQ(CapacitiesWhileAdding<0>(9), (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(CapacitiesWhileAdding<5>(9), (std::vector<int>{1, 2, 3, 4, 5, 8, 8, 8, 16}));
    EXPECT_EQ(CapacitiesWhileAdding<8>(17),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32}));
}

TEST(MListT, DeleteWithShrinkFitsTheCapacity)
{
    struct Case
    {
        int count;
        int capacityBefore;
        int capacityAfter;
    };
    constexpr Case kCases[] = {{5, 8, 4}, {3, 4, 2}, {1, 1, 0}, {9, 16, 8}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        MStaticList<int> list;
        for (int i = 0; i < c.count; ++i)
            list.Add(i);
        ASSERT_EQ(list.GetCapacity(), c.capacityBefore);
        list.Delete(0, 0, 1);
        EXPECT_EQ(list.GetCount(), c.count - 1);
        EXPECT_EQ(list.GetCapacity(), c.capacityAfter);
        EXPECT_EQ(list.GetItems() == nullptr, c.capacityAfter == 0);
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list[i], i + 1);
    }
}

TEST(MListT, DeleteOutOfRangeChangesNothingAndInsertClampsTheIndex)
{
    MStaticList<int> list;
    for (int value : {10, 20, 30})
        list.Add(value);
    list.Delete(-1);
    list.Delete(3);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetCapacity(), 4);

    struct Case
    {
        int index;
        int position;
    };
    constexpr Case kCases[] = {{100, 3}, {-5, 0}, {3, 3}, {0, 0}, {1, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        MStaticList<int> copy(list);
        EXPECT_EQ(copy.Insert(c.index, 99), c.position);
        std::vector<int> expected{10, 20, 30};
        expected.insert(expected.begin() + c.position, 99);
        EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), expected);
    }
}

TEST(MListT, DeleteAllFromRemovesTheTailAndFitsTheCapacity)
{
    struct Case
    {
        int start;
        int count;
        int capacity;
    };
    constexpr Case kCases[] = {
        {3, 3, 4},  // nothing removed, capacity still fitted
        {4, 3, 8},  // past the count: nothing at all
        {1, 1, 1},  //
        {0, 0, 0},  //
        {-2, 0, 0}, // negative start clears
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.start);
        MStaticList<int> list;
        list.AllocateSpecific(8, 0);
        for (int value : {1, 2, 3})
            list.Add(value);
        list.DeleteAllFrom(c.start);
        EXPECT_EQ(list.GetCount(), c.count);
        EXPECT_EQ(list.GetCapacity(), c.capacity);
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list[i], i + 1);
    }
}

TEST(MListT, AllocateUpOrDownFitsTheCapacityToTheCount)
{
    MStaticList<int, 4> list;
    for (int i = 0; i < 12; ++i)
        list.Add(i);
    for (int i = 0; i < 9; ++i)
        list.Delete(0);
    ASSERT_EQ(list.GetCapacity(), 16);
    list.AllocateUpOrDown(1);
    EXPECT_EQ(list.GetCapacity(), 3);
    EXPECT_TRUE(IsInInlineRoom(list));
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{9, 10, 11}));
}

TEST(MListT, ListsOfListsSurviveTheirOuterArrayMoving)
{
    // Inner lists keep items in their own inline room; the outer array moves them bitwise.
    MStaticListC<MStaticList<int, 4>> outer;
    for (int i = 0; i < 40; ++i) {
        MStaticList<int, 4> inner;
        for (int j = 0; j <= i % 6; ++j)
            inner.Add(i * 10 + j);
        outer.Add(inner);
    }
    outer.Delete(0, 0, 1);
    outer.AllocateUpOrDown(1);
    for (int i = 1; i < 40; ++i) {
        const auto& inner = outer[i - 1];
        ASSERT_EQ(inner.GetCount(), i % 6 + 1);
        for (int j = 0; j < inner.GetCount(); ++j)
            EXPECT_EQ(inner[j], i * 10 + j);
    }
}

using MListTItems = TrackedTest;

TEST_F(MListTItems, DeleteAllFromMovesTheRestBackIntoTheInlineRoom)
{
    MStaticListC<Tracked, 32> list;
    AddTracked(list, 0, 40);
    ASSERT_EQ(list.GetCapacity(), 64);
    list.DeleteAllFrom(10);
    EXPECT_EQ(list.GetCount(), 10);
    EXPECT_EQ(list.GetCapacity(), 10);
    EXPECT_TRUE(IsInInlineRoom(list));
    EXPECT_EQ(Keys(list), Range(0, 10));
    EXPECT_EQ(Tracked::sLive, 10);
}

TEST_F(MListTItems, ClearWithKeepLeavesOwnedObjectsAliveAndSlotsNull)
{
    MList<Tracked> list;
    AddTracked(list, 0, 4);
    std::vector<Tracked*> taken(list.begin(), list.end());
    list.Clear(1, 0);
    EXPECT_EQ(list.GetCount(), 0);
    ASSERT_EQ(list.GetCapacity(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.GetItems()[i], nullptr);
    EXPECT_EQ(Tracked::sLive, 4);
    for (Tracked* object : taken)
        delete object;
}

TEST_F(MListTItems, DeleteWithKeepHandsTheObjectToTheCaller)
{
    MList<Tracked> list;
    AddTracked(list, 0, 3);
    std::unique_ptr<Tracked> taken(list[1]);
    list.Delete(1, 1);
    EXPECT_EQ(Keys(list), (std::vector<int>{0, 2}));
    EXPECT_EQ(taken->key, 1);
    EXPECT_EQ(Tracked::sLive, 3);
}

TEST_F(MListTItems, AddingItsOwnItemSurvivesGrowthAndShifting)
{
    MStaticListC<Tracked> list;
    AddTracked(list, 0, 4);
    ASSERT_EQ(list.GetCapacity(), 4);
    list.Add(list[2]); // grows: the source moves with the array
    list.Insert(0, list[4]);
    list.AddMultiple(4, list[1]);
    EXPECT_EQ(Keys(list), (std::vector<int>{2, 0, 1, 2, 3, 2, 0, 0, 0, 0}));
}

TEST_F(MListTItems, CopyThatThrowsLeaksNothing)
{
    MStaticListC<Tracked> objects;
    MList<Tracked> owned;
    AddTracked(objects, 0, 10);
    AddTracked(owned, 0, 10);
    Tracked::sCopiesBeforeThrow = 4;
    EXPECT_THROW(MStaticListC<Tracked>{objects}, std::runtime_error);
    Tracked::sCopiesBeforeThrow = 4;
    EXPECT_THROW(MList<Tracked>{owned}, std::runtime_error);
    EXPECT_EQ(Tracked::sLive, 20);

    // A failed Insert leaves the list as it was.
    Tracked::sCopiesBeforeThrow = 0;
    EXPECT_THROW(objects.Insert(3, Tracked(99)), std::runtime_error);
    EXPECT_EQ(Keys(objects), Range(0, 10));
    Tracked::sCopiesBeforeThrow = -1;
}

TEST_F(MListTItems, MergeSortThatThrowsKeepsEveryItemOnce)
{
    for (int throwAfter : {0, 10, 25, 40, 70, 100, 130}) {
        SCOPED_TRACE(throwAfter);
        MStaticListC<Tracked> list;
        for (int i = 0; i < 37; ++i)
            list.Add(Tracked((i * 17) % 37));
        int comparisons = 0;
        auto compare = [&](const Tracked& a, const Tracked& b) {
            if (comparisons++ == throwAfter)
                throw std::runtime_error("compare failed");
            return a.Compare(b);
        };
        struct Comparator
        {
            decltype(compare)& function;
            int Compare(const Tracked& a, const Tracked& b) const { return function(a, b); }
        } comparator{compare};
        EXPECT_THROW(list.MergeSort(comparator), std::runtime_error);
        std::vector<int> keys = Keys(list);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, Range(0, 37));
        EXPECT_EQ(Tracked::sLive, 37);
    }
}

TEST_F(MListTItems, SortsOwnedPointersWithoutTouchingTheObjects)
{
    MList<Tracked> list;
    for (int key : {5, 3, 9, 1, 3})
        list.Add(new Tracked(key, key * 10));
    std::vector<Tracked*> before(list.begin(), list.end());
    list.MergeSort(MList<Tracked>::ComparatorMethod{});
    EXPECT_EQ(Keys(list), (std::vector<int>{1, 3, 3, 5, 9}));
    EXPECT_EQ(list[1], before[1]); // the first 3 stays first
    EXPECT_EQ(list[2], before[4]);
    EXPECT_EQ(Tracked::sLive, 5);
}

TEST_F(MListTItems, SearchSkipsNullOwnedSlots)
{
    MList<Tracked> list;
    list.Add(nullptr);
    list.Add(new Tracked(4));
    list.Add(new Tracked(7));
    EXPECT_EQ(list.Search(Tracked(7)), 2);
    EXPECT_EQ(list.Search(Tracked(8)), -1);
}

// --- Per inline count ------------------------------------------------------------------------

template <int K>
struct InlineCount
{
    static constexpr int value = K;
};

template <class P>
class MListTByInlineCount : public TrackedTest
{
protected:
    static constexpr int K = P::value;
    using Objects = MStaticListC<Tracked, K>;
    using Owned = MList<Tracked, K>;
    using Borrowed = MPointerList<Tracked, K>;
};

using InlineCounts = ::testing::Types<InlineCount<0>, InlineCount<4>, InlineCount<8>>;
TYPED_TEST_SUITE(MListTByInlineCount, InlineCounts);

TYPED_TEST(MListTByInlineCount, KeepsObjectsInOrderWhileGrowingAndShrinking)
{
    typename TestFixture::Objects list;
    AddTracked(list, 0, 20);
    EXPECT_EQ(Keys(list), Range(0, 20));
    EXPECT_EQ(Tracked::sLive, 20);
    for (int removed = 1; removed <= 20; ++removed) {
        list.Delete(0, 0, 1);
        ASSERT_EQ(Keys(list), Range(removed, 20));
        EXPECT_EQ(list.GetCapacity(), list.GetFittedCapacity(list.GetCount()));
        EXPECT_EQ(Tracked::sLive, 20 - removed);
    }
    EXPECT_EQ(list.GetItems(), nullptr);
}

TYPED_TEST(MListTByInlineCount, CopiesTakeTheFittedCapacityAndTheirOwnRoom)
{
    constexpr int K = TestFixture::K;
    for (int count : {0, 1, K, K + 1, 9, 20}) {
        SCOPED_TRACE(count);
        typename TestFixture::Objects source;
        AddTracked(source, 0, count);
        typename TestFixture::Objects copy(source);
        typename TestFixture::Objects assigned;
        AddTracked(assigned, 100, 113);
        assigned = source;
        for (const auto* list : {&copy, &assigned}) {
            EXPECT_EQ(Keys(*list), Range(0, count));
            EXPECT_EQ(list->GetCapacity(), source.GetFittedCapacity(count));
            EXPECT_EQ(IsInInlineRoom(*list), count > 0 && count <= K);
        }
        EXPECT_EQ(Tracked::sLive, 3 * count);
        for (Tracked& item : source)
            item.key = -1;
        EXPECT_EQ(Keys(copy), Range(0, count));
        const auto& self = assigned; // through a reference, as self-assignment comes about
        assigned = self;
        EXPECT_EQ(Keys(assigned), Range(0, count));
    }
}

TYPED_TEST(MListTByInlineCount, OwnedListsDuplicateOnCopyAndDeleteOnce)
{
    typename TestFixture::Owned source;
    AddTracked(source, 0, 3);
    source.Add(nullptr);
    AddTracked(source, 3, 6);
    typename TestFixture::Owned copy(source);
    ASSERT_EQ(copy.GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        if (source[i] == nullptr) {
            EXPECT_EQ(copy[i], nullptr);
            continue;
        }
        EXPECT_NE(copy[i], source[i]);
        EXPECT_EQ(copy[i]->key, source[i]->key);
    }
    copy.AddList(source);
    EXPECT_EQ(copy.GetCount(), 14);
    EXPECT_EQ(Tracked::sLive, 18);
    copy = source;
    EXPECT_EQ(Tracked::sLive, 12);
    copy.Delete(0);
    EXPECT_EQ(Tracked::sLive, 11);
    copy.DeleteAllFrom(2); // null, 3, 4, 5: the null slot is skipped
    EXPECT_EQ(Tracked::sLive, 8);
}

TYPED_TEST(MListTByInlineCount, MoveToAnEmptyTargetHandsOverTheItems)
{
    constexpr int K = TestFixture::K;
    std::vector<Tracked> objects(40);
    for (int count : {0, 2, K, K + 3, 33}) {
        SCOPED_TRACE(count);
        typename TestFixture::Borrowed source;
        for (int i = 0; i < count; ++i)
            source.Add(&objects[i]);
        const auto* array = source.GetItems();
        const int capacity = source.GetCapacity();
        typename TestFixture::Borrowed target;
        target.AllocateSpecific(16, 0); // an empty target's own array must not leak
        source.MoveTo(target);
        EXPECT_EQ(target.GetCount(), count);
        EXPECT_EQ(target.GetCapacity(), capacity);
        if (capacity > K) {
            EXPECT_EQ(target.GetItems(), array);
        }
        EXPECT_EQ(source.GetCount(), 0);
        EXPECT_EQ(source.GetCapacity(), 0);
        EXPECT_EQ(source.GetItems(), nullptr);
        // Reusing the source must not disturb what the target now holds.
        source.Add(&objects[39]);
        source.Add(&objects[39]);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(target[i], &objects[i]);
    }
}

TYPED_TEST(MListTByInlineCount, MoveToAFilledTargetAppendsWithExactCapacity)
{
    std::vector<Tracked> objects(10);
    for (int moved : {0, 1, 4, 7}) {
        SCOPED_TRACE(moved);
        typename TestFixture::Borrowed source;
        typename TestFixture::Borrowed target;
        for (int i = 0; i < 3; ++i)
            target.Add(&objects[i]);
        for (int i = 0; i < moved; ++i)
            source.Add(&objects[3 + i]);
        source.MoveTo(target);
        EXPECT_EQ(target.GetCapacity(), 3 + moved);
        ASSERT_EQ(target.GetCount(), 3 + moved);
        for (int i = 0; i < 3 + moved; ++i)
            EXPECT_EQ(target[i], &objects[i]);
        EXPECT_EQ(source.GetCount(), 0);
        EXPECT_EQ(source.GetItems(), nullptr);
    }
}

TYPED_TEST(MListTByInlineCount, MovedObjectListsKeepTheirItems)
{
    for (int count : {0, 3, 12}) {
        typename TestFixture::Objects source;
        AddTracked(source, 0, count);
        typename TestFixture::Objects moved(std::move(source));
        typename TestFixture::Objects assigned;
        AddTracked(assigned, 50, 55);
        assigned = std::move(moved);
        EXPECT_EQ(Keys(assigned), Range(0, count));
        EXPECT_EQ(moved.GetCount(), 0);
        EXPECT_EQ(source.GetCount(), 0);
        EXPECT_EQ(Tracked::sLive, count);
    }
}

// --- Sorted insertion, search, sorting ---------------------------------------------------------

TEST(MListT, InsertSortedPutsTiesBeforeEqualItemsInTheScanAndAfterTheLastOne)
{
    StringList few = MakeStrings({"apple", "Banana", "cherry"});
    EXPECT_EQ(few.InsertSorted(String("banana"), StringList::ComparatorMethodWithIndex(few)), 1);
    EXPECT_EQ(Texts(few), (std::vector<std::u16string>{u"apple", u"banana", u"Banana", u"cherry"}));

    StringList sorted = MakeStrings({"a", "aa", "ab", "ac", "b", "ba", "bana", "banana"});
    EXPECT_EQ(sorted.InsertSorted(String("BANANA"), StringList::ComparatorMethodWithIndex(sorted)), 8);
    EXPECT_EQ(ToU16(sorted[8]), u"BANANA");
    // A tie met by the bisection goes before the equal item.
    EXPECT_EQ(sorted.InsertSorted(String("B"), StringList::ComparatorMethodWithIndex(sorted)), 4);
    EXPECT_EQ(ToU16(sorted[5]), u"b");
}

TEST(MListT, InsertSortedKeepsTheListSorted)
{
    std::mt19937 random(7);
    MStaticList<KeyTag> list;
    const MStaticList<KeyTag>::ComparatorMethodWithIndex comparator(list);
    for (int i = 0; i < 600; ++i) {
        const KeyTag item{static_cast<int>(random() % 40), i};
        const int position = list.InsertSorted(item, comparator);
        ASSERT_EQ(list[position].tag, i);
        for (int j = 1; j < list.GetCount(); ++j)
            ASSERT_LE(list[j - 1].key, list[j].key) << "after inserting " << i;
    }
}

TEST(MListT, SearchIgnoresCaseAndDiacritics)
{
    StringList list;
    list.Add(String("apple"));
    list.Add(String::CreateUTF16(u"\u00e9cole"));
    list.Add(String("ecole")); // found second: the first equal item wins
    EXPECT_EQ(list.Search(String("ECOLE")), 1);
    EXPECT_EQ(list.Search("Ecole"), 1);
    EXPECT_EQ(list.Search(String("ecoles")), -1);
    EXPECT_EQ(StringList().Search(String("x")), -1);
}

TEST(MListT, MergeSortMatchesStableSort)
{
    std::mt19937 random(11);
    // 8-byte items take a heap scratch from 25,600 on.
    for (int count : {0, 1, 2, 3, 5, 8, 17, 64, 100, 1000, 3000, 25599, 25600, 40000}) {
        SCOPED_TRACE(count);
        std::vector<KeyTag> expected;
        MStaticList<KeyTag> list;
        for (int i = 0; i < count; ++i) {
            const KeyTag item{static_cast<int>(random() % (count / 4 + 1)), i};
            expected.push_back(item);
            list.Add(item);
        }
        list.MergeSort(MStaticList<KeyTag>::ComparatorMethod{});
        std::stable_sort(expected.begin(), expected.end(),
                         [](const KeyTag& a, const KeyTag& b) { return a.key < b.key; });
        ASSERT_EQ(list.GetCount(), count);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(list[i].key, expected[i].key) << i;
            ASSERT_EQ(list[i].tag, expected[i].tag) << i;
        }
    }
}

int CompareByFoldedText(const String& a, const String& b)
{
    return MCompareItems(a, b);
}

TEST(MListT, MergeSortOfStringsMatchesStableSort)
{
    // 128-byte string slots take a heap scratch from 1,600 items on.
    std::mt19937 random(5);
    const std::u16string pieces[] = {u"a", u"A", u"\u00e0", u"b", u"B", u"e", u"\u00c9", u"z"};
    for (int count : {2, 9, 100, 1599, 1600, 3000}) {
        SCOPED_TRACE(count);
        std::vector<std::u16string> expected;
        StringList list;
        for (int i = 0; i < count; ++i) {
            std::u16string text;
            const int length = 1 + static_cast<int>(random() % 3);
            for (int j = 0; j < length; ++j)
                text += pieces[random() % std::size(pieces)];
            if (random() % 4 == 0)
                text += std::u16string(60, u'x'); // shared storage too
            expected.push_back(text);
            list.Add(String::CreateUTF16(text.c_str()));
        }
        list.MergeSort(StringList::ComparatorUserFunction{&CompareByFoldedText});
        std::stable_sort(
            expected.begin(), expected.end(), [](const std::u16string& a, const std::u16string& b) {
                return MStringCompare::Folded(reinterpret_cast<const MChar*>(a.c_str()),
                                              reinterpret_cast<const MChar*>(b.c_str()), INT_MAX) < 0;
            });
        ASSERT_EQ(Texts(list), expected);
    }
}

} // namespace
