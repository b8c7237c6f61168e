#pragma once

#include "io/MBZIPStream.h"
#include "io/MFileRangeStream.h"
#include "io/MMemoryStream.h"
#include "io/MSizeStream.h"
#include "io/MZLibStream.h"
#include "io/MZSTDStream.h"

/// The reader of one entry of a large resource library: a window of the entry's size over
/// the entry's bytes, decompressed by the library's codec when the entries are compressed.
/// Borrows the library's file, bytes or source stream; delete it before the library. Loaders
/// of a library opened from a file may be used on different threads, one thread per loader.
class MLargeResourceLibraryLoader
{
public:
    /// Entry codecs.
    enum Codec : int
    {
        None = 0,
        ZLib = 1,
        BZip2 = 2,
        ZSTD = 3,
    };

    MLargeResourceLibraryLoader() = default;
    MLargeResourceLibraryLoader(const MLargeResourceLibraryLoader&) = delete;
    MLargeResourceLibraryLoader& operator=(const MLargeResourceLibraryLoader&) = delete;
    /// Clears.
    ~MLargeResourceLibraryLoader();

    /// Lets go of the entry before, then reads the entry of size bytes from start: out of mapped (null: out
    /// of the source stream, which is seeked there) of which available bytes from start belong to entries,
    /// decompressed by codec (the zlib and zstd codecs unscrambling when scramble is set). The caller has
    /// checked the range.
    void Initialize(const unsigned char* mapped, MStream& source, long long start, long long size,
                    long long available, int codec, char scramble);
    /// The same over the file open at descriptor (named name in read errors), read by
    /// positional reads in growing blocks, so the entry's bytes never stay in memory. Either
    /// form, called again for the next entry, keeps the decompressors' contexts and buffers.
    void Initialize(int descriptor, const MStringT<60>& name, long long start, long long size,
                    long long available, int codec, char scramble);
    /// Closes the decompressors and lets go of the entry's bytes.
    void Clear();
    /// The entry's content; it ends after the entry's size or earlier when its data does.
    MStream& GetStream() { return mEntry; }
    /// The entry's size as recorded.
    long long GetSize() const { return mSize; }

private:
    /// Closes the entry's streams; the decompressors stay for the next entry.
    void ReleaseEntry();
    /// Puts the decompressor of codec (if any) and the entry's window over input.
    void Attach(MStream* input, long long size, int codec, char scramble);

    MMemoryStream mMemory;
    MFileRangeStream mFile; // the entry's bytes in a file read piecewise
    MBZIPStream mBZip;
    MZLibStream mZLib;
    MZSTDStream mZSTD;
    MSizeStream mInput; // the entry's bytes in an unmapped source
    MSizeStream mEntry;
    MStream* mSource = nullptr;
    long long mStart = 0;
    long long mSize = 0;
};
