/*
 * Checks that the three settings trees of a Vantreel survive saving, loading and a process killed
 * in the middle of a save. Each test works in a folder from FreshFolder and calls LoadSettings
 * before it changes a tree and saves it. Results are read from the disk or through a second
 * Vantreel, so data still held in the first one's memory cannot hide a lost write. The last two
 * tests fork a child that saves, end it with SIGKILL, which lets no cleanup run, and inspect the
 * folder from the parent.
 */
#include "installer/catalogue/Vantreel.h"
#include "io/MFile.h"
#include "io/MTargetFolder.h"
#include "tests/installer/TestInstaller.h"
#include "tests/support/TestChildren.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The order matters: the root names in the first test and the inode indexes further down rely on
// it, so index 1 is SettingsPackage.xml.
const char* const kFiles[] = {"Settings.xml", "SettingsPackage.xml", "SettingsPlugins.xml"};

// Appends without clearing, so repeated calls add up. A count of 2 gives "Package ü 0" and
// "Package ü 1"; the non-ASCII letter takes the text encoding through the round trip as well.
void AddItems(MXmlItem& tree, int count, const std::string& generation)
{
    for (int i = 0; i < count; ++i) {
        MXmlItem& item = tree.AddSubItem("item");
        MVariant name, version;
        name.SetString(Utf8("Package ü " + std::to_string(i)));
        version.SetString(Utf8(generation));
        item.SetAttribute("name", name);
        item.SetAttribute("Version", version);
    }
}

TEST(VantreelSettings, TheThreeFilesRoundTripAsXmlText)
{
    const std::string folder = FreshFolder();
    {
        Vantreel vantreel(Utf8(folder + "/Fetchkin"));
        vantreel.LoadSettings(); // the folder is made, no file exists yet
        // Private: nobody else may plant a state record an uninstall would obey.
        EXPECT_EQ(GetMode(folder + "/Fetchkin"), 0700);
        EXPECT_EQ(GetMode(folder + "/Fetchkin/Uninstall"), 0700);
        // The counts differ per tree, so the later check for 4 plugin items would notice a tree
        // saved into the wrong file.
        AddItems(vantreel.AddonSettings, 2, "1");
        AddItems(vantreel.PackageSettings, 3, "17.05");
        AddItems(vantreel.PluginSettings, 4, "0");
        MVariant path;
        path.SetString(Utf8("/home/Zoë/Downloads"));
        vantreel.PackageSettings.SetAttribute("DownloadPath", path);
        vantreel.SaveSettings(Vantreel::All);
    }
    const char* roots[] = {"VantreelAddonsSettings", "VantreelPackagesSettings", "VantreelPluginsSettings"};
    for (int i = 0; i < 3; ++i) {
        const std::string path = folder + "/Fetchkin/" + kFiles[i];
        SCOPED_TRACE(path);
        int status = -1;
        // An outside parser judges the files: xmllint exits with 0 only if the text is well
        // formed.
        RunWithStatus("xmllint --noout " + ShellQuote(path) + " 2>&1", status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(ReadBytes(path).find(std::string("<") + roots[i]), std::string::npos);
    }
    Vantreel reloaded(Utf8(folder + "/Fetchkin"));
    reloaded.LoadSettings();
    EXPECT_EQ(reloaded.PluginSettings.GetSubItemCountRecursive("item"), 4);
    EXPECT_EQ(Std(reloaded.PackageSettings.GetAttribute("DownloadPath", "")), "/home/Zoë/Downloads");
    // A file whose root had another name gets the settings root back.
    WriteBytes(folder + "/Fetchkin/Settings.xml", "<Other><item name=\"a\"/></Other>");
    reloaded.LoadSettings();
    EXPECT_EQ(Std(reloaded.AddonSettings.GetName()), "VantreelAddonsSettings");
    // One, not three: loading replaces the two items read before instead of adding to them.
    EXPECT_EQ(reloaded.AddonSettings.GetSubItemCountRecursive("item"), 1);
}

TEST(VantreelSettings, OnlyTheAskedFilesAreWrittenAndOneFailureStopsNoOther)
{
    const std::string folder = FreshFolder();
    Vantreel vantreel(Utf8(folder));
    vantreel.LoadSettings();
    // The tree is still empty and unchanged, yet its file must appear because none exists.
    vantreel.SaveSettings(Vantreel::Packages);
    EXPECT_FALSE(std::filesystem::exists(folder + "/Settings.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/SettingsPackage.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/SettingsPlugins.xml"));
    // 7 must not be taken for All, which would create the plugin file.
    vantreel.SaveSettings(static_cast<Vantreel::ItemType>(7));
    EXPECT_FALSE(std::filesystem::exists(folder + "/SettingsPlugins.xml"));

    // A folder where "Settings.xml" should be: that save fails quietly, the others happen.
    std::filesystem::remove(folder + "/SettingsPackage.xml");
    // A file cannot be renamed over a directory, and unlike permission bits this stops root too.
    std::filesystem::create_directory(folder + "/Settings.xml");
    vantreel.SaveSettings(Vantreel::All);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/Settings.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/SettingsPackage.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/SettingsPlugins.xml"));
}

// Saving settings that did not change replaces no file (a replaced file has a new inode);
// a changed one is replaced alone.
TEST(VantreelSettings, UnchangedFilesAreNotWrittenAgain)
{
    const std::string folder = FreshFolder();
    Vantreel vantreel(Utf8(folder));
    vantreel.LoadSettings();
    AddItems(vantreel.PluginSettings, 2, "1");
    vantreel.SaveSettings(Vantreel::All);
    const auto inodes = [&folder] {
        std::vector<ino_t> numbers;
        for (const char* name : kFiles) {
            struct stat status
            {};
            EXPECT_EQ(stat((folder + "/" + name).c_str(), &status), 0) << name;
            numbers.push_back(status.st_ino);
        }
        return numbers;
    };
    const std::vector<ino_t> first = inodes();
    vantreel.SaveSettings(Vantreel::All);
    EXPECT_EQ(inodes(), first);

    AddItems(vantreel.PackageSettings, 1, "17.05");
    vantreel.SaveSettings(Vantreel::All);
    const std::vector<ino_t> second = inodes();
    EXPECT_EQ(second[0], first[0]);
    // The old file still exists while its replacement is written, so the new one cannot be given
    // the same inode number.
    EXPECT_NE(second[1], first[1]);
    EXPECT_EQ(second[2], first[2]);
    Vantreel reloaded(Utf8(folder));
    reloaded.LoadSettings();
    EXPECT_EQ(reloaded.PackageSettings.GetSubItemCountRecursive("item"), 1);
}

// A process killed at any moment of a save leaves the previous file or the new one, whole.
TEST(VantreelSettings, AKillDuringASaveNeverLosesTheSettings)
{
    const std::string folder = FreshFolder();
    // Large enough for a save to take time, which gives the kills below a chance to land inside
    // one.
    constexpr int kItems = 3000;
    {
        Vantreel first(Utf8(folder));
        first.LoadSettings();
        // Generation 0 is complete before any child starts, so a kill before the child's first
        // save still leaves a whole file.
        AddItems(first.PackageSettings, kItems, "generation 0");
        first.SaveSettings(Vantreel::Packages);
    }
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Vantreel saver(Utf8(folder));
            saver.LoadSettings();
            for (int generation = 1;; ++generation) {
                // Without this the items would pile up and the count would no longer be kItems in
                // every generation.
                saver.PackageSettings.DeleteAllSubItems();
                AddItems(saver.PackageSettings, kItems, "generation " + std::to_string(generation));
                saver.SaveSettings(Vantreel::Packages);
            }
        }
        // Moves the kill from 40 ms in round 0 to 227 ms in round 11, to hit different moments of
        // the save.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 17 * round));
        SignalTestChild(child, SIGKILL);
        // The child must be gone before the folder is read, or it could still be saving.
        waitpid(child, nullptr, 0);

        Vantreel reader(Utf8(folder));
        reader.LoadSettings();
        ASSERT_EQ(reader.PackageSettings.GetSubItemCountRecursive("item"), kItems);
    }
}

/// The names in folder that begin as every temporary of ours does.
std::vector<std::string> Temporaries(const std::string& folder)
{
    // Looks at this folder only, not below it, and in no particular order.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(MTargetFolder::kTemporaryPrefix, 0) == 0)
            found.push_back(entry.path().filename().string());
    return found;
}

// A save killed between writing its temporary file and the rename leaves that file; the next save
// into the same folder (the settings, the state records) removes it, and leaves a live one's.
TEST(VantreelSettings, ASaveKilledBeforeItsRenameIsSweptByTheNextSave)
{
    const std::string folder = FreshFolder();
    Vantreel vantreel(Utf8(folder));
    vantreel.LoadSettings();
    struct Case
    {
        const char* killed; // the file the killed process was saving
        // Must save into the folder of the killed file; the second case uses another file name
        // there, as the sweep goes by folder.
        std::function<void()> next;
    };
    const Case cases[] = {
        {"SettingsPackage.xml", [&] { vantreel.SaveSettings(Vantreel::Packages); }},
        {"Uninstall/Orbisynth.state",
         [&] { MXmlItem("state").SaveXML(Utf8(folder + "/Uninstall/Tape Echo.state"), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.killed);
        const std::string target = folder + "/" + c.killed;
        const std::string place = std::filesystem::path(target).parent_path().string();
        // The child sends one byte through this pipe once its temporary file is begun.
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Pausing inside the callback holds the save open, so the rename is never reached.
            MFile::SaveThroughTemporaryFile(Utf8(target), [&](MStream& file) {
                file.Write("<partial", 8);
                const char byte = 1;
                if (write(ends[1], &byte, 1) == 1)
                    for (;;)
                        pause();
            });
            // Reached only if the byte could not be sent; _exit skips the destructors and exit
            // handlers copied from the parent.
            _exit(1);
        }
        // With the parent's write end open, read would block forever if the child died without
        // sending its byte.
        close(ends[1]);
        char byte = 0;
        const bool stopped = read(ends[0], &byte, 1) == 1;
        SignalTestChild(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ends[0]);
        // Checked only after the child is reaped and the pipe closed, so a failure leaves neither
        // behind.
        ASSERT_TRUE(stopped);
        ASSERT_EQ(Temporaries(place).size(), 1u);
        // One a live writer is still making.
        const std::string live = MTargetFolder::GetTemporaryName();
        WriteBytes(place + "/" + live, "in the making");

        c.next();
        // Comparing the whole list shows three things: the dead file is gone, the live one stays,
        // and the new save left none of its own.
        EXPECT_EQ(Temporaries(place), std::vector<std::string>{live});
        std::filesystem::remove(place + "/" + live);
    }
}

} // namespace
