#include "audio/MAudioBuffer.h"

#include "audio/MWAVReader.h"
#include "kernel/MException.h"
#include "kernel/MVirtualMemory.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <utility>

namespace {

[[noreturn]] void ThrowOutOfMemory()
{
    throw MException("", "Out of memory.", 0);
}

// Bytes of one owned channel block of length samples: one guard before, three after.
long long BlockBytes(long long length)
{
    return (length + 4) * 4;
}

// A long channel is written whole right after it is made (by a reader or a conversion): in
// large pages it faults once per 2 MiB instead of once per 4 KiB. Only the aligned inside of
// the block is advised; it is a hint, and without large pages the block works the same.
void AdviseLargePages(void* block, long long bytes)
{
    if (block == nullptr || bytes < 4 * kVirtualLargePageSize)
        return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first =
        (start + kVirtualLargePageSize - 1) / kVirtualLargePageSize * kVirtualLargePageSize;
    const uintptr_t end =
        (start + static_cast<uintptr_t>(bytes)) / kVirtualLargePageSize * kVirtualLargePageSize;
    if (end > first)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace

MAudioBuffer::MAudioBuffer() = default;

MAudioBuffer::~MAudioBuffer()
{
    Clear();
}

void MAudioBuffer::DeleteCustomChunks()
{
    delete CustomChunks;
    CustomChunks = nullptr;
}

void MAudioBuffer::ResizeLists(int channels)
{
    ChannelData.Clear();
    ChannelMemory.Clear();
    if (channels > 0) {
        ChannelData.AddMultiple(channels, nullptr);
        ChannelMemory.AddMultiple(channels, nullptr);
    }
    ChannelCount = channels;
}

void MAudioBuffer::Clear()
{
    if (!IsExternalMemory()) {
        // The lists, not ChannelCount, say which blocks exist: after a failed allocation the
        // later entries are null, and after Clear the count stays while the lists are empty.
        for (int c = 0; c < ChannelMemory.GetCount(); ++c) {
            void* block = ChannelMemory[c];
            if (block == nullptr)
                continue;
            if (ReservedLength != 0)
                MVirtualFree(block, BlockBytes(ReservedLength));
            else
                std::free(block);
        }
    }
    ChannelData.Clear();
    ChannelMemory.Clear();
    Length = 0;
    AllocatedLength = 0;
    SetFlag(kExternalMemory, false);
    DeleteCustomChunks();
}

void MAudioBuffer::Allocate(int channels, int length)
{
    // A cleared buffer keeps its channel count but has no lists: its shape is not kept memory.
    if (channels == ChannelCount && length == Length && ChannelData.GetCount() == std::max(channels, 0))
        return;
    if (channels < 0 || length < 0 || length > kMaxLength)
        ThrowOutOfMemory();
    Clear();
    Length = length;
    ResizeLists(channels);
    for (int c = 0; c < channels; ++c)
        AllocateChannel(c, length);
    AllocatedLength = Length;
}

void MAudioBuffer::AllocateChannel(int channel, int length)
{
    if (length < 0 || length > kMaxLength)
        ThrowOutOfMemory();
    void* block = nullptr;
    if (ReservedLength != 0) {
        if (ReservedLength < length || ReservedLength > kMaxLength)
            ThrowOutOfMemory();
        try {
            block = MVirtualReserve(BlockBytes(ReservedLength));
        } catch (const MException&) {
            block = nullptr;
        }
    } else {
        block = std::malloc(static_cast<size_t>(BlockBytes(length)));
        AdviseLargePages(block, BlockBytes(length));
    }
    if (block == nullptr)
        ThrowOutOfMemory();
    ChannelMemory[channel] = static_cast<float*>(block);
    ChannelData[channel] = static_cast<float*>(block) + 1;
    ZeroGuards(channel, length);
}

void MAudioBuffer::ZeroGuards(int channel, int length)
{
    if (IsSamples16Bit()) {
        auto* samples = reinterpret_cast<int16_t*>(ChannelData[channel]);
        samples[-1] = samples[length] = samples[length + 1] = samples[length + 2] = 0;
    } else {
        float* samples = ChannelData[channel];
        samples[-1] = samples[length] = samples[length + 1] = samples[length + 2] = 0;
    }
}

void MAudioBuffer::Shorten(int newLength)
{
    if (newLength < 0 || newLength >= Length)
        return;
    Length = newLength;
    if (IsExternalMemory())
        return;
    for (int c = 0; c < ChannelData.GetCount(); ++c)
        ZeroGuards(c, newLength);
}

void MAudioBuffer::Attach(float** arrays, int channels, int length, int offset)
{
    Clear();
    Length = length;
    AllocatedLength = length;
    SetFlag(kExternalMemory, true);
    ResizeLists(channels);
    for (int c = 0; c < channels; ++c) {
        ChannelMemory[c] = arrays[c];
        ChannelData[c] = arrays[c] + offset;
    }
}

void MAudioBuffer::Attach(MAudioBuffer& source, int length, int offset)
{
    Clear();
    SampleRate = source.SampleRate;
    AllocatedLength = source.AllocatedLength;
    FileName = source.FileName;
    Length = std::min(source.Length, length);
    SetFlag(kExternalMemory, true);
    // Only the channels the source really has lists for: a cleared source has none.
    ResizeLists(source.ChannelData.GetCount());
    for (int c = 0; c < ChannelCount; ++c) {
        ChannelMemory[c] = source.ChannelMemory[c] ? source.ChannelMemory[c] + offset : nullptr;
        ChannelData[c] = source.ChannelData[c] + offset;
    }
    if (ChannelCount == 0)
        ChannelCount = source.ChannelCount;
}

void MAudioBuffer::Detach()
{
    ChannelData.Clear();
    ChannelMemory.Clear();
    Length = 0;
    AllocatedLength = 0;
    SetFlag(kExternalMemory, false);
}

void MAudioBuffer::Swap(MAudioBuffer& other) noexcept
{
    std::swap(ChannelData, other.ChannelData);
    std::swap(ChannelMemory, other.ChannelMemory);
    std::swap(Length, other.Length);
    std::swap(SampleRate, other.SampleRate);
    std::swap(ChannelCount, other.ChannelCount);
    std::swap(Peak, other.Peak);
    std::swap(AllocatedLength, other.AllocatedLength);
    std::swap(ReservedLength, other.ReservedLength);
    std::swap(CustomChunks, other.CustomChunks);
    std::swap(BitsPerSample, other.BitsPerSample);
    std::swap(Flags, other.Flags);
    std::swap(FileName, other.FileName);
}

void MAudioBuffer::Create(int channels, double rate, int length, char clear)
{
    if (channels != ChannelCount || length != Length || !(std::abs(SampleRate - rate) < 1e-10) ||
        ChannelData.GetCount() != std::max(channels, 0)) {
        Clear();
        SampleRate = rate;
        Allocate(channels, length);
    }
    if (clear == 0)
        return;
    const size_t bytes =
        IsSamples16Bit() ? size_t{2} * static_cast<size_t>(Length) : size_t{4} * static_cast<size_t>(Length);
    for (int c = 0; c < ChannelData.GetCount(); ++c)
        std::memset(ChannelData[c], 0, bytes);
}
