#pragma once

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "gui/core/MControlTypes.h"
#include "kernel/MColor.h"
#include "kernel/MRectT.h"
#include "kernel/MVector2DT.h"

#include <atomic>

class MCheckBox;
class MControl;
class MCursor;
class MDrawer;
class MFont;
class MKnob;
class MResourceLibrary;
class MStream;
class MStringList;
class MWindowsModule;
class MXmlItem;
class MScrollBar;
class MTracker;
class MCaptionButton;
class MVTracker;
struct MSystemEventParams;

/// What the control core needs of a style: unit conversion, frames and captions, borders and
/// spacings. The base is a frameless style without caption, borders or spacing at factor 1;
/// the style system derives from it. GUI thread only.
class MStyle
{
public:
    virtual ~MStyle() = default;

    // --- Resources, configuration and set-up -----------------------------------------------------

    /// Users of the style in the GUI root's registry; the registry deletes it at 0.
    std::atomic<int32_t> UseCount{0};
    /// The GUI module the style serves; null until Initialize or the registry sets it.
    MWindowsModule* Module = nullptr;

    /// Reads the style's resource library; the base offers none (MException, code 1).
    virtual void Load(MStream& stream);
    /// Writes the resource library; the base offers none (MException, code 1).
    virtual void Save(MStream& stream);
    /// Takes the heap library as the style's own; the base offers none (MException, code 1).
    virtual void SetResourceLibrary(MResourceLibrary& library);
    /// The folder of the style files: the global data folder's "MStyles".
    virtual MStringT<60> GetResourcePath();
    /// Appends the names of the available style files; the base knows none.
    virtual void GetResourceList(MStringList&) {}
    /// Applies a configuration element; the base has no configuration.
    virtual void LoadConfiguration(MXmlItem&) {}
    /// Writes the configuration into an element.
    virtual void SaveConfiguration(MXmlItem&) {}
    /// True when the element describes the configuration in force; the base: false.
    virtual bool IsSameConfiguration(MXmlItem&) { return false; }
    /// A new style of the same class without resources or configuration. The base throws
    /// 'Service "Clone style" is not implemented.' (code 1).
    virtual MStyle* Duplicate();
    /// Builds everything the style answers with; the base stores the module.
    virtual void Initialize(MWindowsModule& module);
    /// The style's configuration panel inside parent; the base has none.
    virtual MControl* ShowConfiguration(MControl&) { return nullptr; }
    /// The colour laid over an inactive window; the base: transparent.
    virtual MColor GetInactiveColor(MControl*) { return MColor(0, 0, 0, 0); }

    /// The style that serves the window; the base serves every window itself.
    virtual MStyle& GetStyleForWindow(MControl& window);
    /// Scale of the style's sizes.
    virtual double GetResizeFactor() const { return 1.0; }
    /// Standard units to pixels: times the resize factor, rounded half to even, when the
    /// factor differs from 1 by 0.01 or more.
    int ConvertStandardX(int length) const;
    /// As ConvertStandardX, vertically.
    int ConvertStandardY(int length) const;
    /// An integer metric.
    virtual int GetMetrics(MStyleMetrics::Enum) { return 0; }

    /// Sets the control up for this style.
    virtual void InitControl(MControl&) {}
    /// Undoes InitControl.
    virtual void DestroyControl(MControl&) {}
    /// The control that shows one of the control's caption buttons; null when none.
    virtual MControl* GetCaptionButtonControl(MControl&, MCaptionButton&) { return nullptr; }
    /// Sets the control's own area and client area (relative to its position) for its size:
    /// the base gives both the whole effective size.
    virtual void SetupControlClientArea(MControl& control, MRectT<int>& controlRect, MRectT<int>& clientRect);
    /// Border the layouts keep around the control at least.
    virtual MVector2DT<int> GetDefaultLayoutBorder(MControl&) { return {}; }
    /// Size of the control while collapsed.
    virtual MVector2DT<int> GetCollapsedControlSize(MControl& control);
    /// Smallest client area of the control.
    virtual MVector2DT<int> GetMinimalClientSize(MControl&) { return {}; }
    /// Outer size for a client size (frame and caption added).
    virtual MVector2DT<int> ClientAreaSizeToSize(MControl& control, MVector2DT<int> clientSize, char);
    /// Client length along one axis (vertical when set) for an outer length.
    virtual int GetClientSizeFromSize(MControl& control, char vertical, int size);
    /// Outer length along one axis for a client length.
    virtual int GetSizeFromClientSize(MControl& control, char vertical, int size);
    /// Sets the window's minimal size anew after a control collapsed.
    virtual void SetMinimalSizeAfterCollapse(MControl&) {}

    /// Told before the control paints.
    virtual void PreparePainting(MControl&) {}
    /// May take an event before the control does; non-zero when it did.
    virtual int Event(MControl&, const MSystemEventParams&) { return 0; }
    /// The cursor shown for a standard value over the control; the base gives the standard
    /// cursor itself.
    virtual MCursor& GetCursor(int value, MControl& control, MControlState::Set state);
    /// True when a point of the window (window coordinates) lies in its caption; the base has
    /// no caption.
    virtual bool IsInsideControlCaption(MControl&, MVector2DT<int>) { return false; }

    // --- What style drawers ask (control may be null) -----------------------------------------

    /// The standard icon as a coverage mask; the base has none and gives an empty mask.
    virtual MAlphaMask& GetIcon(MStdIcon::Enum icon, MControl* control, MControlState::Set state);
    /// The standard message bitmap; the base has none and gives an empty bitmap.
    virtual MBitmap& GetBitmap(MStdBitmap::Enum bitmap, MControl* control, MControlState::Set state);
    /// The standard font; the base has no fonts and throws MException (0).
    virtual MFont& GetFont(MStdFont::Enum font, MControl* control, MControlState::Set state);
    /// The standard colour; the base gives opaque black for every colour.
    virtual MColor GetColor(MStdColor::Enum colour, MControl* control, MControlState::Set state);
    /// The colour adapted to the control and its state; the base leaves it unchanged.
    virtual MColor AdjustColor(MColor colour, MControl*, MControlState::Set) { return colour; }
    /// The standard colour of a text drawn at opacity on backdrop, or, when the backdrop's alpha is
    /// 0, on what the control lies on (GetBackdrop); the base gives GetColor at that opacity.
    virtual MColor GetTextColor(MStdColor::Enum colour, MControl* control, MControlState::Set state, MColor,
                                uint8_t opacity)
    {
        return GetColor(colour, control, state).Faded(opacity);
    }
    /// The colour the control's content is drawn on, opaque, as far as the style knows it; alpha
    /// 0 where it does not, as in the base.
    virtual MColor GetBackdrop(MControl&) { return MColor(); }
    /// Paints the control's background; true when its content is to be painted too. The
    /// frameless base paints only scroll bars (PaintScrollBar).
    virtual bool PaintBackground(MControl& control, MDrawer& drawer);
    /// The colour of a value control's value bar (its alpha and colourising applied); the base
    /// gives the shape colour.
    virtual MColor GetValueButtonColor(MControl& control);
    /// The knob's smallest client area; the base answers (0, 0).
    virtual void GetKnobMinimalClientAreaSize(MKnob&, int& width, int& height)
    {
        width = 0;
        height = 0;
    }
    /// The ratio of a horizontal tracker's position x (control coordinates); the base maps the
    /// control's area linearly, clamped to 0..1.
    virtual double GetTrackerRatio(MTracker& tracker, int x);
    /// The rectangle of a tracker's handle; the base has none (empty).
    virtual MRectT<int> GetTrackerButtonArea(MTracker&) { return {0, 0, -1, -1}; }
    /// The rectangle of a vertical tracker's handle; the base has none (empty).
    virtual MRectT<int> GetVTrackerButtonArea(MVTracker&) { return {0, 0, -1, -1}; }
    /// The part of a progress bar or tracker its value fills (control coordinates) and whether a
    /// text over it is drawn inverted; empty for other controls, and in the base.
    virtual MRectT<int> GetValueFill(MControl&, char& inverted)
    {
        inverted = 0;
        return {0, 0, -1, -1};
    }
    /// The text-shadow alpha of the control's type; 0 means none. The base answers 255.
    virtual uint8_t GetTextShadowAlpha(MControl&) { return 255; }
    /// Paints one tab of a tab set over rect (control coordinates); the base frames it in the
    /// drawer's shape colour and fills the selected one with that colour at a quarter.
    virtual void PaintTabSetButton(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected);
    /// Paints one menu-bar item's frame over rect (control coordinates): the base fills the
    /// selected one with the drawer's shape colour at a quarter, at an eighth when it is disabled.
    virtual void PaintMenuBarItem(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected,
                                  char enabled);
    /// Paints a splitter bar over rect; orientation 2 is a column bar (vertical), 1 a row bar.
    /// The base fills it with the shape colour, at half strength unless pressed.
    virtual void PaintSplitter(MControl& control, MDrawer& drawer, MRectT<int> rect, int orientation,
                               char pressed);
    /// A list, tree or menu item's background; item holds MListItemState bits (enabled, selected),
    /// showSelector asks for the row-under-cursor look too. The base fills a selected row with the
    /// shape colour at a third.
    virtual void PaintControlItem(MControl& control, MDrawer& drawer, MRectT<int> rect, uint8_t item,
                                  char showSelector);
    /// A list or tree item's check box over rect, in the check state of item's MListItemState bits
    /// (0 off, 1 or 3 on, 2 grayed) and the drawer's control state. The base frames it in the
    /// shape colour and fills its inside inset by 2, at half alpha for grayed.
    virtual void PaintControlCheck(MControl& control, MDrawer& drawer, MRectT<int> rect, uint8_t item);
    /// A tree node's open or closed mark over rect, its cross lines through (x, y); the base
    /// frames rect in the shape colour.
    virtual void PaintTreeControlParentCross(MControl& control, MDrawer& drawer, MRectT<int> rect, int x,
                                             int y, char open);
    /// One tree line from a to b (horizontal or vertical); the base fills it in the shape colour.
    virtual void PaintTreeControlLine(MControl& control, MDrawer& drawer, MVector2DT<int> a,
                                      MVector2DT<int> b);
    /// The colour of a selector's selected item; the base gives the shape colour.
    virtual MColor GetSelectorColor(MControl& selector);
    /// Size of the mark column a check box keeps inside its client area before the label (width)
    /// and the mark's height; the base: a 9-unit box and 3 units of space. A style whose border
    /// already holds the column answers width 0.
    virtual MVector2DT<int> GetCheckBoxMarkSize(MCheckBox& box);
    /// Paints a check box's mark for a state (0 off, 1 on, else grayed) into its column, or the
    /// box's own image for the state (MCheckBox::GetImage) when it has one: the base frames a box at the
    /// column's left, centred vertically, in the shape colour, fills its inside inset by 2 for on and a 3-row
    /// bar there for grayed, at half alpha while the box is disabled. A radio button (in a group or marked as
    /// one) gets a ring and a disc inside it for on instead.
    virtual void PaintCheckBoxMark(MCheckBox& box, MDrawer& drawer, MRectT<int> column, int state);

    // --- Scroll bars ----------------------------------------------------------------------------

    /// Thickness of scroll bars; the base: 12 standard units.
    virtual int GetScrollBarSize(MScrollBar& bar);
    /// Length of a bar's arrow buttons along the bar; the base: square arrows, as long as the
    /// bar is thick.
    virtual int GetScrollBarArrowLength(MScrollBar& bar);
    /// Shortest locator along the bar; the base: 16 standard units.
    virtual int GetScrollBarMinLocatorLength(MScrollBar& bar);
    /// The bar's mouse handling: its default handling with this style's arrow length.
    virtual void ProcessScrollBarMouseEvent(MScrollBar& bar, const MSystemEventParams& params);
    /// The cursor over a point of the bar (control coordinates): its default answer with this
    /// style's arrow length.
    virtual int GetScrollBarCursor(MScrollBar& bar, const MVector2DT<int>& point, MCursor** cursor);
    /// Paints a bar: the base fills the trough with the shape colour at a quarter, frames each
    /// arrow button at half with a full triangle inside pointing outwards, and fills the locator
    /// in the full colour; everything at half alpha while the bar is disabled.
    virtual void PaintScrollBar(MScrollBar& bar, MDrawer& drawer);

private:
    MAlphaMask mNoIcon;
    MBitmap mNoBitmap;
};
