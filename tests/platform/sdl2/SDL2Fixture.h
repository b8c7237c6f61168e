/*
 * Gives tests a window that turns the input it receives into text lines in a vector owned by the
 * test, so events can be compared as strings, in order. A system event passes through Event, which
 * logs it, offers it to Handler and then falls back to MControl::Event; files arrive through
 * AcceptFiles and go into the same log. Pointer motion, enter, leave, activation and focus events
 * stay out of the log but still reach Handler.
 */
#pragma once

// A GUI root on the SDL2 window system and a window that logs the events it gets. Test-only.

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MStringList.h"
#include "platform/sdl2/MWindowSystemSDL2.h"
#include "tests/gui/GuiTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// A window that logs each event as "type key char buttons wheel" and answers through Handler.
class LogWindow : public FixedControl
{
public:
    LogWindow(MControl& parent, const MStringT<60>& name, std::vector<std::string>& log)
        : FixedControl(parent, name, 120, 80), mLog(log)
    {
        SetFlag2(MControlFlags2::AcceptsFiles, true);
        SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        SetFlag(MControlFlags::CloseOnEscape, false);
    }
    int Event(const MSystemEventParams& p) override
    {
        // Indexed by the event type's number, so the order here must follow MSystemEventType up to
        // Hide.
        static const char* const names[] = {"ldown", "rdown",   "mdown",    "lup",        "rup",
                                            "mup",   "ldbl",    "rdbl",     "mdbl",       "move",
                                            "wheel", "enter",   "leave",    "keydown",    "keyup",
                                            "char",  "focusin", "focusout", "activation", "hide"};
        // The range check also keeps the lookup below inside the table.
        if (p.Type >= 0 && p.Type <= MSystemEventType::Hide && p.Type != MSystemEventType::MouseMove &&
            p.Type != MSystemEventType::MouseEnter && p.Type != MSystemEventType::MouseLeave &&
            p.Type != MSystemEventType::WindowActivation && p.Type != MSystemEventType::FocusIn &&
            p.Type != MSystemEventType::FocusOut) {
            std::string line = names[p.Type];
            if (p.Type == MSystemEventType::KeyDown || p.Type == MSystemEventType::KeyUp)
                line += " " + std::to_string(p.KeyCode);
            if (p.Type == MSystemEventType::Char)
                line += " " + std::to_string(p.Character);
            if (p.Type == MSystemEventType::MouseWheel)
                line += " " + std::to_string(p.WheelDelta);
            // A key down with code 13 and no buttons gives "keydown 13"; a wheel delta of 120 with
            // Buttons 2 gives "wheel 120 b2".
            if (p.Buttons != 0)
                line += " b" + std::to_string(p.Buttons);
            mLog.push_back(line);
        }
        // Any nonzero answer ends the handling here and is returned as 1.
        if (Handler && Handler(p) != 0)
            return 1;
        return MControl::Event(p);
    }
    bool AcceptFiles(MStringList& files) override
    {
        std::string line = "files";
        for (int i = 0; i < files.GetCount(); ++i)
            line += " " + files[i].GetSTDString();
        mLog.push_back(line);
        return true;
    }
    std::function<int(const MSystemEventParams&)> Handler;

private:
    // Held by reference: the vector must outlive the window.
    std::vector<std::string>& mLog;
};
