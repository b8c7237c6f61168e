// Loading a generated tree of 500,000 elements with three attributes each from MBX, compressed
// MBX and XML text, and the MIME database of this machine repeated, against pugixml parsing the
// same XML bytes in this program and xmllint --noout reading it. Both sides do the same work:
// ours reads a memory stream's bytes where they lie, pugixml parses a copy in place (the copy
// made outside the timing), each builds its tree and frees it inside the timed loop, and the
// allocator keeps freed memory for both (as our pools do), so neither pays fresh page faults
// every iteration. The whole-process pair is scripts/bench-xml-processes.
#include "bench/xml/GeneratedTree.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MInflatedBuffer.h"
#include "io/MInflatedPieces.h"
#include "io/MMemoryStream.h"
#include "xml/MXmlItem.h"

#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

/// Freed memory stays with the process and large blocks come from the heap, for both sides.
[[maybe_unused]] const bool sKeepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

/// pugixml over a copy of the bytes, parsed in place; the copy is made outside the timing.
void ParseWithPugixml(benchmark::State& state, const char* data, size_t size)
{
    std::string scratch(size, '\0');
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(scratch.data(), data, size);
        state.ResumeTiming();
        pugi::xml_document document;
        if (!document.load_buffer_inplace(scratch.data(), size))
            state.SkipWithError("pugixml could not parse the text");
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

/// The stored forms of the generated tree, made once.
struct Forms
{
    MMemoryStream mbx;
    MMemoryStream compressedMbx;
    MMemoryStream xml;
    std::string xmlPath;

    Forms()
    {
        MXmlItem root("catalogue");
        FillGeneratedTree(root);
        root.SaveMBX(mbx, 0);
        root.SaveMBX(compressedMbx, 1);
        root.SaveXML(xml, 0, 0);
        char path[] = "/tmp/vantreel-xml-bench-XXXXXX";
        const int descriptor = mkstemp(path);
        if (descriptor >= 0) {
            const bool written =
                write(descriptor, xml.GetData(), static_cast<size_t>(xml.GetSize())) == xml.GetSize();
            close(descriptor);
            if (written)
                xmlPath = path;
        }
    }
    ~Forms()
    {
        if (!xmlPath.empty())
            std::remove(xmlPath.c_str());
    }
};

/// The MIME database of this machine repeated under one root (about 24 MB): real text of many
/// languages, the same bytes for ours and pugixml. Empty when the file is missing.
const std::string& GetMimeText()
{
    static const std::string text = [] {
        std::ifstream file("/usr/share/mime/packages/freedesktop.org.xml", std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t start = whole.find("<mime-info");
        if (start == std::string::npos)
            return std::string();
        std::string repeated = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n";
        for (int i = 0; i < 10; ++i)
            repeated.append(whole, start);
        return repeated + "</all>\n";
    }();
    return text;
}

Forms& GetForms()
{
    static Forms forms;
    return forms;
}

void LoadForm(benchmark::State& state, MMemoryStream& stream, void (MXmlItem::*load)(MStream&))
{
    for (auto _ : state) {
        stream.Seek(0, MStream::SeekOrigin::Start);
        MXmlItem item;
        (item.*load)(stream);
        benchmark::DoNotOptimize(item.GetChildren().GetCount());
    }
    state.SetBytesProcessed(state.iterations() * stream.GetSize());
}

void BM_LoadMBX(benchmark::State& state)
{
    LoadForm(state, GetForms().mbx, &MXmlItem::LoadMBX);
}

/// The MBX load alone, the tree freed outside the timing: the share of the cycle that is the
/// record loop's.
void BM_LoadMBXTreeKept(benchmark::State& state)
{
    MMemoryStream& stream = GetForms().mbx;
    for (auto _ : state) {
        stream.Seek(0, MStream::SeekOrigin::Start);
        auto item = std::make_unique<MXmlItem>();
        item->LoadMBX(stream);
        benchmark::DoNotOptimize(item->GetChildren().GetCount());
        state.PauseTiming();
        item.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * stream.GetSize());
}

void BM_LoadCompressedMBX(benchmark::State& state)
{
    LoadForm(state, GetForms().compressedMbx, &MXmlItem::LoadMBXCompressed);
}

void BM_LoadByContentCompressedMBX(benchmark::State& state)
{
    LoadForm(state, GetForms().compressedMbx, &MXmlItem::Load);
}

/// Inflating the compressed form alone, whole in one call (as small loads and failed ones do).
/// Beside it zlib in pieces, about three times as long here, and ISA-L whole and in pieces,
/// about as fast as the whole call: large loads take its pieces on a second thread.
void BM_InflateCompressedMBXWhole(benchmark::State& state)
{
    MMemoryStream& form = GetForms().compressedMbx;
    for (auto _ : state) {
        MInflatedBuffer inflated;
        if (!inflated.Inflate(form.GetData(), form.GetSize(), MXmlItem::MaxInflatedSize))
            state.SkipWithError("the form did not inflate");
        benchmark::DoNotOptimize(inflated.GetData());
    }
    state.SetBytesProcessed(state.iterations() * form.GetSize());
}

void BM_InflateCompressedMBXZlibPieces(benchmark::State& state)
{
    MMemoryStream& form = GetForms().compressedMbx;
    std::string out(static_cast<size_t>(GetForms().mbx.GetSize()) + 1, '\0');
    for (auto _ : state) {
        z_stream codec{};
        inflateInit(&codec);
        codec.next_in = const_cast<Bytef*>(form.GetData());
        codec.avail_in = static_cast<uInt>(form.GetSize());
        codec.next_out = reinterpret_cast<Bytef*>(out.data());
        int result = Z_OK;
        while (result == Z_OK) {
            codec.avail_out =
                std::min<uInt>(256 << 10, static_cast<uInt>(out.data() + out.size() -
                                                            reinterpret_cast<char*>(codec.next_out)));
            result = inflate(&codec, Z_NO_FLUSH);
        }
        if (result != Z_STREAM_END)
            state.SkipWithError("the form did not inflate");
        inflateEnd(&codec);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * form.GetSize());
}

/// ISA-L's inflate, whole in one call and in 1 MiB pieces (each written after the 32 KiB of
/// output before it, which it reads back for matches, as a ring of pieces would hand it).
void InflateWithIsal(benchmark::State& state, long long piece)
{
    MMemoryStream& form = GetForms().compressedMbx;
    std::string out(static_cast<size_t>(GetForms().mbx.GetSize()) + 1, '\0');
    constexpr long long kHistory = 32 << 10;
    std::string ring(static_cast<size_t>(kHistory + piece), '\0');
    auto codec = std::make_unique<inflate_state>();
    for (auto _ : state) {
        isal_inflate_init(codec.get());
        codec->crc_flag = ISAL_ZLIB;
        codec->next_in = const_cast<uint8_t*>(form.GetData());
        codec->avail_in = static_cast<uint32_t>(form.GetSize());
        int result = ISAL_DECOMP_OK;
        if (piece == 0) {
            codec->next_out = reinterpret_cast<uint8_t*>(out.data());
            codec->avail_out = static_cast<uint32_t>(out.size());
            result = isal_inflate(codec.get());
        } else {
            auto* base = reinterpret_cast<uint8_t*>(ring.data());
            while (result == ISAL_DECOMP_OK && codec->block_state != ISAL_BLOCK_FINISH) {
                if (codec->total_out > 0)
                    std::memmove(base, codec->next_out - kHistory, kHistory);
                codec->next_out = base + kHistory;
                codec->avail_out = static_cast<uint32_t>(piece);
                result = isal_inflate(codec.get());
            }
        }
        if (result != ISAL_DECOMP_OK || codec->block_state != ISAL_BLOCK_FINISH ||
            codec->total_out != static_cast<uint32_t>(GetForms().mbx.GetSize()))
            state.SkipWithError("the form did not inflate");
        benchmark::DoNotOptimize(codec->total_out);
    }
    state.SetBytesProcessed(state.iterations() * form.GetSize());
}

void BM_InflateCompressedMBXIsalWhole(benchmark::State& state)
{
    InflateWithIsal(state, 0);
}

void BM_InflateCompressedMBXIsalPieces(benchmark::State& state)
{
    InflateWithIsal(state, 1 << 20);
}

/// The inflater large loads use, its pieces taken as they come and not read: its thread's own
/// time (ISA-L without its Adler-32, libdeflate's over each piece), against ISA-L's rows.
void BM_InflateCompressedMBXOurPieces(benchmark::State& state)
{
    MMemoryStream& form = GetForms().compressedMbx;
    for (auto _ : state) {
        MInflatedPieces pieces(form.GetData(), form.GetSize(), MXmlItem::MaxInflatedSize);
        while (pieces.Next().data != nullptr) {
        }
        if (!pieces.Finish())
            state.SkipWithError("the form did not inflate");
    }
    state.SetBytesProcessed(state.iterations() * form.GetSize());
}

/// A form of the generated tree written to a file of this process, removed at exit.
struct FormFile
{
    std::string path;
    FormFile(MMemoryStream& form, const char* extension)
        : path("/tmp/vantreel-mbx-bench-" + std::to_string(getpid()) + extension)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(form.GetData()),
                   static_cast<std::streamsize>(form.GetSize()));
    }
    ~FormFile() { std::remove(path.c_str()); }
};

void LoadFile(benchmark::State& state, const FormFile& file, long long size, void (MXmlItem::*load)(MStream&))
{
    for (auto _ : state) {
        MFileStream stream(MStringT<60>(file.path.c_str()), MFileMode::Read);
        MXmlItem item;
        (item.*load)(stream);
        benchmark::DoNotOptimize(item.GetChildren().GetCount());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

/// The MBX form read through a file stream (in pieces, as files are loaded), from a file
/// the system has cached.
void BM_LoadMBXFromFile(benchmark::State& state)
{
    static const FormFile file(GetForms().mbx, ".mbx");
    LoadFile(state, file, GetForms().mbx.GetSize(), &MXmlItem::LoadMBX);
}

/// The compressed form from a file, as programs load their compressed files by content.
void BM_LoadByContentCompressedMBXFromFile(benchmark::State& state)
{
    static const FormFile file(GetForms().compressedMbx, ".cmbx");
    LoadFile(state, file, GetForms().compressedMbx.GetSize(), &MXmlItem::Load);
}

void BM_LoadXML(benchmark::State& state)
{
    LoadForm(state, GetForms().xml, &MXmlItem::LoadXML);
}

void BM_PeerPugixmlParseXML(benchmark::State& state)
{
    MMemoryStream& xml = GetForms().xml;
    ParseWithPugixml(state, reinterpret_cast<const char*>(xml.GetData()), static_cast<size_t>(xml.GetSize()));
}

void BM_LoadXMLMimeDatabase(benchmark::State& state)
{
    const std::string& text = GetMimeText();
    if (text.empty()) {
        state.SkipWithError("the MIME database is missing (package shared-mime-info)");
        return;
    }
    MMemoryStream stream;
    stream.Attach(const_cast<char*>(text.data()), static_cast<long long>(text.size()));
    for (auto _ : state) {
        stream.Seek(0, MStream::SeekOrigin::Start);
        MXmlItem item;
        item.LoadXML(stream);
        benchmark::DoNotOptimize(item.GetChildren().GetCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_PeerPugixmlParseMimeDatabase(benchmark::State& state)
{
    const std::string& text = GetMimeText();
    if (text.empty()) {
        state.SkipWithError("the MIME database is missing (package shared-mime-info)");
        return;
    }
    ParseWithPugixml(state, text.data(), text.size());
}

void BM_PeerXmllintNoout(benchmark::State& state)
{
    Forms& forms = GetForms();
    if (forms.xmlPath.empty() || std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        state.SkipWithError("xmllint is not installed (package libxml2-utils)");
        return;
    }
    const std::string command = "xmllint --noout " + forms.xmlPath;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xmllint failed");
    }
    state.SetBytesProcessed(state.iterations() * forms.xml.GetSize());
}

/// Writes the tree with save into memory, once per iteration.
template <class Save>
void SaveForm(benchmark::State& state, Save save)
{
    MXmlItem item;
    MMemoryStream& mbx = GetForms().mbx;
    mbx.Seek(0, MStream::SeekOrigin::Start);
    item.LoadMBX(mbx);
    for (auto _ : state) {
        MMemoryStream out;
        save(item, out);
        benchmark::DoNotOptimize(out.GetSize());
    }
}

void BM_SaveMBX(benchmark::State& state)
{
    SaveForm(state, [](const MXmlItem& item, MStream& out) { item.SaveMBX(out, 0); });
}

void BM_SaveXML(benchmark::State& state)
{
    SaveForm(state, [](const MXmlItem& item, MStream& out) { item.SaveXML(out, 0, 0); });
}

/// A tree of other scripts: 100 groups of 999 presets (100,000 elements), each with a number,
/// a Cyrillic name and a Chinese value, which MBX stores as UTF-8 texts; pugixml parses the same
/// tree as text beside it.
struct WideForms
{
    MMemoryStream mbx;
    MMemoryStream xml;

    WideForms()
    {
        MXmlItem root("catalogue");
        const MStringAndHashT<24> id("id");
        const MStringAndHashT<24> name("name");
        const MStringT<60> warm =
            MStringT<60>::CreateUTF16(u"\u0422\u0451\u043f\u043b\u044b\u0439 \u043f\u044d\u0434 ");
        const MStringT<60> pad = MStringT<60>::CreateUTF16(u"\u6e29\u6696\u7684\u57ab\u5b50 ");
        MVariant value;
        for (int g = 0; g < 100; ++g) {
            MXmlItem& group = root.AddSubItem("group");
            for (int i = 0; i < 999; ++i) {
                MXmlItem& item = group.AddSubItem("preset");
                value.SetInt32(g * 999 + i);
                item.SetAttribute(id, value);
                const std::string number = std::to_string(i);
                MStringT<60> text(warm);
                text.AppendString(number.c_str(), static_cast<int>(number.size()));
                value.SetString(text);
                item.SetAttribute(name, value);
                text = pad;
                text.AppendString(number.c_str(), static_cast<int>(number.size()));
                item.GetValue().SetString(text);
            }
        }
        root.SaveMBX(mbx, 0);
        root.SaveXML(xml, 0, 0);
    }
};

WideForms& GetWideForms()
{
    static WideForms forms;
    return forms;
}

void BM_LoadMBXWideTexts(benchmark::State& state)
{
    LoadForm(state, GetWideForms().mbx, &MXmlItem::LoadMBX);
}

void BM_PeerPugixmlParseWideTexts(benchmark::State& state)
{
    MMemoryStream& xml = GetWideForms().xml;
    ParseWithPugixml(state, reinterpret_cast<const char*>(xml.GetData()), static_cast<size_t>(xml.GetSize()));
}

} // namespace

BENCHMARK(BM_LoadMBX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMBXTreeKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMBXFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressedMBX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateCompressedMBXWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateCompressedMBXZlibPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateCompressedMBXIsalWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateCompressedMBXIsalPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateCompressedMBXOurPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadByContentCompressedMBX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadByContentCompressedMBXFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerPugixmlParseXML)->Unit(benchmark::kMillisecond);
// A large compressed load inflates on a second thread, whose time the CPU rows leave out: the
// same rows by the wall clock (pinned to two cores, so the threads do not take turns).
BENCHMARK(BM_LoadCompressedMBX)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadByContentCompressedMBX)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadByContentCompressedMBXFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadMBX)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadMBXFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerPugixmlParseXML)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadXMLMimeDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerPugixmlParseMimeDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerXmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveMBX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMBXWideTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerPugixmlParseWideTexts)->Unit(benchmark::kMillisecond);
