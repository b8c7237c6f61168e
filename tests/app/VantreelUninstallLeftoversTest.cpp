// What an uninstallation leaves, under the real program: the plug-ins' bundles are found and
// removed whether or not a record says they are there (a lost settings folder), whether or not
// today's catalogue or package still carries the plug-in; another maker's bundle, or the user's,
// is never taken for one of them; a bundle or the company's plug-in folder the user moved
// elsewhere and linked back stays with what it points to, is named, and the run ends at once
// with 4. Never "All finished." while a plug-in asked to go still has its binary on disk, nor
// while one asked for has none.
#include "tests/app/ProgramTestSupport.h"
#include "tests/app/SandboxFiles.h"
#include "tests/app/ShimSettings.h"
#include "tests/app/XmlTextEdits.h"
#include "tests/support/TestChildren.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The binaries of one plug-in among them.
size_t CountOf(const std::vector<std::string>& binaries, const std::string& plugin)
{
    size_t count = 0;
    for (const std::string& path : binaries)
        count += fs::path(path).filename() == plugin + ".so" ? 1 : 0;
    return count;
}

class UninstallLeftovers : public ServedProgramTest
{
protected:
    // A fresh root and settings folder, with the demo site.
    void Fresh()
    {
        mData = FreshFolder("-data");
        mRoot = FreshFolder("-root");
        mSettings = mData + "/Quorvane/Fetchkin";
        mEnvironment["XDG_DATA_HOME"] = mData;
        mEnvironment["VANTREEL_ROOT"] = mRoot;
        UseSite("demo");
    }
    // The plug-ins installed from the demo site into a fresh root and settings folder (four
    // binaries each: VST, VST3, AU, AAX).
    void Install(const std::string& plugins)
    {
        Fresh();
        const ProgramResult result = Run({"/silent", plugins});
        ASSERT_EQ(result.code, 0) << result.out;
        ASSERT_EQ(Binaries(mRoot).size(),
                  4 * static_cast<size_t>(std::count(plugins.begin(), plugins.end(), ';') + 1));
    }
    // Every plug-in installed.
    void InstallAll() { Install("Orbisynth;Zyxt;Beatwright"); }

    std::string Vst(const std::string& bundle) const
    {
        return mRoot + "/usr/local/lib/vst/Quorvane/" + bundle;
    }
};

TEST_F(UninstallLeftovers, BundlesAreFoundWithoutTheirRecords)
{
    // The whole settings folder gone, online: every plug-in goes, the user's file in a bundle stays.
    InstallAll();
    WriteBytes(Vst("Zyxt.vst") + "/notes.txt", "mine");
    fs::remove_all(mSettings);
    ProgramResult result = Run({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;
    EXPECT_TRUE(Binaries(mRoot).empty()) << result.out;
    EXPECT_EQ(ReadBytes(Vst("Zyxt.vst") + "/notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(Vst("Orbisynth.vst")));
    // Said once the disk shows every plug-in gone.
    EXPECT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"),
                      "info : Uninstallation of all plugins finished successfully."));

    // Only the records gone and the package settings damaged, offline, one plug-in named: it
    // goes, the others stay.
    InstallAll();
    fs::remove_all(mSettings + "/Uninstall");
    WriteBytes(mSettings + "/SettingsPackage.xml", "<SettingsPackage broken");
    NoServer();
    result = Run({"/silent", "/uninstall", "Zyxt"});
    EXPECT_EQ(result.code, 0) << result.out;
    std::vector<std::string> left = Binaries(mRoot);
    EXPECT_EQ(CountOf(left, "Zyxt"), 0u) << result.out;
    EXPECT_EQ(left.size(), 8u) << result.out;

    // The program's whole data folder gone, offline: nothing tells which bundles are plug-ins,
    // so nothing goes, and the run says so, naming them.
    InstallAll();
    fs::remove_all(mData + "/Quorvane");
    NoServer();
    result = RunApart({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 4) << result.out << result.err;
    EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
    const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
    ASSERT_EQ(errors.size(), 1u) << result.err;
    EXPECT_TRUE(Holds(errors[0], "Beatwright, Orbisynth, Zyxt")) << errors[0];
    EXPECT_TRUE(Holds(errors[0], "with a connection")) << errors[0];
    EXPECT_EQ(Binaries(mRoot).size(), 12u);
}

TEST_F(UninstallLeftovers, APluginTheCatalogueDropsIsRemoved)
{
    // The maker's catalogue no longer lists Beatwright (nor its category); the package still
    // holds it. The record does: the uninstallation removes it too.
    static const bool written =
        (WriteChangedSite("nodrums",
                          [](std::string& text) {
                              const size_t from = text.find("\t<category name=\"Drums\"");
                              const size_t to = text.find("</category>", from);
                              text.erase(from, to + 12 - from);
                              Replace(text, "content=\"plugins\"/>",
                                      "content=\"plugins\" plugins=\"Orbisynth;Zyxt;Beatwright\"/>");
                          }),
         true);
    (void)written;
    InstallAll();
    UseSite("nodrums");
    // Named, it goes alone; with every plug-in, it goes too.
    ProgramResult result = Run({"/silent", "/uninstall", "Beatwright"});
    EXPECT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
    const std::vector<std::string> left = Binaries(mRoot);
    EXPECT_EQ(CountOf(left, "Beatwright"), 0u) << result.out;
    EXPECT_EQ(left.size(), 8u) << result.out;

    InstallAll();
    UseSite("nodrums");
    result = Run({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Binaries(mRoot).empty()) << result.out;
    EXPECT_FALSE(fs::exists(Vst("Beatwright.vst")));
}

TEST_F(UninstallLeftovers, APluginANewPackageVersionLeavesOutStaysKnownUntilRemoved)
{
    // Version 17.07 of the plug-in package, newer than every other, holds Orbisynth and Zyxt
    // only. The update keeps Beatwright's files in the record; the uninstallation removes them.
    static const bool written = [] {
        const std::string site = WriteChangedSite("newversion", [](std::string& text) {
            Replace(text, "versions=\"17.04;17.05\" beta", "versions=\"17.04;17.05;17.07\" beta");
            Replace(text, "content=\"plugins\"/>", "content=\"plugins\" plugins=\"Orbisynth;Zyxt\"/>");
        });
        DateVersionLater(site);
        return true;
    }();
    (void)written;
    InstallAll();
    UseSite("newversion");
    ProgramResult result = Run({"/silent", "Orbisynth;Zyxt"});
    ASSERT_EQ(result.code, 0) << result.out;
    const std::string record = ReadBytes(mSettings + "/Uninstall/ROREradozo_binx64.state");
    ASSERT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"), "ROREradozo_binx64_17.07.pkg")) << "no update";
    EXPECT_TRUE(Holds(record, "<formerentries>")) << record;
    EXPECT_EQ(CountOf(Binaries(mRoot), "Beatwright"), 4u); // an update removes no plug-in

    result = Run({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Binaries(mRoot).empty()) << result.out;
}

TEST_F(UninstallLeftovers, AnotherMakersBundleIsNeverTakenForAPluginOfOurs)
{
    // Another maker's bundle, or the user's, where ours could stand: in the shared AU folder a
    // bundle of a plug-in's name counts as ours only when its binary is the package's, and in
    // the company's folders only with the plug-in's exact name and its binary where the
    // package puts it. It is neither removed nor marked installed, and a run that meets it ends
    // as if it were not there.
    const std::string foreignZyxt = "components/Zyxt.component/Contents/x86_64-linux/Zyxt.so";
    const struct
    {
        const char* name;
        const char* installed; // plug-ins installed first (none: "")
        bool settingsLost;     // the whole data folder gone after the installation
        bool online;
        std::string foreign; // below usr/local/lib: its bytes are "mine"
        std::vector<std::string> words;
    } cases[] = {
        {"the same name in components, nothing installed",
         "",
         false,
         true,
         foreignZyxt,
         {"/silent", "/uninstall"}},
        {"the same name in components offline, no settings",
         "",
         false,
         false,
         foreignZyxt,
         {"/silent", "/uninstall"}},
        {"the same name in components, another plug-in installed beside it",
         "",
         false,
         true,
         foreignZyxt,
         {"/silent", "Orbisynth"}},
        {"the same name in components after an install of another plug-in",
         "Orbisynth",
         false,
         true,
         foreignZyxt,
         {"/silent", "/uninstall"}},
        {"no architecture folder",
         "",
         false,
         true,
         "vst/Quorvane/Orbisynth.vst/Contents/Resources/Orbisynth.so",
         {"/silent", "/uninstall"}},
        {"another case",
         "",
         false,
         true,
         "vst3/Quorvane/zyxt.vst3/Contents/x86_64-linux/zyxt.so",
         {"/silent", "/uninstall"}},
        {"other content where the record put the plug-in",
         "Orbisynth",
         false,
         true,
         "components/Orbisynth.component/Contents/x86_64-linux/Orbisynth.so",
         {"/silent", "/uninstall"}},
        {"other content in components, the records lost",
         "Orbisynth",
         true,
         true,
         "components/Orbisynth.component/Contents/x86_64-linux/Orbisynth.so",
         {"/silent", "/uninstall"}},
        {"another name in components offline, no settings",
         "",
         false,
         false,
         "components/OtherSynth.component/Contents/x86_64-linux/OtherSynth.so",
         {"/silent", "/uninstall"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.installed != 0)
            Install(c.installed);
        else
            Fresh();
        if (c.settingsLost)
            fs::remove_all(mData + "/Quorvane");
        const std::string foreign = mRoot + "/usr/local/lib/" + c.foreign;
        fs::create_directories(fs::path(foreign).parent_path());
        WriteBytes(foreign, "mine");
        if (!c.online)
            NoServer();
        const ProgramResult result = RunApart(c.words);
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out << result.err;
        EXPECT_EQ(ReadBytes(foreign), "mine");
        // Ours went (or came) as asked; nothing else stands beside the foreign bundle.
        const std::vector<std::string> binaries = Binaries(mRoot);
        EXPECT_EQ(binaries.size(), c.words.back() == "/uninstall" ? 1u : 5u) << result.out;
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_FALSE(Holds(log, "no record held: " + foreign)) << log;
        const std::string stem = fs::path(foreign).stem().string();
        if (stem != c.installed) {
            EXPECT_FALSE(Holds(log, "Plugin " + stem + ": installed")) << log;
            const std::string saved = ReadBytes(mSettings + "/SettingsPlugins.xml");
            EXPECT_FALSE(
                std::regex_search(saved, std::regex("<item name=\"" + stem + "\"[^>]* Installed=\"1\"")))
                << saved;
        }
    }
}

TEST_F(UninstallLeftovers, ALinkedBundleStaysNamedAndTheOthersGoAtOnce)
{
    // A plain file of the user's in such a place holds no plug-in: it stays, and everything
    // else goes. An installation then writes nothing over it and says what to do with it.
    for (const std::string place : {"Zyxt.vst", "Zyxt.vst/Contents/x86_64-linux"}) {
        SCOPED_TRACE(place + " a file");
        InstallAll();
        fs::remove_all(Vst(place));
        WriteBytes(Vst(place), "mine");
        ProgramResult result = RunApart({"/silent", "/uninstall"});
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out << result.err;
        EXPECT_EQ(ReadBytes(Vst(place)), "mine");
        EXPECT_TRUE(Binaries(mRoot).empty()) << result.out;

        result = RunApart({"/silent", "Zyxt"});
        EXPECT_EQ(result.code, 4) << result.out << result.err;
        const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
        ASSERT_EQ(errors.size(), 1u) << result.err;
        EXPECT_TRUE(Holds(errors[0], "\"" + Vst(place) +
                                         "\" is not a folder: nothing is installed through "
                                         "it. Remove or move the file and run the installation again."))
            << errors[0];
        EXPECT_EQ(ReadBytes(Vst(place)), "mine");
    }
    for (const std::string linked : {"Zyxt.vst", "Zyxt.vst/Contents/x86_64-linux"}) {
        SCOPED_TRACE(linked);
        InstallAll();
        const std::string elsewhere = FreshFolder("-elsewhere") + "/moved";
        fs::rename(Vst(linked), elsewhere);
        fs::create_directory_symlink(elsewhere, Vst(linked));
        const ProgramResult result = RunApart({"/silent", "/uninstall"});
        EXPECT_EQ(result.code, 4) << result.out << result.err;
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
        ASSERT_EQ(errors.size(), 1u) << result.err;
        EXPECT_TRUE(Holds(errors[0], "left these plugins installed: Zyxt.")) << errors[0];
        EXPECT_TRUE(Holds(errors[0], "\"" + Vst(linked) + "\" is a link to \"" + elsewhere + "\""))
            << errors[0];
        EXPECT_FALSE(Holds(errors[0], "Could not create path")) << errors[0];
        // The link and what it points to stay; every other bundle went.
        EXPECT_TRUE(fs::is_symlink(Vst(linked)));
        const std::vector<std::string> left = Binaries(mRoot);
        ASSERT_EQ(left.size(), 1u) << result.err;
        EXPECT_EQ(fs::path(left[0]).filename(), "Zyxt.so");
        EXPECT_TRUE(fs::exists(Vst("Zyxt.vst/Contents/x86_64-linux/Zyxt.so")));
        // One attempt: a local condition is not waited out.
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_FALSE(Holds(log, "attempt 1 of")) << log;
    }
}

// The catalogue lists Beatwright; the plug-in package no longer carries it. Asked for, alone or
// with a plug-in it carries, on a fresh home: the others are installed, Beatwright is not, is
// never saved as installed, and the run ends with 4 naming it and why.
TEST_F(UninstallLeftovers, APluginThePackageDoesNotCarryIsNeverReportedInstalled)
{
    static const bool written =
        (WriteChangedSite("nobeatwright",
                          [](std::string& text) {
                              Replace(text, "content=\"plugins\"/>",
                                      "content=\"plugins\" plugins=\"Orbisynth;OrbisynthMB;Zyxt\"/>");
                          }),
         true);
    (void)written;
    const std::regex beatwrightInstalled("<item name=\"Beatwright\"[^>]* Installed=\"1\"");
    const std::regex zyxtInstalled("<item name=\"Zyxt\"[^>]* Installed=\"1\"");
    const struct
    {
        const char* names;
        size_t zyxt;
    } cases[] = {{"Beatwright", 0}, {"Zyxt;Beatwright", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        Fresh();
        UseSite("nobeatwright");
        const ProgramResult result = RunApart({"/silent", c.names});
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_EQ(result.code, 4) << result.out << result.err;
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
        ASSERT_EQ(errors.size(), 1u) << result.err;
        EXPECT_TRUE(
            std::regex_match(errors[0], std::regex("Error: These plugins were not installed: Beatwright\\. "
                                                   "The plugin package ROREradozo_binx64 \\(version "
                                                   "[0-9.b]+\\) does not carry Beatwright\\.")))
            << errors[0];
        const std::vector<std::string> binaries = Binaries(mRoot);
        EXPECT_EQ(CountOf(binaries, "Beatwright"), 0u);
        EXPECT_EQ(CountOf(binaries, "Zyxt"), c.zyxt);
        const std::string saved = ReadBytes(mSettings + "/SettingsPlugins.xml");
        EXPECT_FALSE(std::regex_search(saved, beatwrightInstalled)) << saved;
        EXPECT_EQ(std::regex_search(saved, zyxtInstalled), c.zyxt > 0) << saved;
        EXPECT_TRUE(Holds(log, "Closing Vantreel, error code: 4")) << log;
    }
    // What the package carries installs as ever; nothing stands in the way of the next run.
    const ProgramResult result = Run({"/silent", "Zyxt"});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;
}

TEST_F(UninstallLeftovers, ALinkedFolderStaysNamedAndNothingBehindItIsTouched)
{
    // The company's VST folder (or a bundle in it) moved to another disk and linked back: an
    // uninstallation, with its records or without, keeps the link and what it points to, removes
    // the other formats' bundles, and ends at once with 4 naming the link, never saying before
    // that it removed every plug-in; an installation writes nothing through it and names it.
    // Neither blames the folders' permissions.
    const auto linkFolder = [this](const std::string& name, std::string& linked, std::string& elsewhere) {
        linked = mRoot + "/usr/local/lib/vst/Quorvane" + (name.empty() ? "" : "/" + name);
        elsewhere = FreshFolder("-elsewhere") + "/" + fs::path(linked).filename().string();
        fs::create_directories(linked);
        fs::rename(linked, elsewhere);
        fs::create_directory_symlink(elsewhere, linked);
    };
    const struct
    {
        const char* name;
        const char* linked; // below the company's VST folder; empty: that folder itself
        bool installed;
        bool settingsLost;
        std::vector<std::string> words;
        const char* words4;
    } cases[] = {
        {"an uninstallation", "", true, false, {"/silent", "/uninstall"}, "left these plugins installed: "},
        {"an uninstallation without records",
         "",
         true,
         true,
         {"/silent", "/uninstall"},
         "left these plugins installed: "},
        {"an installation", "", false, false, {"/silent", "Zyxt"}, ": nothing is installed through it."},
        {"an installation through a linked bundle",
         "Zyxt.vst",
         false,
         false,
         {"/silent", "Zyxt"},
         ": nothing is installed through it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.installed)
            InstallAll();
        else
            Fresh();
        if (c.settingsLost)
            fs::remove_all(mData + "/Quorvane");
        std::string linked, elsewhere;
        linkFolder(c.linked, linked, elsewhere);
        const ProgramResult result = RunApart(c.words);
        EXPECT_EQ(result.code, 4) << result.out << result.err;
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
        ASSERT_EQ(errors.size(), 1u) << result.err;
        EXPECT_TRUE(Holds(errors[0], c.words4)) << errors[0];
        EXPECT_TRUE(Holds(errors[0], "\"" + linked + "\" is a link to \"" + elsewhere + "\"")) << errors[0];
        EXPECT_FALSE(Holds(errors[0], "permission")) << errors[0];
        EXPECT_FALSE(Holds(errors[0], "Could not create path")) << errors[0];
        // What the user can do names the folder that was linked, not another.
        EXPECT_FALSE(Holds(errors[0], "bundle folder")) << errors[0];
        if (c.installed) {
            EXPECT_TRUE(Holds(errors[0], "move the folder a link points to back in place of the link"))
                << errors[0];
        }
        EXPECT_TRUE(fs::is_symlink(linked));
        // Behind the link: the three VST binaries as they were, or nothing written.
        std::vector<std::string> behind;
        for (const auto& entry : fs::recursive_directory_iterator(elsewhere))
            behind.push_back(entry.path().filename().string());
        std::sort(behind.begin(), behind.end());
        const std::vector<std::string> expected =
            c.installed
                ? std::vector<std::string>{"Beatwright.so", "Beatwright.vst", "Contents",      "Contents",
                                           "Contents",      "Orbisynth.so",   "Orbisynth.vst", "Zyxt.so",
                                           "Zyxt.vst",      "x86_64-linux",   "x86_64-linux",  "x86_64-linux"}
                : std::vector<std::string>{};
        EXPECT_EQ(behind, expected);
        if (c.installed) {
            EXPECT_TRUE(Holds(errors[0], "Orbisynth, Zyxt, Beatwright.")) << errors[0];
            EXPECT_EQ(Binaries(mRoot).size(), 3u) << result.err; // only those behind the link
        }
        // One attempt: a local condition is not waited out. Success is never logged before the
        // check that fails the run.
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_FALSE(Holds(log, "attempt 1 of")) << log;
        EXPECT_FALSE(Holds(log, "Uninstallation of all plugins finished successfully.")) << log;
    }
}

TEST_F(UninstallLeftovers, APluginsNameInTheFoldersAboveOursDecidesNothing)
{
    // The user's VST3 folder, or the whole root, in a folder whose name holds a plug-in's: which
    // plug-in a file belongs to is told by the package's part of its path alone, for an
    // installation and an uninstallation alike.
    const std::regex installed("<item name=\"(Orbisynth|Zyxt|Beatwright)\"[^>]* Installed=\"1\"");
    const auto installedNames = [this, &installed] {
        std::vector<std::string> names;
        const std::string saved = ReadBytes(mSettings + "/SettingsPlugins.xml");
        for (auto it = std::sregex_iterator(saved.begin(), saved.end(), installed);
             it != std::sregex_iterator(); ++it)
            names.push_back((*it)[1]);
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const bool customVst3 : {true, false}) {
        SCOPED_TRACE(customVst3 ? "the user's VST3 folder in ~/Zyxt-and-friends/vst3"
                                : "the root in …/Zyxt-and-friends/root");
        std::string custom;
        // A fresh home laid out so, with the plug-ins' binaries on it.
        const auto fresh = [&] {
            Fresh();
            if (customVst3) {
                custom = FreshFolder("-home") + "/Zyxt-and-friends/vst3";
                Settings("VST3CustomPath=\"" + AttributeText(custom) + "\"");
            } else {
                mRoot = FreshFolder("-above") + "/Zyxt-and-friends/root";
                fs::create_directories(mRoot);
                mEnvironment["VANTREEL_ROOT"] = mRoot;
            }
        };
        const auto binaries = [&] {
            std::vector<std::string> found = Binaries(mRoot);
            for (const std::string& path : custom.empty() ? std::vector<std::string>() : BinariesIn(custom))
                found.push_back(path);
            return found;
        };

        fresh();
        ProgramResult result = Run({"/silent", "Orbisynth;Zyxt;Beatwright"});
        ASSERT_EQ(result.code, 0) << result.out;
        ASSERT_EQ(binaries().size(), 12u);
        if (customVst3) {
            ASSERT_TRUE(fs::exists(custom + "/Orbisynth.vst3/Contents/x86_64-linux/Orbisynth.so"));
        }
        result = RunApart({"/silent", "/uninstall", "Zyxt"});
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out << result.err;
        std::vector<std::string> left = binaries();
        EXPECT_EQ(CountOf(left, "Zyxt"), 0u) << result.out;
        EXPECT_EQ(CountOf(left, "Orbisynth"), 4u) << ReadBytes(mSettings + "/log.txt");
        EXPECT_EQ(CountOf(left, "Beatwright"), 4u) << ReadBytes(mSettings + "/log.txt");
        EXPECT_EQ(installedNames(), (std::vector<std::string>{"Beatwright", "Orbisynth"}));
        // Still recorded: the next uninstallation finds and removes them.
        result = RunApart({"/silent", "/uninstall"});
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_TRUE(binaries().empty()) << result.out;

        // An installation of one plug-in there places that one alone.
        for (const std::string plugin : {"Orbisynth", "Zyxt"}) {
            SCOPED_TRACE("an installation of " + plugin);
            fresh();
            result = RunApart({"/silent", plugin});
            EXPECT_EQ(result.code, 0) << result.out << result.err;
            left = binaries();
            EXPECT_EQ(left.size(), 4u) << ReadBytes(mSettings + "/log.txt");
            EXPECT_EQ(CountOf(left, plugin), 4u);
            EXPECT_EQ(installedNames(), std::vector<std::string>{plugin});
        }
    }
}

} // namespace

namespace {

// The plug-ins' files after their time changed (a touch, a copy without its times, a restore,
// an update cut short, a file system that keeps coarse times), and bundles that are not ours
// where ours go: what is the maker's goes, what cannot be shown to be stays and is named.
class PluginFileProof : public UninstallLeftovers
{
protected:
    // A site whose version 17.07 of the plug-in package is the newest and its files carry
    // another time than those of 17.05, as real versions' files do.
    void UseLaterSite()
    {
        static const bool written = (WriteLaterSite("laterfiles"), true);
        (void)written;
        UseSite("laterfiles");
    }
    // Writes that site as name, its packages served from server ("": the site itself).
    static std::string WriteLaterSite(const std::string& name, const std::string& server = "")
    {
        const std::string site = WriteChangedSite(
            name,
            [](std::string& text) {
                Replace(text, "versions=\"17.04;17.05\" beta",
                        "filetimes=\"17.07=2027-01-04 10:00:00\" versions=\"17.04;17.05;17.07\" beta");
            },
            server);
        DateVersionLater(site);
        return site;
    }
    // An update of a plug-in installed into the shared folders alone to 17.07, whose package
    // never comes: the server has it no more ("gone": 404), or stalls in it and the run is
    // killed there ("stall").
    void FailedUpdate(const std::string& answer)
    {
        static const bool written = [] {
            const std::string package = "ROREradozo_binx64_17.07.pkg";
            fs::remove(WriteLaterSite("latergone") + "/download/PKG/ROREradozo/binx64/" + package);
            WriteLaterSite("laterstall", FaultyServer("stall", package, "laterstall"));
            return true;
        }();
        (void)written;
        UseSite(answer == "stall" ? "laterstall" : "latergone");
        const std::vector<std::string> words = {BuiltProgram(VANTREEL_PROGRAM), "/silent", "/flcloud",
                                                "Zyxt"};
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        if (answer == "stall") {
            for (int i = 0; i < 12000 && !Holds(ReadLog(), "ROREradozo_binx64_17.07.pkg: "); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            SignalTestChild(child, SIGKILL);
        }
        const ProgramResult result = Finish(child, out);
        EXPECT_EQ(result.code, answer == "stall" ? -1 : 4) << result.out;
        EXPECT_TRUE(Holds(ReadLog(), "ROREradozo_binx64_17.07.pkg: ")) << "no update";
        UseLaterSite();
    }
    // The log so far ("" before there is one).
    std::string ReadLog() const
    {
        std::error_code error;
        return fs::exists(mSettings + "/log.txt", error) ? ReadBytes(mSettings + "/log.txt") : std::string();
    }
    // The program's runs get the test shim with these settings (none: without it).
    void Shim(const std::map<std::string, std::string>& settings)
    {
        SetShim(mEnvironment, BuiltProgram(VANTREEL_TEST_FSSHIM), settings);
    }
    // The user's own VST3 folder, chosen in the settings of a fresh home.
    std::string UseCustomVst3()
    {
        const std::string folder = mRoot + "/usr/local/lib/myvst3";
        Settings("VST3CustomPath=\"" + AttributeText(folder) + "\"");
        return folder;
    }
    std::string Lib(const std::string& below) const { return mRoot + "/usr/local/lib/" + below; }
    // The plug-in package the installation was placed from, kept in the settings folder.
    std::string PluginPackage() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(mSettings)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("ROREradozo_binx64_") && name.ends_with(".pkg"))
                found.push_back(entry.path().string());
        }
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? mSettings + "/none.pkg" : found.front();
    }
};

void Touch(const std::string& path)
{
    fs::last_write_time(path, fs::file_time_type::clock::now());
}

constexpr char kZyxtBinary[] = "/Contents/x86_64-linux/Zyxt.so";

TEST_F(PluginFileProof, AChangedTimeKeepsNoFileOfOursAndWhatStaysIsNamed)
{
    const struct
    {
        const char* name;
        const char* plugins;
        bool customVst3;
        bool sharedOnly;                         // installed on behalf of another program: VST3 and AU alone
        std::map<std::string, std::string> shim; // for every run of the case
        std::function<void(const std::string& custom)> change;
        std::string kept;   // below usr/local/lib: the one binary that stays, named ("": none)
        std::string warned; // below usr/local/lib: the one binary that stays, on a warning line
    } cases[] = {
        {"a touched binary in the company's folder",
         "Orbisynth;Zyxt",
         false,
         false,
         {},
         [this](const std::string&) { Touch(Vst("Zyxt.vst") + kZyxtBinary); },
         "",
         ""},
        {"a touched binary in the components folder",
         "Orbisynth;Zyxt",
         false,
         false,
         {},
         [this](const std::string&) { Touch(Lib("components/Zyxt.component") + kZyxtBinary); },
         "",
         ""},
        {"a touched binary in the user's VST3 folder",
         "Zyxt",
         true,
         false,
         {},
         [](const std::string& custom) { Touch(custom + "/Zyxt.vst3" + kZyxtBinary); },
         "",
         ""},
        {"a bundle copied back without its times",
         "Orbisynth;Zyxt",
         false,
         false,
         {},
         [this](const std::string&) {
             const std::string bundle = Lib("components/Orbisynth.component");
             const std::string aside = FreshFolder("-backup") + "/Orbisynth.component";
             fs::copy(bundle, aside, fs::copy_options::recursive);
             fs::remove_all(bundle);
             fs::copy(aside, bundle, fs::copy_options::recursive); // new times, as cp -r gives
         },
         "",
         ""},
        {"an update killed while it places the bundles",
         "Orbisynth;Zyxt",
         false,
         false,
         {},
         [this](const std::string&) {
             UseLaterSite();
             Shim({{"VANTREEL_TEST_KILL_AT_EXCHANGE", "3"}});
             const ProgramResult killed = Run({"/silent", "Orbisynth;Zyxt"});
             EXPECT_EQ(killed.code, -1) << killed.out; // killed, no exit code
             EXPECT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"), "ROREradozo_binx64_17.07.pkg"));
             Shim({});
         },
         "",
         ""},
        {"a file system that keeps times in steps of 2 s",
         "Orbisynth",
         false,
         false,
         {{"VANTREEL_TEST_TIME_SHIFT", "-1"}},
         [](const std::string&) {},
         "",
         ""},
        {"the same size and other bytes in the components folder",
         "Orbisynth;Zyxt",
         false,
         false,
         {},
         [this](const std::string&) {
             WriteBytes(Lib("components/Zyxt.component") + kZyxtBinary, std::string(4096, 'x'));
         },
         "components/Zyxt.component/Contents/x86_64-linux/Zyxt.so",
         ""},
        {"other content in the company's folder",
         "Orbisynth",
         false,
         false,
         {},
         [this](const std::string&) {
             WriteBytes(Lib("aax/Quorvane/Orbisynth.aaxplugin/Contents/x86_64-linux/Orbisynth.so"), "mine");
         },
         "",
         ""},
        {"a plugin only in folders other makers share, its binaries touched",
         "Zyxt",
         true,
         true,
         {},
         [this](const std::string& custom) {
             Touch(custom + "/Zyxt.vst3" + kZyxtBinary);
             Touch(Lib("components/Zyxt.component") + kZyxtBinary);
         },
         "",
         ""},
        {"the same after an update whose package the server no longer has",
         "Zyxt",
         true,
         true,
         {},
         [this](const std::string& custom) {
             FailedUpdate("gone");
             Touch(custom + "/Zyxt.vst3" + kZyxtBinary);
             Touch(Lib("components/Zyxt.component") + kZyxtBinary);
         },
         "",
         ""},
        {"the same after an update killed while its package downloads",
         "Zyxt",
         true,
         true,
         {},
         [this](const std::string&) {
             FailedUpdate("stall");
             Touch(Lib("components/Zyxt.component") + kZyxtBinary);
         },
         "",
         ""},
        {"the same without the package it was installed from: the record's digest proves the bytes",
         "Zyxt",
         true,
         true,
         {},
         [this](const std::string&) {
             fs::remove(PluginPackage());
             Touch(Lib("components/Zyxt.component") + kZyxtBinary);
         },
         "",
         ""},
        {"the same with the package damaged",
         "Zyxt",
         true,
         true,
         {},
         [this](const std::string&) {
             WriteBytes(PluginPackage(), std::string(100000, 'x'));
             Touch(Lib("components/Zyxt.component") + kZyxtBinary);
         },
         "",
         ""},
        {"the same with the plugin's entry in the package damaged, its list whole",
         "Zyxt",
         true,
         true,
         {},
         [this](const std::string&) {
             // The entry's bytes begin with a label naming the plug-in (the tree writer's).
             std::string bytes = ReadBytes(PluginPackage());
             const size_t at = bytes.find(" Zyxt");
             ASSERT_NE(at, std::string::npos);
             bytes.replace(at, 256, std::string(256, 'x'));
             WriteBytes(PluginPackage(), bytes);
             Touch(Lib("components/Zyxt.component") + kZyxtBinary);
         },
         "",
         ""},
        {"the package gone: the copy in the company's folders proves the bytes",
         "Orbisynth;Zyxt",
         false,
         false,
         {},
         [this](const std::string&) {
             fs::remove(PluginPackage());
             Touch(Lib("components/Zyxt.component") + kZyxtBinary);
         },
         "",
         ""},
        {"an earlier version put back in the components folder (another size)",
         "Orbisynth;Zyxt",
         false,
         false,
         {},
         [this](const std::string&) {
             WriteBytes(Lib("components/Zyxt.component") + kZyxtBinary, std::string(1000, 'y'));
         },
         "",
         "components/Zyxt.component/Contents/x86_64-linux/Zyxt.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const std::string custom = c.customVst3 ? UseCustomVst3() : "";
        Shim(c.shim);
        ProgramResult result =
            c.sharedOnly ? Run({"/silent", "/flcloud", c.plugins}) : Run({"/silent", c.plugins});
        ASSERT_EQ(result.code, 0) << result.out;
        const std::string plugins = c.plugins;
        const size_t placed =
            (c.sharedOnly ? 2 : 4) * static_cast<size_t>(std::count(plugins.begin(), plugins.end(), ';') + 1);
        ASSERT_EQ(Binaries(mRoot).size(), placed);
        c.change(custom);
        Shim(c.shim);
        result = RunApart({"/silent", "/uninstall"});
        const std::vector<std::string> left = Binaries(mRoot);
        if (c.kept.empty()) {
            EXPECT_EQ(result.code, 0) << result.out << result.err;
            EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out << result.err;
            const std::vector<std::string> warnings = LinesStartingWith(result.err, "Warning: ");
            if (c.warned.empty()) {
                EXPECT_TRUE(left.empty()) << result.out << result.err;
                EXPECT_TRUE(warnings.empty()) << result.err;
            } else {
                EXPECT_EQ(left, std::vector<std::string>{Lib(c.warned)});
                ASSERT_EQ(warnings.size(), 1u) << result.err;
                EXPECT_TRUE(Holds(warnings[0], "Kept \"" + Lib(c.warned) + "\": its size")) << warnings[0];
            }
        } else {
            EXPECT_EQ(result.code, 4) << result.out << result.err;
            EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
            const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
            EXPECT_EQ(errors.size(), 1u) << result.err;
            for (const std::string& error : errors) {
                EXPECT_TRUE(Holds(error, "\"" + Lib(c.kept) + "\" is not the package's")) << error;
                EXPECT_FALSE(Holds(error, "link")) << error; // no link stands anywhere here
            }
            EXPECT_EQ(left, std::vector<std::string>{Lib(c.kept)});
        }
        Shim({});
    }
}

// Another maker's Zyxt bundle (their binary, Info.plist and logo) at bundle.
void WriteTheirBundle(const std::string& bundle)
{
    fs::remove_all(bundle);
    fs::create_directories(bundle + "/Contents/Resources");
    fs::create_directories(bundle + "/Contents/x86_64-linux");
    WriteBytes(bundle + kZyxtBinary, "theirs");
    WriteBytes(bundle + "/Contents/Info.plist", "<plist/>");
    WriteBytes(bundle + "/Contents/Resources/logo.png", "logo");
}

TEST_F(PluginFileProof, AnotherMakersBundleIsReplacedWithAWarning)
{
    // Another maker's Zyxt where the installation puts ours in a folder makers share: ours
    // takes its place whole, whatever the records list, and the run says so; ours in its place
    // again is no other maker's.
    const struct
    {
        const char* name;
        bool customVst3;
        std::function<void()> before; // what was installed before theirs came
        std::vector<std::string> args;
    } cases[] = {
        {"a fresh home, the components folder", false, [] {}, {"/silent", "Zyxt"}},
        {"a fresh home, the user's VST3 folder", true, [] {}, {"/silent", "Zyxt"}},
        {"after another plugin of the package",
         false,
         [this] {
             ASSERT_EQ(Run({"/silent", "Orbisynth"}).code, 0);
         },
         {"/silent", "Zyxt"}},
        {"their plugin installed over ours, then a repair",
         true,
         [this] {
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
         },
         {"/silent"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const std::string custom = c.customVst3 ? UseCustomVst3() : "";
        c.before();
        std::vector<std::string> theirs = {Lib("components/Zyxt.component")};
        if (c.customVst3)
            theirs.push_back(custom + "/Zyxt.vst3");
        for (const std::string& bundle : theirs)
            WriteTheirBundle(bundle);
        ProgramResult result = RunApart(c.args);
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out << result.err;
        const std::vector<std::string> warnings = LinesStartingWith(result.err, "Warning: ");
        EXPECT_EQ(warnings.size(), theirs.size()) << result.err;
        for (const std::string& bundle : theirs) {
            EXPECT_TRUE(Holds(result.err, "Warning: Replaced \"" + bundle + "\"")) << result.err;
            EXPECT_NE(ReadBytes(bundle + kZyxtBinary), "theirs");
            // Nothing of theirs is mixed into ours.
            EXPECT_FALSE(fs::exists(bundle + "/Contents/Resources/logo.png")) << bundle;
            EXPECT_FALSE(fs::exists(bundle + "/Contents/Info.plist")) << bundle;
        }
        result = RunApart({"/silent", "Zyxt"});
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_TRUE(LinesStartingWith(result.err, "Warning: ").empty()) << result.err;
    }
}

TEST_F(PluginFileProof, AnUpdateKeepsTheUsersFilesInOurBundleAsAnUninstallationDoes)
{
    // The update to 17.07 rebuilds the bundles; the user's files in them go along, by a link or
    // a copy. Where one cannot be kept at all, the bundle stays as it was and the run says so.
    const bool canMount = geteuid() == 0 && std::system("unshare -m true >/dev/null 2>&1") == 0;
    const struct
    {
        const char* name;
        std::map<std::string, std::string> shim;
        // What the user mounted at Zyxt.vst/Contents/Samples: "" nothing, "tmpfs" a file system
        // of its own, "bind" a folder of the user's elsewhere on the same file system.
        std::string mount;
        bool kept;  // the user's files all kept in the new version
        bool touch; // the binary in the components folder touched before the update
    } cases[] = {
        {"links made", {}, "", true, false},
        {"links made, the binary in the components folder touched", {}, "", true, true},
        {"links refused, as vfat and exFAT refuse them",
         {{"VANTREEL_TEST_LINK_ERRNO", "1"}},
         "",
         true,
         false},
        {"links refused and no room for a copy of notes.txt",
         {{"VANTREEL_TEST_LINK_ERRNO", "1"}, {"VANTREEL_TEST_FULL_FOR", "notes.txt"}},
         "",
         false,
         false},
        {"a file system mounted in the bundle", {}, "tmpfs", false, false},
        {"a folder of the user's bound in the bundle", {}, "bind", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.mount.empty() && !canMount) {
            std::cout << "skipped \"" << c.name << "\": mounting needs root and mount namespaces\n";
            continue;
        }
        Install("Zyxt");
        const std::vector<std::string> mine = {
            Vst("Zyxt.vst") + "/.directory", Vst("Zyxt.vst") + "/Contents/notes.txt",
            Lib("components/Zyxt.component/Contents/x86_64-linux/notes.txt")};
        for (const std::string& path : mine)
            WriteBytes(path, "mine");
        const std::string before = ReadBytes(Vst("Zyxt.vst") + kZyxtBinary);
        if (c.touch)
            Touch(Lib("components/Zyxt.component") + kZyxtBinary);
        UseLaterSite();
        Shim(c.shim);
        ProgramResult result;
        const std::string users = mRoot + "/the-users-samples"; // bound from here
        if (!c.mount.empty()) {
            // In a mount namespace of the run's own: what the mounted file system holds after
            // the run is checked there, before it goes with the namespace.
            const std::string samples = Vst("Zyxt.vst") + "/Contents/Samples";
            fs::create_directories(samples);
            fs::create_directories(users);
            const std::string script =
                std::string(c.mount == "bind" ? "mount --bind \"$1\" \"$0\""
                                              : "mount -t tmpfs -o size=64k tmpfs \"$0\"") +
                " || exit 99\nshift\necho kick >\"$0/kick.wav\"\n\"$@\"\ncode=$?\n"
                "[ \"$(cat \"$0/kick.wav\")\" = kick ] || code=98\nexit $code";
            int out = -1, err = -1;
            const pid_t child = StartWith({"unshare", "-m", "sh", "-c", script, samples, users,
                                           BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"},
                                          mEnvironment, &out, ErrorChannel::Apart, &err);
            result = Finish(child, out, err);
            ASSERT_NE(result.code, 99) << "the " << c.mount << " could not be mounted";
            if (c.mount == "bind") { // the user's folder, seen from outside the run's namespace
                EXPECT_EQ(ReadBytes(users + "/kick.wav"), "kick\n");
            }
        } else {
            result = RunApart({"/silent", "Zyxt"});
        }
        Shim({});
        EXPECT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"), "ROREradozo_binx64_17.07.pkg")) << "no update";
        if (c.kept) {
            EXPECT_EQ(result.code, 0) << result.out << result.err;
            EXPECT_NE(ReadBytes(Vst("Zyxt.vst") + kZyxtBinary), before);
            EXPECT_TRUE(LinesStartingWith(result.err, "Warning: ").empty()) << result.err;
        } else {
            EXPECT_EQ(result.code, 4) << result.out << result.err;
            EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
            const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
            ASSERT_EQ(errors.size(), 1u) << result.err;
            EXPECT_TRUE(Holds(errors[0], "\"" + Vst("Zyxt.vst") + "\" stays as it was")) << errors[0];
            const std::string why =
                c.mount == "tmpfs"  ? "/Contents/Samples\" (another file system is mounted there)"
                : c.mount == "bind" ? "/Contents/Samples\" (a folder is mounted there from elsewhere)"
                                    : "/Contents/notes.txt\" (No space left on device)";
            EXPECT_TRUE(Holds(errors[0], "\"" + Vst("Zyxt.vst") + why)) << errors[0];
            EXPECT_EQ(ReadBytes(Vst("Zyxt.vst") + kZyxtBinary), before); // the old bundle, whole
        }
        for (const std::string& path : mine)
            EXPECT_EQ(ReadBytes(path), "mine") << path;
        result = RunApart({"/silent", "/uninstall"});
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_TRUE(Binaries(mRoot).empty()) << result.out << result.err;
        for (const std::string& path : mine)
            EXPECT_EQ(ReadBytes(path), "mine") << path;
    }
}

TEST_F(PluginFileProof, AnUpdateProvesATouchedBinaryOfOursByThePackageThatPlacedIt)
{
    // Installed for another program into the user's VST3 folder and the components folder: no
    // copy in the company's folders. The binary's time changed, its bytes did not; the package
    // that placed it is still in the settings folder, so the bundle is ours and keeps the notes.
    Fresh();
    UseCustomVst3();
    ProgramResult result = Run({"/silent", "/flcloud", "Zyxt"});
    ASSERT_EQ(result.code, 0) << result.out;
    const std::string bundle = Lib("components/Zyxt.component");
    const std::string before = ReadBytes(bundle + kZyxtBinary);
    WriteBytes(bundle + "/Contents/notes.txt", "mine");
    fs::last_write_time(bundle + kZyxtBinary, fs::file_time_type::clock::now() - std::chrono::hours(30));
    UseLaterSite();
    result = RunApart({"/silent", "/flcloud", "Zyxt"});
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    const std::string log = ReadBytes(mSettings + "/log.txt");
    ASSERT_TRUE(Holds(log, "ROREradozo_binx64_17.07.pkg")) << "no update";
    EXPECT_FALSE(Holds(log, "Warning: Replaced")) << log;
    EXPECT_NE(ReadBytes(bundle + kZyxtBinary), before); // updated
    EXPECT_EQ(ReadBytes(bundle + "/Contents/notes.txt"), "mine");
}

// The demo site with plug-ins whose names begin others' ("Orbi" and "Orbisynth", "Zyx" and
// "Zyxt"), or versions later than 17.05 (their files of another time, as real versions' are):
// "later" 17.07, "adding" 17.07 whose bundles add two files and whose kernel adds one, "three"
// 17.07 and 17.08.
std::string WriteRecordSite(const std::string& name)
{
    const bool prefixes = name == "prefixes";
    const std::string site = WriteChangedSite(name, [&name, prefixes](std::string& text) {
        if (prefixes) {
            Replace(text, "<plugin name=\"Zyxt\"",
                    "<plugin name=\"Orbi\" flags=\"orbi\" bundles=\"Complete\">Orbi</plugin>\n"
                    "<plugin name=\"Zyx\" flags=\"zyx\" bundles=\"Complete\">Zyx</plugin>\n<plugin "
                    "name=\"Zyxt\"");
            return;
        }
        if (name == "adding")
            for (const char* arch : {"archmax", "archmin"})
                Replace(text, std::string(arch) + "=\"avx2\" content=\"kernel\"",
                        std::string(arch) +
                            "=\"avx2\" content=\"kernel\" addfiles=\"17.07=Kernel/notes.txt\"");
        Replace(text, "versions=\"17.04;17.05\" beta",
                std::string("filetimes=\"17.07=2027-01-04 10:00:00;17.08=2027-02-04 10:00:00\" ") +
                    (name == "adding"
                         ? "bundlefiles=\"17.07=Contents/Resources/new.png,Contents/sub/deep.txt\" "
                         : "") +
                    (name == "three08" ? "versions=\"17.04;17.05;17.07;17.08\" beta"
                                       : "versions=\"17.04;17.05;17.07\" beta"));
    });
    if (!prefixes) {
        DateVersionLater(site);
        DateVersionLater(site, "17\\.08", "2027-02-04 10:00:00");
    }
    return site;
}

class RecordProof : public PluginFileProof
{
protected:
    void UseRecordSite(const std::string& name)
    {
        static std::set<std::string> written;
        if (written.insert(name).second)
            WriteRecordSite(name);
        UseSite(name);
    }
    // Chooses the user's VST3 folder in the settings the runs so far wrote ("": none).
    void SetVst3Folder(const std::string& folder)
    {
        SetVst3CustomPath(mSettings + "/SettingsPackage.xml", folder);
    }
    // A run that ends 0 and whose one warning names the user's file moved to aside, the new
    // version's file at its name.
    static void ExpectMovedAside(const ProgramResult& result, const std::string& file,
                                 const std::string& aside)
    {
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_EQ(ReadBytes(aside), "mine");
        EXPECT_NE(ReadBytes(file), "mine");
        const std::vector<std::string> warnings = LinesStartingWith(result.err, "Warning: ");
        ASSERT_EQ(warnings.size(), 1u) << result.err;
        EXPECT_TRUE(Holds(warnings[0], "\"" + file + "\" to \"" + aside + "\"")) << warnings[0];
    }
    // A run that ends 0 with "All finished." and no warning.
    void ExpectClean(const ProgramResult& result)
    {
        EXPECT_EQ(result.code, 0) << result.out << result.err;
        EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out << result.err;
        EXPECT_TRUE(LinesStartingWith(result.err, "Warning: ").empty()) << result.err;
    }
};

TEST_F(RecordProof, TheRecordAloneTellsWhatIsOursAnotherMakersAndTheUsers)
{
    const bool canMount = geteuid() == 0 && std::system("unshare -m true >/dev/null 2>&1") == 0;
    const struct
    {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a plugin whose name begins another's takes none of its files",
         [this] {
             UseRecordSite("prefixes");
             ProgramResult result = RunApart({"/silent", "Orbi"});
             ExpectClean(result);
             EXPECT_EQ(CountOf(Binaries(mRoot), "Orbi"), 4u);
             EXPECT_EQ(Binaries(mRoot).size(), 4u) << "Orbisynth's bundles placed for Orbi";
             ASSERT_EQ(Run({"/silent", "Orbi;Orbisynth;Zyx;Zyxt"}).code, 0);
             for (const char* plugin : {"Orbi", "Zyx"}) {
                 SCOPED_TRACE(plugin);
                 ExpectClean(RunApart({"/silent", "/uninstall", plugin}));
             }
             const std::vector<std::string> left = Binaries(mRoot);
             EXPECT_EQ(CountOf(left, "Orbisynth"), 4u);
             EXPECT_EQ(CountOf(left, "Zyxt"), 4u);
             EXPECT_EQ(left.size(), 8u);
         }},
        {"an update that fails or is killed at its first bundle swap, then the uninstallation or the update",
         [this] {
             for (const char* cut : {"VANTREEL_TEST_FAIL_AT_EXCHANGE", "VANTREEL_TEST_KILL_AT_EXCHANGE"}) {
                 for (const bool uninstall : {true, false}) {
                     SCOPED_TRACE(std::string(cut) + (uninstall ? ", the uninstallation" : ", the update"));
                     Fresh();
                     const std::string custom = UseCustomVst3();
                     ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
                     // Only the folders other makers share hold the plug-in; its binaries touched.
                     const std::vector<std::string> shared = {custom + "/Zyxt.vst3",
                                                              Lib("components/Zyxt.component")};
                     fs::remove_all(Vst("Zyxt.vst"));
                     fs::remove_all(Lib("aax/Quorvane/Zyxt.aaxplugin"));
                     for (const std::string& bundle : shared) {
                         Touch(bundle + kZyxtBinary);
                         WriteBytes(bundle + "/mynotes.txt", "mine");
                     }
                     UseRecordSite("later");
                     Shim({{cut, "1"}});
                     ProgramResult result = RunApart({"/silent", "Zyxt"});
                     Shim({});
                     EXPECT_NE(result.code, 0) << result.out << result.err;
                     result = RunApart(uninstall ? std::vector<std::string>{"/silent", "/uninstall"}
                                                 : std::vector<std::string>{"/silent", "Zyxt"});
                     ExpectClean(result);
                     EXPECT_EQ(Binaries(mRoot).size(), uninstall ? 0u : 4u) << result.out << result.err;
                     for (const std::string& bundle : shared) {
                         EXPECT_EQ(ReadBytes(bundle + "/mynotes.txt"), "mine") << bundle;
                         if (!uninstall) {
                             EXPECT_TRUE(Holds(ReadBytes(bundle + kZyxtBinary), "17.07")) << bundle;
                         }
                     }
                 }
             }
         }},
        {"the VST3 folder chosen after the plugins were installed into the system's",
         [this] {
             ASSERT_EQ(Run({"/silent", "Orbisynth;Zyxt;Beatwright"}).code, 0);
             SetVst3Folder(Lib("myvst3"));
             UseRecordSite("later");
             ExpectClean(RunApart({"/silent"}));
             EXPECT_TRUE(BinariesIn(Lib("vst3")).empty()) << "the old bundles stay beside the new";
             EXPECT_EQ(BinariesIn(Lib("myvst3")).size(), 3u);
             ExpectClean(RunApart({"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty());
             EXPECT_TRUE(FilesIn(Lib("vst3")).empty()) << FilesIn(Lib("vst3")).front();
         }},
        {"the VST3 folder changed from one of the user's to another, then a repair",
         [this] {
             UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Orbisynth;Zyxt;Beatwright"}).code, 0);
             SetVst3Folder(Lib("vst3new"));
             ExpectClean(RunApart({"/silent"}));
             EXPECT_TRUE(FilesIn(Lib("myvst3")).empty()) << FilesIn(Lib("myvst3")).front();
             EXPECT_EQ(BinariesIn(Lib("vst3new")).size(), 3u);
             ExpectClean(RunApart({"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty());
         }},
        {"a VST3 folder named relative to the working folder",
         [this] {
             Settings("VST3CustomPath=\"vst3rel\"");
             const std::string working = FreshFolder("-working");
             const std::string program = BuiltProgram(VANTREEL_PROGRAM);
             int out = -1, err = -1;
             const pid_t child =
                 StartWith({"sh", "-c", "cd \"$0\" && exec \"$1\" /silent Zyxt", working, program},
                           mEnvironment, &out, ErrorChannel::Apart, &err);
             const ProgramResult result = Finish(child, out, err);
             EXPECT_EQ(result.code, 4) << result.out << result.err;
             const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
             ASSERT_EQ(errors.size(), 1u) << result.err;
             // The line names the setting and its file, which the user edits; no package.
             EXPECT_TRUE(Holds(errors[0], "\"vst3rel\"")) << errors[0];
             EXPECT_TRUE(Holds(errors[0], "\"VST3CustomPath\" in \"" + mSettings + "/SettingsPackage.xml\""))
                 << errors[0];
             EXPECT_FALSE(Holds(errors[0], "Package ")) << errors[0];
             EXPECT_FALSE(fs::exists(working + "/vst3rel"));
         }},
        {"another maker's bundles, their binary of another name, after another plugin of ours",
         [this] {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Orbisynth"}).code, 0);
             const std::vector<std::string> theirs = {Lib("components/Zyxt.component"),
                                                      custom + "/Zyxt.vst3"};
             for (const std::string& bundle : theirs) {
                 WriteTheirBundle(bundle);
                 fs::rename(bundle + kZyxtBinary, bundle + "/Contents/x86_64-linux/ZyxtPro.so");
             }
             const ProgramResult result = RunApart({"/silent", "Zyxt"});
             EXPECT_EQ(result.code, 0) << result.out << result.err;
             for (const std::string& bundle : theirs) {
                 EXPECT_TRUE(Holds(result.err, "Warning: Replaced \"" + bundle + "\"")) << result.err;
                 EXPECT_EQ(FilesIn(bundle), std::vector<std::string>{"Contents/x86_64-linux/Zyxt.so"});
             }
         }},
        {"another maker's bundle with no folder of this system's binaries",
         [this] {
             ASSERT_EQ(Run({"/silent", "Orbisynth"}).code, 0);
             const std::string bundle = Lib("components/Zyxt.component");
             WriteAt(bundle + "/Contents/aarch64-linux/Zyxt.so", "theirs");
             const ProgramResult result = RunApart({"/silent", "Zyxt"});
             EXPECT_EQ(result.code, 0) << result.out << result.err;
             EXPECT_TRUE(Holds(result.err, "Warning: Replaced \"" + bundle + "\"")) << result.err;
             EXPECT_EQ(FilesIn(bundle), std::vector<std::string>{"Contents/x86_64-linux/Zyxt.so"});
         }},
        {"the user's folder mounted inside our bundle, then the update",
         [this, canMount] {
             if (!canMount) {
                 std::cout << "skipped: mounting needs root and mount namespaces\n";
                 return;
             }
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             const std::string users = mRoot + "/the-users-folder";
             WriteAt(users + "/song.txt", "mine");
             UseRecordSite("adding");
             const std::string script = "mount --bind \"$1\" \"$0\" || exit 99\nshift\nexec \"$@\"";
             int out = -1, err = -1;
             const pid_t child =
                 StartWith({"unshare", "-m", "sh", "-c", script, Vst("Zyxt.vst") + "/Contents", users,
                            BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"},
                           mEnvironment, &out, ErrorChannel::Apart, &err);
             const ProgramResult result = Finish(child, out, err);
             ASSERT_NE(result.code, 99) << "the folder could not be mounted";
             EXPECT_EQ(result.code, 4) << result.out << result.err;
             EXPECT_TRUE(Holds(result.err, "\"" + Vst("Zyxt.vst") + "\" stays as it was")) << result.err;
             EXPECT_EQ(FilesIn(users), std::vector<std::string>{"song.txt"}); // nothing written through it
         }},
        {"the user's file at a name the new version adds",
         [this] {
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             const std::string bundle = Vst("Zyxt.vst");
             WriteAt(bundle + "/Contents/Resources/new.png", "mine");
             UseRecordSite("adding");
             ExpectMovedAside(RunApart({"/silent", "Zyxt"}), bundle + "/Contents/Resources/new.png",
                              bundle + "/Contents/Resources/new (the user's).png");
         }},
        {"the user's file at a name the new version adds to a folder updated in place",
         [this] {
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             const std::string folder = mData + "/Quorvane/Kernel";
             WriteAt(folder + "/notes.txt", "mine");
             WriteAt(folder + "/notes (the user's).txt", "an earlier one");
             UseRecordSite("adding");
             ExpectMovedAside(RunApart({"/silent", "Zyxt"}), folder + "/notes.txt",
                              folder + "/notes (the user's 2).txt");
             EXPECT_EQ(ReadBytes(folder + "/notes (the user's).txt"), "an earlier one");
             // The earlier version's file beside it, which its record proves ours, is replaced.
             EXPECT_TRUE(Holds(ReadBytes(folder + "/libquorvanekernel.so"), "17.07"));
         }},
        {"the root spelled with \"//\", \"/./\" and through a link",
         [this] {
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             const std::string root = mRoot;
             const std::string link = FreshFolder("-link") + "/root";
             fs::create_directory_symlink(root, link);
             const size_t slash = root.rfind('/');
             for (const std::string& spelled :
                  {root.substr(0, slash) + "//" + root.substr(slash + 1),
                   root.substr(0, slash) + "/./" + root.substr(slash + 1), link}) {
                 SCOPED_TRACE(spelled);
                 mEnvironment["VANTREEL_ROOT"] = spelled;
                 ExpectClean(RunApart({"/silent", "/uninstall"}));
                 EXPECT_TRUE(Binaries(root).empty());
                 ExpectClean(RunApart({"/silent", "Zyxt"}));
                 mEnvironment["VANTREEL_ROOT"] = root;
                 ExpectClean(RunApart({"/silent", "/uninstall"}));
                 EXPECT_TRUE(Binaries(root).empty());
                 ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             }
         }},
        {"two updates killed at a bundle swap in a row, across three versions",
         [this] {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "/flcloud", "Zyxt"}).code, 0);
             const std::vector<std::string> shared = {custom + "/Zyxt.vst3",
                                                      Lib("components/Zyxt.component")};
             for (const std::string& bundle : shared)
                 WriteBytes(bundle + "/mynotes.txt", "mine");
             for (const char* site : {"three07", "three08"}) {
                 UseRecordSite(site);
                 Shim({{"VANTREEL_TEST_KILL_AT_EXCHANGE", "2"}}); // one bundle new, one old
                 const ProgramResult killed = RunApart({"/silent", "/flcloud", "Zyxt"});
                 Shim({});
                 EXPECT_EQ(killed.code, -1) << killed.out << killed.err;
                 for (const std::string& bundle : shared)
                     Touch(bundle + kZyxtBinary);
             }
             const ProgramResult result = RunApart({"/silent", "/uninstall"});
             ExpectClean(result);
             EXPECT_TRUE(Binaries(mRoot).empty()) << result.out << result.err;
             for (const std::string& bundle : shared)
                 EXPECT_EQ(FilesIn(bundle), std::vector<std::string>{"mynotes.txt"}) << bundle;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Shim({});
        c.run();
    }
}

// Copies the folder to a new one below, every file with its time: the user's copy of a bundle.
void CopyWithTimes(const std::string& from, const std::string& to)
{
    fs::create_directories(to);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / entry.path().lexically_relative(from);
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else {
            fs::copy_file(entry.path(), target);
            fs::last_write_time(target, fs::last_write_time(entry.path()));
        }
    }
}

// The user's folder bound (in a mount namespace of the run's own) at one of our bundles or at
// a folder inside one: nothing is written or removed through it, the run names it and ends with
// 4, and once it is unmounted the next run finds our files behind it.
TEST_F(RecordProof, NothingIsWrittenOrRemovedThroughAMountAndTheRunSaysSo)
{
    if (geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mounting needs root and mount namespaces";
    const struct
    {
        const char* name;
        bool custom;       // the user's VST3 folder chosen
        bool installed;    // Zyxt installed before the mount
        const char* holds; // the user's folder: "copy" of our bundle and a song, "song", empty "folder"
        const char* at;    // the bundle (or the folder in it) the user's folder is bound at
        bool uninstall;    // the run is "/silent /uninstall", else an update to 17.07
        const char* named; // the run's line names the mount with these words after its path
    } cases[] = {
        {"a copy of our bundle bound at it in the VST3 folder, then the uninstallation", true, true, "copy",
         "vst3", true, "\" is a folder mounted from elsewhere"},
        {"the user's folder bound at our bundle in the VST3 folder, then the uninstallation", true, true,
         "song", "vst3", true, "\" is a folder mounted from elsewhere"},
        {"the user's folder bound at our VST bundle's Contents, then the uninstallation", false, true, "song",
         "vst/Contents", true, "\" is a folder mounted from elsewhere"},
        {"an empty folder of the user's bound at our VST bundle's Contents, then the uninstallation", false,
         true, "folder", "vst/Contents", true, "\" is a folder mounted from elsewhere"},
        {"a copy of our bundle bound at it in the VST3 folder, then the update", true, true, "copy", "vst3",
         false, "\" stays as it was"},
        {"the user's folder bound at the bundle's place in the VST3 folder, then the first installation",
         true, false, "song", "vst3", false, "\" stays as it was"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Shim({});
        const std::string custom = c.custom ? UseCustomVst3() : Lib("vst3/Quorvane");
        const std::string bundle =
            std::string(c.at).starts_with("vst3") ? custom + "/Zyxt.vst3" : Vst("Zyxt.vst");
        if (c.installed) {
            ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
        }
        const std::string at = std::string(c.at).ends_with("/Contents") ? bundle + "/Contents" : bundle;
        fs::create_directories(at);
        const std::string users = mRoot + "/the-users-folder";
        const std::string holds = c.holds;
        if (holds == "copy")
            CopyWithTimes(bundle, users);
        fs::create_directories(users + "/Kits");
        if (holds != "folder")
            WriteAt(users + "/song.txt", "mine");
        const std::vector<std::string> before = FilesIn(users);
        const std::string binary = ReadBytes(bundle + kZyxtBinary);
        if (!c.uninstall)
            UseRecordSite("later");
        const std::string script = "mount --bind \"$1\" \"$0\" || exit 99\nshift\nexec \"$@\"";
        std::vector<std::string> words = {
            "unshare", "-m", "sh", "-c", script, at, users, BuiltProgram(VANTREEL_PROGRAM), "/silent"};
        words.push_back(c.uninstall ? "/uninstall" : "Zyxt");
        int out = -1, err = -1;
        const pid_t child = StartWith(words, mEnvironment, &out, ErrorChannel::Apart, &err);
        const ProgramResult result = Finish(child, out, err);
        ASSERT_NE(result.code, 99) << "the folder could not be mounted";
        EXPECT_EQ(result.code, 4) << result.out << result.err;
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
        EXPECT_EQ(errors.size(), 1u) << result.err;
        const std::string error = errors.empty() ? std::string() : errors[0];
        EXPECT_TRUE(Holds(error, "\"" + at + c.named)) << error;
        // Nothing written or removed through the mount, and what it hid is as it was.
        EXPECT_EQ(FilesIn(users), before);
        EXPECT_TRUE(fs::is_directory(users + "/Kits"));
        if (holds != "folder") {
            EXPECT_EQ(ReadBytes(users + "/song.txt"), "mine");
        }
        if (holds == "copy") {
            EXPECT_EQ(ReadBytes(users + kZyxtBinary), binary);
        }
        if (c.installed) {
            EXPECT_EQ(ReadBytes(bundle + kZyxtBinary), binary);
        }
        // Unmounted, the uninstallation finds our files and removes them.
        fs::remove_all(users);
        ExpectClean(RunApart({"/silent", "/uninstall"}));
        EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
    }
}

TEST_F(RecordProof, AnEarlierFolderWhoseBundleIsMountedOverStaysRecorded)
{
    if (geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mounting needs root and mount namespaces";
    const std::string custom = UseCustomVst3();
    ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
    const std::string users = mRoot + "/the-users-folder";
    WriteAt(users + "/song.txt", "mine");
    SetVst3Folder(Lib("vst3new"));
    // The user's folder bound over our bundle in the earlier folder hides our files there.
    const std::string script = "mount --bind \"$1\" \"$0\" || exit 99\nshift\nexec \"$@\"";
    int out = -1, err = -1;
    const pid_t child = StartWith({"unshare", "-m", "sh", "-c", script, custom + "/Zyxt.vst3", users,
                                   BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"},
                                  mEnvironment, &out, ErrorChannel::Apart, &err);
    const ProgramResult result = Finish(child, out, err);
    ASSERT_NE(result.code, 99) << "the folder could not be mounted";
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_TRUE(Holds(result.err, "Warning: The files of ours in the earlier folder \"" + custom + "\" stay"))
        << result.err;
    EXPECT_TRUE(Holds(ReadBytes(mSettings + "/Uninstall/ROREradozo_binx64.state"), "formerfolder"));
    EXPECT_EQ(FilesIn(users), std::vector<std::string>{"song.txt"});
    // Unmounted, the next run reaches our files there and removes them.
    ExpectClean(RunApart({"/silent", "Zyxt"}));
    EXPECT_TRUE(BinariesIn(custom).empty()) << BinariesIn(custom).front();
    EXPECT_EQ(BinariesIn(Lib("vst3new")).size(), 1u);
}

} // namespace

// One folder however it is spelled, and no file that no record proves ours deleted or
// overwritten: the VST3 folder named through a link, with "//" or a trailing "/", away for a
// run, or inside a bundle; the user's files an uninstallation kept, their edits of our files, and
// a record of the earlier program without digests, through the runs that follow.
class FolderIdentity : public RecordProof
{
protected:
    std::string Record() const { return mSettings + "/Uninstall/ROREradozo_binx64.state"; }
    // An uninstallation that could not reach the files of ours in folder: 4, an error line
    // naming it, and no "All finished.".
    static void ExpectUnreached(const ProgramResult& result, const std::string& folder)
    {
        EXPECT_EQ(result.code, 4) << result.out << result.err;
        EXPECT_TRUE(Holds(result.err, "Error: ") && Holds(result.err, "\"" + folder + "\"")) << result.err;
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
    }
    // A site whose bundles carry Contents/Resources/info.txt up to the beta 17.06b a silent run
    // takes, and whose 17.07 ("infokeeps") carries it again or ("infodrops") does not.
    void UseInfoSite(const std::string& name)
    {
        static std::set<std::string> written;
        if (written.insert(name).second) {
            const std::string later = name == "info05"      ? ""
                                      : name == "infokeeps" ? ";17.07=" + kInfo
                                                            : ";17.07=Contents/Resources/other.txt";
            const std::string site = WriteChangedSite(name, [&](std::string& text) {
                Replace(text, "versions=\"17.04;17.05\" beta",
                        "filetimes=\"17.07=2027-01-04 10:00:00\" bundlefiles=\"17.05=" + kInfo +
                            ";17.06b=" + kInfo + later + "\" versions=\"" +
                            (name == "info05" ? "17.04;17.05" : "17.04;17.05;17.07") + "\" beta");
            });
            DateVersionLater(site);
        }
        UseSite(name);
    }
    inline static const std::string kInfo = "Contents/Resources/info.txt";
};

TEST_F(FolderIdentity, OneFolderHoweverNamedAndNothingNoRecordProvesOursIsLost)
{
    const struct
    {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"the VST3 folder named through a link, then by its own path again",
         [this] {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             fs::create_directory_symlink("myvst3", Lib("myvst3link"));
             for (const std::string& spelled : {Lib("myvst3link"), custom}) {
                 SCOPED_TRACE(spelled);
                 SetVst3Folder(spelled);
                 ExpectClean(RunApart({"/silent", "Zyxt"}));
                 EXPECT_EQ(BinariesIn(custom).size(), 1u);
                 EXPECT_FALSE(Holds(ReadBytes(Record()), "formerfolder"));
             }
             // A record the earlier program kept through the link is the same folder.
             std::string record = ReadBytes(Record());
             record = std::regex_replace(record, std::regex("currentpath=\"" + custom + "\""),
                                         "currentpath=\"" + Lib("myvst3link") + "\"");
             WriteBytes(Record(), record);
             ExpectClean(RunApart({"/silent", "Zyxt"}));
             EXPECT_EQ(BinariesIn(custom).size(), 1u);
             EXPECT_FALSE(Holds(ReadBytes(mSettings + "/log.txt"), "from the earlier folder"));
         }},
        {"the VST3 folder with a doubled and a trailing slash",
         [this] {
             const std::string folder = Lib("myvst3b");
             for (const std::string& spelled : {Lib("/myvst3b/"), Lib("/myvst3b"), Lib("myvst3b/"), folder}) {
                 SCOPED_TRACE(spelled);
                 Settings("VST3CustomPath=\"" + AttributeText(spelled) + "\"");
                 ExpectClean(RunApart({"/silent", "Zyxt"}));
                 EXPECT_EQ(BinariesIn(folder).size(), 1u);
                 EXPECT_EQ(Binaries(mRoot).size(), 4u);
             }
             ExpectClean(RunApart({"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty());
         }},
        {"the VST3 folder's setting changed with no run between, then the uninstallations",
         [this] {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Orbisynth;Zyxt;Beatwright"}).code, 0);
             ASSERT_EQ(BinariesIn(custom).size(), 3u);
             // Another folder of the user's, then the system's: the files of ours stay where the
             // record says they are.
             SetVst3Folder(Lib("vnew"));
             ExpectClean(RunApart({"/silent", "/uninstall", "Zyxt"}));
             EXPECT_EQ(BinariesIn(custom).size(), 2u);
             SetVst3Folder("");
             ExpectClean(RunApart({"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"the VST3 folder moved away and another chosen with no run between: no uninstallation ends 0 "
         "until it is back",
         [this] {
             const std::string custom = UseCustomVst3(), aside = Lib("aside");
             ASSERT_EQ(Run({"/silent", "Orbisynth;Zyxt;Beatwright"}).code, 0);
             fs::rename(custom, aside);
             SetVst3Folder(Lib("vnew"));
             for (const char* name : {"Zyxt", "", "Zyxt"}) {
                 SCOPED_TRACE(name);
                 std::vector<std::string> words = {"/silent", "/uninstall"};
                 if (*name != '\0')
                     words.push_back(name);
                 const ProgramResult result = RunApart(words);
                 ExpectUnreached(result, custom);
                 const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
                 ASSERT_EQ(errors.size(), 1u) << result.err;
                 EXPECT_TRUE(Holds(errors.front(), "\"" + custom + "\" cannot be opened")) << errors.front();
             }
             fs::rename(aside, custom);
             ExpectClean(RunApart({"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"an earlier VST3 folder away at the run, back for the uninstallation",
         [this] {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             fs::rename(custom, Lib("unplugged"));
             SetVst3Folder(Lib("vst3new"));
             ProgramResult result = RunApart({"/silent", "Zyxt"});
             EXPECT_EQ(result.code, 0) << result.out << result.err;
             EXPECT_TRUE(Holds(result.err, "Warning: ") && Holds(result.err, "\"" + custom + "\""))
                 << result.err;
             EXPECT_TRUE(Holds(ReadBytes(Record()), "formerfolder"));
             // Still away: the uninstallation says it cannot reach our files, and does not end 0.
             ExpectUnreached(RunApart({"/silent", "/uninstall"}), custom);
             fs::rename(Lib("unplugged"), custom);
             ExpectClean(RunApart({"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"the VST3 folder inside one of our bundles",
         [this] {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             for (const std::string& inside : {custom + "/Zyxt.vst3", Vst("Zyxt.vst") + "/Contents"}) {
                 SCOPED_TRACE(inside);
                 SetVst3Folder(inside);
                 const ProgramResult result = RunApart({"/silent", "Zyxt"});
                 EXPECT_EQ(result.code, 4) << result.out << result.err;
                 EXPECT_TRUE(Holds(result.err, "Error: ") && Holds(result.err, "VST3CustomPath"))
                     << result.err;
                 EXPECT_FALSE(fs::exists(inside + "/Zyxt.vst3"));
             }
         }},
        {"the user's files an uninstallation kept, then the installation",
         [this] {
             for (const char* uninstall : {"Zyxt", ""}) {
                 SCOPED_TRACE(uninstall);
                 Fresh();
                 const std::string custom = UseCustomVst3();
                 ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
                 const std::vector<std::string> notes = {
                     Lib("components/Zyxt.component/Contents/mynotes.txt"),
                     custom + "/Zyxt.vst3/Contents/mynotes.txt"};
                 for (const std::string& note : notes)
                     WriteBytes(note, "mine");
                 ExpectClean(RunApart(*uninstall != 0
                                          ? std::vector<std::string>{"/silent", "/uninstall", uninstall}
                                          : std::vector<std::string>{"/silent", "/uninstall"}));
                 ExpectClean(RunApart({"/silent", "Zyxt"}));
                 EXPECT_EQ(Binaries(mRoot).size(), 4u);
                 for (const std::string& note : notes)
                     EXPECT_EQ(ReadBytes(note), "mine") << note;
             }
             // The user's own folder of our bundle's name, Zyxt never installed.
             Fresh();
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Orbisynth"}).code, 0);
             WriteAt(custom + "/Zyxt.vst3/Contents/mynotes.txt", "mine");
             ExpectClean(RunApart({"/silent", "Zyxt"}));
             EXPECT_EQ(ReadBytes(custom + "/Zyxt.vst3/Contents/mynotes.txt"), "mine");
             EXPECT_EQ(BinariesIn(custom).size(), 2u);
         }},
        {"another maker's plugin where ours goes is moved out of the plugin folders, never deleted",
         [this] {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Orbisynth"}).code, 0);
             WriteTheirBundle(custom + "/Zyxt.vst3");
             const ProgramResult result = RunApart({"/silent", "Zyxt"});
             EXPECT_EQ(result.code, 0) << result.out << result.err;
             // Below the settings folder, in a folder named for the day.
             std::vector<std::string> asides;
             std::error_code error;
             for (fs::directory_iterator day(mSettings + "/Replaced", error), end; !error && day != end;
                  day.increment(error))
                 asides.push_back(day->path().string() + "/Zyxt.vst3");
             ASSERT_EQ(asides.size(), 1u);
             const std::string aside = asides.front();
             EXPECT_TRUE(Holds(result.err, "Warning: Replaced \"" + custom + "/Zyxt.vst3\"")) << result.err;
             EXPECT_TRUE(Holds(result.err, "moved to \"" + aside + "\"")) << result.err;
             EXPECT_EQ(ReadBytes(aside + kZyxtBinary), "theirs");
             EXPECT_EQ(ReadBytes(aside + "/Contents/Resources/logo.png"), "logo");
             EXPECT_EQ(FilesIn(custom + "/Zyxt.vst3"),
                       std::vector<std::string>{"Contents/x86_64-linux/Zyxt.so"});
         }},
        {"the user's edit of a file of ours in a shared bundle, then an update that keeps or drops it",
         [this] {
             for (const std::string later : {"infokeeps", "infodrops"}) {
                 for (const bool sameSize : {true, false}) {
                     SCOPED_TRACE(later + (sameSize ? ", the size kept" : ", another size"));
                     Fresh();
                     const std::string custom = UseCustomVst3();
                     UseInfoSite("info05");
                     ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
                     const std::string info = custom + "/Zyxt.vst3/" + kInfo;
                     const std::string edit = sameSize ? std::string(fs::file_size(info), 'm') : "mine";
                     WriteBytes(info, edit);
                     UseInfoSite(later);
                     const ProgramResult result = RunApart({"/silent", "Zyxt"});
                     EXPECT_EQ(result.code, 0) << result.out << result.err;
                     const std::string aside = custom + "/Zyxt.vst3/Contents/Resources/info (the user's).txt";
                     if (later == "infokeeps") {
                         EXPECT_EQ(ReadBytes(aside), edit);
                         EXPECT_TRUE(Holds(ReadBytes(info), "17.07")) << ReadBytes(info);
                         EXPECT_TRUE(
                             Holds(result.err, "Warning: Moved \"" + info + "\" to \"" + aside + "\""))
                             << result.err;
                     } else {
                         EXPECT_EQ(ReadBytes(info), edit);
                         EXPECT_FALSE(fs::exists(aside));
                     }
                     // The user's file stays with the uninstallation; ours goes.
                     ExpectClean(RunApart({"/silent", "/uninstall"}));
                     EXPECT_TRUE(Binaries(mRoot).empty());
                     EXPECT_EQ(ReadBytes(later == "infokeeps" ? aside : info), edit);
                 }
             }
         }},
        {"the user's own file at a name the first installation places in a content folder",
         [this] {
             const std::string folder = mData + "/Quorvane/Kernel";
             WriteAt(folder + "/notes.txt", "mine");
             UseRecordSite("adding");
             ExpectMovedAside(RunApart({"/silent", "Zyxt"}), folder + "/notes.txt",
                              folder + "/notes (the user's).txt");
         }},
        {"a record of the earlier program and the user's change of a binary of ours: the bundle stays ours",
         [this] {
             const std::string custom = UseCustomVst3();
             UseInfoSite("info05");
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             WriteBytes(Record(),
                        std::regex_replace(ReadBytes(Record()), std::regex(" digest=\"[^\"]*\""), ""));
             const std::string bundle = custom + "/Zyxt.vst3", binary = bundle + kZyxtBinary;
             WriteBytes(binary, "patched by the user");
             const ProgramResult result = RunApart({"/silent", "Zyxt"});
             EXPECT_EQ(result.code, 0) << result.out << result.err;
             EXPECT_FALSE(Holds(result.err, "Warning: Replaced")) << result.err;
             EXPECT_FALSE(fs::exists(mSettings + "/Replaced"));
             const std::string aside = bundle + "/Contents/x86_64-linux/Zyxt (the user's).so";
             EXPECT_TRUE(Holds(result.err, "Warning: Moved \"" + binary + "\" to \"" + aside + "\""))
                 << result.err;
             EXPECT_EQ(ReadBytes(aside), "patched by the user");
             EXPECT_TRUE(fs::exists(bundle + "/" + kInfo));
             EXPECT_EQ(BinariesIn(custom).size(), 2u); // ours, and the user's beside it
         }},
        {"a record of the earlier program keeps its proofs after another plugin's installation",
         [this] {
             for (const bool uninstall : {true, false}) {
                 SCOPED_TRACE(uninstall ? "then the uninstallation" : "then the installation");
                 Fresh();
                 const std::string custom = UseCustomVst3();
                 ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
                 WriteBytes(Record(),
                            std::regex_replace(ReadBytes(Record()), std::regex(" digest=\"[^\"]*\""), ""));
                 ExpectClean(RunApart({"/silent", "Orbisynth"}));
                 EXPECT_FALSE(Holds(ReadBytes(Record()), "digest=\"\"")) << "a proof lost";
                 const std::vector<std::string> shared = {Lib("components/Zyxt.component"),
                                                          custom + "/Zyxt.vst3"};
                 for (const std::string& bundle : shared) {
                     for (const auto& file : fs::recursive_directory_iterator(bundle))
                         if (file.is_regular_file())
                             Touch(file.path().string());
                     WriteBytes(bundle + "/Contents/mynotes.txt", "mine");
                 }
                 ExpectClean(RunApart(uninstall ? std::vector<std::string>{"/silent", "/uninstall"}
                                                : std::vector<std::string>{"/silent", "Zyxt"}));
                 EXPECT_EQ(Binaries(mRoot).size(), uninstall ? 0u : 8u);
                 for (const std::string& bundle : shared)
                     EXPECT_EQ(ReadBytes(bundle + "/Contents/mynotes.txt"), "mine") << bundle;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Shim({});
        c.run();
    }
}

namespace {

// The user's edit of a file that keeps its size and time, as some editors and copy tools do
// (touch -r); returns the bytes written.
std::string EditKeepingSizeAndTime(const std::string& path)
{
    const fs::file_time_type time = fs::last_write_time(path);
    const std::string edit(fs::file_size(path), 'm');
    WriteBytes(path, edit);
    fs::last_write_time(path, time);
    return edit;
}

// Runs a command of this system; its exit code, with its output.
ProgramResult RunCommand(const std::vector<std::string>& words)
{
    int out = -1;
    const pid_t child = StartWith(words, {}, &out);
    return Finish(child, out);
}

// A mount namespace of its own for as long as it lives, in which the runs see disks plugged in
// (a tmpfs bound at a folder) and unplugged (unmounted, the mount point left empty) and binds
// made and gone; the test itself sees its files through /proc/<pid>/root.
class MountSpace
{
public:
    // Made only when wanted.
    explicit MountSpace(bool wanted)
    {
        if (!wanted || geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0)
            return;
        mPid = StartWith({"unshare", "-m", "--propagation", "private", "sleep", "900"}, {}, &mOut);
        const std::string own = fs::read_symlink("/proc/self/ns/mnt").string();
        std::error_code error;
        for (int i = 0; mPid > 0 && i < 5000 && !mReady; ++i) {
            mReady = fs::read_symlink("/proc/" + std::to_string(mPid) + "/ns/mnt", error).string() != own &&
                     !error && Holds(ReadBytes("/proc/" + std::to_string(mPid) + "/comm"), "sleep");
            if (!mReady)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    MountSpace(const MountSpace&) = delete;
    MountSpace& operator=(const MountSpace&) = delete;
    ~MountSpace()
    {
        if (mPid <= 0)
            return;
        SignalTestChild(mPid, SIGKILL);
        Finish(mPid, mOut);
    }
    // False where no namespace could be made (not root, or unshare refused).
    bool IsReady() const { return mReady; }
    // The words that run a command in it.
    std::vector<std::string> Enter(std::vector<std::string> words) const
    {
        words.insert(words.begin(), {"nsenter", "-t", std::to_string(mPid), "-m", "--"});
        return words;
    }
    // Runs a command of this system in it; true when it ended 0.
    bool Do(const std::vector<std::string>& words) const
    {
        const ProgramResult result = RunCommand(Enter(words));
        EXPECT_EQ(result.code, 0) << result.out;
        return result.code == 0;
    }
    // A disk of its own (a tmpfs) kept at hidden, plugged in at folder.
    bool PlugDisk(const std::string& hidden, const std::string& folder) const
    {
        fs::create_directories(hidden);
        return Do({"mount", "-t", "tmpfs", "-o", "size=64m", "tmpfs", hidden}) && Plug(hidden, folder);
    }
    // Binds from at folder (made when missing).
    bool Plug(const std::string& from, const std::string& folder) const
    {
        fs::create_directories(folder);
        return Do({"mount", "--bind", from, folder});
    }
    bool Unplug(const std::string& folder) const { return Do({"umount", folder}); }
    // The path as the runs in it see it.
    std::string Seen(const std::string& path) const
    {
        return "/proc/" + std::to_string(mPid) + "/root" + path;
    }

private:
    pid_t mPid = -1;
    int mOut = -1;
    bool mReady = false;
};

} // namespace

// What is ours is decided by what the record knows of it: a folder by its disk as well as its
// path (away while its disk is, or a bind of it gone), a file by its digest where the record
// holds one; and nothing is reported done while files of ours stay where no run reached them.
TEST_F(FolderIdentity, AFolderAwayByItsDiskAndAFileByItsDigestKeepWhatIsOursKnown)
{
    // A run of the program in the mount namespace, its standard error apart.
    const auto runIn = [this](const MountSpace& space, std::vector<std::string> words) {
        words.insert(words.begin(), BuiltProgram(VANTREEL_PROGRAM));
        int out = -1, err = -1;
        const pid_t child = StartWith(space.Enter(words), mEnvironment, &out, ErrorChannel::Apart, &err);
        return Finish(child, out, err);
    };
    const std::vector<std::string> all = {"/silent", "Orbisynth;Zyxt;Beatwright"};
    // The plug-ins placed in a VST3 folder of the user's, then that folder chosen through a bind
    // of it: the bind's path, or "" when a step failed.
    const auto chosenThroughBind = [&](const MountSpace& space) {
        const std::string custom = UseCustomVst3(), alias = Lib("alias");
        if (runIn(space, all).code != 0 || !space.Plug(custom, alias))
            return std::string();
        SetVst3Folder(alias);
        return alias;
    };
    const struct
    {
        const char* name;
        bool mounts; // the row's runs need a mount namespace of their own
        std::function<void(const MountSpace&)> run;
    } cases[] = {
        {"a VST3 folder on a disk unplugged, its mount point left, another chosen; the disk back, "
         "the uninstallation",
         true,
         [&](const MountSpace& space) {
             const std::string disk = FreshFolder("-disk"), ext = Lib("ext");
             ASSERT_TRUE(space.PlugDisk(disk, ext));
             Settings("VST3CustomPath=\"" + AttributeText(ext) + "\"");
             ASSERT_EQ(runIn(space, all).code, 0);
             ASSERT_EQ(BinariesIn(space.Seen(disk)).size(), 3u);
             ASSERT_TRUE(space.Unplug(ext));
             SetVst3Folder(Lib("vnew"));
             ProgramResult result = runIn(space, {"/silent", "Zyxt"});
             EXPECT_EQ(result.code, 0) << result.out << result.err;
             EXPECT_TRUE(Holds(result.err, "Warning: ") && Holds(result.err, "\"" + ext + "\""))
                 << result.err;
             EXPECT_TRUE(Holds(ReadBytes(Record()), "formerfolder") &&
                         Holds(ReadBytes(Record()), "lib/ext\""))
                 << ReadBytes(Record());
             // Still away: the uninstallation cannot reach them and says so.
             result = runIn(space, {"/silent", "/uninstall"});
             EXPECT_EQ(result.code, 4) << result.out << result.err;
             EXPECT_TRUE(Holds(result.err, "Error: ") && Holds(result.err, "\"" + ext + "\"")) << result.err;
             ASSERT_TRUE(space.Plug(disk, ext));
             ExpectClean(runIn(space, {"/silent", "/uninstall"}));
             EXPECT_TRUE(BinariesIn(space.Seen(disk)).empty()) << BinariesIn(space.Seen(disk)).front();
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"the VST3 folder on a disk unplugged at an update, then the disk back and the uninstallation", true,
         [&](const MountSpace& space) {
             const std::string disk = FreshFolder("-disk"), ext = Lib("ext"), custom = ext + "/vst3";
             ASSERT_TRUE(space.PlugDisk(disk, ext));
             Settings("VST3CustomPath=\"" + AttributeText(custom) + "\"");
             ASSERT_EQ(runIn(space, all).code, 0);
             ASSERT_TRUE(space.Unplug(ext));
             UseRecordSite("later");
             const ProgramResult result = runIn(space, {"/silent"});
             EXPECT_EQ(result.code, 4) << result.out << result.err;
             const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
             ASSERT_FALSE(errors.empty()) << result.err;
             EXPECT_TRUE(Holds(errors.front(), "\"" + custom + "\"") && Holds(errors.front(), "away"))
                 << errors.front();
             // Nothing is made on the disk below the mount point.
             EXPECT_FALSE(fs::exists(custom));
             ASSERT_TRUE(space.Plug(disk, ext));
             ExpectClean(runIn(space, {"/silent", "/uninstall"}));
             EXPECT_TRUE(BinariesIn(space.Seen(disk)).empty()) << BinariesIn(space.Seen(disk)).front();
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"the VST3 folder bound at a second place and chosen there, an update, then the bind gone", true,
         [&](const MountSpace& space) {
             const std::string custom = UseCustomVst3(), alias = Lib("alias");
             ASSERT_EQ(runIn(space, all).code, 0);
             ASSERT_TRUE(space.Plug(custom, alias));
             SetVst3Folder(alias);
             ExpectClean(runIn(space, all));
             UseRecordSite("later");
             ExpectClean(runIn(space, {"/silent"}));
             // One folder: the record keeps the place chosen, the other is not an earlier folder.
             EXPECT_FALSE(Holds(ReadBytes(Record()), "formerfolder")) << ReadBytes(Record());
             EXPECT_EQ(BinariesIn(custom).size(), 3u);
             ASSERT_TRUE(space.Unplug(alias));
             ExpectClean(runIn(space, {"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"the VST3 folder chosen again through a bind of it with no run between, then the uninstallation",
         true,
         [&](const MountSpace& space) {
             ASSERT_FALSE(chosenThroughBind(space).empty());
             ExpectClean(runIn(space, {"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"an update cut short through a bind of the VST3 folder chosen there, then the bind gone: the "
         "uninstallation finds the folder",
         true,
         [&](const MountSpace& space) {
             const std::string alias = chosenThroughBind(space);
             ASSERT_FALSE(alias.empty());
             UseRecordSite("later");
             Shim({{"VANTREEL_TEST_KILL_AT_RENAME", "3"}, {"VANTREEL_TEST_FAULT_BELOW", alias}});
             const ProgramResult killed = runIn(space, all);
             Shim({});
             ASSERT_EQ(killed.code, -1) << killed.out << killed.err;
             ASSERT_TRUE(space.Unplug(alias));
             ExpectClean(runIn(space, {"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"uninstallations while an earlier VST3 folder is away: none ends 0 until it is back", false,
         [&](const MountSpace&) {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             fs::rename(custom, Lib("unplugged"));
             SetVst3Folder(Lib("vnew"));
             ASSERT_EQ(RunApart({"/silent", "Zyxt"}).code, 0);
             for (const std::vector<std::string>& words :
                  {std::vector<std::string>{"/silent", "/uninstall"},
                   std::vector<std::string>{"/silent", "/uninstall"},
                   std::vector<std::string>{"/silent", "/uninstall", "Zyxt"}}) {
                 SCOPED_TRACE(words.back());
                 ExpectUnreached(RunApart(words), custom);
             }
             fs::rename(Lib("unplugged"), custom);
             ExpectClean(RunApart({"/silent", "/uninstall"}));
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
         }},
        {"a run killed before it placed anything in the VST3 folder chosen, that folder away and another "
         "chosen: the uninstallations end well, and what the run staged goes once the folder is back",
         false,
         [&](const MountSpace&) {
             const std::string custom = UseCustomVst3(), aside = Lib("aside");
             // Killed as a record is saved, with a file staged there: the record names the folder,
             // and no file of ours placed in it.
             Shim({{"VANTREEL_TEST_KILL_AT_SYNC", "3"},
                   {"VANTREEL_TEST_FAULT_BELOW", mSettings + "/Uninstall"}});
             const ProgramResult killed = RunApart({"/silent", "Zyxt"});
             Shim({});
             ASSERT_EQ(killed.code, -1) << killed.out << killed.err;
             ASSERT_TRUE(Binaries(custom).empty()) << Binaries(custom).front();
             ASSERT_FALSE(FilesIn(custom).empty());
             fs::rename(custom, aside);
             SetVst3Folder(Lib("vnew"));
             ExpectClean(RunApart({"/silent", "Zyxt"}));
             ExpectClean(RunApart({"/silent", "/uninstall", "Zyxt"}));
             EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
             fs::rename(aside, custom);
             ExpectClean(RunApart({"/silent", "Zyxt"}));
             EXPECT_TRUE(FilesIn(custom).empty()) << FilesIn(custom).front();
             EXPECT_FALSE(Holds(ReadBytes(Record()), "myvst3\"")) << ReadBytes(Record());
         }},
        {"another maker's bundle copied aside from another file system, one of its files kept by the system",
         true,
         [&](const MountSpace& space) {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Orbisynth"}).code, 0);
             ASSERT_TRUE(space.PlugDisk(FreshFolder("-replaced"), mSettings + "/Replaced"));
             const std::string theirs = custom + "/Zyxt.vst3";
             WriteTheirBundle(theirs);
             const std::string kept = theirs + "/Contents/Resources/logo.png";
             if (const ProgramResult made = RunCommand({"chattr", "+i", kept}); made.code != 0) {
                 std::cout << "skipped: chattr +i is refused here: " << made.out << "\n";
                 return;
             }
             const ProgramResult result = runIn(space, {"/silent", "Zyxt"});
             EXPECT_EQ(RunCommand({"chattr", "-i", kept}).code, 0);
             EXPECT_EQ(result.code, 4) << result.out << result.err;
             const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
             ASSERT_EQ(errors.size(), 1u) << result.err;
             // Where the whole copy is, and what stayed.
             const std::regex copied(
                 "\"(" + std::regex_replace(mSettings, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                 "/Replaced/[0-9-]+/Zyxt.vst3)\"");
             std::smatch aside;
             ASSERT_TRUE(std::regex_search(errors[0], aside, copied)) << errors[0];
             EXPECT_EQ(ReadBytes(space.Seen(aside[1].str()) + kZyxtBinary), "theirs");
             EXPECT_EQ(ReadBytes(space.Seen(aside[1].str()) + "/Contents/Resources/logo.png"), "logo");
             EXPECT_TRUE(Holds(errors[0], "\"" + kept + "\"")) << errors[0];
             EXPECT_EQ(ReadBytes(kept), "logo");
         }},
        {"another maker's bundle copied aside into a folder that is full", true,
         [&](const MountSpace& space) {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Orbisynth"}).code, 0);
             const std::string replaced = mSettings + "/Replaced";
             fs::create_directories(replaced);
             ASSERT_TRUE(space.Do({"mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", replaced}));
             const std::string theirs = custom + "/Zyxt.vst3";
             WriteTheirBundle(theirs);
             WriteBytes(theirs + kZyxtBinary, std::string(1 << 20, 't'));
             const ProgramResult result = runIn(space, {"/silent", "Zyxt"});
             EXPECT_EQ(result.code, 4) << result.out << result.err;
             const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
             ASSERT_EQ(errors.size(), 1u) << result.err;
             EXPECT_TRUE(Holds(errors[0], "No space left on device")) << errors[0];
             EXPECT_EQ(fs::file_size(theirs + kZyxtBinary), 1u << 20);
         }},
        {"a run killed while it copied another maker's bundle aside left the unfinished copy: the next "
         "start sweeps it",
         false,
         [&](const MountSpace&) {
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             // A process id no process has: the run that wrote it is gone.
             const std::string day = mSettings + "/Replaced/2026-12-28";
             const std::string unfinished = day + "/.vantreel-tmp-2000000000-1";
             WriteAt(unfinished + kZyxtBinary, "theirs, half copied");
             WriteAt(day + "/Zyxt.vst3" + kZyxtBinary, "theirs");
             ExpectClean(RunApart({"/silent", "Zyxt"}));
             EXPECT_FALSE(fs::exists(unfinished));
             EXPECT_EQ(ReadBytes(day + "/Zyxt.vst3" + kZyxtBinary), "theirs");
         }},
        {"a VST3 folder that holds the settings folder or lies in it, then the uninstallation", false,
         [&](const MountSpace&) {
             for (const std::string& folder :
                  {mSettings, mSettings + "/Replaced", mSettings + "/PKG", mData + "/Quorvane"}) {
                 SCOPED_TRACE(folder);
                 Fresh();
                 ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
                 SetVst3Folder(folder);
                 for (const std::vector<std::string>& words :
                      {std::vector<std::string>{"/silent", "Zyxt"},
                       std::vector<std::string>{"/silent", "/uninstall"}}) {
                     SCOPED_TRACE(words.back());
                     const ProgramResult result = RunApart(words);
                     EXPECT_EQ(result.code, 4) << result.out << result.err;
                     const std::vector<std::string> errors = LinesStartingWith(result.err, "Error: ");
                     ASSERT_EQ(errors.size(), 1u) << result.err;
                     EXPECT_TRUE(
                         Holds(errors[0], "\"VST3CustomPath\" in \"" + mSettings + "/SettingsPackage.xml\""))
                         << errors[0];
                     EXPECT_FALSE(fs::exists(folder + "/Zyxt.vst3"));
                 }
                 // The other formats' files went.
                 EXPECT_TRUE(Binaries(mRoot).empty()) << Binaries(mRoot).front();
             }
         }},
        {"a VST3 folder bound from inside one of our bundles", true,
         [&](const MountSpace& space) {
             const std::string custom = UseCustomVst3();
             ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
             const std::string bound = Lib("b");
             ASSERT_TRUE(space.Plug(custom + "/Zyxt.vst3/Contents", bound));
             SetVst3Folder(bound);
             const ProgramResult result = runIn(space, {"/silent", "Zyxt"});
             EXPECT_EQ(result.code, 4) << result.out << result.err;
             EXPECT_TRUE(Holds(result.err, "Error: ") && Holds(result.err, "VST3CustomPath")) << result.err;
             EXPECT_TRUE(fs::exists(custom + "/Zyxt.vst3" + kZyxtBinary));
             EXPECT_FALSE(fs::exists(custom + "/Zyxt.vst3/Contents/Zyxt.vst3"));
         }},
        {"the user's edits of files of ours with their size and time kept, then an update and the "
         "uninstallation",
         false,
         [&](const MountSpace&) {
             for (const std::string later : {"infokeeps", "infodrops"}) {
                 SCOPED_TRACE(later);
                 Fresh();
                 const std::string custom = UseCustomVst3();
                 UseInfoSite("info05");
                 ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
                 const std::string kernel = mData + "/Quorvane/Kernel/libquorvanekernel.so";
                 const std::vector<std::string> edited = {custom + "/Zyxt.vst3/" + kInfo,
                                                          Lib("components/Zyxt.component/") + kInfo, kernel};
                 std::vector<std::string> edits;
                 for (const std::string& file : edited)
                     edits.push_back(EditKeepingSizeAndTime(file));
                 UseInfoSite(later);
                 const ProgramResult result = RunApart({"/silent", "Zyxt"});
                 EXPECT_EQ(result.code, 0) << result.out << result.err;
                 std::vector<std::string> kept;
                 for (size_t i = 0; i < edited.size(); ++i) {
                     SCOPED_TRACE(edited[i]);
                     const fs::path file(edited[i]);
                     const std::string aside = (file.parent_path() / file.stem()).string() + " (the user's)" +
                                               file.extension().string();
                     // The new version's file of that name takes its place, the edit beside it.
                     const bool replaced = later == "infokeeps" || edited[i] == kernel;
                     kept.push_back(replaced ? aside : edited[i]);
                     EXPECT_TRUE(ReadBytes(kept.back()) == edits[i]) << kept.back();
                     if (replaced) {
                         EXPECT_TRUE(Holds(ReadBytes(edited[i]), "17.07")) << "the edit overwritten";
                         EXPECT_TRUE(
                             Holds(result.err, "Warning: Moved \"" + edited[i] + "\" to \"" + aside + "\""))
                             << result.err;
                     }
                 }
                 ExpectClean(RunApart({"/silent", "/uninstall"}));
                 EXPECT_TRUE(Binaries(mRoot).empty());
                 for (size_t i = 0; i < edited.size(); ++i)
                     EXPECT_TRUE(ReadBytes(kept[i]) == edits[i]) << kept[i];
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Shim({});
        const MountSpace space(c.mounts);
        if (c.mounts && !space.IsReady()) {
            std::cout << "skipped, mounting needs root and mount namespaces: " << c.name << "\n";
            continue;
        }
        c.run(space);
    }
}
