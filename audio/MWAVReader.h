#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MList.h"

#include <cstdint>

class MAudioBuffer;
class MStream;

/// Walks the chunks of a RIFF WAVE stream up to the sample data, then delivers the samples
/// block by block into a buffer.
class MWAVReader
{
public:
    MWAVReader() = default;
    ~MWAVReader();
    MWAVReader(const MWAVReader&) = delete;
    MWAVReader& operator=(const MWAVReader&) = delete;

    /// Reads the header and the chunks up to the first sample byte. A stream that ends before
    /// the "data" chunk returns with Stream null.
    void Initialize(MStream& stream);
    /// Fills the buffer (at most the file's channel count) with the next Length frames; true
    /// when the data is exhausted. A short read shortens the buffer to the whole frames read.
    bool Read(MAudioBuffer& buffer);
    /// Frees the conversion block.
    void ReleaseConversionBuffer();

    /// 0 integer PCM, 1 IEEE float.
    int Format = 0;
    /// The stream being read (borrowed); set once the "data" chunk is reached.
    MStream* Stream = nullptr;
    int Channels = 0;
    int BitsPerSample = 0;
    /// Length of the "data" chunk in bytes.
    int DataLength = 0;
    /// Bytes of sample data not yet delivered.
    int Remaining = 0;
    int SampleRate = 0;
    uint8_t* ConversionBuffer = nullptr;
    bool IsFloat = false;

private:
    long long mConversionSize = 0;
    bool mHasFormat = false;
};

/// The chunks of a WAV file other than "fmt " and "data", kept whole, and the sampler ("smpl")
/// and instrument ("inst") records decoded from them.
class MWAVCustomChunks
{
public:
    /// Chunks longer than this end the walk: they are not kept.
    static constexpr long long kMaxKeptChunk = 1048576;

    /// Reads the kept chunks and records from the start of a WAV stream; leaves the stream at
    /// the "data" chunk's length field when there is one.
    void Load(MStream& stream);

    /// Each kept chunk: identifier, the even length, that many bytes of content.
    MList<MBuffer> Chunks;
    bool HasInstrument = false;
    bool HasSampler = false;
    bool HasLoop = false;
    /// Unshifted note, fine tune, gain, low and high note, low and high velocity.
    uint8_t Instrument[7] = {};
    /// Nine 32-bit little-endian values; bytes 28 to 31 the number of sample loops.
    uint8_t Sampler[36] = {};
    /// The first loop: cue point, type, start, end, fraction, play count.
    uint8_t Loop[24] = {};
};
