// What an uninstallation leaves, under the real program: the plug-ins' bundles are found and
// removed whether or not a record says they are there (a lost settings folder), whether or not
// today's catalogue or package still carries the plug-in; a bundle the user moved elsewhere and
// linked back stays with what it points to, is named, and the run ends at once with 4. Never
// "All finished." while a plug-in asked to go still has its binary on disk, nor while one asked
// for has none.
#include "tests/app/ProgramTestSupport.h"

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The plug-in binaries below a sandbox root (links to folders followed: what a host would load).
std::vector<std::string> Binaries(const std::string& root)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root + "/usr/local/lib",
                                                    fs::directory_options::follow_directory_symlink, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->path().extension() == ".so")
            found.push_back(it->path().string());
    return found;
}

// The binaries of one plug-in among them.
size_t CountOf(const std::vector<std::string>& binaries, const std::string& plugin)
{
    size_t count = 0;
    for (const std::string& path : binaries)
        count += fs::path(path).filename() == plugin + ".so" ? 1 : 0;
    return count;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class UninstallLeftovers : public ServedProgramTest
{
protected:
    // Every plug-in installed from the demo site into a fresh root and settings folder.
    void InstallAll()
    {
        mData = FreshFolder("-data");
        mRoot = FreshFolder("-root");
        mSettings = mData + "/Quorvane/Fetchkin";
        mEnvironment["XDG_DATA_HOME"] = mData;
        mEnvironment["VANTREEL_ROOT"] = mRoot;
        UseSite("demo");
        const ProgramResult result = Run({"/silent", "Orbisynth;Zyxt;Beatwright"});
        ASSERT_EQ(result.code, 0) << result.out;
        ASSERT_EQ(Binaries(mRoot).size(), 12u);
    }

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
        const std::string database = site + "/download/PACKAGEDATABASE.xml";
        WriteBytes(database,
                   std::regex_replace(ReadBytes(database),
                                      std::regex("(version=\"17\\.07\" size=\"[0-9]+\" beta=\"0\" time=)"
                                                 "\"[^\"]*\""),
                                      "$1\"2027-01-04 10:00:00\""));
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

TEST_F(UninstallLeftovers, ALinkedBundleStaysNamedAndTheOthersGoAtOnce)
{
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
        mData = FreshFolder("-data");
        mRoot = FreshFolder("-root");
        mSettings = mData + "/Quorvane/Fetchkin";
        mEnvironment["XDG_DATA_HOME"] = mData;
        mEnvironment["VANTREEL_ROOT"] = mRoot;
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

} // namespace
