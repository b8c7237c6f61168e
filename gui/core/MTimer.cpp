#include "gui/core/MTimer.h"

#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"

MTimer::~MTimer()
{
    Stop();
}

void MTimer::Start(int ms)
{
    Stop();
    MWindowSystem* system = MWindows::GetSystem();
    if (system == nullptr)
        return;
    // Through the virtual slot, so a class taking MTimer as second base gets its own OnTimer.
    InstalledTimer = system->AddTimer(ms, [this] { OnTimer(); });
}

void MTimer::Stop()
{
    if (InstalledTimer == 0)
        return;
    if (MWindowSystem* system = MWindows::GetSystem())
        system->RemoveTimer(InstalledTimer);
    InstalledTimer = 0;
}

void MTimer::OnTimer()
{
    TimerEvent.ExecuteImmediately(MOnNotifyParams());
}
