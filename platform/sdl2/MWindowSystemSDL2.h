#pragma once

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MEventTranslator.h"
#include "gui/core/MWindowSystem.h"
#include "platform/opengl/MDrawerOpenGL.h"
#include "platform/sdl2/MPrivilegedRun.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;
struct SDL_Cursor;

/// The desktop window system: SDL2 on its X11 driver (Xlib on SDL's window handle for what SDL
/// lacks: the window class, transient owners). With GPU drawing enabled (MWindows::EnableGPU)
/// windows are painted by the OpenGL drawer, each frame whole, in a compatibility context of
/// their own that shares its textures with the context of a hidden 1 x 1 window; where OpenGL
/// is missing or fails (decided once, at the first window, and logged) and without GPU drawing
/// they are painted by the software drawer into a back buffer presented through the window
/// surface. Pixels are device pixels with a top-left origin, the scale factor is 1. The run loop waits in
/// SDL_WaitEventTimeout until the next timer is due, so an idle program sleeps. Every SDL call is made on the
/// GUI thread; only Wake may be called from elsewhere.
class MWindowSystemSDL2 : public MWindowSystem
{
public:
    /// Makes the desktop window system the GUI root's default where a display is reachable,
    /// the headless one otherwise.
    static void InstallAsDefault();

    /// Starts SDL's video on the driver ("x11"; tests without a display take "dummy"). Throws
    /// MException when it cannot.
    explicit MWindowSystemSDL2(const char* driver = "x11");
    ~MWindowSystemSDL2() override;

    /// The program's name in WM_CLASS and as the window title's fallback.
    static void SetApplicationName(const MStringT<60>& instanceName, const MStringT<60>& className);
    void SetApplicationIcon(const MBitmap& icon) override;
    void SetQuitCallback(std::function<void()> callback) override { mQuitCallback = std::move(callback); }
    void SetSignalCallback(std::function<void()> callback) override { mSignalCallback = std::move(callback); }

    /// Handles one SDL event (tests push events and pump them).
    void HandleEvent(const SDL_Event& event);
    /// Handles every pending event, waiting up to timeoutMs for the first; then fires due timers.
    void Pump(int timeoutMs);
    /// The SDL window of a window control; null without one.
    SDL_Window* GetSDLWindow(const MControl& window) const;
    /// The X11 window id of a window control; 0 without one.
    unsigned long GetX11Window(const MControl& window) const;
    /// Whether OpenGL that the processor rasterises (Mesa's llvmpipe, softpipe, swrast) may
    /// paint windows; off by default, since there a frame costs far more than the software
    /// drawer's. Read at the first window.
    static bool AcceptSoftwareOpenGL;
    /// Whether windows paint with OpenGL; decided at the first window (false before).
    bool UsesOpenGL() const { return mDrawing == Drawing::OpenGL; }
    /// The line that told how windows are painted (empty before the first window); also
    /// written to standard error, for the program to copy into its log.
    const std::string& GetDrawingReport() const { return mDrawingReport; }
    /// The OpenGL drawer of a window; null on the software path.
    MDrawerOpenGL* GetOpenGLDrawer(const MControl& window);
    /// The paint passes a window has had (tests check that an idle window is left alone).
    int GetPaintCount(const MControl& window) const;
    /// A modal loop that runs: its window and when it began (GetTimeMs's clock).
    struct ModalLoop
    {
        MControl* Window;
        int64_t BeganMs;
    };
    /// The modal loops running now, outermost first (tests end one that hangs).
    std::vector<ModalLoop> GetModalLoops() const;
    /// The privileged runner (tests point it at a helper and shorten its retry).
    MPrivilegedRun& GetPrivilegedRun() { return mPrivileged; }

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
    /// X11 has no backing scale: every screen has the main factor (1, or the one GPU.xml forces).
    double GetDPIFactor(MControl&) override;
    double GetDPIFactorOfCurrentScreen(MControl&) override;
    void UpdateDPIFactor(MControl&, char) override {}
    void PrepareChangeStyle(MControl&) override {}
    void SetParent(MControl&, MControl*, char) override {}
    void SetSystemParent(MControl&, void*, void*) override {}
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
    MDrawer* GetDrawer(MControl& window) override;
    bool GetScreenshot(MControl& window, MBitmap& bitmap) override;
    int RunScriptWithPrivileges(const std::vector<std::string>& arguments, const char* logPath) override;
    void SetAppIconVisible(char) override {}
    void SetMouseCapture(MControl& window, char capture) override;
    void SetMouseCursor(MControl& window, MCursor& cursor, int standard) override;
    void SetDefaultMouseCursor(MControl& window) override;
    MVector2DT<int> GetMouseCursorPos() override;
    MVector2DT<int> GetWindowMouseCursorPos(MControl& window) override;
    bool SetWindowMouseCursorPos(MControl& window, MVector2DT<int> position) override;
    void ProcessMouseEnterLeave(MControl&, char) override {}
    int GetButtons() override;
    int AddTimer(int intervalMs, TimerCallback callback) override;
    void RemoveTimer(int id) override;
    /// Safe from any thread: makes no SDL call, only interrupts the GUI loop's poll.
    void Wake() override;
    int64_t GetTimeMs() override;

private:
    struct Record
    {
        SDL_Window* Window = nullptr;
        uint32_t Id = 0;
        MBitmap BackBuffer;
        std::unique_ptr<MDrawerToMBitmap> Drawer;
        /// The OpenGL path: the window's context (SDL_GLContext) and drawer.
        void* GLContext = nullptr;
        std::unique_ptr<MDrawerOpenGL> GLDrawer;
        bool GLInitialized = false;
        /// The size OpenGL was last made to take for the window (see FitOpenGLDrawable).
        MVector2DT<int> GLDrawableSize{0, 0};
        MRectT<int> Dirty{0, 0, -1, -1};
        MRectT<int> Remembered{0, 0, -1, -1};
        bool Visible = false;
        bool Maximized = false;
        bool MainWindow = false;
        bool LoopEnded = false;
        int PaintCount = 0;
        /// Where the window last saw the pointer (window coordinates); Known once it saw it.
        MVector2DT<int> Pointer{0, 0};
        bool PointerKnown = false;
    };
    struct Timer
    {
        int Id;
        int IntervalMs;
        int64_t DueMs;
        TimerCallback Callback;
    };

    enum class Drawing
    {
        Undecided,
        Software,
        OpenGL
    };

    static void PresentMessageBox(const MStringT<60>& text);
    void ChooseDrawing();
    void ReleaseOpenGL();
    // Has OpenGL take the window's present size before a frame is drawn; its context current.
    void FitOpenGLDrawable(Record& record);
    // Paints a whole OpenGL frame; captures it into capture (when given) before presenting.
    void PaintOpenGL(MControl& window, Record& record, MBitmap* capture);
    Record* FindRecord(const MControl& window);
    MControl* FindWindow(uint32_t sdlWindowId);
    void ResizeBackBuffer(Record& record, int width, int height);
    void Present(Record& record, const MRectT<int>& area);
    void SetTransientOwner(MControl& window);
    void FireDueTimers();
    int NextTimerWaitMs(int limitMs);
    void RunLoop(const std::function<bool()>& done);
    void HandleWindowEvent(MControl& window, const SDL_Event& event);
    void HandleKey(MControl& window, const SDL_Event& event);
    /// A finger down, moved or up: its contact's touch events at its place in the window.
    void HandleFinger(MControl& window, const SDL_Event& event);
    bool BlockedByModal(MControl& window, bool release);
    void SetModifiersFrom(uint16_t sdlModifiers);
    MVector2DT<int> MousePosition(MControl& window);
    /// The pointer position a key event carries: the last one the window received.
    MVector2DT<int> KeyPosition(MControl& window);

    static MWindowSystemSDL2* sInstance;
    void (*mPreviousPresenter)(const MStringT<60>&) = nullptr;
    MWindows* mRoot = nullptr;
    std::map<const MControl*, Record> mWindows;
    MControl* mActiveWindow = nullptr;
    /// The windows shown, in the order they were shown (the last one takes the keyboard).
    std::vector<MControl*> mShownOrder;
    MEventTranslator mTranslator;
    /// Keys held down (SDL key) and the key code their press sent, 0 when a handler took the
    /// press's character: the release sends the same code, or nothing.
    std::map<int32_t, int32_t> mHeldKeys;
    std::vector<Timer> mTimers;
    int mNextTimerId = 1;
    struct RunningLoop;
    /// The modal loops on the stack, outermost first; each is owned by its DoModal.
    std::vector<const RunningLoop*> mModalLoops;
    std::atomic<bool> mWakeRequested{false};
    /// An eventfd polled beside the X connection, so a wake from another thread ends the wait at once.
    int mWakeFd = -1;
    bool mEndMain = false;
    std::function<void()> mQuitCallback;
    std::function<void()> mSignalCallback;
    std::vector<SDL_Cursor*> mSystemCursors;
    std::map<const MCursor*, SDL_Cursor*> mBitmapCursors;
    bool mPointerLocked = false;
    MVector2DT<int> mSavedPointer;
    MStringList* mDropList = nullptr;
    std::unique_ptr<MBitmap> mIcon;
    MPrivilegedRun mPrivileged;
    Drawing mDrawing = Drawing::Undecided;
    std::string mDrawingReport;
    SDL_Window* mGLHiddenWindow = nullptr;
    void* mGLSharedContext = nullptr;
};
