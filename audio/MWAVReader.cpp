/*
 * Reads RIFF WAVE streams: one class walks the chunks to the sample data and delivers frames into
 * a buffer, the other walks them to keep those that are neither format nor samples. LoadWAV drives
 * the reader in a fixed order: Initialize takes the format and stops at the first sample byte, the
 * buffer is created from those fields, then a single Read fills it. Both walks start with
 * ReadHeader and report malformed input through ThrowInvalid.
 */
#include "audio/MWAVReader.h"

#include "audio/MAudioBuffer.h"
#include "audio/MAudioConvert.h"
#include "audio/MAudioStreams.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using MAudioStreams::GetLE16;
using MAudioStreams::GetLE32;
using MAudioStreams::ThrowInvalid;

namespace {

// Raw bytes converted per step: large enough to amortise the reads, small enough to stay in
// the cache between reading and converting.
constexpr long long kConversionBlock = 1 << 20;

// Compares exactly four bytes, so a shorter identifier needs its trailing space, as in "fmt ".
bool IsId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Consumes 12 bytes and leaves the stream at the first chunk identifier. The size field in bytes 4
// to 7 is not looked at; the walks rely on the chunk lengths and the end of the stream.
void ReadHeader(MStream& stream)
{
    uint8_t header[12];
    if (stream.ReadFully(header, 12) < 12)
        ThrowInvalid("No WAVe header found.");
    if (!IsId(header, "RIFF"))
        ThrowInvalid("The stream is not a RIFF standard file.");
    if (!IsId(header + 8, "WAVE"))
        ThrowInvalid("Note a WAVe file.");
}

// A chunk length made even (the pad byte of an odd length), in 64 bits.
long long Even(long long length)
{
    // 7 becomes 8 and 8 stays 8; in 64 bits 2147483647 can become 2147483648 without overflow.
    return (length + 1) & ~1LL;
}

void Skip(MStream& stream, long long count)
{
    if (count > 0)
        stream.Seek(count, MStream::SeekOrigin::Current);
}

} // namespace

MWAVReader::~MWAVReader()
{
    ReleaseConversionBuffer();
}

void MWAVReader::ReleaseConversionBuffer()
{
    // Pairs with the realloc in Read. Clearing pointer and size lets this run again, as it does
    // when LoadWAV releases the block and the destructor follows.
    std::free(ConversionBuffer);
    ConversionBuffer = nullptr;
    mConversionSize = 0;
}

void MWAVReader::Initialize(MStream& stream)
{
    ReleaseConversionBuffer();
    // Stream stays null until a data chunk is accepted, so a walk that fails or finds none leaves
    // Read with nothing to deliver.
    Stream = nullptr;
    mHasFormat = false;
    ReadHeader(stream);
    while (!stream.Eof()) {
        uint8_t id[4];
        if (stream.ReadFully(id, 4) < 4)
            ThrowInvalid("No chunk identifier found.");
        if (IsId(id, "fmt ")) {
            // Four length bytes and the 16 fixed bytes are read together, so each field lies 4
            // bytes beyond its offset in the chunk.
            uint8_t format[20];
            if (stream.ReadFully(format, 20) < 20)
                ThrowInvalid("No format chunk found.");
            const long long length = static_cast<int32_t>(GetLE32(format));
            // A format chunk shorter than its 16 fixed bytes would take the next chunk as format.
            if (length < 16)
                ThrowInvalid("No format chunk found.");
            const uint16_t tag = GetLE16(format + 4);
            // 65534 marks the extensible form; it counts as integer until its sub-format, read
            // below, says otherwise.
            if (tag == 1 || tag == 65534)
                Format = 0;
            else if (tag == 3)
                Format = 1;
            else
                ThrowInvalid("Invalid WAVe file format tag contents.");
            Channels = static_cast<int16_t>(GetLE16(format + 6));
            SampleRate = static_cast<int>(GetLE32(format + 8));
            BitsPerSample = static_cast<int16_t>(GetLE16(format + 18));
            long long consumed = 16;
            // The extensible form names its true kind in the sub-format: float data there must
            // not be read as integers.
            if (tag == 65534 && length >= 26) {
                // These bytes are the extension size, valid bits, channel mask and, at offset 8,
                // the first two bytes of the sub-format, which hold the real tag.
                uint8_t extension[10];
                if (stream.ReadFully(extension, 10) < 10)
                    ThrowInvalid("No format chunk found.");
                consumed += 10;
                if (GetLE16(extension + 8) == 3)
                    Format = 1;
            }
            IsFloat = Format == 1;
            // Later code divides by the frame size, so at least one channel is required. The count
            // is read as signed: 65535 arrives as -1 and is refused.
            if (Channels < 1 || !MAudioBuffer::IsValidSampleRate(SampleRate) ||
                !MAudioConvert::IsValidWidth(BitsPerSample))
                ThrowInvalid("Invalid WAVe format chunk contents.");
            mHasFormat = true;
            // A plain chunk of 18 bytes has 2 left to skip; an extensible one of 40 has consumed
            // 26 and skips 14.
            Skip(stream, Even(length) - consumed);
        } else if (IsId(id, "data")) {
            uint8_t length[4];
            if (stream.ReadFully(length, 4) < 4)
                ThrowInvalid("No data chunk length found.");
            DataLength = static_cast<int32_t>(GetLE32(length));
            // The field is read as signed, so a claim of 2 GiB or more turns negative and is
            // refused along with zero.
            if (DataLength <= 0)
                ThrowInvalid("Invalid data chunk length.");
            // The format has to come before the data, since Read cannot size a frame without it.
            if (!mHasFormat)
                ThrowInvalid("No format chunk found.");
            Remaining = DataLength;
            Stream = &stream;
            return;
        } else {
            uint8_t length[4];
            if (stream.ReadFully(length, 4) < 4)
                ThrowInvalid("No unknown chunk length found.");
            const long long even = Even(static_cast<int32_t>(GetLE32(length)));
            if (even < 0)
                ThrowInvalid("Invalid unknown chunk length.");
            Skip(stream, even);
        }
    }
}

bool MWAVReader::Read(MAudioBuffer& buffer)
{
    if (Remaining == 0 || Stream == nullptr) {
        buffer.Clear();
        return true;
    }
    const int channels = buffer.GetChannelCount();
    // Fewer channels than the file has are allowed; the surplus per frame is handed to FramesInto
    // as its last argument.
    if (channels > Channels || buffer.ChannelData.GetCount() != channels)
        throw MException("", "The buffer has more channels than the file.", 0);
    const long long frameBytes = static_cast<long long>(Channels) * (BitsPerSample / 8);
    const long long wanted = frameBytes * buffer.GetLength();
    const long long request = std::min<long long>(wanted, Remaining);
    long long delivered = 0;

    // Mono 32-bit float samples already lie as the channel stores them, so they are read straight
    // into it without the conversion block.
    if (IsFloat && BitsPerSample == 32 && Channels == 1 && channels == 1) {
        delivered = Stream->ReadFully(buffer.GetChannel(0), request);
    } else {
        // Blocks hold whole frames: with 6-byte frames, 174762 frames make 1048572 bytes. A frame
        // larger than the block size still gets one.
        const long long blockFrames = std::max<long long>(1, kConversionBlock / frameBytes);
        const long long blockBytes = std::min(request, blockFrames * frameBytes);
        if (mConversionSize < blockBytes) {
            // The result is checked before it replaces the pointer, so on failure the old block is
            // still owned and gets freed. The block only grows and is reused by later calls.
            void* grown = std::realloc(ConversionBuffer, static_cast<size_t>(blockBytes));
            if (grown == nullptr)
                throw MException("", "Out of memory.", 0);
            ConversionBuffer = static_cast<uint8_t*>(grown);
            mConversionSize = blockBytes;
        }
        while (delivered < request) {
            const long long ask = std::min(blockBytes, request - delivered);
            const long long got = Stream->ReadFully(ConversionBuffer, ask);
            const long long frames = got / frameBytes;
            // The division is exact because every earlier pass delivered a full block; only the
            // last pass can end within a frame, and that partial frame is dropped.
            MAudioConvert::FramesInto(buffer, delivered / frameBytes, ConversionBuffer, frames, BitsPerSample,
                                      IsFloat, channels, Channels - channels);
            delivered += got;
            if (got < ask)
                break;
        }
    }
    if (delivered == request) {
        Remaining -= static_cast<int>(request);
        buffer.Shorten(static_cast<int>(request / frameBytes));
        // With 1000 bytes left and 4-byte frames, a 300-frame buffer is shortened to 250 and gives
        // true. A 250-frame buffer is filled exactly and gives false; the next call clears it and
        // gives true.
        return request < wanted;
    }
    buffer.Shorten(static_cast<int>(delivered / frameBytes));
    // The stream ended early, so further calls must not try to read the bytes that were promised.
    Remaining = 0;
    return true;
}

void MAudioBuffer::LoadWAV(MStream& stream)
{
    Clear();
    MWAVReader reader;
    reader.Initialize(stream);
    if (reader.Stream == nullptr)
        MAudioStreams::ThrowInvalid("No data chunk found.");
    BitsPerSample = reader.BitsPerSample;
    SetFloatSource(reader.IsFloat);

    // Never allocate more than the file can hold: a short file may claim a long data chunk.
    MMemoryStream held;
    // The replacement stream may rest on held, which therefore has to live until Read is done.
    reader.Stream = &MAudioStreams::WithKnownSize(stream, reader.DataLength, held);
    const long long available = MAudioStreams::BytesLeft(*reader.Stream);
    const long long frameBytes = static_cast<long long>(reader.Channels) * (reader.BitsPerSample / 8);
    // A chunk claiming 1000000 bytes with only 4000 left gives 1000 frames of 4 bytes.
    const long long frames = std::min<long long>(reader.DataLength, available) / frameBytes;
    Create(reader.Channels, reader.SampleRate, static_cast<int>(frames), 0);
    reader.Read(*this);
    reader.ReleaseConversionBuffer();
}

void MWAVCustomChunks::Load(MStream& stream)
{
    Chunks.Clear();
    ReadHeader(stream);
    long long dataPosition = -1;
    while (!stream.Eof()) {
        uint8_t id[4];
        if (stream.ReadFully(id, 4) < 4)
            ThrowInvalid("No chunk identifier found.");
        const bool isData = IsId(id, "data");
        // Taken after the identifier, so the position is that of the length field.
        if (isData)
            dataPosition = stream.GetPosition();
        uint8_t lengthBytes[4];
        if (stream.ReadFully(lengthBytes, 4) < 4)
            ThrowInvalid("No unknown chunk length found.");
        long long length = static_cast<int32_t>(GetLE32(lengthBytes));
        if (length < 0)
            ThrowInvalid("The file format seems to be broken.");
        if (isData) {
            Skip(stream, length);
            continue;
        }
        length = Even(length);
        if (IsId(id, "fmt ")) {
            Skip(stream, length);
            continue;
        }
        // An oversized chunk is no error: the walk stops, and what was gathered so far stays.
        if (length > kMaxKeptChunk)
            break;
        auto* chunk = new MBuffer;
        Chunks.Add(chunk);
        // The 8 extra bytes hold the identifier and the length. The stored length is the even one,
        // so an odd chunk's pad byte counts as content: 35 is written as 36.
        chunk->Allocate(length + 8);
        auto* bytes = static_cast<uint8_t*>(chunk->data);
        std::memcpy(bytes, id, 4);
        const auto even = static_cast<uint32_t>(length);
        const uint8_t evenBytes[4] = {static_cast<uint8_t>(even), static_cast<uint8_t>(even >> 8),
                                      static_cast<uint8_t>(even >> 16), static_cast<uint8_t>(even >> 24)};
        std::memcpy(bytes + 4, evenBytes, 4);
        // A chunk cut short by the end of the file keeps zeros where its bytes are missing.
        std::memset(bytes + 8, 0, static_cast<size_t>(length));
        stream.ReadFully(bytes + 8, length);
        const uint8_t* content = bytes + 8;
        if (IsId(id, "smpl")) {
            if (length > 0)
                std::memcpy(Sampler, content, static_cast<size_t>(std::min<long long>(length, 36)));
            HasSampler = true;
            if (GetLE32(Sampler + 28) != 0) {
                // Loop records follow the 36 fixed bytes and take 24 each, so the first ends at
                // 60. A chunk of 44 bytes supplies only 8 of them and leaves the rest of Loop as
                // it was.
                if (length >= 37)
                    std::memcpy(Loop, content + 36,
                                static_cast<size_t>(std::min<long long>(length, 60) - 36));
                HasLoop = true;
            }
        } else if (IsId(id, "inst")) {
            // The record has 7 bytes but its even length is 8; the limit keeps the pad byte from
            // overrunning Instrument.
            if (length > 0)
                std::memcpy(Instrument, content, static_cast<size_t>(std::min<long long>(length, 7)));
            HasInstrument = true;
        }
    }
    // Without a data chunk the stream stays where the walk ended.
    if (dataPosition >= 0)
        stream.Seek(dataPosition, MStream::SeekOrigin::Start);
}
