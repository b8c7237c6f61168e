// Linked into every fuzz target: the framework's process-wide generator starts from a fixed
// state instead of the clock, so a fixed fuzzer seed gives the same draws (presets randomised,
// shapes made at random) and the same runs each time.
#include "kernel/MRand.h"

namespace {

// After the home (priority 101), before the default constructors of every object.
__attribute__((constructor(102))) void UseFixedRandomState()
{
    MRandT<MRandBase, unsigned int>::Global().SetState(0x5DEECE66DULL);
}

} // namespace
