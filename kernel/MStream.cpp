/*
 * Gives a byte stream its default behaviour. The primitive operations raise a service error until
 * a derived class overrides them, while zero filling, line reading, text output, forward seeking,
 * copying and comparing are built on the virtual Read, Write, GetPosition and GetSize. Block-wise
 * readers go through ReadFully, which gathers short reads, so a short count from it means the
 * stream has ended. The class keeps no data of its own: each helper moves the derived stream's
 * position directly.
 */
#include "kernel/MStream.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MUTF8.h"
#include "kernel/detail/StreamMath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr long long kSpaceChunk = 1024;
constexpr long long kSeekChunk = 1024;
constexpr long long kCopyBlock = 65536;
constexpr long long kCompareBlock = 4096;

} // namespace

MStream* MStream::GetStream()
{
    ThrowServiceError("return substream");
}

void MStream::Write(const void* /*data*/, long long /*count*/)
{
    ThrowServiceError("write to stream");
}

void MStream::WriteSpace(long long count)
{
    // One shared block of zeros serves all calls: a count of 2500 goes out as 1024, 1024 and 452
    // bytes.
    static constexpr unsigned char kZeros[kSpaceChunk] = {};
    while (count > 0) {
        const long long piece = std::min(count, kSpaceChunk);
        Write(kZeros, piece);
        count -= piece;
    }
}

long long MStream::Read(void* /*data*/, long long /*count*/)
{
    ThrowServiceError("read from stream");
}

int MStream::ReadLineToBuffer(char* buffer, long long size)
{
    if (size < 0)
        throw MException("", "Trying to read a string of negative size.", 0);
    // Tested before anything is stored, because a buffer of size 0 has no room even for the
    // terminator.
    if (size == 0)
        return kLineComplete;
    int result = kLineAtEnd;
    char* out = buffer;
    // One byte stays reserved for the terminator. With size 4 and "abcdef", "abc" is stored and
    // the next call starts at "d"; with "abc\n" the next call finds just the line end and returns
    // an empty, complete line.
    for (long long room = size; room > 1;) {
        unsigned char byte;
        // Reading single bytes leaves the stream exactly behind the line end, with nothing taken
        // from the next line.
        if (Read(&byte, 1) <= 0) {
            *out = 0;
            return result;
        }
        if (byte == 0 || byte == '\n') {
            *out = 0;
            return kLineComplete;
        }
        // A dropped CR uses no room and does not count as content, so a lone CR before the end
        // still gives kLineAtEnd.
        if (byte == '\r')
            continue;
        *out++ = static_cast<char>(byte);
        --room;
        result = kLineComplete;
    }
    *out = 0;
    return kLineBufferFull;
}

void MStream::WriteText(const MStringT<60>& text)
{
    if (text.GetKind() == MStringStorageKind::Literal) {
        Write(text.GetLiteralText(), text.GetLength());
        return;
    }
    MEncodeUTF8Chunks(text.GetText16(), text.GetLength(), [&](const uint8_t* bytes, std::size_t count) {
        Write(bytes, static_cast<int>(count));
    });
}

void MStream::WriteLine(const MStringT<60>& text, char unixLineEnd)
{
    WriteText(text);
    if (unixLineEnd)
        Write("\n", 1);
    else
        Write("\r\n", 2);
}

void MStream::Seek(long long offset, SeekOrigin origin)
{
    using StreamMath::SaturatingAdd;
    // Every origin is turned into a distance from the current position, since the base can only
    // skip ahead. At position 100 of 500 bytes, offset -50 from End gives 350 bytes to read and
    // discard.
    long long distance;
    switch (origin) {
    case SeekOrigin::Start:
        distance = SaturatingAdd(offset, -GetPosition());
        break;
    case SeekOrigin::Current:
        distance = offset;
        break;
    case SeekOrigin::End:
        distance = SaturatingAdd(offset, SaturatingAdd(GetSize(), -GetPosition()));
        break;
    default:
        ThrowInvalidSeekOrigin();
    }
    if (distance < 0)
        ThrowServiceError("backward seek in a stream");
    unsigned char scratch[kSeekChunk];
    while (distance > 0) {
        const long long piece = std::min(distance, kSeekChunk);
        if (ReadFully(scratch, piece) < piece)
            return; // the stream ended: not an error
        distance -= piece;
    }
}

long long MStream::GetPosition()
{
    ThrowServiceError("get stream position");
}

void MStream::Flush()
{
    ThrowServiceError("flush stream");
}

bool MStream::Eof()
{
    ThrowServiceError("end of stream test");
}

void MStream::Truncate()
{
    ThrowServiceError("truncate stream");
}

long long MStream::GetSize()
{
    ThrowServiceError("stream size detection");
}

bool MStream::IsOpen()
{
    return true;
}

long long MStream::CopyTo(MStream& target, long long count)
{
    // The block is no larger than the copy needs, and a negative count gives an empty block and a
    // result of 0. A count of 100000 moves 65536 bytes, then 34464.
    std::vector<unsigned char> block(static_cast<size_t>(std::clamp(count, 0LL, kCopyBlock)));
    long long total = 0;
    while (total < count) {
        const long long piece = std::min(count - total, kCopyBlock);
        const long long got = ReadFully(block.data(), piece);
        if (got > 0)
            target.Write(block.data(), got);
        total += got;
        if (got < piece)
            break;
    }
    return total;
}

int MStream::Compare(MStream& other)
{
    std::vector<unsigned char> mine(kCompareBlock);
    std::vector<unsigned char> theirs(kCompareBlock);
    int result = 0;
    for (;;) {
        // Full blocks from both sides keep the comparison aligned however the streams split their
        // reads. Lengths are compared before contents: 5000 against 4500 bytes, equal in the first
        // block, gives 904 - 404 = 500.
        const long long mineCount = ReadFully(mine.data(), kCompareBlock);
        const long long theirCount = other.ReadFully(theirs.data(), kCompareBlock);
        if (mineCount != theirCount)
            return static_cast<int>(mineCount - theirCount);
        result = std::memcmp(mine.data(), theirs.data(), static_cast<size_t>(mineCount));
        // A full, equal block proves nothing about what follows, so the loop goes on; a short one
        // means both streams have ended.
        if (result != 0 || mineCount < kCompareBlock)
            break;
    }
    Seek(0, SeekOrigin::Start);
    other.Seek(0, SeekOrigin::Start);
    return result;
}

void MStream::ThrowOperatorError()
{
    throw MException("", "Could not read the required data from stream.", 256);
}

void MStream::ThrowServiceError(const char* service)
{
    throw MException("", MStringFormatter("Service \"{0}\" is not implemented.").arg(MStringT<60>(service)),
                     1);
}

long long MStream::GetSeekBase(SeekOrigin origin, long long position, long long size)
{
    switch (origin) {
    case SeekOrigin::Start:
        return 0;
    case SeekOrigin::Current:
        return position;
    case SeekOrigin::End:
        return size;
    }
    // Reached only by a value outside the enumeration, as each case returns.
    ThrowInvalidSeekOrigin();
}

void MStream::ThrowInvalidSeekOrigin()
{
    throw MException("", "Invalid seek origin.", 2);
}

long long MStream::ReadFully(void* data, long long count)
{
    // Some streams (decompressors, windows, network) deliver less than asked before their end;
    // block-wise readers must not mistake that for the end.
    auto* out = static_cast<unsigned char*>(data);
    long long total = 0;
    while (total < count) {
        const long long got = Read(out + total, count - total);
        if (got <= 0)
            break;
        // The cap keeps total within count even if Read reports more than it was asked for, so out
        // + total never leaves the caller's memory.
        total += std::min(got, count - total);
    }
    return total;
}
