// The MBX byte form of MXmlItem, its compressed and "$" forms, and loading by content.
//
// MBX: the magic 00 "MBX", then the root's element record: "X" and the zero-terminated name,
// per attribute "A", the zero-terminated name and the tagged value, "V" and the tagged value
// when the value is not empty, the children's records, and "/" ("~" for the root).
#include "xml/MXmlItem.h"

#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MInflatedBuffer.h"
#include "io/MInflatedPieces.h"
#include "io/MMemoryStream.h"
#include "io/MStreamPieces.h"
#include "kernel/MException.h"
#include "kernel/MStreamWriter.h"
#include "xml/detail/Arena.h"
#include "xml/detail/ByteScan.h"
#include "xml/detail/MbxWindow.h"
#include "xml/detail/PoolScope.h"
#include "xml/detail/StoredForms.h"
#include "xml/detail/TreeWalk.h"
#include "xml/detail/Utf8Names.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <typeinfo>

#include <emmintrin.h>

namespace {

constexpr unsigned char kMagic[4] = {0x00, 'M', 'B', 'X'};
/// Loads of at least this many bytes take their objects from arena blocks; small ones (settings,
/// presets) stay in the pools.
constexpr long long kArenaLoadSize = 256 << 10;
// A load judges its size by the bytes it first sees: a large one read in pieces must show at
// least this much in its first piece, or it builds its tree slot by slot from the pools (several
// times as slow).
static_assert(MPieceRing::kPieceSize - static_cast<long long>(sizeof kMagic) >= kArenaLoadSize);

[[noreturn]] void ThrowMBX(const char* message)
{
    throw MException("", message, 0);
}

/// The attribute name of an "A" record: one byte per character; a name holding a blank loses
/// every character of code 32 or below.
MStringT<24> DecodeAttributeName(const unsigned char* bytes, int length)
{
    MStringT<24> name;
    name.AppendString(reinterpret_cast<const char*>(bytes), length);
    if (std::memchr(bytes, ' ', static_cast<size_t>(length)) == nullptr)
        return name;
    MStringT<60> spaced(name);
    spaced.CutOffInsideT<MStringT<60>::CutOffClassificators::Whitespace>();
    return spaced;
}

/// Bytes the record at start needs in all, as far as the bytes there tell: more than they hold
/// when the record goes on past them (the window then reads on), at most what they hold when
/// the record is complete or plainly broken (its error then stands).
long long GetRecordLength(const MBuffer& buffer, long long start)
{
    const long long held = buffer.size - start;
    auto past = [held](long long needed) { return needed > held ? needed : held + 1; };
    // Bytes up to and including the zero after offset; one more than held when none follows.
    auto terminated = [&](long long offset) {
        if (offset >= held)
            return offset + 1;
        const void* zero = std::memchr(buffer.data + start + offset, 0, static_cast<size_t>(held - offset));
        return zero == nullptr ? held + 1
                               : static_cast<const unsigned char*>(zero) - (buffer.data + start) + 1;
    };
    // Bytes up to the end of a stored size of T and the count it gives.
    auto counted = [&]<class T>(long long offset, T*) -> long long {
        const long long end = offset + static_cast<long long>(sizeof(T));
        if (end > held)
            return end;
        T count;
        std::memcpy(&count, buffer.data + start + offset, sizeof count);
        if (count < 0)
            return end;
        return static_cast<long long>(count) > LLONG_MAX - end ? LLONG_MAX : end + count;
    };
    auto value = [&](long long offset) -> long long {
        if (offset >= held)
            return offset + 1;
        switch (buffer.data[start + offset]) {
        case '1':
            return past(offset + 2);
        case '2':
            return past(offset + 3);
        case '4':
        case 'f':
            return past(offset + 5);
        case '8':
        case 'd':
            return past(offset + 9);
        case 's':
            return terminated(offset + 1);
        case 'u':
        case 'b':
        case 'z':
        case 'x':
            return counted(offset + 1, static_cast<int32_t*>(nullptr));
        case 'B':
        case 'Z':
        case 'X':
            return counted(offset + 1, static_cast<int64_t*>(nullptr));
        default:
            return offset + 1;
        }
    };
    if (held < 1)
        return 1;
    switch (buffer.data[start]) {
    case 'X':
        return terminated(1);
    case 'A': {
        const long long name = terminated(1);
        return name > held ? name : value(name);
    }
    case 'V':
        return value(1);
    default:
        return 1;
    }
}

/// 16 bytes of ones, then 16 of zeros: the 16 bytes from 16 - n on keep the first n bytes.
alignas(32) constexpr unsigned char kKeepMasks[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline __m128i KeepMask(int n)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepMasks + 16 - n));
}

/// The length of the zero-terminated name or text at position, scanned here 16 bytes at a
/// time (SSE2, which every x86-64 processor has) when the bytes are there.
inline int GetNameLength(const unsigned char* data, long long size, const MBuffer& buffer, long long position)
{
    for (long long at = position; at + 16 <= size && at - position < 256; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const unsigned zeros =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        if (zeros != 0)
            return static_cast<int>(at - position) + std::countr_zero(zeros);
    }
    return buffer.GetStringLength(position); // long, cut or past the end: its errors stand
}

/// The shared names of a load by their bytes: files repeat a few names over and over, and a
/// name found here needs neither decoding nor a look-up in the name table. Direct-mapped over
/// the bytes as they stand, since element and attribute names decode differently; short names
/// are found by one 16-byte comparison of their keys (the name and its zero, the rest cleared).
template <class Text, Text (*Decode)(const unsigned char*, int)>
class RecentNames
{
public:
    RecentNames()
    {
        // A key always holds a zero byte: all ones matches none, whatever the mask keeps.
        for (KeySlot& slot : mKeySlots) {
            slot.key = _mm_set1_epi8(-1);
            slot.mask = _mm_setzero_si128();
        }
    }

    /// The zero-terminated name at position and its length; hint is the slot the name of the
    /// same place had last time (records repeat their names in the same order), tried first
    /// and set to the slot found.
    [[gnu::always_inline]] const MSharedNameT<Text>& Get(const unsigned char* data, long long size,
                                                         const MBuffer& buffer, long long position,
                                                         unsigned& hint, int& length)
    {
        if (position + 16 <= size) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position));
            // The predicted slot masks the bytes by its own length: no scan for the zero first.
            const KeySlot& predicted = mKeySlots[hint];
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, predicted.mask), predicted.key)) ==
                0xFFFF) {
                length = predicted.length;
                return predicted.name;
            }
            const unsigned zeros =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
            if (zeros != 0) {
                length = std::countr_zero(zeros);
                return GetHashed(data + position, _mm_and_si128(bytes, KeepMask(length)), length, hint);
            }
        }
        length = GetNameLength(data, size, buffer, position);
        return Get(data + position, length);
    }

private:
    [[gnu::noinline]] const MSharedNameT<Text>& GetHashed(const unsigned char* bytes, __m128i key, int length,
                                                          unsigned& hint)
    {
        const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(key));
        const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(key, key)));
        hint = static_cast<unsigned>(((low ^ (high * 0x9E3779B97F4A7C15u)) * 0xFF51AFD7ED558CCDu) >>
                                     (64 - kKeyBits));
        KeySlot& slot = mKeySlots[hint];
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(slot.key, key)) != 0xFFFF) {
            slot.name = MSharedNameT<Text>(Decode(bytes, length));
            slot.key = key;
            slot.mask = KeepMask(length + 1);
            slot.length = length;
        }
        return slot.name;
    }

    [[gnu::noinline]] const MSharedNameT<Text>& Get(const unsigned char* bytes, int length)
    {
        if (length > kLongest) {
            mLong = MSharedNameT<Text>(Decode(bytes, length));
            return mLong;
        }
        const unsigned hash = length == 0 ? 0
                                          : static_cast<unsigned>(length) * 7u + bytes[0] * 3u +
                                                bytes[length - 1] * 31u + bytes[length >> 1];
        Slot& slot = mSlots[hash & 31];
        bool found = slot.length == length;
        for (int i = 0; found && i < length; ++i)
            found = slot.bytes[i] == bytes[i]; // names are short: no call for them
        if (!found) {
            slot.name = MSharedNameT<Text>(Decode(bytes, length));
            std::memcpy(slot.bytes, bytes, static_cast<size_t>(length));
            slot.length = length;
        }
        return slot.name;
    }

    static constexpr int kLongest = 64;
    static constexpr int kKeyBits = 8;
    struct Slot
    {
        int length = -1;
        unsigned char bytes[kLongest];
        MSharedNameT<Text> name;
    };
    struct KeySlot
    {
        __m128i key;
        // Keeps the name and its zero.
        __m128i mask;
        int length = 0;
        MSharedNameT<Text> name;
    };
    KeySlot mKeySlots[1 << kKeyBits];
    Slot mSlots[32];
    MSharedNameT<Text> mLong;
};

MStringAndHashT<24> DecodeHashedAttributeName(const unsigned char* bytes, int length)
{
    MStringAndHashT<24> name;
    name.SetString(DecodeAttributeName(bytes, length));
    return name;
}

/// The number of Bits' size after a tag at position into value as kind type; the position
/// after it, or -1 when its bytes are not all there (MVariant::Load then tells the error).
template <class Bits>
inline long long LoadNumber(MVariant& value, MVariant::Type type, const unsigned char* data, long long size,
                            long long position)
{
    if (position + 1 + static_cast<long long>(sizeof(Bits)) > size)
        return -1;
    Bits bits;
    std::memcpy(&bits, data + position + 1, sizeof bits);
    value.SetNumberBits(type, bits);
    return position + 1 + static_cast<long long>(sizeof(Bits));
}

/// Texts of values up to this many bytes are checked one character at a time, inline: the
/// block scan costs more than a short text's bytes (6.1 against 6.8 ms on the benchmark's tree
/// of Cyrillic and Chinese texts).
constexpr int32_t kShortUTF8 = 64;

/// True when the bytes are clean UTF-8 as ByteScan::CleanUTF8Length tells; then units counts
/// their 16-bit characters and wide tells whether one is above U+00FF.
inline bool CountShortCleanUTF8(const uint8_t* bytes, size_t size, size_t& units, bool& wide)
{
    for (size_t i = 0; i < size;) {
        const size_t length = ByteScan::CleanCharacterLength(bytes + i, size - i);
        if (length == 0)
            return false;
        wide = wide || bytes[i] >= 0xC4; // the leads of U+0100 on
        units += length == 4 ? 2 : 1;    // a surrogate pair
        i += length;
    }
    return true;
}

/// The "u" text after the tag at position kept as its UTF-8 bytes when they are clean (so they
/// decode, and save, exactly as the 16-bit text would) and hold a character above U+00FF (others
/// are stored 8-bit); the position after it, or -1 when MVariant::Load is to read it.
[[gnu::noinline]] long long LoadUTF8(MVariant& value, const unsigned char* data, long long held,
                                     long long position)
{
    if (position + 5 > held)
        return -1;
    int32_t size;
    std::memcpy(&size, data + position + 1, sizeof size);
    const uint8_t* bytes = data + position + 5;
    if (size <= 0 || size > held - position - 5)
        return -1;
    size_t units = 0;
    bool wide = false;
    if (size <= kShortUTF8) {
        if (!CountShortCleanUTF8(bytes, static_cast<size_t>(size), units, wide))
            return -1;
    } else if (ByteScan::CleanUTF8Length(bytes, static_cast<size_t>(size)) == static_cast<size_t>(size)) {
        units = ByteScan::CountCleanUTF16(bytes, static_cast<size_t>(size), wide);
    }
    if (!wide || units > static_cast<size_t>(INT_MAX))
        return -1;
    value.SetTextUTF8(reinterpret_cast<const char*>(bytes), size, static_cast<int>(units));
    return position + 5 + size;
}

/// Loads the tagged value at position into value and returns the position after it; texts
/// and numbers are taken straight from the bytes (data and size: those of buffer, kept in
/// registers by the caller).
[[gnu::always_inline]] inline long long LoadValue(MVariant& value, const unsigned char* data, long long size,
                                                  MBuffer& buffer, long long position)
{
    long long end = -1;
    if (position < size) {
        switch (data[position]) {
        case 's': {
            const int length = GetNameLength(data, size, buffer, position + 1);
            value.SetText8(reinterpret_cast<const char*>(data + position + 1), length);
            return position + length + 2;
        }
        case '1':
            end = LoadNumber<uint8_t>(value, MVariant::Int8, data, size, position);
            break;
        case '2':
            end = LoadNumber<uint16_t>(value, MVariant::Int16, data, size, position);
            break;
        case '4':
            end = LoadNumber<uint32_t>(value, MVariant::Int32, data, size, position);
            break;
        case '8':
            end = LoadNumber<uint64_t>(value, MVariant::Int64, data, size, position);
            break;
        case 'f':
            end = LoadNumber<uint32_t>(value, MVariant::Float, data, size, position);
            break;
        case 'd':
            end = LoadNumber<uint64_t>(value, MVariant::Double, data, size, position);
            break;
        case 'u':
            end = LoadUTF8(value, data, size, position);
            break;
        default:
            break;
        }
    }
    return end >= 0 ? end : value.Load(buffer, position);
}

} // namespace

void MXmlItem::SaveMBX(MStream& stream, char compressed) const
{
    if (DisableMBX.load(std::memory_order_relaxed)) {
        SaveXML(stream, compressed, 0);
        return;
    }
    if (compressed) {
        StoredForms::SaveDeflated(stream, [this](MStream& deflated) { SaveMBX(deflated, 0); });
        return;
    }
    MStreamWriter writer(stream);
    writer.WriteBytes(kMagic, sizeof kMagic);
    SaveMBX_(writer, 0);
    writer.Flush();
}

void MXmlItem::SaveMBX(const MStringT<60>& path, char compressed) const
{
    if (DisableMBX.load(std::memory_order_relaxed)) {
        SaveXML(path, compressed);
        return;
    }
    // The whole image first, so a failure while building it never touches the disk.
    MMemoryStream image;
    SaveMBX(image, compressed);
    MFile::SaveThroughTemporaryFile(path, [&](MStream& file) {
        image.Seek(0, MStream::SeekOrigin::Start);
        image.CopyTo(file, image.GetSize());
    });
}

bool MXmlItem::SaveMBXIfChanged(const MStringT<60>& path, char compressed) const
{
    if (DisableMBX.load(std::memory_order_relaxed))
        return SaveXMLIfChanged(path, compressed);
    MMemoryStream image;
    SaveMBX(image, compressed);
    return MFile::SaveIfChanged(path, image.GetData(), image.GetSize());
}

void MXmlItem::SaveMBX_(MStreamWriter& writer, int depth) const
{
    WalkTree(
        *this, depth,
        [&](const MXmlItem& item, int) {
            writer.WriteByte('X');
            item.mName.Get().Save(writer, 1);
            for (const MAttribute* attribute = item.mAttributes.GetFirst(); attribute;
                 attribute = attribute->GetNext()) {
                writer.WriteByte('A');
                attribute->GetName().GetString().SaveASCII(writer, 1);
                attribute->GetValue().Save(writer);
            }
            if (!item.mValue.IsEmpty()) {
                writer.WriteByte('V');
                item.mValue.Save(writer);
            }
        },
        [&](const MXmlItem&, int level) { writer.WriteByte(level > 0 ? '/' : '~'); });
}

MStringT<60> MXmlItem::SaveBASE64() const
{
    MMemoryStream stream;
    SaveMBX(stream, 1);
    return stream.GetBASE64String(1, 1);
}

void MXmlItem::LoadMBX(MStream& stream)
{
    Clear();
    unsigned char magic[sizeof kMagic];
    if (stream.ReadFully(magic, sizeof magic) != static_cast<long long>(sizeof magic) ||
        std::memcmp(magic, kMagic, sizeof magic) != 0)
        ThrowMBX("Not an MBX file.");
    // A memory stream's bytes are read where they lie; the stream then stands at its end.
    // Only the plain class: a derived stream may read otherwise.
    if (typeid(stream) == typeid(MMemoryStream)) {
        auto* memory = static_cast<MMemoryStream*>(&stream);
        const long long position = memory->GetPosition();
        MBuffer bytes;
        if (position < memory->GetSize())
            bytes.Attach(memory->GetData() + position, memory->GetSize() - position);
        memory->Seek(0, MStream::SeekOrigin::End);
        LoadMBX_(bytes, 0);
        return;
    }
    // A large file is read on a second thread while the records are read.
    if (typeid(stream) == typeid(MFileStream) &&
        MPieceRing::IsWorthAThread(stream.GetSize() - stream.GetPosition())) {
        MStreamPieces pieces(stream);
        MMbxWindow window(pieces, 0);
        LoadMBXRecords_(window);
        pieces.Finish(); // read to the end, as the window drains a stream
        return;
    }
    MMbxWindow window(stream);
    LoadMBXRecords_(window);
    window.Drain();
}

void MXmlItem::LoadMBX_(MBuffer& buffer, long long position)
{
    if (position < 0 || position > buffer.size)
        ThrowMBX("Unexpected MBX end.");
    MBuffer rest;
    if (position < buffer.size)
        rest.Attach(buffer.data + position, buffer.size - position);
    MMbxWindow window(rest);
    LoadMBXRecords_(window);
}

void MXmlItem::LoadMBXRecords_(MMbxWindow& window)
{
    const MXmlPoolScope scope;
    RecentNames<MStringT<60>, Utf8Names::Decode> elementNames;
    RecentNames<MStringAndHashT<24>, DecodeHashedAttributeName> attributeNames;
    MBuffer& buffer = window.GetBytes();
    // Large loads take their items and attributes from blocks of their own.
    std::optional<MXmlArena::Scope> arena;
    if (buffer.size >= kArenaLoadSize)
        arena.emplace();
    long long position = 0;
    long long nextDiscard = window.GetNextDiscard();
    // The root record first: before it no other record may stand.
    for (;;) {
        try {
            if (position >= buffer.size)
                ThrowMBX("Unexpected MBX end.");
            const unsigned char command = buffer.data[0];
            if (command == '~')
                ThrowMBX("Unexpected MBX end.");
            if (command == 'A' || command == 'V' || command == '/')
                ThrowMBX("MBX record found before the root element.");
            if (command != 'X')
                ThrowMBX("Incorrect MBX command identifier.");
            unsigned hint = 0;
            int length = 0;
            mName = elementNames.Get(buffer.data, buffer.size, buffer, 1, hint, length);
            position = length + 2;
            break;
        } catch (const MException&) {
            const long long needed = GetRecordLength(buffer, 0);
            if (window.IsEnded() || needed <= buffer.size)
                throw;
            window.Refill(0, needed);
        }
    }
    MXmlItem* current = this;
    // The slots of the names last met at each attribute index and depth: records repeat
    // their names in the same order, so the slot is known before the name is hashed.
    unsigned attributeHints[8] = {};
    unsigned elementHints[16] = {};
    unsigned attributeIndex = 0;
    unsigned depth = 1;
    long long start = 0;
    for (;;) {
        // One try for the run of records up to a failure, not one per record.
        // The bytes in registers: a store into the tree might otherwise be one into the buffer.
        const unsigned char* const data = buffer.data;
        const long long size = buffer.size;
        try {
            for (;;) {
                start = position;
                // Bytes that end before the root's end byte are cut, not read past.
                if (position >= size)
                    ThrowMBX("Unexpected MBX end.");
                switch (data[position]) {
                case 'A': {
                    // The name before the slot: the key stays in a register.
                    int length;
                    const auto& name = attributeNames.Get(data, size, buffer, position + 1,
                                                          attributeHints[attributeIndex & 7], length);
                    std::unique_ptr<MAttribute> attribute(new MAttribute(name));
                    position = LoadValue(attribute->GetValue(), data, size, buffer, position + length + 2);
                    current->mAttributes.Append(std::move(attribute));
                    ++attributeIndex;
                    break;
                }
                case 'X': {
                    if (position >= nextDiscard)
                        nextDiscard = window.DiscardBefore(position);
                    int length;
                    const auto& name =
                        elementNames.Get(data, size, buffer, position + 1, elementHints[depth & 15], length);
                    std::unique_ptr<MXmlItem> item(new MXmlItem(name));
                    position += length + 2;
                    current = &current->AppendChild(std::move(item));
                    attributeIndex = 0;
                    ++depth;
                    break;
                }
                case '/':
                    if (current == this)
                        ThrowMBX("Incorrect MBX ending.");
                    current = current->GetParent();
                    --depth;
                    ++position;
                    break;
                case 'V':
                    position = LoadValue(current->mValue, data, size, buffer, position + 1);
                    break;
                case '~':
                    if (current != this)
                        ThrowMBX("Unexpected MBX end.");
                    return;
                default:
                    ThrowMBX("Incorrect MBX command identifier.");
                }
            }
        } catch (const MException&) {
            // A record cut by the window's end is read again once the window holds it; a
            // record that fails whole fails the load. Nothing is kept of a failed record.
            const long long needed = GetRecordLength(buffer, start);
            if (window.IsEnded() || needed <= buffer.size - start)
                throw;
            window.Refill(start, needed);
            position = 0;
        }
    }
}

/// The compressed bytes of a memory stream where they lie, or of a file read whole; null for
/// other streams and for bytes that do not start as zlib data. A file is left where it stood.
static const unsigned char* GetWholeCompressed(MStream& stream, long long& size,
                                               std::unique_ptr<unsigned char[]>& storage)
{
    if (typeid(stream) == typeid(MMemoryStream)) {
        auto& memory = static_cast<MMemoryStream&>(stream);
        const long long position = memory.GetPosition();
        size = memory.GetSize() - position;
        const unsigned char* bytes = memory.GetData() + position;
        return size > 0 && MInflatedBuffer::StartsLikeZlib(bytes, size) ? bytes : nullptr;
    }
    if (typeid(stream) != typeid(MFileStream))
        return nullptr;
    const long long position = stream.GetPosition();
    size = stream.GetSize() - position;
    unsigned char header[2];
    if (size < 2 || stream.ReadFully(header, 2) != 2 || !MInflatedBuffer::StartsLikeZlib(header, 2)) {
        stream.Seek(position, MStream::SeekOrigin::Start);
        return nullptr;
    }
    storage.reset(new unsigned char[static_cast<size_t>(size)]);
    std::memcpy(storage.get(), header, 2);
    const long long read = stream.ReadFully(storage.get() + 2, size - 2);
    stream.Seek(position, MStream::SeekOrigin::Start);
    return read == size - 2 ? storage.get() : nullptr;
}

/// True when the zlib data at bytes starts with the MBX magic: a peek, as loading by content
/// tries compressed XML after a failure here.
static bool StartsAsCompressedMbx(const unsigned char* bytes, long long size)
{
    unsigned char magic[sizeof kMagic];
    return MInflatedBuffer::InflateStart(bytes, size, magic, sizeof magic) == sizeof magic &&
           std::memcmp(magic, kMagic, sizeof magic) == 0;
}

/// True when stream is a file whose rest is large enough to be inflated on a second thread as
/// it is read; size is then set to that rest, and startsAsMbx from its first bytes. The file
/// is left where it stood.
static bool IsLargeCompressedFile(MStream& stream, long long& size, bool& startsAsMbx)
{
    if (typeid(stream) != typeid(MFileStream))
        return false;
    const long long position = stream.GetPosition();
    size = stream.GetSize() - position;
    if (!MPieceRing::IsWorthAThread(size))
        return false;
    // Far more than a block header and the first bytes need.
    unsigned char head[4096];
    const long long read = stream.ReadFully(head, std::min<long long>(size, sizeof head));
    stream.Seek(position, MStream::SeekOrigin::Start);
    startsAsMbx = StartsAsCompressedMbx(head, read);
    return true;
}

void MXmlItem::LoadMBXCompressed(MStream& stream)
{
    const long long limit = MaxInflatedSize.load(std::memory_order_relaxed);
    // Whole compressed MBX in memory or a file is inflated in one call and read in place, or
    // when large in pieces on a second thread (a large file read as it is inflated). Data that
    // does not inflate so takes the stream path, which tells its errors as ever.
    bool failedAsMbx = false;
    {
        long long size = 0;
        bool startsAsMbx = false;
        const bool readInPieces = IsLargeCompressedFile(stream, size, startsAsMbx);
        std::unique_ptr<unsigned char[]> storage;
        const unsigned char* compressed = nullptr;
        if (!readInPieces) {
            compressed = GetWholeCompressed(stream, size, storage);
            startsAsMbx = compressed != nullptr && StartsAsCompressedMbx(compressed, size);
        }
        if (startsAsMbx && (readInPieces || MInflatedPieces::IsWorthAThread(size))) {
            // Large data: inflated on a second thread while the records are read. Any failure
            // goes on below, where the whole inflation tells what it was, as ever.
            const long long position = stream.GetPosition();
            bool loaded = false;
            try {
                std::optional<MInflatedPieces> pieces;
                if (readInPieces)
                    pieces.emplace(stream, size, limit);
                else
                    pieces.emplace(compressed, size, limit);
                Clear();
                MMbxWindow window(*pieces, sizeof kMagic);
                LoadMBXRecords_(window);
                loaded = pieces->Finish();
            } catch (const MException&) {
            } catch (const std::system_error&) {
            }
            if (loaded) {
                stream.Seek(0, MStream::SeekOrigin::End);
                return;
            }
            Clear();
            if (readInPieces) {
                stream.Seek(position, MStream::SeekOrigin::Start);
                compressed = GetWholeCompressed(stream, size, storage);
            }
        }
        MInflatedBuffer inflated;
        if (startsAsMbx && compressed != nullptr && inflated.Inflate(compressed, size, limit)) {
            storage.reset();
            try {
                Clear();
                MMbxWindow window(inflated, sizeof kMagic);
                LoadMBXRecords_(window);
                stream.Seek(0, MStream::SeekOrigin::End);
                return;
            } catch (const MException&) {
                failedAsMbx = true;
            }
        }
    }
    if (!failedAsMbx) {
        StoredForms::LoadInflatedOrPlain(stream, limit, [this](MStream& source) { LoadMBX(source); });
        return;
    }
    // Broken records inside data that inflated within the limit: as the stream path does then,
    // the bytes (the stream still stands at them) are read as plain MBX, whose error stands.
    LoadMBX(stream);
}

void MXmlItem::LoadMBXCompressed(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    LoadMBXCompressed(file);
}

// Each attempt recognises its form by failing on any other; only a compressed input that
// inflates too far is reported at once.
void MXmlItem::Load(MStream& stream)
{
    const long long position = StoredForms::GetPositionOrZero(stream);
    try {
        LoadMBXCompressed(stream);
        return;
    } catch (const InflationLimitError&) {
        throw;
    } catch (const MException&) {
        stream.Seek(position, MStream::SeekOrigin::Start); // not MBX: try the XML forms
    }
    try {
        LoadXMLCompressed(stream);
        return;
    } catch (const InflationLimitError&) {
        throw;
    } catch (const MException&) {
        stream.Seek(position, MStream::SeekOrigin::Start); // not XML: try the "$" line
    }
    char first = 0;
    if (stream.Read(&first, 1) != 1)
        MStream::ThrowOperatorError();
    if (first != '$')
        return;
    MMemoryStream decoded;
    decoded.WriteBinarizedBASE64String(stream.ReadLine(0), 0);
    decoded.Seek(0, MStream::SeekOrigin::Start);
    Load(decoded);
}

void MXmlItem::Load(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    Load(file);
}
