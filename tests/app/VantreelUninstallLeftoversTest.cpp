// What an uninstallation leaves, under the real program: the plug-ins' bundles are found and
// removed whether or not a record says they are there (a lost settings folder), whether or not
// today's catalogue or package still carries the plug-in; a bundle the user moved elsewhere and
// linked back stays with what it points to, is named, and the run ends at once with 4. Never
// "All finished." while a plug-in asked to go still has its binary on disk.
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

// A site (below the test server's files) written from the demo description as changed.
std::string WriteChangedSite(const std::string& name, const std::function<void(std::string&)>& change)
{
    const std::string site = HTTPSServers::Get().FilePath(name);
    fs::remove_all(site);
    std::string description =
        ReadBytes(std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tools/servertree/demo.xml");
    change(description);
    MXmlItem tree;
    LoadXmlText(tree, description);
    ServerTree::Write(tree, Utf8(site),
                      Utf8("https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/" + name));
    return site;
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

} // namespace
