/*
 * Translates local coordinates into those of a parent drawer and passes the call on, so nested
 * drawers add up their origins: origin (10, 20) inside origin (100, 0) puts local (1, 1) at (111,
 * 21). The Moved overloads do the shifting, and the virtual call on the parent repeats the step
 * until an override handles it. A missing parent is treated in three ways: drawing is dropped,
 * size, clip and backdrop queries return a default, and queries that go through StyleParent throw.
 * Clip, pen and style state are not stored here but passed up the chain, so drawers under one
 * parent share them.
 */
#include "graphics/MDrawer.h"

#include "kernel/MException.h"

// The base is the sub-area drawer: each drawing slot moves its destination by the origin and
// calls the same slot of the parent; sources, colours, radii and parameters pass unchanged.
// Without a parent there is nowhere to draw, so the call ends there.

MDrawer::MDrawer(MDrawer* parent, MVector2DT<int> origin, MVector2DT<int> size)
    : mParent(parent), mOriginX(origin.x), mOriginY(origin.y), mWidth(size.x), mHeight(size.y)
{}

// Affects later calls only. A clip rectangle already passed up stays where it was in the parent,
// so GetClipRect reports it shifted the other way after the origin changes.
void MDrawer::SetOrigin(MVector2DT<int> origin)
{
    mOriginX = origin.x;
    mOriginY = origin.y;
}

// The two sizes are independent: (80, 0) fixes the width at 80 and lets the height keep following
// the parent.
void MDrawer::SetSize(MVector2DT<int> size)
{
    mWidth = size.x;
    mHeight = size.y;
}

// The same offset goes to opposite edges, so width and height are kept: with origin (100, 50), {2,
// 3, 10, 8} becomes {102, 53, 110, 58}.
MRectT<int> MDrawer::Moved(MRectT<int> rect) const
{
    return {rect.left + mOriginX, rect.top + mOriginY, rect.right + mOriginX, rect.bottom + mOriginY};
}

MVector2DT<int> MDrawer::Moved(MVector2DT<int> point) const
{
    return {point.x + mOriginX, point.y + mOriginY};
}

MVector2DT<double> MDrawer::Moved(MVector2DT<double> point) const
{
    return {point.x + mOriginX, point.y + mOriginY};
}

// The result is a reference, so callers need no null check. It is not const although the method
// is, since constness covers the pointer and not the drawer it points to; GetControlState relies
// on that.
MDrawer& MDrawer::StyleParent() const
{
    // A back end made without a style has no one to ask; failing here beats a null call.
    if (mParent == nullptr)
        throw MException("", "This drawer cannot answer style queries.", 0);
    return *mParent;
}

// A stored 0 means "ask the parent", and the answer is worked out anew on each call, so it follows
// a parent that is resized. A parent 200 wide and origin x 30 give 170. The result is not clamped:
// origin x 250 would give -50. With no parent the stored value is returned, even when it is 0.
int MDrawer::GetWidth()
{
    if (mWidth != 0 || mParent == nullptr)
        return mWidth;
    return mParent->GetWidth() - mOriginX;
}

int MDrawer::GetHeight()
{
    if (mHeight != 0 || mParent == nullptr)
        return mHeight;
    return mParent->GetHeight() - mOriginY;
}

MAlphaMask& MDrawer::GetIcon(MStdIcon::Enum icon)
{
    return StyleParent().GetIcon(icon);
}

MBitmap& MDrawer::GetBitmap(MStdBitmap::Enum bitmap)
{
    return StyleParent().GetBitmap(bitmap);
}

MFont& MDrawer::GetFont(MStdFont::Enum font)
{
    return StyleParent().GetFont(font);
}

MColor MDrawer::GetColor(MStdColor::Enum colour)
{
    return StyleParent().GetColor(colour);
}

MColor MDrawer::AdjustColor(MColor colour)
{
    return StyleParent().AdjustColor(colour);
}

// Goes to the parent's GetTextColor rather than its GetColor, so that an override there can adapt
// the colour. At the end of the chain the virtual GetColor is used, so a back end must override
// that one or the call throws through StyleParent.
MColor MDrawer::GetTextColor(MStdColor::Enum colour, uint8_t opacity)
{
    return mParent != nullptr ? mParent->GetTextColor(colour, opacity) : GetColor(colour).Faded(opacity);
}

// Unlike the queries that use StyleParent, this one and SetBackdrop accept a missing parent.
MColor MDrawer::GetBackdrop() const
{
    return mParent != nullptr ? mParent->GetBackdrop() : MColor();
}

void MDrawer::SetBackdrop(MColor backdrop)
{
    if (mParent != nullptr)
        mParent->SetBackdrop(backdrop);
}

int MDrawer::GetMetrics(MStyleMetrics::Enum metric)
{
    return StyleParent().GetMetrics(metric);
}

// A length has no position, so the origin is not added; the same holds for ConvertStandardY.
int MDrawer::ConvertStandardX(int length)
{
    return StyleParent().ConvertStandardX(length);
}

int MDrawer::ConvertStandardY(int length)
{
    return StyleParent().ConvertStandardY(length);
}

MControlState::Set MDrawer::GetControlState() const
{
    return StyleParent().GetControlState();
}

void MDrawer::SetControlState(MControlState::Set state)
{
    StyleParent().SetControlState(state);
}

// The inverse of the shift in SetClipRect, giving the clip in local coordinates: parent clip {100,
// 50, 300, 200} with origin (40, 20) reads as {60, 30, 260, 180}. Without a parent the right edge
// lies left of the left edge, which marks the rectangle as empty.
MRectT<int> MDrawer::GetClipRect() const
{
    if (mParent == nullptr)
        return {0, 0, -1, -1};
    const MRectT<int> clip = mParent->GetClipRect();
    return {clip.left - mOriginX, clip.top - mOriginY, clip.right - mOriginX, clip.bottom - mOriginY};
}

// Hands over the moved rectangle without intersecting it with the current clip or with this
// drawer's size. The setting outlives this drawer, so code that narrows the clip for a while must
// read GetClipRect first and set it back.
void MDrawer::SetClipRect(const MRectT<int>& rect)
{
    if (mParent != nullptr)
        mParent->SetClipRect(Moved(rect));
}

void MDrawer::PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                             MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->PatBltFromRect(Moved(dest), source, sourceRect, opacity, op);
}

void MDrawer::BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity,
                     MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->BitBlt(Moved(dest), source, sourcePos, opacity, op);
}

void MDrawer::AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                        MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->AlphaMask(Moved(dest), mask, maskPos, colour, op);
}

void MDrawer::StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                         MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->StretchBlt(Moved(dest), source, sourceRect, opacity, op);
}

void MDrawer::StretchBltF(MRectT<double> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                          MColorOp::Enum op)
{
    if (mParent == nullptr)
        return;
    // Moved has no overload for a fractional rectangle, so the four edges are shifted here, in
    // double to keep their fractions.
    const double x = mOriginX;
    const double y = mOriginY;
    mParent->StretchBltF({dest.left + x, dest.top + y, dest.right + x, dest.bottom + y}, source, sourceRect,
                         opacity, op);
}

// Passes dest unmoved, because BitBlt adds the origin; moving it here too would shift the image
// twice. The parent therefore receives a BitBlt call, and a class that overrides BitBlt gets this
// operation with it.
void MDrawer::BitBltImage(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity,
                          MColorOp::Enum op)
{
    BitBlt(dest, source, sourcePos, opacity, op);
}

void MDrawer::BitBltImage(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                          MColorOp::Enum op)
{
    AlphaMask(dest, mask, maskPos, colour, op);
}

void MDrawer::StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                          MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->StretchBltH(Moved(dest), source, sourceRect, opacity, op);
}

void MDrawer::StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                          MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->StretchBltV(Moved(dest), source, sourceRect, opacity, op);
}

void MDrawer::RotatedBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, float angle,
                         unsigned char opacity, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->RotatedBlt(Moved(dest), source, sourceRect, angle, opacity, op);
}

// Angles are measured about the centre of dest, so moving the rectangle leaves them valid.
void MDrawer::StretchBltArc(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, double angle1,
                            double angle2, unsigned char opacity, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->StretchBltArc(Moved(dest), source, sourceRect, angle1, angle2, opacity, op);
}

// Calls the parent's core method, not its AlignedTextOut, which would add a second shadow from the
// parent's own shadow alpha.
void MDrawer::AlignedTextOutCore(MFont& font, MRectT<int> rect, const MStringT<60>& text, MSet<char> flags,
                                 MColor colour, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->AlignedTextOutCore(font, Moved(rect), text, flags, colour, op);
}

// The pen is not kept here, so consecutive steps form one polyline in the parent even if they come
// from different sub-areas. Only the new point is moved; earlier ones were moved when they were
// passed.
void MDrawer::LineTo(const MVector2DT<int>& point, const MLineParams& params)
{
    if (mParent != nullptr)
        mParent->LineTo(Moved(point), params);
}

void MDrawer::Line(const MVector2DT<int>& a, const MVector2DT<int>& b, const MLineParams& params)
{
    if (mParent != nullptr)
        mParent->Line(Moved(a), Moved(b), params);
}

void MDrawer::LineToF(const MVector2DT<double>& point, const MLineParams& params)
{
    if (mParent != nullptr)
        mParent->LineToF(Moved(point), params);
}

void MDrawer::LineF(const MVector2DT<double>& a, const MVector2DT<double>& b, const MLineParams& params)
{
    if (mParent != nullptr)
        mParent->LineF(Moved(a), Moved(b), params);
}

// Has no coordinate to move but must still be passed on: otherwise the parent would join the next
// polyline's first point to this one's last.
void MDrawer::LineFinish()
{
    if (mParent != nullptr)
        mParent->LineFinish();
}

void MDrawer::Rectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->Rectangle(Moved(rect), colour, op);
}

void MDrawer::FillRectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->FillRectangle(Moved(rect), colour, op);
}

void MDrawer::FillRectangleGradient(MRectT<int> rect, MColor first, MColor second,
                                    MOrientation::Enum orientation, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->FillRectangleGradient(Moved(rect), first, second, orientation, op);
}

void MDrawer::RoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->RoundRectangle(Moved(rect), radius, colour, op);
}

void MDrawer::FillRoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->FillRoundRectangle(Moved(rect), radius, colour, op);
}

void MDrawer::Circle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->Circle(Moved(centre), radius, colour, op);
}

void MDrawer::FillCircle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->FillCircle(Moved(centre), radius, colour, op);
}

void MDrawer::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor colour,
                           MColorOp::Enum op)
{
    if (mParent != nullptr)
        mParent->FillTriangle(Moved(a), Moved(b), Moved(c), colour, op);
}

// Moves the offset instead of the points, so the caller's polygon is neither copied nor changed.
// Offset (5, 5) with origin (10, 20) reaches the parent as (15, 25). The other polygon and graph
// methods do the same.
void MDrawer::PolyLine(MPolygonT<MVector2DT<int>>& points, const MLineParams& params,
                       const MVector2DT<int>& offset)
{
    if (mParent != nullptr)
        mParent->PolyLine(points, params, Moved(offset));
}

void MDrawer::PolyLineF(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                        const MVector2DT<int>& offset)
{
    if (mParent != nullptr)
        mParent->PolyLineF(points, params, Moved(offset));
}

void MDrawer::FillPolygon(MPolygonT<MVector2DT<int>>& points, MColor colour, MColorOp::Enum op,
                          const MVector2DT<int>& offset)
{
    if (mParent != nullptr)
        mParent->FillPolygon(points, colour, op, Moved(offset));
}

void MDrawer::FillPolygonF(MPolygonT<MVector2DT<double>>& points, MColor colour, MColorOp::Enum op,
                           const MVector2DT<int>& offset)
{
    if (mParent != nullptr)
        mParent->FillPolygonF(points, colour, op, Moved(offset));
}

void MDrawer::PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                                      const MVector2DT<int>& offset)
{
    if (mParent != nullptr)
        mParent->PaintHorizontalPolyLine(points, params, Moved(offset));
}

// With baseY 40, a zero offset and origin y 10, the base line ends up at 50; moving baseY as well
// would put it at 60.
void MDrawer::PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& points, int baseY, MGraphColors& colours,
                                   MColorOp::Enum op, const MVector2DT<int>& offset)
{
    // The base line is a destination coordinate too, but the offset carries the move: the back
    // end adds the offset to the base line as to every point.
    if (mParent != nullptr)
        mParent->PaintHorizontalGraph(points, baseY, colours, op, Moved(offset));
}

// One offset serves both curves, so they move together and the band keeps its thickness.
void MDrawer::PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                           MPolygonT<MVector2DT<double>>& lower, MColor colour,
                                           MColorOp::Enum op, const MVector2DT<int>& offset)
{
    if (mParent != nullptr)
        mParent->PaintHorizontalIntervalGraph(upper, lower, colour, op, Moved(offset));
}

void MDrawer::SetPixel(const MVector2DT<int>& point, MColor colour)
{
    if (mParent != nullptr)
        mParent->SetPixel(Moved(point), colour);
}
