// The text forms of MStream: line reading, the rest of a stream as text, hexadecimal or Base64,
// and bytes written from hexadecimal or Base64 text.
#include "kernel/MStream.h"

#include "kernel/MBase64.h"
#include "kernel/MBuffer.h"
#include "kernel/MEncoding.h"
#include "kernel/MException.h"
#include "kernel/MStreamReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Includes the terminator, so a piece carries at most 255 characters.
constexpr int kLinePiece = 256;
constexpr long long kStringPiece = 256;
constexpr long long kHexaPiece = 128;
constexpr long long kBase64Piece = 192; // a multiple of 3: "=" fill only after the last piece
constexpr int kHexaChunk = 256;

// Strings count in 32 bits; a longer text from a stream is refused rather than overflowing.
void CheckTextLength(size_t length)
{
    // Callers check as the text grows, which keeps the int casts in both MakeString overloads from
    // overflowing.
    if (length > static_cast<size_t>(INT_MAX))
        throw std::bad_alloc();
}

// Control characters 1 to 8 and 11 to 31; tab and line feed stay.
bool IsBadCharacter(char16_t c)
{
    // CR (13) lies in the second range, so CR LF line ends shrink to LF. Zero is not matched;
    // GetString has already turned it into a line feed by then.
    return (c >= 1 && c <= 8) || (c >= 11 && c <= 31);
}

void RemoveBadCharacters(std::string& bytes)
{
    std::erase_if(bytes, [](char c) { return IsBadCharacter(static_cast<unsigned char>(c)); });
}

MStringT<60> MakeString(const std::string& bytes)
{
    MStringT<60> text;
    text.AppendString(bytes.data(), static_cast<int>(bytes.size()));
    return text;
}

MStringT<60> MakeString(const std::u16string& chars)
{
    return MStringT<60>::CreateUTF16(chars.data(), static_cast<int>(chars.size()));
}

} // namespace

bool MStream::ReadLine(MStringT<60>& line, char utf8)
{
    line = MStringT<60>();
    std::string bytes;
    char piece[kLinePiece];
    int result;
    do {
        result = ReadLineToBuffer(piece, kLinePiece);
        // A zero byte ends a line and is never stored, so strnlen finds the true length of the
        // piece.
        bytes.append(piece, strnlen(piece, kLinePiece));
        CheckTextLength(bytes.size());
    } while (result == kLineBufferFull);
    // Collected whole, so that a UTF-8 sequence split between two pieces decodes.
    if (utf8) {
        MBuffer buffer;
        buffer.Attach(bytes.data(), static_cast<long long>(bytes.size()));
        line = MEncoding::UTF8Codec().Decode(buffer);
    } else
        line = MakeString(bytes);
    // The result alone is not enough: a last line of exactly 255 bytes without a line end fills
    // the first piece, and the second call then reports kLineAtEnd although there is a line to
    // deliver.
    return !line.IsEmpty() || result != kLineAtEnd;
}

MStringT<60> MStream::ReadLine(char utf8)
{
    MStringT<60> line;
    if (!ReadLine(line, utf8))
        throw MException("", "Could not load a line from stream.", 256);
    return line;
}

MStringT<60> MStream::GetString(char fromStart)
{
    // The base Seek refuses to go backward, so rewinding a stream that has already been read needs
    // a class with its own Seek.
    if (fromStart)
        Seek(0, SeekOrigin::Start);
    std::string bytes;
    char piece[kStringPiece];
    for (;;) {
        // The cap keeps the loop below inside piece, whatever count Read reports.
        const long long got = std::min(Read(piece, kStringPiece), kStringPiece);
        if (got <= 0)
            break;
        for (long long i = 0; i < got; ++i)
            bytes.push_back(piece[i] == 0 ? '\n' : piece[i]);
        CheckTextLength(bytes.size());
    }
    RemoveBadCharacters(bytes);
    return MakeString(bytes);
}

MStringT<60> MStream::GetStringUTF8(char fromStart)
{
    if (fromStart)
        Seek(0, SeekOrigin::Start);
    // The reader takes bytes ahead of the line being decoded; that does no harm here, as the loop
    // runs until the codec finds no more lines.
    MStreamReader reader(*this, MStreamReader::kDefaultCapacity);
    const MEncoding::Codec& codec = *MEncoding::GetCodec(MStringT<60>("utf-8"));
    std::u16string text;
    MStringT<60> line;
    while (codec.ReadLine(reader, line)) {
        line.VisitText([&](const auto* chars) {
            for (int i = 0; i < line.GetLength(); ++i)
                text.push_back(MCharCode(chars[i]));
        });
        // Added after the last line too, so "a" without a line end comes back as "a" and a line
        // feed.
        text.push_back(u'\n');
        CheckTextLength(text.size());
    }
    // Done on decoded characters and after the line feeds are added, which the filter leaves in
    // place.
    std::erase_if(text, IsBadCharacter);
    return MakeString(text);
}

MStringT<60> MStream::GetHexaString(char fromStart)
{
    if (fromStart)
        Seek(0, SeekOrigin::Start);
    std::string text;
    unsigned char piece[kHexaPiece];
    for (;;) {
        const long long got = std::min(Read(piece, kHexaPiece), kHexaPiece);
        if (got <= 0)
            break;
        for (long long i = 0; i < got; ++i) {
            // High half first, the order WriteBinarizedHexaString expects: 0x3F becomes "3F".
            text.push_back(MChar::HexaCharacters[piece[i] >> 4]);
            text.push_back(MChar::HexaCharacters[piece[i] & 15]);
        }
        CheckTextLength(text.size());
    }
    return MakeString(text);
}

MStringT<60> MStream::GetBASE64String(char fromStart, char dollar)
{
    if (fromStart)
        Seek(0, SeekOrigin::Start);
    std::string text = dollar ? "$" : "";
    unsigned char piece[kBase64Piece];
    // Three bytes become four characters, so a full piece of 192 encodes to exactly 256.
    char encoded[kBase64Piece / 3 * 4];
    for (;;) {
        // Whole pieces even from streams that deliver less per Read: fill inside the text would
        // end its decoding there.
        const long long got = ReadFully(piece, kBase64Piece);
        if (got <= 0)
            break;
        text.append(encoded, MBase64::Encode(piece, static_cast<int>(got), encoded));
        CheckTextLength(text.size());
        // A short piece is the last one. For 200 bytes, 192 give 256 characters without fill, and
        // the remaining 8 give 12 ending in one "=".
        if (got < kBase64Piece)
            break;
    }
    return MakeString(text);
}

int MStream::WriteBinarizedHexaString(const MStringT<60>& text)
{
    // Integer division drops an odd last character: "3F7" holds one pair and writes the single
    // byte 0x3F.
    const int pairs = text.GetLength() / 2;
    text.VisitText([&](const auto* chars) {
        unsigned char chunk[kHexaChunk];
        int used = 0;
        for (int i = 0; i < pairs; ++i) {
            const char16_t high = MCharCode(chars[2 * i]);
            const char16_t low = MCharCode(chars[2 * i + 1]);
            const int highValue = MGetHexaDigitValue(high);
            const int lowValue = MGetHexaDigitValue(low);
            // Both digits are checked before the byte is built, and when both are bad the error is
            // that of the first.
            if (highValue < 0 || lowValue < 0) {
                // The bytes before the bad character are written, then the character's own error.
                if (used > 0)
                    Write(chunk, used);
                (void)MChar(highValue < 0 ? high : low).ConvertHexaToNumber();
            }
            // "A5" gives 10 << 4 | 5, which is 0xA5.
            chunk[used++] = static_cast<unsigned char>(highValue << 4 | lowValue);
            // Full chunks go out at once and the rest after the loop: 1000 pairs make three writes
            // of 256 bytes and one of 232.
            if (used == kHexaChunk) {
                Write(chunk, used);
                used = 0;
            }
        }
        if (used > 0)
            Write(chunk, used);
    });
    return pairs;
}

int MStream::WriteBinarizedBASE64String(MStringT<60> text, char detect)
{
    // Must come before the look at text[0], which an empty text does not have.
    if (text.IsEmpty())
        return 0;
    int start = 0;
    if (detect) {
        // Without the "$" mark the text is taken as hexadecimal, and the errors of that method
        // pass to the caller.
        if (text[0] != u'$')
            return WriteBinarizedHexaString(text);
        start = 1;
    }
    const int length = text.GetLength() - start;
    // Rounded up to whole groups of four characters, three bytes each, so an incomplete last group
    // has room too: 5 characters reserve 6 bytes. This is an upper bound; "$QUI=" reserves 3 bytes
    // and decodes to the 2 bytes of "AB".
    std::vector<unsigned char> bytes(static_cast<size_t>((length + 3) / 4) * 3);
    const int count = text.VisitText(
        [&](const auto* chars) { return MBase64::Decode(chars + start, length, bytes.data()); });
    // Only the decoded count is written, not the reserved size, and a text that yields no bytes
    // causes no Write.
    if (count > 0)
        Write(bytes.data(), count);
    return count;
}
