/*
 * Stands in for a desktop in memory: each window is a record holding a frame, a back buffer and
 * state flags, and mouse, keyboard and touch input is given by calls and turned into toolkit
 * events by mTranslator. Time is a counter that AdvanceClock moves, firing due timers on the way,
 * and ProcessQueued is the one round of work that the clock and both loops here repeat. Modal
 * windows and message boxes take their answers from one shared script queue, or from default rules
 * when no script was ever given. Window handlers can destroy windows, so code looks a record up
 * again after calling into one.
 */
#include "platform/headless/MWindowSystemHeadless.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "kernel/MException.h"
#include "kernel/MShowMessageBox.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace F = MControlFlags;

// The message-box presenter is a static function with no object passed to it, so it finds the
// window system through this pointer. The instance constructed last holds it.
MWindowSystemHeadless* MWindowSystemHeadless::sInstance = nullptr;

MWindowSystemHeadless::MWindowSystemHeadless()
{
    // There must be at least one screen from the start, because several methods read
    // mScreens.front() without a check.
    SetScreenSize(1920, 1080);
    sInstance = this;
    mPreviousPresenter = MSetMessageBoxPresenter(&MWindowSystemHeadless::PresentMessageBox);
}

// Gives the message boxes back to the presenter that was set before this one was constructed.
// sInstance is cleared only if it still points here, so a newer instance keeps its place.
MWindowSystemHeadless::~MWindowSystemHeadless()
{
    if (mWakeDescriptor >= 0)
        close(mWakeDescriptor);
    MSetMessageBoxPresenter(mPreviousPresenter);
    if (sInstance == this)
        sInstance = nullptr;
}

// --- Control ----------------------------------------------------------------------------------------

void MWindowSystemHeadless::InstallAsDefault()
{
    MWindows::CreateDefaultWindowSystem = []() -> std::unique_ptr<MWindowSystem> {
        return std::make_unique<MWindowSystemHeadless>();
    };
}

// An empty list is ignored and the present screens stay, which keeps mScreens.front() valid.
void MWindowSystemHeadless::SetScreens(const std::vector<Screen>& screens)
{
    if (!screens.empty())
        mScreens = screens;
}

void MWindowSystemHeadless::SetScreenSize(int width, int height)
{
    // Rectangles here include their right and bottom edges: 1920 by 1080 gives {0, 0, 1919, 1079}.
    // The visible area is the whole frame and the scale is 1.
    const MRectT<int> frame{0, 0, width - 1, height - 1};
    mScreens = {Screen{frame, frame, 1.0}};
}

// One turn of the event loop: a held-back pointer move first, then the toolkit's timer handler,
// then painting, so what the first two invalidate is painted in the same turn. Does nothing until
// Initialize has set the root.
void MWindowSystemHeadless::ProcessQueued()
{
    if (mRoot == nullptr)
        return;
    DeliverWarp();
    mRoot->OnTimerHandler();
    // The platform paints what was handed to it, as a real one does after the frame.
    for (int i = 0; i < mRoot->Windows.GetCount(); ++i)
        if (IsVisible(*mRoot->Windows[i]))
            Update(*mRoot->Windows[i]);
}

// Moves the clock forward by ms, stopping at each timer that falls due on the way. With one timer
// of 10 ms and a call for 25, it fires at 10 and 20, is next due at 30, and the clock ends at 25.
// A negative ms counts as 0, which still fires timers already due.
void MWindowSystemHeadless::AdvanceClock(int64_t ms)
{
    const int64_t target = mNowMs + std::max<int64_t>(ms, 0);
    // exchange takes the wake and resets it in one step, so one wake gives one extra round and a
    // wake arriving during that round is kept for the next call.
    if (mWokenInTestMode.exchange(false))
        ProcessQueued();
    for (;;) {
        // The earliest due timer; ties go to the one added first (smaller id).
        int best = -1;
        for (int i = 0; i < static_cast<int>(mTimers.size()); ++i) {
            const Timer& t = mTimers[i];
            if (t.DueMs > target)
                continue;
            if (best < 0 || t.DueMs < mTimers[best].DueMs ||
                (t.DueMs == mTimers[best].DueMs && t.Id < mTimers[best].Id))
                best = i;
        }
        if (best < 0)
            break;
        Timer& timer = mTimers[best];
        // A timer may be overdue, for instance after a nested call went further; max keeps the
        // clock from running backwards.
        mNowMs = std::max(mNowMs.load(), timer.DueMs);
        // The next due time is set before the callback runs, so a nested AdvanceClock does not
        // fire the same tick again. The step is at least 1 ms: with an interval of 0 the timer
        // would stay due and this loop would not end.
        timer.DueMs += std::max(1, timer.IntervalMs);
        // The callback may add or remove timers, itself included.
        const TimerCallback callback = timer.Callback;
        // Runs the copy, because adding or removing timers can move or erase the element that
        // timer refers to. Nothing may use timer from here on.
        callback();
        ProcessQueued();
    }
    // A nested call (a scripted wait inside a dialog a timer opened) may have gone further.
    mNowMs = std::max(mNowMs.load(), target);
    // The loop comes round once more: what the last tick (or the test) queued runs and paints.
    ProcessQueued();
}

// The first step switches to scripted mode for good: from then on a modal window that finds the
// queue empty throws instead of getting a default answer.
void MWindowSystemHeadless::AddScriptStep(ScriptStep step)
{
    mScripted = true;
    mScript.push_back(std::move(step));
}

// Queues a step that closes the next modal window with value. The step acts on whichever window is
// in DoModal when its turn comes, so the order of the steps must match the order of the windows.
void MWindowSystemHeadless::AnswerModal(MModalValue::Enum value)
{
    ScriptStep step;
    step.StepKind = ScriptStep::Modal;
    step.Description = MStringT<60>::Format("answer {0}").arg(static_cast<int>(value));
    step.Action = [value](MWindowSystemHeadless& system, MControl& window) {
        system.EndModal(window, value);
    };
    AddScriptStep(std::move(step));
}

// Queues an action for the next modal window. The action need not close it: DoModal goes on to the
// next step with the same window until something ends it.
void MWindowSystemHeadless::DoInModal(std::function<void(MWindowSystemHeadless&, MControl&)> action,
                                      const MStringT<60>& description)
{
    ScriptStep step;
    step.StepKind = ScriptStep::Modal;
    step.Description = description;
    step.Action = std::move(action);
    AddScriptStep(std::move(step));
}

// Queues a step without an action: the answer comes from the box's own rule button in
// TakeMessageBoxStep.
void MWindowSystemHeadless::AnswerMessageBox()
{
    ScriptStep step;
    step.StepKind = ScriptStep::MessageBox;
    step.Description = "message box";
    AddScriptStep(std::move(step));
}

// Shows a message box, or only accounts for it where none can be shown. In scripted mode a
// MessageBox step must be at the front of the queue, and exactly that step is meant to be used up,
// either by the box's modal loop or at the end of this method.
void MWindowSystemHeadless::PresentMessageBox(const MStringT<60>& text)
{
    MWindowSystemHeadless* self = sInstance;
    if (self == nullptr)
        return;
    const MStringT<60> line = MStringT<60>::Format("message box: {0}").arg(text);
    // Checked before anything is shown, so a wrong or empty script fails with the text of the box
    // in the message. It also means the pop further down has a step to take.
    if (self->mScripted &&
        (self->mScript.empty() || self->mScript.front().StepKind != ScriptStep::MessageBox)) {
        self->Log(line);
        throw MException(
            "", MStringT<60>::Format("The modal script ran dry at the message box \"{0}\".").arg(text), 0);
    }
    // The box is the toolkit's own, over the active window, when one can be shown here; its loop
    // takes the step. Elsewhere (another thread, no window to show it over) the step is taken here.
    MControl* over = self->mRoot != nullptr ? MMessageBoxOwner(*self->mRoot, self->mActiveWindow) : nullptr;
    bool shown = false;
    if (over != nullptr) {
        // A box that cannot be built (a style without fonts) must not turn a report into a
        // second failure: the step is taken here then, as without a window.
        const size_t steps = self->mScript.size();
        try {
            MShowInfo(*over, MContent(text, MSet<char>(8)));
            shown = true;
        } catch (const MException&) {
            // A failure can come before or after the loop took the step. A changed queue length
            // means the step is gone, and counting the box as shown keeps a second step from being
            // dropped below.
            shown = self->mScript.size() != steps;
        }
    }
    if (!shown) {
        if (!MQuestionRules::CanShowWindows())
            MQuestionRules::Report("Information", text);
        if (self->mScripted)
            self->mScript.pop_front();
    }
    self->Log(line);
}

// Answers a message box with its rule button, or with Cancel if it has none. Expects the
// MessageBox step at the front of the queue and removes it; for another kind of window it returns
// false and leaves the queue alone, so that DoModal can report the mismatch.
bool MWindowSystemHeadless::TakeMessageBoxStep(MControl& window)
{
    auto* box = dynamic_cast<MMessageDialogWindow*>(&window);
    if (box == nullptr)
        return false;
    mScript.pop_front();
    MButton* button = box->GetRuleButton();
    EndModal(window,
             button != nullptr ? static_cast<MModalValue::Enum>(button->ModalValue) : MModalValue::Cancel);
    return true;
}

// Picks the answer for a modal window when no script is in use. A question box follows its own
// rule and is reported to MQuestionRules; other windows go to mDefaultAnswer if set, else to their
// default button. It only returns the value; DoModal ends the window with it.
MModalValue::Enum MWindowSystemHeadless::AnswerUnscripted(MControl& window)
{
    auto* box = dynamic_cast<MMessageDialogWindow*>(&window);
    if (box == nullptr || !box->Question)
        return mDefaultAnswer ? mDefaultAnswer(window) : GetDefaultButtonAnswer(window);
    MButton* button = box->GetRuleButton();
    const auto answer =
        button != nullptr ? static_cast<MModalValue::Enum>(button->ModalValue) : MModalValue::Cancel;
    // The rule button's caption is passed as the answer given, or the word "closed" when there is
    // no such button. The last argument is true when the outcome is Cancel.
    MQuestionRules::Answered(window.CaptionText, box->Info->Content.GetText(),
                             button != nullptr ? button->Content.GetText() : MStringT<60>("closed"),
                             box->Rule, answer == MModalValue::Cancel);
    return answer;
}

const MWindowSystemHeadless::WindowRecord* MWindowSystemHeadless::GetRecord(const MControl& window) const
{
    const auto found = mWindows.find(&window);
    return found != mWindows.end() ? &found->second : nullptr;
}

MBitmap* MWindowSystemHeadless::GetBackBuffer(const MControl& window)
{
    WindowRecord* record = FindRecord(window);
    return record != nullptr ? record->BackBuffer.get() : nullptr;
}

// Sets the frame and keeps the back buffer the same size as it. A plain move keeps the pixels and
// the dirty area; a change of size starts a new bitmap and marks the whole window dirty, in window
// coordinates. The record must already have its BackBuffer.
void MWindowSystemHeadless::SetFrame(WindowRecord& record, const MRectT<int>& frame)
{
    const bool resized =
        frame.GetWidth() != record.Frame.GetWidth() || frame.GetHeight() != record.Frame.GetHeight();
    record.Frame = frame;
    if (!resized)
        return;
    if (frame.IsEmpty())
        record.BackBuffer->Clear();
    else
        record.BackBuffer->Create({frame.GetWidth(), frame.GetHeight()});
    record.Dirty = {0, 0, frame.GetWidth() - 1, frame.GetHeight() - 1};
}

// Returns null for a window that was not created here or is already destroyed. The callers use
// that as their test for whether a window still exists, after running handlers that could have
// closed it.
MWindowSystemHeadless::WindowRecord* MWindowSystemHeadless::FindRecord(const MControl& window)
{
    const auto found = mWindows.find(&window);
    return found != mWindows.end() ? &found->second : nullptr;
}

// --- Mouse and keyboard -------------------------------------------------------------------------

MControl* MWindowSystemHeadless::GetWindowUnderMouse()
{
    // A captured mouse belongs to its window even when the pointer is outside the window's frame.
    if (mCaptureWindow != nullptr)
        return mCaptureWindow;
    // The active window lies in front of the others, then the newest.
    if (mActiveWindow != nullptr) {
        const WindowRecord* record = FindRecord(*mActiveWindow);
        if (record != nullptr && record->Visible && record->Frame.Contains(mMouse))
            return mActiveWindow;
    }
    if (mRoot == nullptr)
        return nullptr;
    // Newer windows stand later in the list, so walking it backwards finds the frontmost first.
    for (int i = mRoot->Windows.GetCount() - 1; i >= 0; --i) {
        MControl* window = mRoot->Windows[i];
        const WindowRecord* record = FindRecord(*window);
        if (record != nullptr && record->Visible && record->Frame.Contains(mMouse))
            return window;
    }
    return nullptr;
}

// The window that gets mouse input: the one under the pointer, or the modal window blocking it. A
// capture skips the modal redirection, so a drag stays with the window that began it.
MControl* MWindowSystemHeadless::GetMouseTarget()
{
    MControl* window = GetWindowUnderMouse();
    if (window == nullptr || mCaptureWindow != nullptr)
        return window;
    // A window blocked by a modal one sends its mouse input there, as a desktop does.
    MControl* modal = window->GetTopLevelModalChild();
    return modal != nullptr && FindRecord(*modal) != nullptr ? modal : window;
}

// Converts screen to window coordinates: with the frame's corner at (100, 50), the screen point
// (130, 70) becomes (30, 20). Without a record the point comes back unchanged.
MVector2DT<int> MWindowSystemHeadless::ToWindow(MControl& window, MVector2DT<int> screen)
{
    const WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return screen;
    return {screen.x - record->Frame.left, screen.y - record->Frame.top};
}

// Moves the pointer and sends the events that follow from it. The old window hears of the leaving
// before the new one gets the move, and the record check keeps a destroyed window from being
// called.
void MWindowSystemHeadless::MoveMouse(MVector2DT<int> screenPosition)
{
    mMouse = screenPosition;
    MControl* window = GetMouseTarget();
    // The platform tracks leaving: the window the mouse left hears of it.
    if (mHoverWindow != nullptr && mHoverWindow != window && FindRecord(*mHoverWindow) != nullptr)
        mHoverWindow->LetMouseLeave();
    mHoverWindow = window;
    if (window != nullptr)
        mTranslator.MouseMove(*window, ToWindow(*window, mMouse));
}

void MWindowSystemHeadless::MoveMouseTo(MControl& control)
{
    const MVector2DT<int> size = control.GetEffectiveSize();
    MoveMouseTo(control, {size.x / 2, size.y / 2});
}

// point is relative to the control, whose AbsolutePosition is relative to its window. For a window
// at (100, 50), a control at (20, 10) and the point (40, 12), the mouse goes to (160, 72). The
// control must belong to a window, as control.Window is dereferenced.
void MWindowSystemHeadless::MoveMouseTo(MControl& control, MVector2DT<int> point)
{
    const WindowRecord* record = FindRecord(*control.Window);
    const MVector2DT<int> origin =
        record != nullptr ? MVector2DT<int>{record->Frame.left, record->Frame.top} : MVector2DT<int>{};
    MoveMouse(
        {origin.x + control.AbsolutePosition.x + point.x, origin.y + control.AbsolutePosition.y + point.y});
}

void MWindowSystemHeadless::PressButton(MEventTranslator::Button button)
{
    MControl* window = GetMouseTarget();
    if (window == nullptr)
        return;
    // A press in an inactive window activates it first, as a desktop does.
    if (window != mActiveWindow && mCaptureWindow == nullptr) {
        // Activation runs handlers that can delete, destroy or hide the window. The watch is asked
        // first, because the window may be used for the record lookup only while it is alive.
        MControlWatch watch(window);
        window->Activate();
        if (!watch.IsAlive() || FindRecord(*window) == nullptr || !FindRecord(*window)->Visible)
            return;
    }
    mTranslator.ButtonDown(*window, button, ToWindow(*window, mMouse), mNowMs.load());
}

// The target is looked up afresh, so the release can reach another window than the press did, for
// example one the press opened. A handler that gives up the capture may leave a pointer move
// waiting, which is delivered once the release is done.
void MWindowSystemHeadless::ReleaseButton(MEventTranslator::Button button)
{
    if (MControl* window = GetMouseTarget())
        mTranslator.ButtonUp(*window, button, ToWindow(*window, mMouse));
    DeliverWarp();
}

// Touches go straight to the control's window in window coordinates. They do not move the mouse
// and do not look at capture or modal windows; a control whose window has no record is ignored.
void MWindowSystemHeadless::TouchDown(int contact, MControl& control, MVector2DT<int> point)
{
    if (control.Window != nullptr && FindRecord(*control.Window) != nullptr)
        mTranslator.TouchDown(*control.Window, contact, control.AbsolutePosition + point);
}

void MWindowSystemHeadless::TouchMove(int contact, MControl& control, MVector2DT<int> point)
{
    if (control.Window != nullptr && FindRecord(*control.Window) != nullptr)
        mTranslator.TouchMove(*control.Window, contact, control.AbsolutePosition + point);
}

void MWindowSystemHeadless::TouchUp(int contact, MControl& control, MVector2DT<int> point)
{
    if (control.Window != nullptr && FindRecord(*control.Window) != nullptr)
        mTranslator.TouchUp(*control.Window, contact, control.AbsolutePosition + point);
}

void MWindowSystemHeadless::Click(MEventTranslator::Button button)
{
    PressButton(button);
    ReleaseButton(button);
}

// Nothing here moves the clock between the two presses, so they carry the same time unless a
// handler of the first click advances it.
void MWindowSystemHeadless::DoubleClick(MEventTranslator::Button button)
{
    Click(button);
    Click(button);
}

void MWindowSystemHeadless::TurnWheel(double notches)
{
    if (MControl* window = GetMouseTarget())
        mTranslator.Wheel(*window, ToWindow(*window, mMouse), notches);
}

void MWindowSystemHeadless::SetModifiers(bool ctrl, bool alt, bool shift)
{
    mTranslator.SetModifiers(ctrl, alt, shift);
}

// Closing is ignored while a modal window blocks this one.
void MWindowSystemHeadless::CloseAsWindowManager(MControl& window)
{
    if (window.GetTopLevelModalChild() == nullptr)
        window.CloseAsAskedBySystem();
}

// Sends press and release to the active window. The pointer test only compares addresses, so it is
// valid even if the press destroyed the window; the release is then dropped.
void MWindowSystemHeadless::PressKey(int32_t keyCode)
{
    if (mActiveWindow == nullptr)
        return;
    MControl& window = *mActiveWindow;
    const MVector2DT<int> position = ToWindow(window, mMouse);
    mTranslator.Key(window, keyCode, true, position);
    // The window may have gone while handling the press.
    if (mActiveWindow == &window)
        mTranslator.Key(window, keyCode, false, position);
    DeliverWarp();
}

void MWindowSystemHeadless::TypeText(const MStringT<60>& text)
{
    for (int i = 0; i < text.GetLength() && mActiveWindow != nullptr; ++i) {
        // The active window is read again for each character, so if one character opens or closes
        // a window, the rest of the text goes to the window that is active afterwards.
        const uint16_t c = static_cast<uint16_t>(text[i]);
        MControl& window = *mActiveWindow;
        // The character first; when nobody used it, the key, its letter upper-cased.
        if (mTranslator.Character(window, c, ToWindow(window, mMouse)) != 0 || mActiveWindow != &window)
            continue;
        PressKey(MEventTranslator::KeyCodeOf(c));
    }
}

// --- MWindowSystem ------------------------------------------------------------------------------

MWindowSystemInfo MWindowSystemHeadless::GetInfo() const
{
    return {"Headless window-system (virtual screens, scripted input)"};
}

void MWindowSystemHeadless::Initialize(MWindows& root)
{
    mRoot = &root;
}

// Looks the point up in the full frames but returns the visible area of the screen found. Without
// a point, or with one outside every screen, the first screen is used.
MRectT<int> MWindowSystemHeadless::GetScreenRect(const MVector2DT<int>* point)
{
    if (point != nullptr)
        for (const Screen& screen : mScreens)
            if (screen.Frame.Contains(*point))
                return screen.Visible;
    return mScreens.front().Visible;
}

MRectT<int> MWindowSystemHeadless::GetControlScreenRect(MControl& window)
{
    const WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return mScreens.front().Visible;
    // The top-left corner alone decides: a window lying across two screens belongs to the one that
    // holds its corner.
    const MVector2DT<int> corner{record->Frame.left, record->Frame.top};
    return GetScreenRect(&corner);
}

// Builds a fresh record, replacing one left for the same window. The order matters: the drawer
// needs the bitmap, SetFrame sizes that bitmap, and GetDPIFactor reads the frame to find the
// screen.
void MWindowSystemHeadless::CreateWindowControl(MControl& window, const MStringT<60>& caption, char,
                                                const MVector2DT<int>& position, const MVector2DT<int>& size,
                                                char embedded, char mainWindow)
{
    WindowRecord& record = mWindows[&window];
    record = WindowRecord();
    record.BackBuffer = std::make_unique<MBitmap>();
    record.Drawer = std::make_unique<MDrawerToMBitmap>(record.BackBuffer.get());
    record.Drawer->SetOption(1);
    // Right and bottom are inclusive: position 10 and width 200 give a right edge of 209.
    SetFrame(record, {position.x, position.y, position.x + size.x - 1, position.y + size.y - 1});
    record.Title = caption;
    record.Embedded = embedded != 0;
    record.MainWindow = mainWindow != 0;
    record.Scale = GetDPIFactor(window);
    window.SetFlag(F::Active, true);
}

// Clears every plain pointer to the window along with its record, since they would dangle
// otherwise. Unlike Hide, it makes no other window active.
void MWindowSystemHeadless::DestroyWindowControl(MControl& window)
{
    mWindows.erase(&window);
    if (mHoverWindow == &window)
        mHoverWindow = nullptr;
    if (mActiveWindow == &window)
        mActiveWindow = nullptr;
    if (mCaptureWindow == &window)
        mCaptureWindow = nullptr;
}

// Finds the screen by comparing visible areas, so of two screens with equal areas the first gives
// the scale.
double MWindowSystemHeadless::GetDPIFactor(MControl& window)
{
    const MRectT<int> screen = GetControlScreenRect(window);
    for (const Screen& s : mScreens)
        if (s.Visible == screen)
            return s.Scale;
    return 1.0;
}

double MWindowSystemHeadless::GetDPIFactorOfCurrentScreen(MControl&)
{
    return mScreens.front().Scale;
}

void MWindowSystemHeadless::UpdateDPIFactor(MControl& window, char force)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return;
    const double scale = GetDPIFactor(window);
    // Differences below 1e-10 count as no change; force reports the scale to the window
    // regardless.
    if (!force && std::fabs(scale - record->Scale) < 1e-10)
        return;
    const double old = record->Scale;
    // Stored before the window is told, so a call back into here during DPIChanged finds no
    // difference and stops unless forced.
    record->Scale = scale;
    window.DPIChanged(old, scale);
}

void MWindowSystemHeadless::SetSystemParent(MControl& window, void* view, void*)
{
    if (WindowRecord* record = FindRecord(window))
        record->Embedded = view != nullptr;
}

// The record's address serves as the handle: it is null for an unknown window and loses its
// meaning once the window is destroyed.
void* MWindowSystemHeadless::GetSystemHandle(MControl& window)
{
    return FindRecord(window);
}

void* MWindowSystemHeadless::GetSystemViewHandle(MControl& window)
{
    return FindRecord(window);
}

bool MWindowSystemHeadless::IsVisible(MControl& window)
{
    const WindowRecord* record = FindRecord(window);
    return record != nullptr && record->Visible && !record->Minimized;
}

void MWindowSystemHeadless::SetCaption(MControl& window)
{
    if (WindowRecord* record = FindRecord(window))
        record->Title = window.CaptionText;
}

// Shifts the frame by the difference to the new corner, which leaves size, back buffer and dirty
// area as they are. The window's own Position is set even without a record.
void MWindowSystemHeadless::SetPosition(MControl& window, const MVector2DT<int>& position)
{
    window.Position = position;
    if (WindowRecord* record = FindRecord(window))
        record->Frame =
            record->Frame.Offset({position.x - record->Frame.left, position.y - record->Frame.top});
}

// Changes the record only; the window's Position and size are not touched. An equal rectangle does
// nothing.
void MWindowSystemHeadless::SetPositionAndSize(MControl& window, const MRectT<int>& rect)
{
    if (WindowRecord* record = FindRecord(window))
        if (!(record->Frame == rect))
            SetFrame(*record, rect);
}

MRectT<int> MWindowSystemHeadless::GetPositionAndSize(MControl& window)
{
    if (const WindowRecord* record = FindRecord(window))
        return record->Frame;
    const MVector2DT<int> size = window.GetEffectiveSize();
    return {0, 0, size.x - 1, size.y - 1};
}

void MWindowSystemHeadless::Maximize(MControl& window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || record->Maximized)
        return;
    // The frame is remembered before anything moves, as UnMaximize goes back to it. An already
    // maximized window returns above, so the remembered frame is not overwritten by the maximized
    // one.
    record->Remembered = record->Frame;
    record->Maximized = true;
    const MRectT<int> screen = GetControlScreenRect(window);
    SetPosition(window, {screen.left, screen.top});
    window.SetSize({screen.GetWidth(), screen.GetHeight()});
    // SetSize runs the window's own code, so the record is looked up again. SetFrame then makes
    // the frame exactly the visible area of the screen, whatever SetSize left.
    record = FindRecord(window);
    if (record != nullptr)
        SetFrame(*record, screen);
}

void MWindowSystemHeadless::UnMaximize(MControl& window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return;
    // Restoring from minimized comes first and leaves Maximized as it was, so a window minimized
    // while maximized needs a second call to get its old frame back.
    if (record->Minimized) {
        record->Minimized = false;
        mActiveWindow = &window;
        return;
    }
    if (!record->Maximized)
        return;
    record->Maximized = false;
    const MRectT<int> back = record->Remembered;
    if (back.IsEmpty())
        return;
    SetPosition(window, {back.left, back.top});
    window.SetSize({back.GetWidth(), back.GetHeight()});
    if ((record = FindRecord(window)) != nullptr)
        SetFrame(*record, back);
}

// Visible stays set and only IsVisible turns false, so the window is no longer painted by
// ProcessQueued but can come back without Show.
void MWindowSystemHeadless::Minimize(MControl& window)
{
    if (WindowRecord* record = FindRecord(window))
        record->Minimized = true;
}

bool MWindowSystemHeadless::IsMaximized(MControl& window)
{
    const WindowRecord* record = FindRecord(window);
    return record != nullptr && record->Maximized;
}

bool MWindowSystemHeadless::IsMinimized(MControl& window)
{
    const WindowRecord* record = FindRecord(window);
    return record != nullptr && record->Minimized;
}

// Makes the window visible and active without sending an activation event. LoopEnded is cleared so
// that a window shown again can run another modal loop.
void MWindowSystemHeadless::Show(MControl& window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return;
    record->Visible = true;
    record->Minimized = false;
    record->LoopEnded = false;
    record->ShownAtMs = mNowMs;
    // A press that opens a window leaves no capture behind, as on the real systems: the next
    // click goes to the window under the mouse (a row of the menu the press opened).
    if (mCaptureWindow != nullptr && mCaptureWindow != &window)
        mCaptureWindow = nullptr;
    mActiveWindow = &window;
    if (mShowObserver)
        mShowObserver(window);
}

// Hides the window and hands activation to the newest window that is visible and not minimized, or
// to none. Neither window gets an activation event for it.
void MWindowSystemHeadless::Hide(MControl& window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return;
    record->Visible = false;
    if (mActiveWindow == &window) {
        mActiveWindow = nullptr;
        // The newest visible window becomes active, as a desktop would do.
        if (mRoot != nullptr)
            for (int i = mRoot->Windows.GetCount() - 1; i >= 0 && mActiveWindow == nullptr; --i)
                if (IsVisible(*mRoot->Windows[i]))
                    mActiveWindow = mRoot->Windows[i];
    }
    if (mCaptureWindow == &window)
        mCaptureWindow = nullptr;
}

void MWindowSystemHeadless::Activate(MControl& window)
{
    MControl* previous = mActiveWindow;
    // Set before the events go out, so handlers asking for the active window already see the new
    // one.
    mActiveWindow = &window;
    // The window losing the activation hears of it, unless the toolkit told it already.
    if (previous != nullptr && previous != &window && FindRecord(*previous) != nullptr &&
        previous->HasFlag(F::Active)) {
        MSystemEventParams off;
        off.Target = previous;
        off.Type = MSystemEventType::WindowActivation;
        off.Param2 = reinterpret_cast<uint64_t>(&window);
        off.Position = ToWindow(*previous, mMouse);
        previous->EventDispatcher(off);
        // The handler of the window losing activation may have destroyed the new one, which must
        // then not be sent an event.
        if (FindRecord(window) == nullptr)
            return;
    }
    MSystemEventParams params;
    params.Target = &window;
    params.Type = MSystemEventType::WindowActivation;
    params.Param1 = 1;
    params.Position = ToWindow(window, mMouse);
    window.EventDispatcher(params);
}

// Returns whether a round was run: false when flushing is switched off.
bool MWindowSystemHeadless::FlushMessages(MControl&)
{
    if (!MWindows::FlushMessagesEnabled)
        return false;
    ProcessQueued();
    return true;
}

// Runs the window until it has a result, its loop is ended or its record is gone. Each turn
// processes queued work, then uses one script step or, if no script was ever given, the default
// answer. In run mode the main window takes the real loop instead.
void MWindowSystemHeadless::DoModal(MControl& window)
{
    if (IsRunMode()) {
        const WindowRecord* record = FindRecord(window);
        if (record != nullptr && record->MainWindow) {
            RunModalLoop(window);
            return;
        }
    }
    ++mModalDepth;
    // The destructor lowers the depth on each way out, including the exceptions thrown below.
    struct DepthGuard
    {
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{mModalDepth};
    for (;;) {
        ProcessQueued();
        const WindowRecord* record = FindRecord(window);
        // The record is tested first, because a missing one means the window may be gone and
        // ModalResult must not be read.
        if (record == nullptr || record->LoopEnded || window.ModalResult != MModalValue::None)
            break;
        if (!mScript.empty()) {
            ScriptStep step = std::move(mScript.front());
            // Taken off the queue before its action runs: the action may open another modal
            // window, whose nested loop must start with the following step.
            mScript.pop_front();
            if (step.StepKind != ScriptStep::Modal) {
                // Put back because TakeMessageBoxStep expects the step at the front and removes it
                // itself. If the window is no message box, the step is dropped here before the
                // exception.
                mScript.push_front(std::move(step));
                if (TakeMessageBoxStep(window))
                    continue;
                mScript.pop_front();
                throw MException(
                    "",
                    MStringT<60>::Format("The modal script gives a message-box answer to the window \"{0}\".")
                        .arg(window.ID),
                    0);
            }
            if (step.Action)
                step.Action(*this, window);
            // Round again without assuming that the step closed the window; a step that only
            // clicks or types is followed by the next one.
            continue;
        }
        if (mScripted)
            throw MException(
                "", MStringT<60>::Format("The modal script ran dry in the window \"{0}\".").arg(window.ID),
                0);
        const MModalValue::Enum answer = AnswerUnscripted(window);
        Log(MStringT<60>::Format("modal {0} answered by default with {1}")
                .arg(window.ID)
                .arg(static_cast<int>(answer)));
        EndModal(window, answer);
    }
}

// Buttons that are hidden, disabled or have no modal value are passed over. The first one left
// gives its ModalValue; it is not actually clicked, so its handlers do not run.
MModalValue::Enum MWindowSystemHeadless::GetDefaultButtonAnswer(MControl& window)
{
    // What Return would do: the first default button that can be pressed answers; a window
    // with none is closed, which cancels. A confirmation is never accepted on a guess.
    for (MControl* control : window.DefaultButtons) {
        const auto* button = dynamic_cast<const MButton*>(control);
        if (button != nullptr && button->ModalValue != MModalValue::None &&
            control->HasFlag(MControlFlags::Visible) && control->IsEnabled())
            return static_cast<MModalValue::Enum>(button->ModalValue);
    }
    return MModalValue::Cancel;
}

// The first answer stands: a window that already has a result keeps it and is not hidden again.
// LoopEnded is set as well, so DoModal ends on either sign.
void MWindowSystemHeadless::EndModal(MControl& window, MModalValue::Enum value)
{
    if (window.ModalResult != MModalValue::None)
        return;
    window.ModalResult = value;
    Hide(window);
    if (WindowRecord* record = FindRecord(window))
        record->LoopEnded = true;
}

// The main loop outside run mode: one round of work, then one script step, until the end is asked
// for or the script is empty. Steps act on the first root window whatever their kind, and one
// without an action is simply used up.
void MWindowSystemHeadless::DoMWindows()
{
    if (IsRunMode()) {
        RunMainLoop();
        return;
    }
    mEndMain = false;
    while (!mEndMain) {
        ProcessQueued();
        if (mEndMain)
            break;
        if (mScript.empty()) {
            // Nothing can happen any more without a step: a silent run ends here.
            Log("main loop idle: ended");
            break;
        }
        ScriptStep step = std::move(mScript.front());
        mScript.pop_front();
        if (step.Action && mRoot != nullptr && mRoot->Windows.GetCount() > 0)
            step.Action(*this, *mRoot->Windows[0]);
    }
}

// Clips the rectangle to the window and adds it to the dirty area; nothing is painted until
// Update. In a window 200 by 100, {150, 50, 300, 80} is cut to {150, 50, 199, 80}.
void MWindowSystemHeadless::Invalidate(MControl& window, MRectT<int> rect)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return;
    const MRectT<int> area =
        rect.Intersect({0, 0, record->Frame.GetWidth() - 1, record->Frame.GetHeight() - 1});
    if (area.IsEmpty())
        return;
    record->Dirty = record->Dirty.Unite(area);
}

void MWindowSystemHeadless::Update(MControl& window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || record->Dirty.IsEmpty())
        return;
    // Emptied before painting, so whatever is invalidated while painting stays marked for the next
    // Update.
    record->Dirty = {0, 0, -1, -1};
    ++record->UpdateCount;
    window.PerformPaintDispatch();
}

// The clip is reset to the whole buffer on each call, so none is carried over from the last use.
// The drawer belongs to the record and must not be kept after the window is destroyed.
MDrawer* MWindowSystemHeadless::GetDrawer(MControl& window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return nullptr;
    const MBitmap& buffer = *record->BackBuffer;
    record->Drawer->SetClipRect({0, 0, buffer.GetWidth() - 1, buffer.GetHeight() - 1});
    return record->Drawer.get();
}

// Repaints the whole window and copies its back buffer. Update does not ask for visibility, so a
// hidden window can be captured too; one with an empty frame has no pixels and gives false.
bool MWindowSystemHeadless::GetScreenshot(MControl& window, MBitmap& bitmap)
{
    window.PerformInvalidate();
    Update(window);
    // Looked up only after painting, which runs window code that could have destroyed the record.
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || record->BackBuffer->GetPixels() == nullptr)
        return false;
    bitmap.Clear();
    bitmap.Duplicate(*record->BackBuffer);
    MColor* pixels = bitmap.GetPixels();
    const int64_t count = int64_t{bitmap.GetWidth()} * bitmap.GetHeight();
    // Sets each copied pixel opaque; the back buffer keeps its own alpha values.
    for (int64_t i = 0; i < count; ++i)
        pixels[i].Alpha = 255;
    return true;
}

int MWindowSystemHeadless::RunScriptWithPrivileges(const std::vector<std::string>& arguments, const char*)
{
    // Never runs anything: a headless run has nobody to ask for the rights.
    std::string words;
    for (const std::string& word : arguments)
        words += (words.empty() ? "" : " ") + word;
    Log(MStringT<60>::Format("refused to run the permission helper: {0}").arg(MStringT<60>(words.c_str())));
    return -1;
}

// Only the number of the standard cursor is recorded, where -1 stands for the default; the cursor
// object is not used.
void MWindowSystemHeadless::SetMouseCursor(MControl& window, MCursor&, int standard)
{
    if (WindowRecord* record = FindRecord(window))
        record->Cursor = standard;
}

void MWindowSystemHeadless::SetDefaultMouseCursor(MControl& window)
{
    if (WindowRecord* record = FindRecord(window))
        record->Cursor = -1;
}

// Takes or gives up the capture; a window that does not hold it cannot take it from the one that
// does. Any release also ends a pointer lock.
void MWindowSystemHeadless::SetMouseCapture(MControl& window, char capture)
{
    if (capture)
        mCaptureWindow = &window;
    else if (mCaptureWindow == &window)
        mCaptureWindow = nullptr;
    if (capture || !mPointerLocked)
        return;
    // The hidden pointer shows again where it was hidden. The windows hear of it as of a move
    // once the input that ended the drag has been handled, as a queued event would reach them.
    mPointerLocked = false;
    // The position is right at once for whoever asks, while the move event waits for DeliverWarp
    // at the end of a button release or key press, or in the next ProcessQueued.
    mMouse = mSavedPointer;
    mWarpPending = true;
}

void MWindowSystemHeadless::DeliverWarp()
{
    if (!mWarpPending)
        return;
    // Cleared before the move, because a handler of it may run ProcessQueued and would otherwise
    // deliver the same warp again.
    mWarpPending = false;
    MoveMouse(mMouse);
}

MVector2DT<int> MWindowSystemHeadless::GetWindowMouseCursorPos(MControl& window)
{
    return ToWindow(window, mMouse);
}

// Returns true only when the pointer was put back. The position asked for is logged and not used:
// the pointer goes to where it was when the lock began.
bool MWindowSystemHeadless::SetWindowMouseCursorPos(MControl& window, MVector2DT<int> position)
{
    Log(MStringT<60>::Format("pointer to {0}, {1} in {2}")
            .arg(MStringT<60>(std::to_string(position.x).c_str()))
            .arg(MStringT<60>(std::to_string(position.y).c_str()))
            .arg(window.ID));
    // As the desktop platforms do: the first call hides the pointer where it is, later ones put
    // it back there once it comes within 40 units of its screen's top or 41 of its bottom. The
    // warp itself moves nothing under it, so no move event follows.
    if (!mPointerLocked) {
        mPointerLocked = true;
        mSavedPointer = mMouse;
        return false;
    }
    for (const Screen& screen : mScreens) {
        const MRectT<int>& frame = screen.Frame;
        if (!frame.Contains(mMouse))
            continue;
        // On a screen from 0 with height 1080, y from 41 to 1038 leaves the pointer alone, while
        // 40 and less or 1039 and more sends it back.
        if (frame.top + 40 < mMouse.y && mMouse.y < frame.top + frame.GetHeight() - 41)
            return false;
        mMouse = mSavedPointer;
        return true;
    }
    return false;
}

// Ids only rise, which is what lets AdvanceClock settle ties by the order of adding. The first
// tick comes one interval from now, at least 1 ms later.
int MWindowSystemHeadless::AddTimer(int intervalMs, TimerCallback callback)
{
    const int id = mNextTimerId++;
    mTimers.push_back(Timer{id, intervalMs, GetTimeMs() + std::max(1, intervalMs), std::move(callback)});
    return id;
}

// An unknown id changes nothing. A timer may remove itself from its own callback, since
// AdvanceClock runs a copy.
void MWindowSystemHeadless::RemoveTimer(int id)
{
    mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.Id == id; }),
                  mTimers.end());
}

// --- Clipboard ---------------------------------------------------------------------------------------

bool MWindowSystemHeadless::Clipboard::Clear()
{
    // A refused clear leaves both the content and the ownership untouched.
    if (RefuseClear)
        return false;
    Items.clear();
    Owned = true;
    return true;
}

// Copies the bytes into the first item, creating it if needed. A type put twice is stored twice,
// and GetData then finds the earlier one, so new content needs a Clear first.
bool MWindowSystemHeadless::Clipboard::Put(const MStringT<60>& type, const MBuffer& data)
{
    if (Items.empty())
        Items.emplace_back();
    Items.front().emplace_back(
        type, std::string(reinterpret_cast<const char*>(data.data), static_cast<size_t>(data.size)));
    return true;
}

// Lists the types of the first item only, in the order they were put; false means the clipboard is
// empty.
bool MWindowSystemHeadless::Clipboard::GetTypes(MStringList& types)
{
    if (Items.empty())
        return false;
    for (const auto& [type, bytes] : Items.front())
        types.Add(type);
    return true;
}

bool MWindowSystemHeadless::Clipboard::GetData(const MStringT<60>& type, MBuffer& data)
{
    if (Items.empty())
        return false;
    for (const auto& [name, bytes] : Items.front()) {
        // Conformance must hold both ways, so the two names have to mean the same type; data of a
        // type that is merely a special case of the one asked for is not returned.
        if (!(MClipboard::ConformsTo(name, type) && MClipboard::ConformsTo(type, name)))
            continue;
        data.Allocate(static_cast<long long>(bytes.size()));
        // An entry with no bytes still counts as found, with nothing to copy.
        if (!bytes.empty())
            std::memcpy(data.data, bytes.data(), bytes.size());
        return true;
    }
    return false;
}
