// The definition's rules, run in-process: targets and their choice, detection, flattening,
// rewritable folders, once-only components, preset merging, the record of entries a run left out.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/engine/MInstallProcessing.h"
#include "presets/MPresetManager.h"
#include "tests/installer/EngineTestSupport.h"
#include "tests/support/TestChildren.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the engine inside the test process, so each test can set its fields and read its counters
// directly. The program log is open from SetUp to TearDown and written below mFolder, which lets a
// test search it after a run. mLibrary lives as long as the test, so several runs in one test
// share one loaded definition.
class EngineRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = FreshFolder("-rules");
        mTarget = mFolder + "/target";
        mLog = mFolder + "/log.txt";
        MProgramLog::Open(Utf8(mLog));
        mEngine.SilentInstall = true;
        mEngine.QuietConsole = true;
    }
    void TearDown() override { MProgramLog::Close(); }

    /// Compiles the builder's package, enables its root at the target and runs the engine.
    void Run(PackageBuilder& builder, bool uninstall = false)
    {
        // Only the first call compiles and loads; later calls reuse the tree with whatever the
        // runs before left in it, and entries added to the builder after the first call are not
        // seen. A test that fills mLibrary beforehand skips the builder altogether.
        if (!mLibrary) {
            mLibrary = std::make_unique<MLargeResourceLibrary>();
            mLibrary->Load(Utf8(builder.Compile(mFolder + "/package.pkg")));
        }
        MXmlItem& root = mLibrary->GetDefinition();
        // Set on every call rather than at compile time, so the root takes part whatever the
        // package says and a target changed by the test before the call is the one used.
        PackageBuilder::Set(root, "enabled", "1");
        PackageBuilder::Set(root, "currentpath", mTarget);
        // The tests' folders stand for folders the user chose.
        mEngine.UserFolders.Clear();
        // The first folder covers the default target and any other path a test names below
        // mFolder. The second, the target's parent, covers a test that moves mTarget somewhere
        // else, as the flattening test does.
        mEngine.UserFolders.Add(Utf8(mFolder));
        mEngine.UserFolders.Add(Utf8(std::filesystem::path(mTarget).parent_path().string()));
        mEngine.Process(&root, mLibrary.get(), nullptr, nullptr, uninstall ? 1 : 0);
    }

    std::string mFolder;
    std::string mTarget;
    std::string mLog;
    MInstallProcessing mEngine;
    std::unique_ptr<MLargeResourceLibrary> mLibrary;
};

TEST_F(EngineRulesTest, DetectionPicksTheEnabledPluginsOnInstallAndUninstall)
{
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "Presets");
    PackageBuilder::Set(builder.Root(), "detectitems", "1");
    PackageBuilder::Set(builder.Root(), "detectitemsnoMBpostfix", "1");
    for (const char* plugin : {"Orbisynth", "Quillon", "Zyxt"})
        builder.File(&builder.Dir(nullptr, std::string(plugin) + ".bundle"), "data.bin", plugin);
    builder.File(nullptr, "zyxt.txt", "lower case is not Zyxt");
    // Neither enabled name equals a bundle's name: "OrbisynthMB" has to select Orbisynth.bundle
    // and "QuillonPro" has to select Quillon.bundle. Nothing enabled matches Zyxt, so its bundle
    // and zyxt.txt are left out.
    mEngine.EnabledItems.Add("OrbisynthMB");
    mEngine.EnabledItems.Add("QuillonPro");
    Run(builder);
    EXPECT_EQ(ReadBytes(mTarget + "/Orbisynth.bundle/data.bin"), "Orbisynth");
    EXPECT_EQ(ReadBytes(mTarget + "/Quillon.bundle/data.bin"), "Quillon");
    EXPECT_FALSE(std::filesystem::exists(mTarget + "/Zyxt.bundle"));
    EXPECT_FALSE(std::filesystem::exists(mTarget + "/zyxt.txt"));
    // The package holds four files: three data.bin and zyxt.txt. Two are placed and two left out,
    // and the counter still has to reach 4.
    EXPECT_EQ(mEngine.DoneFiles, 4); // omitted files count too

    // Removing one plug-in keeps the other's bundle.
    WriteFileAt(mTarget + "/Zyxt.bundle/data.bin", "kept");
    // Cleared first because the list still holds the names of the installation. With Quillon alone
    // in it, the uninstallation has to pass over Orbisynth's bundle, which the same definition
    // installed, and over the Zyxt bundle written by hand.
    mEngine.EnabledItems.Clear();
    mEngine.EnabledItems.Add("Quillon");
    Run(builder, true);
    EXPECT_TRUE(std::filesystem::exists(mTarget + "/Orbisynth.bundle/data.bin"));
    EXPECT_FALSE(std::filesystem::exists(mTarget + "/Quillon.bundle"));
    EXPECT_TRUE(std::filesystem::exists(mTarget + "/Zyxt.bundle/data.bin"));
}

TEST_F(EngineRulesTest, FlatteningRewritableAndUserDataFiles)
{
    // A dot anywhere in the target's path turns flattening off: this one has none.
    mTarget = testing::TempDir() + "vantreel-flat-" + std::to_string(getpid()) + "/target";
    // This target lies outside mFolder, so SetUp has not emptied it. The process id in its name
    // keeps test programs that run at the same time apart.
    std::filesystem::remove_all(mTarget);
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "Data");
    // With this set, Flat/flat.txt lands directly at the target and no Flat folder is made.
    // Folders with a dot in their name keep their shape, and so does what lies in them: Inner has
    // no dot itself, yet stays below Kept.component.
    PackageBuilder::Set(builder.Root(), "ignoresubdirs", "1");
    builder.File(&builder.Dir(nullptr, "Flat"), "flat.txt", "flat");
    MXmlItem& component = builder.Dir(nullptr, "Kept.component");
    builder.File(&builder.Dir(&component, "Inner"), "inner.txt", "inner");
    MXmlItem& locked = builder.Dir(nullptr, "Locked.bundle");
    // The outer folder forbids rewriting and the inner one allows it again. The outer one has to
    // win: user.txt keeps "mine". new.txt is still placed because no file stands in its way, and
    // state.mDevice is replaced in spite of the rule.
    PackageBuilder::Set(locked, "rewritable", "0");
    MXmlItem& deeper = builder.Dir(&locked, "Deeper");
    PackageBuilder::Set(deeper, "rewritable", "1");
    builder.File(&deeper, "user.txt", "shipped");
    builder.File(&deeper, "new.txt", "new");
    builder.File(&deeper, "state.mDevice", "shipped device");
    WriteFileAt(mTarget + "/Locked.bundle/Deeper/user.txt", "mine");
    WriteFileAt(mTarget + "/Locked.bundle/Deeper/state.mDevice", "old device");
    Run(builder);
    EXPECT_EQ(ReadBytes(mTarget + "/flat.txt"), "flat");
    EXPECT_FALSE(std::filesystem::exists(mTarget + "/Flat"));
    EXPECT_EQ(ReadBytes(mTarget + "/Kept.component/Inner/inner.txt"), "inner");
    EXPECT_EQ(ReadBytes(mTarget + "/Locked.bundle/Deeper/user.txt"), "mine");
    EXPECT_EQ(ReadBytes(mTarget + "/Locked.bundle/Deeper/new.txt"), "new");
    EXPECT_EQ(ReadBytes(mTarget + "/Locked.bundle/Deeper/state.mDevice"), "shipped device");
    struct stat info;
    ASSERT_EQ(stat((mTarget + "/flat.txt").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits together with set-user-ID,
    // set-group-ID and sticky, so an unexpected special bit fails the comparison too.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    std::filesystem::remove_all(std::filesystem::path(mTarget).parent_path());
}

TEST_F(EngineRulesTest, OnceOnlyComponentsInstallOnceAndAreForgottenByTheirUninstall)
{
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "C++ Runtime (x64) 2013");
    PackageBuilder::Set(builder.Root(), "onlyonce", "1");
    builder.File(nullptr, "runtime.txt", "runtime");
    // The record's path comes from a static function and not from this test's folder, so a record
    // left by an earlier run of the tests could make the first installation here be skipped.
    std::filesystem::remove(Std(MInstallProcessing::GetComponentsRecordPath()));
    Run(builder);
    EXPECT_EQ(ReadBytes(mTarget + "/runtime.txt"), "runtime");
    MXmlItem record;
    record.LoadXML(MInstallProcessing::GetComponentsRecordPath());
    EXPECT_EQ(Std(record.GetName()), "InstalledComponents");
    // The component's key is its name with only letters and digits kept: "C++ Runtime (x64) 2013"
    // becomes "CRuntimex642013".
    EXPECT_EQ(Std(record.GetAttribute("CRuntimex642013", "")), "1");

    // Taken away by hand, so that only a new placement could bring the file back; its absence
    // after the next run shows that the record stopped that run.
    std::filesystem::remove(mTarget + "/runtime.txt");
    Run(builder); // once only: skipped
    EXPECT_FALSE(std::filesystem::exists(mTarget + "/runtime.txt"));

    WriteFileAt(mTarget + "/runtime.txt", "runtime");
    Run(builder, true); // the record does not stop the removal, and forgets the component
    EXPECT_FALSE(std::filesystem::exists(mTarget));
    record.LoadXML(MInstallProcessing::GetComponentsRecordPath());
    // The default comes back only when the attribute is missing, so "gone" tells a removed mark
    // from one still set to "1". The run that follows shows that a forgotten component can be
    // installed again.
    EXPECT_EQ(Std(record.GetAttribute("CRuntimex642013", "gone")), "gone");
    Run(builder);
    EXPECT_EQ(ReadBytes(mTarget + "/runtime.txt"), "runtime");
}

TEST_F(EngineRulesTest, ShippedPresetsAreMergedIntoTheUsersFileAndNeverDeleted)
{
    // Builds a presets file in memory: one Directory named Factory with a preset for each name.
    // The user's file and the shipped one share that folder, so their presets meet in the same
    // place when merged.
    auto presets = [](const std::vector<std::string>& names) {
        MXmlItem root("presets");
        root.SetFlags(MXmlItem::kFlagPresetTree);
        MXmlItem& folder = root.AddSubItem("Directory");
        PackageBuilder::Set(folder, "name", "Factory");
        for (const std::string& name : names) {
            MXmlItem& preset = folder.AddSubItem("preset");
            PackageBuilder::Set(preset, "name", name);
        }
        MMemoryStream out;
        root.SaveMBX(out, 1);
        // Made from pointer and length, since the saved form is binary and a zero byte in it would
        // cut short a string read up to its terminator.
        return std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetSize()));
    };
    WriteFileAt(mTarget + "/Presets/Orbisynth.presets", presets({"Mine"}));
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "Presets");
    builder.File(&builder.Dir(nullptr, "Presets"), "Orbisynth.presets", presets({"Shipped"}));
    Run(builder);
    MXmlItem merged;
    merged.Load(Utf8(mTarget + "/Presets/Orbisynth.presets"));
    MPointerList<MXmlItem, 0> found;
    merged.GetListOfSubItemsAnyLevel("preset", found);
    std::set<std::string> names;
    for (int i = 0; i < found.GetCount(); ++i)
        names.insert(Std(found[i]->GetAttribute("name", "")));
    EXPECT_EQ(names, (std::set<std::string>{"Mine", "Shipped"}));
    EXPECT_NE(ReadBytes(mLog).find("    Fixing presets file "), std::string::npos);

    // A merge killed inside its save leaves its temporary file; the next run into the folder
    // sweeps it.
    const std::string presetFile = mTarget + "/Presets/Orbisynth.presets";
    // The child stops inside the save's callback after 7 bytes, so its temporary file is written
    // but never takes the place of the real one. The parent then kills it there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MFile::SaveThroughTemporaryFile(Utf8(presetFile), [](MStream& file) {
            file.Write("partial", 7);
            pause();
        });
        // If the save should return, this ends the child at once, without running the exit
        // handlers and the remaining tests it inherited from the parent.
        _exit(0);
    }
    const auto countTemporaries = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(mTarget + "/Presets"))
            count += entry.path().filename().string().rfind(".vantreel-tmp-", 0) == 0 ? 1 : 0;
        return count;
    };
    // Waits for the child to reach the callback, for at most 500 steps of 2 ms, about one second.
    // A kill sent before the temporary file exists would leave nothing to sweep.
    for (int i = 0; i < 500 && countTemporaries() == 0; ++i)
        usleep(2000);
    SignalTestChild(child, SIGKILL);
    // Waiting for the child makes certain it is dead before the folder is counted, as the signal
    // alone does not say when it takes effect.
    waitpid(child, nullptr, 0);
    ASSERT_EQ(countTemporaries(), 1);
    Run(builder);
    EXPECT_EQ(countTemporaries(), 0);
    EXPECT_TRUE(std::filesystem::exists(presetFile + "backup"));

    Run(builder, true);
    EXPECT_TRUE(std::filesystem::exists(mTarget + "/Presets/Orbisynth.presets"));
    EXPECT_NE(ReadBytes(mLog).find("Not deleting the file, since it is a presets file"), std::string::npos);
}

TEST_F(EngineRulesTest, TargetsFollowTheFormatsAndCopiesCountWithoutMac)
{
    Vantreel controller(Utf8(mFolder + "/settings"));
    controller.InitPathMacros();
    MXmlItem definition;
    // Each copy stands for one rule: a format recognised in a lower-case name, a format switched
    // off, a format switched off although its copy was enabled, and a copy that names no
    // destination.
    LoadXmlText(definition,
                R"x(<c name="quorvane plugins" destinationmac="/Library/Audio/Plug-Ins/VST/Q">)x"
                R"x(<copy name="x (vst3)" destinationmac="{userdata}/vst3"/>)x"
                R"x(<copy name="Plugins (AU)" destination="/Library/Audio/Plug-Ins/Components"/>)x"
                R"x(<copy name="Plugins (AAX)" destinationmac="/x" enabled="1" currentpath="/kept"/>)x"
                R"x(<copy name="Other" enabled="1" currentpath="/other"/></c>)x");
    controller.InstallProcessing.AUEnabled = false;
    controller.InstallProcessing.AAXEnabled = false;
    controller.VST3CustomPath = "/custom/vst3";
    // The exception is turned into a failure that shows its message; if it left the test body, the
    // report would lack that text.
    try {
        controller.UpdateSelectedComponentsAndPaths(&definition);
    } catch (const MException& error) {
        FAIL() << Std(error.message);
    }
    const std::string root = std::getenv("VANTREEL_ROOT");
    EXPECT_EQ(Std(definition.GetAttribute("currentpath", "")), root + "/usr/local/lib/vst/Q");
    MPointerList<MXmlItem, 0> copies;
    definition.GetListOfSubItemsAnyLevel("copy", copies);
    EXPECT_EQ(Std(copies[0]->GetAttribute("currentpath", "")), "/custom/vst3");
    EXPECT_EQ(Std(copies[1]->GetAttribute("enabled", "")), "0");
    EXPECT_EQ(Std(copies[2]->GetAttribute("enabled", "")), "0");
    // A copy that is switched off keeps the path it had; its destination "/x" is not written over
    // it.
    EXPECT_EQ(Std(copies[2]->GetAttribute("currentpath", "")), "/kept");
    EXPECT_EQ(Std(copies[3]->GetAttribute("currentpath", "")), "/other");

    // Without a custom path the copy falls back to its own destination, with {userdata} expanded.
    // The list holds pointers into the definition, so it shows the new values without being filled
    // again.
    controller.VST3CustomPath = "";
    controller.UpdateSelectedComponentsAndPaths(&definition);
    EXPECT_EQ(Std(copies[0]->GetAttribute("currentpath", "")),
              Std(MFile::SystemPath::Get(MFile::SystemPath::userdata)) + "/vst3");

    // Not a plug-in definition: every copy takes part; "mac" 0 counts but is never installed.
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "Data");
    MXmlItem& copy = builder.Root().AddSubItem("copy");
    PackageBuilder::Set(copy, "enabled", "1");
    PackageBuilder::Set(copy, "mac", "0");
    PackageBuilder::Set(copy, "currentpath", mFolder + "/never");
    builder.File(nullptr, "a.txt", "a");
    Run(builder);
    // The total of 2 is a.txt once for the root and once for the copy. Only the root's is carried
    // out, so 1 is done.
    EXPECT_EQ(mEngine.TotalFiles, 2);
    EXPECT_EQ(mEngine.DoneFiles, 1);
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/never")); // nothing was written into it
}

TEST_F(EngineRulesTest, AnEntryARunLeftOutKeepsTheEarlierEntriesThatProveItsFilesOnce)
{
    // A plug-in's bundle entry at a version (its binary's time), with its digest (none: recorded
    // before digests; "": placed nothing).
    const auto bundle = [](const char* time, const char* digest) {
        return std::string(R"(<dir name="Zyxt.vst" op="create"><file name="Zyxt.so" op="update" )") +
               R"(filesize="4096" time=")" + time + "\"" +
               (digest != nullptr ? std::string(" digest=\"") + digest + "\"" : std::string()) + "/></dir>";
    };
    const auto former = [](const std::string& entries) {
        return "<formerentries>" + entries + "</formerentries>";
    };
    constexpr const char* v6 = "2026-11-02 10:00:00";
    constexpr const char* v7 = "2027-01-04 10:00:00";
    constexpr const char* v8 = "2027-02-04 10:00:00";
    // In each row, kept is what must stand under the former entries after the call; an empty list
    // means nothing is kept. In the second row the version v7 placed nothing, so the entry with d6
    // that it had kept is carried on when v8 is left out as well.
    const struct
    {
        const char* name;
        std::string previous;          // the record before the run
        std::string definition;        // the run's record as it ends
        std::vector<std::string> kept; // the digests of the binaries kept, in order
    } cases[] = {
        {"left out at a new version", bundle(v6, "d6"), bundle(v7, ""), {"d6"}},
        {"left out again at the next", bundle(v7, "") + former(bundle(v6, "d6")), bundle(v8, ""), {"d6"}},
        {"left out at the version kept already",
         bundle(v7, "") + former(bundle(v6, "d6")),
         bundle(v6, "d6"),
         {}},
        {"placed", bundle(v6, "d6"), bundle(v7, "d7"), {}},
        {"never placed", bundle(v6, ""), bundle(v7, ""), {}},
        {"recorded before digests", bundle(v6, nullptr), bundle(v7, ""), {"-"}},
        {"the same proof twice", bundle(v6, "d6") + former(bundle(v6, "d6")), bundle(v7, ""), {"d6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileAt(mFolder + "/previous.state", "<component>" + c.previous + "</component>");
        WriteFileAt(mFolder + "/definition.state", "<component>" + c.definition + "</component>");
        MXmlItem previous;
        previous.LoadXML(Utf8(mFolder + "/previous.state"));
        MXmlItem definition;
        definition.LoadXML(Utf8(mFolder + "/definition.state"));
        MInstallProcessing::KeepUnplacedEntries(definition, &previous);
        std::vector<std::string> kept;
        // The call writes its result into definition itself. The default "-" marks a kept entry
        // that has no digest attribute, which an empty digest would otherwise look like.
        if (const MXmlItem* entries = definition.GetExistingSubItem(MInstallProcessing::kFormerEntries)) {
            MPointerList<MXmlItem, 0> files;
            entries->GetListOfSubItemsAnyLevel("file", files);
            for (int i = 0; i < files.GetCount(); ++i)
                kept.push_back(Std(files[i]->GetAttribute(MInstallProcessing::kDigest, MStringT<60>("-"))));
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(EngineRulesTest, AFileThatCannotBeWrittenFailsASilentRunAtItsEnd)
{
    PackageBuilder builder(mFolder + "/p");
    PackageBuilder::Set(builder.Root(), "name", "Data");
    builder.File(&builder.Dir(nullptr, "Locked", "update"), "a.txt", "a");
    builder.File(nullptr, "b.txt", "b");
    // A file stands where the folder belongs: nothing can be written into it.
    WriteFileAt(mTarget + "/Locked", "a file");
    mEngine.RetryPauseMs = 1;
    EXPECT_THROW(
        {
            try {
                Run(builder);
            } catch (const MException& error) {
                // The file, why, and how to place it: not a bare count.
                EXPECT_EQ(Std(error.message), "Not every file was placed: \"" + mTarget +
                                                  "/Locked/a.txt\": Could not create path \"" + mTarget +
                                                  "/Locked\". " + std::strerror(ENOTDIR) +
                                                  ". Use \"Repair installation\", or run the installation "
                                                  "again, to place it.");
                // Thrown on, because EXPECT_THROW passes only when an MException leaves its block;
                // the inner catch is there to compare the message.
                throw;
            }
        },
        MException);
    EXPECT_EQ(ReadBytes(mTarget + "/b.txt"), "b"); // the run went on
    EXPECT_EQ(ReadBytes(mTarget + "/Locked"), "a file");
    EXPECT_NE(ReadBytes(mLog).find("ERROR: Could not rewrite file!"), std::string::npos);
}

} // namespace

namespace {

TEST_F(EngineRulesTest, APackageFromTheIndependentWriterInstalls)
{
    // tests/tools/lrl.py writes the library from the file layout alone (zstd entries, a
    // compressed definition); its root lists the entries flat.
    const std::string package = mFolder + "/independent.pkg";
    // The first entry has an empty name, so its file is called after the last part of its path,
    // a.txt. The second has the name "tool", which is used instead of b.bin.
    const std::string layout =
        R"({"flags": 35, "root": "component", "root_attributes": {"name": "Independent"}, "entries": [)"
        R"({"kind": "file", "path": "PKG/a.txt", "data_hex": "616263", "attributes": {"name": "", "op": "create",)"
        R"( "time": "2023-12-31 23:59:59"}},)"
        R"({"kind": "file", "path": "b.bin", "data_hex": "7f454c46", "attributes": {"name": "tool", "op": "update"}}]})";
    WriteFileAt(mFolder + "/layout.json", layout);
    int status = 0;
    RunWithStatus("python3 -I -S " +
                      Quote(std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/lrl.py") +
                      " write " + Quote(package) + " < " + Quote(mFolder + "/layout.json"),
                  status);
    ASSERT_EQ(status, 0);
    // Filled before Run, which therefore does not compile; the builder passed to it only satisfies
    // the parameter.
    mLibrary = std::make_unique<MLargeResourceLibrary>();
    mLibrary->Load(Utf8(package));
    PackageBuilder unused(mFolder + "/unused");
    Run(unused);
    EXPECT_EQ(ReadBytes(mTarget + "/a.txt"), "abc");
    // The literal is split because a hexadecimal escape takes every hex digit that follows, and
    // the E of ELF is one.
    EXPECT_EQ(ReadBytes(mTarget + "/tool"), "\x7f"
                                            "ELF");
    struct stat info;
    ASSERT_EQ(stat((mTarget + "/a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1704067199); // 2023-12-31 23:59:59 UTC
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    ASSERT_EQ(stat((mTarget + "/tool").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 315532800); // no time: 1 January 1980
    // Neither entry states a mode. The file whose bytes start with the ELF mark has to become
    // executable, while a.txt above gets 0644.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_NE(ReadBytes(mLog).find("does NOT include time!"), std::string::npos);
}

} // namespace
