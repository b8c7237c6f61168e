#include "kernel/MEvent.h"

// The handler list, the queued records and the unbinding live in MEvent<P, A>; the base only
// anchors the table of virtual operations here.
MEventBase::~MEventBase() = default;
