// The offline installation folder: the preparation's steps, writing the folder from the
// downloaded files, loading it on a fresh machine; add-ons in offline mode and from the
// download override folder.
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MAudioPlugin.h"
#include "io/MHTTPStream.h"
#include "io/MProgressWindow.h"
#include "io/MTargetFolder.h"
#include "kernel/MEventProcessor.h"
#include "tests/installer/ControllerBoxes.h"
#include "tests/installer/DemoSite.h"
#include "tests/installer/QueueTestSupport.h"
#include "tests/io/TestHTTPSServers.h"
#include "tests/kernel/TestCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Paths come back relative to the folder and sorted, because the iterator's order is unspecified
// and ManifestOf sorts too, so the two lists compare with a plain ==. Directories are left out: an
// empty one doesn't show in the result. A folder that doesn't exist makes the iterator throw.
std::vector<std::string> FolderFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            found.push_back(entry.path().lexically_relative(folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

// Gives the files the manifest promises, in the form FolderFiles uses. A name listed twice stays
// twice in the result, so it fails a comparison with the real folder, where each path occurs once.
std::vector<std::string> ManifestOf(const std::string& folder)
{
    std::vector<std::string> listed;
    std::istringstream in(ReadBytes(folder + "/" + Vantreel::kOfflineManifestName));
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line))
        listed.push_back(line);
    // The manifest has no line for itself, yet it lies in the folder, so its name is added before
    // sorting.
    listed.push_back(Vantreel::kOfflineManifestName);
    std::sort(listed.begin(), listed.end());
    return listed;
}

/// The progress windows opened while it lives: their texts and the last fraction of each.
class ProgressWindows
{
public:
    // The setter hands back the opener it replaces, which the destructor puts back. The texts are
    // static and outlast the object, so what an earlier instance gathered is cleared here.
    ProgressWindows() : mPrevious(MSetProgressWindowOpener(&Open)) { Texts().clear(); }
    ~ProgressWindows() { MSetProgressWindowOpener(mPrevious); }
    // A copy's destructor would put the old opener back while the first object still counts on its
    // own.
    ProgressWindows(const ProgressWindows&) = delete;
    ProgressWindows& operator=(const ProgressWindows&) = delete;
    // Static because Open is a plain function without an object to write to. Entries stay after
    // their window has closed, so a test can read them once the work is done.
    static std::vector<std::pair<std::string, double>>& Texts()
    {
        static std::vector<std::pair<std::string, double>> texts;
        return texts;
    }

private:
    struct Window : MProgressWindowTarget
    {
        // An index and not a pointer: opening another window can move the vector's elements, while
        // the position of an entry stays the same.
        size_t index;
        void SetFraction(double fraction) override { Texts()[index].second = fraction; }
    };
    // The index is taken before the entry is added, so the first window gets 0 and the second 1.
    // The fraction starts at -1.0, which tells a window whose progress was never set from one set
    // to 0.
    static std::unique_ptr<MProgressWindowTarget> Open(const MStringT<60>& text, const MStringT<60>&)
    {
        auto window = std::make_unique<Window>();
        window->index = Texts().size();
        Texts().emplace_back(Std(text), -1.0);
        return window;
    }
    MProgressWindowOpener mPrevious;
};

/// A start without a package database builds the switcher's list of one entry.
void AsStartedWithoutADatabase(Vantreel& v)
{
    v.OfflineMode = true;
    v.PackageDatabase.Clear();
    v.FillPluginVersionSwitcherList();
    // A fatal failure here leaves only this function, not the test that called it. The caller then
    // goes on with the switcher indexes unset by the next line.
    ASSERT_EQ(v.PluginVersionList.GetCount(), 1);
    v.MSwitcherPluginVersion = v.PreviousMSwitcherPluginVersion = 0;
}

// Fixture for the offline tests: every test starts with an online controller over the demo tree,
// whose errors land in mErrors. A test that calls UseRealBoxes reads its messages from mBoxes from
// then on.
class VantreelOffline : public QueueTestBase
{
protected:
    void SetUp() override
    {
        LoadController(DemoTree() + "/download");
        mAnswer = false;
        v->CheckForUpdates(); // every package at the latest stable version
        v->ShowError = [this](const MStringT<60>& text) { mErrors.push_back(Std(text)); };
    }
    void TearDown() override
    {
        // The base is torn down first, while the controller still exists; the controller goes next
        // and the boxes last.
        QueueTestBase::TearDown();
        v.reset(); // its main window goes before the window system
        mBoxes.reset();
    }

    /// From here on, and for every controller loaded later, the boxes are the real ones.
    void UseRealBoxes()
    {
        // The boxes are made once and then only attached to whichever controller is current, so a
        // second call is harmless.
        if (!mBoxes)
            mBoxes = std::make_unique<ControllerBoxes>();
        mBoxes->Attach(*v);
    }
    /// A fresh controller over the demo tree, with real boxes.
    void Reload()
    {
        // The new controller knows nothing of the boxes, so they are attached again. UseRealBoxes
        // must have run before, since mBoxes is null until then. The settings folder changes too:
        // Local() points into the new one afterwards.
        LoadController(DemoTree() + "/download");
        mBoxes->Attach(*v);
    }

    /// The settings and download folders as the download queue leaves them after a preparation
    /// of the chosen add-ons.
    void StageDownloads(const std::vector<std::string>& addons)
    {
        // Each package is found in the demo tree by its URL and laid down under the settings
        // folder by its local relative path. copy_file makes no directories, hence the parent is
        // created first. Existing files are overwritten, so staging over earlier downloads works.
        for (const auto& package : v->PackageItems) {
            const std::string relative = Std(package->GetLocalRelativePath());
            fs::create_directories(fs::path(Local(relative)).parent_path());
            for (const std::string suffix : {"", ".md5"})
                fs::copy_file(DemoTree() + Std(package->GetUrl()) + suffix, Local(relative + suffix),
                              fs::copy_options::overwrite_existing);
        }
        // Add-on files go straight into the download folder, without subfolders. They are given by
        // file name and not by the add-on's shown name, and updates must be named one by one:
        // staging VintageKit.beatwrightpack alone doesn't bring VintageKit_2.
        for (const std::string& name : addons)
            for (const std::string suffix : {"", ".md5"})
                fs::copy_file(DemoFile("addons/" + name + suffix), Std(v->DownloadPath) + "/" + name + suffix,
                              fs::copy_options::overwrite_existing);
    }

    // ASSERT macros can't be used in a function that returns a value, so an unknown name is
    // recorded as a failure and the first add-on is returned to keep the reference valid. The list
    // must hold at least one add-on.
    Vantreel::MItem& Addon(const std::string& name)
    {
        for (const auto& item : v->AddonItems)
            if (Std(item->GetName()) == name)
                return *item;
        ADD_FAILURE() << "no add-on " << name;
        return *v->AddonItems.front();
    }

    // Built from mSettings at the time of the call: after a Reload the same relative path names a
    // file of the new machine.
    std::string Local(const std::string& relative) { return mSettings + "/" + relative; }

    std::string Status()
    {
        // The text is copied out under the download's lock, so the caller compares a string of its
        // own after the lock is released.
        MLockerT<1> locker(v->CurrentDownload.lock);
        return Std(v->CurrentDownload.statusText);
    }

    std::vector<std::string> mErrors;
    // Null until UseRealBoxes is called.
    std::unique_ptr<ControllerBoxes> mBoxes;
};

// The test plays the download queue's part and calls the finalizing step by hand after each
// pretended download. Each call either moves the item on to its next update's URL or, with none
// left, marks it done through Install.
TEST_F(VantreelOffline, EachUpdateFileIsFetchedBeforeTheLastAddonStartsThePackagePhase)
{
    v->OfflineAddonNames.Add("Orbisynth Choirs");
    v->OfflineAddonNames.Add("Vintage Kit");
    Vantreel::MItem& kit = Addon("Vintage Kit"); // updates 2 and 3
    Vantreel::MItem& choirs = Addon("Orbisynth Choirs");
    // Both begin as not done, so the phase may change only after the second one finishes.
    kit.Install = choirs.Install = 0;

    v->FinalizeOfflineItemsDownloads(&choirs); // no updates: done, not the last chosen
    EXPECT_EQ(choirs.Install, 1);
    EXPECT_EQ(v->OfflinePhase.load(), 0);

    // The first URL is read before any call; the two calls in the loop then give updates 2 and 3,
    // and Install stays 0 because the file just named is still to be fetched.
    std::vector<std::string> urls{Std(kit.GetUrl())};
    for (int i = 0; i < 2; ++i) {
        v->FinalizeOfflineItemsDownloads(&kit);
        EXPECT_EQ(kit.Install, 0);
        urls.push_back(Std(kit.GetUrl()));
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"/download/addons/VintageKit.beatwrightpack",
                                              "/download/addons/VintageKit_2.beatwrightpack",
                                              "/download/addons/VintageKit_3.beatwrightpack"}));
    // The third call finds no further update: the kit is done, and as the choirs were done
    // already, the phase moves from 0 to 2 and the packages are marked for download.
    v->FinalizeOfflineItemsDownloads(&kit);
    EXPECT_EQ(kit.Install, 1);
    EXPECT_EQ(kit.OfflineUpdate, nullptr);
    EXPECT_EQ(v->OfflinePhase.load(), 2);
    // Both flags in one number, which the failure message prints: 10 is Download 1 with Install 0,
    // while 11 would mean Install was left set.
    for (const auto& package : v->PackageItems)
        EXPECT_EQ(package->Download * 10 + package->Install, 10) << Std(package->Name);
    {
        // The recorded calls are read under the view's mutex, and the block lets go of it at once.
        std::lock_guard<std::mutex> hold(mView.mutex);
        EXPECT_NE(std::find(mView.calls.begin(), mView.calls.end(), "controls off"), mView.calls.end());
    }
}

TEST_F(VantreelOffline, UpdatesAreTakenInTheOrderOfTheirNumbers)
{
    v->OfflineAddonNames.Add("Vintage Kit");
    Vantreel::MItem& kit = Addon("Vintage Kit"); // updates 2 and 3, then these
    // Neither the order of adding nor text order gives the right result: sorted as text the
    // versions would run 10, 11, 2, 3, 9, by number 2, 3, 9, 10, 11.
    for (const char* version : {"11", "9", "10"}) {
        MXmlItem& update = kit.Entry.AddSubItem("update");
        MVariant text;
        text.SetString(version);
        update.SetAttribute("version", text);
        text.SetString(Utf8(std::string("/download/addons/VintageKit_") + version + ".beatwrightpack"));
        update.SetAttribute("url", text);
        // Updates holds pointers to sub-items that kit.Entry owns, so the entry must keep them in
        // place for as long as the list is used.
        kit.Updates.push_back(&update);
    }
    kit.Install = 0;
    std::vector<std::string> urls;
    // Five updates need five calls, and the sixth sets Install. The bound keeps the test from
    // running for ever should Install never be set.
    for (int i = 0; i < 6 && kit.Install == 0; ++i) {
        v->FinalizeOfflineItemsDownloads(&kit);
        // The finishing call leaves OfflineUpdate null, and its URL is not a new file to fetch, so
        // it isn't recorded.
        if (kit.OfflineUpdate != nullptr)
            urls.push_back(Std(kit.GetUrl()).substr(sizeof("/download/addons/") - 1));
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"VintageKit_2.beatwrightpack", "VintageKit_3.beatwrightpack",
                                              "VintageKit_9.beatwrightpack", "VintageKit_10.beatwrightpack",
                                              "VintageKit_11.beatwrightpack"}));
    EXPECT_EQ(kit.Install, 1);
}

// Three stages that build on each other: writing a folder, writing it again with foreign files in
// it and one download gone, then loading that second state on a new controller.
TEST_F(VantreelOffline, TheWrittenFolderHoldsExactlyItsManifestAndLoadsOnAFreshMachine)
{
    StageDownloads(
        {"VintageKit.beatwrightpack", "VintageKit_2.beatwrightpack", "VintageKit_3.beatwrightpack"});
    v->OfflineAddonNames.Add("Vintage Kit");
    const std::string folder = FreshFolder("-offline");
    v->OfflineFolderPath = Utf8(folder);
    UseRealBoxes();
    ASSERT_TRUE(v->CopyOfflineDataToDestinationFolder());
    EXPECT_EQ(mBoxes->Take().size(), 0u);
    // Equality works both ways: a file the manifest doesn't list fails it, and so does a listed
    // file that isn't there.
    EXPECT_EQ(FolderFiles(folder), ManifestOf(folder));
    // The add-on files, the packages, each with its side file; the database, the manifest and
    // the two lists a machine that was never online starts from.
    EXPECT_EQ(FolderFiles(folder).size(), 2u * (3 + v->PackageItems.size()) + 4);
    // Read back from the written file, not from the controller. The same target decides where the
    // switcher stands after the load further down.
    MXmlItem database;
    database.LoadMBXCompressed(Utf8(folder + "/PACKAGEDATABASE.mbx"));
    EXPECT_EQ(Std(database.GetAttribute("TargetVersion", "")), "Latest");

    // A second writing replaces what the first wrote and keeps what somebody else put there.
    WriteBytes(folder + "/notes.txt", "the user's");
    // This one lies inside a directory the first writing made, so clearing PKG as a whole instead
    // of file by file would lose it.
    WriteBytes(folder + "/PKG/mine.txt", "the user's too");
    fs::remove(Std(v->DownloadPath) + "/VintageKit_3.beatwrightpack"); // fails the add-on copying
    mBoxes->Expect(1);
    // One add-on file that can't be copied shows an error box, but the writing goes on and still
    // returns true.
    ASSERT_TRUE(v->CopyOfflineDataToDestinationFolder());
    const std::vector<std::string> errors = mBoxes->TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Error copying file: "), std::string::npos) << errors[0];
    std::vector<std::string> expected = ManifestOf(folder);
    // The update's side file is still in the download folder, but it isn't to arrive without its
    // pack, so both names leave the expected list. Erasing does nothing if a name isn't there, so
    // the check doesn't depend on the new manifest listing them.
    expected.erase(std::remove(expected.begin(), expected.end(), "VintageKit_3.beatwrightpack"),
                   expected.end());
    expected.erase(std::remove(expected.begin(), expected.end(), "VintageKit_3.beatwrightpack.md5"),
                   expected.end());
    expected.insert(expected.end(), {"PKG/mine.txt", "notes.txt"});
    // The two foreign names were appended at the end, so the list needs sorting again to match
    // FolderFiles.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderFiles(folder), expected);
    EXPECT_EQ(ReadBytes(folder + "/notes.txt"), "the user's");

    // A fresh machine: new settings and download folders, offline.
    const std::string first = mSettings;
    // From here mSettings is another folder; the old path was kept above to compare the packages
    // with the first machine's.
    Reload();
    AsStartedWithoutADatabase(*v);
    mBoxes->Expect(1);
    {
        // Lives only for this block, so the former opener is back before the rest of the test. A
        // last fraction of 1.0 shows that the bar reached its end.
        ProgressWindows windows;
        // The folder lacks VintageKit_3 at this point, and the load is still expected to succeed.
        v->LoadOfflineInstallationData(Utf8(folder));
        ASSERT_EQ(ProgressWindows::Texts().size(), 1u);
        EXPECT_EQ(ProgressWindows::Texts()[0].first, "Loading offline installation data...");
        EXPECT_EQ(ProgressWindows::Texts()[0].second, 1.0);
    }
    EXPECT_TRUE(v->OfflineDataLoaded);
    // The switcher offers the loaded database's fixed versions and stands on its target.
    const int count = v->PluginVersionList.GetCount();
    // With four entries, count - 2 is index 2: the two fixed versions come first, then "Latest",
    // then one more entry that isn't checked by name.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(Std(v->PluginVersionList[0]), "17.04");
    EXPECT_EQ(Std(v->PluginVersionList[1]), "17.05");
    EXPECT_EQ(Std(v->PluginVersionList[count - 2]), "Latest");
    EXPECT_EQ(Std(v->PluginVersionList[v->MSwitcherPluginVersion]), "Latest");
    const std::vector<ShownBox> notes = mBoxes->Take();
    // Fatal because the lines after it index into the list.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Information");
    EXPECT_EQ(notes[0].picture, MStdBitmap::Notice);
    EXPECT_EQ(notes[0].text, "Offline installation data has been successfully loaded.");
    // Compared with the first machine's files and not with the folder's, so one check covers both
    // copyings, out to the folder and back in.
    for (const auto& package : v->PackageItems) {
        const std::string relative = Std(package->GetLocalRelativePath());
        EXPECT_EQ(ReadBytes(Local(relative)), ReadBytes(first + "/" + relative)) << relative;
    }
    // The foreign file is still in the folder's PKG but isn't carried over to the machine.
    EXPECT_FALSE(fs::exists(Local("PKG/mine.txt")));
    for (const char* list : {"PRODUCTSX.xml", "VantreelDefinition.mbx"})
        EXPECT_EQ(ReadBytes(Local(list)), ReadBytes(folder + "/" + list)) << list;
    for (const char* addon : {"VintageKit.beatwrightpack", "VintageKit_2.beatwrightpack.md5"})
        EXPECT_EQ(ReadBytes(Std(v->DownloadPath) + "/" + addon),
                  ReadBytes(DemoFile(std::string("addons/") + addon)));
}

// The controller is built directly here and not by LoadController, so that StartUp itself has to
// find the offline folder. The fields and handlers the test needs are therefore set by hand.
TEST_F(VantreelOffline, AMachineThatWasNeverOnlineStartsFromTheFolderAndInstallsFromIt)
{
    StageDownloads({});
    const std::string folder = FreshFolder("-never-online");
    v->OfflineFolderPath = Utf8(folder);
    ASSERT_TRUE(v->CopyOfflineDataToDestinationFolder());

    // A fresh settings folder naming only the offline folder, and no server.
    mSettings = FreshFolder("-fresh-settings");
    // The offline folder's path is the only thing this machine knows; there is no database or
    // package in its settings folder.
    MXmlItem settings("VantreelPackagesSettings");
    CatalogueAttributes::SetText(settings, "OfflineFolderPath", Utf8(folder));
    settings.SaveXML(Utf8(mSettings + "/SettingsPackage.xml"), 0);
    // Nothing is expected to answer on this port, so whatever the test gets must come from the
    // folder. It has to be set before the controller is built and started.
    MainServer = "https://127.0.0.1:1";
    Server = MainServer;
    v = std::make_unique<Vantreel>(Utf8(mSettings));
    // The handlers are set before StartUp, so messages and questions from the start itself already
    // reach them.
    v->ShowError = [this](const MStringT<60>& text) { mErrors.push_back(Std(text)); };
    v->ShowInfo = [this](const MStringT<60>& text) { mInfos.push_back(Std(text)); };
    v->AskYesNo = [](const MStringT<60>&, bool) { return true; };
    v->StartUp();
    // Without a reachable server the start goes offline by itself and leaves the folder's path in
    // the settings for the load below. The rest makes no sense otherwise, hence the fatal checks.
    ASSERT_TRUE(v->OfflineMode);
    ASSERT_EQ(Std(v->PackageSettings.GetAttribute("OfflineDataStartupPath", "")), folder);

    // The pages' part of the start, then the load its end makes.
    v->ArchitectureIndex = 0;
    v->BuildPluginItems();
    v->BuildAddonItems();
    v->FillPluginVersionSwitcherList();
    v->MSwitcherPluginVersion = v->PreviousMSwitcherPluginVersion = v->PluginVersionList.GetCount() - 2;
    v->DownloadPath = Utf8(FreshFolder("-fresh-downloads"));
    // All tiles are created before their addresses are handed out. The plug-in items keep plain
    // pointers to them, so mTiles must not grow afterwards.
    mTiles.assign(v->PluginItems.size(), FakeTile());
    for (size_t i = 0; i < v->PluginItems.size(); ++i)
        v->PluginItems[i].Tile = &mTiles[i];
    v->View = &mView;
    v->RetryBaseMs = 20;
    v->RetryMaxMs = 80;
    v->IdleInterval = 5;
    v->LoadOfflineInstallationData(v->PackageSettings.GetAttribute("OfflineDataStartupPath", ""));
    ASSERT_TRUE(v->OfflineDataLoaded) << (mErrors.empty() ? "" : mErrors[0]);

    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Plugin("Zyxt").Installed, 1) << Log();
    // The message after << is evaluated only when the check fails, and then there is a first entry
    // to show.
    EXPECT_TRUE(mErrors.empty()) << mErrors[0];

    // The plug-in folders are shared with the other tests: what this one installed goes.
    {
        MLockerT<1> locker(v->PackageListLock);
        // Marked under the package list's lock; the block ends before RunToEnd, so the lock isn't
        // held while the queue works.
        v->MarkAllPkgsandPluginsForUninstall();
    }
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Plugin("Zyxt").Installed, 0);
}

// Four refusals in a row: writing into a foreign folder, then loading one with a changed package,
// one with a link in it and one without a database. Each must show exactly one box and leave
// nothing behind.
TEST_F(VantreelOffline, AFolderThatIsNotOursOrIsTamperedWithIsRefused)
{
    StageDownloads({});
    const std::string foreign = FreshFolder("-foreign");
    // A plain file stands where the writer needs a directory of the same name.
    WriteBytes(foreign + "/PKG", "somebody's file named PKG");
    v->OfflineFolderPath = Utf8(foreign);
    UseRealBoxes();
    mBoxes->Expect(1);
    // Here nothing can be written, so the result is false, unlike a single add-on that fails to
    // copy.
    EXPECT_FALSE(v->CopyOfflineDataToDestinationFolder());
    std::vector<std::string> errors = mBoxes->TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("is not empty"), std::string::npos) << errors[0];
    // The refusal comes before the first write: no manifest or database lies beside the foreign
    // file.
    EXPECT_EQ(FolderFiles(foreign), std::vector<std::string>{"PKG"});

    const std::string folder = FreshFolder("-offline");
    v->OfflineFolderPath = Utf8(folder);
    ASSERT_TRUE(v->CopyOfflineDataToDestinationFolder());
    const std::string package = folder + "/" + Std(v->PackageItems.front()->GetLocalRelativePath());
    std::string bytes = ReadBytes(package);
    // Flipping one bit always changes the byte and keeps the size, so only the checksum can tell
    // the difference.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    WriteBytes(package, bytes);

    // The first controller's settings folder already holds the staged packages. Only on a new one
    // does a missing PKG prove that the refused load left nothing.
    Reload();
    v->OfflineMode = true;
    mBoxes->Expect(1);
    v->LoadOfflineInstallationData(Utf8(folder));
    EXPECT_FALSE(v->OfflineDataLoaded);
    errors = mBoxes->TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("does not match its security info"), std::string::npos) << errors[0];
    EXPECT_FALSE(fs::exists(Local("PKG")));
    // The database is absent as well: a refused load doesn't leave part of the data in place.
    EXPECT_FALSE(fs::exists(Local("PACKAGEDATABASE.mbx")));

    // A link inside the folder's packages is refused too.
    WriteBytes(package, bytes.substr(0, 0));
    fs::remove(package);
    // The link takes the package's name, with the side file still beside it, and points out of the
    // folder. The message expected below is not the checksum one, so the link is refused for being
    // a link and not for its content.
    fs::create_symlink("/etc/passwd", package);
    mBoxes->Expect(1);
    v->LoadOfflineInstallationData(Utf8(folder));
    errors = mBoxes->TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Unsafe entry"), std::string::npos) << errors[0];
    EXPECT_FALSE(fs::exists(Local("PKG")));

    // No database at all.
    mBoxes->Expect(1);
    // This folder still holds nothing but the file named PKG, and the message names the file that
    // is missing.
    v->LoadOfflineInstallationData(Utf8(foreign));
    errors = mBoxes->TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the file PACKAGEDATABASE.mbx is missing"), std::string::npos) << errors[0];
}

/// The bytes this process has read so far through read-like calls, the page cache included
/// ("rchar" of /proc/self/io).
long long BytesReadByThisProcess()
{
    // Reading this file counts as well, which is small next to the packages whose reading is
    // measured.
    std::istringstream in(ReadBytes("/proc/self/io"));
    std::string key;
    long long value = 0;
    // Each line is a key with its colon and a number, such as "rchar: 5120", so reading a word and
    // a number in turn walks the lines.
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// One change made to a package in a written folder, and in loads whether the folder must still be
// accepted afterwards.
struct TamperCase
{
    const char* name;
    bool cutLastByte;  // else one byte flipped
    bool sideByMd5sum; // the side file's first line made anew by md5sum over the changed bytes
    bool loads;
};

// The check goes by what the side file states: a changed package whose side file was made anew for
// it loads, and the same change under the old side file is refused.
TEST_F(VantreelOffline, EachPackageIsCheckedAsItIsCopiedAgreeingWithMd5sum)
{
    constexpr TamperCase kCases[] = {
        {"a flipped byte", false, false, false},
        {"a flipped byte its side file states", false, true, true},
        {"one byte short", true, false, false},
    };
    StageDownloads({});
    const std::string folder = FreshFolder("-offline");
    v->OfflineFolderPath = Utf8(folder);
    ASSERT_TRUE(v->CopyOfflineDataToDestinationFolder());
    UseRealBoxes();
    const std::string relative = Std(v->PackageItems.front()->GetLocalRelativePath());
    const std::string package = folder + "/" + relative;
    // Kept because each case alters the files in place; the next case starts from these bytes and
    // rewrites both files.
    const std::string original = ReadBytes(package), originalSide = ReadBytes(package + ".md5");
    // Only the packages count, not their side files. This is the measure for the reading limit:
    // for 10 MB of packages the limit is 15 MB, so reading them once passes and reading them
    // twice, 20 MB, fails.
    long long packageBytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder + "/PKG"))
        if (entry.is_regular_file() && entry.path().extension() == ".pkg")
            packageBytes += static_cast<long long>(entry.file_size());
    for (const TamperCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        // Cutting changes the length, while flipping one bit a third of the way in keeps it, so
        // both kinds of damage are covered.
        if (c.cutLastByte)
            bytes.pop_back();
        else
            bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x20);
        WriteBytes(package, bytes);
        std::string side = originalSide;
        // Needs the changed package on disk, so it comes after that write. An MD5 sum is 32
        // hexadecimal digits; only these are replaced and the rest of the side file stays as it
        // was.
        if (c.sideByMd5sum)
            side.replace(0, 32, RunCommand("md5sum < " + ShellQuote(package)).substr(0, 32));
        WriteBytes(package + ".md5", side);

        // A new machine for every case, so packages loaded by an earlier one can't pass for this
        // one's.
        Reload();
        v->OfflineMode = true;
        // Loaded: the note that it was; refused: the error.
        mBoxes->Expect(1);
        // Taken after the reload, so the controller's own start isn't counted as part of the load.
        const long long readBefore = BytesReadByThisProcess();
        v->LoadOfflineInstallationData(Utf8(folder));
        const long long read = BytesReadByThisProcess() - readBefore;
        EXPECT_EQ(v->OfflineDataLoaded, c.loads);
        const std::vector<ShownBox> boxes = mBoxes->Take();
        ASSERT_EQ(boxes.size(), 1u);
        if (c.loads) {
            EXPECT_EQ(boxes[0].picture, MStdBitmap::Notice) << boxes[0].text;
            // Each package is read once, for its check and its copy alike (twice would be
            // twice the folder's packages, their side files and the database aside).
            EXPECT_LT(read, packageBytes * 3 / 2) << "of " << packageBytes;
            // The copy holds the changed bytes, not the original ones, and its side file agrees
            // with them.
            EXPECT_EQ(ReadBytes(Local(relative)), bytes);
            EXPECT_EQ(ReadBytes(Local(relative + ".md5")), side);
        } else {
            EXPECT_EQ(boxes[0].picture, MStdBitmap::Exclamation);
            EXPECT_NE(boxes[0].text.find("Package " + relative + " does not match its security info."),
                      std::string::npos)
                << boxes[0].text;
            EXPECT_FALSE(fs::exists(Local("PKG")));
        }
        // Nothing but what was loaded: no staging folder stays.
        for (const auto& entry : fs::directory_iterator(mSettings))
            EXPECT_NE(entry.path().filename().string().rfind(MTargetFolder::kTemporaryPrefix, 0), 0u)
                << entry.path();
    }
}

// What lies in the download folder before an add-on is tried in offline mode, and the text its
// failure must show.
struct OfflineFailureCase
{
    const char* name;
    // side and file say which of the two files exist; wrongSize matters only when file is true.
    bool side, file, wrongSize;
    const char* text;
};

// Loading offline installation data rebuilds the package items. While the download thread holds
// one (its transfer stalls after its first bytes), the settings page's "Load offline installation
// data" says to wait, asks for no folder and leaves every item as it is; once the thread is
// stopped the same folder loads.
TEST_F(VantreelOffline, NoFolderIsLoadedWhileTheDownloadThreadHoldsAPackage)
{
    HTTPSServers& servers = HTTPSServers::Get();
    // Servers that can't start count as a failure and not as a skipped test, so a machine lacking
    // the tools is noticed.
    if (!servers.IsRunning())
        GTEST_FAIL() << "the test servers did not start (nginx, openssl, python3)";
    StageDownloads({});
    const std::string folder = FreshFolder("-offline");
    v->OfflineFolderPath = Utf8(folder);
    ASSERT_TRUE(v->CopyOfflineDataToDestinationFolder());
    ASSERT_TRUE(mErrors.empty()) << mErrors[0];

    // Another machine, online, whose plug-in package stalls.
    LoadController(DemoTree() + "/download");
    v->CheckForUpdates();
    // LoadController put a new controller in place, so the handler from SetUp is gone and is set
    // again.
    v->ShowError = [this](const MStringT<60>& text) { mErrors.push_back(Std(text)); };
    MakeDemoSite("offline-held", {});
    // The test servers' certificates come from their own authority, which must be known before the
    // first HTTPS request.
    MHTTPStream::GetSettings().extraCABundle = Utf8(servers.ca);
    // The address carries the kind of fault, the one file it applies to and the site, so only this
    // package stalls and the others are answered normally.
    MainServer = Utf8("https://127.0.0.1:" + std::to_string(servers.faultPort) +
                      "/answer/stall/ROREradozo_binx64_17.05.pkg/offline-held");
    Server = MainServer;
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    Vantreel::MItem* held = &Package("ROREradozo_binx64");
    v->StartDownloadThread();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until the thread has taken up the package, for at most 60 seconds, and runs the events
    // itself because no main loop does so here. A timeout also ends the loop; the check after it
    // tells the two apart.
    while (std::chrono::steady_clock::now() < end && v->CurrentItem.load() != held) {
        MEventProcessor::Global().ExecuteEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(v->CurrentItem.load(), held) << Log();

    // The addresses are kept to compare the very objects, not their content: a rebuilt list with
    // equal items would still leave the thread holding an item that is gone.
    std::vector<Vantreel::MItem*> items;
    for (const auto& item : v->PackageItems)
        items.push_back(item.get());
    int asked = 0;
    // Counts how often a folder is asked for, and always answers with the folder written above.
    v->ChooseOfflineFolder = [&](MStringT<60>& chosen) {
        ++asked;
        chosen = Utf8(folder);
        return true;
    };
    mInfos.clear();
    v->OnLoadOfflineInstallData();
    // The refusal must come before the question, so that nobody picks a folder in vain.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(mInfos, std::vector<std::string>{Vantreel::kWaitForPackageWork});
    EXPECT_FALSE(v->OfflineDataLoaded);
    ASSERT_EQ(v->PackageItems.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(v->PackageItems[i].get(), items[i]) << i;
    // The item is still held after the call, so the refusal was really tested while the transfer
    // was under way.
    EXPECT_EQ(v->CurrentItem.load(), held);

    // The thread ends (its transfer stopped) and holds nothing: the folder loads.
    v->StopDownloadThread();
    // Runs what the thread may have posted before it stopped, so that it is dealt with before the
    // items are rebuilt.
    MEventProcessor::Global().ExecuteEvents();
    mInfos.clear();
    v->OnLoadOfflineInstallData();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(v->OfflineDataLoaded) << (mErrors.empty() ? Log() : mErrors[0]);
    EXPECT_EQ(mInfos, std::vector<std::string>{"Offline installation data has been successfully loaded."});
}

TEST_F(VantreelOffline, AddonsNotInTheLoadedDataFailInOfflineModeWithoutARequestLeft)
{
    // The side file decides which message is shown: without it the add-on counts as not in the
    // data; with it, but with the file missing or of the wrong size, the user is told to install
    // by hand.
    constexpr OfflineFailureCase kCases[] = {
        {"A: no side file", false, false, false, "Addon is not present in offline installation data."},
        {"B: no file", true, false, false, "You have to install this addon manually"},
        {"B: wrong size", true, true, true, "You have to install this addon manually"},
    };
    v->OfflineMode = true;
    Vantreel::MItem& kit = Addon("Vintage Kit");
    const std::string local = Std(v->DownloadPath) + "/VintageKit.beatwrightpack";
    for (const OfflineFailureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. Removing a file that isn't there is no error, while
        // copy_file below would fail on an existing target.
        fs::remove(local);
        fs::remove(local + ".md5");
        if (c.side)
            fs::copy_file(DemoFile("addons/VintageKit.beatwrightpack.md5"), local + ".md5");
        if (c.file)
            WriteBytes(local,
                       c.wrongSize ? "short" : ReadBytes(DemoFile("addons/VintageKit.beatwrightpack")));
        kit.Download = 1;
        v->DownloadAndInstallItem(&kit);
        // Both flags are back at 0, so the queue has no reason to try this add-on again.
        EXPECT_EQ(kit.Download, 0);
        EXPECT_EQ(kit.Downloading, 0);
        // rfind with position 0 finds the text only at the very start, so this checks how the
        // status begins; the case's own text may follow anywhere.
        EXPECT_EQ(Status().rfind("Cannot download Vintage Kit addon in offline mode.", 0), 0u) << Status();
        EXPECT_NE(Status().find(c.text), std::string::npos) << Status();
    }
}

TEST_F(VantreelOffline, TheOverrideFolderServesAddonsWithoutTheNetwork)
{
    const std::string factory = FreshFolder("-factory");
    MAudioPlugin::SetBeatwrightFactoryPath(Utf8(factory));
    MAudioPlugin::MInstaller installer(nullptr, nullptr);
    // A plain pointer to a local object, so add-ons may be installed only while this test's body
    // runs.
    v->AddonInstaller = &installer;
    const std::string override = FreshFolder("-override");
    fs::copy(DemoTree() + "/download/addons", override + "/addons");
    // The path names the parent of addons: the URL /download/addons/VintageKit.beatwrightpack is
    // looked up as addons/VintageKit.beatwrightpack under it.
    v->DownloadOverridePath = Utf8(override);
    // Names ending in .invalid are reserved and never resolve, so a request that did go to the
    // network would fail.
    Server = "https://addons.example.invalid";

    Vantreel::MItem& kit = Addon("Vintage Kit");
    kit.Download = 1;
    v->DownloadAndInstallItem(&kit);
    EXPECT_EQ(kit.Installed, 1) << Status();
    EXPECT_TRUE(fs::exists(factory + "/Kits/VintageKit/Kick.wav"));

    // A file the folder lacks fails the attempt with its path; nothing is fetched from the net.
    Vantreel::MItem& choirs = Addon("Orbisynth Choirs");
    fs::remove(override + "/addons/OrbisynthChoirs.mproduct");
    choirs.Download = 1;
    v->DownloadAndInstallItem(&choirs);
    EXPECT_EQ(choirs.Installed, 0);
    EXPECT_NE(Status().find("Local file " + override + "/addons/OrbisynthChoirs.mproduct does not exist!"),
              std::string::npos)
        << Status();
    // The missing file counts as one failed attempt, with no second try within the call.
    EXPECT_EQ(choirs.Attempts, 1);
}

} // namespace

namespace {

TEST_F(VantreelOffline, ANewerSetupInALoadedFolderRunsOnlyWhenItVerifies)
{
    const std::string folder = FreshFolder("-setup");
    WriteBytes(folder + "/Vantreel_02_29_setup_linux.zip", "older: never offered");
    // The running program is 02.30, so this setup is below it and the next one above; only the
    // newer one may be offered.
    WriteBytes(folder + "/Vantreel_02_31_setup_linux.zip", "not a signed setup");
    WriteBytes(folder + "/Vantreel_02_31_setup_linux.zip.sig", std::string(64, 'x'));
    UseRealBoxes();
    // Records the order of the calls: true when the lock is let go, false when it is taken again.
    std::vector<bool> released;
    v->ReleaseInstanceLock = [&] { released.push_back(true); };
    v->RetakeInstanceLock = [&] {
        released.push_back(false);
        return true;
    };
    // In order: the note about the new version, the refusal of its setup and the error about the
    // incomplete folder.
    mBoxes->Expect(3);
    v->LoadOfflineInstallationData(Utf8(folder));
    // Let go for the new program, taken again when it was refused.
    EXPECT_EQ(released, (std::vector<bool>{true, false}));
    const std::vector<ShownBox> boxes = mBoxes->Take();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].picture, MStdBitmap::Notice);
    EXPECT_EQ(boxes[0].text, "A new version 02.31 of Vantreel is available. Updating now.");
    // Refused, and the load went on (to the database this folder lacks).
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(boxes[i].picture, MStdBitmap::Exclamation) << boxes[i].text;
    EXPECT_EQ(boxes[1].text.rfind("The program setup in the offline folder cannot be used: ", 0), 0u)
        << boxes[1].text;
    EXPECT_EQ(boxes[2].text.rfind("The folder with offline installation data is incomplete", 0), 0u)
        << boxes[2].text;
    EXPECT_EQ(Std(v->PackageSettings.GetAttribute("OfflineDataStartupPath", "")), "");
    EXPECT_TRUE(v->UpToDate);
}

/// The offline road: a folder written from nginx, then loaded and installed from by a second
/// process that is watched for sockets.
class VantreelOfflineRoad : public VantreelOffline
{};

// Environment variable through which the first test hands the folder's path to the test it starts
// in a second process.
constexpr char kFolderVariable[] = "VANTREEL_OFFLINE_ROAD_FOLDER";

TEST_F(VantreelOfflineRoad, WrittenFromNginxThenInstalledFromWithoutASocket)
{
    HTTPSServers& servers = HTTPSServers::Get();
    if (!servers.IsRunning())
        GTEST_FAIL() << "the test servers did not start (nginx, openssl, python3)";
    const std::string served = servers.FilePath("offline-road") + "/download";
    // Files from an earlier run would be served too, so the site is emptied first.
    fs::remove_all(servers.FilePath("offline-road"));
    fs::create_directories(served);
    fs::copy(DemoTree() + "/download", served, fs::copy_options::recursive);
    MHTTPStream::GetSettings().extraCABundle = Utf8(servers.ca);
    // Package URLs begin with /download, so with this base they lead to the folder filled above.
    MainServer = Utf8("https://127.0.0.1:" + std::to_string(servers.port) + "/offline-road");
    Server = MainServer;

    const std::string folder = FreshFolder("-road");
    v->OfflineFolderPath = Utf8(folder);
    v->CheckForSelfUpdates(); // as the start does: reads the version list (02.30, up to date)
    v->MacInstallerBox = 1;   // this system's signed setup travels with the folder
    {
        // Held only while the preparation is set up and released before the download thread
        // starts.
        MLockerT<1> locker(v->PackageListLock);
        v->StartOfflineDownloadPKGs();
    }
    v->StartDownloadThread();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end && !v->OfflineDataReady.load()) {
        MEventProcessor::Global().ExecuteEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread is stopped and the remaining events are run before the folder is examined, so
    // nothing is still writing to it.
    v->StopDownloadThread();
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_TRUE(v->OfflineDataReady.load()) << Log();
    EXPECT_EQ(FolderFiles(folder), ManifestOf(folder));
    for (const char* setup : {"Vantreel_02.30_setup_linux.zip", "Vantreel_02.30_setup_linux.zip.sig"})
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + setup)) << setup << "\n" << Log();

    // Loaded and installed from by another process, offline, with the server unreachable.
    const std::string trace = FreshFolder("-strace") + "/connect.txt";
    // The leak checker cannot work under a tracer; the child's leaks are the parent's too.
    int status = -1;
    // Runs this same test program again under strace. The process number is spelled out because
    // /proc/self in the child would name strace itself. Options already in ASAN_OPTIONS are kept
    // and the new one is appended. The trace goes to its own file, apart from the test output
    // collected here.
    const std::string output =
        RunWithStatus(std::string(kFolderVariable) + "=" + ShellQuote(folder) +
                          " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -e "
                          "trace=connect -o " +
                          ShellQuote(trace) + " /proc/" + std::to_string(getpid()) +
                          "/exe --gtest_also_run_disabled_tests " +
                          "--gtest_filter=VantreelOfflineRoad.DISABLED_LoadedFolderInstallsOffline 2>&1",
                      status);
    EXPECT_EQ(status, 0) << output;
    // A filter that matches no test also ends with status 0, so the output must show that one test
    // really ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    const std::string connects = ReadBytes(trace);
    // The search also finds AF_INET6, which begins the same way, while local sockets are allowed.
    // The trace covers the child's whole run, its SetUp included.
    EXPECT_EQ(connects.find("AF_INET"), std::string::npos) << connects;
}

// Run only by the test above, which supplies the folder; the DISABLED_ prefix keeps ordinary runs
// from starting it.
TEST_F(VantreelOfflineRoad, DISABLED_LoadedFolderInstallsOffline)
{
    const char* folder = std::getenv(kFolderVariable);
    ASSERT_NE(folder, nullptr);
    MainServer = "https://127.0.0.1:1";
    Server = MainServer;
    // SetUp has already loaded the demo site's database, so it is cleared first; what is installed
    // must come from the folder.
    AsStartedWithoutADatabase(*v);
    v->LoadOfflineInstallationData(Utf8(folder));
    ASSERT_TRUE(v->OfflineDataLoaded) << (mErrors.empty() ? "" : mErrors[0]);
    mAnswer = true;
    Select("Zyxt");
    v->InstallChangeSelectedPlugins(0, 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Plugin("Zyxt").Installed, 1) << Log();
}

} // namespace
