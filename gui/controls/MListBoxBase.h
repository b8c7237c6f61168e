#pragma once

#include "gui/core/MControl.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"

#include <cstdint>

class MScrollBar;
class MStyle;

/// What list boxes and trees share: the vertical scroll bar (a child in a right-side layout that
/// repaints the control when it moves), the row height and check-box metrics, "itemchecks",
/// "itemheight" and "minvisiblerows", and the queued notifications. GUI thread only.
class MListBoxBase : public MControl
{
public:
    /// Bits of BaseFlags.
    enum : uint8_t
    {
        ItemChecks = 1 << 0,
        ItemHeightInPixels = 1 << 1
    };

    MListBoxBase(MControl& parent, const MStringT<60>& name);

    /// The larger of the font's line height and the request (converted unless already pixels);
    /// a style without fonts leaves the request alone.
    void CalculateItemHeight();
    bool HasItemChecks() const { return (BaseFlags & ItemChecks) != 0; }
    void SetItemChecks(bool on) { BaseFlags = on ? (BaseFlags | ItemChecks) : (BaseFlags & ~ItemChecks); }

    /// The check box of a row: spacing in from its left, centred on a row rowHeight high. The
    /// pop-up menus place their check rows by it too.
    static MRectT<int> CheckBoxRect(const MRectT<int>& row, int rowHeight, int size, int spacing);
    /// The style's check-box size in pixels.
    static int StyleCheckBoxSize(MStyle& style);
    /// The scroll position from position that shows the pixels top to bottom whole in a view of
    /// page pixels, kept within first .. last - page + 1 (last: the last pixel); a row higher
    /// than the view shows its top.
    static long long ScrollToShow(long long top, long long bottom, long long position, long long page,
                                  long long first, long long last);

    void LoadDefinition(MXmlItem& element) override;
    uint8_t DetectResizability() override { return 3; }
    bool HasHelpInfo() override { return true; }

    int32_t ItemHeight = 0;
    MScrollBar* ScrollBar = nullptr;
    /// The selection changed; queued.
    MEvent<MOnNotifyParams> OnSelect;
    /// Enter in a single-selection list where it toggled no check box; queued.
    MEvent<MOnNotifyParams> OnEnter;
    uint8_t BaseFlags = 0;
    int32_t CheckBoxSize = 0;
    int32_t CheckBoxSpacing = 4;
    int32_t MinVisibleRows = 2;
    /// "itemheight": 0 measures the items.
    int32_t ItemHeightRequest = 0;

protected:
    /// Queues OnSelect with this control as the sender.
    void QueueSelect();

private:
    void OnScrollBarChange(MOnNotifyParams& params);
};
