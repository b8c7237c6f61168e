/*
 * Gathers repaint rectangles and turns them into pixels in one of two ways: through a back buffer
 * for each typed control, copied to the window's drawer afterwards, or straight into that drawer.
 * InvalidateControl only merges rectangles and raises flags, and PaintControl does the drawing
 * when it is called later. A buffered control starts from the finished pixels of its nearest typed
 * ancestor, so parents have to be painted before their children. Controls of type Empty are
 * skipped by both paint methods.
 */
#include "gui/core/MRenderer.h"

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MControl.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MWindowSystem.h"

#include <algorithm>

namespace {

// The nearest ancestor with a type (so with a back buffer), and the control's offset in its
// coordinates: each skipped level adds its own origin. Null when every ancestor is "empty".
MControl* FindTypedAncestor(const MControl& control, MVector2DT<int>& offset)
{
    offset = control.GetOriginInParent();
    for (MControl* ancestor = control.Parent; ancestor != nullptr; ancestor = ancestor->Parent) {
        if (ancestor->ControlType != MControlType::Empty)
            return ancestor;
        // A control at (5, 5) in an empty-type panel at (10, 20) ends with offset (15, 25). The
        // typed ancestor's own origin is not added, as the result is in its coordinates.
        offset += ancestor->GetOriginInParent();
    }
    return nullptr;
}

MControl& GetWindowOf(MControl& control)
{
    // A control without a Window pointer is taken to be the window itself.
    return control.Window != nullptr ? *control.Window : control;
}

// The window's drawer from the window system; null without one.
MDrawer* GetWindowDrawer(MControl& control)
{
    MWindowSystem* system = MControl::GetWindowSystem();
    return system != nullptr ? system->GetDrawer(GetWindowOf(control)) : nullptr;
}

void PaintThrough(MControl& control, MDrawer& drawer)
{
    // A background that returns false suppresses the content too, and a collapsed control shows
    // its background only.
    if (control.PaintBackground(drawer) && !control.IsCollapsed())
        control.Paint(drawer);
}

} // namespace

// --- MRenderer ------------------------------------------------------------------------------

void MRenderer::ReleaseControlDrawer(MControl&, MDrawer& drawer)
{
    // The drawer must come from new, as GetControlDrawer makes it; the drawers inside PaintControl
    // live on the stack and must not be passed here.
    delete &drawer;
}

void MRenderer::MergeRect(MRectT<int>& repaint, const MRectT<int>& rect)
{
    repaint = repaint.Unite(rect);
}

bool MRenderer::LiesInside(const MRectT<int>& rect, const MRectT<int>& area)
{
    // An empty area contains nothing, so the first rectangle after a repaint rectangle was emptied
    // is not taken for a known one.
    return !area.IsEmpty() && rect.left >= area.left && rect.top >= area.top && rect.right <= area.right &&
           rect.bottom <= area.bottom;
}

MVector2DT<int> MRenderer::GetPaintSize(const MControl& control)
{
    if (!control.IsCollapsed())
        return control.Size;
    // A 200 by 100 control with a collapsed size of 120 by 20 paints at 200 by 20.
    return {std::max(control.Size.x, control.CollapsedSize.x), control.CollapsedSize.y};
}

bool MRenderer::MarkControl(MControl& control, const MRectT<int>& rect)
{
    if (LiesInside(rect, control.PendingRepaintRect))
        return false;
    // The result is one bounding box: corners (0, 0, 9, 9) and (20, 20, 29, 29) merge to (0, 0,
    // 29, 29), so the untouched pixels between them are repainted as well.
    MergeRect(control.PendingRepaintRect, rect);
    control.RepaintPending = 1;
    return true;
}

// --- MRenderer_MBitmap ------------------------------------------------------------------------

bool MRenderer_MBitmap::InvalidateControl(MControl& control, const MRectT<int>& rect)
{
    if (!MarkControl(control, rect))
        return false;
    if (control.ControlType != MControlType::Empty)
        return true;
    // A control without a buffer paints into its nearest typed ancestor's, so that one repaints.
    MVector2DT<int> offset;
    MControl* ancestor = FindTypedAncestor(control, offset);
    if (ancestor == nullptr)
        return true;
    // Only the part that shows in the ancestor counts, so a control scrolled out of view does not
    // enlarge the ancestor's rectangle.
    const MRectT<int> area = rect.Offset(offset).Intersect(ancestor->VisibleRect);
    if (LiesInside(area, ancestor->PendingRepaintRect))
        return true;
    if (!area.IsEmpty())
        MergeRect(ancestor->PendingRepaintRect, area);
    // Raised even when the clipped area is empty; the ancestor's rectangle then stays as it was.
    ancestor->RepaintPending = 1;
    return true;
}

MBitmap* MRenderer_MBitmap::GetControlMBitmap(const MControl& control)
{
    const MAttachedValue* value = control.Tags.Find(BufferTag);
    return value != nullptr ? static_cast<MBitmap*>(value->GetObject()) : nullptr;
}

void MRenderer_MBitmap::CreateControlMBitmap(MControl& control)
{
    const MVector2DT<int> size = GetPaintSize(control);
    // Each paint of a typed control comes through here, so an existing buffer is brought to the
    // current paint size, for instance after collapsing.
    if (MBitmap* buffer = GetControlMBitmap(control)) {
        buffer->CreateSystem(size);
        return;
    }
    // The tag's home slot is 12, so the search runs 12 to 15, then 0 on. A full tag set
    // throws, which ends this paint.
    auto buffer = std::make_unique<MBitmap>();
    buffer->Create(size);
    // Rectangle corners are inclusive, hence the - 1. The whole buffer is filled because the first
    // paint may cover only a part of it.
    buffer->FillRectangleFast({0, 0, size.x - 1, size.y - 1}, MColor(0, 0, 0, 255));
    // The tag set owns the buffer from here on, so pointers from GetControlMBitmap go stale once
    // the tag is removed.
    control.Tags.Add(BufferTag).SetObject(std::move(buffer));
}

void MRenderer_MBitmap::PaintControl(MControl& control, const MRectT<int>& rect)
{
    if (control.ControlType == MControlType::Empty)
        return;
    CreateControlMBitmap(control);
    MBitmap& buffer = *GetControlMBitmap(control);
    buffer.SetClipRect(rect);

    // What lies under the control: the parent's finished pixels, painted before this one.
    if (control.Parent != nullptr) {
        // The same pixel lies offset further on in the ancestor's buffer: with offset (15, 25),
        // corner (10, 10) is read from (25, 35). An ancestor that has no buffer or no pixels yet
        // is not copied.
        MVector2DT<int> offset;
        if (MControl* ancestor = FindTypedAncestor(control, offset))
            if (MBitmap* under = GetControlMBitmap(*ancestor);
                under != nullptr && under->GetPixels() != nullptr)
                buffer.BitBltFast(rect, *under, {rect.left + offset.x, rect.top + offset.y});
    } else if (control.ControlType != MControlType::Window && mFillRoot) {
        buffer.FillRectangleFast(rect, MColor(0, 0, 0, 255));
    }

    {
        // The inner block ends the drawer's life before the buffer's clip is reset and its pixels
        // are read for the window.
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, &buffer);
        drawer.SetOption(mDrawerOption ? 1 : 0);
        PaintThrough(control, drawer);
    }
    // The buffer outlives this paint, so the clip is opened to the full area again.
    buffer.SetClipRect({0, 0, buffer.GetWidth() - 1, buffer.GetHeight() - 1});

    // Without a window drawer the buffer is still complete, and child controls can copy from it.
    if (MDrawer* window = GetWindowDrawer(control))
        window->BitBlt(rect.Offset(control.AbsolutePosition), buffer, {rect.left, rect.top}, 255,
                       MColorOp::Copy);
}

MDrawer* MRenderer_MBitmap::GetControlDrawer(MControl& control)
{
    auto* drawer = new MDrawerUsingStyle<MDrawerToMBitmap>(control);
    drawer->SetOption(mDrawerOption ? 1 : 0);
    return drawer;
}

void MRenderer_MBitmap::HideControl(MControl& control)
{
    control.Tags.Remove(BufferTag);
}

void MRenderer_MBitmap::DestroyControl(MControl& control)
{
    control.Tags.Remove(BufferTag);
}

// --- MRenderer_ToWindow -----------------------------------------------------------------------

bool MRenderer_ToWindow::InvalidateControl(MControl& control, const MRectT<int>& rect)
{
    if (!MarkControl(control, rect))
        return false;
    if (!mPassOn)
        return true;
    MControl& window = GetWindowOf(control);
    // AbsolutePosition moves the rectangle from control to window coordinates, the ones the
    // window's repaint rectangle is kept in.
    const MRectT<int> area = rect.Offset(control.AbsolutePosition).Intersect(window.VisibleRect);
    if (LiesInside(area, window.PendingRepaintRect))
        return true;
    if (!area.IsEmpty())
        MergeRect(window.PendingRepaintRect, area);
    window.RepaintPending = 1;
    return true;
}

void MRenderer_ToWindow::PaintControl(MControl& control, const MRectT<int>& rect)
{
    if (control.ControlType == MControlType::Empty)
        return;
    MDrawer* window = GetWindowDrawer(control);
    if (window == nullptr)
        return;
    MDrawerUsingStyle<MDrawer> drawer(control, window, control.AbsolutePosition, GetPaintSize(control));
    // Not restored afterwards: every paint sets its own.
    window->SetClipRect(rect.Offset(control.AbsolutePosition));
    PaintThrough(control, drawer);
}

MDrawer* MRenderer_ToWindow::GetControlDrawer(MControl& control)
{
    return new MDrawerUsingStyle<MDrawer>(control);
}
