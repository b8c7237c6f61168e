#pragma once
// The GUI root's frame timer stops while nothing listens to its tick and no pass has work; what
// queues work for a pass restarts it. Kept out of MWindows.h, which most of the toolkit includes.

#include <cstdint>

/// Work waits for the next pass (a queued event or repaint, an invalidated window): restarts an
/// idle frame timer, or from another thread wakes the GUI loop, whose pass restarts it. Any
/// thread; cheap while the timer runs. Does nothing without a GUI root.
void MWantFrame();
/// True while the GUI root's frame timer is stopped because nothing needed it.
bool MIsFrameTimerIdle();
/// Frame-timer ticks handled in this process so far (any thread); an idle program adds none.
int64_t MGetFrameTickCount();
