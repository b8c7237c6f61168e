// The controller's start-up against nginx serving the demo tree (and variants of it with one
// file replaced), through the override folder, and offline from the lists an online start saved;
// closing questions and what the destructor writes.
#include "gui/core/MWindows.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "io/MFile.h"
#include "io/MHTTPStream.h"
#include "kernel/MEventProcessor.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/installer/DemoSite.h"
#include "tests/installer/TestInstaller.h"
#include "tests/io/TestHTTPSServers.h"
#include "tests/platform/headless/ShownBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

class VantreelStartUp : public testing::Test
{
protected:
    void SetUp() override
    {
        HTTPSServers& servers = HTTPSServers::Get();
        if (!servers.IsRunning())
            GTEST_FAIL() << "the test servers did not start (nginx, openssl, python3)";
        mAddress = "https://127.0.0.1:" + std::to_string(servers.port);
        MHTTPStream::GetSettings().extraCABundle = Utf8(servers.ca);
        MakeDemoSite("startup-demo", {});
        UseSite("startup-demo");
        mSettings = FreshFolder("-settings");
        mLog = OpenTestLog();
    }
    void TearDown() override { MProgramLog::Close(); }

    void UseSite(const std::string& name)
    {
        MainServer = Utf8(mAddress + "/" + name);
        Server = MainServer;
    }

    // Nothing listens there.
    void UseNoServer()
    {
        MainServer = Utf8("https://127.0.0.1:" + std::to_string(HTTPSServers::Get().closedPort));
        Server = MainServer;
    }

    // A controller over the test's settings folder whose boxes and questions are recorded: as
    // the boxes a user sees on the headless window system (read with ExpectBoxes), or caught.
    std::unique_ptr<Vantreel> Make(bool silent, bool realBoxes = false)
    {
        auto v = std::make_unique<Vantreel>(Utf8(mSettings));
        v->SilentInstall = silent;
        if (realBoxes) {
            System();
            // As the program starts: the main window made, not yet shown.
            v->CreateMainWindow(mModule.GetDesktop());
            return v;
        }
        v->ShowError = [this](const MStringT<60>& text) { mErrors.push_back(Std(text)); };
        v->ShowInfo = [this](const MStringT<60>& text) { mInfos.push_back(Std(text)); };
        v->AskYesNo = [this](const MStringT<60>& text, bool) {
            mQuestions.push_back(Std(text));
            return mAnswer;
        };
        return v;
    }

    std::string Log()
    {
        MProgramLog::Close();
        const std::string log = ReadBytes(mLog);
        mLog = OpenTestLog();
        return log;
    }

    std::string mAddress, mSettings, mLog;
    // The window system the real boxes are shown on, made at the first use.
    MWindowSystemHeadless& System()
    {
        if (!mRoot) {
            mModule.SetDefaultStyle(&mStyle);
            auto system = std::make_unique<MWindowSystemHeadless>();
            mSystem = system.get();
            mRoot = std::make_unique<MWindows>(std::move(system));
        }
        return *mSystem;
    }
    // Reads the next count boxes into mBoxes, answering questions with mAnswer and the rest
    // with their first button.
    void ExpectBoxes(int count)
    {
        for (int i = 0; i < count; ++i)
            AnswerShownBoxBy(System(), mBoxes, [this](const ShownBox& box) {
                if (box.picture == MStdBitmap::Question)
                    return mAnswer ? MModalValue::Yes : MModalValue::No;
                return MModalValue::Ok;
            });
    }
    int UnusedBoxSteps() { return System().GetScriptStepCount(); }

    std::vector<std::string> mErrors, mInfos, mQuestions;
    std::vector<ShownBox> mBoxes;
    bool mAnswer = true;
    // The window system of the tests that show real boxes, made by the first of them.
    ContentStyle mStyle;
    MWindowsModule mModule;
    MWindowSystemHeadless* mSystem = nullptr;
    std::unique_ptr<MWindows> mRoot;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(VantreelStartUp, OnlineLoadsTheListsAndSavesThemForAnOfflineStart)
{
    {
        auto v = Make(false);
        v->StartUp();
        EXPECT_FALSE(v->OfflineMode);
        EXPECT_EQ(Std(Server), "https://addons.example.invalid");
        EXPECT_EQ(v->PackageItems.size(), 5u);
        EXPECT_TRUE(mErrors.empty() && mInfos.empty());
        EXPECT_EQ(Std(v->InstalledVersion), "17");
        // The download folder ends in the maker's name; the offline folder defaults to it.
        EXPECT_EQ(fs::path(Std(v->DownloadPath)).filename(), "Quorvane");
        EXPECT_EQ(Std(v->OfflineFolderPath), Std(v->DownloadPath));
    }
    const std::string online = Log();
    EXPECT_TRUE(Has(online, "Vantreel is in ONLINE mode.")) << online;
    for (const char* saved : {"PRODUCTSX.xml", "VantreelDefinition.mbx", "PACKAGEDATABASE.mbx"})
        EXPECT_TRUE(fs::is_regular_file(mSettings + "/" + saved)) << saved;
    // The destructor wrote the settings page's ticks with their defaults.
    const std::string settings = ReadBytes(mSettings + "/SettingsPackage.xml");
    EXPECT_TRUE(Has(settings, "CheckOffInstallerPC=\"0\"")) << settings;
    EXPECT_TRUE(Has(settings, "CheckAutoClearPkgs=\"1\"")) << settings;
    EXPECT_TRUE(Has(settings, "InstalledVersion=\"17\"")) << settings;

    // The next start without a server takes what the first one saved.
    UseNoServer();
    auto v = Make(true);
    v->StartUp();
    EXPECT_TRUE(v->OfflineMode);
    EXPECT_EQ(v->SilentReturnErrCode, 2);
    EXPECT_EQ(Std(Server), "https://addons.example.invalid");
    EXPECT_GT(v->InstallerDefinition.GetSubItemCountRecursive("files"), 0);
    EXPECT_EQ(v->PackageItems.size(), 5u);
    const std::string offline = Log();
    EXPECT_TRUE(Has(offline, "\nFile VantreelDefinition.mbx loaded successfully.\n")) << offline;
    EXPECT_TRUE(Has(offline, "\nOFFLINE mode: PRODUCTSX.xml loaded successfully."));
    EXPECT_TRUE(Has(offline, "Vantreel is in OFFLINE mode."));
    const std::string port = std::to_string(HTTPSServers::Get().closedPort);
    EXPECT_TRUE(
        Has(offline, "Error: Could not establish a connection to the company servers. Please ensure you "
                     "have an active internet connection or configure your firewall/VPN to allow HTTP "
                     "traffic on port " +
                         port + " (TCP). Cannot download https://127.0.0.1:" + port +
                         "/download/ConnectionTest.pkgm: Couldn't connect to server."))
        << offline;
    EXPECT_TRUE(mErrors.empty() && mInfos.empty()); // silent: no boxes
}

TEST_F(VantreelStartUp, TheStartUpsRequestsShareOneTLSConnection)
{
    MakeDemoSite("startup-one", {});
    UseSite("startup-one");
    Make(false)->StartUp();
    // nginx numbers its connections: one number means one handshake for every request.
    std::istringstream log(HTTPSServers::Get().ReadSettledAccessLog());
    std::set<std::string> connections;
    int requests = 0;
    for (std::string line; std::getline(log, line);) {
        if (!Has(line, "/startup-one/download/"))
            continue;
        ++requests;
        connections.insert(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_GE(requests, 4);
    EXPECT_EQ(connections.size(), 1u);
}

TEST_F(VantreelStartUp, AFailedListTellsWhyAndGoesOffline)
{
    const std::string definition = ReadBytes(DemoFile("VantreelDefinition.mbx"));
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> replaced;
        const char* logLine;
        const char* dialogEnd;
    };
    const Case cases[] = {
        {"startup-html",
         {{"PRODUCTSX.xml", "<!DOCTYPE html>\n<html><body>Access to this site is blocked.</body></html>\n"}},
         "Could not download the list of available addons (PRODUCTSX.xml) (Downloaded file is not a valid "
         "XML / "
         "HTML proxy "
         "response received).\n\n",
         "(e.g., Web Protection)."},
        {"startup-corrupt",
         {{"PACKAGEDATABASE.xml", "<?xml version=\"1.0\"?>\n<packages><files name=\"a\"></packages>"}},
         "Could not download the list of available packages (PACKAGEDATABASE.xml) (Downloaded stream is "
         "corrupted or unparseable).\n\n",
         "This can be caused by network instability or Antivirus content inspection."},
        {"startup-gone",
         {{"VantreelDefinition.mbx", ""}},
         "Could not download the file VantreelDefinition.mbx (The server's file is empty.).",
         "Reason: The server's file is empty."},
        {"startup-cut",
         {{"VantreelDefinition.mbx", definition.substr(0, definition.size() / 2)}},
         "Could not download the file VantreelDefinition.mbx (Downloaded stream is corrupted or "
         "unparseable).",
         "or incomplete.\nThis can be caused by network instability or Antivirus content inspection."},
    };
    // Saved lists for the offline part of each start.
    fs::copy_file(DemoFile("PRODUCTSX.xml"), mSettings + "/PRODUCTSX.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDemoSite(c.name, c.replaced);
        UseSite(c.name);
        mBoxes.clear();
        // The reason, then the announcement: boxes of their own before any window.
        ExpectBoxes(2);
        {
            auto v = Make(false, /*realBoxes=*/true);
            v->StartUp();
            MEventProcessor::Global().ExecuteEvents();
            EXPECT_TRUE(v->OfflineMode);
            EXPECT_EQ(v->SilentReturnErrCode, 0);
        }
        const std::string log = Log();
        EXPECT_TRUE(Has(log, c.logLine)) << log;
        EXPECT_TRUE(Has(log, "Switching to offline mode...\n\n"));
        EXPECT_TRUE(Has(log, "Vantreel is in OFFLINE mode."));
        EXPECT_EQ(UnusedBoxSteps(), 0);
        ASSERT_EQ(mBoxes.size(), 2u);
        EXPECT_EQ(mBoxes[0].title, "Error");
        EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Exclamation);
        EXPECT_TRUE(mBoxes[0].topLevel);
        EXPECT_TRUE(mBoxes[0].text.ends_with(c.dialogEnd)) << mBoxes[0].text;
        EXPECT_EQ(mBoxes[1].picture, MStdBitmap::Notice);
        EXPECT_TRUE(mBoxes[1].topLevel);
        // The server answered: the announcement does not blame the connection.
        EXPECT_FALSE(Has(mBoxes[1].text, "Could not establish a connection")) << mBoxes[1].text;
        EXPECT_TRUE(Has(mBoxes[1].text, "is now running in OFFLINE mode.\n\nPlease visit " + mAddress + "/" +
                                            c.name +
                                            "/downloads/offline to download the offline installation "
                                            "data."))
            << mBoxes[1].text;
    }
}

TEST_F(VantreelStartUp, AnEmptyOrMissingConnectionTestMeansOffline)
{
    fs::copy_file(DemoFile("PRODUCTSX.xml"), mSettings + "/PRODUCTSX.xml");
    for (const char* site : {"startup-empty", "startup-noserver"}) {
        SCOPED_TRACE(site);
        if (std::string(site) == "startup-empty") {
            MakeDemoSite(site, {{"ConnectionTest.pkgm", ""}});
            UseSite(site);
        } else {
            UseNoServer();
        }
        auto v = Make(true);
        v->StartUp();
        EXPECT_TRUE(v->OfflineMode);
        EXPECT_EQ(v->SilentReturnErrCode, 2);
        // Nothing more was asked of the server after the test.
        const std::string log = Log();
        EXPECT_FALSE(Has(log, "Downloading file /download/PRODUCTSX.xml")) << log;
    }
    // A silent uninstallation sets no exit code.
    auto v = Make(true);
    v->SilentUninstall = true;
    v->StartUp();
    EXPECT_EQ(v->SilentReturnErrCode, 0);
}

TEST_F(VantreelStartUp, AMachineThatWasNeverOnlineStartsOfflineAndTakesTheListsOfItsOfflineFolder)
{
    UseNoServer();
    // A silent installation has no connection, whatever the saved lists: code 2, no exception.
    {
        auto v = Make(true);
        EXPECT_NO_THROW(v->StartUp());
        EXPECT_EQ(v->SilentReturnErrCode, 2);
    }
    // A silent uninstallation goes on without the add-on list: nothing recorded, nothing to end it.
    {
        auto v = Make(true);
        v->SilentUninstall = true;
        EXPECT_NO_THROW(v->StartUp());
        EXPECT_EQ(v->SilentReturnErrCode, 0);
    }
    // A window start opens offline and says what is missing and what to do.
    {
        auto v = Make(false, /*realBoxes=*/true);
        ExpectBoxes(1);
        EXPECT_NO_THROW(v->StartUp());
        MEventProcessor::Global().ExecuteEvents();
        ASSERT_EQ(mBoxes.size(), 1u);
        EXPECT_EQ(mBoxes[0].title, "Information");
        EXPECT_TRUE(Has(mBoxes[0].text, "is now running in OFFLINE mode")) << mBoxes[0].text;
        EXPECT_TRUE(Has(mBoxes[0].text, "This computer holds no lists of plugins and addons from an earlier "
                                        "start yet. Load the offline installation data"))
            << mBoxes[0].text;
        mBoxes.clear();
        EXPECT_TRUE(v->OfflineMode);
        EXPECT_TRUE(v->AddonList.GetChildren().GetFirst() == nullptr);
        EXPECT_TRUE(v->PackageItems.empty());
    }
    // A saved add-on list that is damaged: a silent installation still ends with its connection
    // error; a window start takes it for a missing one, sets it aside and names it.
    WriteBytes(mSettings + "/PRODUCTSX.xml", "<PRODUCTSX");
    {
        auto v = Make(true);
        EXPECT_NO_THROW(v->StartUp());
        EXPECT_EQ(v->SilentReturnErrCode, 2);
        EXPECT_EQ(ReadBytes(mSettings + "/PRODUCTSX.xml"), "<PRODUCTSX");
    }
    {
        mInfos.clear();
        auto v = Make(false);
        EXPECT_NO_THROW(v->StartUp());
        EXPECT_TRUE(v->OfflineMode);
        EXPECT_FALSE(fs::exists(mSettings + "/PRODUCTSX.xml"));
        EXPECT_EQ(ReadBytes(mSettings + "/PRODUCTSX.xml.damaged"), "<PRODUCTSX");
        ASSERT_EQ(mInfos.size(), 1u);
        EXPECT_TRUE(Has(mInfos[0], "/PRODUCTSX.xml\" is damaged; it was set aside as")) << mInfos[0];
        EXPECT_TRUE(Has(mInfos[0], "Load the offline installation data")) << mInfos[0];
        mInfos.clear();
    }

    // With an offline folder where the settings name one, its lists serve the start and the
    // folder is loaded at its end.
    const std::string folder = FreshFolder("-offline");
    for (const char* name : {"PRODUCTSX.xml", "VantreelDefinition.mbx"})
        fs::copy_file(DemoFile(name), folder + "/" + name);
    MXmlItem database;
    database.LoadXML(Utf8(DemoFile("PACKAGEDATABASE.xml")));
    database.SaveMBX(Utf8(folder + "/PACKAGEDATABASE.mbx"), 1);
    std::string attribute;
    for (const char c : folder)
        attribute += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    WriteBytes(mSettings + "/SettingsPackage.xml",
               "<VantreelPackagesSettings OfflineFolderPath=\"" + attribute + "\"/>");
    auto v = Make(false);
    v->StartUp();
    EXPECT_TRUE(v->OfflineMode);
    EXPECT_EQ(ReadBytes(mSettings + "/PRODUCTSX.xml"), ReadBytes(DemoFile("PRODUCTSX.xml")));
    EXPECT_FALSE(v->InstallerDefinition.GetChildren().GetFirst() == nullptr);
    EXPECT_FALSE(Std(Server).empty());
    EXPECT_EQ(Std(v->PackageSettings.GetAttribute("OfflineDataStartupPath", "")), folder);
    ASSERT_EQ(mInfos.size(), 1u);
    EXPECT_FALSE(Has(mInfos[0], "holds no lists")) << mInfos[0];
}

TEST_F(VantreelStartUp, TheOverrideFolderServesOnlyWhenItIsTheUsersOwn)
{
    const std::string site = MakeDemoSite("startup-override", {}) + "/download";
    // Copies, not links: the folder itself is checked.
    const std::string folder = FreshFolder("-override");
    for (const fs::directory_entry& entry : fs::directory_iterator(site))
        fs::copy(fs::canonical(entry.path()), folder + "/" + entry.path().filename().string(),
                 fs::copy_options::recursive);
    chmod(folder.c_str(), 0755);
    const std::string file =
        Std(MFile::SystemPath::Get(MFile::SystemPath::userdata)) + "/!FetchkinOverride.xml";
    WriteBytes(file, "<override>" + folder + "</override>");
    chmod(file.c_str(), 0644);
    // Nothing listens here: anything that reached the network would fail.
    UseNoServer();
    {
        auto v = Make(true);
        v->StartUp();
        EXPECT_FALSE(v->OfflineMode);
        EXPECT_EQ(v->PackageItems.size(), 5u);
    }
    std::string log = Log();
    EXPECT_TRUE(Has(log, "Download override in use: " + folder)) << log;
    EXPECT_TRUE(Has(log, "Vantreel is in ONLINE mode."));

    struct Refused
    {
        const char* what;
        std::string path;
        mode_t mode;
    };
    for (const Refused& refused : {Refused{"file", file, 0664}, Refused{"folder", folder, 0777}}) {
        SCOPED_TRACE(refused.what);
        chmod(refused.path.c_str(), refused.mode);
        auto v = Make(true);
        v->StartUp();
        EXPECT_TRUE(v->DownloadOverridePath.IsEmpty());
        EXPECT_TRUE(v->OfflineMode);
        v.reset();
        log = Log();
        EXPECT_TRUE(Has(log, "Download override refused: ")) << log;
        chmod(file.c_str(), 0644);
        chmod(folder.c_str(), 0755);
    }
    fs::remove(file);
}

TEST_F(VantreelStartUp, FolderSettingsFollowTheirRules)
{
    struct Case
    {
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/Quorvane", "/data/Quorvane"},
        {"/data/Music", "/data/Music/Quorvane"},
        {"/data/quorvane", "/data/quorvane/Quorvane"},
        {"/Q", "/Q/Quorvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteBytes(mSettings + "/SettingsPackage.xml",
                   std::string("<Other DownloadPath=\"") + c.stored +
                       "\" OfflineFolderPath=\"\" InstalledVersion=\"\" CheckVST=\"0\"/>");
        auto v = Make(true);
        v->StartUp();
        EXPECT_EQ(Std(v->DownloadPath), c.expected);
        EXPECT_EQ(Std(v->OfflineFolderPath), c.expected);
        EXPECT_EQ(Std(v->InstalledVersion), "17");
        EXPECT_EQ(Std(v->PackageSettings.GetName()), "VantreelPackagesSettings");
        EXPECT_EQ(v->CheckVSTBox, 0);
        v.reset();
        // The user's tick survives the destructor's write.
        EXPECT_TRUE(Has(ReadBytes(mSettings + "/SettingsPackage.xml"), "CheckVST=\"0\""));
    }
}

TEST_F(VantreelStartUp, AControllerThatNeverStartedWritesNoSettings)
{
    WriteBytes(mSettings + "/SettingsPackage.xml", "<VantreelPackagesSettings CheckVST=\"0\"/>");
    Make(false).reset();
    EXPECT_EQ(ReadBytes(mSettings + "/SettingsPackage.xml"), "<VantreelPackagesSettings CheckVST=\"0\"/>");
}

TEST_F(VantreelStartUp, ClosingAsksWhileWorkRuns)
{
    auto v = Make(false, /*realBoxes=*/true);
    v->StartUp();
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_TRUE(v->CanClose());
    EXPECT_TRUE(mBoxes.empty());

    v->InstallingPackages = 1;
    mAnswer = false;
    ExpectBoxes(1);
    EXPECT_FALSE(v->CanClose());
    v->InstallingPackages = 0;
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].picture, MStdBitmap::Question);
    EXPECT_EQ(mBoxes[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(mBoxes[0].text.starts_with("An (un)installation is in progress.")) << mBoxes[0].text;

    v->RunKind = 1;
    v->PackageItems[0]->Install = 1;
    ExpectBoxes(2);
    EXPECT_FALSE(v->CanClose()); // "No" keeps the request
    EXPECT_EQ(v->PackageItems[0]->Install, 1);
    mAnswer = true;
    EXPECT_TRUE(v->CanClose());
    EXPECT_EQ(v->PackageItems[0]->Install, 0);
    EXPECT_EQ(mBoxes.back().text,
              "Plugin (un)installation is in progress. Do you really want to cancel the whole "
              "(un)installaion process? ");
    v->RunKind = 0;

    v->OfflinePhase = 1;
    ExpectBoxes(1);
    EXPECT_TRUE(v->CanClose());
    EXPECT_TRUE(mBoxes.back().text.starts_with("Download of offline installation data is in progress."));
    v->OfflinePhase = 0;
    EXPECT_EQ(UnusedBoxSteps(), 0);

    // A silent run has nobody to ask: a request to end it is agreed without a box.
    const size_t asked = mBoxes.size();
    v->SilentInstall = true;
    v->InstallingPackages = 1;
    EXPECT_TRUE(v->CanClose());
    v->InstallingPackages = 0;
    EXPECT_EQ(mBoxes.size(), asked);
}

} // namespace

namespace {

TEST_F(VantreelStartUp, DestructionStopsTheDownloadThreadsFirst)
{
    auto v = Make(true);
    v->IdleInterval = 1;
    v->StartUp();
    v->StartDownloadThread();
    ASSERT_TRUE(v->IsDownloadThreadRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    v.reset(); // stops and joins the thread before it saves and frees anything
    EXPECT_TRUE(Has(ReadBytes(mSettings + "/SettingsPackage.xml"), "CheckVST=\"1\""));
}

} // namespace
