#pragma once

#include "gui/content/MContent.h"
#include "kernel/MColor.h"
#include "kernel/MList.h"
#include "kernel/MRectT.h"
#include "kernel/MString.h"
#include "kernel/MTypeStorage.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

class MDrawer;
class MListBox;
class MXmlItem;

/// The 8-bit row state passed between items, list boxes, trees, menus and the style.
namespace MListItemState {
enum : uint8_t
{
    CheckMask = 3,
    Enabled = 4,
    Selected = 8,
    Fourth = 16,
    HasCheckBox = 32
};
using Set = uint8_t;
} // namespace MListItemState

/// An object a row keeps for its owner: borrowed (kind 1) or deleted with the row (kind 2 with
/// the owned flag). Not copyable.
class MListBoxUserObject
{
public:
    enum : uint8_t
    {
        None = 0,
        Borrowed = 1,
        Owned = 2
    };

    MListBoxUserObject() = default;
    ~MListBoxUserObject() { Reset(); }
    MListBoxUserObject(const MListBoxUserObject&) = delete;
    MListBoxUserObject& operator=(const MListBoxUserObject&) = delete;

    /// Borrows object (the caller keeps it alive longer than the row).
    void SetBorrowed(void* object)
    {
        Reset();
        Kind = Borrowed;
        Object = object;
    }
    /// Takes object over: it is deleted through its destructor with the row.
    template <class T>
    void SetOwned(T* object)
    {
        Reset();
        Kind = Owned;
        Object = object;
        Owns = 1;
        mDelete = [](void* p) { delete static_cast<T*>(p); };
    }
    /// Deletes an owned object; the slot is empty afterwards.
    void Reset()
    {
        if (Kind == Owned && Owns != 0 && mDelete != nullptr)
            mDelete(Object);
        Kind = None;
        Object = nullptr;
        Owns = 0;
        mDelete = nullptr;
    }

    uint8_t Kind = None;
    void* Object = nullptr;
    uint8_t Owns = 0;

private:
    void (*mDelete)(void*) = nullptr;
};

/// One row of a list box, tree or menu: its state, height, look and identifier; it may take
/// over its own painting and clicks. GUI thread only.
class MListBoxItem
{
public:
    virtual ~MListBoxItem() = default;

    virtual MListItemState::Set GetState() const = 0;
    /// Whether the row shows a check box when the list box has item checks on.
    virtual bool HasCheckBox() const = 0;
    virtual void SetHasCheckBox(char has) = 0;
    /// 0 off, 1 on, 2 grayed.
    virtual int GetCheck() const = 0;
    virtual void SetCheck(int check) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(char enabled) = 0;
    /// The selection flag of multiple-selection lists.
    virtual bool IsSelected() const = 0;
    virtual void SetSelected(char selected) = 0;
    /// The row may be dragged to another position.
    virtual bool IsMovable() { return true; }
    /// The row may be dragged out of the list.
    virtual bool IsDraggable() { return true; }
    /// Height in pixels for an available content width.
    virtual int GetItemHeight(MListBox& list, int width, MListItemState::Set state) = 0;
    /// The content painted in the row.
    virtual MContent GetContent(MListBox& list, MListItemState::Set state) = 0;
    /// True when the style's item background must not be painted; may change rect and set a fill
    /// and a frame colour (alpha 0 is not drawn).
    virtual bool GetColors(MListBox&, MListItemState::Set, MRectT<int>&, MColor&, MColor&) { return false; }
    /// Paints the whole row itself; true when the list box paints nothing else for it.
    virtual bool Paint(MListBox&, MDrawer&, MRectT<int>, uint8_t /*controlState*/, int /*index*/)
    {
        return false;
    }
    /// Whether GetItemID is stable enough for saved state.
    virtual bool CanGenerateID() const { return false; }
    virtual MStringT<60> GetItemID() const { return MStringT<60>(); }
    /// First chances at clicks on the row; true = handled.
    virtual bool ProcessLClick(MListBox&) { return false; }
    virtual bool ProcessLDblClick(MListBox&) { return false; }
    virtual bool ProcessRClick(MListBox&) { return false; }
    /// Order against a text or another item of the same list (negative, 0, positive).
    virtual int Compare(const MStringT<60>&) const { return 0; }
    virtual int Compare(const MListBoxItem&) const { return 0; }

    /// The height of content in the list's style: at a width, or its least height for a width
    /// below 1. The measure of text and content rows.
    static int MeasureContentHeight(MListBox& list, MContent& content, int width);
};

/// An item that stores its state fields itself.
class MListBoxItemWithFeatures : public MListBoxItem
{
public:
    MListItemState::Set GetState() const override;
    bool HasCheckBox() const override { return HasCheckBoxFlag != 0; }
    void SetHasCheckBox(char has) override { HasCheckBoxFlag = static_cast<uint8_t>(has); }
    int GetCheck() const override { return Check; }
    void SetCheck(int check) override { Check = static_cast<uint8_t>(check); }
    bool IsEnabled() const override { return Enabled != 0; }
    void SetEnabled(char enabled) override { Enabled = static_cast<uint8_t>(enabled); }
    bool IsSelected() const override { return Selected != 0; }
    void SetSelected(char selected) override { Selected = static_cast<uint8_t>(selected); }

    uint8_t Check = 0;
    uint8_t Enabled = 1;
    uint8_t Selected = 0;
    uint8_t FourthFlag = 0;
    uint8_t HasCheckBoxFlag = 1;
};

/// An item whose check also goes through a storage, so a check box in a list can write straight
/// into a caller's boolean.
class MListBoxItemWithFeaturesAndCheckStorage : public MListBoxItemWithFeatures
{
public:
    /// Stores check, marks the storage changed and writes (check != 0) through it.
    void SetCheck(int check) override;
    /// Binds the check to a caller's boolean (Binding), or back to the own one (empty storage).
    void SetCheckStorage(const MTypeStorage<bool, bool>& storage) { CheckStorage.Apply(storage); }

    MTypeStorage<bool, bool> CheckStorage;
    uint8_t CheckChanged = 0;
};

/// A row holding one text, which is also its identifier.
class MListBoxStringItem : public MListBoxItemWithFeaturesAndCheckStorage
{
public:
    explicit MListBoxStringItem(const MStringT<60>& text) : Text(text) {}

    int GetItemHeight(MListBox& list, int width, MListItemState::Set state) override;
    MContent GetContent(MListBox& list, MListItemState::Set state) override;
    bool CanGenerateID() const override { return true; }
    MStringT<60> GetItemID() const override { return Text; }
    /// Whole-text order ignoring ASCII case and diacritics.
    int Compare(const MStringT<60>& text) const override;
    int Compare(const MListBoxItem& other) const override;

    MStringT<60> Text;
    MListBoxUserObject UserObject;
};

/// A row whose look is a full content (text, icon, bitmap or mark-up); its text identifies it.
class MListBoxContentItem : public MListBoxItemWithFeatures
{
public:
    MListBoxContentItem();
    explicit MListBoxContentItem(const MContent& content);

    int GetItemHeight(MListBox& list, int width, MListItemState::Set state) override;
    MContent GetContent(MListBox&, MListItemState::Set) override { return Content; }
    bool CanGenerateID() const override { return true; }
    MStringT<60> GetItemID() const override { return Content.GetText(); }
    int Compare(const MStringT<60>& text) const override;
    int Compare(const MListBoxItem& other) const override;
    /// The content attributes, then "check", "hascheckbox", "enabled", "selected" when present.
    void LoadDefinition(MXmlItem& element);

    MContent Content;
    MListBoxUserObject UserObject1;
    MListBoxUserObject UserObject2;
    MStringT<60> UserText;
};

/// The supplier of a list box's rows.
class MListBoxItemProvider
{
public:
    virtual ~MListBoxItemProvider() = default;

    /// Called before each layout, measuring and painting pass.
    virtual void UpdateProvider() {}
    virtual int GetCount() = 0;
    /// The item of a valid row (0 .. count - 1).
    virtual MListBoxItem* GetItem(int index) = 0;
    /// Row of an item, -1 when absent.
    virtual int GetIndexOf(MListBoxItem& item) = 0;
    virtual bool IsMovable(int index) { return GetItem(index)->IsMovable(); }
    virtual bool IsDraggable(int index) { return GetItem(index)->IsDraggable(); }
    /// Moves a row; the index to treat as its new place, negative to refuse.
    virtual int Move(int from, int to) = 0;
    /// Moves the rows from[j] to to[j] as one drag step by delta; order[i] is the old row that
    /// ends at i. The base moves them one by one (from the last when delta > 0).
    virtual void Reorder(const std::vector<int>& order, const std::vector<int>& from,
                         const std::vector<int>& to, int delta)
    {
        (void)order;
        const int k = static_cast<int>(from.size());
        for (int n = 0; n < k; ++n) {
            const size_t j = static_cast<size_t>(delta > 0 ? k - 1 - n : n);
            Move(from[j], to[j]);
        }
    }
};

/// Rows from an MList of owned item pointers; deletes the list (and so its items) when it owns
/// it.
template <class L>
class MListBoxItemProvider_FromList : public MListBoxItemProvider
{
public:
    MListBoxItemProvider_FromList(L* list, char ownsList)
        : List(list), OwnsList(static_cast<uint8_t>(ownsList))
    {}
    ~MListBoxItemProvider_FromList() override
    {
        if (OwnsList != 0)
            delete List;
    }
    MListBoxItemProvider_FromList(const MListBoxItemProvider_FromList&) = delete;
    MListBoxItemProvider_FromList& operator=(const MListBoxItemProvider_FromList&) = delete;

    int GetCount() override { return List != nullptr ? List->GetCount() : 0; }
    MListBoxItem* GetItem(int index) override { return AsItem((*List)[index]); }
    int GetIndexOf(MListBoxItem& item) override
    {
        const int count = GetCount();
        for (int i = 0; i < count; ++i)
            if (AsItem((*List)[i]) == &item)
                return i;
        return -1;
    }
    /// Equal indices change nothing; otherwise both are clamped and the row taken out and put
    /// back; returns to as given.
    int Move(int from, int to) override
    {
        if (from == to)
            return to;
        const int count = GetCount();
        if (count == 0)
            return to;
        const int a = std::clamp(from, 0, count - 1);
        const int b = std::clamp(to, 0, count - 1);
        if (a != b) {
            auto* items = List->GetItems();
            auto moved = items[a];
            if (a < b)
                std::copy(items + a + 1, items + b + 1, items + a);
            else
                std::copy_backward(items + b, items + a, items + a + 1);
            items[b] = moved;
        }
        return to;
    }
    /// One pass over the list instead of a move per row.
    void Reorder(const std::vector<int>& order, const std::vector<int>&, const std::vector<int>&,
                 int) override
    {
        const int count = GetCount();
        auto* items = List->GetItems();
        std::vector<std::remove_reference_t<decltype(items[0])>> old(items, items + count);
        for (int i = 0; i < count; ++i)
            items[i] = old[static_cast<size_t>(order[static_cast<size_t>(i)])];
    }

    L* List;
    uint8_t OwnsList;

private:
    template <class T>
    static MListBoxItem* AsItem(T* entry)
    {
        return static_cast<MListBoxItem*>(entry);
    }
};
