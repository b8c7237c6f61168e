#pragma once
// The installer tests' sandbox (that of the file tests, with a music folder whose path holds
// " (x86)" twice), the demo server tree written once per test program, and small helpers.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MMemoryStream.h"
#include "tests/io/TestSandbox.h"
#include "tools/servertree/ServerTree.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>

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

class InstallerSandboxEnvironment : public testing::Environment
{
public:
    void SetUp() override { InstallerSandbox(); }
};

inline const bool kInstallerSandboxRegistered =
    (testing::AddGlobalTestEnvironment(new InstallerSandboxEnvironment), true);

/// The folder holding "download/..." of the demo tree (tools/servertree/demo.xml), written on
/// first use; the add-on list names server as its add-on server.
inline const std::string& DemoTree()
{
    static const std::string folder = [] {
        const std::string target = InstallerSandbox() + "/demo tree";
        MXmlItem description;
        description.LoadXML(
            Utf8(std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tools/servertree/demo.xml"));
        ServerTree::Write(description, Utf8(target), "https://addons.example.invalid");
        return target;
    }();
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
