#pragma once

// A GUI root on the headless window system, a module that records help requests, and probe
// controls that log the events they get. Test-only.

#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The module with the test style; help requests are recorded as "reason id".
class RecordingModule : public MWindowsModule
{
public:
    void DoHelp(MHelpReason::Enum reason, MControl* control) override
    {
        Help.push_back(std::to_string(static_cast<int>(reason)) + " " +
                       (control != nullptr ? control->ID.GetSTDString() : "-"));
    }
    std::vector<std::string> Help;
};

/// A fixed-size control that logs its events ("id type") and lets a test answer them.
class Probe : public FixedControl
{
public:
    Probe(MControl& parent, const MStringT<60>& name, std::vector<std::string>& log, int width = 40,
          int height = 20)
        : FixedControl(parent, name, width, height), mLog(log)
    {
        OnClick.Add(this, &Probe::OnClickHandler);
    }
    int Event(const MSystemEventParams& p) override
    {
        static const char* const names[] = {"ldown",      "rdown",   "mdown", "lup",  "rup",     "mup",
                                            "ldbl",       "rdbl",    "mdbl",  "move", "wheel",   "enter",
                                            "leave",      "keydown", "keyup", "char", "focusin", "focusout",
                                            "activation", "hide",    "20",    "menu"};
        if (p.Type >= 0 && p.Type <= 21 && (LogMoves || p.Type != MSystemEventType::MouseMove))
            mLog.push_back(ID.GetSTDString() + " " + names[p.Type]);
        if (!Handler)
            return MControl::Event(p);
        // The handler may delete this probe (and with it the handler): run a copy, then stop.
        MControlWatch alive(this);
        const auto handler = Handler;
        const int handled = handler(p);
        if (!alive.IsAlive())
            return 1;
        return handled != 0 ? handled : MControl::Event(p);
    }
    void OnClickHandler(MOnClickParams&) { mLog.push_back(ID.GetSTDString() + " click"); }
    bool CanDrop(MControl&, const MStringT<60>& id, MVector2DT<int>) override
    {
        return Accepts && id.GetSTDString() == "item";
    }
    bool ProcessDrop(MControl& source, const MStringT<60>&, MVector2DT<int>) override
    {
        mLog.push_back(ID.GetSTDString() + " drop from " + source.ID.GetSTDString());
        return TakesDrop;
    }
    void AfterDragDrop(MControl& target, const MStringT<60>& id, MVector2DT<int>, char dropped) override
    {
        mLog.push_back(ID.GetSTDString() + " dragged " + id.GetSTDString() + " to " +
                       target.ID.GetSTDString() + (dropped ? " dropped" : " refused"));
    }
    bool AcceptFiles(MStringList& files) override
    {
        mLog.push_back(ID.GetSTDString() + " files " + std::to_string(files.GetCount()));
        return true;
    }

    std::function<int(const MSystemEventParams&)> Handler;
    bool LogMoves = false;
    bool Accepts = false;
    bool TakesDrop = false;

private:
    std::vector<std::string>& mLog;
};

/// The headless root and helpers to build windows of probes.
class HeadlessFixture : public ::testing::Test
{
protected:
    HeadlessFixture()
    {
        module.SetDefaultStyle(&style);
        ClearWindowStates(module);
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        root = std::make_unique<MWindows>(std::move(owned));
    }
    ~HeadlessFixture() override
    {
        windows.clear();
        MEventProcessor::Global().ExecuteEvents();
        root.reset();
    }
    /// A window at (x, y) holding a row of probes (40 x 20, 4 apart), not yet shown.
    MControl& MakeRow(const char* id, std::vector<const char*> probes, MVector2DT<int> at = {100, 50})
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), id));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = at;
        auto* row = new MLayoutTop(w);
        for (const char* name : probes) {
            auto* p = new Probe(w, name, log);
            p->LayoutRatio = {0, 0};
            row->Add(*p);
        }
        w.MakeWindow();
        return w;
    }
    Probe& ProbeOf(MControl& window, int index) { return *static_cast<Probe*>(window.Children[index]); }
    /// Runs the queued control events.
    void Drain() { MEventProcessor::Global().ExecuteEvents(); }
    /// Presses at the control's centre, drags by (dx, dy), releases.
    void Drag(MControl& control, int dx, int dy,
              MEventTranslator::Button button = MEventTranslator::LeftButton)
    {
        // Past the double-click time, so each press starts a drag.
        system->AdvanceClock(600);
        system->MoveMouseTo(control);
        const MVector2DT<int> start = system->GetMouseCursorPos();
        system->PressButton(button);
        system->MoveMouse({start.x + dx, start.y + dy});
        system->ReleaseButton(button);
    }
    MSystemEventParams Key(MControl& window, int32_t type, int32_t code, uint8_t buttons = 0)
    {
        MSystemEventParams p;
        p.Target = &window;
        p.Type = type;
        p.KeyCode = code;
        p.Buttons = buttons;
        return p;
    }

    TestStyle style;
    RecordingModule module;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindows> root;
    std::vector<std::unique_ptr<MControl>> windows;
    std::vector<std::string> log;
};
