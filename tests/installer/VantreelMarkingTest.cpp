// Package needs, marking, versions, version modes, the update check, progress slices, clean-ups
// and the checks before installing: tables over the demo catalogue and small synthetic items.
#include "gui/core/MWindows.h"
#include "installer/catalogue/MCompareVersions.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "kernel/MCompany.h"
#include "tests/installer/ControllerBoxes.h"
#include "tests/installer/QueueTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace CatalogueAttributes;

class VantreelMarking : public QueueTestBase
{
protected:
    void SetUp() override { LoadController(DemoTree() + "/download"); }

    /// Marks every package and plug-in installed at the version given.
    void InstallAll(const char* version, std::initializer_list<const char*> plugins)
    {
        for (const auto& item : v->PackageItems) {
            if (Std(item->Name) == "Kernel_x64avx2")
                continue;
            item->Installed = 1;
            item->VersionText = version;
        }
        for (const char* name : plugins)
            Plugin(name).Installed = 1;
    }

    /// A package over a catalogue entry of the given text, kept by the test.
    Vantreel::MPackageItem& MakePackage(const std::string& name, const std::string& flags,
                                        const std::string& entry)
    {
        mEntries.push_back(std::make_unique<MXmlItem>());
        LoadXmlText(*mEntries.back(), entry.empty() ? "<files/>" : entry);
        mEntries.push_back(std::make_unique<MXmlItem>("item"));
        mPackages.push_back(std::make_unique<Vantreel::MPackageItem>(
            *v, *mEntries[mEntries.size() - 2], *mEntries.back(), nullptr, Utf8(name), "PKG/x", Utf8(flags)));
        return *mPackages.back();
    }
    Vantreel::MPluginItem MakePlugin(const std::string& entry)
    {
        mEntries.push_back(std::make_unique<MXmlItem>());
        LoadXmlText(*mEntries.back(), entry);
        mEntries.push_back(std::make_unique<MXmlItem>("item"));
        return Vantreel::MPluginItem(*v, *mEntries[mEntries.size() - 2], *mEntries.back(), "c", 0);
    }
    static std::string Join(const MStringList& list)
    {
        std::string out;
        for (int i = 0; i < list.GetCount(); ++i)
            out += (i > 0 ? "," : "") + Std(list[i]);
        return out;
    }

    std::vector<std::unique_ptr<MXmlItem>> mEntries;
    std::vector<std::unique_ptr<Vantreel::MPackageItem>> mPackages;
};

struct NeedsCase
{
    const char* package;
    const char* flags;
    const char* entry;
    int installed;
    const char* plugin;
    int installAll, optional, cloud;
    bool needed;
    const char* detect;
};

constexpr char kZyxt[] = "<item name=\"Zyxt\" flags=\"zyxt\"/>";
constexpr char kOrbisynth[] =
    "<item name=\"Orbisynth\" flags=\"orx\" needspkg=\"Samples_Orb\">Orbisynth;OrbisynthMB</item>";

const NeedsCase kNeeds[] = {
    // Shared packages: the plug-ins package records the plug-in, with or without installAll.
    {"ROREradozo_binx64", "global", "", 1, kZyxt, 0, 0, 0, true, "Zyxt"},
    {"ROREradozo_binx64", "uglobal", "", 0, kOrbisynth, 1, 0, 0, true, "Orbisynth,OrbisynthMB"},
    {"Kernel_x64", "global", "<files name=\"Kernel\"/>", 1, kZyxt, 0, 0, 0, false, ""},
    {"Kernel_x64", "global", "<files name=\"Kernel\"/>", 0, kZyxt, 0, 0, 0, true, ""},
    {"Kernel_x64", "global", "<files name=\"Kernel\" archenabled=\"0\"/>", 1, kZyxt, 0, 0, 0, false, ""},
    {"REDIST_x", "global", "", 0, kZyxt, 0, 0, 1, false, ""},
    {"REDIST_x", "global", "", 0, kZyxt, 0, 0, 0, true, ""},
    {"USER_PRESETS_BYPLUGIN", "global", "", 1, kZyxt, 0, 0, 0, false, ""},
    {"Data", "global", "<files name=\"Global data\"/>", 1, kZyxt, 0, 0, 0, false, ""},
    {"Presets_global", "global", "<files name=\"Presets\"/>", 1, kZyxt, 0, 0, 0, true, ""},
    // Per-plug-in data: needed always, recorded unless installAll.
    {"Data_byplugin", "gbypluginname", "", 1, kOrbisynth, 0, 0, 0, true, "Orbisynth,OrbisynthMB"},
    {"Data_byplugin", "ubypluginname", "", 0, kOrbisynth, 1, 0, 0, true, ""},
    // The sampler's optional data.
    {"Samples_Orb", "orxoptional", "", 1, kZyxt, 0, 1, 0, false, ""},
    {"Samples_Orb", "orxoptional", "", 0, kZyxt, 0, 1, 1, false, ""},
    {"Samples_Orb", "orxoptional", "", 0, kOrbisynth, 0, 1, 1, true, ""},
    {"Samples_Orb", "orxoptional", "", 0, kZyxt, 0, 1, 0, true, ""},
    // Without the tick it is an ordinary package: named after the plug-in or its needs.
    {"Samples_Orb", "orxoptional", "", 1, kOrbisynth, 0, 0, 0, true, ""},
    {"Samples_Orb", "orxoptional", "", 0, kZyxt, 0, 0, 0, false, ""},
    {"Zyxt_Data", "", "", 1, kZyxt, 0, 0, 0, true, ""},
    {"Zyxt_Data", "zyxt", "", 1, kZyxt, 0, 0, 0, false, ""},
    {"Zyxt_Data", "zyxt", "", 0, kZyxt, 0, 0, 0, true, ""},
    {"Other", "", "", 0, "<item name=\"Plain\" flags=\"y\"/>", 0, 0, 0, false, ""},
    {"Other", "", "", 0, "<item name=\"Plain\"/>", 0, 0, 0, true, ""}, // both without flags
    {"Other", "x", "", 0, "<item name=\"Plain\" flags=\"x\"/>", 0, 0, 0, true, ""},
    // installAll: what is not installed, and of Pellomir's only the plug-in's own.
    {"Other", "", "", 0, kZyxt, 1, 0, 0, true, ""},
    {"Other", "", "", 1, kZyxt, 1, 0, 0, false, ""},
    {"Pellomir_Orbisynth", "", "", 0, kZyxt, 1, 0, 0, false, ""},
    {"Pellomir_Zyxt", "", "", 0, kZyxt, 1, 0, 0, true, ""},
};

TEST_F(VantreelMarking, NeedsPackageFollowsTheKindOfPackage)
{
    for (const NeedsCase& c : kNeeds) {
        SCOPED_TRACE(std::string(c.package) + " / " + c.flags + " / " + c.plugin);
        Vantreel::MPackageItem& package = MakePackage(c.package, c.flags, c.entry);
        package.Installed = static_cast<char>(c.installed);
        const Vantreel::MPluginItem plugin = MakePlugin(c.plugin);
        v->DAZurevUdevev = c.cloud != 0;
        EXPECT_EQ(
            plugin.NeedsPackage(package, static_cast<char>(c.installAll), static_cast<char>(c.optional)),
            c.needed);
        EXPECT_EQ(Join(package.DetectItems), c.detect);
    }
    // A package disabled for this processor is no longer counted installed.
    EXPECT_EQ(mPackages[4]->Installed, 0);
}

TEST_F(VantreelMarking, AddDetectItemsRecordsInstalledPluginsOnThePluginsPackage)
{
    Vantreel::MPackageItem& plugins = MakePackage("ROREradozo_binx64", "global", "");
    Vantreel::MPackageItem& perPlugin = MakePackage("Data", "gbypluginname", "");
    Vantreel::MPluginItem installed = MakePlugin(kOrbisynth);
    installed.Installed = 1;
    const Vantreel::MPluginItem other = MakePlugin(kZyxt);
    for (const Vantreel::MPluginItem* plugin :
         {static_cast<const Vantreel::MPluginItem*>(&installed), &other}) {
        plugin->AddDetectItemsToPackage(plugins, 1);
        plugin->AddDetectItemsToPackage(perPlugin, 1);
    }
    EXPECT_EQ(Join(plugins.DetectItems), "Orbisynth,OrbisynthMB");
    EXPECT_EQ(Join(perPlugin.DetectItems), "");
    other.AddDetectItemsToPackage(perPlugin, 0);
    EXPECT_EQ(Join(perPlugin.DetectItems), "Zyxt");
}

struct MarkCase
{
    const char* name;
    std::vector<const char*> selected;
    std::vector<const char*> installed; // plug-ins; their packages are installed at 17.05
    int reinstall, force, optional;
    bool result;
    const char* queued;
    const char* install;   // plug-ins marked Install
    const char* uninstall; // plug-ins marked Uninstall
};

TEST_F(VantreelMarking, MarkingQueuesThePackagesTheChoiceNeeds)
{
    const MarkCase cases[] = {
        {"one new plug-in",
         {"Zyxt"},
         {},
         0,
         0,
         0,
         true,
         "ROREradozo_binx64@17.05[Zyxt] Kernel_x64@17.05[] Presets_global@17.05[]",
         "Zyxt",
         ""},
        {"with the optional data",
         {"Orbisynth"},
         {},
         0,
         0,
         1,
         true,
         "ROREradozo_binx64@17.05[Orbisynth,OrbisynthMB] Kernel_x64@17.05[] Presets_global@17.05[] "
         "Samples_Orbisynth@17.05[]",
         "Orbisynth",
         ""},
        {"a plug-in for all: everything not installed",
         {"Beatwright"},
         {},
         0,
         0,
         0,
         true,
         "ROREradozo_binx64@17.05[Beatwright] Kernel_x64@17.05[] Presets_global@17.05[] "
         "Samples_Orbisynth@17.05[]",
         "Beatwright",
         ""},
        {"installed and chosen: nothing", {"Zyxt"}, {"Zyxt"}, 0, 0, 0, false, "", "", ""},
        {"deselected: removed from the plug-ins package",
         {"Zyxt"},
         {"Zyxt", "Orbisynth"},
         0,
         0,
         0,
         true,
         "ROREradozo_binx64@17.05[]",
         "",
         "Orbisynth"},
        {"repair: every installed package again",
         {"Zyxt"},
         {"Zyxt"},
         1,
         0,
         0,
         true,
         "ROREradozo_binx64@17.05[Zyxt] Kernel_x64@17.05[] Presets_global@17.05[] Samples_Orbisynth@17.05[]",
         "Zyxt",
         ""},
        {"forced download",
         {"Zyxt"},
         {},
         0,
         1,
         0,
         true,
         "ROREradozo_binx64@17.05[Zyxt] Kernel_x64@17.05[] Presets_global@17.05[]",
         "Zyxt",
         ""},
        {"nothing chosen, nothing installed", {}, {}, 0, 0, 0, false, "", "", ""},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        v->CheckForUpdates();
        if (!c.installed.empty())
            for (const auto& item : v->PackageItems)
                if (Std(item->Name) != "Kernel_x64avx2")
                    item->Installed = 1;
        for (const char* name : c.installed)
            Plugin(name).Installed = 1;
        for (const char* name : c.selected)
            Select(name);
        v->CheckORXInstrBox = static_cast<char>(c.optional);
        char result;
        {
            MLockerT<1> locker(v->PackageListLock);
            result = v->MarkRightPackagesForInstallOrUninstall(static_cast<char>(c.reinstall),
                                                               static_cast<char>(c.force));
        }
        EXPECT_EQ(result != 0, c.result);
        EXPECT_EQ(Queued(), c.queued);
        std::string install, uninstall;
        for (const auto& plugin : v->PluginItems) {
            if (plugin.Install)
                install += (install.empty() ? "" : ",") + Std(plugin.Name);
            if (plugin.Uninstall)
                uninstall += (uninstall.empty() ? "" : ",") + Std(plugin.Name);
        }
        EXPECT_EQ(install, c.install);
        EXPECT_EQ(uninstall, c.uninstall);
        for (const auto& item : v->PackageItems) {
            // A repair and a forced download fetch the side files again; nothing else does.
            const bool refresh = (c.reinstall || c.force) && item->Install;
            EXPECT_EQ(item->RefreshSecurityInfo != 0, refresh) << Std(item->Name);
            EXPECT_EQ(item->Downloaded == 0 || !c.force || !item->Install, true);
        }
        EXPECT_EQ(Package("Kernel_x64avx2").Download, 0); // disabled for the baseline processor
    }
}

TEST_F(VantreelMarking, InstallChangeWithNothingSelectedOrInstalledIsAnError)
{
    ControllerBoxes boxes;
    boxes.Attach(v);
    boxes.Expect(1);
    v->InstallChangeSelectedPlugins(0, 0);
    const std::vector<std::string> errors = boxes.TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "No plugin or instrument is selected for install!\nYou have to select some i.e. by "
                         "clicking its image or using some bundle.");
    EXPECT_EQ(v->RunKind, 0);
    EXPECT_EQ(Queued(), "");
}

TEST_F(VantreelMarking, AChangedFormatTickQueuesTheInstalledPluginsPackage)
{
    v->CheckForUpdates();
    Package("ROREradozo_binx64").Installed = 1;
    Plugin("Zyxt").Installed = 1;
    Select("Zyxt");
    v->CheckAAXBox = 0;
    MLockerT<1> locker(v->PackageListLock);
    EXPECT_EQ(v->MarkRightPackagesForInstallOrUninstall(0, 0), 1);
    EXPECT_EQ(Queued(), "ROREradozo_binx64@17.05[]");
    EXPECT_FALSE(v->InstallProcessing.AAXEnabled);
    // A silent run under the cloud flag installs VST3 and AU only, whatever the ticks.
    v->SilentInstall = true;
    v->DAZurevUdevev = true;
    v->SetRunFormats();
    EXPECT_FALSE(v->InstallProcessing.VSTEnabled || v->InstallProcessing.AAXEnabled);
    EXPECT_TRUE(v->InstallProcessing.VST3Enabled && v->InstallProcessing.AUEnabled);
}

TEST_F(VantreelMarking, UninstallAllMarksInstalledPackagesWithEveryPluginsNames)
{
    InstallAll("17.05", {"Zyxt"});
    Package("Presets_global").Installed = 0;
    {
        MLockerT<1> locker(v->PackageListLock);
        v->MarkAllPkgsandPluginsForUninstall();
    }
    EXPECT_EQ(v->RunKind, 2);
    EXPECT_FLOAT_EQ(v->RunTotal, 3.0f);
    EXPECT_EQ(Package("Presets_global").Uninstall, 0);
    EXPECT_EQ(Package("Kernel_x64").Uninstall, 1);
    EXPECT_EQ(Join(Package("ROREradozo_binx64").DetectItems), "Orbisynth,OrbisynthMB,Zyxt,Beatwright");
    for (const auto& plugin : v->PluginItems)
        EXPECT_EQ(plugin.Uninstall, 1);

    // "/uninstall" takes only the plug-ins package: without names (a window run) with every
    // plug-in's, with names only theirs.
    for (const char* names : {"", "Zyxt"}) {
        SCOPED_TRACE(names);
        SetUp();
        InstallAll("17.05", {"Zyxt"});
        v->SilentUninstall = true;
        if (*names != 0)
            v->SilentInstallList.Add(names);
        MLockerT<1> locker(v->PackageListLock);
        v->MarkAllPkgsandPluginsForUninstall();
        EXPECT_EQ(Package("ROREradozo_binx64").Uninstall, 1);
        EXPECT_EQ(Package("Kernel_x64").Uninstall, 0);
        EXPECT_EQ(Join(Package("ROREradozo_binx64").DetectItems),
                  *names != 0 ? "Zyxt" : "Orbisynth,OrbisynthMB,Zyxt,Beatwright");
    }
}

// --- Versions ----------------------------------------------------------------------------------

struct VersionsCase
{
    const char* entries;
    int beta;
    const char* offered;
    int newerBeta;
};

TEST_F(VantreelMarking, TheOfferedVersionFollowsTimesAndTheBetaSwitch)
{
    const VersionsCase cases[] = {
        {"<v version=\"17.04\" time=\"2026-01-01 00:00:00\"/><v version=\"17.05b\" beta=\"1\" "
         "time=\"2026-02-01 00:00:00\"/>",
         0, "17.04", 1},
        {"<v version=\"17.04\" time=\"2026-01-01 00:00:00\"/><v version=\"17.05b\" beta=\"1\" "
         "time=\"2026-02-01 00:00:00\"/>",
         1, "17.05b", 1},
        {"<v version=\"17.04\" time=\"2026-03-01 00:00:00\"/><v version=\"17.05b\" beta=\"1\" "
         "time=\"2026-02-01 00:00:00\"/>",
         1, "17.04", 7}, // an older beta is never offered and leaves the mark as it was
        {"<v version=\"17.06b\" beta=\"1\" time=\"2026-02-01 00:00:00\"/>", 0, "17.06b", 1},
        // An entry whose time is no date, or missing, is skipped: the others still count.
        {"<v version=\"17.04\" time=\"2026-01-01 00:00:00\"/><v version=\"17.05\" time=\"yesterday\"/>"
         "<v version=\"17.06\"/>",
         0, "17.04", 0},
    };
    for (const VersionsCase& c : cases) {
        SCOPED_TRACE(c.entries);
        MXmlItem database;
        LoadXmlText(database, std::string("<packages name=\"P\">") + c.entries + "</packages>");
        Vantreel::MPackageItem& package = MakePackage("P", "", "");
        package.DatabaseEntry = &database;
        package.NewerBetaAvailable = 7;
        package.CheckAvailableVersions(static_cast<char>(c.beta));
        EXPECT_EQ(Std(package.UpdateVersionText), c.offered);
        EXPECT_EQ(package.NewerBetaAvailable, c.newerBeta);
    }
    Vantreel::MPackageItem& missing = MakePackage("Q", "", "");
    missing.CheckAvailableVersions(0);
    EXPECT_EQ(Std(missing.UpdateVersionText), "n.a.");
    MXmlItem timeless;
    LoadXmlText(timeless, "<packages><v version=\"1\" size=\"5\"/></packages>");
    missing.DatabaseEntry = &timeless;
    missing.CheckAvailableVersions(0);
    // No entry with a usable time: nothing is offered, as for a package the database lacks.
    EXPECT_EQ(Std(missing.UpdateVersionText), "n.a.");
}

TEST_F(VantreelMarking, UpdateAvailabilityComparesComponentsByTwoCharactersAndASuffix)
{
    const struct
    {
        const char *installed, *stable, *beta;
        int betaAllowed;
        bool update;
    } cases[] = {
        {"17.03", "17.04", "", 0, true},
        {"17.05", "17.04", "", 0, false},
        {"17.04", "17.04b", "", 0, true},
        {"17.100", "17.99", "", 0, true},
        {"17.05", "17.05.01", "", 0, false},
        {"17.05", "17.05", "17.06b", 1, true},
        {"17.05", "17.05", "17.06b", 0, false},
        {"17.07", "17.05", "17.06b", 1, false},
        {"", "17.05", "", 0, false},
    };
    Vantreel::MPackageItem& package = MakePackage("P", "", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " " + c.stable + " " + c.beta);
        package.VersionText = c.installed;
        package.StableVersion = c.stable;
        package.BetaVersion = c.beta;
        EXPECT_EQ(package.IsPackageUpdateAvailable(static_cast<char>(c.betaAllowed)), c.update);
    }
}

TEST_F(VantreelMarking, AFixedVersionTakesTheNewestStableNotNewerThanIt)
{
    MXmlItem database;
    LoadXmlText(database, "<packages><v version=\"17.01\" size=\"1\" time=\"2026-01-01 00:00:00\"/>"
                          "<v version=\"17.03\" size=\"3\" time=\"2026-01-01 00:00:00\"/>"
                          "<v version=\"17.04b\" beta=\"1\" size=\"4\" time=\"2026-01-01 00:00:00\"/>"
                          "<v version=\"17.05\" size=\"5\" time=\"2026-01-01 00:00:00\"/></packages>");
    Vantreel::MPackageItem& package = MakePackage("P", "", "");
    package.DatabaseEntry = &database;
    const struct
    {
        const char *fixed, *version;
        float size;
    } cases[] = {{"17.03", "17.03", 3}, {"17.04", "17.03", 3}, {"17.05", "17.05", 5}, {"16.00", "keep", 0}};
    for (const auto& c : cases) {
        package.VersionText = "keep";
        package.PackageSize = 0;
        package.SetManualVersion(c.fixed);
        EXPECT_EQ(Std(package.VersionText), c.version) << c.fixed;
        EXPECT_FLOAT_EQ(package.PackageSize, c.size) << c.fixed;
    }
}

// --- The update check and the version modes ------------------------------------------------------

TEST_F(VantreelMarking, TheUpdateCheckInTheThreeModes)
{
    const struct
    {
        const char* name;
        int mode;      // switcher index: 0 "17.04", 2 "Latest", 3 "Latest + beta"
        int automatic; // "Auto plugin updates"
        bool answer;
        bool started;
        const char* queued;
        int questions;
    } cases[] = {
        {"Latest, automatic", 2, 1, true, true,
         "ROREradozo_binx64@17.05[Zyxt] Kernel_x64@17.05[] Presets_global@17.05[]", 0},
        {"Latest + beta", 3, 1, true, true,
         "ROREradozo_binx64@17.06b[Zyxt] Kernel_x64@17.06b[] Presets_global@17.06b[]", 0},
        {"Latest, asked, yes", 2, 0, true, true,
         "ROREradozo_binx64@17.05[Zyxt] Kernel_x64@17.05[] Presets_global@17.05[]", 1},
        {"Latest, asked, no", 2, 0, false, false, "", 1},
        {"a fixed version", 0, 1, true, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InstallAll("17.04", {"Zyxt"});
        Package("Samples_Orbisynth").Installed = 0;
        v->MSwitcherPluginVersion = v->PreviousMSwitcherPluginVersion = c.mode;
        v->CheckAutoPkgUpdateBox = static_cast<char>(c.automatic);
        mAnswer = c.answer;
        EXPECT_EQ(v->CheckForUpdates(), c.started);
        EXPECT_EQ(Queued(), c.queued);
        EXPECT_EQ(static_cast<int>(mQuestions.size()), c.questions);
        EXPECT_EQ(v->RunKind, c.started ? 3 : 0);
        if (!c.started) {
            EXPECT_EQ(Std(Package("Kernel_x64").VersionText), "17.04"); // kept
        }
        EXPECT_EQ(Package("Samples_Orbisynth").Download, 0); // not installed: never queued by an update
        mQuestions.clear();
    }
    // Nothing installed: nothing starts, whatever the server offers.
    SetUp();
    EXPECT_FALSE(v->CheckForUpdates());
    EXPECT_NE(Log().find(" No update for any package is available.\n"), std::string::npos);
}

TEST_F(VantreelMarking, VersionModeChangesQueueWhatChanges)
{
    const struct
    {
        const char* name;
        int to;
        bool answer;
        const char* queued;
        int reinstallOnly; // of the plug-ins package
    } cases[] = {
        {"to Latest + beta", 3, true,
         "ROREradozo_binx64@17.06b[Zyxt] Kernel_x64@17.06b[] Presets_global@17.06b[]", 0},
        {"to 17.04", 0, true, "ROREradozo_binx64@17.04[Zyxt] Kernel_x64@17.04[] Presets_global@17.04[]", 0},
        {"to 17.05: only the plug-ins package, unchanged", 1, true, "ROREradozo_binx64@17.05[Zyxt]", 1},
        {"declined", 0, false, "", 0},
        {"the mode in force", 2, true, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        v->CheckForUpdates();
        InstallAll("17.05", {"Zyxt"});
        Select("Orbisynth"); // not installed: loses its selection
        v->MSwitcherPluginVersion = c.to;
        mAnswer = c.answer;
        v->OnPluginVersionChange();
        EXPECT_EQ(Queued(), c.queued);
        EXPECT_EQ(Package("ROREradozo_binx64").ReinstallOnly, c.reinstallOnly);
        const bool applied = c.answer && c.to != 2;
        EXPECT_EQ(mQuestions.size(), c.to == 2 ? 0u : 1u);
        EXPECT_EQ(v->MSwitcherPluginVersion, applied ? c.to : 2);
        EXPECT_EQ(v->PreviousMSwitcherPluginVersion, applied ? c.to : 2);
        EXPECT_EQ(v->RunKind, applied ? 3 : 0);
        EXPECT_EQ(mTiles[0].selected, !applied);
        if (applied) {
            EXPECT_NE(mQuestions[0].find(c.to == 3 ? "automatic mode with beta enabled" : "manual version"),
                      std::string::npos);
        }
    }
    // Offline, the offline data's target is applied without a question.
    SetUp();
    v->CheckForUpdates();
    InstallAll("17.05", {"Zyxt"});
    v->OfflineMode = true;
    SetText(v->PackageDatabase, "TargetVersion", "Latest + beta");
    v->OnPluginVersionChange();
    EXPECT_TRUE(mQuestions.empty());
    EXPECT_EQ(v->MSwitcherPluginVersion, 3);
    EXPECT_EQ(Std(Package("Kernel_x64").VersionText), "17.06b");
    SetText(v->PackageDatabase, "TargetVersion", "16.99");
    v->OnPluginVersionChange();
    EXPECT_EQ(v->MSwitcherPluginVersion, -1);
}

// --- Progress, clean-ups ------------------------------------------------------------------------

TEST_F(VantreelMarking, ProgressSlicesFollowSizesOrShareEquallyWhenThereAreNone)
{
    const struct
    {
        float sizes[3];
        float ends[3];
    } cases[] = {{{100, 300, 600}, {0.07f, 0.28f, 0.7f}}, {{0, 0, 0}, {0.7f / 3, 1.4f / 3, 0.7f}}};
    for (const auto& c : cases) {
        int k = 0;
        for (const auto& item : v->PackageItems) {
            item->Install = k < 3 && Std(item->Name) != "Kernel_x64avx2";
            if (item->Install)
                item->PackageSize = c.sizes[k++];
        }
        v->InitializePkgsProgress(0, 0);
        float start = 0;
        k = 0;
        for (const auto& item : v->PackageItems) {
            if (!item->Install) {
                EXPECT_EQ(item->MinProgress, 0.0f);
                EXPECT_EQ(item->MaxProgress, 1.0f);
                continue;
            }
            EXPECT_FLOAT_EQ(item->MinProgress, start);
            EXPECT_NEAR(item->MaxProgress, c.ends[k++], 1e-6);
            start = item->MaxProgress;
        }
        EXPECT_FLOAT_EQ(v->RunTotal, 3.0f);
        EXPECT_EQ(Package("Presets_global").IsLast(), 1);
    }
}

TEST_F(VantreelMarking, CleanUpsKeepTheCurrentPackageAndNeverThrow)
{
    v->CheckForUpdates();
    const std::string folder = mSettings + "/PKG/Presets/global";
    fs::create_directories(folder + "/sub");
    // Only the names the downloads of this package gave go: not a file of the user's, nor
    // another package's sharing the folder.
    for (const char* name : {"Presets_global_17.05.pkg", "PRESETS_GLOBAL_17.05.PKG.MD5",
                             "Presets_global_17.04.pkg", "Presets_global_17.04.pkg.md5", "stray.txt",
                             "Presets_global_.pkg", "Other_17.04.pkg", "sub/kept.md5"})
        WriteBytes(folder + "/" + name, "x");
    WriteBytes(mSettings + "/top.md5", "x");
    WriteBytes(mSettings + "/TOP2.MD5", "x");
    v->CleanUpPKGAndMD5Files();
    v->CleanUpMD5Files();
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        left.push_back(fs::relative(entry.path(), folder).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Other_17.04.pkg", "PRESETS_GLOBAL_17.05.PKG.MD5",
                                              "Presets_global_.pkg", "Presets_global_17.05.pkg", "stray.txt",
                                              "sub", "sub/kept.md5"}));
    EXPECT_FALSE(fs::exists(mSettings + "/top.md5"));
    EXPECT_FALSE(fs::exists(mSettings + "/TOP2.MD5"));
}

// --- Old installations and essential add-ons --------------------------------------------------

TEST_F(VantreelMarking, OldInstallationsAreFoundThroughTheLookupAndRemovedByName)
{
    const std::string data = Std(MFile::SystemPath::Get(MFile::SystemPath::data));
    const std::string old = SandboxRoot() + "/old/Quorvane/Audio Plugins/Old Synth";
    const std::string elsewhere = SandboxRoot() + "/old/Other/Old Drums";
    for (const std::string& folder : {old, elsewhere}) {
        fs::create_directories(folder);
        WriteBytes(folder + "/setup.state", "");
    }
    fs::create_directories(data);
    MXmlItem registry(MStringT<60>("Installations"));
    SetText(registry.AddSubItem(MStringT<60>("oldsynth")), "path", Utf8(old));
    SetText(registry.AddSubItem(MStringT<60>("OldDrums")), "path", Utf8(elsewhere));
    registry.SaveMBX(MFile::GetSystemInstallationFile(), 1);
    // A name from the server that climbs out of the programs folder reaches nothing, even a
    // folder that looks like the maker's.
    ASSERT_EQ(Std(MFile::SystemPath::Get(MFile::SystemPath::programfiles)), SandboxRoot() + "/root/opt");
    const std::string victim = SandboxRoot() + "/victim/Quorvane/Audio Plugins/Victim";
    fs::create_directories(victim);
    WriteBytes(victim + "/setup.state", "");
    WriteBytes(victim + "/mine.txt", "mine");
    LoadXmlText(v->InstallerDefinition,
                "<c><uninstall>Old Synth</uninstall><uninstall>Old Drums</uninstall>"
                "<uninstall>Never Installed</uninstall>"
                "<uninstall>../../../victim/Quorvane/Audio Plugins/Victim</uninstall></c>");
    // The old shared data folder: only its known parts go.
    const std::string shared = data + "/" + MCompany;
    for (const char* folder : {"ReverbDevices", "Presets", "DATA", "LIB"})
        fs::create_directories(shared + "/" + folder);
    for (const char* file : {"Kit.presets", "cacert.pem", "LIB/Vantreel.exe", "LIB/old.dylib"})
        WriteBytes(shared + "/" + file, "x");

    char flag = 0;
    mAnswer = false;
    EXPECT_TRUE(v->CheckAnyOldInstallationExist(flag));
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(mQuestions.size(), 1u);
    EXPECT_EQ(mQuestions[0], "Vantreel needs to uninstall the following software from your computer.\n\n"
                             "Old Synth\n\nDo you want to proceed?");
    EXPECT_TRUE(fs::exists(old));

    mAnswer = true;
    flag = 0;
    EXPECT_FALSE(v->CheckAnyOldInstallationExist(flag));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(elsewhere)); // not below the maker's old plug-in folder
    EXPECT_EQ(ReadBytes(victim + "/mine.txt"), "mine");
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(shared))
        left.push_back(fs::relative(entry.path(), shared).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"LIB", "LIB/Vantreel.exe", "Presets", "cacert.pem"}));

    // Nothing left to find: no question.
    mQuestions.clear();
    EXPECT_FALSE(v->CheckAnyOldInstallationExist(flag));
    EXPECT_TRUE(mQuestions.empty());
    EXPECT_NE(Log().find(" No previous version <v17 of installation found.\n"), std::string::npos);
}

TEST_F(VantreelMarking, EssentialAddOnsAreOfferedInInteractiveRunsOnly)
{
    Vantreel::MItem& kit = *v->AddonItems[0];
    SetInt8(kit.Entry, "essential", 1);
    mAnswer = true;
    // The instrument folders are set and differ: the pack may be queued.
    v->BeatwrightFactoryPath = "/srv/Beatwright";
    MWindows::SampleRoot = "/srv/Samples";
    v->InstallEssentialAddOn("Zyxt");
    EXPECT_TRUE(mQuestions.empty());
    v->SilentInstall = true;
    v->InstallEssentialAddOn("Beatwright");
    EXPECT_TRUE(mQuestions.empty());
    v->SilentInstall = false;
    v->InstallEssentialAddOn("beatwright");
    ASSERT_EQ(mQuestions.size(), 1u);
    EXPECT_EQ(mQuestions[0],
              "beatwright plugin requires pack (Vintage Kit) in order to work properly. Do you want "
              "to install it now?");
    EXPECT_EQ(kit.Download + kit.Install, 2);
    v->InstallEssentialAddOn("Orbisynth"); // queued already: not asked again
    EXPECT_EQ(mQuestions.size(), 1u);
}

} // namespace

namespace {

class RecordingInstaller : public Vantreel::MAddonInstaller
{
public:
    void InstallBeatwrightPack(const MStringT<60>& path, const MStringT<60>& name) override
    {
        calls.push_back("pack " + Std(name) + " " + Std(MPathFormat<0>::ExtractFileName(path)));
    }
    void InstallProduct(const MStringT<60>& path, const MStringT<60>& name) override
    {
        calls.push_back("product " + Std(name) + " " + Std(MPathFormat<0>::ExtractFileName(path)));
    }
    std::vector<std::string> calls;
};

TEST_F(VantreelMarking, AddOnFilesAreMatchedToTheirItemAndHandedToTheirInstaller)
{
    RecordingInstaller installer;
    v->AddonInstaller = &installer;
    const std::string folder = FreshFolder("-files");
    const std::string none = "matched none of the listed addons";
    const struct
    {
        const char* file;
        const char* source; // the demo add-on file copied, else bytes are written
        const char* bytes;
        const char* call;   // what the installer was asked, empty: nothing
        const char* status; // the status text afterwards
        bool listed;        // false: the box says it matched no listed add-on
    } cases[] = {
        // Without a name of its own a file is known by its file name.
        {"VintageKit_3.beatwrightpack", nullptr, "x", "pack Vintage Kit VintageKit_3.beatwrightpack",
         "Installation of Vintage Kit addon finished successfully.", true},
        {"Other.MPRODUCT", nullptr, "x", "product Other Other.MPRODUCT",
         "Installation of Other addon finished successfully.", false},
        // The name a file carries wins over its file name; the kind must agree.
        {"Choirs (copy).mproduct", "OrbisynthChoirs.mproduct", "",
         "product Orbisynth Choirs Choirs (copy).mproduct",
         "Installation of Orbisynth Choirs addon finished successfully.", true},
        {"VintageKit_2.MPRODUCT", "OrbisynthChoirs.mproduct", "",
         "product Orbisynth Choirs VintageKit_2.MPRODUCT",
         "Installation of Orbisynth Choirs addon finished successfully.", true},
        {"OrbisynthChoirs.mproduct", "VintageKit.beatwrightpack", "",
         "product Vintage Kit OrbisynthChoirs.mproduct",
         "Installation of Vintage Kit addon finished successfully.", false},
        {"Empty.mproduct", nullptr, "", "",
         "Installation of Empty addon failed. Addon installation file is empty. ", true},
        {"Odd.zip", nullptr, "x", "", "Installation of Odd addon failed. Unknown addon type zip", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        installer.calls.clear();
        mInfos.clear();
        if (c.source != nullptr)
            fs::copy_file(DemoFile(std::string("addons/") + c.source), folder + "/" + c.file);
        else
            WriteBytes(folder + "/" + c.file, c.bytes);
        {
            MLockerT<1> locker(v->MainLock);
            v->ManualAddonFiles.Add(Utf8(folder + "/" + c.file));
        }
        // A chosen file goes before a queued package.
        Package("Kernel_x64").Queue();
        v->ProcessOne();
        EXPECT_EQ(Package("Kernel_x64").Download, 1);
        EXPECT_EQ(installer.calls.empty() ? std::string() : installer.calls[0], c.call);
        MLockerT<1> locker(v->CurrentDownload.lock);
        EXPECT_EQ(Std(v->CurrentDownload.statusText).rfind(c.status, 0), 0u)
            << Std(v->CurrentDownload.statusText);
        EXPECT_EQ(v->AddonInstallationRunning, 0);
        ASSERT_EQ(mInfos.size(), c.listed ? 0u : 1u);
        if (!c.listed) {
            EXPECT_NE(mInfos[0].find(std::string(c.file) + " " + none), std::string::npos) << mInfos[0];
        }
    }
    // The file of an update installs as its add-on, at that update's version; a renamed file
    // as the list's own file.
    const Vantreel::MItem& kit = *v->AddonItems[0];
    EXPECT_EQ(kit.Installed, 1);
    EXPECT_EQ(kit.Version, 3);
    EXPECT_EQ(v->AddonItems[1]->Installed, 1);
    EXPECT_EQ(v->AddonItems[1]->Version, 1);
}

} // namespace
