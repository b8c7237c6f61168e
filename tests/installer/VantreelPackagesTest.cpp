/*
 * Builds package items from the installer definition's "files" elements and checks what the items
 * then report: names, server and local paths, matching database and settings elements, processor
 * fit, download state, stored flags and progress. A test uses the demo catalogue or replaces the
 * definition, database and settings with short XML texts, and then calls FillPackageItems, which
 * must run before an item is read because it rebuilds PackageItems. Inputs such as
 * ArchitectureIndex are set before that call, since it evaluates them. Results are read from the
 * items and from the log, which a test reopens when the next check must not see earlier lines.
 */
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "io/MFile.h"
#include "kernel/MSystemInformation.h"
#include "tests/installer/TestInstaller.h"
#include "xml/MXmlItemIterators.h"

#include <gtest/gtest.h>

namespace {

class VantreelPackages : public DemoCatalogueTest
{
protected:
    // Searches by exact name and returns the first match. The list must not be empty: on a miss
    // the first item is returned so that the reference stays valid.
    Vantreel::MPackageItem& Package(const std::string& name)
    {
        for (const auto& item : mVantreel->PackageItems)
            if (Std(item->Name) == name)
                return *item;
        // ADD_FAILURE records the miss and goes on; the ASSERT macros return without a value and
        // so cannot be used in a function that returns a reference.
        ADD_FAILURE() << "no package " << name;
        return *mVantreel->PackageItems.front();
    }
    static int Enabled(const Vantreel::MPackageItem& item)
    {
        // The default "-1" keeps a missing attribute apart from a stored 0 or 1, so a test can
        // tell "not a variant" from "disabled".
        return static_cast<int>(item.Entry.GetAttribute("archenabled", "-1").GetInt64(10, nullptr));
    }
};

struct PackageCase
{
    const char* name;
    const char* path;
    const char* flags;
    bool plugins;
};

// The order counts: entry i is compared with PackageItems[i]. The name joins the last two folders
// of the path, so "PKG/Kernel/x64avx2" gives "Kernel_x64avx2".
constexpr PackageCase kDemoPackages[] = {
    {"ROREradozo_binx64", "PKG/ROREradozo/binx64", "global", true}, // "PKG/" put in front
    {"Kernel_x64", "PKG/Kernel/x64", "global", false},
    {"Kernel_x64avx2", "PKG/Kernel/x64avx2", "global", false},
    {"Presets_global", "PKG/Presets/global", "global", false},
    {"Samples_Orbisynth", "PKG/Samples/Orbisynth", "orxoptional", false},
};

TEST_F(VantreelPackages, ItemsNameTheServerFilesAndTheirLocalPlaces)
{
    mVantreel->FillPackageItems();
    // The loop below indexes both lists with the same i, so a difference in size must end the test
    // here.
    ASSERT_EQ(mVantreel->PackageItems.size(), std::size(kDemoPackages));
    for (size_t i = 0; i < std::size(kDemoPackages); ++i) {
        const PackageCase& c = kDemoPackages[i];
        Vantreel::MPackageItem& item = *mVantreel->PackageItems[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Std(item.GetName()), c.name);
        EXPECT_EQ(Std(item.Path), c.path);
        EXPECT_EQ(Std(item.Flags), c.flags);
        EXPECT_EQ(item.IsContainsPlugins() != 0, c.plugins);
        ASSERT_NE(item.DatabaseEntry, nullptr);
        EXPECT_EQ(Std(item.DatabaseEntry->GetAttribute("name", "")), c.name);
        // No version text is set yet, so the file name ends in a bare underscore, as in
        // "/download/PKG/Kernel/x64/Kernel_x64_.pkg".
        EXPECT_EQ(Std(item.GetUrl()), std::string("/download/") + c.path + "/" + c.name + "_.pkg");

        item.VersionText = "17.05";
        const std::string file = std::string(c.path) + "/" + c.name + "_17.05.pkg";
        EXPECT_EQ(Std(item.GetUrl()), "/download/" + file);
        EXPECT_EQ(Std(item.GetMD5Url()), "/download/" + file + ".md5");
        EXPECT_TRUE(std::filesystem::exists(DemoFile(file + ".md5"))); // the server has both
        EXPECT_EQ(Std(item.GetLocalRelativePath()), file);
        // With 1 the maker's folder is put in front of the path; another test calls GetFolder(0)
        // and gets the path alone.
        EXPECT_EQ(Std(item.GetFolder(1)), std::string("Quorvane/") + c.path);
    }
    // Rebuilding finds the settings elements again.
    mVantreel->FillPackageItems();
    // Still five elements after two fills. If the second fill did not find the existing ones by
    // name, there would be ten.
    EXPECT_EQ(mVantreel->PackageSettings.GetSubItemCountRecursive("item"), 5);
}

TEST_F(VantreelPackages, EachItemTakesTheFirstDatabaseEntryAndSettingsOfItsExactName)
{
    // The names become A_x, A_X, A_x and B_y. The repeated path is not merged: it gives an item of
    // its own.
    LoadXmlText(mVantreel->InstallerDefinition,
                std::string("<c><files path=\"PKG/A/x\"/><files path=\"PKG/A/X\"/><files path=\"PKG/A/x\"/>"
                            "<files path=\"PKG/B/y\"/></c>"));
    // Two entries are named "A_x", so n tells which one was taken, and "B_y" exists only under
    // another element name.
    LoadXmlText(mVantreel->PackageDatabase,
                std::string("<d><packages name=\"A_X\" n=\"1\"/><packages name=\"A_x\" n=\"2\"/>"
                            "<packages name=\"A_x\" n=\"3\"/><other name=\"B_y\"/></d>"));
    LoadXmlText(mVantreel->PackageSettings,
                std::string("<s><item name=\"a_x\"/><item name=\"A_X\" k=\"4\"/></s>"));
    mVantreel->FillPackageItems();
    ASSERT_EQ(mVantreel->PackageItems.size(), 4u);
    const auto& items = mVantreel->PackageItems;
    auto attribute = [](MXmlItem* item, const auto& name) {
        return item ? Std(item->GetAttribute(name, "")) : std::string("none");
    };
    EXPECT_EQ(attribute(items[0]->DatabaseEntry, "n"), "2");
    EXPECT_EQ(attribute(items[1]->DatabaseEntry, "n"), "1");
    EXPECT_EQ(items[2]->DatabaseEntry, items[0]->DatabaseEntry);
    EXPECT_EQ(items[3]->DatabaseEntry, nullptr); // only "packages" elements count
    // Settings: an existing one by exact name, one made for the first "A_x" and found again
    // by the second.
    EXPECT_EQ(attribute(&items[1]->Settings, "k"), "4");
    // The addresses are compared, not the contents: both "A_x" items must share one settings
    // element, so that a flag stored by one is seen by the other.
    EXPECT_EQ(&items[2]->Settings, &items[0]->Settings);
    EXPECT_EQ(attribute(&items[0]->Settings, "name"), "A_x");
    // Two elements were there, "a_x" and "A_X", and two were made, for "A_x" and "B_y": four in
    // all.
    EXPECT_EQ(mVantreel->PackageSettings.GetSubItemCountRecursive("item"), 4);
}

TEST_F(VantreelPackages, TheKernelVariantFitsTheProcessorLevel)
{
    for (int index = 0; index <= 8; ++index) {
        SCOPED_TRACE(index);
        // Must be set before the fill, which decides about the variants with this index. The
        // switch lies at 7: at 6 the plain kernel is enabled, at 7 the avx2 one.
        mVantreel->ArchitectureIndex = index;
        mVantreel->FillPackageItems();
        EXPECT_EQ(Enabled(Package("Kernel_x64")), index < 7 ? 1 : 0);
        EXPECT_EQ(Enabled(Package("Kernel_x64avx2")), index >= 7 ? 1 : 0);
        EXPECT_EQ(Enabled(Package("Presets_global")), -1); // not a variant: untouched
    }
    // The processor this runs on, as detected.
    mVantreel->ArchitectureIndex = MSystemInformation::GetCurrentArchitectureIndex();
    mVantreel->FillPackageItems();
    const bool avx2 = MSystemInformation::GetCurrentArchitectureIndex() >= 7;
    EXPECT_EQ(Enabled(Package("Kernel_x64avx2")), avx2 ? 1 : 0);
    EXPECT_EQ(Enabled(Package("Kernel_x64")), avx2 ? 0 : 1);
    const std::string log = Log();
    EXPECT_NE(log.find(" \nDetected architecture index: "), std::string::npos);
    // The log still holds the passes of the loop above, where indexes 0 to 6 wrote both of these
    // lines. The check therefore holds on whatever processor the test runs.
    EXPECT_NE(log.find(" \nUsing kernel type: archmax=avx2\r\n"), std::string::npos);
    EXPECT_NE(log.find(" \nDisabling kernel type: archmin=avx2\r\n"), std::string::npos);
    // At no index are both kernels ruled out, so the message about missing executables must not
    // appear.
    EXPECT_EQ(log.find("couldn't find"), std::string::npos);
}

// A null bound or mac means that the attribute is not set at all. A null logged text means that
// the log must stay empty.
struct ArchitectureCase
{
    const char* archmin;
    const char* archmax;
    const char* mac;
    int index;
    int enabled;
    const char* logged;
};

// The two bounds form a half-open range: with SSE42 to AVX2, index 5 fits and 4 does not. Names
// match ignoring case, and the log gives them in lower case. The unknown "neon" counts as 0, so as
// a lower bound it admits index 0 and as an upper bound it shuts out index 8.
constexpr ArchitectureCase kArchitectureCases[] = {
    {nullptr, "avx2", nullptr, 6, 1, "Using kernel type: archmax=avx2"},
    {nullptr, "avx2", nullptr, 7, 0, "Disabling kernel type: archmax=avx2"}, // upper bound exclusive
    {"avx2", nullptr, nullptr, 7, 1, "Using kernel type: archmin=avx2"},     // lower bound inclusive
    {"avx2", nullptr, nullptr, 6, 0, "Disabling kernel type: archmin=avx2"},
    {"SSE42", "AVX2", nullptr, 5, 1, "Using kernel type: archmax=avx2"},
    {"SSE42", "AVX2", nullptr, 4, 0, "Disabling kernel type: archmax=avx2"},
    {"neon", nullptr, nullptr, 0, 1, "Using"}, // an unknown name is index 0
    {nullptr, "neon", nullptr, 8, 0, "Disabling"},
    {"sse2", nullptr, "0", 8, 0, nullptr}, // not for this system: silent
};

TEST_F(VantreelPackages, ArchitectureRangesEnableTheirVariant)
{
    for (const ArchitectureCase& c : kArchitectureCases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + (c.archmin ? c.archmin : "-") + " " +
                     (c.archmax ? c.archmax : "-"));
        // A fresh log for each case: otherwise a line of an earlier case could satisfy the search,
        // and the silent case could never find an empty log.
        mLog = OpenTestLog();
        MXmlItem entry("files");
        auto set = [&](const char* name, const char* value) {
            // A null value leaves the attribute absent, which is not the same input as an empty
            // text.
            if (value != nullptr) {
                MVariant text;
                text.SetString(value);
                entry.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), text);
            }
        };
        set("archmin", c.archmin);
        set("archmax", c.archmax);
        set("mac", c.mac);
        mVantreel->ArchitectureIndex = c.index;
        int count = 0;
        mVantreel->SetArchitectureToKernelPackage(entry, count);
        EXPECT_EQ(entry.GetAttribute("archenabled", "").GetInt64(10, nullptr), c.enabled);
        // The counter starts at 0 and goes up by one for a fitting variant, so after a single
        // entry it equals the enabled flag.
        EXPECT_EQ(count, c.enabled);
        const std::string log = Log();
        if (c.logged == nullptr) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
    // An entry without bounds is not a variant. The 7, a value not among the 0 and 1 expected
    // above, shows that the attribute is left as it was.
    MXmlItem plain("files");
    MVariant seven;
    seven.SetString("7");
    plain.SetAttribute("archenabled", seven);
    int count = 0;
    mVantreel->SetArchitectureToKernelPackage(plain, count);
    EXPECT_EQ(Std(plain.GetAttribute("archenabled", "")), "7");
    EXPECT_EQ(count, 0);
}

TEST_F(VantreelPackages, NoneOrSeveralFittingVariantsFallBackToTheBaseline)
{
    // The names differ in case but stand for one kernel. At index 8, a is past its upper bound and
    // d is not for this system.
    LoadXmlText(mVantreel->InstallerDefinition,
                std::string("<c><files path=\"PKG/K/a\" name=\"Kernel\" archmax=\"avx2\"/><files "
                            "path=\"PKG/K/b\" name=\"KERNEL\" archmin=\"AVX2\"/>"
                            "<files path=\"PKG/K/c\" name=\"Kernel\" archmin=\"sse2\"/><files "
                            "path=\"PKG/K/d\" name=\"Kernel\" archmax=\"avx2\" "
                            "mac=\"0\"/></c>"));
    mVantreel->ArchitectureIndex = 8; // b and c fit
    mVantreel->FillPackageItems();
    // The fallback overrides the plain range test: a is enabled although 8 is beyond its bound,
    // and b is disabled although it fits.
    EXPECT_EQ(Enabled(Package("K_a")), 1);
    EXPECT_EQ(Enabled(Package("K_b")), 0);
    EXPECT_EQ(Enabled(Package("K_c")), 1);
    EXPECT_EQ(Enabled(Package("K_d")), 0); // never re-enabled
    std::string log = Log();
    EXPECT_NE(log.find("Internal installer error - more than one executable matches"), std::string::npos);
    EXPECT_NE(log.find("support@quorvane.com and send us information"), std::string::npos);
    EXPECT_NE(log.find("Instruction set support:"), std::string::npos);

    mLog = OpenTestLog();
    // A definition without any "files" element is the other way to have no fitting variant.
    LoadXmlText(mVantreel->InstallerDefinition, std::string("<c><directory id=\"x\" defaultmac=\"y\"/></c>"));
    mVantreel->FillPackageItems();
    EXPECT_TRUE(mVantreel->PackageItems.empty());
    log = Log();
    EXPECT_NE(log.find("The installer couldn't find executables for the architecture"), std::string::npos);
}

TEST_F(VantreelPackages, PackagePathsThatCouldLeaveTheirFolderAreRefused)
{
    // Refused are a path with "..", one with an empty folder name and an absolute one. The good
    // path comes last, which shows that a refusal does not end the fill.
    LoadXmlText(
        mVantreel->InstallerDefinition,
        std::string("<c><files path=\"PKG/../../../etc\"/><files path=\"PKG//x\"/><files path=\"/abs/p\"/>"
                    "<files path=\"PKG/Good/one\"/></c>"));
    mVantreel->FillPackageItems();
    ASSERT_EQ(mVantreel->PackageItems.size(), 1u);
    EXPECT_EQ(Std(mVantreel->PackageItems[0]->Name), "Good_one");
    const std::string log = Log();
    EXPECT_NE(log.find("    Package path \"PKG/../../../etc\" refused: not a plain relative path."),
              std::string::npos);
    EXPECT_NE(log.find("\"/abs/p\" refused"), std::string::npos);

    // A version text from the database is joined too: the local file keeps to the package's
    // folder, the server path is refused, a control character is refused everywhere.
    mLog = OpenTestLog();
    Vantreel::MPackageItem& item = *mVantreel->PackageItems[0];
    item.VersionText = "1/../../../../x";
    // Only the part after the last slash survives as the file name, here "x", and the folder is
    // the package's own.
    EXPECT_EQ(Std(item.GetLocalRelativePath()), "PKG/Good/one/x.pkg");
    EXPECT_FALSE(IsSafeServerPath(item.GetUrl()));
    item.VersionText = "17\x01";
    EXPECT_THROW((void)item.GetLocalRelativePath(), MException);
    // CheckDownloaded answers 0 and logs the refusal where GetLocalRelativePath throws.
    EXPECT_EQ(item.CheckDownloaded(), 0);
    EXPECT_NE(Log().find("refused: not a plain relative path"), std::string::npos);
}

TEST_F(VantreelPackages, PackageFoldersNeverTakeTheInstallersOwnNames)
{
    // The package cache lies below the settings folder: a package named after the state
    // records' folder would have its start-up clean-up delete every record.
    LoadXmlText(mVantreel->InstallerDefinition,
                std::string("<c><files path=\"Uninstall\"/><files path=\"uninstall/x\"/>"
                            "<files path=\"SettingsPackage.xml\"/><files path=\"PKG/Uninstall\"/></c>"));
    WriteBytes(mSettings + "/Uninstall/Plugins.state", "<state/>");
    WriteBytes(mSettings + "/Uninstall/Other_1.pkg", "not the cache's");
    mVantreel->FillPackageItems();
    // The reserved names count as the first folder only, and in any case: "uninstall/x" is
    // refused, while "PKG/Uninstall" is kept.
    ASSERT_EQ(mVantreel->PackageItems.size(), 1u);
    EXPECT_EQ(Std(mVantreel->PackageItems[0]->GetFolder(0)), "PKG/Uninstall");
    mVantreel->CleanUpPKGAndMD5Files();
    EXPECT_EQ(ReadBytes(mSettings + "/Uninstall/Plugins.state"), "<state/>");
    EXPECT_EQ(ReadBytes(mSettings + "/Uninstall/Other_1.pkg"), "not the cache's");
    const std::string log = Log();
    for (const char* path : {"Uninstall", "uninstall/x", "SettingsPackage.xml"})
        EXPECT_NE(log.find(std::string("Package path \"") + path + "\" refused: the installer's own folder."),
                  std::string::npos)
            << path;
}

TEST_F(VantreelPackages, DownloadedMeansTheFileAndItsSideFile)
{
    mVantreel->FillPackageItems();
    Vantreel::MPackageItem& item = Package("Presets_global");
    item.VersionText = "17.05";
    const std::string local = mSettings + "/PKG/Presets/global/Presets_global_17.05.pkg";
    std::filesystem::create_directories(mSettings + "/PKG/Presets/global");
    // The contents are arbitrary: the expected results depend on which of the two files exist, not
    // on a matching checksum.
    WriteBytes(local, "package");
    EXPECT_EQ(item.CheckDownloaded(), 0);
    WriteBytes(local + ".md5", "side");
    EXPECT_EQ(item.CheckDownloaded(), 1);
    EXPECT_NE(Log().find("File: " + local + " | downloaded: 0\r\n"), std::string::npos);

    // The file is gone, but Downloaded still holds the 1 of the check before, and a silent run
    // returns that.
    std::filesystem::remove(local);
    mVantreel->SilentInstall = true; // a silent run trusts the stored flag
    EXPECT_EQ(item.CheckDownloaded(), 1);
}

TEST_F(VantreelPackages, FlagsPersistInTheSettingsElement)
{
    mVantreel->FillPackageItems();
    Vantreel::MPackageItem& item = Package("Kernel_x64");
    EXPECT_EQ(item.Download + item.Downloaded + item.Install + item.Installed + item.Uninstall, 0);
    item.Download = 1;
    item.Install = 1;
    item.VersionText = "17.05";
    item.UpdateStatus();
    // The request itself stays set; a running installation only hides it, so ShouldDownload is 1
    // again afterwards.
    EXPECT_EQ(item.ShouldDownload(), 1);
    mVantreel->InstallationRunning = 1;
    EXPECT_EQ(item.ShouldDownload(), 0);
    mVantreel->InstallationRunning = 0;
    item.SetInstalled();
    EXPECT_EQ(item.Install, 0); // not started again until marked anew
    item.SetUninstall(1);
    EXPECT_EQ(item.ShouldUninstall(), 1);

    // A new controller reads what the element holds.
    mVantreel->FillPackageItems();
    // The fill rebuilt the list, so the item is looked up again and the earlier reference is no
    // longer used.
    const Vantreel::MPackageItem& again = Package("Kernel_x64");
    EXPECT_EQ(again.Installed, 1);
    EXPECT_EQ(again.Uninstall, 1);
    EXPECT_EQ(again.Download, 0);
    EXPECT_EQ(Std(again.VersionText), "17.05");
}

TEST_F(VantreelPackages, ProgressStaysInsideTheSlice)
{
    mVantreel->FillPackageItems();
    Vantreel::MPackageItem& item = *mVantreel->PackageItems[0];
    // The result is min + (max - min) * done / total, with the share held between 0 and 1: 0.2 +
    // 0.4 * 5 / 10 = 0.4. A total of 0 counts as finished and gives max, and an upper end of 1.2
    // is cut to 1.0.
    struct
    {
        float min, max, done, total, expected;
    } cases[] = {{0.2f, 0.6f, 5, 10, 0.4f},  {0.2f, 0.6f, 20, 10, 0.6f}, {0.2f, 0.6f, 0, 0, 0.6f},
                 {0.5f, 1.2f, 10, 10, 1.0f}, {0.2f, 0.6f, -5, 10, 0.2f}, {0.2f, 0.6f, 1, 0, 0.6f}};
    for (const auto& c : cases) {
        item.MinProgress = c.min;
        item.MaxProgress = c.max;
        EXPECT_FLOAT_EQ(item.GetProgress(c.done, c.total), c.expected) << c.done << "/" << c.total;
    }
}

} // namespace
