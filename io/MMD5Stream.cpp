/*
 * Computes MD5 over a message that may arrive in pieces of any length. Write counts the bits,
 * completes a waiting partial block, transforms whole blocks straight from the caller's memory and
 * stores the rest. Finalize sends padding and length through that same Write, after which mState
 * is the digest that WriteHash and GetHashString emit. It keeps its own 64-byte block and never
 * sets a block size on the base class, so the base's Write must not be called.
 */
#include "io/MMD5Stream.h"

#include "io/MFileMode.h"
#include "io/MFileStream.h"

#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little, "message words are read in place");

namespace {

constexpr uint32_t kInitialState[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
// Offsets of the initial words per variant; every construction uses variant 0.
constexpr uint32_t kVariantMultipliers[4] = {0x9E3779B9, 0x7F4A7C15, 0x85EBCA6B, 0xC2B2AE35};

// floor(|sin(i + 1)| * 2^32)
constexpr uint32_t kSine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr long long kFilePiece = 1048576;

template <int Round>
uint32_t Mix(uint32_t b, uint32_t c, uint32_t d)
{
    // The xor forms select bits without a complement: round 0 takes c where b is set and d
    // elsewhere, round 1 takes b where d is set and c elsewhere.
    if constexpr (Round == 0)
        return d ^ (b & (c ^ d));
    else if constexpr (Round == 1)
        return c ^ (d & (b ^ c));
    else if constexpr (Round == 2)
        return b ^ c ^ d;
    else
        return c ^ (b | ~d);
}

// Step I of the 64; the four words take turns as a, so v[(k - I) & 3] is the k-th argument.
template <int I>
void Step(uint32_t (&v)[4], const uint32_t* x)
{
    constexpr int round = I / 16;
    // Each round visits all 16 message words in its own order; step 17, for example, reads word (5
    // * 17 + 1) % 16 = 6.
    constexpr int word = round == 0   ? I
                         : round == 1 ? (5 * I + 1) % 16
                         : round == 2 ? (3 * I + 5) % 16
                                      : (7 * I) % 16;
    // The roles rotate instead of the values: in step 1, a, b, c and d are v[3], v[0], v[1] and
    // v[2]. After 64 steps, a multiple of 4, each word is back in its own slot, so Transform can
    // add the starting values index by index.
    uint32_t& a = v[(0 - I) & 3];
    const uint32_t b = v[(1 - I) & 3];
    const uint32_t c = v[(2 - I) & 3];
    const uint32_t d = v[(3 - I) & 3];
    a = b + std::rotl(a + Mix<round>(b, c, d) + x[word] + kSine[I], kShifts[round][I % 4]);
}

// Expands into 64 calls in ascending order, which the comma fold guarantees; each step needs the
// result of the one before.
template <int... I>
void Steps(uint32_t (&v)[4], const uint32_t* x, std::integer_sequence<int, I...>)
{
    (Step<I>(v, x), ...);
}

} // namespace

MMD5Stream::MMD5Stream()
{
    Reset();
}

void MMD5Stream::Transform(const unsigned char* blocks, long long count)
{
    uint32_t v[4] = {mState[0], mState[1], mState[2], mState[3]};
    for (long long i = 0; i < count; ++i) {
        uint32_t x[16];
        // Copying lets blocks start at any address, as a caller's buffer need not be aligned for
        // 32-bit words.
        std::memcpy(x, blocks + 64 * i, sizeof x);
        const uint32_t start[4] = {v[0], v[1], v[2], v[3]};
        Steps(v, x, std::make_integer_sequence<int, 64>());
        for (int k = 0; k < 4; ++k)
            v[k] += start[k];
    }
    std::memcpy(mState, v, sizeof mState);
}

void MMD5Stream::Write(const void* data, long long count)
{
    if (count <= 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Taken before the count is advanced: the bit count alone tells how many bytes wait in mBlock,
    // so the two must stay in step.
    const unsigned used = (mBitCount[0] >> 3) & 63;
    const uint64_t bits = (uint64_t(mBitCount[1]) << 32 | mBitCount[0]) + uint64_t(count) * 8;
    mBitCount[0] = static_cast<uint32_t>(bits);
    mBitCount[1] = static_cast<uint32_t>(bits >> 32);
    if (used > 0) {
        // After 100 bytes, 36 are waiting; a write of 30 adds 28 to fill the block, transforms it
        // and leaves 2 in mBlock.
        const long long piece = std::min<long long>(count, 64 - used);
        std::memcpy(mBlock + used, bytes, static_cast<size_t>(piece));
        bytes += piece;
        count -= piece;
        if (used + piece < 64)
            return;
        Transform(mBlock, 1);
    }
    Transform(bytes, count / 64);
    std::memcpy(mBlock, bytes + count / 64 * 64, static_cast<size_t>(count % 64));
}

void MMD5Stream::Reset()
{
    // The old contents of mBlock can stay, because a zero bit count makes the next bytes overwrite
    // them from the start.
    MHashStream::Reset();
    mBitCount[0] = mBitCount[1] = 0;
    for (int i = 0; i < 4; ++i)
        mState[i] = kInitialState[i] + static_cast<uint32_t>(mVariant) * kVariantMultipliers[i];
}

void MMD5Stream::Finalize()
{
    // The length is saved first, low byte first, because writing the padding advances mBitCount.
    unsigned char length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<unsigned char>(mBitCount[0] >> (8 * i));
        length[4 + i] = static_cast<unsigned char>(mBitCount[1] >> (8 * i));
    }
    const unsigned used = (mBitCount[0] >> 3) & 63;
    unsigned char padding[72] = {0x80};
    // Padding ends 8 bytes short of a block boundary. With 3 bytes waiting it adds 53, reaching
    // 56; with 60 waiting the length no longer fits, so it adds 60 and runs to 120, or 56 in the
    // next block.
    Write(padding, used < 56 ? 56 - used : 120 - used);
    Write(length, 8); // completes the block; the count it adds no longer matters
}

void MMD5Stream::WriteHash(MStream& target)
{
    unsigned char digest[kHashSize];
    // The little-endian words already have the digest's byte order, so they are copied as they
    // are. Before Finalize this would be only an intermediate state.
    std::memcpy(digest, mState, sizeof digest);
    target.Write(digest, kHashSize);
}

MStringT<60> MMD5Stream::GetHashString()
{
    MMemoryStream memory;
    WriteHash(memory);
    // WriteHash leaves the position after the 16 bytes, so the text has to be taken from the
    // start.
    return memory.GetHexaString(/*fromStart=*/1);
}

MStringT<60> MMD5Stream::GenerateMD5(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    MMD5Stream digest;
    std::vector<unsigned char> piece(kFilePiece);
    for (long long got; (got = file.Read(piece.data(), static_cast<long long>(piece.size()))) > 0;)
        digest.Write(piece.data(), got);
    digest.Finalize();
    return digest.GetHashString();
}
