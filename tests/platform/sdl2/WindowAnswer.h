#pragma once

// Answers the windows a loop of the desktop window system waits on (a box, an editor, a help
// window), as a person would: a key once SDL has the keyboard on the window, a click once the
// pointer is on it, and again only when the last one reached no window, never while the window's
// answer is on its way. The tests' one way to end such a loop by input. Test-only.

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/TestChildren.h"
#include "tests/support/TestSpawn.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// Runs xdotool with words to its end, its output dropped, without pumping the window system:
/// what it sends is read by the next pass of the loop.
inline void RunXdotoolNow(const std::vector<std::string>& words)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), words.begin(), words.end());
    RunTestChild(command, static_cast<int>(std::chrono::milliseconds(kWindowHangGuard).count()));
}

/// The last visible window of the GUI root that is a T; null when none is.
template <class T>
T* VisibleWindow()
{
    T* found = nullptr;
    for (MControl* window : MWindows::Instance->Windows)
        if (auto* candidate = dynamic_cast<T*>(window); candidate != nullptr && candidate->IsVisible())
            found = candidate;
    return found;
}

/// Whether SDL has the pointer on the window at the point of the screen, as the window's own
/// motion news told it (SDL's global position is kept from news this window system does not ask
/// for).
inline bool PointerAt(MWindowSystemSDL2& system, MControl& window, MVector2DT<int> at)
{
    SDL_Window* sdl = system.GetSDLWindow(window);
    if (sdl == nullptr || SDL_GetMouseFocus() != sdl)
        return false;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    const MRectT<int> frame = system.GetPositionAndSize(window);
    return frame.left + x == at.x && frame.top + y == at.y;
}

/// Answers each window that find gives, one after another, with one gesture, from a timer of the
/// window system (which runs inside the loops the windows hold). A window is answered once it is
/// visible and painted and Ready (when given) says so. A press that lands anywhere but on its
/// target (another window, beside the control, after the window went by itself) fails the test,
/// saying where; it, or a gesture of which nothing came within five seconds, is sent again while
/// the window is still up. A window still up kWindowHangGuard after it was found or last answered,
/// or at the test's deadline, fails the test and is cancelled. (ModalLoopGuard ends the loops of
/// windows no answer waits on.)
class WindowAnswer
{
public:
    using Clock = std::chrono::steady_clock;

    /// What answers a window: a key (xdotool's name, such as "Return"), or a click at the centre
    /// of the control that Target finds in the window, with the Modifiers held (xdotool's names,
    /// such as "ctrl+alt+shift"; empty for none).
    struct Gesture
    {
        std::string Key;
        std::function<MControl*(MControl& window)> Target;
        std::string Modifiers;
    };
    /// The key named as xdotool names it.
    static Gesture Key(std::string key) { return {std::move(key), {}, {}}; }
    /// A click on the control target finds in the window (null: not yet), with modifiers held.
    static Gesture Click(std::function<MControl*(MControl& window)> target, std::string modifiers = {})
    {
        return {{}, std::move(target), std::move(modifiers)};
    }

    /// From now until its end, the windows find gives are answered by gesture; find is asked
    /// again once the window it gave has gone, and may give null.
    WindowAnswer(MWindowSystemSDL2& system, std::function<MControl*()> find, Gesture gesture)
        : mSystem(system), mFind(std::move(find)), mGesture(std::move(gesture))
    {
        SDL_AddEventWatch(&WindowAnswer::Watch, this);
        mTimer = mSystem.AddTimer(50, [this] { Tick(); });
    }
    ~WindowAnswer()
    {
        if (mModifiersDown)
            RunXdotoolNow({"keyup", mGesture.Modifiers});
        mSystem.RemoveTimer(mTimer);
        SDL_DelEventWatch(&WindowAnswer::Watch, this);
    }
    WindowAnswer(const WindowAnswer&) = delete;
    WindowAnswer& operator=(const WindowAnswer&) = delete;

    /// Called once with each window found, before it is answered: to read what it shows.
    std::function<void(MControl& window)> OnShown;
    /// Whether the window may be answered now; asked at each tick until it says so.
    std::function<bool(MControl& window)> Ready;

    /// The windows found so far.
    int Shown() const { return mShown; }
    /// The windows a gesture reached.
    int Answered() const { return mAnswered; }
    /// Whether no window found is up: none was, or the last one found has gone.
    bool Idle() const { return !mWindow.IsAlive() || !mWindow.Get()->IsVisible(); }

private:
    static int Watch(void* self, SDL_Event* event)
    {
        auto& answer = *static_cast<WindowAnswer*>(self);
        const bool key = !answer.mGesture.Key.empty();
        if (answer.mSent == Clock::time_point{} || answer.mLanded != 0)
            return 0;
        // A click counts where it pressed (a held modifier's press before it is no answer).
        bool aimed = true;
        MVector2DT<int> at{-1, -1};
        if (key && event->type == SDL_KEYDOWN && event->key.repeat == 0) {
            answer.mLanded = event->key.windowID;
        } else if (!key && event->type == SDL_MOUSEBUTTONDOWN) {
            answer.mLanded = event->button.windowID;
            at = {event->button.x, event->button.y};
            const MRectT<int>& r = answer.mAimedAt;
            aimed = at.x >= r.left && at.x <= r.right && at.y >= r.top && at.y <= r.bottom;
        } else {
            return 0;
        }
        // Counted here: the window may go in the pass that handles the gesture.
        if (answer.mLanded == answer.mId && aimed && answer.mHave) {
            answer.mReached = true;
            ++answer.mAnswered;
            return 0;
        }
        // Elsewhere: another window, beside the target, or after the target went by itself.
        const MRectT<int>& r = answer.mAimedAt;
        ADD_FAILURE() << (key ? "the key " + answer.mGesture.Key : std::string("a click"))
                      << " meant for window " << answer.mId
                      << (answer.mHave ? "" : " (gone by itself before it came)") << " reached window "
                      << answer.mLanded
                      << (key ? std::string()
                              : " at " + std::to_string(at.x) + "," + std::to_string(at.y) + ", aimed at " +
                                    std::to_string(r.left) + "," + std::to_string(r.top) + " to " +
                                    std::to_string(r.right) + "," + std::to_string(r.bottom));
        return 0;
    }

    void Tick()
    {
        const Clock::time_point now = Clock::now();
        if (mHave && Idle()) {
            mHave = false;
            mWindow = nullptr;
        }
        if (!mHave && !Find(now))
            return;
        MControl& window = *mWindow.Get();
        // First, so nothing below skips it; a window that stays up once answered (the main
        // window as a target) counts from its last gesture.
        if (now - std::max(mFound, mLastGesture) > kWindowHangGuard || now >= TestDeadline()) {
            ADD_FAILURE() << "a window waited on (" << window.GetCaptionText().GetSTDString()
                          << ") was still up " << kWindowHangGuard.count()
                          << " s after it was found or last answered, or at the test's deadline: cancelled ("
                          << (mReached ? "answered" : "unanswered") << ")";
            mWindow = nullptr;
            mHave = false;
            window.EndModal(MModalValue::Cancel);
            return;
        }
        // Held modifiers are let go two ticks after the click was seen: by then a pass of the
        // loop has handled it with them held.
        if (mModifiersDown && (mReached || mLanded != 0) && ++mTicksSinceLanded > 2) {
            RunXdotoolNow({"keyup", mGesture.Modifiers});
            mModifiersDown = false;
            mTicksSinceLanded = 0;
        }
        if (mModifiersDown && (mReached || mLanded != 0))
            return;
        if (mReached)
            return;
        if (mSent != Clock::time_point{}) {
            if (mLanded == 0 && now - mSent < std::chrono::seconds(5))
                return;
            // Lost (the watch told where it went): sent again so the test goes on to its end.
            mSent = {};
            mLanded = 0;
        }
        if (Ready && !Ready(window))
            return;
        if (!mWindow.IsAlive())
            return;
        SDL_Window* sdl = mSystem.GetSDLWindow(window);
        if (!mGesture.Key.empty()) {
            if (SDL_GetKeyboardFocus() != sdl)
                return;
            mSent = mLastGesture = now;
            RunXdotoolNow({"key", mGesture.Key});
            return;
        }
        MControl* target = mGesture.Target(window);
        // Held modifiers go where the keyboard is.
        if (target == nullptr || (!mGesture.Modifiers.empty() && SDL_GetKeyboardFocus() != sdl))
            return;
        const MRectT<int> frame = mSystem.GetPositionAndSize(window);
        const MVector2DT<int> size = target->GetEffectiveSize();
        const int x = frame.left + target->AbsolutePosition.x + size.x / 2;
        const int y = frame.top + target->AbsolutePosition.y + size.y / 2;
        if (!PointerAt(mSystem, window, {x, y})) {
            // Moved once, and again only when the window moved or the move went unseen.
            if (mMovedTo != std::pair{x, y} || now - mMoved >= std::chrono::seconds(2)) {
                RunXdotoolNow({"mousemove", std::to_string(x), std::to_string(y)});
                mMovedTo = {x, y};
                mMoved = now;
            }
            return;
        }
        // Modifiers are pressed a pass before the click, which takes SDL's state of them when it
        // is handled: sent together, all of them came in one pass, the releases too.
        if (!mGesture.Modifiers.empty() && !mModifiersDown) {
            RunXdotoolNow({"keydown", mGesture.Modifiers});
            mModifiersDown = true;
            return;
        }
        if (!ModifiersHeld())
            return;
        mAimedAt = {target->AbsolutePosition.x, target->AbsolutePosition.y,
                    target->AbsolutePosition.x + size.x - 1, target->AbsolutePosition.y + size.y - 1};
        mSent = mLastGesture = now;
        RunXdotoolNow({"click", "1"});
    }

    // Whether SDL has each of the gesture's modifiers held, on either side.
    bool ModifiersHeld() const
    {
        const std::string& held = mGesture.Modifiers;
        const SDL_Keymod state = SDL_GetModState();
        const auto holds = [&](const char* name, int bits) {
            return held.find(name) == std::string::npos || (state & bits) != 0;
        };
        return holds("ctrl", KMOD_CTRL) && holds("alt", KMOD_ALT) && holds("shift", KMOD_SHIFT);
    }

    // Takes the next window find gives, once it is shown and painted; whether there is one.
    bool Find(Clock::time_point now)
    {
        MControl* found = mFind ? mFind() : nullptr;
        if (found == nullptr || !found->IsVisible() || mSystem.GetPaintCount(*found) == 0)
            return false;
        SDL_Window* sdl = mSystem.GetSDLWindow(*found);
        if (sdl == nullptr)
            return false;
        mWindow = found;
        mHave = true;
        mId = SDL_GetWindowID(sdl);
        mFound = now;
        mSent = mLastGesture = {};
        mLanded = 0;
        mReached = false;
        mMovedTo = {-1, -1};
        ++mShown;
        if (OnShown)
            OnShown(*found);
        return mWindow.IsAlive() && mWindow.Get()->IsVisible();
    }

    MWindowSystemSDL2& mSystem;
    std::function<MControl*()> mFind;
    Gesture mGesture;
    int mTimer = 0;
    MControlWatch mWindow;
    bool mHave = false;
    uint32_t mId = 0;
    Clock::time_point mFound{}, mSent{}, mMoved{}, mLastGesture{};
    // The window the last gesture's press reached; 0 while none has been seen.
    uint32_t mLanded = 0;
    // Where in the window the last click aimed.
    MRectT<int> mAimedAt{};
    bool mModifiersDown = false;
    int mTicksSinceLanded = 0;
    bool mReached = false;
    std::pair<int, int> mMovedTo{-1, -1};
    int mShown = 0, mAnswered = 0;
};
