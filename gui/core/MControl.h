#pragma once

#include "gui/core/MControlTypes.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MSystemEventParams.h"
#include "kernel/MColor.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MKeyboardShortcut.h"
#include "kernel/MList.h"
#include "kernel/MLock.h"
#include "kernel/MRectT.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"
#include "kernel/MTagSet.h"
#include "kernel/MTypeStorage.h"
#include "kernel/MVector2DT.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>

class MCaptionButton;
class MButton;
class MKnob;
class MValue;
class MContent;
class MControlWatch;
class MCursor;
class MDocumentationContext;
class MFont;
class MDrawer;
class MDrawerOpenGL;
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
class MControl : public MPresetBase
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
    /// initialisation). A window with ResetSizeOnReinitialize starts again from the size it was
    /// given (GivenSize), not from nothing, so it keeps that size unless its content needs more.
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
    /// Detects the minimal size again without re-initialising; with setSize never shrinks. A
    /// window shrunk to its minimal size takes that as its given size.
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
    /// Shows content as the caption: the caption's own copy, made single-line.
    void SetCaptionContent(const MContent& content);
    /// The caption content, or the caption text on one line, vertically centred.
    MContent GetCaptionContent() const;
    /// Takes ownership of button, becomes its owner and gives it Colorize unless it has a colour
    /// of its own.
    void AddUserCaptionButton(MCaptionButton* button);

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
    /// Lets the mouse leave the control and its hovered path and forgets the focus path below
    /// it, before its structure changes.
    void PrepareStructuralChange();
    void SetFont(int font) { Font = font; }
    /// The window style's font of Font for this control and its state.
    MFont& GetFontObject();
    /// The window style's standard colour for this control and its state.
    MColor GetColor(MStdColor::Enum colour);
    /// Colorize, its alpha 0 when colourising of its kind is off.
    MColor GetColorizeValue() const;
    /// The colour the control lays over its parent's look under its children, its opacity in
    /// alpha; alpha 0 (the base) when it paints none of its own.
    virtual MColor GetPaintedFill() { return MColor(); }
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
    /// Runs the OnStateLoaded handlers now.
    void ExecuteOnStateLoaded();
    /// Raises this control's OnChange through the global event processor.
    void OnChangeForward(MOnNotifyParams& params);
    /// Calls Actualise.
    void OnPerformActualise(MOnNotifyParams& params);
    /// Calls Invalidate.
    void OnPerformInvalidate(MOnNotifyParams& params);

    // --- Focus and activation ------------------------------------------------------------------

    /// Tab stop, enabled, mouse-enabled and shown (or its window not shown yet).
    bool IsFocusable() const;
    /// Gives the keyboard focus to this control; FocusOut and FocusIn go to the two controls.
    void SetFocus();
    /// Focuses the next focusable control of the chain (the control itself when none other).
    void FocusNextControl();
    /// Focuses the previous focusable control of the chain.
    void FocusLastControl();
    /// Moves the focus from a control that disappears to the next focusable one in the chain.
    void MoveFocusAway();
    /// True when the focused control is this one or below it.
    bool ContainsFocus() const;
    /// Brings the window to the front, or the modal window that blocks it.
    void Activate();
    /// The first shown modal owned window, depth-first; null when none.
    MControl* GetModalChild() const;
    /// Whether the window may close now (asks when ConfirmClose is set).
    virtual bool CanClose();
    /// Buttons and modifiers held now; 0 without a platform window.
    int GetButtons() const;

    // --- Cursor --------------------------------------------------------------------------------

    /// Sets the cursor for the current mouse position.
    void UpdateCursor();
    /// Sets the cursor for a position in control coordinates.
    void UpdateCursor(const MVector2DT<int>& position);
    /// The standard cursor for a position in control coordinates (-1: none chosen); an override
    /// may hand a cursor object of its own through cursor.
    virtual int GetCursor(MVector2DT<int> position, MCursor** cursor);
    /// The mouse on the screen; 0, 0 without a platform window.
    MVector2DT<int> GetGlobalCursorPos() const;
    /// The mouse in control coordinates; 0, 0 without a platform window.
    MVector2DT<int> GetLocalCursorPos() const;
    /// Moves the pointer to position (control coordinates) unless noMove or tablet mode; the
    /// position when it moved, else keep.
    MVector2DT<int> SetCursorPos(MVector2DT<int> position, const MVector2DT<int>& keep, char noMove);

    // --- Help ----------------------------------------------------------------------------------

    /// Hands a help request to the GUI module.
    void DoHelp(MHelpReason::Enum reason, MControl* control);
    /// True when help exists for the control (see the rules of the help key).
    bool IsHelpAvailable(char includeOwnInfo);
    /// Writes the help text into item's "info" attribute.
    virtual void GetHelpInfo(MXmlItem& item);
    /// True for controls with help information beyond their text.
    virtual bool HasHelpInfo() { return false; }
    /// Sets the help text; a non-empty one adds the help caption button.
    void SetHelpMessage(const MStringT<60>& text);
    /// True when some descendant has a help text.
    bool IsSubControlHelpMessage() const;
    /// Shows the context menu with its one "Help" entry.
    void OnRMouseButtonMenu();
    /// The context menu's item event: item 2 opens the help of this control.
    void OnRMouseButtonMenuHandler(MOnNotifyParams& params);
    /// The attribute under which GetHelpInfo stores the help text.
    static const char* const HelpInfoInstanceAttribute;
    /// The attribute naming the kind of control ("controlname").
    static const char* const HelpInfoControlName;
    /// The attribute describing the kind of control ("control").
    static const char* const HelpInfoControlAttribute;
    /// The element of one usage line ("controlitem").
    static const char* const HelpInfoControlItemElement;
    /// The ten help tag sets ("name", "shortcut", "shortcutnop", "control", "value", "reference",
    /// "symbol", "example", "range", "module") as mark-up to put before help texts.
    static const char* const HelpInfoTemplate;

    // --- Pictures and documentation (MControl_Screenshots.cpp, MControl_Documentation.cpp) -------

    /// Saves a picture of the window as the next free "<program>NN.png" in the user data folder's
    /// "SCREENSHOTS/<program>"; shows its own errors.
    void GenerateScreenshot();
    /// Cuts the control's area out of the context's window picture into the manual's image
    /// folder; the img attribute text (" src=... width=... "), empty when nothing was written.
    /// Throws MException when the picture cannot be saved.
    MStringT<60> GenerateDocScreenshot(MDocumentationContext& context, MStringT<60> prefix);
    /// The same for one caption button: its button control's area, or its content painted alone
    /// (then without width).
    MStringT<60> GenerateDocScreenshot(MCaptionButton& button, MDocumentationContext& context,
                                       MStringT<60> prefix);
    /// Writes the manual page of the control's window (index.htm and its images) under the user
    /// data folder's "Documentations/HTML"; the page's path. The argument has no effect. Throws
    /// MException; the controls' states are restored on every way out.
    MStringT<60> GenerateDoc(char);
    /// Documents this control's window part: "#" as id documents it each time it is reached,
    /// empty stands for ID; level above 0 always nests, 0 never, below 0 inside a section only.
    /// Throws MException when the control is not on screen or nesting passes 32 sections.
    void GenerateDoc(MDocumentationContext& context, MStringT<60> id, int level, char force);
    /// Shows a window that is not shown, documents it and closes it again, also on an exception.
    void GenerateDocWindow(MDocumentationContext& context, MStringT<60> id, int level);
    /// Writes the control's section, its caption buttons' entries and its children's sections.
    void GenerateDoc_(MDocumentationContext& context, MStringT<60> name, char force);
    /// The folder of the PDF manuals: the parent of the manual pages' folder (made with it).
    MStringT<60> GetDocumentationPathPDF() const;
    /// Writes the window's manual page and converts it with "wkhtmltopdf" into the PDF folder,
    /// then opens the PDF with the desktop's opener; shows its own errors in a box. A converter
    /// still running after DocumentationConverterWaitMs is ended and reported.
    void GenerateDocPDF();
    /// How long the PDF converter may run, in milliseconds; 120000 unless changed.
    static int32_t DocumentationConverterWaitMs;
    /// Writes this control's tree with its states, help flags, geometry and layouts to
    /// "ControlStructure_<id>.xml" in the logs folder, replacing it whole; shows its own errors.
    void GenerateControlStructure();
    /// Fills element with this control's attributes, its layouts and its children, recursively.
    void GenerateControlStructure_(MXmlItem& element);
    /// Expands, enables and unlocks the control and its subtree for the manual's pictures.
    virtual void PrepareGenerateDoc();
    /// Adds documentation the walk cannot find by itself (pages, windows opened on demand).
    virtual void ForwardGenerateDoc(MDocumentationContext&) {}

    // --- Event dispatch --------------------------------------------------------------------------

    /// Routes an event of the window to the capture, the control under the mouse or the focus
    /// path; non-zero when handled. Safe against handlers deleting controls: deletions through
    /// Destroy wait for the outermost dispatch, and a control deleted outright stops its own
    /// dispatch at once.
    int EventDispatcher(const MSystemEventParams& params);
    /// The topmost direct child at a window position; null when none.
    MControl* ControlAtPos(const MVector2DT<int>& position, char enabledOnly);
    /// The next sibling below this control at a window position; null when none.
    MControl* NextControlAtPos(const MVector2DT<int>& position, char enabledOnly);
    /// The deepest control under a window point (this control when no child is there).
    MControl* GetControlAt(MVector2DT<int> windowPoint);
    /// Updates MouseInsideChild and the hover state for a mouse event.
    void ActualiseCapture(const MVector2DT<int>& position, MControl* hit);
    /// Enters the control (MouseEnter).
    void LetMouseEnter();
    /// Leaves the control and its hovered path (MouseLeave).
    void LetMouseLeave();
    /// Makes this control the holder of the mouse capture.
    void SetCapture();
    /// Releases the capture chain from this control up; the top releases the platform capture.
    void ReleaseCapture();
    /// Common processing, Event, common post-processing; unhandled with toWindow goes to the window.
    int PerformEvent(const MSystemEventParams& params, char toWindow);
    void BasicEventProcessing(const MSystemEventParams& params);
    int BasicEventPostProcessing(const MSystemEventParams& params, int result);
    /// Sends a mouse event to target's dispatcher, its position moved into target's window.
    int ResendEvent(MControl& target, MSystemEventParams params);

    // Caption-bar handlers bound by the style.
    void OnMaximizeHandler(MOnNotifyParams& params);
    void OnMinimizeHandler(MOnNotifyParams& params);
    void OnCloseHandler(MOnNotifyParams& params);
    void OnControlHelpHandler(MOnNotifyParams& params);
    void OnControlHelpRHandler(MOnNotifyParams& params);
    void OnControlCaptionRHandler(MOnNotifyParams& params);
    void OnCollapseHandler(MOnNotifyParams& params);
    /// A click on the button control of a user caption button: the caption button takes the
    /// button's switched state, then its OnClick runs at once.
    void OnCaptionButtonClickHandler(MOnNotifyParams& params);

    // --- Drag and drop, moving and resizing -----------------------------------------------------

    /// Starts a drag with this control as source.
    void StartDragDrop(const MStringT<60>& id);
    /// Whether the control takes the drag at position (control coordinates); asks the parent.
    virtual bool CanDrop(MControl& source, const MStringT<60>& id, MVector2DT<int> position);
    /// Performs the drop; the parent's answer by default.
    virtual bool ProcessDrop(MControl& source, const MStringT<60>& id, MVector2DT<int> position);
    /// Tells the source how its drag ended.
    virtual void AfterDragDrop(MControl&, const MStringT<60>&, MVector2DT<int>, char) {}
    /// Ends a drag on a left button-up.
    void FinishDragDrop(const MSystemEventParams& params);
    /// Takes dropped file paths; the parent's answer by default.
    virtual bool AcceptFiles(MStringList& files);
    /// Files dropped on the window: the control under the mouse that accepts files takes them,
    /// unless a modal window blocks this one.
    bool PerformAcceptFiles(MStringList& files);
    /// True when a descendant accepts files; marks the window.
    bool DetectAcceptFiles();
    /// Starts moving the window from a pointer position in window coordinates.
    void StartMove(MVector2DT<int> position);
    /// Not collapsed and resizable in both directions (both) or either.
    bool IsResizable(char both) const;
    /// The border set of a resize point (1 left, 2 right, 4 top, 8 bottom); 0 when none.
    uint8_t IsResizePoint(const MVector2DT<int>& position);
    virtual void StartResize(MVector2DT<int> position, uint8_t borders);
    /// Computes the resize rectangle for a pointer position (control coordinates).
    void ActualiseResizingPos(MVector2DT<int> position);
    virtual MVector2DT<int> ModifyResize(MVector2DT<int> size) { return size; }
    virtual int GetCurrentResizingBorderSize() { return ResizeBorderSize; }
    /// Takes a new size for the window (never below the minimal size); a window takes it as its
    /// given size (GivenSize).
    void AcceptResize(MVector2DT<int> size);
    /// Takes size as the window's given size (GivenSize) at the window style's present scale.
    void SetGivenSize(MVector2DT<int> size);
    /// GivenSize at the window style's present scale: scaled by new / old since it was given,
    /// rounded, so a step up and one back down come back to it exactly; {0, 0} when none.
    MVector2DT<int> GetGivenSizeAtThisScale() const;
    bool ProcessMouseMoveForResizeMove(MVector2DT<int> position, const MSystemEventParams& params);
    bool FinishResizeMove(MVector2DT<int> position);

    // --- Windows and modal loops -----------------------------------------------------------------

    /// Turns this control into a window with a platform window; owner the window of parent.
    void MakeWindow(MControl* parent, const MStringT<60>& caption, char flag, const MVector2DT<int>& position,
                    const MVector2DT<int>& size, char embedded, char mainWindow);
    /// MakeWindow without owner, caption, position or size.
    void MakeWindow(char embedded = 0, char mainWindow = 0);
    void CreateSystemWindow(const MStringT<60>& caption, char flag, MVector2DT<int> position,
                            MVector2DT<int> size, MControl* parentWindow, char embedded, char mainWindow);
    /// Makes the window of control (null: none) this window's owner window.
    void SetParentWindow(MControl* control);
    /// Places the window's view in a foreign view (null takes it out).
    void SetSystemParent(void* view, void* window);
    /// Shows the window and runs a nested loop until it ends; the modal result.
    virtual int DoModal();
    /// Shows the window modally without a nested loop.
    virtual void ShowModal();
    /// Ends the modal run with value (the first value wins).
    void EndModal(MModalValue::Enum value);
    /// Closes the window as if cancelled, its owned windows first.
    virtual void Close();
    /// What a close the window system asks for (the title bar's close button) does: Close(),
    /// unless the window answers it otherwise.
    virtual void CloseAsAskedBySystem();
    /// Hides the window and its owned windows and fires OnClose.
    void CloseWindow();
    /// Raises OnClose through the global event processor.
    virtual int ExecuteOnClose();
    /// Releases the platform window.
    void DestroySystemWindow();
    bool IsWindowVisible() const;
    bool IsMaximized() const;
    void Maximize();
    void UnMaximize();
    bool IsMinimizable() const;
    /// Centres the window on its owner's screen or the main screen.
    void MoveToScreenCenter();
    /// Places the window at a screen point, kept on that screen.
    void SetMenuPosition(const MVector2DT<int>& position);
    /// Places the window centred over target (below it with below).
    void PlaceWindowOverControl(MControl& target, char below);
    void SetWindowPosition(const MVector2DT<int>& position);
    void SetWindowPositionAndSize(const MRectT<int>& rect);
    /// Takes the platform window's position (and size with withSize) after the user changed it.
    void UpdateWindowPositionAndSize(char withSize);
    /// Gives the platform window this control's position and size, kept on its screen.
    void UpdateSystemWindowPositionAndSize();
    /// The deepest modal window blocking this one; null when none.
    MControl* GetTopLevelModalChild() const;
    /// Processes this window's pending platform messages once.
    void FlushMessagesOfThisWindow();

    // --- Window state and presets -----------------------------------------------------------------

    /// Writes the control's state into state and sub-elements named by the children's IDs; true
    /// when it wrote anything for this control or its subtree (an override calls this first).
    virtual bool SaveState(MXmlItem& state);
    /// Applies the state stored in state (an override calls this first).
    virtual void LoadState(MXmlItem& state);
    /// The state of a control the state file does not mention: passed on to the children that
    /// take part in saving.
    virtual void SetDefaultState();
    /// "Window_{ID}.winstate" in the user data folder of the window's module.
    MStringT<60> GetStateFileName() const;
    /// Writes the window's state file; 0 on success, 1 when an MException occurred (swallowed).
    int SaveState();
    /// Reads and applies the window's state file; 0 when applied, 1 when the file is missing or
    /// an MException occurred (swallowed; what was applied stays).
    int LoadState();
    /// Names the preset through the preset base, then saves the state with the sub-controls into
    /// the preset's "state" element; false (nothing written) when the naming was cancelled.
    bool SavePreset(MXmlItem& preset, int index, MControl* owner, char quiet,
                    const MStringT<60>& name) override;
    /// Applies the preset's "state" element without moving, resizing or collapsing the window;
    /// the save flags are restored also when loading throws. True.
    bool LoadPreset(MXmlItem& preset, MControl* control) override;

    // --- Creation helpers (defined in MControlHelpers.h) ---------------------------------------

    /// A label beside control under this control, its companion; see MControlHelpers.h.
    template <class Label, class Content>
    Label& CreateLabelForControl(const Content& content, MControl& control);
    /// A knob id labelled with content's text, showing value (owned when owns is 1), under this
    /// control: into the last layout, or a new grid of two columns, spanning both columns.
    MKnob* CreateLabelKnob(MContent content, const MStringT<60>& id, MValue* value, char owns);
    /// A button of content under this control that ends its modal window with modalValue, the
    /// window's default with isDefault; added to the last layout. Throws MException (0) when the
    /// control has no layout.
    MButton* CreateModalButton(const MContent& content, int modalValue, char isDefault);
    /// Ok (1) and Cancel (2) in a new bottom row put first among the layouts; defaultButton 0
    /// makes Ok the default, 1 Cancel, others neither. A content showing nothing keeps the
    /// standard one. ok (may be null) receives Ok; returns Cancel.
    MButton* CreateOkCancelButtons(int defaultButton, MButton** ok, const MContent& okContent,
                                   const MContent& cancelContent);
    /// A default Close button (1) in a new bottom row put first among the layouts.
    MButton* CreateCloseButton(const MContent& content);
    /// A default Ok button (1) in a new bottom row put first among the layouts.
    MButton* CreateOkButton(const MContent& content);

    // --- Invalidation and painting ----------------------------------------------------------------

    /// The process-wide recursive lock of the repaint bookkeeping: invalidation may come from any
    /// thread.
    struct MPaintingInfo
    {
        static MLock Lock;
    };
    /// Documentation keys whose texts a manual carries before the control sections, after them,
    /// and after "Used controls"; empty unless a program adds keys.
    static MStringList DocumentationFilesPre, DocumentationFiles, DocumentationFilesPost;
    /// Marks rect (own coordinates) for repainting.
    void Invalidate(MRectT<int> rect);
    /// Marks rect in the control only, through the renderer; 0 for an empty rectangle or a
    /// window that repaints as a whole.
    char InvalidateControl(const MRectT<int>& rect);
    /// InvalidateControl of the whole displayed area.
    char InvalidateControl();
    /// On a window: hands the pending area to the window system.
    void PerformInvalidate();
    /// Paints the control's window now.
    void Update();
    /// A paint pass of the window, called by the window system when it paints.
    void PerformPaintDispatch();
    /// Switches the window to painting straight into the OpenGL drawer (binds it to this window,
    /// reads the context's texture limits, renders through MRenderer_ToWindow). The OpenGL
    /// context must be current. Defined by the OpenGL library, which such window systems link.
    void InitializeOpenGL(MDrawerOpenGL& drawer);
    /// Moves pending areas into paint areas for the control and its subtree; rect is the area
    /// the parent passes down (null: none).
    void AcquireRepaintRectangle(MRectT<int>* rect);
    /// Paints the paint area, then the children.
    void PaintDispatch();

    // --- Virtual hooks ---------------------------------------------------------------------------

    /// Reads the attributes every control understands from its definition element, then
    /// creates the element's children through the definition loader.
    virtual void LoadDefinition(MXmlItem& item);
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
    virtual int PreEvent(MControl* hit, const MSystemEventParams& params);
    virtual int PostEvent(const MSystemEventParams& params);
    virtual int Event(const MSystemEventParams& params);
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
    /// A window's size as given to it from outside its layout: the size it opened at (Show), a
    /// resize by the user or the window manager, a maximize, a restored state; {0, 0} until
    /// then. Measured again (ReInitialize: another style or scale), a window whose content needs
    /// more grows past it, and one whose content needs less (a shorter text) comes back to it,
    /// never below it. At another scale it is scaled by new / old (GetGivenSizeAtThisScale), so
    /// a scale step's size does not depend on what the content needs now. A window only.
    MVector2DT<int> GivenSize;
    /// The window style's resize factor when GivenSize was given; 0 while none was.
    double GivenSizeFactor = 0.0;
    /// The last sizes the window asked its window system for: a resize it reports back at one of
    /// them (a window manager applies them some time after, in turn) is no size given to it.
    std::array<MVector2DT<int>, 8> RequestedSizes{};
    int NextRequestedSize = 0;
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
    /// The content SetCaptionContent set; null when none (SetCaption drops it).
    std::unique_ptr<MContent> CaptionContent;
    int32_t CaptionType = MCaptionType::None;
    int32_t ControlType = MControlType::Control;
    int32_t Font = 0;
    uint8_t CaptionButtons = 31;
    MColor Colorize;
    /// Opacity of what the style paints for this control, over its state's alpha (caption
    /// buttons paint at 180 unless they ask to be opaque).
    uint8_t PaintAlpha = 255;
    /// Caption buttons added by the program, in the order added; owned.
    MList<MCaptionButton, 0> UserCaptionButtons;
    MStringT<60> HelpMessage;
    MEvent<MOnClickParams> OnClick, OnRClick, OnMClick, OnPress, OnDblClick, OnRDblClick, OnMDblClick;
    MEvent<MOnNotifyParams> OnChange;
    /// Run at once by edits, value controls and the folder edit after their state was loaded or
    /// reset, so listeners see the restored value.
    MEvent<MOnNotifyParams> OnStateLoaded;
    MEvent<MOnNotifyParams> OnClose, OnDestroy;
    MEvent<MOnSystemEventParams> OnSystemEvent;
    /// Keyboard shortcuts: keyState 1 entries are asked before the controls, 0 after.
    MEvent<MOnKeyboardShortcutParams, MKeyboardShortcut> OnKeyboardShortcut;
    MControl* FocusedControl = nullptr;
    MControl* FocusPathChild = nullptr;
    MControl* Companion = nullptr;
    MControl* MouseInsideChild = nullptr;
    MControl* CaptureChild = nullptr;
    int32_t ModalResult = MModalValue::None;
    MControl* OwnerWindow = nullptr;
    MPointerList<MControl, 0> OwnedWindows;
    int8_t ResizeBorderSize = 24;
    /// Borders being dragged (1 left, 2 right, 4 top, 8 bottom); 0 when no resize runs.
    uint8_t ResizeState = 0;
    /// The resize rectangle: the window position being set (during a move the pointer's offset
    /// inside the window) and the size.
    int32_t ResizeX = 0, ResizeY = 0, ResizeWidth = 0, ResizeHeight = 0;

    /// Default of CloseOnDeactivation for new controls.
    static bool CloseModalWindowsOnDeactivation;

private:
    /// The window renderer's and the window style's DestroyControl for this control.
    void ForgetStyleData();
    friend class MControlWatch;
    // Dispatch stops touching a control whose watch it holds once the control is deleted.
    MControlWatch* mWatches = nullptr;
    void RemoveFromParentList();
    void LeavePlacement();
    void LeaveFocusRing();
    void ClearLinksTo(MControl* dying);
    void ReleaseCaptureChain();
    void TakeCaptureChain();
    bool RaiseSystemEvent(const MSystemEventParams& params);
    MControl* GetDeepestModalChild() const;
    void HelpAt(const MSystemEventParams& params);
    int DispatchCommonEnd(const MSystemEventParams& params, int result);
    int RaiseShortcut(const MSystemEventParams& params, uint8_t pre);
    bool MatchesShortcut(const MSystemEventParams& params, uint8_t pre) const;
    void SetStandardCursor(int value);
    void ApplyResize(MVector2DT<int> size);
    void RepaintNow();
    void ComputeAbsolutePosition();
    void ReInitializeAfterChange();
};

/// At the start of a resize by mouse, the pointer's distance to the right and bottom edges
/// (0 along an axis whose borders are not dragged).
extern MVector2DT<int> MControlResizeAdd;

/// Watches a control during a dispatch, or for as long as a holder keeps a link to a control it
/// does not own: Get() turns null when the control is deleted.
class MControlWatch
{
public:
    MControlWatch() : mControl(nullptr) {}
    explicit MControlWatch(MControl* control);
    ~MControlWatch();
    MControlWatch(const MControlWatch&) = delete;
    MControlWatch& operator=(const MControlWatch&) = delete;
    /// Watches control instead of the current one; null watches nothing.
    MControlWatch& operator=(MControl* control);
    MControl* Get() const { return mControl; }
    bool IsAlive() const { return mControl != nullptr; }

private:
    friend class MControl;
    MControl* mControl;
    MControlWatch* mNext = nullptr;
};
