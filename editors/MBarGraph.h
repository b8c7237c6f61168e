#pragma once

#include "editors/MGraph.h"
#include "editors/MGraphWithRanges.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MStyleEnums.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MHashMap.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <algorithm>
#include <cstdint>

class MGraphEditor;

/// The data side of a bar graph over a borrowed array of T and a borrowed count, which the owner
/// sets after construction and keeps alive. A null pointer or a count below 0 gives no items,
/// and no more than kCapacity items are ever read, whatever the count says.
template <class T>
class MBarGraphArrayWithCountBase : public MGraphWithRanges<MGraphWithRangesBase>
{
public:
    /// The most items the arrays behind it hold (the oscillator's harmonics).
    static constexpr int kCapacity = 256;

    /// The count limited to 0 .. kCapacity; 0 without values or count.
    int GetItemCount() const
    {
        if (Values == nullptr || Count == nullptr)
            return 0;
        return std::clamp(*Count, 0, kCapacity);
    }
    double GetItem(int index) const { return static_cast<double>(Values[index]); }
    void SetItem(int index, double value) { Values[index] = static_cast<T>(value); }
    bool IsItemHighlighted(int) const { return false; }
    MStringT<60> GetItemLabel1(int) const { return {}; }
    MStringT<60> GetItemLabel2(int) const { return {}; }

    T* Values = nullptr;
    int32_t* Count = nullptr;
    double Minimum = 0.0;
    double Maximum = 1.0;
    /// The bars grow from it; a reset writes it.
    double DefaultValue = 0.0;
    /// 2 or more snaps drawn values to StepCount - 1 equal intervals.
    int32_t StepCount = 1;
    MStdColor::Enum BarColor = MStdColor::Shape;
    MStdColor::Enum HighlightColor = MStdColor::Blue;
    /// Scales the bar colour's alpha: ((alpha + 1) x FillAlpha) >> 8.
    uint8_t FillAlpha = 220;
};

/// The harmonics' side: the octaves of the fundamental (items 0, 1, 3, 7, ...) are highlighted
/// and labelled "Fundamental", "+1 oct", "+2 oct", ...
template <class Base>
class MBarGraphHarmonicsBaseT : public Base
{
public:
    /// True when index + 1 is a power of two.
    bool IsItemHighlighted(int index) const
    {
        const unsigned n = static_cast<unsigned>(index) + 1u;
        return index >= 0 && (n & (n - 1)) == 0;
    }
    MStringT<60> GetItemLabel1(int index) const;
    MStringT<60> GetItemLabel2(int) const { return {}; }
};

/// A graph that shows the items of its data side T as a row of bars and lets the user draw them
/// with the mouse: a drag sets the bar under the pointer, Ctrl fine-tunes the first bar touched
/// while the pointer is held in place, a right click opens a menu or resets the bar (swapped by
/// "RightClickDefault"). Bars grow from the default value. Each of 16 input contacts has its own
/// drag state; events of other contacts are not taken. OnChange fires after every edit. Vertical
/// labels are rendered once per bar and cached. GUI thread only.
template <class T>
class MBarGraph : public T
{
public:
    /// Bits of BarFlags.
    enum : uint8_t
    {
        /// Bars side by side along x with values along y; clear: stacked along y, values along x.
        BarsAlongX = 0x01,
        /// Bars keep the bar colour's alpha; clear: modulated per item.
        KeepAlpha = 0x02
    };
    static constexpr int kContactCount = 16;

    /// A label rendered for one bar, with the text it was rendered for.
    class AlphaMask : public MAlphaMask
    {
    public:
        MStringT<60> Text;
    };

    /// The drag state of one input contact.
    struct ContactSlot
    {
        uint8_t Dragging = 0;
        uint8_t RightPressed = 0;
        /// The bar a Ctrl-drag edits; -1 until it touches one.
        int32_t LockedIndex = -1;
    };

    MBarGraph();
    ~MBarGraph() override;

    /// The bar at a position in editor coordinates, as the paint places bars; -1 when none.
    int ItemAtPos(MGraphEditor& editor, MVector2DT<int> position);
    /// Sets item index to value clamped into the range, fires OnChange and repaints the editor.
    void EditItem(MGraphEditor& editor, int index, double value);

    void Paint(MGraphEditor& editor, MDrawer& drawer) override;
    int Event(MGraphEditor& editor, const MSystemEventParams& params) override;
    /// "pen" while contact 0 drags ("hollow" with Ctrl held), else "arrow"; never -1.
    int GetCursor(MGraphEditor& editor, MVector2DT<int> position, MCursor** cursor) override;
    /// Forgets the editor the right-click menu was opened in.
    void LeftEditor(MGraphEditor& editor) override;

    /// Pops up "Default value" (and "Help" when the editor has a help text) for an item.
    void OnRightClickMenu(MGraphEditor& editor, int index);
    void OnRightClickMenuHandler(MOnNotifyParams& params);

    /// Bar index to its rendered label; masks owned.
    MHashMapT<int, MItemType::Plain, AlphaMask, MItemType::Owned> LabelMasks;
    ContactSlot Contacts[kContactCount];
    /// The pointer at the last fine-drag step, in editor coordinates.
    MVector2DT<int> LastPosition;
    MEvent<MOnItemParams<int>, MHandlerNoAdditionals> OnChange;
    uint8_t BarFlags = BarsAlongX | KeepAlpha;
    /// Where the right-click menu was opened; not owned.
    MGraphEditor* MenuEditor = nullptr;
    int32_t MenuIndex = -1;

private:
    /// The right-click action: reset or menu, as "RightClickDefault" and Ctrl decide.
    void RightClick(MGraphEditor& editor, const MSystemEventParams& params, MVector2DT<int> position);
    /// One step of a drag; 1 when it edited a bar.
    int Drag(MGraphEditor& editor, const MSystemEventParams& params, ContactSlot& slot,
             MVector2DT<int> position);
    void PaintLabel(MDrawer& drawer, int index, const MStringT<60>& label, const MRectT<int>& rect,
                    MColor colour);
};

using MBarGraphHarmonics = MBarGraph<MBarGraphHarmonicsBaseT<MBarGraphArrayWithCountBase<float>>>;

extern template class MBarGraphHarmonicsBaseT<MBarGraphArrayWithCountBase<float>>;
extern template class MBarGraph<MBarGraphHarmonicsBaseT<MBarGraphArrayWithCountBase<float>>>;
