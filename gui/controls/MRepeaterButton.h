#pragma once

#include "gui/controls/MButton.h"
#include "gui/core/MTimer.h"

/// A button that clicks when pressed and then keeps clicking while held, faster and faster:
/// after 500 ms, then each gap 0.9 of the one before, down to 40 ms. Releasing stops it without
/// a further click. The repeats run on the window system's run-loop timer (the virtual clock of
/// the headless window system). GUI thread only.
class MRepeaterButton : public MButton, public MTimer
{
public:
    /// A button showing content, stopped.
    MRepeaterButton(MControl& parent, const MStringT<60>& name, const MContent& content);

    /// Clicks and starts repeating.
    bool Push(const MVector2DT<int>& position) override;
    void PushKey(const MVector2DT<int>& position) override;
    /// Stops repeating.
    void Unpush(const MVector2DT<int>& position) override;
    void UnpushKey(const MVector2DT<int>& position) override;
    /// Clears the pushed flags and stops repeating.
    void InitializeControl() override;
    /// One repeat: a click at the mouse (0, 0 without a platform window), then a shorter gap.
    void OnTimer() override;

    /// The gap before the next repeat, in milliseconds.
    int32_t CurrentInterval = 500;
    int32_t ShortestInterval = 40;
    int32_t FirstInterval = 500;

private:
    void StartRepeating(const MVector2DT<int>& position);
};
