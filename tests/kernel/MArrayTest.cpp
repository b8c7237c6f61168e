/*
 * Checks the lifetime and layout rules of MArray with an element type that logs its own
 * construction and destruction in static fields. The fixture resets that log before each test, and
 * the plain-data test needs no log because it inspects memory directly.
 */
#include "kernel/MArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

/// Records the order of constructions and destructions; can throw from one construction.
struct LifeRecorder
{
    // The + 1 keeps index 0 distinguishable, as 0 has no negative.
    static inline std::vector<int> sEvents; // index + 1 when made, -(index + 1) when destroyed
    static inline int sNextIndex = 0;
    static inline int sThrowAt = -1;

    LifeRecorder() : index(sNextIndex++)
    {
        // Throws before logging, and a failed constructor gets no destructor call, so the failing
        // element leaves no event at all.
        if (index == sThrowAt)
            throw std::runtime_error("construction failed");
        sEvents.push_back(index + 1);
    }
    ~LifeRecorder() { sEvents.push_back(-(index + 1)); }

    int index;
};

class MArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LifeRecorder::sEvents.clear();
        LifeRecorder::sNextIndex = 0;
        LifeRecorder::sThrowAt = -1;
    }
};

TEST_F(MArrayTest, ConstructsInIndexOrderAndDestroysInReverse)
{
    {
        MArray<LifeRecorder, 4, 0> array;
        static_assert(std::is_same_v<decltype(array)::Type, LifeRecorder>);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(array[i].index, i);
        EXPECT_EQ(&array[3] - &array[0], 3); // no header between the elements
        EXPECT_EQ(sizeof(array), 4 * sizeof(LifeRecorder));
    }
    EXPECT_EQ(LifeRecorder::sEvents, (std::vector<int>{1, 2, 3, 4, -4, -3, -2, -1}));
}

TEST_F(MArrayTest, FailedConstructionDestroysTheElementsAlreadyMade)
{
    // Elements 0 and 1 exist when the third one throws, hence 1, 2, -2, -1.
    LifeRecorder::sThrowAt = 2;
    EXPECT_THROW((MPrivate::MArrayBase<LifeRecorder, 5>()), std::runtime_error);
    EXPECT_EQ(LifeRecorder::sEvents, (std::vector<int>{1, 2, -2, -1}));
}

TEST(MArray, PlainDataStartsZeroed)
{
    using Array = MArray<int, 32, 0>;
    alignas(Array) unsigned char storage[sizeof(Array)];
    // Non-zero filler, so zeros found later must come from the construction.
    std::memset(storage, 0xAB, sizeof(storage));
    Array* array = ::new (static_cast<void*>(storage)) Array;
    for (int value : *array)
        EXPECT_EQ(value, 0);
    array->~Array();
}

} // namespace
