#pragma once

/// The whole content of zlib data held in memory, inflated in one call into address space
/// reserved up to a limit: no size has to be known first, and only the pages written are
/// touched. Much faster than inflating through MZLibStream piece by piece; that stream stays
/// for data read from streams and for telling what is wrong with data this refuses.
class MInflatedBuffer
{
public:
    MInflatedBuffer() = default;
    ~MInflatedBuffer();
    MInflatedBuffer(const MInflatedBuffer&) = delete;
    MInflatedBuffer& operator=(const MInflatedBuffer&) = delete;

    /// Inflates the zlib data at the start of data (bytes after its end are left alone). False,
    /// holding nothing, when the data is not whole zlib data inflating to at most limit bytes,
    /// or the address space cannot be had.
    bool Inflate(const void* data, long long size, long long limit);

    /// Hands the whole pages before offset back to the system; they read as zero after.
    void Discard(long long offset);

    const unsigned char* GetData() const { return mData; }
    /// Inflated bytes.
    long long GetSize() const { return mSize; }
    /// Compressed bytes the zlib data took, its checksum included.
    long long GetConsumed() const { return mConsumed; }

    /// Inflates the first count bytes of the zlib data into out; the bytes it got (fewer when
    /// the data is shorter or broken).
    static int InflateStart(const void* data, long long size, void* out, int count);
    /// True when bytes start with a zlib header (deflate, no preset dictionary).
    static bool StartsLikeZlib(const void* bytes, long long size);

private:
    void Release();

    unsigned char* mData = nullptr;
    long long mReserved = 0;
    long long mSize = 0;
    long long mConsumed = 0;
    long long mDiscarded = 0;
};
