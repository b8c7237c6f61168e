#pragma once

#include "gui/core/MControlTypes.h"
#include "gui/core/MSystemEventParams.h"
#include "kernel/MColor.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MEventTarget.h"
#include "kernel/MList.h"
#include "kernel/MRectT.h"
#include "kernel/MString.h"
#include "kernel/MTagSet.h"
#include "kernel/MTypeStorage.h"
#include "kernel/MVector2DT.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>

class MDrawer;
class MLayout;
class MRenderer;
class MStyle;
class MWindowSystem;
class MWindowsModule;
class MXmlItem;

/// A measurement record of the layouts: what the layouts asked so far take from the client
/// rectangle, what the rest must still hold, and the spacing left beside each strip.
struct MLayoutMeasure
{
    int UsedWidth = 0;
    int UsedHeight = 0;
    int InnerWidth = 0;
    int InnerHeight = 0;
    int GapLeft = 0;
    int GapTop = 0;
    int GapRight = 0;
    int GapBottom = 0;
};

/// The base of every window and widget. A control is made with its parent and a name and owns
/// its children and layouts; a control made under the desktop is a top-level window. Every
/// link to a control (its parent's hover, capture and focus paths, the window's focus ring and
/// focused control, default buttons, drag source, layout slots) is cleared when it is deleted
/// or moved, so handlers may delete controls; during a dispatch, Destroy defers the deletion
/// until the dispatch returns. GUI thread only.
class MControl : public MEventTarget
{
public:
    /// A control under parent, named name; under the desktop it becomes a window.
    MControl(MControl& parent, const MStringT<60>& name);
    /// A parentless control with the defaults (the desktop of the GUI module).
    MControl();
    /// Deletes layouts, caption and children, clears every link to this control.
    ~MControl() override;
    MControl(const MControl&) = delete;
    MControl& operator=(const MControl&) = delete;

    /// Writes every default of the fields and flags; ID becomes "IDNotDefined".
    void SetupStateDefaults();

    // --- Flags --------------------------------------------------------------------------------

    bool HasFlag(uint64_t bits) const { return (Flags & bits) != 0; }
    void SetFlag(uint64_t bits, bool on) { Flags = on ? (Flags | bits) : (Flags & ~bits); }
    bool HasFlag2(uint32_t bits) const { return (Flags2 & bits) != 0; }
    void SetFlag2(uint32_t bits, bool on) { Flags2 = on ? (Flags2 | bits) : (Flags2 & ~bits); }

    // --- Tree ---------------------------------------------------------------------------------

    /// Moves the control under another parent, or makes it a window with null.
    void SetParent(MControl* parent);
    /// Deletes the children from index first on (keeping KeepOnPartialDestroy ones when first
    /// is above 0) and all layouts; true when a deleted control had the focus.
    bool DestroyControls(int first);
    /// Deletes the control now, or after the running dispatch returns.
    void Destroy();
    /// The ids up to the window, each cut to length, outermost first, joined with "_".
    MStringT<60> GetCompoundID(int length) const;
    /// Number of all descendants.
    int GetSubControlTotalCount() const;
    /// True for a window.
    bool IsTopLevel() const { return Window == this; }
    /// Links the subtree into the focus chain after previous; returns the last one linked.
    MControl* ActualiseControlChain(MControl* previous);
    /// Sets every descendant's Window to this control's.
    void PropagateWindowToSubControls();
    /// Makes child the control that fills the client area.
    void SetClientLayout(MControl* child);
    /// True when ancestor is this control or above it.
    bool IsDescendantOf(const MControl* ancestor) const;

    // --- Initialisation and sizes --------------------------------------------------------------

    /// Re-initialises the control when its window is initialised.
    void Initialize();
    /// Forgets the minimal size and re-initialises (or only re-detects before the window's first
    /// initialisation).
    void ReInitialize();
    /// Size 0, 0 for every client control of the subtree that resets its size.
    void SetupDefaultSize();
    /// Size, widened and heightened to the collapsed size while collapsed.
    MVector2DT<int> GetEffectiveSize() const;
    /// True while the collapsed storage holds true.
    bool IsCollapsed() const { return Collapsed.Get() != 0; }
    /// Detects MinimalSize from content, children, layouts and style.
    void DetectMinimalSize();
    /// Chooses a plastic shape close to the screen's.
    void PlasticAdaptSize(int& width, int& height);
    /// Applies a size; re-lays out as needed.
    void SetSize(MVector2DT<int> size);
    /// Detects the minimal size again without re-initialising; with setSize never shrinks.
    void RedetectMinimalSizeAndSetSizeToMinimum(char setSize);
    /// The visible area of the window's screen in platform units.
    MVector2DT<int> GetScreenSizeDPI();
    /// True when the control may collapse and shows the collapse button.
    bool IsShowCollapseButton() const;
    /// The window's first initialisation: focus ring, minimal size, centring, layout.
    void FirstInitialize();
    /// Initialises the control and its visible subtree.
    void InitializeAllControls();
    /// Runs the layouts on the client rectangle and places the client-layout control.
    void ExecuteLayout();
    /// Places the control inside r (parent's client coordinates).
    void LayoutItself(const MRectT<int>& r);
    /// Where the control's own (0, 0) lies in its parent's coordinates: Position, plus the
    /// parent's scroll offset unless an overlay, plus the client area's corner unless a client
    /// control. (0, 0) without a parent.
    MVector2DT<int> GetOriginInParent() const;
    /// Deletes every layout.
    void ClearLayouts();

    // --- Visibility, enabling, collapsing, captions --------------------------------------------

    void SetEnabled(char enabled);
    bool IsEnabled() const;
    /// True when the visible state changed.
    bool SetVisible(char visible);
    /// Positive effective size and every Visible flag up the tree.
    bool IsVisible() const;
    /// Only the Visible flags up the tree (the top one only with includeTop).
    bool IsVisibleButMayBeEmpty(char includeTop) const;
    /// Shows a window.
    void Show();
    /// Tells the subtree that it is being hidden.
    void NotifyHide();
    /// Changes the collapsed storage (binding, value or empty).
    void SetCollapsed(MTypeStorage<char, char> collapsed);
    void SetCaption(const MStringT<60>& text, MCaptionType::Enum type);
    void SetCaptionType(MCaptionType::Enum type);
    const MStringT<60>& GetCaptionText() const { return CaptionText; }

    // --- Styles, colours, state ------------------------------------------------------------------

    /// The window's Style, or the module's default style.
    MStyle& GetMainStyle() const;
    /// The style serving this control's window.
    MStyle& GetWindowStyle() const;
    /// Sets the window's style and re-initialises when it changes the effective style.
    void SetStyle(MStyle* style);
    /// Takes over the Style of other's window when it differs from this window's.
    void SetStyle(MControl* other);
    /// Forgets structure, style and minimal size before the window's style changes.
    void PrepareChangeStyle();
    /// Forgets hover and focus paths below this control before its structure changes.
    void PrepareStructuralChange();
    void SetFont(int font) { Font = font; }
    /// Colorize, its alpha 0 when colourising of its kind is off.
    MColor GetColorizeValue() const;
    /// The type of the nearest container ancestor; window when none.
    int GetContainerType() const;
    /// The window system, null without a GUI root.
    static MWindowSystem* GetWindowSystem();

    // --- Scale and handlers -------------------------------------------------------------------------

    /// Scales the displayed size by newFactor / oldFactor (truncating), re-initialises and tells
    /// AfterChangeSize.
    void DPIChanged(double oldFactor, double newFactor);
    /// Runs the OnChange handlers now; a handler's MException is dropped, anything else is
    /// reported as "SYSTEM EXCEPTION! ExecuteOnChange".
    void ExecuteOnChangeImmediately();
    /// Raises this control's OnChange through the global event processor.
    void OnChangeForward(MOnNotifyParams& params);
    /// Calls Actualise.
    void OnPerformActualise(MOnNotifyParams& params);
    /// Calls Invalidate.
    void OnPerformInvalidate(MOnNotifyParams& params);

    // --- Focus (the least the tree needs) ---------------------------------------------------------

    /// Enabled, visible, a tab stop and mouse-enabled.
    bool IsFocusable() const;
    /// Gives the keyboard focus to this control: the window's FocusedControl and the path to it.
    void SetFocus();
    /// Moves the focus from a control that disappears to the next focusable one in the chain.
    void MoveFocusAway();
    /// True when the focused control is this one or below it.
    bool ContainsFocus() const;

    // --- Windows and events (the least the window system needs) -----------------------------------

    /// Gives a window a platform window through the window system.
    void MakeWindow(char embedded = 0, char mainWindow = 0);
    /// Releases the platform window.
    void DestroySystemWindow();
    /// Hides the platform window; a modal loop ends with cancel.
    void CloseWindow();
    /// Shows the window and runs a nested loop until EndModal; the modal result.
    virtual int DoModal();
    /// Ends the modal run with value (the first value wins).
    void EndModal(MModalValue::Enum value);
    /// Gives the platform window this control's position and size.
    void UpdateSystemWindowPositionAndSize();
    /// Centres the window on its owner's screen or the main screen.
    void MoveToScreenCenter();
    /// Routes a window-system event to the window's controls; non-zero when handled. Deletions
    /// requested meanwhile wait until it returns.
    int EventDispatcher(const MSystemEventParams& params);
    /// The control under a point in window coordinates (deepest visible, enabled for the mouse).
    MControl* GetControlAt(MVector2DT<int> windowPoint);

    // --- Virtual hooks ---------------------------------------------------------------------------

    virtual void LoadDefinition(MXmlItem&) {}
    virtual void BeforeDestruction();
    virtual void DeInitializeStyle();
    virtual void InitializeState();
    virtual void PostProcessMinimalSize(MVector2DT<int>&) {}
    virtual void GetMinimalClientAreaSize(int& width, int& height);
    virtual uint8_t DetectResizability();
    /// Client length for a given client length: across 0 gives the height for a width, 1 the
    /// width for a height. The base throws MException (1).
    virtual int GetPlasticClientSize(char across, int given);
    virtual void ModifyClientRectangles(MRectT<int>&, MRectT<int>&) {}
    virtual void InitializeControl();
    virtual void AfterChangeSize(MVector2DT<int>, MVector2DT<int>) {}
    virtual MControlState::Set GetControlState();
    virtual void Invalidate();
    virtual void Actualise() { Invalidate(); }
    virtual int PreEvent(MControl*, const MSystemEventParams&) { return 0; }
    virtual int PostEvent(const MSystemEventParams&) { return 0; }
    virtual int Event(const MSystemEventParams&) { return 0; }
    virtual void OnCollapsedChanged() {}
    virtual void Hide();
    /// Paints the background through the window style; true when the content is to be painted.
    virtual bool PaintBackground(MDrawer& drawer);
    /// The control's own drawing; the base draws nothing.
    virtual void Paint(MDrawer&) {}

    // --- Fields -----------------------------------------------------------------------------------

    uint64_t Flags = 0;
    uint32_t Flags2 = 0;
    MTagSet<16> Tags;
    MStringT<60> ID;
    MWindowsModule* Module = nullptr;
    MStyle* Style = nullptr;
    int64_t ActivationTime = 0;
    MPointerList<MControl, 0> Children;
    MControl* Window = nullptr;
    /// Buttons registered on the window as default buttons.
    MPointerList<MControl, 0> DefaultButtons;
    MControl* Parent = nullptr;
    MControl* NextInChain = nullptr;
    MControl* PrevInChain = nullptr;
    MVector2DT<int> Position;
    MVector2DT<int> Size;
    MVector2DT<int> MinimalSize;
    MVector2DT<int> MaximalSize{INT_MAX, INT_MAX};
    MVector2DT<int> MinClientSize;
    MVector2DT<int> CollapsedSize;
    MVector2DT<int> ScrollOffset;
    MVector2DT<int> AbsolutePosition;
    MRectT<int> ControlRect{0, 0, -1, -1};
    MRectT<int> ClientRect{0, 0, -1, -1};
    MRectT<int> ChildrenClipRect{0, 0, -1, -1};
    MRectT<int> VisibleRect{0, 0, -1, -1};
    float PlasticFactor = 1.0f;
    MTypeStorage<char, char> Collapsed;
    std::atomic<int32_t> PositionUpdateGuard{0};
    MControl* CollapseGroupNext = nullptr;
    int32_t LayoutSpan = 0;
    MVector2DT<int> LayoutRatio{100, 100};
    MVector2DT<int> LayoutBorder;
    MVector2DT<int> EffectiveLayoutBorder;
    MControl* ClientLayoutControl = nullptr;
    MList<MLayout, 0> Layouts;
    MLayout* ParentLayout = nullptr;
    uint8_t LayoutPlacement = MAlignment::Left;
    /// Area invalidated since the last paint pass (own coordinates); empty is (0, 0, -1, -1).
    MRectT<int> PendingRepaintRect{0, 0, -1, -1};
    /// Area the running paint pass repaints (own coordinates).
    MRectT<int> PaintRect{0, 0, -1, -1};
    /// PendingRepaintRect holds an area.
    uint8_t RepaintPending = 0;
    /// PaintRect is to be painted in this pass.
    uint8_t PaintPending = 0;
    /// On a window: invalid area not yet handed to the window system (window pixels).
    MRectT<int> WindowRepaintRect{0, 0, -1, -1};
    /// On a window: there is work for PerformInvalidate.
    uint8_t WindowRepaintPending = 0;
    /// On a window: the strategy its controls are painted by; owned.
    std::unique_ptr<MRenderer> Renderer;
    MStringT<60> CaptionText;
    int32_t CaptionType = MCaptionType::None;
    int32_t ControlType = MControlType::Control;
    int32_t Font = 0;
    uint8_t CaptionButtons = 31;
    MColor Colorize;
    MStringT<60> HelpMessage;
    MEvent<MOnClickParams> OnClick, OnRClick, OnMClick, OnPress, OnDblClick, OnRDblClick, OnMDblClick;
    MEvent<MOnNotifyParams> OnChange, OnClose, OnDestroy;
    MEvent<MOnSystemEventParams> OnSystemEvent;
    MControl* FocusedControl = nullptr;
    MControl* FocusPathChild = nullptr;
    MControl* Companion = nullptr;
    MControl* MouseInsideChild = nullptr;
    MControl* CaptureChild = nullptr;
    int32_t ModalResult = MModalValue::None;
    MControl* OwnerWindow = nullptr;
    MPointerList<MControl, 0> OwnedWindows;
    int8_t ResizeBorderSize = 24;

    /// Default of CloseOnDeactivation for new controls.
    static bool CloseModalWindowsOnDeactivation;

private:
    void RemoveFromParentList();
    void LeavePlacement();
    void LeaveFocusRing();
    void ClearLinksTo(MControl* dying);
    void ReleaseCaptureChain();
    void ComputeAbsolutePosition();
    void ReInitializeAfterChange();
};
