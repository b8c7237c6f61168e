/*
 * Checks that preset files can be backed up into one library, read back by a separate Python tool,
 * and restored by copying missing files and merging or overwriting existing ones. The tests fill
 * fresh folders with small preset trees, run backup and restore between them, and compare bytes,
 * preset names and report texts. The Python tool also writes libraries with older file names and
 * with paths that must be refused. One test changes a process-wide inflate limit and has to put it
 * back.
 */
#include "presets/MPresetBackup.h"

#include "io/MFile.h"

#include "tests/presets/TestPresets.h"

#include <cstring>
#include <filesystem>

namespace {

// Arguments go into the shell command as they are, so callers quote their paths and may add
// redirections. Without the environment variable the tool is looked up below the current folder.
std::string Tool(const std::string& arguments)
{
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    return "python3 " + ShellQuote(std::string(source ? source : ".") + "/tests/tools/lrl.py") + " " +
           arguments;
}

TEST(MPresetBackup, BacksUpEveryPresetFileAndRestoresByMerging)
{
    const std::string data = FreshFolder("data");
    std::filesystem::create_directories(data + "/Other Product");
    const std::string a = MBX("<a><preset name='A1'/></a>");
    const std::string b = MBX("<b><preset name='B1'/></b>");
    WriteBytes(data + "/a.presets", a);
    WriteBytes(data + "/Other Product/b.presets", b);
    // The backup must pass over this file, so the reports below count two files, not three.
    WriteBytes(data + "/notes.txt", "not a preset file");
    const std::string backup = FreshFolder("out") + "/all.presetbackup";

    const MStringList paths = MPresetBackup::Backup(Utf8(backup), Utf8(data), nullptr);
    EXPECT_EQ(ToUTF8(MPresetBackup::GetBackupText(paths)),
              "Backup has been successful, processed 2 preset files:\n\na.presets, Other Product/b.presets");

    // The independent reader finds the files as they were.
    const std::string extracted = FreshFolder("peer");
    EXPECT_EQ(std::system(
                  Tool("read " + ShellQuote(backup) + " " + ShellQuote(extracted) + " > /dev/null").c_str()),
              0);
    EXPECT_EQ(ReadBytes(extracted + "/a.presets"), a);
    EXPECT_EQ(ReadBytes(extracted + "/Other Product/b.presets"), b);

    // Restoring elsewhere writes missing files as they are.
    const std::string fresh = FreshFolder("fresh");
    MPresetBackup::RestoreResult result = MPresetBackup::Restore(Utf8(backup), Utf8(fresh));
    EXPECT_EQ(ToUTF8(MPresetBackup::GetRestoreText(result)),
              "Restore has been successful, processed 2 preset files:\n\na.presets, Other Product/b.presets");
    EXPECT_EQ(ReadBytes(fresh + "/Other Product/b.presets"), b);

    // Over changed files: merged, a safety copy kept; a second restore changes nothing.
    const std::string changed = MBX("<a><preset name='Mine'/></a>");
    // The file now lacks A1, so the merge has something to add and something of the user's to
    // keep.
    WriteBytes(data + "/a.presets", changed);
    result = MPresetBackup::Restore(Utf8(backup), Utf8(data));
    EXPECT_EQ(result.count, 2) << "every merge of mode 1 replaces what it matches";
    // The safety copy holds the bytes from before the merge.
    EXPECT_EQ(ReadBytes(data + "/PRESETBACKUP/a.presets"), changed);
    MXmlItem merged;
    merged.Load(Utf8(data + "/a.presets"));
    // Presets already in the file come first and those from the backup follow.
    EXPECT_EQ(Names(merged), "Mine,A1");
    result = MPresetBackup::Restore(Utf8(backup), Utf8(data));
    EXPECT_EQ(result.processed.GetCount(), 2);
}

TEST(MPresetBackup, OlderTextFilesAndNamelessPresets)
{
    const std::string data = FreshFolder("data");
    const std::string nameless = MBX("<s><preset a='2'><c/></preset></s>");
    // Differs from the backup only by content. With no name to match presets by, a merge is
    // impossible and the backup's file must replace this one.
    WriteBytes(data + "/StyleSettings_X.presets", MBX("<s><preset a='1'/></s>"));
    const std::string library = FreshFolder("lib") + "/b.presetbackup";
    // File contents travel as hexadecimal, so binary preset data fits into JSON text. The entry
    // "kindpresets.xml" has the older form of name and must come back as "kind.presets".
    const std::string layout =
        "{\"flags\": 35, \"root\": \"PresetBackup\", \"entries\": ["
        "{\"kind\": \"file\", \"path\": \"kindpresets.xml\", \"data_hex\": \"" +
        Hex("<x><preset name='T'/></x>") +
        "\"},"
        "{\"kind\": \"file\", \"path\": \"StyleSettings_X.presets\", \"data_hex\": \"" +
        Hex(nameless) + "\"}]}";
    const std::string json = FreshFolder("json") + "/layout.json";
    WriteBytes(json, layout);
    ASSERT_EQ(std::system(Tool("write " + ShellQuote(library) + " < " + ShellQuote(json)).c_str()), 0);

    const MPresetBackup::RestoreResult result = MPresetBackup::Restore(Utf8(library), Utf8(data));
    EXPECT_EQ(
        ToUTF8(MPresetBackup::GetRestoreText(result)),
        "Restore has been successful, processed 2 preset files:\n\nkind.presets, StyleSettings_X.presets");
    // The target did not exist, so the plain XML text is written unchanged rather than converted
    // to the binary form.
    EXPECT_EQ(ReadBytes(data + "/kind.presets"), "<x><preset name='T'/></x>");
    EXPECT_EQ(ReadBytes(data + "/StyleSettings_X.presets"), nameless) << "overwritten when keys are missing";
}

/// The process's resident memory in KiB: its peak ("VmHWM") or now ("VmRSS").
long ResidentKiB(const char* field)
{
    const std::string status = ReadBytes("/proc/self/status");
    const size_t at = status.find(field);
    // Steps over the label and one more character, then atol skips blanks up to the number.
    // Callers include the colon in the label. A missing label gives -1.
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(field) + 1);
}

TEST(MPresetBackup, ABackupThatInflatesHugelyIsStreamedOrRefusedNeverHeldWhole)
{
    const std::string top = FreshFolder();
    const std::string source = top + "/source";
    const std::string data = top + "/data";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(data);
    constexpr size_t kSize = 16u << 20; // a few KiB compressed
    {
        // The inner block frees this 16 MiB string before memory is measured.
        const std::string zeros(kSize, '\0');
        WriteBytes(source + "/new.presets", zeros);
        WriteBytes(source + "/existing.presets", zeros);
    }
    MPresetBackup::Backup(Utf8(top + "/bomb.presetbackup"), Utf8(source), nullptr);
    // Makes sure the library really is tiny beside its contents: below 16 MiB / 64 = 256 KiB.
    ASSERT_LT(std::filesystem::file_size(top + "/bomb.presetbackup"), kSize / 64);
    // Only this file exists at the target, so its entry has to be loaded for merging, while
    // new.presets can be streamed straight to disk.
    WriteBytes(data + "/existing.presets", MBX("<x><preset name='mine'/></x>"));

    // The limit is shared by the whole process; left lowered, it would affect tests that run
    // later.
    const long long previousLimit = MXmlItem::MaxInflatedSize.load();
    // 4 << 20 is 4194304, the number expected in the error text below.
    MXmlItem::MaxInflatedSize = 4 << 20;
    // Without this reset the peak would still include the 16 MiB string used to write the source
    // files.
    WriteBytes("/proc/self/clear_refs", "5"); // the peak starts again from now
    const long before = ResidentKiB("VmRSS:");
    const MPresetBackup::RestoreResult result =
        MPresetBackup::Restore(Utf8(top + "/bomb.presetbackup"), Utf8(data));
    const long peak = ResidentKiB("VmHWM:");
    MXmlItem::MaxInflatedSize = previousLimit;

    // 10 << 10 KiB is 10 MiB, less than either 16 MiB file, so holding one of them whole would
    // fail here.
    EXPECT_LT(peak - before, 10 << 10) << "KiB above the start";
    // The streamed file arrives complete although it is four times the limit, which applies to
    // data loaded for a merge.
    EXPECT_EQ(std::filesystem::file_size(data + "/new.presets"), kSize);
    // The refused entry is reported in the result instead of ending the restore, and the user's
    // own file stays as it was.
    EXPECT_NE(result.errors.GetSTDString().find("The data inflates to more than 4194304 bytes."),
              std::string::npos)
        << result.errors.GetSTDString();
    EXPECT_NE(ReadBytes(data + "/existing.presets").find("mine"), std::string::npos);
}

TEST(MPresetBackup, AHostileBackupWritesNothingOutsideItsFolder)
{
    const std::string top = FreshFolder();
    const std::string data = top + "/data";
    const std::string outside = top + "/outside";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(outside);
    // Both links stand in the data folder before the restore: one leads a folder outside, the
    // other a preset file's name to the victim.
    std::filesystem::create_directory_symlink(outside, data + "/link");
    std::filesystem::create_symlink(outside + "/victim.presets", data + "/planted.presets");
    WriteBytes(outside + "/victim.presets", "victim");

    // Written by the independent writer in one run: one library per hostile entry.
    const char* const entries[] = {"../escape.presets", "link/through.presets", "/abs.presets",
                                   "planted.presets"};
    // The script's first argument is the folder of the Python module, the second the folder that
    // receives the libraries 0 to 3, numbered like the entries.
    std::string script = "import sys; sys.path.insert(0, sys.argv[1]); import lrl\n";
    for (int i = 0; i < 4; ++i)
        script += "lrl.write(sys.argv[2] + '/" + std::to_string(i) +
                  ".presetbackup', {'flags': 35, 'entries': "
                  "[{'kind': 'file', 'path': '" +
                  entries[i] + "', 'data_hex': '" + Hex("mine") + "'}]})\n";
    WriteBytes(top + "/write.py", script);
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    ASSERT_EQ(
        std::system(("python3 " + ShellQuote(top + "/write.py") + " " +
                     ShellQuote(std::string(source ? source : ".") + "/tests/tools") + " " + ShellQuote(top))
                        .c_str()),
        0);
    // Climbing out with "..", passing through a linked folder and an absolute path must each
    // throw. The fourth entry is left out because its restore succeeds.
    for (int i = 0; i < 3; ++i)
        EXPECT_ANY_THROW(
            MPresetBackup::Restore(Utf8(top + "/" + std::to_string(i) + ".presetbackup"), Utf8(data)))
            << entries[i];
    // A link at the file's own name is replaced, never followed.
    const std::string library = top + "/3.presetbackup";
    MPresetBackup::Restore(Utf8(library), Utf8(data));
    EXPECT_EQ(ReadBytes(data + "/planted.presets"), "mine");
    EXPECT_FALSE(std::filesystem::is_symlink(data + "/planted.presets"));

    // Had the link been followed, the victim would now read "mine".
    EXPECT_EQ(ReadBytes(outside + "/victim.presets"), "victim");
    EXPECT_FALSE(std::filesystem::exists(top + "/escape.presets"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/through.presets"));
    EXPECT_FALSE(std::filesystem::exists("/abs.presets"));
}

} // namespace
