#pragma once

// A headless GUI root whose style measures and paints contents (DejaVu Sans), and helpers to
// build dialogs of buttons. Test-only.

#include "graphics/MDrawerToMBitmap.h"
#include "gui/controls/MButton.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MWindow.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/controls/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// Logs the button events it is bound to as "id click", "id change", "id files n".
struct ButtonLog : MEventTarget
{
    void OnClick(MOnClickParams& p) { Lines.push_back(p.GetControl()->ID.GetSTDString() + " click"); }
    void OnChange(MOnNotifyParams& p) { Lines.push_back(p.GetControl()->ID.GetSTDString() + " change"); }
    void Watch(MButton& button)
    {
        button.OnButtonClick.Add(this, &ButtonLog::OnClick);
        button.OnChange.Add(this, &ButtonLog::OnChange);
    }
    std::vector<std::string> Lines;
};

class ButtonFixture : public ::testing::Test
{
protected:
    ButtonFixture()
    {
        module.SetDefaultStyle(&style);
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        root = std::make_unique<MWindows>(std::move(owned));
    }
    ~ButtonFixture() override
    {
        windows.clear();
        MEventProcessor::Global().ExecuteEvents();
        root.reset();
    }
    /// A window with a top row layout, made (a platform window) but not shown.
    MWindow& MakeDialog(const char* id)
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), id));
        MWindow& w = static_cast<MWindow&>(*windows.back());
        new MLayoutTop(w);
        w.MakeWindow();
        return w;
    }
    /// A button of the window's last layout.
    MButton& AddButton(MControl& window, const char* id, MContent content)
    {
        auto* b = new MButton(window, id, content);
        window.Layouts[window.Layouts.GetCount() - 1]->Add(*b);
        log.Watch(*b);
        return *b;
    }
    void Drain() { MEventProcessor::Global().ExecuteEvents(); }
    void ClickOn(MControl& control)
    {
        system->MoveMouseTo(control);
        system->Click();
    }

    ContentStyle style;
    MWindowsModule module;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindows> root;
    std::vector<std::unique_ptr<MControl>> windows;
    ButtonLog log;
};
