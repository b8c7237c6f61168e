/*
 * Tests an intrusive chain of owned items by running one set of typed tests over a doubly linked
 * and a singly linked item. The items count themselves and their allocations in globals, and the
 * fixture's TearDown expects both counts back at zero. After an edit the tests walk the links and
 * compare the keys with an expected list, a stable sort or a std::list model. A global countdown
 * makes item copies throw, to check how a chain copy unwinds.
 */
#include "kernel/MChainList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <random>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

int gAlive = 0;
int gAllocations = 0;
// Number of item copies that still succeed; the copy that finds 0 here throws. From -1 the
// countdown only moves further below zero, so copying does not fail.
int gCopiesBeforeFailure = -1;

// An item that counts live objects and its own allocations (as a pooled type would), and can be
// told to fail its next copies; doubly or singly linked.
template <template <class> class Links>
struct ItemT : Links<ItemT<Links>>
{
    explicit ItemT(int key, int id = 0) : key(key), id(id) { ++gAlive; }
    ItemT(const ItemT& other) : Links<ItemT<Links>>(other), key(other.key), id(other.id)
    {
        // Throwing before the count goes up matters: the destructor does not run for an object
        // whose constructor threw, so an earlier increment would leave gAlive one too high.
        if (gCopiesBeforeFailure == 0)
            throw std::runtime_error("copy failed");
        --gCopiesBeforeFailure;
        ++gAlive;
    }
    ~ItemT() { --gAlive; }

    static void* operator new(std::size_t size)
    {
        ++gAllocations;
        return ::operator new(size);
    }
    static void operator delete(void* memory)
    {
        // Also reached when a constructor throws inside a new expression, so the memory of a
        // failed copy is counted back out.
        --gAllocations;
        ::operator delete(memory);
    }

    int key;
    int id;
};

// Every test must leave no item alive.
template <class ItemType>
class MChainListTest : public testing::Test
{
protected:
    using Item = ItemType;
    using Chain = MChainListT<Item, 0>;

    // Runs after the test body, when the chains local to it have been destroyed. The countdown is
    // reset because FailedCopyLeavesNothingBehind leaves it at 0, which would make the first copy
    // of a later test throw.
    void TearDown() override
    {
        EXPECT_EQ(gAlive, 0);
        EXPECT_EQ(gAllocations, 0);
        gCopiesBeforeFailure = -1;
    }
};

using ItemKinds = testing::Types<ItemT<MChainLinksT>, ItemT<MChainNextLinkT>>;
TYPED_TEST_SUITE(MChainListTest, ItemKinds);

// Walks the chain (both directions where it has them) and checks the links, the ends and the
// count against each other.
template <class Chain>
void ExpectConsistent(const Chain& chain)
{
    int forward = 0;
    const std::remove_pointer_t<decltype(chain.GetFirst())>* previous = nullptr;
    for (const auto* item = chain.GetFirst(); item; item = item->GetNext()) {
        // A singly linked item has no GetPrevious, so the backward check is compiled only for
        // items that offer it.
        if constexpr (requires { item->GetPrevious(); }) {
            ASSERT_EQ(item->GetPrevious(), previous);
        }
        previous = item;
        ++forward;
    }
    EXPECT_EQ(previous, chain.GetLast());
    EXPECT_EQ(forward, chain.GetCount());
    EXPECT_EQ(chain.IsEmpty(), forward == 0);
}

// No links left: GetNext null, and GetPrevious too where the item has it.
template <class Item>
void ExpectUnlinked(const Item& item)
{
    if constexpr (requires { item.GetPrevious(); }) {
        EXPECT_EQ(item.GetPrevious(), nullptr);
    }
    EXPECT_EQ(item.GetNext(), nullptr);
}

template <class Chain>
std::vector<int> GetKeys(const Chain& chain)
{
    std::vector<int> keys;
    for (const auto* item = chain.GetFirst(); item; item = item->GetNext())
        keys.push_back(item->key);
    return keys;
}

template <class Chain>
Chain MakeChain(const std::vector<int>& keys)
{
    using Item = std::remove_pointer_t<decltype(Chain().GetFirst())>;
    Chain chain;
    int id = 0;
    for (int key : keys)
        chain.Append(std::make_unique<Item>(key, id++));
    return chain;
}

TYPED_TEST(MChainListTest, AppendsAndPrependsInOrder)
{
    using Item = typename TestFixture::Item;
    using Chain = typename TestFixture::Chain;
    Chain chain;
    chain.Append(std::make_unique<Item>(2));
    chain.Prepend(std::make_unique<Item>(1));
    chain.Append(std::make_unique<Item>(3));
    chain.Prepend(std::make_unique<Item>(0));
    ExpectConsistent(chain);
    EXPECT_EQ(GetKeys(chain), (std::vector<int>{0, 1, 2, 3}));
}

TYPED_TEST(MChainListTest, MovesItemsToTheirNewIndex)
{
    using Item = typename TestFixture::Item;
    using Chain = typename TestFixture::Chain;
    struct MoveCase
    {
        std::vector<int> keys;
        int from;
        int to;
        std::vector<int> expected;
    };
    // The target is the index the item has after the move, limited to the ends of the chain.
    // Moving 3 to 1 in {0, 1, 2, 3} takes out key 3 and puts it back at index 1, giving {0, 3, 1,
    // 2}. In these cases a key equals its starting index, which the pointer check below depends
    // on.
    const MoveCase cases[] = {
        {{0, 1, 2}, 0, 5, {1, 2, 0}}, // past the end: last
        {{0, 1, 2}, 2, 0, {2, 0, 1}},       {{0, 1, 2}, 1, 1, {0, 1, 2}}, {{0}, 0, 3, {0}},
        {{0, 1, 2}, 0, 2, {1, 2, 0}},       {{0, 1, 2}, 0, 1, {1, 0, 2}}, {{0, 1, 2, 3}, 3, 1, {0, 3, 1, 2}},
        {{0, 1, 2}, 1, -4, {1, 0, 2}}, // below 1: first
        {{0, 1, 2}, -1, 1, {1, 0, 2}}, // from below 0 names the first item
        {{0, 1, 2, 3}, 1, 2, {0, 2, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Chain chain = MakeChain<Chain>(c.keys);
        std::vector<const Item*> before;
        for (const Item* item = chain.GetFirst(); item; item = item->GetNext())
            before.push_back(item);
        chain.MoveItem(c.from, c.to);
        ExpectConsistent(chain);
        EXPECT_EQ(GetKeys(chain), c.expected);
        for (const Item* item : before) // items are relinked, never copied
            EXPECT_EQ(before[item->key], item);
    }
}

TYPED_TEST(MChainListTest, BubbleSortKeepsEqualItemsInOrder)
{
    using Item = typename TestFixture::Item;
    using Chain = typename TestFixture::Chain;
    struct ByKey
    {
        int Compare(const Item& a, const Item& b) const { return a.key - b.key; }
    } byKey;
    // The ids become 0 to 3, so a stable sort must give key 1 with ids 1, 3 and then key 2 with
    // ids 0, 2; swapping equal neighbours would break that order.
    Chain chain = MakeChain<Chain>({2, 1, 2, 1});
    chain.BubbleSort(byKey);
    ExpectConsistent(chain);
    std::vector<std::pair<int, int>> order;
    for (const Item* item = chain.GetFirst(); item; item = item->GetNext())
        order.emplace_back(item->key, item->id);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {2, 0}, {2, 2}}));
}

TYPED_TEST(MChainListTest, BubbleSortMatchesStableSort)
{
    using Item = typename TestFixture::Item;
    using Chain = typename TestFixture::Chain;
    struct ByKey
    {
        int Compare(const Item& a, const Item& b) const
        {
            ++calls;
            return a.key - b.key;
        }
        // Compare is const, hence mutable; the count read after the sort is right only if
        // BubbleSort calls this very object and not a copy.
        mutable int calls = 0;
    };
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
        // Over 400 rounds each length from 0 to 39 comes up ten times, and the keys come from at
        // most eight values, so long chains are bound to hold duplicates.
        const int count = round % 40;
        const int range = 1 + int(random() % 8);
        Chain chain;
        std::vector<Item*> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back(&chain.Append(std::make_unique<Item>(int(random() % range), i)));
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Item* a, const Item* b) { return a->key < b->key; });
        ByKey byKey;
        chain.BubbleSort(byKey);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << count << " items");
        ExpectConsistent(chain);
        std::vector<Item*> sorted;
        for (Item* item = chain.GetFirst(); item; item = item->GetNext())
            sorted.push_back(item);
        EXPECT_EQ(sorted, expected); // same objects, same order
        EXPECT_EQ(byKey.calls == 0, count < 2);
    }
}

// Random edits applied to a chain and to a std::list of the same ids must agree after every step.
TYPED_TEST(MChainListTest, EditsMatchStdList)
{
    using Item = typename TestFixture::Item;
    using Chain = typename TestFixture::Chain;
    std::mt19937 random(99);
    Chain chain;
    std::list<int> model;
    std::vector<std::unique_ptr<Item>> kept;
    int nextId = 0;
    // Needs an index below the item count, since the walk does not check for the end.
    auto itemAt = [&](int index) {
        Item* item = chain.GetFirst();
        while (index-- > 0)
            item = item->GetNext();
        return item;
    };
    for (int step = 0; step < 5000; ++step) {
        const int count = int(model.size());
        const int operation = int(random() % 12);
        const int index = count > 0 ? int(random() % count) : 0;
        // An empty chain gets an append whatever the draw, so the branches below can rely on at
        // least one item.
        if (operation < 3 || count == 0) {
            chain.Append(std::make_unique<Item>(nextId));
            model.push_back(nextId++);
        } else if (operation < 5) {
            chain.Prepend(std::make_unique<Item>(nextId));
            model.push_front(nextId++);
        } else if (operation < 7) {
            const bool keep = random() % 2;
            Item* item = itemAt(index);
            // With keep set the chain only unlinks the item and ownership passes to kept; without
            // it the item is destroyed and the pointer must not be used again.
            chain.Delete(*item, keep);
            if (keep) {
                ExpectUnlinked(*item);
                kept.emplace_back(item);
            }
            model.erase(std::next(model.begin(), index));
        } else if (operation < 8) {
            std::unique_ptr<Item> item = chain.Detach(*itemAt(index));
            model.erase(std::next(model.begin(), index));
            // Re-chain it at the front, as a task queue would.
            model.push_front(item->key);
            chain.Prepend(std::move(item));
        } else if (operation < 11) {
            // Gives -1 to count + 1, so targets before the first and past the last index occur;
            // for 4 items the range is -1 to 5.
            const int to = int(random() % (count + 3)) - 1;
            chain.MoveItem(index, to);
            if (count >= 2 && index != to) {
                const int value = *std::next(model.begin(), index);
                model.erase(std::next(model.begin(), index));
                // The erase has already left count - 1 entries, so the upper limit count - 1 is
                // the end position: with 4 items, a target of 5 becomes 3 and the value goes
                // behind the remaining three.
                model.insert(std::next(model.begin(), std::clamp(to, 0, count - 1)), value);
            }
        } else if (random() % 20 == 0) {
            chain.Clear(0);
            model.clear();
        }
        ExpectConsistent(chain);
        ASSERT_EQ(GetKeys(chain), std::vector<int>(model.begin(), model.end())) << "step " << step;
        ASSERT_EQ(gAlive, int(model.size() + kept.size()));
    }
}

TYPED_TEST(MChainListTest, ClearDeletesOrKeepsItems)
{
    using Item = typename TestFixture::Item;
    using Chain = typename TestFixture::Chain;
    Chain chain = MakeChain<Chain>({1, 2, 3});
    const std::vector<Item*> items = {chain.GetFirst(), chain.GetFirst()->GetNext(), chain.GetLast()};
    chain.Clear(1);
    ExpectConsistent(chain);
    EXPECT_EQ(gAlive, 3);
    for (const Item* item : items)
        ExpectUnlinked(*item);
    Chain again;
    // Appending through unique_ptr gives the kept items an owner again, so the second clear can
    // destroy them.
    for (Item* item : items)
        again.Append(std::unique_ptr<Item>(item));
    EXPECT_EQ(GetKeys(again), (std::vector<int>{1, 2, 3}));
    again.Clear(0);
    ExpectConsistent(again);
    EXPECT_EQ(gAlive, 0);
}

TYPED_TEST(MChainListTest, CopiesAreDeepAndIndependent)
{
    using Chain = typename TestFixture::Chain;
    const Chain source = MakeChain<Chain>({5, 6, 7});
    Chain copy(source);
    ExpectConsistent(copy);
    EXPECT_EQ(GetKeys(copy), GetKeys(source));
    EXPECT_NE(copy.GetFirst(), source.GetFirst());
    Chain assigned = MakeChain<Chain>({1});
    assigned = source;
    EXPECT_EQ(GetKeys(assigned), GetKeys(source));
    const Chain& self = assigned; // through a reference, as self-assignment comes about
    assigned = self;
    EXPECT_EQ(GetKeys(assigned), GetKeys(source)) << "self-assignment keeps the items";
    // Changes the copy alone: the source must still have its 3 items, leaving 3 + 2 + 3 alive with
    // the assigned chain.
    copy.Delete(*copy.GetFirst(), 0);
    EXPECT_EQ(GetKeys(source), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(gAlive, 3 + 2 + 3);
}

TYPED_TEST(MChainListTest, FailedCopyLeavesNothingBehind)
{
    using Chain = typename TestFixture::Chain;
    const Chain source = MakeChain<Chain>({1, 2, 3});
    // Two copies succeed and the third throws, so the two finished ones have to be destroyed again
    // for gAlive to return to 3.
    gCopiesBeforeFailure = 2;
    EXPECT_THROW(Chain copy(source), std::runtime_error);
    EXPECT_EQ(gAlive, 3);
    Chain target = MakeChain<Chain>({9});
    // The second copy throws, and the target must still hold its old item, so an assignment may
    // give up the old items only once the copies are complete. That leaves 3 source items and the
    // 9.
    gCopiesBeforeFailure = 1;
    EXPECT_THROW(target = source, std::runtime_error);
    EXPECT_EQ(GetKeys(target), std::vector<int>{9});
    EXPECT_EQ(gAlive, 4);
}

TEST(MChainListDeleteTest, DeletesDerivedItemsThroughTheirVirtualDestructor)
{
    struct Task : MChainLinksT<Task>
    {
        virtual ~Task() = default;
    };
    struct CountingTask final : Task
    {
        explicit CountingTask(int& destroyed) : destroyed(destroyed) {}
        ~CountingTask() override { ++destroyed; }
        int& destroyed;
    };
    // Declared outside the inner block because the items refer to it and the list destroys the
    // remaining one when the block ends.
    int destroyed = 0;
    {
        MChainListT<Task, 0> tasks;
        // The list knows only Task, so the counter rises only if deleting goes through the virtual
        // destructor of the derived object.
        tasks.Append(std::make_unique<CountingTask>(destroyed));
        tasks.Append(std::make_unique<CountingTask>(destroyed));
        tasks.Delete(*tasks.GetFirst(), 0);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TYPED_TEST(MChainListTest, IteratorStepsThroughTheItems)
{
    using Chain = typename TestFixture::Chain;
    const Chain chain = MakeChain<Chain>({4, 5, 6});
    // Built from a chain alone, the iterator starts before the first item, so the loop visits 4 as
    // well; once past the last item it stays there and returns false again.
    typename Chain::Iterator before(chain);
    std::vector<int> seen;
    while (++before)
        seen.push_back(before.GetCurrent()->key);
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(before.GetCurrent(), nullptr);
    EXPECT_FALSE(++before);

    typename Chain::Iterator on;
    // Reset with 0 puts the iterator on the first item, so the first step already reaches key 5.
    on.Reset(chain, 0);
    EXPECT_EQ(on.GetCurrent(), chain.GetFirst());
    EXPECT_TRUE(++on);
    EXPECT_EQ(on.GetCurrent()->key, 5);

    const Chain empty;
    typename Chain::Iterator none(empty);
    EXPECT_FALSE(++none);
    EXPECT_FALSE(++typename Chain::Iterator());
}

} // namespace
