#pragma once

#include "gui/controls/MListBoxBase.h"
#include "gui/controls/MListBoxItem.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"

#include <cstdint>
#include <memory>

class MMeasuringDrawer;

/// The scrolling list: rows from a provider, single or multiple selection, check boxes, columns,
/// drag reordering, keys, and its selection and checks in the window state. Row heights below 1
/// mean "not laid out yet": hit tests find nothing and scrolling waits for the next layout.
/// Owns its provider while OwnsProvider is set. GUI thread only.
class MListBox : public MListBoxBase
{
public:
    /// Bits of ListFlags.
    enum : uint16_t
    {
        OwnsProvider = 1 << 0,
        MultiSelect = 1 << 1,
        KeepOneSelected = 1 << 2,
        SelectOnMove = 1 << 3,
        ItemMovable = 1 << 4,
        ItemDraggable = 1 << 5,
        ComputeColumnCount = 1 << 6,
        SkipDisabled = 1 << 7
    };

    MListBox(MControl& parent, const MStringT<60>& name);
    ~MListBox() override;

    bool HasListFlag(uint16_t bit) const { return (ListFlags & bit) != 0; }
    void SetListFlag(uint16_t bit, bool on) { ListFlags = on ? (ListFlags | bit) : (ListFlags & ~bit); }
    /// Installs a provider (the old one deleted when owned); owns the new one with owns.
    void SetProvider(MListBoxItemProvider* provider, char owns);
    int GetCount() const { return Provider != nullptr ? Provider->GetCount() : 0; }
    /// The item of a row; null for an invalid row.
    MListBoxItem* GetItem(int index) const;
    int GetCurrent() const { return Current.Get(); }

    // --- Selection and checks ---------------------------------------------------------------------

    /// Binds the current index to a caller's int, or copies a value; on a change of a valid row:
    /// anchor, repaint, scroll into view and, with notify, OnSelect.
    void SetSelected(const MTypeStorage<int, int>& index, char notify);
    /// Multiple selection: sets a row's selected flag.
    void SetSelected(int index, char selected, char notify);
    /// Makes the row the only selected one (and current).
    void SetSelectedOnly(int index, char notify);
    /// Multiple selection: every row's selected flag.
    void SelectAll(char selected, char notify);
    /// True without rows or when every row is selected.
    bool IsSelectedAll();
    /// The item's state word; 4 for an invalid row.
    MListItemState::Set GetItemState(int index) const;
    void SetItemCheck(int index, int check, char notify);
    /// Multiple selection: the check of every selected, enabled row.
    void SetSelectionCheck(char check, char notify);
    /// Inverts a row's check, or every selected row's when the row is selected in a multiple
    /// selection.
    void ToggleCheck(int index, char notify);
    /// Scrolls the row into view, or remembers it until the next layout knows the row height.
    void EnsureVisible(int index);
    void InvalidateItem(int index);
    /// First row whose identifier equals id ignoring ASCII case and diacritics; -1 when none or
    /// when rows have no identifiers.
    int GetItemByID(const MStringT<60>& id);
    /// Measures the rows (or takes the request) and the check-box size.
    void ActualiseItemHeight();
    /// The check-box rectangle of a row (control coordinates).
    MRectT<int> GetCheckBoxRect(int index);
    int GetColumnCount() const { return ColumnCount > 1 ? ColumnCount : 1; }
    /// A drawer for measuring, kept for the running layout pass.
    MDrawer& GetMeasuringDrawer();
    /// The widest row content as its state shows it, in pixels; 0 without rows.
    int GetWidestContentWidth();

    // --- Slots added ------------------------------------------------------------------------------

    /// Row under a control-local point; -1 for none.
    virtual int GetItemAtPos(const MVector2DT<int>& point);
    /// Control-local rectangle of a row; (0, 0, -1, -1) for an invalid row.
    virtual MRectT<int> GetItemRect(int index);
    virtual void PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect, uint8_t controlState,
                                  int index);
    virtual void PaintItem(MDrawer& drawer, MRectT<int> rect, int index);
    /// Applies a click or a navigation key to a row.
    virtual void OnItemClick(const MSystemEventParams& params, int index);
    virtual bool ProcessLClick(int) { return false; }
    virtual bool ProcessLDblClick(int) { return false; }
    virtual bool ProcessRClick(int) { return false; }
    virtual bool OnDeleteKey() { return false; }

    // --- MControl ---------------------------------------------------------------------------------

    void LoadDefinition(MXmlItem& element) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    void Actualise() override;
    void GetHelpInfo(MXmlItem& help) override;
    int Event(const MSystemEventParams& params) override;
    /// A refused drop (dropped 0) ends a reordering drag without events.
    void AfterDragDrop(MControl& target, const MStringT<60>& text, MVector2DT<int> position,
                       char dropped) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    // --- Fields -------------------------------------------------------------------------------------

    MListBoxItemProvider* Provider = nullptr;
    MTypeStorage<int, int> Current;
    int32_t Anchor = 0;
    uint8_t Pressed = 0;
    uint8_t DoubleClickPress = 0;
    int32_t DragStart = -1;
    int32_t DragTarget = -1;
    int32_t PendingScroll = -1;
    /// The press point inside the grabbed row; x < 0 when no row is grabbed.
    MVector2DT<int> GrabOffset{-1, -1};
    /// A row's check changed through the list box; queued.
    MEvent<MOnItemParams<MListBoxItem*>> OnItemCheck;
    /// A dragged row moved: (drag start, new index); at once.
    MEvent<MOnItemParams<MVector2DT<int>>> OnItemMoving;
    /// A reordering drag ended: (drag start, final index); queued.
    MEvent<MOnItemParams<MVector2DT<int>>> OnItemsMoved;
    uint16_t ListFlags = OwnsProvider | KeepOneSelected;
    MStringT<60> DragType;
    int32_t ColumnCount = 1;
    int32_t ColumnWidth = 10;

protected:
    bool IsValidRow(int index) const { return index >= 0 && index < GetCount(); }
    /// A definition's "selected", when a valid row: current and anchor, scrolled to; no event.
    void ApplyDefinitionSelection(const MXmlItem& element);
    /// Makes row current and anchor, repaints it and the old current row.
    void MakeCurrent(int index);
    /// Every row's selected flag cleared (no event).
    void ClearSelection();
    /// The current reordering drag ends: OnItemsMoved and OnSelect queued, repaint.
    void EndReorderDrag();
    /// A left press (or a move in select-on-move mode) at a control-local point.
    int PressAt(const MSystemEventParams& params, MVector2DT<int> at, bool checkBoxes);
    /// A move with the button held over row: moves the current row (or the selection) there.
    void DragTo(int row);
    /// Multiple selection: moves every selected row by delta in one stable pass; the new index
    /// of the current row.
    int MoveSelection(int delta);
    int KeyDown(const MSystemEventParams& params);
    int KeyUp(const MSystemEventParams& params);
    bool IsDraggingRow() const { return HasListFlag(ItemMovable) && Pressed != 0 && GrabOffset.x >= 0; }

private:
    void QueueItemCheck(MListBoxItem* item);
    std::unique_ptr<MMeasuringDrawer> mMeasuring;
};

/// A list box (Base: MListBox or a kind of it) that owns an item list through a provider of type
/// P it makes itself.
template <class P, class Base = MListBox>
class MListBoxWithListT : public Base
{
public:
    MListBoxWithListT(MControl& parent, const MStringT<60>& name) : Base(parent, name)
    {
        Items = new P(new typename std::remove_pointer_t<decltype(P::List)>(), 1);
        this->SetProvider(Items, 1);
    }

    /// The owned list the rows come from.
    auto& GetList() { return *Items->List; }

    P* Items = nullptr;
};

/// A list box over an owned list of items of type L.
template <class L>
class MListBoxT : public MListBoxWithListT<MListBoxItemProvider_FromList<L>>
{
public:
    MListBoxT(MControl& parent, const MStringT<60>& name)
        : MListBoxWithListT<MListBoxItemProvider_FromList<L>>(parent, name)
    {}
};

using MListBoxStrings = MListBoxT<MList<MListBoxStringItem, 0>>;

/// The list box of definition XML ("listbox"): its "item" children become content rows.
class MListBoxContent : public MListBoxWithListT<MListBoxItemProvider_FromList<MList<MListBoxContentItem, 0>>>
{
public:
    MListBoxContent(MControl& parent, const MStringT<60>& name) : MListBoxWithListT(parent, name) {}

    void LoadDefinition(MXmlItem& element) override;
};

/// A modal window showing a list box named "List" with Ok (and Cancel); a double-click on a row
/// ends it with ok. The caller sets the list's flags, appends rows, runs DoModal and reads the
/// rows. The list is as wide as its widest row, within the screen. GUI thread only.
template <class ListBox>
class MListBoxWindowT : public MControl
{
public:
    MListBoxWindowT(MControl& parent, const MStringT<60>& name, const MStringT<60>& caption, char withCancel);

    ListBox* List = nullptr;

private:
    void OnListDoubleClick(MOnClickParams& params);
};

using MListBoxWindow = MListBoxWindowT<MListBoxStrings>;
