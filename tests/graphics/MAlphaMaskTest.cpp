/*
 * Builds small masks from rows of hex bytes, runs an operation on them and compares the result as
 * the same kind of text, so expected grids read as pictures. The stream tests go through
 * MaskStream, which lays out the header by hand, and LoadBytes, which passes it to Load.
 * Rectangles include their right and bottom edges. Coverage and clip stay on a mask from one call
 * to the next, so a later step starts from what the earlier one left unless the test refills or
 * resets it.
 */
#include "graphics/MAlphaMask.h"

#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "kernel/MException.h"
#include "tests/graphics/PixelGrid.h"
#include "tests/io/TestCompression.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <climits>

#include <cstring>
#include <string>

namespace {

// The header takes 20 bytes: the tag, then four words written low byte first, so a width of 258
// becomes 02 01 00 00. The unsigned cast keeps the bit pattern of a negative side. Coverage is
// appended as given, with no check against width x height, so that short streams can be built.
std::string MaskStream(int width, int height, const std::string& coverage)
{
    std::string bytes = "MASK";
    for (int value : {width, height, 7, 9})
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes + coverage;
}

// Taking the bytes by value gives Load a copy to work on, so a table entry stays as written.
void LoadBytes(MAlphaMask& mask, std::string bytes, char compressed = 0)
{
    mask.Load(bytes.data(), static_cast<int>(bytes.size()), compressed);
}

} // namespace

TEST(MAlphaMask, SavesAndLoadsTheMaskStream)
{
    MAlphaMask mask;
    GridToMask({"10 fe"}, mask);
    MMemoryStream stream;
    mask.Save(stream);
    // Save writes zeros where MaskStream puts 7 and 9: offset 12 is the tag plus two 4-byte sides,
    // and the two words fill 8 bytes.
    EXPECT_EQ(Contents(stream), MaskStream(2, 1, "\x10\xfe").replace(12, 8, 8, '\0'));
    EXPECT_EQ(stream.GetSize(), 22);

    MAlphaMask loaded;
    LoadBytes(loaded, MaskStream(2, 1, "\x10\xfe")); // the two words after the size are skipped
    EXPECT_EQ(MaskToGrid(loaded), "10 fe\n");
    EXPECT_EQ(loaded.GetClipRect(), (MRectT<int>{0, 0, 1, 0}));

    // Compressed, and a plain block handed in as compressed falls back to the plain form.
    const std::string plain = MaskStream(1, 2, "\x01\x02");
    // The same mask is loaded again in another shape, 1 x 2 after 2 x 1, so Load has to replace
    // the size along with the coverage.
    LoadBytes(loaded, CompressWith<MZLibStream>(plain, 100), 1);
    EXPECT_EQ(MaskToGrid(loaded), "01\n02\n");
    LoadBytes(loaded, plain, 1);
    EXPECT_EQ(MaskToGrid(loaded), "01\n02\n");
}

TEST(MAlphaMask, MalformedStreamsRaiseAndKeepTheMask)
{
    struct Case
    {
        std::string bytes;
        int code;
        const char* message;
    };
    const char* readError = "Could not read the required data from stream.";
    const char* invalid = "Alphamask stream content is invalid.";
    // Code 256 goes with data that ends too early, code 0 with content that was read and refused.
    // The entries with impossible sizes carry no coverage, yet expect the second kind, so the size
    // must be judged before coverage is read.
    const Case cases[] = {
        {"MAS", 256, readError},
        {"MASX" + MaskStream(1, 1, "x").substr(4), 0, invalid},
        {MaskStream(1, 1, "x").substr(0, 15), 256, readError}, // header cut
        {MaskStream(2, 2, "abc"), 256, readError},             // coverage cut
        {MaskStream(-1, 4, ""), 0, invalid},                   // negative side
        {MaskStream(65536, 65536, ""), 0, invalid},            // 2^32 pixels, above the cap
        {MaskStream(0x7fffffff, 0x7fffffff, ""), 0, invalid},  // would overflow 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MAlphaMask mask;
        // A known pixel goes in first, so a load that fails after altering the mask shows up in
        // the last check.
        GridToMask({"33"}, mask);
        EXPECT_TRUE(
            ThrowsMException([&] { LoadBytes(mask, c.bytes); }, ToU16(MStringT<60>(c.message)), c.code));
        EXPECT_EQ(MaskToGrid(mask), "33\n");
    }
}

TEST(MAlphaMask, GetBitmapCachesByColour)
{
    MAlphaMask mask;
    GridToMask({"ff 80 00"}, mask);
    // The colour's alpha is scaled by the coverage: 0x80 gives 128 x 127 / 255 = 63.75, rounded to
    // 64.
    MBitmap* red = mask.GetBitmap(MColor(255, 0, 0, 127));
    EXPECT_EQ(ColourText(red->GetItem(0, 0)), "255,0,0,127");
    EXPECT_EQ(ColourText(red->GetItem(1, 0)), "255,0,0,64");
    EXPECT_EQ(ColourText(red->GetItem(2, 0)), "255,0,0,0");
    EXPECT_EQ(mask.GetBitmap(MColor(255, 0, 0, 127)), red);
    mask.GetRow(0)[2] = 0xff; // the cache follows the colour only
    EXPECT_EQ(mask.GetBitmap(MColor(255, 0, 0, 127))->GetItem(2, 0).Alpha, 0);
    // Another colour makes the picture anew, which picks up the 0xff written through GetRow above.
    EXPECT_EQ(mask.GetBitmap(MColor(0, 0, 255, 255))->GetItem(2, 0), MColor(0, 0, 255, 255));
    // Unlike a write through GetRow, Fill drops the cached picture, so the same colour now shows
    // the new coverage.
    mask.Fill(0x10);
    EXPECT_EQ(mask.GetBitmap(MColor(0, 0, 255, 255))->GetItem(2, 0).Alpha, 0x10);
}

TEST(MAlphaMask, RotatesQuarterTurns)
{
    MAlphaMask mask, left, right;
    GridToMask({"01 02 03", "04 05 06"}, mask);
    // A left turn makes the last column the first row; the right turn below reads the first column
    // from the bottom up.
    mask.GetRotatedL(left);
    EXPECT_EQ(MaskToGrid(left), "03 06\n02 05\n01 04\n");
    mask.GetRotatedR(right);
    EXPECT_EQ(MaskToGrid(right), "04 01\n05 02\n06 03\n");
}

TEST(MAlphaMask, AlphaMaskAddsClippedBlocks)
{
    MAlphaMask target, source;
    GridToMask({"64 64 64", "64 64 64", "64 64 64"}, target);
    GridToMask({"c8 10", "00 ff"}, source);
    target.SetClipRect({0, 0, 1, 2});
    // The block starts at x = -1, so target column 0 takes source column 1: 64 + 10 = 74, and 64 +
    // ff stops at ff. Column 1 is inside the clip but has no source column left, so it keeps 64.
    target.AlphaMask({-1, 1, 5, 5}, source, {0, 0}, MAlphaOp::Add{255}, 0);
    EXPECT_EQ(MaskToGrid(target), "64 64 64\n74 64 64\nff 64 64\n");
    target.ClearClipRect();
    // 0x37 is 55, and 55 x 127 / 255 gives 27, or 0x1b; added to 0x64 that makes 0x7f.
    target.AlphaMask({1, 0, 1, 0}, source, {0, 0}, MAlphaOp::Add{127}, 1); // inverted 0x37 at half opacity
    EXPECT_EQ(MaskToGrid(target), "64 7f 64\n74 64 64\nff 64 64\n");
}

TEST(MAlphaMask, StretchBltSamplesNearestAndBilinear)
{
    MAlphaMask source;
    GridToMask({"00 ff", "ff 00"}, source);
    MAlphaMask target;
    target.Create({4, 4});
    target.Fill(0);
    target.StretchBlt({0, 0, 3, 3}, source, 0, 0, 1, 1, MAlphaOp::Set{255}, 0);
    EXPECT_EQ(MaskToGrid(target), "00 00 ff ff\n00 00 ff ff\nff ff 00 00\nff ff 00 00\n");
    // Corner pixels map onto corner pixels, so the source position moves by (2 - 1) / (4 - 1) =
    // 1/3 for each target pixel: the first row runs 0, 85, 170, 255.
    target.StretchBlt({0, 0, 3, 3}, source, 0, 0, 1, 1, MAlphaOp::Set{255}, 1);
    // Single-precision weights: (2, 2) has top 170, bottom 84 (255 x 0.3333333 truncated), 112.
    EXPECT_EQ(MaskToGrid(target), "00 55 aa ff\n55 71 8d aa\naa 8d 70 55\nff a9 54 00\n");

    // A one-pixel source is sampled nearest whatever the quality; the clip cuts the target's
    // left, right and top.
    MAlphaMask one;
    GridToMask({"42"}, one);
    target.Fill(0);
    // The clip's bottom of 5 lies past the last row, 3, so drawing ends with the mask.
    target.SetClipRect({1, 1, 2, 5});
    target.StretchBlt({0, 0, 3, 3}, one, 0, 0, 0, 0, MAlphaOp::Set{255}, 2);
    EXPECT_EQ(MaskToGrid(target), "00 00 00 00\n00 42 42 00\n00 42 42 00\n00 42 42 00\n");
}

TEST(MAlphaMask, CreateSizedAndChangeSize)
{
    MAlphaMask source;
    GridToMask({"00 80", "80 ff"}, source);
    MAlphaMask larger;
    // The centre lies halfway both ways: 0x40 above and 0xbf below average 127.5, cut to 0x7f.
    larger.CreateSized(source, {3, 3}, 0); // enlarging is bilinear even at quality 0
    EXPECT_EQ(MaskToGrid(larger), "00 40 80\n40 7f bf\n80 bf ff\n");
    EXPECT_TRUE(larger.IsChanged());

    larger.ClearChanged();
    // Asking for the size the mask already has must leave the changed flag alone.
    larger.ChangeSize({3, 3}, 1);
    EXPECT_FALSE(larger.IsChanged());
    larger.ChangeSize({1, 1}, 0);
    EXPECT_EQ(MaskToGrid(larger), "00\n");
    EXPECT_TRUE(larger.IsChanged());
}

// Radii whose squares leave int and centres far out draw where the disc covers the mask.
TEST(MAlphaMask, FillCircleCoversTheDiscAndLeavesCorners)
{
    struct Case
    {
        const char* name;
        MVector2DT<int> centre;
        int radius;
        MRectT<int> clip;
        const char* expected;
    };
    const char* const full =
        "ff ff ff ff ff\nff ff ff ff ff\nff ff ff ff ff\nff ff ff ff ff\nff ff ff ff ff\n";
    const Case cases[] = {
        // Edge pixels at distance sqrt(5) get (3 - 2.236) x 255 = 0xc3.
        {"small disc",
         {2, 2},
         2,
         {0, 0, 4, 4},
         "00 c3 ff c3 00\nc3 ff ff ff c3\nff ff ff ff ff\nc3 ff ff ff c3\n00 c3 ff c3 00\n"},
        // Rows and columns are cut, the ends of each row computed.
        {"disc larger than the clip",
         {4, 4},
         4,
         {0, 0, 3, 4},
         "00 00 87 e0 00\n00 c1 ff ff 00\n87 ff ff ff 00\ne0 ff ff ff 00\nff ff ff ff 00\n"},
        {"top of a radius of 50000 straight through row 2",
         {2, 50002},
         50000,
         {0, 0, 4, 4},
         "00 00 00 00 00\n00 00 00 00 00\nff ff ff ff ff\nff ff ff ff ff\nff ff ff ff ff\n"},
        {"largest radius", {2, 2}, INT_MAX, {0, 0, 4, 4}, full},
    };
    MAlphaMask mask;
    mask.Create({5, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mask.Fill(0);
        mask.SetClipRect(c.clip);
        // Coverage falls from full to nothing over the pixel beyond the radius. In the clipped
        // disc, (2, 0) is 4.472 from the centre, so it gets (5 - 4.472) x 255 = 0x87.
        mask.FillCircle(c.centre, c.radius, MAlphaOp::Add{255});
        EXPECT_EQ(MaskToGrid(mask), c.expected);
    }
    // Sums of far centres and radii leave int: the sanitizer builds check they are not taken.
    for (const MVector2DT<int> centre : {MVector2DT<int>{INT_MIN, 2}, {2, INT_MAX}, {INT_MAX, INT_MIN}})
        mask.FillCircle(centre, INT_MAX, MAlphaOp::Add{255});
}

TEST(MAlphaMask, LineFAddsWeightedCoverage)
{
    MAlphaMask mask;
    mask.Create({4, 3});
    mask.Fill(0);
    mask.LineF({0, 1}, {3, 1}, MAlphaOp::Add{255}); // on pixel centres: full coverage on row 1
    EXPECT_EQ(MaskToGrid(mask), "00 00 00 00\nff ff ff ff\n00 00 00 00\n");
    mask.Fill(0);
    // The two shares, 0x80 and 0x7f, add up to exactly 0xff, so a line between rows loses no
    // coverage. Column 3 lies past the end point and stays empty.
    mask.LineF({0, 0.5}, {2, 0.5}, MAlphaOp::Add{255}); // between two rows: split
    EXPECT_EQ(MaskToGrid(mask), "80 80 80 00\n7f 7f 7f 00\n00 00 00 00\n");
    mask.Fill(0);
    mask.LineF({1, -5}, {1, 9}, MAlphaOp::Add{255}); // vertical, clipped
    EXPECT_EQ(MaskToGrid(mask), "00 ff 00 00\n00 ff 00 00\n00 ff 00 00\n");
}
