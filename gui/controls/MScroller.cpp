/*
 * Scrolls a container that may be larger than the visible area, and builds on that a viewer for
 * wrapped text and a window around the viewer. InitializeControl measures the container, sets the
 * bars from its size and places it at minus their positions. The bars hold the scroll position; a
 * change event from them only asks for that work to be done again. The viewer is created with the
 * vertical axis alone, and its window hands the scrolling keys to that bar.
 */
#include "gui/controls/MScroller.h"

#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MSystemEventParams.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cmath>

namespace F = MControlFlags;

MScroller::MScroller(MControl& parent, const MStringT<60>& name, MSet<char> orientations,
                     MControlType::Enum type)
    : MControl(parent, name), Orientations(orientations)
{
    ControlType = type;
    SetFlag(F::TabStop, false);
    mCorner = new MLayoutCorner(*this);
    HorizontalBar = new MScrollBar(*this, "hscrollbar", MOrientation::Horizontal, 0, 100, 0, 10);
    mCorner->PlaceControl(*HorizontalBar, MLayoutCorner::BottomEdge);
    VerticalBar = new MScrollBar(*this, "vscrollbar", MOrientation::Vertical, 0, 100, 0, 10);
    mCorner->PlaceControl(*VerticalBar, MLayoutCorner::RightEdge);
    HorizontalBar->OnChange.Add(this, &MScroller::OnScrollBarMove);
    VerticalBar->OnChange.Add(this, &MScroller::OnScrollBarMove);
    Container = new MContainer(*this, "ScrollerContainer");
    // The scroller sizes its container itself (GetMinimalClientAreaSize): the container's size of
    // the last layout would otherwise keep a grown scroller from ever shrinking again.
    SetFlag(F::MinimalSizeFromChildren, false);
}

void MScroller::InitializeState()
{
    MControl::InitializeState();
    MStyle& style = GetWindowStyle();
    // The corner layout adds its space to the default one.
    mCorner->LayoutSpace = style.GetMetrics(MStyleMetrics::ScrollerLayoutSpace) -
                           style.GetMetrics(MStyleMetrics::DefLayoutSpace);
}

void MScroller::OnScrollBarMove(MOnNotifyParams&)
{
    // Counts on InitializeControl to move the container to the bar's new position. The bars are
    // set there with notify 0, so this handler is not entered again from within.
    Initialize();
    Invalidate();
    Update();
}

void MScroller::Actualise()
{
    Container->DetectMinimalSize();
    Initialize();
}

void MScroller::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    // Sets or clears the bit of one axis and leaves the other alone; without the attribute the
    // constructor's choice stands.
    const auto readAxis = [&](const char* name, char axis) {
        if (!element.HasAttribute(MStringAndHashT<24>(MStringT<60>(name))))
            return;
        const bool on = element.GetAttribute().GetInt8() != 0;
        Orientations = MSet<char>(
            static_cast<char>(on ? Orientations.GetBits() | axis : Orientations.GetBits() & ~axis));
    };
    readAxis("hscrollbar", kHorizontal);
    readAxis("vscrollbar", kVertical);
}

void MScroller::GetMinimalClientAreaSize(int& width, int& height)
{
    // Only an axis without a bar has to fit the content; on a scrolling axis the value passed in
    // stays. MinimalSize comes from the container's last DetectMinimalSize, which is why Actualise
    // measures before it initialises.
    if (!Orientations.Has(kHorizontal))
        width = Container->MinimalSize.x;
    if (!Orientations.Has(kVertical))
        height = Container->MinimalSize.y;
}

void MScroller::PlaceAlong(MScrollBar& bar, bool scrolls, int visible, int minimal, int& offset, int& extent)
{
    if (!scrolls) {
        offset = 0;
        extent = visible;
        return;
    }
    // The maximum is inclusive: the last position shows the container's last pixel at the
    // visible area's end, not one past it.
    if (minimal > visible)
        bar.SetAll(0, minimal - 1, bar.Position, std::max(visible, 1), 0);
    else
        bar.SetFullSize(0);
    // Read after the bar was set, because SetAll may have pulled the position back and SetFullSize
    // resets it to 0. With content of 500 in a view of 200 the range is 0..499 and the last
    // position 300, so the offset is -300 and pixels 300..499 show.
    offset = -bar.Position;
    extent = std::max(visible, minimal);
}

void MScroller::InitializeControl()
{
    HorizontalBar->SetFlag(F::Visible, Orientations.Has(kHorizontal));
    VerticalBar->SetFlag(F::Visible, Orientations.Has(kVertical));
    {
        // The container's own minimal size, without re-laying out the window on the way.
        const bool initialized = Window->HasFlag(F::WindowInitialized);
        Window->SetFlag(F::WindowInitialized, false);
        // The destructor puts the flag back even if the measuring throws. The block ends before
        // the base class's InitializeControl, which therefore sees the window's real flag. The old
        // value is kept because the window may not be initialised yet.
        struct Restore
        {
            MControl* window;
            bool initialized;
            ~Restore() { window->SetFlag(F::WindowInitialized, initialized); }
        } restore{Window, initialized};
        Container->DetectMinimalSize();
    }
    MControl::InitializeControl();
    MVector2DT<int> offset;
    MVector2DT<int> extent;
    // ClientRect is read only now, after the bars' visibility was set and the base class has run.
    PlaceAlong(*HorizontalBar, Orientations.Has(kHorizontal), ClientRect.GetWidth(), Container->MinimalSize.x,
               offset.x, extent.x);
    PlaceAlong(*VerticalBar, Orientations.Has(kVertical), ClientRect.GetHeight(), Container->MinimalSize.y,
               offset.y, extent.y);
    Container->Position = offset;
    Container->Size = extent;
}

int MScroller::Event(const MSystemEventParams& params)
{
    constexpr uint8_t kModifiers = 0x70; // Command, Option, Shift
    if (params.Type == MSystemEventType::MouseWheel &&
        (WheelWithoutModifier || MWindows::EnableScrollingWithoutCtrl ||
         (params.Buttons & kModifiers) != 0)) {
        // A bar answers a wheel event with 1 even when it is already at its end, so with both axes
        // on the vertical one takes the wheel.
        if (Orientations.Has(kVertical) && VerticalBar->Event(params) != 0)
            return 1;
        if (Orientations.Has(kHorizontal) && HorizontalBar->Event(params) != 0)
            return 1;
    }
    return MControl::Event(params);
}

namespace {

// The content's size at a pleasant share of the screen: half its width at most, and no more
// than half its height (the rest scrolls).
MVector2DT<int> PleasantSize(MControl& viewer, MContent& content)
{
    MMeasuringDrawer measuring(viewer);
    MDrawer& drawer = measuring.Get();
    MWindowSystem* system = MControl::GetWindowSystem();
    MRectT<int> screen{0, 0, 1023, 767};
    if (system != nullptr)
        screen = viewer.Window != nullptr && viewer.Window->HasFlag(F::HasSystemWindow)
                     ? system->GetControlScreenRect(*viewer.Window)
                     : system->GetScreenRect(nullptr);
    const int halfWidth = screen.GetWidth() / 2;
    // At least 1, as the square root below divides by it.
    const int halfHeight = std::max(1, screen.GetHeight() / 2);
    MContentData* data = content.GetData();
    if (data == nullptr)
        return {0, 0};
    int width = 0;
    int height = 0;
    data->GetSize(content, drawer, width, height);
    // Content wider than half the screen is wrapped at that width first. If it is then still too
    // tall, the size is settled and the search for a better shape is skipped.
    if (halfWidth < width) {
        height = data->GetHeight(content, drawer, halfWidth, &width);
        if (height > halfHeight)
            return {width, halfHeight};
    }
    double area = static_cast<double>(height) * width;
    int used = 0;
    // Wrapped lines end ragged, so the wrapped text covers more than the one line did: the width
    // is worked out again from the area it then covers.
    for (int pass = 0; pass < 2; ++pass) {
        // The width at which the area takes the proportions of half the screen. For halves of 800
        // and 450, a line of 600 by 20 covers 12000, and the root of 800 * 12000 / 450 is about
        // 146, so the text becomes some 82 high.
        const int target = std::min(halfWidth, static_cast<int>(std::sqrt(halfWidth * area / halfHeight)));
        height = data->GetHeight(content, drawer, target, &used);
        // The area never shrinks between the passes, so the second target is no narrower than the
        // first.
        area = std::max(area, static_cast<double>(height) * used);
    }
    // Many short lines are as long a text as a few long ones: the rest scrolls here too.
    return {used, std::min(height, halfHeight)};
}

} // namespace

MViewer::MViewer(MControl& parent, const MStringT<60>& name, MContent content, char autoSize)
    : MScroller(parent, name, MSet<char>(kVertical), MControlType::Panel)
{
    new MLayoutOccupyBorder(*this, 10, 10, 10, 10);
    // The text wraps.
    MContentData& data = content.MakeWritable();
    // Has to happen before the content is handed to the static control below.
    data.TextFlags = MSet<char>(static_cast<char>(data.TextFlags.GetBits() & ~16));
    auto* text = new MStaticMultiLine(*Container, "static", content);
    text->LayoutRatio = {100, 100};
    text->MinClientSize = {200, 0};
    text->SetFlag(F::Plastic, true);
    Container->SetClientLayout(text);
    Text = text;
    WheelWithoutModifier = true;
    if (autoSize == 0)
        return;
    const MVector2DT<int> size = PleasantSize(*this, content);
    const double factor = GetWindowStyle().GetResizeFactor();
    // Measured pixels are divided by the style's resize factor: 600 at a factor of 1.5 is stored
    // as 400.
    const MVector2DT<int> minimum{static_cast<int>(std::lround(size.x / factor)),
                                  static_cast<int>(std::lround(size.y / factor))};
    text->MinClientSize = minimum;
    // The viewer needs its own minimum as well: with the vertical bar on, GetMinimalClientAreaSize
    // does not report the container's height.
    MinClientSize = minimum;
}

MViewerWindow::MViewerWindow(MControl& parent, const MStringT<60>& name, const MContent& content,
                             const MStringT<60>& title, char okCancel, const MContent& button1,
                             const MContent& button2)
    : MWindow(ModuleRootOf(parent), name)
{
    MakeWindow(&parent, title.IsEmpty() ? MStringT<60>("Information") : title, 0, {0, 0}, {1, 1}, 0, 0);
    Viewer = new MViewer(*this, "viewer", content, 1);
    Viewer->ControlType = MControlType::NoBackground;
    SetClientLayout(Viewer);
    if (okCancel != 0)
        CreateOkCancelButtons(1, nullptr, button1, button2);
    else
        CreateCloseButton(button1);
}

int MViewerWindow::PostEvent(const MSystemEventParams& params)
{
    if (params.Type == MSystemEventType::KeyDown) {
        switch (params.KeyCode) {
        case MKeyCode::Home:
        case MKeyCode::End:
        case MKeyCode::PageUp:
        case MKeyCode::PageDown:
        case MKeyCode::Up:
        case MKeyCode::Down:
            // Lets the text scroll from the keyboard although the bars are no tab stops. The bar
            // consumes these six keys even when it cannot move further; Left, Right and key
            // releases go on to the window.
            return Viewer->VerticalBar->Event(params);
        default:
            break;
        }
    }
    return MWindow::PostEvent(params);
}
