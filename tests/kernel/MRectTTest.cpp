#include "kernel/MRectT.h"

#include <gtest/gtest.h>

namespace {

TEST(MRectT, UniteHoldsBothAndAnEmptyOneAddsNothing)
{
    using Rect = MRectT<int>;
    const Rect empty{0, 0, -1, -1};
    const struct
    {
        Rect a, b, expected;
    } cases[] = {
        {{0, 0, 4, 4}, {2, 3, 9, 5}, {0, 0, 9, 5}},
        {{5, 5, 6, 6}, {-3, 8, -1, 9}, {-3, 5, 6, 9}}, // apart
        {{1, 2, 3, 4}, empty, {1, 2, 3, 4}},
        {empty, {10, 10, 20, 20}, {10, 10, 20, 20}}, // the empty one's corner is not taken in
    };
    for (const auto& c : cases) {
        const Rect united = c.a.Unite(c.b);
        EXPECT_EQ(united.left, c.expected.left);
        EXPECT_EQ(united.top, c.expected.top);
        EXPECT_EQ(united.right, c.expected.right);
        EXPECT_EQ(united.bottom, c.expected.bottom);
    }
    EXPECT_TRUE(empty.Unite(empty).IsEmpty());
}

} // namespace
