#include "gui/core/MControl.h"
#include "gui/core/MFrameTimerIdle.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"

#include <algorithm>

namespace F = MControlFlags;

MLock MControl::MPaintingInfo::Lock;
MStringList MControl::DocumentationFilesPre;
MStringList MControl::DocumentationFiles;
MStringList MControl::DocumentationFilesPost;

namespace {
const MRectT<int> kEmpty{0, 0, -1, -1};

MRectT<int> BoundingBox(const MRectT<int>& a, const MRectT<int>& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool IsPaintable(const MControl& c)
{
    const MVector2DT<int> size = c.GetEffectiveSize();
    return size.x > 0 && size.y > 0 && c.IsVisibleButMayBeEmpty(1);
}
} // namespace

void MControl::Invalidate()
{
    Invalidate(VisibleRect);
}

void MControl::Invalidate(MRectT<int> rect)
{
    MControl* window = Window;
    if (window == nullptr || !window->HasFlag(F::WindowInitialized) || !window->HasFlag(F::HasSystemWindow) ||
        !IsPaintable(*this))
        return;
    if (window->HasFlag(F::SuspendInvalidation)) {
        {
            const MLockerT<1> locker(MPaintingInfo::Lock);
            window->WindowRepaintPending = 1;
        }
        MWantFrame();
        return;
    }
    const MRectT<int> r = rect.Intersect(VisibleRect);
    InvalidateControl(r);
    {
        const MLockerT<1> locker(MPaintingInfo::Lock);
        // The window area reaches one pixel beyond the last invalid one.
        const MRectT<int> w{r.left + AbsolutePosition.x, r.top + AbsolutePosition.y,
                            r.right + AbsolutePosition.x + 1, r.bottom + AbsolutePosition.y + 1};
        if (window->WindowRepaintPending && !window->WindowRepaintRect.IsEmpty()) {
            const bool emptyArea = w.left > w.right + 1 || w.top > w.bottom + 1;
            if (!emptyArea)
                window->WindowRepaintRect = BoundingBox(window->WindowRepaintRect, w);
        } else {
            window->WindowRepaintRect = w;
        }
        window->WindowRepaintPending = 1;
    }
    MWantFrame();
}

char MControl::InvalidateControl(const MRectT<int>& rect)
{
    MControl* window = Window;
    if (rect.IsEmpty() || window == nullptr || window->HasFlag(F::SuspendInvalidation) ||
        window->Renderer == nullptr)
        return 0;
    const MLockerT<1> locker(MPaintingInfo::Lock);
    return window->Renderer->InvalidateControl(*this, rect) ? 1 : 0;
}

char MControl::InvalidateControl()
{
    const MVector2DT<int> size = GetEffectiveSize();
    return InvalidateControl({0, 0, size.x - 1, size.y - 1});
}

void MControl::PerformInvalidate()
{
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr || !HasFlag(F::HasSystemWindow))
        return;
    MRectT<int> area;
    {
        const MLockerT<1> locker(MPaintingInfo::Lock);
        if (!WindowRepaintPending)
            return;
        WindowRepaintPending = 0;
        if (HasFlag(F::SuspendInvalidation)) {
            const MVector2DT<int> size = GetEffectiveSize();
            area = {0, 0, size.x - 1, size.y - 1};
        } else {
            area = WindowRepaintRect;
        }
        WindowRepaintRect = kEmpty;
    }
    system->Invalidate(*this, area);
}

void MControl::Update()
{
    MControl* window = Window;
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr || window == nullptr || !window->HasFlag(F::WindowInitialized) ||
        !window->HasFlag(F::HasSystemWindow))
        return;
    window->PerformInvalidate();
    system->Update(*window);
}

void MControl::RepaintNow()
{
    Update();
}

void MControl::PerformPaintDispatch()
{
    MDispatchScope scope;
    try {
        if (!HasFlag(F::SuspendInvalidation))
            AcquireRepaintRectangle(nullptr);
        PaintDispatch();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MControl::PerformPaintDispatch");
    }
}

void MControl::AcquireRepaintRectangle(MRectT<int>* rect)
{
    if (Window != nullptr && Window->HasFlag(F::SuspendInvalidation))
        return;
    const MLockerT<1> locker(MPaintingInfo::Lock);
    PaintRect = PendingRepaintRect;
    PaintPending = RepaintPending;
    if (rect != nullptr) {
        PaintPending = 1;
        if (PaintRect.IsEmpty())
            PaintRect = *rect;
        else if (!rect->IsEmpty())
            PaintRect = BoundingBox(PaintRect, *rect);
    }
    for (MControl* child : Children) {
        if (!IsPaintable(*child)) {
            child->PendingRepaintRect = kEmpty;
            child->RepaintPending = child->PaintPending = 0;
            continue;
        }
        const MVector2DT<int> origin = child->GetOriginInParent();
        const MVector2DT<int> size = child->GetEffectiveSize();
        MRectT<int> cut =
            MRectT<int>{origin.x, origin.y, origin.x + size.x - 1, origin.y + size.y - 1}.Intersect(
                PaintRect);
        if (cut.IsEmpty() || PaintRect.IsEmpty()) {
            child->AcquireRepaintRectangle(nullptr);
        } else {
            cut = cut.Offset({-origin.x, -origin.y});
            child->AcquireRepaintRectangle(&cut);
        }
    }
    PendingRepaintRect = kEmpty;
    RepaintPending = 0;
}

void MControl::PaintDispatch()
{
    if (!IsPaintable(*this))
        return;
    MControl* window = Window;
    GetWindowStyle().PreparePainting(*this);
    const bool inverted = HasFlag(F::Inverted);
    if (window->Renderer != nullptr) {
        if (window->HasFlag(F::SuspendInvalidation)) {
            if (!VisibleRect.IsEmpty())
                window->Renderer->PaintControl(*this, VisibleRect);
        } else if (PaintPending) {
            const MRectT<int> area = PaintRect.Intersect(VisibleRect);
            if (!area.IsEmpty())
                window->Renderer->PaintControl(*this, area);
        }
    }
    SetFlag(F::Inverted, inverted);
    // Children paint after, and so over, their parent.
    for (int i = 0; i < Children.GetCount(); ++i)
        Children[i]->PaintDispatch();
}
