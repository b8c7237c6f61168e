#pragma once
// The digest of a placed file's bytes that a state record keeps: XXH3-128, as 32 lower-case hex
// digits. It answers one question, whether the bytes on disk are those an installation wrote,
// never against someone forging them (a file of the same bytes is ours to remove in any case),
// so a fast non-cryptographic hash serves: it runs far faster than the disk, where a
// cryptographic one over gigabytes of samples would slow the installation down. Included by
// the engine's .cpp files only.
#include <xxhash.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <unistd.h>
#include <vector>

namespace EngineFiles {

/// The digest of bytes given in pieces; owns its hash state. Not thread-safe.
class FileDigest
{
public:
    FileDigest() : mState(XXH3_createState()) { Reset(); }
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;
    ~FileDigest() { XXH3_freeState(mState); }

    /// Starts again with no bytes.
    void Reset() { XXH3_128bits_reset(mState); }
    /// Adds the next count bytes.
    void Update(const void* bytes, size_t count) { XXH3_128bits_update(mState, bytes, count); }
    /// The digest of the bytes so far as 32 hex digits.
    [[nodiscard]] std::string GetText() const
    {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(mState));
        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        for (const unsigned char byte : canonical.digest) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
        return text;
    }

    /// The digest of the open file's bytes from where it stands to its end; empty when it
    /// cannot be read.
    [[nodiscard]] static std::string OfFile(int descriptor)
    {
        FileDigest digest;
        std::vector<char> bytes(131072);
        for (;;) {
            const ssize_t got = read(descriptor, bytes.data(), bytes.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return std::string();
            if (got == 0)
                return digest.GetText();
            digest.Update(bytes.data(), static_cast<size_t>(got));
        }
    }

private:
    XXH3_state_t* mState;
};

} // namespace EngineFiles
