#include "gui/controls/MListBox.h"

#include "graphics/MFont.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStyle.h"
#include "gui/core/detail/XmlValues.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

void ReadListInt(const MXmlItem& element, const char* name, int32_t& target)
{
    if (const MVariant* v = MGuiDetail::FindValue(element, name))
        target = v->GetInt32();
}

void ReadListBit(const MXmlItem& element, const char* name, MListBox& list, uint16_t bit)
{
    if (const MVariant* v = MGuiDetail::FindValue(element, name))
        list.SetListFlag(bit, (v->GetInt8() & 1) != 0);
}

int CompareIds(const MStringT<60>& a, const MStringT<60>& b)
{
    return MStringT<60>::CompareStrings(a, 0, b, 0, INT_MAX);
}

/// Rows by identifier, each identifier's first row first: the rows a saved id names, found in
/// O(log n) with the result of a scan from the top.
class RowsById
{
public:
    explicit RowsById(MListBox& list)
    {
        const int count = list.GetCount();
        mIds.resize(static_cast<size_t>(count));
        mOrder.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            mIds[static_cast<size_t>(i)] = list.GetItem(i)->GetItemID();
            if (!mIds[static_cast<size_t>(i)].IsEmpty())
                mOrder.push_back(i);
        }
        std::stable_sort(mOrder.begin(), mOrder.end(), [&](int a, int b) {
            return CompareIds(mIds[static_cast<size_t>(a)], mIds[static_cast<size_t>(b)]) < 0;
        });
    }
    /// The first row of that id; -1 for an empty id or none.
    int Find(const MStringT<60>& id) const
    {
        if (id.IsEmpty())
            return -1;
        const auto found =
            std::lower_bound(mOrder.begin(), mOrder.end(), id, [&](int row, const MStringT<60>& key) {
                return CompareIds(mIds[static_cast<size_t>(row)], key) < 0;
            });
        if (found == mOrder.end() || CompareIds(mIds[static_cast<size_t>(*found)], id) != 0)
            return -1;
        return *found;
    }

private:
    std::vector<MStringT<60>> mIds;
    std::vector<int> mOrder;
};

void SetIntAttribute(MXmlItem& item, const char* name, int32_t value)
{
    MVariant v;
    v.SetInt32(value);
    item.SetAttribute(MGuiDetail::Key(name), v);
}

} // namespace

// --- Base --------------------------------------------------------------------------------------------

MListBoxBase::MListBoxBase(MControl& parent, const MStringT<60>& name) : MControl(parent, name)
{
    ScrollBar = new MScrollBar(*this, "VScrollBar", MOrientation::Vertical, 0, 1, 0, 1);
    ScrollBar->OnChange.Add(this, &MListBoxBase::OnScrollBarChange);
    auto* side = new MLayoutRight(*this);
    side->Add(*ScrollBar);
}

void MListBoxBase::OnScrollBarChange(MOnNotifyParams&)
{
    Invalidate();
}

void MListBoxBase::CalculateItemHeight()
{
    int font = 0;
    try {
        font = GetFontObject().GetLineHeight();
    } catch (const MException&) {
        font = 0; // a style without fonts: the request alone decides
    }
    int request = ItemHeightRequest;
    if ((BaseFlags & ItemHeightInPixels) == 0)
        request = GetWindowStyle().ConvertStandardY(request);
    ItemHeight = std::max(font, request);
}

void MListBoxBase::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    if (const MVariant* v = MGuiDetail::FindValue(element, "itemchecks"))
        SetItemChecks((v->GetInt8() & 1) != 0);
    ReadListInt(element, "itemheight", ItemHeightRequest);
    ReadListInt(element, "minvisiblerows", MinVisibleRows);
}

void MListBoxBase::QueueSelect()
{
    MOnNotifyParams params;
    params.control = this;
    OnSelect.Execute(MEventProcessor::Global(), params);
}

// --- List box ------------------------------------------------------------------------------------------

MListBox::MListBox(MControl& parent, const MStringT<60>& name) : MListBoxBase(parent, name)
{
    ControlType = MControlType::Control;
}

MListBox::~MListBox()
{
    mMeasuring.reset();
    if (HasListFlag(OwnsProvider))
        delete Provider;
}

void MListBox::SetProvider(MListBoxItemProvider* provider, char owns)
{
    if (provider != Provider && HasListFlag(OwnsProvider))
        delete Provider;
    Provider = provider;
    SetListFlag(OwnsProvider, owns != 0);
}

MListBoxItem* MListBox::GetItem(int index) const
{
    return IsValidRow(index) ? Provider->GetItem(index) : nullptr;
}

MDrawer& MListBox::GetMeasuringDrawer()
{
    if (!mMeasuring)
        mMeasuring = std::make_unique<MMeasuringDrawer>(*this);
    return mMeasuring->Get();
}

int MListBox::GetWidestContentWidth()
{
    if (Provider == nullptr)
        return 0;
    Provider->UpdateProvider();
    MDrawer& drawer = GetMeasuringDrawer();
    int widest = 0;
    for (int i = 0; i < Provider->GetCount(); ++i) {
        MListBoxItem* item = Provider->GetItem(i);
        MContent content = item->GetContent(*this, item->GetState());
        if (MContentData* data = content.GetData())
            widest = std::max(widest, data->GetMinimalWidth(content, drawer));
    }
    return widest;
}

void MListBox::QueueItemCheck(MListBoxItem* item)
{
    MOnItemParams<MListBoxItem*> params;
    params.control = this;
    params.item = item;
    OnItemCheck.Execute(MEventProcessor::Global(), params);
}

// --- Selection and checks -------------------------------------------------------------------------------

void MListBox::SetSelected(const MTypeStorage<int, int>& index, char notify)
{
    const int wanted = index.HoldsValue() ? index.Get() : (index.IsBound() ? *index.Used() : Current.Get());
    if (!IsValidRow(wanted))
        return;
    if (!Current.Apply(index))
        return;
    Anchor = Current.Get();
    Invalidate();
    EnsureVisible(Current.Get());
    if (notify != 0)
        QueueSelect();
}

void MListBox::SetSelected(int index, char selected, char notify)
{
    if (!HasListFlag(MultiSelect) || !IsValidRow(index))
        return;
    MListBoxItem* item = GetItem(index);
    if (item->IsSelected() == (selected != 0))
        return;
    item->SetSelected(selected != 0 ? 1 : 0);
    InvalidateItem(index);
    if (notify != 0)
        QueueSelect();
}

void MListBox::SetSelectedOnly(int index, char notify)
{
    if (!IsValidRow(index))
        return;
    if (!HasListFlag(MultiSelect)) {
        SetSelected(MTypeStorage<int, int>::Value(index), notify);
        return;
    }
    if (Current.Get() != index) {
        *Current.Used() = index;
        Anchor = index;
        Invalidate();
        EnsureVisible(index);
    }
    ClearSelection();
    GetItem(index)->SetSelected(1);
    Invalidate();
    if (notify != 0)
        QueueSelect();
}

void MListBox::SelectAll(char selected, char notify)
{
    if (!HasListFlag(MultiSelect) || Provider == nullptr)
        return;
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        GetItem(i)->SetSelected(selected != 0 ? 1 : 0);
    if (notify != 0)
        QueueSelect();
    Invalidate();
}

bool MListBox::IsSelectedAll()
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (!GetItem(i)->IsSelected())
            return false;
    return true;
}

MListItemState::Set MListBox::GetItemState(int index) const
{
    MListBoxItem* item = GetItem(index);
    return item != nullptr ? item->GetState() : static_cast<MListItemState::Set>(MListItemState::Enabled);
}

void MListBox::SetItemCheck(int index, int check, char notify)
{
    MListBoxItem* item = GetItem(index);
    if (item == nullptr || (item->GetState() & MListItemState::CheckMask) == check)
        return;
    item->SetCheck(check);
    InvalidateItem(index);
    if (notify != 0)
        QueueItemCheck(item);
}

void MListBox::SetSelectionCheck(char check, char notify)
{
    if (!HasListFlag(MultiSelect))
        return;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        MListBoxItem* item = GetItem(i);
        if (item->IsSelected() && item->IsEnabled())
            SetItemCheck(i, check, notify);
    }
    Invalidate();
}

void MListBox::ToggleCheck(int index, char notify)
{
    MListBoxItem* item = GetItem(index);
    if (item == nullptr)
        return;
    const int inverse = item->GetCheck() == 0 ? 1 : 0;
    if (HasListFlag(MultiSelect) && item->IsSelected()) {
        SetSelectionCheck(static_cast<char>(inverse), notify);
        return;
    }
    if (item->IsEnabled())
        SetItemCheck(index, inverse, notify);
}

void MListBox::ClearSelection()
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        GetItem(i)->SetSelected(0);
}

void MListBox::MakeCurrent(int index)
{
    InvalidateItem(Current.Get());
    *Current.Used() = index;
    Anchor = index;
    InvalidateItem(index);
}

int MListBox::GetItemByID(const MStringT<60>& id)
{
    const int count = GetCount();
    if (id.IsEmpty() || count == 0 || !GetItem(0)->CanGenerateID())
        return -1;
    for (int i = 0; i < count; ++i)
        if (CompareIds(GetItem(i)->GetItemID(), id) == 0)
            return i;
    return -1;
}

// --- Geometry -----------------------------------------------------------------------------------------

void MListBox::EnsureVisible(int index)
{
    const int count = GetCount();
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    if (ItemHeight < 1) {
        PendingScroll = index;
        return;
    }
    const long long row = index / GetColumnCount();
    const long long top = row * ItemHeight;
    const long long p = ScrollBar->Position;
    const long long wanted =
        ScrollToShow(top, top + ItemHeight - 1, p, ScrollBar->PageSize, ScrollBar->Min, ScrollBar->Max);
    if (wanted != p)
        ScrollBar->SetPosition(static_cast<int>(wanted), 1);
    Invalidate();
}

void MListBox::InvalidateItem(int index)
{
    const MRectT<int> r = GetItemRect(index);
    if (r.right >= r.left && r.bottom >= r.top)
        MControl::Invalidate(r);
}

int MListBox::GetItemAtPos(const MVector2DT<int>& point)
{
    const int count = GetCount();
    if (count == 0 || ColumnWidth < 1 || ItemHeight < 1)
        return -1;
    const int columns = GetColumnCount();
    const int column = std::clamp((point.x - ClientRect.left) / ColumnWidth, 0, columns - 1);
    const long long y = static_cast<long long>(point.y) + ScrollBar->Position - ClientRect.top;
    if (y < 0)
        return -1;
    const long long index = column + columns * (y / ItemHeight);
    return index < count ? static_cast<int>(index) : -1;
}

MRectT<int> MListBox::GetItemRect(int index)
{
    if (!IsValidRow(index))
        return {0, 0, -1, -1};
    const int columns = GetColumnCount();
    const int row = columns == 1 ? index : index / columns;
    const int column = columns == 1 ? 0 : index % columns;
    MRectT<int> r;
    r.left = ClientRect.left + column * ColumnWidth;
    r.right = r.left + ColumnWidth - 1;
    r.top = static_cast<int>(ClientRect.top + static_cast<long long>(row) * ItemHeight - ScrollBar->Position);
    r.bottom = r.top + ItemHeight - 1;
    if (index == Current.Get() && IsDraggingRow()) {
        const MVector2DT<int> mouse = GetLocalCursorPos();
        r.top = mouse.y - GrabOffset.y;
        r.bottom = r.top + ItemHeight - 1;
        if (columns > 1) {
            r.left = mouse.x - GrabOffset.x;
            r.right = r.left + ColumnWidth - 1;
        }
    }
    return r;
}

MRectT<int> MListBox::GetCheckBoxRect(int index)
{
    return CheckBoxRect(GetItemRect(index), ItemHeight, CheckBoxSize, CheckBoxSpacing);
}

MRectT<int> MListBoxBase::CheckBoxRect(const MRectT<int>& row, int rowHeight, int size, int spacing)
{
    MRectT<int> r;
    r.left = row.left + spacing;
    r.right = r.left + size - 1;
    r.top = row.top + rowHeight / 2 - size / 2;
    r.bottom = r.top + size - 1;
    return r;
}

int MListBoxBase::StyleCheckBoxSize(MStyle& style)
{
    return style.ConvertStandardX(style.GetMetrics(MStyleMetrics::ListBoxItemCheckBoxSize));
}

long long MListBoxBase::ScrollToShow(long long top, long long bottom, long long position, long long page,
                                     long long first, long long last)
{
    // Visible means the whole row lies in position .. position + page - 1.
    if (top >= position && position + page - 1 >= bottom)
        return position;
    const long long wanted = (top < position || page < bottom - top + 1) ? top : bottom - page + 1;
    return std::max(std::min(wanted, last - page + 1), first);
}

// --- Layout ---------------------------------------------------------------------------------------------

void MListBox::ActualiseItemHeight()
{
    MStyle& style = GetWindowStyle();
    if (ItemHeightRequest <= 0 && Provider != nullptr) {
        Provider->UpdateProvider();
        const int width =
            ClientRect.right > ClientRect.left ? ClientRect.right - ClientRect.left + 1 : INT_MAX;
        const int checkRoom = 2 * CheckBoxSpacing + CheckBoxSize;
        const int count = Provider->GetCount();
        const int current = Current.Get();
        int height = 0;
        for (int i = 0; i < count; ++i) {
            MListBoxItem* item = Provider->GetItem(i);
            const int available =
                HasItemChecks() && item->HasCheckBox() && width != INT_MAX ? width - checkRoom : width;
            height = std::max(height, item->GetItemHeight(*this, available, i == current ? 1 : 0));
        }
        ItemHeight = height;
    } else if (ItemHeightRequest <= 0) {
        ItemHeight = 0;
    } else {
        CalculateItemHeight();
    }
    ItemHeight = std::max(ItemHeight,
                          style.ConvertStandardY(style.GetMetrics(MStyleMetrics::DefaultListBoxItemHeight)));
    CheckBoxSize = StyleCheckBoxSize(style);
}

void MListBox::GetMinimalClientAreaSize(int& width, int& height)
{
    ActualiseItemHeight();
    mMeasuring.reset();
    width = (2 * CheckBoxSpacing + CheckBoxSize) * GetColumnCount();
    height = MinVisibleRows * std::max(ItemHeight, 0);
}

void MListBox::InitializeControl()
{
    MControl::InitializeControl();
    DragStart = -1;
    DragTarget = -1;
    Actualise();
}

void MListBox::Actualise()
{
    if (Provider == nullptr) {
        ScrollBar->SetAll(0, 1, 0, 1, 0);
        ScrollBar->SetEnabled(0);
        PendingScroll = -1;
        Invalidate();
        return;
    }
    Provider->UpdateProvider();
    const int count = Provider->GetCount();
    int current = std::max(Current.Get(), 0);
    if (HasListFlag(SkipDisabled))
        while (current < count && !Provider->GetItem(current)->IsEnabled())
            ++current;
    if (current >= count)
        current = std::max(count - 1, 0);
    *Current.Used() = current;

    ActualiseItemHeight();
    const int clientWidth = ClientRect.right - ClientRect.left + 1;
    if (HasListFlag(ComputeColumnCount)) {
        ColumnCount = 1;
        if (count > 1) {
            const int widest = GetWidestContentWidth();
            ColumnCount = std::max(std::min(count, clientWidth / (widest + 20)), 1);
        }
    }
    const int columns = GetColumnCount();
    ColumnWidth = clientWidth / columns;

    if (ItemHeight < 1) {
        // Not laid out: nothing to scroll until a row has a height.
        ScrollBar->SetAll(0, 1, 0, 1, 0);
    } else {
        const long long rows = (static_cast<long long>(count) + columns - 1) / columns;
        const long long total = std::min<long long>(rows * ItemHeight, INT_MAX);
        const int clientHeight = ClientRect.bottom - ClientRect.top + 1;
        const int page = static_cast<int>(std::max<long long>(std::min<long long>(total, clientHeight), 1));
        ScrollBar->SetAll(0, static_cast<int>(std::max<long long>(total - 1, 0)), ScrollBar->Position, page,
                          0);
    }

    if (HasListFlag(MultiSelect) && HasListFlag(KeepOneSelected) && count > 0) {
        bool any = false;
        for (int i = 0; i < count && !any; ++i)
            any = Provider->GetItem(i)->IsSelected();
        if (!any)
            Provider->GetItem(current)->SetSelected(1);
    }
    if (PendingScroll >= 0 && ItemHeight >= 1) {
        const int row = PendingScroll;
        PendingScroll = -1;
        EnsureVisible(row);
    }
    mMeasuring.reset();
    Invalidate();
}

// --- Definition and state --------------------------------------------------------------------------------

void MListBox::LoadDefinition(MXmlItem& element)
{
    MListBoxBase::LoadDefinition(element);
    ReadListBit(element, "multiselect", *this, MultiSelect);
    ReadListBit(element, "selectonmove", *this, SelectOnMove);
    ReadListBit(element, "itemmovable", *this, ItemMovable);
    ReadListInt(element, "columncount", ColumnCount);
    ReadListInt(element, "columnwidth", ColumnWidth);
    ReadListBit(element, "computecolumncount", *this, ComputeColumnCount);
    // Layouts divide by the column count.
    ColumnCount = std::max(ColumnCount, 1);
    ApplyDefinitionSelection(element);
}

void MListBox::ApplyDefinitionSelection(const MXmlItem& element)
{
    const MVariant* v = MGuiDetail::FindValue(element, "selected");
    if (v == nullptr || !IsValidRow(v->GetInt32()))
        return;
    const int row = v->GetInt32();
    *Current.Used() = row;
    Anchor = row;
    Invalidate();
    EnsureVisible(row);
}

bool MListBox::SaveState(MXmlItem& state)
{
    bool written = MControl::SaveState(state);
    const int count = GetCount();
    if (count == 0 || !GetItem(0)->CanGenerateID())
        return written;
    state.DeleteSubItems("item");
    if (MListBoxItem* current = GetItem(Current.Get())) {
        const MStringT<60> id = current->GetItemID();
        if (!id.IsEmpty()) {
            MVariant v;
            v.SetString(id);
            state.SetAttribute(MGuiDetail::Key("selected"), v);
            written = true;
        }
    }
    const bool checks = HasItemChecks();
    const bool multi = HasListFlag(MultiSelect);
    if (!checks && !multi)
        return written;
    for (int i = 0; i < count; ++i) {
        MListBoxItem* item = GetItem(i);
        const int check = checks ? item->GetCheck() : 0;
        const bool selected = multi && item->IsSelected();
        if (check == 0 && !selected)
            continue;
        const MStringT<60> id = item->GetItemID();
        if (id.IsEmpty())
            continue;
        MXmlItem& entry = state.AddSubItem("item");
        MVariant text;
        text.SetString(id);
        entry.SetAttribute(MGuiDetail::Key("id"), text);
        if (check != 0)
            SetIntAttribute(entry, "check", check);
        if (selected)
            SetIntAttribute(entry, "selected", 1);
        written = true;
    }
    return written;
}

void MListBox::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        MListBoxItem* item = GetItem(i);
        item->SetCheck(0);
        item->SetSelected(0);
    }
    if (count == 0 || !GetItem(0)->CanGenerateID())
        return;
    if (const MVariant* v = MGuiDetail::FindValue(state, "selected")) {
        const int row = GetItemByID(v->GetString());
        if (row >= 0)
            SetSelected(MTypeStorage<int, int>::Value(row), 1);
    }
    const bool checks = HasItemChecks();
    const bool multi = HasListFlag(MultiSelect);
    if (!checks && !multi)
        return;
    for (int i = 0; i < count; ++i) {
        if (checks)
            SetItemCheck(i, 0, 1);
        if (multi)
            SetSelected(i, 0, 1);
    }
    const RowsById rows(*this);
    MXmlItem::IteratorName item;
    for (item.Reset(state, MStringT<60>("item")); ++item;) {
        const MXmlItem* entry = item.GetCurrent();
        const int row = rows.Find(entry->GetAttribute(MGuiDetail::Key("id"), MStringT<60>()));
        if (row < 0)
            continue;
        if (checks && GetItem(row)->HasCheckBox())
            SetItemCheck(row, MGuiDetail::IntOf(*entry, "check", 0), 1);
        if (multi)
            SetSelected(row, static_cast<char>(MGuiDetail::IntOf(*entry, "selected", 0) != 0), 1);
    }
}
