// The whole main window on the headless window system against nginx serving the demo site, driven
// as a person would: two plug-ins chosen by clicking their tiles, INSTALL, the status line and
// the progress bar watched to the end of the run, the version mode changed with the switcher,
// and "Uninstall all"; every question answered through the headless script.
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"
#include "io/MHTTPStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <chrono>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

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
        mRoot.reset();
        MainServer = mSavedMain;
        Server = mSavedServer;
        MProgramLog::Close();
    }

    /// The controller as the program makes it for a window run, its window shown.
    void Start()
    {
        const std::string settings = FreshFolder("-settings");
        // Without the optional instrument data: the samples package is the one large package.
        WriteBytes(settings + "/SettingsPackage.xml", "<SettingsPackage CheckORXInstr=\"0\"/>");
        v = std::make_unique<Vantreel>(Utf8(settings));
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
    std::string Status() { return Std(v->Pages->StatusText->GetContentRef().GetText()); }
    double Bar() { return v->Pages->DownloadProgressBar->ProgressValue; }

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
            barMoved = barMoved || (Bar() > 0.0 && Bar() < 1.0);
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
    bool barMoved = false;
    MStringT<60> mSavedMain, mSavedServer;
    std::string mLog;
};

TEST_F(PageRun, TwoPluginsInstallChangeTheirVersionAndUninstallThroughTheWindow)
{
    Start();
    ASSERT_EQ(v->SilentReturnErrCode, 0);
    EXPECT_TRUE(Bundles().empty());
    ClickOn(*Tile("Zyxt").Children[1]);
    ClickOn(*Tile("Beatwright").Children[1]);
    EXPECT_EQ(Std(v->SelectedCountText->GetContentRef().GetText()), "2");

    // INSTALL: the status line tells of the downloads, the bar moves, the run ends with its
    // message.
    Answer(MModalValue::Ok);
    ClickOn(*v->InstallChangeButton);
    const std::vector<std::string> texts = RunToEnd();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("Downloading");
    })) << testing::PrintToString(texts);
    EXPECT_TRUE(barMoved);
    EXPECT_TRUE(texts.back().starts_with("Install/change of selected plugins finished successfully."));
    EXPECT_EQ(Bar(), 0.0);
    EXPECT_FALSE(v->Pages->DownloadProgressBar->IsEnabled());
    EXPECT_TRUE(v->InstallChangeButton->IsEnabled());
    EXPECT_EQ(boxes, std::vector<std::string>{"Install/change of selected plugins finished successfully."});
    EXPECT_EQ(system->GetScriptStepCount(), 0);
    const std::set<std::string> installed = Bundles();
    for (const char* bundle : {"vst/Quorvane/Zyxt.vst", "vst3/Quorvane/Zyxt.vst3",
                               "vst/Quorvane/Beatwright.vst", "vst3/Quorvane/Beatwright.vst3"})
        EXPECT_TRUE(Holds(installed, bundle)) << bundle << testing::PrintToString(installed);
    EXPECT_EQ(KernelVersion(), "17.06b");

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

    // "Uninstall all", answered Yes: the folders are empty again.
    boxes.clear();
    Answer(MModalValue::Yes);
    ClickOn(*v->UninstallAllButton);
    EXPECT_EQ(boxes, std::vector<std::string>{"Do you want to uninstall all plugins?"});
    RunToEnd();
    EXPECT_EQ(Bundles(), std::set<std::string>{});
    EXPECT_EQ(Std(v->SelectedCountText->GetContentRef().GetText()), "0");
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

} // namespace
