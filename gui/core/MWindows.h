#pragma once

#include "gui/content/MContent.h"
#include "gui/core/MControlTypes.h"
#include "io/MModule.h"
#include "kernel/MList.h"
#include "kernel/MString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MControl;
class MControlWatch;
class MStyle;
class MWindowSystem;

/// One entry of a pop-up menu handed to MWindowsModule::ShowPopupMenu.
struct MPopupMenuItem
{
    MContent Content;
    /// The help line shown for the entry.
    MStringT<60> Hint;
    /// An MStdIcon value; -1 for none.
    int32_t Icon = -1;
    /// Handed to the choice handler.
    int64_t Id = 0;
    /// The entry of the current value: shown bold and red.
    uint8_t Current = 0;
};

/// The GUI module: the desktop pseudo-control every window hangs under, and the default style
/// of windows without one. Owns both. A module: its data folders hold the window states. GUI
/// thread only.
class MWindowsModule : public MModule
{
public:
    /// Builds the desktop and a plain default style.
    MWindowsModule();
    ~MWindowsModule() override;
    MWindowsModule(const MWindowsModule&) = delete;
    MWindowsModule& operator=(const MWindowsModule&) = delete;

    /// The root pseudo-control: a control built under it becomes a top-level window.
    MControl& GetDesktop() { return *mDesktop; }
    /// The style of windows whose Style is null; never null.
    MStyle& GetDefaultStyle() { return *mDefaultStyle; }
    /// Replaces the default style (borrowed, must outlive the module's windows; null restores
    /// the plain one).
    void SetDefaultStyle(MStyle* style);

    /// Opens the help of control; the help window implements it (the base does nothing).
    virtual void DoHelp(MHelpReason::Enum, MControl*) {}
    /// Shows the context menu with the one "Help" entry (id 2) of control, whose choice goes to
    /// control's OnRMouseButtonMenuHandler; the menus implement it (the base shows nothing).
    virtual void ShowHelpMenu(MControl&) {}
    /// The documentation generator's PDF manual of the control (the base does nothing).
    virtual void GenerateDocPDF(MControl&) {}
    /// The documentation generator's control structure of the control.
    virtual void GenerateControlStructure(MControl&) {}
    /// The documentation generator's screenshot of the control.
    virtual void GenerateScreenshot(MControl&) {}
    /// Shows a pop-up menu of items (in columns of at most 32 when columns is above 1) at the
    /// mouse under owner and makes it the current pop-up; a chosen entry's id goes to onItem, a
    /// menu closed without a choice calls nothing. The menus implement it (the base shows nothing).
    virtual void ShowPopupMenu(MControl& /*owner*/, const std::vector<MPopupMenuItem>& /*items*/,
                               int /*columns*/, std::function<void(int64_t)> /*onItem*/)
    {}

    /// Makes popup the current pop-up (null: none), destroying the previous one first.
    void SetCurrentPopup(MControl* popup);
    /// The current pop-up; null when none or when it has gone.
    MControl* GetCurrentPopup() const;

    /// The window whose messages are being flushed; only it may be activated meanwhile.
    MControl* FlushingWindow = nullptr;

private:
    // Watched, so a pop-up that a window closes or deletes is not destroyed twice.
    std::unique_ptr<MControlWatch> mPopup;
    std::unique_ptr<MStyle> mOwnStyle;
    MStyle* mDefaultStyle = nullptr;
    std::unique_ptr<MControl> mDesktop;
};

/// The GUI root: the window system, the list of windows with a platform window, the drag
/// state, the process-wide GUI switches and the destruction of controls deferred while an
/// event is being dispatched. One per process; GUI thread only.
class MWindows
{
public:
    /// Takes the window system, becomes the instance and initialises the window system.
    explicit MWindows(std::unique_ptr<MWindowSystem> windowSystem);
    /// Deletes the window system; the instance is null afterwards.
    ~MWindows();
    MWindows(const MWindows&) = delete;
    MWindows& operator=(const MWindows&) = delete;

    /// The root, null before one is made.
    static MWindows* Instance;
    /// The window system of the instance; null without one.
    static MWindowSystem* GetSystem()
    {
        return Instance != nullptr ? Instance->mWindowSystem.get() : nullptr;
    }

    /// The window system.
    MWindowSystem& GetWindowSystem() { return *mWindowSystem; }
    /// True when the control is in the window list.
    bool IsValidWindow(const MControl* control) const;
    /// True when some window of the list is visible.
    bool IsThereVisibleWindow() const;
    /// Runs the queued events of MEventProcessor::Global(), then deferred destructions.
    void ProcessEvents();
    /// The frame timer of the GUI loop: queued events, then every window's pending repaint
    /// handed to the window system.
    void OnTimerHandler();

    /// Marks the start of a dispatch; destruction requested until the outermost one ends waits.
    static void EnterDispatch() { ++sDispatchDepth; }
    /// Marks the end of a dispatch; the outermost end deletes the controls that asked to die.
    static void LeaveDispatch();
    /// True while a dispatch runs.
    static bool IsDispatching() { return sDispatchDepth > 0; }
    /// Deletes the control now, or when the outermost dispatch returns; asking twice is harmless.
    static void RequestDestroy(MControl* control);
    /// Takes a control out of the deferred list (its destructor calls this).
    static void ForgetPendingDestroy(MControl* control);
    /// Number of controls waiting to be deleted.
    static int GetPendingDestroyCount() { return sPendingDestroy.GetCount(); }

    /// Every control with a platform window, in creation order.
    MPointerList<MControl, 0> Windows;
    /// Integer backing scale of the main screen.
    int SizeStep = 1;
    /// The GUI loop ends when the last visible window closes.
    bool EndWhenNoWindow = false;
    /// Frames per second of the frame timer.
    int FPS = 30;
    /// The control a running drag started from; null when no drag runs.
    MControl* DragSource = nullptr;
    /// The id of the running drag.
    MStringT<60> DragId;
    /// The cursor every control shows; -1 when the controls choose.
    int CursorOverride = -1;
    /// The cursor override, -1 when none.
    int GetCursor() const { return CursorOverride; }
    /// Milliseconds of the window system's clock (a steady clock without a root).
    static int64_t GetTimeMs();

    /// Windows may be larger than their screen.
    static bool AllowWindowsBiggerThanScreen;
    /// FlushMessages processes events.
    static bool FlushMessagesEnabled;
    /// Colourising of controls (types above 6).
    static bool EnableColorize;
    /// Colourising of panels and containers (types up to 6).
    static bool EnableColorizePanels;
    /// Tablet mode: the pointer is never moved by the program.
    static bool EnableTabletMode;
    /// Embedded views take keyboard input (and choose cursors only when active).
    static bool EnablePluginKeyboardInput;
    /// The help button with Command, Option and Shift builds the manual.
    static bool EnableDocumentation;
    /// Swaps reset and menu in a default request (a plain right click resets).
    static bool RightClickDefault;

private:
    std::unique_ptr<MWindowSystem> mWindowSystem;
    // Dispatch state of the GUI thread, kept with or without a root.
    static int sDispatchDepth;
    static MPointerList<MControl, 0> sPendingDestroy;
};

/// Marks a dispatch for its lifetime.
class MDispatchScope
{
public:
    MDispatchScope() { MWindows::EnterDispatch(); }
    ~MDispatchScope() { MWindows::LeaveDispatch(); }
    MDispatchScope(const MDispatchScope&) = delete;
    MDispatchScope& operator=(const MDispatchScope&) = delete;
};
