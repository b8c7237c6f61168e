#pragma once

#include "gui/controls/MControlValue.h"
#include "kernel/MTypeStorage.h"

#include <cstdint>
#include <vector>

/// A value control showing a row, or a grid, of items (each a content of its own) and keeping
/// one selected. Bound to a value, the value's available values become the items and a click
/// sets the value; items may also come from definition XML or AddItem. Owns its items; the
/// value as MControlValue says. GUI thread only.
class MSelector : public MControlValue
{
public:
    /// Bits of SelectorFlags.
    enum : uint8_t
    {
        GridMode = 1 ///< items wrap into rows of Columns
    };

    /// One item: where it was placed (inclusive; empty until laid out) and its own content.
    struct Item
    {
        MRectT<int> Rect{0, 0, -1, -1};
        MContent Content;
    };

    /// The selector bound to value (owned when own is set); with fill and a value, its items
    /// are the value's available values.
    MSelector(MControl& parent, const MStringT<60>& name, MValue* value, char own, char fill);
    ~MSelector() override;

    /// Appends an item showing a private copy of content, centred both ways.
    void AddItem(const MContent& content);
    /// Deletes every item; the selection goes to 0.
    void ClearItems();
    /// One item per available value of value, and the selection of its ratio.
    void AddItemsFromValue(MValue& value);
    /// Replaces the value (refill: the items anew from it), then re-initialises.
    void SetValue(MValue* value, char own, char refill);
    /// Binds, writes or unbinds the selection; after a change it is clamped to the items, the
    /// value takes it, and with notify OnChange is queued.
    void SetSelected(const MTypeStorage<int, int>& selected, char notify);
    int GetSelected() const { return Selected.Get(); }
    int GetItemCount() const { return static_cast<int>(mItems.size()); }
    const Item& GetItem(int index) const { return mItems[static_cast<size_t>(index)]; }
    /// Smallest size of items first..last: the largest item plus spacing, times the columns
    /// and rows they take.
    MVector2DT<int> GetMinimalItemsSize(int first, int last);

    void SetValue(MValue* value, char owns) override { SetValue(value, owns, 1); }
    void LoadDefinition(MXmlItem& element) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    uint8_t DetectResizability() override;
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    void Actualise() override;
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    MTypeStorage<int, int> Selected;
    /// The item under the mouse; -1 when none.
    int Hovered = -1;
    int Columns = 1;
    /// Pixels added to the largest item on each axis.
    int ItemSpacing = 2;
    uint8_t SelectorFlags = 0;

private:
    /// The item of the value's ratio; 0 with fewer than two available values.
    int IndexOfValue() const;
    /// Stores index clamped to the items, hands it to the value and re-initialises; true when
    /// the selection changed.
    bool StoreSelection(int index);
    /// The first item holding the point (control coordinates); -1 when none.
    int HitItem(MVector2DT<int> point) const;
    void UpdateHover(MVector2DT<int> point);

    std::vector<Item> mItems;
};
