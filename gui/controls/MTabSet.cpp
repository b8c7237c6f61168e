/*
 * Shows one page at a time behind a row or column of tabs, and can move pages out into pop-ups.
 * Selection, hover and press are kept as positions, which GetTab turns into tabs through the
 * optional Order. GetMinimalClientAreaSize measures the tabs and stores their lengths;
 * GetButtonRect builds rectangles from them, on which painting, hit tests and scrolling rest.
 * Mouse, key and menu choices go to SetSelected, which has Actualise switch the pages, scroll and
 * refresh the small buttons before the change is announced.
 */
#include "gui/controls/MTabSet.h"

#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MRepeaterButton.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>

namespace F = MControlFlags;
namespace T = MSystemEventType;

namespace {

constexpr char kSelectedAttribute[] = "selected";
constexpr uint8_t kDimmedOpacity = 80;
constexpr uint8_t kEnableOffOpacity = 60;

// Gives the look of a tab whose enable switch is off. Only the local copy is made writable and
// changed, because the tab keeps the full-strength content beside it. Content without data comes
// back as it is.
MContent Dimmed(const MContent& content)
{
    MContent dimmed = content;
    if (dimmed.GetData() != nullptr) {
        MContentData& data = dimmed.MakeWritable();
        data.TextOpacity = kDimmedOpacity;
        data.ImageOpacity = kDimmedOpacity;
    }
    return dimmed;
}

MContent IconAt(MStdIcon::Enum icon, uint8_t opacity)
{
    MContent content(icon, MSet<unsigned char>());
    MContentData& data = content.MakeWritable();
    data.TextOpacity = opacity;
    data.ImageOpacity = opacity;
    return content;
}

/// Lays a window out again once it is initialised.
void Relayout(MControl* window)
{
    // FirstInitializing is tested so that a request made during a running layout does not start
    // another one inside it. A null window is accepted and ignored.
    if (window != nullptr && window->HasFlag(F::WindowInitialized) && !window->HasFlag(F::FirstInitializing))
        window->FirstInitialize();
}

} // namespace

// --- A tab ------------------------------------------------------------------------------------

MTabSet::Button::Button(const MContent& content, MControl* page)
    : Page(page), Content(content), DimmedContent(Dimmed(content))
{}

// Hides a pop-up that is still open when its tab goes. ShownControl is null here for a page that
// was destroyed earlier, since OnPageDestroyed clears it.
MTabSet::Button::~Button()
{
    if (Popup.ShownControl != nullptr)
        Popup.Hide();
}

// --- Construction -----------------------------------------------------------------------------

MTabSet::MTabSet(MControl& parent, const MStringT<60>& name, int fitAllButtons) : MControl(parent, name)
{
    // Only bit 0 of fitAllButtons counts: 1 and 3 turn fitting on, 2 does not. Enable buttons are
    // allowed from the start.
    Options = static_cast<uint8_t>(EnableButtons | ((fitAllButtons & 1) != 0 ? FitAllButtons : 0));
    ControlType = MControlType::TabSet;
    LayoutRatio.y = 0;
    SetFlag(F::HoverSensitive, true);

    // Both scroll buttons are set up alike and repeat while held. They are no tab stops, as the
    // arrow keys already move the selection in Event. ActualiseSubControls uses both without a
    // null test, so they have to be created here, whatever the options say.
    const auto makeScrollButton = [this](const char* id, MStdIcon::Enum icon, MLayout& layout,
                                         void (MTabSet::*handler)(MOnClickParams&)) {
        auto* button = new MRepeaterButton(*this, id, MContent(icon, MSet<unsigned char>()));
        button->FirstInterval = button->CurrentInterval = 500;
        button->ShortestInterval = 40;
        button->LayoutRatio = {0, 100};
        button->DetectMinimalSize();
        button->SetFlag(F::UseParentHelp, true);
        button->SetFlag(F::TabStop, false);
        button->OnButtonClick.Add(this, handler);
        layout.Add(*button);
        return button;
    };
    LeftButton = makeScrollButton("Left", MStdIcon::LeftTriangle, *new MLayoutLeft(*this),
                                  &MTabSet::OnLeftButtonClick);
    RightButton = makeScrollButton("Right", MStdIcon::RightTriangle, *new MLayoutRight(*this),
                                   &MTabSet::OnRightButtonClick);
}

// The pages are borrowed and may outlive the tab set, so its listeners are taken off them first.
// This has to happen before the tabs are cleared, because the pages are found through the tabs.
MTabSet::~MTabSet()
{
    // Tabs put popped-out pages back before the children (their containers) go.
    for (Button* tab : Buttons)
        if (tab->Page != nullptr)
            tab->Page->OnDestroy.Delete(this);
    Buttons.Clear();
}

// Appends a tab; a null page makes one that can be selected but shows nothing. Order is not
// extended: a tab past its end is found by its plain index through the fallback in GetTab. The
// last argument is ignored, and no layout follows.
MTabSet::Button* MTabSet::AddButton(const MContent& content, MControl* page, int)
{
    auto* tab = new Button(content, page);
    Buttons.Add(tab);
    if (page != nullptr) {
        // Only the page of the very first tab starts visible; later ones stay hidden until
        // Actualise shows the selected page.
        page->SetVisible(Buttons.GetCount() == 1 ? 1 : 0);
        // Pages are borrowed: one deleted while the tab set lives leaves its tab without one.
        page->OnDestroy.AddAvoidDuplicates(this, &MTabSet::OnPageDestroyed);
    }
    return tab;
}

void MTabSet::OnPageDestroyed(MOnNotifyParams& params)
{
    // The loop goes on after a match, because several tabs may name the same page. Clearing
    // ShownControl as well keeps the tab's destructor and BeforeDestruction from calling Hide for
    // a page that is gone.
    for (Button* tab : Buttons)
        if (tab->Page == params.GetControl()) {
            tab->Page = nullptr;
            if (tab->Popup.ShownControl == params.GetControl())
                tab->Popup.ShownControl = nullptr;
        }
}

// Maps a position on screen to a tab: with Order {2, 0, 1}, position 0 gives Buttons[2]. A
// position past the end of Order, or an entry that names no tab, falls back to Buttons[position].
// Callers keep the position between 0 and the tab count minus one.
MTabSet::Button& MTabSet::GetTab(int position)
{
    if (Order != nullptr && position >= 0 && position < static_cast<int>(Order->size())) {
        const int index = (*Order)[position];
        if (index >= 0 && index < Buttons.GetCount())
            return *Buttons[index];
    }
    return *Buttons[position];
}

// The reverse of GetTab, by linear search: with Order {2, 0, 1}, Buttons[0] stands at position 1.
// The result is -1 for a tab that no position leads to.
int MTabSet::GetPosition(const Button& tab) const
{
    for (int i = 0; i < Buttons.GetCount(); ++i) {
        const int index = Order != nullptr && i < static_cast<int>(Order->size()) ? (*Order)[i] : i;
        if (index >= 0 && index < Buttons.GetCount() && Buttons[index] == &tab)
            return i;
    }
    return -1;
}

// Clamps at every read, since the stored number may lie outside the tabs: 5 with three tabs reads
// as 2. Without tabs the result is 0, which is no valid position then, so callers test the count
// before they pass it to GetTab.
int MTabSet::GetSelected() const
{
    const int n = Buttons.GetCount();
    return n == 0 ? 0 : std::clamp(Selection.Get(), 0, n - 1);
}

// --- Geometry -----------------------------------------------------------------------------------

MTabSet::Metrics MTabSet::GetTabMetrics()
{
    MStyle& style = GetWindowStyle();
    Metrics m;
    m.L = style.GetMetrics(MStyleMetrics::TabSetLeftSize);
    m.R = style.GetMetrics(MStyleMetrics::TabSetRightSize);
    m.O = style.GetMetrics(MStyleMetrics::TabSetOverlapSize);
    // The space between a tab's content and its container, scaled by the style.
    m.Gap = style.ConvertStandardX(8);
    return m;
}

int MTabSet::ContainerWidth(const Button& tab)
{
    return tab.Container != nullptr ? tab.Container->MinimalSize.x : 0;
}

// Computes the rectangle of the tab at a position afresh on each call, in the coordinates of
// ClientRect. It relies on the Length that GetMinimalClientAreaSize stored in each tab, so that
// has to run after a content changes. Without tabs, or with an inverted client area, the result is
// ClientRect itself.
MRectT<int> MTabSet::GetButtonRect(int index)
{
    const int n = Buttons.GetCount();
    const MRectT<int> c = ClientRect;
    if (n == 0 || c.right < c.left || c.bottom < c.top)
        return c;
    const Metrics m = GetTabMetrics();
    // Neighbours share O pixels, so a tab starts this much plus its content width after the one
    // before it.
    const int step = m.L + m.R - m.O;
    if ((Options & FitAllButtons) == 0) {
        const auto extra = [&](const Button& t) {
            return t.Container != nullptr ? m.Gap + ContainerWidth(t) : 0;
        };
        // Scrolling tabs keep their natural width, and the row is shifted left by ScrollOffset.
        // With L = R = 10, O = 4, lengths 30 and 40, no containers, no offset and the area
        // starting at 0, tab 0 covers 0 to 49 and tab 1 covers 46 to 105.
        int left = c.left;
        for (int i = 0; i < index && i < n; ++i) {
            const Button& t = GetTab(i);
            left += step + t.Length + extra(t);
        }
        left -= ScrollOffset;
        const Button& t = GetTab(std::clamp(index, 0, n - 1));
        return {left, c.top, left + m.L + m.R + t.Length + extra(t) - 1, c.bottom};
    }
    if ((Options & VerticalButtons) != 0) {
        // Multiplying before dividing keeps rounding errors from adding up: 100 pixels from 0 for
        // three tabs put the edges at 33, 66 and 100.
        const int h = c.bottom - c.top + 1;
        return {c.left, c.top + h * index / n, c.right, c.top + h * (index + 1) / n};
    }
    if ((Options & EqualSizeButtons) != 0) {
        // What remains once the borders and overlaps are taken off is divided evenly. For an area
        // from 0 to 100 with L = R = 10, O = 4 and two tabs, step is 16 and free is 64, so the
        // tabs cover 0 to 52 and 48 to 100.
        const int free = c.right - c.left - m.L - m.R + (1 - n) * step;
        return {c.left + index * step + free * index / n, c.top,
                c.left + m.L + m.R + index * step + free * (index + 1) / n, c.bottom};
    }
    int total = c.left;
    for (int i = 0; i < n; ++i) {
        const Button& t = GetTab(i);
        total += step + t.Length + ContainerWidth(t);
    }
    // Negative when the tabs need more than the area offers; the shares below then shrink the tabs
    // instead of widening them.
    int remaining = c.right - total;
    int left = c.left + index * step;
    int share = 0;
    for (int i = 0; i < n; ++i) {
        // Dividing what is left by the tabs still to come hands out every pixel: 10 pixels for
        // three tabs become 3, 3 and 4.
        share = remaining / (n - i);
        remaining -= share;
        const Button& t = GetTab(i);
        if (i == index)
            return {left, c.top, left + m.L + m.R + share + t.Length + ContainerWidth(t), c.bottom};
        left += share + t.Length + ContainerWidth(t);
    }
    return c;
}

// Overlapping neighbours both contain the pixels they share, and scanning from position 0 gives
// those to the earlier tab. The result is -1 when no tab is hit.
int MTabSet::FindTabAt(MVector2DT<int> point)
{
    for (int i = 0; i < Buttons.GetCount(); ++i)
        if ((GetButtonRect(i)).Contains(point))
            return i;
    return -1;
}

// Changes ScrollOffset just enough to bring the tab at this position into view. Fitted tabs do not
// scroll, and a single tab needs no offset.
void MTabSet::EnsureVisible(int index)
{
    const int n = Buttons.GetCount();
    if (n <= 1) {
        ScrollOffset = 0;
        return;
    }
    if ((Options & FitAllButtons) != 0)
        return;
    index = std::clamp(index, 0, n - 1);
    const int before = ScrollOffset;
    const MRectT<int> c = ClientRect;
    const MRectT<int> last = GetButtonRect(n - 1);
    // Takes back empty space behind the last tab: with an offset of 50, a last tab ending at 380
    // and an area ending at 400, the offset becomes 30.
    if (last.right < c.right)
        ScrollOffset -= c.right - last.right;
    // Asked for only now, because GetButtonRect subtracts the ScrollOffset that may just have
    // changed.
    const MRectT<int> r = GetButtonRect(index);
    if (r.left < c.left) {
        ScrollOffset += r.left - c.left;
    } else if (r.right > c.right || r.top < c.top || r.bottom > c.bottom) {
        // A tab that fits is moved until its right edge shows, a wider one until its left edge
        // does. In an area from 0 to 100, a tab from 90 to 130 adds 30 to the offset, and one from
        // 90 to 230 adds 90.
        ScrollOffset += c.right - c.left > r.right - r.left ? r.right - c.right : r.left - c.left;
    }
    // The offset drops below 0 when all tabs together are narrower than the area; they then start
    // at its left edge.
    ScrollOffset = std::max(ScrollOffset, 0);
    if (ScrollOffset != before) {
        Invalidate();
        // Containers are placed from the tab rectangles, and the scroll buttons are enabled by
        // them, so both have to follow a new offset.
        ActualiseSubControls();
    }
}

void MTabSet::OnLeftButtonClick(MOnClickParams&)
{
    if (ScrollOffset <= 0)
        return;
    // Brings the tab before the one at the left edge into view: with position 3 at the edge,
    // position 2 is shown.
    const int at = FindTabAt({ClientRect.left, ClientRect.top});
    EnsureVisible(at <= 1 ? 0 : at - 1);
}

void MTabSet::OnRightButtonClick(MOnClickParams&)
{
    const int at = FindTabAt({ClientRect.right, ClientRect.bottom});
    EnsureVisible(at < 0 ? 0 : std::min(at + 1, Buttons.GetCount() - 1));
}

// Brings the scroll buttons, enable buttons and containers into line with the tabs. It creates
// enable buttons when they are first needed, so the size computation calls it before measuring.
// Containers are placed in a second pass, since their number and width are settled in the first.
void MTabSet::ActualiseSubControls()
{
    const int n = Buttons.GetCount();
    if ((Options & FitAllButtons) != 0 || n == 0) {
        LeftButton->SetVisible(0);
        RightButton->SetVisible(0);
    } else {
        LeftButton->SetVisible(1);
        RightButton->SetVisible(1);
        const Metrics m = GetTabMetrics();
        // The probes lie a little inside the area's edges. A first position above 0 means tabs are
        // hidden on the left, and a last one below n - 1 means more follow on the right. A probe
        // that hits no tab gives -1 and disables its button.
        const int first = FindTabAt({ClientRect.left + m.R, ClientRect.top});
        const int last = FindTabAt({ClientRect.right - m.L, ClientRect.bottom});
        LeftButton->SetEnabled(first > 0 ? 1 : 0);
        RightButton->SetEnabled(last >= 0 && last != n - 1 ? 1 : 0);
    }

    for (int i = 0; i < n; ++i) {
        Button& tab = GetTab(i);
        // The caller may take a switch away again; the button is then hidden, not deleted, and can
        // be shown again later.
        if (tab.EnableSwitch == nullptr) {
            if (tab.EnableButton != nullptr)
                tab.EnableButton->SetVisible(0);
            continue;
        }
        if ((Options & EnableButtons) == 0)
            continue;
        if (tab.EnableButton == nullptr) {
            // Runs once for a tab that has received a switch. The button is measured before the
            // container, whose size comes from what it holds.
            CreateTabContainer(tab);
            auto* button = new MButton(*tab.Container, "Enable", IconAt(MStdIcon::Enable, kEnableOffOpacity));
            button->SetSwitchedContent(IconAt(MStdIcon::Enable, 255));
            button->SetButtonFlag(MButton::Switchable, true);
            button->OnButtonClick.Add(this, &MTabSet::OnEnableButton);
            tab.EnableButton = button;
            AddTabContainerButton(tab, *button, 1);
            button->DetectMinimalSize();
            tab.Container->DetectMinimalSize();
        }
        // The button reads and writes the caller's byte.
        tab.EnableButton->Tags.Set(0).SetNumber(i);
        tab.EnableButton->SetVisible(1);
        if (tab.EnableButton->Switched.Apply(MTypeStorage<char, char>::Binding(tab.EnableSwitch)))
            tab.EnableButton->Invalidate();
    }

    const Metrics m = GetTabMetrics();
    for (int i = 0; i < n; ++i) {
        Button& tab = GetTab(i);
        if (tab.Container == nullptr)
            continue;
        const MRectT<int> r = GetButtonRect(i);
        const int width = ContainerWidth(tab);
        // The container ends R pixels before the tab's right edge: with the edge at 100, R = 10
        // and a width of 20, it starts at 70.
        tab.Container->Position = {r.right - m.R - width, r.top};
        tab.Container->Size = {width + 1, r.bottom - r.top + 1};
        if (Window != nullptr && Window->HasFlag(F::WindowInitialized) && tab.Container->HasFlag(F::Visible))
            tab.Container->InitializeAllControls();
    }
}

// --- Selection ----------------------------------------------------------------------------------

void MTabSet::SetSelected(MTypeStorage<int, int> selection, char notify)
{
    // Without tabs the request is dropped, not remembered, and no change is announced.
    const int n = Buttons.GetCount();
    if (n == 0)
        return;
    const int wanted = std::clamp(selection.Get(), 0, n - 1);
    Button& tab = GetTab(wanted);
    // A page that is out in a pop-up cannot be shown in place, so its pop-up is brought up
    // instead. The selection stays as it was and OnChange is not raised.
    if (tab.Page != nullptr && tab.Popup.ShownControl != nullptr) {
        ShowTabPopup(wanted);
        if ((Options & ResizeWindowOnSelect) != 0 && Window != nullptr)
            Window->DetectMinimalSize();
        return;
    }
    // A plain value is kept to the tabs before it is compared, so that asking for a position
    // past the end twice changes nothing the second time.
    const MTypeStorage<int, int> change =
        selection.HoldsValue() ? MTypeStorage<int, int>::Value(wanted) : selection;
    // Selecting the current tab again ends here, without a layout or a notification. A binding is
    // applied as it is, and the clamped position is then written to the number in use.
    if (!Selection.Apply(change))
        return;
    *Selection.Used() = wanted;
    Actualise();
    // Comes after Actualise, because the window's minimal size has to be taken with the new page
    // visible and the old one hidden.
    if (Window != nullptr && ((Options & ResizeWindowOnSelect) != 0 ||
                              Window->HasFlag(F::ShrinkToMinimalWidth | F::ShrinkToMinimalHeight))) {
        if (Window->HasFlag(F::ResetSizeOnReinitialize))
            Window->SetupDefaultSize();
        Window->DetectMinimalSize();
        Relayout(Window);
    }
    if (notify != 0)
        QueueOnChange();
}

void MTabSet::QueueOnChange()
{
    MOnNotifyParams params;
    params.control = this;
    OnChange.Execute(MEventProcessor::Global(), params);
}

// Hides the other pages before it shows the selected one, so that two docked pages are not visible
// together. Pages in pop-ups are left out of both steps. A call made while this one runs returns
// at once, as ActualiseDepth is still raised.
void MTabSet::Actualise()
{
    if (ActualiseDepth != 0)
        return;
    ++ActualiseDepth;
    try {
        const int n = Buttons.GetCount();
        const int selected = GetSelected();
        for (int i = 0; i < n; ++i) {
            Button& tab = GetTab(i);
            if (i != selected && tab.Page != nullptr && tab.Popup.ShownControl == nullptr)
                tab.Page->SetVisible(0);
        }
        if (n > 0) {
            Button& tab = GetTab(selected);
            if (tab.Page != nullptr && tab.Popup.ShownControl == nullptr)
                tab.Page->SetVisible(1);
        }
        EnsureVisible(selected);
        ActualiseSubControls();
        Invalidate();
    } catch (const MException&) {
        // A page that cannot be shown leaves the others as they are.
    } catch (...) {
        MReportUnexpectedException("MTabSet::Actualise");
    }
    // Also reached after either handler; if the depth stayed raised, later calls would return
    // without doing anything.
    --ActualiseDepth;
}

// Enable buttons are made visible and containers measured before the base class initialises the
// children, so that it works with their current sizes.
void MTabSet::InitializeControl()
{
    for (Button* tab : Buttons) {
        if (tab->EnableButton != nullptr)
            tab->EnableButton->SetFlag(F::Visible, true);
        if (tab->Container != nullptr)
            tab->Container->DetectMinimalSize();
    }
    MControl::InitializeControl();
    Actualise();
    // Called again directly, because Actualise may have returned early or been cut short by a page
    // that threw.
    ActualiseSubControls();
}

// --- Sizes --------------------------------------------------------------------------------------

void MTabSet::GetMinimalClientAreaSize(int& width, int& height)
{
    // Computes the minimal size and, on the way, stores the Length of each tab for GetButtonRect.
    // The height passed in is a hint for wrapping text, so it is saved before the results are
    // cleared.
    const int n = Buttons.GetCount();
    const int incomingHeight = height;
    width = 0;
    height = 0;
    // Also without tabs: the scroll buttons then go.
    ActualiseSubControls();
    if (n == 0)
        return;
    const Metrics m = GetTabMetrics();
    const bool vertical = (Options & VerticalButtons) != 0;
    int widest = 0;
    int tallest = 0;
    int sumWidth = 0;
    int sumHeight = 0;
    {
        MMeasuringDrawer measuring(*this);
        MDrawer& drawer = measuring.Get();
        for (Button* tab : Buttons) {
            int w = 0;
            int h = 0;
            if (MContentData* data = tab->Content.GetData()) {
                data->GetSize(tab->Content, drawer, w, h);
                const bool wraps = data->ContentFlags.Has(MContentData::HasText) &&
                                   !data->TextFlags.Has(16) && data->STML == nullptr;
                // Text that may wrap and is lower than the given height can use that height to
                // become narrower. The new shape is taken only when it really saves width.
                if (h < incomingHeight && wraps) {
                    const int narrower = data->GetWidth(tab->Content, drawer, incomingHeight);
                    if (narrower < w) {
                        w = narrower;
                        h = incomingHeight;
                    }
                }
            }
            // Length leaves the container out, because GetButtonRect adds its width separately and
            // would otherwise count it twice.
            tab->Length = vertical ? h : w;
            if (tab->Container != nullptr) {
                w += m.Gap + tab->Container->MinimalSize.x;
                h = std::max(h, tab->Container->MinimalSize.y);
            }
            widest = std::max(widest, w);
            tallest = std::max(tallest, h);
            sumWidth += w;
            sumHeight += h;
        }
    }
    const bool fit = (Options & FitAllButtons) != 0;
    const bool equal = (Options & EqualSizeButtons) != 0;
    if (vertical) {
        width = m.L + m.R + widest;
        height = fit ? (equal ? tallest * n : sumHeight) : tallest;
        return;
    }
    height = tallest;
    // With L = R = 10, O = 4 and contents 30, 40 and 50 wide, scrolling tabs need 70, room for the
    // widest one alone. Equal tabs need 3 * 70 - 2 * 4 = 202, and fitted ones of their own width 3
    // * 20 - 2 * 4 + 120 = 172.
    if (!fit)
        width = m.L + m.R + widest;
    else if (equal)
        width = n * (m.L + m.R + widest) - (n - 1) * m.O;
    else
        width = n * (m.L + m.R) - (n - 1) * m.O + sumWidth;
}

uint8_t MTabSet::DetectResizability()
{
    return (Options & FitAllButtons) != 0 ? 0 : 3;
}

// --- Painting -----------------------------------------------------------------------------------

void MTabSet::Paint(MDrawer& drawer)
{
    const int n = Buttons.GetCount();
    if (n == 0)
        return;
    const MRectT<int> clip = drawer.GetClipRect();
    if (ControlType != MControlType::TabSet) {
        MColor shade = drawer.GetColor(MStdColor::Shape);
        // Keeps about 30/256 of the opacity: 255 becomes 30, 128 becomes 15 and 0 stays 0.
        shade.Alpha = static_cast<uint8_t>((shade.Alpha * 30 + 30) / 256);
        drawer.FillRectangle(clip, shade, MColorOp::AlphaBlend);
    }
    const bool vertical = (Options & VerticalButtons) != 0;
    const Metrics m = GetTabMetrics();
    const MVector2DT<int> size = GetEffectiveSize();
    // Tabs reach across the whole control, not only its client area.
    const auto stretch = [&](MRectT<int> r) {
        if (vertical) {
            r.left = 0;
            r.right = size.x - 1;
        } else {
            r.top = 0;
            r.bottom = size.y - 1;
        }
        return r;
    };
    const MRectT<int> area = stretch(ClientRect);
    const int selected = GetSelected();
    const MColor colorize = Colorize;
    // Hot is removed from the state of the whole control and given back below to the tab under the
    // mouse alone.
    const MControlState::Set state = static_cast<MControlState::Set>(GetControlState() & ~MControlState::Hot);
    for (int k = 0; k <= n; ++k) {
        // Every tab but the selected one in order, then the selected one on top.
        const int i = k < n ? k : selected;
        if (k < n && i == selected)
            continue;
        if (k == n && i != selected)
            break;
        Button& tab = GetTab(i);
        const MRectT<int> own = GetButtonRect(i);
        const MRectT<int> stretched = stretch(own);
        const MRectT<int> visible = stretched.Intersect(area).Intersect(clip);
        // Tabs scrolled out of the area or outside the region being repainted are skipped before
        // Colorize is touched.
        if (visible.right < visible.left || visible.bottom < visible.top)
            continue;
        const MColor colour = i == selected ? tab.SelectedColor : tab.Color;
        // The tab's colour stands in for the control's Colorize while this tab is painted; alpha 0
        // means the tab has none. The saved value is put back at the end of each round, or the
        // next tab would inherit it.
        if (colour.Alpha != 0)
            Colorize = colour;
        {
            MClipRect clipping(drawer, visible, 0);
            if (ControlType == MControlType::TabSet) {
                GetWindowStyle().PaintTabSetButton(*this, drawer, stretched, i == selected ? 1 : 0);
            } else if (i == selected) {
                drawer.FillRectangle(stretched,
                                     tab.SelectedColor.Alpha != 0 ? tab.SelectedColor
                                                                  : drawer.GetColor(MStdColor::Shape),
                                     MColorOp::AlphaBlend);
            }
            const MControlState::Set itemState =
                static_cast<MControlState::Set>(state | (i == HoverIndex ? MControlState::Hot : 0));
            // The content gets the unstretched rectangle without the side borders, so it stays
            // within the client area's height although the tab's background reaches further.
            PaintItemContent(drawer, i, {own.left + m.L, own.top, own.right - m.R, own.bottom}, itemState);
        }
        Colorize = colorize;
    }
}

void MTabSet::PaintItemContent(MDrawer& drawer, int index, MRectT<int> rect, MControlState::Set state)
{
    Button& tab = GetTab(index);
    // A tab without a switch counts as enabled; the caller's byte is read at each paint.
    const bool off = tab.EnableSwitch != nullptr && *tab.EnableSwitch == 0;
    MContent content = off ? tab.DimmedContent : tab.Content;
    const MControlState::Set before = drawer.GetControlState();
    drawer.SetControlState(state);
    if (MContentData* data = content.GetData())
        data->Paint(content, drawer, rect, nullptr, 255);
    drawer.SetControlState(before);
    const bool inverted = HasFlag(F::Inverted);
    // The container buttons are controls of their own, so the tab set's Inverted flag is handed on
    // to them here.
    for (MButton* button : tab.ContainerButtons)
        button->SetFlag(F::Inverted, inverted);
}

// --- Input --------------------------------------------------------------------------------------

void MTabSet::ProcessLeftPress(MVector2DT<int> point, uint8_t buttons)
{
    // A press with Command opens or closes the tab's pop-up and leaves both the selection and
    // PressedIndex alone, so no drag can begin. A plain press selects the tab first and then notes
    // its position as the start of a possible drag.
    if (!ClientRect.Contains(point))
        return;
    const int at = FindTabAt(point);
    if (at < 0)
        return;
    Button& tab = GetTab(at);
    if ((buttons & MButtonBits::Command) != 0 && tab.Page != nullptr) {
        if (tab.Popup.ShownControl != nullptr)
            CloseTabPopup(at);
        else
            ShowTabPopup(at);
        return;
    }
    SetSelected(MTypeStorage<int, int>::Value(at), 1);
    PressedIndex = at;
}

// Follows the tab under the mouse and, while a tab is pressed, moves that tab through Order.
// Without an Order the tabs keep their places, and only the hover changes.
void MTabSet::ProcessMouseMove(MVector2DT<int> point)
{
    const int hover = ClientRect.Contains(point) ? FindTabAt(point) : -1;
    if (hover != HoverIndex) {
        HoverIndex = hover;
        Invalidate();
    }
    if (PressedIndex < 0 || HoverIndex < 0 || PressedIndex == HoverIndex || Order == nullptr)
        return;
    const int from = PressedIndex;
    const int to = HoverIndex;
    if (from >= static_cast<int>(Order->size()) || to >= static_cast<int>(Order->size()))
        return;
    const int32_t moved = (*Order)[from];
    // With Order {0, 1, 2, 3}, dragging from 0 to 2 gives {1, 2, 0, 3}, and from 3 to 1 gives {0,
    // 3, 1, 2}. The target needs no correction after the erase, as the tab has to end at position
    // to in both directions.
    Order->erase(Order->begin() + from);
    Order->insert(Order->begin() + to, moved);
    Invalidate();
    MOnItemParams<MVector2DT<int>> params;
    params.control = this;
    params.item = {from, to};
    // Handlers of OnTabMove run inside the call below and may destroy this tab set, so no member
    // is touched afterwards until the watch has been asked.
    MControlWatch alive(this);
    OnTabMove.ExecuteImmediately(params);
    if (!alive.IsAlive())
        return;
    // The drag continues from the new place, so the next move is measured from there.
    PressedIndex = to;
    // The selection follows the dragged tab to its new place; when that position was selected
    // already, another tab now stands there.
    const bool already = GetSelected() == to;
    SetSelected(MTypeStorage<int, int>::Value(to), 1);
    if (already) {
        Actualise();
        QueueOnChange();
    }
}

int MTabSet::Event(const MSystemEventParams& params)
{
    const MVector2DT<int> point{params.Position.x - AbsolutePosition.x,
                                params.Position.y - AbsolutePosition.y};
    const int n = Buttons.GetCount();
    switch (params.Type) {
    case T::LMouseButtonDblClick: {
        const int at = ClientRect.Contains(point) ? FindTabAt(point) : -1;
        if (at >= 0 && GetTab(at).EnableSwitch != nullptr) {
            // Writes the caller's byte directly, as a click on the enable button does, and then
            // takes the same path as that button.
            char& flag = *GetTab(at).EnableSwitch;
            flag = flag != 0 ? 0 : 1;
            ProcessEnableButtonClick(at);
            return 1;
        }
        [[fallthrough]];
    }
    case T::LMouseButtonDown: {
        MControlWatch alive(this);
        ProcessLeftPress(point, params.Buttons);
        // The press may have ended in the destruction of this control. If not, the press also
        // counts as a move, so that the hover is right even when no move came before.
        if (alive.IsAlive())
            ProcessMouseMove(point);
        return 1;
    }
    case T::MouseMove:
        ProcessMouseMove(point);
        return 1;
    case T::LMouseButtonUp:
    case T::FocusOut:
        // Ends a drag on release and also on loss of focus, when the release may never arrive; the
        // base class still gets the event.
        PressedIndex = -1;
        return MControl::Event(params);
    case T::RMouseButtonDown:
        return 1;
    case T::RMouseButtonUp: {
        // Scrolling tabs may be out of sight, so a right click lists them all in a menu. Fitted
        // tabs try the pop-up of the tab instead, and the base class takes over when that tab
        // cannot be shown in one.
        if ((Options & FitAllButtons) == 0) {
            ContextMenu();
            return 1;
        }
        const int at = FindTabAt(point);
        if (at >= 0 && ShowTabPopup(at) != 0)
            return 1;
        return MControl::Event(params);
    }
    case T::KeyDown:
        if (params.KeyCode == MKeyCode::Right) {
            // The selection does not wrap around, but at the last tab the key is still consumed.
            if (n > 0 && GetSelected() < n - 1)
                SetSelected(MTypeStorage<int, int>::Value(GetSelected() + 1), 1);
            return 1;
        }
        if (params.KeyCode == MKeyCode::Left) {
            if (n > 0 && GetSelected() > 0)
                SetSelected(MTypeStorage<int, int>::Value(GetSelected() - 1), 1);
            return 1;
        }
        return MControl::Event(params);
    case T::KeyUp:
        if (params.KeyCode == MKeyCode::Right || params.KeyCode == MKeyCode::Left)
            return 1;
        return MControl::Event(params);
    default:
        return MControl::Event(params);
    }
}

// Gives the selected tab's page the first chance at its keyboard shortcuts, before the normal
// handling of the key. Pages of other tabs are not asked.
int MTabSet::PreEvent(MControl* hit, const MSystemEventParams& params)
{
    const int n = Buttons.GetCount();
    MControl* page = n > 0 ? GetTab(GetSelected()).Page : nullptr;
    if (page == nullptr || (params.Type != T::KeyDown && params.Type != T::KeyUp))
        return MControl::PreEvent(hit, params);
    if (params.Type == T::KeyUp) {
        // A release that matches one of the page's shortcuts is swallowed without running
        // anything, so that it does not go on alone after its press was consumed.
        for (int i = 0; i < page->OnKeyboardShortcut.GetHandlerCount(); ++i)
            if (page->OnKeyboardShortcut.GetHandler(i).Matches(params.KeyCode, params.Buttons, 0))
                return 1;
        return MControl::PreEvent(hit, params);
    }
    MOnKeyboardShortcutParams shortcut;
    shortcut.control = this;
    shortcut.keyCode = params.KeyCode;
    shortcut.modifiers = params.Buttons;
    shortcut.position = params.Position;
    if (page->OnKeyboardShortcut.Execute(MEventProcessor::Global(), shortcut))
        return 1;
    return MControl::PreEvent(hit, params);
}

// A tab that can be selected shows the link cursor. The selected one shows the move cursor, but
// only with an Order, as dragging does nothing without one.
int MTabSet::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    const int at = FindTabAt(position);
    if (at >= 0 && at != GetSelected())
        return MStdCursor::Link;
    if (at >= 0 && Order != nullptr)
        return MStdCursor::Move;
    return MControl::GetCursor(position, cursor);
}

// --- The tab menu -------------------------------------------------------------------------------

void MTabSet::ContextMenu()
{
    // The window's module is preferred, with the control's own as a fallback; with neither of them
    // no menu appears.
    MWindowsModule* module = Window != nullptr && Window->Module != nullptr ? Window->Module : Module;
    if (module == nullptr || Buttons.GetCount() == 0)
        return;
    std::vector<MPopupMenuItem> items(static_cast<size_t>(Buttons.GetCount()));
    for (int i = 0; i < Buttons.GetCount(); ++i) {
        items[static_cast<size_t>(i)].Content = GetTab(i).Content;
        items[static_cast<size_t>(i)].Id = i;
        items[static_cast<size_t>(i)].Current = i == GetSelected() ? 1 : 0;
    }
    // The choice arrives through a callback that can outlive this call and even the tab set. The
    // lambda therefore shares ownership of a watch and reaches the control only through it.
    auto alive = std::make_shared<MControlWatch>(this);
    module->ShowPopupMenu(*this, items, 0, [alive](int64_t id) {
        if (!alive->IsAlive())
            return;
        MOnNotifyParams params;
        params.value = id;
        static_cast<MTabSet*>(alive->Get())->OnContextMenuHandler(params);
    });
}

void MTabSet::OnContextMenuHandler(MOnNotifyParams& params)
{
    // Selecting is done silently and the change is announced separately: OnChange is raised once
    // for each choice, even when the chosen tab was already selected.
    SetSelected(MTypeStorage<int, int>::Value(static_cast<int>(params.value)), 0);
    QueueOnChange();
}

// --- Pop-up tabs --------------------------------------------------------------------------------

char MTabSet::ShowTabPopup(int position)
{
    // The result is 1 when the page is shown in its pop-up, and 0 when pop-ups are off, the
    // position is out of range or the tab has no page. The right click in Event depends on this to
    // decide whether it was handled.
    if ((Options & PopupTabs) == 0 || position < 0 || position >= Buttons.GetCount())
        return 0;
    Button& tab = GetTab(position);
    if (tab.Page == nullptr)
        return 0;
    MControl& page = *tab.Page;
    if (tab.Popup.ShownControl != nullptr) {
        // The page is already out, so it is laid out again if it was initialised, and shown; no
        // second pop-up is made.
        Relayout(&page);
        page.Show();
        return 1;
    }
    try {
        page.Tags.Set(0).SetNumber(position);
    } catch (const MException&) {
        // Every entry taken: the close handler then finds the tab by its page.
    }
    // A page can be popped out many times; adding without duplicates keeps a single close handler
    // on it.
    page.OnClose.AddAvoidDuplicates(this, &MTabSet::OnPopupCloseHandler);
    MStringT<60> caption = tab.Content.GetData() != nullptr ? tab.Content.GetText() : MStringT<60>();
    tab.Popup.Show(page, *this, caption);
    return 1;
}

void MTabSet::CloseTabPopup(int position)
{
    if ((Options & PopupTabs) == 0 || position < 0 || position >= Buttons.GetCount())
        return;
    Button& tab = GetTab(position);
    if (tab.Popup.ShownControl != nullptr)
        tab.Popup.Hide();
}

// Compares pages instead of positions, so the tab is found even if it was moved while its pop-up
// was open. A null page matches nothing, and the first tab with the page is the one closed.
void MTabSet::OnPopupCloseHandler(MOnNotifyParams& params)
{
    MControl* page = params.GetControl();
    for (int i = 0; i < Buttons.GetCount(); ++i)
        if (GetTab(i).Page == page && page != nullptr) {
            CloseTabPopup(i);
            return;
        }
}

// --- Enable switches and tab containers ---------------------------------------------------------

void MTabSet::CreateTabContainer(Button& tab)
{
    // One container for each tab, made on first need. It is a child of the tab set, but its place
    // comes from ActualiseSubControls, which follows the tab's rectangle.
    if (tab.Container != nullptr)
        return;
    auto* container = new MContainer(*this, "TabContainer");
    container->ControlType = MControlType::Empty;
    container->SetFlag(F::TabStop, false);
    container->SetFlag(F::OverlayControl | F::UseParentHelp | F::HelpIncludesParts, true);
    tab.Container = container;
    tab.ContainerLayout = new MLayoutHorizontal(*container);
}

void MTabSet::AddTabContainerButton(Button& tab, MButton& button, char spaced)
{
    CreateTabContainer(tab);
    // The spacer goes between buttons only, so the first one gets none in front of it.
    if (spaced != 0 && tab.ContainerLayout->Controls.GetCount() > 0) {
        auto* spacer = new MSpacer(*tab.Container, "6", {8, 8});
        spacer->ControlType = MControlType::Empty;
        spacer->LayoutRatio = {0, 0};
        tab.ContainerLayout->Add(*spacer);
    }
    button.ControlType = MControlType::NoBackground;
    button.ActiveHighlightOpacity = 0;
    // A horizontal ratio of 0 keeps the button from growing. ContainerButtons remembers it so that
    // painting can pass on the Inverted flag.
    button.LayoutRatio.x = 0;
    tab.ContainerLayout->Add(button);
    tab.ContainerButtons.Add(&button);
}

void MTabSet::OnEnableButton(MOnNotifyParams& params)
{
    MControl* button = params.GetControl();
    if (button == nullptr)
        return;
    // Tag 0 holds the position that ActualiseSubControls last wrote, which makes that call
    // necessary after tabs change places. A button without the tag is ignored.
    if (const MAttachedValue* position = button->Tags.Find(0))
        ProcessEnableButtonClick(static_cast<int>(position->GetNumber()));
}

// Reached from the enable button and from a double click, both after the switch has changed. The
// set's own event goes first, then the tab's; neither receives the new state, so handlers read the
// caller's byte.
void MTabSet::ProcessEnableButtonClick(int position)
{
    if (position < 0 || position >= Buttons.GetCount())
        return;
    MOnItemParams<int> item;
    item.control = this;
    item.item = position;
    OnTabEnable.Execute(MEventProcessor::Global(), item);
    MOnNotifyParams notify;
    notify.control = this;
    GetTab(position).OnEnable.Execute(MEventProcessor::Global(), notify);
    Invalidate();
    // The window is laid out again, as handlers may react to the switch by changing what is shown.
    Relayout(Window);
}

// --- Definition, state, help, destruction -------------------------------------------------------

void MTabSet::LoadDefinition(MXmlItem& item)
{
    MControl::LoadDefinition(item);
    // Without the attribute the choice made in the constructor stays. As there, only bit 0 counts.
    if (item.HasAttribute("fitallbuttons")) {
        if ((item.GetAttribute().GetInt8() & 1) != 0)
            Options |= FitAllButtons;
        else
            Options &= static_cast<uint8_t>(~FitAllButtons);
    }
    MXmlItem* items = item.GetExistingSubItem("items");
    if (items == nullptr)
        return;
    MXmlItem::IteratorName one;
    // Tabs from a definition have no page, so they act as plain selectors. They are added behind
    // those already present.
    for (one.Reset(*items, MStringT<60>("item")); ++one;) {
        MContent content;
        content.LoadDefinition(*one.GetCurrent());
        AddButton(content, nullptr, 0);
    }
}

// Stores the clamped position, not the index into Buttons, so which tab comes back also depends on
// the Order in force at loading.
bool MTabSet::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    MVariant selected;
    selected.SetInt32(GetSelected());
    state.SetAttribute(kSelectedAttribute, selected);
    return true;
}

// Restores the selection without raising OnChange. A saved position of 5 with three tabs becomes
// 2, and without the attribute the present selection is kept. The tabs have to exist by now, since
// without them the saved number is dropped.
void MTabSet::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    const int n = Buttons.GetCount();
    int selected = GetSelected();
    if (state.HasAttribute(kSelectedAttribute))
        selected = state.GetAttribute().GetInt32();
    if (n > 0)
        SetSelected(MTypeStorage<int, int>::Value(std::clamp(selected, 0, n - 1)), 0);
}

void MTabSet::GetHelpInfo(MXmlItem& item)
{
    MControl::GetHelpInfo(item);
    MSetHelpInfoText(item, HelpInfoControlName, "Tab-set");
    MSetHelpInfoText(item, HelpInfoControlAttribute,
                     "Tab-set is typically used wherever there is too much to edit, but not enough space to "
                     "display it all. It can be also used to switch between possible alternatives.");
    MAddHelpInfoLine(item, "<control>Left mouse button</control> selects a tab.");
    MAddHelpInfoLine(
        item, "<control>Ctrl + Left mouse button or Right mouse button</control> displays the whole tab "
              "in a pop-up window (this is not used for all sets of tabs). This comes handy when you "
              "want to have multiple tabs visible at the same time.");
    MAddHelpInfoLine(item, "<control>Left and Right arrows</control> select the neighbouring tab.");
    MAddHelpInfoLine(item,
                     "Click on one of the buttons on the border to scroll the control and show tabs that are "
                     "currently invisible.");
}

// Pop-ups are hidden while this control and its children are still whole, before the base class
// starts its part of the destruction.
void MTabSet::BeforeDestruction()
{
    for (Button* tab : Buttons)
        if (tab->Popup.ShownControl != nullptr)
            tab->Popup.Hide();
    MControl::BeforeDestruction();
}
