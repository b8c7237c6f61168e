// libFuzzer target for the MBX and XML readers: the first byte picks the reader, the rest is
// its input. A tree that loads is written in every form and read back, which must also hold.
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void LoadAs(uint8_t reader, MXmlItem& item, MStream& stream)
{
    switch (reader % 5) {
    case 0:
        item.LoadMBX(stream);
        break;
    case 1:
        item.LoadXML(stream);
        break;
    case 2:
        item.LoadMBXCompressed(stream);
        break;
    case 3:
        item.LoadXMLCompressed(stream);
        break;
    default:
        item.Load(stream);
        break;
    }
}

void WriteAndReadBack(const MXmlItem& item)
{
    for (int form = 0; form < 4; ++form) {
        MMemoryStream stream;
        if (form < 2)
            item.SaveMBX(stream, static_cast<char>(form));
        else
            item.SaveXML(stream, static_cast<char>(form - 2), 0);
        stream.Seek(0, MStream::SeekOrigin::Start);
        MXmlItem back;
        back.Load(stream);
        if (back.GetName().GetLength() != item.GetName().GetLength() && form < 2)
            std::abort(); // MBX keeps the root's name exactly
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The same cap rule as in the program, at a size that keeps each run short.
    MXmlItem::MaxInflatedSize = 1 << 20;
    MMemoryStream stream;
    stream.Attach(const_cast<uint8_t*>(data + 1), static_cast<long long>(size - 1));
    MXmlItem item;
    try {
        LoadAs(data[0], item, stream);
    } catch (const MException&) {
        return 0; // rejected input: the expected outcome for most of it
    }
    try {
        if (!item.GetName().IsEmpty())
            WriteAndReadBack(item);
    } catch (const MException&) {
        // Texts that do not survive the XML form (an unnamed child) may be refused.
    }
    return 0;
}
