// The whole main window on the headless window system against nginx serving the demo site, driven
// as a person would: two plug-ins chosen by clicking their tiles, INSTALL, the status line and
// the progress bar watched to the end of the run, the version mode changed with the switcher,
// and "Uninstall all"; every question answered through the headless script.
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayout.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MTexturedStyle_CaptionBar.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"
#include "installer/engine/MAudioPlugin.h"
#include "io/MHTTPStream.h"
#include "io/MTargetFolder.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/platform/headless/ShownBox.h"
#include "tests/support/TestPaths.h"
#include "xml/MLargeResourceLibrary.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <regex>
#include <sched.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// The index of the add-on of the given name, its item's and its row's on the add-ons page.
size_t AddonIndex(Vantreel& v, const std::string& name)
{
    for (size_t i = 0; i < v.AddonItems.size(); ++i)
        if (Std(v.AddonItems[i]->GetName()) == name)
            return i;
    ADD_FAILURE() << "no add-on " << name;
    return 0;
}

class PageRunModule : public MWindowsModule
{};

class PageRun : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HTTPSServers::Get().IsRunning())
            GTEST_FAIL() << "the test servers did not start";
        UseBuiltInTexturedStyle(mStyle, mModule);
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        mRoot = std::make_unique<MWindows>(std::move(owned));
        mSavedMain = MainServer;
        mSavedServer = Server;
        MainServer = Utf8(mEnvironment["VANTREEL_SERVER"]);
        Server = MainServer;
        MHTTPStream::GetSettings().extraCABundle = Utf8(HTTPSServers::Get().ca);
        mLog = OpenTestLog();
    }
    void TearDown() override
    {
        v.reset();
        MEventProcessor::Global().ExecuteEvents();
        if (mSampleRootSet)
            MWindows::SampleRoot = mSavedSampleRoot;
        mRoot.reset();
        MainServer = mSavedMain;
        Server = mSavedServer;
        MProgramLog::Close();
    }

    /// The controller as the program makes it for a window run, its window shown; settings are
    /// further attributes of the package settings. The settings folder is kept when told
    /// (the lists an earlier start saved).
    void Start(const std::string& settings = "", bool keepFolder = false)
    {
        if (!keepFolder || mFolder.empty())
            mFolder = FreshFolder("-settings");
        // Without the optional instrument data: the samples package is the one large package.
        WriteBytes(mFolder + "/SettingsPackage.xml",
                   "<SettingsPackage CheckORXInstr=\"0\" " + settings + "/>");
        Launch(/*uninstall=*/false);
    }
    /// Starts again in the last start's settings folder as that run left it; uninstall: started
    /// with "/uninstall" and the plug-ins named (none: every one).
    void StartAgain(bool uninstall, const std::vector<std::string>& named = {})
    {
        ASSERT_FALSE(mFolder.empty());
        Launch(uninstall, named);
    }
    void Launch(bool uninstall, const std::vector<std::string>& named = {})
    {
        v = std::make_unique<Vantreel>(Utf8(mFolder));
        v->SilentUninstall = uninstall;
        for (const std::string& name : named)
            v->SilentInstallList.Add(Utf8(name));
        if (!mPrograms.empty())
            v->ProgramsFolder = Utf8(mPrograms);
        // The download thread's pauses between steps, short for a test.
        v->SleepInterval = 5;
        v->IdleInterval = 5;
        v->CreateMainWindow(mModule.GetDesktop());
        v->StartUp();
        v->StartTimer();
        v->CompleteStartUp();
        MControl& window = *v->GetMainWindow();
        window.Show();
        system->SetPositionAndSize(window, {0, 0, 1279, 799});
        window.Initialize();
        MEventProcessor::Global().ExecuteEvents();
    }

    /// Fresh factory and sample folders and no add-on installed before (no install logs); the
    /// sample folder the test found comes back at its end.
    void UseFreshAddonFolders()
    {
        mSavedSampleRoot = MWindows::SampleRoot;
        mSampleRootSet = true;
        MWindows::SampleRoot = Utf8(FreshFolder("-samples"));
        MAudioPlugin::SetBeatwrightFactoryPath(Utf8(FreshFolder("-factory")));
        fs::remove_all(Std(MLargeResourceLibrary::GetInstallLogPath()));
    }

    /// The add-ons page of a program gone offline, with fresh add-on folders and no pack an
    /// earlier download left: the row of Vintage Kit, which the offline data lacks.
    Vantreel::MAddonRow& VintageKitOffline()
    {
        UseFreshAddonFolders();
        Start();
        v->DownloadPath = Utf8(FreshFolder("-downloads"));
        v->SelectPage(1);
        MEventProcessor::Global().ExecuteEvents();
        v->OfflineMode = true;
        return *v->Pages->Rows[AddonIndex(*v, "Vintage Kit")];
    }
    /// "Download & Install" on the row offline; whether the status line gave the reason.
    bool DownloadOffline(Vantreel::MAddonRow& row)
    {
        ClickOn(*row.ActionButton);
        const bool failed = PlayUntil([&] { return Status().starts_with("Cannot download Vintage Kit"); });
        MEventProcessor::Global().ExecuteEvents();
        return failed;
    }

    MControl& Tile(const std::string& name)
    {
        for (auto& plugin : v->PluginItems)
            if (Std(plugin.Name) == name)
                return *static_cast<Vantreel::MPluginTileControl*>(plugin.Tile);
        ADD_FAILURE() << "no tile " << name;
        return *v->GetMainWindow();
    }
    void ClickOn(MControl& control)
    {
        system->AdvanceClock(600);
        system->MoveMouseTo(control);
        system->Click();
        MEventProcessor::Global().ExecuteEvents();
    }
    /// The next message box: its text is kept, the answer given.
    void Answer(MModalValue::Enum value)
    {
        system->DoInModal(
            [this, value](MWindowSystemHeadless& s, MControl& shown) {
                auto* box = dynamic_cast<MMessageDialogWindow*>(&shown);
                boxes.push_back(box != nullptr ? Std(box->Info->GetContentRef().GetText()) : "not a box");
                s.EndModal(shown, value);
            },
            "answer a box");
    }
    /// The words of the help window F1 opens over the control (closed with Escape).
    std::string HelpOver(MControl& over)
    {
        std::string shown = "no help window";
        system->DoInModal(
            [&shown](MWindowSystemHeadless& s, MControl& window) {
                shown = "not a help window";
                if (auto* viewer = dynamic_cast<MViewerWindow*>(&window))
                    shown = ReadShownHelp(*viewer);
                s.PressKey(MKeyCode::Escape);
            },
            "read the help");
        system->MoveMouseTo(over);
        system->PressKey(MKeyCode::F1);
        MEventProcessor::Global().ExecuteEvents();
        return shown;
    }
    std::string Status() { return Std(v->Pages->StatusText->GetContentRef().GetText()); }
    /// The control's ink in the window's picture as painted now, a pixel far from the control's
    /// corner colour being ink: the columns it spans (first > last: none) and the rows holding any.
    struct Ink
    {
        int first = 0, last = -1;
        std::vector<bool> rows;
    };
    Ink InkOf(MControl& control)
    {
        MControl& window = *v->GetMainWindow();
        window.Invalidate();
        MEventProcessor::Global().ExecuteEvents();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(window, shot));
        const MVector2DT<int> at = control.AbsolutePosition;
        const MVector2DT<int> size = control.GetEffectiveSize();
        const MColor blank = shot.GetRow(at.y)[at.x];
        Ink ink{size.x, -1, std::vector<bool>(static_cast<size_t>(size.y))};
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const MColor c = shot.GetRow(at.y + y)[at.x + x];
                if (std::abs(c.Red - blank.Red) + std::abs(c.Green - blank.Green) +
                        std::abs(c.Blue - blank.Blue) >
                    120) {
                    ink.first = std::min(ink.first, x);
                    ink.last = std::max(ink.last, x);
                    ink.rows[static_cast<size_t>(y)] = true;
                }
            }
        return ink;
    }
    /// In the window's picture, the blank columns left of the control's ink minus those right of
    /// it (0 for centred text).
    int InkMarginDifference(MControl& control)
    {
        const Ink ink = InkOf(control);
        EXPECT_LE(ink.first, ink.last) << "no ink";
        return ink.first - (control.GetEffectiveSize().x - 1 - ink.last);
    }
    /// Plays the window's timer until done says so (60 s at most).
    bool PlayUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            system->AdvanceClock(100);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    /// The install controls of the plug-ins page, enabled or not.
    std::vector<bool> InstallControlsEnabled()
    {
        return {v->InstallChangeButton->IsEnabled(), v->RepairButton->IsEnabled(),
                v->UninstallAllButton->IsEnabled()};
    }
    double Bar() { return v->Pages->DownloadProgressBar->ProgressValue; }
    /// Whether the bar stands full: a bar passes over a change below 1e-10, so steps that added up
    /// to just under 1 and were shown at a tick stay when the run then sets 1.
    bool BarFull() { return std::fabs(Bar() - 1.0) < 1e-9; }

    /// Plays the window's timer until the run is over; the status texts seen, in order. A turn
    /// every 20 ms keeps the repaints (every third tick) few.
    std::vector<std::string> RunToEnd()
    {
        std::vector<std::string> texts;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            system->AdvanceClock(100);
            if (texts.empty() || texts.back() != Status())
                texts.push_back(Status());
            if (v->RunKind.load() == 0 && !v->FinalizePending.load() && !v->RunFailed.load())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The finished run's last report reaches the status line with the next tick.
        system->AdvanceClock(100);
        texts.push_back(Status());
        return texts;
    }
    /// The bundles in the sandbox root's plug-in folders: "<format folder>/<bundle>".
    static std::set<std::string> Bundles()
    {
        std::set<std::string> found;
        const std::string lib = std::string(std::getenv("VANTREEL_ROOT")) + "/usr/local/lib/";
        for (const char* folder : {"vst/Quorvane", "vst3/Quorvane", "aax/Quorvane", "components"}) {
            std::error_code missing;
            for (const auto& entry : fs::directory_iterator(lib + folder, missing))
                found.insert(std::string(folder) + "/" + entry.path().filename().string());
        }
        return found;
    }
    /// Chooses Zyxt and Beatwright on the page shown, answers the box the choice brings and
    /// starts the run with INSTALL / CHANGE.
    void ChooseZyxtAndBeatwrightAndInstall()
    {
        ClickOn(*Tile("Zyxt").Children[1]);
        ClickOn(*Tile("Beatwright").Children[1]);
        Answer(MModalValue::Ok);
        ClickOn(*v->InstallChangeButton);
    }
    /// Empties the sandbox root's plug-in folders when it goes, a link in place of the company's
    /// VST folder too: the root is this process's, and the next test starts without them.
    struct EmptyPluginFolders
    {
        ~EmptyPluginFolders()
        {
            const std::string lib = std::string(std::getenv("VANTREEL_ROOT")) + "/usr/local/lib/";
            std::error_code ignored;
            if (fs::is_symlink(lib + "vst/Quorvane"))
                fs::remove(lib + "vst/Quorvane", ignored);
            for (const std::string& bundle : Bundles())
                fs::remove_all(lib + bundle, ignored);
        }
    };
    /// The installed kernel package's version.
    std::string KernelVersion()
    {
        for (const auto& package : v->PackageItems)
            if (package->Installed && Std(package->Name).starts_with("Kernel"))
                return Std(package->VersionText);
        return "none";
    }
    static bool Holds(const std::set<std::string>& set, const std::string& item)
    {
        return set.count(item) != 0;
    }

    PageRunModule mModule;
    MTexturedStyle mStyle;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindows> mRoot;
    std::unique_ptr<Vantreel> v;
    std::vector<std::string> boxes;
    MStringT<60> mSavedMain, mSavedServer;
    std::string mLog, mFolder;
    // Where the setup installed this copy; empty: a copy no setup installed.
    std::string mPrograms;
    MStringT<60> mSavedSampleRoot;
    bool mSampleRootSet = false;
};

TEST_F(PageRun, TwoPluginsInstallChangeTheirVersionAndUninstallThroughTheWindow)
{
    Start();
    ASSERT_EQ(v->SilentReturnErrCode, 0);
    EXPECT_TRUE(Bundles().empty());
    // Both categories of the demo catalogue show their titles, the last ("Drums") too.
    std::string titles;
    for (MControl* title : v->CategoryTitles)
        titles += Std(static_cast<MControlContent*>(title)->GetContentRef().GetText()) +
                  (title->IsVisible() ? "+" : "-");
    EXPECT_EQ(titles, "Synths+Drums+");
    {
        MBitmap page;
        ASSERT_TRUE(system->GetScreenshot(*v->GetMainWindow(), page));
        page.SavePNG(Utf8(TestScreenshotFolder() + "/plugins-page.png"));
    }
    ClickOn(*Tile("Zyxt").Children[1]);
    ClickOn(*Tile("Beatwright").Children[1]);
    EXPECT_EQ(Std(v->SelectedCountText->GetContentRef().GetText()), "2");

    // The status line and the bar show what the download thread reports, at the next tick.
    const std::string waiting = Status();
    v->SetDownloadInfo("Downloading Zyxt...", 1, 0.25);
    system->AdvanceClock(100);
    EXPECT_EQ(Status(), "Downloading Zyxt...");
    EXPECT_EQ(Bar(), 0.25);
    v->SetDownloadInfo(Utf8(waiting), 1, 0);
    system->AdvanceClock(100);

    // INSTALL: the download thread reports its downloads (the log holds every report; the
    // window shows those a tick meets), the run ends with its message.
    Answer(MModalValue::Ok);
    ClickOn(*v->InstallChangeButton);
    const std::vector<std::string> texts = RunToEnd();
    EXPECT_TRUE(::Holds(ReadBytes(mLog), "info : Downloading")) << ReadBytes(mLog);
    // Nothing about macOS, AU or Core Audio follows on Linux.
    EXPECT_EQ(texts.back(), "Install/change of selected plugins finished successfully.");
    // Done: the bar stands full, and is disabled once the download thread finds nothing more to do.
    EXPECT_TRUE(BarFull()) << Bar();
    EXPECT_TRUE(PlayUntil([&] { return !v->Pages->DownloadProgressBar->IsEnabled(); }));
    EXPECT_TRUE(v->InstallChangeButton->IsEnabled());
    EXPECT_EQ(boxes, std::vector<std::string>{"Install/change of selected plugins finished successfully."});
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    const std::set<std::string> installed = Bundles();
    for (const char* bundle : {"vst/Quorvane/Zyxt.vst", "vst3/Quorvane/Zyxt.vst3",
                               "vst/Quorvane/Beatwright.vst", "vst3/Quorvane/Beatwright.vst3"})
        EXPECT_TRUE(Holds(installed, bundle)) << bundle << testing::PrintToString(installed);
    EXPECT_EQ(KernelVersion(), "17.06b");
    // The kernel's version is in the label, which keeps its centring: the ink stands in the
    // middle of the label's width.
    MControl& label = *static_cast<MControl*>(v->PluginVersionText);
    EXPECT_EQ(Std(v->PluginVersionText->GetContentRef().GetText()), "Plugin v17.06");
    const int gap = InkMarginDifference(label);
    EXPECT_LE(std::abs(gap), 2) << "left margin minus right margin: " << gap;

    // The version mode, a wheel step down the switcher to "Latest": the question explains the
    // mode; No restores the choice, Yes re-installs the installed packages in their stable
    // versions.
    const int beta = v->PluginVersionList.GetCount() - 1;
    ASSERT_EQ(v->MSwitcherPluginVersion, beta);
    boxes.clear();
    Answer(MModalValue::No);
    system->MoveMouseTo(*v->VersionSwitcher);
    system->TurnWheel(-1);
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(
        boxes[0].starts_with("You are about to change the plugin version to Latest.\n\nThis is "
                             "automatic mode. Vantreel will use the most recent stable packages only."))
        << boxes[0];
    EXPECT_EQ(v->MSwitcherPluginVersion, beta);
    EXPECT_EQ(v->RunKind.load(), 0);
    Answer(MModalValue::Yes);
    system->TurnWheel(-1);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(v->MSwitcherPluginVersion, beta - 1);
    EXPECT_EQ(v->RunKind.load(), 3);
    RunToEnd();
    EXPECT_EQ(KernelVersion(), "17.05");
    EXPECT_TRUE(Holds(Bundles(), "vst3/Quorvane/Beatwright.vst3"));

    // "Uninstall all", answered Yes: the run is busy from the start, so closing asks first (No:
    // the run goes on); then the folders are empty again.
    boxes.clear();
    Answer(MModalValue::Yes);
    ClickOn(*v->UninstallAllButton);
    EXPECT_EQ(boxes, std::vector<std::string>{"Do you want to uninstall all plugins?"});
    Answer(MModalValue::No);
    v->OnCloseVantreel();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].starts_with("An (un)installation is in progress. Exiting now may result in an "
                                     "inconsistent data state."))
        << boxes[1];
    EXPECT_EQ(v->RunKind.load(), 2);
    RunToEnd();
    EXPECT_EQ(Bundles(), std::set<std::string>{});
    EXPECT_EQ(Std(v->SelectedCountText->GetContentRef().GetText()), "0");
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

TEST_F(PageRun, AnotherMakersBundleThatTheRunReplacedIsNamedWhereTheRunEnds)
{
    // Another maker's Zyxt in the components folder, which makers share: ours takes its place,
    // and the run's last message says so in the status line and in its box: a warning box when
    // the run did its work, the failure's box when a later package failed.
    const std::string root = std::getenv("VANTREEL_ROOT");
    const std::string bundle = root + "/usr/local/lib/components/Zyxt.component";
    // A file where the kernel's folder belongs: the kernel package, installed after the plug-ins',
    // fails.
    const std::string kernel = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvane/Kernel";
    const std::string warning = "Warning: Replaced \"" + bundle + "\": a bundle of the same name";
    const struct
    {
        const char* name;
        bool kernelFails;
        std::string title, said; // the box's title, and how its text and the status line begin
    } cases[] = {
        {"the run did its work", false, "Warning",
         "Install/change of selected plugins finished successfully. "},
        {"a later package failed", true, "Error", "\"" + kernel + "\" is not a folder: nothing is installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        const EmptyPluginFolders empty;
        fs::remove_all(kernel);
        fs::create_directories(bundle + "/Contents/x86_64-linux");
        WriteBytes(bundle + "/Contents/x86_64-linux/Zyxt.so", "theirs");
        WriteBytes(bundle + "/Contents/Info.plist", "<plist/>");
        if (c.kernelFails) {
            fs::create_directories(fs::path(kernel).parent_path());
            WriteBytes(kernel, "in the way");
        }
        ClickOn(*Tile("Zyxt").Children[1]);
        std::vector<ShownBox> shown;
        AnswerShownBox(*system, shown, MModalValue::Ok);
        ClickOn(*v->InstallChangeButton);
        const std::vector<std::string> texts = RunToEnd();
        ASSERT_TRUE(PlayUntil([&] { return !shown.empty(); })) << "no box";
        MEventProcessor::Global().ExecuteEvents();
        fs::remove_all(kernel);
        const std::string status = (c.kernelFails ? "Package run failed. " : "") + c.said;
        EXPECT_TRUE(texts.back().starts_with(status)) << texts.back();
        EXPECT_TRUE(::Holds(texts.back(), warning)) << texts.back();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, c.title);
        EXPECT_EQ(shown[0].picture, MStdBitmap::Exclamation);
        EXPECT_TRUE(shown[0].text.starts_with(c.said)) << shown[0].text;
        EXPECT_TRUE(::Holds(shown[0].text, warning)) << shown[0].text;
        EXPECT_NE(ReadBytes(bundle + "/Contents/x86_64-linux/Zyxt.so"), "theirs");
        EXPECT_FALSE(fs::exists(bundle + "/Contents/Info.plist"));
        v.reset();
    }
}

// After a failed run the plug-ins page shows what is on disk, as the next start shows it: each
// tile chosen or not and its "Installed", the count of chosen tiles and the version label are
// the same as after a restart in the same settings folder. One row per way a run fails.
TEST_F(PageRun, AfterAFailedRunTheTilesShowWhatARestartShows)
{
    const std::string root = std::getenv("VANTREEL_ROOT");
    const std::string lib = root + "/usr/local/lib/";
    // A file where the kernel's folder belongs: the kernel package, installed after the plug-ins',
    // fails.
    const std::string kernel = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvane/Kernel";
    const auto blockKernel = [&] {
        fs::create_directories(fs::path(kernel).parent_path());
        WriteBytes(kernel, "in the way");
    };
    // Another maker's Zyxt in the components folder, which makers share: ours replaces it.
    const auto plantTheirZyxt = [&] {
        fs::create_directories(lib + "components/Zyxt.component/Contents/x86_64-linux");
        WriteBytes(lib + "components/Zyxt.component/Contents/x86_64-linux/Zyxt.so", "theirs");
    };
    // A plain file where the AU folder belongs, the plug-ins' package's first: it places nothing.
    const auto blockAUFolder = [&] {
        fs::remove_all(lib + "components");
        WriteBytes(lib + "components", "in the way");
    };
    const struct
    {
        const char* name;
        std::vector<std::string> installedBefore; // a run that went well first
        std::vector<std::string> chosen;          // then chosen for the run that fails
        std::function<void()> breakIt;
        bool warns;             // the failure comes with a warning, and so in a box
        std::string tilesAfter; // what the page shows after it, and after a restart
    } cases[] = {
        {"another maker's Zyxt replaced, then the kernel fails",
         {},
         {"Zyxt"},
         [&] {
             plantTheirZyxt();
             blockKernel();
         },
         true,
         "Orbisynth -, Zyxt chosen Installed, Beatwright -; 1 chosen; Plugin v17"},
        {"the kernel fails after the plug-ins' package placed two",
         {},
         {"Orbisynth", "Zyxt"},
         blockKernel,
         false,
         "Orbisynth chosen Installed, Zyxt chosen Installed, Beatwright -; 2 chosen; Plugin v17"},
        // Zyxt's other bundles are placed, its VST bundle is not: chosen, not "Installed".
        {"one installed before, one more chosen whose VST bundle's place a file takes",
         {"Orbisynth"},
         {"Zyxt"},
         [&] { WriteBytes(lib + "vst/Quorvane/Zyxt.vst", "in the way"); },
         false,
         "Orbisynth chosen Installed, Zyxt chosen, Beatwright -; 2 chosen; Plugin v17.06"},
        {"the plug-ins' package fails: nothing placed",
         {},
         {"Zyxt"},
         blockAUFolder,
         false,
         "Orbisynth -, Zyxt -, Beatwright -; 0 chosen; Plugin v17"},
    };
    // The page as a user reads it.
    const auto page = [this] {
        std::string shown;
        for (const auto& plugin : v->PluginItems) {
            auto& tile = *static_cast<Vantreel::MPluginTileControl*>(plugin.Tile);
            std::string status = Std(tile.StatusText->GetContentRef().GetText());
            status.erase(0, status.find_first_not_of(' '));
            shown += (shown.empty() ? "" : ", ") + Std(plugin.Name) + (tile.IsSelected() ? " chosen" : " -") +
                     (status.empty() ? "" : " " + status);
        }
        return shown + "; " + Std(v->SelectedCountText->GetContentRef().GetText()) + " chosen; " +
               Std(v->PluginVersionText->GetContentRef().GetText());
    };
    const auto choose = [this](const std::vector<std::string>& names) {
        for (const std::string& name : names)
            ClickOn(*Tile(name).Children[1]);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller closes the log when it goes: each row has its own.
        mLog = OpenTestLog();
        Start();
        const EmptyPluginFolders empty;
        fs::remove_all(kernel);
        if (!c.installedBefore.empty()) {
            choose(c.installedBefore);
            std::vector<ShownBox> done;
            AnswerShownBox(*system, done, MModalValue::Ok);
            ClickOn(*v->InstallChangeButton);
            const std::vector<std::string> first = RunToEnd();
            ASSERT_TRUE(PlayUntil([&] { return !done.empty(); }))
                << "no box: " << testing::PrintToString(first);
            EXPECT_EQ(done[0].title, "Information");
            MEventProcessor::Global().ExecuteEvents();
            ASSERT_TRUE(Status().starts_with("Install/change of selected plugins finished successfully."))
                << Status();
        }
        c.breakIt();
        choose(c.chosen);
        // A failure that warned shows its box; the others say it in the status line alone.
        std::vector<ShownBox> shown;
        if (c.warns)
            AnswerShownBox(*system, shown, MModalValue::Ok);
        ClickOn(*v->InstallChangeButton);
        const std::vector<std::string> texts = RunToEnd();
        EXPECT_TRUE(texts.back().starts_with("Package run failed. ")) << texts.back();
        if (c.warns) {
            ASSERT_TRUE(PlayUntil([&] { return !shown.empty(); })) << "no box";
            EXPECT_EQ(shown[0].title, "Error");
        }
        MEventProcessor::Global().ExecuteEvents();
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        const std::string afterRun = page();
        const std::set<std::string> onDisk = Bundles();
        fs::remove_all(kernel);
        std::error_code ignored;
        if (!fs::is_directory(lib + "components"))
            fs::remove(lib + "components", ignored);

        v.reset();
        MEventProcessor::Global().ExecuteEvents();
        StartAgain(/*uninstall=*/false);
        EXPECT_EQ(Bundles(), onDisk);
        const std::string afterRestart = page();
        EXPECT_EQ(afterRun, afterRestart);
        EXPECT_EQ(afterRestart, c.tilesAfter) << testing::PrintToString(onDisk);
        v.reset();
    }
}

// The user's answer to "Could not rewrite file" for Zyxt's VST binary, whose rename the file-system
// shim fails once: a skipped file ends the run with a warning box naming it and how to place it,
// its plug-in not "Installed", and nothing of it left under a staging name; "Try again" places it.
// The shim is preloaded and counts for the whole process, so each answer runs this test again in
// a child of its own.
TEST_F(PageRun, TheAnswerToARewriteQuestionDecidesWhatTheRunEndsWith)
{
    const std::string lib = std::string(std::getenv("VANTREEL_ROOT")) + "/usr/local/lib/";
    const std::string binary = lib + "vst/Quorvane/Zyxt.vst/Contents/x86_64-linux/Zyxt.so";
    // A file where the kernel's folder belongs: the kernel package, installed after the plug-ins',
    // fails.
    const std::string kernel = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvane/Kernel";
    const auto ignore = [this](MWindowSystemHeadless&, MMessageDialogWindow& box) {
        ClickOn(*box.Buttons[1]);
    };
    const struct
    {
        const char* name;
        std::function<void(MWindowSystemHeadless&, MMessageDialogWindow&)> answer;
        bool placed;
        bool kernelFails;
    } cases[] = {
        {"Ignore", ignore, false, false},
        {"Escape", [](MWindowSystemHeadless& s, MMessageDialogWindow&) { s.PressKey(MKeyCode::Escape); },
         false, false},
        {"Try again", [this](MWindowSystemHeadless&, MMessageDialogWindow& box) { ClickOn(*box.Buttons[0]); },
         true, false},
        {"Ignore, then the kernel package fails", ignore, false, true},
    };
    const char* chosen = std::getenv("VANTREEL_TEST_SHIM_CHILD");
    if (chosen == nullptr) {
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        // A sanitizer's shared runtime must come first in the preloads.
        std::string preload = BuiltProgram(VANTREEL_TEST_FSSHIM);
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find("libclang_rt.asan") != std::string::npos && line.find('/') != std::string::npos) {
                preload = line.substr(line.find('/')) + ":" + preload;
                break;
            }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            int out = -1;
            const pid_t child =
                StartWith({"/proc/self/exe",
                           std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name()},
                          {{"LD_PRELOAD", preload}, {"VANTREEL_TEST_SHIM_CHILD", c.name}}, &out);
            const ProgramResult result = Finish(child, out);
            EXPECT_EQ(result.code, 0) << result.out;
            EXPECT_TRUE(::Holds(result.out, "[  PASSED  ] 1 test.")) << result.out;
        }
        return;
    }
    for (const auto& c : cases) {
        if (std::string(c.name) != chosen)
            continue;
        Start();
        const EmptyPluginFolders empty;
        if (c.kernelFails) {
            fs::create_directories(fs::path(kernel).parent_path());
            WriteBytes(kernel, "in the way");
        }
        ClickOn(*Tile("Zyxt").Children[1]);
        std::string question, statusAsked;
        system->DoInModal(
            [&](MWindowSystemHeadless& s, MControl& window) {
                unsetenv("VANTREEL_TEST_FAIL_AT_RENAME"); // one rename fails, no other
                auto& box = dynamic_cast<MMessageDialogWindow&>(window);
                question = ReadShownBox(box).text;
                s.AdvanceClock(300);
                statusAsked = Status();
                c.answer(s, box);
            },
            "the rewrite question");
        std::vector<ShownBox> shown;
        AnswerShownBox(*system, shown, MModalValue::Ok);
        // The first rename in the VST folder is the binary's, in its bundle being built.
        setenv("VANTREEL_TEST_FAIL_AT_RENAME", "1", 1);
        setenv("VANTREEL_TEST_FAULT_BELOW", (lib + "vst/Quorvane").c_str(), 1);
        ClickOn(*v->InstallChangeButton);
        const std::vector<std::string> texts = RunToEnd();
        ASSERT_TRUE(PlayUntil([&] { return !shown.empty(); })) << "no box: " << testing::PrintToString(texts);
        MEventProcessor::Global().ExecuteEvents();
        unsetenv("VANTREEL_TEST_FAIL_AT_RENAME");
        unsetenv("VANTREEL_TEST_FAULT_BELOW");
        fs::remove_all(kernel);
        EXPECT_TRUE(::Holds(question, "Zyxt.so")) << question;
        EXPECT_TRUE(::Holds(statusAsked, "waiting for your answer")) << statusAsked;
        EXPECT_FALSE(::Holds(statusAsked, "Downloading")) << statusAsked;
        std::string stray;
        for (const auto& entry : fs::recursive_directory_iterator(lib))
            if (entry.path().filename().string().starts_with(MTargetFolder::kTemporaryPrefix))
                stray += entry.path().string() + "\n";
        EXPECT_EQ(stray, "");
        EXPECT_EQ(fs::exists(binary), c.placed);
        auto& tile = static_cast<Vantreel::MPluginTileControl&>(Tile("Zyxt"));
        const std::string status = Std(tile.StatusText->GetContentRef().GetText());
        // (After a failed run the page shows what a restart shows, as its own test says.)
        if (!c.kernelFails) {
            EXPECT_EQ(::Holds(status, "Installed"), c.placed) << status;
        }
        ASSERT_EQ(shown.size(), 1u);
        if (c.kernelFails) {
            // The failure's box names the file skipped before it.
            EXPECT_EQ(shown[0].title, "Error");
            EXPECT_TRUE(::Holds(shown[0].text, "\"" + kernel + "\" is not a folder")) << shown[0].text;
            EXPECT_TRUE(
                ::Holds(shown[0].text, "Not every file was placed: Could not rename file \"" + binary))
                << shown[0].text;
            EXPECT_TRUE(Status().starts_with("Package run failed. ")) << Status();
        } else if (c.placed) {
            EXPECT_EQ(shown[0].title, "Information");
            EXPECT_EQ(shown[0].text, "Install/change of selected plugins finished successfully.");
        } else {
            EXPECT_EQ(shown[0].title, "Warning");
            EXPECT_EQ(shown[0].picture, MStdBitmap::Exclamation);
            EXPECT_TRUE(
                shown[0].text.starts_with("Install/change of selected plugins finished. Not every file "
                                          "was placed: Could not rename file \"" +
                                          binary + "\"."))
                << shown[0].text;
            EXPECT_TRUE(::Holds(shown[0].text,
                                "Use \"Repair installation\", or run the installation again, to "
                                "place it."))
                << shown[0].text;
            EXPECT_FALSE(::Holds(shown[0].text, "successfully")) << shown[0].text;
            EXPECT_EQ(Status(), shown[0].text);
        }
        v.reset();
    }
}

// Before the window is shown a box stands on its own on the screen: the start-up's question and
// messages are real boxes, read back here as a user sees them.
TEST_F(PageRun, StartUpQuestionsAndMessagesAreBoxesOfTheirOwn)
{
    MakeDemoSite("page-newer",
                 {{"VANTREELDATABASE.xml",
                   "<VANTREELDATABASE><vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\"><vantreel "
                   "version=\"02.31\" setupname=\"newer.zip\"/></vantreel_installers></VANTREELDATABASE>"}});
    MakeDemoSite("page-no-addons", {}, {"PRODUCTSX.xml"});
    MakeDemoSite("page-no-test", {}, {"ConnectionTest.pkgm"});
    // Only a copy its setup installed is asked about a newer version.
    mPrograms = FreshFolder("-programs");
    const std::string site = "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/";
    // The address tried and the system's cause follow the sentence.
    const std::string closed = "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().closedPort);
    const std::string offline = "Could not establish a connection to the Quorvane servers. You might not be "
                                "connected to the internet, or a firewall may be blocking the connection. "
                                "Cannot download " +
                                closed +
                                "/download/ConnectionTest.pkgm: Couldn't connect to server. Vantreel is now "
                                "running in OFFLINE mode.";
    const struct
    {
        const char* name;
        std::string server;
        const char* settings;
        // title: start of the text, in the order shown
        std::vector<std::pair<std::string, std::string>> shown;
        int picture;
    } cases[] = {
        {"update-question",
         site + "page-newer",
         "CheckAutoSelfUpdate=\"0\"",
         {{"Question", "A new version 02.31 of Vantreel is available. Would you like to update now? "}},
         MStdBitmap::Question},
        {"offline",
         "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().closedPort),
         "",
         {{"Information", offline}},
         MStdBitmap::Notice},
        // The server answered the connection test: the box names the file and the status.
        {"connection-test-failed",
         site + "page-no-test",
         "",
         {{"Information",
           "The connection test ConnectionTest.pkgm failed. The server answered " + site +
               "page-no-test/download/ConnectionTest.pkgm with HTTP status 404. Vantreel is now "
               "running in OFFLINE mode."}},
         MStdBitmap::Notice},
        {"list-failed",
         site + "page-no-addons",
         "",
         {{"Error", "Could not download the list of available addons (PRODUCTSX.xml).\n\nReason: The server "
                    "answered " +
                        site + "page-no-addons/download/PRODUCTSX.xml with HTTP status 404."},
          {"Information",
           "The Quorvane servers answered, but a list they sent could not be used. Vantreel is now "
           "running in OFFLINE mode."}},
         MStdBitmap::Exclamation},
    };
    const std::string shots = TestScreenshotFolder();
    fs::create_directories(shots);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainServer = Utf8(c.server);
        Server = MainServer;
        std::vector<ShownBox> shown;
        for (size_t i = 0; i < c.shown.size(); ++i)
            AnswerShownBox(*system, shown, MModalValue::No,
                           shots + "/startup-" + c.name + "-" + std::to_string(i) + ".png");
        // The offline starts load the lists the first, online, start saved.
        Start(c.settings, /*keepFolder=*/true);
        ASSERT_EQ(shown.size(), c.shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].title, c.shown[i].first);
            EXPECT_TRUE(shown[i].text.starts_with(c.shown[i].second)) << shown[i].text;
            EXPECT_TRUE(shown[i].topLevel);
            EXPECT_FALSE(shown[i].styled);
        }
        EXPECT_EQ(shown[0].picture, c.picture);
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        // The question answered No, the start goes on with this version.
        EXPECT_TRUE(v->UpToDate);
        v.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
}

TEST_F(PageRun, TheUninstallSwitchOfAWindowRunRemovesWhatIsInstalledAndGivesTheControlsBack)
{
    Start();
    ClickOn(*Tile("Zyxt").Children[1]);
    Answer(MModalValue::Ok);
    ClickOn(*v->InstallChangeButton);
    RunToEnd();
    ASSERT_TRUE(Holds(Bundles(), "vst3/Quorvane/Zyxt.vst3"));
    const std::string settings = mFolder;
    v.reset();

    // "vantreel /uninstall": no question (the command line asked), every plug-in goes.
    boxes.clear();
    StartAgain(/*uninstall=*/true);
    EXPECT_EQ(v->RunKind.load(), 2);
    const std::vector<std::string> texts = RunToEnd();
    EXPECT_EQ(Bundles(), std::set<std::string>{});
    EXPECT_EQ(texts.back(), "Uninstallation of all plugins finished successfully.");
    EXPECT_EQ(InstallControlsEnabled(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_FALSE(::Holds(ReadBytes(settings + "/SettingsPlugins.xml"), "Installed=\"1\""));
    v.reset();

    // "vantreel /uninstall Zyxt" with Beatwright installed too: Zyxt goes, Beatwright stays
    // installed and its tile chosen.
    StartAgain(/*uninstall=*/false);
    ChooseZyxtAndBeatwrightAndInstall();
    RunToEnd();
    v.reset();
    boxes.clear();
    StartAgain(/*uninstall=*/true, {"zyxt"});
    // The status names what the run removed, as the catalogue spells it; not "all plugins".
    const std::vector<std::string> named = RunToEnd();
    EXPECT_EQ(named.back(), "Uninstallation of Zyxt finished successfully.");
    for (const std::string& text : named)
        EXPECT_FALSE(::Holds(text, "all plugins")) << text;
    const std::set<std::string> left = Bundles();
    EXPECT_TRUE(Holds(left, "vst3/Quorvane/Beatwright.vst3"));
    for (const std::string& bundle : left)
        EXPECT_TRUE(::Holds(bundle, "/Beatwright.")) << bundle;
    MEventProcessor::Global().ExecuteEvents();
    auto& beatwright = static_cast<Vantreel::MPluginTileControl&>(Tile("Beatwright"));
    EXPECT_TRUE(beatwright.IsSelected());
    EXPECT_EQ(Std(beatwright.StatusText->GetContentRef().GetText()), "         Installed");
    EXPECT_TRUE(::Holds(ReadBytes(settings + "/SettingsPlugins.xml"), "Installed=\"1\""));

    // Its run over, the window acts on its tiles and buttons alone: INSTALL / CHANGE with
    // Orbisynth chosen too brings Zyxt, which no tile chooses, not back; "Uninstall all" asks
    // and removes every plug-in, not only the one the command line named.
    boxes.clear();
    ClickOn(*Tile("Orbisynth").Children[1]);
    EXPECT_EQ(Std(v->SelectedCountText->GetContentRef().GetText()), "2");
    Answer(MModalValue::Ok);
    ClickOn(*v->InstallChangeButton);
    RunToEnd();
    const std::set<std::string> changed = Bundles();
    EXPECT_TRUE(Holds(changed, "vst3/Quorvane/Orbisynth.vst3")) << testing::PrintToString(changed);
    EXPECT_TRUE(Holds(changed, "vst3/Quorvane/Beatwright.vst3")) << testing::PrintToString(changed);
    for (const std::string& bundle : changed)
        EXPECT_FALSE(::Holds(bundle, "/Zyxt.")) << bundle;
    boxes.clear();
    Answer(MModalValue::Yes);
    ClickOn(*v->UninstallAllButton);
    EXPECT_EQ(boxes, std::vector<std::string>{"Do you want to uninstall all plugins?"});
    EXPECT_EQ(RunToEnd().back(), "Uninstallation of all plugins finished successfully.");
    EXPECT_EQ(Bundles(), std::set<std::string>{});
    v.reset();

    // Nothing installed: the window says so and stays usable.
    boxes.clear();
    Answer(MModalValue::Ok);
    StartAgain(/*uninstall=*/true);
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Nothing to uninstall, you have to install some plugin first!"});
    EXPECT_EQ(v->RunKind.load(), 0);
    EXPECT_EQ(InstallControlsEnabled(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// "vantreel Zyxt" in a window chooses Zyxt's tile; deselected, Zyxt is not installed after all.
// A name that is no plug-in gets the box the uninstall switch shows, naming each such name, and
// the known names' tiles are chosen all the same.
TEST_F(PageRun, NamesOfAWindowRunChooseTilesThatTheUserMayDeselect)
{
    Start();
    v.reset();
    const struct
    {
        std::vector<std::string> named;
        std::vector<std::string> boxes;
        const char* chosen; // the tiles chosen, each followed by a comma
    } cases[] = {
        {{"Nosuch", "Other", "Third"}, {"No plugins are named Nosuch, Other and Third."}, ""},
        {{"Nosuch", "zyxt", "Other"}, {"No plugins are named Nosuch and Other."}, "Zyxt,"},
        {{"Nosuch"}, {"No plugin is named Nosuch."}, ""},
        {{"zyxt"}, {}, "Zyxt,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.named));
        boxes.clear();
        if (!c.boxes.empty())
            Answer(MModalValue::Ok);
        StartAgain(/*uninstall=*/false, c.named);
        MEventProcessor::Global().ExecuteEvents();
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        std::string chosen;
        for (const auto& plugin : v->PluginItems)
            if (plugin.Tile != nullptr &&
                static_cast<Vantreel::MPluginTileControl*>(plugin.Tile)->IsSelected())
                chosen += Std(plugin.Name) + ",";
        EXPECT_EQ(chosen, c.chosen);
        if (&c != &cases[std::size(cases) - 1])
            v.reset();
    }
    auto& zyxt = static_cast<Vantreel::MPluginTileControl&>(Tile("Zyxt"));
    EXPECT_TRUE(zyxt.IsSelected());
    EXPECT_EQ(Std(v->SelectedCountText->GetContentRef().GetText()), "1");
    ClickOn(*zyxt.Children[1]);
    ClickOn(*Tile("Orbisynth").Children[1]);
    EXPECT_FALSE(zyxt.IsSelected());
    EXPECT_EQ(Std(v->SelectedCountText->GetContentRef().GetText()), "1");
    Answer(MModalValue::Ok);
    ClickOn(*v->InstallChangeButton);
    RunToEnd();
    const std::set<std::string> installed = Bundles();
    EXPECT_TRUE(Holds(installed, "vst3/Quorvane/Orbisynth.vst3")) << testing::PrintToString(installed);
    for (const std::string& bundle : installed)
        EXPECT_FALSE(::Holds(bundle, "/Zyxt.")) << bundle;
}

// "vantreel /uninstall" with names in a window removes only installed plug-ins it names, says
// which names are no plug-in, and runs nothing (nor claims anything) when none is left to remove.
TEST_F(PageRun, AnUninstallSwitchWithNamesTellsWhatIsNoPluginAndNamesOnlyWhatItRemoved)
{
    EmptyPluginFolders empty;
    Start();
    ChooseZyxtAndBeatwrightAndInstall();
    RunToEnd();
    ASSERT_TRUE(Holds(Bundles(), "vst3/Quorvane/Zyxt.vst3"));
    v.reset();
    // In this order: the first two runs remove nothing, the third Zyxt, the last finds Zyxt gone.
    const struct
    {
        std::vector<std::string> named;
        std::vector<std::string> boxes;
        // The status the run ends with; empty: no run.
        std::string status;
        bool zyxtLeft;
    } cases[] = {
        {{"Nonesuch"}, {"No plugin is named Nonesuch. Nothing was uninstalled."}, "", true},
        {{"Nonesuch", "Other"},
         {"No plugins are named Nonesuch and Other. Nothing was uninstalled."},
         "",
         true},
        {{"zyxt", "Nosuch"},
         {"No plugin is named Nosuch."},
         "Uninstallation of Zyxt finished successfully.",
         false},
        {{"Zyxt"}, {"Zyxt is not installed. Nothing was uninstalled."}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.named));
        boxes.clear();
        Answer(MModalValue::Ok);
        StartAgain(/*uninstall=*/true, c.named);
        MEventProcessor::Global().ExecuteEvents();
        EXPECT_EQ(boxes, c.boxes);
        if (c.status.empty()) {
            EXPECT_EQ(v->RunKind.load(), 0);
            system->AdvanceClock(100);
            EXPECT_FALSE(::Holds(Status(), "finished successfully")) << Status();
        } else {
            EXPECT_EQ(RunToEnd().back(), c.status);
        }
        EXPECT_EQ(Holds(Bundles(), "vst3/Quorvane/Zyxt.vst3"), c.zyxtLeft);
        EXPECT_TRUE(Holds(Bundles(), "vst3/Quorvane/Beatwright.vst3"));
        EXPECT_EQ(InstallControlsEnabled(), (std::vector<bool>{true, true, true}));
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        v.reset();
    }
}

// A bundle the user moved to another disk and linked back stays, with the link: a single
// plug-in's removal (its tile deselected) and "Uninstall all" each end failed, naming the plug-in
// and the link in the status line and an error box, and its tile stays installed. So does
// "vantreel /uninstall" with the company's VST folder itself moved and linked back.
TEST_F(PageRun, AnUninstallationThatLeavesALinkedBundleSaysSoAndKeepsThePluginInstalled)
{
    const std::string vst = std::string(std::getenv("VANTREEL_ROOT")) + "/usr/local/lib/vst/Quorvane/";
    const std::string moved = FreshFolder("-elsewhere") + "/Zyxt.vst";
    // Whatever this test leaves in the plug-in folders (the link, or more when it fails) goes.
    const EmptyPluginFolders emptied;

    Start();
    ChooseZyxtAndBeatwrightAndInstall();
    RunToEnd();
    ASSERT_TRUE(Holds(Bundles(), "vst/Quorvane/Zyxt.vst"));
    fs::rename(vst + "Zyxt.vst", moved);
    fs::create_directory_symlink(moved, vst + "Zyxt.vst");
    const std::string words = "The uninstallation left these plugins installed: Zyxt. Left as they are: \"" +
                              vst + "Zyxt.vst\" is a link to \"" + moved + "\"";

    const auto zyxt = [this] {
        for (const auto& plugin : v->PluginItems)
            if (Std(plugin.Name) == "Zyxt")
                return plugin.Installed != 0;
        return false;
    };
    const auto tileShown = [this] {
        auto& tile = static_cast<Vantreel::MPluginTileControl&>(Tile("Zyxt"));
        return std::make_pair(tile.IsSelected(), Std(tile.StatusText->GetContentRef().GetText()));
    };
    // Zyxt's tile deselected while Beatwright's stays chosen: a change that removes Zyxt alone;
    // then "Uninstall all", which removes Beatwright.
    const struct
    {
        const char* name;
        std::function<void()> start;
        bool beatwrightStays;
    } runs[] = {
        {"the tile deselected",
         [&] {
             ClickOn(*Tile("Zyxt").Children[1]);
             ClickOn(*v->InstallChangeButton);
         },
         true},
        {"Uninstall all",
         [&] {
             Answer(MModalValue::Yes);
             ClickOn(*v->UninstallAllButton);
         },
         false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        boxes.clear();
        const size_t logged = ReadBytes(mLog).size();
        run.start();
        Answer(MModalValue::Ok);
        const std::vector<std::string> texts = RunToEnd();
        // Success is never said, not even for a moment before the check of the disk.
        EXPECT_FALSE(::Holds(ReadBytes(mLog).substr(logged), "Uninstallation of all plugins finished"))
            << ReadBytes(mLog).substr(logged);
        ASSERT_TRUE(PlayUntil([&] { return system->GetScriptStepCount() == 0; })) << "no box";
        MEventProcessor::Global().ExecuteEvents();
        // What the user reads: the failure and its reason, in the status line and a box.
        EXPECT_TRUE(texts.back().starts_with("Package run failed. " + words)) << texts.back();
        ASSERT_FALSE(boxes.empty());
        EXPECT_TRUE(boxes.back().starts_with(words)) << boxes.back();
        EXPECT_FALSE(::Holds(boxes.back(), "finished successfully")) << boxes.back();
        // Zyxt stays installed in the window, its tile chosen, though not "Installed": only its VST
        // bundle is there. The link and what is behind it stay.
        EXPECT_TRUE(zyxt());
        EXPECT_EQ(tileShown(), std::make_pair(true, std::string("        ")));
        const std::string saved = ReadBytes(mFolder + "/SettingsPlugins.xml");
        EXPECT_TRUE(std::regex_search(saved, std::regex("<item name=\"Zyxt\"[^>]* Installed=\"1\"")))
            << saved;
        EXPECT_TRUE(fs::is_symlink(vst + "Zyxt.vst"));
        EXPECT_TRUE(fs::exists(moved + "/Contents/x86_64-linux/Zyxt.so"));
        EXPECT_FALSE(Holds(Bundles(), "vst3/Quorvane/Zyxt.vst3"));
        EXPECT_EQ(Holds(Bundles(), "vst/Quorvane/Beatwright.vst"), run.beatwrightStays);
        EXPECT_EQ(InstallControlsEnabled(), (std::vector<bool>{true, true, true}));
    }

    // Zyxt's bundle back in its place and Beatwright installed again; then the company's VST
    // folder moved elsewhere and linked back: "vantreel /uninstall" removes the other formats'
    // bundles and leaves the link and both plug-ins behind it, as the silent run does.
    fs::remove(vst + "Zyxt.vst");
    fs::rename(moved, vst + "Zyxt.vst");
    ClickOn(*Tile("Beatwright").Children[1]);
    Answer(MModalValue::Ok);
    ClickOn(*v->InstallChangeButton);
    RunToEnd();
    ASSERT_TRUE(Holds(Bundles(), "vst3/Quorvane/Beatwright.vst3"));
    v.reset();
    const std::string company = vst.substr(0, vst.size() - 1);
    const std::string folder = FreshFolder("-elsewhere") + "/Quorvane";
    fs::rename(company, folder);
    fs::create_directory_symlink(folder, company);
    boxes.clear();
    Answer(MModalValue::Ok);
    StartAgain(/*uninstall=*/true);
    const std::string status = RunToEnd().back();
    const std::string named =
        "The uninstallation left these plugins installed: Zyxt, Beatwright. Left as they are: \"" + company +
        "\" is a link to \"" + folder + "\"";
    EXPECT_TRUE(status.starts_with("Package run failed. " + named)) << status;
    ASSERT_TRUE(PlayUntil([&] { return system->GetScriptStepCount() == 0; })) << "no box";
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().starts_with(named)) << boxes.back();
    EXPECT_TRUE(fs::is_symlink(company));
    EXPECT_TRUE(fs::exists(folder + "/Zyxt.vst/Contents/x86_64-linux/Zyxt.so"));
    EXPECT_TRUE(fs::exists(folder + "/Beatwright.vst/Contents/x86_64-linux/Beatwright.so"));
    for (const std::string& bundle : Bundles())
        EXPECT_TRUE(bundle.starts_with("vst/Quorvane/")) << bundle;
    EXPECT_EQ(InstallControlsEnabled(), (std::vector<bool>{true, true, true}));

    // A repair (the kept packages, not downloaded again) writes nothing through the link, and
    // its status line names it.
    fs::remove_all(folder + "/Beatwright.vst");
    boxes.clear();
    Answer(MModalValue::No);
    ClickOn(*v->RepairButton);
    const std::string installed = RunToEnd().back();
    const std::string through =
        "\"" + company + "\" is a link to \"" + folder + "\": nothing is installed through it.";
    EXPECT_TRUE(installed.starts_with("Package run failed. ")) << installed;
    EXPECT_TRUE(::Holds(installed, through)) << installed;
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    EXPECT_FALSE(fs::exists(folder + "/Beatwright.vst"));
}

// The catalogue lists Beatwright; the plug-in package no longer carries it. Chosen with Zyxt,
// "INSTALL / CHANGE" installs Zyxt; the status line and an error box say that Beatwright was not
// installed and why, no "finished successfully" box follows, and its tile does not read
// "Installed", nor do the settings say so.
TEST_F(PageRun, APluginThePackageDoesNotCarryIsNotShownInstalled)
{
    static const bool written =
        (WriteChangedSite("nobeatwright-window",
                          [](std::string& text) {
                              const std::string plain = "content=\"plugins\"/>";
                              const size_t at = text.find(plain);
                              ASSERT_NE(at, std::string::npos);
                              text.replace(at, plain.size(),
                                           "content=\"plugins\" "
                                           "plugins=\"Orbisynth;OrbisynthMB;Zyxt\"/>");
                          }),
         true);
    (void)written;
    MainServer =
        Utf8("https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/nobeatwright-window");
    Server = MainServer;
    const EmptyPluginFolders emptied;

    Start();
    ChooseZyxtAndBeatwrightAndInstall();
    const std::vector<std::string> texts = RunToEnd();
    ASSERT_TRUE(PlayUntil([&] { return system->GetScriptStepCount() == 0; })) << "no box";
    MEventProcessor::Global().ExecuteEvents();
    const std::regex words("These plugins were not installed: Beatwright\\. The plugin package "
                           "ROREradozo_binx64 \\(version [0-9.b]+\\) does not carry Beatwright\\.");
    EXPECT_TRUE(texts.back().starts_with("Package run failed. ")) << texts.back();
    EXPECT_TRUE(std::regex_match(texts.back().substr(std::string("Package run failed. ").size()), words))
        << texts.back();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(std::regex_match(boxes[0], words)) << boxes[0];
    const std::set<std::string> bundles = Bundles();
    EXPECT_TRUE(Holds(bundles, "vst/Quorvane/Zyxt.vst"));
    EXPECT_FALSE(Holds(bundles, "vst/Quorvane/Beatwright.vst"));
    const auto shown = [this](const std::string& name) {
        auto& tile = static_cast<Vantreel::MPluginTileControl&>(Tile(name));
        return Std(tile.StatusText->GetContentRef().GetText());
    };
    EXPECT_EQ(shown("Zyxt"), "         Installed");
    EXPECT_NE(shown("Beatwright"), "         Installed");
    const std::string saved = ReadBytes(mFolder + "/SettingsPlugins.xml");
    EXPECT_TRUE(std::regex_search(saved, std::regex("<item name=\"Zyxt\"[^>]* Installed=\"1\""))) << saved;
    EXPECT_FALSE(std::regex_search(saved, std::regex("<item name=\"Beatwright\"[^>]* Installed=\"1\"")))
        << saved;
    EXPECT_EQ(InstallControlsEnabled(), (std::vector<bool>{true, true, true}));
}

// A VST3 folder of the settings that is not a full path (set by hand after an installation):
// "Uninstall all" removes nothing, and the window's status line names the setting and the file
// it is edited in, and no package (a name of the installer's own).
TEST_F(PageRun, ARelativeVST3FolderIsRefusedNamingTheSettingAndNoPackage)
{
    const EmptyPluginFolders emptied;
    Start();
    ChooseZyxtAndBeatwrightAndInstall();
    RunToEnd();
    const std::set<std::string> installed = Bundles();
    ASSERT_TRUE(Holds(installed, "vst/Quorvane/Zyxt.vst"));
    v.reset();
    const std::string file = mFolder + "/SettingsPackage.xml";
    std::string settings = ReadBytes(file);
    const size_t root = settings.find("<VantreelPackagesSettings ");
    ASSERT_NE(root, std::string::npos) << settings;
    settings.insert(root + std::string("<VantreelPackagesSettings ").size(), "VST3CustomPath=\"vst3rel\" ");
    WriteBytes(file, settings);
    StartAgain(/*uninstall=*/false);
    boxes.clear();
    Answer(MModalValue::Yes);
    ClickOn(*v->UninstallAllButton);
    const std::string status = RunToEnd().back();
    const std::string words = "The VST3 folder \"vst3rel\" of the settings is not a full path";
    EXPECT_TRUE(status.starts_with("Package run failed. " + words)) << status;
    EXPECT_TRUE(::Holds(status, "\"VST3CustomPath\" in \"" + file + "\"")) << status;
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    EXPECT_EQ(Bundles(), installed);
}

// Return closes the box that ends a run, as a user closes it; a second Return, and one after an
// uninstall by deselecting (which ends without a box), leaves the program open.
TEST_F(PageRun, ReturnAfterARunNeverClosesTheProgram)
{
    Start();
    MControl& window = *v->GetMainWindow();
    const auto returnInBox = [this] {
        system->DoInModal(
            [this](MWindowSystemHeadless& s, MControl& shown) {
                boxes.push_back(shown.GetCaptionText().GetSTDString());
                s.PressKey(13);
            },
            "Return");
    };
    ClickOn(*Tile("Zyxt").Children[1]);
    returnInBox();
    ClickOn(*v->InstallChangeButton);
    RunToEnd();
    ASSERT_TRUE(Holds(Bundles(), "vst3/Quorvane/Zyxt.vst3"));
    EXPECT_EQ(boxes, std::vector<std::string>{"Information"});
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    EXPECT_EQ(window.FocusedControl, v->InstallChangeButton);
    system->PressKey(13);
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_TRUE(system->IsVisible(window)) << "Return after an install closed the program";
    RunToEnd();

    boxes.clear();
    ClickOn(*Tile("Zyxt").Children[1]);
    ClickOn(*v->InstallChangeButton);
    RunToEnd();
    EXPECT_EQ(Bundles(), std::set<std::string>{});
    system->PressKey(13);
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_TRUE(system->IsVisible(window)) << "Return after an uninstall closed the program";
    RunToEnd();
    system->PressKey(13);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_TRUE(system->IsVisible(window));
}

// F1 over each control of the plug-ins page opens the help of the control under the pointer, also
// right after a click on another control.
TEST_F(PageRun, F1HelpsTheControlUnderThePointer)
{
    Start();
    MControl& column = *v->SelectedCountText->Parent;
    const auto named = [&column](const char* id) -> MControl& {
        for (MControl* child : column.Children)
            if (child->ID.GetSTDString() == id)
                return *child;
        ADD_FAILURE() << id;
        return column;
    };
    MControl& tile = Tile("Zyxt");
    const struct
    {
        MControl* control;
        const char* words;
    } cases[] = {
        {tile.Children[0], "By clicking plugin image"},
        {tile.Children[1], "By clicking plugin image"},
        {tile.Children[2], "By clicking plugin image"},
        {tile.Children[3], "By clicking plugin image"},
        {&tile, "By clicking plugin image"},
        {&named("SelectAll"), "selects all plugins"},
        {&named("SelectNone"), "de-selects all plugins"},
        {v->VersionSwitcher, "version mode"},
        {v->InstallChangeButton, "installs all selected"},
        {v->UninstallAllButton, "unistalls all installed"},
        {v->SearchEdit, "filters the list"},
    };
    ClickOn(named("SelectNone"));
    for (const auto& c : cases) {
        const std::string shown = HelpOver(*c.control);
        EXPECT_TRUE(::Holds(shown, c.words)) << c.words << " | " << shown;
        // A key that opened nothing leaves its step: the rest would read the wrong window.
        if (system->GetScriptStepCount() != 0)
            break;
    }
}

// The settings page's format help names the hosts the served definition lists for the format
// (read by Python's etree); a format it names none for has no "... is supported by:" line.
TEST_F(PageRun, TheFormatHelpNamesTheDefinitionsHostsAndOnlyThose)
{
    Start();
    v->SelectPage(2);
    MEventProcessor::Global().ExecuteEvents();
    const auto listed = [](const char* key) {
        int status = -1;
        std::string hosts =
            RunWithStatus("python3 -c 'import sys, xml.etree.ElementTree as E; "
                          "print(E.parse(sys.argv[1]).getroot().get(sys.argv[2], \"\"), end=\"\")' " +
                              ShellQuote(DemoTree() + "/download/VantreelDefinition.install") + " " + key,
                          status);
        EXPECT_EQ(status, 0);
        return hosts;
    };
    // Compared without spaces: the help window's words are its runs, each followed by one.
    const auto squeezed = [](std::string text) {
        std::erase(text, ' ');
        return text;
    };
    const struct
    {
        const char* format;
        const char* key;
    } formats[] = {{"VST", "hostsVST"}, {"VST3", "hostsVST3"}, {"AU", "hostsAU"}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(formats[i].format);
        const std::string shown = squeezed(HelpOver(*v->Pages->FormatBoxes[i]));
        const std::string hosts = listed(formats[i].key);
        EXPECT_TRUE(::Holds(shown, squeezed(std::string("Installs all ") + formats[i].format + " plugins.")))
            << shown;
        if (hosts.empty())
            EXPECT_FALSE(::Holds(shown, "supportedby")) << shown;
        else
            EXPECT_TRUE(
                ::Holds(shown, squeezed(std::string(formats[i].format) + " is supported by: " + hosts)))
                << shown;
    }
    // The demo definition names the hosts of VST and VST3; no Linux host loads AU.
    EXPECT_FALSE(listed("hostsVST").empty());
    EXPECT_FALSE(listed("hostsVST3").empty());
    EXPECT_TRUE(listed("hostsAU").empty());
    EXPECT_TRUE(::Holds(squeezed(HelpOver(*v->Pages->FormatBoxes[3])), "AAXissupportedbyProTools."));
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// The add-on as a person gets it: requested on its tile, fetched from nginx and checked against
// its side file, extracted into the factory folder, listed by "Uninstall addons" and removed.
TEST_F(PageRun, VintageKitIsRequestedInstalledListedAndUninstalledOnTheAddonsPage)
{
    const std::string factory = FreshFolder("-factory");
    const MStringT<60> savedRoot = MWindows::SampleRoot;
    MWindows::SampleRoot = Utf8(FreshFolder("-samples"));
    MAudioPlugin::SetBeatwrightFactoryPath(Utf8(factory));
    const std::string logs = Std(MLargeResourceLibrary::GetInstallLogPath());
    fs::remove_all(logs);
    Start();
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    // Each tile's picture comes from the server, as ImageMagick reads the file served.
    EXPECT_TRUE(PlayUntil([&] { return v->Pages->Pictures.IsDone(); }));
    MEventProcessor::Global().ExecuteEvents();
    for (size_t i = 0; i < v->AddonItems.size(); ++i) {
        const std::string served = DemoTree() + Std(v->AddonItems[i]->Entry.GetAttribute("image", ""));
        SCOPED_TRACE(served);
        const MBitmap& shown = *v->Pages->Rows[i]->Image;
        ASSERT_FALSE(shown.IsEmpty());
        int status = -1;
        const std::string pixels = RunWithStatus("convert " + ShellQuote(served) + " rgba:-", status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(shown.GetWidth()) * shown.GetHeight() * 4);
        EXPECT_EQ(std::memcmp(pixels.data(), shown.GetPixels(), pixels.size()), 0);
    }
    size_t row = 0;
    while (row < v->AddonItems.size() && Std(v->AddonItems[row]->GetName()) != "Vintage Kit")
        ++row;
    ASSERT_LT(row, v->AddonItems.size());
    Vantreel::MItem& kit = *v->AddonItems[row];
    Vantreel::MAddonRow& tile = *v->Pages->Rows[row];

    // The download thread waits while the request is read: it clears the mark as soon as it has
    // the small pack.
    v->StopDownloadThread();
    ClickOn(*tile.ActionButton);
    EXPECT_EQ(kit.Download, 1);
    v->StartDownloadThread();
    std::vector<std::string> texts;
    EXPECT_TRUE(PlayUntil([&] {
        if (texts.empty() || texts.back() != Status())
            texts.push_back(Status());
        // The pack, then its two updates.
        return fs::exists(logs + "/VintageKit_3.beatwrightpack.xml") && !kit.ShouldDownload() &&
               v->AddonInstallationRunning.load() == 0;
    })) << testing::PrintToString(texts)
        << ReadBytes(mLog);
    system->AdvanceClock(100);
    EXPECT_EQ(Status(), "Installation of Vintage Kit addon finished successfully.")
        << testing::PrintToString(texts);

    // What the pack and its updates hold, as an independent reader extracts them in turn, is what
    // the factory folder holds.
    const std::string expected = FreshFolder("-expected");
    int status = -1;
    for (const char* file : {"VintageKit", "VintageKit_2", "VintageKit_3"}) {
        const std::string pack = DemoTree() + "/download/addons/" + file + ".beatwrightpack";
        const std::string read = RunWithStatus(
            "python3 " + ShellQuote(std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/lrl.py") +
                " read " + ShellQuote(pack) + " " + ShellQuote(expected) + " 2>&1",
            status);
        ASSERT_EQ(status, 0) << read;
    }
    EXPECT_EQ(RunWithStatus("diff -r " + ShellQuote(expected) + " " + ShellQuote(factory) + " 2>&1", status),
              "");
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::is_empty(factory));
    const std::string log = ReadBytes(logs + "/VintageKit.beatwrightpack.xml");
    EXPECT_TRUE(::Holds(log, "name=\"Vintage Kit\"")) << log;
    EXPECT_TRUE(::Holds(log, "type=\"Beatwright\"")) << log;

    // The page after the installation, kept for a person to look at (VANTREEL_SHEET_DIR).
    v->GetMainWindow()->Invalidate();
    system->AdvanceClock(100);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*v->GetMainWindow(), shot));
    if (const char* folder = std::getenv("VANTREEL_SHEET_DIR"))
        shot.SavePNG(Utf8(std::string(folder) + "/addons-page-vintage-kit.png"));
    shot.SavePNG(Utf8(TestScreenshotFolder() + "/addons-page-vintage-kit.png"));

    // The tile's texts: the size is one a person reads, taken from the pack the server offers.
    const std::string pack = DemoTree() + "/download/addons/VintageKit.beatwrightpack";
    const std::string sizeText = std::to_string(fs::file_size(pack) / 1024) + " kB";
    std::vector<std::string> tileTexts;
    for (MControl* child : tile.Tile->Children)
        if (auto* text = dynamic_cast<MStatic*>(child))
            tileTexts.push_back(Std(text->GetContentRef().GetText()));
    EXPECT_NE(std::find(tileTexts.begin(), tileTexts.end(), sizeText), tileTexts.end())
        << testing::PrintToString(tileTexts);
    EXPECT_EQ(std::find(tileTexts.begin(), tileTexts.end(), std::to_string(fs::file_size(pack))),
              tileTexts.end());
    // Both filter boxes are ticked and drawn so: the style's "on" mark fills with its accent.
    ASSERT_EQ(v->Pages->FilterBoxes.size(), 2u);
    for (MCheckBox* box : v->Pages->FilterBoxes) {
        EXPECT_EQ(box->Check.Get(), 1) << Std(box->GetContentRef().GetText());
        int accent = 0;
        const MVector2DT<int> at = box->AbsolutePosition;
        for (int y = at.y; y < at.y + box->GetEffectiveSize().y; ++y)
            for (int x = at.x; x < at.x + 20; ++x) {
                const MColor c = shot.GetRow(y)[x];
                accent += std::abs(c.Red - 0x01) + std::abs(c.Green - 0x69) + std::abs(c.Blue - 0x89) < 12;
            }
        EXPECT_GT(accent, 20) << Std(box->GetContentRef().GetText());
    }

    // "Uninstall addons" lists it; ticked and confirmed, its files go.
    std::vector<std::string> listed;
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& shown) {
            auto& list = *static_cast<MListBoxWindow&>(shown).List;
            // The title reads whole and the rows are as wide as their names.
            const auto* bar = MTexturedStyle::GetCaptionInstance(shown);
            ASSERT_TRUE(bar != nullptr && bar->Panel != nullptr);
            EXPECT_GE(bar->Panel->Dummy->Size.x, bar->Panel->Dummy->MinimalSize.x);
            EXPECT_GE(list.GetItemRect(0).GetWidth(), list.GetWidestContentWidth());
            for (int i = 0; i < list.GetCount(); ++i) {
                listed.push_back(Std(list.GetItem(i)->GetItemID()));
                if (listed.back() == "Vintage Kit")
                    list.SetItemCheck(i, 1, 0);
            }
            s.EndModal(shown, MModalValue::Ok);
        },
        "tick Vintage Kit, Ok");
    ClickOn(*v->Pages->UninstallAddonsButton);
    EXPECT_EQ(listed, std::vector<std::string>{"Vintage Kit"});
    EXPECT_TRUE(PlayUntil([&] { return v->UninstallAddonsRequest.load() == 0 && !kit.Installed; }))
        << ReadBytes(mLog);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(factory))
        left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(logs + "/VintageKit.beatwrightpack.xml"));
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    v.reset();
    MWindows::SampleRoot = savedRoot;
}

// "Download & Install" hides itself while its add-on installs, and once the add-on is installed.
// The focus it held goes to the next row still showing its button, wrapping to the first rows,
// or to no control: never to a globe that the next Return would open, nor to a filter box it
// would untick.
TEST_F(PageRun, TheFocusOfAHidingDownloadButtonNeverRestsOnAGlobeOrAFilterBox)
{
    UseFreshAddonFolders();
    Start();
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    std::vector<std::string> opened;
    v->OpenAddress = [&opened](const MStringT<60>& address) { opened.push_back(Std(address)); };
    MControl& window = *v->GetMainWindow();
    const size_t first = AddonIndex(*v, "Vintage Kit");
    const size_t last = AddonIndex(*v, "Orbisynth Choirs");
    ASSERT_EQ(first + 1, last);
    ASSERT_EQ(last + 1, v->AddonItems.size());
    Vantreel::MAddonRow& kit = *v->Pages->Rows[first];
    Vantreel::MAddonRow& choirs = *v->Pages->Rows[last];
    Vantreel::MItem& kitItem = *v->AddonItems[first];
    Vantreel::MItem& choirsItem = *v->AddonItems[last];
    ASSERT_TRUE(kit.ActionButton->IsVisible() && choirs.ActionButton->IsVisible());

    // The last row's button goes (its add-on came in by hand): the first row's takes the focus.
    choirs.ActionButton->SetFocus();
    choirsItem.Installed = 1;
    choirsItem.UpdateStatus();
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_FALSE(choirs.ActionButton->IsVisible());
    EXPECT_EQ(window.FocusedControl, kit.ActionButton);

    // Return there installs the kit; its button goes with no other row showing one.
    // The download thread waits while the request is read: it clears the mark as soon as it has
    // the small pack.
    v->StopDownloadThread();
    system->PressKey(13);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(kitItem.Download, 1);
    v->StartDownloadThread();
    // The row takes the installed state after the installation has ended: it is waited for too.
    EXPECT_TRUE(PlayUntil([&] {
        return kitItem.Installed && v->AddonInstallationRunning.load() == 0 && !kit.ActionButton->IsVisible();
    })) << ReadBytes(mLog);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_FALSE(kit.ActionButton->IsVisible());
    EXPECT_EQ(window.FocusedControl, nullptr);
    system->PressKey(13);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(opened, std::vector<std::string>{});
    for (MCheckBox* box : v->Pages->FilterBoxes)
        EXPECT_EQ(box->Check.Get(), 1) << Std(box->GetContentRef().GetText());
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// "Download & Install" pressed again while the add-on's side file is on its way (the server holds
// it back) stops the download as it stops the file's own transfer: a stop in the log, no failed
// attempt, no server fault and no retry.
TEST_F(PageRun, DownloadPressedAgainDuringTheSideFileIsAStop)
{
    UseFreshAddonFolders();
    MakeSiteServing("side-stall", FaultyServer("stall", "VintageKit.beatwrightpack.md5", "demo"));
    UseSite("side-stall");
    MainServer = Server = Utf8(mEnvironment["VANTREEL_SERVER"]);
    Start();
    v->DownloadPath = Utf8(FreshFolder("-downloads"));
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    const size_t index = AddonIndex(*v, "Vintage Kit");
    Vantreel::MItem& kit = *v->AddonItems[index];
    Vantreel::MAddonRow& row = *v->Pages->Rows[index];
    ClickOn(*row.ActionButton);
    ASSERT_TRUE(PlayUntil([&] { return Status().starts_with("Downloading security info for Vintage Kit"); }))
        << Status();
    ClickOn(*row.ActionButton);
    EXPECT_TRUE(PlayUntil([&] { return ::Holds(ReadBytes(mLog), "Download of Vintage Kit stopped."); }))
        << ReadBytes(mLog);
    EXPECT_TRUE(PlayUntil([&] { return kit.Downloading == 0; }));
    const std::string log = ReadBytes(mLog);
    for (const char* fault : {"attempt 1 of", "broke its answer off", "without an answer", "Exception"})
        EXPECT_FALSE(::Holds(log, fault)) << fault << "\n" << log;
    EXPECT_EQ(kit.Attempts, 0);
    EXPECT_EQ(kit.Download, 0);
}

// Offline, "Download & Install" of an add-on missing from the offline data leaves its row as it
// was laid out: the button as wide as before, the globe as narrow.
TEST_F(PageRun, AnOfflineDownloadKeepsItsRowAsItWasLaidOut)
{
    Vantreel::MAddonRow& kit = VintageKitOffline();
    const int button = kit.ActionButton->Size.x;
    const int globe = kit.WebButton->Size.x;
    EXPECT_TRUE(DownloadOffline(kit));
    EXPECT_TRUE(kit.ActionButton->IsVisible());
    EXPECT_EQ(Std(static_cast<MButton*>(kit.ActionButton)->GetContentRef().GetText()), "Download & Install");
    EXPECT_EQ(kit.ActionButton->Size.x, button);
    EXPECT_EQ(kit.WebButton->Size.x, globe);
}

// Offline, the reason "Download & Install" gives for an add-on missing from the offline data is
// longer than the window is wide. The status line wraps it inside the window on the rows it
// needs: on the two rows the line keeps (the page above does not move), a longer text on more.
// No row of ink is cut at the line's right edge, and the progress bar stays below the line.
TEST_F(PageRun, ALongStatusWrapsInsideTheWindowOnTheRowsItNeeds)
{
    Vantreel::MAddonRow& kit = VintageKitOffline();
    MControl& window = *v->GetMainWindow();
    MStatic& line = *v->Pages->StatusText;
    const MVector2DT<int> page = v->Pages->AddonsScroller->GetEffectiveSize();
    const int kept = line.GetEffectiveSize().y;
    ASSERT_TRUE(DownloadOffline(kit));
    EXPECT_TRUE(Status().ends_with("or include it in offline installation data.")) << Status();

    // The ink's rows in bands, one band a row of text.
    const auto shown = [&](const char* where) {
        SCOPED_TRACE(where);
        const MVector2DT<int> at = line.AbsolutePosition;
        const MVector2DT<int> size = line.GetEffectiveSize();
        EXPECT_GE(at.x, 0);
        EXPECT_LE(at.x + size.x, window.GetEffectiveSize().x);
        EXPECT_LE(at.y + size.y, window.GetEffectiveSize().y);
        const Ink ink = InkOf(line);
        EXPECT_LE(ink.first, ink.last) << "no ink";
        EXPECT_LT(ink.last, size.x - 2) << "cut at the right edge";
        // Below it, the progress bar.
        EXPECT_LT(at.y + size.y, v->Pages->DownloadProgressBar->AbsolutePosition.y);
        int bands = 0;
        for (size_t y = 0; y < ink.rows.size(); ++y)
            bands += ink.rows[y] && (y == 0 || !ink.rows[y - 1]);
        return bands;
    };
    EXPECT_EQ(shown("at the window's width"), 2);
    EXPECT_EQ(line.GetEffectiveSize().y, kept);
    EXPECT_EQ(v->Pages->AddonsScroller->GetEffectiveSize(), page);

    // A reason three times as long takes the rows it needs, fewer in a wider window, and the
    // line goes back to its two rows with the first.
    const std::string reason = Status();
    v->ShowStatus(Utf8(reason + " " + reason + " " + reason), 0);
    MEventProcessor::Global().ExecuteEvents();
    const int rows = shown("three times as long");
    EXPECT_GT(rows, 2);
    EXPECT_GT(line.GetEffectiveSize().y, kept);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(window, shot));
    shot.SavePNG(Utf8(TestScreenshotFolder() + "/addons-page-long-status.png"));
    const MVector2DT<int> before = window.GetEffectiveSize();
    window.SetSize({before.x * 3 / 2, before.y});
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_GT(window.GetEffectiveSize().x, before.x);
    const int wider = shown("in a wider window");
    EXPECT_LT(wider, rows);
    EXPECT_GT(wider, 2);
    window.SetSize(before);
    v->ShowStatus(Utf8(reason), 0);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(shown("the first again"), 2);
    EXPECT_EQ(line.GetEffectiveSize().y, kept);
    EXPECT_EQ(v->Pages->AddonsScroller->GetEffectiveSize(), page);
}

// Both add-ons installed by "Install all", then "Uninstall addons" as a person meets it: the list
// opens with nothing chosen (no highlighted row, nothing kept from an earlier opening or start),
// removes exactly the ticked add-on for good (no mark left by "Install all" brings it back),
// and an Ok with nothing chosen says so. "Install all" with nothing left says so too.
TEST_F(PageRun, UninstallAddonsRemovesExactlyWhatIsTickedInThisOpening)
{
    const std::string factory = FreshFolder("-factory");
    const std::string samples = FreshFolder("-samples");
    const MStringT<60> savedRoot = MWindows::SampleRoot;
    MWindows::SampleRoot = Utf8(samples);
    MAudioPlugin::SetBeatwrightFactoryPath(Utf8(factory));
    const std::string logs = Std(MLargeResourceLibrary::GetInstallLogPath());
    fs::remove_all(logs);
    Start();
    // The choirs need the plug-ins of 17.05.
    v->KernelVersion = "17.05.00";
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(v->AddonItems.size(), 2u);
    const auto installed = [this] {
        std::string names;
        for (const auto& addon : v->AddonItems)
            if (addon->Installed)
                names += Std(addon->GetName()) + ",";
        return names;
    };
    const auto settled = [this] {
        for (const auto& addon : v->AddonItems)
            if (addon->ShouldDownload())
                return false;
        return v->AddonInstallationRunning.load() == 0 && v->UninstallAddonsRequest.load() == 0;
    };
    Answer(MModalValue::Yes);
    ClickOn(*v->Pages->InstallAllButton);
    ASSERT_EQ(boxes,
              std::vector<std::string>{"Do you really want to download and install all available addons?"});
    ASSERT_TRUE(PlayUntil([&] { return installed() == "Vintage Kit,Orbisynth Choirs," && settled(); }))
        << installed() << ReadBytes(mLog);
    const std::string choirSamples = samples + "/OrbisynthChoirs/Voices/Aah.wav";
    ASSERT_TRUE(fs::exists(choirSamples));
    ASSERT_FALSE(fs::is_empty(factory));

    // Nothing is left to install: a box says so, nothing is marked.
    boxes.clear();
    Answer(MModalValue::Yes);
    ClickOn(*v->Pages->InstallAllButton);
    EXPECT_EQ(boxes, std::vector<std::string>{"All available addons are already installed."});
    for (const auto& addon : v->AddonItems)
        EXPECT_EQ(addon->Download, 0) << Std(addon->GetName());

    // The rows, each with its tick and selection as the list opens ("name:check:selected"); a
    // click on the named row's check box, then on Ok.
    struct Opening
    {
        std::vector<std::string> rows;
    };
    const auto open = [this](const std::string& tick, Opening& seen) {
        system->DoInModal(
            [tick, &seen](MWindowSystemHeadless& s, MControl& shown) {
                auto& list = *static_cast<MListBoxWindow&>(shown).List;
                int row = -1;
                for (int i = 0; i < list.GetCount(); ++i) {
                    MListBoxItem& item = *list.GetItem(i);
                    seen.rows.push_back(Std(item.GetItemID()) + ":" + std::to_string(item.GetCheck()) + ":" +
                                        std::to_string(item.IsSelected() ? 1 : 0));
                    if (Std(item.GetItemID()) == tick)
                        row = i;
                }
                if (row >= 0) {
                    const MRectT<int> box = list.GetCheckBoxRect(row);
                    s.MoveMouseTo(list, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
                    s.Click();
                }
                s.MoveMouseTo(*shown.Layouts[0]->Controls[0], {4, 4});
                s.Click();
            },
            "tick a row, Ok");
    };
    Opening first;
    open("Vintage Kit", first);
    ClickOn(*v->Pages->UninstallAddonsButton);
    EXPECT_EQ(first.rows, (std::vector<std::string>{"Orbisynth Choirs:0:0", "Vintage Kit:0:0"}));
    EXPECT_TRUE(PlayUntil([&] { return installed() == "Orbisynth Choirs," && settled(); }))
        << installed() << ReadBytes(mLog);
    // The run ends with its message and the bar full; the kit stays removed, the choirs stay.
    system->AdvanceClock(100);
    EXPECT_EQ(Status(), "Uninstallation of all items completed successfully.");
    EXPECT_TRUE(BarFull()) << Bar();
    for (int turn = 0; turn < 20; ++turn) {
        system->AdvanceClock(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(installed(), "Orbisynth Choirs,");
    EXPECT_TRUE(fs::is_empty(factory));
    EXPECT_TRUE(fs::exists(choirSamples));
    EXPECT_TRUE(fs::exists(logs + "/OrbisynthChoirs.mproduct.xml"));

    // Opened again: nothing chosen; Ok so says that nothing is removed.
    Opening second;
    open("", second);
    boxes.clear();
    Answer(MModalValue::Ok);
    ClickOn(*v->Pages->UninstallAddonsButton);
    EXPECT_EQ(second.rows, std::vector<std::string>{"Orbisynth Choirs:0:0"});
    EXPECT_EQ(boxes,
              std::vector<std::string>{"No addon was chosen, so nothing is uninstalled. Tick the addons "
                                       "you want to uninstall, then press Ok."});
    EXPECT_EQ(v->UninstallAddonsRequest.load(), 0);

    // After a restart too.
    v.reset();
    MEventProcessor::Global().ExecuteEvents();
    StartAgain(false);
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    Opening third;
    open("Orbisynth Choirs", third);
    ClickOn(*v->Pages->UninstallAddonsButton);
    EXPECT_EQ(third.rows, std::vector<std::string>{"Orbisynth Choirs:0:0"});
    EXPECT_TRUE(PlayUntil([&] { return installed().empty() && settled(); })) << installed();
    EXPECT_FALSE(fs::exists(choirSamples));
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    v.reset();
    MWindows::SampleRoot = savedRoot;
}

// A product dropped on the page while no sample root is set: the information box (styled text)
// and the folder chooser come up on the GUI thread; cancelled, the product is not installed.
TEST_F(PageRun, AProductWithoutASampleRootAsksForItAndACancelInstallsNothing)
{
    const MStringT<60> savedRoot = MWindows::SampleRoot;
    Start();
    // The settings page fills in a default: none is chosen yet.
    MWindows::SampleRoot = MStringT<60>();
    const std::string product = DemoTree() + "/download/addons/OrbisynthChoirs.mproduct";
    std::vector<std::string> shown;
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& window) {
            auto* box = dynamic_cast<MMessageDialogWindow*>(&window);
            const MContentData* data = box != nullptr ? box->Info->GetContentRef().GetData() : nullptr;
            shown.push_back(data != nullptr && data->STML != nullptr && data->Text.IsEmpty() ? "styled box"
                                                                                             : "other");
            s.EndModal(window, MModalValue::Ok);
        },
        "the sample-root box");
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& window) {
            shown.push_back(dynamic_cast<MDirectoryDialog*>(&window) != nullptr ? "folder chooser" : "other");
            s.EndModal(window, MModalValue::Cancel);
        },
        "cancel the folder chooser");
    MStringList files;
    files.Add(Utf8(product));
    v->OnOfflineInstallDrop(files);
    const std::string failed =
        "Installation of Orbisynth Choirs addon failed. Sample root folder needs to be specified first.";
    EXPECT_TRUE(PlayUntil([&] { return Status() == failed; })) << Status();
    EXPECT_EQ(shown, (std::vector<std::string>{"styled box", "folder chooser"}));
    EXPECT_EQ(Std(MWindows::SampleRoot), "");
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    v.reset();
    MWindows::SampleRoot = savedRoot;
}

// Two rows queued, the focus on the first row's button, which hides as its add-on starts to
// install: the focus passes the second row's "Stop download", which the next Return would take
// out of the queue, and no control keeps it. With the second row not queued, its "Download &
// Install" takes it. The download thread is stopped: only the test changes the rows.
TEST_F(PageRun, AHidingDownloadButtonNeverHandsTheFocusToAStopDownload)
{
    UseFreshAddonFolders();
    Start();
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    v->StopDownloadThread();
    MControl& window = *v->GetMainWindow();
    const size_t first = AddonIndex(*v, "Vintage Kit");
    const size_t last = AddonIndex(*v, "Orbisynth Choirs");
    ASSERT_EQ(first + 1, last);
    Vantreel::MAddonRow& kit = *v->Pages->Rows[first];
    Vantreel::MAddonRow& choirs = *v->Pages->Rows[last];
    Vantreel::MItem& kitItem = *v->AddonItems[first];
    Vantreel::MItem& choirsItem = *v->AddonItems[last];
    const auto caption = [](Vantreel::MAddonRow& row) {
        return Std(static_cast<MButton*>(row.ActionButton)->GetContentRef().GetText());
    };
    const auto returnOn = [&](Vantreel::MAddonRow& row) {
        row.ActionButton->SetFocus();
        ASSERT_EQ(window.FocusedControl, row.ActionButton);
        system->PressKey(13);
        MEventProcessor::Global().ExecuteEvents();
    };
    // The kit's installation starts, or is over as far as its row is concerned.
    const auto installing = [&](Vantreel::MItem* item) {
        v->InstallingItem.store(item);
        kitItem.UpdateStatus();
        MEventProcessor::Global().ExecuteEvents();
    };

    // Focus the kit's button, then its row starts to install: its button hides and the focus
    // goes to the choirs' "Download & Install".
    kitItem.Download = 1;
    kitItem.UpdateStatus();
    MEventProcessor::Global().ExecuteEvents();
    ASSERT_EQ(caption(kit), "Stop download");
    ASSERT_EQ(caption(choirs), "Download & Install");
    kit.ActionButton->SetFocus();
    installing(&kitItem);
    ASSERT_FALSE(kit.ActionButton->IsVisible());
    EXPECT_EQ(window.FocusedControl, choirs.ActionButton);

    installing(nullptr);
    ASSERT_TRUE(kit.ActionButton->IsVisible());
    returnOn(choirs);
    ASSERT_EQ(choirsItem.Download, 1);
    ASSERT_EQ(caption(choirs), "Stop download");
    kit.ActionButton->SetFocus();
    installing(&kitItem);
    ASSERT_FALSE(kit.ActionButton->IsVisible());
    EXPECT_EQ(window.FocusedControl, nullptr);
    system->PressKey(13);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(choirsItem.Download, 1);
    EXPECT_EQ(caption(choirs), "Stop download");
    installing(nullptr);
}

// Return on a row's "Download & Install" takes the focus off the button: a second Return neither
// stops the download (the button now reads "Stop download") nor, once the row has finished and its
// button is gone, downloads and installs the next row's add-on.
TEST_F(PageRun, ASecondReturnOnAnAddonsButtonStartsAndStopsNothing)
{
    UseFreshAddonFolders();
    Start();
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    // The download thread stands still: the rows change only as the test says.
    v->StopDownloadThread();
    MControl& window = *v->GetMainWindow();
    const size_t first = AddonIndex(*v, "Vintage Kit");
    Vantreel::MAddonRow& kit = *v->Pages->Rows[first];
    Vantreel::MItem& kitItem = *v->AddonItems[first];
    Vantreel::MItem& choirsItem = *v->AddonItems[AddonIndex(*v, "Orbisynth Choirs")];
    const struct
    {
        const char* name;
        bool finished;
    } cases[] = {
        {"a slow server: the kit still downloads", false},
        {"the kit's file was there: its row has finished", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kitItem.Download = kitItem.Installed = 0;
        kitItem.UpdateStatus();
        MEventProcessor::Global().ExecuteEvents();
        kit.ActionButton->SetFocus();
        ASSERT_EQ(window.FocusedControl, kit.ActionButton);
        system->PressKey(13);
        MEventProcessor::Global().ExecuteEvents();
        ASSERT_EQ(kitItem.Download, 1);
        if (c.finished) {
            kitItem.Download = 0;
            kitItem.Installed = 1;
            kitItem.UpdateStatus();
            MEventProcessor::Global().ExecuteEvents();
            ASSERT_FALSE(kit.ActionButton->IsVisible());
        }
        system->AdvanceClock(300);
        system->PressKey(13);
        MEventProcessor::Global().ExecuteEvents();
        EXPECT_EQ(kitItem.Download, c.finished ? 0 : 1);
        EXPECT_EQ(choirsItem.Download, 0);
        EXPECT_EQ(window.FocusedControl, nullptr);
    }
}

// "Install all" with nothing left to install among the add-ons shown: the filter boxes as a
// user sets them, the box that answers. The kit is installed, the choirs are not; the download
// thread is stopped, so nothing changes under the test.
TEST_F(PageRun, InstallAllNamesTheFilterBoxThatHidesWhatCanBeInstalled)
{
    UseFreshAddonFolders();
    Start();
    // The choirs need the plug-ins of 17.05.
    v->KernelVersion = "17.05.00";
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    v->StopDownloadThread();
    Vantreel::MItem& kitItem = *v->AddonItems[AddonIndex(*v, "Vintage Kit")];
    // Installed at its latest version, as a finished installation leaves it.
    kitItem.Installed = 1;
    kitItem.Version = kitItem.LatestUpdateVersion;
    kitItem.UpdateStatus();
    MEventProcessor::Global().ExecuteEvents();
    const auto box = [this](const std::string& plugin) -> MCheckBox& {
        for (MCheckBox* filter : v->Pages->FilterBoxes)
            if (Std(filter->GetContentRef().GetText()) == plugin)
                return *filter;
        ADD_FAILURE() << "no filter box " << plugin;
        return *v->Pages->FilterBoxes.front();
    };
    ASSERT_EQ(v->Pages->FilterBoxes.size(), 2u);
    const struct
    {
        const char* name;
        int beatwright, orbisynth;
        const char* answer;
    } cases[] = {
        {"the choirs hidden", 1, 0,
         "The filter hides the addons that can be installed, so none is installed. Tick \"Orbisynth\" "
         "under \"Filter addons by plugin\" to show them."},
        {"everything hidden", 0, 0,
         "The filter hides every addon, so none is installed. Tick the plugins whose addons you want under "
         "\"Filter addons by plugin\"."},
        {"the choirs shown", 1, 1, "Do you really want to download and install all available addons?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<const char*, int> wanted[] = {{"Beatwright", c.beatwright},
                                                      {"Orbisynth", c.orbisynth}};
        for (const auto& [plugin, ticked] : wanted)
            if (box(plugin).Check.Get() != ticked)
                ClickOn(box(plugin));
        ASSERT_EQ(box("Beatwright").Check.Get(), c.beatwright);
        ASSERT_EQ(box("Orbisynth").Check.Get(), c.orbisynth);
        boxes.clear();
        Answer(MModalValue::No);
        ClickOn(*v->Pages->InstallAllButton);
        EXPECT_EQ(boxes, std::vector<std::string>{c.answer});
        for (const auto& addon : v->AddonItems)
            EXPECT_EQ(addon->Download, 0) << Std(addon->GetName());
    }
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

// A status of thousands of characters (a server's error page quoted in a reason) takes a few rows
// of the status line and leaves the tab strip and the page where they were; the line shows the
// start of the text, and F1 over it and the log show the whole.
TEST_F(PageRun, AStatusOfThousandsOfCharactersKeepsToAFewRows)
{
    Start();
    v->SelectPage(1);
    MEventProcessor::Global().ExecuteEvents();
    v->StopDownloadThread();
    MControl& window = *v->GetMainWindow();
    MStatic& line = *v->Pages->StatusText;
    MControl& page = *v->Pages->AddonsScroller;
    const MVector2DT<int> pageAt = page.AbsolutePosition;
    const MVector2DT<int> pageSize = page.GetEffectiveSize();
    const MVector2DT<int> windowSize = window.GetEffectiveSize();
    const int kept = line.GetEffectiveSize().y;

    std::string reason =
        "Installation of Vintage Kit addon failed. The server answered with HTTP status 500: "
        "<html><head><title>500 Internal Server Error</title></head><body>";
    for (int i = 0; reason.size() < 4000; ++i)
        reason += "<p>Line " + std::to_string(i) +
                  " of the trace &amp; its frames: at handler (request.c:" + std::to_string(100 + i) +
                  ")</p>";
    reason += "<hr><center>nginx</center></body></html> The end.";
    v->SetDownloadInfo(Utf8(reason), 1, 0);
    system->AdvanceClock(100);
    MEventProcessor::Global().ExecuteEvents();

    const std::string shown = Status();
    ASSERT_TRUE(shown.ends_with("...")) << shown.size();
    EXPECT_TRUE(reason.starts_with(shown.substr(0, shown.size() - 3)));
    EXPECT_GT(shown.size(), 100u);
    // More than the two rows kept, not more than a few.
    const Ink ink = InkOf(line);
    int bands = 0;
    for (size_t y = 0; y < ink.rows.size(); ++y)
        bands += ink.rows[y] && (y == 0 || !ink.rows[y - 1]);
    EXPECT_GT(bands, 2);
    EXPECT_LE(bands, 4);
    {
        MBitmap shot;
        ASSERT_TRUE(system->GetScreenshot(window, shot));
        shot.SavePNG(Utf8(TestScreenshotFolder() + "/addons-page-cut-status.png"));
    }
    EXPECT_EQ(window.GetEffectiveSize(), windowSize);
    EXPECT_EQ(page.AbsolutePosition, pageAt);
    // The page gives the line what its rows beyond the two kept take, no more.
    EXPECT_EQ(pageSize.y - page.GetEffectiveSize().y, line.GetEffectiveSize().y - kept);
    EXPECT_LE(page.AbsolutePosition.y + page.GetEffectiveSize().y, line.AbsolutePosition.y);
    EXPECT_LE(line.AbsolutePosition.y + line.GetEffectiveSize().y,
              v->Pages->DownloadProgressBar->AbsolutePosition.y);

    // The whole text: F1 over the line (words compared without spaces), and the log.
    const auto squeezed = [](std::string text) {
        std::erase(text, ' ');
        return text;
    };
    const std::string help = squeezed(HelpOver(line));
    EXPECT_TRUE(::Holds(help, squeezed("<hr><center>nginx</center></body></html> The end.")))
        << help.substr(0, 400);
    EXPECT_TRUE(::Holds(help, squeezed("<html><head><title>500 Internal Server Error")))
        << help.substr(0, 400);
    EXPECT_TRUE(::Holds(ReadBytes(mLog), "info : " + reason));

    // A short text again: the two rows kept, no help of its own.
    v->SetDownloadInfo("Waiting...", 1, 0);
    system->AdvanceClock(100);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(Status(), "Waiting...");
    EXPECT_EQ(line.GetEffectiveSize().y, kept);
    EXPECT_EQ(page.GetEffectiveSize(), pageSize);
    EXPECT_TRUE(line.HelpMessage.IsEmpty());
}

/// While it lives, nothing in the folder can be removed, by root neither: the folder is made
/// immutable, or where the file system refuses that, bound read-only over itself in the mount
/// namespace the caller entered before the download thread started (EnterOwnMountNamespace).
/// reason says why neither could be done; empty when in place.
class UnremovableEntries
{
public:
    explicit UnremovableEntries(const std::string& folder) : mFolder(folder)
    {
        if (SetImmutable(true)) {
            mImmutable = true;
            return;
        }
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            if (mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
                mBound = true;
                return;
            }
            umount2(folder.c_str(), MNT_DETACH);
        }
        reason = "the folder can be made neither immutable nor read-only here (" +
                 std::string(std::strerror(errno)) + ")";
    }
    ~UnremovableEntries()
    {
        if (mImmutable)
            SetImmutable(false);
        if (mBound)
            umount2(mFolder.c_str(), MNT_DETACH);
    }
    UnremovableEntries(const UnremovableEntries&) = delete;
    UnremovableEntries& operator=(const UnremovableEntries&) = delete;

    /// Where a folder cannot be made immutable, this thread's mounts become its own (the
    /// system's still reach it, its own reach nothing else); threads started later share them.
    static void EnterOwnMountNamespace(const std::string& probeFolder)
    {
        const std::string probe = probeFolder + "/immutable-probe";
        fs::create_directories(probe);
        UnremovableEntries test(probe);
        if (test.mImmutable)
            return;
        if (unshare(CLONE_NEWNS) == 0)
            mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr);
    }

    std::string reason;

private:
    bool SetImmutable(bool on) const
    {
        const int descriptor = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        int flags = 0;
        bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        const int saved = errno;
        close(descriptor);
        errno = saved;
        return done;
    }

    std::string mFolder;
    bool mImmutable = false;
    bool mBound = false;
};

// A run in the window that fails says what failed and why where the user looks (the status
// line, a box, the tiles), and never reads as success. One row per way to fail: what the row
// does, and what the user then meets.
TEST_F(PageRun, AFailureInTheWindowSaysWhatFailedAndNeverReadsAsSuccess)
{
    struct Seen
    {
        std::string status;
        std::vector<ShownBox> boxes;
        std::string state; // what else the row shows: the add-on's or the plug-in's, files left
        std::string skip;  // why the row could not be run here
        int read = -1;     // the boxes read, when boxes keeps only some of them
    };
    // The kit downloaded and installed from the server: the pack and its two updates, each with
    // its record.
    const auto installVintageKit = [this](Vantreel::MItem*& kit) {
        UseFreshAddonFolders();
        Start();
        v->SelectPage(1);
        MEventProcessor::Global().ExecuteEvents();
        const size_t index = AddonIndex(*v, "Vintage Kit");
        kit = v->AddonItems[index].get();
        ClickOn(*v->Pages->Rows[index]->ActionButton);
        const std::string logs = Std(MLargeResourceLibrary::GetInstallLogPath());
        return PlayUntil([&] {
            return fs::exists(logs + "/VintageKit_3.beatwrightpack.xml") && !kit->ShouldDownload() &&
                   v->AddonInstallationRunning.load() == 0;
        });
    };
    // The rows of the list "Uninstall addons" opens: the named one ticked, then Ok; the box that
    // follows, when one is expected, is read into boxes.
    const auto uninstallAddon = [this](const std::string& name, std::vector<ShownBox>* boxes) {
        system->DoInModal(
            [name](MWindowSystemHeadless& s, MControl& shown) {
                auto* window = dynamic_cast<MListBoxWindow*>(&shown);
                EXPECT_NE(window, nullptr) << "no list of add-ons to uninstall";
                for (int i = 0; window != nullptr && i < window->List->GetCount(); ++i)
                    if (Std(window->List->GetItem(i)->GetItemID()) == name)
                        window->List->SetItemCheck(i, 1, 0);
                s.EndModal(shown, MModalValue::Ok);
            },
            "tick an add-on, Ok");
        if (boxes != nullptr)
            AnswerShownBox(*system, *boxes, MModalValue::Ok);
        ClickOn(*v->Pages->UninstallAddonsButton);
    };
    // A run for Zyxt whose kernel folder (installed after the plug-ins) may not change: each of
    // its files brings the rewrite question, answered by how (Escape each time, the box's Cancel
    // button, or a close by the window manager).
    const auto installWithKernelLocked = [this](const std::string& how, Seen& seen) {
        UnremovableEntries::EnterOwnMountNamespace(FreshFolder("-probe"));
        Start();
        const std::string kernel = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvane/Kernel";
        fs::remove_all(kernel);
        fs::create_directories(kernel);
        {
            const EmptyPluginFolders empty;
            const UnremovableEntries locked(kernel);
            if (!locked.reason.empty()) {
                seen.skip = locked.reason;
                return;
            }
            ClickOn(*Tile("Zyxt").Children[1]);
            std::function<void()> answer = [&, how] {
                system->DoInModal(
                    [&, how](MWindowSystemHeadless& s, MControl& shown) {
                        auto* box = dynamic_cast<MMessageDialogWindow*>(&shown);
                        if (box != nullptr)
                            seen.boxes.push_back(ReadShownBox(*box));
                        if (box == nullptr || !::Holds(seen.boxes.back().text, "Could not rewrite file")) {
                            s.EndModal(shown, MModalValue::Cancel);
                            return;
                        }
                        if (how == "escape") {
                            // The next file asks again.
                            answer();
                            s.PressKey(MKeyCode::Escape);
                        } else if (how == "cancel") {
                            s.MoveMouseTo(*box->Buttons[2]);
                            s.Click();
                        } else {
                            s.CloseAsWindowManager(shown);
                        }
                    },
                    "answer the rewrite question");
            };
            answer();
            ClickOn(*v->InstallChangeButton);
            RunToEnd();
            // A box the run's end brings shows in these turns.
            for (int turn = 0; turn < 10; ++turn) {
                system->AdvanceClock(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // The answer waiting for a further question that did not come.
            if (how == "escape" && system->GetScriptStepCount() > 0)
                MShowInfo(*v->GetMainWindow(), MContent("The run is over.", MSet<char>(8)));
            seen.status = Status();
            const std::string log = ReadBytes(mLog);
            seen.state = std::to_string(std::min<size_t>(seen.boxes.size(), 2)) +
                         (seen.boxes.size() > 1 ? "+" : "") + " questions; " +
                         (::Holds(log, "Ignoring.") ? "a file ignored" : "no file ignored") + "; " +
                         (::Holds(log, "Terminating.") ? "cancelled" : "not cancelled");
        }
        fs::remove_all(kernel);
        // Only the questions are the row's boxes: what the run's end shows is told by the status.
        seen.read = static_cast<int>(seen.boxes.size());
        std::erase_if(seen.boxes,
                      [](const ShownBox& box) { return !::Holds(box.text, "Could not rewrite file"); });
        if (seen.boxes.size() > 1)
            seen.boxes.resize(1);
    };
    // A start, then Zyxt chosen and installed; the box the run ends with is read into first.
    const auto installZyxt = [this](std::vector<ShownBox>& first) {
        Start();
        ClickOn(*Tile("Zyxt").Children[1]);
        AnswerShownBox(*system, first, MModalValue::Ok);
        ClickOn(*v->InstallChangeButton);
        RunToEnd();
        PlayUntil([&] { return !first.empty(); });
    };
    std::vector<std::string> skipped;
    // Every box shown, answered by the script or not (one the script did not expect is shown
    // all the same).
    int shownBoxes = 0;
    system->SetShowObserver([&shownBoxes](MControl& window) {
        shownBoxes += dynamic_cast<MMessageDialogWindow*>(&window) != nullptr;
    });

    const struct
    {
        const char* name;
        std::function<Seen()> run;
        std::vector<std::string> statusHolds; // the status line at the end holds each
        std::vector<std::string> boxesHold;   // one box each, its title and text holding the words
        std::string state;
        bool endsWell = false; // the run did what it was asked (no row of a failure)
    } rows[] = {
        {"Uninstall addons with a file of the kit that cannot be removed",
         [&] {
             Seen seen;
             UnremovableEntries::EnterOwnMountNamespace(FreshFolder("-probe"));
             Vantreel::MItem* kit = nullptr;
             if (!installVintageKit(kit)) {
                 ADD_FAILURE() << "the kit did not install: " << ReadBytes(mLog);
                 return seen;
             }
             const std::string factory = Std(MAudioPlugin::GetBeatwrightFactoryPath());
             const std::string brushes = factory + "/Kits/VintageKit/Brushes";
             const std::string logs = Std(MLargeResourceLibrary::GetInstallLogPath());
             auto locked = std::make_unique<UnremovableEntries>(brushes);
             if (!locked->reason.empty()) {
                 seen.skip = locked->reason;
                 return seen;
             }
             const auto records = [&] {
                 std::set<std::string> names;
                 for (const auto& entry : fs::directory_iterator(logs))
                     names.insert(entry.path().filename().string());
                 return testing::PrintToString(names);
             };
             const auto removeKit = [&](std::vector<ShownBox>* boxes) {
                 uninstallAddon("Vintage Kit", boxes);
                 PlayUntil([&] {
                     return v->UninstallAddonsRequest.load() == 0 && (boxes == nullptr || !boxes->empty());
                 });
                 // Any further box shows in these turns.
                 for (int turn = 0; turn < 10; ++turn) {
                     system->AdvanceClock(100);
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 }
             };
             removeKit(&seen.boxes);
             seen.status = Status();
             seen.state = std::string(kit->Installed ? "installed" : "not installed") +
                          (fs::exists(brushes + "/Swirl.wav") ? ", Swirl.wav stays" : "") +
                          (fs::exists(factory + "/Kits/VintageKit/Kick.wav") ? ", Kick.wav stays" : "") +
                          "; records " + records();
             // Once the folder may change, the next removal reaches what stayed.
             locked.reset();
             const int boxesBefore = shownBoxes;
             removeKit(nullptr);
             seen.state += "; then: " + Status() + " " + std::to_string(shownBoxes - boxesBefore) + " box, " +
                           (kit->Installed ? "installed" : "not installed") +
                           (fs::exists(factory + "/Kits") ? ", Kits stays" : "") + "; records " + records();
             return seen;
         },
         {"Vintage Kit is not wholly removed", "Brushes/Swirl.wav\"."},
         {"Error: Some errors occured\nVintage Kit is not wholly removed:\nCould not delete object \""},
         "installed, Swirl.wav stays; records { \"VintageKit.beatwrightpack.xml\", "
         "\"VintageKit_2.beatwrightpack.xml\", \"VintageKit_3.beatwrightpack.xml\" }; then: Uninstallation "
         "of "
         "all items completed successfully. 0 box, not installed; records {}"},
        {"Download & Install of an add-on the server answers with 404",
         [&] {
             Seen seen;
             MakeSite("addon-404", "addon-404", {"addons/VintageKit.beatwrightpack"});
             UseSite("addon-404");
             MainServer = Utf8(mEnvironment["VANTREEL_SERVER"]);
             Server = MainServer;
             UseFreshAddonFolders();
             Start();
             const std::string downloads = FreshFolder("-downloads");
             v->DownloadPath = Utf8(downloads);
             // The attempts follow each other at once.
             v->RetryCapMs = 1;
             v->SelectPage(1);
             MEventProcessor::Global().ExecuteEvents();
             const size_t index = AddonIndex(*v, "Vintage Kit");
             Vantreel::MItem& kit = *v->AddonItems[index];
             AnswerShownBox(*system, seen.boxes, MModalValue::Ok);
             ClickOn(*v->Pages->Rows[index]->ActionButton);
             PlayUntil([&] { return kit.Failed && !seen.boxes.empty(); });
             system->AdvanceClock(100);
             seen.status = Status();
             std::set<std::string> files;
             for (const auto& entry : fs::recursive_directory_iterator(downloads))
                 files.insert(entry.path().filename().string() + " " + std::to_string(entry.file_size()));
             seen.state =
                 std::string(kit.Installed ? "installed" : "not installed") +
                 (v->Pages->Rows[index]->ActionButton->IsVisible() ? ", Download & Install shown" : "") +
                 "; downloads " + testing::PrintToString(files);
             return seen;
         },
         {"Installation of Vintage Kit addon failed. The server answered ",
          "/addon-404/download/addons/VintageKit.beatwrightpack with HTTP status 404."},
         {"Error: Installation of Vintage Kit addon failed. The server answered "},
         // The side file the server gave stays for the next attempt; no empty file does.
         "not installed, Download & Install shown; downloads { \"VintageKit.beatwrightpack.md5 80\" }"},
        {"the rewrite question closed by the window manager",
         [&] {
             Seen seen;
             installWithKernelLocked("close", seen);
             return seen;
         },
         {"Installation has been cancelled."},
         {"Could not rewrite file"},
         "1 questions; no file ignored; cancelled"},
        // Escape answers Ignore, as the box's middle button: the run goes on without the file
        // (how such a run ends is told by its end, not by the question).
        {"Escape on each rewrite question",
         [&] {
             Seen seen;
             installWithKernelLocked("escape", seen);
             return seen;
         },
         {},
         {"Could not rewrite file"},
         "2+ questions; a file ignored; not cancelled"},
        {"Cancel on the rewrite question",
         [&] {
             Seen seen;
             installWithKernelLocked("cancel", seen);
             return seen;
         },
         {"Installation has been cancelled."},
         {"Could not rewrite file"},
         "1 questions; no file ignored; cancelled"},
        {"INSTALL / CHANGE with a plug-in only some of whose formats' bundles are on disk",
         [&] {
             Seen seen;
             const std::string lib = std::string(std::getenv("VANTREEL_ROOT")) + "/usr/local/lib/";
             const EmptyPluginFolders empty;
             std::vector<ShownBox> first;
             installZyxt(first);
             const auto tile = [&] {
                 auto& shown = static_cast<Vantreel::MPluginTileControl&>(Tile("Zyxt"));
                 std::string status = Std(shown.StatusText->GetContentRef().GetText());
                 status.erase(0, status.find_first_not_of(' '));
                 return std::string(shown.IsSelected() ? "chosen" : "-") +
                        (status.empty() ? "" : " " + status);
             };
             // A run that placed three of the four bundles, as one that failed or was cancelled
             // leaves them; the next start finds them so.
             fs::remove_all(lib + "vst3/Quorvane/Zyxt.vst3");
             v.reset();
             MEventProcessor::Global().ExecuteEvents();
             StartAgain(/*uninstall=*/false);
             seen.state = "after a restart: " + tile();
             AnswerShownBox(*system, seen.boxes, MModalValue::Ok);
             ClickOn(*v->InstallChangeButton);
             RunToEnd();
             PlayUntil([&] { return !seen.boxes.empty(); });
             system->AdvanceClock(100);
             seen.status = Status();
             seen.read = static_cast<int>(first.size() + seen.boxes.size());
             seen.state += "; after INSTALL / CHANGE: " + tile() +
                           (Holds(Bundles(), "vst3/Quorvane/Zyxt.vst3") ? ", its VST3 bundle placed" : "");
             return seen;
         },
         {"Install/change of selected plugins finished successfully."},
         {"Information: Install/change of selected plugins finished successfully."},
         "after a restart: chosen; after INSTALL / CHANGE: chosen Installed, its VST3 bundle placed",
         /*endsWell=*/true},
        {"INSTALL / CHANGE with nothing to do while a killed run's staging folder the start could not "
         "remove stays in the VST3 folder",
         [&] {
             Seen seen;
             UnremovableEntries::EnterOwnMountNamespace(FreshFolder("-probe"));
             const EmptyPluginFolders empty;
             std::vector<ShownBox> first;
             installZyxt(first);
             // Named as a run's staging folder whose process is gone (one above the highest id).
             std::string dead = ReadBytes("/proc/sys/kernel/pid_max");
             dead.erase(dead.find_last_not_of('\n') + 1);
             const std::string staging = std::string(std::getenv("VANTREEL_ROOT")) +
                                         "/usr/local/lib/vst3/Quorvane/" + MTargetFolder::kTemporaryPrefix +
                                         dead + "-7";
             fs::create_directories(staging);
             WriteBytes(staging + "/Zyxt.so", "staged");
             {
                 const UnremovableEntries locked(staging);
                 if (!locked.reason.empty()) {
                     seen.skip = locked.reason;
                     return seen;
                 }
                 v.reset();
                 MEventProcessor::Global().ExecuteEvents();
                 StartAgain(/*uninstall=*/false);
                 AnswerShownBox(*system, seen.boxes, MModalValue::Ok);
                 ClickOn(*v->InstallChangeButton);
                 PlayUntil([&] { return !seen.boxes.empty(); });
                 system->AdvanceClock(100);
                 seen.status = Status();
                 seen.read = static_cast<int>(first.size() + seen.boxes.size());
                 seen.state = fs::exists(staging + "/Zyxt.so") ? "the staging folder stays" : "swept";
             }
             fs::remove_all(staging);
             return seen;
         },
         {"Package run failed. A run that was cut short left \"", "-7\", which could not be removed: "},
         {"Error: A run that was cut short left \""},
         "the staging folder stays"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mLog = OpenTestLog();
        shownBoxes = 0;
        const Seen seen = row.run();
        if (!seen.skip.empty()) {
            skipped.push_back(std::string(row.name) + ": " + seen.skip);
            v.reset();
            continue;
        }
        for (const std::string& words : row.statusHolds)
            EXPECT_TRUE(::Holds(seen.status, words)) << seen.status;
        if (!row.statusHolds.empty() && !row.endsWell) {
            EXPECT_FALSE(::Holds(seen.status, "successfully")) << seen.status;
        }
        // No box went by unread.
        EXPECT_EQ(shownBoxes, seen.read >= 0 ? seen.read : static_cast<int>(row.boxesHold.size()));
        EXPECT_EQ(seen.boxes.size(), row.boxesHold.size()) << seen.status;
        for (size_t i = 0; i < std::min(seen.boxes.size(), row.boxesHold.size()); ++i)
            EXPECT_TRUE(::Holds(seen.boxes[i].title + ": " + seen.boxes[i].text, row.boxesHold[i]))
                << seen.boxes[i].title << ": " << seen.boxes[i].text;
        EXPECT_EQ(seen.state, row.state);
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        v.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    system->SetShowObserver(nullptr);
    if (!skipped.empty())
        GTEST_SKIP() << testing::PrintToString(skipped);
}

} // namespace
