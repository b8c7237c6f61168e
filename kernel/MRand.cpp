#include "kernel/MRand.h"

#include <chrono>

template <>
MRandT<MRandBase, unsigned int>& MRandT<MRandBase, unsigned int>::Global()
{
    // Seeded with the low 32 bits of the milliseconds of the clock, once.
    static MRandT generator(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::system_clock::now().time_since_epoch())
                                                      .count()));
    return generator;
}
