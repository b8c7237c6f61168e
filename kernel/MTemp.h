#pragma once

#include "kernel/MArray.h"
#include "kernel/MChainList.h"
#include "kernel/MLock.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

/// A scratch buffer lent for the length of one call: GetBuffer takes a record from the
/// process-wide pipelines (five size classes of 256 × 4^k bytes, and one pipeline of larger
/// buffers of their own capacity) and the handle gives it back when released or destroyed.
/// The handle owns its record while it holds it; the pipelines own the free ones. A handle
/// belongs to one thread at a time; the pipelines guard themselves, one lock each.
class MTemp
{
public:
    class MPipeline;

    /// One buffer and its links in a pipeline's free chain; made once and reused until Close.
    class MRecord final : public MChainLinksT<MRecord>
    {
    public:
        /// A record of sizeClass (0 to 4, or -1 for the unlimited pipeline) with a block of
        /// capacity bytes; throws MException (code 0) when the block cannot be allocated.
        MRecord(int32_t sizeClass, int32_t capacity);
        MRecord(const MRecord&) = delete;
        MRecord& operator=(const MRecord&) = delete;
        /// Frees the block.
        ~MRecord() = default;

        /// The block; never null, aligned as malloc aligns.
        void* GetData() const { return mData.get(); }
        /// Bytes usable at GetData.
        int32_t GetCapacity() const { return mCapacity; }
        /// Size class 0 to 4, or -1 for a buffer of the unlimited pipeline.
        int32_t GetSizeClass() const { return mSizeClass; }

    private:
        friend class MTemp;

        /// Grows the block to capacity bytes, keeping its contents; throws MException (code 0)
        /// when it cannot, leaving the record as it was.
        void Grow(int32_t capacity);

        struct FreeBlock
        {
            void operator()(void* block) const { std::free(block); }
        };

        std::unique_ptr<void, FreeBlock> mData;
        int32_t mSizeClass;
        int32_t mCapacity;
    };

    /// The free records of one size class (or the unlimited one), most recently returned
    /// first, under the pipeline's own lock. Owns the records in its chain.
    class MPipeline
    {
    public:
        /// An empty pipeline.
        MPipeline() = default;
        MPipeline(const MPipeline&) = delete;
        MPipeline& operator=(const MPipeline&) = delete;

        /// Free records in the chain at this moment.
        int32_t GetCount() const;

    private:
        friend class MTemp;

        // Entering is a change of state, so const queries take the lock too.
        mutable MLock mLock;
        MChainListT<MRecord, 't'> mChain;
    };

    /// Holds nothing.
    MTemp() = default;
    MTemp(const MTemp&) = delete;
    MTemp& operator=(const MTemp&) = delete;
    /// Takes over the other's record; the other then holds nothing.
    MTemp(MTemp&& other) noexcept = default;
    /// Gives back the own record first, then takes over the other's.
    MTemp& operator=(MTemp&& other) noexcept;
    /// Gives the record back to the front of its pipeline, so it is the next one lent.
    ~MTemp() { Release(); }

    /// A buffer of at least bytes (zero and negative counts give 256): up to 65536 from the
    /// smallest fitting size class, above that from the unlimited pipeline (reused by
    /// capacity, grown when none is large enough). Throws MException (code 0) when memory
    /// cannot be had; nothing is lent then.
    [[nodiscard]] static MTemp GetBuffer(int bytes);
    /// Gives the record back now; afterwards the handle holds nothing. Nothing held: no effect.
    void Release() noexcept;

    /// The lent bytes, uninitialised; null when the handle holds nothing.
    void* GetData() const { return mRecord ? mRecord->GetData() : nullptr; }
    /// The lent bytes viewed as T; null when the handle holds nothing.
    template <class T>
    T* GetDataAs() const
    {
        return static_cast<T*>(GetData());
    }
    /// Bytes usable at GetData; 0 when the handle holds nothing.
    int32_t GetCapacity() const { return mRecord ? mRecord->GetCapacity() : 0; }
    /// Size class 0 to 4 or -1 (unlimited) of the held record; -2 when nothing is held.
    int32_t GetSizeClass() const { return mRecord ? mRecord->GetSizeClass() : -2; }

    /// Frees every record that waits in a pipeline. Lent buffers are not affected; when they
    /// come back, they go into the emptied pipelines.
    static void Close();

    /// The pipelines of the size classes 256, 1024, 4096, 16384 and 65536 bytes; made on first
    /// use by any thread, destroyed at exit.
    static MArray<MPipeline, 5, 0>& Pipelines();
    /// The pipeline of buffers above 65536 bytes; made and destroyed with Pipelines.
    static MPipeline& PipelineUnlimited();

    /// Records lent out and not given back, over the whole process.
    static int64_t GetLentCount();

private:
    explicit MTemp(std::unique_ptr<MRecord> record);

    std::unique_ptr<MRecord> mRecord;
};
