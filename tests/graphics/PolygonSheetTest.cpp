#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MGraphColors.h"
#include "graphics/MPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The sheet of the polygon shapes in every colour operation, one row per operation: a
// triangle, a star (filled twice round its centre), a fractional polygon, a polyline, a
// fractional polyline, a graph filled to its base line, an interval band and a row of single
// pixels, over a background of hues, greys and transparency so every rule shows. Written to
// $VANTREEL_SHEET_DIR (else the test folder) as polygon_sheet.png for a look, and read back.

namespace {

constexpr int kCell = 48;
constexpr int kColumns = 8;

MBitmap Background()
{
    MBitmap sheet(MVector2DT<int>{kCell * kColumns, kCell * MColorOp::Count});
    for (int y = 0; y < sheet.GetHeight(); ++y)
        for (int x = 0; x < sheet.GetWidth(); ++x) {
            const int cx = x % kCell;
            const int cy = y % kCell;
            MColor c;
            c.SetHSV(static_cast<unsigned char>(cx * 255 / kCell), 200,
                     static_cast<unsigned char>(255 - cy * 3));
            // The left quarter of each cell is grey, the bottom eighth transparent.
            if (cx < kCell / 4)
                c = MColor(static_cast<uint8_t>(cy * 5), static_cast<uint8_t>(cy * 5),
                           static_cast<uint8_t>(cy * 5));
            c.Alpha = cy >= kCell * 7 / 8 ? 0 : 255;
            sheet.GetRow(y)[x] = c;
        }
    return sheet;
}

void PaintRow(MDrawerToMBitmap& drawer, int row, MColorOp::Enum op)
{
    const MColor colour(230, 120, 40, 200);
    const int top = row * kCell;
    const auto at = [&](int column) { return MVector2DT<int>{column * kCell, top}; };

    drawer.FillTriangle(at(0) + MVector2DT<int>{4, 4}, at(0) + MVector2DT<int>{43, 14},
                        at(0) + MVector2DT<int>{12, 43}, colour, op);

    MPolygonT<MVector2DT<int>> star;
    for (int k = 0; k < 5; ++k) {
        const double angle = -M_PI / 2 + k * 4 * M_PI / 5;
        star.Add({static_cast<int>(std::lround(22 + 20 * std::cos(angle))),
                  static_cast<int>(std::lround(23 + 20 * std::sin(angle)))});
    }
    drawer.FillPolygon(star, colour, op, at(1));

    MPolygonT<MVector2DT<double>> hexagon;
    for (int k = 0; k < 6; ++k)
        hexagon.Add({22.5 + 19.7 * std::cos(k * M_PI / 3), 22.5 + 19.7 * std::sin(k * M_PI / 3)});
    drawer.FillPolygonF(hexagon, colour, op, at(2));

    MPolygonT<MVector2DT<int>> zigzag{{3, 40}, {12, 6}, {22, 40}, {32, 6}, {44, 40}, {3, 40}};
    drawer.PolyLine(zigzag, {colour, 1, op}, at(3));

    MPolygonT<MVector2DT<double>> spiral;
    for (int k = 0; k < 40; ++k)
        spiral.Add({23.5 + k * 0.5 * std::cos(k * 0.45), 23.5 + k * 0.5 * std::sin(k * 0.45)});
    drawer.PolyLineF(spiral, {colour, 1, op}, at(4));

    MPolygonT<MVector2DT<double>> curve;
    for (int x = 0; x <= 44; ++x)
        curve.Add({2.0 + x, 22 + 16 * std::sin(x * 0.22)});
    MGraphColorsConstant colours(MColor(0, 0, 0, 255), colour);
    drawer.PaintHorizontalGraph(curve, 44, colours, op, at(5));
    drawer.PaintHorizontalPolyLine(curve, {MColor(20, 20, 200, 255), 1, MColorOp::AlphaBlend}, at(5));

    MPolygonT<MVector2DT<double>> upper, lower;
    for (int x = 0; x <= 44; ++x) {
        upper.Add({2.0 + x, 14 + 8 * std::sin(x * 0.3)});
        lower.Add({2.0 + x, 34 + 6 * std::cos(x * 0.2)});
    }
    drawer.PaintHorizontalIntervalGraph(upper, lower, colour, op, at(6));

    for (int k = 0; k < 44; k += 2)
        drawer.SetPixel(at(7) + MVector2DT<int>{2 + k, 4 + k}, MColor(255, 255, 255, 255));
}

TEST(PolygonSheet, EveryShapeInEveryOperation)
{
    MBitmap sheet = Background();
    MDrawerToMBitmap drawer(&sheet);
    for (int op = 1; op <= MColorOp::Count; ++op)
        PaintRow(drawer, op - 1, static_cast<MColorOp::Enum>(op));

    const char* folder = std::getenv("VANTREEL_SHEET_DIR");
    const std::string path =
        (folder != nullptr ? std::string(folder) + "/" : testing::TempDir()) + "polygon_sheet.png";
    sheet.SavePNG(MStringT<60>(path.c_str()));
    MBitmap back;
    back.LoadPNG(MStringT<60>(path.c_str()));
    ASSERT_EQ(back.GetWidth(), sheet.GetWidth());
    ASSERT_EQ(back.GetHeight(), sheet.GetHeight());
    for (int y = 0; y < sheet.GetHeight(); ++y)
        for (int x = 0; x < sheet.GetWidth(); ++x)
            ASSERT_EQ(back.GetRow(y)[x], sheet.GetRow(y)[x]) << x << "," << y;
    if (folder == nullptr)
        std::remove(path.c_str());
}

} // namespace
