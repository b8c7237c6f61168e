/*
 * Keeps one index in step between a set of items, the bound value and what is painted.
 * InitializeControl first takes the index over from the value, then gives each item a rectangle,
 * and both Paint and the hit test work from those rectangles. Clicks and keys go through
 * SetSelected, which clamps, writes the value, lays out again and can queue OnChange. Actualise
 * and LoadState go through StoreSelection, which does the same without queuing OnChange itself.
 * Code that touches the control after a selection change first checks that it is still alive.
 */
#include "gui/controls/MSelector.h"

#include "graphics/MDrawer.h"
#include "gui/controls/detail/Hover.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStyle.h"
#include "io/MVariant.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cmath>

namespace {

// The selector colour brought gradient nearer the middle brightness on its brightest channel;
// the others follow in proportion.
MColor GradientPartner(MColor colour, int gradient)
{
    // The brightest channel decides the direction: from 128 up the partner is darker, below that
    // it is lighter. With gradient 40, (200, 100, 50) has target 160 and becomes (160, 80, 40).
    const int m = std::max({colour.Red, colour.Green, colour.Blue});
    const int target = m >= 128 ? std::max(m - gradient, 0) : std::min(m + gradient, 255);
    // Black has no proportions to keep and would divide by zero below, so it turns into a grey of
    // the target brightness.
    if (m == 0) {
        const auto t = static_cast<uint8_t>(target);
        return MColor(t, t, t, colour.Alpha);
    }
    const auto scale = [&](int channel) { return static_cast<uint8_t>(channel * target / m); };
    return MColor(scale(colour.Red), scale(colour.Green), scale(colour.Blue), colour.Alpha);
}

} // namespace

MSelector::MSelector(MControl& parent, const MStringT<60>& name, MValue* value, char own, char fill)
    : MControlValue(parent, name, value, own, nullptr, 0)
{
    ControlType = MControlType::Selector;
    if (fill != 0 && value != nullptr)
        AddItemsFromValue(*value);
}

MSelector::~MSelector() = default;

void MSelector::AddItem(const MContent& content)
{
    Item item;
    item.Content = content;
    item.Content.MakeWritable().Alignment = MAlignment::Center;
    mItems.push_back(std::move(item));
}

void MSelector::ClearItems()
{
    mItems.clear();
    *Selected.Used() = 0;
}

int MSelector::IndexOfValue() const
{
    // Maps the ratio onto the positions 0 to count - 1: with five available values a ratio of 0.5
    // gives 4 * 0.5 = 2. Fewer than two values leave nothing to choose between.
    const int count = Value != nullptr ? Value->GetAvailableValueCount() : 0;
    if (count < 2)
        return 0;
    return static_cast<int>(std::nearbyint((count - 1) * Value->GetRatio()));
}

void MSelector::AddItemsFromValue(MValue& value)
{
    // The selection is written straight into the storage here, so filling the items neither writes
    // the value back nor queues OnChange.
    ClearItems();
    const int count = value.GetAvailableValueCount();
    for (int i = 0; i < count; ++i)
        AddItem(value.GetAvailableValueContent(i));
    *Selected.Used() = count >= 2 ? static_cast<int>(std::nearbyint((count - 1) * value.GetRatio())) : 0;
}

void MSelector::SetValue(MValue* value, char own, char refill)
{
    if (refill != 0)
        mItems.clear();
    // The ownership flag still describes the old value at this point, so it must be tested before
    // it is overwritten below. Passing the current value again does not delete it, which lets a
    // caller change just the ownership or refill the items.
    if (HasValueFlag(OwnsValue) && value != Value)
        delete Value;
    Value = value;
    SetValueFlag(OwnsValue, own != 0);
    if (refill != 0 && value != nullptr)
        AddItemsFromValue(*value);
    Initialize();
}

bool MSelector::StoreSelection(int index)
{
    // The outer max also covers an empty selector, where the upper limit is -1 and the result
    // becomes 0. With three items, index 7 becomes 2.
    index = std::max(0, std::min(index, GetItemCount() - 1));
    // This test also ends the cycle with InitializeControl, which calls Actualise and so comes
    // back here. The new index is stored before Initialize runs, so a nested call that reads the
    // same index from the value stops at once.
    if (index == Selected.Get())
        return false;
    *Selected.Used() = index;
    if (Value != nullptr)
        Value->SetAvailableValue(index);
    Initialize();
    return true;
}

void MSelector::SetSelected(const MTypeStorage<int, int>& selected, char notify)
{
    if (!Selected.Apply(selected))
        return;
    // The storage may now hold any number the caller supplied, so it is clamped before the value
    // or the layout sees it.
    const int index = std::max(0, std::min(Selected.Get(), GetItemCount() - 1));
    *Selected.Used() = index;
    if (Value != nullptr)
        Value->SetAvailableValue(index);
    // The watch must exist before Initialize, because the control may be gone afterwards and
    // OnChange is one of its members.
    MControlWatch alive(this);
    Initialize();
    if (notify == 0 || !alive.IsAlive())
        return;
    MOnNotifyParams params;
    params.control = this;
    OnChange.Execute(MEventProcessor::Global(), params);
}

void MSelector::Actualise()
{
    Invalidate();
    ActualiseContent();
    // With a bound value the value decides: a change made to it elsewhere moves the selection
    // here. Without one the stored selection stays.
    if (Value != nullptr)
        StoreSelection(IndexOfValue());
}

MVector2DT<int> MSelector::GetMinimalItemsSize(int first, int last)
{
    // An empty range, such as 0 to -1 from a selector without items, still gets a small square so
    // that the control does not shrink to nothing. Other ranges must lie within the items, since
    // the loop indexes them unchecked.
    if (last < first || last < 0) {
        const int side = GetWindowStyle().ConvertStandardX(16);
        return {side, side};
    }
    MMeasuringDrawer drawer(*this);
    int w = 0;
    int h = 0;
    for (int i = first; i <= last; ++i) {
        MContent& content = mItems[static_cast<size_t>(i)].Content;
        int itemWidth = 0;
        int itemHeight = 0;
        if (MContentData* data = content.GetData())
            data->GetSize(content, drawer.Get(), itemWidth, itemHeight);
        w = std::max(w, itemWidth);
        h = std::max(h, itemHeight);
    }
    w += ItemSpacing;
    h += ItemSpacing;
    const int n = last - first + 1;
    // Every cell is as large as the largest item, and the row count is rounded up. Five items of
    // at most 30 x 10 with spacing 2 make cells of 32 x 12: two columns need three rows, 64 x 36,
    // while a single row needs 160 x 12.
    if ((SelectorFlags & GridMode) != 0 && Columns > 0)
        return {Columns * w, (n + Columns - 1) / Columns * h};
    return {n * w, h};
}

void MSelector::GetMinimalClientAreaSize(int& width, int& height)
{
    const MVector2DT<int> size = GetMinimalItemsSize(0, GetItemCount() - 1);
    width = size.x;
    height = size.y;
}

uint8_t MSelector::DetectResizability()
{
    if ((SelectorFlags & GridMode) != 0)
        return 3;
    return MControlValue::DetectResizability();
}

void MSelector::InitializeControl()
{
    // Runs before the rectangles are computed, so that they are laid out for the current content
    // and selection.
    Actualise();
    MControlValue::InitializeControl();
    if (mItems.empty())
        return;
    const MRectT<int> r = ClientRect;
    const int width = r.right - r.left + 1;
    const int height = r.bottom - r.top + 1;
    const int n = GetItemCount();
    // Outside grid mode all items share one row. The count is above zero here because of the early
    // return, so neither division below can be by zero.
    const int columns = (SelectorFlags & GridMode) != 0 && Columns > 0 ? Columns : n;
    const int rows = (n + columns - 1) / columns;
    for (int k = 0; k < n; ++k) {
        const int column = k % columns;
        const int row = k / columns;
        // Multiplying before dividing spreads the leftover pixels and leaves no gaps, as each item
        // ends one pixel before the next begins. A width of 100 from 0 in three columns gives 0 to
        // 32, 33 to 65 and 66 to 99.
        mItems[static_cast<size_t>(k)].Rect = {r.left + column * width / columns, r.top + row * height / rows,
                                               r.left - 1 + (column + 1) * width / columns,
                                               r.top - 1 + (row + 1) * height / rows};
    }
}

void MSelector::Paint(MDrawer& drawer)
{
    MStyle& style = GetWindowStyle();
    const MColor colour = style.GetSelectorColor(*this);
    const int gradient = style.GetMetrics(MStyleMetrics::SelectorGradient);
    const int selected = Selected.Get();
    for (int k = 0; k < GetItemCount(); ++k) {
        Item& item = mItems[static_cast<size_t>(k)];
        // Items that have not been laid out yet hold an inverted rectangle and are skipped.
        if (item.Rect.right < item.Rect.left || item.Rect.bottom < item.Rect.top)
            continue;
        if (k == selected) {
            if (gradient == 0)
                drawer.FillRectangle(item.Rect, colour, MColorOp::AlphaBlend);
            else
                drawer.FillRectangleGradientDouble(item.Rect, colour, GradientPartner(colour, gradient),
                                                   MOrientation::Vertical, MColorOp::AlphaBlend);
        } else if (k == Hovered) {
            MColor hover = colour;
            // The hover tint is the selector colour at roughly an eighth of its opacity: alpha 255
            // gives 7680 / 256 = 30, alpha 128 gives 15.
            hover.Alpha = static_cast<uint8_t>((30 * colour.Alpha + 30) / 256);
            drawer.FillRectangle(item.Rect, hover, MColorOp::AlphaBlend);
        }
        if (MContentData* data = item.Content.GetData())
            data->Paint(item.Content, drawer, item.Rect, nullptr, 255);
    }
}

int MSelector::HitItem(MVector2DT<int> point) const
{
    for (int k = 0; k < GetItemCount(); ++k) {
        const MRectT<int>& r = mItems[static_cast<size_t>(k)].Rect;
        // Both edges count as inside, matching the inclusive rectangles; the inverted rectangle of
        // an item without layout can never match.
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
            return k;
    }
    return -1;
}

void MSelector::UpdateHover(MVector2DT<int> point)
{
    MGuiDetail::SetHovered(*this, Hovered, HitItem(point));
}

int MSelector::Event(const MSystemEventParams& p)
{
    namespace T = MSystemEventType;
    // Events carry positions in another origin than the item rectangles, so the control's absolute
    // position is taken off first.
    const MVector2DT<int> at{p.Position.x - AbsolutePosition.x, p.Position.y - AbsolutePosition.y};
    switch (p.Type) {
    case T::LMouseButtonDown: {
        const MRectT<int>& r = ClientRect;
        if (at.x < r.left || at.x > r.right || at.y < r.top || at.y > r.bottom)
            return MControl::Event(p);
        const int hit = HitItem(at);
        // Selecting an item lays out again and may end with the control destroyed, so the hover is
        // updated only while it lives.
        MControlWatch alive(this);
        if (hit >= 0)
            SetSelected(MTypeStorage<int, int>::Value(hit), 1);
        if (alive.IsAlive())
            UpdateHover(at);
        return 1;
    }
    case T::MouseMove:
        UpdateHover(at);
        return 1;
    case T::RMouseButtonUp: {
        MControlWatch alive(this);
        // When Default reports success the selection is read back from the value; without a value
        // IndexOfValue gives 0, so the first item is selected.
        if (Default(&p) && alive.IsAlive())
            SetSelected(MTypeStorage<int, int>::Value(IndexOfValue()), 1);
        return 1;
    }
    case T::MouseLeave:
        MGuiDetail::SetHovered(*this, Hovered, -1);
        return 1;
    case T::KeyDown:
        // Code 28 steps back and 29 steps forward. Both are consumed even at the first or last
        // item, and their key-up events too, so the base sees neither half of the key press.
        if (p.KeyCode == 28) {
            if (Selected.Get() > 0)
                SetSelected(MTypeStorage<int, int>::Value(Selected.Get() - 1), 1);
            return 1;
        }
        if (p.KeyCode == 29) {
            if (Selected.Get() < GetItemCount() - 1)
                SetSelected(MTypeStorage<int, int>::Value(Selected.Get() + 1), 1);
            return 1;
        }
        return MControl::Event(p);
    case T::KeyUp:
        return p.KeyCode == 28 || p.KeyCode == 29 ? 1 : MControl::Event(p);
    default:
        return MControl::Event(p);
    }
}

int MSelector::GetCursor(MVector2DT<int>, MCursor**)
{
    return MStdCursor::Link;
}

void MSelector::LoadDefinition(MXmlItem& element)
{
    // Items from the XML are appended to those already there; nothing is cleared first.
    MControlContent::LoadDefinition(element);
    MXmlItem::IteratorName child;
    for (child.Reset(element, MStringT<60>("item")); ++child;)
        AddItem(MContent(child.GetCurrent()->GetValue(), MSet<char>(24))); // content options 3 and 4
}

bool MSelector::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    MVariant value;
    value.SetInt32(Selected.Get());
    state.SetAttribute(MStringAndHashT<24>(MStringT<60>("selected")), value);
    return true;
}

void MSelector::LoadState(MXmlItem& state)
{
    // HasAttribute also makes the attribute current for the GetAttribute call below, so nothing
    // may look up another one in between. State without this attribute is left to the value
    // control's own loading.
    if (!state.HasAttribute(MStringAndHashT<24>(MStringT<60>("selected")))) {
        MControlValue::LoadState(state);
        return;
    }
    int index = 0;
    try {
        index = state.GetAttribute().GetInt32();
    } catch (const MException&) {
        index = 0;
    }
    MControl::LoadState(state);
    // The saved index may come from a selector with more items; StoreSelection clamps it and hands
    // it to the value.
    StoreSelection(index);
    // A value control like the others: listeners see the restored selection.
    ExecuteOnStateLoaded();
}
