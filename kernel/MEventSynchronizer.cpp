#include "kernel/MEventSynchronizer.h"

#include "kernel/MLock.h"

#include <type_traits>

namespace {

// Constant-initialised and never destroyed: usable from any static constructor or destructor,
// with no first-use race. It lives here until the process-wide globals own it.
static_assert(std::is_trivially_destructible_v<MLock>, "the event lock must outlive every static object");
constinit MLock sEventLock;

} // namespace

MEventSynchronizer::MEventSynchronizer()
{
    sEventLock.Enter(true, 1, false);
}

MEventSynchronizer::~MEventSynchronizer()
{
    sEventLock.Exit(1);
}

MLock& MEventSynchronizer::GetLock()
{
    return sEventLock;
}
