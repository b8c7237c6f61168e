// The MBX byte form of MXmlItem, its compressed and "$" forms, and loading by content.
//
// MBX: the magic 00 "MBX", then the root's element record: "X" and the zero-terminated name,
// per attribute "A", the zero-terminated name and the tagged value, "V" and the tagged value
// when the value is not empty, the children's records, and "/" ("~" for the root).
#include "xml/MXmlItem.h"

#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MStreamWriter.h"
#include "xml/detail/PoolScope.h"
#include "xml/detail/StoredForms.h"
#include "xml/detail/TreeWalk.h"
#include "xml/detail/Utf8Names.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace {

constexpr unsigned char kMagic[4] = {0x00, 'M', 'B', 'X'};
constexpr long long kPieceSize = 65536;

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

/// The bytes left in a stream that tells its size and position (at most 1 GiB, so a wrong
/// answer cannot take all memory); 0 for streams that cannot tell.
long long GetRemainingSize(MStream& stream)
{
    try {
        return std::clamp(stream.GetSize() - stream.GetPosition(), 0LL, 1LL << 30);
    } catch (const MException&) {
        return 0; // a compressing or network stream: read piece by piece
    }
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
    // The rest of the stream in 64 KiB pieces, read straight into the block; a stream that
    // tells its size gets a block of that size at once, so no piece is copied twice.
    MMemoryStream content;
    content.SetSize(GetRemainingSize(stream) + kPieceSize);
    for (long long size = 0;;) {
        content.SetSize(size + kPieceSize);
        const long long read = stream.Read(content.GetData() + size, kPieceSize);
        size += read > 0 ? read : 0;
        content.SetSize(size);
        if (read < kPieceSize)
            break;
    }
    MBuffer bytes;
    if (content.GetSize() > 0)
        bytes.Attach(content.GetData(), content.GetSize());
    LoadMBX_(bytes, 0);
}

void MXmlItem::LoadMBX_(MBuffer& buffer, long long position)
{
    const MXmlPoolScope scope;
    MXmlItem* current = nullptr;
    for (;;) {
        // Bytes that end before the root's end byte are cut, not read past.
        if (position < 0 || position >= buffer.size)
            ThrowMBX("Unexpected MBX end.");
        const unsigned char command = buffer.data[position++];
        if (command == '~') {
            if (current != this)
                ThrowMBX("Unexpected MBX end.");
            return;
        }
        if (command != 'X' && current == nullptr) {
            if (command == 'A' || command == 'V' || command == '/')
                ThrowMBX("MBX record found before the root element.");
            ThrowMBX("Incorrect MBX command identifier.");
        }
        switch (command) {
        case 'X': {
            const int length = buffer.GetStringLength(position);
            const MStringT<60> name = Utf8Names::Decode(buffer.data + position, length);
            position += length + 1;
            if (current == nullptr) {
                SetName(name);
                current = this;
            } else {
                current = &current->AddSubItem(name);
            }
            break;
        }
        case 'A': {
            const int length = buffer.GetStringLength(position);
            auto attribute =
                std::make_unique<MAttribute>(DecodeAttributeName(buffer.data + position, length), MVariant());
            position = attribute->GetValue().Load(buffer, position + length + 1);
            current->mAttributes.Append(std::move(attribute));
            break;
        }
        case 'V':
            position = current->mValue.Load(buffer, position);
            break;
        case '/':
            if (current == this)
                ThrowMBX("Incorrect MBX ending.");
            current = current->GetParent();
            break;
        default:
            ThrowMBX("Incorrect MBX command identifier.");
        }
    }
}

void MXmlItem::LoadMBXCompressed(MStream& stream)
{
    StoredForms::LoadInflatedOrPlain(stream, MaxInflatedSize.load(std::memory_order_relaxed),
                                     [this](MStream& source) { LoadMBX(source); });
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
