#include "kernel/MTemp.h"

#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kClassCount = 5;
constexpr int32_t kSmallestClassSize = 256;
constexpr int32_t kLargestClassSize = kSmallestClassSize << (2 * (kClassCount - 1)); // 65536

std::atomic<int64_t> sLentCount{0};

[[noreturn]] void ThrowOutOfMemory(int32_t bytes)
{
    throw MException("", MStringFormatter("Could not allocate a scratch buffer of {0} bytes.").arg(bytes), 0);
}

/// The smallest class k whose 256 × 4^k bytes hold bytes; counts of 256 or less give 0.
int ClassOf(int bytes)
{
    int sizeClass = 0;
    while ((kSmallestClassSize << (2 * sizeClass)) < bytes)
        ++sizeClass;
    return sizeClass;
}

/// Both kinds of pipeline in one object, so they are made and destroyed together.
struct PipelineSet
{
    MArray<MTemp::MPipeline, 5, 0> classes;
    MTemp::MPipeline unlimited;
};
static_assert(decltype(PipelineSet::classes)::GetCount() == kClassCount);

PipelineSet& GetPipelineSet()
{
    // Made on first use rather than at load time, so static initialisers of other units may
    // borrow buffers already; destroyed at exit after every such user made later.
    static PipelineSet set;
    return set;
}

} // namespace

// The blocks come from malloc so that a large buffer can grow in place with realloc.
MTemp::MRecord::MRecord(int32_t sizeClass, int32_t capacity)
    : mData(std::malloc(static_cast<size_t>(capacity))), mSizeClass(sizeClass), mCapacity(capacity)
{
    if (mData == nullptr)
        ThrowOutOfMemory(capacity);
}

void MTemp::MRecord::Grow(int32_t capacity)
{
    assert(capacity >= mCapacity && "a buffer only grows");
    void* grown = std::realloc(mData.get(), static_cast<size_t>(capacity));
    if (grown == nullptr)
        ThrowOutOfMemory(capacity); // the old block is still ours and intact
    (void)mData.release();
    mData.reset(grown);
    mCapacity = capacity;
}

int32_t MTemp::MPipeline::GetCount() const
{
    const MLockerT<1> locker(mLock);
    return mChain.GetCount();
}

MTemp::MTemp(std::unique_ptr<MRecord> record) : mRecord(std::move(record))
{
    sLentCount.fetch_add(1, std::memory_order_relaxed);
}

MTemp& MTemp::operator=(MTemp&& other) noexcept
{
    if (this != &other) {
        Release();
        mRecord = std::move(other.mRecord);
    }
    return *this;
}

MTemp MTemp::GetBuffer(int bytes)
{
    if (bytes <= kLargestClassSize) {
        const int sizeClass = ClassOf(bytes);
        MPipeline& pipeline = Pipelines()[sizeClass];
        const MLockerT<1> locker(pipeline.mLock);
        if (MRecord* first = pipeline.mChain.GetFirst())
            return MTemp(pipeline.mChain.Detach(*first));
        return MTemp(std::make_unique<MRecord>(sizeClass, kSmallestClassSize << (2 * sizeClass)));
    }

    MPipeline& pipeline = PipelineUnlimited();
    const MLockerT<1> locker(pipeline.mLock);
    // The first record large enough; failing that, the largest (the first of equals) grows.
    MRecord* largest = nullptr;
    for (MRecord* record = pipeline.mChain.GetFirst(); record; record = record->GetNext()) {
        if (record->GetCapacity() >= bytes)
            return MTemp(pipeline.mChain.Detach(*record));
        if (largest == nullptr || record->GetCapacity() > largest->GetCapacity())
            largest = record;
    }
    if (largest == nullptr)
        return MTemp(std::make_unique<MRecord>(-1, bytes));
    largest->Grow(bytes); // throws while the record is still in the chain
    return MTemp(pipeline.mChain.Detach(*largest));
}

void MTemp::Release() noexcept
{
    if (!mRecord)
        return;
    MPipeline& pipeline =
        mRecord->GetSizeClass() < 0 ? PipelineUnlimited() : Pipelines()[mRecord->GetSizeClass()];
    {
        const MLockerT<1> locker(pipeline.mLock);
        pipeline.mChain.Prepend(std::move(mRecord));
    }
    sLentCount.fetch_sub(1, std::memory_order_relaxed);
}

void MTemp::Close()
{
    auto empty = [](MPipeline& pipeline) {
        const MLockerT<1> locker(pipeline.mLock);
        pipeline.mChain.Clear(/*keepItems=*/0);
    };
    for (MPipeline& pipeline : Pipelines())
        empty(pipeline);
    empty(PipelineUnlimited());
}

MArray<MTemp::MPipeline, 5, 0>& MTemp::Pipelines()
{
    return GetPipelineSet().classes;
}

MTemp::MPipeline& MTemp::PipelineUnlimited()
{
    return GetPipelineSet().unlimited;
}

int64_t MTemp::GetLentCount()
{
    return sLentCount.load(std::memory_order_relaxed);
}
