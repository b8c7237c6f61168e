// libFuzzer target for the polygon shapes of the software drawer: the input gives a picture
// size, a clip rectangle, a colour operation and a run of points (integers or doubles, any bit
// pattern: huge, infinite, not a number), drawn as a triangle, integer and fractional polygons,
// polylines, a graph and a band. Nothing may be written outside the clip, and every call must
// end at once whatever the points.
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MGraphColors.h"
#include "graphics/MPolygon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Reader
{
    const uint8_t* data;
    size_t size;
    template <class T>
    T Take()
    {
        T value{};
        const size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    const int width = 1 + in.Take<uint8_t>() % 48;
    const int height = 1 + in.Take<uint8_t>() % 48;
    MBitmap bitmap(MVector2DT<int>{width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.GetRow(y)[x] = MColor(static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 5), 77, 200);
    const MRectT<int> asked{in.Take<int8_t>(), in.Take<int8_t>(), in.Take<int8_t>(), in.Take<int8_t>()};
    bitmap.SetClipRect(asked);
    const MRectT<int> clip = bitmap.GetClipRect();
    const MBitmap before = bitmap;
    const auto op = static_cast<MColorOp::Enum>(in.Take<uint8_t>() % 28);
    const MColor colour = MColor::FromValue(in.Take<uint32_t>());
    const MVector2DT<int> offset{in.Take<int32_t>(), in.Take<int32_t>()};
    const bool fractional = in.Take<uint8_t>() & 1;

    MDrawerToMBitmap drawer(&bitmap);
    MPolygonT<MVector2DT<int>> points;
    MPolygonT<MVector2DT<double>> pointsF;
    while (in.size > 0 && points.GetCount() < 64) {
        if (fractional) {
            const double x = in.Take<double>();
            const double y = in.Take<double>();
            pointsF.Add({x, y});
            points.Add({static_cast<int>(in.Take<int16_t>()), static_cast<int>(in.Take<int16_t>())});
        } else {
            const int x = in.Take<int32_t>();
            const int y = in.Take<int32_t>();
            points.Add({x, y});
            pointsF.Add({static_cast<double>(x) / 7, static_cast<double>(y) / 3});
        }
    }
    if (points.GetCount() >= 3)
        drawer.FillTriangle(points[0], points[1], points[2], colour, op);
    drawer.FillPolygon(points, colour, op, offset);
    drawer.FillPolygonF(pointsF, colour, op, offset);
    drawer.PolyLine(points, {colour, 1, op}, offset);
    drawer.PolyLineF(pointsF, {colour, 1, op}, offset);
    MGraphColorsConstant colours(colour, colour);
    const int count = pointsF.GetCount();
    drawer.PaintHorizontalGraph(pointsF, offset.y, colours, op, offset);
    MPolygonT<MVector2DT<double>> lower = pointsF;
    drawer.PaintHorizontalIntervalGraph(pointsF, lower, colour, op, {offset.y, offset.x});
    if (pointsF.GetCount() != count)
        std::abort();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!(x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom) &&
                !(bitmap.GetRow(y)[x] == before.GetRow(y)[x]))
                std::abort();
    return 0;
}
