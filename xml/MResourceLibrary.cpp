/*
 * Reads and writes a container of resources and gives them out by id. Loading takes a 12-byte
 * header, the definition tree and the data block; DetectResources then turns the tree's entries
 * into items that point into the block instead of copying from it. The block must therefore stay
 * put while items exist, and loading, detecting again or clearing ends the item references handed
 * out before. Compressed content is unpacked through the item's stream, not at load time.
 */
#include "xml/MResourceLibrary.h"

#include "io/MFileStream.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItemIterators.h"

#include <climits>

const MStringT<60> MResourceLibrary::RootName("resources");
const MStringT<60> MResourceLibrary::ItemName("resource");
const MStringT<60> MResourceLibrary::StyleFileExt("mstyle");
const MStringAndHashT<24> MResourceLibrary::AttributeID("id");
const MStringAndHashT<24> MResourceLibrary::AttributeCompressed("compressed");
const MStringAndHashT<24> MResourceLibrary::AttributeOffset("offset");
const MStringAndHashT<24> MResourceLibrary::AttributeSize("size");

namespace {

constexpr int kHeaderSize = 12;

[[noreturn]] void ThrowSizes(long long definitionSize, long long dataSize)
{
    throw MException("",
                     MStringT<60>::Format("Invalid resource library format (sizes {0} and {1}).")
                         .arg(definitionSize)
                         .arg(dataSize),
                     0);
}

void WriteWord(MStream& stream, int32_t value)
{
    unsigned char bytes[4];
    // Lowest byte first, whatever the machine's own order: 258 is written as 2, 1, 0, 0.
    // ReadHeader puts the words together the same way.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
    stream.Write(bytes, 4);
}

} // namespace

// The stream belongs to the item, so a second call rewinds it under a caller that is still reading
// from the first.
MStream& MResourceLibrary::Item::GetStream()
{
    mMemory.Seek(0, MStream::SeekOrigin::Start);
    if (!mCompressed)
        return mMemory;
    mZLib.Reset(&mMemory, 0, 0);
    return mZLib;
}

MMemoryStream& MResourceLibrary::Item::GetMemoryStream()
{
    if (mCompressed)
        throw MException("", "Attempt to attach compressed resource using memory-stream.", 0);
    mMemory.Seek(0, MStream::SeekOrigin::Start);
    return mMemory;
}

MResourceLibrary::~MResourceLibrary()
{
    Clear();
}

void MResourceLibrary::Clear()
{
    // The items go first because their windows point into mData.
    mItems.Clear();
    mDefinition.Clear();
    mData.Clear();
}

void MResourceLibrary::ReadHeader(MStream& stream, int32_t& definitionSize, int32_t& dataSize)
{
    unsigned char header[kHeaderSize];
    if (stream.ReadFully(header, kHeaderSize) != kHeaderSize)
        MStream::ThrowOperatorError();
    // Starts from the highest byte: 2C 01 00 00 gives 300. Word 0 is read with the rest but not
    // examined.
    auto word = [&](int index) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | header[4 * index + i];
        return static_cast<int32_t>(value);
    };
    definitionSize = word(1);
    dataSize = word(2);
    if (definitionSize < 0 || dataSize < 0)
        ThrowSizes(definitionSize, dataSize);
}

void MResourceLibrary::Load(MMemoryStream& stream)
{
    Clear();
    int32_t definitionSize;
    int32_t dataSize;
    ReadHeader(stream, definitionSize, dataSize);
    const long long position = stream.GetPosition();
    // Added as long long, since two large 32-bit sizes could overflow. With 100 bytes left after
    // the header, sizes 60 and 40 pass and 60 and 41 raise; spare bytes behind the data are
    // allowed.
    if (static_cast<long long>(definitionSize) + dataSize > stream.GetSize() - position)
        ThrowSizes(definitionSize, dataSize);
    MMemoryStream definition;
    definition.Attach(stream.GetData() + position, definitionSize);
    mDefinition.Load(definition);
    stream.Seek(position + definitionSize, MStream::SeekOrigin::Start);
    mData.Attach(stream.GetData() + position + definitionSize, dataSize);
    DetectResources();
}

void MResourceLibrary::Load(MStream& stream)
{
    Clear();
    int32_t definitionSize;
    int32_t dataSize;
    ReadHeader(stream, definitionSize, dataSize);
    // Copied as the bytes arrive, so a header claiming more than the stream holds costs nothing.
    MMemoryStream definition;
    if (stream.CopyTo(definition, definitionSize) != definitionSize)
        MStream::ThrowOperatorError();
    // The copy leaves the stream at its end, and the tree is read from the current position.
    definition.Seek(0, MStream::SeekOrigin::Start);
    mDefinition.Load(definition);
    // The whole block must be in before DetectResources runs: items keep addresses inside mData,
    // and a buffer that grows may move.
    if (stream.CopyTo(mData, dataSize) != dataSize)
        MStream::ThrowOperatorError();
    DetectResources();
}

void MResourceLibrary::Load(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    // The cast picks the copying overload, as the file is gone when this method returns.
    Load(static_cast<MStream&>(file));
}

void MResourceLibrary::Save(MStream& stream) const
{
    MMemoryStream definition;
    // Serialized first because its size goes into the header ahead of it. Resource offsets count
    // from the start of the data block, so they hold even if the definition's size changes.
    mDefinition.SaveMBX(definition, 1);
    WriteWord(stream, 0);
    WriteWord(stream, static_cast<int32_t>(definition.GetSize()));
    WriteWord(stream, static_cast<int32_t>(mData.GetSize()));
    stream.Write(definition.GetData(), definition.GetSize());
    stream.Write(mData.GetData(), mData.GetSize());
}

void MResourceLibrary::DetectResources()
{
    mItems.Clear();
    const long long dataSize = mData.GetSize();
    MXmlItem::IteratorPrefix resources;
    // The increment in the condition also moves to the first element, so the loop body does not
    // run when there is none.
    for (resources.Reset(mDefinition.GetSubItem(RootName), ItemName); ++resources;) {
        MXmlItem& element = *resources.GetCurrent();
        const MStringT<60> id = element.GetExistingAttribute(AttributeID).GetString();
        const long long offset = element.GetExistingAttribute(AttributeOffset).GetInt32();
        const long long size = element.GetExistingAttribute(AttributeSize).GetInt32();
        // With 100 bytes of data, offset 90 and size 10 pass, while offset 91 and size 10 reach
        // 101 and raise. The check comes before the item is made, so a bad entry adds nothing.
        if (offset < 0 || size < 0 || offset + size > dataSize)
            throw MException(
                "", MStringT<60>::Format("Resource {0} lies outside the library's data.").arg(id), 0);
        auto* item = new Item;
        item->mID = id;
        // GetAttribute takes no name and relies on the HasAttribute call just before it, so keep
        // this order. A missing attribute means the bytes are stored raw.
        item->mCompressed =
            element.HasAttribute(AttributeCompressed) && element.GetAttribute().GetInt32() != 0;
        item->mMemory.Attach(mData.GetData() + offset, size);
        mItems.Add(item);
    }
}

MResourceLibrary::Item* MResourceLibrary::Find(const MStringT<60>& id) const
{
    // A linear search in definition order: when ids are repeated, the first one wins.
    for (int i = 0; i < mItems.GetCount(); ++i)
        if (MStringT<60>::CompareStrings(mItems[i]->mID, 0, id, 0, INT_MAX) == 0)
            return mItems[i];
    return nullptr;
}

MResourceLibrary::Item& MResourceLibrary::Get(const MStringT<60>& id)
{
    Item* item = Find(id);
    if (item == nullptr)
        throw MException("", MStringT<60>::Format("Cannot find requested resource ({0}).").arg(id), 0);
    return *item;
}

bool MResourceLibrary::Exists(const MStringT<60>& id) const
{
    return Find(id) != nullptr;
}
