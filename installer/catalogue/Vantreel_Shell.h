#pragma once

#include "gui/core/MTimer.h"
#include "gui/core/MWindow.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"

/// The main window: its close button and every other close request go through the controller.
class Vantreel::MMainWindow : public MWindow
{
public:
    MMainWindow(Vantreel& owner, MControl& parent);

    bool CanClose() override { return mOwner.CanClose(); }
    void Close() override { mOwner.Close(); }
    /// The window's own closing, after the controller's.
    void CloseWindowNow() { MWindow::Close(); }

private:
    Vantreel& mOwner;
};

/// The controller's 100 ms tick on the window system's run loop.
class Vantreel::MMainTimer : public MTimer
{
public:
    explicit MMainTimer(Vantreel& owner) : mOwner(owner) {}
    void OnTimer() override;

private:
    Vantreel& mOwner;
};
