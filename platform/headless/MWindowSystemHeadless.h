#pragma once

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MClipboard.h"
#include "gui/core/MEventTranslator.h"
#include "gui/core/MWindowSystem.h"
#include "kernel/MString.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// The window system of tests and silent runs: virtual screens (one of 1920 × 1080 unless told
/// otherwise), window records, invalidation and update, a virtual mouse and keyboard whose
/// input goes through MEventTranslator as a real platform's does, run-loop timers on a clock
/// that only moves when told, nested modal loops answered from a script, and the message-box
/// presenter. Nothing in it sleeps or reads the real clock, except in run mode (below).
///
/// Modal loops: with no script ever given (a silent run) a modal loop answers with its default
/// button (cancel without one) and logs it; a message box answers by the rule its call site
/// declared (MQuestionRules). Once a script is given, a loop or message box that finds it empty
/// raises MException ("The modal script ran dry ...") instead of waiting; a message-box step
/// answers a message box with its rule's button. Message boxes are the toolkit's own windows
/// (MShowInfo) over the active window. GUI thread only.
class MWindowSystemHeadless : public MWindowSystem
{
public:
    /// Makes the headless window system the GUI root's default (MWindows::CreateDefaultWindowSystem).
    static void InstallAsDefault();

    /// One screen: its whole frame and the part windows may use.
    struct Screen
    {
        MRectT<int> Frame;
        MRectT<int> Visible;
        double Scale = 1.0;
    };

    /// One scripted step: for a modal loop, an action run inside it (it may end the loop, move
    /// the clock, press keys or open another modal loop); for a message box, the answer.
    struct ScriptStep
    {
        enum Kind
        {
            Modal,
            MessageBox
        };
        Kind StepKind = Modal;
        std::function<void(MWindowSystemHeadless&, MControl& window)> Action;
        /// The step's name in the log.
        MStringT<60> Description;
    };

    /// One record per platform window.
    struct WindowRecord
    {
        MRectT<int> Frame{0, 0, -1, -1};
        MRectT<int> Remembered{0, 0, -1, -1};
        MRectT<int> Dirty{0, 0, -1, -1};
        MStringT<60> Title;
        bool Visible = false;
        bool Minimized = false;
        bool Maximized = false;
        bool Embedded = false;
        bool MainWindow = false;
        int64_t ShownAtMs = 0;
        int UpdateCount = 0;
        /// The standard cursor shown last; -1 for the default cursor.
        int Cursor = -1;
        bool LoopEnded = false;
        /// The scale factor last told to the window.
        double Scale = 1.0;
        /// The window's pixels, as large as its frame (opaque white until controls paint).
        std::unique_ptr<MBitmap> BackBuffer;
        /// The software drawer over the back buffer that GetDrawer hands out.
        std::unique_ptr<MDrawerToMBitmap> Drawer;
    };

    /// The clipboard kept in the process: items of typed byte blocks. Tests may fill Items
    /// directly (an image only, several types) and play failures of a real clipboard.
    class Clipboard : public MClipboardSystem
    {
    public:
        /// One item: its types in order, each with its bytes.
        using Item = std::vector<std::pair<MStringT<60>, std::string>>;

        bool Clear() override;
        bool IsOwnedUnchanged() override { return Owned && !ChangedByOther; }
        bool Put(const MStringT<60>& type, const MBuffer& data) override;
        int GetItemCount() override { return static_cast<int>(Items.size()); }
        bool GetTypes(MStringList& types) override;
        bool GetData(const MStringT<60>& type, MBuffer& data) override;

        std::vector<Item> Items;
        /// The program cleared the clipboard last.
        bool Owned = false;
        /// Another program keeps taking the clipboard: whatever the program clears is changed.
        bool ChangedByOther = false;
        /// The clipboard cannot be cleared.
        bool RefuseClear = false;
    };

    /// One screen of 1920 × 1080; installs the message-box presenter.
    MWindowSystemHeadless();
    /// Restores the previous message-box presenter.
    ~MWindowSystemHeadless() override;

    // --- Test and silent-run control --------------------------------------------------------------

    /// Replaces the screens; the first is the main screen. An empty list keeps the old ones.
    void SetScreens(const std::vector<Screen>& screens);
    /// One main screen of the given size, all of it usable.
    void SetScreenSize(int width, int height);
    /// Moves the clock forward, firing due timers in time order (ties in order of adding), and
    /// runs queued events after each.
    void AdvanceClock(int64_t ms);
    /// Appends a step to the script; from now on an empty script is an error.
    void AddScriptStep(ScriptStep step);
    /// A modal step ending the loop with value.
    void AnswerModal(MModalValue::Enum value);
    /// A modal step running action inside the loop (the loop goes on unless it ends it).
    void DoInModal(std::function<void(MWindowSystemHeadless&, MControl&)> action,
                   const MStringT<60>& description);
    /// A message-box step (acknowledges one message box).
    void AnswerMessageBox();
    /// Steps not yet used.
    int GetScriptStepCount() const { return static_cast<int>(mScript.size()); }
    /// The answer of a modal loop without a script; unless set, that of GetDefaultButtonAnswer.
    void SetDefaultAnswerRule(std::function<MModalValue::Enum(MControl&)> rule)
    {
        mDefaultAnswer = std::move(rule);
    }
    /// Runs observer (may be empty) each time a window is shown, after it became visible: tests
    /// look at windows that live only inside the call under test, such as a progress window.
    void SetShowObserver(std::function<void(MControl& window)> observer)
    {
        mShowObserver = std::move(observer);
    }
    /// The modal value of the window's first visible, enabled default button that has one (what
    /// Return would give); MModalValue::Cancel without one, as closing the window gives.
    static MModalValue::Enum GetDefaultButtonAnswer(MControl& window);
    /// What happened: default answers, message boxes, refused scripts, pointer moves asked for.
    const std::vector<MStringT<60>>& GetLog() const { return mLog; }
    /// Nesting depth of the modal loops running now.
    int GetModalDepth() const { return mModalDepth; }
    /// The record of a window; null without one.
    const WindowRecord* GetRecord(const MControl& window) const;
    /// The back buffer of a window; null without a platform window.
    MBitmap* GetBackBuffer(const MControl& window);

    // --- Run mode (silent runs of the program) ---------------------------------------------------

    /// Switches to run mode: the clock is the monotonic clock, timers fire when due, the main
    /// loop and the main window's modal loop wait for the next timer or a Wake (from any thread)
    /// and run queued events. Other modal loops still answer by rule. Tests stay in test mode.
    void EnableRunMode();
    bool IsRunMode() const { return mWakeDescriptor >= 0; }
    /// Run mode: fires due timers and runs queued events for up to ms milliseconds, returning
    /// early after a Wake.
    void RunFor(int ms);
    /// Run mode: the event descriptor Wake writes to; writing an 8-byte 1 to it wakes the loop
    /// and is safe in a signal handler. -1 outside run mode.
    int GetWakeDescriptor() const { return mWakeDescriptor; }

    // --- Virtual mouse and keyboard ---------------------------------------------------------------

    /// Moves the mouse to a screen position (a move event goes to the window under it).
    void MoveMouse(MVector2DT<int> screenPosition);
    /// Moves the mouse to the centre of a control of a shown window.
    void MoveMouseTo(MControl& control);
    /// Moves the mouse to a point of a control of a shown window (control coordinates).
    void MoveMouseTo(MControl& control, MVector2DT<int> point);
    /// Presses and releases a button at the mouse.
    void Click(MEventTranslator::Button button = MEventTranslator::LeftButton);
    /// Two clicks at the same place within the double-click time.
    void DoubleClick(MEventTranslator::Button button = MEventTranslator::LeftButton);
    /// Presses a button at the mouse.
    void PressButton(MEventTranslator::Button button);
    /// Releases a button at the mouse.
    void ReleaseButton(MEventTranslator::Button button);
    /// A touch contact (its number passed as it is) goes down, moves or goes up at a point of a
    /// control of a shown window (control coordinates); the mouse stays where it is.
    void TouchDown(int contact, MControl& control, MVector2DT<int> point);
    void TouchMove(int contact, MControl& control, MVector2DT<int> point);
    void TouchUp(int contact, MControl& control, MVector2DT<int> point);
    /// Whether an endless drag hides the pointer (from its first SetWindowMouseCursorPos until
    /// the mouse capture ends).
    bool IsPointerHidden() const { return mPointerLocked; }
    /// Turns the wheel by notches.
    void TurnWheel(double notches);
    /// Sets the held modifier keys.
    void SetModifiers(bool ctrl, bool alt, bool shift);
    /// Presses and releases a key (key codes of MKeyCode, or a character code) in the active window.
    void PressKey(int32_t keyCode);
    /// The close a window manager sends for the window (its title bar's close button): taken
    /// as the window's CloseAsAskedBySystem unless a modal window stands over it.
    void CloseAsWindowManager(MControl& window);
    /// Types text in the active window: each UTF-16 unit a Char event, and when that is not used
    /// a key press with its code (letters upper-cased).
    void TypeText(const MStringT<60>& text);

    // --- MWindowSystem ---------------------------------------------------------------------------

    int GetCapabilities() const override { return 3; }
    MWindowSystemInfo GetInfo() const override;
    void Initialize(MWindows& root) override;
    MRectT<int> GetControlScreenRect(MControl& window) override;
    MRectT<int> GetScreenRect(const MVector2DT<int>* point) override;
    void SetGenerateEvents(char, char) override {}
    void CreateWindowControl(MControl& window, const MStringT<60>& caption, char flag,
                             const MVector2DT<int>& position, const MVector2DT<int>& size, char embedded,
                             char mainWindow) override;
    void DestroyWindowControl(MControl& window) override;
    void InitializeWindowControl(MControl&) override {}
    double GetDPIFactor(MControl& window) override;
    double GetDPIFactorOfCurrentScreen(MControl& window) override;
    void UpdateDPIFactor(MControl& window, char force) override;
    void PrepareChangeStyle(MControl&) override {}
    void SetParent(MControl&, MControl*, char) override {}
    void SetSystemParent(MControl& window, void* view, void* systemWindow) override;
    void* GetSystemHandle(MControl& window) override;
    void* GetSystemViewHandle(MControl& window) override;
    bool IsVisible(MControl& window) override;
    void SetCaption(MControl& window) override;
    void SetPosition(MControl& window, const MVector2DT<int>& position) override;
    void SetPositionAndSize(MControl& window, const MRectT<int>& rect) override;
    MRectT<int> GetPositionAndSize(MControl& window) override;
    bool StartWindowMoving(MControl&) override { return false; }
    void Maximize(MControl& window) override;
    void UnMaximize(MControl& window) override;
    void Minimize(MControl& window) override;
    bool IsMaximized(MControl& window) override;
    bool IsMinimized(MControl& window) override;
    void Show(MControl& window) override;
    void Hide(MControl& window) override;
    void Activate(MControl& window) override;
    MControl* GetActiveWindow() override { return mActiveWindow; }
    bool FlushMessages(MControl& window) override;
    void DoModal(MControl& window) override;
    void EndModal(MControl& window, MModalValue::Enum value) override;
    void DoMWindows() override;
    void EndMWindows() override { mEndMain = true; }
    void DrawResizeRect(MControl&, int, int, int, int, char) override {}
    void Invalidate(MControl& window, MRectT<int> rect) override;
    void Update(MControl& window) override;
    /// The software drawer over the window's back buffer, option 1, clipped to the whole window.
    MDrawer* GetDrawer(MControl& window) override;
    bool GetScreenshot(MControl& window, MBitmap& bitmap) override;
    int RunScriptWithPrivileges(const std::vector<std::string>& arguments, const char* logPath) override;
    void SetAppIconVisible(char) override {}
    void SetMouseCapture(MControl& window, char capture) override;
    void SetMouseCursor(MControl& window, MCursor& cursor, int standard) override;
    void SetDefaultMouseCursor(MControl& window) override;
    MVector2DT<int> GetMouseCursorPos() override { return mMouse; }
    MVector2DT<int> GetWindowMouseCursorPos(MControl& window) override;
    bool SetWindowMouseCursorPos(MControl& window, MVector2DT<int> position) override;
    void ProcessMouseEnterLeave(MControl&, char) override {}
    int GetButtons() override { return mTranslator.GetButtons(); }
    /// The in-process clipboard.
    Clipboard* GetClipboard() override { return &mClipboard; }
    int AddTimer(int intervalMs, TimerCallback callback) override;
    void RemoveTimer(int id) override;
    void Wake() override;
    int64_t GetTimeMs() override;

private:
    struct Timer
    {
        int Id;
        int IntervalMs;
        int64_t DueMs;
        TimerCallback Callback;
    };

    static void PresentMessageBox(const MStringT<60>& text);
    // The answer of a loop no script answers: a message box takes its declared rule (logged
    // through MQuestionRules), other windows the default rule.
    MModalValue::Enum AnswerUnscripted(MControl& window);
    // A message-box step given to a message box's own loop: its default answer.
    bool TakeMessageBoxStep(MControl& window);
    WindowRecord* FindRecord(const MControl& window);
    void SetFrame(WindowRecord& record, const MRectT<int>& frame);
    MControl* GetWindowUnderMouse();
    MControl* GetMouseTarget();
    MVector2DT<int> ToWindow(MControl& window, MVector2DT<int> screen);
    void ProcessQueued();
    // Gives the move event of a pointer put back at the end of a drag.
    void DeliverWarp();
    void Log(const MStringT<60>& line) { mLog.push_back(line); }
    // Run mode: fires the timers due by the monotonic clock, then runs queued events.
    void RunDueTimers();
    // Run mode: waits until the next timer is due, a Wake, or deadline (monotonic ms).
    void WaitForWork(int64_t deadlineMs);
    // Run mode loops: the main loop until EndMWindows, a window's until it ends.
    void RunMainLoop();
    void RunModalLoop(MControl& window);

    static MWindowSystemHeadless* sInstance;
    void (*mPreviousPresenter)(const MStringT<60>&) = nullptr;
    MWindows* mRoot = nullptr;
    std::vector<Screen> mScreens;
    std::map<const MControl*, WindowRecord> mWindows;
    MControl* mActiveWindow = nullptr;
    MControl* mCaptureWindow = nullptr;
    MControl* mHoverWindow = nullptr;
    MEventTranslator mTranslator;
    MVector2DT<int> mMouse;
    // Endless dragging: the pointer is hidden and where it was hidden.
    bool mPointerLocked = false;
    MVector2DT<int> mSavedPointer;
    // The pointer was put back; the move event is still to be given.
    bool mWarpPending = false;
    // Read from any thread (progress reported by a worker), moved by the GUI thread only.
    std::atomic<int64_t> mNowMs{0};
    std::vector<Timer> mTimers;
    int mNextTimerId = 1;
    std::deque<ScriptStep> mScript;
    bool mScripted = false;
    std::function<MModalValue::Enum(MControl&)> mDefaultAnswer;
    std::function<void(MControl&)> mShowObserver;
    std::vector<MStringT<60>> mLog;
    int mModalDepth = 0;
    bool mEndMain = false;
    Clipboard mClipboard;
    int mWakeDescriptor = -1;
    // Test mode: a Wake since the last AdvanceClock, whose next call makes a pass for it.
    std::atomic<bool> mWokenInTestMode{false};
};
