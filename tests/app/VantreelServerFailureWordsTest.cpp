// Ways the server or the connection fails, one row each, through the real program: a silent run's
// exit code and the words of the line it ends with, and the window's status line on the headless
// window system. Every line names what failed and why, in a user's words: the address it asked,
// the server's or the system's own cause, and the plug-ins or content of a package, never its
// internal name.
#include "gui/controls/MStatic.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/MProgramLog.h"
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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ServerFailureWords;

/// One way to fail: how the server or the connection fails (it changes the run's environment,
/// sites and settings folder), the run's arguments, its exit code, and the words its line must
/// hold and must not hold (for a run that ends 0, its whole output). The log, which keeps the
/// internal names and every attempt, may be asked for words too.
struct ServerFailureRow
{
    const char* name;
    std::function<void(ServerFailureWords&)> fail;
    std::vector<std::string> arguments;
    int code;
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
    std::vector<std::string> logged = {};
    std::vector<std::string> unlogged = {};
    // Undoes what fail did that the sandbox's removal cannot (an immutable folder).
    std::function<void(ServerFailureWords&)> after = {};
};

// The internal package names of the demo tree: no line a user reads opens with one.
const char* const kInternalPackagePrefixes[] = {"Package ROREradozo_binx64", "Package Kernel_x64",
                                                "Package Presets_global", "Package Samples_Orbisynth"};

class ServerFailureWords : public ServedProgramTest
{
public:
    std::string Log() { return ReadBytes(mSettings + "/log.txt"); }
    /// The demo tree's side files ("….pkg.md5") kept in the package cache as an earlier run
    /// leaves them: the run asks only for the packages themselves.
    void KeepSideFiles() { KeepSideFilesIn(mSettings); }
    /// A demo site whose packages come from server (the lists from nginx).
    void ServePackagesFrom(const std::string& site, const std::string& server)
    {
        MakeSiteServing(site, server);
        UseSite(site);
    }
    static std::string PackageFaults(const std::string& what, const std::string& file,
                                     const std::string& site)
    {
        return FaultyServer(what, file, site);
    }
    std::string ClosedAddress() const
    {
        return "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().closedPort);
    }
    using ProgramTest::mEnvironment;
    using ProgramTest::mSettings;
    using ProgramTest::Settings;
    using ProgramTest::UseSite;

protected:
    /// Copies the demo tree's side files into the package cache below settings.
    static void KeepSideFilesIn(const std::string& settings)
    {
        const fs::path tree = DemoTree() + "/download/PKG";
        for (const auto& entry : fs::recursive_directory_iterator(tree)) {
            if (entry.path().extension() != ".md5")
                continue;
            const fs::path kept = fs::path(settings) / "PKG" / entry.path().lexically_relative(tree);
            fs::create_directories(kept.parent_path());
            fs::copy_file(entry.path(), kept, fs::copy_options::overwrite_existing);
        }
    }
};

// The plug-ins package of Zyxt in the mode "Latest + beta", the first file a run for Zyxt asks.
constexpr char kPluginsPackage[] = "ROREradozo_binx64_17.06b.pkg";

std::vector<ServerFailureRow> SilentServerFailures()
{
    const std::string closed = std::to_string(HTTPSServers::Get().closedPort);
    return {
        // The server gone once the side files had come: the package's own download names its
        // address, the file and the system's cause, and the plug-ins, not the package's name.
        {"every package refused after the side files came",
         [](ServerFailureWords& t) {
             t.ServePackagesFrom("words-refused", t.ClosedAddress());
             t.KeepSideFiles();
             t.Settings("SilentIdleLimit=\"3\"");
         },
         {"/silent", "Zyxt"},
         4,
         {": Cannot download https://127.0.0.1:" + closed + "/", ".pkg as the file ",
          "Couldn't connect to server"},
         {},
         {"Package ROREradozo_binx64 (The plugin Zyxt): Cannot download https://"}},
        // No connection at all: the sentence stays, then the address tried and the cause, and the
        // port it names is the one it tried.
        {"a name that does not resolve",
         [](ServerFailureWords& t) { t.mEnvironment["VANTREEL_SERVER"] = "https://nosuch.invalid"; },
         {"/silent", "Zyxt"},
         2,
         {"Could not establish a connection to the company servers.", "on port 443 (TCP).",
          "https://nosuch.invalid/download/ConnectionTest.pkgm", "resolve"},
         {"port 80"}},
        {"every connection refused",
         [](ServerFailureWords& t) { t.mEnvironment["VANTREEL_SERVER"] = t.ClosedAddress(); },
         {"/silent", "Zyxt"},
         2,
         {"Could not establish a connection to the company servers.", "on port " + closed + " (TCP).",
          "https://127.0.0.1:" + closed + "/download/ConnectionTest.pkgm", "Couldn't connect to server"},
         {"port 80"}},
        // A server that asks to be asked again later is asked after the time it gave.
        {"503 with Retry-After",
         [](ServerFailureWords& t) {
             t.ServePackagesFrom("words-busy",
                                 ServerFailureWords::PackageFaults(
                                     "busy3", std::string(kPluginsPackage) + ".md5", "words-busy"));
         },
         {"/silent", "Zyxt"},
         0,
         {"All finished."},
         {"Error: "},
         {"asked to be asked again after 3 seconds", "attempt 1 of 8 failed, next in 3000 ms"}},
        // Redirects that go round in a loop say so, name the address, and are not asked 8 times.
        {"a redirect loop",
         [](ServerFailureWords& t) {
             t.ServePackagesFrom("words-loop",
                                 ServerFailureWords::PackageFaults("loop", kPluginsPackage, "words-loop"));
         },
         {"/silent", "Zyxt"},
         4,
         {"The plugin Zyxt: The server answered https://127.0.0.1:", kPluginsPackage, "redirect", "loop"},
         {},
         {"attempt 1 of 2 failed"},
         {"attempt 2 of"}},
        // A long download shows on the standard output that it goes on.
        {"a long download",
         [](ServerFailureWords& t) {
             t.ServePackagesFrom("words-long",
                                 "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) +
                                     "/slow/words-long");
         },
         {"/silent", "Orbisynth"},
         0,
         {"\nDownloading Orbisynth's samples: ", " MB (", "All finished."},
         {"Error: "}},
        // Retries that cannot help: a folder of the package cache the run may not write, and
        // data that differs from freshly fetched digests, are asked once more, not 8 times.
        {"a package cache the run may not write",
         [](ServerFailureWords& t) {
             fs::create_directories(t.mSettings + "/PKG");
             if (std::system(("chattr +i " + ShellQuote(t.mSettings + "/PKG") + " 2>/dev/null").c_str()) != 0)
                 WriteBytes(t.mSettings + "/PKG/ROREradozo", "a file where a folder goes");
             t.Settings("SilentIdleLimit=\"3\"");
         },
         {"/silent", "Zyxt"},
         4,
         {": Could not create path \"", "/Fetchkin/PKG/"},
         {},
         {"attempt 1 of 2 failed"},
         {"attempt 2 of"},
         [](ServerFailureWords& t) {
             (void)std::system(("chattr -i " + ShellQuote(t.mSettings + "/PKG") + " 2>/dev/null").c_str());
         }},
        {"a package whose data differs from its digests",
         [](ServerFailureWords& t) {
             const std::string file = std::string("PKG/ROREradozo/binx64/") + kPluginsPackage;
             std::string bytes = ReadBytes(DemoTree() + "/download/" + file);
             bytes[bytes.size() / 2] ^= 0x5A;
             std::string list = ReadBytes(DemoTree() + "/download/PRODUCTSX.xml");
             const std::string demo = "https://addons.example.invalid";
             list.replace(list.find(demo), demo.size(),
                          "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/words-digest");
             MakeDemoSite("words-digest", {{file, bytes}, {"PRODUCTSX.xml", list}});
             t.UseSite("words-digest");
             t.Settings("SilentIdleLimit=\"3\"");
         },
         {"/silent", "Zyxt"},
         4,
         {"The plugin Zyxt: The file ", kPluginsPackage, "does not match its security info"},
         {},
         {"attempt 1 of 2 failed"},
         {"attempt 2 of"}},
        // A side file the server refuses names the plug-ins once, and no internal name.
        {"a side file answered 404",
         [](ServerFailureWords& t) {
             t.ServePackagesFrom("words-side-404",
                                 ServerFailureWords::PackageFaults(
                                     "404", std::string(kPluginsPackage) + ".md5", "words-side-404"));
         },
         {"/silent", "Zyxt"},
         4,
         {"The plugin Zyxt: Cannot download security info for ", "HTTP status 404"},
         {"for ROREradozo_binx64 "}},
        // Last: a run that does not give such a server up ends only at the hang guard.
        // A server that trickles a few bytes into every fetch (each from the same verified end)
        // is given up at the idle limit counted from the start of the stall, not per fetch.
        {"a server that trickles",
         [](ServerFailureWords& t) {
             t.ServePackagesFrom("words-trickle", ServerFailureWords::PackageFaults(
                                                      "trickle", kPluginsPackage, "words-trickle"));
             t.mEnvironment["VANTREEL_TEST_LOW_SPEED_SECONDS"] = "2";
             t.Settings("SilentIdleLimit=\"6\"");
         },
         {"/silent", "Zyxt"},
         4,
         {"No progress for 6 seconds", "The last error: The plugin Zyxt: ", "stopped sending"},
         {},
         {"attempt 1 of 8 failed"},
         // Far from the idle limit (the back-off alone is half a minute by then), so a slow
         // machine cannot reach it first.
         {"attempt 6 of"}},
    };
}

TEST_F(ServerFailureWords, EachWayToFailEndsWithItsCodeAndALineNamingWhatFailedAndWhy)
{
    for (const ServerFailureRow& row : SilentServerFailures()) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.fail(*this);
        // Undone however the row ends.
        const struct Undo
        {
            const ServerFailureRow& row;
            ServerFailureWords& test;
            ~Undo()
            {
                if (row.after)
                    row.after(test);
            }
        } undo{row, *this};
        const ProgramResult result = Run(row.arguments);
        const std::string log = Log();
        EXPECT_EQ(result.code, row.code) << result.out << log;
        std::string line = result.out;
        if (row.code != 0) {
            EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
            const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
            ASSERT_EQ(errors.size(), 1u) << result.out;
            line = errors[0];
            // No line ends in an empty reason.
            EXPECT_FALSE(line.ends_with(": ") || line.ends_with(":")) << line;
        }
        for (const std::string& part : row.said)
            EXPECT_TRUE(Holds(line, part)) << part << "\n" << line;
        for (const std::string& part : row.unsaid)
            EXPECT_FALSE(Holds(line, part)) << part << "\n" << line;
        for (const char* internal : kInternalPackagePrefixes)
            EXPECT_FALSE(Holds(result.out, internal)) << result.out;
        for (const std::string& part : row.logged)
            EXPECT_TRUE(Holds(log, part)) << part << "\n" << log;
        for (const std::string& part : row.unlogged)
            EXPECT_FALSE(Holds(log, part)) << part << "\n" << log;
    }
}

// --- The window ------------------------------------------------------------------------------------

class ServerFailureWindowModule : public MWindowsModule
{};

/// The main window on the headless window system, its controller made as a window run makes it.
class ServerFailureWindow : public ServerFailureWords
{
protected:
    void SetUp() override
    {
        ServerFailureWords::SetUp();
        UseBuiltInTexturedStyle(mStyle, mModule);
        auto owned = std::make_unique<MWindowSystemHeadless>();
        mSystem = owned.get();
        mWindows = std::make_unique<MWindows>(std::move(owned));
        mSavedMain = MainServer;
        mSavedServer = Server;
        MHTTPStream::GetSettings().extraCABundle = Utf8(HTTPSServers::Get().ca);
        OpenTestLog();
    }
    void TearDown() override
    {
        mVantreel.reset();
        MEventProcessor::Global().ExecuteEvents();
        mWindows.reset();
        MainServer = mSavedMain;
        Server = mSavedServer;
        MProgramLog::Close();
    }
    /// Starts the window on the site of the environment with the side files kept and a short
    /// retry (three attempts, 300 ms doubling), chooses Zyxt's tile and starts INSTALL / CHANGE;
    /// the status texts of the run, in order.
    std::vector<std::string> InstallZyxt()
    {
        MainServer = Utf8(mEnvironment["VANTREEL_SERVER"]);
        Server = MainServer;
        const std::string folder = FreshFolder("-window");
        WriteBytes(folder + "/SettingsPackage.xml", "<SettingsPackage CheckORXInstr=\"0\"/>");
        KeepSideFilesIn(folder);
        mVantreel = std::make_unique<Vantreel>(Utf8(folder));
        Vantreel& v = *mVantreel;
        v.SleepInterval = 5;
        v.IdleInterval = 5;
        v.AttemptLimit = 3;
        v.RetryBaseMs = 300;
        v.CreateMainWindow(mModule.GetDesktop());
        v.StartUp();
        v.StartTimer();
        v.CompleteStartUp();
        MControl& window = *v.GetMainWindow();
        window.Show();
        mSystem->SetPositionAndSize(window, {0, 0, 1279, 799});
        window.Initialize();
        MEventProcessor::Global().ExecuteEvents();
        for (auto& plugin : v.PluginItems)
            if (Std(plugin.Name) == "Zyxt")
                Click(*static_cast<Vantreel::MPluginTileControl*>(plugin.Tile)->Children[1]);
        std::vector<ShownBox> shown;
        AnswerShownBox(*mSystem, shown, MModalValue::Ok);
        Click(*v.InstallChangeButton);
        std::vector<std::string> texts;
        const auto status = [&v] { return Std(v.Pages->StatusText->GetContentRef().GetText()); };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            mSystem->AdvanceClock(100);
            if (texts.empty() || texts.back() != status())
                texts.push_back(status());
            if (v.RunKind.load() == 0 && !v.FinalizePending.load() && !v.RunFailed.load())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        mSystem->AdvanceClock(100);
        texts.push_back(status());
        return texts;
    }
    void Click(MControl& control)
    {
        mSystem->AdvanceClock(600);
        mSystem->MoveMouseTo(control);
        mSystem->Click();
        MEventProcessor::Global().ExecuteEvents();
    }

    ServerFailureWindowModule mModule;
    MTexturedStyle mStyle;
    MWindowSystemHeadless* mSystem = nullptr;
    std::unique_ptr<MWindows> mWindows;
    std::unique_ptr<Vantreel> mVantreel;
    MStringT<60> mSavedMain, mSavedServer;
};

/// One way to fail in the window: how the server fails, the words of the status line the run
/// ends with, and of one the retries show while it goes on.
struct ServerFailureWindowRow
{
    const char* name;
    std::function<void(ServerFailureWords&)> fail;
    std::vector<std::string> ended;
    std::vector<std::string> retrying;
};

TEST_F(ServerFailureWindow, TheStatusLineNamesTheCauseAndSaysWhileItTriesAgain)
{
    const std::string closed = std::to_string(HTTPSServers::Get().closedPort);
    const ServerFailureWindowRow rows[] = {
        {"every package refused after the side files came",
         [](ServerFailureWords& t) { t.ServePackagesFrom("window-refused", t.ClosedAddress()); },
         {"Package run failed. ", ": Cannot download https://127.0.0.1:" + closed + "/",
          "Couldn't connect to server"},
         {"Attempt 1 of 3 failed; trying again in ", "Couldn't connect to server"}},
        {"a redirect loop",
         [](ServerFailureWords& t) {
             t.ServePackagesFrom("window-loop",
                                 ServerFailureWords::PackageFaults("loop", kPluginsPackage, "window-loop"));
         },
         {"Package run failed. The plugin Zyxt: The server answered ", "redirect", "loop"},
         {"Attempt 1 of 2 failed; trying again in 1 second."}},
    };
    for (const ServerFailureWindowRow& row : rows) {
        SCOPED_TRACE(row.name);
        row.fail(*this);
        const std::vector<std::string> texts = InstallZyxt();
        ASSERT_FALSE(texts.empty());
        const std::string& ended = texts.back();
        EXPECT_TRUE(ended.starts_with(row.ended.front())) << ended;
        for (const std::string& part : row.ended)
            EXPECT_TRUE(Holds(ended, part)) << part << "\n" << ended;
        EXPECT_FALSE(ended.ends_with(": ")) << ended;
        for (const char* internal : kInternalPackagePrefixes)
            EXPECT_FALSE(Holds(ended, internal)) << ended;
        bool retried = false;
        for (const std::string& text : texts)
            retried = retried || std::all_of(row.retrying.begin(), row.retrying.end(),
                                             [&text](const std::string& part) { return Holds(text, part); });
        std::string all;
        for (const std::string& text : texts)
            all += text + "\n";
        EXPECT_TRUE(retried) << all;
        mVantreel.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
}

} // namespace
