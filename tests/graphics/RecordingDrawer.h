/*
 * Turns drawing calls into lines of text. A drawing override builds its line from its own name,
 * its arguments through the Text and Number helpers, and a Tail for opacity, line parameters and
 * operation; Record then appends it to Calls, so the order of the lines is the order of the calls.
 * Size, metrics, unit conversion and control state are answered without a line. Clip and State
 * carry over from one call to the next, and nothing here empties Calls, so a test interested only
 * in later calls has to clear it first.
 */
#pragma once

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MGraphColors.h"
#include "graphics/MPolygon.h"

#include <string>
#include <vector>

// A back end that draws nothing and writes each call it receives as one line of text, so tests
// compare what a sub-area or a composite asked of its back end. It answers the style queries
// with fixed values and keeps a clip rectangle of its own.
class RecordingDrawer : public MDrawer
{
public:
    std::vector<std::string> Calls;
    // The edges are inclusive: 0 to 99 and 0 to 79 cover the 100 x 80 pixels that GetWidth and
    // GetHeight report, so these values belong together. Assigning the field directly changes the
    // clip without a line, while SetClipRect leaves one.
    MRectT<int> Clip{0, 0, 99, 79};
    MControlState::Set State = 0;
    MAlphaMask Icon;
    MBitmap Bitmap;

    static std::string Text(MRectT<int> r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    static std::string Text(MRectT<double> r)
    {
        return Number(r.left) + "," + Number(r.top) + "," + Number(r.right) + "," + Number(r.bottom);
    }
    static std::string Text(MVector2DT<int> p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static std::string Text(MVector2DT<double> p) { return Number(p.x) + "," + Number(p.y); }
    static std::string Text(MColor c)
    {
        return "#" + std::to_string(c.Red) + "." + std::to_string(c.Green) + "." + std::to_string(c.Blue) +
               "." + std::to_string(c.Alpha);
    }
    // Shortens the six decimals of std::to_string, so whole doubles read like integers: 22.5
    // becomes "22.500000" and then "22.5", and 3.0 ends as "3". Differences beyond the sixth
    // decimal are lost, so two values that close give the same text.
    static std::string Number(double value)
    {
        std::string text = std::to_string(value);
        // Stops at the decimal point at the latest, so zeros of the whole part survive:
        // "100.000000" shrinks to "100." here and the next step drops the point.
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        return text;
    }

    int GetWidth() override { return 100; }
    int GetHeight() override { return 80; }

    // The same Icon object is handed out whichever icon is asked for; the number in the line is
    // what tells requests apart. It is returned by reference, so what a caller changes in it is
    // still there at the next request. GetBitmap works the same way with Bitmap.
    MAlphaMask& GetIcon(MStdIcon::Enum icon) override
    {
        Record("GetIcon " + std::to_string(icon));
        return Icon;
    }
    MBitmap& GetBitmap(MStdBitmap::Enum bitmap) override
    {
        Record("GetBitmap " + std::to_string(bitmap));
        return Bitmap;
    }
    // One answer for every standard colour. Its four channels all differ, so a caller that mixes
    // them up or drops the alpha shows in the lines that follow.
    MColor GetColor(MStdColor::Enum colour) override
    {
        Record("GetColor " + std::to_string(colour));
        return MColor(1, 2, 3, 4);
    }
    // Hands the colour back unchanged, so the recorded line is the only trace that a caller asked
    // for the adjustment.
    MColor AdjustColor(MColor colour) override
    {
        Record("AdjustColor " + Text(colour));
        return colour;
    }
    // The answer carries the question: metric 3 gives 1003, so a forwarded result shows which
    // metric was requested although no line is written.
    int GetMetrics(MStyleMetrics::Enum metric) override { return 1000 + metric; }
    // The factors differ by axis so that a swapped conversion shows: a length of 10 becomes 20
    // across and 30 down.
    int ConvertStandardX(int length) override { return 2 * length; }
    int ConvertStandardY(int length) override { return 3 * length; }
    MControlState::Set GetControlState() const override { return State; }
    void SetControlState(MControlState::Set state) override { State = state; }

    MRectT<int> GetClipRect() const override { return Clip; }
    // Takes the rectangle as given, without cutting it to the 100 x 80 surface, so a test sees
    // exactly what the caller passed, even when it is empty or lies outside.
    void SetClipRect(const MRectT<int>& rect) override
    {
        Clip = rect;
        Record("SetClipRect " + Text(rect));
    }

    // In this and the other bitmap calls the bitmap or mask itself is left out of the line. Two
    // calls that differ only in their source object therefore record the same text.
    void PatBltFromRect(MRectT<int> dest, MBitmap&, MRectT<int> source, unsigned char opacity,
                        MColorOp::Enum op) override
    {
        Record("PatBltFromRect " + Text(dest) + " " + Text(source) + Tail(opacity, op));
    }
    void BitBlt(MRectT<int> dest, MBitmap&, MVector2DT<int> from, unsigned char opacity,
                MColorOp::Enum op) override
    {
        Record("BitBlt " + Text(dest) + " " + Text(from) + Tail(opacity, op));
    }
    void AlphaMask(MRectT<int> dest, MAlphaMask&, MVector2DT<int> from, MColor colour,
                   MColorOp::Enum op) override
    {
        Record("AlphaMask " + Text(dest) + " " + Text(from) + " " + Text(colour) + Tail(op));
    }
    void StretchBlt(MRectT<int> dest, MBitmap&, MRectT<int> source, unsigned char opacity,
                    MColorOp::Enum op) override
    {
        Record("StretchBlt " + Text(dest) + " " + Text(source) + Tail(opacity, op));
    }
    void StretchBltF(MRectT<double> dest, MBitmap&, MRectT<int> source, unsigned char opacity,
                     MColorOp::Enum op) override
    {
        Record("StretchBltF " + Text(dest) + " " + Text(source) + Tail(opacity, op));
    }
    void StretchBltH(MRectT<int> dest, MBitmap&, MRectT<int> source, unsigned char opacity,
                     MColorOp::Enum op) override
    {
        Record("StretchBltH " + Text(dest) + " " + Text(source) + Tail(opacity, op));
    }
    void StretchBltV(MRectT<int> dest, MBitmap&, MRectT<int> source, unsigned char opacity,
                     MColorOp::Enum op) override
    {
        Record("StretchBltV " + Text(dest) + " " + Text(source) + Tail(opacity, op));
    }
    // The float angle widens to double on its way into Number, and the rounding to six decimals
    // hides the widening error: 0.1f still prints as "0.1".
    void RotatedBlt(MRectT<int> dest, MBitmap&, MRectT<int> source, float angle, unsigned char opacity,
                    MColorOp::Enum op) override
    {
        Record("RotatedBlt " + Text(dest) + " " + Text(source) + " " + Number(angle) + Tail(opacity, op));
    }
    void StretchBltArc(MRectT<int> dest, MBitmap&, MRectT<int> source, double angle1, double angle2,
                       unsigned char opacity, MColorOp::Enum op) override
    {
        Record("StretchBltArc " + Text(dest) + " " + Text(source) + " " + Number(angle1) + " " +
               Number(angle2) + Tail(opacity, op));
    }
    // Only the target is recorded. No current point is kept here, so the start of the segment has
    // to be read from the lines before it.
    void LineTo(const MVector2DT<int>& point, const MLineParams& params) override
    {
        Record("LineTo " + Text(point) + Tail(params));
    }
    void Line(const MVector2DT<int>& a, const MVector2DT<int>& b, const MLineParams& params) override
    {
        Record("Line " + Text(a) + " " + Text(b) + Tail(params));
    }
    void LineToF(const MVector2DT<double>& point, const MLineParams& params) override
    {
        Record("LineToF " + Text(point) + Tail(params));
    }
    void LineF(const MVector2DT<double>& a, const MVector2DT<double>& b, const MLineParams& params) override
    {
        Record("LineF " + Text(a) + " " + Text(b) + Tail(params));
    }
    // Has a line of its own so that tests can see where a run of LineTo or LineToF calls was
    // ended.
    void LineFinish() override { Record("LineFinish"); }
    void Rectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op) override
    {
        Record("Rectangle " + Text(rect) + " " + Text(colour) + Tail(op));
    }
    void FillRectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op) override
    {
        Record("FillRectangle " + Text(rect) + " " + Text(colour) + Tail(op));
    }
    void FillRectangleGradient(MRectT<int> rect, MColor first, MColor second, MOrientation::Enum orientation,
                               MColorOp::Enum op) override
    {
        Record("FillRectangleGradient " + Text(rect) + " " + Text(first) + " " + Text(second) + " " +
               std::to_string(orientation) + Tail(op));
    }
    void RoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op) override
    {
        Record("RoundRectangle " + Text(rect) + " " + std::to_string(radius) + " " + Text(colour) + Tail(op));
    }
    void FillRoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op) override
    {
        Record("FillRoundRectangle " + Text(rect) + " " + std::to_string(radius) + " " + Text(colour) +
               Tail(op));
    }
    void Circle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op) override
    {
        Record("Circle " + Text(centre) + " " + std::to_string(radius) + " " + Text(colour) + Tail(op));
    }
    void FillCircle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op) override
    {
        Record("FillCircle " + Text(centre) + " " + std::to_string(radius) + " " + Text(colour) + Tail(op) +
               " clip " + Text(Clip));
    }
    void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor colour,
                      MColorOp::Enum op) override
    {
        Record("FillTriangle " + Text(a) + " " + Text(b) + " " + Text(c) + " " + Text(colour) + Tail(op));
    }
    // Works for integer and fractional points alike, because the element type selects the matching
    // Text overload. Points (1,2) and (3,4) give "[1,2 3,4]", and a polygon without points gives
    // "[]".
    template <class Point>
    static std::string Text(const MPolygonT<Point>& points)
    {
        std::string text = "[";
        for (int i = 0; i < points.GetCount(); ++i)
            text += (i > 0 ? " " : "") + Text(points[i]);
        return text + "]";
    }
    // The points are written as received and the offset follows after a plus sign, not added in.
    // Moving the points and moving the offset thus give different lines even where the drawn
    // result would be the same. The other polygon and graph calls do likewise.
    void PolyLine(MPolygonT<MVector2DT<int>>& points, const MLineParams& params,
                  const MVector2DT<int>& offset) override
    {
        Record("PolyLine " + Text(points) + Tail(params) + " +" + Text(offset));
    }
    void PolyLineF(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                   const MVector2DT<int>& offset) override
    {
        Record("PolyLineF " + Text(points) + Tail(params) + " +" + Text(offset));
    }
    void FillPolygon(MPolygonT<MVector2DT<int>>& points, MColor colour, MColorOp::Enum op,
                     const MVector2DT<int>& offset) override
    {
        Record("FillPolygon " + Text(points) + " " + Text(colour) + Tail(op) + " +" + Text(offset));
    }
    void FillPolygonF(MPolygonT<MVector2DT<double>>& points, MColor colour, MColorOp::Enum op,
                      const MVector2DT<int>& offset) override
    {
        Record("FillPolygonF " + Text(points) + " " + Text(colour) + Tail(op) + " +" + Text(offset));
    }
    void PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                                 const MVector2DT<int>& offset) override
    {
        Record("PaintHorizontalPolyLine " + Text(points) + Tail(params) + " +" + Text(offset));
    }
    // Only the base colour at 0.0 stands for the whole colour source. Sources that differ at other
    // values, or in anything but their base colour, leave the same line.
    void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& points, int baseY, MGraphColors& colours,
                              MColorOp::Enum op, const MVector2DT<int>& offset) override
    {
        Record("PaintHorizontalGraph " + Text(points) + " " + std::to_string(baseY) + " " +
               Text(colours.GetColorBase(0.0f)) + Tail(op) + " +" + Text(offset));
    }
    void PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                      MPolygonT<MVector2DT<double>>& lower, MColor colour, MColorOp::Enum op,
                                      const MVector2DT<int>& offset) override
    {
        Record("PaintHorizontalIntervalGraph " + Text(upper) + " " + Text(lower) + " " + Text(colour) +
               Tail(op) + " +" + Text(offset));
    }
    void SetPixel(const MVector2DT<int>& point, MColor colour) override
    {
        Record("SetPixel " + Text(point) + " " + Text(colour));
    }

private:
    void Record(std::string call) { Calls.push_back(std::move(call)); }
    // The overloads start with a space so that they can be appended directly to the last argument.
    // Operations appear by number, so renumbering the enum changes the recorded text.
    static std::string Tail(MColorOp::Enum op) { return " op" + std::to_string(op); }
    // Opacity comes before the operation: 200 with operation 1 gives " o200 op1".
    static std::string Tail(unsigned char opacity, MColorOp::Enum op)
    {
        return " o" + std::to_string(opacity) + Tail(op);
    }
    static std::string Tail(const MLineParams& params)
    {
        return " " + Text(params.Color) + " w" + std::to_string(params.Width) + Tail(params.Op);
    }
};
