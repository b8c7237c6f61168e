// libFuzzer target for the package readers: the input is read as a resource library in place,
// then as a whole large resource library. Every
// "file" entry that opens is read (at most 4 MiB of it) and every path is judged by the
// relative-path rule; nothing may read outside the input or crash. With a plain definition the
// digest is put right first, so the fuzzer gets past it to the definition and the entries.
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MRelativePath.h"
#include "kernel/MException.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MLargeResourceLibraryLoader.h"
#include "xml/MResourceLibrary.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Reads at most 4 MiB of the stream.
void Drain(MStream& stream)
{
    static std::vector<unsigned char> piece(65536);
    long long total = 0;
    for (long long read;
         total < (4 << 20) && (read = stream.Read(piece.data(), static_cast<long long>(piece.size()))) > 0;)
        total += read;
}

// Reads every resource (at most 4 MiB of each) of the library the bytes hold.
void ReadResourceLibrary(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    MMemoryStream block;
    block.Attach(bytes.data(), static_cast<long long>(size));
    MResourceLibrary library;
    try {
        library.Load(block);
    } catch (const MException&) {
        return;
    }
    MXmlItem::IteratorPrefix items;
    for (items.Reset(library.GetDefinition().GetSubItem(MResourceLibrary::RootName),
                     MResourceLibrary::ItemName);
         ++items;) {
        try {
            Drain(
                library.Get(items.GetCurrent()->GetAttribute(MResourceLibrary::AttributeID, "")).GetStream());
        } catch (const MException&) {
            // a broken resource is refused; the next one is tried
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXmlItem::MaxInflatedSize = 1 << 20;
    ReadResourceLibrary(data, size);
    std::vector<unsigned char> bytes(data, data + size);
    if (size >= 28 && (bytes[size - 4] & 0x02) == 0) {
        long long blockSize = 0;
        for (int i = 7; i >= 0; --i)
            blockSize = (blockSize << 8) | bytes[size - 12 + i];
        if (blockSize >= 0 && blockSize <= static_cast<long long>(size) - 28) {
            MMD5Stream digest;
            digest.Write(bytes.data() + size - 28 - blockSize, blockSize);
            digest.Finalize();
            MMemoryStream hash;
            digest.WriteHash(hash);
            std::copy(hash.GetData(), hash.GetData() + 16, bytes.data() + size - 28);
        }
    }
    MMemoryStream stream;
    stream.Attach(bytes.data(), static_cast<long long>(size));
    MLargeResourceLibrary library;
    try {
        library.Load(stream);
    } catch (const MException&) {
        return 0;
    }
    MXmlItem::IteratorRecursive walk;
    for (walk.Reset(library.GetDefinition()); ++walk;) {
        MXmlItem& item = *walk.GetCurrent();
        (void)MRelativePath::IsSafe(item.GetAttribute(MLargeResourceLibrary::AttributePath, MStringT<60>()));
        if (!item.HasName(MLargeResourceLibrary::FileItemName))
            continue;
        try {
            Drain(library.GetFile(item)->GetStream());
        } catch (const MException&) {
            // a broken entry is refused; the next one is tried
        }
    }
    return 0;
}
