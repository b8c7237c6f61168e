#include "kernel/MGeometry2D.h"

#include <gtest/gtest.h>

TEST(MGeometry2D, ClipLineIntegerCases)
{
    struct Case
    {
        MVector2DT<int> a, b;
        bool kept;
        MVector2DT<int> clippedA, clippedB;
    };
    const Case cases[] = {
        {{15, 5}, {-5, 5}, true, {0, 5}, {10, 5}},      // exchanged, cut at both sides
        {{-5, 1}, {-1, 9}, false, {}, {}},              // both left
        {{2, 2}, {8, 8}, true, {2, 2}, {8, 8}},         // inside
        {{5, -10}, {5, 20}, true, {5, 0}, {5, 10}},     // vertical through
        {{-10, -10}, {20, 20}, true, {0, 0}, {10, 10}}, // diagonal through corners
        {{0, -5}, {10, 15}, true, {2, 0}, {8, 10}},     // cut at top and bottom, truncating
        {{-10, 12}, {12, -10}, true, {0, 2}, {2, 0}},   // misses the corner by the truncation
        {{20, 0}, {30, 5}, false, {}, {}},              // both right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.x) + "," + std::to_string(c.a.y) + " " + std::to_string(c.b.x) + "," +
                     std::to_string(c.b.y));
        MVector2DT<int> a = c.a, b = c.b;
        EXPECT_EQ(MGeometry2D::ClipLine({0, 0, 10, 10}, a, b), c.kept);
        if (c.kept) {
            EXPECT_EQ(a, c.clippedA);
            EXPECT_EQ(b, c.clippedB);
        }
    }
    MVector2DT<int> a{1, 1}, b{2, 2};
    EXPECT_FALSE(MGeometry2D::ClipLine({5, 5, 4, 4}, a, b));
    // Large coordinates do not overflow the intermediate products.
    a = {-2000000000, 0};
    b = {2000000000, 2000000000};
    EXPECT_TRUE(MGeometry2D::ClipLine({0, 0, 2000000000, 2000000000}, a, b));
    EXPECT_EQ(a, (MVector2DT<int>{0, 1000000000}));
}

TEST(MGeometry2D, ClipLineDouble)
{
    MVector2DT<double> a{-1, 0.5}, b{3, 2.5};
    ASSERT_TRUE(MGeometry2D::ClipLine(MRectT<double>{0, 0, 2, 2}, a, b));
    EXPECT_DOUBLE_EQ(a.x, 0);
    EXPECT_DOUBLE_EQ(a.y, 1);
    EXPECT_DOUBLE_EQ(b.x, 2);
    EXPECT_DOUBLE_EQ(b.y, 2);
    a = {0, 0};
    b = {1, 1};
    EXPECT_FALSE(MGeometry2D::ClipLine(MRectT<double>{0, 0, 0, 5}, a, b)); // zero width
}
