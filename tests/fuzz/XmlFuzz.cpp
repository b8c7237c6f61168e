// libFuzzer target for the MBX and XML readers: the first byte picks the reader, the rest is
// its input. A tree that loads is written in every form and read back, which must also hold.
// MBX read from a stream that delivers a few bytes per read must load or fail as in place, and
// compressed MBX inflated whole in memory, or in pieces on a second thread, as through the
// inflater.
#include "io/MInflatedPieces.h"
#include "io/MMemoryStream.h"
#include "kernel/MBuffer.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

/// Reads the bytes at most a few at a time, as decompressors and sockets may.
class TrickleStream final : public MStream
{
public:
    TrickleStream(const uint8_t* data, size_t size) : mData(data), mSize(static_cast<long long>(size)) {}

    long long Read(void* data, long long count) override
    {
        const long long n = std::min({count, 1 + mPosition % 13, mSize - mPosition});
        if (n <= 0)
            return 0;
        std::memcpy(data, mData + mPosition, static_cast<size_t>(n));
        mPosition += n;
        return n;
    }

    void Seek(long long offset, SeekOrigin origin) override
    {
        const long long base = origin == SeekOrigin::Start ? 0
                               : origin == SeekOrigin::End ? mSize
                                                           : mPosition;
        mPosition = std::clamp(base + offset, 0LL, mSize);
    }
    long long GetPosition() override { return mPosition; }

private:
    const uint8_t* mData;
    long long mSize;
    long long mPosition = 0;
};

/// The tree load gives, written back as MBX, or the error's text.
std::string Outcome(MStream& stream, void (MXmlItem::*load)(MStream&))
{
    try {
        MXmlItem item;
        (item.*load)(stream);
        MMemoryStream mbx;
        item.SaveMBX(mbx, 0);
        return std::string(reinterpret_cast<const char*>(mbx.GetData()), static_cast<size_t>(mbx.GetSize()));
    } catch (const MException& e) {
        const MBuffer text = e.message.GetUTF8(0);
        return "error " +
               std::string(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.size));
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
    // Every other input of a kind takes the compressed path of large data: inflated on a second
    // thread while the records are read.
    MInflatedPieces::MinimumSize = data[0] / 5 % 2 == 0 ? 0 : 1 << 20;
    MMemoryStream stream;
    stream.Attach(const_cast<uint8_t*>(data + 1), static_cast<long long>(size - 1));
    if (data[0] % 5 == 0 || data[0] % 5 == 2) {
        using Load = void (MXmlItem::*)(MStream&);
        const Load load = data[0] % 5 == 0 ? Load(&MXmlItem::LoadMBX) : Load(&MXmlItem::LoadMBXCompressed);
        TrickleStream trickle(data + 1, size - 1);
        if (Outcome(trickle, load) != Outcome(stream, load))
            std::abort();
        stream.Seek(0, MStream::SeekOrigin::Start);
    }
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
