#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// Fails every test that ends with more items alive in a watched pool than it started with.
/// Watch process-wide pools (the pools of the globals, a test's own static pool) once, before
/// the tests run; the listener joins GoogleTest on the first Watch.
class PoolLeakListener final : public testing::EmptyTestEventListener
{
public:
    /// Watches the pool behind liveCount (items handed out and not given back) under name.
    static void Watch(std::string name, std::function<int64_t()> liveCount)
    {
        static PoolLeakListener* listener = [] {
            auto* created = new PoolLeakListener; // owned by GoogleTest's listener list
            testing::UnitTest::GetInstance()->listeners().Append(created);
            return created;
        }();
        listener->mPools.push_back({std::move(name), std::move(liveCount), 0});
    }

    void OnTestStart(const testing::TestInfo&) override
    {
        for (auto& pool : mPools)
            pool.liveAtStart = pool.liveCount();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        for (const auto& pool : mPools) {
            EXPECT_EQ(pool.liveCount(), pool.liveAtStart) << "items left alive in pool " << pool.name;
        }
    }

private:
    struct Pool
    {
        std::string name;
        std::function<int64_t()> liveCount;
        int64_t liveAtStart;
    };

    std::vector<Pool> mPools;
};

/// Watches a pool that has GetLiveCount, for the whole test program.
template <class Pool>
bool WatchPool(const char* name, const Pool& pool)
{
    PoolLeakListener::Watch(name, [&pool] { return pool.GetLiveCount(); });
    return true;
}
