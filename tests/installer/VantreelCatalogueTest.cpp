/*
 * Exercises the catalogue object behind an installer: path macros, add-on and plug-in items,
 * kernel version checks, the local server override and the saved offline lists. The tests work on
 * the fixture's mVantreel, let it build or load its data, then read its public fields back. Items
 * hold their state in flags that tests set directly; UpdateStatus writes that state to the
 * settings, and the next build reads it from there. A build therefore has to come before any item
 * is looked up, and items are looked up again after a rebuild. Errors shown to the user are caught
 * through a replaceable log sink that fills gMessages.
 */
#include "gui/dialogs/MQuestionRules.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "io/MFile.h"
#include "tests/installer/TestInstaller.h"
#include "xml/MXmlItemIterators.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class VantreelCatalogue : public DemoCatalogueTest
{
protected:
    std::string Macro(const std::string& name) const
    {
        for (int i = 0; i < mVantreel->PathMacroNames.GetCount(); ++i)
            if (Std(mVantreel->PathMacroNames[i]) == name)
                return Std(mVantreel->PathMacroValues[i]);
        return "<none>";
    }
    // The reference points at an item held by AddonItems, so fetch it again after BuildAddonItems.
    // An unknown name throws, which fails the test at once instead of leaving it without an item
    // to work on.
    Vantreel::MItem& Addon(const std::string& name)
    {
        for (const auto& item : mVantreel->AddonItems)
            if (Std(item->GetName()) == name)
                return *item;
        throw std::runtime_error("no add-on " + name);
    }
};

// Global because CaptureMessage is a free function with no test object to write to. Clear it
// before installing the sink, or messages from an earlier test are counted too.
std::vector<std::string> gMessages;

void CaptureMessage(const MStringT<60>& text)
{
    gMessages.push_back(Std(text));
}

TEST_F(VantreelCatalogue, TheMacroTableNamesFoldersAndCatalogueDirectories)
{
    mVantreel->InitPathMacros();
    mVantreel->InitPathMacros(); // rebuilt, not doubled
    // 21 folders, three entries each, "{.exe}", and the two directories for this system.
    EXPECT_EQ(mVantreel->PathMacroNames.GetCount(), 21 * 3 + 1 + 2);
    // A name and its value share an index in two separate arrays, so a difference in length would
    // pair names with the wrong values.
    EXPECT_EQ(mVantreel->PathMacroValues.GetCount(), mVantreel->PathMacroNames.GetCount());
    const std::string userdata = Std(MFile::SystemPath::Get(MFile::SystemPath::userdata));
    for (const char* suffix : {"32", "", "64"})
        EXPECT_EQ(Macro(std::string("{userdata") + suffix + "}"), userdata);
    // " (x86)" stays in the 32-bit entry only, every occurrence of it.
    const std::string music = Std(MFile::SystemPath::Get(MFile::SystemPath::mymusic));
    // Guards the checks below: without the suffix in the folder's path, they would pass even if
    // nothing were removed. Here "/home/Music (x86) and (x86)" has to become "/home/Music and",
    // with the space before each suffix gone as well.
    ASSERT_NE(music.find(" (x86) and (x86)"), std::string::npos);
    EXPECT_EQ(Macro("{mymusic32}"), music);
    EXPECT_EQ(Macro("{mymusic}"), InstallerSandbox() + "/home/Music and");
    EXPECT_EQ(Macro("{mymusic64}"), Macro("{mymusic}"));
    EXPECT_EQ(Macro("{logs}"), "<none>");
    EXPECT_EQ(Macro("{.exe}"), "");
    // The table keeps macros inside values as they are; only ExpandPathMacros resolves them.
    EXPECT_EQ(Macro("{Samples}"), "{userdata}/Samples");
    EXPECT_EQ(Macro("{MacLibrary}"), "<none>"); // "mac" 0
    // Reads the flags in document order: the first two directories are available and the third is
    // not, which matches the two directory macros counted above. A directory without the attribute
    // would put "?" in the string.
    MXmlItem::IteratorName directories;
    directories.Reset(mVantreel->InstallerDefinition, "directory");
    std::string available;
    while (++directories)
        available += Std(directories.GetCurrent()->GetAttribute("Available", "?"));
    EXPECT_EQ(available, "110");

    // Two passes: the directory's value starts with another directory, which starts with a folder.
    EXPECT_EQ(Std(mVantreel->ExpandPathMacros("{OrbisynthLibrary}/Choirs")),
              userdata + "/Samples/Orbisynth/Choirs");
}

TEST_F(VantreelCatalogue, MacrosThatNameEachOtherStopWithTheMacroNamed)
{
    // Names are added without braces and used with them. These two never settle: "{a}" becomes
    // "{b}/x", then "{a}/x", then "{b}/x/x".
    mVantreel->AddPathMacro("a", "{b}/x");
    mVantreel->AddPathMacro("b", "{a}");
    mVantreel->AddPathMacro("twice", "{twice}{twice}"); // would double the text every pass
    mVantreel->AddPathMacro("d", "first");
    mVantreel->AddPathMacro("d", "second");
    EXPECT_EQ(Std(mVantreel->ExpandPathMacros("{d}/{d}")), "first/first");     // the earlier entry wins
    // Text without a closing brace is not a macro and stays as written.
    EXPECT_EQ(Std(mVantreel->ExpandPathMacros("{D}/{Twice")), "first/{Twice"); // ASCII case is ignored
    // Each names the next twice: doubled at every insertion within one pass, 2^40 characters.
    for (int i = 0; i < 40; ++i)
        mVantreel->AddPathMacro(
            Utf8("chain" + std::to_string(i)),
            Utf8("{chain" + std::to_string(i + 1) + "}{chain" + std::to_string(i + 1) + "}"));
    // Covers a cycle through two macros, a macro that contains itself, and a chain that would end
    // but only after 40 doublings. The chain shows that a limit checked only between passes is not
    // enough.
    for (const char* text : {"{a}", "/root/{twice}", "{chain0}"}) {
        SCOPED_TRACE(text);
        try {
            (void)mVantreel->ExpandPathMacros(text);
            ADD_FAILURE() << "no exception";
        } catch (const MException& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test that leaves the macro's name open.
            EXPECT_EQ(Std(e.message).rfind("Path macro {", 0), 0u) << Std(e.message);
        }
    }
}

TEST_F(VantreelCatalogue, ADirectoryWithoutIdShowsOneErrorAndTheOthersFollow)
{
    LoadXmlText(mVantreel->InstallerDefinition,
                "<c><directory defaultmac=\"/nowhere\"/><directory id=\"Kept\" defaultmac=\"/kept\"/></c>");
    gMessages.clear();
    // No window exists: the error is reported by rule, to the log.
    const MQuestionRules::LogSink previous = MQuestionRules::SetLog(CaptureMessage);
    mVantreel->InitPathMacros();
    // Restored before the assertions, because a failing ASSERT_EQ leaves the test and would keep
    // the capture installed.
    MQuestionRules::SetLog(previous);
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0], "Error: Could not find required attribute (id).");
    EXPECT_EQ(Macro("{Kept}"), "/kept");
}

TEST_F(VantreelCatalogue, AddonItemsFollowTheirListEntries)
{
    // Items are built from the list entries together with their saved settings, so a freshly built
    // item already knows what is installed.
    mVantreel->BuildAddonItems();
    ASSERT_EQ(mVantreel->AddonItems.size(), 2u);
    Vantreel::MItem& kit = Addon("Vintage Kit");
    EXPECT_EQ(Std(kit.GetUrl()), "/download/addons/VintageKit.beatwrightpack");
    EXPECT_EQ(Std(kit.GetMD5Url()), "/download/addons/VintageKit.beatwrightpack.md5");
    EXPECT_TRUE(std::filesystem::exists(DemoFile("addons/VintageKit.beatwrightpack.md5")));
    EXPECT_EQ(Std(kit.GetLocalRelativePath()), "VintageKit.beatwrightpack");
    EXPECT_EQ(Std(kit.GetFolder(1)), "Quorvane");
    EXPECT_EQ(kit.LatestUpdateVersion, 3);
    EXPECT_EQ(kit.IsForPlugin("Beatwright"), 1);
    EXPECT_EQ(kit.IsForPlugin("Orbisynth"), 0);
    EXPECT_EQ(Std(kit.GetWWW()), "https://www.quorvane.com/addons/vintagekit");
    EXPECT_FALSE(kit.IsPackage());

    // Installed at 1: the updates follow one per download, in document order.
    kit.Installed = 1;
    kit.Install = 1;
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(kit.ShouldDownload(), 1); // without being requested
        // StartDownload picks the next update, and both URLs then name its file: version 2 in the
        // first round, 3 in the second. SetInstalled moves Version on to it, which makes the
        // following update due.
        kit.StartDownload();
        EXPECT_EQ(kit.Downloading, 1);
        EXPECT_EQ(Std(kit.GetUrl()),
                  "/download/addons/VintageKit_" + std::to_string(version) + ".beatwrightpack");
        // Dropping the 10 characters of "/download/" turns the server path into a path within the
        // demo tree.
        EXPECT_TRUE(std::filesystem::exists(DemoFile(Std(kit.GetMD5Url()).substr(10))));
        kit.SetInstalled();
        kit.Downloading = 0;
        EXPECT_EQ(kit.Version, version);
    }
    EXPECT_EQ(kit.ShouldDownload(), 0);
    kit.StartDownload(); // no update left: nothing changes
    EXPECT_EQ(kit.Downloading, 0);
    // Stores the state in Settings; the rebuild below depends on it.
    kit.UpdateStatus();
    EXPECT_EQ(Std(kit.Settings.GetAttribute("Version", "")), "3");

    // A fresh controller reads the state back.
    mVantreel->BuildAddonItems();
    EXPECT_EQ(Addon("Vintage Kit").Installed, 1);
    EXPECT_EQ(Addon("Vintage Kit").Version, 3);
}

TEST_F(VantreelCatalogue, AnUpdateForANewerKernelWaits)
{
    mVantreel->BuildAddonItems();
    Vantreel::MItem& kit = Addon("Vintage Kit");
    kit.Installed = 1;
    EXPECT_EQ(kit.ShouldDownload(), 1);
    EXPECT_EQ(Std(mVantreel->KernelVersion), "17.00.00"); // an empty kernel version is set first
    mVantreel->KernelVersion = "16.09";
    EXPECT_EQ(kit.ShouldDownload(), 0); // the update needs 17.00
    // The kernel is still 16.09, so only the change to fetching without installing turns the
    // answer from 0 to 1.
    kit.Install = 0;                    // fetch only: always
    mVantreel->InstallationRunning = 1;
    EXPECT_EQ(kit.ShouldDownload(), 1);
}

TEST_F(VantreelCatalogue, AddonCompatibilityComparesDigitsOfTheKernelVersion)
{
    mVantreel->BuildAddonItems();
    Vantreel::MItem& choirs = Addon("Orbisynth Choirs"); // "minversion" 17.05
    // Versions are compared as numbers made of their digits, the kernel's cut to four. For kernel
    // "17.05.02" that is 1705, so "17.06" (1706) is too new; with all six digits, 170502, it would
    // wrongly pass. The minimum is not cut, so "15.00.01" becomes 150001 and fails although 15 is
    // below 17.
    struct
    {
        const char* minversion;
        const char* kernel;
        char compatible;
    } cases[] = {{"15.00", "17.05.02", 1}, {"17.05", "17.05.02", 1},
                 {"17.06", "17.05.02", 0}, {"15.00.01", "17.05.02", 0}, // the minimum keeps all its digits
                 {"17.00", "", 1},                                      // no kernel version reads as 17.00
                 {"17.01", "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.minversion) + " " + c.kernel);
        MVariant value;
        value.SetString(c.minversion);
        // Changes the item's own list entry without a rebuild, so the minimum has to be read from
        // the entry on every call.
        choirs.Entry.SetAttribute("minversion", value);
        mVantreel->KernelVersion = c.kernel;
        EXPECT_EQ(choirs.IsAddonCompatible(), c.compatible);
    }
    // Left over from the last case, "17.01"; a case appended to the table changes this number.
    EXPECT_EQ(choirs.GetMinVersion(), 1701);
    MVariant wide;
    // 256 is 0x100, whose low 8 bits are zero.
    wide.SetInt32(256);
    choirs.Entry.SetAttribute("Orbisynth", wide);
    EXPECT_EQ(choirs.IsForPlugin("Orbisynth"), 0); // only the low 8 bits count
}

// Keeps the last status handed to Show, so a test can inspect what a row would display without any
// window.
class RecordingRow : public Vantreel::MItemRow
{
public:
    void Show(const Vantreel::MItemStatus& status) override { shown = status; }
    Vantreel::MItemStatus shown;
};

TEST_F(VantreelCatalogue, TheRowShowsTheFlags)
{
    mVantreel->BuildAddonItems();
    Vantreel::MItem& kit = Addon("Vintage Kit");
    RecordingRow row;
    kit.Row = &row;
    // Install with Installed means an update, Install alone a first installation, and Install 0 a
    // plain download. Downloading outranks Download: flags 1, 0, 1, 1 give "Downloading..." while
    // 1, 0, 1, 0 give "Queued". The stop caption belongs only to a first installation that is
    // queued or downloading. The plain download's text has a space before its dots, so the two
    // wordings are not interchangeable.
    struct
    {
        char install, installed, download, downloading;
        bool current;
        const char* text;
        bool visible, stop, button;
    } cases[] = {
        {1, 1, 0, 0, true, "Installing update...", true, false, false},
        {1, 1, 0, 1, false, "Downloading update...", true, false, false},
        {1, 1, 1, 0, false, "Update queued", true, false, false},
        {1, 1, 0, 0, false, "Installed version 1", true, false, false},
        {1, 0, 0, 0, true, "Installing...", true, false, false},
        {1, 0, 1, 1, false, "Downloading...", true, true, true},
        {1, 0, 1, 0, false, "Queued", true, true, true},
        {1, 0, 0, 0, false, "", false, false, true},
        {0, 1, 1, 1, false, "Downloading ...", true, false, false},
        {0, 0, 1, 0, false, "Queued", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kit.Install = c.install;
        kit.Installed = c.installed;
        kit.Download = c.download;
        kit.Downloading = c.downloading;
        // Whether an item is being installed is not one of its flags; it follows from the
        // catalogue's single InstallingItem pointer.
        mVantreel->InstallingItem = c.current ? &kit : nullptr;
        kit.UpdateStatus();
        EXPECT_EQ(Std(row.shown.text), c.text);
        EXPECT_EQ(row.shown.textVisible, c.visible);
        EXPECT_EQ(row.shown.stopCaption, c.stop);
        EXPECT_EQ(row.shown.buttonVisible, c.button);
        // Worked out from the text instead of a table column: only the idle "Installed version"
        // line is blue.
        EXPECT_EQ(row.shown.blue, std::string(c.text).rfind("Installed version", 0) == 0);
    }
    mVantreel->InstallingItem = nullptr;
}

TEST_F(VantreelCatalogue, PluginItemsComeFromTheCategories)
{
    mVantreel->BuildPluginItems();
    // Fatal on a mismatch, since the lines below index up to 2.
    ASSERT_EQ(mVantreel->PluginItems.size(), 3u);
    const Vantreel::MPluginItem& orbisynth = mVantreel->PluginItems[0];
    EXPECT_EQ(Std(orbisynth.Name), "Orbisynth");
    EXPECT_EQ(Std(orbisynth.Category), "Synths");
    EXPECT_EQ(orbisynth.CategoryIndex, 0);
    ASSERT_EQ(orbisynth.DetectItems.GetCount(), 2);
    EXPECT_EQ(Std(orbisynth.DetectItems[0]), "Orbisynth");
    EXPECT_EQ(Std(orbisynth.DetectItems[1]), "OrbisynthMB");
    EXPECT_EQ(Std(orbisynth.NeedsPkg), "Samples_Orbisynth");
    EXPECT_EQ(Std(orbisynth.GetPluginMinKernelVersion()), "17.04.00");
    EXPECT_EQ(Std(mVantreel->PluginItems[1].GetPluginMinKernelVersion()), "17.00.00");
    EXPECT_EQ(mVantreel->PluginItems[1].Beta, 1);
    const Vantreel::MPluginItem& beatwright = mVantreel->PluginItems[2];
    EXPECT_EQ(Std(beatwright.Category), "Drums");
    // Counts categories, not items: the third plug-in is in the second category, hence 1.
    EXPECT_EQ(beatwright.CategoryIndex, 1);
    EXPECT_EQ(beatwright.All, 1);
    EXPECT_EQ(beatwright.Installed + beatwright.Install + beatwright.Uninstall, 0);
    EXPECT_EQ(mVantreel->PluginSettings.GetSubItemCountRecursive("item"), 3);

    Vantreel::MPluginItem copy = beatwright;
    copy.Install = 1;
    copy.UpdateStatus(); // the copy writes the same settings element
    // Replaces the items, so the references taken above must not be used from here on. The flag
    // set on the copy returns through the shared settings element.
    mVantreel->BuildPluginItems();
    EXPECT_EQ(mVantreel->PluginItems[2].Install, 1);
}

TEST_F(VantreelCatalogue, TheOverrideFileNamesALocalServerFolder)
{
    const std::string file =
        Std(MFile::SystemPath::Get(MFile::SystemPath::userdata)) + "/!FetchkinOverride.xml";
    mVantreel->ReadDownloadOverride();
    EXPECT_EQ(Std(mVantreel->DownloadOverridePath), ""); // no file, no override

    WriteBytes(file, "<override>" + DemoTree() + "/download</override>");
    mVantreel->ReadDownloadOverride();
    EXPECT_EQ(Std(mVantreel->DownloadOverridePath), DemoTree() + "/download");

    // A new object, because mVantreel already holds an override and could not show that a failed
    // read leaves the path empty.
    Vantreel broken(Utf8(mSettings));
    WriteBytes(file, ""); // nothing to load
    gMessages.clear();
    const MQuestionRules::LogSink previous = MQuestionRules::SetLog(CaptureMessage);
    broken.ReadDownloadOverride();
    MQuestionRules::SetLog(previous);
    std::filesystem::remove(file);
    EXPECT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(Std(broken.DownloadOverridePath), "");
}

TEST_F(VantreelCatalogue, SavedListsLoadOrReportWhyNot)
{
    // Set beforehand so that the new value can only come from the loaded list.
    Server = "https://before.example";
    mVantreel->LoadSavedAddonList(Utf8(DemoFile("PRODUCTSX.xml")));
    EXPECT_EQ(Std(Server), "https://addons.example.invalid");
    EXPECT_NE(Log().find(" \nOFFLINE mode: PRODUCTSX.xml loaded successfully.\r\n"), std::string::npos);

    // Well-formed XML that is still refused as a list; the second path below does not exist at
    // all.
    WriteBytes(mSettings + "/PRODUCTSX.xml", "<PRODUCTS><item name=\"x\"/></PRODUCTS>");
    for (const std::string& path : {mSettings + "/PRODUCTSX.xml", mSettings + "/missing.xml"}) {
        // Set again for each path, to prove that a failed load leaves the server address alone.
        Server = "https://kept.example";
        // The file and what is wrong with it are named (reinstalling would bring no list back).
        const std::string named = "The saved list of available addons \"" + path + "\" cannot be used: ";
        try {
            mVantreel->LoadSavedAddonList(Utf8(path));
            ADD_FAILURE() << path << " loaded";
        } catch (const MException& e) {
            // The length check demands a reason after the fixed opening words.
            EXPECT_TRUE(Std(e.message).starts_with(named) && Std(e.message).size() > named.size())
                << Std(e.message);
        }
        EXPECT_EQ(Std(Server), "https://kept.example");
    }

    MXmlItem database;
    database.LoadXML(Utf8(DemoFile("PACKAGEDATABASE.xml")));
    // The saved database is read in MBX form, so the demo XML is converted first.
    database.SaveMBX(Utf8(mSettings + "/PACKAGEDATABASE.mbx"), 1);
    mVantreel->LoadSavedPackageDatabase(Utf8(mSettings + "/PACKAGEDATABASE.mbx"));
    EXPECT_EQ(mVantreel->PackageDatabase.GetSubItemCountRecursive("packages"), 5);
    EXPECT_FALSE(mVantreel->OfflineDataLoaded);
    WriteBytes(mSettings + "/PKG", "a plain file counts"); // present as any kind of entry
    // The flag is decided during the load, so the load has to be repeated once PKG exists beside
    // the database.
    mVantreel->LoadSavedPackageDatabase(Utf8(mSettings + "/PACKAGEDATABASE.mbx"));
    EXPECT_TRUE(mVantreel->OfflineDataLoaded);

    mLog = OpenTestLog();
    // Unlike the add-on list, a database that cannot be loaded throws nothing: the failure goes to
    // the log and the packages loaded earlier stay.
    mVantreel->LoadSavedPackageDatabase(Utf8(mSettings + "/none.mbx"));
    EXPECT_EQ(mVantreel->PackageDatabase.GetSubItemCountRecursive("packages"), 5); // unchanged
    EXPECT_NE(
        Log().find("Cannot load the file PACKAGEDATABASE.mbx. Offline data has probably not been loaded "
                   "yet. Error: File "),
        std::string::npos);
}

} // namespace
