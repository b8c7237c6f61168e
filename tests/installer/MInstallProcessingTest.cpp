/*
 * Installs and uninstalls small packages through the engine program, run as its own process on a
 * sandbox root, and checks the files, modes, times, log and state records it leaves. A package is
 * built in the test's folder and passed to "install" with the path of a state record; "uninstall"
 * gets that record alone, so it must hold everything the removal needs. The fixture empties only
 * the usr tree of the sandbox, so what a test leaves in the user data folder stays until something
 * removes it. Other tests kill the engine, make its writes fail or plant links in its way, and the
 * last one drives the same work in-process through the controller.
 */
#include "installer/engine/MInstallProcessing.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "tests/installer/EngineTestSupport.h"
#include "tests/support/TestChildren.h"
#include "xml/MXmlItemIterators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

/// The archives of these tests, made once.
const std::map<std::string, std::string>& Zips()
{
    // Built at the first call and shared by the tests after it. Each value is a whole archive as
    // bytes, ready to be used as the content of a package entry whose name starts with "^".
    static const std::map<std::string, std::string> zips = MakeZipsWithPython(
        FreshFolder("-zips"), {{"extras", {{"Extras/readme.txt", "read me"}, {"run.sh", "#!/bin/sh\n"}}},
                               {"single", {{"a.txt", "a"}}},
                               {"escaping", {{"../../../outside/escape.txt", "x"}}},
                               {"absolute", {{"/tmp/escape.txt", "x"}}},
                               {"link", {{"link@", "/etc"}}}});
    return zips;
}

/// The user data folder of the sandbox, as the engine program finds it.
std::string UserData()
{
    return Std(MFile::SystemPath::Get(MFile::SystemPath::userdata));
}

std::string Root()
{
    // Called before the variable is read: getenv gives null for an unset variable, and a
    // std::string must not be made from null.
    InstallerSandbox();
    return std::getenv("VANTREEL_ROOT");
}

/// Bytes that look like a program (ELF) and are labelled.
std::string Program(const std::string& label, size_t size)
{
    std::string bytes = "\x7f"
                        "ELF" +
                        label;
    // The padding depends only on the length reached, so the same label and size always give the
    // same bytes and a test can compare an installed file with a second call. For the label "old"
    // the first seven bytes are the mark and the label, and the padding starts with 'h', since 7 %
    // 23 is 7. The resize matters only when the label is longer than the size.
    while (bytes.size() < size)
        bytes += static_cast<char>('a' + bytes.size() % 23);
    bytes.resize(size);
    return bytes;
}

/// The plug-in package: one VST bundle per plug-in, copied into VST3 with the extension map,
/// and an AU copy left off.
void DefinePlugins(PackageBuilder& package, const std::string& version,
                   const std::vector<std::string>& plugins, size_t size, bool stale = false)
{
    MXmlItem& root = package.Root();
    PackageBuilder::Set(root, "name", "Quorvane Plugins");
    PackageBuilder::Set(root, "destinationmac", "/Library/Audio/Plug-Ins/VST/Quorvane");
    MXmlItem& vst3 = root.AddSubItem("copy");
    PackageBuilder::Set(vst3, "name", "Plugins (VST3)");
    PackageBuilder::Set(vst3, "destinationmac", "/Library/Audio/Plug-Ins/VST3/Quorvane");
    // The root's entries are named once, as .vst; for this copy the map renames them, so
    // Orbisynth.vst is placed as Orbisynth.vst3 with the same content.
    MXmlItem& map = vst3.AddSubItem("extension");
    PackageBuilder::Set(map, "src", "vst");
    PackageBuilder::Set(map, "dst", "vst3");
    MXmlItem& au = root.AddSubItem("copy");
    PackageBuilder::Set(au, "name", "Plugins (AU)");
    PackageBuilder::Set(au, "destination", "/Library/Audio/Plug-Ins/Components");
    // Both versions of a plug-in have the same size and differ in label and time: version "1" has
    // the January time, any other the February one. An update therefore has to be recognised by
    // the time, not by the size.
    for (const std::string& plugin : plugins) {
        MXmlItem& bundle = package.Dir(nullptr, plugin + ".vst");
        MXmlItem& binaries = package.Dir(&package.Dir(&bundle, "Contents"), "x86_64-linux");
        package.File(&binaries, plugin + ".so", Program(plugin + " " + version, size),
                     version == "1" ? "2024-01-01 10:00:00" : "2024-02-01 10:00:00");
        // A file that only the stale variant brings. It shows whether an update replaced the
        // bundle as a whole or wrote into the old one, where old.so would remain.
        if (stale)
            package.File(&binaries, "old.so", Program("old", 100), "2024-01-01 10:00:00");
    }
    // An entry that asks for a program to be run. The engine has to log that it skipped it, and
    // the installation still has to succeed.
    MXmlItem& execute = root.AddSubItem("execute");
    execute.GetValue().SetString("setup.sh");
}

class EngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = FreshFolder("-engine");
        mLog = mFolder + "/log.txt";
        // Set in this process's environment, which the engine program inherits when it is started.
        // TearDown removes both variables again, so tests of other fixtures do not see them.
        setenv("VANTREEL_LOG", mLog.c_str(), 1);
        setenv("VANTREEL_FORMATS", "vst,vst3", 1);
        // Plug-ins and data from an earlier test would otherwise be found as already installed and
        // change what this one sees.
        std::filesystem::remove_all(Root() + "/usr");
    }
    void TearDown() override
    {
        unsetenv("VANTREEL_LOG");
        unsetenv("VANTREEL_FORMATS");
    }

    std::string mFolder;
    std::string mLog;
};

TEST_F(EngineTest, PluginsInstallPerFormatRewriteNothingTwiceAndUninstallToTheResidue)
{
    PackageBuilder plugins(mFolder + "/p");
    DefinePlugins(plugins, "1", {"Orbisynth", "Zyxt"}, 5000);
    const std::string package = plugins.Compile(mFolder + "/plugins.pkg");
    const std::string state = mFolder + "/plugins.state";
    const std::string before = Listing(Root());

    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    const std::string vst = Root() + "/usr/local/lib/vst/Quorvane/";
    const std::string vst3 = Root() + "/usr/local/lib/vst3/Quorvane/";
    // Compared inside ASSERT_TRUE, so a mismatch prints the engine's log and not two strings of
    // 5000 bytes.
    ASSERT_TRUE(ReadBytes(vst + "Orbisynth.vst/Contents/x86_64-linux/Orbisynth.so") ==
                Program("Orbisynth 1", 5000))
        << ReadBytes(mLog);
    EXPECT_EQ(ReadBytes(vst3 + "Zyxt.vst3/Contents/x86_64-linux/Zyxt.so"), Program("Zyxt 1", 5000));
    // The AU copy's destination would lead here. Its format is not among the ones set in SetUp, so
    // not even the folder may appear.
    EXPECT_FALSE(std::filesystem::exists(Root() + "/usr/local/lib/components"));
    struct stat info;
    ASSERT_EQ(stat((vst + "Zyxt.vst/Contents/x86_64-linux/Zyxt.so").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(info.st_mtime, 1704103200); // 2024-01-01 10:00:00 UTC
    const std::string log = ReadBytes(mLog);
    EXPECT_NE(log.find("Skipped: downloaded programs are not run"), std::string::npos);
    EXPECT_NE(
        log.find("FILE \"" + vst3 + "Orbisynth.vst3/Contents/x86_64-linux/Orbisynth.so\" operation update"),
        std::string::npos);

    // Same times and sizes: nothing is written again, whatever the local time zone.
    const std::string installed = Listing(Root());
    // In New York the recorded 10:00 UTC is 05:00. Were either side read as local time, the times
    // would differ by five hours and every file would be written again.
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output, "TZ=America/New_York "), 0)
        << output;
    EXPECT_EQ(Listing(Root()), installed);
    EXPECT_NE(ReadBytes(mLog).find("has identical timestamp (2024-01-01 10:00:00). Ignoring."),
              std::string::npos);

    ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
    // The plug-in folders themselves stay (they were made by the counting pass's parents).
    std::string expected = before;
    for (const char* folder :
         {"usr", "usr/local", "usr/local/lib", "usr/local/lib/vst", "usr/local/lib/vst3"}) {
        ASSERT_EQ(stat((Root() + "/" + folder).c_str(), &info), 0) << folder;
        EXPECT_NE(Listing(Root()).find(std::string(folder) + " d"), std::string::npos);
    }
    std::string after = Listing(Root());
    int status = 0;
    // Counts regular files only, as the folders checked above are meant to stay.
    EXPECT_EQ(RunWithStatus("cd " + Quote(Root()) + " && find usr -type f | wc -l", status), "0\n");
    EXPECT_FALSE(std::filesystem::exists(vst + "Orbisynth.vst"));
    // The package's own Quorvane folder goes with its bundles, while the vst3 folder above it
    // stays.
    EXPECT_FALSE(std::filesystem::exists(vst3));
}

// The demo server's plug-in package names the system's plug-in folders, which this system
// keeps below its root; nothing goes to the home folder. Each format's folder gets its own kind
// of bundle, and only those of the plug-ins the package is installed for.
TEST_F(EngineTest, TheDemoPluginPackageInstallsIntoTheSystemPluginFolders)
{
    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(DemoFile("PKG/ROREradozo/binx64/ROREradozo_binx64_17.05.pkg")) +
                            " " + Quote(mFolder + "/plugins.state"),
                        &output, "VANTREEL_ITEMS='Orbisynth;OrbisynthMB;Beatwright' "),
              0)
        << output << ReadBytes(mLog);
    for (const char* format : {"vst", "vst3"}) {
        SCOPED_TRACE(format);
        const std::string folder = Root() + "/usr/local/lib/" + format + "/Quorvane";
        const std::string bundle = folder + "/Orbisynth." + format;
        EXPECT_NE(ReadBytes(bundle + "/Contents/x86_64-linux/Orbisynth.so").find("Orbisynth"),
                  std::string::npos);
        // The listing is exact, not a search for two names, so a bundle of a plug-in that was not
        // asked for fails the test. Sorting is needed because a directory iterator gives its
        // entries in no particular order.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{std::string("Beatwright.") + format,
                                                   std::string("Orbisynth.") + format}));
    }
    EXPECT_FALSE(std::filesystem::exists(Root() + "/usr/local/lib/components")); // formats not chosen
    EXPECT_FALSE(std::filesystem::exists(Root() + "/usr/local/lib/aax"));
    int status = 0;
    // The pattern matches .vst and .vst3 alike, so one search covers both formats.
    EXPECT_EQ(RunWithStatus("find " + Quote(std::getenv("HOME")) + " -name '*.vst*' | wc -l", status), "0\n");
}

TEST_F(EngineTest, DataPackageUnpacksZipsMergesPresetsAndDeletes)
{
    const std::string data = Root() + "/usr/local/share/Quorvane/Data";
    // Both files are there before the first installation: one for the package's delete entry to
    // remove, one in the folder the archive is unpacked into. They also make the data folder older
    // than the package, which matters at the uninstallation.
    WriteFileAt(data + "/old.txt", "old");
    WriteFileAt(data + "/Extras/stale.txt", "stale");
    PackageBuilder builder(mFolder + "/d");
    MXmlItem& root = builder.Root();
    PackageBuilder::Set(root, "name", "Data");
    PackageBuilder::Set(root, "destination", "/Library/Application Support/Quorvane/Data");
    // The "^" marks an archive to unpack into a folder with the rest of the name. Its member
    // Extras/readme.txt therefore ends up as Extras/Extras/readme.txt, and no file called ^Extras
    // is left.
    builder.File(nullptr, "^Extras", Zips().at("extras"));
    builder.File(nullptr, "old.txt", "", "", "delete");
    MXmlItem& sounds = builder.Dir(nullptr, "Sounds");
    builder.File(&sounds, "Kick.wav", std::string(3000, 'k'));
    const std::string package = builder.Compile(mFolder + "/data.pkg");
    const std::string state = mFolder + "/data.state";

    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    EXPECT_EQ(ReadBytes(data + "/Extras/Extras/readme.txt"), "read me");
    EXPECT_EQ(ReadBytes(data + "/Extras/stale.txt"), "stale"); // not the package's: it stays
    EXPECT_FALSE(std::filesystem::exists(data + "/^Extras"));
    EXPECT_FALSE(std::filesystem::exists(data + "/old.txt"));
    EXPECT_EQ(ReadBytes(data + "/Sounds/Kick.wav"), std::string(3000, 'k'));
    struct stat info;
    ASSERT_EQ(stat((data + "/Extras/run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((data + "/Extras/Extras").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    int status = 0;
    // Unpacking and saving may use temporary files while they work; none may be left once the run
    // has ended.
    EXPECT_EQ(RunWithStatus("cd " + Quote(data) + " && find . -name '.vantreel-tmp-*' | wc -l", status),
              "0\n");

    // A second run leaves the unpacked folder as it is.
    const std::string installed = Listing(data);
    // The listing taken before has to match exactly, and the log has to say why nothing was done,
    // so a run that unpacked the same bytes again would not pass.
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    EXPECT_EQ(Listing(data), installed);
    EXPECT_NE(ReadBytes(mLog).find("Component is up to date"), std::string::npos);

    // The folders were there before the installation: they stay, emptied of the package.
    ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
    EXPECT_EQ(Listing(data).substr(0, 7), "Extras ");
    EXPECT_EQ(ReadBytes(data + "/Extras/stale.txt"), "stale");
    // The two entries are Extras and Extras/stale.txt. Sounds was made by the package and is gone,
    // whereas Extras was there before and still holds a file that is not the package's.
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(data),
                            std::filesystem::recursive_directory_iterator()),
              2);
}

// A content folder whose name has a dot is no plug-in's bundle: an update writes what changed
// into it and leaves the rest (a kit's samples) where they are, not rebuilt whole.
TEST_F(EngineTest, AnUpdateWritesIntoAContentFolderWithADotInPlace)
{
    const std::string kit = Root() + "/usr/local/share/Quorvane/Data/Kit.v1";
    // Both versions carry Kick.wav with the same bytes and time; B adds only Snare.wav. The update
    // therefore has one file to write and no reason to touch the other.
    const auto define = [this](const std::string& version) {
        PackageBuilder builder(mFolder + "/" + version);
        MXmlItem& root = builder.Root();
        PackageBuilder::Set(root, "name", "Data");
        PackageBuilder::Set(root, "destination", "/Library/Application Support/Quorvane/Data");
        MXmlItem& folder = builder.Dir(nullptr, "Kit.v1");
        builder.File(&folder, "Kick.wav", std::string(3000, 'k'), "2024-01-01 10:00:00");
        if (version == "B")
            builder.File(&folder, "Snare.wav", std::string(2000, 's'), "2024-02-01 10:00:00");
        return builder.Compile(mFolder + "/" + version + ".pkg");
    };
    const std::string state = mFolder + "/data.state";
    // The inode number tells whether it is still the same folder or file: one that was rebuilt and
    // swapped in would have a new number even with equal content. 0 stands for a path that cannot
    // be read.
    const auto inode = [](const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(define("A")) + " " + Quote(state), &output), 0) << output;
    const ino_t folder = inode(kit);
    const ino_t kick = inode(kit + "/Kick.wav");
    // Without this check a missing folder would give 0 before and after the update, and the
    // comparison below would pass on nothing.
    ASSERT_NE(folder, 0u);
    ASSERT_EQ(RunEngine("install " + Quote(define("B")) + " " + Quote(state), &output), 0) << output;
    EXPECT_EQ(inode(kit), folder);
    EXPECT_EQ(inode(kit + "/Kick.wav"), kick);
    EXPECT_EQ(ReadBytes(kit + "/Snare.wav"), std::string(2000, 's'));
    EXPECT_EQ(ReadBytes(mLog).find("Rebuilding bundle"), std::string::npos) << ReadBytes(mLog);
}

TEST_F(EngineTest, HostilePackagesWriteNothingOutsideAndFailClearly)
{
    const std::string outside = mFolder + "/outside";
    std::filesystem::create_directories(outside);
    // A case adds only its offending entry; name, destination and a harmless first file are the
    // same for each and come from the loop.
    struct Case
    {
        const char* what;
        std::function<void(PackageBuilder&)> define;
        const char* error;
    };
    // The cases cover the places a path can come from: an entry's name, a folder's name, an
    // archive's name (where "^.." leaves ".."), the members of an archive and the extension map.
    // In the last one first.txt is an ordinary name and becomes unsafe only once its extension is
    // replaced.
    const Case cases[] = {
        {"dot-dot name", [](PackageBuilder& p) { p.File(nullptr, "../escape.txt", "x"); }, "Unsafe path"},
        {"absolute name", [](PackageBuilder& p) { p.File(nullptr, "/tmp/escape.txt", "x"); }, "Unsafe path"},
        {"dot-dot folder", [](PackageBuilder& p) { p.File(&p.Dir(nullptr, ".."), "escape.txt", "x"); },
         "Unsafe path"},
        {"zip name", [](PackageBuilder& p) { p.File(nullptr, "^..", "x"); }, "Unsafe path"},
        {"zip member escaping", [](PackageBuilder& p) { p.File(nullptr, "^Z", Zips().at("escaping")); },
         "Unsafe path"},
        {"zip absolute member", [](PackageBuilder& p) { p.File(nullptr, "^Z", Zips().at("absolute")); },
         "Unsafe path"},
        {"zip link member", [](PackageBuilder& p) { p.File(nullptr, "^Z", Zips().at("link")); }, "Link"},
        {"extension map",
         [](PackageBuilder& p) {
             MXmlItem& copy = p.Root().AddSubItem("copy");
             PackageBuilder::Set(copy, "destination", "{userdata}/HostileCopy");
             MXmlItem& map = copy.AddSubItem("extension");
             PackageBuilder::Set(map, "src", "txt");
             PackageBuilder::Set(map, "dst", "x/../../../escape");
         },
         "Unsafe path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = mFolder + "/" + std::to_string(&c - cases);
        PackageBuilder builder(folder);
        PackageBuilder::Set(builder.Root(), "name", "Hostile");
        PackageBuilder::Set(builder.Root(), "destination", "{userdata}/Hostile");
        // Cleared for each case, so that a first.txt left by an earlier one cannot be taken for a
        // file written by this one.
        std::filesystem::remove_all(UserData() + "/Hostile");
        // Every name is checked before the first file is written.
        builder.File(nullptr, "first.txt", "x");
        // Added after first.txt on purpose: an engine that checked each name only when it reached
        // the entry would have written first.txt before it refused.
        c.define(builder);
        const std::string package = builder.Compile(folder + "/hostile.pkg");
        std::string output;
        EXPECT_NE(RunEngine("install " + Quote(package) + " " + Quote(folder + "/state"), &output), 0);
        EXPECT_NE(output.find(c.error), std::string::npos) << output;
        EXPECT_TRUE(std::filesystem::is_empty(outside));
        EXPECT_FALSE(std::filesystem::exists("/tmp/escape.txt"));
        EXPECT_FALSE(std::filesystem::exists(mFolder + "/escape.txt"));
        EXPECT_FALSE(std::filesystem::exists(UserData() + "/Hostile/first.txt"));
    }

    // Links planted in the target: a bundle's folder and a file's name.
    const std::string target = UserData() + "/Links";
    std::filesystem::create_directories(target);
    std::filesystem::create_directory_symlink(outside, target + "/Linked.vst");
    // The link points to a file that exists from the next line on. The engine has to put a new
    // file in the link's place; writing through the link would change victim.txt instead.
    std::filesystem::create_symlink(outside + "/victim.txt", target + "/file.txt");
    WriteFileAt(outside + "/victim.txt", "victim");
    PackageBuilder builder(mFolder + "/links");
    PackageBuilder::Set(builder.Root(), "name", "Links");
    PackageBuilder::Set(builder.Root(), "destination", "{userdata}/Links");
    builder.File(nullptr, "file.txt", "new");
    const std::string package = builder.Compile(mFolder + "/links.pkg");
    std::string output;
    EXPECT_EQ(RunEngine("install " + Quote(package) + " " + Quote(mFolder + "/links.state"), &output), 0)
        << output;
    EXPECT_EQ(ReadBytes(outside + "/victim.txt"), "victim");
    EXPECT_EQ(ReadBytes(target + "/file.txt"), "new");
    EXPECT_FALSE(std::filesystem::is_symlink(target + "/file.txt"));

    PackageBuilder bundle(mFolder + "/bundle");
    PackageBuilder::Set(bundle.Root(), "name", "Links");
    PackageBuilder::Set(bundle.Root(), "destination", "{userdata}/Links");
    // A link where a bundle's folder belongs is handled differently from the linked file above:
    // the package is refused, because everything below the bundle would land in the folder the
    // link leads to.
    bundle.File(&bundle.Dir(&bundle.Dir(nullptr, "Linked.vst"), "Contents"), "x.so", "x");
    const std::string bundlePackage = bundle.Compile(mFolder + "/bundle.pkg");
    EXPECT_NE(RunEngine("install " + Quote(bundlePackage) + " " + Quote(mFolder + "/bundle.state"), &output),
              0);
    // The line names the link, as the user made it.
    EXPECT_NE(output.find("\"" + target + "/Linked.vst\" is a link to \"" + outside +
                          "\": nothing is installed through it."),
              std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(outside + "/Contents"));
    // The home as the test found it: the links it planted there stay out of later tests' way.
    for (const char* folder : {"/Links", "/Hostile", "/HostileCopy"})
        std::filesystem::remove_all(UserData() + folder);
}

TEST_F(EngineTest, DestinationsOutsideTheInstallFoldersAreRefusedBeforeAnyWrite)
{
    const std::string outside = mFolder + "/outside";
    std::filesystem::create_directories(outside);
    // A link left by a run that broke off would make the creation of the new one throw.
    std::filesystem::remove_all(UserData() + "/Linked");
    std::filesystem::create_directory_symlink(outside, UserData() + "/Linked");
    const std::string absolute = mFolder + "/absolute";
    struct Case
    {
        std::string destination;
        std::string error;
    };
    // Five cases are refused for the place they resolve to and one for a link on the way there.
    // The plug-in folder in the list is one that packages of plug-ins do install into, so the
    // refusal depends on the kind of package as well.
    const Case cases[] = {
        {"{userdata}/../../../escaped", "is outside the folders packages install into"},
        {absolute, "is outside the folders packages install into"},
        {"{user}", "is outside the folders packages install into"},   // the home itself
        {"{temp}/x", "is outside the folders packages install into"}, // not a folder of content
        {"/Library/Audio/Plug-Ins/VST/Q", "is outside the folders packages install into"}, // another kind
        {"{userdata}/Linked/x", "/Linked\" is a link to \""}, // a link is never followed, and is named
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const std::string folder = mFolder + "/" + std::to_string(&c - cases);
        PackageBuilder builder(folder);
        PackageBuilder::Set(builder.Root(), "name", "Data");
        PackageBuilder::Set(builder.Root(), "destination", c.destination);
        // With the destination {user} this file would be .config/x.txt in the home folder itself,
        // which is the path checked at the end of the loop.
        builder.File(&builder.Dir(nullptr, ".config"), "x.txt", "x");
        const std::string package = builder.Compile(folder + "/data.pkg");
        std::string output;
        EXPECT_NE(RunEngine("install " + Quote(package) + " " + Quote(folder + "/state"), &output), 0);
        EXPECT_NE(output.find(c.error), std::string::npos) << output;
        // Tells the two kinds of error apart by their first letter: "is outside" starts with 'i',
        // the link's message with a slash. The log line is expected only for the first kind.
        if (c.error[0] == 'i') {
            EXPECT_NE(ReadBytes(mLog).find("Refused: Destination"), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::is_empty(outside));
        EXPECT_FALSE(std::filesystem::exists(absolute));
        EXPECT_FALSE(
            std::filesystem::exists(Std(MFile::SystemPath::Get(MFile::SystemPath::user)) + "/.config/x.txt"));
    }

    // A state record pointing elsewhere removes nothing there.
    const std::string victim = mFolder + "/victim";
    // Bundle and file have the names the package uses, so an uninstallation that trusted the
    // changed record would find exactly what it looks for here.
    WriteFileAt(victim + "/Orbisynth.vst/keep.txt", "mine");
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "Data");
    PackageBuilder::Set(builder.Root(), "destination", "{userdata}/Victim");
    builder.File(&builder.Dir(nullptr, "Orbisynth.vst"), "keep.txt", "shipped");
    const std::string package = builder.Compile(mFolder + "/victim.pkg");
    const std::string state = mFolder + "/victim.state";
    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    MXmlItem record;
    record.LoadXML(Utf8(state));
    // Both attributes are changed, so neither the path last used nor the declared destination
    // still leads to the real folder. The uninstallation has to check the place itself and may not
    // take it from the record because an installation wrote it.
    record.SetAttribute("currentpath", TextValue(victim));
    record.SetAttribute("destination", TextValue(victim));
    record.SaveXML(Utf8(state), 0);
    EXPECT_NE(RunEngine("uninstall " + Quote(state), &output), 0);
    EXPECT_NE(output.find("is outside the folders packages install into"), std::string::npos) << output;
    EXPECT_EQ(ReadBytes(victim + "/Orbisynth.vst/keep.txt"), "mine");
    // The home as the test found it: the refused uninstallation left the package's bundle there.
    std::filesystem::remove_all(UserData() + "/Victim");
    std::filesystem::remove(UserData() + "/Linked");
}

TEST_F(EngineTest, UninstallRemovesWholeOnlyTheBundlesThePackageMade)
{
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "Data");
    PackageBuilder::Set(builder.Root(), "destination", "{userdata}/Bundles");
    // Three folders, three fates: Made.bundle is created by the package and goes whole;
    // Filled.bundle is there before with a file of the user's, so only b.txt goes; .hidden is also
    // created by the package, but its leading dot does not make it a bundle, so a file put there
    // later stays.
    builder.File(&builder.Dir(nullptr, "Made.bundle"), "a.txt", "a");
    builder.File(&builder.Dir(nullptr, "Filled.bundle", "update"), "b.txt", "b");
    builder.File(&builder.Dir(nullptr, ".hidden"), "c.txt", "c");
    const std::string package = builder.Compile(mFolder + "/bundles.pkg");
    const std::string state = mFolder + "/bundles.state";
    const std::string target = UserData() + "/Bundles";
    std::filesystem::remove_all(target);
    WriteFileAt(target + "/Filled.bundle/mine.txt", "mine");
    std::string output;
    ASSERT_EQ(RunEngine("install " + Quote(package) + " " + Quote(state), &output), 0) << output;
    // Written between the two runs, so the installation cannot have seen it and the state record
    // cannot list it.
    WriteFileAt(target + "/.hidden/mine.txt", "mine");
    ASSERT_EQ(RunEngine("uninstall " + Quote(state), &output), 0) << output;
    EXPECT_FALSE(std::filesystem::exists(target + "/Made.bundle"));
    EXPECT_FALSE(std::filesystem::exists(target + "/Filled.bundle/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(target + "/.hidden/c.txt"));
    EXPECT_EQ(ReadBytes(target + "/Filled.bundle/mine.txt"), "mine");
    EXPECT_EQ(ReadBytes(target + "/.hidden/mine.txt"), "mine");
}

TEST_F(EngineTest, FoldersTheInstallerMakesAreClosedToOthers)
{
    PackageBuilder builder(mFolder + "/p");
    DefinePlugins(builder, "1", {"Orbisynth"}, 3000);
    const std::string package = builder.Compile(mFolder + "/plugins.pkg");
    std::string output;
    // As a root install runs: no umask to narrow what the installer asks for.
    ASSERT_EQ(
        RunEngine("install " + Quote(package) + " " + Quote(mFolder + "/state"), &output, "umask 0 && "), 0)
        << output;
    // The list runs from the topmost folder down to one inside a bundle, so it covers parents made
    // on the way to the target as well as folders that come from the package's entries.
    for (const char* folder : {"/usr", "/usr/local/lib/vst", "/usr/local/lib/vst/Quorvane",
                               "/usr/local/lib/vst3/Quorvane/Orbisynth.vst3/Contents"}) {
        SCOPED_TRACE(folder);
        // With a umask of 0 the mode is exactly what the engine asked for: 0755 lets others read
        // and enter the folder but not write into it.
        EXPECT_EQ(GetMode(Root() + folder), 0755);
    }
}

TEST_F(EngineTest, AStateRecordWhoseWriteOrSyncFailsLeavesTheOldOne)
{
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "Data");
    PackageBuilder::Set(builder.Root(), "destination", "{userdata}/Synced");
    // Many entries with long names make the state record larger than the limit that the second
    // case puts on file sizes.
    for (int i = 0; i < 40; ++i)
        builder.File(nullptr, "file number " + std::to_string(i) + ".txt", "x");
    const std::string package = builder.Compile(mFolder + "/data.pkg");
    const std::string records = mFolder + "/records";
    const std::string state = records + "/data.state";
    struct Case
    {
        const char* what;
        std::string prefix;
    };
    // LeakSanitizer cannot work under ptrace: the sanitized build's child runs without it.
    const Case cases[] = {
        {"sync fails", "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -qq -o /dev/null "
                       "-e trace=fsync -e inject=fsync:error=EIO "},
        {"file too large", "ulimit -f 2 && trap '' XFSZ && "}, // 1 KiB: the record is larger
    };
    // The first case makes each fsync return EIO through strace. The second limits file sizes to
    // two blocks of 512 bytes and ignores SIGXFSZ, so that a write over the limit returns an
    // error; with the signal's default action the engine would be killed and could not report
    // anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileAt(state, "old record");
        std::string output;
        EXPECT_NE(RunEngine("install " + Quote(package) + " " + Quote(state), &output, c.prefix), 0);
        EXPECT_NE(output.find("Error writing to file"), std::string::npos) << output;
        EXPECT_EQ(ReadBytes(state), "old record");
        int status = 0;
        // The -A option lists names with a leading dot too, so a temporary file left beside the
        // record would show up here.
        EXPECT_EQ(RunWithStatus("ls -A " + Quote(records), status), "data.state\n");
        // The record has to be stored before the first file is placed. When that fails, the run
        // stops with nothing installed that no record would know of.
        EXPECT_FALSE(std::filesystem::exists(UserData() + "/Synced/file number 0.txt"));
    }
}

TEST_F(EngineTest, NoProgramIsStartedByAnInstallOrAnUninstall)
{
    PackageBuilder builder(mFolder + "/p");
    DefinePlugins(builder, "1", {"Orbisynth"}, 3000);
    // The archive makes the installation unpack as well: a call to an outside unpacking tool would
    // appear in the trace.
    builder.File(nullptr, "^Extras", Zips().at("single"));
    const std::string package = builder.Compile(mFolder + "/plugins.pkg");
    const std::string state = mFolder + "/plugins.state";
    // The order counts: the uninstallation reads the state record that the installation before it
    // has written.
    for (const std::string& arguments :
         {"install " + Quote(package) + " " + Quote(state), "uninstall " + Quote(state)}) {
        const std::string trace = mFolder + "/trace.txt";
        std::string output;
        // LeakSanitizer cannot work under ptrace: the sanitized build's child runs without it.
        ASSERT_EQ(
            RunEngine(arguments, &output,
                      "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -qq -e trace=execve -o " +
                          Quote(trace) + " "),
            0)
            << output;
        int status = 0;
        // strace follows child processes, and the one execve it may see is the start of the engine
        // program itself. The package's execute entry, had it been run, would add another.
        EXPECT_EQ(RunWithStatus("grep -c execve " + Quote(trace), status), "1\n") << ReadBytes(trace);
    }
}

TEST_F(EngineTest, AKilledUpdateLeavesEveryPluginOldOrNewWhole)
{
    const std::vector<std::string> names = {"Orbisynth", "Zyxt", "Beatwright"};
    PackageBuilder old(mFolder + "/v1");
    // Each binary has 1 << 18 bytes, 262144, which gives the kills a chance to fall into the
    // middle of a write. Only version 1 carries the stale files that tell old bundles from new
    // ones.
    DefinePlugins(old, "1", names, 1 << 18, true);
    const std::string v1 = old.Compile(mFolder + "/v1.pkg");
    PackageBuilder update(mFolder + "/v2");
    DefinePlugins(update, "2", names, 1 << 18);
    const std::string v2 = update.Compile(mFolder + "/v2.pkg");
    const std::string state = mFolder + "/state";
    const std::string vst = Root() + "/usr/local/lib/vst/Quorvane/";

    // How long an update takes here, to spread the kills over it.
    ASSERT_EQ(RunEngine("install " + Quote(v1) + " " + Quote(state)), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunEngine("install " + Quote(v2) + " " + Quote(state)), 0);
    // Measured in microseconds and never below 1000, so the remainder taken with it below is
    // always defined and the kills have some range to spread over.
    const long span = std::max<long>(
        1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                  .count());

    // A fixed seed gives the same sequence of numbers on every run; the delays made from them
    // still vary with the measured span.
    std::mt19937 random(12345);
    const std::string program = EngineProgram();
    for (int round = 0; round < 12; ++round) {
        // Puts version 1 back before each round. From the second round on it also shows that an
        // installation succeeds on top of whatever the killed one left behind.
        ASSERT_EQ(RunEngine("install " + Quote(v1) + " " + Quote(state)), 0);
        const char* argv[] = {program.c_str(), "install", v2.c_str(), state.c_str(), nullptr};
        pid_t child = 0;
        // Started directly and not through a shell, so the process id belongs to the engine and
        // the kill cannot hit a shell in front of it.
        ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
                  0);
        usleep(static_cast<useconds_t>(random() % span));
        SignalTestChild(child, SIGKILL);
        int status = 0;
        // The files may be read only once the engine is gone; until then it could still be
        // changing them.
        waitpid(child, &status, 0);
        for (const std::string& name : names) {
            const std::string bundle = vst + name + ".vst/Contents/x86_64-linux/";
            const std::string binary = ReadBytes(bundle + name + ".so");
            // The binary must equal one version to the last byte: a mixture, a shortened file or a
            // missing one makes both comparisons false.
            const bool isOld = binary == Program(name + " 1", 1 << 18);
            const bool isNew = binary == Program(name + " 2", 1 << 18);
            EXPECT_TRUE(isOld || isNew) << "round " << round << " " << name;
            // A bundle is swapped whole: the old one has its stale file, the new one none.
            EXPECT_EQ(std::filesystem::exists(bundle + "old.so"), isOld) << "round " << round << " " << name;
        }
    }
}

/// The files below folder, relative and sorted, each with its bytes' MD5 (md5sum); "" when
/// there is no folder.
std::string FilesOf(const std::string& folder)
{
    if (!std::filesystem::is_directory(folder))
        return "";
    int status = 0;
    // Gives one line per file, its path followed by the checksum. The path reaches the inner shell
    // as an argument, so spaces or quotes in a name do no harm, and sorting makes listings of two
    // folders comparable whatever order find visits them in.
    return RunWithStatus(
        "cd " + Quote(folder) +
            " && find . -type f -printf '%P ' -exec sh -c 'md5sum < \"$1\"' sh {} \\; | sort",
        status);
}

TEST_F(EngineTest, AnUpdateLeavesInABundleTheNewVersionsFilesAndTheUsersOnly)
{
    // Version B drops a resource of A's bundle and brings another; the user keeps notes in it.
    const auto define = [this](const std::string& version) {
        PackageBuilder builder(mFolder + "/" + version);
        DefinePlugins(builder, version == "A" ? "1" : "2", {"Orbisynth"}, 3000);
        // DefinePlugins gives the package a single plug-in here, so the first "dir" of the root is
        // its bundle and the first "dir" in that is Contents. The extra files have to go into
        // these existing entries and not into new ones of the same name.
        MXmlItem& bundle = *builder.Root().GetExistingSubItem("dir");
        MXmlItem& contents = *bundle.GetExistingSubItem("dir");
        builder.File(&contents, "Info.plist", "<plist/>", "2024-01-01 10:00:00");
        builder.File(&builder.Dir(&contents, "Resources"), version == "A" ? "old.png" : "new.png",
                     "picture of " + version, version == "A" ? "2024-01-01 10:00:00" : "2024-02-01 10:00:00");
        return builder.Compile(mFolder + "/" + version + ".pkg");
    };
    const std::map<std::string, std::string> packages = {{"A", define("A")}, {"B", define("B")}};
    const std::string state = mFolder + "/state";
    const std::vector<std::string> bundles = {Root() + "/usr/local/lib/vst/Quorvane/Orbisynth.vst",
                                              Root() + "/usr/local/lib/vst3/Quorvane/Orbisynth.vst3"};
    // Each bundle as the version placed it, with the user's notes once saved.
    const auto expected = [](const std::string& version, bool notes) {
        const std::string scratch = FreshFolder("-expected");
        WriteFileAt(scratch + "/Contents/x86_64-linux/Orbisynth.so",
                    Program(std::string("Orbisynth ") + (version == "A" ? "1" : "2"), 3000));
        WriteFileAt(scratch + "/Contents/Info.plist", "<plist/>");
        WriteFileAt(scratch + "/Contents/Resources/" + (version == "A" ? "old.png" : "new.png"),
                    "picture of " + version);
        if (notes)
            WriteFileAt(scratch + "/Contents/notes.txt", "the user's");
        return FilesOf(scratch);
    };
    // What the uninstallation has to leave: the notes alone. The bundle's folder stays because of
    // them, although the package made it.
    const std::string notesOnly = [] {
        const std::string scratch = FreshFolder("-notes");
        WriteFileAt(scratch + "/Contents/notes.txt", "the user's");
        return FilesOf(scratch);
    }();
    // Loads a library into the engine that ends it at its first exchange of a new bundle for the
    // old one. Unlike a kill sent after some delay, this always hits the same step.
    const std::string killAtFirstSwap =
        "LD_PRELOAD=" + Quote(BuiltProgram(VANTREEL_TEST_FSSHIM)) + " VANTREEL_TEST_KILL_AT_EXCHANGE=1 ";
    // Each step starts from what the one before it left, so their order matters. old.png and
    // new.png take turns as the versions change, and the notes saved after the first step have to
    // survive all later ones.
    const struct
    {
        const char* name;
        std::string arguments;
        std::string prefix; // for the engine program: a kill first, then the run again
        std::string after;  // each bundle's files
    } steps[] = {
        {"A", "install " + Quote(packages.at("A")) + " " + Quote(state), "", expected("A", false)},
        {"B over A", "install " + Quote(packages.at("B")) + " " + Quote(state), "", expected("B", true)},
        {"A over B", "install " + Quote(packages.at("A")) + " " + Quote(state), "", expected("A", true)},
        {"B over A, killed at its first bundle, then again",
         "install " + Quote(packages.at("B")) + " " + Quote(state), killAtFirstSwap, expected("B", true)},
        {"uninstall", "uninstall " + Quote(state), "", notesOnly},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::string output;
        // The killed run has to fail, or the step would test nothing. The same command is then
        // given again without the prefix and has to finish the update by itself, with no repair in
        // between.
        if (!step.prefix.empty()) {
            EXPECT_NE(RunEngine(step.arguments, &output, step.prefix), 0) << output;
        }
        ASSERT_EQ(RunEngine(step.arguments, &output), 0) << output << ReadBytes(mLog);
        for (const std::string& bundle : bundles)
            EXPECT_EQ(FilesOf(bundle), step.after) << bundle;
        if (std::string(step.name) == "A") // the user saves notes in each bundle
            for (const std::string& bundle : bundles)
                WriteFileAt(bundle + "/Contents/notes.txt", "the user's");
    }
}

TEST_F(EngineTest, InstallPackageItemKeepsTheStateAndUninstallsTheTargetsItInstalledTo)
{
    const std::string settings = FreshFolder("-settings");
    Vantreel controller(Utf8(settings));
    controller.LoadSettings();
    controller.InitPathMacros();
    MProgramLog::Open(Utf8(mLog));
    PackageBuilder builder(mFolder + "/p");
    DefinePlugins(builder, "1", {"Orbisynth"}, 2000);
    const std::string package = builder.Compile(mFolder + "/Plugins.pkg");

    MXmlItem entry("files");
    PackageBuilder::Set(entry, "name", "Plugins");
    MXmlItem& itemSettings = controller.PackageSettings.GetSubItem("item", "name", TextValue("Plugins"));
    Vantreel::MPackageItem item(controller, entry, itemSettings, nullptr, "Plugins", "ROREradozo/binx64", "");
    // The item is given a package that is already on disk, so InstallPackageItem can be tested
    // without a download.
    item.LocalFile = Utf8(package);
    controller.InstallProcessing.VST3Enabled = true;
    // The second argument selects the direction: 0 installs, and the later calls with 1 uninstall.
    controller.InstallPackageItem(&item, 0, 0, 0.5f);
    MProgramLog::Close();
    EXPECT_EQ(item.Installed, 1);
    const std::string vst3 = Root() + "/usr/local/lib/vst3/Quorvane/Orbisynth.vst3";
    EXPECT_TRUE(std::filesystem::exists(vst3));
    MXmlItem saved;
    // The controller keeps the record below its settings folder, in Uninstall, under the item's
    // name: "Plugins" gives Plugins.state.
    saved.LoadXML(Utf8(settings + "/Uninstall/Plugins.state"));
    ASSERT_TRUE(saved.GetExistingSubItem("copy") != nullptr);
    // The record notes that the copy took part. This is what lets the uninstallation below find
    // the VST3 bundle after the format has been switched off.
    EXPECT_EQ(Std(saved.GetExistingSubItem("copy")->GetAttribute("enabled", "")), "1");
    // The record lists the folders the installation made, the format folders not among them.
    const MXmlItem* made = saved.GetExistingSubItem(MInstallProcessing::kCreatedFolders);
    ASSERT_NE(made, nullptr);
    std::vector<std::string> madePaths;
    MXmlItem::IteratorName madeFolders;
    // The iterator has to be advanced before its first element can be read, so the step stands in
    // the condition. Reset takes an item that is not const; the loop only reads from it.
    for (madeFolders.Reset(*const_cast<MXmlItem*>(made), "folder"); ++madeFolders;)
        madePaths.push_back(Std(madeFolders.GetCurrent()->GetAttribute("path", "")));
    EXPECT_NE(std::find(madePaths.begin(), madePaths.end(), Root() + "/usr/local/lib/vst3/Quorvane"),
              madePaths.end());
    EXPECT_EQ(std::find(madePaths.begin(), madePaths.end(), Root() + "/usr/local/lib/vst3"), madePaths.end());

    // VST3 is switched off today: its copy is removed all the same.
    controller.InstallProcessing.VST3Enabled = false;
    controller.InstallPackageItem(&item, 1, 0, 0.0f);
    EXPECT_EQ(item.Installed, 0);
    EXPECT_FALSE(std::filesystem::exists(vst3));
    EXPECT_FALSE(std::filesystem::exists(Root() + "/usr/local/lib/vst/Quorvane/Orbisynth.vst"));
    // Matches the list of created folders: Quorvane was on it and is removed, the vst3 folder was
    // not and stays.
    EXPECT_FALSE(std::filesystem::exists(Root() + "/usr/local/lib/vst3/Quorvane"));
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/usr/local/lib/vst3"));
    MXmlItem packageSettings;
    packageSettings.LoadXML(Utf8(settings + "/SettingsPackage.xml"));
    // The uninstallation keeps the package's entry in the saved settings; only its state changes.
    EXPECT_NE(packageSettings.GetExistingSubItem("item", "name", TextValue("Plugins")), nullptr);

    // Without a state record the uninstallation fails and keeps the flags.
    std::filesystem::remove(settings + "/Uninstall/Plugins.state");
    // Set by hand, as the uninstallation above has just cleared it. Only a flag that is set can
    // show that the failed attempt leaves it alone.
    item.Installed = 1;
    EXPECT_THROW(controller.InstallPackageItem(&item, 1, 0, 0.0f), MException);
    EXPECT_EQ(item.Installed, 1);
    // The controller's mark of the item being worked on is cleared on the way out of a failure
    // too, so it does not go on pointing at this local item.
    EXPECT_EQ(controller.InstallingItem.load(), nullptr);
}

} // namespace
