/*
 * Builds a download folder as a server offers it, from one XML description: the catalogue,
 * compiled packages with their .md5 side files, add-ons with pictures, the package database and
 * signed program setups. Write drives it all: it stages the files of one package version, compiles
 * them, notes the size and saves each list once its entries are complete. Packages and add-ons
 * share one staging folder that is deleted after each compile, so they have to be built one after
 * another. File contents come from seeded bytes and times from fixed texts or the description,
 * while the signing key is random and is kept once made.
 */
#include "tools/servertree/ServerTree.h"

#include "graphics/MBitmap.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MLocale.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The time of package files whose version has no entry in "filetimes". Being a fixed text and not
// the clock, it keeps the definitions of a rebuilt tree the same. The zip members' time and date
// in MakeZip state the same moment.
constexpr char kFileTime[] = "2026-11-02 10:00:00";

MStringT<60> Text(const std::string& text)
{
    return MStringT<60>(text.c_str());
}

std::string Std(const MStringT<60>& text)
{
    return text.GetSTDString();
}

// Every file the tree writes is placed through here: a package path, plug-in or add-on name of
// the description holding ".." (or an absolute path) would otherwise write outside the folder.
MStringT<60> Join(const MStringT<60>& folder, const std::string& relative)
{
    // The check has to come before the paths are joined: its result is not looked at, so a refusal
    // reaches the caller as an exception, before any path is returned.
    MRelativePath::Check(Text(relative));
    return MPathFormat<0>::AppendPath(folder, Text(relative));
}

// Stores each value as text, so callers turn numbers into text first, mostly with std::to_string.
void SetAttribute(MXmlItem& item, const char* name, const std::string& value)
{
    MVariant variant;
    variant.SetString(Text(value));
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), variant);
}

// With the default fallback a missing attribute reads as an empty text, so callers treat missing
// and empty alike.
std::string GetAttribute(const MXmlItem& item, const char* name, const char* fallback = "")
{
    return Std(item.GetAttribute(MStringAndHashT<24>(MStringT<60>(name)), fallback));
}

// Splits at semicolons and drops empty parts, so doubled or trailing separators do no harm:
// "a;;b;" gives "a" and "b".
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // start may equal the size, after a trailing semicolon. substr accepts that position and gives
    // an empty part, which is dropped before the loop ends.
    while (start <= text.size()) {
        const size_t end = text.find(';', start);
        const std::string part =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Deterministic bytes that do not compress, different for every seed text.
Bytes PseudoRandom(const std::string& seed, size_t size)
{
    // Folds the seed into 64 bits, one byte at a time. The start value is not zero, which matters
    // for an empty seed: the shifts below turn a zero state into zero for ever.
    uint64_t state = 1469598103934665603ULL;
    for (const char c : seed)
        state = (state ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // One xorshift step per output byte. Since the state depends on the seed and the position
        // alone, a longer run of the same seed begins with the bytes of the shorter one.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Seeded bytes that begin with the label itself, so a file shows in a viewer which package and
// version it came from.
Bytes Labelled(const std::string& label, size_t size)
{
    Bytes bytes = PseudoRandom(label, size);
    // The copy is cut at size, so a label longer than the file does not write past its end.
    // "connection test " fills the first 16 of 256 bytes.
    std::copy(label.begin(), label.begin() + static_cast<long>(std::min(label.size(), size)), bytes.begin());
    return bytes;
}

// Makes the parent folders first, so callers can name a path in a folder that does not exist yet.
void WriteFile(const MStringT<60>& path, const Bytes& bytes)
{
    MFile::CreatePath(MPathFormat<0>::ExtractPath(path));
    MSet<unsigned char> mode = MFileMode::Write;
    MFileStream file(path, mode.With(MFileMode::Create));
    file.Write(bytes.data(), static_cast<long long>(bytes.size()));
    file.Close();
}

uint32_t Crc32(const Bytes& bytes)
{
    // The CRC-32 that zip archives use: it starts with all bits set and is inverted at the end.
    // Empty data gives 0, the value a folder member gets.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied exactly when a one is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, as zip wants it. Bits above the sixteenth are dropped, so the caller has to keep
// names and counts below 65536.
void Put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The low half goes first: 0x04034b50 becomes the bytes 50 4B 03 04, of which the first two read
// "PK".
void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A zip archive of stored (uncompressed) members, enough for a zipped folder component.
} // namespace

// Builds the archive in one pass: each member's header and data go to zip while its directory
// entry grows in a second buffer, which is appended at the end. Sizes and offsets have 32 bits and
// the member count 16, so the archive has to stay below 4 GiB and 65536 members.
std::vector<uint8_t> ServerTree::MakeZip(const std::vector<ZipMember>& members)
{
    Bytes zip, directory;
    // Time is hours << 11 | minutes << 5 | seconds / 2, so 10:00 is 10 << 11 = 0x5000. Date is
    // (year - 1980) << 9 | month << 5 | day: 0x5C00 + 0x160 + 2 = 0x5D62.
    constexpr uint32_t kDosTime = 0x5000, kDosDate = 0x5D62; // 2026-11-02 10:00
    for (const auto& [name, data, mode] : members) {
        // Taken before the header is appended, because the directory has to point at the header's
        // first byte.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        const uint32_t crc = Crc32(data);
        const uint32_t size = static_cast<uint32_t>(data.size());
        Put32(zip, 0x04034b50);
        // Version 1.0 of the format is enough to unpack this; the two zeros after it mean no flags
        // and method 0, stored.
        Put16(zip, 10);
        Put16(zip, 0);
        Put16(zip, 0);
        Put16(zip, kDosTime);
        Put16(zip, kDosDate);
        Put32(zip, crc);
        // The size before and after compression. Stored data has the same for both, here and in
        // the directory entry.
        Put32(zip, size);
        Put32(zip, size);
        Put16(zip, static_cast<uint32_t>(name.size()));
        // No extra field, so the name is followed directly by the data.
        Put16(zip, 0);
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), data.begin(), data.end());
        Put32(directory, 0x02014b50);
        // The upper byte 3 stands for Unix and makes readers take the file mode from the upper
        // half of the attributes written below.
        Put16(directory, 0x031E); // made by Unix
        Put16(directory, 10);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, kDosTime);
        Put16(directory, kDosDate);
        Put32(directory, crc);
        Put32(directory, size);
        Put32(directory, size);
        Put16(directory, static_cast<uint32_t>(name.size()));
        // Four empty fields in a row: extra field length, comment length, disk number and internal
        // attributes. They have to be there, as a reader finds the next fields by position.
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        // The Unix mode goes into the upper 16 bits: 0100755 is 0x81ED and is written as
        // 0x81ED0000, a regular file that can be executed.
        Put32(directory, mode << 16);
        Put32(directory, offset);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    // Has to be read before the directory is appended; afterwards the size would give the
    // directory's end.
    const uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    // The end record, by which readers find the directory. The member count appears twice, for
    // this disk and for all disks, and the last zero is the length of an absent comment.
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<uint32_t>(members.size()));
    Put16(zip, static_cast<uint32_t>(members.size()));
    Put32(zip, static_cast<uint32_t>(directory.size()));
    Put32(zip, directoryOffset);
    Put16(zip, 0);
    return zip;
}

namespace {

using ServerTree::MakeZip;

// A preset file: folders of presets, each preset's settings a value of its own.
Bytes MakePresetFile(const std::string& plugin, const std::string& version)
{
    // Makes two folders of three presets. The plug-in's name goes into each preset's name and the
    // version into the root, so files of different plug-ins or versions differ.
    MXmlItem root("presets");
    root.SetFlags(MXmlItem::kFlagPresetTree);
    SetAttribute(root, "version", version);
    for (const char* folder : {"Factory", "Pads"}) {
        MXmlItem& directory = root.AddSubItem("Directory");
        SetAttribute(directory, "name", folder);
        for (int i = 1; i <= 3; ++i) {
            MXmlItem& preset = directory.AddSubItem("preset");
            SetAttribute(preset, "name", plugin + " " + folder + " " + std::to_string(i));
            // The settings are a small tree of their own, saved as MBX and stored as the preset's
            // bytes. A reader therefore decodes them in a second step, after the outer tree.
            MXmlItem settings("settings");
            SetAttribute(settings, "cutoff", std::to_string(1000 * i));
            SetAttribute(settings, "resonance", "0.25");
            MMemoryStream packed;
            settings.SaveMBX(packed, 0);
            preset.SetValue(packed.GetData(), packed.GetSize(), 1);
        }
    }
    MMemoryStream out;
    root.SaveMBX(out, 1);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// The files of one package version, by their paths inside the package.
using Staged = std::map<std::string, Bytes>;

// Size of one file of a large sample set.
constexpr long long kLargeSamplePart = 64 * 1048576;

// sampleMiB, when not 0, makes a samples package a large set of that many MiB (for measurements).
// bundleFiles, for a plug-ins package, are further files of every bundle (paths below it).
Staged StageContent(const std::string& kind, const std::string& package, const std::string& version,
                    const std::vector<std::string>& plugins, long long sampleMiB = 0,
                    const std::vector<std::string>& bundleFiles = {})
{
    // Paths are the keys, so a path staged twice is kept once, and the files come out in sorted
    // order whatever order they were added in.
    Staged files;
    // Package and version begin the label of nearly all contents, so two versions of a package
    // differ in their bytes while a rebuilt version repeats them.
    const std::string label = package + " " + version + " ";
    if (kind == "plugins") {
        // One bundle per plug-in; the copy targets rename it for the other formats.
        for (const std::string& plugin : plugins) {
            files[plugin + ".vst/Contents/x86_64-linux/" + plugin + ".so"] = Labelled(label + plugin, 4096);
            // The label leaves out the plug-in, so an added file has the same bytes in every
            // bundle of one version.
            for (const std::string& file : bundleFiles)
                files[plugin + ".vst/" + file] = Labelled(label + file, 100);
        }
    } else if (kind == "kernel") {
        files["Kernel/libquorvanekernel.so"] = Labelled(label + "kernel", 65536);
    } else if (kind == "presets") {
        for (size_t i = 0; i < plugins.size() && i < 2; ++i)
            // The instrument's preset file lies at the root of the user data folder.
            files[plugins[i] + ".presets"] = MakePresetFile(plugins[i], version);
    } else if (kind == "samples") {
        // A sample set belongs to one plug-in, the first of the list; without any, a fixed folder
        // name takes its place.
        const std::string plugin = plugins.empty() ? "Samples" : plugins.front();
        // Over 3 MiB and not a whole number of MiB: the last side-file chunk is short.
        if (sampleMiB <= 0)
            files["Samples/" + plugin + "/Big.wav"] = Labelled(label + "big", 3 * 1048576 + 123457);
        // Cuts the large set into parts of 64 MiB with the rest in the last: 150 gives Large0 and
        // Large1 of 64 MiB and Large2 of 22 MiB. With 0 the loop does not run, and Big.wav above
        // is made instead.
        for (long long part = 0, left = sampleMiB * 1048576; left > 0; ++part, left -= kLargeSamplePart)
            files["Samples/" + plugin + "/Large" + std::to_string(part) + ".wav"] =
                Labelled(label + "large " + std::to_string(part),
                         static_cast<size_t>(std::min(left, kLargeSamplePart)));
        files["Samples/" + plugin + "/Loops/Deep/Loop1.wav"] = Labelled(label + "loop", 20000);
        // The zip is built in memory and staged as one file, so the package compiler sees an
        // archive and not its members.
        files["^" + plugin + "Extras.zip"] =
            MakeZip({{"Extras/readme.txt", Labelled(label + "readme", 300)},
                     {"Extras/Kits/kick.wav", Labelled(label + "kick", 5000)}});
    } else if (kind == "connection") {
        // The label names neither package nor version, so this content is the same on every call.
        files["ConnectionTest.txt"] = Labelled("connection test ", 256);
    } else {
        // A package without a "content" attribute ends up here too, since its kind is then an
        // empty text.
        throw MException("", MStringT<60>::Format("Unknown package content \"{0}\".").arg(Text(kind)), 0);
    }
    return files;
}

// Writes the staged files below staging and builds the package definition that lists them,
// each file of the given time.
void StageAndDefine(const Staged& files, const MStringT<60>& staging, MXmlItem& definition,
                    const std::string& time)
{
    // Maps each folder's path to its item, with the definition itself as the root under the empty
    // path. The pointers lead into the tree being built, so its items have to stay in place until
    // the last file is added.
    std::map<std::string, MXmlItem*> folders;
    folders[""] = &definition;
    for (const auto& [path, bytes] : files) {
        WriteFile(Join(staging, path), bytes);
        size_t slash = 0;
        // Visits the folders of a path from the outermost inwards: "A/B/c.wav" gives "A" and then
        // "A/B". The parent of a new folder is therefore in the map by the time it is looked up.
        while ((slash = path.find('/', slash)) != std::string::npos) {
            const std::string folder = path.substr(0, slash);
            if (folders.count(folder) == 0) {
                const size_t parentEnd = folder.rfind('/');
                MXmlItem& parent =
                    *folders[parentEnd == std::string::npos ? "" : folder.substr(0, parentEnd)];
                MXmlItem& dir = parent.AddSubItem("dir");
                SetAttribute(dir, "name", folder.substr(parentEnd == std::string::npos ? 0 : parentEnd + 1));
                SetAttribute(dir, "path", folder);
                SetAttribute(dir, "op", "create");
                folders[folder] = &dir;
            }
            // Steps past the slash just found; without it, find would return the same position
            // again and the loop would not end.
            ++slash;
        }
        const size_t parentEnd = path.rfind('/');
        // The loop above has entered each folder of this path. A path missing from the map would
        // give a null pointer here.
        MXmlItem& parent = *folders[parentEnd == std::string::npos ? "" : path.substr(0, parentEnd)];
        MXmlItem& file = parent.AddSubItem("file");
        SetAttribute(file, "name", path.substr(parentEnd == std::string::npos ? 0 : parentEnd + 1));
        SetAttribute(file, "path", path);
        SetAttribute(file, "op", "update");
        // The size of the staged file, before any compression by the package compiler.
        SetAttribute(file, "filesize", std::to_string(bytes.size()));
        SetAttribute(file, "time", time);
    }
}

// Compiles one package (or add-on) with the package compiler and writes its side file.
long long CompilePackage(const Staged& files, MXmlItem& definition, const MStringT<60>& target,
                         const MStringT<60>& staging, bool compressEntries,
                         const std::string& time = kFileTime)
{
    // Made here even when there are no files to stage, because the compiler is given this folder
    // as its source.
    MFile::CreatePath(staging);
    // Has to come before Compile, which takes its list of files from the definition and their
    // bytes from the staging folder.
    StageAndDefine(files, staging, definition, time);
    MFile::CreatePath(MPathFormat<0>::ExtractPath(target));
    {
        // The braces end the output's life before the side file is made, which reads the finished
        // package from disk.
        MSet<unsigned char> mode = MFileMode::Write;
        MFileStream output(target, mode.With(MFileMode::Create));
        MLargeResourceLibrary::MItemResolver resolver;
        int flags =
            MLargeResourceLibrary::kFlagDefinitionCompressed | MLargeResourceLibrary::kFlagCallingThread;
        // The definition is compressed in any case; the files inside only on request. Write asks
        // for it for all packages except samples.
        if (compressEntries)
            flags |= MLargeResourceLibrary::kFlagFilesCompressed;
        MLargeResourceLibrary::Compile(staging, definition, output, resolver, nullptr, flags, 15);
        output.Close();
    }
    // Leaves nothing of this package behind for the next one, which is staged in the same folder.
    MFile::Delete(staging);
    ServerTree::WriteSideFile(target);
    // The size of the compiled package with its definition, not of the files it unpacks to. Write
    // puts it into the package database.
    return MFile::GetFileSize(target);
}

// An add-on's picture for its tile: 560 x 280 pixels, shown at half size on the add-ons page. A
// dark-to-light band of the add-on's colour (from its name, so each tile looks different) under a
// row of level bars, made by the project's own PNG writer.
void WriteAddonPicture(const std::string& name, const MStringT<60>& target)
{
    // A 32-bit hash of the name, byte by byte. Both the colour and the bar heights come from it,
    // so the same name gives the same picture.
    uint32_t hash = 2166136261u;
    for (const unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    // Each channel takes other bits of the hash and lies between 64 and 223, so the colour is
    // neither near black nor white.
    const MColor base(static_cast<uint8_t>(64 + hash % 160), static_cast<uint8_t>(64 + (hash >> 8) % 160),
                      static_cast<uint8_t>(64 + (hash >> 16) % 160));
    constexpr int kWidth = 560, kHeight = 280;
    MBitmap picture;
    picture.Create({kWidth, kHeight});
    for (int y = 0; y < kHeight; ++y) {
        // Scales a channel from half at the top to almost full at the bottom: 200 becomes 200 *
        // 280 / 560 = 100 in row 0 and 199 in row 279.
        const auto shade = [y](uint8_t c) { return static_cast<uint8_t>(c * (kHeight + y) / (2 * kHeight)); };
        // Right and bottom edges belong to the rectangle, so one row runs from 0 to kWidth - 1
        // with y as both top and bottom.
        picture.FillRectangleFast({0, y, kWidth - 1, y},
                                  MColor(shade(base.Red), shade(base.Green), shade(base.Blue)));
    }
    // Sixteen bars, each 20 pixels wide and 30 apart: the first begins at 40, the last covers 490
    // to 509. Heights run from 40 to 199, so the tallest bar begins at row 41 and all of them end
    // at row 239.
    for (int bar = 0; bar < 16; ++bar) {
        const int height = 40 + static_cast<int>((hash >> (bar % 24)) % 160);
        const int left = 40 + bar * 30;
        picture.FillRectangleFast({left, kHeight - 40 - height, left + 19, kHeight - 41},
                                  MColor(240, 240, 232));
    }
    MFile::CreatePath(MPathFormat<0>::ExtractPath(target));
    picture.SavePNG(target);
}

// An add-on file: a drum pack keeps its "dir" and "file" entries directly under the definition,
// a sampler product under its sections "Devices" and "Samples" (each "path" relative to the
// folder the section is extracted into) beside its preset tree "Presets".
long long CompileAddon(const std::string& kind, const std::string& file, const std::string& version,
                       MXmlItem& addon, const MStringT<60>& target, const MStringT<60>& staging)
{
    MXmlItem definition("product");
    SetAttribute(definition, "name", GetAttribute(addon, "name"));
    const std::string label = file + " " + version + " ";
    MFile::CreatePath(staging);
    // Holds the folders already listed, with the section's prefix in front: the same folder name
    // below "Devices/" and "Samples/" needs an entry in each section.
    std::set<std::string> folders;
    auto add = [&](MXmlItem& section, const std::string& prefix, const std::string& path,
                   const Bytes& bytes) {
        // Lists each folder above the file, outermost first. insert reports true the first time
        // alone, so a second file in the same folder adds no further "dir" entry.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string folder = path.substr(0, slash);
            if (folders.insert(prefix + folder).second)
                SetAttribute(section.AddSubItem("dir"), "path", folder);
        }
        MXmlItem& entry = section.AddSubItem("file");
        SetAttribute(entry, "path", path);
        // "path" is relative to the section and "srcpath" to the staging folder. The file is
        // written to the latter just below, so the two uses of prefix + path have to agree.
        SetAttribute(entry, "srcpath", prefix + path);
        WriteFile(Join(staging, prefix + path), bytes);
    };
    // Any kind other than "mproduct" is built as a drum pack.
    if (kind == "mproduct") {
        SetAttribute(definition, "PluginID", GetAttribute(addon, "plugin", "Orbisynth"));
        const Bytes presetBytes = MakePresetFile(file, version);
        MMemoryStream presetStream;
        presetStream.Write(presetBytes.data(), static_cast<long long>(presetBytes.size()));
        // Writing left the position at the end of the stream; loading has to begin at the start.
        presetStream.Seek(0, MStream::SeekOrigin::Start);
        MXmlItem presets;
        presets.Load(presetStream);
        MXmlItem& shipped = definition.AddSubItem("Presets");
        // The presets become part of the add-on's own definition, not a file in it. SetName
        // follows the assignment because the loaded root is called "presets", while the section
        // has to be "Presets".
        shipped = presets;
        shipped.SetName("Presets");
        MXmlItem& devices = definition.AddSubItem("Devices");
        add(devices, "Devices/", file + "/" + file + ".orx", Labelled(label + "device", 3000));
        MXmlItem& samples = definition.AddSubItem("Samples");
        add(samples, "Samples/", file + "/Voices/Aah.wav", Labelled(label + "aah", 15000));
        add(samples, "Samples/", file + "/Voices/Ooh.wav", Labelled(label + "ooh", 11000));
    } else {
        // The prefix is empty here, so "path" and "srcpath" are the same and the entries go
        // directly under the definition.
        add(definition, "", "Kits/" + file + "/Kick.wav", Labelled(label + "kick", 12000));
        add(definition, "", "Kits/" + file + "/Snare.wav", Labelled(label + "snare", 9000));
        add(definition, "", "Kits/" + file + "/Brushes/Swirl.wav", Labelled(label + "swirl", 7000));
    }
    MFile::CreatePath(MPathFormat<0>::ExtractPath(target));
    {
        MSet<unsigned char> mode = MFileMode::Write;
        MFileStream output(target, mode.With(MFileMode::Create));
        MLargeResourceLibrary::MItemResolver resolver;
        MLargeResourceLibrary::Compile(staging, definition, output, resolver, nullptr,
                                       MLargeResourceLibrary::kFlagDefinitionCompressed |
                                           MLargeResourceLibrary::kFlagCallingThread |
                                           MLargeResourceLibrary::kFlagFilesCompressed,
                                       15);
        output.Close();
    }
    MFile::Delete(staging);
    // Comes after the block above has closed the output, so the hashes cover the complete file.
    ServerTree::WriteSideFile(target);
    return MFile::GetFileSize(target);
}

// The package's path and name as the installer derives them from the catalogue's "path".
void PackagePathAndName(const std::string& catalogPath, std::string& path, std::string& name)
{
    // "PKG/Gen/p5" keeps its path and gets the name "Gen_p5": each "PKG/" is cut from the name and
    // the slashes left become underscores. Other attributes refer to packages by this name, such
    // as "needspkg" of the generated plug-ins.
    path = catalogPath.find("ROREradozo") != std::string::npos ? "PKG/" + catalogPath : catalogPath;
    name = path;
    for (size_t at; (at = name.find("PKG/")) != std::string::npos;)
        name.erase(at, 4);
    for (char& c : name)
        if (c == '/')
            c = '_';
}

void SetPackageRoot(MXmlItem& definition, const std::string& kind, const std::string& name)
{
    // Sets where a package is installed. Plug-ins get a fixed folder and three copy targets; all
    // other kinds share the two lines at the end.
    SetAttribute(definition, "LRLVersion", "1");
    if (kind == "plugins") {
        SetAttribute(definition, "name", "Quorvane Plugins");
        // The system's plug-in folders as the maker names them; the installer reads them below
        // its root (VST in usr/local/lib/vst, VST3 in usr/local/lib/vst3, and so on).
        SetAttribute(definition, "destinationmac", "/Library/Audio/Plug-Ins/VST/Quorvane");
        // The package holds every plug-in: only the bundles of the plug-ins it is installed for
        // (their names in the target path) are wanted.
        SetAttribute(definition, "detectitems", "1");
        // Each row holds the target's name, the attribute its folder is stored under, the folder,
        // and the extension that replaces "vst". The attribute differs by row, so the second
        // column is passed as a name and not as a value.
        const char* copies[][4] = {
            {"Plugins (VST3)", "destinationmac", "/Library/Audio/Plug-Ins/VST3/Quorvane", "vst3"},
            {"Plugins (AU)", "destination", "/Library/Audio/Plug-Ins/Components", "component"},
            {"Plugins (AAX)", "destinationmac", "/Library/Application Support/Avid/Audio/Plug-Ins/Quorvane",
             "aaxplugin"}};
        for (const auto& copy : copies) {
            MXmlItem& target = definition.AddSubItem("copy");
            SetAttribute(target, "name", copy[0]);
            SetAttribute(target, copy[1], copy[2]);
            MXmlItem& extension = target.AddSubItem("extension");
            SetAttribute(extension, "src", "vst");
            SetAttribute(extension, "dst", copy[3]);
        }
        return;
    }
    SetAttribute(definition, "name", name);
    // Samples have a folder of their own; every other kind that gets here goes to the user data.
    SetAttribute(definition, "destination", kind == "samples" ? "{Samples}" : "{userdata}");
}

// The cast is needed because tolower is undefined for negative values other than EOF, which a
// signed char holds for bytes from 0x80 up.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void SaveXMLFile(const MXmlItem& tree, const MStringT<60>& path)
{
    MFile::CreatePath(MPathFormat<0>::ExtractPath(path));
    tree.SaveXML(path, 0);
}

// The paths a list "version=path,path;version=path" gives each version.
std::map<std::string, std::vector<std::string>> GetVersionFiles(const std::string& list)
{
    // "17.04=a.txt,b/c.txt;17.05=d.txt" gives 17.04 two paths and 17.05 one. A version named in
    // several parts collects the paths of all of them.
    std::map<std::string, std::vector<std::string>> files;
    for (const std::string& pair : SplitList(list)) {
        const size_t equals = pair.find('=');
        // A part without "=" makes the condition false at once and is passed over. The bound is
        // tested with <=, and from goes to size + 1 after the last path, which ends the loop.
        for (size_t from = equals + 1; equals != std::string::npos && from <= pair.size();) {
            // min turns "no further comma" into the end of the text, so the last path needs no
            // case of its own.
            const size_t comma = std::min(pair.find(',', from), pair.size());
            files[pair.substr(0, equals)].push_back(pair.substr(from, comma - from));
            from = comma + 1;
        }
    }
    return files;
}

} // namespace

// Writes PATH.md5 with one entry per line: the hash of the whole file, its size, the chunk size,
// then a hash for each chunk. A reader can thus check a file piece by piece.
void ServerTree::WriteSideFile(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    MMD5Stream whole;
    std::string chunks;
    std::vector<unsigned char> buffer(kChunkSize);
    long long size = 0;
    for (;;) {
        const long long count = file.ReadFully(buffer.data(), kChunkSize);
        // Reached when the size is an exact multiple of the chunk size, and for an empty file,
        // which therefore gets no chunk lines.
        if (count <= 0)
            break;
        size += count;
        whole.Write(buffer.data(), count);
        // Each chunk gets a fresh hash, while whole runs on over all of them; one pass through the
        // file serves both.
        MMD5Stream chunk;
        chunk.Write(buffer.data(), count);
        chunk.Finalize();
        chunks += Lower(Std(chunk.GetHashString())) + "\n";
        // ReadFully returns less than asked for at the end of the file, so a short chunk is the
        // last one.
        if (count < kChunkSize)
            break;
    }
    whole.Finalize();
    const std::string text = Lower(Std(whole.GetHashString())) + "\n" + std::to_string(size) + "\n" +
                             std::to_string(kChunkSize) + "\n" + chunks;
    // The suffix is appended to a copy, since path itself is constant.
    WriteFile(MStringT<60>(path) << MStringT<60>(".md5"), Bytes(text.begin(), text.end()));
}

// Makes an Ed25519 key pair and writes both halves as PEM files. Errors are gathered in written
// and thrown at the end, after the key has been freed.
void ServerTree::MakeSigningKey(const MStringT<60>& privatePath, const MStringT<60>& publicPath)
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    bool written = key != nullptr;
    for (const auto& [path, isPrivate] : {std::pair{privatePath, true}, std::pair{publicPath, false}}) {
        if (!written)
            break;
        MFile::CreatePath(MPathFormat<0>::ExtractPath(path));
        // Opened by descriptor so that a new file has mode 0600 from its first moment; with fopen
        // the private key would get the wider default mode. O_CLOEXEC keeps the descriptor from
        // programs started meanwhile.
        const int descriptor = open(Std(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        FILE* file = descriptor >= 0 ? fdopen(descriptor, "w") : nullptr;
        written = file != nullptr &&
                  (isPrivate ? PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_PUBKEY(file, key)) == 1;
        // fclose stands first in the condition so that it runs even after a failed write. Its
        // result counts too, as buffered bytes may reach the disk only now. When fdopen failed,
        // the descriptor is still ours to close.
        if (file != nullptr)
            written = std::fclose(file) == 0 && written;
        else if (descriptor >= 0)
            close(descriptor);
    }
    EVP_PKEY_free(key);
    if (!written)
        throw MException("", MStringT<60>::Format("Could not make the signing key {0}.").arg(privatePath), 0);
}

// Signs the bytes with the PEM key at privateKey and returns the bare signature. A key that cannot
// be read and a failed signing end in the same exception.
std::vector<uint8_t> ServerTree::Sign(const std::vector<uint8_t>& bytes, const MStringT<60>& privateKey)
{
    EVP_PKEY* key = nullptr;
    if (FILE* file = std::fopen(Std(privateKey).c_str(), "rbe")) {
        key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
        std::fclose(file);
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // An Ed25519 signature has exactly 64 bytes. The length is checked after signing, so a key of
    // another type is refused when its signature has another length.
    std::vector<uint8_t> signature(64);
    size_t length = signature.size();
    // The chain stops at the first failure, so no call sees a missing key or context. The digest
    // is null because Ed25519 does its own hashing, and the whole message has to be passed in one
    // call.
    const bool signed_ = key != nullptr && context != nullptr &&
                         EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                         EVP_DigestSign(context, signature.data(), &length, bytes.data(), bytes.size()) == 1;
    // Both free functions accept null, so one path serves success and failure, and it runs before
    // the throw.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    if (!signed_ || length != signature.size())
        throw MException("", MStringT<60>::Format("Could not sign with the key {0}.").arg(privateKey), 0);
    return signature;
}

// Packs a program setup with everything below one folder named after the version, such as
// "Vantreel-02.30/", and writes its signature beside it as PATH.sig.
void ServerTree::WriteProgramSetup(const MStringT<60>& path, const std::string& version,
                                   const MStringT<60>& program, const MStringT<60>& privateKey,
                                   const std::vector<ZipMember>& extra)
{
    const std::string folder = "Vantreel-" + version + "/";
    // The folder is a member of its own, with a trailing slash, no data and a directory's mode.
    std::vector<ZipMember> members{{folder, {}, 040755}};
    // Without a program a short note takes its place under the same name and mode, so the archive
    // has the same layout either way.
    if (program.IsEmpty()) {
        const std::string note = "No program was given to the tree builder.\n";
        members.push_back({folder + "vantreel", Bytes(note.begin(), note.end()), 0100755});
    } else {
        const std::string bytes = [&program] {
            MFileStream file(program, MFileMode::Read);
            std::string all(static_cast<size_t>(file.GetSize()), '\0');
            file.ReadFully(all.data(), static_cast<long long>(all.size()));
            return all;
        }();
        members.push_back({folder + "vantreel", Bytes(bytes.begin(), bytes.end()), 0100755});
    }
    members.push_back({folder + "version.txt", Bytes(version.begin(), version.end())});
    // Taken by value: the caller's list is constant, and the copy gets the folder in front of its
    // name before it is moved into place.
    for (ZipMember member : extra) {
        member.name = folder + member.name;
        members.push_back(std::move(member));
    }
    const Bytes zip = MakeZip(members);
    WriteFile(path, zip);
    // Signs the very bytes that were written, so any later change to the archive makes the
    // signature fail.
    WriteFile(MStringT<60>(path) << MStringT<60>(".sig"), Sign(zip, privateKey));
}

// Builds the whole tree below folder. The order counts: plug-in names are gathered before the
// packages that default to them, and each list is saved after its last entry. The description
// serves as a work list for generated entries, which are removed again before the end.
void ServerTree::Write(MXmlItem& description, const MStringT<60>& folder, const MStringT<60>& server,
                       const MStringT<60>& program)
{
    const MStringT<60> download = MPathFormat<0>::AppendPath(folder, "download");
    const MStringT<60> staging = MPathFormat<0>::AppendPath(folder, "staging");
    MFile::CreatePath(download);
    const std::vector<std::string> versions = SplitList(GetAttribute(description, "versions", "17.04;17.05"));
    // The time of the files of a version, "version=time" each ("filetimes"); the others' is
    // kFileTime. Real versions' files carry the time of their build.
    std::map<std::string, std::string> fileTimes;
    for (const std::string& pair : SplitList(GetAttribute(description, "filetimes"))) {
        const size_t equals = pair.find('=');
        // The first "=" is the divider, so blanks and colons in the time need no escaping. A part
        // without one is ignored, and its version keeps the default time.
        if (equals != std::string::npos)
            fileTimes[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    // Files a version's plug-in bundles add ("bundlefiles").
    std::map<std::string, std::vector<std::string>> bundleFiles =
        GetVersionFiles(GetAttribute(description, "bundlefiles"));
    const std::string beta = GetAttribute(description, "beta");

    // The catalogue: folders, plug-ins by category, packages.
    MXmlItem catalogue("VantreelDefinition");
    // The hosts each format's help names, as the description gives them.
    for (const char* hosts : {"hostsVST", "hostsVST3", "hostsAU"})
        if (const std::string named = GetAttribute(description, hosts); !named.empty())
            SetAttribute(catalogue, hosts, named);
    // Names of the described plug-ins, in order. They own each package that names no plug-ins
    // itself; the generated ones are not added, so no bundles are made for them.
    std::vector<std::string> plugins;
    MXmlItem::Iterator children;
    children.Reset(description, 1);
    while (++children) {
        MXmlItem& child = *children.GetCurrent();
        if (child.HasName("directory")) {
            catalogue.AddSubItem("directory").CopyOwnFields(child);
        } else if (child.HasName("category")) {
            MXmlItem& category = catalogue.AddSubItem("category");
            category.CopyOwnFields(child);
            MXmlItem::IteratorName entries;
            entries.Reset(child, "plugin");
            while (++entries) {
                MXmlItem& item = category.AddSubItem("item");
                item.CopyOwnFields(*entries.GetCurrent());
                // The copied fields come from an item called "plugin", so the name the catalogue
                // uses is set again afterwards.
                item.SetName("item");
                plugins.push_back(GetAttribute(item, "name"));
            }
        }
    }
    // A synthetic catalogue of many plug-ins and packages (lists only) for measurements.
    if (MXmlItem* generate = description.GetExistingSubItem("generate")) {
        const int pluginCount =
            static_cast<int>(generate->GetAttribute("plugins", "0").GetInt64(10, nullptr));
        const int packageCount =
            static_cast<int>(generate->GetAttribute("packages", "0").GetInt64(10, nullptr));
        MXmlItem* category = nullptr;
        for (int i = 0; i < pluginCount; ++i) {
            // Starts a new category every 20 plug-ins, beginning with the first, so category is
            // set before it is used. 45 plug-ins give three categories, the last with 5.
            if (i % 20 == 0) {
                category = &catalogue.AddSubItem("category");
                SetAttribute(*category, "name", "Generated " + std::to_string(i / 20));
                SetAttribute(*category, "columns", "4");
            }
            MXmlItem& item = category->AddSubItem("item");
            const std::string name = "Generated" + std::to_string(i);
            SetAttribute(item, "name", name);
            SetAttribute(item, "flags", "gen" + std::to_string(i % 7));
            // Points at the generated packages by the name derived from their path, "PKG/Gen/p5"
            // being "Gen_p5". Each reference finds its package if there are at least as many
            // packages as plug-ins, or 200.
            SetAttribute(item, "needspkg", "Gen_p" + std::to_string(i % 200));
            item.GetValue().SetString(Text(name + ";" + name + "MB"));
        }
        const int addonCount = static_cast<int>(generate->GetAttribute("addons", "0").GetInt64(10, nullptr));
        for (int i = 0; i < addonCount; ++i) {
            MXmlItem& addon = description.AddSubItem("generated-addon");
            SetAttribute(addon, "name", "Generated Pack " + std::to_string(i));
            SetAttribute(addon, "file", "GeneratedPack" + std::to_string(i));
            // max keeps the remainder defined when no plug-ins are generated.
            SetAttribute(addon, "plugin", "Generated" + std::to_string(i % std::max(pluginCount, 1)));
            SetAttribute(addon, "updates", "2;3");
        }
        // Kept in the description until the package database takes them over further down; the
        // catalogue gets its "files" entries at once.
        MXmlItem& database = description.GetSubItem("generated-packages");
        for (int i = 0; i < packageCount; ++i) {
            MXmlItem& files = catalogue.AddSubItem("files");
            SetAttribute(files, "path", "PKG/Gen/p" + std::to_string(i));
            SetAttribute(files, "flags", "gen" + std::to_string(i % 7));
            SetAttribute(database.AddSubItem("package"), "path", "PKG/Gen/p" + std::to_string(i));
        }
    }

    MXmlItem packageDatabase("PACKAGEDATABASE");
    // Adds one package to the database with all its versions and their sizes. The beta version is
    // marked and carries a later time than the others.
    auto addVersions = [&](const std::string& name,
                           const std::vector<std::pair<std::string, long long>>& sizes) {
        MXmlItem& entry = packageDatabase.AddSubItem("packages");
        SetAttribute(entry, "name", name);
        for (const auto& [version, size] : sizes) {
            MXmlItem& offered = entry.AddSubItem("version");
            SetAttribute(offered, "version", version);
            SetAttribute(offered, "size", std::to_string(size));
            SetAttribute(offered, "beta", version == beta ? "1" : "0");
            SetAttribute(offered, "time", version == beta ? "2026-12-01 09:00:00" : "2026-11-02 10:00:00");
        }
    };

    MXmlItem::IteratorName packages;
    packages.Reset(description, "package");
    while (++packages) {
        MXmlItem& package = *packages.GetCurrent();
        MXmlItem& files = catalogue.AddSubItem("files");
        files.CopyOwnFields(package);
        files.SetName("files");
        // These attributes direct the builder and do not belong in the catalogue, so they are
        // removed from the copy. The package itself keeps them, and they are read from it below.
        files.DeleteAttribute("content");
        files.DeleteAttribute("versions");
        files.DeleteAttribute("plugins");
        files.DeleteAttribute("size");
        files.DeleteAttribute("addfiles");
        files.DeleteAttribute("ignoresubdirs");
        // Files a version of this package adds, paths below its root ("addfiles").
        const std::map<std::string, std::vector<std::string>> addedFiles =
            GetVersionFiles(GetAttribute(package, "addfiles"));
        std::string path, name;
        PackagePathAndName(GetAttribute(package, "path"), path, name);
        const std::string kind = GetAttribute(package, "content");
        std::vector<std::string> owners = SplitList(GetAttribute(package, "plugins"));
        if (owners.empty())
            owners = plugins;
        // A package's own list replaces the common one completely: the beta version is then
        // offered only if the list names it.
        std::vector<std::string> offered = SplitList(GetAttribute(package, "versions"));
        if (offered.empty()) {
            offered = versions;
            if (!beta.empty())
                offered.push_back(beta);
        }
        std::vector<std::pair<std::string, long long>> sizes;
        for (const std::string& version : offered) {
            MXmlItem definition("component");
            SetPackageRoot(definition, kind, name);
            // A package whose folders are flattened into its target ("ignoresubdirs").
            if (GetAttribute(package, "ignoresubdirs") == "1")
                SetAttribute(definition, "ignoresubdirs", "1");
            // The file name repeats the package's name and adds the version: path "A/B" and
            // version 17.04 give "A/B/A_B_17.04.pkg" below the download folder.
            const MStringT<60> target = Join(download, path + "/" + name + "_" + version + ".pkg");
            // A missing size or a text that is no number gives 0, which means the small sample
            // set.
            const long long sampleMiB = std::atoll(GetAttribute(package, "size", "0").c_str());
            const auto time = fileTimes.find(version);
            // The lookup by [] adds an empty list for a version without bundle files, which is why
            // bundleFiles is not constant.
            Staged staged = StageContent(kind, name, version, owners, sampleMiB, bundleFiles[version]);
            if (const auto added = addedFiles.find(version); added != addedFiles.end())
                for (const std::string& file : added->second)
                    staged[file] = Labelled(name + " " + version + " " + file, 100);
            const long long size = CompilePackage(staged, definition, target, staging, kind != "samples",
                                                  time != fileTimes.end() ? time->second : kFileTime);
            sizes.emplace_back(version, size);
        }
        // The sizes are known only once every version has been compiled, so the database entry
        // comes last.
        addVersions(name, sizes);
    }
    if (MXmlItem* generated = description.GetExistingSubItem("generated-packages")) {
        MXmlItem::IteratorName entries;
        entries.Reset(*generated, "package");
        while (++entries) {
            std::string path, name;
            PackagePathAndName(GetAttribute(*entries.GetCurrent(), "path"), path, name);
            // Nothing is compiled for generated packages: the first and the last common version
            // are listed with made-up sizes.
            addVersions(name, {{versions.front(), 1000}, {versions.back(), 2000}});
        }
        description.DeleteSubItems("generated-packages");
    }

    // The fixed versions the version switcher offers besides "Latest" and "Latest + beta".
    MXmlItem& versionList = packageDatabase.AddSubItem("versions");
    // Holds the common versions. One that a single package lists for itself appears in that
    // package's entry alone.
    for (const std::string& version : versions) {
        MXmlItem& entry = versionList.AddSubItem("version");
        SetAttribute(entry, "name", version);
        SetAttribute(entry, "beta", "0");
    }
    if (!beta.empty()) {
        MXmlItem& entry = versionList.AddSubItem("version");
        SetAttribute(entry, "name", beta);
        SetAttribute(entry, "beta", "1");
    }

    // The same catalogue in two forms, MBX and XML. Saved this late because the package loop above
    // has been adding its "files" entries.
    catalogue.SaveMBX(Join(download, "VantreelDefinition.mbx"), 1);
    SaveXMLFile(catalogue, Join(download, "VantreelDefinition.install"));
    SaveXMLFile(packageDatabase, Join(download, "PACKAGEDATABASE.xml"));

    // The add-on list: drum packs and sampler products with their updates.
    MXmlItem addons("PRODUCTS");
    SetAttribute(addons, "server", Std(server));
    MXmlItem::IteratorName addonEntries;
    addonEntries.Reset(description, "addon");
    while (++addonEntries) {
        MXmlItem& addon = *addonEntries.GetCurrent();
        const std::string file = GetAttribute(addon, "file");
        // The kind is also the extension of the file, in its address as well as on disk.
        const std::string kind = GetAttribute(addon, "kind", "beatwrightpack");
        const std::string plugin = GetAttribute(addon, "plugin");
        MXmlItem& item = addons.AddSubItem("item");
        // Contents are seeded with the add-on's file and the version, not with the full file name,
        // so each update differs from the first file and from the other updates.
        auto compileAddon = [&](const std::string& fileName, const std::string& version) {
            return CompileAddon(kind, file, version, addon, Join(download, "addons/" + fileName), staging);
        };
        // The first file is version 1 and has no version in its name; updates insert theirs, as in
        // NAME_2.KIND. Only this first size reaches the list.
        const long long size = compileAddon(file + "." + kind, "1");
        SetAttribute(item, "name", GetAttribute(addon, "name"));
        SetAttribute(item, "url", "/download/addons/" + file + "." + kind);
        SetAttribute(item, "www", "https://www.quorvane.com/addons/" + Lower(file));
        SetAttribute(item, "type", plugin);
        // A path on the server, as the list's other files: the page fetches it from there.
        SetAttribute(item, "image", "/download/addons/" + file + ".png");
        WriteAddonPicture(GetAttribute(addon, "name"), Join(download, "addons/" + file + ".png"));
        // The list's size is a text the add-on page shows as it stands.
        SetAttribute(item, "size", Std(MLocale().SizeToString(size)));
        SetAttribute(item, "price", GetAttribute(addon, "price", "0"));
        SetAttribute(item, "minversion", GetAttribute(addon, "minversion", "15.00"));
        // The plug-in's name is itself the attribute's name, so an add-on can be found by asking
        // for that attribute.
        SetAttribute(item, plugin.c_str(), "1");
        for (const std::string& version : SplitList(GetAttribute(addon, "updates"))) {
            const std::string fileName = file + "_" + version + "." + kind;
            compileAddon(fileName, version);
            MXmlItem& update = item.AddSubItem("update");
            SetAttribute(update, "version", version);
            SetAttribute(update, "url", "/download/addons/" + fileName);
            SetAttribute(update, "minversion", "17.00");
        }
    }
    // Generated add-ons are list entries only: no files behind them.
    addonEntries.Reset(description, "generated-addon");
    while (++addonEntries) {
        MXmlItem& addon = *addonEntries.GetCurrent();
        const std::string file = GetAttribute(addon, "file");
        MXmlItem& item = addons.AddSubItem("item");
        SetAttribute(item, "name", GetAttribute(addon, "name"));
        SetAttribute(item, "url", "/download/addons/" + file + ".beatwrightpack");
        SetAttribute(item, "www", "https://www.quorvane.com/addons/" + Lower(file));
        SetAttribute(item, "type", GetAttribute(addon, "plugin"));
        SetAttribute(item, "image", file + ".png");
        SetAttribute(item, "size", "100 MB");
        SetAttribute(item, "price", "19");
        SetAttribute(item, GetAttribute(addon, "plugin").c_str(), "1");
        for (const std::string& version : SplitList(GetAttribute(addon, "updates"))) {
            MXmlItem& update = item.AddSubItem("update");
            SetAttribute(update, "version", version);
            SetAttribute(update, "url", "/download/addons/" + file + "_" + version + ".beatwrightpack");
        }
    }
    // Removed only after the loop that walks them, so the caller gets the description back without
    // the work entries.
    description.DeleteSubItems("generated-addon");
    SaveXMLFile(addons, Join(download, "PRODUCTSX.xml"));

    // The program's setups, one group per system, signed with the tree's test key.
    const MStringT<60> key = Join(folder, kTestKey);
    // A key already in the folder is used again, so setups signed by an earlier run still match
    // the public key beside it.
    if (!MFile::IsFile(key))
        MakeSigningKey(key, Join(folder, kTestPublicKey));
    MXmlItem programs("VANTREELDATABASE");
    const std::vector<std::string> setups = SplitList(GetAttribute(description, "setups", "02.29;02.30"));
    const std::pair<const char*, const char*> groups[] = {{"AVAILABLE_VERSIONS_MAC", "setupmac.zip"},
                                                          {"AVAILABLE_VERSIONS_LINUX", "setup_linux.zip"}};
    for (const auto& [group, suffix] : groups) {
        MXmlItem& entries = programs.AddSubItem("vantreel_installers");
        SetAttribute(entries, "name", group);
        for (const std::string& version : setups) {
            // Gives "Vantreel_02.30_setupmac.zip" and "Vantreel_02.30_setup_linux.zip" for version
            // 02.30.
            const std::string setupName = "Vantreel_" + version + "_" + suffix;
            MXmlItem& entry = entries.AddSubItem("vantreel");
            SetAttribute(entry, "version", version);
            SetAttribute(entry, "setupname", setupName);
            const MStringT<60> setup = Join(download, "vantreel/" + setupName);
            // The given program goes into the Linux setups alone. Those of the other group hold
            // one text file but are signed in the same way.
            if (std::string(group).find("LINUX") != std::string::npos) {
                WriteProgramSetup(setup, version, program, key);
            } else {
                const Bytes zip =
                    MakeZip({{"Vantreel/README.txt", Labelled("Vantreel setup " + version + " ", 200)}});
                WriteFile(setup, zip);
                WriteFile(MStringT<60>(setup) << MStringT<60>(".sig"), Sign(zip, key));
            }
        }
    }
    SaveXMLFile(programs, Join(download, "VANTREELDATABASE.xml"));

    MXmlItem connection("ConnectionTest");
    CompilePackage(StageContent("connection", "ConnectionTest", "1", {}), connection,
                   Join(download, "ConnectionTest.pkgm"), staging, true);
    // CompilePackage writes a side file for everything it makes, and this file is offered without
    // one.
    MFile::Delete(MStringT<60>(Join(download, "ConnectionTest.pkgm")) << MStringT<60>(".md5"));
}
