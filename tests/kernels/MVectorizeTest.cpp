/*
 * Checks how the vectorizing probes divide an array into blocks and single elements, and that they
 * compute the right values from the right inputs. Each output carries a mark of 10000 times the
 * width of the path that made it, and GetPaths subtracts the expected plain value to turn the
 * marks into a string with one digit per element. The tests compare that string with the split
 * expected for the build and check the guards of the output arrays.
 */
#include "TestKernels.h"
#include "VectorizeProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool IsWide(MKernelBuild build)
{
    return build != MKernelBuild::Default;
}

// The path that made each output ('8', '4', '2' for blocks of that width, '1' for the element
// function), given what the output would be without the mark.
template <class T>
std::string GetPaths(GuardedArray<T>& out, const std::vector<T>& unmarked)
{
    std::string paths;
    // With an expected value of 3, an output of 80003 gives (80003 - 3) / 10000 = 8 and the digit
    // '8'. All numbers here are whole and far below 2^24, so floats hold them exactly and the
    // truncation loses nothing.
    for (int i = 0; i < out.Count(); ++i)
        paths += static_cast<char>('0' + static_cast<int>((out[i] - unmarked[i]) / 10000));
    return paths;
}

// Returns 0, scale, 2 · scale and so on, so a value tells which index it was read from.
template <class T>
std::vector<T> MakeIndexes(int count, T scale = 1)
{
    std::vector<T> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<T>(i) * scale;
    return values;
}

struct WalkCase
{
    // Both strings have one digit per element, hence this length. Widths only fall along the
    // array: 13 floats in a wide build are one block of 8, one of 4 and one single element.
    int count;
    const char* baseline;
    const char* wide;
};

// Which elements go to which block width.
constexpr WalkCase kFloatWalks[] = {
    {0, "", ""},
    {3, "111", "111"},
    {4, "4444", "4444"},
    {8, "44444444", "88888888"},
    {13, "4444444444441", "8888888844441"},
    {20, "44444444444444444444", "88888888888888884444"},
};
// Doubles also have a block of 2, so 7 of them split as 4 + 2 + 1 in a wide build and 2 + 2 + 2 +
// 1 in the baseline.
constexpr WalkCase kDoubleWalks[] = {
    {1, "1", "1"},
    {2, "22", "22"},
    {5, "22221", "44441"},
    {7, "2222221", "4444221"},
};

TEST(MVectorize, BlocksAndElementsSplitTheArrayByBuild)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        for (const auto& c : kFloatWalks) {
            SCOPED_TRACE(testing::Message() << "floats " << c.count);
            const char* expected = IsWide(kBuild) ? c.wide : c.baseline;
            const std::vector<float> in = MakeIndexes<float>(c.count);
            GuardedArray<float> out(c.count);
            ProbeVectorize1to1<kBuild>(out.Data(), in.data(), c.count);
            EXPECT_EQ(GetPaths(out, in), expected);
            EXPECT_TRUE(out.GuardsIntact());

            // Manual frame: element i reads words 2i and 2i + 1.
            std::vector<int> words(2 * c.count);
            std::vector<float> unmarked(c.count);
            for (int i = 0; i < c.count; ++i) {
                words[2 * i] = i;
                words[2 * i + 1] = 3 * i;
                // The second word counts a hundredfold: element 2 reads 2 and 6 and yields 2 + 600
                // = 602. Swapped or shifted words would change the sum.
                unmarked[i] = static_cast<float>(i + 300 * i);
            }
            GuardedArray<float> manual(c.count);
            ProbeVectorizeManualto1<kBuild>(manual.Data(), words.data(), c.count);
            EXPECT_EQ(GetPaths(manual, unmarked), expected);
            EXPECT_TRUE(manual.GuardsIntact());
        }
        for (const auto& c : kDoubleWalks) {
            SCOPED_TRACE(testing::Message() << "doubles " << c.count);
            const std::vector<double> in = MakeIndexes<double>(c.count);
            GuardedArray<double> out(c.count);
            ProbeVectorize1to1Double<kBuild>(out.Data(), in.data(), c.count);
            EXPECT_EQ(GetPaths(out, in), IsWide(kBuild) ? c.wide : c.baseline);
            EXPECT_TRUE(out.GuardsIntact());
        }
    });
}

TEST(MVectorize, NegativeCountTouchesNothing)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        // The array has no elements, so any write at all would land outside it.
        GuardedArray<float> out(0);
        const float in[4] = {};
        const int words[8] = {};
        for (const int count : {0, -1, -13}) {
            ProbeVectorize1to1<kBuild>(out.Data(), in, count);
            ProbeVectorize2Sto1<kBuild>(out.Data(), in, in, 0, 30, count);
            // A shift of 30 and a shift of 0 are both tried, since they read the second input in
            // different ways.
            ProbeVectorize2Sto1<kBuild>(out.Data(), in, in, 0, 0, count);
            ProbeVectorizeManualto1<kBuild>(out.Data(), words, count);
        }
        EXPECT_TRUE(out.GuardsIntact());
    });
}

TEST(MVectorize, ShiftedInputIsReadAtStartPlusIndexShifted)
{
    struct ShiftCase
    {
        int startIndex;
        int shift;
    };
    constexpr ShiftCase kCases[] = {
        {0, 30}, // a short run reads only in2[0]
        {5, 0},  // a second per-element input from 5
        {3, 2},  // four elements per value
        {6, 33}, // the shift is taken modulo 32
        {0, 32}, // which makes 32 a shift of 0
    };
    constexpr int kCount = 13;
    const std::vector<float> in = MakeIndexes<float>(kCount);
    // Steps of 100 stand apart from the first input, which stays below 13. The highest index read
    // is 5 + 12 = 17, so sums remain under 10000 and cannot disturb the mark.
    const std::vector<float> in2 = MakeIndexes<float>(64, 100.0f);
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << "start " << c.startIndex << " shift " << c.shift);
            std::vector<float> unmarked(kCount);
            // With start 3 and shift 2, element 0 reads in2[0], elements 1 to 4 read in2[1] and
            // element 12 reads in2[3], so the value changes inside a block. The remainder is
            // needed because C++ leaves a shift of an int by 32 or more undefined.
            for (int i = 0; i < kCount; ++i)
                unmarked[i] = in[i] + in2[(c.startIndex + i) >> (c.shift % 32)];
            GuardedArray<float> out(kCount);
            ProbeVectorize2Sto1<kBuild>(out.Data(), in.data(), in2.data(), c.startIndex, c.shift, kCount);
            EXPECT_EQ(GetPaths(out, unmarked), IsWide(kBuild) ? "8888888844441" : "4444444444441");
            EXPECT_TRUE(out.GuardsIntact());

            // In place: the same as into a separate array.
            GuardedArray<float> inPlace(in);
            ProbeVectorize2Sto1<kBuild>(inPlace.Data(), inPlace.Data(), in2.data(), c.startIndex, c.shift,
                                        kCount);
            // The marks are still in the values, so this demands the same paths as well as the
            // same sums.
            EXPECT_EQ(inPlace.Values(), out.Values());
        }
    });
}

} // namespace
