// Large resource libraries written and read by an independent Python peer (tests/tools/lrl.py,
// entries through the zstd tool), hostile packages, extraction and compiling.
#include "xml/MLargeResourceLibrary.h"

#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "kernel/MDateTime.h"
#include "xml/MLargeResourceLibraryLoader.h"
#include "xml/MPresetInstaller.h"
#include "xml/MProgressReporter.h"
#include "xml/MXmlItemIterators.h"

#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The start of a command line for the peer script; it ends in a space, so callers append the verb
// and its quoted arguments directly. Without VANTREEL_SOURCE_DIR the script is looked for below
// the current folder.
std::string Tool()
{
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    return std::string("python3 ") + (source != nullptr ? source : ".") + "/tests/tools/lrl.py ";
}

std::string Json(const std::string& text)
{
    std::string quoted = "\"";
    // Read as unsigned: with a signed char the bytes of "ë" would be negative, fall below 0x20 and
    // be escaped as control characters.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\')
            quoted += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20) {
            // Room for the backslash, the u, four digits and the closing zero: seven of the eight
            // bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else
            quoted += static_cast<char>(c);
    }
    return quoted + "\"";
}

// One entry for the peer to write. The data travels as hex, so it may hold arbitrary bytes.
struct Entry
{
    std::string kind;
    std::string path;
    std::string data;
    // Pasted into the layout unquoted, so it must be valid JSON itself. With {"filesize": 4} an
    // entry claims a size other than that of its data.
    std::string attributes = "{}"; // JSON object overriding generated attributes
};

/// The Python peer writes a library of the entries; more is extra JSON members of the layout.
void WriteLibrary(const std::string& path, int flags, const std::vector<Entry>& entries,
                  const std::string& more = "")
{
    std::string layout = "{\"flags\": " + std::to_string(flags) + ", \"entries\": [";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        layout += (i ? ", " : "") + std::string("{\"kind\": ") + Json(e.kind) +
                  ", \"path\": " + Json(e.path) + ", \"data_hex\": \"" + Hex(e.data) +
                  "\", \"attributes\": " + e.attributes + "}";
    }
    // Extra members follow the closed entries array, so the text must begin with a comma. A member
    // may repeat one written above: a second "flags" stands after the first and takes its place.
    layout += "]" + more + "}";
    RunTool(Tool() + "write " + ShellQuote(path), layout);
    ASSERT_TRUE(std::filesystem::exists(path)) << layout;
}

// The sizes are 5, 300000, 0 and 200000 bytes, together 500005 in four files; the extraction test
// states these totals and the order of the entries, so a change here must be carried there. Random
// bytes hardly compress, the run of one letter compresses very well, and the folder and the
// zero-byte file cover the empty cases.
std::vector<Entry> SampleEntries()
{
    return {{"dir", "empty folder", ""},
            {"file", "a.txt", "alpha"},
            {"file", "Zoë/ünï $(x)/b.bin", RandomBytes(300000, 1)},
            {"file", "zero", ""},
            {"file", "c/d/e.txt", std::string(200000, 'c')}};
}

/// A short fingerprint of content for readable failures: size and hash.
std::string Print(const std::string& bytes)
{
    // The hash is compared only with others made in the same run; std::hash promises no fixed
    // value between programs.
    return std::to_string(bytes.size()) + "#" + std::to_string(std::hash<std::string>()(bytes));
}

/// Path -> fingerprint of every file in a folder (relative paths).
std::map<std::string, std::string> FilesIn(const std::string& folder)
{
    // Folders are left out of the map, so an empty folder must be checked separately.
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            files[std::filesystem::relative(item.path(), folder).string()] =
                Print(ReadBytes(item.path().string()));
    return files;
}

// The expected side of a comparison with FilesIn: the same keys and fingerprints, taken from the
// entries instead of the disk.
std::map<std::string, std::string> FilesOf(const std::vector<Entry>& entries)
{
    std::map<std::string, std::string> files;
    for (const Entry& e : entries)
        if (e.kind == "file")
            files[e.path] = Print(e.data);
    return files;
}

// Reads an entry through a loader of its own until Read gives 0 or less. The 7000-byte piece makes
// large entries take many calls: 300000 bytes need at least 43. The loader has to live until the
// loop ends, since the stream belongs to it.
std::string ReadEntry(MLargeResourceLibrary& library, MXmlItem& entry)
{
    const auto loader = library.GetFile(entry);
    std::string bytes;
    char piece[7000];
    for (long long read; (read = loader->GetStream().Read(piece, sizeof piece)) > 0;)
        bytes.append(piece, static_cast<size_t>(read));
    return bytes;
}

// Keeps what an extraction reports: the last range set, the texts in their order, and the sum of
// the increases, which should equal the top of the range at the end.
class RecordingProgress final : public MProgressReporter
{
public:
    void SetAll(const MStringT<60>&, double lowest, double highest, double value) override
    {
        range = {lowest, highest, value};
    }
    void SetText(const MStringT<60>& text) override { texts.push_back(ToUTF8(text)); }
    void Increase(double amount) override { increased += amount; }
    std::vector<double> range;
    std::vector<std::string> texts;
    double increased = 0;
};

// Stands in for the preset installer and notes each call as "path=content", so one comparison
// covers both which file was handed over and what its stream held.
class RecordingPresets final : public MPresetInstaller
{
public:
    void Install(const MStringT<60>& path, MStream& stream, const MDateTime&, MStringT<60>&) override
    {
        BytesStream copy;
        stream.CopyTo(copy, 1 << 30);
        calls.push_back(ToUTF8(path) + "=" + copy.bytes);
    }
    std::vector<std::string> calls;
};

class MLargeResourceLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasPython3() || std::system("command -v zstd bzip2 >/dev/null") != 0)
            GTEST_SKIP() << "python3, zstd and bzip2 are needed";
        // A skip above returns before this and keeps the test body from running, so a body that
        // runs finds both paths set.
        folder = FreshFolder();
        package = folder + "/package.lrl";
    }
    std::string folder;
    std::string package;
};

TEST_F(MLargeResourceLibraryTest, ReadsAndExtractsWhatThePeerWrites)
{
    // Plain; zstd entries, and definition; bzip2 and zstd bits (zstd wins); zlib; bzip2, where
    // the scrambling bit has no effect.
    for (const int flags : {0x00, 0x21, 0x23, 0x25, 0x01, 0x03, 0x07, 0x15}) {
        SCOPED_TRACE(flags);
        const std::vector<Entry> entries = SampleEntries();
        WriteLibrary(package, flags, entries);
        MLargeResourceLibrary library;
        library.Load(Utf8(package));
        // Read from the mapping, and from a file stream that every loader seeks.
        MFileStream file(Utf8(package), MFileMode::Read);
        // Loaded from the open stream, which is declared first and so outlives this library. Both
        // readers must give the same files, whichever way the bytes come.
        MLargeResourceLibrary unmapped;
        unmapped.Load(file);
        for (MLargeResourceLibrary* reader : {&library, &unmapped}) {
            // Reset places the iterator ahead of the first match; the ++files in the loop
            // condition moves to a match and tells whether there was one.
            MXmlItem::IteratorName files;
            std::map<std::string, std::string> read;
            for (files.Reset(reader->GetDefinition(), MLargeResourceLibrary::FileItemName); ++files;)
                read[ToUTF8(
                    files.GetCurrent()->GetAttribute(MLargeResourceLibrary::AttributePath, MStringT<60>()))] =
                    Print(ReadEntry(*reader, *files.GetCurrent()));
            EXPECT_EQ(read, FilesOf(entries));
        }

        // A folder for each round, so files left by the previous flags cannot hide a missing one.
        // The space in the name is deliberate input for the path handling.
        const std::string target = folder + "/out " + std::to_string(flags);
        // The log sits two levels deep because the totals must arrive not only in the log item but
        // in its parents too.
        MXmlItem top("top");
        MXmlItem& middle = top.AddSubItem("middle");
        MXmlItem& log = middle.AddSubItem("log");
        RecordingProgress progress;
        library.ExtractFiles(Utf8(target), &progress, nullptr, &log, nullptr);
        EXPECT_EQ(FilesIn(target), FilesOf(entries));
        EXPECT_TRUE(std::filesystem::is_directory(target + "/empty folder"));
        for (const MXmlItem* item : {&top, &middle, &log}) {
            // 5 + 300000 + 0 + 200000 bytes in four files; the "empty folder" entry does not
            // count.
            EXPECT_EQ(ToUTF8(item->GetAttribute("size", "")), "500005");
            EXPECT_EQ(ToUTF8(item->GetAttribute("count", "")), "4");
        }
        // Besides the entries, the log names folders made on the way, after the file that needed
        // them. For c/d/e.txt this is the single item c/d, with none for c.
        EXPECT_EQ(
            Dump(log, false),
            "log[size=500005;count=4;](){dir[](empty folder){}file[](a.txt){}file[](Zoë/ünï $(x)/b.bin){}"
            "dir[](Zoë/ünï $(x)){}file[](zero){}file[](c/d/e.txt){}dir[](c/d){}}");
        EXPECT_EQ(progress.range, (std::vector<double>{0, 500005, 0}));
        // Compared exactly, although these are doubles: the amounts are whole numbers far below
        // the limit where a double loses units.
        EXPECT_EQ(progress.increased, 500005);
        // The folder entry comes first in the library but gives no text, so the first one belongs
        // to a.txt.
        EXPECT_EQ(progress.texts[0], "Extracting a.txt");
    }
}

TEST_F(MLargeResourceLibraryTest, HeaderRulesAndEdges)
{
    // An uncompressed entry yields exactly its size although more data follows.
    WriteLibrary(package, 0, {{"file", "a", "0123456789", R"({"filesize": 4})"}});
    MLargeResourceLibrary library;
    library.Load(Utf8(package));
    MXmlItem* entry = library.GetDefinition().GetExistingSubItem("file");
    ASSERT_NE(entry, nullptr);
    // Six more bytes of the same entry follow in the file; reading has to stop at the recorded 4.
    EXPECT_EQ(ReadEntry(library, *entry), "0123");

    // Files whose sizes add up to 0 set the range 0..1.
    WriteLibrary(package, 0x21, {{"file", "empty", ""}});
    MLargeResourceLibrary empty;
    empty.Load(Utf8(package));
    RecordingProgress progress;
    empty.ExtractFiles(Utf8(folder + "/empty"), &progress, nullptr, nullptr, nullptr);
    EXPECT_EQ(progress.range, (std::vector<double>{0, 1, 0}));

    struct Case
    {
        std::string more;
        std::string error; // empty: loads
    };
    // The padding cases stand on both sides of the limit: "<library/>" has 10 bytes, and 10 +
    // 2097142 = 2097152 still loads, while one byte more is refused with 2097153 in the message.
    // The case with flags 35 (0x23) replaces the 0 passed to WriteLibrary, so its garbage
    // definition is compressed.
    const Case cases[] = {
        {R"(, "root_attributes": {"LRLVersion": 1})", ""},
        {R"(, "root_attributes": {"LRLVersion": 2})", "Unsupported data format, please update the software."},
        {R"(, "definition": "<library/>", "definition_padding": 2097142)", ""}, // 2097152 bytes exactly
        {R"(, "definition": "<library/>", "definition_padding": 2097143)",
         "Invalid large resource library format (incorrect definition size 2097153)."},
        {R"(, "definition_size": 100000)",
         "Invalid large resource library format (incorrect definition size 100000)."},
        {R"(, "definition_size": -1)",
         "Invalid large resource library format (incorrect definition size -1)."},
        {R"(, "digest_hex": "00000000000000000000000000000000")", "Resource library file is corrupt."},
        // Definitions that are no tree, with their true digest, plain and compressed.
        {R"(, "definition": "not a tree at all")", "Resource library file is corrupt."},
        {R"(, "definition": "<library><file path=\"a\"")", "Resource library file is corrupt."},
        {R"(, "flags": 35, "definition": "garbage")", "Resource library file is corrupt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.more.substr(0, 60));
        WriteLibrary(package, 0, {{"file", "a", "x"}}, c.more);
        // A new library for each case, so nothing kept from an earlier load can affect the result.
        MLargeResourceLibrary loaded;
        if (c.error.empty())
            EXPECT_NO_THROW(loaded.Load(Utf8(package)));
        else
            EXPECT_TRUE(Throws([&] { loaded.Load(Utf8(package)); }, c.error, 0));
    }
    // A tail cut short.
    WriteBytes(package, std::string(20, 'x'));
    // Twenty bytes are too few for the tail, so the failure comes from reading the stream and
    // carries code 256, while the format errors above carry 0.
    MLargeResourceLibrary shortFile;
    EXPECT_TRUE(
        Throws([&] { shortFile.Load(Utf8(package)); }, "Could not read the required data from stream.", 256));
}

TEST_F(MLargeResourceLibraryTest, CorruptCompressedDefinitionIsRefused)
{
    WriteLibrary(package, 0x23, SampleEntries());
    std::string bytes = ReadBytes(package);
    // An exclusive or with a mask other than zero is sure to change the byte, whatever the
    // compressor wrote there.
    bytes[bytes.size() - 40] ^= 0x55; // inside the compressed definition block
    WriteBytes(package, bytes);
    MLargeResourceLibrary library;
    try {
        library.Load(Utf8(package));
        FAIL() << "loaded a corrupt definition";
    } catch (const MException& e) {
        const std::string message = ToUTF8(e.message);
        // Two messages are accepted, because the damage may be noticed by the decompressor or only
        // by the check of the result, depending on what the changed byte meant.
        EXPECT_TRUE(message == "Resource library file is corrupt." ||
                    message.find("Source compressed stream") != std::string::npos)
            << message;
    }
}

TEST_F(MLargeResourceLibraryTest, HostilePackagesWriteNothingOutsideTheTarget)
{
    // An empty error marks the one case that needs compressed entries; its message is filled in
    // below. With atLoad set, Load itself must refuse the package; otherwise loading succeeds and
    // extraction must refuse.
    struct Case
    {
        std::vector<Entry> entries;
        std::string more;
        std::string error;
        bool atLoad = false;
    };
    // ABS and TARGET are placeholders for folders known only inside the loop. A filesize of 2 for
    // one stored byte would reach into the definition behind it, and 9223372036854775807 is the
    // largest signed 64-bit number, so adding a start to it would overflow. The last case packs
    // 70000010 bytes of definition into little space, which the limit of 67108864 inflated bytes
    // stops.
    const Case cases[] = {
        {{{"file", "../evil", "x"}}, "", "Unsafe path \"../evil\" refused."},
        {{{"file", "a/../../evil", "x"}}, "", "Unsafe path \"a/../../evil\" refused."},
        {{{"file", "ABS/evil", "x"}}, "", "Unsafe path \"ABS/evil\" refused."}, // made absolute below
        {{{"dir", "../evildir", ""}}, "", "Unsafe path \"../evildir\" refused."},
        {{{"file", "a\\..\\..\\evil", "x"}}, "", "Unsafe path \"a\\..\\..\\evil\" refused."},
        {{{"file", "", "x"}}, "", "Unsafe path \"\" refused."},
        {{{"file", "link/evil", "x"}}, "", "Could not create path \"TARGET/link\". Not a directory"},
        {{{"file", "a", "x", R"({"filestart": 999999})"}}, "", "Entry \"a\" lies outside the library file."},
        {{{"file", "a", "x", R"({"filestart": -1})"}}, "", "Entry \"a\" lies outside the library file."},
        {{{"file", "a", "x", R"({"filesize": 2})"}}, "", "Entry \"a\" lies outside the library file."},
        {{{"file", "a", "x", R"({"filesize": 9223372036854775807})"}},
         "",
         "Entry \"a\" lies outside the library file."},
        {{{"file", "a", "xyz", R"({"filesize": 1000})"}, {"file", "b", "x"}},
         "",
         "",
         false}, // see below (zstd)
        {{{"file", "a", "x"}},
         R"(, "definition_size": 1000000)",
         "Invalid large resource library format (incorrect definition size 1000000).",
         true},
        {{{"file", "a", "x"}},
         R"(, "definition": "<library/>", "definition_padding": 70000000)",
         "The data inflates to more than 67108864 bytes.",
         true},
    };
    int index = 0;
    // Taken by value, since the placeholders are replaced in the copy.
    for (Case c : cases) {
        SCOPED_TRACE(index);
        const std::string base = folder + "/case" + std::to_string(index++);
        const std::string target = base + "/target";
        const std::string outside = base + "/outside";
        std::filesystem::create_directories(target);
        // The outside folder lies beside the target, so "../evil" would appear in base and a write
        // through the link would appear in outside. Both places are checked after the attempt.
        std::filesystem::create_directories(outside);
        std::filesystem::create_directory_symlink(outside, target + "/link");
        for (Entry& e : c.entries)
            if (e.path.rfind("ABS/", 0) == 0)
                e.path = outside + "/evil";
        // The 8 replaced characters are the length of "ABS/evil", as the 6 further down are that
        // of "TARGET".
        for (std::string* text : {&c.error})
            if (text->find("ABS/evil") != std::string::npos)
                text->replace(text->find("ABS/evil"), 8, outside + "/evil");
        if (c.error.find("TARGET") != std::string::npos)
            c.error.replace(c.error.find("TARGET"), 6, target);
        // Here the recorded size of 1000 for "xyz" describes the unpacked data, so it cannot be
        // judged against the file's length. The lie shows only when the decompressor runs out of
        // data.
        const bool compressed = c.error.empty();
        if (compressed)
            c.error = "Entry \"a\" is shorter than its recorded size.";
        WriteLibrary(package, c.atLoad || compressed ? 0x23 : 0, c.entries, c.more);
        MLargeResourceLibrary library;
        if (c.atLoad) {
            EXPECT_TRUE(Throws([&] { library.Load(Utf8(package)); }, c.error, 0));
        } else {
            // Outside the check on purpose: loading these packages must succeed, so an exception
            // here fails the test instead of passing for the expected refusal.
            library.Load(Utf8(package));
            EXPECT_TRUE(Throws(
                [&] { library.ExtractFiles(Utf8(target), nullptr, nullptr, nullptr, nullptr); }, c.error, 0));
        }
        EXPECT_TRUE(std::filesystem::is_empty(outside));
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(base))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        // The names are sorted first because a directory iterator gives them in no fixed order.
        EXPECT_EQ(names, (std::vector<std::string>{"outside", "target"}));
    }
}

TEST_F(MLargeResourceLibraryTest, ExistingPresetFilesAreMergedNotOverwritten)
{
    // The mixed case of "old.PreSets" is part of the test: the ending must be recognised however
    // it is written.
    WriteLibrary(package, 0x21, {{"file", "p/old.PreSets", "shipped"}, {"file", "p/new.presets", "fresh"}});
    const std::string target = folder + "/target";
    std::filesystem::create_directories(target + "/p");
    WriteBytes(target + "/p/old.PreSets", "mine");
    MLargeResourceLibrary library;
    library.Load(Utf8(package));
    RecordingPresets presets;
    library.ExtractFiles(Utf8(target), nullptr, nullptr, nullptr, &presets);
    // Only the file that already existed goes to the installer, with its full target path. The new
    // one is written like an ordinary file and causes no call.
    EXPECT_EQ(presets.calls, (std::vector<std::string>{target + "/p/old.PreSets=shipped"}));
    EXPECT_EQ(ReadBytes(target + "/p/old.PreSets"), "mine");
    EXPECT_EQ(ReadBytes(target + "/p/new.presets"), "fresh");
}

/// Writes the sample entries' files under source and a definition naming them.
std::map<std::string, std::string> MakeSources(const std::string& source, MXmlItem& definition)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "dir" + std::to_string(i % 3) + "/file " + std::to_string(i);
        // Odd numbers give random data of 1000 * i bytes, even ones a run of one letter 3000 * i
        // long: file 3 has 3000 random bytes, file 4 has 12000 times "e", and file 0 is empty.
        const std::string data =
            i % 2 ? RandomBytes(1000 * i, i) : std::string(3000 * i, static_cast<char>('a' + i));
        std::filesystem::create_directories(source + "/dir" + std::to_string(i % 3));
        WriteBytes(source + "/" + name, data);
        // Files 0, 5, 10, 15 and 20 each go into a new group item, so the definition has two
        // levels and a reader must walk it recursively to find all 24.
        MXmlItem& item = (i % 5 ? definition : definition.AddSubItem("group")).AddSubItem("file");
        MVariant path;
        path.SetString(Utf8(name));
        item.SetAttribute(MLargeResourceLibrary::AttributePath, path);
        files[name] = Print(data);
    }
    return files;
}

TEST_F(MLargeResourceLibraryTest, CompiledLibrariesReadBackHereAndInThePeerThreads)
{
    const std::string source = folder + "/source ü";
    // The flags given to Compile and those expected in the finished file. They differ for 0x00,
    // which is stored as 0x20.
    struct Case
    {
        int flags;
        int tailFlags;
    };
    for (const Case c : {Case{0x23, 0x23}, Case{0x29, 0x29}, Case{0x00, 0x20}, Case{0x33, 0x33}}) {
        SCOPED_TRACE(c.flags);
        MXmlItem definition("library");
        const auto files = MakeSources(source, definition);
        {
            // The inner block closes the output before the package is read back; otherwise its end
            // might still be waiting in a buffer.
            MFileStream output(Utf8(package), MFileMode::Write | MFileMode::Create);
            MLargeResourceLibrary::MItemResolver resolver;
            RecordingProgress progress;
            MLargeResourceLibrary::Compile(Utf8(source), definition, output, resolver, &progress, c.flags,
                                           80);
        }
        const std::string bytes = ReadBytes(package);
        // The fourth byte from the end holds the flags. The cast to unsigned char keeps a value
        // from 0x80 up from turning negative on its way to unsigned.
        const unsigned flags = static_cast<unsigned char>(bytes[bytes.size() - 4]);
        EXPECT_EQ(flags, static_cast<unsigned>(c.tailFlags));

        MLargeResourceLibrary library;
        library.Load(Utf8(package));
        // Recursive, unlike the walks by name in the other tests, because five of the files lie
        // inside group items.
        MXmlItem::IteratorRecursive walk;
        std::map<std::string, std::string> read;
        for (walk.Reset(library.GetDefinition()); ++walk;)
            if (walk.GetCurrent()->HasName("file"))
                read[ToUTF8(
                    walk.GetCurrent()->GetAttribute(MLargeResourceLibrary::AttributePath, MStringT<60>()))] =
                    Print(ReadEntry(library, *walk.GetCurrent()));
        EXPECT_EQ(read, files);

        // True for 0x33 alone; that library is checked only by reading it back here.
        if (c.flags & 0x10)
            continue; // the peer does not unscramble
        const std::string out = folder + "/peer" + std::to_string(c.flags);
        RunCommand(Tool() + "read " + ShellQuote(package) + " " + ShellQuote(out));
        EXPECT_EQ(FilesIn(out), files);
    }
}

TEST_F(MLargeResourceLibraryTest, SourcePathAndDefinitionHelpers)
{
    const std::string source = folder + "/src";
    std::filesystem::create_directories(source + "/sub");
    WriteBytes(source + "/real.bin", "real bytes");
    MXmlItem definition("library");
    // The helper decides by what is on disk: an existing folder becomes a dir item, while a path
    // that does not exist becomes a file item without an error.
    MLargeResourceLibrary::AddToDefinition(Utf8(source + "/sub"), definition);
    MLargeResourceLibrary::AddToDefinition(Utf8(source + "/missing"), definition);
    EXPECT_EQ(Dump(definition, false),
              "library[](){dir[path=" + source + "/sub;](){}file[path=" + source + "/missing;](){}}");

    MXmlItem packed("library");
    MXmlItem& item = packed.AddSubItem("file");
    MVariant text;
    text.SetString("shown/name.bin");
    item.SetAttribute(MLargeResourceLibrary::AttributePath, text);
    text.SetString("real.bin");
    // The source path says where Compile reads the data, relative to the source folder; the other
    // path is the name stored in the library. So real.bin comes out as shown/name.bin.
    item.SetAttribute(MLargeResourceLibrary::AttributeSourcePath, text);
    {
        MFileStream output(Utf8(package), MFileMode::Write | MFileMode::Create);
        MLargeResourceLibrary::MItemResolver resolver;
        MLargeResourceLibrary::Compile(Utf8(source), packed, output, resolver, nullptr, 0x29, 80);
    }
    MLargeResourceLibrary library;
    library.Load(Utf8(package));
    library.ExtractFiles(Utf8(folder + "/out"), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ReadBytes(folder + "/out/shown/name.bin"), "real bytes");
}

// Opens without trouble and fails at the first Read, so the error arises while the entry is being
// packed and not while it is being looked up.
class FailingStream final : public MStream
{
public:
    long long Read(void*, long long) override { throw MException("", "disk gone", 0); }
};

class FailingResolver final : public MLargeResourceLibrary::MItemResolver
{
public:
    std::unique_ptr<MStream> IsFile(const MStringT<60>& base, MXmlItem& item) override
    {
        // No file named "bad" exists below the source folder. The stream is returned before the
        // base class is asked, so the error is the stream's own and not one about a missing file.
        if (ToUTF8(item.GetAttribute(MLargeResourceLibrary::AttributePath, MStringT<60>())) == "bad")
            return std::make_unique<FailingStream>();
        return MItemResolver::IsFile(base, item);
    }
};

TEST_F(MLargeResourceLibraryTest, AFailedEntryFailsTheCompileThreads)
{
    const std::string source = folder + "/src";
    MXmlItem definition("library");
    MakeSources(source, definition);
    MVariant bad;
    bad.SetString("bad");
    // Added behind the 24 good files, so there is other work around the entry that fails.
    definition.AddSubItem("file").SetAttribute(MLargeResourceLibrary::AttributePath, bad);
    BytesStream output;
    FailingResolver resolver;
    // The stream's error must reach the caller of Compile, in a message that gives the entry's
    // path and the reason on a line of its own.
    EXPECT_TRUE(Throws(
        [&] {
            MLargeResourceLibrary::Compile(Utf8(source), definition, output, resolver, nullptr, 0x23, 80);
        },
        "Could not compile the library:\nbad: disk gone", 0));
}

TEST_F(MLargeResourceLibraryTest, AFileCutAfterLoadingRaisesAReadError)
{
    // Entries come from the file as they are read: one cut meanwhile fails the read, and the
    // extraction with it, instead of ending the process.
    for (const int flags : {0x00, 0x21}) {
        SCOPED_TRACE(flags);
        WriteLibrary(package, flags, SampleEntries());
        MLargeResourceLibrary library;
        library.Load(Utf8(package));
        // Cut after loading, so the definition is already in memory. The first 1000 bytes end
        // inside the 300000 random ones, which leaves c/d/e.txt, stored behind them, wholly beyond
        // the new end with either flags.
        ASSERT_EQ(truncate(package.c_str(), 1000), 0);
        const std::string error = "Error reading from file \"" + package + "\". No data available";
        MXmlItem::IteratorName files;
        files.Reset(library.GetDefinition(), MLargeResourceLibrary::FileItemName);
        // The order of the two conditions matters: the current item is looked at only after
        // ++files has found one.
        while (++files && ToUTF8(files.GetCurrent()->GetAttribute(MLargeResourceLibrary::AttributePath,
                                                                  MStringT<60>())) != "c/d/e.txt") {
        }
        ASSERT_NE(files.GetCurrent(), nullptr);
        EXPECT_TRUE(Throws([&] { ReadEntry(library, *files.GetCurrent()); }, error, 256));
        EXPECT_TRUE(
            Throws([&] { library.ExtractFiles(Utf8(folder + "/cut"), nullptr, nullptr, nullptr, nullptr); },
                   error, 256));
    }
}

TEST_F(MLargeResourceLibraryTest, LoadersOfOneLibraryReadOnThreads)
{
    std::vector<Entry> entries;
    // Sizes run from 0 to 490007 bytes, and the seed differs from file to file, so data delivered
    // to the wrong loader would show in the comparison.
    for (int i = 0; i < 8; ++i)
        entries.push_back({"file", "f" + std::to_string(i), RandomBytes(static_cast<size_t>(i) * 70001, i)});
    for (const int flags : {0x00, 0x21}) {
        SCOPED_TRACE(flags);
        WriteLibrary(package, flags, entries);
        MLargeResourceLibrary library;
        library.Load(Utf8(package));
        std::vector<std::unique_ptr<MLargeResourceLibraryLoader>> loaders;
        MXmlItem::IteratorName files;
        for (files.Reset(library.GetDefinition(), MLargeResourceLibrary::FileItemName); ++files;)
            loaders.push_back(library.GetFile(*files.GetCurrent()));
        ASSERT_EQ(loaders.size(), entries.size());
        // Sized before the threads start, so the vector does not move while they run and each
        // thread appends to its own string without a lock. The index is captured by value because
        // the loop goes on changing i.
        std::vector<std::string> read(loaders.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < loaders.size(); ++i)
            threads.emplace_back([&, i] {
                char piece[50000];
                for (long long got; (got = loaders[i]->GetStream().Read(piece, sizeof piece)) > 0;)
                    read[i].append(piece, static_cast<size_t>(got));
            });
        for (std::thread& thread : threads)
            thread.join();
        // Looked at only after the joins, when no thread writes to the strings any more.
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(Print(read[i]), Print(entries[i].data)) << i;
    }
}

TEST_F(MLargeResourceLibraryTest, OneLoaderReadsEntryAfterEntry)
{
    // The engine reads every entry through one loader that keeps its decompressor: an entry
    // left half read must not leak into the next one. The large entry spans several of the
    // growing read blocks; the tiny one is the last before the definition.
    const std::vector<Entry> entries = {
        {"file", "large", RandomBytes(200001, 3)}, {"file", "empty", ""}, {"file", "tiny", "t"}};
    // Stored plainly, then with zstd, zlib and bzip2, so a loader that is used again is tried with
    // each decompressor.
    for (const int flags : {0x00, 0x21, 0x01, 0x05})
        for (const bool fromStream : {false, true}) {
            SCOPED_TRACE(testing::Message() << flags << (fromStream ? " from a stream" : " from the file"));
            WriteLibrary(package, flags, entries);
            MLargeResourceLibrary library;
            MFileStream stream;
            if (fromStream) {
                // Entries of a library loaded from a stream are read through the stream, not the file.
                stream.Open(Utf8(package), MFileMode::Read);
                library.Load(stream);
            } else {
                library.Load(Utf8(package));
            }
            // The pointers lead into the library's definition, so they hold only while this
            // library lives and is not loaded again.
            std::map<std::string, MXmlItem*> items;
            MXmlItem::IteratorName files;
            for (files.Reset(library.GetDefinition(), MLargeResourceLibrary::FileItemName); ++files;)
                items[ToUTF8(files.GetCurrent()->GetAttribute(MLargeResourceLibrary::AttributePath,
                                                              MStringT<60>()))] = files.GetCurrent();
            MLargeResourceLibraryLoader loader;
            // Points the shared loader at the entry, then reads until most bytes are reached or
            // the data ends. The limit is tested before a read and not within it, so a result may
            // be longer: with most = 1 the first piece may bring up to 40000 bytes.
            const auto read = [&](const std::string& path, long long most) {
                library.GetFile(*items.at(path), loader);
                std::string bytes;
                char piece[40000];
                for (long long got; static_cast<long long>(bytes.size()) < most &&
                                    (got = loader.GetStream().Read(piece, sizeof piece)) > 0;)
                    bytes.append(piece, static_cast<size_t>(got));
                return bytes;
            };
            const std::string& large = entries[0].data;
            const std::string first = read("large", 1); // left after its first piece
            EXPECT_FALSE(first.empty());
            // Compared with a prefix of the same length, as the size of the first piece is left to
            // the stream.
            EXPECT_EQ(first, large.substr(0, first.size()));
            // The step that matters most: the large entry was left unfinished, and nothing of it
            // may appear here.
            EXPECT_EQ(read("tiny", 1 << 30), "t");
            EXPECT_EQ(read("empty", 1 << 30), "");
            EXPECT_EQ(Print(read("large", 1 << 30)), Print(large));
            EXPECT_EQ(read("tiny", 1 << 30), "t");
            // The size belongs to the entry read last, the single byte of "tiny", and not to the
            // large one before it.
            EXPECT_EQ(loader.GetSize(), 1);
        }
}

} // namespace
