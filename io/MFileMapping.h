#pragma once

#include "kernel/MStream.h"

/// A whole file mapped read-only into memory and read as a stream; its users may also work on
/// the mapped bytes in place through GetData. Owns the mapping and the descriptor, released by
/// Clear and destruction. Writing, flushing and truncating raise their service errors. Not
/// thread-safe.
class MFileMapping : public MStream
{
public:
    /// Nothing mapped.
    MFileMapping() = default;
    /// Calls Clear.
    ~MFileMapping() override;

    /// Maps the whole file at the normalised path. Throws code 0 "Could not open file {0} for
    /// mapping.", "Could not retrieve size of file {0} for mapping." or "Could not map file {0}
    /// to memory." (an empty file cannot be mapped).
    void Open(const MStringT<60>& path);
    /// Unmaps, closes and forgets the name.
    void Clear();

    /// The first mapped byte; null when nothing is mapped.
    const unsigned char* GetData() const { return mData; }
    /// The open file's descriptor, for positional reads beside the mapping; -1 when closed.
    int GetDescriptor() const { return mDescriptor; }
    /// The file's name as given to Open.
    const MStringT<60>& GetFileName() const { return mFileName; }

    /// Copies up to count bytes from the position; 0 at the end. Throws "Trying to read a block
    /// of negative size." (code 0).
    long long Read(void* data, long long count) override;
    /// Moves to offset from the origin, clamped to 0 ... size; "Invalid seek origin." (code 2).
    void Seek(long long offset, SeekOrigin origin) override;
    /// The read position.
    long long GetPosition() override { return mPosition; }
    /// True at or past the end.
    bool Eof() override { return mPosition >= mSize; }
    /// The mapped size.
    long long GetSize() override { return mSize; }
    /// True while a mapping exists.
    bool IsOpen() override { return mData != nullptr; }

private:
    MStringT<60> mFileName;
    int mDescriptor = -1;
    unsigned char* mData = nullptr;
    long long mSize = 0;
    long long mPosition = 0;
};
