/*
 * Connects the toolkit's windows to SDL2, with X11 as the main case. A control with a window has a
 * record in mWindows that holds the SDL window, a back buffer, a dirty rectangle and the drawers.
 * Pump drives the rest: it waits for events, a wake or a timer, passes events to the handlers,
 * fires timers and then paints dirty windows, through OpenGL or through the back buffer and SDL's
 * surface. RunLoop repeats it for the main loop and for nested modal ones. Handlers and painting
 * run toolkit code that can destroy windows, so a record has to be looked up again after such a
 * call.
 */
#include "platform/sdl2/MWindowSystemSDL2.h"

#include "gui/core/MControl.h"
#include "gui/core/MCursor.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "kernel/MBuffer.h"
#include "kernel/MException.h"
#include "kernel/MShowMessageBox.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "platform/sdl2/MSDL2Keys.h"

#include "platform/sdl2/MSDL2X11.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

// The instance built last, for the static message box presenter, which has no object of its own.
// The destructor clears it if it still points to the dying object.
MWindowSystemSDL2* MWindowSystemSDL2::sInstance = nullptr;
// Set to true, this lets ChooseDrawing keep an OpenGL that the processor rasterises; otherwise
// such a machine gets the software drawer.
bool MWindowSystemSDL2::AcceptSoftwareOpenGL = false;

namespace {
std::string gInstanceName = "vantreel";
std::string gClassName = "Vantreel";

// SIGINT and SIGTERM are ours, not SDL's: SDL only turns them into a quit event at its next look
// at the queue, which an idle loop sleeping on the X connection would not take for minutes.
std::atomic<bool> gQuitSignalled{false};
// The wake descriptor of the running window system, or -1 while there is none: a signal then just
// leaves its flag.
std::atomic<int> gQuitWakeFd{-1};

extern "C" void OnSDL2QuitSignal(int)
{
    // The handler can interrupt code between a failed call and its look at errno, and write may
    // change that value, so it is put back on leaving. The flag is stored before the write, so the
    // loop this wakes finds it set.
    const int saved = errno;
    gQuitSignalled.store(true);
    if (const int fd = gQuitWakeFd.load(); fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof(one));
    }
    errno = saved;
}

// Null and an empty text both give an empty string. The buffer holds the bytes without a
// terminating zero: its length alone marks the end.
MStringT<60> FromUTF8(const char* text)
{
    MStringT<60> result;
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0)
        return result;
    MBuffer buffer;
    buffer.Allocate(static_cast<long long>(length));
    std::memcpy(buffer.data, text, length);
    result.SetUTF8(buffer);
    return result;
}

// The surface borrows the bitmap's pixels without copying them, so the bitmap must outlive it. The
// row length of width times 4 bytes presumes rows without padding.
SDL_Surface* SurfaceOver(MBitmap& bitmap)
{
    return SDL_CreateRGBSurfaceWithFormatFrom(bitmap.GetPixels(), bitmap.GetWidth(), bitmap.GetHeight(), 32,
                                              bitmap.GetWidth() * 4, SDL_PIXELFORMAT_RGBA32);
}

// The standard cursors the system draws; -1 where the cursor's own picture is shown.
int SystemCursorFor(int standard)
{
    // Indexed by the toolkit's standard cursor number: 11 gives the up-and-down arrow, while 14,
    // like a number outside 0 to 15, gives -1.
    static const int table[] = {
        SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,      SDL_SYSTEM_CURSOR_CROSSHAIR,
        SDL_SYSTEM_CURSOR_IBEAM,     SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_CROSSHAIR,
        SDL_SYSTEM_CURSOR_SIZEALL,   SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZEWE,    SDL_SYSTEM_CURSOR_ARROW,     -1,
        SDL_SYSTEM_CURSOR_NO};
    return standard >= 0 && standard < 16 ? table[standard] : -1;
}

// The one clock for timers and modal loops. It counts in 64 bits, so adding an interval does not
// wrap around.
int64_t NowMs()
{
    return static_cast<int64_t>(SDL_GetTicks64());
}
} // namespace

// --- Construction ------------------------------------------------------------------------------------

void MWindowSystemSDL2::InstallAsDefault()
{
    // DISPLAY is read when the toolkit asks for its window system, not when this function is
    // installed.
    MWindows::CreateDefaultWindowSystem = []() -> std::unique_ptr<MWindowSystem> {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != 0) {
            try {
                return std::make_unique<MWindowSystemSDL2>();
            } catch (const MException&) {
                // No reachable display after all: the program still runs, without windows.
            }
        }
        return std::make_unique<MWindowSystemHeadless>();
    };
}

MWindowSystemSDL2::MWindowSystemSDL2(const char* driver)
{
    // The hints come before SDL_InitSubSystem, which reads the driver and its settings while it
    // opens the display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", gClassName.c_str());
    // The software path presents through the X server's shared memory, not through a GL
    // texture (which on a machine without a GPU costs a shader compiler run and a copy).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that activates a window also reaches it, as on the original platform.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A failure leaves before the wake descriptor, the signal handlers and the message presenter
    // are set. The destructor does not run for a half-built object, so nothing would undo them.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw MException(
            "", MStringT<60>::Format("Could not open the display ({0}).").arg(FromUTF8(SDL_GetError())), 0);
    // The handlers belong to Xlib, so they go in only where SDL really chose the x11 driver.
    if (const char* video = SDL_GetCurrentVideoDriver(); video != nullptr && std::string_view(video) == "x11")
        MSetX11ErrorHandling();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    // HandleKey and the SDL_TEXTINPUT case depend on text events for typed characters; key events
    // carry key codes alone.
    SDL_StartTextInput();
    // Non-blocking, so that Pump can drain the counter even when nobody wrote to it: the read then
    // fails at once instead of stopping the loop.
    mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    sInstance = this;
    // Stored before the handlers are installed, so that the first signal can already wake the
    // loop.
    gQuitWakeFd.store(mWakeFd);
    struct sigaction action
    {};
    action.sa_handler = OnSDL2QuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The previous presenter is kept because PresentMessageBox passes a text on to it when it has
    // no window to show a box over.
    mPreviousPresenter = MSetMessageBoxPresenter(&MWindowSystemSDL2::PresentMessageBox);
}

// The order matters: drawers go before their contexts, contexts before their windows, the shared
// context after the windows that use its textures, and the cursors before SDL is shut down.
MWindowSystemSDL2::~MWindowSystemSDL2()
{
    MSetMessageBoxPresenter(mPreviousPresenter);
    if (sInstance == this)
        sInstance = nullptr;
    for (auto& [control, record] : mWindows) {
        // The drawer's cached masks only queue their texture names; the shared context gives
        // them back below.
        record.GLDrawer.reset();
        if (record.GLContext != nullptr)
            SDL_GL_DeleteContext(record.GLContext);
        SDL_DestroyWindow(record.Window);
    }
    mWindows.clear();
    ReleaseOpenGL();
    for (SDL_Cursor* cursor : mSystemCursors)
        if (cursor != nullptr)
            SDL_FreeCursor(cursor);
    for (auto& [key, cursor] : mBitmapCursors)
        SDL_FreeCursor(cursor);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The default actions return before the descriptor is withdrawn and closed. A late signal
    // therefore cannot write to a closed descriptor, whose number another file may have taken by
    // then.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    gQuitWakeFd.store(-1);
    if (mWakeFd >= 0)
        close(mWakeFd);
}

// The names are read when the constructor sets SDL's hint, when a window is created and again at
// Show, so an open window takes a new name when it is next shown.
void MWindowSystemSDL2::SetApplicationName(const MStringT<60>& instanceName, const MStringT<60>& className)
{
    gInstanceName = instanceName.GetSTDString();
    gClassName = className.GetSTDString();
}

void MWindowSystemSDL2::SetApplicationIcon(const MBitmap& icon)
{
    // A copy is kept for windows created later; a bitmap without pixels clears it.
    mIcon = icon.GetPixels() != nullptr ? std::make_unique<MBitmap>(icon) : nullptr;
    for (auto& [control, record] : mWindows) {
        // SDL makes its own copy of the icon, so the surface that borrows mIcon's pixels can be
        // freed right after.
        SDL_Surface* surface = mIcon != nullptr ? SurfaceOver(*mIcon) : nullptr;
        SDL_SetWindowIcon(record.Window, surface);
        SDL_FreeSurface(surface);
    }
}

MWindowSystemInfo MWindowSystemSDL2::GetInfo() const
{
    return {MStringT<60>::Format("SDL2 window-system ({0})").arg(FromUTF8(SDL_GetCurrentVideoDriver()))};
}

// One factor serves the windows on whichever screen they lie.
double MWindowSystemSDL2::GetDPIFactor(MControl&)
{
    return MWindows::GetMainDPIFactor();
}

double MWindowSystemSDL2::GetDPIFactorOfCurrentScreen(MControl&)
{
    return MWindows::GetMainDPIFactor();
}

void MWindowSystemSDL2::Initialize(MWindows& root)
{
    mRoot = &root;
}

// --- OpenGL ----------------------------------------------------------------------------------------

void MWindowSystemSDL2::ChooseDrawing()
{
    if (mDrawing != Drawing::Undecided)
        return;
    // Software is assumed first, so that a failed OpenGL attempt leaves a valid choice. Being no
    // longer Undecided, it also keeps the attempt from being made again for the next window.
    mDrawing = Drawing::Software;
    if (MWindows::EnableGPU == 0) {
        mDrawingReport = "Windows are painted by the software drawer (GPU drawing is off).";
    } else {
        // The drawer is fixed-function: a compatibility context. The hidden window's context
        // holds the textures every window's context shares.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The hidden window's context stands alone; CreateWindowControl turns sharing on for the
        // contexts that follow.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        mGLHiddenWindow =
            SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
        if (mGLHiddenWindow != nullptr)
            mGLSharedContext = SDL_GL_CreateContext(mGLHiddenWindow);
        const char* version = nullptr;
        const char* renderer = nullptr;
        if (mGLSharedContext != nullptr && SDL_GL_MakeCurrent(mGLHiddenWindow, mGLSharedContext) == 0) {
            // These strings can be had only with a context bound. If the window, the context or
            // the binding failed, version stays null, and that is what the choice below takes as
            // no OpenGL.
            version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        }
        const std::string name = renderer != nullptr ? renderer : "";
        // The names of Mesa's software rasterisers, looked for anywhere in the string because Mesa
        // adds details around them.
        const bool rasterisedByProcessor = name.find("llvmpipe") != std::string::npos ||
                                           name.find("softpipe") != std::string::npos ||
                                           name.find("swrast") != std::string::npos;
        if (version != nullptr && rasterisedByProcessor && !AcceptSoftwareOpenGL) {
            ReleaseOpenGL();
            mDrawingReport = "OpenGL is rasterised by the processor (" + name +
                             "): windows are painted by the software drawer.";
        } else if (version != nullptr) {
            mDrawing = Drawing::OpenGL;
            mDrawingReport = std::string("Windows are painted with OpenGL (") +
                             (renderer != nullptr ? renderer : "") + ", " + version + ").";
        } else {
            // The error text is copied first: ReleaseOpenGL calls SDL again, which may overwrite
            // it.
            const std::string why = SDL_GetError();
            ReleaseOpenGL();
            mDrawingReport =
                "OpenGL is not available (" + why + "): windows are painted by the software drawer.";
        }
    }
    std::fprintf(stderr, "%s\n", mDrawingReport.c_str());
}

// The null tests let a second call do nothing: ChooseDrawing may have released everything already
// when the destructor calls this.
void MWindowSystemSDL2::ReleaseOpenGL()
{
    if (mGLSharedContext != nullptr) {
        // The drawer's shared textures can be given back only with their context bound. Afterwards
        // nothing is left current, since the context is deleted next.
        if (SDL_GL_MakeCurrent(mGLHiddenWindow, mGLSharedContext) == 0)
            MDrawerOpenGL::ReleaseGlobals();
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(mGLSharedContext);
        mGLSharedContext = nullptr;
    }
    if (mGLHiddenWindow != nullptr) {
        SDL_DestroyWindow(mGLHiddenWindow);
        mGLHiddenWindow = nullptr;
    }
}

MDrawerOpenGL* MWindowSystemSDL2::GetOpenGLDrawer(const MControl& window)
{
    Record* record = FindRecord(window);
    return record != nullptr ? record->GLDrawer.get() : nullptr;
}

// The record's context must be current, as both callers see to. GLDrawableSize holds the size
// fitted last, so the extra swap comes once per size: two frames at 640 x 480 take one.
void MWindowSystemSDL2::FitOpenGLDrawable(Record& record)
{
    const MVector2DT<int> size{record.BackBuffer.GetWidth(), record.BackBuffer.GetHeight()};
    if (record.GLDrawableSize == size)
        return;
    record.GLDrawableSize = size;
    // Mesa takes a window's size when its context is first bound to it, and again only after a
    // swap: without this one, the first frame after a resize (a new window's first, made at 1 x 1
    // and sized since) would be drawn and shown at the old size, a small square of it.
    SDL_GL_SwapWindow(record.Window);
}

// Paints a whole frame whatever part was dirty. With capture set, the frame is also copied into
// that bitmap.
void MWindowSystemSDL2::PaintOpenGL(MControl& window, Record& record, MBitmap* capture)
{
    if (SDL_GL_MakeCurrent(record.Window, record.GLContext) != 0)
        return;
    FitOpenGLDrawable(record);
    const int width = record.BackBuffer.GetWidth();
    const int height = record.BackBuffer.GetHeight();
    MDrawerOpenGL& drawer = *record.GLDrawer;
    // The first paint is where the window's context is surely current. The flag is set before the
    // call, so a paint started from within it does not initialise twice.
    if (!record.GLInitialized) {
        record.GLInitialized = true;
        window.InitializeOpenGL(drawer);
    }
    // Each frame clears the window: every control paints again.
    window.InvalidateControl();
    MControlWatch alive(&window);
    drawer.StartPainting({width, height}, {1.0, 1.0});
    window.PerformPaintDispatch();
    // Painting can close the window. The drawer belongs to the record, so both the control and its
    // record must still be there before the drawer is used again.
    Record* still = alive.IsAlive() ? FindRecord(window) : nullptr;
    if (still == nullptr)
        return;
    drawer.FinishPainting();
    if (capture != nullptr) {
        capture->Clear();
        capture->Create({width, height});
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Read before the swap, after which the back buffer's content is undefined. Pixels of four
        // bytes fill the pack alignment of 4 exactly, so the rows come without padding, as the
        // bitmap expects.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, capture->GetPixels());
        // OpenGL's rows run from the bottom.
        std::vector<MColor> row(static_cast<size_t>(width));
        // Rows change places in pairs from the outside in: with a height of 5, rows 0 and 4, then
        // 1 and 3, while row 2 stays.
        for (int y = 0; y < height / 2; ++y) {
            std::memcpy(row.data(), capture->GetRow(y), row.size() * sizeof(MColor));
            std::memcpy(capture->GetRow(y), capture->GetRow(height - 1 - y), row.size() * sizeof(MColor));
            std::memcpy(capture->GetRow(height - 1 - y), row.data(), row.size() * sizeof(MColor));
        }
    }
    // A hidden window can be painted for a screenshot, but its frame is not shown.
    if (still->Visible)
        SDL_GL_SwapWindow(still->Window);
}

// --- Screens ---------------------------------------------------------------------------------------

MRectT<int> MWindowSystemSDL2::GetScreenRect(const MVector2DT<int>* point)
{
    const int count = SDL_GetNumVideoDisplays();
    SDL_Rect area{0, 0, 0, 0};
    bool found = false;
    // The full bounds decide which display holds the point, and the usable part of that display is
    // the answer. Without a point the loop does not run, and display 0 stands in, as it does for a
    // point outside the displays.
    for (int i = 0; point != nullptr && i < count && !found; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && point->x >= bounds.x && point->x < bounds.x + bounds.w &&
            point->y >= bounds.y && point->y < bounds.y + bounds.h)
            found = SDL_GetDisplayUsableBounds(i, &area) == 0;
    }
    if (!found && SDL_GetDisplayUsableBounds(0, &area) != 0)
        return {0, 0, -1, -1};
    // Right and bottom are the last pixels inside: an area at 0, 27 of 1920 x 1053 gives {0, 27,
    // 1919, 1079}. In this form {0, 0, -1, -1} is the empty rectangle, which stands for no screen.
    return {area.x, area.y, area.x + area.w - 1, area.y + area.h - 1};
}

MRectT<int> MWindowSystemSDL2::GetControlScreenRect(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr)
        return GetScreenRect(nullptr);
    const int display = SDL_GetWindowDisplayIndex(record->Window);
    SDL_Rect area;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0)
        return GetScreenRect(nullptr);
    return {area.x, area.y, area.x + area.w - 1, area.y + area.h - 1};
}

// --- Windows ---------------------------------------------------------------------------------------

MWindowSystemSDL2::Record* MWindowSystemSDL2::FindRecord(const MControl& window)
{
    const auto found = mWindows.find(&window);
    return found != mWindows.end() ? &found->second : nullptr;
}

MControl* MWindowSystemSDL2::FindWindow(uint32_t sdlWindowId)
{
    // An event can still be queued for a window already destroyed: its id matches no record then,
    // and the null returned lets HandleEvent drop it.
    for (auto& [control, record] : mWindows)
        if (record.Id == sdlWindowId)
            return const_cast<MControl*>(control);
    return nullptr;
}

SDL_Window* MWindowSystemSDL2::GetSDLWindow(const MControl& window) const
{
    const auto found = mWindows.find(&window);
    return found != mWindows.end() ? found->second.Window : nullptr;
}

int MWindowSystemSDL2::GetPaintCount(const MControl& window) const
{
    const auto found = mWindows.find(&window);
    return found != mWindows.end() ? found->second.PaintCount : 0;
}

unsigned long MWindowSystemSDL2::GetX11Window(const MControl& window) const
{
    return MGetX11Window(GetSDLWindow(window));
}

void MWindowSystemSDL2::CreateWindowControl(MControl& window, const MStringT<60>& caption, char,
                                            const MVector2DT<int>& position, const MVector2DT<int>& size,
                                            char, char mainWindow)
{
    // A control has one record, so an earlier window of the same control goes first.
    DestroyWindowControl(window);
    // An empty size is raised to 1 x 1, so that the window and its back buffer have pixels.
    const int width = std::max(1, size.x);
    const int height = std::max(1, size.y);
    // The toolkit draws its own caption and frame; the window stays an ordinary one.
    ChooseDrawing();
    const bool openGL = mDrawing == Drawing::OpenGL;
    SDL_Window* sdlWindow = SDL_CreateWindow(
        caption.GetSTDString().c_str(), position.x, position.y, width, height,
        SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | (openGL ? SDL_WINDOW_OPENGL : 0));
    if (sdlWindow == nullptr)
        throw MException(
            "", MStringT<60>::Format("Could not create a window ({0}).").arg(FromUTF8(SDL_GetError())), 0);
    MSetX11Class(sdlWindow, gInstanceName.c_str(), gClassName.c_str());
    if (mIcon != nullptr) {
        SDL_Surface* surface = SurfaceOver(*mIcon);
        SDL_SetWindowIcon(sdlWindow, surface);
        SDL_FreeSurface(surface);
    }
    // The record enters the map after SDL has made the window, so the exception above leaves no
    // half-filled record behind.
    Record& record = mWindows[&window];
    record.Window = sdlWindow;
    record.Id = SDL_GetWindowID(sdlWindow);
    record.MainWindow = mainWindow != 0;
    // The drawer is given the address of the record's own back buffer, so the record must stay in
    // its place while it lives. OpenGL windows get this drawer too and fall back on it when they
    // get no context.
    record.Drawer = std::make_unique<MDrawerToMBitmap>(&record.BackBuffer);
    record.Drawer->SetOption(1);
    // The back buffer has the window's size in both ways of drawing: OpenGL painting, clipping and
    // invalidation read width and height from it.
    ResizeBackBuffer(record, width, height);
    if (openGL && SDL_GL_MakeCurrent(mGLHiddenWindow, mGLSharedContext) == 0) {
        // SDL shares a new context with the one that is current, which is why the hidden window's
        // context is bound in the test above.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        record.GLContext = SDL_GL_CreateContext(sdlWindow);
        if (record.GLContext != nullptr) {
            // Frames are paced by the frame timer; a swap that waited for the screen would hold
            // the GUI thread once per window.
            SDL_GL_SetSwapInterval(0);
            record.GLDrawer = std::make_unique<MDrawerOpenGL>();
            // Controls paint straight into the window's drawer.
            window.Renderer = std::make_unique<MRenderer_ToWindow>();
            if (window.Module != nullptr)
                window.Renderer->Initialize(*window.Module);
        } else {
            std::fprintf(stderr,
                         "No OpenGL context for a window (%s): it is painted by the software drawer.\n",
                         SDL_GetError());
        }
    }
    window.SetFlag(F::Active, true);
}

void MWindowSystemSDL2::DestroyWindowControl(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr)
        return;
    record->GLDrawer.reset();
    if (record->GLContext != nullptr)
        SDL_GL_DeleteContext(record->GLContext);
    SDL_DestroyWindow(record->Window);
    mWindows.erase(&window);
    // The list and the active pointer would otherwise keep the address of a control that may be
    // deleted next.
    std::erase(mShownOrder, &window);
    if (mActiveWindow == &window)
        mActiveWindow = nullptr;
}

void MWindowSystemSDL2::ResizeBackBuffer(Record& record, int width, int height)
{
    // The same size leaves pixels and dirty area alone. A new size makes the whole buffer dirty,
    // since it has to be painted afresh.
    if (record.BackBuffer.GetWidth() == width && record.BackBuffer.GetHeight() == height)
        return;
    record.BackBuffer.Create({width, height});
    record.Dirty = {0, 0, width - 1, height - 1};
}

void* MWindowSystemSDL2::GetSystemHandle(MControl& window)
{
    return GetSDLWindow(window);
}

void* MWindowSystemSDL2::GetSystemViewHandle(MControl& window)
{
    return GetSDLWindow(window);
}

bool MWindowSystemSDL2::IsVisible(MControl& window)
{
    // Visible records what Show and Hide did. A minimised window keeps it, so SDL's flag is asked
    // as well.
    const Record* record = FindRecord(window);
    return record != nullptr && record->Visible &&
           (SDL_GetWindowFlags(record->Window) & SDL_WINDOW_MINIMIZED) == 0;
}

void MWindowSystemSDL2::SetCaption(MControl& window)
{
    if (Record* record = FindRecord(window))
        SDL_SetWindowTitle(record->Window, window.GetCaptionText().GetSTDString().c_str());
}

void MWindowSystemSDL2::SetPosition(MControl& window, const MVector2DT<int>& position)
{
    // The control keeps the position even while it has no window.
    window.Position = position;
    if (Record* record = FindRecord(window))
        SDL_SetWindowPosition(record->Window, position.x, position.y);
}

void MWindowSystemSDL2::SetPositionAndSize(MControl& window, const MRectT<int>& rect)
{
    Record* record = FindRecord(window);
    if (record == nullptr || rect.IsEmpty() || GetPositionAndSize(window) == rect)
        return;
    SDL_SetWindowPosition(record->Window, rect.left, rect.top);
    SDL_SetWindowSize(record->Window, rect.GetWidth(), rect.GetHeight());
    // Resized at once instead of on SDL's event, so the next paint already fits. When the event
    // brings the same size, ResizeBackBuffer finds nothing to do.
    ResizeBackBuffer(*record, rect.GetWidth(), rect.GetHeight());
}

MRectT<int> MWindowSystemSDL2::GetPositionAndSize(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr) {
        // Without a window the control is taken to lie at the origin with its effective size.
        const MVector2DT<int> size = window.GetEffectiveSize();
        return {0, 0, size.x - 1, size.y - 1};
    }
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(record->Window, &x, &y);
    SDL_GetWindowSize(record->Window, &w, &h);
    // Inclusive again: a window at 100, 50 of 640 x 480 gives {100, 50, 739, 529}.
    return {x, y, x + w - 1, y + h - 1};
}

void MWindowSystemSDL2::Maximize(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr || record->Maximized)
        return;
    // SDL's own maximising is not used: the window is stretched over the usable area of its
    // display. The old rectangle must be read before that, and the test above keeps a second call
    // from replacing it with the stretched one.
    record->Maximized = true;
    record->Remembered = GetPositionAndSize(window);
    window.SetWindowPositionAndSize(GetControlScreenRect(window));
}

void MWindowSystemSDL2::UnMaximize(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr)
        return;
    // This call also brings back a minimised window; that comes first and leaves the remembered
    // rectangle unused.
    if ((SDL_GetWindowFlags(record->Window) & SDL_WINDOW_MINIMIZED) != 0) {
        SDL_RestoreWindow(record->Window);
        SDL_RaiseWindow(record->Window);
        record->Maximized = false;
        return;
    }
    if (!record->Maximized)
        return;
    record->Maximized = false;
    if (!record->Remembered.IsEmpty())
        window.SetWindowPositionAndSize(record->Remembered);
}

void MWindowSystemSDL2::Minimize(MControl& window)
{
    if (Record* record = FindRecord(window))
        SDL_MinimizeWindow(record->Window);
}

bool MWindowSystemSDL2::IsMaximized(MControl& window)
{
    const Record* record = FindRecord(window);
    return record != nullptr && record->Maximized;
}

bool MWindowSystemSDL2::IsMinimized(MControl& window)
{
    const Record* record = FindRecord(window);
    return record != nullptr && (SDL_GetWindowFlags(record->Window) & SDL_WINDOW_MINIMIZED) != 0;
}

void MWindowSystemSDL2::SetTransientOwner(MControl& window)
{
    // Dialogs and menus stay above the window they belong to, and only above it.
    MControl* owner = window.OwnerWindow;
    // A modal window without an owner is tied to the active window, unless it is the active window
    // itself.
    if (owner == nullptr && window.HasFlag(F::Modal) && mActiveWindow != &window)
        owner = mActiveWindow;
    Record* record = FindRecord(window);
    Record* ownerRecord = owner != nullptr ? FindRecord(*owner) : nullptr;
    if (record != nullptr && ownerRecord != nullptr)
        MSetX11TransientFor(record->Window, ownerRecord->Window);
}

void MWindowSystemSDL2::Show(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr)
        return;
    // Comes before mActiveWindow changes below, because that pointer still names the owner for a
    // modal window without one.
    SetTransientOwner(window);
    // SDL writes its own class when it creates the window; ours goes on before the window maps.
    MSetX11Class(record->Window, gInstanceName.c_str(), gClassName.c_str());
    record->Visible = true;
    record->LoopEnded = false;
    // Done while the window is unmapped, where the swap it may take shows nothing.
    if (record->GLContext != nullptr && SDL_GL_MakeCurrent(record->Window, record->GLContext) == 0)
        FitOpenGLDrawable(*record);
    SDL_ShowWindow(record->Window);
    SDL_RaiseWindow(record->Window);
    mActiveWindow = &window;
    // Taken out first, so that the window stands in the list once, at its end, which counts as the
    // topmost place.
    std::erase(mShownOrder, &window);
    mShownOrder.push_back(&window);
    Invalidate(window, {0, 0, record->BackBuffer.GetWidth() - 1, record->BackBuffer.GetHeight() - 1});
}

void MWindowSystemSDL2::Hide(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr)
        return;
    record->Visible = false;
    SDL_HideWindow(record->Window);
    std::erase(mShownOrder, &window);
    // While another window is active the keyboard is not with this one and stays where it is. With
    // no active window, a successor is looked for as well.
    if (mActiveWindow != &window && mActiveWindow != nullptr)
        return;
    // Without a window manager the keyboard would stay with the hidden window: nothing would
    // get the keys until a click. It goes to the window's owner, which the toolkit raises next,
    // where that takes input, else to the topmost window still shown that does: one no box of
    // its own holds but this one, which a loop's end hides while it still counts as modal (a
    // box whose loop runs takes input alone). Being modal itself says nothing: the main window
    // is, all the while its loop runs, under the windows it owns.
    mActiveWindow = nullptr;
    const auto takesInput = [this, &window](MControl* shown) -> const Record* {
        const Record* candidate = shown != nullptr ? FindRecord(*shown) : nullptr;
        if (candidate == nullptr || !candidate->Visible)
            return nullptr;
        const MControl* holder = shown->GetModalChild();
        return holder == nullptr || holder == &window ? candidate : nullptr;
    };
    // The owner is asked first, then the list from its end. If a main window, a dialog and an
    // ownerless menu were shown in this order and the menu is hidden, the dialog is asked before
    // the main window.
    const Record* next = takesInput(window.OwnerWindow);
    if (next != nullptr)
        mActiveWindow = window.OwnerWindow;
    for (auto shown = mShownOrder.rbegin(); next == nullptr && shown != mShownOrder.rend(); ++shown)
        if ((next = takesInput(*shown)) != nullptr)
            mActiveWindow = *shown;
    if (next != nullptr)
        SDL_SetWindowInputFocus(next->Window);
}

void MWindowSystemSDL2::Activate(MControl& window)
{
    if (Record* record = FindRecord(window)) {
        SDL_RaiseWindow(record->Window);
        mActiveWindow = &window;
    }
    // The same event a focus change brings, sent here without waiting for SDL to report one, and
    // also for a control that has no window.
    MSystemEventParams params;
    params.Target = &window;
    params.Type = MSystemEventType::WindowActivation;
    params.Param1 = 1;
    window.EventDispatcher(params);
}

// --- Run loops -------------------------------------------------------------------------------------

int64_t MWindowSystemSDL2::GetTimeMs()
{
    return NowMs();
}

int MWindowSystemSDL2::AddTimer(int intervalMs, TimerCallback callback)
{
    const int id = mNextTimerId++;
    // The first call comes one interval from now; an interval of zero or less counts as 1 ms.
    mTimers.push_back(Timer{id, intervalMs, NowMs() + std::max(1, intervalMs), std::move(callback)});
    return id;
}

void MWindowSystemSDL2::RemoveTimer(int id)
{
    mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.Id == id; }),
                  mTimers.end());
}

void MWindowSystemSDL2::FireDueTimers()
{
    const int64_t now = NowMs();
    // Collected first: a callback may add or remove timers, itself included.
    std::vector<int> due;
    for (const Timer& timer : mTimers)
        if (timer.DueMs <= now)
            due.push_back(timer.Id);
    // With an interval of 25 and a due time of 1000, a pass at 1010 sets the next time to 1025,
    // and a pass at 1200 sets it to 1201. The id is looked up again for each timer, because an
    // earlier callback may have removed it or moved the vector's elements.
    for (const int id : due) {
        const auto found =
            std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.Id == id; });
        if (found == mTimers.end())
            continue;
        // A late loop fires once and keeps the rhythm, instead of catching up.
        found->DueMs = std::max(found->DueMs + std::max(1, found->IntervalMs), now + 1);
        // The copy keeps the callback alive while it runs: it may remove its own timer, which
        // destroys the stored one.
        const TimerCallback callback = found->Callback;
        callback();
    }
}

int MWindowSystemSDL2::NextTimerWaitMs(int limitMs)
{
    const int64_t now = NowMs();
    // With a limit of 100 and a timer due in 30 ms the wait is 30; an overdue timer makes it 0.
    int64_t wait = limitMs;
    for (const Timer& timer : mTimers)
        wait = std::min(wait, std::max<int64_t>(0, timer.DueMs - now));
    return static_cast<int>(wait);
}

void MWindowSystemSDL2::Wake()
{
    // The flag first: the loop clears the counter before it reads the flag, so no wake is lost.
    mWakeRequested.store(true, std::memory_order_release);
    // The write ends the poll in Pump. Wakes that come before the loop reads the flag fall
    // together into one ProcessEvents call.
    if (mWakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(mWakeFd, &one, sizeof(one));
    }
}

void MWindowSystemSDL2::Pump(int timeoutMs)
{
    SDL_Event event;
    // SDL's windows share one X connection, so the descriptor of whichever window comes first will
    // do. With no window or another driver it is -1, and SDL does the waiting.
    SDL_Window* any = mWindows.empty() ? nullptr : mWindows.begin()->second.Window;
    const int fd = any != nullptr ? MGetX11ConnectionFd(any) : -1;
    if (fd < 0) {
        // SDL's wait does not watch mWakeFd, so a request already made must cut the timeout to 0
        // here. One that comes during the wait is served when the wait ends.
        if (mWakeRequested.load(std::memory_order_acquire) || gQuitSignalled.load())
            timeoutMs = 0;
        if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
            HandleEvent(event);
            while (SDL_PollEvent(&event) != 0)
                HandleEvent(event);
        }
    } else {
        // An idle loop sleeps on the X connection itself: SDL's own wait costs several calls
        // into the kernel per wake, forty times a second with the frame timer.
        bool pending =
            timeoutMs <= 0 || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        // Asked even when pending is already true, because the call also sends the requests Xlib
        // holds back. Events that Xlib has already read would not make poll return, hence the look
        // into its queue.
        if (MFlushX11AndCheckQueued(any))
            pending = true;
        if (!pending && !mWakeRequested.load(std::memory_order_acquire)) {
            pollfd wait[2] = {{fd, POLLIN, 0}, {mWakeFd, POLLIN, 0}};
            // A wake alone leaves the event queue untouched. An error or hang-up on the X
            // descriptor counts as pending, so that Xlib gets to notice a lost connection; an
            // interrupted poll leaves pending false.
            if (poll(wait, mWakeFd >= 0 ? 2 : 1, timeoutMs) > 0)
                pending = (wait[0].revents & ~POLLNVAL) != 0;
        }
        if (pending)
            while (SDL_PollEvent(&event) != 0)
                HandleEvent(event);
    }
    // Drained before the quit flag is read. The other way round, a signal between the two steps
    // would leave its flag set but its counter cleared, and the next wait could sleep on.
    if (mWakeFd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t drained = read(mWakeFd, &count, sizeof(count));
    }
    if (gQuitSignalled.exchange(false)) {
        // A signal is nobody at the screen: it is told apart from the quit a user asks for.
        if (mSignalCallback) {
            // The copy lets the callback replace or clear mSignalCallback while it runs.
            const std::function<void()> callback = mSignalCallback;
            callback();
        } else {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            HandleEvent(quit);
        }
    }
    FireDueTimers();
    // The flag is taken down before ProcessEvents, so a wake raised during that call stays for the
    // next pass.
    if (mWakeRequested.exchange(false, std::memory_order_acq_rel) && mRoot != nullptr)
        mRoot->ProcessEvents();
    // The platform shows what was painted after the pass, as a frame.
    std::vector<MControl*> visible;
    // Collected first, since painting may create or destroy windows and so change the map. Update
    // looks the record up again and passes over a window whose record is gone.
    for (auto& [control, record] : mWindows)
        if (record.Visible && !record.Dirty.IsEmpty())
            visible.push_back(const_cast<MControl*>(control));
    for (MControl* window : visible)
        Update(*window);
}

void MWindowSystemSDL2::RunLoop(const std::function<bool()>& done)
{
    // Tested before each pass, so a condition already met costs no wait. An idle loop sleeps 100
    // ms at most before it tests again.
    while (!done()) {
        // A wake from another thread interrupts the wait through the eventfd.
        Pump(NextTimerWaitMs(100));
    }
}

bool MWindowSystemSDL2::FlushMessages(MControl&)
{
    if (!MWindows::FlushMessagesEnabled)
        return false;
    // One full pass without waiting: event handlers, timers and painting run inside the caller,
    // which must expect its windows to have changed on return.
    Pump(0);
    return true;
}

// Lives on the stack of its DoModal call, while mModalLoops holds a pointer to it. The watch tells
// whether the window still exists.
struct MWindowSystemSDL2::RunningLoop
{
    MControlWatch Window;
    int64_t BeganMs;
};

void MWindowSystemSDL2::DoModal(MControl& window)
{
    // Each run starts without a result, so a window can be shown modally again.
    window.ModalResult = MModalValue::None;
    if (Record* record = FindRecord(window))
        record->LoopEnded = false;
    const RunningLoop loop{MControlWatch(&window), NowMs()};
    mModalLoops.push_back(&loop);
    // Popped however the loop is left: a callback inside it may throw.
    struct Pop
    {
        std::vector<const RunningLoop*>& loops;
        // Modal loops nest, so the one entered last leaves first, and the last pointer is the
        // right one to drop.
        ~Pop() { loops.pop_back(); }
    } pop{mModalLoops};
    RunLoop([&] {
        // The watch is asked first, because the other tests touch the window. The loop also ends
        // when the window's record is gone or when a result was set without EndModal; a window
        // that has no record does not pump at all.
        if (!loop.Window.IsAlive())
            return true;
        const Record* record = FindRecord(window);
        return record == nullptr || record->LoopEnded || window.ModalResult != MModalValue::None;
    });
}

std::vector<MWindowSystemSDL2::ModalLoop> MWindowSystemSDL2::GetModalLoops() const
{
    std::vector<ModalLoop> loops;
    // From the outermost loop to the innermost. A loop whose window has died but which has not
    // returned yet is left out.
    for (const RunningLoop* loop : mModalLoops)
        if (loop->Window.IsAlive())
            loops.push_back({loop->Window.Get(), loop->BeganMs});
    return loops;
}

void MWindowSystemSDL2::EndModal(MControl& window, MModalValue::Enum value)
{
    // The first result stands: a second call before the loop returns changes nothing.
    if (window.ModalResult != MModalValue::None)
        return;
    window.ModalResult = value;
    Hide(window);
    // LoopEnded stops the loop even when the value given is None, which ModalResult alone could
    // not tell from no answer. Show and DoModal reset it.
    if (Record* record = FindRecord(window))
        record->LoopEnded = true;
}

void MWindowSystemSDL2::DoMWindows()
{
    // Reset, so that the main loop can run again after an earlier end.
    mEndMain = false;
    RunLoop([this] { return mEndMain; });
}

// --- Painting --------------------------------------------------------------------------------------

void MWindowSystemSDL2::Invalidate(MControl& window, MRectT<int> rect)
{
    Record* record = FindRecord(window);
    if (record == nullptr)
        return;
    const MRectT<int> area =
        rect.Intersect({0, 0, record->BackBuffer.GetWidth() - 1, record->BackBuffer.GetHeight() - 1});
    if (area.IsEmpty())
        return;
    // One rectangle stands for the changes of a whole pass, so changes in two far corners also
    // repaint what lies between them.
    record->Dirty = record->Dirty.Unite(area);
}

void MWindowSystemSDL2::Update(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr || record->Dirty.IsEmpty())
        return;
    const MRectT<int> area = record->Dirty;
    // Cleared before painting, so that an area the painting itself invalidates stays for a later
    // pass instead of being wiped out afterwards.
    record->Dirty = {0, 0, -1, -1};
    ++record->PaintCount;
    if (record->GLContext != nullptr) {
        PaintOpenGL(window, *record, nullptr);
        return;
    }
    MControlWatch alive(&window);
    window.PerformPaintDispatch();
    if (!alive.IsAlive() || (record = FindRecord(window)) == nullptr)
        return;
    if (record->Visible)
        Present(*record, area);
}

void MWindowSystemSDL2::Present(Record& record, const MRectT<int>& area)
{
    // Fetched for each frame: SDL discards a window's surface when its size changes, so a kept
    // pointer could be stale.
    SDL_Surface* target = SDL_GetWindowSurface(record.Window);
    if (target == nullptr || record.BackBuffer.GetPixels() == nullptr)
        return;
    // During a resize the window and the back buffer can differ in size for a moment; the smaller
    // of the two bounds the copy on both sides.
    const int width = std::min(target->w, record.BackBuffer.GetWidth());
    const int height = std::min(target->h, record.BackBuffer.GetHeight());
    const MRectT<int> clipped = area.Intersect({0, 0, width - 1, height - 1});
    if (clipped.IsEmpty())
        return;
    const MColor* source = record.BackBuffer.GetRow(clipped.top) + clipped.left;
    auto* destination = static_cast<uint8_t*>(target->pixels) + int64_t{clipped.top} * target->pitch +
                        int64_t{clipped.left} * target->format->BytesPerPixel;
    // The source rows lie as far apart as the whole back buffer is wide, not the clipped area. The
    // conversion also brings the pixels into the window's own format.
    SDL_ConvertPixels(clipped.GetWidth(), clipped.GetHeight(), SDL_PIXELFORMAT_RGBA32, source,
                      record.BackBuffer.GetWidth() * 4, target->format->format, destination, target->pitch);
    const SDL_Rect rect{clipped.left, clipped.top, clipped.GetWidth(), clipped.GetHeight()};
    SDL_UpdateWindowSurfaceRects(record.Window, &rect, 1);
}

MDrawer* MWindowSystemSDL2::GetDrawer(MControl& window)
{
    Record* record = FindRecord(window);
    if (record == nullptr)
        return nullptr;
    if (record->GLDrawer != nullptr) {
        // The clip is set back to the whole window at each request, so that one left by an earlier
        // user of the drawer does not cut off the next.
        record->GLDrawer->SetClipRect(
            {0, 0, record->BackBuffer.GetWidth() - 1, record->BackBuffer.GetHeight() - 1});
        return record->GLDrawer.get();
    }
    record->Drawer->SetClipRect(
        {0, 0, record->BackBuffer.GetWidth() - 1, record->BackBuffer.GetHeight() - 1});
    return record->Drawer.get();
}

bool MWindowSystemSDL2::GetScreenshot(MControl& window, MBitmap& bitmap)
{
    window.PerformInvalidate();
    Record* record = FindRecord(window);
    if (record != nullptr && record->GLContext != nullptr) {
        // The frame is read back before it is shown.
        record->Dirty = {0, 0, -1, -1};
        PaintOpenGL(window, *record, &bitmap);
        if (bitmap.GetPixels() == nullptr)
            return false;
    } else {
        // Paints now what PerformInvalidate marked. The caller gets a duplicate of the back
        // buffer, which later painting does not alter.
        Update(window);
        record = FindRecord(window);
        if (record == nullptr || record->BackBuffer.GetPixels() == nullptr)
            return false;
        bitmap.Clear();
        bitmap.Duplicate(record->BackBuffer);
    }
    MColor* pixels = bitmap.GetPixels();
    const int64_t count = int64_t{bitmap.GetWidth()} * bitmap.GetHeight();
    // The picture is made opaque, whatever alpha the drawing left behind.
    for (int64_t i = 0; i < count; ++i)
        pixels[i].Alpha = 255;
    return true;
}

// --- Events ----------------------------------------------------------------------------------------

void MWindowSystemSDL2::SetModifiersFrom(uint16_t sdlModifiers)
{
    mTranslator.SetModifiers((sdlModifiers & KMOD_CTRL) != 0, (sdlModifiers & KMOD_ALT) != 0,
                             (sdlModifiers & KMOD_SHIFT) != 0);
}

MVector2DT<int> MWindowSystemSDL2::MousePosition(MControl& window)
{
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    // Relative to the window's top left corner: negative, or beyond the size, when the pointer is
    // outside.
    const MRectT<int> frame = GetPositionAndSize(window);
    return {x - frame.left, y - frame.top};
}

MVector2DT<int> MWindowSystemSDL2::KeyPosition(MControl& window)
{
    // The global state lags behind a pointer moved without a button; the window's own events do not.
    if (const Record* record = FindRecord(window); record != nullptr && record->PointerKnown)
        return record->Pointer;
    return MousePosition(window);
}

bool MWindowSystemSDL2::BlockedByModal(MControl& window, bool release)
{
    MControl* modal = window.GetTopLevelModalChild();
    // A release passes even under a modal window, so that a button pressed before the box came up
    // does not stay down for the translator.
    if (modal == nullptr || modal == &window || release)
        return false;
    // A click beside an open menu closes it; whatever modal window is left comes to the front.
    if (modal->HasFlag2(F2::CloseOnDeactivation)) {
        // The click is used up by closing the menu: the result is true even if no modal window is
        // left, so nothing beneath it is pressed.
        modal->EndModal(MModalValue::Cancel);
        modal = window.GetTopLevelModalChild();
    }
    if (modal != nullptr && modal != &window)
        modal->Activate();
    return true;
}

void MWindowSystemSDL2::HandleKey(MControl& window, const SDL_Event& event)
{
    const bool down = event.type == SDL_KEYDOWN;
    // Taken before the modal test, so that the translator's modifiers stay right while a box holds
    // this window.
    SetModifiersFrom(event.key.keysym.mod);
    if (window.GetModalChild() != nullptr)
        return;
    const int32_t sdlKey = event.key.keysym.sym;
    // Ctrl+Q is the application's Quit, as the application menu's is elsewhere; its release
    // and its text (none, with Ctrl held) go nowhere.
    const uint16_t held = event.key.keysym.mod;
    if (down && sdlKey == SDLK_q && (held & KMOD_CTRL) != 0 &&
        (held & (KMOD_ALT | KMOD_SHIFT | KMOD_GUI)) == 0 && mQuitCallback) {
        // A zero marks the press as used, so its release sends nothing. It is entered for key
        // repeats too, which are swallowed without calling Quit again.
        mHeldKeys[sdlKey] = 0;
        if (event.key.repeat == 0)
            mQuitCallback();
        return;
    }
    const MSDL2Key key = MTranslateSDL2Key(sdlKey);
    if (key.KeyKind == MSDL2Key::None)
        return;
    const MVector2DT<int> position = KeyPosition(window);
    if (!down) {
        // The release matches the press: the same code, or nothing when its character was taken.
        int32_t keyCode = key.KeyCode;
        // A release without a remembered press sends the table's code.
        if (const auto held = mHeldKeys.find(sdlKey); held != mHeldKeys.end()) {
            keyCode = held->second;
            mHeldKeys.erase(held);
        }
        if (keyCode != 0)
            mTranslator.Key(window, keyCode, false, position);
        return;
    }
    int32_t keyCode = key.KeyCode;
    const bool command = (event.key.keysym.mod & KMOD_CTRL) != 0;
    if (key.KeyKind != MSDL2Key::Direct) {
        // The characters go first. SDL queues a key's text right behind the key; a text further
        // on belongs to a later key (a dead key types nothing of its own). With Command held
        // the text is dropped: no character then.
        MStringT<60> text;
        SDL_Event next;
        // The peek leaves the event in the queue. Since it is the first one there and a text, the
        // call below that asks for text events removes this very event; left behind, it would
        // arrive in HandleEvent and be typed a second time.
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT && next.text.windowID == event.key.windowID) {
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            if (!command)
                text = FromUTF8(next.text.text);
        }
        MControlWatch alive(&window);
        for (int i = 0; i < text.GetLength(); ++i) {
            // A character that was taken ends the press: no key code follows, and the zero keeps
            // its release silent as well.
            if (mTranslator.Character(window, static_cast<uint16_t>(text[i]), position) != 0) {
                mHeldKeys[sdlKey] = 0;
                return;
            }
            if (!alive.IsAlive())
                return;
        }
        // The typed character decides the code here: Shift with 1 on a US layout types "!", 33, so
        // its code replaces that of "1". A space is not above 32 and keeps the table's code, as
        // does a letter outside ASCII.
        if (key.KeyKind == MSDL2Key::Plain && text.GetLength() == 1 && text[0] > 32 && text[0] < 0x80)
            keyCode = MEventTranslator::KeyCodeOf(static_cast<uint16_t>(text[0]));
    }
    // Remembered as sent: if Shift is let go before the key, the release still carries the code of
    // the press.
    mHeldKeys[sdlKey] = keyCode;
    mTranslator.Key(window, keyCode, true, position);
}

void MWindowSystemSDL2::HandleWindowEvent(MControl& window, const SDL_Event& event)
{
    Record* record = FindRecord(window);
    if (record == nullptr)
        return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        Invalidate(window, {0, 0, record->BackBuffer.GetWidth() - 1, record->BackBuffer.GetHeight() - 1});
        break;
    case SDL_WINDOWEVENT_SHOWN:
        // The window shown last takes the keyboard, also where no window manager gives it and
        // whatever focus news of other windows came in between.
        if (!mShownOrder.empty() && mShownOrder.back() == &window) {
            mActiveWindow = &window;
            SDL_SetWindowInputFocus(record->Window);
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The buffer takes the new size before the toolkit hears of it through AcceptResize, so
        // painting started from there finds it ready.
        ResizeBackBuffer(*record, event.window.data1, event.window.data2);
        // A window manager may apply a size after it was asked for and the back buffer took it:
        // a new frame then takes the size OpenGL sees now.
        if (record->GLContext != nullptr) {
            record->GLDrawableSize = {-1, -1};
            Invalidate(window, {0, 0, record->BackBuffer.GetWidth() - 1, record->BackBuffer.GetHeight() - 1});
        }
        window.AcceptResize({event.window.data1, event.window.data2});
        break;
    case SDL_WINDOWEVENT_MOVED:
        window.UpdateWindowPositionAndSize(false);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        const bool gained = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (gained)
            mActiveWindow = &window;
        MSystemEventParams params;
        params.Target = &window;
        params.Type = MSystemEventType::WindowActivation;
        params.Param1 = gained ? 1 : 0;
        window.EventDispatcher(params);
        break;
    }
    case SDL_WINDOWEVENT_LEAVE:
        window.LetMouseLeave();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // A window with a modal child ignores the request to close, so it does not vanish from
        // under its own box.
        if (window.GetTopLevelModalChild() == nullptr)
            window.CloseAsAskedBySystem();
        break;
    default:
        break;
    }
}

void MWindowSystemSDL2::HandleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT) {
        if (mQuitCallback)
            mQuitCallback();
        else
            EndMWindows();
        return;
    }
    if (event.type == SDL_DROPBEGIN) {
        // A list left over from a drop that did not complete is replaced.
        delete mDropList;
        mDropList = new MStringList();
        return;
    }
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) {
        if (event.type == SDL_DROPFILE && mDropList != nullptr)
            mDropList->Add(FromUTF8(event.drop.file));
        // SDL hands the string over with the event, for dropped text too, so it is freed here even
        // when it is not collected.
        SDL_free(event.drop.file);
        return;
    }
    if (event.type == SDL_DROPCOMPLETE) {
        // The list is owned here from now on and freed on return. mDropList is cleared before the
        // files are delivered, so a drop that begins inside the handler does not delete the list
        // in use. A window held by a modal child gets no files.
        std::unique_ptr<MStringList> files(mDropList);
        mDropList = nullptr;
        MControl* window = FindWindow(event.drop.windowID);
        if (window != nullptr && files != nullptr && files->GetCount() > 0 &&
            window->GetModalChild() == nullptr)
            window->PerformAcceptFiles(*files);
        return;
    }

    uint32_t windowId = 0;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        windowId = event.window.windowID;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        windowId = event.key.windowID;
        break;
    case SDL_TEXTINPUT:
        windowId = event.text.windowID;
        break;
    case SDL_MOUSEMOTION:
        windowId = event.motion.windowID;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        windowId = event.button.windowID;
        break;
    case SDL_MOUSEWHEEL:
        windowId = event.wheel.windowID;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        windowId = event.tfinger.windowID;
        break;
    default:
        return;
    }
    MControl* window = FindWindow(windowId);
    // Without a window manager the keyboard follows the pointer and SDL names no window: the
    // keys go to the active one.
    if (window == nullptr && windowId == 0 &&
        (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT))
        window = mActiveWindow;
    if (window == nullptr)
        return;

    if (Record* record = FindRecord(*window)) {
        // Noted before the modal tests below, so KeyPosition knows the pointer even from events
        // the window does not get. The mouse copies of touches are left out.
        if (event.type == SDL_MOUSEMOTION && event.motion.which != SDL_TOUCH_MOUSEID) {
            record->Pointer = {event.motion.x, event.motion.y};
            record->PointerKnown = true;
        } else if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
                   event.button.which != SDL_TOUCH_MOUSEID) {
            record->Pointer = {event.button.x, event.button.y};
            record->PointerKnown = true;
        }
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        HandleWindowEvent(*window, event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(*window, event);
        break;
    case SDL_TEXTINPUT: {
        // Text without a key press of its own (an input method, a pasted character).
        if (window->GetModalChild() != nullptr)
            break;
        const MStringT<60> text = FromUTF8(event.text.text);
        const MVector2DT<int> position = KeyPosition(*window);
        // A character can close the window; the rest of the text is dropped then.
        MControlWatch alive(window);
        for (int i = 0; i < text.GetLength() && alive.IsAlive(); ++i)
            mTranslator.TypedCharacter(*window, static_cast<uint16_t>(text[i]), position);
        break;
    }
    case SDL_MOUSEMOTION:
        // Touches arrive as fingers, each with its contact; SDL's mouse copies of them would
        // press twice as contact 0.
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            break;
        // Movement over a window held by a modal one is dropped without bringing that one to the
        // front, as a click would.
        if (window->GetTopLevelModalChild() != nullptr && window->GetTopLevelModalChild() != window)
            break;
        SetModifiersFrom(static_cast<uint16_t>(SDL_GetModState()));
        mTranslator.MouseMove(*window, {event.motion.x, event.motion.y});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID)
            break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        const uint8_t button = event.button.button;
        if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_MIDDLE && button != SDL_BUTTON_RIGHT)
            break;
        if (BlockedByModal(*window, !down))
            break;
        SetModifiersFrom(static_cast<uint16_t>(SDL_GetModState()));
        // The cast relies on the translator numbering its buttons as SDL does: left 1, middle 2,
        // right 3.
        const auto which = static_cast<MEventTranslator::Button>(button);
        const MVector2DT<int> position{event.button.x, event.button.y};
        if (down)
            mTranslator.ButtonDown(*window, which, position, event.button.timestamp, event.button.clicks);
        else
            mTranslator.ButtonUp(*window, which, position);
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (BlockedByModal(*window, false))
            break;
        SetModifiersFrom(static_cast<uint16_t>(SDL_GetModState()));
        // A precise step of 0.128 makes 15.36, cut to 15, and goes out as 0.125. A flipped wheel
        // is turned back first, so the sign means the same direction on every setting.
        float notches = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // The delta is truncated: a step that does not reach one 120th sends nothing.
        mTranslator.Wheel(*window, {event.wheel.mouseX, event.wheel.mouseY},
                          static_cast<double>(static_cast<int>(notches * 120.0f)) / 120.0);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        HandleFinger(*window, event);
        break;
    default:
        break;
    }
}

void MWindowSystemSDL2::HandleFinger(MControl& window, const SDL_Event& event)
{
    const bool down = event.type == SDL_FINGERDOWN, up = event.type == SDL_FINGERUP;
    // A finger beyond the contacts there are is ignored from its press to its release.
    const int contact = mTranslator.ContactForFinger(event.tfinger.fingerId, down, up);
    // The translator has already been told of the finger when the modal test comes, so its list of
    // contacts also follows fingers this window does not get.
    if (contact == 0 || BlockedByModal(window, up))
        return;
    SDL_Window* sdlWindow = GetSDLWindow(window);
    // The sizes stay 0 without an SDL window, which puts the touch at 0, 0. A finger at 0.5 of a
    // width of 641 makes 320.5 and is rounded to 321.
    int width = 0, height = 0;
    if (sdlWindow != nullptr)
        SDL_GetWindowSize(sdlWindow, &width, &height);
    // Finger positions are fractions of the window.
    const MVector2DT<int> position{static_cast<int>(std::lround(event.tfinger.x * width)),
                                   static_cast<int>(std::lround(event.tfinger.y * height))};
    SetModifiersFrom(static_cast<uint16_t>(SDL_GetModState()));
    if (down)
        mTranslator.TouchDown(window, contact, position);
    else if (up)
        mTranslator.TouchUp(window, contact, position);
    else
        mTranslator.TouchMove(window, contact, position);
}

// --- Cursor and pointer ----------------------------------------------------------------------------

void MWindowSystemSDL2::SetMouseCursor(MControl& window, MCursor& cursor, int standard)
{
    // The record belongs to the window that contains the control, not to the control itself.
    if (FindRecord(*window.Window) == nullptr)
        return;
    const int system = SystemCursorFor(standard);
    if (system >= 0) {
        // System cursors are made on first use and kept until the destructor. An empty slot has
        // not been made or could not be, and then the cursor's own picture is tried.
        if (mSystemCursors.empty())
            mSystemCursors.assign(SDL_NUM_SYSTEM_CURSORS, nullptr);
        if (mSystemCursors[system] == nullptr)
            mSystemCursors[system] = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(system));
        if (mSystemCursors[system] != nullptr) {
            SDL_SetCursor(mSystemCursors[system]);
            return;
        }
    }
    if (cursor.Picture == nullptr || cursor.Picture->GetPixels() == nullptr)
        return;
    // Kept under the cursor's address: a picture changed later under the same address does not
    // replace the SDL cursor already made. A failed attempt leaves null and is repeated next time.
    SDL_Cursor*& made = mBitmapCursors[&cursor];
    if (made == nullptr) {
        // The picture has a pixel scale; the screen shows one pixel per device pixel.
        const int scale = std::max<int>(1, cursor.Picture->GetScale());
        MBitmap picture;
        // A picture of 64 x 64 with scale 2 and its hot spot at 10, 10 becomes 32 x 32 with the
        // hot spot at 5, 5.
        if (scale >= 2)
            picture.CreateSized(*cursor.Picture,
                                {cursor.Picture->GetWidth() / scale, cursor.Picture->GetHeight() / scale}, 2);
        else
            picture.Duplicate(*cursor.Picture);
        SDL_Surface* surface = SurfaceOver(picture);
        if (surface != nullptr)
            made = SDL_CreateColorCursor(surface, cursor.HotSpotX / scale, cursor.HotSpotY / scale);
        SDL_FreeSurface(surface);
    }
    if (made != nullptr)
        SDL_SetCursor(made);
}

void MWindowSystemSDL2::SetDefaultMouseCursor(MControl&)
{
    SDL_SetCursor(SDL_GetDefaultCursor());
}

MVector2DT<int> MWindowSystemSDL2::GetMouseCursorPos()
{
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
}

MVector2DT<int> MWindowSystemSDL2::GetWindowMouseCursorPos(MControl& window)
{
    const MVector2DT<int> position = MousePosition(window);
    // An x more than 10000 pixels to either side of the window's left edge is answered with the
    // corner 0, 0.
    if (position.x < -10000 || position.x > 10000)
        return {0, 0};
    return position;
}

bool MWindowSystemSDL2::SetWindowMouseCursorPos(MControl&, MVector2DT<int>)
{
    // Endless dragging: the pointer hides and goes back where it was before it reaches the
    // top or bottom of its display.
    const MVector2DT<int> pointer = GetMouseCursorPos();
    // The first call of a drag only hides the pointer and remembers its place. The position passed
    // in is not used, and true is returned only when the pointer has jumped, so that the caller
    // can tell a jump from a movement.
    if (!mPointerLocked) {
        mPointerLocked = true;
        mSavedPointer = pointer;
        SDL_ShowCursor(SDL_DISABLE);
        return false;
    }
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || pointer.x < bounds.x ||
            pointer.x >= bounds.x + bounds.w || pointer.y < bounds.y || pointer.y >= bounds.y + bounds.h)
            continue;
        // On a display from 0 with a height of 1080 the pointer is left alone at 41 to 1038 and
        // sent back at 40 or 1039.
        if (bounds.y + 40 < pointer.y && pointer.y < bounds.y + bounds.h - 41)
            return false;
        if (SDL_WarpMouseGlobal(mSavedPointer.x, mSavedPointer.y) != 0)
            return false;
        // The motion events the jump causes are fetched and thrown away; otherwise they would look
        // like a drag back to the saved place.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
        return true;
    }
    return false;
}

void MWindowSystemSDL2::SetMouseCapture(MControl&, char capture)
{
    // Taking the capture does nothing here. Releasing it ends an endless drag, if one began, by
    // putting the pointer back before it is shown again.
    if (capture || !mPointerLocked)
        return;
    mPointerLocked = false;
    SDL_WarpMouseGlobal(mSavedPointer.x, mSavedPointer.y);
    SDL_ShowCursor(SDL_ENABLE);
}

int MWindowSystemSDL2::GetButtons()
{
    const uint32_t pressed = SDL_GetMouseState(nullptr, nullptr);
    const SDL_Keymod modifiers = SDL_GetModState();
    int buttons = 0;
    if ((pressed & SDL_BUTTON_LMASK) != 0)
        buttons |= MButtonBits::Left;
    if ((pressed & SDL_BUTTON_RMASK) != 0)
        buttons |= MButtonBits::Right;
    if ((pressed & SDL_BUTTON_MMASK) != 0)
        buttons |= MButtonBits::Middle;
    if ((modifiers & KMOD_CTRL) != 0)
        buttons |= MButtonBits::Command;
    if ((modifiers & KMOD_ALT) != 0)
        buttons |= MButtonBits::Option;
    if ((modifiers & KMOD_SHIFT) != 0)
        buttons |= MButtonBits::Shift;
    return buttons;
}

// --- Application pieces ----------------------------------------------------------------------------

int MWindowSystemSDL2::RunScriptWithPrivileges(const std::vector<std::string>& arguments, const char* logPath)
{
    // Returns only when the helper run is over: called on the GUI thread, nothing is painted and
    // no event is handled meanwhile. A null log path becomes an empty one, which turns the log
    // off.
    return mPrivileged.Run(arguments, logPath != nullptr ? logPath : "");
}

void MWindowSystemSDL2::PresentMessageBox(const MStringT<60>& text)
{
    // The presenter is a plain function, so it finds the window system through sInstance; after
    // the destructor has cleared that, the text is dropped.
    MWindowSystemSDL2* self = sInstance;
    if (self == nullptr)
        return;
    // The toolkit's own box, transient for the window it is shown over like every dialog.
    // Without a GUI root here, off its thread or without a window, the text goes where it went
    // before this window system came (standard error).
    MControl* over = self->mRoot != nullptr ? MMessageBoxOwner(*self->mRoot, self->mActiveWindow) : nullptr;
    if (over != nullptr)
        MShowInfo(*over, MContent(text, MSet<char>(8)));
    else if (self->mPreviousPresenter != nullptr)
        self->mPreviousPresenter(text);
}
