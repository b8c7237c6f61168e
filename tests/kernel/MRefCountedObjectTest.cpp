#include "kernel/MRefCountedObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

/// Counts live instances; may refuse to be built.
struct Shared
{
    static inline int sLive = 0;

    explicit Shared(int value = 0) : value(value)
    {
        if (value < 0)
            throw std::runtime_error("refused");
        ++sLive;
    }
    ~Shared() { --sLive; }

    int value;
};

using Holder = MRefCountedObject<Shared>;

class MRefCountedObjectTest : public testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(Shared::sLive, 0) << "shared records left alive"; }
};

TEST_F(MRefCountedObjectTest, LastOfTwoHoldersDestroysTheRecord)
{
    auto first = std::make_unique<Holder>(std::in_place, 5);
    auto second = std::make_unique<Holder>(*first);
    EXPECT_EQ(second->GetData(), first->GetData());
    EXPECT_EQ(first->GetShareCount(), 2);
    first.reset();
    EXPECT_EQ(second->GetShareCount(), 1);
    EXPECT_EQ(Shared::sLive, 1);
    EXPECT_EQ(second->GetData()->value, 5);
    second.reset();
    EXPECT_EQ(Shared::sLive, 0);
}

TEST_F(MRefCountedObjectTest, AssignmentSharesAndLetsGoOfTheOldRecord)
{
    Holder a(std::in_place, 1);
    Holder b(std::in_place, 2);
    b = a;
    EXPECT_EQ(Shared::sLive, 1);
    EXPECT_EQ(b.GetData()->value, 1);
    EXPECT_EQ(a.GetShareCount(), 2);
    const Holder& same = b;
    b = same; // self-assignment keeps the record
    EXPECT_EQ(a.GetShareCount(), 2);

    Holder moved(std::move(b));
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetShareCount(), 0);
    EXPECT_EQ(moved.GetShareCount(), 2);
    a = Holder();
    EXPECT_EQ(moved.GetShareCount(), 1);
    moved.Release();
    EXPECT_EQ(Shared::sLive, 0);
    moved.Release(); // holding nothing: nothing happens
}

TEST_F(MRefCountedObjectTest, CreateReplacesTheRecordAndKeepsItWhenConstructionFails)
{
    Holder holder(std::in_place, 1);
    Holder other(holder);
    EXPECT_EQ(holder.Create(7).value, 7);
    EXPECT_EQ(other.GetShareCount(), 1);
    EXPECT_THROW(holder.Create(-1), std::runtime_error);
    EXPECT_EQ(holder.GetData()->value, 7);
    EXPECT_EQ(Shared::sLive, 2);
}

TEST_F(MRefCountedObjectTest, DerivedHolderIsDestroyedThroughTheBase)
{
    struct Content : Holder
    {
        Content() : Holder(std::in_place, 3) {}
    };
    std::unique_ptr<Holder> holder = std::make_unique<Content>();
    EXPECT_EQ(Shared::sLive, 1);
    holder.reset();
    EXPECT_EQ(Shared::sLive, 0);
}

TEST_F(MRefCountedObjectTest, ConcurrentSharingAndReleasingDestroysOnce)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    auto original = std::make_unique<Holder>(std::in_place, 9);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::vector<Holder> copies;
            for (int i = 0; i < kRounds; ++i) {
                copies.emplace_back(*original);
                if (copies.size() > 16)
                    copies.erase(copies.begin());
                EXPECT_EQ(copies.back().GetData()->value, 9);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(original->GetShareCount(), 1);
    EXPECT_EQ(Shared::sLive, 1);
    original.reset();
}

} // namespace
