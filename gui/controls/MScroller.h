#pragma once

#include "gui/content/MContent.h"
#include "gui/core/MControl.h"
#include "gui/core/MWindow.h"
#include "kernel/MSet.h"

class MLayoutCorner;
class MScrollBar;

/// A scrolled view: the container child holds the scrolled controls, and a horizontal and a
/// vertical scroll bar move it when it is larger than the visible area. Orientations: 1 scrolls
/// horizontally, 2 vertically. The bars' last position shows the container's end exactly. Owns
/// its children like every control. GUI thread only.
class MScroller : public MControl
{
public:
    static constexpr char kHorizontal = 1;
    static constexpr char kVertical = 2;

    MScroller(MControl& parent, const MStringT<60>& name, MSet<char> orientations, MControlType::Enum type);

    /// Re-detects the container's minimal size and lays out again.
    void Actualise() override;
    /// The base, then "hscrollbar" and "vscrollbar" (flags) turn scrolling along that axis on or off.
    void LoadDefinition(MXmlItem& element) override;
    /// The container's minimal width and height, along the axes that do not scroll.
    void GetMinimalClientAreaSize(int& width, int& height) override;
    /// Both axes: a scroller can always grow.
    uint8_t DetectResizability() override { return 3; }
    /// Shows the bars of the scrolled axes and places the container at the bars' positions.
    void InitializeControl() override;
    /// The wheel goes to the bars without a modifier when allowed, else with Command, Option
    /// or Shift; everything else to the base.
    int Event(const MSystemEventParams& params) override;

    MSet<char> Orientations;
    MScrollBar* VerticalBar;
    MScrollBar* HorizontalBar;
    /// The parent of the scrolled controls.
    MControl* Container;
    /// The wheel scrolls without a modifier key.
    bool WheelWithoutModifier = false;

protected:
    void InitializeState() override;

private:
    void OnScrollBarMove(MOnNotifyParams& params);
    /// Sets one bar for the visible extent and returns the container's offset and extent.
    void PlaceAlong(MScrollBar& bar, bool scrolls, int visible, int minimal, int& offset, int& extent);

    MLayoutCorner* mCorner;
};

/// A vertical scroller showing one content (usually a long text) as a wrapping multi-line
/// static; with autoSize it sizes itself to a pleasant share of the screen.
class MViewer : public MScroller
{
public:
    MViewer(MControl& parent, const MStringT<60>& name, MContent content, char autoSize);

    /// The static text showing the content.
    MControl* Text;
};

/// A top-level window holding one viewer of the content, with OK and Cancel or a Close button.
/// The title is "Information" when empty.
class MViewerWindow : public MWindow
{
public:
    MViewerWindow(MControl& parent, const MStringT<60>& name, const MContent& content,
                  const MStringT<60>& title, char okCancel, const MContent& button1, const MContent& button2);

    /// Home, End, Page Up, Page Down and the vertical arrows that no control took scroll the text.
    int PostEvent(const MSystemEventParams& params) override;

    MViewer* Viewer;
};
