// Silent runs against damaged state and damaged servers, as whole processes: an empty bundle
// folder is no installed plug-in, and every failure's one "Error: " line says what failed.
#include "io/MTargetFolder.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/support/TestChildren.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every path below folder, one a line, with "/" after folders.
std::string PathsBelow(const std::string& folder)
{
    std::string listing;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        listing += entry->path().lexically_relative(folder).string() +
                   (entry->is_directory() && !entry->is_symlink() ? "/\n" : "\n");
    return listing;
}

class SilentFault : public ServedProgramTest
{
protected:
    std::string Log() { return ReadBytes(mSettings + "/log.txt"); }
    std::string Plugins() { return PathsBelow(mRoot + "/usr/local/lib"); }
    // The one "Error: " line of a run that ended with code; empty (and a failure) without one.
    std::string OneErrorLine(const ProgramResult& result, int code)
    {
        EXPECT_EQ(result.code, code) << result.out << Log();
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
        EXPECT_EQ(errors.size(), 1u) << result.out;
        return errors.empty() ? std::string() : errors[0];
    }
    /// Runs "/silent Zyxt" as nobody in the folder cwd, with only the given environment (and the
    /// sanitizers' settings), its two streams apart.
    ProgramResult RunAsNobody(const std::string& cwd, const std::vector<std::string>& environment)
    {
        std::vector<std::string> argv = {"env", "-i", "-C", cwd};
        AsNobody(argv);
        argv.insert(argv.end(), environment.begin(), environment.end());
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                argv.push_back(std::string(name) + "=" + value);
        argv.insert(argv.end(), {BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"});
        int out = -1, err = -1;
        const pid_t child = StartWith(argv, {}, &out, ErrorChannel::Apart, &err);
        return Finish(child, out, err);
    }
    /// Runs "/silent Zyxt" with folder on a full tmpfs (one page, filled) in a mount namespace of
    /// the run's own; nothing when such a file system cannot be made here (the caller skips).
    std::optional<ProgramResult> RunWithFullFolder(const std::string& folder)
    {
        if (geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0)
            return std::nullopt; // mounting needs root and mount namespaces
        std::filesystem::create_directories(folder);
        const std::vector<std::string> words = {
            "unshare",
            "-m",
            "sh",
            "-c",
            "mount -t tmpfs -o size=4k tmpfs \"$0\" || exit 99\n"
            "head -c 4096 /dev/zero >\"$0/.filler\" || exit 99\nexec \"$@\"",
            folder,
            BuiltProgram(VANTREEL_PROGRAM),
            "/silent",
            "Zyxt"};
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        ProgramResult result = Finish(child, out);
        if (result.code == 99)
            return std::nullopt;
        return result;
    }
};

// --- Empty bundle folders -----------------------------------------------------------------------

TEST_F(SilentFault, AnEmptyBundleFolderIsNoPluginAndTheUninstallationRemovesIt)
{
    const std::string lib = mRoot + "/usr/local/lib";
    struct Case
    {
        const char* name;
        bool damageRecord; // else: an empty bundle folder made before the installation
    };
    for (const Case c : {Case{"a folder made before", false}, Case{"a damaged record, reinstalled", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.damageRecord)
            std::filesystem::create_directories(lib + "/vst/Quorvane/Zyxt.vst/Contents");
        ProgramResult result = Run({"/silent", "Zyxt"});
        ASSERT_EQ(result.code, 0) << result.out << Log();
        if (c.damageRecord) {
            const std::string record = mSettings + "/Uninstall/ROREradozo_binx64.state";
            ASSERT_TRUE(std::filesystem::is_regular_file(record)) << PathsBelow(mSettings);
            WriteBytes(record, "<not a record");
            result = Run({"/silent", "Zyxt"});
            ASSERT_EQ(result.code, 0) << result.out << Log();
        }
        ASSERT_TRUE(Holds(Plugins(), "Zyxt.vst3/")) << Plugins();

        result = Run({"/silent", "/uninstall"});
        EXPECT_EQ(result.code, 0) << result.out << Log();
        EXPECT_TRUE(Holds(result.out, "All finished.")) << result.out;
        EXPECT_FALSE(Holds(Plugins(), "Zyxt")) << Plugins();
        // Every plug-in file went; the formats' folders stay.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(lib))
            EXPECT_TRUE(entry.is_directory()) << entry.path();

        // The next start finds nothing to count as installed.
        std::filesystem::remove(mSettings + "/log.txt");
        result = Run({"/silent", "/uninstall"});
        EXPECT_EQ(result.code, 0) << result.out;
        EXPECT_FALSE(Holds(Log(), "as its bundles are on disk")) << Log();
    }
}

TEST_F(SilentFault, AFileThatIsNotThePluginsLeavesNoPluginInstalled)
{
    // A file manager's ".directory" in one bundle, the user's notes deep in another: neither is
    // one of the plug-in's own files. The uninstallation removes the plug-in, keeps them, and
    // says so again on the next run.
    ProgramResult result = Run({"/silent", "Zyxt"});
    ASSERT_EQ(result.code, 0) << result.out << Log();
    const std::string lib = mRoot + "/usr/local/lib";
    const std::map<std::string, std::string> mine = {
        {lib + "/vst/Quorvane/Zyxt.vst/.directory", "[Desktop Entry]\nIcon=folder-music\n"},
        {lib + "/vst3/Quorvane/Zyxt.vst3/Contents/Resources/mine/notes.txt", "keep"},
    };
    for (const auto& [path, bytes] : mine) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteBytes(path, bytes);
    }
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("uninstallation " + std::to_string(run + 1));
        result = Run({"/silent", "/uninstall"});
        EXPECT_EQ(result.code, 0) << result.out << Log();
        EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;
        EXPECT_FALSE(Holds(Plugins(), "Zyxt.so")) << Plugins();
        for (const auto& [path, bytes] : mine)
            EXPECT_EQ(ReadBytes(path), bytes) << path;
        EXPECT_FALSE(Holds(ReadBytes(mSettings + "/SettingsPlugins.xml"), "Installed=\"1\""))
            << ReadBytes(mSettings + "/SettingsPlugins.xml");
        EXPECT_FALSE(Holds(Log(), "as its bundles are on disk")) << Log();
    }
}

// --- The home folder -------------------------------------------------------------------------------

TEST_F(SilentFault, WithoutAHomeARunEndsWith5AndMakesNothingInTheCurrentFolder)
{
    // HOME unset, empty or relative (env -i, cron, a service), for a user whose password entry
    // names no existing folder ("nobody"'s "/nonexistent"): there is nowhere to keep the data.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to run the program as a user without a home (run by root)";
    char base[] = "/tmp/vantreel-nohome-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    chmod(base, 0755);
    const std::string work = std::string(base) + "/started here";
    std::filesystem::create_directories(work);
    ASSERT_EQ(chown(work.c_str(), 65534, 65534), 0);
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(home != nullptr ? home : "unset");
        std::vector<std::string> environment = {"VANTREEL_ROOT=" + mRoot};
        if (home != nullptr)
            environment.push_back(std::string("HOME=") + home);
        const ProgramResult result = RunAsNobody(work, environment);
        EXPECT_EQ(result.code, 5) << result.out << result.err;
        EXPECT_EQ(result.err,
                  "Error: No home folder: HOME is not an absolute path, and the password database names no "
                  "existing home folder for this user. Set HOME to the user's home folder.\n");
        EXPECT_EQ(PathsBelow(work), "");
    }
    std::filesystem::remove_all(base);
}

TEST_F(SilentFault, AHomeTheUserMayNotWriteInNamesTheFolderThatCouldNotBeMade)
{
    // An absolute HOME the user may not write in: a service account's "/nonexistent", "/", a
    // home of root's. The line names the first folder that could not be made and the system's
    // cause, with or without a runtime folder for the lock.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to run the program as another user (run by root)";
    char base[] = "/tmp/vantreel-rohome-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    chmod(base, 0755);
    const std::string readOnly = std::string(base) + "/home";
    std::filesystem::create_directories(readOnly);
    const std::string runtime = std::string(base) + "/runtime";
    std::filesystem::create_directories(runtime);
    ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    chmod(runtime.c_str(), 0700);
    const std::pair<std::string, std::string> homes[] = {
        {"/nonexistent", "/nonexistent"}, {"/", "/.local"}, {readOnly, readOnly + "/.local"}};
    for (const auto& [home, folder] : homes)
        for (const bool withRuntime : {false, true}) {
            SCOPED_TRACE(home + (withRuntime ? ", a runtime folder" : ""));
            std::vector<std::string> environment = {"HOME=" + home, "VANTREEL_ROOT=" + mRoot};
            if (withRuntime)
                environment.push_back("XDG_RUNTIME_DIR=" + runtime);
            const ProgramResult result = RunAsNobody(base, environment);
            EXPECT_EQ(result.code, 5) << result.out << result.err;
            EXPECT_EQ(result.err, "Error: Could not create path \"" + folder + "\". Permission denied\n");
            EXPECT_EQ(result.out, "");
        }
    EXPECT_EQ(PathsBelow(readOnly), "");
    std::filesystem::remove_all(base);
}

// --- The package database --------------------------------------------------------------------------

TEST_F(SilentFault, APackageWithNoUsableVersionIsNamedWithTheDatabase)
{
    // Versions of the presets package get a time that is no date, or none at all: the one that
    // would be installed (the beta, in the mode "Latest + beta"), or every one.
    const std::string original = ReadBytes(DemoTree() + "/download/PACKAGEDATABASE.xml");
    const size_t begin = original.find(R"(<packages name="Presets_global">)");
    ASSERT_NE(begin, std::string::npos);
    const size_t end = original.find("</packages>", begin);
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every ? "every version" : "the version to install");
        SetUp();
        std::string database = original;
        int damaged = 0;
        for (size_t at = database.find("time=\"", begin); at < end; at = database.find("time=\"", at + 1)) {
            if (!every && database.rfind("17.06b", at) < database.rfind("<version", at))
                continue;
            const size_t close = database.find('"', at + 6);
            database.replace(at, close + 1 - at, damaged % 2 == 0 ? "time=\"yesterday\"" : "tme=\"\"");
            ++damaged;
        }
        ASSERT_EQ(damaged >= 2, every);
        const std::string site = every ? "fault-no-version" : "fault-beta-version";
        std::string list = ReadBytes(DemoTree() + "/download/PRODUCTSX.xml");
        const std::string demo = "https://addons.example.invalid";
        list.replace(list.find(demo), demo.size(),
                     "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().port) + "/" + site);
        MakeDemoSite(site, {{"PACKAGEDATABASE.xml", database}, {"PRODUCTSX.xml", list}});
        UseSite(site);
        const ProgramResult result = Run({"/silent", "Beatwright"});
        if (!every) {
            // The newest stable version is installed in its place.
            EXPECT_EQ(result.code, 0) << result.out << Log();
            EXPECT_TRUE(Holds(result.out, "All finished.")) << result.out;
            EXPECT_TRUE(Holds(Log(), "Presets_global_17.05.pkg")) << Log();
            EXPECT_FALSE(Holds(Log(), "Presets_global_17.06b.pkg")) << Log();
            continue;
        }
        const std::string error = OneErrorLine(result, 4);
        // The user reads what the package holds; the log keeps its name beside it.
        EXPECT_TRUE(Holds(error, "The presets: ")) << error;
        EXPECT_TRUE(Holds(Log(), "Package Presets_global (The presets): ")) << Log();
        EXPECT_TRUE(Holds(error, "PACKAGEDATABASE.xml")) << error;
        // No file name is made of an empty version.
        EXPECT_FALSE(Holds(result.out + Log(), "Presets_global_.pkg")) << Log();
        EXPECT_TRUE(Holds(Log(), "none is offered (n.a.)")) << Log();
    }
}

// --- Lists and the connection test -------------------------------------------------------------

TEST_F(SilentFault, TheConnectionTestAndTheListsNameWhatWentWrong)
{
    const std::string definition = ReadBytes(DemoTree() + "/download/VantreelDefinition.mbx");
    ASSERT_GT(definition.size(), 64u);
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> replaced;
        std::vector<std::string> removed;
        std::string server; // "": the site on nginx
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    };
    const Case cases[] = {
        {"fault-test-404", {}, {"ConnectionTest.pkgm"}, "", {"ConnectionTest.pkgm", "HTTP status 404"}, {}},
        {"fault-test-503",
         {},
         {},
         FaultyServer("503", "ConnectionTest.pkgm", "fault-test-503"),
         {"ConnectionTest.pkgm", "HTTP status 503"},
         {}},
        {"fault-empty-list",
         {{"PRODUCTSX.xml", ""}},
         {},
         "",
         {"PRODUCTSX.xml", "empty"},
         {"HTML", "damaged"}},
        {"fault-blank-list", {{"PRODUCTSX.xml", " \r\n\t\n"}}, {}, "", {"PRODUCTSX.xml", "empty"}, {"HTML"}},
        {"fault-junk-list",
         {{"PACKAGEDATABASE.xml", std::string("PK\x03\x04 binary \x01\x02 junk", 20)}},
         {},
         "",
         {"PACKAGEDATABASE.xml", "not XML"},
         {"HTML", "empty"}},
        {"fault-html-list",
         {{"PRODUCTSX.xml", "<HTML><body>Blocked by policy.</body></HTML>\n"}},
         {},
         "",
         {"PRODUCTSX.xml", "HTML page"},
         {}},
        // A server that took the connection is no lost connection, whatever it answered.
        {"fault-test-empty", {{"ConnectionTest.pkgm", ""}}, {}, "", {"ConnectionTest.pkgm", "empty"}, {}},
        {"fault-test-close",
         {},
         {},
         FaultyServer("close", "ConnectionTest.pkgm", "fault-test-close"),
         {"ConnectionTest.pkgm", "closed it without an answer"},
         {}},
        {"fault-list-close",
         {},
         {},
         FaultyServer("close", "PRODUCTSX.xml", "fault-list-close"),
         {"PRODUCTSX.xml", "closed it without an answer"},
         {}},
        // The list in the binary form is told apart as the XML lists are.
        {"fault-html-definition",
         {{"VantreelDefinition.mbx", "<!DOCTYPE html>\n<html><body>Blocked.</body></html>\n"}},
         {},
         "",
         {"VantreelDefinition.mbx", "HTML page", "not an MBX file"},
         {"damaged", "empty"}},
        {"fault-empty-definition",
         {{"VantreelDefinition.mbx", ""}},
         {},
         "",
         {"VantreelDefinition.mbx", "empty"},
         {"damaged", "HTML"}},
        {"fault-cut-definition",
         {{"VantreelDefinition.mbx", definition.substr(0, definition.size() / 2)}},
         {},
         "",
         {"VantreelDefinition.mbx", "damaged or cut short"},
         {"HTML", "empty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MakeDemoSite(c.name, c.replaced, c.removed);
        if (c.server.empty())
            UseSite(c.name);
        else
            mEnvironment["VANTREEL_SERVER"] = c.server;
        const ProgramResult result = Run({"/silent", "Zyxt"});
        const std::string error = OneErrorLine(result, 2);
        for (const std::string& part : c.said)
            EXPECT_TRUE(Holds(error, part)) << error;
        for (const std::string& part : c.unsaid)
            EXPECT_FALSE(Holds(error, part)) << error;
        // A server that answered is no lost connection.
        EXPECT_FALSE(Holds(result.out, "Could not establish a connection")) << result.out;
    }
}

TEST_F(SilentFault, AServerWhoseCertificateIsRefusedIsNamedNotTakenForAFirewall)
{
    // The server answered the handshake: the line names it and why its certificate was refused.
    const HTTPSServers& servers = HTTPSServers::Get();
    struct Case
    {
        const char* name;
        int port;
        bool caGiven;
        const char* reason;
    };
    for (const Case c : {Case{"the CA not given", servers.port, false, "it is not trusted"},
                         Case{"a certificate for another host name", servers.wrongNamePort, true,
                              "it was issued for another host name"}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        mEnvironment["VANTREEL_SERVER"] = "https://127.0.0.1:" + std::to_string(c.port) + "/demo";
        if (!c.caGiven)
            mEnvironment["VANTREEL_CA_BUNDLE"] = "";
        const ProgramResult result = Run({"/silent", "Zyxt"});
        const std::string error = OneErrorLine(result, 2);
        EXPECT_TRUE(Holds(error, "ConnectionTest.pkgm")) << error;
        EXPECT_TRUE(Holds(error, "The server 127.0.0.1 answered")) << error;
        EXPECT_TRUE(Holds(error, "certificate was refused: " + std::string(c.reason) + " (")) << error;
        EXPECT_FALSE(Holds(result.out, "port 80")) << result.out;
        EXPECT_FALSE(Holds(result.out, "Could not establish a connection")) << result.out;
    }
}

// A suite of its own: each stall waits out the transfer's low-speed limit, twice.
class SilentStall : public SilentFault
{};

TEST_F(SilentStall, AStalledOrSilentConnectionTestOrListIsNamedAsSuch)
{
    struct Case
    {
        const char* what;
        const char* file;
        const char* said;
    };
    for (const Case c : {Case{"stall", "ConnectionTest.pkgm", "stopped sending"},
                         Case{"stall", "PRODUCTSX.xml", "stopped sending"},
                         // The connection taken, and no headers ever come.
                         Case{"silent", "PRODUCTSX.xml", "sent no answer"}}) {
        SCOPED_TRACE(std::string(c.what) + " " + c.file);
        SetUp();
        MakeDemoSite("fault-stall", {});
        mEnvironment["VANTREEL_SERVER"] = FaultyServer(c.what, c.file, "fault-stall");
        const ProgramResult result = Run({"/silent", "Zyxt"});
        const std::string error = OneErrorLine(result, 2);
        EXPECT_TRUE(Holds(error, c.file)) << error;
        EXPECT_TRUE(Holds(error, c.said)) << error;
        EXPECT_FALSE(Holds(result.out, "Could not establish a connection")) << result.out;
    }
}

// A side file that stalls after its first bytes ends the run as a stalled package does: at the
// idle limit with its reason, or at once on a signal.
TEST_F(SilentStall, AStalledSideFileEndsAtTheIdleLimitOrASignal)
{
    const std::string side = "ROREradozo_binx64_17.06b.pkg.md5";
    // Headers and half the file, then nothing; or a connection taken and never answered.
    for (const std::string what : {"stall", "silent"})
        MakeSiteServing("side-" + what, FaultyServer(what, side, "side-" + what));
    for (const auto& [what, signal] : std::vector<std::pair<std::string, bool>>{
             {"stall", false}, {"stall", true}, {"silent", false}, {"silent", true}}) {
        SCOPED_TRACE(what + (signal ? ", SIGTERM" : ", the idle limit"));
        SetUp();
        UseSite("side-" + what);
        Settings("SilentIdleLimit=\"5\"");
        int out = -1;
        const pid_t child =
            StartWith({BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"}, mEnvironment, &out);
        if (signal) {
            // Sent once the stalled side file's transfer runs (a generous bound for the start).
            const auto fetching = [&] {
                const std::vector<std::string> lines = LinesStartingWith(Log(), "Downloading file ");
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const std::string& line) { return Holds(line, side); });
            };
            for (int i = 0; i < 600 && !fetching(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_TRUE(fetching()) << Log();
            SignalTestChild(child, SIGTERM);
        }
        const ProgramResult result = Finish(child, out);
        EXPECT_FALSE(Holds(result.out, "did not stop")) << result.out;
        if (signal) {
            EXPECT_EQ(result.code, 1) << result.out << Log();
            EXPECT_TRUE(Holds(Log(), "Quit requested: closing the silent run.")) << Log();
            EXPECT_TRUE(
                Holds(result.out, "\nA signal asked the program to end: the running work was stopped.\n"))
                << result.out;
            continue;
        }
        const std::string error = OneErrorLine(result, 4);
        EXPECT_TRUE(error.starts_with("Error: No progress for 5 seconds")) << error;
    }
}

// --- Checksums ------------------------------------------------------------------------------------

TEST_F(SilentFault, ChecksumFailuresNameThePackageTheFileAndTheAddress)
{
    const std::string md5 = "PKG/Presets/global/Presets_global_17.06b.pkg.md5";
    const std::string pkg = "PKG/Presets/global/Presets_global_17.06b.pkg";
    const std::string sums = ReadBytes(DemoTree() + "/download/" + md5);
    const std::string bytes = ReadBytes(DemoTree() + "/download/" + pkg);
    ASSERT_FALSE(sums.empty());
    ASSERT_FALSE(bytes.empty());
    std::string flipped = bytes;
    flipped[flipped.size() / 2] ^= 0x5A;
    // Right sizes and chunk digests, a wrong whole-file digest.
    std::string wrongWhole = sums;
    wrongWhole.replace(0, 32, std::string(32, '0'));
    std::string noSize = sums;
    const size_t second = noSize.find('\n') + 1;
    noSize.replace(second, noSize.find('\n', second) - second, "0");
    const std::string port = std::to_string(HTTPSServers::Get().port);
    const std::string site = "https://127.0.0.1:" + port + "/fault-sum-";
    const std::string size = std::to_string(bytes.size());
    const std::string closing =
        FaultyServer("close", "Presets_global_17.06b.pkg", "fault-sum-closed").substr(sizeof("https://") - 1);
    // The full length announced, the connection closed after 5,000 bytes, every time.
    const std::string cutting =
        FaultyServer("cut", "Presets_global_17.06b.pkg", "fault-sum-cut").substr(sizeof("https://") - 1);
    const std::string cutAt = std::to_string(std::min<size_t>(5000, bytes.size() / 2));
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> replaced;
        std::vector<std::string> said;
        std::string server = {}; // below https://, "": the site on nginx
    };
    const Case cases[] = {
        {"fault-sum-data", {{pkg, flipped}}, {pkg + " from " + site, "from byte 0 on differ"}},
        {"fault-sum-whole",
         {{md5, wrongWhole}},
         {pkg + " from " + site, "the security info says " + std::string(32, '0')}},
        {"fault-sum-size", {{md5, noSize}}, {md5 + " from " + site, "states no file size"}},
        {"fault-sum-empty", {{md5, ""}}, {md5 + " from " + site, "is empty"}},
        // A file of another size than the security info states says both sizes.
        {"fault-sum-short",
         {{pkg, bytes.substr(0, bytes.size() - 100)}},
         {pkg + " from " + site, "has " + std::to_string(bytes.size() - 100) + " bytes", "states " + size}},
        {"fault-sum-long",
         {{pkg, bytes + std::string(100, 'x')}},
         {pkg + " from " + site, "has " + std::to_string(bytes.size() + 100) + " bytes", "states " + size}},
        {"fault-sum-closed", {}, {"https://" + closing + "/", pkg, "without an answer"}, closing},
        {"fault-sum-cut",
         {},
         {"https://" + cutting + "/", pkg, "broke its answer off after " + cutAt + " of " + size + " bytes"},
         cutting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string list = ReadBytes(DemoTree() + "/download/PRODUCTSX.xml");
        const std::string demo = "https://addons.example.invalid";
        list.replace(list.find(demo), demo.size(),
                     "https://" + (c.server.empty() ? "127.0.0.1:" + port + "/" + c.name : c.server));
        std::vector<std::pair<std::string, std::string>> replaced = c.replaced;
        replaced.emplace_back("PRODUCTSX.xml", list);
        MakeDemoSite(c.name, replaced);
        UseSite(c.name);
        Settings("SilentIdleLimit=\"3\"");
        const ProgramResult result = Run({"/silent", "Beatwright"});
        const std::string error = OneErrorLine(result, 4);
        EXPECT_TRUE(Holds(error, "The presets: ")) << error;
        for (const std::string& part : c.said)
            EXPECT_TRUE(Holds(error, part)) << error;
        // A run that gave up tries nothing again.
        for (const char* again : {"again", "retrying", "re-download"})
            EXPECT_FALSE(Holds(error, again)) << error;
    }
}

TEST_F(SilentFault, ACertificateTheBundleDoesNotCoverIsNamedWithTheAddress)
{
    const std::string address = "https://127.0.0.1:" + std::to_string(HTTPSServers::Get().wrongPort);
    MakeSiteServing("fault-certificate", address);
    UseSite("fault-certificate");
    // The refused handshake is retried until the limit: nothing before the first attempt lasts.
    Settings("SilentIdleLimit=\"5\"");
    const ProgramResult result = Run({"/silent", "Zyxt"});
    const std::string error = OneErrorLine(result, 4);
    EXPECT_TRUE(Holds(error, address + "/")) << error;
    EXPECT_TRUE(Holds(error, ".pkg.md5")) << error;
    EXPECT_TRUE(Holds(error, "certificate")) << error;
}

// --- The package cache -----------------------------------------------------------------------------

TEST_F(SilentFault, ACacheEntryThatIsNoFileIsFetchedAgain)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> replace;
    };
    const Case cases[] = {
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ProgramResult result = Run({"/silent", "Zyxt"});
        ASSERT_EQ(result.code, 0) << result.out << Log();
        std::string cached;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mSettings + "/PKG"))
            if (entry.path().filename().string().starts_with("ROREradozo_binx64_") &&
                entry.path().extension() == ".pkg")
                cached = entry.path().string();
        ASSERT_FALSE(cached.empty()) << PathsBelow(mSettings);
        const std::string bytes = ReadBytes(cached);
        std::filesystem::remove(cached);
        c.replace(cached);

        result = Run({"/silent", "Zyxt"});
        EXPECT_EQ(result.code, 0) << result.out << Log();
        EXPECT_TRUE(Holds(result.out, "All finished.")) << result.out;
        // Read only once it is a file: a pipe would block the reading.
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(cached)));
        EXPECT_EQ(ReadBytes(cached), bytes);
        EXPECT_TRUE(Holds(Log(), "stood in place of the file " + cached)) << Log();
    }
}

// --- Local failures -------------------------------------------------------------------------------

TEST_F(SilentFault, ASideFileThatCannotBeWrittenFailsAfterOneRetry)
{
    // The package cache on a full file system: the first file fetched into it, the side file,
    // cannot be written. The log stays on the sandbox's own disk, so no line of it is lost to the
    // full one.
    const std::optional<ProgramResult> run = RunWithFullFolder(mSettings + "/PKG");
    if (!run)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    const ProgramResult& result = *run;
    const std::string error = OneErrorLine(result, 4);
    EXPECT_TRUE(Holds(error, ".pkg.md5")) << error;
    EXPECT_TRUE(Holds(error, "disk is full")) << error;
    const std::string log = Log();
    EXPECT_TRUE(Holds(log, "attempt 1 of 2 failed")) << log;
    EXPECT_FALSE(Holds(log, "attempt 2 of")) << log;
}

TEST_F(SilentFault, ARecordThatCannotBeSavedIsNamedNotItsHiddenTemporaryFile)
{
    // The installation records' folder on a full file system: the first record saved fails, and
    // the line names it as the user finds it.
    const std::string records = mSettings + "/Uninstall";
    const std::optional<ProgramResult> run = RunWithFullFolder(records);
    if (!run)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    const ProgramResult& result = *run;
    const std::string error = OneErrorLine(result, 4);
    EXPECT_TRUE(Holds(error, "\"" + records + "/ROREradozo_binx64.state\"")) << error;
    EXPECT_TRUE(Holds(error, std::strerror(ENOSPC))) << error;
    EXPECT_FALSE(Holds(error, MTargetFolder::kTemporaryPrefix)) << error;
}

// The disk fails (EIO on the sync) as a save of SettingsPackage.xml goes to it: the closing
// save alone (on a first run the one that writes the installed version), or every save. The
// work is done, but the next run would not know it: the run ends with 4 and says so.
TEST_F(SilentFault, SettingsThatCannotBeSavedEndTheRunWith4)
{
    const struct
    {
        const char* name;
        const char* holding; // bytes of the saves that fail
    } cases[] = {
        {"the closing save", "InstalledVersion="},
        {"every save", "<VantreelPackagesSettings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mData = FreshFolder("-data");
        mSettings = mData + "/Quorvane/Fetchkin";
        mEnvironment["XDG_DATA_HOME"] = mData;
        mEnvironment["LD_PRELOAD"] = BuiltProgram(VANTREEL_TEST_FSSHIM);
        mEnvironment["VANTREEL_TEST_SYNC_EIO_HOLDING"] = c.holding;
        const ProgramResult result = Run({"/silent", "Zyxt"});
        const std::string error = OneErrorLine(result, 4);
        EXPECT_TRUE(Holds(error, "The settings could not be saved: ")) << error;
        EXPECT_TRUE(Holds(error, "\"" + mSettings + "/SettingsPackage.xml\"")) << error;
        EXPECT_TRUE(Holds(Plugins(), "Zyxt.vst3/")) << Plugins();
        // Once the disk writes again, the next run saves what this one could not.
        mEnvironment["LD_PRELOAD"] = "";
        mEnvironment["VANTREEL_TEST_SYNC_EIO_HOLDING"] = "";
        const ProgramResult next = Run({"/silent", "Zyxt"});
        EXPECT_EQ(next.code, 0) << next.out;
        EXPECT_TRUE(Holds(ReadBytes(mSettings + "/SettingsPackage.xml"), "InstalledVersion=\"17"));
    }
}

TEST_F(SilentFault, TooFewOpenFilesAreNamedNotTakenForALostConnection)
{
    if (kUnderAddressSanitizer)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors that these limits leave none of";
    // Each limit runs out at another step: the connection test, a transfer, a file or folder
    // of the installation, a zipped folder's member.
    for (int limit = 6; limit <= 15; ++limit) {
        SCOPED_TRACE(limit);
        SetUp();
        std::vector<std::string> words = {"prlimit", "--nofile=" + std::to_string(limit),
                                          "--",      BuiltProgram(VANTREEL_PROGRAM),
                                          "/silent", "Zyxt"};
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        const ProgramResult result = Finish(child, out);
        // Enough for every step (another build may need fewer than here).
        if (result.code == 0 && Holds(result.out, "All finished."))
            continue;
        EXPECT_NE(result.code, 0) << result.out;
        const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
        ASSERT_EQ(errors.size(), 1u) << result.out;
        EXPECT_TRUE(Holds(errors[0], "Too many open files")) << errors[0];
        EXPECT_FALSE(Holds(errors[0], "Bad file descriptor")) << errors[0];
        // A check that could not run says so: the folders are writable.
        EXPECT_FALSE(Holds(errors[0], "not writable")) << errors[0];
        EXPECT_TRUE(!Holds(errors[0], "permissions") || Holds(errors[0], "could not be checked"))
            << errors[0];
        EXPECT_FALSE(Holds(result.out, "Could not establish a connection")) << result.out;
        // A local fault: one retry at most.
        EXPECT_FALSE(Holds(Log(), "attempt 2 of")) << Log();
    }
}

// --- Lines that name only what happened -------------------------------------------------------------

/// strace's words that make every call of calls on the paths (or on descriptors of them) fail
/// with error (the sanitized build's child runs without LeakSanitizer, which cannot work under
/// ptrace); empty without strace.
std::vector<std::string> Failing(const std::vector<std::string>& paths, const std::string& calls,
                                 const char* error)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        return {};
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> words = {
        "env",      "ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0",
        "strace",   "-f",
        "-qq",      "-o",
        "/dev/null"};
    for (const std::string& path : paths)
        words.insert(words.end(), {"-P", path});
    words.insert(words.end(), {"-e", "trace=" + calls, "-e", "inject=" + calls + ":error=" + error});
    return words;
}

// A disk that fails to read a plug-in folder is named as such, not taken for permissions.
TEST_F(SilentFault, AnIOErrorOnAPluginFolderDuringThePermissionCheckIsNamed)
{
    const std::string folder = mRoot + "/usr/local/lib/vst/Quorvane";
    std::filesystem::create_directories(folder);
    std::vector<std::string> words = Failing({folder}, "openat,access,faccessat,faccessat2", "EIO");
    if (words.empty())
        GTEST_SKIP() << "strace is not installed";
    words.insert(words.end(), {BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"});
    int out = -1;
    const pid_t child = StartWith(words, mEnvironment, &out);
    const ProgramResult result = Finish(child, out);
    const std::string error = OneErrorLine(result, 4);
    EXPECT_TRUE(Holds(error, std::strerror(EIO))) << error;
    EXPECT_FALSE(Holds(error, "not writable")) << error;
}

// A plug-in binary the disk would not remove: the line names it and why, and no link.
TEST_F(SilentFault, ARemovalThatFailsWithAnIOErrorIsNamedWithoutALink)
{
    ProgramResult result = Run({"/silent", "Zyxt"});
    ASSERT_EQ(result.code, 0) << result.out << Log();
    const std::string binary = mRoot + "/usr/local/lib/vst/Quorvane/Zyxt.vst/Contents/x86_64-linux/Zyxt.so";
    ASSERT_TRUE(std::filesystem::is_regular_file(binary)) << Plugins();
    // The engine removes the file by its folder's descriptor, the search for bundles by its path.
    std::vector<std::string> words =
        Failing({binary, std::filesystem::path(binary).parent_path().string()}, "unlink,unlinkat", "EIO");
    if (words.empty())
        GTEST_SKIP() << "strace is not installed";
    words.insert(words.end(), {BuiltProgram(VANTREEL_PROGRAM), "/silent", "/uninstall"});
    int out = -1;
    const pid_t child = StartWith(words, mEnvironment, &out);
    result = Finish(child, out);
    const std::string error = OneErrorLine(result, 4);
    EXPECT_TRUE(Holds(error, "left these plugins installed: Zyxt.")) << error;
    EXPECT_TRUE(Holds(error, "\"" + binary + "\" (" + std::strerror(EIO) + ")")) << error;
    EXPECT_FALSE(Holds(error, "link")) << error;
    EXPECT_FALSE(Holds(error, "back in place of the link")) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(binary));
}

// An uninstallation that runs out of descriptors names that, not a folder it could not make.
TEST_F(SilentFault, AnUninstallationOutOfDescriptorsSaysSo)
{
    if (kUnderAddressSanitizer)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors that these limits leave none of";
    ProgramResult result = Run({"/silent", "Orbisynth;Zyxt;Beatwright"});
    ASSERT_EQ(result.code, 0) << result.out << Log();
    const std::string installed = mData + "-installed";
    std::filesystem::remove_all(installed);
    ASSERT_EQ(std::system(("cp -a " + ShellQuote(mData) + " " + ShellQuote(installed) + " && cp -a " +
                           ShellQuote(mRoot) + " " + ShellQuote(installed + "-root"))
                              .c_str()),
              0);
    // Each limit runs out at another step: the connection test, the start, a removal's folder.
    for (int limit = 6; limit <= 16; ++limit) {
        SCOPED_TRACE(limit);
        ASSERT_EQ(std::system(("rm -rf " + ShellQuote(mData) + " " + ShellQuote(mRoot) + " && cp -a " +
                               ShellQuote(installed) + " " + ShellQuote(mData) + " && cp -a " +
                               ShellQuote(installed + "-root") + " " + ShellQuote(mRoot))
                                  .c_str()),
                  0);
        int out = -1;
        const pid_t child = StartWith({"prlimit", "--nofile=" + std::to_string(limit), "--",
                                       BuiltProgram(VANTREEL_PROGRAM), "/silent", "/uninstall"},
                                      mEnvironment, &out);
        result = Finish(child, out);
        if (result.code == 0)
            continue;
        const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
        ASSERT_EQ(errors.size(), 1u) << result.out;
        EXPECT_TRUE(Holds(errors[0], "Too many open files")) << errors[0];
        EXPECT_FALSE(Holds(errors[0], "Could not create path")) << errors[0];
    }
}

// With the settings folder lost, a server that answers the list of plugins with what cannot be
// used was still reached: the line names its answer, not a missing connection.
TEST_F(SilentFault, AnUninstallationWithoutListsNamesTheServersAnswer)
{
    const std::string definition = "VantreelDefinition.mbx";
    MakeDemoSite("definition-html", {{definition, "<!DOCTYPE html><html><body>Blocked</body></html>"}});
    MakeDemoSite("definition-404", {}, {definition});
    MakeDemoSite("definition-cut", {});
    const std::string port = std::to_string(HTTPSServers::Get().port);
    struct Case
    {
        const char* what;
        std::string server;
        const char* said;
    };
    const Case cases[] = {
        {"an HTML page", "https://127.0.0.1:" + port + "/definition-html", "HTML page"},
        {"404", "https://127.0.0.1:" + port + "/definition-404", "404"},
        {"a cut body", FaultyServer("cut", definition, "definition-cut"), "broke its answer off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ProgramResult result = Run({"/silent", "Orbisynth"});
        ASSERT_EQ(result.code, 0) << result.out << Log();
        std::filesystem::remove_all(mSettings);
        mEnvironment["VANTREEL_SERVER"] = c.server;
        result = Run({"/silent", "/uninstall"});
        const std::string error = OneErrorLine(result, 4);
        EXPECT_FALSE(Holds(error, "without a connection")) << error;
        EXPECT_FALSE(Holds(error, "with a connection to the servers")) << error;
        EXPECT_TRUE(Holds(error, "without a usable answer from the servers")) << error;
        EXPECT_TRUE(Holds(error, definition)) << error;
        EXPECT_TRUE(Holds(error, c.said)) << error;
        EXPECT_TRUE(Holds(error, "These plugin bundles are in the plugin folders: Orbisynth.")) << error;
    }
}

} // namespace
