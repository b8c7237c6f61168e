#pragma once

#include "gui/core/MControl.h"
#include "kernel/MOrientation.h"

#include <cstdint>

/// A horizontal or vertical scroll bar over an integer range Min..Max (inclusive) showing
/// PageSize units from Position. The style paints it, answers its mouse and cursor and calls
/// back into CalculateLocatorPosition and the Default... routines with its own arrow length. A
/// change the user makes fires OnChange at once; program changes notify only when asked. The
/// orientation is the control type (hscrollbar or vscrollbar). GUI thread only.
class MScrollBar : public MControl
{
public:
    MScrollBar(MControl& parent, const MStringT<60>& name, MOrientation::Enum orientation, int min, int max,
               int position, int pageSize);

    bool IsHorizontal() const { return ControlType == MControlType::HScrollBar; }
    /// Range, page (1..range length) and position (kept inside), enabled when there is more
    /// than a page; always repaints, and notifies when asked.
    void SetAll(int min, int max, int position, int pageSize, char notify);
    /// Moves to the position (kept inside); false when it did not move.
    bool SetPosition(int position, char notify);
    /// Scrolls the least way that shows first..last; to first when the span exceeds the page.
    void EnsureVisible(int first, int last, char notify);
    void PageUp(char notify);
    void PageDown(char notify);
    void ScrollHome(char notify);
    void ScrollEnd(char notify);
    /// Range 0..100 with a page of 100, then disabled: the owner's content fits.
    void SetFullSize(char notify);

    /// The wanted position kept inside the range (a position and a page counted in 64 bits).
    int ClampPosition(long long position) const;
    /// One arrow step: a sixteenth of the page, at least 1.
    int GetStep() const { return PageSize / 16 > 1 ? PageSize / 16 : 1; }
    /// True when the range holds more units than the page.
    bool IsUsable() const { return static_cast<long long>(Min) + PageSize <= Max; }
    /// The bar's length in pixels along its axis.
    int GetLength() const;

    /// Places the locator (LocatorStart..LocatorEnd) for arrows of buttonLength and a locator at
    /// least minLocatorLength long.
    void CalculateLocatorPosition(int buttonLength, int minLocatorLength);
    /// Arrow presses step, track presses page, the locator is dragged.
    void DefaultProcessScrollBarMouseEvent(int buttonLength, const MSystemEventParams& params);
    /// Move over the locator and while dragging, link over the arrows, arrow elsewhere.
    int DefaultGetScrollBarCursor(int buttonLength, const MVector2DT<int>& point, MCursor** cursor);

    void LoadDefinition(MXmlItem& element) override;
    int Event(const MSystemEventParams& params) override;
    /// Nothing: a scroll bar keeps its state in the manual's pictures.
    void PrepareGenerateDoc() override {}
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    int32_t Position = 0;
    int32_t PageSize;
    int32_t Min;
    int32_t Max;
    int32_t LocatorStart = 0;
    int32_t LocatorEnd = 0;
    /// While the locator is held: the press point minus LocatorStart; -1 otherwise.
    int32_t GrabOffset = -1;
    int32_t Dragging = 0;
    /// Hide the bar instead of disabling it when there is nothing to scroll.
    bool HideWhenUnneeded = false;

private:
    void SetOrientation(bool horizontal);
    /// Enables (or shows) the bar when usable, else disables (or hides) it.
    void ApplyUsable(bool usable);
    /// Clamps, and when it changed repaints and fires OnChange when asked; true when moved.
    bool MoveTo(long long wanted, char notify);
    /// The event's coordinate along the bar, in control coordinates.
    int Coordinate(const MSystemEventParams& params) const;
};
