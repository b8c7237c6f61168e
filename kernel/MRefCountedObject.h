#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

/// Holder of a T shared by several holders under an atomic reference count (the base of
/// MContent). Copying shares the record; the last holder to let go destroys T and frees the
/// record. Holders on different threads may share and release one record; the T itself is
/// not guarded.
template <class T>
class MRefCountedObject
{
public:
    /// Holds nothing.
    MRefCountedObject() = default;
    /// Holds a new record with T built from arguments.
    template <class... Arguments>
    explicit MRefCountedObject(std::in_place_t, Arguments&&... arguments)
        : mRecord(new Record(std::forward<Arguments>(arguments)...))
    {}
    /// Shares other's record.
    MRefCountedObject(const MRefCountedObject& other) : mRecord(other.mRecord) { Retain(); }
    /// Takes over other's record without touching the count; other holds nothing.
    MRefCountedObject(MRefCountedObject&& other) noexcept : mRecord(std::exchange(other.mRecord, nullptr)) {}
    /// Shares other's record, letting go of the own one.
    MRefCountedObject& operator=(const MRefCountedObject& other)
    {
        Record* record = other.mRecord;
        if (record != nullptr)
            record->count.fetch_add(1);
        Release();
        mRecord = record;
        return *this;
    }
    /// Takes over other's record, letting go of the own one; other holds nothing.
    MRefCountedObject& operator=(MRefCountedObject&& other) noexcept
    {
        if (this != &other) {
            Release();
            mRecord = std::exchange(other.mRecord, nullptr);
        }
        return *this;
    }
    /// Lets go of the record.
    virtual ~MRefCountedObject() { Release(); }

    /// Lets go of the held record and holds a new one with T built from arguments; returns it.
    template <class... Arguments>
    T& Create(Arguments&&... arguments)
    {
        Record* record = new Record(std::forward<Arguments>(arguments)...);
        Release();
        mRecord = record;
        return mRecord->data;
    }
    /// Lowers the record's count, destroying T and freeing the record when this holder was the
    /// last; afterwards holds nothing.
    void Release()
    {
        Record* record = std::exchange(mRecord, nullptr);
        if (record != nullptr && record->count.fetch_sub(1) <= 1)
            delete record;
    }

    /// The shared T; null when holding nothing. Borrowed.
    T* GetData() { return mRecord != nullptr ? &mRecord->data : nullptr; }
    const T* GetData() const { return mRecord != nullptr ? &mRecord->data : nullptr; }
    /// Number of holders of the record; 0 when holding nothing (a snapshot).
    int GetShareCount() const { return mRecord != nullptr ? mRecord->count.load() : 0; }

private:
    struct Record
    {
        template <class... Arguments>
        explicit Record(Arguments&&... arguments) : data(std::forward<Arguments>(arguments)...)
        {
            count.store(1); // only once T stands
        }

        std::atomic<int32_t> count{0};
        T data;
    };

    void Retain()
    {
        if (mRecord != nullptr)
            mRecord->count.fetch_add(1);
    }

    Record* mRecord = nullptr;
};
