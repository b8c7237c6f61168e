// Merging a shipped preset file of 5,000 packed presets into a user file of 5,000 (half of the
// names shared), and the preset manager's first and cached load of a 20 MB preset file, against
// pugixml doing the same work on the same XML bytes: parse both files, merge by name ignoring
// case (replace the shared, append the new), write the result to memory; parse the 20 MB file.
// The _MBX variants read (and write) the plain MBX form of the same trees, the form the preset
// manager writes; pugixml has no MBX reader, so its figures stay those of the XML text.
#include "gui/core/MPresetBase.h"
#include "io/MMemoryStream.h"
#include "presets/MPresetManager.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>

namespace {

/// An XML text preset file of count packed presets named prefix + number, settings of size
/// bytes each.
std::string MakePresetFile(const std::string& prefix, int count, int size)
{
    MXmlItem root(MStringT<60>("kindpresets"));
    std::mt19937 random(static_cast<unsigned>(count));
    std::string settings(static_cast<size_t>(size), 'a');
    for (int i = 0; i < count; ++i) {
        MXmlItem& preset = root.AddSubItem(MStringT<60>("preset"));
        MVariant text;
        text.SetString(MStringT<60>((prefix + std::to_string(i)).c_str()));
        preset.SetAttribute(MStringAndHashT<24>("name"), text);
        text.SetString(MStringT<60>("info text"));
        preset.SetAttribute(MStringAndHashT<24>("info"), text);
        // Random settings, so packing cannot fold them away.
        for (char& c : settings)
            c = static_cast<char>('a' + random() % 26);
        preset.AddSubItem(MStringT<60>("state")).SetAttribute(MStringAndHashT<24>("data"), [&] {
            MVariant value;
            value.SetString(MStringT<60>(settings.c_str()));
            return value;
        }());
    }
    MPresetManager::Compress(root);
    MMemoryStream xml;
    root.SaveXML(xml, 0, 1);
    return std::string(reinterpret_cast<const char*>(xml.GetData()), static_cast<size_t>(xml.GetSize()));
}

/// The plain MBX form of the same tree, as the preset manager writes it.
std::string ToMBX(const std::string& xml)
{
    MMemoryStream in;
    in.Attach(const_cast<char*>(xml.data()), static_cast<long long>(xml.size()));
    MXmlItem tree;
    tree.Load(in);
    MMemoryStream out;
    tree.SaveMBX(out, 0);
    return std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetSize()));
}

struct MergeFiles
{
    std::string user = MakePresetFile("Preset ", 5000, 400);
    std::string shipped = MakePresetFile("preset ", 2500, 400) + "";
    std::string userMBX;
    std::string shippedMBX;
    MergeFiles()
    {
        // The second half of the shipped names are new.
        std::string extra = MakePresetFile("Factory ", 2500, 400);
        const size_t open = extra.find("<preset");
        const size_t close = extra.rfind("</kindpresets>");
        shipped.insert(shipped.rfind("</kindpresets>"), extra.substr(open, close - open));
        userMBX = ToMBX(user);
        shippedMBX = ToMBX(shipped);
    }
};

const MergeFiles& GetMergeFiles()
{
    static const MergeFiles files;
    return files;
}

/// Loads both files, merges, writes the result (XML text, or MBX as Install writes it).
void MergeOurs(benchmark::State& state, const std::string& userBytes, const std::string& shippedBytes,
               bool mbx)
{
    for (auto _ : state) {
        MMemoryStream userStream;
        userStream.Attach(const_cast<char*>(userBytes.data()), static_cast<long long>(userBytes.size()));
        MMemoryStream shippedStream;
        shippedStream.Attach(const_cast<char*>(shippedBytes.data()),
                             static_cast<long long>(shippedBytes.size()));
        MXmlItem user;
        MXmlItem shipped;
        user.Load(userStream);
        shipped.Load(shippedStream);
        const int count = MPresetManager::Merge(user, shipped, 0, 1, 0, 0);
        MMemoryStream out;
        if (mbx)
            user.SaveMBX(out, 0);
        else
            user.SaveXML(out, 0, 1);
        if (count != 5000)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(out.GetSize());
    }
}

void BM_Merge_Ours(benchmark::State& state)
{
    MergeOurs(state, GetMergeFiles().user, GetMergeFiles().shipped, false);
}
BENCHMARK(BM_Merge_Ours)->Unit(benchmark::kMillisecond);

void BM_Merge_Ours_MBX(benchmark::State& state)
{
    MergeOurs(state, GetMergeFiles().userMBX, GetMergeFiles().shippedMBX, true);
}
BENCHMARK(BM_Merge_Ours_MBX)->Unit(benchmark::kMillisecond);

std::string LowerASCII(const char* text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

struct StringWriter : pugi::xml_writer
{
    std::string bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

void BM_Merge_Pugixml(benchmark::State& state)
{
    const MergeFiles& files = GetMergeFiles();
    for (auto _ : state) {
        pugi::xml_document user;
        pugi::xml_document shipped;
        user.load_buffer(files.user.data(), files.user.size());
        shipped.load_buffer(files.shipped.data(), files.shipped.size());
        pugi::xml_node destination = user.first_child();
        std::unordered_map<std::string, pugi::xml_node> table;
        for (pugi::xml_node preset : destination.children("preset"))
            table.emplace(LowerASCII(preset.attribute("name").value()), preset);
        int count = 0;
        for (pugi::xml_node preset : shipped.first_child().children("preset")) {
            const auto match = table.find(LowerASCII(preset.attribute("name").value()));
            pugi::xml_node target = match == table.end()
                                        ? destination.append_copy(preset)
                                        : destination.insert_copy_after(preset, match->second);
            if (match != table.end())
                destination.remove_child(match->second);
            target.remove_attribute("ExchangeIndex");
            target.append_attribute("ExchangeIndex") = 0;
            ++count;
        }
        StringWriter out;
        user.save(out, "", pugi::format_raw);
        if (count != 5000)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(out.bytes.size());
    }
}
BENCHMARK(BM_Merge_Pugixml)->Unit(benchmark::kMillisecond);

/// A 20 MB preset file in XML text, written once for the load benchmarks.
std::string WriteTemporary(const std::string& bytes)
{
    char name[] = "/tmp/vantreel-presets-bench-XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0 || write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    close(descriptor);
    std::fprintf(stderr, "preset file of %zu bytes\n", bytes.size());
    return name;
}

struct LargeFile
{
    std::string xml = MakePresetFile("Preset ", 28000, 700);
    std::string path = WriteTemporary(xml);
    std::string mbxPath = WriteTemporary(ToMBX(xml));
    ~LargeFile()
    {
        std::remove(path.c_str());
        std::remove(mbxPath.c_str());
    }
};

const LargeFile& GetLargeFile()
{
    static const LargeFile file;
    return file;
}

MPresetBase sOwner;

void LoadCold(benchmark::State& state, const std::string& path)
{
    MPresetManager manager;
    manager.Initialize(sOwner, MStringT<60>("bench"), nullptr, MStringT<60>(path.c_str()));
    for (auto _ : state) {
        manager.FileTree.Clear(); // the manager's first load
        manager.LoadXML();
        benchmark::DoNotOptimize(manager.FileTree.GetChildren().GetCount());
    }
}

void BM_LoadXML_Cold_Ours(benchmark::State& state)
{
    LoadCold(state, GetLargeFile().path);
}
BENCHMARK(BM_LoadXML_Cold_Ours)->Unit(benchmark::kMillisecond);

void BM_LoadXML_Cold_Ours_MBX(benchmark::State& state)
{
    LoadCold(state, GetLargeFile().mbxPath);
}
BENCHMARK(BM_LoadXML_Cold_Ours_MBX)->Unit(benchmark::kMillisecond);

void BM_LoadXML_Cached_Ours(benchmark::State& state)
{
    MPresetManager manager;
    manager.Initialize(sOwner, MStringT<60>("bench"), nullptr, MStringT<60>(GetLargeFile().path.c_str()));
    manager.LoadXML();
    for (auto _ : state) {
        manager.LoadXML();
        benchmark::DoNotOptimize(manager.FileTree.GetChildren().GetCount());
    }
}
BENCHMARK(BM_LoadXML_Cached_Ours)->Unit(benchmark::kMicrosecond);

void BM_LoadFile_Pugixml(benchmark::State& state)
{
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_file(GetLargeFile().path.c_str());
        benchmark::DoNotOptimize(document.first_child());
    }
}
BENCHMARK(BM_LoadFile_Pugixml)->Unit(benchmark::kMillisecond);

} // namespace
