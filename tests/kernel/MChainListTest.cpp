#include "kernel/MChainList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// An item that counts live objects and its own allocations (as a pooled type would), and can be
// told to fail its next copies.
struct Item : MChainLinksT<Item>
{
    explicit Item(int key, int id = 0) : key(key), id(id) { ++sAlive; }
    Item(const Item& other) : MChainLinksT<Item>(other), key(other.key), id(other.id)
    {
        if (sCopiesBeforeFailure == 0)
            throw std::runtime_error("copy failed");
        --sCopiesBeforeFailure;
        ++sAlive;
    }
    ~Item() { --sAlive; }

    static void* operator new(std::size_t size)
    {
        ++sAllocations;
        return ::operator new(size);
    }
    static void operator delete(void* memory)
    {
        --sAllocations;
        ::operator delete(memory);
    }

    int key;
    int id;

    static inline int sAlive = 0;
    static inline int sAllocations = 0;
    static inline int sCopiesBeforeFailure = -1;
};

using Chain = MChainListT<Item, 0>;

// Every test must leave no item alive.
class MChainListTest : public testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(Item::sAlive, 0);
        EXPECT_EQ(Item::sAllocations, 0);
        Item::sCopiesBeforeFailure = -1;
    }
};

// Walks both directions and checks the links, the ends and the count against each other.
void ExpectConsistent(const Chain& chain)
{
    int forward = 0;
    const Item* previous = nullptr;
    for (const Item* item = chain.GetFirst(); item; item = item->GetNext()) {
        ASSERT_EQ(item->GetPrevious(), previous);
        previous = item;
        ++forward;
    }
    EXPECT_EQ(previous, chain.GetLast());
    EXPECT_EQ(forward, chain.GetCount());
    EXPECT_EQ(chain.IsEmpty(), forward == 0);
}

std::vector<int> GetKeys(const Chain& chain)
{
    std::vector<int> keys;
    for (const Item* item = chain.GetFirst(); item; item = item->GetNext())
        keys.push_back(item->key);
    return keys;
}

Chain MakeChain(const std::vector<int>& keys)
{
    Chain chain;
    int id = 0;
    for (int key : keys)
        chain.Append(std::make_unique<Item>(key, id++));
    return chain;
}

TEST_F(MChainListTest, AppendsAndPrependsInOrder)
{
    Chain chain;
    chain.Append(std::make_unique<Item>(2));
    chain.Prepend(std::make_unique<Item>(1));
    chain.Append(std::make_unique<Item>(3));
    chain.Prepend(std::make_unique<Item>(0));
    ExpectConsistent(chain);
    EXPECT_EQ(GetKeys(chain), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(MChainListTest, MovesItemsToTheirNewIndex)
{
    struct MoveCase
    {
        std::vector<int> keys;
        int from;
        int to;
        std::vector<int> expected;
    };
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
        Chain chain = MakeChain(c.keys);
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

TEST_F(MChainListTest, BubbleSortKeepsEqualItemsInOrder)
{
    struct ByKey
    {
        int Compare(const Item& a, const Item& b) const { return a.key - b.key; }
    } byKey;
    Chain chain = MakeChain({2, 1, 2, 1});
    chain.BubbleSort(byKey);
    ExpectConsistent(chain);
    std::vector<std::pair<int, int>> order;
    for (const Item* item = chain.GetFirst(); item; item = item->GetNext())
        order.emplace_back(item->key, item->id);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {2, 0}, {2, 2}}));
}

TEST_F(MChainListTest, BubbleSortMatchesStableSort)
{
    struct ByKey
    {
        int Compare(const Item& a, const Item& b) const
        {
            ++calls;
            return a.key - b.key;
        }
        mutable int calls = 0;
    };
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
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
TEST_F(MChainListTest, EditsMatchStdList)
{
    std::mt19937 random(99);
    Chain chain;
    std::list<int> model;
    std::vector<std::unique_ptr<Item>> kept;
    int nextId = 0;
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
        if (operation < 3 || count == 0) {
            chain.Append(std::make_unique<Item>(nextId));
            model.push_back(nextId++);
        } else if (operation < 5) {
            chain.Prepend(std::make_unique<Item>(nextId));
            model.push_front(nextId++);
        } else if (operation < 7) {
            const bool keep = random() % 2;
            Item* item = itemAt(index);
            chain.Delete(*item, keep);
            if (keep) {
                EXPECT_EQ(item->GetPrevious(), nullptr);
                EXPECT_EQ(item->GetNext(), nullptr);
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
            const int to = int(random() % (count + 3)) - 1;
            chain.MoveItem(index, to);
            if (count >= 2 && index != to) {
                const int value = *std::next(model.begin(), index);
                model.erase(std::next(model.begin(), index));
                model.insert(std::next(model.begin(), std::clamp(to, 0, count - 1)), value);
            }
        } else if (random() % 20 == 0) {
            chain.Clear(0);
            model.clear();
        }
        ExpectConsistent(chain);
        ASSERT_EQ(GetKeys(chain), std::vector<int>(model.begin(), model.end())) << "step " << step;
        ASSERT_EQ(Item::sAlive, int(model.size() + kept.size()));
    }
}

TEST_F(MChainListTest, ClearDeletesOrKeepsItems)
{
    Chain chain = MakeChain({1, 2, 3});
    const std::vector<Item*> items = {chain.GetFirst(), chain.GetFirst()->GetNext(), chain.GetLast()};
    chain.Clear(1);
    ExpectConsistent(chain);
    EXPECT_EQ(Item::sAlive, 3);
    for (const Item* item : items) {
        EXPECT_EQ(item->GetPrevious(), nullptr);
        EXPECT_EQ(item->GetNext(), nullptr);
    }
    Chain again;
    for (Item* item : items)
        again.Append(std::unique_ptr<Item>(item));
    EXPECT_EQ(GetKeys(again), (std::vector<int>{1, 2, 3}));
    again.Clear(0);
    ExpectConsistent(again);
    EXPECT_EQ(Item::sAlive, 0);
}

TEST_F(MChainListTest, CopiesAreDeepAndIndependent)
{
    const Chain source = MakeChain({5, 6, 7});
    Chain copy(source);
    ExpectConsistent(copy);
    EXPECT_EQ(GetKeys(copy), GetKeys(source));
    EXPECT_NE(copy.GetFirst(), source.GetFirst());
    Chain assigned = MakeChain({1});
    assigned = source;
    EXPECT_EQ(GetKeys(assigned), GetKeys(source));
    assigned = assigned;
    EXPECT_EQ(GetKeys(assigned), GetKeys(source)) << "self-assignment keeps the items";
    copy.Delete(*copy.GetFirst(), 0);
    EXPECT_EQ(GetKeys(source), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(Item::sAlive, 3 + 2 + 3);
}

TEST_F(MChainListTest, FailedCopyLeavesNothingBehind)
{
    const Chain source = MakeChain({1, 2, 3});
    Item::sCopiesBeforeFailure = 2;
    EXPECT_THROW(Chain copy(source), std::runtime_error);
    EXPECT_EQ(Item::sAlive, 3);
    Chain target = MakeChain({9});
    Item::sCopiesBeforeFailure = 1;
    EXPECT_THROW(target = source, std::runtime_error);
    EXPECT_EQ(GetKeys(target), std::vector<int>{9});
    EXPECT_EQ(Item::sAlive, 4);
}

TEST_F(MChainListTest, DeletesDerivedItemsThroughTheirVirtualDestructor)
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
    int destroyed = 0;
    {
        MChainListT<Task, 0> tasks;
        tasks.Append(std::make_unique<CountingTask>(destroyed));
        tasks.Append(std::make_unique<CountingTask>(destroyed));
        tasks.Delete(*tasks.GetFirst(), 0);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST_F(MChainListTest, IteratorStepsThroughTheItems)
{
    const Chain chain = MakeChain({4, 5, 6});
    Chain::Iterator before(chain);
    std::vector<int> seen;
    while (++before)
        seen.push_back(before.GetCurrent()->key);
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(before.GetCurrent(), nullptr);
    EXPECT_FALSE(++before);

    Chain::Iterator on;
    on.Reset(chain, 0);
    EXPECT_EQ(on.GetCurrent(), chain.GetFirst());
    EXPECT_TRUE(++on);
    EXPECT_EQ(on.GetCurrent()->key, 5);

    const Chain empty;
    Chain::Iterator none(empty);
    EXPECT_FALSE(++none);
    EXPECT_FALSE(++Chain::Iterator());
}

} // namespace
