/*
 * Decodes a TGA stream into the bitmap, either as palette indices or as full colours. The header
 * is read straight from the stream; everything after it passes through one ByteSource in file
 * order: identification field, colour map, pixels. Rows land in the order the file holds them and
 * are flipped at the end when they were stored bottom first. The overloads for a path and a
 * resource item both end in the stream version.
 */
#include "graphics/MBitmap.h"

#include "graphics/detail/ImageLimits.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTGAHeaderSize = 18;
constexpr int kBufferSize = 4096;

[[noreturn]] void ThrowCorruptTGA()
{
    throw MException("", "TGA image file is corrupt.", 0);
}

[[noreturn]] void ThrowHeader(const char* what)
{
    throw MException("", MStringFormatter("Invalid file contents. {0}").arg(MStringT<60>(what)), 256);
}

// Hands out the stream's bytes through a buffer of its own: TGA values are a few bytes each.
class ByteSource
{
public:
    // Borrows the stream and reads ahead by up to 4096 bytes, so after a load the stream may stand
    // beyond the picture data.
    explicit ByteSource(MStream& stream) : mStream(stream) {}

    /// The next byte; the stream read error at the end.
    uint8_t Next()
    {
        if (mPosition == mCount && !Refill())
            MStream::ThrowOperatorError();
        return mBuffer[mPosition++];
    }
    /// count bytes into data; the number that arrived.
    int64_t Take(uint8_t* data, int64_t count)
    {
        int64_t done = 0;
        // Buffered bytes go first, then whole refills: 10000 bytes with 100 still buffered can
        // arrive as 100, 4096, 4096 and 1708. A short read just causes another refill; only a
        // refill that brings nothing ends the loop early.
        while (done < count && (mPosition < mCount || Refill())) {
            const int64_t n = std::min<int64_t>(count - done, mCount - mPosition);
            std::memcpy(data + done, mBuffer + mPosition, static_cast<size_t>(n));
            mPosition += static_cast<int>(n);
            done += n;
        }
        return done;
    }

private:
    bool Refill()
    {
        mCount = static_cast<int>(mStream.Read(mBuffer, kBufferSize));
        mPosition = 0;
        return mCount > 0;
    }

    MStream& mStream;
    uint8_t mBuffer[kBufferSize];
    // Equal position and count mean an empty buffer, so the first request refills.
    int mPosition = 0;
    int mCount = 0;
};

// One true-colour pixel of the given depth in the file's encoding.
MColor ReadPixel(ByteSource& source, int depth)
{
    switch (depth) {
    case 32: {
        const uint8_t b = source.Next(), g = source.Next(), r = source.Next(), a = source.Next();
        return {r, g, b, a};
    }
    case 24: {
        const uint8_t b = source.Next(), g = source.Next(), r = source.Next();
        return {r, g, b, 255};
    }
    case 16: {
        const int low = source.Next();
        // The low byte is read in its own statement because the operands of | have no fixed
        // evaluation order. With v = 0xFC00 the pixel is red 248, green 0, blue 0, alpha 128; five
        // bits shifted by 3 reach at most 248.
        const int v = low | source.Next() << 8;
        return {static_cast<uint8_t>(((v >> 10) & 31) << 3), static_cast<uint8_t>(((v >> 5) & 31) << 3),
                static_cast<uint8_t>((v & 31) << 3), static_cast<uint8_t>(v & 0x8000 ? 128 : 0)};
    }
    default: {
        const uint8_t grey = source.Next();
        return {grey, grey, grey, 255};
    }
    }
}

// Run-length packets of values until count are filled; a packet reaching past the end is cut.
// readRaw(out, length) reads a raw packet's values.
template <class Value, class ReadValue, class ReadRaw>
void ReadRuns(ByteSource& source, Value* out, int64_t count, ReadValue read, ReadRaw readRaw)
{
    for (int64_t filled = 0; filled < count;) {
        const int header = source.Next();
        // The low seven bits hold the length less one: 0x85 is a run of 6 equal values, 0x03 a raw
        // packet of 4 separate ones. Capping at count - filled keeps the writes inside out.
        // Packets may cross row ends, since count covers the whole picture.
        const int64_t length = std::min<int64_t>((header & 127) + 1, count - filled);
        // read() is evaluated once here, before the fill, so a run consumes a single value from
        // the file.
        if (header & 128)
            std::fill_n(out + filled, length, read());
        else
            readRaw(out + filled, length);
        filled += length;
    }
}

template <class Value, class ReadValue>
void ReadRuns(ByteSource& source, Value* out, int64_t count, ReadValue read)
{
    ReadRuns(source, out, count, read, [&](Value* values, int64_t length) {
        for (int64_t i = 0; i < length; ++i)
            values[i] = read();
    });
}

template <class Value>
void FlipRows(Value* rows, int width, int height)
{
    // An odd middle row stays in place: height 5 swaps rows 0 and 4, then 1 and 3.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rows + int64_t{y} * width, rows + int64_t{y + 1} * width,
                         rows + int64_t{height - 1 - y} * width);
}

} // namespace

void MBitmap::LoadTGA(MStream& stream, char toRGBA)
{
    Clear();
    uint8_t header[kTGAHeaderSize];
    if (stream.ReadFully(header, kTGAHeaderSize) != kTGAHeaderSize)
        ThrowHeader("No TGA header present.");
    // Created only after the header has been read directly, as its read-ahead would otherwise
    // swallow header bytes.
    ByteSource source(stream);
    for (int i = 0; i < header[0]; ++i) // the identification field
        source.Next();
    const bool mapped = header[1] != 0;
    // Run-length types are the plain ones plus 8, for example 10 for the true-colour type 2.
    const bool runLength = (header[2] & 8) != 0;
    const int mapLength = static_cast<int16_t>(MImageLimits::ReadUInt16LE(header + 5));
    const int entryBits = header[7];
    const int width = MImageLimits::ReadUInt16LE(header + 12);
    const int height = MImageLimits::ReadUInt16LE(header + 14);
    const int depth = header[16];
    const bool topDown = (header[17] & 0x20) != 0;
    if (mapped && (mapLength > 256 || entryBits < 24))
        ThrowHeader("Invalid TGA header.");
    if (!MImageLimits::IsAcceptedSize(width, height))
        ThrowHeader("Invalid TGA header.");
    // An empty picture ends here, without the clip reset and change notice below.
    if (width == 0 || height == 0)
        return;
    // Widened before multiplying, so the product is not computed in int.
    const int64_t count = int64_t{width} * height;

    if (mapped) {
        MPalette palette;
        // Entries the file does not supply stay white, so an index byte past the map's end still
        // finds a defined colour.
        std::fill_n(palette.entries, 256, MColor(255, 255, 255, 255));
        if (entryBits == 24 || entryBits == 32)
            for (int i = 0; i < mapLength; ++i)
                palette[i] = ReadPixel(source, entryBits);
        // Matters only for files with a colour map: set, each index is looked up now and the
        // bitmap holds colours; clear, the indices are kept beside the palette.
        if (toRGBA) {
            Create({width, height});
            MColor* pixels = GetPixels();
            const auto readEntry = [&] { return palette[source.Next()]; };
            if (runLength)
                ReadRuns(source, pixels, count, readEntry);
            else
                for (int64_t i = 0; i < count; ++i)
                    pixels[i] = readEntry();
        } else {
            CreatePalletized({width, height}, palette);
            uint8_t* indices = GetIndices();
            if (runLength) {
                // A raw packet of indices is one read; cut short, the file is corrupt.
                ReadRuns(
                    source, indices, count, [&] { return source.Next(); },
                    [&](uint8_t* values, int64_t length) {
                        if (source.Take(values, length) != length)
                            ThrowCorruptTGA();
                    });
            } else if (source.Take(indices, count) != count) {
                ThrowCorruptTGA();
            }
        }
    } else {
        // From here a read error leaves a partly filled bitmap whose rows are not yet flipped.
        Create({width, height});
        MColor* pixels = GetPixels();
        const bool known = depth == 8 || depth == 16 || depth == 24 || depth == 32;
        if (!known) {
            // Nothing to read: the picture stays white.
        } else if (runLength) {
            ReadRuns(source, pixels, count, [&] { return ReadPixel(source, depth); });
        } else if (depth == 32) {
            // The file's four-byte pixels are read in bulk into the pixel memory, then their
            // channels are reordered in place, which avoids a ReadPixel call for each one.
            if (source.Take(reinterpret_cast<uint8_t*>(pixels), count * 4) != count * 4)
                ThrowCorruptTGA();
            SwapToGetRGBA();
        } else {
            for (int64_t i = 0; i < count; ++i)
                pixels[i] = ReadPixel(source, depth);
        }
    }
    if (!topDown) {
        // Rows of a palettized bitmap are one-byte indices, the others MColor values, so the flip
        // must use the matching buffer.
        if (mPalletized)
            FlipRows(GetIndices(), width, height);
        else
            FlipRows(GetPixels(), width, height);
    }
    ClearClipRect();
    SetChanged();
}

void MBitmap::LoadTGA(const MStringT<60>& path, char toRGBA)
{
    MFileStream file(path, MFileMode::Read);
    LoadTGA(file, toRGBA);
}

void MBitmap::LoadTGA(MResourceLibrary::Item& item, char toRGBA)
{
    LoadTGA(item.GetStream(), toRGBA);
}
