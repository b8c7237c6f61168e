#include "xml/MLargeResourceLibraryLoader.h"

MLargeResourceLibraryLoader::~MLargeResourceLibraryLoader()
{
    Clear();
}

void MLargeResourceLibraryLoader::Initialize(const unsigned char* mapped, MStream& source, long long start,
                                             long long size, long long available, int codec, char scramble)
{
    ReleaseEntry();
    mSource = &source;
    mStart = start;
    mSize = size;
    MStream* input = &mMemory;
    if (mapped != nullptr) {
        mMemory.Attach(const_cast<unsigned char*>(mapped) + start, available);
    } else {
        source.Seek(start, MStream::SeekOrigin::Start);
        mInput.Open(&source, available, 0, 0);
        input = &mInput;
    }
    Attach(input, size, codec, scramble);
}

void MLargeResourceLibraryLoader::Initialize(int descriptor, const MStringT<60>& name, long long start,
                                             long long size, long long available, int codec, char scramble)
{
    ReleaseEntry();
    mStart = start;
    mSize = size;
    // Decompressors take short reads: a short entry then costs a small read, not a whole block.
    mFile.Open(descriptor, start, available, name, codec != None);
    Attach(&mFile, size, codec, scramble);
}

void MLargeResourceLibraryLoader::Attach(MStream* input, long long size, int codec, char scramble)
{
    MStream* decompressor = input;
    switch (codec) {
    case ZLib:
        mZLib.Reset(input, 0, 0);
        mZLib.scramble = scramble;
        decompressor = &mZLib;
        break;
    case BZip2:
        mBZip.Reset(input, 0, 0);
        decompressor = &mBZip;
        break;
    case ZSTD:
        mZSTD.Reset(input, 0, 0);
        mZSTD.scramble = scramble;
        decompressor = &mZSTD;
        break;
    default:
        break;
    }
    mEntry.Open(decompressor, size, 0, 0);
}

void MLargeResourceLibraryLoader::ReleaseEntry()
{
    // The decompressors stay: the next entry reuses their contexts and buffers, so an entry
    // costs no allocation (freeing them each time made the heap shrink and grow per entry).
    mEntry.Close();
    mInput.Close();
    mFile.Close();
    mMemory.Clear();
    mSource = nullptr;
}

void MLargeResourceLibraryLoader::Clear()
{
    ReleaseEntry();
    mZLib.Reset(nullptr, 0, 0);
    mBZip.Reset(nullptr, 0, 0);
    mZSTD.Reset(nullptr, 0, 0);
}
