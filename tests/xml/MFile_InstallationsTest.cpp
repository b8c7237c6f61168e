/*
 * Checks where MFile::GetSoftwareInstallationPath finds a program: first the folder named in the
 * system installation file, then default folders below the programs folder, and an MException when
 * none holds an installation. SetUp removes both places and the installation file, so a case
 * starts with nothing installed and adds only the markers and registry it needs before calling
 * Find. The marker is a file named setup.state; a folder without it does not count, even when the
 * registry names it.
 */
#include "io/MFile.h"

#include "io/MVariant.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

#include "../io/TestSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A sandboxed programs folder and registry; each case states which folders hold "setup.state".
class MFileInstallations : public testing::Test
{
protected:
    void SetUp() override
    {
        SandboxRoot();
        programs =
            fs::path(MFile::SystemPath::Get(MFile::SystemPath::programfiles).GetSTDString()) / "Quorvane";
        registered = fs::path(SandboxRoot()) / "elsewhere" / "Zyxt here";
        fs::remove_all(programs);
        fs::remove_all(registered);
        fs::remove(MFile::GetSystemInstallationFile().GetSTDString());
    }
    static void MarkInstalled(const fs::path& folder)
    {
        fs::create_directories(folder);
        // The temporary stream is closed at the end of the statement, so the marker is on disk
        // before Find looks.
        std::ofstream(folder / "setup.state") << "1";
    }
    void WriteRegistry() const
    {
        MXmlItem root(MStringT<60>("Installations"));
        MVariant path;
        path.SetString(Utf8(registered.string()));
        // The program looked up as "Quorvane Zyxt" is registered in lower case without the space.
        root.AddSubItem(MStringT<60>("quorvanezyxt")).SetAttribute(MStringAndHashT<24>("path"), path);
        root.SaveMBX(MFile::GetSystemInstallationFile(), 1);
    }
    static std::string Find()
    {
        return MFile::GetSoftwareInstallationPath(MStringT<60>("Quorvane Zyxt")).GetSTDString();
    }

    fs::path programs, registered;
};

TEST_F(MFileInstallations, TheRegistryEntryComesFirstWhenItsFolderHoldsAnInstallation)
{
    WriteRegistry();
    MarkInstalled(registered);
    MarkInstalled(programs / "Quorvane Zyxt");
    EXPECT_EQ(Find(), registered.string());
}

TEST_F(MFileInstallations, DefaultFoldersFollowInTheirOrder)
{
    WriteRegistry(); // its folder holds no installation
    MarkInstalled(programs / "Zyxt");
    EXPECT_EQ(Find(), (programs / "Zyxt").string());
    // The "Zyxt" marker stays, so the changed answer proves the order.
    MarkInstalled(programs / "Quorvane Zyxt");
    EXPECT_EQ(Find(), (programs / "Quorvane Zyxt").string());

    // Without a registry the defaults are tried just the same.
    fs::remove(MFile::GetSystemInstallationFile().GetSTDString());
    EXPECT_EQ(Find(), (programs / "Quorvane Zyxt").string());
}

TEST_F(MFileInstallations, NoInstallationAnywhereIsReported)
{
    // An unreadable registry must end in the ordinary "not found" message, not in a parser's
    // error.
    std::ofstream(MFile::GetSystemInstallationFile().GetSTDString()) << "not a tree";
    try {
        Find();
        ADD_FAILURE() << "an installation was found";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(),
                  "Software installation has not been found. Please use the newest installer.");
        EXPECT_EQ(e.code, 0);
    }
}

} // namespace
