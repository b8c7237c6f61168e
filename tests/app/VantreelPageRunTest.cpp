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
#include "tests/platform/headless/ShownBox.h"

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

    /// The controller as the program makes it for a window run, its window shown; settings are
    /// further attributes of the package settings. The settings folder is kept when told
    /// (the lists an earlier start saved).
    void Start(const std::string& settings = "", bool keepFolder = false)
    {
        if (!keepFolder || mFolder.empty())
            mFolder = FreshFolder("-settings");
        const std::string& folder = mFolder;
        // Without the optional instrument data: the samples package is the one large package.
        WriteBytes(folder + "/SettingsPackage.xml",
                   "<SettingsPackage CheckORXInstr=\"0\" " + settings + "/>");
        v = std::make_unique<Vantreel>(Utf8(folder));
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
    /// In the window's picture, the blank columns left of the control's ink minus those right of
    /// it (0 for centred text); a pixel far from the control's corner colour is ink.
    int InkMarginDifference(MControl& control)
    {
        MControl& window = *v->GetMainWindow();
        window.Invalidate();
        MEventProcessor::Global().ExecuteEvents();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(window, shot));
        const MVector2DT<int> at = control.AbsolutePosition;
        const MVector2DT<int> size = control.GetEffectiveSize();
        const MColor blank = shot.GetRow(at.y)[at.x];
        int first = size.x, last = -1;
        for (int y = at.y; y < at.y + size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const MColor c = shot.GetRow(y)[at.x + x];
                if (std::abs(c.Red - blank.Red) + std::abs(c.Green - blank.Green) +
                        std::abs(c.Blue - blank.Blue) >
                    120) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        EXPECT_LE(first, last) << "no ink";
        return first - (size.x - 1 - last);
    }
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
    std::string mLog, mFolder;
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
        fs::create_directories(fs::current_path() / "screenshots");
        page.SavePNG(Utf8((fs::current_path() / "screenshots" / "plugins-page.png").string()));
    }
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
    // Nothing about macOS, AU or Core Audio follows on Linux.
    EXPECT_EQ(texts.back(), "Install/change of selected plugins finished successfully.");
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

// Before the window is shown a box stands on its own on the screen: the start-up's question and
// messages are real boxes, read back here as a user sees them.
TEST_F(PageRun, StartUpQuestionsAndMessagesAreBoxesOfTheirOwn)
{
    MakeDemoSite("page-newer",
                 {{"VANTREELDATABASE.xml",
                   "<VANTREELDATABASE><vantreel_installers name=\"AVAILABLE_VERSIONS_LINUX\"><vantreel "
                   "version=\"02.31\" setupname=\"newer.zip\"/></vantreel_installers></VANTREELDATABASE>"}});
    MakeDemoSite("page-no-addons", {}, {"PRODUCTSX.xml"});
    const std::string site = "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/";
    const std::string offline = "Could not establish a connection to the Quorvane servers. You might not be "
                                "connected to the internet, or a firewall may be blocking the connection. "
                                "Vantreel is now running in OFFLINE mode.";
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
         "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().wrongPort),
         "",
         {{"Information", offline}},
         MStdBitmap::Notice},
        {"list-failed",
         site + "page-no-addons",
         "",
         {{"Error", "Could not download the list of available addons.\n\nReason: Connection failed."},
          {"Information", offline}},
         MStdBitmap::Exclamation},
    };
    const std::string shots = fs::current_path().string() + "/screenshots";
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

} // namespace
