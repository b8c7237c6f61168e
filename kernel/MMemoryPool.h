#pragma once

#include "kernel/MLock.h"
#include "kernel/MLockerT.h"
#include "kernel/MVirtualMemory.h"

#include <cstddef>
#include <cstdint>
#include <new>

/// Hands out uninitialised slots of sizeof(T) bytes carved from blocks of BlockSize bytes, for
/// objects made by the thousand (XML items and attributes, byte buffers): the slot type's own
/// operator new calls Alloc and its operator delete calls Free. Given-back slots go on a free
/// list and are handed out again last-in first-out; blocks are freed only with the pool.
/// With Locked set (every use) the pool guards itself with its own MLock; the objects in the
/// slots are not guarded.
template <class T, char Locked, int BlockSize>
class MMemoryPoolT
{
    // Blocks are aligned alike for every T, so that a pool can be declared (and destroyed)
    // where T is still incomplete, as the globals declare the pools of higher layers.
    static constexpr size_t kBlockAlignment = 64;
    // Blocks of whole large pages come straight from the system, every one after the first
    // backed by large pages: a big tree then costs one page fault per 2 MiB, not per 4 KiB,
    // while a small process touches only the few pages it uses.
    static constexpr bool kLargeBlocks = BlockSize % kVirtualLargePageSize == 0;
    struct FreeSlot;

public:
    /// An empty pool; the first Alloc takes the first block.
    MMemoryPoolT() = default;
    MMemoryPoolT(const MMemoryPoolT&) = delete;
    MMemoryPoolT& operator=(const MMemoryPoolT&) = delete;
    /// Frees every block, whether or not its slots were given back.
    ~MMemoryPoolT()
    {
        while (mBlock != nullptr) {
            Block* previous = mBlock->previous;
            if constexpr (kLargeBlocks)
                MVirtualFree(mBlock, BlockSize);
            else
                ::operator delete (static_cast<void*>(mBlock), std::align_val_t{kBlockAlignment});
            mBlock = previous;
        }
    }

    /// One slot of sizeof(T) bytes, not constructed; never null. Throws std::bad_alloc when a
    /// new block cannot be had, leaving the pool as it was.
    [[nodiscard]] void* Alloc()
    {
        constexpr size_t kSlotSize = sizeof(T);
        // Each block starts with the link to the previous block; the first slot follows, aligned.
        constexpr size_t kFirstSlot = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
        static_assert(alignof(T) <= kBlockAlignment, "slots cannot be aligned this far");
        static_assert(kSlotSize >= sizeof(FreeSlot), "a free slot holds the link to the next free slot");
        static_assert(kFirstSlot + kSlotSize <= static_cast<size_t>(BlockSize), "a block holds no slot");

        const MLockerT<1> locker(GetLock());
        if (mFree != nullptr) {
            FreeSlot* slot = mFree;
            mFree = slot->next;
            ++mLiveCount;
            return slot;
        }
        if (mNext >= mLimit)
            AddBlock();
        void* slot = mNext;
        mNext += kSlotSize;
        ++mLiveCount;
        return slot;
    }
    /// Gives back a slot from Alloc whose object is already destroyed; null is ignored.
    void Free(void* slot)
    {
        if (slot == nullptr)
            return;
        const MLockerT<1> locker(GetLock());
        --mLiveCount;
        FreeSlot* freed = ::new (slot) FreeSlot{mFree};
        mFree = freed;
    }

    /// A run of slots one thread takes and gives back under one lock each way: the objects of
    /// one load, or of one tree being freed, cost no lock apiece. Alloc takes kBatch slots at
    /// a time; Free keeps the slot for the next Alloc; the destructor gives every kept slot
    /// back. Slots held count as live. Used by one thread, on the stack.
    class Cache
    {
    public:
        static constexpr int kBatch = 256;

        explicit Cache(MMemoryPoolT& pool) : mPool(pool) {}
        Cache(const Cache&) = delete;
        Cache& operator=(const Cache&) = delete;
        ~Cache() { mPool.GiveBack(mFree, mLast, mCount); }

        [[nodiscard]] void* Alloc()
        {
            if (mFree == nullptr)
                mCount = mPool.Take(kBatch, mFree, mLast);
            FreeSlot* slot = mFree;
            mFree = slot->next;
            --mCount;
            return slot;
        }
        void Free(void* slot)
        {
            if (slot == nullptr)
                return;
            mFree = ::new (slot) FreeSlot{mFree};
            if (mFree->next == nullptr)
                mLast = mFree;
            ++mCount;
        }

    private:
        MMemoryPoolT& mPool;
        FreeSlot* mFree = nullptr;
        // The list's last slot, so giving back a freed tree's millions of slots walks none.
        FreeSlot* mLast = nullptr;
        int64_t mCount = 0;
    };

    /// Slots handed out and not given back.
    int64_t GetLiveCount() const
    {
        const MLockerT<1> locker(GetLock());
        return mLiveCount;
    }
    /// Blocks taken so far.
    int GetBlockCount() const
    {
        const MLockerT<1> locker(GetLock());
        return mBlockCount;
    }

private:
    /// Starts a new block (the lock held). Throws std::bad_alloc, leaving the pool as it was.
    void AddBlock()
    {
        constexpr size_t kFirstSlot = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
        // Allocated before anything changes, so a failure leaves the pool intact.
        void* memory = nullptr;
        if constexpr (kLargeBlocks) {
            try {
                memory = mBlockCount == 0 ? MVirtualReserve(BlockSize) : MVirtualReserveLarge(BlockSize);
            } catch (...) {
                throw std::bad_alloc();
            }
        } else {
            memory = ::operator new (static_cast<size_t>(BlockSize), std::align_val_t{kBlockAlignment});
        }
        Block* block = static_cast<Block*>(memory);
        block->previous = mBlock;
        mBlock = block;
        ++mBlockCount;
        std::byte* start = static_cast<std::byte*>(memory);
        mNext = start + kFirstSlot;
        mLimit = start + BlockSize - (sizeof(T) - 1);
    }

    /// Links count slots (at least one) into list under one lock; returns the count and sets
    /// last to the list's last slot.
    int64_t Take(int count, FreeSlot*& list, FreeSlot*& last)
    {
        const MLockerT<1> locker(GetLock());
        FreeSlot* taken = nullptr;
        int64_t linked = 0;
        for (int i = 0; i < count; ++i) {
            void* slot;
            if (mFree != nullptr) {
                slot = mFree;
                mFree = mFree->next;
            } else {
                if (mNext >= mLimit) {
                    if (taken != nullptr)
                        break; // what we have will do; a new block waits for the next batch
                    AddBlock();
                }
                slot = mNext;
                mNext += sizeof(T);
            }
            taken = ::new (slot) FreeSlot{taken};
            if (taken->next == nullptr)
                last = taken;
            ++mLiveCount;
            ++linked;
        }
        list = taken;
        return linked;
    }
    /// Puts a list of count slots ending at last back on the free list under one lock.
    void GiveBack(FreeSlot* list, FreeSlot* last, int64_t count)
    {
        if (list == nullptr)
            return;
        const MLockerT<1> locker(GetLock());
        last->next = mFree;
        mFree = list;
        mLiveCount -= count;
    }

    /// The pool's lock, or null (nothing to enter) for an unlocked pool.
    MLock* GetLock() const { return Locked != 0 ? &mLock : nullptr; }

    struct Block
    {
        Block* previous;
    };
    struct FreeSlot
    {
        FreeSlot* next;
    };
    Block* mBlock = nullptr;
    std::byte* mNext = nullptr;
    std::byte* mLimit = nullptr;
    FreeSlot* mFree = nullptr;
    // Entering is a change of state, so const queries take the lock too.
    mutable MLock mLock;
    int64_t mLiveCount = 0;
    int mBlockCount = 0;
};
