#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MBitmap.h"
#include "tests/graphics/SheetFiles.h"

#include <gtest/gtest.h>

// The picture a person looks at: every round shape in every colour operation, one band per
// operation in the order of MColorOp::Enum (AlphaBlend at the top), over a background that
// runs through the hues from left to right and from dark to light down each band, with a
// transparent strip at the right end. VANTREEL_SHEET_DIR keeps the file.

namespace {

constexpr int kShapeBand = 44;
constexpr int kShapeSheetWidth = 380;

MColor ShapeBackground(int x, int y)
{
    return SheetBackground(x, y, kShapeSheetWidth, kShapeBand, 28, 190);
}

void DrawBand(MDrawerToMBitmap& drawer, int top, MColorOp::Enum op)
{
    const MColor warm(240, 150, 40, 220);
    const MColor cool(40, 120, 230, 255);
    const MColor light(250, 250, 250, 160);
    drawer.FillRoundRectangle({6, top + 4, 66, top + 39}, 9, warm, op);
    drawer.RoundRectangle({74, top + 4, 134, top + 39}, 9, cool, op);
    drawer.FillRoundRectangle({142, top + 8, 172, top + 35}, 3, cool, op);
    drawer.RoundRectangle({142, top + 8, 172, top + 35}, 3, light, op);
    drawer.FillCircle({198, top + 22}, 17, warm, op);
    drawer.Circle({240, top + 22}, 17, cool, op);
    drawer.FillCircle({280, top + 22}, 8, cool, op);
    drawer.Circle({280, top + 22}, 12, light, op);
    drawer.FillCircle({312, top + 14}, 3, light, op);
    drawer.FillCircle({312, top + 30}, 5, warm, op);
    drawer.FillRoundRectangle({326, top + 6, 372, top + 37}, 15, warm, op); // over the transparent strip
    drawer.Circle({349, top + 22}, 14, cool, op);
}

} // namespace

TEST(MDrawerToMBitmap, ShapeSheetOfEveryOperationIsAValidPicture)
{
    MBitmap sheet(MVector2DT<int>{kShapeSheetWidth, kShapeBand * MColorOp::Count});
    for (int y = 0; y < sheet.GetHeight(); ++y)
        for (int x = 0; x < kShapeSheetWidth; ++x)
            sheet.GetRow(y)[x] = ShapeBackground(x, y);
    MDrawerToMBitmap drawer(&sheet);
    for (int op = MColorOp::AlphaBlend; op <= MColorOp::DarkenByContrast; ++op)
        DrawBand(drawer, (op - 1) * kShapeBand, static_cast<MColorOp::Enum>(op));

    SaveAndCheckSheet(sheet, "round-shapes.png");
    // Every band changed something: no operation fell through to None.
    for (int op = 1; op <= MColorOp::Count; ++op) {
        int changed = 0;
        for (int y = (op - 1) * kShapeBand; y < op * kShapeBand; ++y)
            for (int x = 0; x < kShapeSheetWidth; ++x)
                changed += sheet.GetRow(y)[x] != ShapeBackground(x, y);
        EXPECT_GT(changed, 1000) << MColorOp::Names[op];
    }
}
