/*
 * Inflates zlib data held in memory with libdeflate into a large address range reserved up front,
 * so output needs no resizing or copying. Inflate drops any earlier result, checks the header and
 * limit, reserves, then decompresses; the sizes are set only on success. Discard can then give
 * back pages already consumed, while InflateStart works apart from all this, using zlib because it
 * can stop after a few bytes.
 */
#include "io/MInflatedBuffer.h"

#include "kernel/MException.h"
#include "kernel/MVirtualMemory.h"

#include <libdeflate.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <zlib.h>

namespace {

/// Limits beyond this are not reserved whole: such data goes through the stream.
constexpr long long kMostReserved = 1LL << 36;

struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor* decompressor) const
    {
        libdeflate_free_decompressor(decompressor);
    }
};

} // namespace

MInflatedBuffer::~MInflatedBuffer()
{
    Release();
}

void MInflatedBuffer::Release()
{
    MVirtualFree(mData, mReserved);
    mData = nullptr;
    mReserved = mSize = mConsumed = mDiscarded = 0;
}

void MInflatedBuffer::Discard(long long offset)
{
    // Rounds down so that a page still partly needed is kept: with 2 MiB pages, an offset of 5 MiB
    // discards up to 4 MiB. mDiscarded only moves forward, so a smaller offset later does nothing.
    const long long upTo = std::min(offset, mSize) / kVirtualLargePageSize * kVirtualLargePageSize;
    if (mData == nullptr || upTo <= mDiscarded)
        return;
    // Only a hint: pages kept cost memory, not correctness.
    (void)madvise(mData + mDiscarded, static_cast<size_t>(upTo - mDiscarded), MADV_DONTNEED);
    mDiscarded = upTo;
}

bool MInflatedBuffer::StartsLikeZlib(const void* bytes, long long size)
{
    if (size < 2)
        return false;
    const auto* header = static_cast<const unsigned char*>(bytes);
    // The two bytes read as a big-endian number must be a multiple of 31: 0x78 0x9C gives 30876 =
    // 31 * 996 and passes.
    return (header[0] & 0x0F) == 8 && (header[0] >> 4) <= 7 && (header[1] & 0x20) == 0 &&
           (header[0] * 256 + header[1]) % 31 == 0;
}

int MInflatedBuffer::InflateStart(const void* data, long long size, void* out, int count)
{
    z_stream codec{};
    if (count <= 0 || inflateInit(&codec) != Z_OK)
        return 0;
    codec.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    // zlib counts input in 32 bits, so larger data is cut to what fits rather than wrapping to a
    // small number.
    codec.avail_in = static_cast<uInt>(std::min<long long>(size, UINT_MAX));
    codec.next_out = static_cast<Bytef*>(out);
    codec.avail_out = static_cast<uInt>(count);
    while (codec.avail_out > 0) {
        // Once the input runs out, inflate makes no progress and returns Z_BUF_ERROR, which ends
        // the loop; the bytes made before that still count.
        const int result = inflate(&codec, Z_SYNC_FLUSH);
        if (result != Z_OK)
            break; // the end, broken data or no progress
    }
    const int got = count - static_cast<int>(codec.avail_out);
    inflateEnd(&codec);
    return got;
}

bool MInflatedBuffer::Inflate(const void* data, long long size, long long limit)
{
    Release();
    if (!StartsLikeZlib(data, size) || limit <= 0 || limit > kMostReserved)
        return false;
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (decompressor == nullptr)
        return false;
    // Large pages: the output is written front to back once, one fault per 2 MiB.
    const long long reserved =
        (limit + kVirtualLargePageSize - 1) / kVirtualLargePageSize * kVirtualLargePageSize;
    try {
        mData = static_cast<unsigned char*>(MVirtualReserveLarge(reserved));
    } catch (const MException&) {
        return false;
    }
    // Recorded before decompression, since Release needs the length to free the range if the data
    // turns out bad.
    mReserved = reserved;
    size_t consumed = 0;
    size_t inflated = 0;
    // Receives the caller's limit, not the rounded reservation, so output over the limit fails
    // even where the last page has room. The _ex form reports the input used and accepts bytes
    // after the zlib data.
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(decompressor.get(), data, static_cast<size_t>(size), mData,
                                      static_cast<size_t>(limit), &consumed, &inflated);
    if (result != LIBDEFLATE_SUCCESS) {
        Release();
        return false;
    }
    mSize = static_cast<long long>(inflated);
    mConsumed = static_cast<long long>(consumed);
    return true;
}
