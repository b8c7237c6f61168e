#pragma once
// The installer tests' sandbox (that of the file tests, with a music folder whose path holds
// " (x86)" twice), the demo server tree written once per build and shared by the test
// processes, and small helpers.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MMemoryStream.h"
#include "tests/io/TestSandbox.h"
#include "tools/servertree/ServerTree.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/// The sandbox, with "XDG_MUSIC_DIR" set before any well-known folder is asked for.
inline const std::string& InstallerSandbox()
{
    static const std::string root = [] {
        const std::string base = SandboxRoot();
        if (FILE* dirs = std::fopen((base + "/home/.config/user-dirs.dirs").c_str(), "a")) {
            std::fputs("XDG_MUSIC_DIR=\"$HOME/Music (x86) and (x86)\"\n", dirs);
            std::fclose(dirs);
        }
        return base;
    }();
    return root;
}

// Set once the sandbox is made, before the first test.
inline bool gInstallerSandboxReady = false;

/// Puts the sandbox's plug-in root and home back as the program made them: empty, but for the
/// home's user folders file. CTest starts each suite in a process of its own, with a sandbox of
/// its own; a program run whole starts each suite so too, and what a suite installed or saved
/// there (bundles, records, settings) is not found by the suites after it.
inline void ResetInstallerSandbox()
{
    namespace fs = std::filesystem;
    const std::string base = InstallerSandbox();
    const std::string dirsFile = base + "/home/.config/user-dirs.dirs";
    // As the sandbox wrote it, before any test.
    static const std::string dirs = ReadBytes(dirsFile);
    if (!gInstallerSandboxReady)
        return;
    for (const char* folder : {"/root", "/home"}) {
        std::error_code ignored;
        // A folder a test left without write permission is opened up to be removed.
        for (auto it = fs::recursive_directory_iterator(base + folder, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(base + folder, ignored);
        fs::create_directories(base + folder, ignored);
    }
    fs::create_directories(base + "/home/.config");
    if (FILE* file = std::fopen(dirsFile.c_str(), "w")) {
        std::fputs(dirs.c_str(), file);
        std::fclose(file);
    }
}

class InstallerSandboxEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ResetInstallerSandbox();
        gInstallerSandboxReady = true;
    }
};

class InstallerSandboxPerSuite : public testing::EmptyTestEventListener
{
    void OnTestSuiteEnd(const testing::TestSuite&) override { ResetInstallerSandbox(); }
};

inline const bool kInstallerSandboxRegistered =
    (testing::AddGlobalTestEnvironment(new InstallerSandboxEnvironment),
     testing::UnitTest::GetInstance()->listeners().Append(new InstallerSandboxPerSuite), true);

/// Writes the demo tree (tools/servertree/demo.xml) once per build of the test program and
/// returns the folder holding its "download/...". ctest runs every test as a process of its
/// own, so the tree is kept beside the program, keyed by the program's identity and the
/// description's bytes: the first process to miss it writes it under a lock into a temporary
/// folder and renames that into place; the others wait and share it, read-only. Where the
/// program's folder cannot be written, each process writes its own into the sandbox.
inline std::string WriteSharedDemoTree()
{
    namespace fs = std::filesystem;
    const std::string description =
        std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tools/servertree/demo.xml";
    const auto write = [&description](const std::string& target) {
        MXmlItem tree;
        tree.LoadXML(Utf8(description));
        ServerTree::Write(tree, Utf8(target), "https://addons.example.invalid");
    };
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    struct stat info;
    if (error || stat(program.c_str(), &info) != 0) {
        write(InstallerSandbox() + "/demo tree");
        return InstallerSandbox() + "/demo tree";
    }
    // The path keeps the sandbox's awkward characters, so every use of it stays quoted.
    // One cache per test program: each sweeps the trees of its own earlier builds, not another's.
    const std::string cache = program.parent_path().string() + "/demo tree Zoë's \"ünï\" $(touch pwned) " +
                              program.filename().string();
    const std::string key = std::to_string(std::hash<std::string>()(
        ReadBytes(description) + "|" + std::to_string(info.st_size) + "|" + std::to_string(info.st_ino) +
        "|" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec)));
    const std::string folder = cache + "/" + key;
    fs::create_directories(cache, error);
    const int lock = open((cache + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) {
        write(InstallerSandbox() + "/demo tree");
        return InstallerSandbox() + "/demo tree";
    }
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!fs::is_directory(folder + "/download")) {
        // Trees of earlier builds go; so does a half-written one of a killed process.
        for (const auto& entry : fs::directory_iterator(cache, error))
            if (entry.path().filename() != ".lock")
                fs::remove_all(entry.path(), error);
        const std::string partial = folder + ".partial";
        write(partial);
        fs::rename(partial, folder);
    }
    close(lock);
    return folder;
}

/// The folder holding "download/..." of the demo tree; the add-on list names
/// "https://addons.example.invalid" as its add-on server.
inline const std::string& DemoTree()
{
    static const std::string folder = WriteSharedDemoTree();
    return folder;
}

/// Path of a file of the demo tree's "download" folder.
inline std::string DemoFile(const std::string& relative)
{
    return DemoTree() + "/download/" + relative;
}

/// Opens the program log in a fresh folder of the running test; returns its path.
inline std::string OpenTestLog()
{
    const std::string path = FreshFolder("-log") + "/log.txt";
    MProgramLog::Open(Utf8(path));
    return path;
}

/// The output of a fixed shell command; status receives its exit status.
inline std::string RunWithStatus(const std::string& command, int& status)
{
    std::string output;
    status = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        const int result = pclose(pipe);
        status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    return output;
}

/// Runs the independent package writer (tests/tools/lrl.py) on a layout; the path of the
/// library, named name, in a fresh folder.
inline std::string WriteWithLrl(const std::string& layout, const std::string& name)
{
    const std::string folder = FreshFolder("-lrl");
    const std::string library = folder + "/" + name;
    WriteBytes(folder + "/layout.json", layout);
    int status = 0;
    const std::string output = RunWithStatus(
        "python3 " + ShellQuote(std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/lrl.py") +
            " write " + ShellQuote(library) + " < " + ShellQuote(folder + "/layout.json") + " 2>&1",
        status);
    EXPECT_EQ(status, 0) << output;
    return library;
}

/// Replaces tree by the XML text.
inline void LoadXmlText(MXmlItem& tree, const std::string& text)
{
    MMemoryStream stream;
    stream.Write(text.data(), static_cast<long long>(text.size()));
    stream.Seek(0, MStream::SeekOrigin::Start);
    tree.LoadXML(stream);
}

/// The UTF-8 bytes of a text.
inline std::string Std(const MStringT<60>& text)
{
    return text.GetSTDString();
}

/// A controller with its settings in a fresh folder, the demo tree's catalogue, add-on list and
/// package database loaded, and the program log open in the test's folder.
class DemoCatalogueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mSettings = FreshFolder("-settings");
        mVantreel = std::make_unique<Vantreel>(Utf8(mSettings));
        mVantreel->LoadSettings();
        mVantreel->InstallerDefinition.LoadMBXCompressed(Utf8(DemoFile("VantreelDefinition.mbx")));
        mVantreel->AddonList.LoadXML(Utf8(DemoFile("PRODUCTSX.xml")));
        mVantreel->PackageDatabase.LoadXML(Utf8(DemoFile("PACKAGEDATABASE.xml")));
        mLog = OpenTestLog();
    }
    void TearDown() override { MProgramLog::Close(); }

    /// What the log holds now (it is closed).
    std::string Log()
    {
        MProgramLog::Close();
        return ReadBytes(mLog);
    }

    std::string mSettings;
    std::unique_ptr<Vantreel> mVantreel;
    std::string mLog;
};
