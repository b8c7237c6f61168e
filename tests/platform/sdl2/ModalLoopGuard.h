#pragma once

// The desktop tests' one guard over the modal loops of their window system: whichever window a
// loop holds and however it opened (a box a stray click opened, one a worker posted, a window
// never painted, a loop nested in another), a loop still running kWindowHangGuard after it began,
// or at the test's deadline, fails the test and is ended, innermost first. A key that repeats
// fails the test too: the test server has no autorepeat, so a repeat is a press held too long,
// which the window system would act on again. Test-only.

#include "gui/core/MControl.h"
#include "kernel/MEventProcessor.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "tests/platform/HangGuard.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class ModalLoopGuard
{
public:
    /// Guards the loops system runs until this ends; a loop may run for limit.
    explicit ModalLoopGuard(MWindowSystemSDL2& system,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(kWindowHangGuard))
        : mSystem(system), mLimit(limit)
    {
        SDL_AddEventWatch(&ModalLoopGuard::Watch, this);
        mTimer = mSystem.AddTimer(100, [this] { Tick(); });
    }
    ~ModalLoopGuard()
    {
        mSystem.RemoveTimer(mTimer);
        SDL_DelEventWatch(&ModalLoopGuard::Watch, this);
    }
    ModalLoopGuard(const ModalLoopGuard&) = delete;
    ModalLoopGuard& operator=(const ModalLoopGuard&) = delete;

    /// At a test's end: the events still queued are handled and a few passes of the loop made,
    /// and any loop that runs meanwhile (a box posted late) fails the test and is ended at once.
    void ExpectNoLoopLeft()
    {
        mEnding = true;
        MEventProcessor::Global().ExecuteEvents();
        for (int pass = 0; pass < 3; ++pass)
            mSystem.Pump(0);
        mEnding = false;
    }

    /// The loops this guard ended.
    int Ended() const { return mEnded; }

    /// A window as a failure names it: its class, caption and ID.
    static std::string Describe(MControl& window)
    {
        int status = 0;
        const std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(window).name(), nullptr, nullptr, &status), std::free);
        return std::string(status == 0 && name ? name.get() : typeid(window).name()) + " \"" +
               window.GetCaptionText().GetSTDString() + "\" (" + window.ID.GetSTDString() + ")";
    }

private:
    static int Watch(void* self, SDL_Event* event)
    {
        auto& guard = *static_cast<ModalLoopGuard*>(self);
        if (event->type != SDL_KEYDOWN || event->key.repeat == 0) {
            if (event->type == SDL_KEYUP)
                guard.mToldRepeat = false;
            return 0;
        }
        // Once a press: its repeats come many a second.
        if (!guard.mToldRepeat)
            ADD_FAILURE() << "the key " << SDL_GetKeyName(event->key.keysym.sym)
                          << " repeated: a press was held past the repeat delay";
        guard.mToldRepeat = true;
        return 0;
    }

    void Tick()
    {
        const std::vector<MWindowSystemSDL2::ModalLoop> loops = mSystem.GetModalLoops();
        const int64_t now = mSystem.GetTimeMs();
        const bool pastDeadline = std::chrono::steady_clock::now() >= TestDeadline();
        size_t overdue = loops.size();
        for (size_t i = 0; i < loops.size() && overdue == loops.size(); ++i)
            if (mEnding || pastDeadline || now - loops[i].BeganMs >= mLimit.count())
                overdue = i;
        if (overdue == loops.size())
            return;
        // An outer loop goes on only once the loops inside it have ended.
        std::string ended;
        for (size_t i = loops.size(); i-- > overdue;) {
            ended += (ended.empty() ? "" : ", then ") + Describe(*loops[i].Window);
            loops[i].Window->EndModal(MModalValue::Cancel);
            ++mEnded;
        }
        ADD_FAILURE() << "a modal loop was still running "
                      << (mEnding        ? "at the test's end"
                          : pastDeadline ? "at the test's deadline"
                                         : std::to_string(mLimit.count()) + " ms after it began")
                      << "; ended: " << ended;
    }

    MWindowSystemSDL2& mSystem;
    std::chrono::milliseconds mLimit;
    int mTimer = 0;
    bool mEnding = false;
    bool mToldRepeat = false;
    int mEnded = 0;
};
