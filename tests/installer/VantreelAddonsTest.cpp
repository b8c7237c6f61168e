// Drum packs and sampler products from the demo tree (and hostile ones from the independent
// package writer), their removal from install logs, and add-on requests of plug-ins.
#include "gui/core/MWindows.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/engine/MAudioPlugin.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "kernel/MException.h"
#include "tests/installer/ControllerBoxes.h"
#include "tests/installer/TestInstaller.h"
#include "tests/support/TestChildren.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MProgressReporter.h"
#include "xml/MXmlItemIterators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives add-on items a row to report to without a window. It keeps no state, so one instance can
// serve all items of a test.
class NoRow final : public Vantreel::MItemRow
{
public:
    void Show(const Vantreel::MItemStatus&) override {}
};

/// Every file below folder, relative, sorted; links are listed as "link:" and their path.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    // A missing folder gives an empty list instead of an exception, as the error code ends the
    // loop; tests use this on folders that were removed or never made. Folders themselves are not
    // listed, so an empty one goes unnoticed here.
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string relative = entry->path().lexically_relative(folder).string();
        // Asked before is_regular_file, which follows links and would list a link to a file as the
        // file itself.
        if (entry->is_symlink())
            found.push_back("link:" + relative);
        else if (entry->is_regular_file())
            found.push_back(relative);
    }
    // Directory order is unspecified; sorting lets callers compare with a literal list.
    std::sort(found.begin(), found.end());
    return found;
}

/// The values of the "file" children of a log section, sorted.
std::vector<std::string> Logged(MXmlItem& section, const char* kind)
{
    // The kind argument picks the entries, "file" or "dir". After Reset the iterator stands before
    // the first match, so the increment in the loop condition both steps and tests for the end.
    std::vector<std::string> values;
    MXmlItem::IteratorName entries;
    for (entries.Reset(section, kind); ++entries;)
        values.push_back(Std(entries.GetCurrent()->GetValue().GetString()));
    std::sort(values.begin(), values.end());
    return values;
}

/// Ticks an install log for removal.
void Flag(MXmlItem& log)
{
    // Changes the tree in memory only; the log file on disk stays as the installation wrote it.
    MVariant one;
    one.SetInt32(1);
    log.SetAttribute("uninstallflag", one);
}

// The add-on's own extension stays in the name: "VintageKit.beatwrightpack" is logged in
// "VintageKit.beatwrightpack.xml". UninstallAddonLogNames takes the same name without the folder.
std::string InstallLog(const std::string& addonFile)
{
    return Std(MLargeResourceLibrary::GetInstallLogPath()) + "/" + addonFile + ".xml";
}

// Gives each test its own factory folder, into which packs are extracted, and a folder of add-on
// copies it may damage. The catalogue, add-on list and log come from the base fixture.
class VantreelAddons : public DemoCatalogueTest
{
protected:
    void SetUp() override
    {
        DemoCatalogueTest::SetUp();
        mFactory = FreshFolder("-factory");
        // The path is kept in a configuration file outside the test's folders, so it must be set
        // anew each time or a test would install into its predecessor's folder.
        MAudioPlugin::SetBeatwrightFactoryPath(Utf8(mFactory));
        mPacks = FreshFolder("-packs");
    }
    void TearDown() override
    {
        // The order has to be spelled out: left to the destructors, mBoxes, a member of the
        // derived class, would go before mVantreel, a member of the base.
        mVantreel.reset(); // its main window goes before the window system
        mBoxes.reset();
        DemoCatalogueTest::TearDown();
    }

    /// A copy of a demo add-on file with its side file, in a folder of this test.
    std::string CopyAddon(const std::string& name)
    {
        // The demo tree is shared between processes and must stay unchanged, so tests alter a
        // copy. The side file goes along because the installation checks the pack against it.
        // Overwriting lets a test ask for the same add-on twice.
        fs::copy_file(DemoFile("addons/" + name), mPacks + "/" + name, fs::copy_options::overwrite_existing);
        fs::copy_file(DemoFile("addons/" + name + ".md5"), mPacks + "/" + name + ".md5",
                      fs::copy_options::overwrite_existing);
        return mPacks + "/" + name;
    }

    // Returns the message of the refusal, or an empty text when the installation went through, so
    // a caller has to look for some text to prove a refusal. Exceptions of other types pass on and
    // fail the test.
    std::string InstallPackExpectingError(const std::string& pack)
    {
        try {
            MAudioPlugin::InstallBeatwrightPack(nullptr, Utf8(pack), "Vintage Kit");
        } catch (const MException& error) {
            return Std(error.message);
        }
        return "";
    }

    std::string mFactory, mPacks;
    // Stays null except in the test that expects an error box.
    std::unique_ptr<ControllerBoxes> mBoxes;
};

// Written in sorted order, as FilesBelow and Logged return their lists.
const std::vector<std::string> kKitFiles = {"Kits/VintageKit/Brushes/Swirl.wav", "Kits/VintageKit/Kick.wav",
                                            "Kits/VintageKit/Snare.wav"};

TEST_F(VantreelAddons, FactoryPathIsStoredAndFallsBackToTheDocumentsFolder)
{
    EXPECT_EQ(Std(MAudioPlugin::GetBeatwrightFactoryPath()), mFactory);
    const std::string config = Std(MModule::GetDataPath_File_User_RootLevel("BeatwrightConfig.xml", 0));
    // A foreign root element without a "Path" but with an attribute of its own. Reading must fall
    // back to the default, and the next store must rename the root and still keep the attribute.
    WriteBytes(config, "<Other Extra=\"kept\"/>");
    EXPECT_NE(Std(MAudioPlugin::GetBeatwrightFactoryPath()), mFactory); // no "Path": the default
    EXPECT_NE(Std(MAudioPlugin::GetBeatwrightFactoryPath()).find("/Beatwright"), std::string::npos);
    // The trailing slashes have to be gone when the path is read back, as the last check compares
    // with the plain folder.
    MAudioPlugin::SetBeatwrightFactoryPath(Utf8(mFactory + "//"));
    const std::string written = ReadBytes(config);
    EXPECT_NE(written.find("<BeatwrightConfig"), std::string::npos) << written;
    EXPECT_NE(written.find("Extra=\"kept\""), std::string::npos) << written;
    EXPECT_EQ(Std(MAudioPlugin::GetBeatwrightFactoryPath()), mFactory);
}

TEST_F(VantreelAddons, PackIsVerifiedExtractedAndLoggedInEitherDigestCase)
{
    const std::string pack = CopyAddon("VintageKit.beatwrightpack");
    for (const bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "upper-case digest" : "lower-case digest");
        std::string side = ReadBytes(pack + ".md5");
        // Only the first line, the digest of the whole file, changes its case; the size and the
        // chunk digests below it stay as they were.
        const size_t end = side.find('\n');
        for (size_t i = 0; i < end; ++i)
            side[i] = static_cast<char>(upper ? std::toupper(side[i]) : std::tolower(side[i]));
        WriteBytes(pack + ".md5", side);
        // Without this the second round would find the first round's files and prove nothing. It
        // also shows that the installation creates the factory folder itself.
        fs::remove_all(mFactory);
        MAudioPlugin::InstallBeatwrightPack(nullptr, Utf8(pack), "Vintage Kit");
        EXPECT_EQ(FilesBelow(mFactory), kKitFiles);
        MXmlItem log;
        log.Load(Utf8(InstallLog("VintageKit.beatwrightpack")));
        EXPECT_EQ(Std(log.GetAttribute("type", "")), "Beatwright");
        EXPECT_EQ(Std(log.GetAttribute("name", "")), "Vintage Kit");
        // Counts the three files and not the three folders logged beside them.
        EXPECT_EQ(log.GetAttribute("count", "0").GetInt64(10, nullptr), 3);
        MXmlItem* section = log.GetExistingSubItem("Beatwright");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(Logged(*section, "file"), kKitFiles);
        // Each level is logged, parents included, so that a removal knows which folders the pack
        // may have created.
        EXPECT_EQ(Logged(*section, "dir"),
                  (std::vector<std::string>{"Kits", "Kits/VintageKit", "Kits/VintageKit/Brushes"}));
    }
}

TEST_F(VantreelAddons, ConcurrentDigestRefusesACorruptPackLeavingNothingBehind)
{
    const std::string pack = CopyAddon("VintageKit.beatwrightpack");
    // A file that is already there shows that a failed installation clears up its own files and no
    // others.
    fs::create_directories(mFactory + "/Kits");
    WriteBytes(mFactory + "/Kits/Other.wav", "another pack's");
    // Logs lie outside the test's own folders and outlast a test within the suite, so one from an
    // earlier installation would spoil the last check.
    fs::remove(InstallLog("VintageKit.beatwrightpack"));

    // A flipped byte inside an entry: the size holds, the digest does not.
    std::string bytes = ReadBytes(pack);
    // XOR with a value other than 0 is certain to change the byte, whatever it was.
    bytes[100] = static_cast<char>(bytes[100] ^ 0x55);
    WriteBytes(pack, bytes);
    const std::string digest = InstallPackExpectingError(pack);
    EXPECT_NE(digest.find("Error installing pack '" + pack +
                          "'.\n\nBeatwright pack is corrupt, MD5 does not match"),
              std::string::npos)
        << digest;
    // One byte more: refused by size before anything is read.
    WriteBytes(pack, bytes + "x");
    // The side file still states the old size, so the message must name bytes.size() as expected
    // and one more as found.
    const std::string size = InstallPackExpectingError(pack);
    EXPECT_NE(size.find("Beatwright pack is corrupt, size should be " + std::to_string(bytes.size()) +
                        " but is " + std::to_string(bytes.size() + 1) + "."),
              std::string::npos)
        << size;
    // A side file of one line.
    WriteBytes(pack + ".md5", "0123\n");
    EXPECT_NE(InstallPackExpectingError(pack).find("Could not load a line from stream."), std::string::npos);

    EXPECT_EQ(FilesBelow(mFactory), std::vector<std::string>{"Kits/Other.wav"});
    // FilesBelow does not see empty folders, so the top level is counted too: "Kits" must be its
    // single entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(mFactory), fs::directory_iterator()), 1); // no temporary
    EXPECT_FALSE(fs::exists(InstallLog("VintageKit.beatwrightpack")));
}

// Stops the process for good at the first written piece of a pack, once the parent was told.
class StopInsideExtraction final : public MProgressReporter
{
public:
    // The argument is the write end of a pipe; it is borrowed and not closed here.
    explicit StopInsideExtraction(int signal) : mSignal(signal) {}
    void SetAll(const MStringT<60>&, double, double, double) override {}
    void SetText(const MStringT<60>&) override {}
    // The installation reports its progress from inside the extraction, so blocking here holds it
    // with its temporary files on disk. pause() returns after a handled signal, hence the endless
    // loop around it.
    void Increase(double) override
    {
        const char byte = 1;
        if (write(mSignal, &byte, 1) == 1)
            for (;;)
                pause();
    }

private:
    int mSignal;
};

/// Runs install in a child process that stops for good at the first written piece, kills it
/// there and returns its process id; 0 when it never got so far.
pid_t KillAtTheFirstWrittenPiece(const std::function<void(MProgressReporter*)>& install)
{
    // Carries a single byte from the child to the parent, sent by StopInsideExtraction when the
    // extraction has begun.
    int ends[2];
    if (pipe(ends) != 0)
        return 0;
    const pid_t child = fork();
    if (child == 0) {
        StopInsideExtraction stop(ends[1]);
        // Exceptions end here and _exit follows, so the child neither returns into the test runner
        // nor runs the exit handlers and static destructors it inherited from the parent.
        try {
            install(&stop);
        } catch (...) {
        }
        _exit(1);
    }
    close(ends[1]);
    pollfd ready{ends[0], POLLIN, 0};
    const bool stopped = child > 0 && poll(&ready, 1, 60000) == 1;
    // fork gives -1 on failure, which waitpid would take as any child. SIGKILL cannot be caught,
    // so no destructor or handler of the child tidies up, as in a crash. Waiting for its end makes
    // sure that the folders no longer change when the caller inspects them.
    if (child > 0) {
        SignalTestChild(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(ends[0]);
    return stopped ? child : 0;
}

// A pack installation killed halfway leaves its partial folder in the factory folder; the
// next installation sweeps it.
TEST_F(VantreelAddons, APackInstallationKilledHalfwayIsSweptByTheNext)
{
    const std::string pack = CopyAddon("VintageKit.beatwrightpack");
    // The factory path was stored before the fork, so the child extracts into the same folder that
    // is inspected here.
    const pid_t child = KillAtTheFirstWrittenPiece([&](MProgressReporter* stop) {
        MAudioPlugin::InstallBeatwrightPack(stop, Utf8(pack), "Vintage Kit");
    });
    ASSERT_GT(child, 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mFactory))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    // rfind with start position 0 tests for a prefix. The temporary folder's name carries the
    // process id of its maker, here the killed child.
    EXPECT_EQ(left[0].rfind(".vantreel-tmp-" + std::to_string(child) + "-", 0), 0u) << left[0];
    EXPECT_FALSE(FilesBelow(mFactory + "/" + left[0]).empty());

    MAudioPlugin::InstallBeatwrightPack(nullptr, Utf8(pack), "Vintage Kit");
    // FilesBelow would list files in a leftover temporary folder as well, so equality shows that
    // the sweep took place.
    EXPECT_EQ(FilesBelow(mFactory), kKitFiles);
}

TEST_F(VantreelAddons, HostilePackEntriesAreRefused)
{
    // Stands for a place no pack may write to; the link planted below leads here.
    const std::string outside = FreshFolder("-outside");
    // The rule's cases are the relative-path tests'; one climbing entry shows packs obey it.
    const std::string pack = WriteWithLrl(
        R"({"flags": 34, "root": "product", "entries": [{"kind": "file", "path": "Kits/../../escape.wav", )"
        R"("data_hex": "00112233"}]})",
        "Hostile.beatwrightpack");
    // "Kits/.." leads back to the factory folder and the second ".." out of it, so the file would
    // land beside that folder, which the last line of this test checks.
    EXPECT_NE(InstallPackExpectingError(pack).find("Unsafe path"), std::string::npos);
    // A link planted where a pack writes a folder is never followed.
    fs::create_directories(mFactory + "/Kits");
    fs::create_directory_symlink(outside, mFactory + "/Kits/VintageKit");
    // Any message will do here; what counts is that the link's target stays empty.
    EXPECT_NE(InstallPackExpectingError(CopyAddon("VintageKit.beatwrightpack")), "");
    EXPECT_TRUE(FilesBelow(outside).empty());
    EXPECT_FALSE(fs::exists(mFactory + "/../escape.wav"));
}

TEST_F(VantreelAddons, RemovalDeletesLoggedFilesAndEmptiedFoldersOnly)
{
    mVantreel->BuildAddonItems();
    const std::string outside = FreshFolder("-outside");
    WriteBytes(outside + "/victim.wav", "must survive");
    MAudioPlugin::InstallBeatwrightPack(nullptr, Utf8(CopyAddon("VintageKit.beatwrightpack")), "Vintage Kit");
    // The user's own file in a folder the pack created: "Brushes" loses Swirl.wav but is not
    // empty, so it has to stay together with its parents.
    WriteBytes(mFactory + "/Kits/VintageKit/Brushes/Mine.wav", "the user's");
    // An empty folder missing from the log. It must survive, although the forged "Kept/.." entry
    // below passes through it.
    fs::create_directories(mFactory + "/Kept");

    auto log = std::make_unique<MXmlItem>();
    log->Load(Utf8(InstallLog("VintageKit.beatwrightpack")));
    Flag(*log);
    // Entries nobody installed: a link to a file outside, paths leaving the folder.
    fs::create_symlink(outside + "/victim.wav", mFactory + "/Kits/VintageKit/Link.wav");
    // Forged entries are added to the genuine ones in the loaded copy, so one run shows both that
    // the kit's files go and that these are passed over.
    MXmlItem& section = log->GetSubItem("Beatwright");
    for (const char* hostile : {"Kits/VintageKit/Link.wav", "../", "../outside/victim.wav", "/Kept/../../x"})
        section.AddSubItem("file").GetValue().SetString(hostile);
    // Resolved, this would name the factory folder itself.
    section.AddSubItem("dir").GetValue().SetString("Kept/..");
    // The two lists run in parallel: a log and, at the same index, the name of the file it came
    // from. Both have to be extended together.
    mVantreel->UninstallAddonLogs.push_back(std::move(log));
    mVantreel->UninstallAddonLogNames.Add("VintageKit.beatwrightpack.xml");
    mVantreel->ManualUninstallAddOns();

    // The link is left in place too, not just its target. Upper case sorts before lower case,
    // which puts "link:" last.
    EXPECT_EQ(FilesBelow(mFactory), (std::vector<std::string>{"Kits/VintageKit/Brushes/Mine.wav",
                                                              "link:Kits/VintageKit/Link.wav"}));
    EXPECT_TRUE(fs::is_directory(mFactory + "/Kept"));
    EXPECT_EQ(ReadBytes(outside + "/victim.wav"), "must survive");
    EXPECT_FALSE(fs::exists(InstallLog("VintageKit.beatwrightpack")));
    const std::string text = Log();
    EXPECT_NE(text.find("Uninstalling Vintage Kit..."), std::string::npos);
    // The full stop matters: a removal without leftovers logs "completed successfully." instead,
    // which this search would not match.
    EXPECT_NE(text.find("Uninstallation of Vintage Kit completed."), std::string::npos);
}

TEST_F(VantreelAddons, RemovalOfACleanInstallLeavesTheFactoryFolderEmpty)
{
    MAudioPlugin::InstallBeatwrightPack(nullptr, Utf8(CopyAddon("VintageKit.beatwrightpack")), "Vintage Kit");
    auto log = std::make_unique<MXmlItem>();
    log->Load(Utf8(InstallLog("VintageKit.beatwrightpack")));
    Flag(*log);
    mVantreel->UninstallAddonLogs.push_back(std::move(log));
    mVantreel->UninstallAddonLogNames.Add("VintageKit.beatwrightpack.xml");
    mVantreel->ManualUninstallAddOns();
    // The folder itself is not part of the pack, so it stays even when nothing is left in it.
    EXPECT_TRUE(fs::is_directory(mFactory));
    EXPECT_TRUE(fs::is_empty(mFactory));
    EXPECT_NE(Log().find("Uninstallation of Vintage Kit completed successfully."), std::string::npos);
}

// Adds what a product needs beyond a pack: a sample root, the instrument's preset file and its
// device folder. The last two have fixed places in the user's data, so each test first puts them
// into a known state.
class VantreelProducts : public VantreelAddons
{
protected:
    void SetUp() override
    {
        VantreelAddons::SetUp();
        mSamples = FreshFolder("-samples");
        // Shared by the whole process, hence cleared again in TearDown; otherwise later tests
        // would inherit a sample root.
        MWindows::SampleRoot = Utf8(mSamples);
        mPresetFile = Std(MModule::GetDataPath_File_User_RootLevel("Orbisynth.presets", 0));
        // An instrument without presets, so that presets counted after an installation must come
        // from the product.
        MXmlItem empty("presets");
        empty.SaveMBX(Utf8(mPresetFile), 1);
        mDevices = Std(MAudioPlugin::GetPluginDevicePath("Orbisynth", 1));
        fs::remove_all(mDevices);
    }
    void TearDown() override
    {
        MWindows::SampleRoot = MStringT<60>();
        VantreelAddons::TearDown();
    }
    std::string mSamples, mPresetFile, mDevices;
};

TEST_F(VantreelProducts, ProductMergesPresetsExtractsDevicesAndSamplesAndLogsThem)
{
    // With no folder chooser handed in, the samples go to the shared sample root set by the
    // fixture.
    MAudioPlugin::InstallProduct(nullptr, nullptr, Utf8(CopyAddon("OrbisynthChoirs.mproduct")), nullptr,
                                 "Orbisynth Choirs");
    EXPECT_EQ(FilesBelow(mDevices), std::vector<std::string>{"OrbisynthChoirs/OrbisynthChoirs.orx"});
    EXPECT_EQ(FilesBelow(mSamples),
              (std::vector<std::string>{"OrbisynthChoirs/Voices/Aah.wav", "OrbisynthChoirs/Voices/Ooh.wav"}));
    MXmlItem presets;
    presets.Load(Utf8(mPresetFile));
    EXPECT_EQ(presets.GetSubItemCountRecursive("preset"), 6);

    MXmlItem log;
    log.Load(Utf8(InstallLog("OrbisynthChoirs.mproduct")));
    EXPECT_EQ(Std(log.GetAttribute("type", "")), "Orbisynth");
    // One device file and two samples; the six merged presets are not counted.
    EXPECT_EQ(log.GetAttribute("count", "0").GetInt64(10, nullptr), 3);
    ASSERT_NE(log.GetExistingSubItem("Orbisynth"), nullptr);
    ASSERT_NE(log.GetExistingSubItem("Samples"), nullptr);
    EXPECT_EQ(Logged(*log.GetExistingSubItem("Samples"), "file"),
              (std::vector<std::string>{"OrbisynthChoirs/Voices/Aah.wav", "OrbisynthChoirs/Voices/Ooh.wav"}));

    // And its removal takes devices and samples away again.
    auto request = std::make_unique<MXmlItem>(log);
    // Marks a copy, as ManualUninstallAddOns takes ownership of the tree it is given through the
    // list.
    Flag(*request);
    mVantreel->UninstallAddonLogs.push_back(std::move(request));
    mVantreel->UninstallAddonLogNames.Add("OrbisynthChoirs.mproduct.xml");
    mVantreel->ManualUninstallAddOns();
    EXPECT_TRUE(FilesBelow(mDevices).empty());
    EXPECT_TRUE(FilesBelow(mSamples).empty());
}

TEST_F(VantreelProducts, BeforeTheInstrumentItsPresetsStartThePresetFile)
{
    // Without the file there is nothing to merge into, so the installation has to create it with
    // the product's six presets.
    fs::remove(mPresetFile);
    MAudioPlugin::InstallProduct(nullptr, nullptr, Utf8(CopyAddon("OrbisynthChoirs.mproduct")), nullptr,
                                 "Orbisynth Choirs");
    MXmlItem presets;
    presets.Load(Utf8(mPresetFile));
    EXPECT_EQ(presets.GetSubItemCountRecursive("preset"), 6);
    EXPECT_EQ(FilesBelow(mDevices), std::vector<std::string>{"OrbisynthChoirs/OrbisynthChoirs.orx"});
}

TEST_F(VantreelProducts, WithoutASampleRootTheProductFailsBeforeAnyChange)
{
    MWindows::SampleRoot = MStringT<60>();
    const std::string product = CopyAddon("OrbisynthChoirs.mproduct");
    // Two ways of having no sample root: no chooser at all, and a chooser whose empty answer
    // stands for a cancelled dialog. Both must end in the same message.
    for (const bool withChooser : {false, true}) {
        MAudioPlugin::MFolderChooser cancelled;
        if (withChooser)
            cancelled = [] { return MStringT<60>(); };
        try {
            MAudioPlugin::InstallProduct(cancelled, nullptr, Utf8(product), nullptr, "Orbisynth Choirs");
            ADD_FAILURE() << "installed without a sample root";
        } catch (const MException& error) {
            EXPECT_EQ(Std(error.message), "Sample root folder needs to be specified first.");
        }
    }
    // Devices do not depend on the sample root, so their absence shows that the root is checked
    // before anything is unpacked.
    EXPECT_FALSE(fs::exists(mDevices + "/OrbisynthChoirs"));
    // The shared root is still empty here; the folder returned by the chooser is enough for the
    // same product to install.
    MAudioPlugin::InstallProduct([this] { return Utf8(mSamples); }, nullptr, Utf8(product), nullptr,
                                 "Choirs");
    EXPECT_EQ(FilesBelow(mSamples).size(), 2u);
}

TEST_F(VantreelProducts, TheInstallationTakesTheSampleRootItIsHandedNotTheSharedOne)
{
    // The settings page changes the shared root on the GUI thread while the product installs.
    const std::string elsewhere = mSamples + "-changed";
    // Must not exist beforehand, because the last check takes its absence as proof that nothing
    // was written there.
    fs::remove_all(elsewhere);
    MWindows::SampleRoot = Utf8(elsewhere);
    // The chooser and the shared root now disagree, and the chooser's folder has to win.
    MAudioPlugin::InstallProduct([this] { return Utf8(mSamples); }, nullptr,
                                 Utf8(CopyAddon("OrbisynthChoirs.mproduct")), nullptr, "Orbisynth Choirs");
    EXPECT_EQ(FilesBelow(mSamples).size(), 2u);
    EXPECT_FALSE(fs::exists(elsewhere));
}

// A product installation killed at its first written piece leaves no file under its name, only
// its temporary folder, which the next installation sweeps.
TEST_F(VantreelProducts, AProductInstallationKilledHalfwayLeavesNoCutFileAndIsSweptByTheNext)
{
    const std::string product = CopyAddon("OrbisynthChoirs.mproduct");
    // A log left by an earlier test of the suite would look like one written by the killed
    // installation.
    fs::remove(InstallLog("OrbisynthChoirs.mproduct"));
    const pid_t child = KillAtTheFirstWrittenPiece([&](MProgressReporter* stop) {
        MAudioPlugin::InstallProduct(nullptr, nullptr, Utf8(product), stop, "Orbisynth Choirs");
    });
    ASSERT_GT(child, 0);
    // Paths are relative to the device folder, so the prefix means that each file found still lies
    // in the child's temporary folder and none has reached its final name.
    for (const std::string& file : FilesBelow(mDevices))
        EXPECT_EQ(file.rfind(".vantreel-tmp-" + std::to_string(child) + "-", 0), 0u) << file;
    EXPECT_TRUE(FilesBelow(mSamples).empty());
    EXPECT_FALSE(fs::exists(InstallLog("OrbisynthChoirs.mproduct")));

    MAudioPlugin::InstallProduct(nullptr, nullptr, Utf8(product), nullptr, "Orbisynth Choirs");
    // The exact list covers both results: the product is complete and the killed run's temporary
    // folder is gone.
    EXPECT_EQ(FilesBelow(mDevices), std::vector<std::string>{"OrbisynthChoirs/OrbisynthChoirs.orx"});
    EXPECT_EQ(FilesBelow(mSamples),
              (std::vector<std::string>{"OrbisynthChoirs/Voices/Aah.wav", "OrbisynthChoirs/Voices/Ooh.wav"}));
    EXPECT_TRUE(fs::exists(InstallLog("OrbisynthChoirs.mproduct")));
}

TEST_F(VantreelProducts, ProductsNamingAnUnsafeInstrumentAreRefused)
{
    // The instrument's name comes from the product file and becomes part of a folder path, so a
    // name that climbs must be refused even when the product has no entries.
    const std::string product = WriteWithLrl(
        R"({"flags": 34, "root": "product", "root_attributes": {"PluginID": "../Escape"}, "entries": []})",
        "Hostile.mproduct");
    EXPECT_THROW(MAudioPlugin::InstallProduct(nullptr, nullptr, Utf8(product), nullptr, "Hostile"),
                 MException);
    // The path function refuses such names by itself: a separator, a parent folder and an empty
    // name. The plain name after the loop shows that it does not refuse everything.
    for (const char* instrument : {"a/b", "..", ""})
        EXPECT_THROW((void)MAudioPlugin::GetPluginDevicePath(instrument, 1), MException) << instrument;
    EXPECT_EQ(Std(MAudioPlugin::GetPluginDevicePath("Zyxt", 1)).find("Quorvane Zyxt/ActivePresets") !=
                  std::string::npos,
              true);
}

TEST_F(VantreelAddons, AddonRequestsQueueNamedAddonsAndDeleteTheFile)
{
    mVantreel->BuildAddonItems();
    // High enough for the add-ons requested here; the next test uses 17.04.00, which is too low
    // for "Orbisynth Choirs".
    mVantreel->KernelVersion = "17.05.00";
    NoRow row;
    for (const auto& item : mVantreel->AddonItems)
        item->Row = &row;
    const std::string request = mSettings + "/AddonsInstall.xml";
    // Stays -1 unless a page is asked for, so the later check for 1 proves that the callback ran.
    int selected = -1;
    mVantreel->SelectPage = [&](int page) { selected = page; };

    mVantreel->SilentInstall = true;
    // Names are separated by semicolons. The first differs from the catalogue in case and must
    // still match; the second matches nothing and must not keep the third from being queued.
    WriteBytes(request, R"(<Request Requirements="vintage kit;Nothing Like It;Orbisynth Choirs"/>)");
    mVantreel->InstallAddonsFromXML();
    EXPECT_TRUE(fs::exists(request)); // a silent run leaves it for an interactive one

    mVantreel->SilentInstall = false;
    mVantreel->InstallAddonsFromXML();
    EXPECT_FALSE(fs::exists(request));
    EXPECT_EQ(selected, 1);
    for (const auto& item : mVantreel->AddonItems)
        EXPECT_EQ(item->Download != 0, true) << Std(item->GetName());
    const std::string text = Log();
    EXPECT_NE(text.find("List of addons to install: vintage kit;Nothing Like It;Orbisynth Choirs"),
              std::string::npos);
    // The log gives the catalogue's spelling here, so the lower-case request was matched to the
    // real item.
    EXPECT_NE(text.find("Requesting install for: Vintage Kit"), std::string::npos);
}

TEST_F(VantreelAddons, BrokenOrIncompatibleRequestsQueueNothing)
{
    mVantreel->BuildAddonItems();
    mVantreel->KernelVersion = "17.04.00"; // below "Orbisynth Choirs"'s minimum
    NoRow row;
    for (const auto& item : mVantreel->AddonItems)
        item->Row = &row;
    // Collects the boxes the controller would show, so that they can be counted and read.
    mBoxes = std::make_unique<ControllerBoxes>();
    mBoxes->Attach(*mVantreel);
    const std::string request = mSettings + "/AddonsInstall.xml";
    WriteBytes(request, R"(<Request Requirements="Orbisynth Choirs"/>)");
    mVantreel->InstallAddonsFromXML();
    // An add-on that needs a newer kernel is passed over without any box.
    EXPECT_EQ(mBoxes->Take().size(), 0u);
    WriteBytes(request, ""); // nothing to read: the one form the loader refuses
    // Announced before the call, since the box comes up while the request is being read.
    mBoxes->Expect(1);
    mVantreel->InstallAddonsFromXML();
    // An unreadable request is deleted as well, so it cannot raise the same error again on the
    // next run.
    EXPECT_FALSE(fs::exists(request));
    // Checked after both requests, so it covers the incompatible one and the unreadable one.
    for (const auto& item : mVantreel->AddonItems)
        EXPECT_EQ(item->Download, 0) << Std(item->GetName());
    const std::vector<std::string> errors = mBoxes->TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    // Only the beginning is compared; the reason that follows the file name is left open.
    EXPECT_EQ(errors[0].rfind("Cannot load file AddonsInstall.xml ", 0), 0u) << errors[0];
}

} // namespace
