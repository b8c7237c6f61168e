#pragma once

#include <atomic>
#include <cstdint>

/// The tag of the framework's generator family.
class MRandBase
{};

/// A 48-bit linear congruential generator (the drand48 recurrence: state x 25214903917 + 11,
/// modulo 2^48) whose draws are the state's upper 32 bits. Global is the process-wide one,
/// seeded from the clock on first use. Draws are atomic, so any thread may draw.
template <class Base, class Result>
class MRandT
{
public:
    /// A generator with the given 48-bit state.
    explicit MRandT(uint64_t seed = 0) : mState(seed & kMask) {}

    /// Advances the state and returns its bits 16 to 47.
    Result Next()
    {
        uint64_t state = mState.load(std::memory_order_relaxed);
        uint64_t next;
        do {
            next = (state * 25214903917ULL + 11) & kMask;
        } while (!mState.compare_exchange_weak(state, next, std::memory_order_relaxed));
        return static_cast<Result>(next >> 16);
    }
    /// Replaces the state (low 48 bits).
    void SetState(uint64_t state) { mState.store(state & kMask, std::memory_order_relaxed); }
    /// The current state.
    uint64_t GetState() const { return mState.load(std::memory_order_relaxed); }

    /// The process-wide generator.
    static MRandT& Global();

private:
    static constexpr uint64_t kMask = (1ULL << 48) - 1;
    std::atomic<uint64_t> mState;
};

/// The process-wide generator of the framework.
template <>
MRandT<MRandBase, unsigned int>& MRandT<MRandBase, unsigned int>::Global();
