// Silent installations and uninstallations as whole processes against nginx serving the demo
// tree, into a sandbox root: what lands on disk (compared by find listings), what a second run
// leaves alone, what an uninstallation leaves, and the exit codes of the failures.
#include "tests/app/ProgramTestSupport.h"
#include "tests/support/TestChildren.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// `find` over folder: relative path, type, size, modification time and mode, sorted.
std::string FindListing(const std::string& folder)
{
    if (!std::filesystem::exists(folder))
        return {};
    const std::string command =
        "cd " + ShellQuote(folder) + " && find . -mindepth 1 -printf '%P %y %s %T@ %m\\n' | sort";
    std::string listing;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            listing.append(buffer, n);
        pclose(pipe);
    }
    return listing;
}

// The paths of a listing, without the four columns after them.
std::vector<std::string> Paths(const std::string& listing)
{
    std::vector<std::string> paths;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        size_t end = line.size();
        for (int column = 0; column < 4 && end != std::string::npos && end > 0; ++column)
            end = line.rfind(' ', end - 1);
        paths.push_back(line.substr(0, end));
    }
    return paths;
}

class SilentRun : public ServedProgramTest
{
protected:
    // What the runs installed and fetched: the sandbox, the user's data without the settings
    // folder, the package cache, and the bytes of the ".state" records (a silent run installs
    // the named plug-ins' packages again, so their records are written again, unchanged).
    std::string Installed()
    {
        std::string listing = FindListing(mRoot) + "--- data\n" + FindListing(mData + "/Quorvane") +
                              "--- cache\n" + FindListing(mSettings + "/PKG");
        std::string kept;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("Fetchkin"))
                kept += line + "\n";
        // In name order: a rewritten record may come back at another place in the folder.
        std::vector<std::string> records;
        for (const auto& entry : std::filesystem::directory_iterator(mSettings + "/Uninstall"))
            records.push_back(entry.path().string());
        std::sort(records.begin(), records.end());
        for (const std::string& record : records)
            kept += std::filesystem::path(record).filename().string() + ": " + ReadBytes(record) + "\n";
        return kept;
    }
    std::string Plugins() { return FindListing(mRoot + "/usr/local/lib"); }
    // A run expected to fail with 4 and its reason, not claiming to be finished; its seconds.
    long long RunFailingWith4(std::vector<std::string> words)
    {
        const auto start = std::chrono::steady_clock::now();
        const ProgramResult result = Run(std::move(words));
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                .count();
        EXPECT_EQ(result.code, 4) << result.out;
        EXPECT_TRUE(Holds(result.out, "Error: ")) << result.out;
        EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        EXPECT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"), "Closing Vantreel, error code: 4"));
        return seconds;
    }
};

TEST_F(SilentRun, NamedPluginsInstallAndASecondRunRewritesNothing)
{
    // Names are told apart neither by case nor by accents, as the usage says.
    ProgramResult result = Run({"/silent", "Orbisynth;bëatwright"});
    ASSERT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
    const std::string plugins = Plugins();
    for (const char* part : {"vst/Quorvane/Orbisynth.vst/", "vst3/Quorvane/Orbisynth.vst3/",
                             "vst/Quorvane/Beatwright.vst/", "vst3/Quorvane/Beatwright.vst3/"})
        EXPECT_TRUE(Holds(plugins, part)) << part << "\n" << plugins;
    // Each format's folder holds its own kind of bundle, of the named plug-ins only.
    for (const std::string format : {"vst", "vst3"}) {
        std::vector<std::string> bundles;
        for (const auto& entry :
             std::filesystem::directory_iterator(mRoot + "/usr/local/lib/" + format + "/Quorvane"))
            bundles.push_back(entry.path().filename().string());
        std::sort(bundles.begin(), bundles.end());
        EXPECT_EQ(bundles, (std::vector<std::string>{"Beatwright." + format, "Orbisynth." + format}))
            << plugins;
    }
    // Run by root, the permission repair leaves root's folders at 0755 and files at 0644 (0755
    // for programs).
    if (geteuid() == 0) {
        std::istringstream lines(plugins);
        for (std::string line; std::getline(lines, line);) {
            const std::string mode = line.substr(line.rfind(' ') + 1);
            const bool folder = Holds(line, " d ");
            EXPECT_TRUE(folder ? mode == "755" : mode == "644" || mode == "755") << line;
        }
    }
    const std::string settings = ReadBytes(mSettings + "/SettingsPlugins.xml");
    EXPECT_TRUE(Holds(settings, "name=\"Beatwright\" Install=\"0\" Installed=\"1\"")) << settings;
    EXPECT_TRUE(Holds(settings, "name=\"Zyxt\" Install=\"0\" Installed=\"0\"")) << settings;

    const std::string first = Installed();
    result = Run({"/silent", "Orbisynth;Beatwright"});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_EQ(Installed(), first);
    mEnvironment["TZ"] = "America/New_York";
    result = Run({"/silent", "Orbisynth;Beatwright"});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_EQ(Installed(), first);
}

TEST_F(SilentRun, AllPluginsThenUninstallLeavesTheDocumentedResidue)
{
    ProgramResult result = Run({"/silent"});
    ASSERT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
    const std::string plugins = Plugins();
    for (const char* name : {"Orbisynth", "Beatwright", "Zyxt"})
        EXPECT_TRUE(Holds(plugins, std::string("vst3/Quorvane/") + name + ".vst3/")) << name << "\n"
                                                                                     << plugins;
    const std::string installed = FindListing(mRoot);
    const std::string settings = FindListing(mSettings);

    result = Run({"/silent", "/uninstall"});
    ASSERT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
    // The plug-ins go, with every file the plug-ins package installed; what other packages
    // installed stays (the shared presets, the kernel, the samples).
    std::vector<std::string> expected;
    for (const std::string& path : Paths(installed))
        if (!(path.find(".vst/") != std::string::npos || path.find(".vst3/") != std::string::npos ||
              path.find(".aaxplugin") != std::string::npos || path.find(".component") != std::string::npos ||
              path.ends_with(".vst") || path.ends_with(".vst3")))
            expected.push_back(path);
    EXPECT_EQ(Paths(FindListing(mRoot)), expected) << FindListing(mRoot);
    // The settings folder keeps the package cache, the ".state" records and the settings.
    const std::vector<std::string> before = Paths(settings);
    for (const std::string& path : before) {
        if (path.starts_with("PKG/") || path.ends_with(".state") || path.starts_with("Settings")) {
            EXPECT_TRUE(std::filesystem::exists(mSettings + "/" + path)) << path;
        }
    }
    EXPECT_FALSE(Holds(ReadBytes(mSettings + "/SettingsPlugins.xml"), "Installed=\"1\""));
    // The log names the package removed.
    EXPECT_TRUE(Holds(ReadBytes(mSettings + "/log.txt"),
                      "info : Uninstallation of ROREradozo_binx64 package finished successfully."))
        << ReadBytes(mSettings + "/log.txt");

    // Nothing installed: the next uninstallation ends at once.
    result = Run({"/silent", "/uninstall"});
    EXPECT_EQ(result.code, 0) << result.out;
}

TEST_F(SilentRun, AnUnknownNameEndsWith6AndInstallsNothing)
{
    const ProgramResult result = Run({"/silent", "Orbisynth;Nosuch;;Other"});
    EXPECT_EQ(result.code, 6) << result.out;
    EXPECT_TRUE(Holds(result.out, "Error: No plugins are named Nosuch and Other.\n")) << result.out;
    // A run that writes nothing makes no folder either.
    EXPECT_EQ(FindListing(mRoot), "");
}

TEST_F(SilentRun, OnlyARunThatDidItsWorkSaysAllFinished)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> words;
        int code;
    };
    const Case cases[] = {
        {"done", [] {}, {"/silent", "Zyxt"}, 0},
        {"no server at the first start", [this] { NoServer(); }, {"/silent", "Zyxt"}, 2},
        {"usage", [] {}, {"/silent", "/help"}, 3},
        {"a package answering 404",
         [this] {
             MakeSite("finished-404", "finished-404", {"PKG/Presets/global/Presets_global_17.06b.pkg"});
             UseSite("finished-404");
         },
         {"/silent", "Beatwright"},
         4},
        {"nothing to uninstall, and no list", [this] { NoServer(); }, {"/silent", "/uninstall"}, 0},
        {"a file in place of the settings folder",
         [this] {
             std::filesystem::create_directories(std::filesystem::path(mSettings).parent_path());
             WriteBytes(mSettings, "not a folder");
         },
         {"/silent", "/uninstall"},
         5},
        {"an unknown name", [] {}, {"/silent", "Nosuch"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // fresh folders for each run
        c.prepare();
        const ProgramResult result = Run(c.words);
        EXPECT_EQ(result.code, c.code) << result.out;
        EXPECT_EQ(Holds(result.out, "All finished."), c.code == 0) << result.out;
        // No prompt of our own: the shell prints its prompt after the program.
        EXPECT_FALSE(result.out.ends_with("> ")) << result.out;
    }
}

// With nothing installed an uninstallation has nothing to write: it ends at once with 0 and
// makes no folder, whoever runs it, and needs no plug-in folder writable.
TEST_F(SilentRun, AnUninstallationWithNothingInstalledEndsAtOnceAndMakesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> words;
        bool noServer = false;
        // Run by a user who cannot write the root: "nobody" when the tests run as root.
        bool cannotWriteRoot = false;
    };
    const Case cases[] = {
        {"on a fresh root", {"/silent", "/uninstall"}},
        {"a plug-in named", {"/silent", "/uninstall", "Zyxt"}},
        {"without a server", {"/silent", "/uninstall"}, /*noServer=*/true},
        {"by a user who cannot write the root", {"/silent", "/uninstall"}, false, /*cannotWriteRoot=*/true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // fresh folders for each run
        if (c.noServer)
            NoServer();
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), BuiltProgram(VANTREEL_PROGRAM));
        if (c.cannotWriteRoot && geteuid() == 0) {
            for (const std::string& folder : {mData, mRuntime})
                ASSERT_EQ(lchown(folder.c_str(), 65534, 65534), 0) << folder;
            AsNobody(words);
        } else if (c.cannotWriteRoot) {
            ASSERT_EQ(chmod(mRoot.c_str(), 0555), 0);
        }
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        const ProgramResult result = Finish(child, out);
        chmod(mRoot.c_str(), 0755);
        EXPECT_EQ(result.code, 0) << result.out;
        EXPECT_TRUE(Holds(result.out, "All finished.")) << result.out;
        EXPECT_FALSE(Holds(result.out, "Error: ")) << result.out;
        EXPECT_EQ(FindListing(mRoot), "");
        EXPECT_FALSE(Holds(ReadBytes(mSettings + "/log.txt"), "Fixing folder permissions"))
            << ReadBytes(mSettings + "/log.txt");
    }
}

TEST_F(SilentRun, APackageAnswering404EndsWith4AndStopsTheThreads)
{
    // The version mode starts at "Latest + beta": the beta package is the one fetched.
    const std::string missing = "PKG/Presets/global/Presets_global_17.06b.pkg";
    MakeSite("silent-404", "silent-404", {missing});
    UseSite("silent-404");
    // A hang guard: some seconds here. The 404 itself ends the run, not the idle limit.
    EXPECT_LT(RunFailingWith4({"/silent", "Beatwright"}), 120);
}

// The plug-in binaries a listing of the plug-in folders holds.
// The paths of a FindListing, one a line.
std::string PathsOnly(const std::string& listing)
{
    std::string paths;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        paths += line.substr(0, line.find(' ')) + "\n";
    return paths;
}

int CountBinaries(const std::string& listing)
{
    int count = 0;
    for (size_t at = 0; (at = listing.find(".so f ", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

TEST_F(SilentRun, ADiskFullMidInstallationEndsWith4AndLeavesNoBundleUnknown)
{
    // The plug-in root on a tmpfs of 32 KiB, in a mount namespace of the run's own: the VST and
    // VST3 bundles fit, the AU ones do not. What the run wrote is copied back below the real root.
    if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "mounting a small file system needs root and mount namespaces";
    const std::string keep = FreshFolder("-keep");
    const std::string script = "mount -t tmpfs -o size=32k vantreel-full \"$1\" || exit 99\n"
                               "\"$2\" /silent\ncode=$?\n"
                               "cp -a \"$1/.\" \"$3/\" && umount \"$1\" && cp -a \"$3/.\" \"$1/\"\n"
                               "exit $code\n";
    const auto runOnFullDisk = [&] {
        std::filesystem::remove_all(keep);
        std::filesystem::create_directories(keep);
        int out = -1;
        const pid_t child = StartWith(
            {"unshare", "-m", "sh", "-c", script, "sh", mRoot, BuiltProgram(VANTREEL_PROGRAM), keep},
            mEnvironment, &out);
        return Finish(child, out);
    };
    const std::string settings = mSettings + "/SettingsPlugins.xml";
    for (const bool uninstallFirst : {true, false}) {
        SCOPED_TRACE(uninstallFirst ? "then an uninstallation" : "then a rerun");
        SetUp();
        const ProgramResult full = runOnFullDisk();
        if (full.code == 99)
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        EXPECT_EQ(full.code, 4) << full.out;
        EXPECT_FALSE(Holds(full.out, "All finished.")) << full.out;
        // One line gives the reason.
        const size_t error = full.out.find("Error: ");
        ASSERT_NE(error, std::string::npos) << full.out;
        EXPECT_EQ(full.out.find("Error: ", error + 1), std::string::npos) << full.out;
        EXPECT_TRUE(
            Holds(full.out.substr(error, full.out.find('\n', error) - error), "No space left on device"))
            << full.out;
        // Complete bundles stayed behind, and they are known.
        EXPECT_GE(CountBinaries(Plugins()), 6) << Plugins();
        EXPECT_FALSE(Holds(ReadBytes(settings), "Installed=\"0\"")) << ReadBytes(settings);

        ProgramResult next = Run(uninstallFirst ? std::vector<std::string>{"/silent", "/uninstall"}
                                                : std::vector<std::string>{"/silent"});
        EXPECT_EQ(next.code, 0) << next.out;
        EXPECT_EQ(CountBinaries(Plugins()), uninstallFirst ? 0 : 12) << Plugins();
        if (!uninstallFirst) {
            next = Run({"/silent", "/uninstall"});
            EXPECT_EQ(next.code, 0) << next.out;
            EXPECT_EQ(CountBinaries(Plugins()), 0) << Plugins();
        }
    }
}

// A suite of its own: it runs the installation once for every step of placing the plug-ins.
class SilentRunKilled : public SilentRun
{};

// Killed at each rename or folder creation in the plug-in folders (strace injects SIGKILL
// there), an installation may leave staging folders holding whole binaries under hidden names;
// the uninstallation after it leaves nothing of the plug-in.
TEST_F(SilentRunKilled, AnInstallationKilledWhilePlacingLeavesNothingAfterTheUninstallation)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const std::string trace = FreshFolder("-trace") + "/trace.txt";
    // LeakSanitizer cannot work under ptrace.
    if (const char* options = std::getenv("ASAN_OPTIONS"))
        mEnvironment["ASAN_OPTIONS"] = std::string(options) + ":detect_leaks=0";
    const std::string lib = mRoot + "/usr/local/lib";
    const std::vector<std::string> placing = {"renameat", "renameat2", "mkdirat"};
    const std::string calls = placing[0] + "," + placing[1] + "," + placing[2];
    const auto install = [&](const std::vector<std::string>& strace) {
        std::vector<std::string> words = {"strace", "-f", "-qq", "-e", "signal=none", "-y", "-o", trace};
        words.insert(words.end(), strace.begin(), strace.end());
        words.insert(words.end(), {BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"});
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        return Finish(child, out);
    };
    // Each run starts as the first did: no plug-in folders, no settings, the packages cached.
    const std::string cache = FreshFolder("-cache");
    const auto fresh = [&] {
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        std::filesystem::remove_all(mSettings);
        std::filesystem::create_directories(mSettings);
        std::filesystem::copy(cache, mSettings + "/PKG", std::filesystem::copy_options::recursive);
    };

    // A whole run makes the folders the bundles are placed in: every folder of the plug-in tree
    // that is no bundle and lies in none.
    const ProgramResult whole = install({"-e", "trace=" + calls});
    if (whole.code != 0 && Holds(ReadBytes(trace), "PTRACE"))
        GTEST_SKIP() << "strace may not trace here";
    ASSERT_EQ(whole.code, 0) << whole.out;
    std::filesystem::copy(mSettings + "/PKG", cache, std::filesystem::copy_options::recursive);
    std::set<std::string> folders = {mRoot + "/usr", mRoot + "/usr/local", lib};
    for (auto entry = std::filesystem::recursive_directory_iterator(lib);
         entry != std::filesystem::recursive_directory_iterator(); ++entry) {
        if (!entry->is_directory() || entry->is_symlink())
            continue;
        if (Holds(entry->path().filename().string(), "."))
            entry.disable_recursion_pending();
        else
            folders.insert(entry->path().string());
    }
    ASSERT_GT(folders.size(), 3u) << Plugins();
    // What an uninstallation after a whole run leaves: the plug-in folders, empty.
    ASSERT_EQ(Run({"/silent", "/uninstall"}).code, 0);
    const std::string uninstalled = PathsOnly(Plugins());
    std::vector<std::string> watched = {"-e", "trace=" + calls};
    for (const std::string& folder : folders)
        watched.insert(watched.end(), {"-P", folder});
    fresh();
    ASSERT_EQ(install(watched).code, 0);
    // strace counts each call apart: the n-th of one call is one step.
    std::vector<std::pair<std::string, int>> steps;
    for (const std::string& call : placing) {
        std::ifstream lines(trace);
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += Holds(line, " " + call + "(") ? 1 : 0;
        for (int n = 1; n <= count; ++n)
            steps.emplace_back(call, n);
    }
    ASSERT_GT(steps.size(), 0u) << ReadBytes(trace);

    for (const auto& [call, n] : steps) {
        SCOPED_TRACE("killed at " + call + " " + std::to_string(n));
        fresh();
        std::vector<std::string> killing = watched;
        killing.insert(killing.end(), {"-e", "inject=" + call + ":signal=KILL:when=" + std::to_string(n)});
        // strace ends as its program did: killed, so with no exit code.
        ASSERT_EQ(install(killing).code, -1) << ReadBytes(trace);
        const ProgramResult uninstallation = Run({"/silent", "/uninstall"});
        EXPECT_EQ(uninstallation.code, 0) << uninstallation.out;
        EXPECT_EQ(CountBinaries(Plugins()), 0) << Plugins();
        EXPECT_EQ(PathsOnly(Plugins()), uninstalled) << Plugins();
    }
}

// A window start that took its lists from an offline folder leaves "OfflineDataStartupPath"
// behind when it is ended at its offline box. An offline uninstallation after it, with the disk
// slow (strace delays each removal and rename), removes what it was asked to and nothing more,
// ends finished, and leaves the folder to the next start to load. The slow removals take longer
// in all than "SilentIdleLimit" (a few seconds for one plug-in, more for all), each step far less
// (about a second): work that moves is no stall.
TEST_F(SilentRun, AnOfflineUninstallationLeavesTheStartFolderAndRemovesWhatItWasAskedTo)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    ASSERT_EQ(Run({"/silent"}).code, 0);
    ASSERT_EQ(CountBinaries(Plugins()), 12) << Plugins();
    // The offline folder: the package database this machine saved, and no packages.
    const std::string folder = FreshFolder("-offline");
    std::filesystem::copy_file(mSettings + "/PACKAGEDATABASE.mbx", folder + "/PACKAGEDATABASE.mbx");
    std::filesystem::create_directory(folder + "/PKG");
    const std::string settings = mSettings + "/SettingsPackage.xml";
    const auto startFolder = [&settings] {
        MXmlItem root;
        root.LoadXML(Utf8(settings));
        return Std(root.GetAttribute("OfflineDataStartupPath", ""));
    };
    {
        MXmlItem root;
        root.LoadXML(Utf8(settings));
        MVariant value;
        value.SetString(Utf8(folder));
        root.SetAttribute("OfflineDataStartupPath", value);
        MVariant limit;
        limit.SetString("5");
        root.SetAttribute("SilentIdleLimit", limit);
        root.SaveXML(Utf8(settings), 0);
    }
    ASSERT_EQ(startFolder(), folder);
    NoServer();
    // LeakSanitizer cannot work under ptrace.
    if (const char* options = std::getenv("ASAN_OPTIONS"))
        mEnvironment["ASAN_OPTIONS"] = std::string(options) + ":detect_leaks=0";
    const std::string trace = FreshFolder("-trace") + "/trace.txt";
    struct Case
    {
        std::vector<std::string> words;
        int left; // plug-in binaries
    };
    const Case cases[] = {{{"/silent", "/uninstall", "Zyxt"}, 8}, {{"/silent", "/uninstall"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        // Each removal takes 300 ms more, each rename 800 ms.
        std::vector<std::string> words = {"strace", "-f", "-qq", "-o", trace};
        for (const char* option :
             {"signal=none", "trace=unlinkat,rename,renameat,renameat2", "inject=unlinkat:delay_enter=300000",
              "inject=rename,renameat,renameat2:delay_enter=800000"})
            words.insert(words.end(), {"-e", option});
        words.push_back(BuiltProgram(VANTREEL_PROGRAM));
        words.insert(words.end(), c.words.begin(), c.words.end());
        int out = -1;
        const pid_t child = StartWith(words, mEnvironment, &out);
        const ProgramResult result = Finish(child, out);
        if (result.code != 0 && Holds(ReadBytes(trace), "PTRACE"))
            GTEST_SKIP() << "strace may not trace here";
        ASSERT_TRUE(Holds(ReadBytes(trace), "(DELAYED)")) << ReadBytes(trace);
        EXPECT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
        EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;
        EXPECT_EQ(CountBinaries(Plugins()), c.left) << Plugins();
        if (c.left > 0) {
            EXPECT_FALSE(Holds(Plugins(), "Zyxt")) << Plugins();
        }
        EXPECT_EQ(startFolder(), folder);
    }
}

// A file of an earlier version that an update could not remove (its folder was read-only) stays
// listed in its package's record. The next run of the same command tries its removal again, once,
// and alone, whether or not it updates another package: the package holding it is neither fetched
// nor installed again (the plug-in named needs it not). While the file cannot go (every removal
// in its folder fails with EACCES), each run warns of it once and ends with 0; the first run in
// which it can go removes it and drops it from the record.
TEST_F(SilentRun, AFileOfAnEarlierVersionLeftByAnUpdateIsRetriedOncePerRunAlone)
{
    const bool traced = std::system("strace -V >/dev/null 2>&1") == 0;
    ASSERT_EQ(Run({"/silent", "Orbisynth;Zyxt"}).code, 0);
    // The samples package's zipped folder: where its readme was unpacked.
    std::string readme;
    for (const std::string& top : {mRoot, mData})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
            if (entry.path().filename() == "readme.txt" && entry.path().parent_path().filename() == "Extras")
                readme = entry.path().string();
    ASSERT_FALSE(readme.empty());
    const std::string extras = std::filesystem::path(readme).parent_path().string();
    const std::string old = extras + "/old.txt";
    const std::string record = mSettings + "/Uninstall/Samples_Orbisynth.state";
    const std::string settings = mSettings + "/SettingsPackage.xml";
    // What the update left: the file, with its time and size in the zipped folder's entry.
    const std::string leave = "import sys, xml.etree.ElementTree as ET\n"
                              "tree = ET.parse(sys.argv[1])\n"
                              "for entry in tree.iter('file'):\n"
                              "    if entry.get('name', '').startswith('^'):\n"
                              "        ET.SubElement(ET.SubElement(entry, 'formerlyunpacked'), 'member',\n"
                              "                      path='Extras/old.txt', stamp='1700000000', size='3')\n"
                              "tree.write(sys.argv[1], encoding='utf-8', xml_declaration=True)\n";
    // An update of the presets due: the settings say an older version is installed.
    const std::string older = "import sys, xml.etree.ElementTree as ET\n"
                              "tree = ET.parse(sys.argv[1])\n"
                              "for item in tree.iter('item'):\n"
                              "    if item.get('name') == 'Presets_global':\n"
                              "        item.set('Version', '17.05')\n"
                              "tree.write(sys.argv[1], encoding='utf-8', xml_declaration=True)\n";
    const std::string warning =
        "Warning: The file " + old + " of an earlier version could not be removed: " + std::strerror(EACCES);
    // LeakSanitizer cannot work under ptrace.
    if (const char* options = std::getenv("ASAN_OPTIONS"))
        mEnvironment["ASAN_OPTIONS"] = std::string(options) + ":detect_leaks=0";
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "an update of another package due" : "nothing to update");
        WriteBytes(old, "old");
        std::filesystem::last_write_time(old,
                                         std::filesystem::file_time_type::clock::from_sys(
                                             std::chrono::sys_seconds(std::chrono::seconds(1700000000))));
        int status = -1;
        ASSERT_EQ(
            RunWithStatus("python3 -c " + ShellQuote(leave) + " " + ShellQuote(record) + " 2>&1", status),
            "");
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(Holds(ReadBytes(record), "formerlyunpacked"));
        // Two runs in which it cannot go (when strace can refuse its removal), then one in which it can.
        for (const int refused : {2, 1, 0}) {
            if (refused > 0 && !traced)
                continue;
            SCOPED_TRACE(refused > 0 ? "its removal refused" : "its removal allowed");
            if (update) {
                ASSERT_EQ(
                    RunWithStatus("python3 -c " + ShellQuote(older) + " " + ShellQuote(settings) + " 2>&1",
                                  status),
                    "");
                ASSERT_EQ(status, 0);
            }
            std::filesystem::remove(mSettings + "/log.txt");
            std::vector<std::string> words = {BuiltProgram(VANTREEL_PROGRAM), "/silent", "Zyxt"};
            if (refused > 0)
                words.insert(words.begin(), {"strace", "-f", "-qq", "-o", "/dev/null", "-P", extras, "-e",
                                             "trace=unlinkat", "-e", "inject=unlinkat:error=EACCES"});
            int out = -1;
            const pid_t child = StartWith(words, mEnvironment, &out);
            const ProgramResult result = Finish(child, out);
            const std::string log = ReadBytes(mSettings + "/log.txt");
            EXPECT_EQ(result.code, 0) << result.out << log;
            EXPECT_TRUE(result.out.ends_with("\nAll finished.\n")) << result.out;
            // Never fetched nor installed again for it.
            EXPECT_FALSE(Holds(log, "STARTING DOWNLOAD FOR ITEM Samples_Orbisynth")) << log;
            EXPECT_FALSE(Holds(log, "INSTALLING package " + mSettings + "/PKG/Samples")) << log;
            EXPECT_EQ(LinesStartingWith(result.out, warning).size(), refused > 0 ? 1u : 0u) << result.out;
            EXPECT_EQ(std::filesystem::exists(old), refused > 0) << log;
            EXPECT_EQ(Holds(ReadBytes(record), "formerlyunpacked"), refused > 0) << ReadBytes(record);
            EXPECT_TRUE(std::filesystem::exists(readme));
            if (update) {
                EXPECT_TRUE(Holds(log, "Package Presets_global has update available.")) << log;
            }
        }
    }
}

// The start sweeps from the folders the records install into what a killed run of the engine
// left there: names of the engine's own making (the prefix, a dead process's id, a count). A
// user's entries that merely begin the same way stay, with what they hold.
TEST_F(SilentRun, TheStartSweepsOnlyTheEnginesOwnLeftOvers)
{
    ASSERT_EQ(Run({"/silent", "Zyxt"}).code, 0);
    const std::string folder = mRoot + "/usr/local/lib/vst/Quorvane";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << Plugins();
    // One above the highest process id: no process has it.
    std::string dead = ReadBytes("/proc/sys/kernel/pid_max");
    dead.erase(dead.find_last_not_of("\n") + 1);
    ASSERT_FALSE(dead.empty());
    struct Case
    {
        std::string name;
        bool swept;
    };
    const Case cases[] = {
        {".vantreel-tmp-mine", false},          {".vantreel-tmp-0-1", false},
        {".vantreel-tmp-" + dead, false},       {".vantreel-tmp-" + dead + "-7.bak", false},
        {".vantreel-tmp-" + dead + "-7", true},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directory(folder + "/" + c.name);
        WriteBytes(folder + "/" + c.name + "/notes.txt", "mine");
    }
    const ProgramResult result = Run({"/silent", "Zyxt"});
    EXPECT_EQ(result.code, 0) << result.out;
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(folder + "/" + c.name + "/notes.txt"), !c.swept) << c.name;

    // A record save, or a side file's save in the package cache, killed before its rename leaves
    // its temporary file beside the file: the next start sweeps it too, whatever the run goes on
    // to do (here it installs nothing, and saves no record and no side file).
    const std::string saved[] = {mSettings + "/Uninstall/", mSettings + "/PKG/ROREradozo/binx64/"};
    for (const std::string& folder : saved)
        for (const Case& c : cases)
            WriteBytes(folder + c.name, "<record/>");
    EXPECT_EQ(Run({"/silent", "Nosuch"}).code, 6);
    for (const std::string& folder : saved)
        for (const Case& c : cases)
            EXPECT_EQ(std::filesystem::exists(folder + c.name), !c.swept) << folder << c.name;
}

// A flattening package (the kernel's, its "Kernel" folder flattened into the user's data folder)
// is flattened whatever the folders above its target are named: the user's home with a dot or
// without, below the hidden ".local".
TEST_F(SilentRun, AFlatteningPackageIsFlattenedWhateverTheFoldersAboveItsTargetAreNamed)
{
    static const bool written =
        (WriteChangedSite("flatkernel",
                          [](std::string& text) {
                              const std::string kernel = "content=\"kernel\"";
                              const std::string flat = "ignoresubdirs=\"1\" ";
                              for (size_t at = text.find(kernel); at != std::string::npos;
                                   at = text.find(kernel, at + flat.size() + kernel.size()))
                                  text.insert(at, flat);
                          }),
         true);
    (void)written;
    UseSite("flatkernel");
    for (const char* home : {"jsmith", "j.smith"}) {
        SCOPED_TRACE(home);
        mData = FreshFolder("-home") + "/" + home + "/.local/share";
        mSettings = mData + "/Quorvane/Fetchkin";
        mEnvironment["XDG_DATA_HOME"] = mData;
        const ProgramResult result = Run({"/silent", "Zyxt"});
        ASSERT_EQ(result.code, 0) << result.out;
        ASSERT_TRUE(std::filesystem::is_regular_file(mData + "/Quorvane/libquorvanekernel.so"))
            << FindListing(mData + "/Quorvane");
        EXPECT_FALSE(std::filesystem::exists(mData + "/Quorvane/Kernel"));
        // A repair finds it where it placed it.
        const auto placed = std::filesystem::last_write_time(mData + "/Quorvane/libquorvanekernel.so");
        EXPECT_EQ(Run({"/silent", "Zyxt"}).code, 0);
        EXPECT_EQ(std::filesystem::last_write_time(mData + "/Quorvane/libquorvanekernel.so"), placed);
        EXPECT_FALSE(std::filesystem::exists(mData + "/Quorvane/Kernel"));
    }
}

// A loopback port that nothing listens on: bound, read and closed again.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    close(fd);
    return ntohs(address.sin_port);
}

TEST_F(SilentRun, APackageServerRefusingConnectionsIsWaitedForThenEndsWith4)
{
    // The lists load; every package and side file is asked of a port that refuses. The failed
    // attempts back off (1 s, then 2 s, no longer than the idle limit) until the idle limit ends
    // the run. Nothing before the first attempt lasts: the limit counts the attempts alone.
    const int port = ClosedPort();
    ASSERT_NE(port, 0);
    MakeSiteServing("silent-refused", "https://127.0.0.1:" + std::to_string(port));
    UseSite("silent-refused");
    Settings("SilentIdleLimit=\"8\"");
    RunFailingWith4({"/silent", "Beatwright"});
    const std::string log = ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(log, "attempt 1 of 8 failed, next in 1000 ms")) << log;
    EXPECT_TRUE(Holds(log, "attempt 2 of 8 failed, next in 2000 ms")) << log;
}

// One console line "Error: " that holds every part; the log holds its reason too.
void ExpectOneErrorLine(const ProgramResult& result, const std::string& log,
                        const std::vector<std::string>& parts)
{
    const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
    ASSERT_EQ(errors.size(), 1u) << result.out;
    for (const std::string& part : parts)
        EXPECT_TRUE(Holds(errors[0], part)) << errors[0];
    EXPECT_TRUE(Holds(log, errors[0].substr(7))) << log;
    EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
}

TEST_F(SilentRun, EachServerFaultEndsWithItsCodeAndALineNamingTheFile)
{
    const std::string database = ReadBytes(DemoTree() + "/download/PACKAGEDATABASE.xml");
    // The presets package's first version gets a time that is no date.
    std::string badTime = database;
    const size_t presets = badTime.find(R"(<packages name="Presets_global">)");
    ASSERT_NE(presets, std::string::npos);
    const std::string stamp = R"(time="2026-11-02 10:00:00")";
    const size_t entry = badTime.find(stamp, presets);
    ASSERT_NE(entry, std::string::npos);
    badTime.replace(entry, stamp.size(), R"(time="yesterday")");
    const std::string port = std::to_string(HTTPSServers::Get().port);
    const std::string package = "PKG/Presets/global/Presets_global_17.06b.pkg";
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> replaced;
        std::vector<std::string> removed;
        const char* listPrefix;    // a location before the site: "list500/" answers 500 for the database
        const char* packagePrefix; // the same for the packages' server: "fail500/" answers 500 for all
        int code;
        std::vector<std::string> said; // parts of the one "Error: " line
        // "SilentIdleLimit": only a row whose server is retried ends at it; every other row ends
        // by its fault (or finishes) well within the default.
        int idleLimit = 0;
    };
    const Case cases[] = {
        {"fault-time", {{"PACKAGEDATABASE.xml", badTime}}, {}, "", "", 0, {}},
        {"fault-cut",
         {{"PACKAGEDATABASE.xml", database.substr(0, database.size() / 2)}},
         {},
         "",
         "",
         2,
         {"PACKAGEDATABASE.xml", "damaged or cut short"}},
        {"fault-html",
         {{"PACKAGEDATABASE.xml", "<!DOCTYPE html>\n<html><body>Blocked by policy.</body></html>\n"}},
         {},
         "",
         "",
         2,
         {"PACKAGEDATABASE.xml", "not XML but an HTML page"}},
        {"fault-list-404", {}, {"PRODUCTSX.xml"}, "", "", 2, {"/download/PRODUCTSX.xml", "HTTP status 404"}},
        {"fault-list-500", {}, {}, "list500/", "", 2, {"/download/PACKAGEDATABASE.xml", "HTTP status 500"}},
        {"fault-package-404", {}, {package}, "", "", 4, {"The presets: ", package + " with HTTP status 404"}},
        {"fault-package-500",
         {},
         {},
         "",
         "fail500/",
         4,
         {": Cannot download security info for ", ".pkg.md5 with HTTP status 500"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string list = ReadBytes(DemoTree() + "/download/PRODUCTSX.xml");
        const std::string demo = "https://addons.example.invalid";
        list.replace(list.find(demo), demo.size(),
                     "https://127.0.0.1:" + port + "/" + c.packagePrefix + c.name);
        std::vector<std::pair<std::string, std::string>> replaced = c.replaced;
        replaced.emplace_back("PRODUCTSX.xml", list);
        MakeDemoSite(c.name, replaced, c.removed);
        UseSite(std::string(c.listPrefix) + c.name);
        if (c.idleLimit > 0)
            Settings("SilentIdleLimit=\"" + std::to_string(c.idleLimit) + "\"");
        const ProgramResult result = Run({"/silent", "Beatwright"});
        const std::string log = ReadBytes(mSettings + "/log.txt");
        EXPECT_EQ(result.code, c.code) << result.out << log;
        if (c.code == 0) {
            EXPECT_TRUE(Holds(result.out, "All finished.")) << result.out;
            EXPECT_TRUE(Holds(log, R"(Package Presets_global: version 17.04 skipped, its time "yesterday")"))
                << log;
            EXPECT_TRUE(Holds(Plugins(), "Beatwright.vst3/")) << Plugins();
            continue;
        }
        ExpectOneErrorLine(result, log, c.said);
        // A server that answered is no lost connection.
        EXPECT_FALSE(Holds(result.out, "Could not establish a connection")) << result.out;
    }
}

TEST_F(SilentRun, AFailingLogNeverEndsTheRun)
{
    // A folder where the log goes: the run says so once and does its work.
    std::filesystem::create_directories(mSettings + "/log.txt");
    const ProgramResult result = Run({"/silent", "Zyxt"});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_EQ(LinesStartingWith(result.out, "Warning: The log cannot be written: ").size(), 1u) << result.out;
    EXPECT_TRUE(Holds(result.out, "All finished.")) << result.out;
    EXPECT_TRUE(Holds(Plugins(), "Zyxt.vst3/")) << Plugins();
}

// "/silent Orbisynth" started through wrapper (a shell that changes the child's world first):
// the run must end with 4 and one "Error: " line, which is returned with the whole output.
std::pair<std::string, std::string>
RunWrappedFailingWith4(const std::vector<std::string>& wrapper,
                       const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> words = wrapper;
    words.insert(words.end(), {BuiltProgram(VANTREEL_PROGRAM), "/silent", "Orbisynth"});
    int out = -1;
    const pid_t child = StartWith(words, environment, &out);
    const ProgramResult result = Finish(child, out);
    EXPECT_EQ(result.code, 4) << result.out;
    const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
    EXPECT_EQ(errors.size(), 1u) << result.out;
    return {errors.empty() ? std::string() : errors[0], result.out};
}

TEST_F(SilentRun, AFullHomeDiskEndsWith4AndSaysSo)
{
    // The data folder on a small file system of the child's own, in a mount namespace of its
    // own: the 3 MiB samples package cannot fit, and the log fills up with the rest.
    std::filesystem::create_directories(mData);
    if (std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mount namespace may be made here";
    const auto [error, out] = RunWrappedFailingWith4(
        {"unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=2m tmpfs \"$0\" && exec \"$@\"", mData},
        mEnvironment);
    EXPECT_TRUE(Holds(error, "disk is full")) << error;
    EXPECT_TRUE(Holds(error, "Samples_Orbisynth")) << error;
}

TEST_F(SilentRun, TooFewOpenFilesEndWith4AndOneLineWithTheCause)
{
    if (kUnderAddressSanitizer)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors that a limit of 12 leaves none of";
    const auto [error, out] =
        RunWrappedFailingWith4({"sh", "-c", "ulimit -n 12 && exec \"$@\"", "sh"}, mEnvironment);
    // Where the descriptors run out first depends on the threads' timing (the download, or the
    // start-up's repair of the plug-in folders): either way the one line names the cause.
    EXPECT_TRUE(Holds(error, "Too many open files")) << error << "\n" << ReadBytes(mSettings + "/log.txt");
    // No question's text, no advice, no attempt by attempt report.
    EXPECT_FALSE(Holds(out, "Click Ignore")) << out;
    EXPECT_FALSE(Holds(out, "Could not rewrite file")) << out;
    EXPECT_LT(std::count(out.begin(), out.end(), '\n'), 10) << out;
}

TEST_F(SilentRun, ASlowDownloadThatMovesIsNeverCutOff)
{
    // The packages come at 256 KB/s: under 1 MiB in each 3 s the idle limit allows, but moving.
    // Every other step of the run takes far less than those 3 s.
    MakeSite("silent-crawl", "crawl/silent-crawl");
    UseSite("silent-crawl");
    Settings("SilentIdleLimit=\"3\"");
    const ProgramResult result = Run({"/silent", "Orbisynth"});
    EXPECT_EQ(result.code, 0) << result.out << ReadBytes(mSettings + "/log.txt");
    EXPECT_TRUE(Holds(Plugins(), "Orbisynth.vst3/")) << Plugins();
}

TEST_F(SilentRun, StartsNoProgram)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const std::string trace = FreshFolder("-trace") + "/trace.txt";
    // LeakSanitizer cannot work under ptrace.
    if (const char* options = std::getenv("ASAN_OPTIONS"))
        mEnvironment["ASAN_OPTIONS"] = std::string(options) + ":detect_leaks=0";
    int out = -1;
    const pid_t child = StartWith({"strace", "-f", "-qq", "-e", "trace=execve", "-e", "signal=none", "-o",
                                   trace, BuiltProgram(VANTREEL_PROGRAM), "/silent", "Beatwright"},
                                  mEnvironment, &out);
    const ProgramResult result = Finish(child, out);
    const std::string calls = ReadBytes(trace);
    if (result.code != 0 && Holds(calls, "PTRACE"))
        GTEST_SKIP() << "strace may not trace here";
    EXPECT_EQ(result.code, 0) << result.out;
    std::istringstream lines(calls);
    int programs = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!Holds(line, "execve("))
            continue;
        ++programs;
        EXPECT_TRUE(Holds(line, std::string("execve(\"") + BuiltProgram(VANTREEL_PROGRAM) + "\"")) << line;
    }
    EXPECT_EQ(programs, 1) << calls;
}

} // namespace

namespace {

// The nginx master of the test servers and its workers, by the ids in /proc.
std::vector<pid_t> NginxProcesses()
{
    std::vector<pid_t> found;
    const pid_t master = std::atoi(ReadBytes(HTTPSServers::Get().work + "/nginx.pid").c_str());
    if (master <= 0)
        return found;
    found.push_back(master);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string stat = ReadBytes(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // "pid (name) state ppid ..."
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == master)
            found.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return found;
}

bool PortAnswers(int port)
{
    const std::string probe = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port);
    return std::system(("bash -c " + ShellQuote(probe) + " 2>/dev/null").c_str()) == 0;
}

// A suite of its own (under CTest a process with its own servers): it kills their nginx, and
// starts it again.
class SilentRunInterrupted : public SilentRun
{};

TEST_F(SilentRunInterrupted, NginxKilledMidDownloadEndsWith4AndTheNextRunResumes)
{
    const std::string samples = "PKG/Samples/Orbisynth/Samples_Orbisynth_17.05.pkg";
    // The slow location sends 4 MB/s: the 3 MiB samples package takes most of a second.
    MakeSite("silent-cut", "slow/silent-cut");
    UseSite("silent-cut");
    // Waits out the refused connections once nginx is gone; far longer than any step before.
    Settings("SilentIdleLimit=\"5\"");
    int out = -1;
    const pid_t child =
        StartWith({BuiltProgram(VANTREEL_PROGRAM), "/silent", "Orbisynth"}, mEnvironment, &out);
    const std::string partial = mSettings + "/" + samples;
    std::error_code error;
    for (int i = 0; i < 4000; ++i) {
        const auto size = std::filesystem::file_size(partial, error);
        if (!error && size >= 1048576)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const pid_t process : NginxProcesses())
        SignalTestChild(process, SIGKILL);
    const ProgramResult cut = Finish(child, out);
    EXPECT_EQ(cut.code, 4) << cut.out;
    const auto kept = std::filesystem::file_size(partial, error);
    ASSERT_FALSE(error) << "the partial package was not kept";
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(kept % 1048576, 0u) << "only verified whole MiB stay";

    // nginx again on the same configuration; the next run fetches only the rest.
    const std::string work = HTTPSServers::Get().work;
    int nginxOut = -1;
    const pid_t nginx = StartWith({"/usr/sbin/nginx", "-c", work + "/nginx.conf", "-p", work}, {}, &nginxOut,
                                  ErrorChannel::Inherited);
    for (int i = 0; i < 500 && !PortAnswers(HTTPSServers::Get().port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const ProgramResult resumed = Run({"/silent", "Orbisynth"});
    // The servers are left as the test found them, for the suites after it when the program runs
    // whole: this nginx serves until the program ends (its output, none, is never read).
    ForgetTestChild(nginx);
    OwnTestChild(nginx, TestChildLifetime::Program);
    EXPECT_EQ(resumed.code, 0) << resumed.out;
    EXPECT_TRUE(Holds(ReadBytes(work + "/access.log"),
                      "/silent-cut/download/" + samples + " 206 \"bytes=" + std::to_string(kept) + "-"))
        << ReadBytes(work + "/access.log");
    EXPECT_TRUE(Holds(Plugins(), "Orbisynth.vst3/"));
}

} // namespace
