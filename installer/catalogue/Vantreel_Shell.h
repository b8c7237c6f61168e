#pragma once

#include "gui/core/MTimer.h"
#include "gui/core/MWindow.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"

class MBaseStyle;

/// The main window: its close button and every other close request go through the controller.
class Vantreel::MMainWindow : public MWindow
{
public:
    MMainWindow(Vantreel& owner, MControl& parent);

    bool CanClose() override { return mOwner.CanClose(); }
    void Close() override { mOwner.Close(); }
    /// The window's own closing, after the controller's.
    void CloseWindowNow() { MWindow::Close(); }
    /// Laid out larger than its screen allows, the window asks the controller, once the layout
    /// is over, to fit the style to the screen.
    void InitializeControl() override;

private:
    void OnFit(MOnNotifyParams& params);
    /// Whether the window was fitted before and its Size or its screen changed since: its next
    /// fit starts from the user's Scale.
    bool LeftItsFit(const MBaseStyle& style, const MRectT<int>& screen) const;

    Vantreel& mOwner;
    MEvent<MOnNotifyParams> mFit;
    // The style's Size and the screen when the window was last fitted: another Size or another
    // screen starts from Scale again.
    double mFittedResize = 0;
    MRectT<int> mFittedScreen;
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
