/*
 * Runs pointer gestures on controls: dragging one control onto another, dropping files, and moving
 * or resizing a window. A drop that a control does not answer itself goes to its parent, and the
 * top of the chain refuses. Moves and resizes start, follow the pointer and finish in separate
 * calls, with ResizeState and the Moving and MoveOrResizeActive flags carrying the state between
 * them. ResizeX and ResizeY hold the grab point during a move but the window's next place during a
 * resize.
 */
#include "gui/core/MControl.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "kernel/MException.h"

#include <algorithm>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

/// At the start of a resize, the pointer's distance to the right and bottom edges.
MVector2DT<int> MControlResizeAdd;

namespace {
// Null covers both a missing platform layer and a control without its own platform window, so
// callers test one pointer.
MWindowSystem* PlatformOf(const MControl& control)
{
    MWindowSystem* system = MWindows::GetSystem();
    return system != nullptr && control.HasFlag(F::HasSystemWindow) ? system : nullptr;
}

// The platform window's place becomes Position; false when it is maximised (nothing may move).
bool TakePlatformPosition(MControl& window, MWindowSystem* system)
{
    if (system == nullptr)
        return true;
    if (system->IsMaximized(window))
        return false;
    // ActualiseResizingPos uses Position as its origin, so it must match the real window before a
    // gesture starts.
    const MRectT<int> frame = system->GetPositionAndSize(window);
    window.Position = {frame.left, frame.top};
    return true;
}

// Without the 2 capability a band is drawn during the gesture and the size is applied once, at the
// end.
bool IsLiveResizing()
{
    MWindowSystem* system = MWindows::GetSystem();
    return system != nullptr && (system->GetCapabilities() & 2) != 0;
}
} // namespace

// --- Drag and drop ----------------------------------------------------------------------------------

void MControl::StartDragDrop(const MStringT<60>& id)
{
    try {
        MWindows* root = MWindows::Instance;
        if (root == nullptr)
            return;
        // A non-null DragSource is what marks a drag as running; the dispatcher, UpdateCursor and
        // the Escape key all test it.
        root->DragId = id;
        root->DragSource = this;
        // While a CaptureChild is set it receives the mouse events, so the capture must go before
        // the controls under the pointer can see the drag.
        ReleaseCaptureChain();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MControl::StartDragDrop");
    }
}

// The position is handed up as it came, so an ancestor receives it relative to the control first
// asked.
bool MControl::CanDrop(MControl& source, const MStringT<60>& id, MVector2DT<int> position)
{
    return Parent != nullptr && Parent->CanDrop(source, id, position);
}

bool MControl::ProcessDrop(MControl& source, const MStringT<60>& id, MVector2DT<int> position)
{
    return Parent != nullptr && Parent->ProcessDrop(source, id, position);
}

void MControl::FinishDragDrop(const MSystemEventParams& params)
{
    // Drop handlers may destroy the target or the source, so each has its own watch.
    MControlWatch self(this);
    try {
        MWindows* root = MWindows::Instance;
        MControl* source = root != nullptr ? root->DragSource : nullptr;
        // The id is copied and DragSource cleared before handlers run, so a drag started by a
        // handler is not wiped out here.
        const MStringT<60> id = root != nullptr ? root->DragId : MStringT<60>();
        if (root != nullptr)
            root->DragSource = nullptr;
        if (source != nullptr) {
            MControlWatch sourceWatch(source);
            // Window coordinates become local ones: the pointer at (130, 90) over a control at
            // (100, 50) gives (30, 40).
            const MVector2DT<int> position{params.Position.x - AbsolutePosition.x,
                                           params.Position.y - AbsolutePosition.y};
            const bool dropped = ProcessDrop(*source, id, position);
            if (sourceWatch.IsAlive())
                source->AfterDragDrop(*this, id, position, dropped ? 1 : 0);
            if (sourceWatch.IsAlive()) {
                // The button went down on the source but the release arrived here, so the source's
                // pressed flag has to be cleared by hand.
                source->SetFlag(F::LeftPressed, false);
                if (source->Parent != nullptr)
                    source->Parent->ReleaseCaptureChain();
                source->Invalidate();
            }
        }
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MControl::FinishDragDrop");
    }
    // Also reached after a caught exception, so a failing handler does not leave this control
    // pressed.
    if (!self.IsAlive())
        return;
    SetFlag(F::LeftPressed, false);
    ReleaseCaptureChain();
}

// --- Dropped files ------------------------------------------------------------------------------------

bool MControl::AcceptFiles(MStringList& files)
{
    return Parent != nullptr && Parent->AcceptFiles(files);
}

bool MControl::PerformAcceptFiles(MStringList& files)
{
    // A flushing window is the one that may take files; without one, a window blocked by a deeper
    // modal child refuses.
    MControl* flushing = Module != nullptr ? Module->FlushingWindow : nullptr;
    if (flushing != nullptr && flushing != this)
        return false;
    if (flushing == nullptr) {
        MControl* deepest = GetDeepestModalChild();
        if (deepest != nullptr && deepest != this)
            return false;
    }
    MWindowSystem* system = PlatformOf(*this);
    const MVector2DT<int> position =
        system != nullptr ? system->GetWindowMouseCursorPos(*this) : MVector2DT<int>{};
    MControl* c = GetControlAt(position);
    // Climbs from the deepest control under the pointer to the nearest one flagged for files. The
    // climb ends at this window, which is offered the files even without the flag.
    while (c != nullptr && c != this && !c->HasFlag2(F2::AcceptsFiles))
        c = c->Parent;
    if (c == nullptr)
        c = this;
    return c->AcceptFiles(files);
}

// Depth first, stopping at the first match. The flag goes on the window; finding nothing leaves it
// as it was.
bool MControl::DetectAcceptFiles()
{
    for (MControl* child : Children) {
        if (child->HasFlag2(F2::AcceptsFiles) || child->DetectAcceptFiles()) {
            Window->SetFlag2(F2::AcceptsFiles, true);
            return true;
        }
    }
    return false;
}

// --- Moving -------------------------------------------------------------------------------------------

void MControl::StartMove(MVector2DT<int> position)
{
    MWindowSystem* system = PlatformOf(*this);
    // Once the platform takes over the move, Moving stays unset and later mouse events are not
    // treated as a move here.
    if (!TakePlatformPosition(*this, system) || (system != nullptr && system->StartWindowMoving(*this)))
        return;
    // The grab point inside the window. Grabbed at (40, 10), with the pointer now at screen (540,
    // 310), the window goes to (500, 300).
    ResizeX = position.x;
    ResizeY = position.y;
    SetFlag2(F2::Moving, true);
    SetFlag2(F2::MoveOrResizeActive, true);
    TakeCaptureChain();
}

// --- Resizing -----------------------------------------------------------------------------------------

bool MControl::IsResizable(char both) const
{
    if (IsCollapsed())
        return false;
    return both ? HasFlag2(F2::ResizableX) && HasFlag2(F2::ResizableY)
                : HasFlag2(F2::ResizableX) || HasFlag2(F2::ResizableY);
}

// Returns a bit set for a local position: 1 left, 2 right, 4 top, 8 bottom, so 10 is the bottom
// right corner and 0 is no edge.
uint8_t MControl::IsResizePoint(const MVector2DT<int>& position)
{
    if (IsCollapsed() || (!HasFlag2(F2::ResizableX) && !HasFlag2(F2::ResizableY)))
        return 0;
    if (MWindowSystem* system = PlatformOf(*this); system != nullptr && system->IsMaximized(*this))
        return 0;
    const MVector2DT<int> size = GetEffectiveSize();
    const int dx = std::min(position.x, size.x - position.x);
    const int dy = std::min(position.y, size.y - position.y);
    const int g = GetWindowStyle().ConvertStandardX(GetCurrentResizingBorderSize());
    // Corners get the full width, sides a quarter of it. With g = 8 and size 200 x 100, (195, 95)
    // uses 8 and gives 10, while (195, 50) uses 2 and gives 0.
    const int e = dx <= g && dy <= g ? g : g / 4;
    // ApplyResize changes only the size of an embedded window, not its place, so its left and top
    // edges are not offered.
    const bool embedded = HasFlag2(F2::SystemParentSet);
    uint8_t borders = 0;
    if (HasFlag2(F2::ResizableX)) {
        if (position.x > size.x - e)
            borders |= 2;
        else if (position.x < e && !embedded)
            borders |= 1;
    }
    if (HasFlag2(F2::ResizableY)) {
        if (position.y > size.y - e)
            borders |= 8;
        else if (position.y < e && !embedded)
            borders |= 4;
    }
    // An enabled child lying over the edge keeps the point for itself. ControlAtPos expects window
    // coordinates, hence the addition.
    if (borders != 0 &&
        ControlAtPos({position.x + AbsolutePosition.x, position.y + AbsolutePosition.y}, 1) != nullptr)
        return 0;
    return borders;
}

void MControl::StartResize(MVector2DT<int> position, uint8_t borders)
{
    ReleaseCaptureChain();
    if (MouseInsideChild != nullptr) {
        MControl* inside = MouseInsideChild;
        MouseInsideChild = nullptr;
        inside->LetMouseLeave();
    }
    const MVector2DT<int> size = GetEffectiveSize();
    // Keeps the edge from jumping to the pointer: width 200 grabbed at 197 stores 3, and a pointer
    // at 250 then gives 253.
    MControlResizeAdd = {(borders & 3) != 0 ? size.x - position.x : 0,
                         (borders & 12) != 0 ? size.y - position.y : 0};
    MWindowSystem* system = PlatformOf(*this);
    if (!TakePlatformPosition(*this, system))
        return;
    // Must be set before ActualiseResizingPos, which reads the dragged edges from it.
    ResizeState = borders;
    ActualiseResizingPos(position);
    if (!IsLiveResizing() && system != nullptr) {
        const MVector2DT<int> band = ModifyResize({ResizeWidth, ResizeHeight});
        system->DrawResizeRect(*this, ResizeX, ResizeY, band.x, band.y, 1);
    }
    SetFlag2(F2::MoveOrResizeActive, true);
    TakeCaptureChain();
}

void MControl::ActualiseResizingPos(MVector2DT<int> position)
{
    ResizeX = Position.x;
    ResizeY = Position.y;
    const auto axis = [](int origin, int size, int pointer, int add, bool low, bool high, bool resizable,
                         int minimal, int maximal, int& place, int& length) {
        // The far edge stays put. Origin 100, size 200 and pointer 30 give place 130, length 170;
        // with a minimum of 180 they give 120 and 180, both ending at 300.
        if (low) {
            place = origin + pointer;
            length = size - pointer;
            if (length < minimal) {
                length = minimal;
                place = origin + size - minimal;
            }
        } else if (high) {
            length = add + pointer;
        } else {
            length = size;
        }
        // An axis that is not resizable gets its minimum as the upper bound too, so its length is
        // exactly the minimum.
        const int most = resizable ? maximal : minimal;
        length = std::max(std::min(length, most), minimal);
    };
    axis(Position.x, Size.x, position.x, MControlResizeAdd.x, (ResizeState & 1) != 0, (ResizeState & 2) != 0,
         HasFlag2(F2::ResizableX), MinimalSize.x, MaximalSize.x, ResizeX, ResizeWidth);
    axis(Position.y, Size.y, position.y, MControlResizeAdd.y, (ResizeState & 4) != 0, (ResizeState & 8) != 0,
         HasFlag2(F2::ResizableY), MinimalSize.y, MaximalSize.y, ResizeY, ResizeHeight);
}

void MControl::AcceptResize(MVector2DT<int> size)
{
    if (size.x <= 0 || size.y <= 0)
        size = MinimalSize;
    if (size.x == Size.x && size.y == Size.y)
        return;
    if (!IsCollapsed()) {
        MControl* window = Window;
        // The old value is put back rather than true, so a window not yet initialized stays that
        // way.
        const bool initialized = window->HasFlag(F::WindowInitialized);
        window->SetFlag(F::WindowInitialized, false);
        Size = {std::max(MinimalSize.x, size.x), std::max(MinimalSize.y, size.y)};
        window->SetFlag(F::WindowInitialized, initialized);
        // A size from outside the layout (the user, the window manager, a restored state) is the
        // one the window keeps when its content later needs less; one it asked for itself and
        // hears of now is not.
        if (IsTopLevel() &&
            std::find(RequestedSizes.begin(), RequestedSizes.end(), Size) == RequestedSizes.end())
            SetGivenSize(Size);
    }
    Initialize();
}

void MControl::ApplyResize(MVector2DT<int> size)
{
    // Relies on ResizeX and ResizeY from a preceding ActualiseResizingPos.
    if (!HasFlag2(F2::SystemParentSet)) {
        Position = {ResizeX, ResizeY};
        AcceptResize(size);
        UpdateSystemWindowPositionAndSize();
    } else {
        SetSize(size);
    }
}

bool MControl::ProcessMouseMoveForResizeMove(MVector2DT<int> position, const MSystemEventParams&)
{
    MWindowSystem* system = PlatformOf(*this);
    if (HasFlag2(F2::Moving)) {
        // Screen coordinates are used because window coordinates shift as the window itself moves.
        const MVector2DT<int> screen = system != nullptr ? system->GetMouseCursorPos() : MVector2DT<int>{};
        const MVector2DT<int> place{screen.x - ResizeX, screen.y - ResizeY};
        if (system != nullptr)
            system->SetPosition(*this, place);
        return true;
    }
    if (ResizeState == 0)
        return false;
    if (IsLiveResizing()) {
        ActualiseResizingPos(position);
        ApplyResize(ModifyResize({ResizeWidth, ResizeHeight}));
        return true;
    }
    // The old band must go while ResizeX, ResizeY and the lengths still describe it; the next call
    // overwrites them.
    if (system != nullptr) {
        const MVector2DT<int> band = ModifyResize({ResizeWidth, ResizeHeight});
        system->DrawResizeRect(*this, ResizeX, ResizeY, band.x, band.y, 0);
    }
    ActualiseResizingPos(position);
    if (system != nullptr) {
        const MVector2DT<int> band = ModifyResize({ResizeWidth, ResizeHeight});
        system->DrawResizeRect(*this, ResizeX, ResizeY, band.x, band.y, 1);
    }
    return true;
}

bool MControl::FinishResizeMove(MVector2DT<int> position)
{
    bool used = false;
    if (HasFlag2(F2::Moving)) {
        SetFlag2(F2::Moving, false);
        SetFlag2(F2::MoveOrResizeActive, false);
        ReleaseCaptureChain();
        used = true;
    }
    if (ResizeState != 0) {
        MWindowSystem* system = PlatformOf(*this);
        if (!IsLiveResizing() && system != nullptr) {
            const MVector2DT<int> band = ModifyResize({ResizeWidth, ResizeHeight});
            system->DrawResizeRect(*this, ResizeX, ResizeY, band.x, band.y, 0);
        }
        ActualiseResizingPos(position);
        // Applied in live mode too, so the final size follows the release position.
        ApplyResize(ModifyResize({ResizeWidth, ResizeHeight}));
        Invalidate();
        if (system != nullptr && HasFlag(F::WindowInitialized))
            RepaintNow();
        // Cleared only now, because ActualiseResizingPos above still needed the edges.
        ResizeState = 0;
        SetFlag2(F2::MoveOrResizeActive, false);
        ReleaseCaptureChain();
        used = true;
    }
    return used;
}
