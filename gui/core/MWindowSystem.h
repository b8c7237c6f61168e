#pragma once

#include "gui/core/MControlTypes.h"
#include "kernel/MRectT.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MBitmap;
class MClipboardSystem;
class MControl;
class MCursor;
class MDrawer;
class MWindows;

/// A description of a window-system implementation.
struct MWindowSystemInfo
{
    /// What the implementation is.
    MStringT<60> Description;
};

/// The platform layer under the control tree: platform windows, screens and scale factors,
/// showing and activating, the main and modal loops with their timers, invalidation and
/// painting, the cursor, capture and buttons. The GUI root owns exactly one. Coordinates are
/// device pixels, y down from the top of the main screen; rectangles are inclusive. A window
/// argument is a top-level control with a platform window. GUI thread only, except Wake.
///
/// Keys: a typed character arrives as a Char event (never while Command is held) and, when that
/// was not used, as KeyDown and KeyUp with its code (a to z upper-cased). Return (13), Tab,
/// Backspace (8), Delete (127), Escape, the arrows and the function keys arrive only as KeyDown
/// and KeyUp, never as characters: a single-line edit passes an unused Return on to the default
/// buttons, a multi-line edit turns it into a line feed.
///
/// Activation: the keyboard goes to the active window. Show activates the window; Activate sends
/// the window losing the activation a WindowActivation with Param1 0 and Param2 the window
/// gaining it, then the new one a WindowActivation with Param1 1. A press in an inactive window
/// activates it first. A press in a window that a modal window blocks goes to the modal window,
/// its position outside that window's frame. A pop-up menu chain keeps the keyboard by
/// activating the menu that holds it, and closes when the activation or a press goes elsewhere.
class MWindowSystem
{
public:
    /// A run-loop timer's callback; runs on the GUI thread, also inside modal loops.
    using TimerCallback = std::function<void()>;

    virtual ~MWindowSystem() = default;

    /// Bit 1: the platform tracks the mouse entering and leaving; bit 2: live resizing.
    virtual int GetCapabilities() const = 0;
    /// Describes the implementation.
    virtual MWindowSystemInfo GetInfo() const = 0;
    /// Keeps the root; sets its SizeStep when high-resolution support is on.
    virtual void Initialize(MWindows& root) = 0;

    /// Visible area of the screen the window is on; the main screen's without a platform window.
    virtual MRectT<int> GetControlScreenRect(MControl& window) = 0;
    /// Visible area of the screen holding the point; the main screen's for null or outside all.
    virtual MRectT<int> GetScreenRect(const MVector2DT<int>* point) = 0;
    /// Two event-generation switches of the implementation.
    virtual void SetGenerateEvents(char first, char second) = 0;

    /// Creates the platform window (or only the view when embedded) at position and size.
    virtual void CreateWindowControl(MControl& window, const MStringT<60>& caption, char flag,
                                     const MVector2DT<int>& position, const MVector2DT<int>& size,
                                     char embedded, char mainWindow) = 0;
    /// Closes and releases the platform window and its record.
    virtual void DestroyWindowControl(MControl& window) = 0;
    /// Told once the window's first initialisation has run.
    virtual void InitializeWindowControl(MControl& window) = 0;
    /// Device pixels per platform unit of the window.
    virtual double GetDPIFactor(MControl& window) = 0;
    /// The main screen's scale factor.
    virtual double GetDPIFactorOfCurrentScreen(MControl& window) = 0;
    /// Re-reads the scale; on a change (or with force) stores it and calls MControl::DPIChanged.
    virtual void UpdateDPIFactor(MControl& window, char force) = 0;
    /// Told before the window's style changes.
    virtual void PrepareChangeStyle(MControl& window) = 0;
    /// Told the window's new owner window.
    virtual void SetParent(MControl& window, MControl* parentWindow, char flag) = 0;
    /// Places the window's view in a foreign view, or takes it out with null.
    virtual void SetSystemParent(MControl& window, void* view, void* systemWindow) = 0;
    /// The platform window, opaque.
    virtual void* GetSystemHandle(MControl& window) = 0;
    /// The platform view, opaque.
    virtual void* GetSystemViewHandle(MControl& window) = 0;
    /// True while the platform window is on screen.
    virtual bool IsVisible(MControl& window) = 0;
    /// Sets the title from the control's caption text.
    virtual void SetCaption(MControl& window) = 0;
    /// Moves the window's top-left corner and stores Position (also without a platform window).
    virtual void SetPosition(MControl& window, const MVector2DT<int>& position) = 0;
    /// Gives the platform window the rectangle; the control's fields are the caller's.
    virtual void SetPositionAndSize(MControl& window, const MRectT<int>& rect) = 0;
    /// The platform window's rectangle; (0, 0) to the effective size minus one without one.
    virtual MRectT<int> GetPositionAndSize(MControl& window) = 0;
    /// Hands the current mouse-down to the platform to drag the window; true when it did.
    virtual bool StartWindowMoving(MControl& window) = 0;
    /// Remembers the rectangle and gives the window its screen's visible area.
    virtual void Maximize(MControl& window) = 0;
    /// Restores a minimised window, or gives a maximised one its remembered rectangle back.
    virtual void UnMaximize(MControl& window) = 0;
    /// Minimises the window.
    virtual void Minimize(MControl& window) = 0;
    /// The maximised mark set by Maximize.
    virtual bool IsMaximized(MControl& window) = 0;
    /// True while minimised.
    virtual bool IsMinimized(MControl& window) = 0;
    /// Puts the window on screen, visible, key and in front.
    virtual void Show(MControl& window) = 0;
    /// Takes the window off screen (it can be shown again).
    virtual void Hide(MControl& window) = 0;
    /// Makes the window key and sends it a WindowActivation event.
    virtual void Activate(MControl& window) = 0;
    /// The active window; null when the platform cannot tell.
    virtual MControl* GetActiveWindow() = 0;
    /// Processes pending platform events once without waiting when flushing is enabled.
    virtual bool FlushMessages(MControl& window) = 0;
    /// Runs a modal loop for the window until EndModal stops it.
    virtual void DoModal(MControl& window) = 0;
    /// Stores value in ModalResult while that is none, hides the window and stops its loop;
    /// otherwise nothing (the first value wins).
    virtual void EndModal(MControl& window, MModalValue::Enum value) = 0;
    /// Runs the main loop until EndMWindows.
    virtual void DoMWindows() = 0;
    /// Ends the main loop.
    virtual void EndMWindows() = 0;
    /// Draws or erases the frame of a resize without live resizing.
    virtual void DrawResizeRect(MControl& window, int left, int top, int right, int bottom, char erase) = 0;
    /// Marks a rectangle (window pixels) for repainting.
    virtual void Invalidate(MControl& window, MRectT<int> rect) = 0;
    /// Paints the marked areas now.
    virtual void Update(MControl& window) = 0;
    /// The window's drawer, clipped to the window; null when it has none.
    virtual MDrawer* GetDrawer(MControl& window) = 0;
    /// Repaints the window and copies its pixels (opaque) into bitmap; false when it cannot.
    virtual bool GetScreenshot(MControl& window, MBitmap& bitmap) = 0;
    /// Runs the permission helper with administrator rights and these arguments (never a script
    /// or a shell line), appending its steps and report to the log file: 0 success, -128 the
    /// prompt was dismissed, another value a failure. Any thread.
    virtual int RunScriptWithPrivileges(const std::vector<std::string>& arguments, const char* logPath) = 0;
    /// Shows or hides the application's icon.
    virtual void SetAppIconVisible(char visible) = 0;
    /// The icon every window shows (copied); an empty bitmap removes it. Nothing where windows
    /// show no icon.
    virtual void SetApplicationIcon(const MBitmap&) {}
    /// Runs on a request to quit from the desktop (the window manager, SIGINT, SIGTERM); without
    /// one the main loop ends. Nothing where no desktop asks.
    virtual void SetQuitCallback(std::function<void()>) {}
    /// Runs on SIGINT or SIGTERM in place of the quit callback, which then stays for the
    /// requests a user makes (the window manager, Ctrl+Q); without one the quit callback runs.
    /// Nothing where no signal is taken.
    virtual void SetSignalCallback(std::function<void()>) {}
    /// Keeps mouse events going to the window while a button is held.
    virtual void SetMouseCapture(MControl& window, char capture) = 0;
    /// Shows the cursor.
    virtual void SetMouseCursor(MControl& window, MCursor& cursor, int standard) = 0;
    /// Shows the default cursor.
    virtual void SetDefaultMouseCursor(MControl&) {}
    /// The cursor position on the screen.
    virtual MVector2DT<int> GetMouseCursorPos() = 0;
    /// The cursor position relative to the window's top-left pixel.
    virtual MVector2DT<int> GetWindowMouseCursorPos(MControl& window) = 0;
    /// Endless dragging: hides the cursor and puts it back near the edges; true when moved.
    virtual bool SetWindowMouseCursorPos(MControl& window, MVector2DT<int> position) = 0;
    /// Told when the mouse enters or leaves.
    virtual void ProcessMouseEnterLeave(MControl& window, char entered) = 0;
    /// Buttons and modifiers held now (MButtonBits).
    virtual int GetButtons() = 0;
    /// The system clipboard; null when the implementation has none. Owned by the window system.
    virtual MClipboardSystem* GetClipboard() { return nullptr; }

    // --- Run-loop timers and clock ----------------------------------------------------------

    /// Adds a repeating timer of the run loop, first due interval milliseconds from now; it
    /// fires in the main loop and in every modal loop. Returns its id (above 0).
    virtual int AddTimer(int intervalMs, TimerCallback callback) = 0;
    /// Removes a timer; unknown ids are ignored. A timer may remove itself while firing.
    virtual void RemoveTimer(int id) = 0;
    /// Wakes the run loop so queued events run soon; any thread.
    virtual void Wake() = 0;
    /// Milliseconds of the run loop's monotonic clock.
    virtual int64_t GetTimeMs() = 0;
};
