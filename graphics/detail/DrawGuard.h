#pragma once

#include "kernel/MException.h"

// Every drawing operation runs its work under this guard: an MException is dropped without a
// report, anything else is reported with the operation's place name; either way painting goes
// on and the pixels already written stay.
template <class Work>
void RunDrawGuarded(const char* place, Work&& work)
{
    try {
        work();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException(place);
    }
}
