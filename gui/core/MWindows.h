#pragma once

#include "gui/content/MContent.h"
#include "gui/core/MControlTypes.h"
#include "gui/core/MTimer.h"
#include "io/MModule.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MEventTarget.h"
#include "kernel/MList.h"
#include "kernel/MLock.h"
#include "kernel/MString.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MControl;
class MControlWatch;
class MStyle;
class MWindowSystem;
class MXmlItem;
class MXmlStore;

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

    /// Opens the modal help window of control (null: nothing) and, when asked, its manual page in
    /// the web browser; a control without help shows nothing, or "Sorry" for a caption button.
    /// Throws what loading a malformed help text throws; the manual's failures go to an error box.
    virtual void DoHelp(MHelpReason::Enum reason, MControl* control);
    /// The help window's mark-up body for control (without the tag sets; empty when there is no
    /// help), and through helpControl the control where the climb of "UseParentHelp" stopped.
    MStringT<60> GetHelpBody(MHelpReason::Enum reason, MControl& control, MControl** helpControl = nullptr);
    /// Shows the context menu with the one "Help" entry (id 2) of control, whose choice goes to
    /// control's OnRMouseButtonMenuHandler.
    virtual void ShowHelpMenu(MControl& control);
    /// The PDF manual of the control's window (MControl::GenerateDocPDF).
    virtual void GenerateDocPDF(MControl& control);
    /// The control structure of the control for support (MControl::GenerateControlStructure).
    virtual void GenerateControlStructure(MControl& control);
    /// Saves a picture of the control's window in "SCREENSHOTS" (MControl::GenerateScreenshot).
    virtual void GenerateScreenshot(MControl& control);
    /// The help of control's shown caption buttons and listed sub-controls as one mark-up text,
    /// each entry opened by "<p><s/><left>"; empty when nothing contributes. Changes nothing.
    MStringT<60> GetSubControlHelp(MHelpReason::Enum reason, MControl& control);
    /// Shows a pop-up menu of items (in at least columns columns) at the mouse under owner and
    /// makes it the current pop-up; a chosen entry's id goes to onItem, a menu closed without a
    /// choice calls nothing.
    virtual void ShowPopupMenu(MControl& owner, const std::vector<MPopupMenuItem>& items, int columns,
                               std::function<void(int64_t)> onItem);

    /// Makes popup the current pop-up (null: none). The previous one is hidden at once and
    /// deleted at the next turn of the global event queue: its own queued events (the choice,
    /// the closing) may still be running when a handler opens the next menu.
    void SetCurrentPopup(MControl* popup);
    /// The current pop-up; null when none or when it has gone.
    MControl* GetCurrentPopup() const;

    /// The window whose messages are being flushed; only it may be activated meanwhile.
    MControl* FlushingWindow = nullptr;

    // --- The GUI and its style ------------------------------------------------------------------

    /// Starts the GUI: joins (or makes) the GUI root, initialises its window system (the given
    /// one, else the factory's), then gives the module a style: the given one, else the built-in
    /// library's, else one from the style settings file. Tells the user and throws MException
    /// when that fails, leaving the module without a style.
    void InitMWindows(MXmlItem* configuration = nullptr, MStyle* style = nullptr,
                      std::unique_ptr<MWindowSystem> windowSystem = nullptr);
    /// Releases the module's style (and its place in the GUI root); never throws.
    void CloseMWindows();
    /// Re-applies the style (the module's when null) to every window.
    void UpdateStyle(MStyle* style = nullptr);
    /// The module's style from InitMWindows; null before.
    MStyle* Style = nullptr;
    /// 1 the module's own style settings file was read, 0 the shared one, -1 reading or
    /// applying them failed.
    int32_t StyleSettingsSource = 0;
    /// Look for a style settings file of this module before the shared one.
    bool UseOwnStyleSettings = true;
    /// After InitMWindows, write the style settings back when loading them failed.
    bool SaveStyleSettingsAfterFailure = false;

    /// The module's own ("StyleSettingsV13.cfg" in its folder of the user data folder, made when
    /// missing) or the shared style settings file.
    MStringT<60> GetStyleSettingsPath(char own);
    /// Fills the element from the module's own file when it has one, else from the shared one;
    /// true when the module wanted its own file, had none and the shared one was read.
    bool LoadStyleConfiguration(MXmlItem& element);
    /// Names the element "StyleConfiguration" and lets the style write its configuration into it.
    void SaveStyleSettings(MXmlItem& element);
    /// Writes the configuration to a file: negative the module's default, 0 the shared file, 1
    /// the module's own.
    void SaveStyleSettings(int target);
    /// Gives the module a style, the built-in one first; throws MException when none results.
    void LoadAndInitializeStyleConfiguration(MXmlItem* configuration);
    /// Makes the style a module builds when the built-in library or the settings call for a
    /// new one: the textured style.
    static MStyle* (*CreateStyle)();

private:
    // True while the module counts as a user of the GUI root.
    bool mJoinedRoot = false;
    // Watched, so a pop-up that a window closes or deletes is not destroyed twice.
    std::unique_ptr<MControlWatch> mPopup;
    // Pop-ups replaced and waiting for the next queue turn to be deleted.
    struct RetiredPopups;
    std::unique_ptr<RetiredPopups> mRetired;
    std::unique_ptr<MStyle> mOwnStyle;
    MStyle* mDefaultStyle = nullptr;
    std::unique_ptr<MControl> mDesktop;
};

/// The control top-level windows over control are made under: its module's desktop, control
/// itself outside a module.
MControl& ModuleRootOf(MControl& control);

/// The GUI root: the window system, the list of windows with a platform window, the style
/// registry, the repaint queue, the cursor override, the GUI settings of "GPU.xml", the drag
/// state and the destruction of controls deferred while an event is being dispatched; its timer
/// runs the queued events and repaints at the frame rate. One per process, shared by the GUI
/// modules; the GUI thread is the thread that made it.
class MWindows : public MEventTarget, public MTimer
{
public:
    /// Without a window system: Initialize installs one. Reads "GPU.xml".
    MWindows();
    /// Takes the window system, becomes the instance and initialises the window system.
    explicit MWindows(std::unique_ptr<MWindowSystem> windowSystem);
    /// Deletes the window system; the root this one took the place of is the instance again
    /// (null when there was none).
    ~MWindows() override;
    MWindows(const MWindows&) = delete;
    MWindows& operator=(const MWindows&) = delete;

    /// The root, null before one is made.
    static MWindows* Instance;
    /// The window system of the instance; null without one.
    static MWindowSystem* GetSystem()
    {
        return Instance != nullptr ? Instance->mWindowSystem.get() : nullptr;
    }
    /// Makes the platform's window system when InitMWindows is given none; set by the platform
    /// layer (the headless one until a desktop one exists). Null: no platform window system.
    static std::unique_ptr<MWindowSystem> (*CreateDefaultWindowSystem)();

    /// Installs the window system once: the given one, else the factory's, and starts the frame
    /// timer. A failure forgets the window system and passes the MException on.
    void Initialize(std::unique_ptr<MWindowSystem> windowSystem);
    /// The window system.
    MWindowSystem& GetWindowSystem() { return *mWindowSystem; }
    /// True when the control is in the window list.
    bool IsValidWindow(const MControl* control) const;
    /// True when some window of the list is visible.
    bool IsThereVisibleWindow() const;
    /// One event pass. On the GUI thread: the queued events of MEventProcessor::Global() in
    /// order, the queued repaints, then every window's collected repaint handed to the window
    /// system. On another thread it only wakes the GUI loop, which makes the pass.
    void ProcessEvents();
    /// The frame timer's tick: ProcessEvents, then the timer's own event.
    void OnTimer() override;
    /// The frame timer of the GUI loop (the window system's loops call it).
    void OnTimerHandler();
    /// Queues the control's Invalidate for the next pass; any thread.
    void QueueRepaint(MControl& control);
    /// Takes the control out of the repaint queue (a control's destructor does).
    void NotifyDestroyControl(MControl& control);
    /// True on the thread that made the root.
    bool IsGUIThread() const;

    // --- Styles ----------------------------------------------------------------------------------

    /// Counts a user of the style in; appends it to the registry.
    void RegisterStyle(MStyle& style);
    /// Counts a user out; at 0 the style leaves the registry and is deleted.
    void ReleaseStyle(MStyle& style);
    /// The style the caller may change: the style itself for one user, else a registered copy
    /// with the same configuration (the caller's count moves to it).
    MStyle* PrepareChangeStyle(MStyle& style);
    /// Re-initialises every window after the style changed; never throws.
    void UpdateStyle(MStyle& style);
    /// A registered style whose configuration is the element's, with one more user, or a new one.
    MStyle* GetStyleBySettings(MWindowsModule& module, MXmlItem& settings);
    /// The registered styles in registration order.
    MPointerList<MStyle, 0> Styles;
    /// GUI modules sharing this root.
    std::atomic<int32_t> UserCount{0};

    // --- GUI settings ("GPU.xml" at the root of the user data folder) ----------------------------

    /// The settings file's name at the root of the user data folder.
    static constexpr char kGPUSettingsName[] = "GPU.xml";

    /// Reads or writes every two-way key of the element, by the store's direction.
    static void StoreGPUSettings(MXmlStore& store);
    /// Rewrites "GPU.xml" from the settings and restarts the frame timer. Raises the file errors.
    void StoreGPUSettings();
    /// Reads "GPU.xml" and the read-only keys; a missing or broken file changes nothing.
    static void LoadGPUSettings();
    /// The frame timer's period: 1000 / FPS milliseconds.
    static int GetTimerPeriod() { return 1000 / FPS; }

    static int32_t EnableGPU;
    static bool EnableHDPI;
    /// The main screen's DPI factor when set above 0 (read-only key "DPIFactor", 0.5 to 4; X11
    /// reports no scale of its own); 0 leaves the window system's factor.
    static double ForcedDPIFactor;
    /// Frames per second of the frame timer, 1 to 1000 (a value of 0 or less reads as 40).
    static int32_t FPS;
    static bool EnablePluginKeyboardInputSetting;
    static bool EnableScrollingWithoutCtrl;
    static bool PluginSleepOnSilence;
    static bool CheckForUpdates;
    static bool SaturationAntialiasing;
    static int32_t SamplePreloadingLength;
    static int32_t SampleMaxMemory;
    static bool SampleMinimizeSize;
    static int32_t ParallelLoadingThreads;
    static int32_t RealtimeThreads;
    static MStringT<60> SampleRoot;
    /// The documents folder's "Samples".
    static MStringT<60> SampleRootDefault;
    static bool UsePerformanceCores;
    static bool DefaultCollapsePluginToolbar;
    static bool SilenceWhenBusy;
    static bool EnableAutomationCompatibilityCheck;
    static bool EnableSecretFeatures;
    static bool EnableTestFeatures;
    static bool PluginToolbarAlways;
    /// The audio buffers may keep resampled copies of files (read by the audio files).
    static bool AllowStoreResampledFiles;
    /// While set, ProcessEvents does nothing.
    static bool StopProcessingEvents;

    /// Every control with a platform window, in creation order.
    MPointerList<MControl, 0> Windows;
    /// Integer backing scale of the main screen.
    int SizeStep = 1;
    /// The main screen's scale factor; the window system sets it.
    double MainDPIFactor = 1.0;
    /// The main DPI factor of the instance; 1.0 without one.
    static double GetMainDPIFactor() { return Instance != nullptr ? Instance->MainDPIFactor : 1.0; }
    /// The GUI loop ends when the last visible window closes.
    bool EndWhenNoWindow = false;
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

    /// Marks the start of a dispatch; destruction requested until the outermost one ends waits.
    static void EnterDispatch() { ++sDispatchDepth; }
    /// Marks the end of a dispatch; the outermost end deletes the controls that asked to die.
    static void LeaveDispatch();
    /// True while a dispatch runs.
    static bool IsDispatching() { return sDispatchDepth > 0; }
    /// Deletes the control now, or when the outermost dispatch returns; asking twice is harmless.
    static void RequestDestroy(MControl* control);
    /// Takes a control out of the deferred list and the repaint queue (its destructor calls this).
    static void ForgetPendingDestroy(MControl* control);
    /// Number of controls waiting to be deleted.
    static int GetPendingDestroyCount() { return sPendingDestroy.GetCount(); }

    /// Windows may be larger than their screen.
    static bool AllowWindowsBiggerThanScreen;
    /// FlushMessages processes events while this is not 0; UpdateStyle lowers it meanwhile.
    static int FlushMessagesEnabled;
    /// Colourising of controls (types above 6).
    static bool EnableColorize;
    /// Colourising of panels and containers (types up to 6).
    static bool EnableColorizePanels;
    /// Tablet mode: the pointer is never moved by the program.
    static bool EnableTabletMode;
    /// Embedded views take keyboard input (and choose cursors only when active).
    static bool EnablePluginKeyboardInput;
    /// "Doc": 0 off, 1 full manual, 2 introduction manual; with 1 or 2 the help button with
    /// Command, Option and Shift builds the manual.
    static int32_t EnableDocumentation;
    /// The top window the documentation generator is documenting; null outside a run.
    static MControl* TheOnlyRelevantControl;
    /// Raised at once, with the control as sender, while a window is prepared for its manual.
    MEvent<MOnNotifyParams> OnGenerateDoc;
    /// Swaps reset and menu in a default request (a plain right click resets).
    static bool RightClickDefault;

protected:
    /// A listener on the tick restarts an idle frame timer.
    void OnTimerHandlerAdded() override;

private:
    std::unique_ptr<MWindowSystem> mWindowSystem;
    MPointerList<MControl, 0> mRepaintQueue;
    MLock mRepaintQueueLock;
    // The repaint lists of the passes running on the GUI thread (nested passes included).
    std::vector<MPointerList<MControl, 0>*> mActivePasses;
    std::atomic<uint64_t> mGUIThread{0};
    // The instance this root took the place of: a test's root of its own made beside the
    // process's shared one hands the instance back at its end.
    MWindows* mDisplaced = nullptr;
    // Dispatch state of the GUI thread, kept with or without a root.
    static int sDispatchDepth;
    static MPointerList<MControl, 0> sPendingDestroy;
};

/// Turns the wait cursor on for the whole process while it lives (SetWait and SetNormal do it
/// by hand). The override has no counter: the last call wins.
class MWaitCursor
{
public:
    MWaitCursor() { SetWait(); }
    ~MWaitCursor() { SetNormal(); }
    MWaitCursor(const MWaitCursor&) = delete;
    MWaitCursor& operator=(const MWaitCursor&) = delete;
    static void SetWait();
    static void SetNormal();
};

/// Suspends the cursor override while a modal box lives, then restores what was there.
class MNormalCursor
{
public:
    explicit MNormalCursor(MControl& control);
    ~MNormalCursor();
    MNormalCursor(const MNormalCursor&) = delete;
    MNormalCursor& operator=(const MNormalCursor&) = delete;

private:
    MControl* mControl;
    int32_t mSaved;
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
