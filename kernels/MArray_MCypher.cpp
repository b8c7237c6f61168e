// Compiled once per build.
#include "kernels/MArray_MCypher.h"

#include "kernels/detail/KernelBuild.h"

#include <cstdint>

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

constexpr unsigned char GetNextState(unsigned char state)
{
    return static_cast<unsigned char>((state + kMCypherAddend) & 0xFF) ^ kMCypherMask;
}

// The states in the order the keystream visits them, from state 0, written twice so that the
// 256 keystream bytes from any position lie in one piece; and each state's position in it.
struct Cycle
{
    unsigned char states[512];
    unsigned char positions[256];
};

constexpr Cycle MakeCycle()
{
    Cycle cycle{};
    unsigned char state = 0;
    for (int i = 0; i < 512; ++i) {
        cycle.states[i] = state;
        if (i < 256)
            cycle.positions[state] = static_cast<unsigned char>(i);
        state = GetNextState(state);
    }
    return cycle;
}

constexpr Cycle kCycle = MakeCycle();

constexpr bool VisitsEveryState()
{
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i)
        seen[kCycle.states[i]] = true;
    for (const bool s : seen) {
        if (!s)
            return false;
    }
    return kCycle.states[256] == 0;
}
static_assert(VisitsEveryState(), "the keystream must run through all 256 states before repeating");

// Plain XOR of two byte runs, left to the vectoriser.
[[gnu::always_inline]] inline void XorBytes(unsigned char* data, const unsigned char* key, int count)
{
    for (int i = 0; i < count; ++i)
        data[i] ^= key[i];
}

} // namespace

// The keystream repeats every 256 bytes, so instead of stepping the state byte by byte the run
// is XORed with the precomputed cycle, starting at the state's place in it; the bytes and the
// final state are exactly those of the byte-by-byte recurrence.
template <MKernelBuild kBuild>
void MArray_MCypher(unsigned char* data, int count, unsigned char& state)
{
    if (count <= 0)
        return;
    const int start = kCycle.positions[state];
    int done = 0;
    while (done < count) {
        const int piece = Min(count - done, 256);
        XorBytes(data + done, kCycle.states + start, piece);
        done += piece;
    }
    state = kCycle.states[(start + count) & 0xFF];
}

template MArray_MCypherKernel MArray_MCypher<kThisBuild>;
