#pragma once

#include "io/MHashStream.h"

#include <cstdint>

/// The MD5 digest of everything written (RFC 1321). Feeding the bytes in any split gives the
/// same digest. After Finalize the digest is ready for WriteHash; Reset starts a new message.
/// Not thread-safe.
class MMD5Stream final : public MHashStream
{
public:
    /// Digest bytes.
    static constexpr int kHashSize = 16;

    /// An empty message with the standard initial state.
    MMD5Stream();

    /// Adds the bytes to the message.
    void Write(const void* data, long long count) override;
    /// Starts a new message.
    void Reset() override;
    /// Pads the message and hashes the last block; the state is then the digest. Call once.
    void Finalize() override;
    /// Writes the 16 digest bytes to target.
    void WriteHash(MStream& target) override;
    /// 16.
    int GetHashSize() override { return kHashSize; }

    /// The digest as 32 upper-case hexadecimal characters.
    [[nodiscard]] MStringT<60> GetHashString();

    /// The digest of a whole file, read in pieces of 1 MiB, as 32 upper-case hexadecimal
    /// characters. Raises "File "{0}" could not be opened. Make sure that it exists." (code 257)
    /// and "Error reading from file "{0}"." (code 256).
    [[nodiscard]] static MStringT<60> GenerateMD5(const MStringT<60>& path);

private:
    void Transform(const unsigned char* blocks, long long count);

    int32_t mVariant = 0;
    uint32_t mBitCount[2] = {}; // low word, high word
    unsigned char mBlock[64] = {};
    uint32_t mState[4] = {};
};
