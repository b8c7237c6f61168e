#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "tests/graphics/SheetFiles.h"

#include <gtest/gtest.h>

// The picture a person looks at for the resampling blits: one band per colour operation in
// the order of MColorOp::Enum (AlphaBlend at the top), each showing a small picture stretched
// up bilinearly, shrunk, placed at a fractional rectangle, stretched across and tiled down,
// stretched down and tiled across, turned by three angles, and cut to two arcs, over a
// background that runs through the hues and from dark to light, with a transparent strip at
// the right end. VANTREEL_SHEET_DIR keeps the file (blits.png).

namespace {

constexpr int kBand = 48;
constexpr int kWidth = 560;

MColor Background(int x, int y)
{
    return SheetBackground(x, y, kWidth, kBand, 40, 170);
}

// A 12 x 12 picture: a warm ring with a cool centre, a white corner mark (top left) to show
// turns and mirrors, and transparent corners.
MBitmap Picture()
{
    MBitmap picture(MVector2DT<int>{12, 12});
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const int dx = 2 * x - 11;
            const int dy = 2 * y - 11;
            const int d = dx * dx + dy * dy;
            MColor c(0, 0, 0, 0);
            if (d <= 40)
                c = MColor(40, 110, 230, 255);
            else if (d <= 100)
                c = MColor(240, 150, 40, 255);
            else if (d <= 130)
                c = MColor(240, 150, 40, 120);
            if (x < 3 && y < 3)
                c = MColor(255, 255, 255, 255);
            picture.GetRow(y)[x] = c;
        }
    return picture;
}

void DrawBand(MDrawerToMBitmap& drawer, MBitmap& picture, int top, MColorOp::Enum op)
{
    const MRectT<int> whole{0, 0, 11, 11};
    drawer.StretchBlt({6, top + 4, 45, top + 43}, picture, whole, 255, op);             // enlarged
    drawer.StretchBlt({52, top + 16, 59, top + 23}, picture, whole, 255, op);           // shrunk
    drawer.StretchBlt({66, top + 4, 95, top + 43}, picture, {0, 3, 11, 8}, 200, op);    // a band, faded
    drawer.StretchBltF({102.5, top + 8.5, 131.5, top + 37.5}, picture, whole, 255, op); // fractional
    drawer.StretchBltH({138, top + 4, 197, top + 43}, picture, {0, 2, 11, 9}, 255, op); // across, tiled
    drawer.StretchBltV({204, top + 4, 263, top + 43}, picture, {2, 0, 9, 11}, 255, op); // down, tiled
    drawer.RotatedBlt({270, top + 4, 309, top + 43}, picture, whole, 0.5f, 255, op);
    drawer.RotatedBlt({314, top + 4, 353, top + 43}, picture, whole, 1.5707964f, 255, op);
    drawer.RotatedBlt({358, top + 4, 397, top + 43}, picture, whole, -2.4f, 160, op);
    drawer.StretchBltArc({404, top + 4, 443, top + 43}, picture, whole, 0.6, 5.7, 255, op); // a gauge
    drawer.StretchBltArc({450, top + 4, 489, top + 43}, picture, whole, 3.1415926535897931,
                         6.2831853071795862, 255, op);                         // right half
    drawer.StretchBlt({496, top + 4, 535, top + 43}, picture, whole, 255, op); // over the transparent strip
}

} // namespace

TEST(MDrawerToMBitmap, BlitSheetOfEveryOperationIsAValidPicture)
{
    MBitmap sheet(MVector2DT<int>{kWidth, kBand * MColorOp::Count});
    for (int y = 0; y < sheet.GetHeight(); ++y)
        for (int x = 0; x < kWidth; ++x)
            sheet.GetRow(y)[x] = Background(x, y);
    MBitmap picture = Picture();
    MDrawerToMBitmap drawer(&sheet);
    for (int op = MColorOp::AlphaBlend; op <= MColorOp::DarkenByContrast; ++op)
        DrawBand(drawer, picture, (op - 1) * kBand, static_cast<MColorOp::Enum>(op));

    SaveAndCheckSheet(sheet, "blits.png");
    // Every blit of every band changed something: no slot fell through to drawing nothing.
    const int columns[] = {25, 55, 80, 117, 167, 233, 290, 334, 378, 424, 470, 515};
    for (int op = 1; op <= MColorOp::Count; ++op) {
        for (const int column : columns) {
            int changed = 0;
            for (int y = (op - 1) * kBand; y < op * kBand; ++y)
                for (int x = column - 3; x <= column + 3; ++x)
                    changed += sheet.GetRow(y)[x] != Background(x, y);
            EXPECT_GT(changed, 10) << MColorOp::Names[op] << " at column " << column;
        }
    }
}
