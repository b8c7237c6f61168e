#include "gui/core/MControl.h"

#include "gui/controls/MCaptionButton.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayout.h"
#include "kernel/MException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

MVector2DT<int> MControl::GetEffectiveSize() const
{
    if (!IsCollapsed())
        return Size;
    return {std::max(Size.x, CollapsedSize.x), CollapsedSize.y};
}

void MControl::SetGivenSize(MVector2DT<int> size)
{
    GivenSize = size;
    GivenSizeFactor = GetWindowStyle().GetResizeFactor();
}

MVector2DT<int> MControl::GetGivenSizeAtThisScale() const
{
    const double now = GetWindowStyle().GetResizeFactor();
    if (GivenSizeFactor <= 0.0 || now <= 0.0 || now == GivenSizeFactor)
        return GivenSize;
    // Rounded from the size as given, not from the last step's: a step's factor (1.1 / 1.0) is
    // seldom exact, and a truncation at each step would shrink the window by a pixel a step.
    const double f = now / GivenSizeFactor;
    return {static_cast<int>(std::lround(GivenSize.x * f)), static_cast<int>(std::lround(GivenSize.y * f))};
}

void MControl::InitializeState()
{
    // A caption offers the help button (bit 3) only when there is help to show.
    if (CaptionType != MCaptionType::None && (CaptionButtons & 8) != 0 && !HasFlag(F::UseParentHelp) &&
        !IsHelpAvailable(1))
        CaptionButtons &= static_cast<uint8_t>(~8);
    const MVector2DT<int> border = GetWindowStyle().GetDefaultLayoutBorder(*this);
    EffectiveLayoutBorder = {std::max(LayoutBorder.x, border.x), std::max(LayoutBorder.y, border.y)};
}

void MControl::GetMinimalClientAreaSize(int& width, int& height)
{
    width = 0;
    height = 0;
}

int MControl::GetPlasticClientSize(char, int)
{
    throw MException("", "Service \"compute plastic control size\" is not implemented.", 1);
}

uint8_t MControl::DetectResizability()
{
    InitializeState();
    uint8_t bits = 0;
    if (ClientLayoutControl != nullptr && ClientLayoutControl->HasFlag(F::Visible)) {
        bits = ClientLayoutControl->DetectResizability();
        if (bits == 3)
            return 3;
    }
    for (MLayout* layout : Layouts)
        bits |= layout->DetectResizability();
    return bits;
}

void MControl::DetectMinimalSize()
{
    MLayoutMeasure m;
    bool nothingInside = true;
    MStyle& style = GetWindowStyle();
    InitializeState();
    style.InitControl(*this);
    for (int i = 0; i < Children.GetCount(); ++i)
        Children[i]->DetectMinimalSize();
    const bool useClient = HasFlag(F::UseClientControlMinimalSize);
    if (useClient)
        for (MLayout* layout : Layouts)
            layout->GetMinSize(*this, m);
    if (MinClientSize.x != 0)
        m.InnerWidth = std::max({0, m.InnerWidth, style.ConvertStandardX(MinClientSize.x) - m.UsedWidth});
    if (MinClientSize.y != 0)
        m.InnerHeight = std::max({0, m.InnerHeight, style.ConvertStandardY(MinClientSize.y) - m.UsedHeight});

    MControl* client = ClientLayoutControl;
    if (useClient && client != nullptr && client->HasFlag(F::Visible)) {
        MVector2DT<int> candidate;
        if (client->HasFlag(F::Plastic)) {
            MStyle& cs = client->GetWindowStyle();
            const int hc = std::max(m.InnerHeight, client->MinimalSize.y);
            const int widthFromHeight = cs.GetSizeFromClientSize(
                *client, 0, client->GetPlasticClientSize(1, cs.GetClientSizeFromSize(*client, 1, hc)));
            const MVector2DT<int> a{std::max(widthFromHeight, m.InnerWidth), hc};
            const int wc = std::max(m.InnerWidth, client->MinimalSize.x);
            const int heightFromWidth = cs.GetSizeFromClientSize(
                *client, 1, client->GetPlasticClientSize(0, cs.GetClientSizeFromSize(*client, 0, wc)));
            const MVector2DT<int> b{wc, std::max(heightFromWidth, m.InnerHeight)};
            const int costA = std::max(0, a.x - m.InnerWidth) + std::max(0, a.y - m.InnerHeight);
            const int costB = std::max(0, b.x - m.InnerWidth) + std::max(0, b.y - m.InnerHeight);
            candidate = costA < costB ? a : b;
        } else {
            const MVector2DT<int> own = client->IsCollapsed() ? client->CollapsedSize : client->MinimalSize;
            candidate = {std::max(m.InnerWidth, own.x), std::max(m.InnerHeight, own.y)};
        }
        m.InnerWidth = candidate.x + 2 * client->EffectiveLayoutBorder.x;
        m.InnerHeight = candidate.y + 2 * client->EffectiveLayoutBorder.y;
        nothingInside = false;
    }

    if (HasFlag(F::MinimalSizeFromChildren)) {
        for (MControl* child : Children) {
            if (!child->HasFlag(F::Visible) || child->HasFlag(F::ClientControl) ||
                child->HasFlag(F::OverlayControl))
                continue;
            const MVector2DT<int> size = child->GetEffectiveSize();
            m.InnerWidth = std::max(m.InnerWidth, child->Position.x + size.x);
            m.InnerHeight = std::max(m.InnerHeight, child->Position.y + size.y);
            nothingInside = false;
        }
    }

    bool dropGaps = nothingInside;
    if (HasFlag(F::PlasticAdaptSize)) {
        int w = m.InnerWidth;
        int h = m.InnerHeight;
        PlasticAdaptSize(w, h);
        m.InnerWidth = std::max(m.InnerWidth, w);
        m.InnerHeight = std::max(m.InnerHeight, h);
    } else {
        int w = 0;
        int h = 0;
        GetMinimalClientAreaSize(w, h);
        m.InnerWidth = std::max(m.InnerWidth, w);
        m.InnerHeight = std::max(m.InnerHeight, h);
        if (w != 0 && h != 0)
            dropGaps = false;
    }
    if (dropGaps) {
        m.UsedWidth -= m.GapLeft + m.GapRight;
        m.UsedHeight -= m.GapTop + m.GapBottom;
    }

    const MVector2DT<int> styleMinimum = style.GetMinimalClientSize(*this);
    const MVector2DT<int> clientSize{std::max(m.UsedWidth + m.InnerWidth, styleMinimum.x),
                                     std::max(m.UsedHeight + m.InnerHeight, styleMinimum.y)};
    MVector2DT<int> outer = style.ClientAreaSizeToSize(*this, clientSize, 0);
    if (IsCollapsed()) {
        CollapsedSize = style.GetCollapsedControlSize(*this);
        outer = {std::max(outer.x, CollapsedSize.x), std::max(outer.y, CollapsedSize.y)};
    }
    PostProcessMinimalSize(outer);
    if (MaximalSize.x != INT_MAX)
        outer.x = std::min(outer.x, style.ConvertStandardX(MaximalSize.x));
    if (MaximalSize.y != INT_MAX)
        outer.y = std::min(outer.y, style.ConvertStandardY(MaximalSize.y));
    if (HasFlag(F::AutoDetectMinimalSizeX))
        MinimalSize.x = outer.x;
    if (HasFlag(F::AutoDetectMinimalSizeY))
        MinimalSize.y = outer.y;

    if (!HasFlag(F::ResetSizeOnReinitialize))
        return;
    MVector2DT<int> size{HasFlag(F::ShrinkToMinimalWidth) ? MinimalSize.x : std::max(Size.x, MinimalSize.x),
                         HasFlag(F::ShrinkToMinimalHeight) ? MinimalSize.y : std::max(Size.y, MinimalSize.y)};
    if (IsTopLevel() && HasFlag2(F2::AutoDetectResizability)) {
        const uint8_t bits = DetectResizability();
        if ((bits & 1) == 0)
            size.x = MinimalSize.x;
        if ((bits & 2) == 0)
            size.y = MinimalSize.y;
    }
    SetSize(size);
}

void MControl::PlasticAdaptSize(int& width, int& height)
{
    SetFlag(F::Plastic, true);
    struct End
    {
        int w, h;
    };
    End low{width, 0};
    GetMinimalClientAreaSize(low.w, low.h);
    low.h = GetPlasticClientSize(0, low.w);

    MWindowSystem* system = GetWindowSystem();
    MRectT<int> screen{0, 0, 1919, 1079};
    double dpi = 1.0;
    if (system != nullptr) {
        screen = Window->HasFlag(F::HasSystemWindow) ? system->GetControlScreenRect(*Window)
                                                     : system->GetScreenRect(nullptr);
        dpi = Window->HasFlag(F::HasSystemWindow) ? system->GetDPIFactor(*Window) : 1.0;
    }
    const double sw = std::rint(screen.GetWidth() / dpi);
    const double sh = std::rint(screen.GetHeight() / dpi);
    const double shortSide = std::min(sw, sh);
    const double ratio = shortSide * PlasticFactor / std::max(sh, 1.0);

    const int wu0 = GetWindowStyle().GetClientSizeFromSize(*this, 0, static_cast<int>(shortSide));
    End high;
    high.h = GetPlasticClientSize(0, wu0);
    high.w = GetPlasticClientSize(1, high.h);

    // How far a shape is from the target, either way; a shape without height is the farthest.
    auto error = [ratio](const End& e) {
        const double v = e.h * ratio / std::max(e.w, 1);
        if (v <= 0.0)
            return std::numeric_limits<double>::infinity();
        return v < 1.0 ? 1.0 / v : v;
    };
    End result = high;
    for (int pass = 0; pass < 4; ++pass) {
        int x = static_cast<int>(std::rint((low.h + high.h) * ratio)) / 2;
        End middle;
        middle.h = GetPlasticClientSize(0, x);
        middle.w = GetPlasticClientSize(1, middle.h);
        if (middle.w == low.w || middle.w == high.w) {
            x = (low.w + high.w) / 2;
            middle.h = GetPlasticClientSize(0, x);
            middle.w = GetPlasticClientSize(1, middle.h);
        }
        const bool lowWorse = error(low) > error(high);
        if (pass < 3) {
            (lowWorse ? low : high) = middle;
        } else {
            result = lowWorse ? high : middle;
        }
    }
    SetFlag(F::Plastic, false);
    width = std::max(width, result.w);
    height = std::max(height, result.h);
}

void MControl::SetSize(MVector2DT<int> size)
{
    if (size == Size)
        return;
    Size = size;
    if (!IsTopLevel()) {
        if (Window->HasFlag(F::WindowInitialized)) {
            if (HasFlag(F::ClientControl) && Parent != nullptr) {
                Parent->InitializeAllControls();
                Parent->Invalidate();
            } else {
                Invalidate();
            }
        }
        return;
    }
    if (HasFlag(F::WindowInitialized))
        FirstInitialize();
    MWindowSystem* system = GetWindowSystem();
    if (system != nullptr && HasFlag(F::HasSystemWindow)) {
        if (!MWindows::AllowWindowsBiggerThanScreen) {
            const MRectT<int> screen = system->GetControlScreenRect(*this);
            Size = {std::min(Size.x, screen.GetWidth()), std::min(Size.y, screen.GetHeight())};
        }
        if (HasFlag(F::WindowInitialized))
            UpdateSystemWindowPositionAndSize();
    }
}

void MControl::RedetectMinimalSizeAndSetSizeToMinimum(char setSize)
{
    const MVector2DT<int> before = GetEffectiveSize();
    if (HasFlag(F::ResetSizeOnReinitialize))
        Size = {};
    SetFlag(F::MinimalSizeDetected, false);
    const bool initialized = Window->HasFlag(F::WindowInitialized);
    Window->SetFlag(F::WindowInitialized, false);
    try {
        DetectMinimalSize();
    } catch (...) {
        Window->SetFlag(F::WindowInitialized, initialized);
        throw;
    }
    Window->SetFlag(F::WindowInitialized, initialized);
    if (setSize) {
        const MVector2DT<int> now = GetEffectiveSize();
        SetSize({std::max(before.x, now.x), std::max(before.y, now.y)});
    }
    // Shrunk to its minimal size on purpose (the caption's double click, a documentation
    // picture): the window keeps that size, not one given before.
    if (IsTopLevel() && HasFlag(F::ResetSizeOnReinitialize))
        SetGivenSize(Size);
}

MVector2DT<int> MControl::GetScreenSizeDPI()
{
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr)
        return {};
    const bool hasWindow = Window->HasFlag(F::HasSystemWindow);
    const MRectT<int> screen =
        hasWindow ? system->GetControlScreenRect(*Window) : system->GetScreenRect(nullptr);
    const double dpi = hasWindow ? system->GetDPIFactor(*Window) : 1.0;
    return {static_cast<int>(std::lround(screen.GetWidth() / dpi)),
            static_cast<int>(std::lround(screen.GetHeight() / dpi))};
}

bool MControl::IsShowCollapseButton() const
{
    return HasFlag(F::Collapsable) && (CaptionButtons & 16) != 0;
}

void MControl::FirstInitialize()
{
    if (HasFlag(F::FirstInitializing))
        return;
    // Controls that ask to die while the tree is laid out go when the pass is over.
    MDispatchScope scope;
    MWindowSystem* system = GetWindowSystem();
    const bool platform = system != nullptr && HasFlag(F::HasSystemWindow);
    for (;;) {
        SetFlag(F::WindowInitialized, false);
        SetFlag(F::FirstInitializing, true);
        if (platform)
            system->InitializeWindowControl(*this);
        if (ControlType != MControlType::NoBackground && ControlType != MControlType::Window &&
            ControlType != MControlType::Menu)
            ControlType = MControlType::Window;
        if (HasFlag2(F2::AutoSaveState) && !HasFlag2(F2::StateLoaded)) {
            LoadState();
            SetFlag2(F2::StateLoaded, true);
        }
        MStyle* remembered = &GetWindowStyle();
        if (IsCollapsed())
            CollapsedSize = remembered->GetCollapsedControlSize(*this);

        MControl* last = ActualiseControlChain(this);
        PrevInChain = last;
        last->NextInChain = this;

        if (HasFlag(F::AutoDetectMinimalSize) && !HasFlag(F::MinimalSizeDetected)) {
            SetupDefaultSize();
            DetectMinimalSize();
            SetFlag(F::MinimalSizeDetected, true);
            if (HasFlag2(F2::AutoDetectResizability)) {
                const uint8_t bits = DetectResizability();
                SetFlag2(F2::ResizableX, (bits & 1) != 0);
                SetFlag2(F2::ResizableY, (bits & 2) != 0);
            }
        }
        SetFlag(F::WindowInitialized, true);

        if (platform && system->IsMaximized(*this) &&
            (HasFlag2(F2::ResizableX) || HasFlag2(F2::ResizableY))) {
            const bool keep = (CaptionButtons & 2) != 0 && !IsCollapsed() && HasFlag2(F2::ResizableX) &&
                              HasFlag2(F2::ResizableY);
            if (!keep) {
                // A move or resize by mouse ends wholly: a pressed border would otherwise go on
                // resizing the window at every move of the mouse.
                ReleaseCaptureChain();
                system->UnMaximize(*this);
                ResizeState = 0;
                SetFlag2(F2::Moving | F2::MoveOrResizeActive, false);
            }
        }
        bool centred = false;
        if (HasFlag2(F2::MoveToScreenCenter)) {
            centred = !HasFlag2(F2::PositionRestored);
            if (centred)
                MoveToScreenCenter();
            SetFlag2(F2::MoveToScreenCenter, false);
        }
        if (&GetWindowStyle() != remembered) {
            // Centred on a screen of another factor: the sizes measured with the style before
            // are not this style's, nor is the position worked out from them.
            SetFlag(F::MinimalSizeDetected, false);
            SetFlag(F::FirstInitializing, false);
            SetFlag2(F2::MoveToScreenCenter, centred);
            continue;
        }
        break;
    }
    InitializeAllControls();
    SetFlag(F::FirstInitializing, false);
    Invalidate();
    if (platform)
        UpdateSystemWindowPositionAndSize();
    // The pointer may now rest on another control, or on one whose cursor changed.
    UpdateCursor();
}

void MControl::InitializeAllControls()
{
    if (!Window->HasFlag(F::WindowInitialized))
        return;
    InitializeControl();
    for (int i = 0; i < Children.GetCount(); ++i)
        if (Children[i]->HasFlag(F::Visible))
            Children[i]->InitializeAllControls();
    SetFlag(F::ControlsInitialized, true);
}

void MControl::InitializeControl()
{
    InitializeState();
    for (MCaptionButton* button : UserCaptionButtons)
        button->InitializeControl();
    MStyle& style = GetWindowStyle();
    style.InitControl(*this);
    if (Window != nullptr && Window->Renderer != nullptr)
        Window->Renderer->InitControl(*this);
    SetFlag(F::StyleInitialized, true);
    ExecuteLayout();

    const MVector2DT<int> size = GetEffectiveSize();
    if (Parent == nullptr) {
        VisibleRect = {0, 0, size.x - 1, size.y - 1};
        return;
    }
    const MVector2DT<int> origin = GetOriginInParent();
    MRectT<int> area =
        MRectT<int>{origin.x, origin.y, origin.x + size.x - 1, origin.y + size.y - 1}.Intersect(
            Parent->VisibleRect);
    if (!HasFlag(F::OverlayControl))
        area = area.Intersect(HasFlag(F::ClientControl) ? Parent->ChildrenClipRect : Parent->ClientRect);
    VisibleRect = area.Offset({-origin.x, -origin.y});
}

MVector2DT<int> MControl::GetOriginInParent() const
{
    if (Parent == nullptr)
        return {};
    if (HasFlag(F::OverlayControl))
        return Position;
    if (HasFlag(F::ClientControl))
        return Position + Parent->ScrollOffset;
    return {Position.x + Parent->ScrollOffset.x + Parent->ClientRect.left,
            Position.y + Parent->ScrollOffset.y + Parent->ClientRect.top};
}

void MControl::ComputeAbsolutePosition()
{
    AbsolutePosition = Parent == nullptr ? MVector2DT<int>{} : GetOriginInParent() + Parent->AbsolutePosition;
}

void MControl::ExecuteLayout()
{
    if (!HasFlag(F::Visible))
        return;
    MStyle& style = GetWindowStyle();
    style.SetupControlClientArea(*this, ControlRect, ClientRect);
    ModifyClientRectangles(ControlRect, ClientRect);
    ChildrenClipRect = ClientRect;
    ComputeAbsolutePosition();
    for (MControl* child : Children)
        if (child->IsCollapsed())
            child->CollapsedSize = style.GetCollapsedControlSize(*child);
    MRectT<int> r = ClientRect;
    for (int i = 0; i < Layouts.GetCount(); ++i)
        r = Layouts[i]->ExecuteLayout(*this, r);
    ClientRect = r;
    ControlRect = ControlRect.Intersect(ClientRect);
    if (ClientLayoutControl != nullptr)
        ClientLayoutControl->LayoutItself(ClientRect);
}

void MControl::LayoutItself(const MRectT<int>& r)
{
    const MVector2DT<int> b = EffectiveLayoutBorder;
    // A rectangle narrower than twice the border leaves nothing, never a negative size.
    const int aw = std::max(0, r.GetWidth() - 2 * b.x);
    const int ah = std::max(0, r.GetHeight() - 2 * b.y);
    const bool ratioX = HasFlag(F::LayoutSaveRatioX);
    const bool ratioY = HasFlag(F::LayoutSaveRatioY);
    const int wm = MinimalSize.x;
    const int hm = MinimalSize.y;
    if (ratioX && ratioY && wm > 0 && hm > 0) {
        const int64_t s = std::min(static_cast<int64_t>(aw) * hm, static_cast<int64_t>(ah) * wm);
        Size = {static_cast<int>(s / hm), static_cast<int>(s / wm)};
        const int cx = r.left + r.GetWidth() / 2;
        const int cy = r.top + r.GetHeight() / 2;
        Position = {std::max(r.left + b.x, cx - (Size.x + 1) / 2),
                    std::max(r.top + b.y, cy - (Size.y + 1) / 2)};
    } else if (ratioX != ratioY || LayoutPlacement == MAlignment::Fill || (ratioX && ratioY)) {
        Position = {r.left + b.x, r.top + b.y};
        Size = {aw, ah};
    } else {
        const MVector2DT<int> size = GetEffectiveSize();
        const bool plastic = HasFlag(F::Plastic);
        int x;
        int width = size.x;
        if (plastic || LayoutRatio.x != 0) {
            x = r.left + b.x;
            width = aw;
        } else if (LayoutPlacement & MAlignment::Left) {
            x = r.left + b.x;
        } else if (LayoutPlacement & MAlignment::Right) {
            x = r.right + 1 - b.x - width;
        } else {
            x = r.left + (r.right + 1 - r.left - width) / 2;
        }
        int y;
        int height = size.y;
        if (plastic || LayoutRatio.y != 0) {
            y = r.top + b.y;
            height = ah;
        } else if (LayoutPlacement & MAlignment::Top) {
            y = r.top + b.y;
        } else if (LayoutPlacement & MAlignment::Bottom) {
            y = r.bottom + 1 - b.y - height;
        } else {
            y = r.top + (r.bottom + 1 - r.top - height) / 2;
        }
        Position = {x, y};
        Size.x = width;
        if (!IsCollapsed())
            Size.y = height;
    }
    ComputeAbsolutePosition();
}

void MControl::ClearLayouts()
{
    // A layout's destructor unregisters its controls, which reads nothing of the list.
    while (Layouts.GetCount() > 0)
        Layouts.Delete(Layouts.GetCount() - 1);
}
