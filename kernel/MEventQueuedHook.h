#pragma once

/// Called on the queuing thread after an entry is queued on MEventProcessor::Global(), outside
/// the queue's hold: the GUI root restarts its idle frame timer from here. Null: nothing is called.
extern void (*MOnGlobalEventQueued)();
