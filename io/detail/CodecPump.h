#pragma once
// The loops the compressing streams share: draining a compressor into the inner stream, and
// filling a caller's buffer from a decompressor that refills from the inner stream. Each
// stream supplies a small codec adapter around its library. Included by io/*.cpp only.
#include "io/detail/Scramble.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"

#include <algorithm>
#include <cstddef>

namespace CodecPump {

/// What one decompressor call reports.
enum class Outcome
{
    Going, ///< more output may follow
    Ended, ///< the compressed stream is complete
};

// A single library call takes at most this much output (zlib and bzip2 count in 32 bits).
constexpr long long kMaxCallOutput = 1LL << 30;

/// Raises "Source compressed stream has invalid content." with code 0 (the source ended first)
/// or 256 (bad data).
[[noreturn]] inline void ThrowInvalidContent(int code)
{
    throw MException("", "Source compressed stream has invalid content.", code);
}

/// Writes a piece of compressed output to inner, scrambled first when asked.
inline void Emit(MStream& inner, unsigned char* bytes, size_t count, char scramble, unsigned char& state)
{
    if (scramble)
        Scramble::Apply(bytes, static_cast<long long>(count), state);
    inner.Write(bytes, static_cast<long long>(count));
}

/// Reads up to size bytes of compressed input from inner, unscrambled when asked; returns the
/// count.
inline long long Take(MStream& inner, unsigned char* bytes, long long size, char scramble,
                      unsigned char& state)
{
    const long long got = inner.Read(bytes, size);
    if (got > 0 && scramble)
        Scramble::Apply(bytes, got, state);
    return got;
}

/// Calls compress(buffer, size) into the buffer again and again, handing each piece it produced
/// to emit, while more() says the codec has work left. compress returns the bytes produced.
template <class Compress, class More, class Emit>
void Drain(unsigned char* buffer, size_t size, Compress compress, More more, Emit emit)
{
    do {
        const size_t produced = compress(buffer, size);
        if (produced > 0)
            emit(buffer, produced);
    } while (more());
}

/// Fills up to count bytes at data from a decompressor adapter with SetOutput(pointer, size),
/// OutputLeft(), InputUsedUp(), Refill() (raises when the source has ended) and Step()
/// (raises on bad data, returns an Outcome). Returns the bytes produced; sets ended at the end.
template <class Codec>
long long Fill(Codec& codec, void* data, long long count, bool& ended)
{
    auto* out = static_cast<unsigned char*>(data);
    long long total = 0;
    while (total < count) {
        const long long piece = std::min(count - total, kMaxCallOutput);
        codec.SetOutput(out + total, static_cast<size_t>(piece));
        // The first call goes without new input: the codec may hold output, or the end.
        for (bool first = true;; first = false) {
            if (!first && codec.InputUsedUp())
                codec.Refill();
            const Outcome outcome = codec.Step();
            if (outcome == Outcome::Ended) {
                ended = true;
                return total + piece - static_cast<long long>(codec.OutputLeft());
            }
            if (codec.OutputLeft() == 0)
                break;
        }
        total += piece;
    }
    return total;
}

} // namespace CodecPump
