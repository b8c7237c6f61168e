#include "kernel/MEncoding.h"

#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MStream.h"
#include "kernel/MStreamReader.h"
#include "kernel/MStreamWriter.h"
#include "kernel/MStringCompare.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MUTF8.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace MEncoding {
namespace {

constexpr int kLinePiece = 64;

// Texts count in 32 bits: a longer buffer is refused rather than overflowing a count.
int CheckedCount(long long count)
{
    if (count >= INT_MAX)
        throw std::bad_alloc();
    return count <= 0 ? 0 : static_cast<int>(count);
}

// Gathers a line in pieces of 64 characters: CR is dropped, LF or a zero character ends it.
class LineBuilder
{
public:
    explicit LineBuilder(MStringT<60>& line) : mLine(line) { mLine = MStringT<60>(); }

    /// Takes one decoded character; ignores characters after the line end.
    void Put(char16_t c)
    {
        if (mEnded || c == u'\r')
            return;
        if (c == 0 || c == u'\n') {
            mEnded = true;
            return;
        }
        mPiece[mUsed++] = c;
        if (mUsed == kLinePiece) {
            mLine.AppendString(mPiece, kLinePiece);
            mUsed = 0;
        }
    }
    bool IsEnded() const { return mEnded; }
    /// Appends the partly filled piece; true when the line counts (ended, or holds characters).
    bool Finish()
    {
        mLine.AppendString(mPiece, mUsed);
        return mEnded || !mLine.IsEmpty();
    }

private:
    MStringT<60>& mLine;
    MChar mPiece[kLinePiece];
    int mUsed = 0;
    bool mEnded = false;
};

// Feeds decoded characters to a line until it ends. The end of the data, like any failure of the
// stream, ends the last line: the reader reports both as an MException.
template <class Feed>
char ReadLineWith(MStreamReader& reader, MStringT<60>& line, Feed feed)
{
    LineBuilder builder(line);
    try {
        while (!builder.IsEnded())
            feed(reader, builder);
    } catch (const MException&) {
    }
    return builder.Finish() ? 1 : 0;
}

// Whole-text comparison that ignores ASCII case and diacritics.
bool EqualsFolded(const MStringT<60>& text, const char* name)
{
    const int length = static_cast<int>(std::strlen(name));
    if (text.GetLength() != length)
        return false;
    return text.VisitText(
        [&](const auto* chars) { return MStringCompare::Folded(chars, name, length) == 0; });
}

// Encodes into one buffer sized for the worst case, then shrinks it to the bytes written.
template <class Write>
MBuffer EncodeInto(long long worstCase, char terminate, int unitSize, Write write)
{
    MBuffer buffer;
    buffer.Allocate(worstCase + unitSize);
    long long used = 0;
    write([&](uint8_t byte) { buffer.data[used++] = byte; });
    if (terminate) {
        for (int i = 0; i < unitSize; ++i)
            buffer.data[used++] = 0;
    }
    buffer.Allocate(used);
    return buffer;
}

template <std::size_t... I>
constexpr std::array<TableCodec, kTableCount> MakeTableCodecs(std::index_sequence<I...>)
{
    return {TableCodec(EncodingTables[I])...};
}

CodecSet& GetRegistry()
{
    return MGlobalsInstance().Codecs;
}

} // namespace

CodecSet::CodecSet() : tables(MakeTableCodecs(std::make_index_sequence<kTableCount>())) {}

// --- Codec ----------------------------------------------------------------------------------

void Codec::ReadHeader(MStream&) const {}

void Codec::WriteHeader(MStream&) const {}

void Codec::WriteLine(MStreamWriter& writer, const MStringT<60>& text) const
{
    // Written apart rather than appended, so a lone surrogate at the end cannot take the line end.
    WriteText(writer, text);
    WriteText(writer, MStringT<60>("\n"));
}

// --- ASCII ----------------------------------------------------------------------------------

MStringT<60> ASCIICodec::GetName() const
{
    return MStringT<60>("ascii");
}

MStringT<60> ASCIICodec::Decode(const MBuffer& buffer) const
{
    const int size = CheckedCount(buffer.size);
    MStringT<60> text;
    if (size > 0)
        text.AppendString(reinterpret_cast<const char*>(buffer.data),
                          static_cast<int>(strnlen(reinterpret_cast<const char*>(buffer.data), size)));
    return text;
}

MBuffer ASCIICodec::Encode(const MStringT<60>& text, char terminate) const
{
    return text.CreateASCII(terminate);
}

char ASCIICodec::ReadLine(MStreamReader& reader, MStringT<60>& line) const
{
    return ReadLineWith(reader, line,
                        [](MStreamReader& r, LineBuilder& builder) { builder.Put(r.ReadByte()); });
}

void ASCIICodec::WriteText(MStreamWriter& writer, const MStringT<60>& text) const
{
    text.VisitText([&](const auto* chars) {
        for (int i = 0; i < text.GetLength(); ++i)
            writer.WriteByte(static_cast<uint8_t>(MCharCode(chars[i])));
    });
}

// --- UTF-8 ----------------------------------------------------------------------------------

MStringT<60> UTF8Codec::GetName() const
{
    return MStringT<60>("utf8");
}

MStringT<60> UTF8Codec::Decode(const MBuffer& buffer) const
{
    const int size = CheckedCount(buffer.size);
    MStringT<60> text;
    if (size == 0)
        return text;
    // The text ends at a zero byte, the only byte that gives the character 0.
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data);
    const auto* zero = static_cast<const uint8_t*>(std::memchr(bytes, 0, static_cast<std::size_t>(size)));
    const int used = zero ? static_cast<int>(zero - bytes) : size;
    // A byte never gives more than one character: a broken sequence's U+0001 stands for its
    // lead byte, a surrogate pair for four bytes.
    text.PrepareToModifyAndResize(used + 1);
    MUTF8Decoder decoder;
    auto* chars = reinterpret_cast<char16_t*>(text.GetCharacters());
    int length = static_cast<int>(decoder.PutBytes(bytes, static_cast<std::size_t>(used), chars));
    // A sequence cut by the zero byte is broken; one cut by the end of the data is dropped.
    if (zero && decoder.IsPending())
        chars[length++] = kUTF8BrokenCharacter;
    text.SetLength(length);
    return text;
}

MBuffer UTF8Codec::Encode(const MStringT<60>& text, char terminate) const
{
    MBuffer buffer;
    buffer.Allocate(3LL * text.GetLength() + 1);
    std::size_t used = 0;
    text.VisitText([&](const auto* chars) {
        used = MEncodeUTF8To(chars, text.GetLength(), reinterpret_cast<uint8_t*>(buffer.data));
    });
    if (terminate)
        buffer.data[used++] = 0;
    buffer.Allocate(static_cast<long long>(used));
    return buffer;
}

char UTF8Codec::ReadLine(MStreamReader& reader, MStringT<60>& line) const
{
    MUTF8Decoder decoder;
    return ReadLineWith(reader, line, [&](MStreamReader& r, LineBuilder& builder) {
        decoder.Put(r.ReadByte(), [&](char16_t c) { builder.Put(c); });
    });
}

void UTF8Codec::WriteText(MStreamWriter& writer, const MStringT<60>& text) const
{
    text.VisitText([&](const auto* chars) {
        MEncodeUTF8Chunks(chars, text.GetLength(), [&](const uint8_t* bytes, std::size_t count) {
            writer.WriteBytes(bytes, static_cast<long long>(count));
        });
    });
}

// --- UTF-16 ---------------------------------------------------------------------------------

MStringT<60> UTF16Codec::GetName() const
{
    return MStringT<60>("utf16");
}

MStringT<60> UTF16Codec::Decode(const MBuffer& buffer) const
{
    const int units = CheckedCount(buffer.size) / 2;
    MStringT<60> text;
    if (units == 0)
        return text;
    text.PrepareToModifyAndResize(units);
    MChar* chars = text.GetCharacters();
    int length = 0;
    for (; length < units; ++length) {
        const char16_t unit =
            static_cast<char16_t>(buffer.data[2 * length] | buffer.data[2 * length + 1] << 8);
        if (unit == 0)
            break;
        chars[length] = unit;
    }
    text.SetLength(length);
    return text;
}

MBuffer UTF16Codec::Encode(const MStringT<60>& text, char terminate) const
{
    return EncodeInto(2LL * text.GetLength(), terminate, 2, [&](auto put) {
        text.VisitText([&](const auto* chars) {
            for (int i = 0; i < text.GetLength(); ++i) {
                const char16_t c = MCharCode(chars[i]);
                put(static_cast<uint8_t>(c & 0xFF));
                put(static_cast<uint8_t>(c >> 8));
            }
        });
    });
}

void UTF16Codec::ReadHeader(MStream& stream) const
{
    uint8_t header[2];
    for (uint8_t& byte : header) {
        if (stream.Read(&byte, 1) != 1)
            MStream::ThrowOperatorError();
    }
    if (header[0] != 0xFF || header[1] != 0xFE)
        throw MException("", "Invalid UTF8 header.", 0);
}

void UTF16Codec::WriteHeader(MStream& stream) const
{
    const uint8_t header[2] = {0xFF, 0xFE};
    stream.Write(&header[0], 1);
    stream.Write(&header[1], 1);
}

char UTF16Codec::ReadLine(MStreamReader& reader, MStringT<60>& line) const
{
    return ReadLineWith(reader, line,
                        [](MStreamReader& r, LineBuilder& builder) { builder.Put(r.ReadUInt16()); });
}

void UTF16Codec::WriteText(MStreamWriter& writer, const MStringT<60>& text) const
{
    text.VisitText([&](const auto* chars) {
        for (int i = 0; i < text.GetLength(); ++i)
            writer.WriteValue(MCharCode(chars[i]));
    });
}

// --- Tables ---------------------------------------------------------------------------------

MStringT<60> TableCodec::GetName() const
{
    return MStringT<60>(mTable->GetName());
}

MStringT<60> TableCodec::Decode(const MBuffer& buffer) const
{
    MStringT<60> text;
    DecodeWithTable(*mTable, buffer.data, CheckedCount(buffer.size), text);
    return text;
}

MBuffer TableCodec::Encode(const MStringT<60>& text, char terminate) const
{
    return EncodeInto(text.GetLength(), terminate, 1, [&](auto put) {
        text.VisitText([&](const auto* chars) { EncodeTableText(*mTable, chars, text.GetLength(), put); });
    });
}

char TableCodec::ReadLine(MStreamReader& reader, MStringT<60>& line) const
{
    return ReadLineWith(reader, line, [this](MStreamReader& r, LineBuilder& builder) {
        builder.Put(DecodeTableByte(*mTable, r.ReadByte()));
    });
}

void TableCodec::WriteText(MStreamWriter& writer, const MStringT<60>& text) const
{
    text.VisitText([&](const auto* chars) {
        EncodeTableText(*mTable, chars, text.GetLength(), [&](uint8_t byte) { writer.WriteByte(byte); });
    });
}

// --- Registry -------------------------------------------------------------------------------

const Codec* GetCodec(const MStringT<60>& name)
{
    CodecSet& registry = GetRegistry();
    if (name.IsEmpty())
        return &registry.ascii;
    if (EqualsFolded(name, "utf8") || EqualsFolded(name, "utf-8"))
        return &registry.utf8;
    if (EqualsFolded(name, "utf16") || EqualsFolded(name, "utf-16"))
        return &registry.utf16;
    // The table codecs are bound when the registry is built; the flag only records first use.
    registry.registered.store(true, std::memory_order_release);
    const EncodingTable* table = FindTable(name);
    if (table == nullptr)
        throw MException("", MStringFormatter("No codec found for encoding {0}.").arg(name), 0);
    return &registry.tables[static_cast<size_t>(table - EncodingTables)];
}

void Clear()
{
    GetRegistry().registered.store(false, std::memory_order_release);
    for (const EncodingTable& table : EncodingTables)
        table.ReleaseReverseMap();
}

bool IsRegistered()
{
    return GetRegistry().registered.load(std::memory_order_acquire);
}

} // namespace MEncoding
