#pragma once

#include "gui/core/MControl.h"

/// Places the children of a control in part of its client rectangle and hands the rest on to
/// the next layout; measures what its children need and whether they let the control grow.
/// Holds its controls without owning them; the owning control deletes its layouts. A control
/// registered with a layout is placed by it (ClientControl) and knows it (ParentLayout); its
/// destruction takes it out. GUI thread only.
class MLayout
{
public:
    /// Reads a child's size for the layouts.
    class SizeComputer
    {
    public:
        virtual int GetW(MControl& control) = 0;
        virtual int GetH(MControl& control) = 0;

    protected:
        ~SizeComputer() = default;
    };
    /// Current sizes, never below the minimal size, borders included.
    class CurrentSizeComputer final : public SizeComputer
    {
    public:
        int GetW(MControl& control) override;
        int GetH(MControl& control) override;
    };
    /// Minimal sizes (current sizes of fixed children), borders included.
    class MinimalSizeComputer final : public SizeComputer
    {
    public:
        int GetW(MControl& control) override;
        int GetH(MControl& control) override;
    };

    /// A layout appended to the control's Layouts (the control owns it).
    explicit MLayout(MControl& control);
    /// A layout of no control (the edges of the corner layout).
    MLayout();
    /// Unregisters every control.
    virtual ~MLayout();
    MLayout(const MLayout&) = delete;
    MLayout& operator=(const MLayout&) = delete;

    /// Reads "layoutspace", "deflayoutborderx" and "deflayoutbordery".
    virtual void LoadDefinition(MXmlItem& item);
    /// Reads a placed control's own attributes; the base reads none.
    virtual void LoadControlDefinition(MControl&, MXmlItem&) {}
    /// Marks the control as placed here and appends it.
    virtual void RegisterControl(MControl& control);
    /// Removes the control (if present) and clears its placement marks.
    virtual void UnregisterControl(MControl& control);
    /// Registers the control and resets its LayoutSpan.
    virtual void Add(MControl& control);
    /// Unregisters the control.
    virtual void Delete(MControl& control) { UnregisterControl(control); }
    /// Sets a column span; only the grid has columns.
    virtual void SetHSpan(MControl&, int, char) {}
    /// Places the children in r and returns what is left.
    virtual MRectT<int> ExecuteLayout(MControl&, MRectT<int> r) { return r; }
    /// Adds what the children need to the record, measured with computer.
    virtual void GetSizeOrMinSize(MControl&, MLayoutMeasure&, SizeComputer&) {}
    /// GetSizeOrMinSize with minimal sizes.
    virtual void GetMinSize(MControl& owner, MLayoutMeasure& m);
    /// GetSizeOrMinSize with current sizes.
    void GetSize(MControl& owner, MLayoutMeasure& m);
    /// Bit 1: the control can usefully grow in width; bit 2: in height.
    virtual uint8_t DetectResizability() { return 0; }

    /// Adds the control, then moves it to index (clamped to 0) when that is not the end.
    void Insert(int index, MControl& control);
    /// The spacing between strips: max(0, the style's DefLayoutSpace + LayoutSpace); 0 without
    /// a registered control.
    int GetLayoutSpacing() const;
    /// The style serving the window of the first registered control (the module's default
    /// without one).
    MStyle* GetFirstControlStyle() const;

    /// Registered controls in registration order; not owned.
    MPointerList<MControl, 0> Controls;
    /// Pixels added to the style's default layout space.
    int32_t LayoutSpace = 0;
    /// When 0 or more, the x of LayoutBorder of controls registered afterwards.
    int32_t DefaultLayoutBorderX = -1;
    /// When 0 or more, the y of LayoutBorder of controls registered afterwards.
    int32_t DefaultLayoutBorderY = -1;
};
