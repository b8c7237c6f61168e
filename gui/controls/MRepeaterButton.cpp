/*
 * Clicks once on a press, by mouse or key, and again on each timer tick until a release or a new
 * initialisation stops the timer. Each tick clicks first and then starts the timer again with a
 * shorter gap, so the time spent in the click's handlers comes on top of the gap.
 */
#include "gui/controls/MRepeaterButton.h"

#include "gui/core/MWindowSystem.h"

#include <algorithm>

namespace F = MControlFlags;

MRepeaterButton::MRepeaterButton(MControl& parent, const MStringT<60>& name, const MContent& content)
    : MButton(parent, name, content)
{}

void MRepeaterButton::StartRepeating(const MVector2DT<int>& position)
{
    // The click's handlers may delete the button.
    const MControlWatch self(this);
    Click(position);
    if (!self.IsAlive())
        return;
    CurrentInterval = FirstInterval;
    Start(CurrentInterval);
}

bool MRepeaterButton::Push(const MVector2DT<int>& position)
{
    StartRepeating(position);
    return true;
}

void MRepeaterButton::PushKey(const MVector2DT<int>& position)
{
    StartRepeating(position);
}

void MRepeaterButton::Unpush(const MVector2DT<int>&)
{
    Stop();
}

void MRepeaterButton::UnpushKey(const MVector2DT<int>&)
{
    Stop();
}

void MRepeaterButton::InitializeControl()
{
    MControl::InitializeControl();
    SetButtonFlag(PushedByMouse | PushedByKey, false);
    Stop();
}

void MRepeaterButton::OnTimer()
{
    MVector2DT<int> position{0, 0};
    MWindowSystem* system = GetWindowSystem();
    if (system != nullptr && Window != nullptr && Window->HasFlag(F::HasSystemWindow))
        position = system->GetWindowMouseCursorPos(*Window);
    const MControlWatch self(this);
    Click(position);
    if (!self.IsAlive())
        return;
    // The cast drops the fraction, so the gaps run 500, 450, 405, 364, 327 and so on until
    // ShortestInterval takes over.
    CurrentInterval = std::max(ShortestInterval, static_cast<int32_t>(CurrentInterval * 0.9));
    Start(CurrentInterval);
}
