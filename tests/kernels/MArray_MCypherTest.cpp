#include "kernels/MArray_MCypher.h"

#include "TestKernels.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

// The recurrence written out byte by byte.
unsigned char ScrambleSlowly(std::vector<unsigned char>& data, unsigned char state)
{
    for (unsigned char& byte : data) {
        byte ^= state;
        state = static_cast<unsigned char>(state + kMCypherAddend) ^ kMCypherMask;
    }
    return state;
}

std::vector<unsigned char> MakeBytes(int count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(count);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(generator());
    return bytes;
}

using Scrambler = void (*)(unsigned char*, int, unsigned char&);

void CheckAgainstRecurrence(Scrambler scramble)
{
    std::vector<int> lengths(std::begin(kLengths), std::end(kLengths));
    for (const int extra : {255, 256, 257, 511, 512, 513, 4096, 70001})
        lengths.push_back(extra);
    for (const int length : lengths) {
        for (const unsigned start : {0u, 1u, 0x5Du, 0xFFu}) {
            SCOPED_TRACE(testing::Message() << "length " << length << " state " << start);
            const std::vector<unsigned char> original = MakeBytes(length, length + start);
            std::vector<unsigned char> expected = original;
            const unsigned char expectedState = ScrambleSlowly(expected, static_cast<unsigned char>(start));

            GuardedArray<unsigned char> data(original);
            unsigned char state = static_cast<unsigned char>(start);
            scramble(data.Data(), length, state);
            EXPECT_EQ(data.Values(), expected);
            EXPECT_EQ(state, expectedState);
            EXPECT_TRUE(data.GuardsIntact());
        }
    }
}

// Lengths around the vector widths and the 256-byte cycle, in every build and through the pointer.
TEST(MArray_MCypher, MatchesTheByteByByteRecurrence)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() { CheckAgainstRecurrence(MArray_MCypher<kBuild>); });
    SCOPED_TRACE("pointer");
    CheckAgainstRecurrence([](unsigned char* d, int c, unsigned char& s) { MArray_MCypherPtr(d, c, s); });
}

TEST(MArray_MCypher, NothingChangesForNoBytes)
{
    for (const int count : {0, -1, -1000}) {
        GuardedArray<unsigned char> data(MakeBytes(8, 3));
        const auto before = data.Values();
        unsigned char state = 0x33;
        MArray_MCypherPtr(data.Data(), count, state);
        EXPECT_EQ(data.Values(), before);
        EXPECT_EQ(state, 0x33);
        EXPECT_TRUE(data.GuardsIntact());
    }
}

TEST(MArray_MCypher, UndoesItselfFromTheSameState)
{
    const std::vector<unsigned char> original = MakeBytes(1000, 9);
    std::vector<unsigned char> data = original;
    unsigned char first = kMCypherInitialState;
    MArray_MCypherPtr(data.data(), 1000, first);
    EXPECT_NE(data, original);
    unsigned char second = kMCypherInitialState;
    MArray_MCypherPtr(data.data(), 1000, second);
    EXPECT_EQ(data, original);
    EXPECT_EQ(first, second);
}

TEST(MArray_MCypher, SplitRunsEqualOneRun)
{
    struct SplitCase
    {
        std::vector<int> pieces;
    };
    const SplitCase cases[] = {
        {{3, 5}}, {{0, 8}}, {{1, 1, 1, 1, 1, 1, 1, 1}}, {{255, 2, 300}}, {{256, 256, 1}}};
    for (const auto& c : cases) {
        int total = 0;
        for (const int piece : c.pieces)
            total += piece;
        SCOPED_TRACE(total);
        const std::vector<unsigned char> original = MakeBytes(total, total);
        std::vector<unsigned char> whole = original;
        unsigned char wholeState = kMCypherInitialState;
        MArray_MCypherPtr(whole.data(), total, wholeState);

        std::vector<unsigned char> split = original;
        unsigned char splitState = kMCypherInitialState;
        int done = 0;
        for (const int piece : c.pieces) {
            MArray_MCypherPtr(split.data() + done, piece, splitState);
            done += piece;
        }
        EXPECT_EQ(split, whole);
        EXPECT_EQ(splitState, wholeState);
    }
}

// Every thread makes its first call at the same time on its own bytes.
TEST(MArray_MCypher, ThreadsScrambleAtOnce)
{
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::vector<unsigned char>> data(kThreads);
    std::vector<unsigned char> states(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        data[t] = MakeBytes(1000 + t, t);
        states[t] = static_cast<unsigned char>(t * 31);
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            MArray_MCypherPtr(data[t].data(), 1000 + t, states[t]);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        std::vector<unsigned char> expected = MakeBytes(1000 + t, t);
        EXPECT_EQ(states[t], ScrambleSlowly(expected, static_cast<unsigned char>(t * 31))) << t;
        EXPECT_EQ(data[t], expected) << t;
    }
}

} // namespace
