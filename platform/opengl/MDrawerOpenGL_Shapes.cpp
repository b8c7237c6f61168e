/*
 * Draws lines, rectangles, circles, polygons and graph curves with glBegin/glEnd blocks or
 * client-side vertex arrays. A shape first sets its colour, operation and line width, then emits
 * vertices directly or fills the buffer from Vertices and hands it to glDrawArrays, which needs
 * the vertex array state to be on already. Soft edges come from a second buffer, Colours, that
 * alternates solid and transparent vertices. The sine tables, line shifts and buffers are reused
 * between shapes, so their contents last only until the next one. LineTo and LineToF leave a strip
 * open across calls, and LineFinish must close it before another shape begins.
 */
#include "platform/opengl/MDrawerOpenGL.h"

#include "graphics/MGraphColors.h"
#include "graphics/MPolygon.h"
#include "graphics/detail/DrawGuard.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
// Copies the colour's bytes in memory order, so the result does not depend on the machine's byte
// order. The colour arrays are read as four unsigned bytes per vertex, which requires MColor to
// hold red, green, blue and alpha in that sequence.
uint32_t PackColour(MColor colour)
{
    uint32_t packed = 0;
    std::memcpy(&packed, &colour, sizeof(packed));
    return packed;
}

// Only alpha drops to zero. With red, green and blue kept, interpolation between the two colours
// fades the opacity and does not pull the edge towards black.
MColor Transparent(MColor colour)
{
    colour.Alpha = 0;
    return colour;
}

// Sorts the edges so that left <= right and top <= bottom. The half-unit growth in FillRectangle
// depends on it: edges 5 and 2 taken as they come would span 4.5 to 2.5, two units, where the
// sorted ones span 1.5 to 5.5, four units.
MRectT<int> Normalised(const MRectT<int>& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

void PutVertex(float* at, double x, double y)
{
    at[0] = static_cast<float>(x);
    at[1] = static_cast<float>(y);
}

// A zero vector comes back unchanged, so two coinciding triangle corners add no push in
// FillTriangle and nothing is divided by zero.
MVector2DT<double> UnitOrSame(MVector2DT<double> v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y);
    return length == 0 ? v : MVector2DT<double>{v.x / length, v.y / length};
}

// The floor of 1e-10 under the squared length keeps the divisor at 1e-5 or more, so repeated
// points give a zero vector instead of a division by zero. (3, 4) gives (0.6, 0.8).
MVector2DT<double> NormalisedShift(MVector2DT<double> v)
{
    const double length = std::sqrt(std::max(v.x * v.x + v.y * v.y, 1e-10));
    return {v.x / length, v.y / length};
}
} // namespace

// Gives each polygon point an offset vector perpendicular to the line there and of the given
// length. For (0,0), (1,0), (1,1) the segment normals are (0,1) and (-1,0): the end points keep
// these, and the middle one gets their sum (-1,1), normalised to about (-0.71, 0.71).
void MDrawerOpenGLGenerateLineShift(std::vector<MVector2DT<double>>& out,
                                    const MPolygonT<MVector2DT<double>>& polygon, double length)
{
    const int n = polygon.GetCount();
    out.resize(static_cast<size_t>(n));
    // A single point has no direction, and the steps below read out[1].
    if (n < 2)
        return;
    for (int k = 1; k < n; ++k)
        out[k] = NormalisedShift({polygon[k].x - polygon[k - 1].x, polygon[k].y - polygon[k - 1].y});
    // No segment ends at the first point, so it borrows the direction of the segment that starts
    // there.
    out[0] = out[1];
    // A quarter turn: each vector becomes the normal of the segment ending at its point.
    for (MVector2DT<double>& v : out)
        v = {-v.y, v.x};
    // This pass must run upwards: out[k + 1] then still holds the plain normal of its own segment
    // when it is added. Run downwards, the sums would pile up along the line.
    for (int k = 1; k <= n - 2; ++k) {
        const MVector2DT<double> sum{out[k].x + out[k + 1].x, out[k].y + out[k + 1].y};
        // Where the normals nearly cancel (a turn back), the incoming one stays.
        if (std::fabs(sum.x) + std::fabs(sum.y) > 0.5)
            out[k] = sum;
    }
    // The sum of two unit normals can be up to 2 long, so the joints return to unit length before
    // the common scaling.
    for (int k = 1; k <= n - 2; ++k)
        out[k] = NormalisedShift(out[k]);
    if (std::fabs(length - 1.0) >= 1e-10)
        for (MVector2DT<double>& v : out)
            v = {v.x * length, v.y * length};
}

// Tabulates count points of a quarter circle without its two ends, so callers add the axis points
// they need. Without inset the values are distances from the centre, with inset from the corner of
// the enclosing square. For radius 10 and count 2 the angles are 30 and 60 degrees, and the first
// pair is 5 and 8.66, or 1.34 and 5 with inset. A negative count gives empty tables.
void MDrawerOpenGL::ComputeTempSinCos(double radius, int count, bool inset)
{
    mSinA.resize(static_cast<size_t>(std::max(0, count)));
    mCosB.resize(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        const double theta = (i + 1) * (std::numbers::pi / 2) / (count + 1);
        if (inset) {
            mSinA[i] = radius - radius * std::cos(theta);
            mCosB[i] = radius - radius * std::sin(theta);
        } else {
            mSinA[i] = radius * std::sin(theta);
            mCosB[i] = radius * std::cos(theta);
        }
    }
}

// --- Lines -----------------------------------------------------------------------------------------

void MDrawerOpenGL::Line(const MVector2DT<int>& a, const MVector2DT<int>& b, const MLineParams& params)
{
    RunDrawGuarded("MDrawerOpenGL::Line", [&] {
        Prologue(params.Color, params.Op);
        // The width has to be set before glBegin, because OpenGL rejects such state changes until
        // the matching glEnd.
        glLineWidth(static_cast<float>(params.Width));
        glBegin(GL_LINES);
        glVertex2i(a.x, a.y);
        glVertex2i(b.x, b.y);
        glEnd();
    });
}

void MDrawerOpenGL::LineF(const MVector2DT<double>& a, const MVector2DT<double>& b, const MLineParams& params)
{
    RunDrawGuarded("MDrawerOpenGL::LineToF", [&] {
        Prologue(params.Color, params.Op);
        glLineWidth(static_cast<float>(params.Width));
        glBegin(GL_LINES);
        glVertex2f(static_cast<float>(a.x), static_cast<float>(a.y));
        glVertex2f(static_cast<float>(b.x), static_cast<float>(b.y));
        glEnd();
    });
}

// The count tells whether a glBegin is open. At zero this call sets the state and opens the strip;
// after that only per-vertex values such as the colour may change. The caller must add its vertex
// right after, so that it takes this colour.
void MDrawerOpenGL::StripStep(const MLineParams& params)
{
    if (mLineStripCount == 0) {
        Prologue(params.Color, params.Op);
        glLineWidth(static_cast<float>(params.Width));
        glBegin(GL_LINE_STRIP);
    } else {
        // The strip keeps its first call's width and operation; colours blend along it.
        glColor4ub(params.Color.Red, params.Color.Green, params.Color.Blue, params.Color.Alpha);
    }
    ++mLineStripCount;
}

// The first call only places the starting point: three calls followed by LineFinish draw two
// segments.
void MDrawerOpenGL::LineTo(const MVector2DT<int>& point, const MLineParams& params)
{
    RunDrawGuarded("MDrawerOpenGL::LineTo", [&] {
        StripStep(params);
        glVertex2i(point.x, point.y);
    });
}

void MDrawerOpenGL::LineToF(const MVector2DT<double>& point, const MLineParams& params)
{
    RunDrawGuarded("MDrawerOpenGL::LineToF", [&] {
        StripStep(params);
        glVertex2f(static_cast<float>(point.x), static_cast<float>(point.y));
    });
}

void MDrawerOpenGL::LineFinish()
{
    RunDrawGuarded("MDrawerOpenGL::LineToF", [&] {
        // Only a strip that was opened is ended: a stray end would be an OpenGL error.
        if (mLineStripCount > 0)
            glEnd();
        // Without this reset the next LineTo would take the strip for open and emit its vertex
        // outside any glBegin.
        mLineStripCount = 0;
    });
}

// --- Rectangles ------------------------------------------------------------------------------------

void MDrawerOpenGL::Rectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::Rectangle", [&] {
        const MRectT<int> r = Normalised(rect);
        Prologue(colour, op);
        glLineWidth(1);
        // The outline runs through the coordinates themselves, whereas FillRectangle reaches half
        // a unit beyond them. The loop mode adds the fourth side.
        glBegin(GL_LINE_LOOP);
        glVertex2i(r.left, r.top);
        glVertex2i(r.right, r.top);
        glVertex2i(r.right, r.bottom);
        glVertex2i(r.left, r.bottom);
        glEnd();
    });
}

// Coordinates are inclusive, so the quad grows by half a unit on each side: {2, 3, 2, 3} covers
// 1.5 to 2.5 by 2.5 to 3.5, one full unit, where the bare corners would enclose no area.
void MDrawerOpenGL::FillRectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::FillRectangle", [&] {
        const MRectT<int> r = Normalised(rect);
        Prologue(colour, op);
        glBegin(GL_QUADS);
        glVertex2f(r.left - 0.5f, r.top - 0.5f);
        glVertex2f(r.right + 0.5f, r.top - 0.5f);
        glVertex2f(r.right + 0.5f, r.bottom + 0.5f);
        glVertex2f(r.left - 0.5f, r.bottom + 0.5f);
        glEnd();
    });
}

// Each corner carries its own colour and OpenGL interpolates between them. Clockwise from the top
// left, a horizontal gradient uses first, second, second, first; otherwise it is first, first,
// second, second, running from top to bottom. An inverted rectangle draws nothing here, while
// FillRectangle sorts its edges.
void MDrawerOpenGL::FillRectangleGradient(MRectT<int> r, MColor first, MColor second,
                                          MOrientation::Enum orientation, MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::FillRectangleGradient", [&] {
        if (r.right < r.left || r.bottom < r.top)
            return;
        UpdateBeforeDrawing();
        SetGLOp(op);
        const bool horizontal = orientation == MOrientation::Horizontal;
        const auto corner = [](MColor c, float x, float y) {
            glColor4ub(c.Red, c.Green, c.Blue, c.Alpha);
            glVertex2f(x, y);
        };
        glBegin(GL_QUADS);
        corner(first, r.left - 0.5f, r.top - 0.5f);
        corner(horizontal ? second : first, r.right + 0.5f, r.top - 0.5f);
        corner(second, r.right + 0.5f, r.bottom + 0.5f);
        corner(horizontal ? first : second, r.left - 0.5f, r.bottom + 0.5f);
        glEnd();
    });
}

void MDrawerOpenGL::RoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op)
{
    // Below 1 there is no arc to trace, and the tables would be empty.
    if (radius < 1) {
        Rectangle(rect, colour, op);
        return;
    }
    RunDrawGuarded("MDrawerOpenGL::RoundRectangle", [&] {
        const int R = radius;
        const double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
        Prologue(colour, op);
        glLineWidth(1);
        ComputeTempSinCos(R, R, true);
        const std::vector<double>& A = mSinA;
        const std::vector<double>& B = mCosB;
        // Two ends for each of the four sides plus R points for each corner: radius 3 takes 20
        // vertices. The put calls below must add up to exactly this number, as glDrawArrays reads
        // that many.
        const size_t count = 4 * static_cast<size_t>(R) + 8;
        float* v = Vertices(count);
        size_t n = 0;
        const auto put = [&](double x, double y) { PutVertex(v + 2 * n++, x, y); };
        put(l + R, t);
        put(r - R, t);
        // Here B shrinks while A grows, which leads from the top edge round to the right edge. The
        // next corner swaps the tables, and this keeps the walk clockwise.
        for (int i = 0; i < R; ++i)
            put(r - B[i], t + A[i]);
        put(r, t + R);
        put(r, b - R);
        for (int i = 0; i < R; ++i)
            put(r - A[i], b - B[i]);
        put(r - R, b);
        put(l + R, b);
        for (int i = 0; i < R; ++i)
            put(l + B[i], b - A[i]);
        put(l, b - R);
        put(l, t + R);
        for (int i = 0; i < R; ++i)
            put(l + A[i], t + B[i]);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glDrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(count));
    });
}

void MDrawerOpenGL::FillRoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op)
{
    const MRectT<int> n = Normalised(rect);
    const int l = n.left, t = n.top, r = n.right, b = n.bottom;
    // The radius is cut so that opposite corners never meet: 20 by 10 with radius 8 gives R = (10
    // - 1) / 2 = 4. At least one row and one column stay between the corners, so the rectangles
    // below are never inverted; FillRectangle would sort inverted edges and paint over the
    // corners.
    const int R = std::min((std::min(r - l + 1, b - t + 1) - 1) / 2, radius);
    if (R <= 0) {
        FillRectangle(n, colour, op);
        return;
    }
    if (R <= 64) {
        // One mask for each radius from 1 to 64, built on first use; an empty size marks a slot
        // not built yet. The mask stores coverage only, so one serves every colour and operation.
        MAlphaMask& mask = mCornerMasks[R - 1];
        if (mask.GetWidth() <= 0 || mask.GetHeight() <= 0) {
            mask.Create({2 * R, 2 * R});
            mask.Fill(0);
            mask.FillRoundRectangle<MAlphaOp::Set>({0, 0, 2 * R - 1, 2 * R - 1}, R, MAlphaOp::Set{255});
        }
        // Each quarter of the mask goes to its matching corner, for R = 4 a 4 by 4 piece of an 8
        // by 8 mask. The four corners and three rectangles must not overlap, or a translucent
        // colour would be blended twice there.
        AlphaMask({l, t, l + R - 1, t + R - 1}, mask, {0, 0}, colour, op);
        AlphaMask({l, b - R + 1, l + R - 1, b}, mask, {0, R}, colour, op);
        AlphaMask({r - R + 1, t, r, t + R - 1}, mask, {R, 0}, colour, op);
        AlphaMask({r - R + 1, b - R + 1, r, b}, mask, {R, R}, colour, op);
        FillRectangle({l + R, t, r - R, t + R - 1}, colour, op);
        FillRectangle({l + R, b - R + 1, r - R, b}, colour, op);
        FillRectangle({l, t + R, r, b - R}, colour, op);
        return;
    }
    RunDrawGuarded("MDrawerOpenGL::FillRoundRectangle", [&] {
        Prologue(colour, op);
        ComputeTempSinCos(R, R, true);
        const double xl = l - 0.5, xr = r + 0.5, yt = t - 0.5, yb = b + 0.5;
        const size_t count = 4 * static_cast<size_t>(R) + 4;
        float* v = Vertices(count);
        size_t k = 0;
        // Adds the top and bottom of one vertical slice, and the strip fills the area between
        // neighbouring slices. The 2R + 2 spans below give the 4R + 4 vertices of count.
        const auto span = [&](double x, double y1, double y2) {
            PutVertex(v + 2 * k++, x, y1);
            PutVertex(v + 2 * k++, x, y2);
        };
        span(xl, yt + R, yb - R);
        for (int i = 0; i < R; ++i)
            span(xl + mSinA[i], yt + mCosB[i], yb - mCosB[i]);
        // The tables swap for the right side: mCosB falls from almost R to almost 0, so x keeps
        // rising towards xr. The step from the loop above to this one fills the wide middle part.
        for (int i = 0; i < R; ++i)
            span(xr - mCosB[i], yt + mSinA[i], yb - mSinA[i]);
        span(xr, yt + R, yb - R);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
    });
}

// --- Circles and polygons --------------------------------------------------------------------------

namespace {
// The 4R + 4 points of a circle, clockwise on the screen from the top, every second slot of out
// when stride is 2.
void CirclePoints(float* out, int stride, double cx, double cy, double R, const std::vector<double>& A,
                  const std::vector<double>& B, double factor)
{
    // The arcs use the tables times factor but the four axis points use R itself, so R must equal
    // the table radius times factor. The length is read from A alone, and B must match it.
    const int n = static_cast<int>(A.size());
    size_t k = 0;
    const auto put = [&](double x, double y) {
        PutVertex(out + 2 * k, x, y);
        // k counts vertices, not floats. A stride of 2 leaves every other slot free, which lets
        // FillCircle interleave two rings in one buffer.
        k += static_cast<size_t>(stride);
    };
    put(cx, cy - R);
    for (int i = 0; i < n; ++i)
        put(cx + A[i] * factor, cy - B[i] * factor);
    put(cx + R, cy);
    for (int i = 0; i < n; ++i)
        put(cx + B[i] * factor, cy + A[i] * factor);
    put(cx, cy + R);
    for (int i = 0; i < n; ++i)
        put(cx - A[i] * factor, cy + B[i] * factor);
    put(cx - R, cy);
    for (int i = 0; i < n; ++i)
        put(cx - B[i] * factor, cy - A[i] * factor);
}
} // namespace

void MDrawerOpenGL::Circle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op)
{
    // Without a positive radius there is no arc to trace, so a single pixel stands for the circle.
    if (radius <= 0) {
        SetPixel(centre, colour);
        return;
    }
    RunDrawGuarded("MDrawerOpenGL::Circle", [&] {
        Prologue(colour, op);
        glLineWidth(1);
        ComputeTempSinCos(radius, radius, false);
        const size_t count = 4 * static_cast<size_t>(radius) + 4;
        float* v = Vertices(count);
        CirclePoints(v, 1, centre.x, centre.y, radius, mSinA, mCosB, 1.0);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glDrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(count));
    });
}

void MDrawerOpenGL::FillCircle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op)
{
    const int R = radius;
    if (R <= 0) {
        SetPixel(centre, colour);
        return;
    }
    if (R <= 64) {
        // The mask is 2R + 1 wide because the centre pixel has R pixels on either side: radius 1
        // needs 3 by 3. Larger discs are drawn as geometry below.
        MAlphaMask& mask = mDiscMasks[R - 1];
        if (mask.GetWidth() <= 0 || mask.GetHeight() <= 0) {
            mask.Create({2 * R + 1, 2 * R + 1});
            mask.Fill(0);
            mask.FillCircle<MAlphaOp::Set>({R, R}, R, MAlphaOp::Set{255});
        }
        AlphaMask({centre.x - R, centre.y - R, centre.x + R, centre.y + R}, mask, {0, 0}, colour, op);
        return;
    }
    RunDrawGuarded("MDrawerOpenGL::FillCircle", [&] {
        Prologue(colour, op);
        // The tables belong to the inner ring at R - 0.5, and the outer ring reuses them through
        // its factor: for R = 100, 99.5 * (100.5 / 99.5) = 100.5. The fade is thus centred on the
        // nominal radius.
        ComputeTempSinCos(R - 0.5, R, false);
        const size_t ring = 4 * static_cast<size_t>(R) + 4;
        const size_t count = 2 * ring + 2;
        float* v = Vertices(count);
        CirclePoints(v, 2, centre.x, centre.y, R - 0.5, mSinA, mCosB, 1.0);
        CirclePoints(v + 2, 2, centre.x, centre.y, R + 0.5, mSinA, mCosB, (R + 0.5) / (R - 0.5));
        // Repeats the first inner and outer vertex at the end. Without this pair the ring would
        // have a gap just before its top.
        std::memcpy(v + 2 * (count - 2), v, 4 * sizeof(float));
        // The inner polygon, then a one-pixel ring fading from the colour to transparent.
        glVertexPointer(2, GL_FLOAT, 16, v);
        // The step of 16 bytes skips the outer vertices. The colour array is still off at this
        // point, so the polygon takes the flat colour set by Prologue.
        glDrawArrays(GL_POLYGON, 0, static_cast<GLsizei>(ring));
        uint32_t* c = Colours(count);
        const uint32_t solid = PackColour(colour), clear = PackColour(Transparent(colour));
        for (size_t i = 0; i < count; ++i)
            c[i] = i % 2 == 0 ? solid : clear;
        glVertexPointer(2, GL_FLOAT, 0, v);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, c);
        glEnableClientState(GL_COLOR_ARRAY);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
        // Left enabled, the colour array would override glColor4ub in the next shape drawn from
        // arrays.
        glDisableClientState(GL_COLOR_ARRAY);
    });
}

void MDrawerOpenGL::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor colour,
                                 MColorOp::Enum op)
{
    RunDrawGuarded("MDrawerOpenGL::FillTriangle", [&] {
        Prologue(colour, op);
        const MVector2DT<double> p0{double(a.x), double(a.y)}, p1{double(b.x), double(b.y)},
            p2{double(c.x), double(c.y)};
        // Each corner pushed outwards by half a unit along its two edges.
        const auto push = [](MVector2DT<double> p, MVector2DT<double> q, MVector2DT<double> r) {
            // u and w point away from the two other corners. For a right angle at (0, 0) with
            // neighbours (4, 0) and (0, 4) they are (-1, 0) and (0, -1), which moves the corner to
            // (-0.5, -0.5).
            const MVector2DT<double> u = UnitOrSame({p.x - q.x, p.y - q.y});
            const MVector2DT<double> w = UnitOrSame({p.x - r.x, p.y - r.y});
            glVertex2f(static_cast<float>(p.x + 0.5 * (u.x + w.x)),
                       static_cast<float>(p.y + 0.5 * (u.y + w.y)));
        };
        glBegin(GL_TRIANGLES);
        push(p0, p2, p1);
        push(p1, p0, p2);
        push(p2, p1, p0);
        glEnd();
    });
}

namespace {
void EmitVertex(const MVector2DT<int>& p, const MVector2DT<int>& offset)
{
    glVertex2i(p.x + offset.x, p.y + offset.y);
}

void EmitVertex(const MVector2DT<double>& p, const MVector2DT<int>& offset)
{
    glVertex2f(static_cast<float>(p.x + offset.x), static_cast<float>(p.y + offset.y));
}

// One OpenGL primitive through every point plus the offset.
template <class Point>
void EmitPoints(const MPolygonT<Point>& points, const MVector2DT<int>& offset, GLenum mode)
{
    // The point type picks the EmitVertex overload, so whole coordinates go out as integers and
    // fractional ones as floats.
    glBegin(mode);
    for (int i = 0; i < points.GetCount(); ++i)
        EmitVertex(points[i], offset);
    glEnd();
}
} // namespace

void MDrawerOpenGL::PolyLine(MPolygonT<MVector2DT<int>>& points, const MLineParams& params,
                             const MVector2DT<int>& offset)
{
    RunDrawGuarded("MDrawerOpenGL::PolyLine", [&] {
        // Below three points nothing is drawn, so a single segment has to go through Line or
        // LineF.
        if (points.GetCount() < 3)
            return;
        Prologue(params.Color, params.Op);
        glLineWidth(static_cast<float>(params.Width));
        EmitPoints(points, offset, GL_LINE_STRIP);
    });
}

void MDrawerOpenGL::PolyLineF(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                              const MVector2DT<int>& offset)
{
    RunDrawGuarded("MDrawerOpenGL::PolyLineF", [&] {
        const int n = points.GetCount();
        if (n < 3)
            return;
        UpdateBeforeDrawing();
        // Thin lines need no band, and this branch also keeps the division below valid: at width
        // 1, m would be 0.
        if (params.Width <= 1) {
            glColor4ub(params.Color.Red, params.Color.Green, params.Color.Blue, params.Color.Alpha);
            SetGLOp(params.Op);
            glLineWidth(static_cast<float>(params.Width));
            float* v = Vertices(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k)
                PutVertex(v + 2 * k, points[k].x + offset.x, points[k].y + offset.y);
            glVertexPointer(2, GL_FLOAT, 0, v);
            glDrawArrays(GL_LINE_STRIP, 0, n);
            return;
        }
        // A band with a solid core and a fringe fading over one pixel on either side.
        SetGLOp(params.Op);
        // The shifts are scaled to m, the edge of the solid core, so factor 1 means that edge and
        // f the outer end of the fringe. Width 3 gives h = 1.5, m = 1 and f = 2: solid up to 1
        // unit from the line, fully transparent at 2.
        const double h = params.Width / 2.0;
        const double m = h - 0.5;
        const double f = (h + 0.5) / m;
        MDrawerOpenGLGenerateLineShift(mShifts, points, m);
        const size_t count = 2 * static_cast<size_t>(n);
        float* v = Vertices(count);
        uint32_t* c = Colours(count);
        const uint32_t solid = PackColour(params.Color), clear = PackColour(Transparent(params.Color));
        for (size_t i = 0; i < count; ++i)
            c[i] = i % 2 == 0 ? clear : solid;
        // Refills the same vertex buffer for each strip, which works because glDrawArrays has
        // finished reading client arrays when it returns. The outer point must come first, since
        // the even vertices carry the clear colour.
        const auto band = [&](double outer, double inner) {
            for (int k = 0; k < n; ++k) {
                const double x = points[k].x + offset.x, y = points[k].y + offset.y;
                const MVector2DT<double> s = mShifts[k];
                PutVertex(v + 4 * k, x + outer * s.x, y + outer * s.y);
                PutVertex(v + 4 * k + 2, x + inner * s.x, y + inner * s.y);
            }
        };
        glVertexPointer(2, GL_FLOAT, 0, v);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, c);
        glEnableClientState(GL_COLOR_ARRAY);
        band(f, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
        band(-f, -1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
        glDisableClientState(GL_COLOR_ARRAY);
        // Drawing with a colour array leaves the current colour undefined, so it has to be set
        // here, before the flat core.
        glColor4ub(params.Color.Red, params.Color.Green, params.Color.Blue, params.Color.Alpha);
        band(1, -1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
    });
}

// Shared body of FillPolygon and FillPolygonF. GL_POLYGON is defined for convex outlines only, so
// a concave shape has to be split by the caller.
template <class Point>
void MDrawerOpenGL::FillPoints(const MPolygonT<Point>& points, MColor colour, MColorOp::Enum op,
                               const MVector2DT<int>& offset)
{
    RunDrawGuarded("MDrawerOpenGL::FillPolygon", [&] {
        if (points.GetCount() < 3)
            return;
        Prologue(colour, op);
        EmitPoints(points, offset, GL_POLYGON);
    });
}

void MDrawerOpenGL::FillPolygon(MPolygonT<MVector2DT<int>>& points, MColor colour, MColorOp::Enum op,
                                const MVector2DT<int>& offset)
{
    FillPoints(points, colour, op, offset);
}

void MDrawerOpenGL::FillPolygonF(MPolygonT<MVector2DT<double>>& points, MColor colour, MColorOp::Enum op,
                                 const MVector2DT<int>& offset)
{
    FillPoints(points, colour, op, offset);
}

// --- Graphs ----------------------------------------------------------------------------------------

void MDrawerOpenGL::PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                                            const MVector2DT<int>& offset)
{
    const int n = points.GetCount();
    if (n < 3)
        return;
    if (params.Width <= 1) {
        PolyLineF(points, params, offset);
        return;
    }
    RunDrawGuarded("MDrawerOpenGL::PaintHorizontalPolyLine", [&] {
        Prologue(params.Color, params.Op);
        // Half a unit less than half the width, as the fringe adds a fading unit outside: width 5
        // puts the core edges 2 units above and below the curve.
        const double f = params.Width * 0.5 - 0.5;
        std::vector<double> upper(static_cast<size_t>(n)), lower(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            upper[k] = static_cast<float>(points[k].y + offset.y - f);
            lower[k] = static_cast<float>(points[k].y + offset.y + f);
        }
        // One point per column: widen each span by its neighbours so steep parts keep the
        // line's thickness; the passes alternate, the first running backwards.
        if (points[1].x == points[0].x + 1) {
            // Stretches one column's span to include its neighbour's; a span can only grow.
            const auto cover = [&](int into, int from) {
                upper[into] = std::min({upper[from], lower[from], upper[into]});
                lower[into] = std::max({upper[from], lower[from], lower[into]});
            };
            // Each pass must read neighbours it has not changed yet, hence the opposite loop
            // directions: a span then spreads by one column per pass instead of along the whole
            // curve. With width 3 and heights 10, 10, 50 the spans start as 9-11, 9-11, 49-51. The
            // first pass turns the last into 9-51, the second does the same to the middle one, and
            // the steep step is covered.
            for (int pass = 0; pass < params.Width - 1; ++pass) {
                if (pass % 2 == 0)
                    for (int k = n - 2; k >= 0; --k)
                        cover(k + 1, k);
                else
                    for (int k = 0; k <= n - 2; ++k)
                        cover(k, k + 1);
            }
        }
        // These unit normals carry the fringe. For a curve running from left to right they point
        // down the screen, (0, 1) on a flat part, so the upper edge takes sign -1 and the lower
        // one +1.
        MDrawerOpenGLGenerateLineShift(mShifts, points, 1.0);
        const size_t count = 2 * static_cast<size_t>(n);
        float* v = Vertices(count);
        uint32_t* c = Colours(count);
        const uint32_t solid = PackColour(params.Color), clear = PackColour(Transparent(params.Color));
        for (size_t i = 0; i < count; ++i)
            c[i] = i % 2 == 0 ? solid : clear;
        // With core set, the strip joins the given edge to the lower one and ignores sign.
        // Otherwise it runs from the edge to a point one unit outside it, matching the solid,
        // clear order of the colours.
        const auto strip = [&](const std::vector<double>& edge, double sign, bool core) {
            for (int k = 0; k < n; ++k) {
                const double x = points[k].x + offset.x;
                PutVertex(v + 4 * k, x, edge[k]);
                if (core)
                    PutVertex(v + 4 * k + 2, x, lower[k]);
                else
                    PutVertex(v + 4 * k + 2, x + sign * mShifts[k].x, edge[k] + sign * mShifts[k].y);
            }
            glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
        };
        glVertexPointer(2, GL_FLOAT, 0, v);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, c);
        glEnableClientState(GL_COLOR_ARRAY);
        strip(upper, -1, false);
        strip(lower, 1, false);
        glDisableClientState(GL_COLOR_ARRAY);
        // The colour set by Prologue cannot be relied on after the array draws above, so the core
        // sets it again.
        glColor4ub(params.Color.Red, params.Color.Green, params.Color.Blue, params.Color.Alpha);
        strip(upper, 0, true);
    });
}

void MDrawerOpenGL::PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& points, int baseY,
                                         MGraphColors& colours, MColorOp::Enum op,
                                         const MVector2DT<int>& offset)
{
    RunDrawGuarded("MDrawerOpenGL::PaintHorizontalGraph", [&] {
        const int n = points.GetCount();
        if (n < 3)
            return;
        UpdateBeforeDrawing();
        const MColor base = colours.GetColorBase(0);
        glColor4ub(base.Red, base.Green, base.Blue, base.Alpha);
        SetGLOp(op);
        const size_t count = 2 * static_cast<size_t>(n);
        float* v = Vertices(count);
        uint32_t* c = Colours(count);
        const double baseline = baseY + offset.y;
        const bool constant = colours.IsConstant();
        for (int k = 0; k < n; ++k) {
            // The ratio is k / n and so never reaches 1: four points give 0, 0.25, 0.5 and 0.75.
            const float ratio = static_cast<float>(k) * (1.0f / static_cast<float>(n));
            // Each curve point is paired with the point of the same x on the baseline, so the
            // strip fills the area between them whichever side the curve is on.
            PutVertex(v + 4 * k, points[k].x + offset.x, points[k].y + offset.y);
            PutVertex(v + 4 * k + 2, points[k].x + offset.x, baseline);
            // Colour 2k belongs to the curve vertex and 2k + 1 to the baseline vertex, the order
            // in which the pair was written.
            c[2 * k] = PackColour(colours.GetColor(ratio));
            // A graph of two colours fades from the curve's colour to the base colour.
            c[2 * k + 1] = PackColour(constant ? colours.GetColor(ratio) : colours.GetColorBase(ratio));
        }
        glVertexPointer(2, GL_FLOAT, 0, v);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, c);
        glEnableClientState(GL_COLOR_ARRAY);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
        glDisableClientState(GL_COLOR_ARRAY);
    });
}

void MDrawerOpenGL::PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                                 MPolygonT<MVector2DT<double>>& lower, MColor colour,
                                                 MColorOp::Enum op, const MVector2DT<int>& offset)
{
    RunDrawGuarded("MDrawerOpenGL::PaintHorizontalIntervalGraph", [&] {
        const int n = upper.GetCount();
        // A lower curve shorter than the upper one has no partner for every point.
        if (n < 3 || lower.GetCount() < n)
            return;
        Prologue(colour, op);
        const size_t count = 2 * static_cast<size_t>(n);
        float* v = Vertices(count);
        for (int k = 0; k < n; ++k) {
            // Points are paired by index, not by x, and surplus points of the lower curve are
            // ignored. The slices are vertical only where both curves have the same x at the same
            // index.
            PutVertex(v + 4 * k, upper[k].x + offset.x, upper[k].y + offset.y);
            PutVertex(v + 4 * k + 2, lower[k].x + offset.x, lower[k].y + offset.y);
        }
        glVertexPointer(2, GL_FLOAT, 0, v);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
    });
}
