/*
 * Checks the demo server tree with outside tools: md5sum, stat and split for the side files,
 * xmllint and a Python script for the lists, another Python script and unzip for the packages.
 * Preset counts are taken with the program's own XML class. The tree comes from DemoTree(), which
 * writes it when it is missing and shares it between processes, so these tests read it in place
 * and extract into folders of their own. The last test calls the writer itself, with descriptions
 * whose names climb out of the tree, and looks at what is left on disk.
 */
#include "tools/servertree/ServerTree.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

// A final line break adds no empty line, so two texts compare equal whether or not their last line
// is terminated.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Paths come in directory order, which is unspecified, so a caller may rely on the set but not on
// the sequence. extension() sees the last suffix alone: "Kernel_x64avx2_17.06b.pkg" is taken,
// while its side file, ending in ".pkg.md5", is left out.
std::vector<std::string> ServedFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DemoTree() + "/download")) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".pkg" || extension == ".beatwrightpack" || extension == ".mproduct")
            files.push_back(entry.path().string());
    }
    return files;
}

// Every side file equals what split and md5sum say: the whole file's MD5, its size, the chunk
// size, then one MD5 per MiB, the last chunk short.
TEST(ServerTree, SideFilesAgreeWithSplitAndMd5sum)
{
    const std::vector<std::string> files = ServedFiles();
    // 12 + 1 + 4 = 17 files. Without this count an empty or partial tree would pass, since the
    // loop checks only what was found.
    ASSERT_EQ(files.size(), 3u * 4 + 1 + 4); // four packages in three versions, one in one, add-ons
    bool sawLongFile = false;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::vector<std::string> side = Lines(ReadBytes(file + ".md5"));
        // The chunk.* glob below digests whatever lies in the folder, so chunks left by a longer
        // file would add lines.
        const std::string parts = FreshFolder("-split");
        // Prints the lines in the side file's order. Four-digit numeric suffixes make the shell's
        // sorted glob follow the chunk order, and cut keeps the 32 hex digits of each digest.
        const std::string expected = RunCommand(
            "cd " + ShellQuote(parts) + " && md5sum < " + ShellQuote(file) + " | cut -c1-32 && stat -c %s " +
            ShellQuote(file) + " && echo 1048576 && split -b 1048576 -d -a 4 " + ShellQuote(file) +
            " chunk. && for c in chunk.*; do md5sum < $c | cut -c1-32; done");
        EXPECT_EQ(side, Lines(expected));
        // Three header lines and more than three digests: 3 MiB plus one byte makes four chunks,
        // so seven lines. The remainder must not be 0, or the file would not exercise a short last
        // chunk.
        if (side.size() > 6) {
            sawLongFile = true;
            EXPECT_NE(std::stoll(side[1]) % ServerTree::kChunkSize, 0);
        }
    }
    EXPECT_TRUE(sawLongFile) << "no package over 3 MiB";
}

TEST(ServerTree, ListsParseWithXmllintAndBothCatalogueFormsAgree)
{
    for (const char* list :
         {"PRODUCTSX.xml", "PACKAGEDATABASE.xml", "VANTREELDATABASE.xml", "VantreelDefinition.install"}) {
        SCOPED_TRACE(list);
        int status = -1;
        const std::string output =
            RunWithStatus("xmllint --noout " + ShellQuote(DemoFile(list)) + " 2>&1", status);
        EXPECT_EQ(status, 0) << output;
    }
    int status = -1;
    const std::string count = RunWithStatus("python3 " +
                                                ShellQuote(std::string(std::getenv("VANTREEL_SOURCE_DIR")) +
                                                           "/tests/installer/compare_catalogue.py") +
                                                " " + ShellQuote(DemoFile("VantreelDefinition.mbx")) + " " +
                                                ShellQuote(DemoFile("VantreelDefinition.install")) + " 2>&1",
                                            status);
    EXPECT_EQ(status, 0) << count;
    // The whole output is compared, stderr included, so a stray warning fails like a wrong count:
    // 1 + 3 + 2 + 3 + 5 = 14.
    EXPECT_EQ(count, "14\n"); // root, 3 folders, 2 categories, 3 plug-ins, 5 packages
}

struct PeerCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* package;
    std::vector<std::pair<const char*, long long>> files; // size -1: any
};

void PrintTo(const PeerCase& c, std::ostream* out)
{
    *out << c.package;
}

class ServerTreePackage : public testing::TestWithParam<PeerCase>
{};

// The independent package reader extracts what each package should hold.
TEST_P(ServerTreePackage, ReadsBackThroughThePeerReader)
{
    const PeerCase& c = GetParam();
    const std::string reader = std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/lrl.py";
    const std::string out = FreshFolder("-extract");
    int status = -1;
    const std::string listing =
        RunWithStatus("python3 " + ShellQuote(reader) + " read " + ShellQuote(DemoFile(c.package)) + " " +
                          ShellQuote(out) + " 2>&1",
                      status);
    ASSERT_EQ(status, 0) << listing;
    for (const auto& [path, size] : c.files) {
        SCOPED_TRACE(path);
        // Ends the test when the file is missing, because file_size would throw on it.
        ASSERT_TRUE(std::filesystem::is_regular_file(out + "/" + path)) << listing;
        if (size >= 0) {
            EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(out + "/" + path)), size);
        }
    }
    // Only some packages hold the archive. Samples lists it among its files, so there its absence
    // has already failed above. unzip -t checks the entries and prints their names, which the
    // search needs.
    if (std::filesystem::exists(out + "/^OrbisynthExtras.zip")) {
        const std::string test =
            RunWithStatus("unzip -t " + ShellQuote(out + "/^OrbisynthExtras.zip") + " 2>&1", status);
        EXPECT_EQ(status, 0) << test;
        EXPECT_NE(test.find("Extras/Kits/kick.wav"), std::string::npos);
    }
    if (std::filesystem::exists(out + "/Orbisynth.presets")) {
        MXmlItem presets;
        presets.LoadMBXCompressed(Utf8(out + "/Orbisynth.presets"));
        EXPECT_EQ(presets.GetSubItemCountRecursive("preset"), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DemoTree, ServerTreePackage,
    testing::Values(
        PeerCase{"Plugins",
                 "PKG/ROREradozo/binx64/ROREradozo_binx64_17.05.pkg",
                 {{"Orbisynth.vst/Contents/x86_64-linux/Orbisynth.so", 4096},
                  {"Zyxt.vst/Contents/x86_64-linux/Zyxt.so", 4096},
                  {"Beatwright.vst/Contents/x86_64-linux/Beatwright.so", 4096}}},
        PeerCase{"Kernel",
                 "PKG/Kernel/x64avx2/Kernel_x64avx2_17.06b.pkg",
                 {{"Kernel/libquorvanekernel.so", 65536}}},
        PeerCase{"Presets",
                 "PKG/Presets/global/Presets_global_17.04.pkg",
                 {{"Orbisynth.presets", -1}, {"Zyxt.presets", -1}}},
        PeerCase{"Samples",
                 "PKG/Samples/Orbisynth/Samples_Orbisynth_17.05.pkg",
                 {{"Samples/Orbisynth/Big.wav", 3 * 1048576 + 123457},
                  {"Samples/Orbisynth/Loops/Deep/Loop1.wav", 20000},
                  {"^OrbisynthExtras.zip", -1}}},
        PeerCase{"DrumPack", "addons/VintageKit_3.beatwrightpack", {{"Kits/VintageKit/Kick.wav", 12000}}}),
    [](const testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A description naming a path with ".." is refused before anything lands outside the tree.
TEST(ServerTree, RefusesNamesLeadingOutOfItsFolder)
{
    struct Case
    {
        const char* name;
        const char* plugin;
        const char* package;
        const char* addonFile;
        // Expected inside the message. It is the path as the writer built it, so the plug-in name
        // comes back with ".vst" behind it and the add-on file with "addons/" before it.
        const char* refused;
    } const kCases[] = {
        {"package path", "Orbisynth", "../../escaped/pkg", "VintageKit", "../../escaped/pkg"},
        {"plug-in name", "../../escaped", "ROREradozo/binx64", "VintageKit", "../../escaped.vst"},
        {"add-on file", "Orbisynth", "ROREradozo/binx64", "../../escaped", "addons/../../escaped"},
    };
    // Each case spoils one field and keeps the other two good, so the refusal can only come from
    // that field.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string base = FreshFolder("-escape");
        const std::string description =
            std::string(
                "<ServerTree versions=\"17.05\" setups=\"\"><category name=\"Synths\" columns=\"3\">") +
            "<plugin name=\"" + c.plugin + "\" flags=\"orx\">Orbisynth</plugin></category>" +
            "<package path=\"" + c.package + "\" flags=\"global\" content=\"plugins\"/>" +
            "<addon name=\"Kit\" file=\"" + c.addonFile +
            "\" kind=\"beatwrightpack\" plugin=\"Orbisynth\"/>" + "</ServerTree>";
        MXmlItem tree;
        LoadXmlText(tree, description);
        try {
            // The tree lies three folders deep, so a name climbing two levels above it still lands
            // in base/a, where the scan below finds it.
            ServerTree::Write(tree, Utf8(base + "/a/b/tree"), "https://addons.example.invalid");
            ADD_FAILURE() << "not refused";
        } catch (const MException& e) {
            EXPECT_TRUE(e.message.GetSTDString().starts_with("Unsafe path \"")) << e.message.GetSTDString();
            EXPECT_NE(e.message.GetSTDString().find(c.refused), std::string::npos)
                << e.message.GetSTDString();
        }
        // Nothing beside the tree's own folder.
        std::vector<std::string> outside;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base))
            if (!entry.path().string().starts_with(base + "/a/b/tree"))
                outside.push_back(entry.path().string());
        // Only the two parents of the tree may exist. A parent is visited before its child, so the
        // list needs no sorting.
        EXPECT_EQ(outside, (std::vector<std::string>{base + "/a", base + "/a/b"}));
    }
}

} // namespace
