// Random sequences of steps through the real program: installations, updates to a newer tree,
// repairs, uninstallations, changes of the VST3 folder (a new one, back again, the same one
// through a link or with doubled or trailing slashes, one that is away for a while), files the
// user adds or edits, another maker's bundles of our names, and runs killed or failing with EIO
// at a chosen rename, write or sync. After every step the invariants of what is ours and what is
// not are checked against the disk:
// - every byte the user or another maker put down is still below the sandbox, in place, or where
//   a "Warning: Moved …" line of that run moved it, or (another maker's bundle holding a binary)
//   moved whole out of the folders hosts scan where a "Warning: Replaced …" line of that run says;
// - a run that ended 0 printed "All finished.", saved its settings, and every plug-in it was asked
//   for has its binary of ours in each folder of its formats, of the version the settings name;
//   one that did not end 0 printed an "Error: " line (a killed run prints nothing);
// - after an uninstallation that ended 0 no binary of ours of the plug-ins it was asked to remove
//   is in any plug-in folder, the current VST3 folder or an earlier one;
// - nothing was written outside the sandbox.
// VANTREEL_SCENARIO_SEED and VANTREEL_SCENARIO_SEQUENCES choose the sequences (sequence i of a
// seed is generated from seed + i), VANTREEL_SCENARIO_STEPS replays a list of steps a failure
// printed, VANTREEL_SCENARIO_LEAVE_OUT names kinds of steps the generator leaves out ("plant",
// "vst3-link", "fault-kill", ...), VANTREEL_SCENARIO_VERBOSE prints every step and how its run
// ended. scripts/scenarios searches with random seeds.
#include "tests/app/ProgramTestSupport.h"
#include "tests/app/SandboxFiles.h"
#include "tests/app/ShimSettings.h"
#include "tests/app/XmlTextEdits.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kScenarioPlugins[] = {"Orbisynth", "Zyxt", "Beatwright"};
constexpr char kOurLabel[] = "ROREradozo_binx64 ";

// A plug-in format: its folder below the root's lib folder ("" the VST3 folder of the settings)
// and its bundles' extension.
struct PluginFormat
{
    const char* folder;
    const char* extension;
};
constexpr PluginFormat kFormats[] = {
    {"vst/Quorvane", ".vst"}, {"", ".vst3"}, {"components", ".component"}, {"aax/Quorvane", ".aaxplugin"}};

// The trees served in turn, each with a later newest version of the plug-in package whose bundles
// add, drop and keep files, and a kernel that adds files: 17.06b (beta), 17.07, 17.08.
constexpr const char* kTrees[] = {"scenario0617", "scenario0717", "scenario0817"};
constexpr const char* kNewest[] = {"17.06b", "17.07", "17.08"};
const std::map<std::string, std::vector<std::string>> kBundleFiles = {
    {"17.06b", {"Contents/Resources/info.txt", "Contents/Resources/old.png"}},
    {"17.07", {"Contents/Resources/info.txt", "Contents/Resources/new.png"}},
    {"17.08", {"Contents/Resources/new.png", "Contents/sub/deep.txt"}},
};

void WriteScenarioTrees()
{
    std::string bundleFiles;
    for (const auto& [version, files] : kBundleFiles) {
        bundleFiles += (bundleFiles.empty() ? "" : ";") + version + "=";
        for (size_t i = 0; i < files.size(); ++i)
            bundleFiles += (i == 0 ? "" : ",") + files[i];
    }
    for (size_t tree = 0; tree < std::size(kTrees); ++tree) {
        const std::string site = WriteChangedSite(kTrees[tree], [&](std::string& text) {
            for (const char* arch : {"archmax", "archmin"})
                Replace(text, std::string(arch) + "=\"avx2\" content=\"kernel\"",
                        std::string(arch) + "=\"avx2\" content=\"kernel\" "
                                            "addfiles=\"17.07=Kernel/notes.txt;17.08=Kernel/notes.txt,"
                                            "Kernel/more.txt\"");
            const std::string versions[] = {"17.04;17.05", "17.04;17.05;17.07", "17.04;17.05;17.07;17.08"};
            Replace(text, "versions=\"17.04;17.05\" beta",
                    "filetimes=\"17.07=2027-01-04 10:00:00;17.08=2027-02-04 10:00:00\" bundlefiles=\"" +
                        bundleFiles + "\" versions=\"" + versions[tree] + "\" beta");
        });
        DateVersionLater(site);
        DateVersionLater(site, "17\\.08", "2027-02-04 10:00:00");
    }
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& between)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : between) + part;
    return text;
}

// The steps of a list "step | step | …".
std::vector<std::string> StepsOf(const std::string& list)
{
    std::vector<std::string> steps;
    for (size_t from = 0; from <= list.size();) {
        const size_t end = std::min(list.find('|', from), list.size());
        const std::string step = Joined(Words(list.substr(from, end - from)), " ");
        if (!step.empty())
            steps.push_back(step);
        from = end + 1;
    }
    return steps;
}

std::string ReadIfThere(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error)) ? ReadBytes(path) : std::string();
}

// The path with links, ".", ".." and doubled slashes resolved as far as it exists.
std::string Resolved(const std::string& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::path(path).lexically_normal().string() : resolved.string();
}

bool IsBelowFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The plug-in whose binary of ours these bytes are ("" none): the tree labels each file with its
// package, version and name.
std::string OursOf(const std::string& bytes)
{
    if (!bytes.starts_with(kOurLabel))
        return "";
    const size_t version = bytes.find(' ', sizeof kOurLabel - 1);
    for (const char* plugin : kScenarioPlugins)
        if (version != std::string::npos && bytes.compare(version + 1, std::strlen(plugin), plugin) == 0 &&
            bytes.size() == 4096)
            return plugin;
    return "";
}

// A regular file (not a link) below 1 MiB: one a test reads whole.
bool IsSmallFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error)) && fs::file_size(path, error) < 1048576 &&
           !error;
}

// Every file below the folders whose bytes pass the test, sorted by path.
std::vector<std::string> FilesBelow(const std::vector<std::string>& folders,
                                    const std::function<bool(const std::string&)>& test)
{
    std::vector<std::string> found;
    for (const std::string& folder : folders)
        for (const std::string& file : FilesIn(folder))
            if (const std::string path = folder + "/" + file; IsSmallFile(path) && test(ReadBytes(path)))
                found.push_back(path);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// What the user or another maker put down: its bytes and where they are now.
struct PutDown
{
    std::string path;
    std::string bytes;
    std::string what;   // for the failure's message
    std::string bundle; // another maker's bundle with a binary that holds it ("" none)
    std::string home;   // where it was put down, or last moved to by a warning's word
};

// What the steps so far left, as the test knows it without asking the program.
struct Model
{
    size_t tree = 0;
    std::set<std::string> installed; // asked for by a run that ended 0, not removed since
    std::string vst3 = "system";     // the VST3 folder's setting
    std::string awayFrom, awayAt;    // a VST3 folder the user moved away, and where it is
    std::vector<PutDown> putDown;
    std::set<std::string> foreignBundles; // another maker's bundles with a binary, where they are
    int steps = 0;
};

// A run's result with what the test asked of it.
struct RunOutcome
{
    ProgramResult result;
    std::vector<std::string> words;
    bool killAllowed = false;
    std::string fault; // the shim's line for the fault it set ("" none came)
};

class VantreelScenario : public ServedProgramTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ServedProgramTest::SetUp();
        static const bool written = (WriteScenarioTrees(), true);
        (void)written;
    }

    // Runs the sequences of the test's block and reports each failing one.
    void RunBlock(int block)
    {
        const char* seedSetting = std::getenv("VANTREEL_SCENARIO_SEED");
        const char* countSetting = std::getenv("VANTREEL_SCENARIO_SEQUENCES");
        const char* stepsSetting = std::getenv("VANTREEL_SCENARIO_STEPS");
        const char* leaveOut = std::getenv("VANTREEL_SCENARIO_LEAVE_OUT");
        const bool chosen = seedSetting != nullptr || stepsSetting != nullptr;
        mLeftOut = Words(std::regex_replace(leaveOut != nullptr ? leaveOut : "", std::regex(","), " "));
        if (chosen && block != 0)
            GTEST_SKIP() << "a chosen seed or list runs in the first block";
        const unsigned long seed =
            seedSetting != nullptr ? std::strtoul(seedSetting, nullptr, 10) : kCISeed + 1000ul * block;
        const int count = countSetting != nullptr ? std::atoi(countSetting) : kCISequences;
        if (stepsSetting != nullptr) {
            RunSequence(seed, StepsOf(stepsSetting));
            return;
        }
        for (int i = 0; i < count; ++i)
            RunSequence(seed + static_cast<unsigned long>(i), {});
    }

private:
    // The CI's sequences: a fixed seed, and a count per block that keeps a block within a few
    // minutes under AddressSanitizer on a loaded machine.
    static constexpr unsigned long kCISeed = 131;
    static constexpr int kCISequences = 6;
    static constexpr int kStepsPerSequence = 12;

    // One sequence: generated from the seed when steps is empty, else those steps.
    void RunSequence(unsigned long seed, std::vector<std::string> steps)
    {
        const bool generate = steps.empty();
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        mModel = Model();
        mBase = FreshFolder("-scenario");
        mRoot = mBase + "/root";
        mData = mBase + "/data";
        mSettings = mData + "/Quorvane/Fetchkin";
        fs::create_directories(mRoot);
        fs::create_directories(mData);
        mEnvironment["VANTREEL_ROOT"] = mRoot;
        mEnvironment["XDG_DATA_HOME"] = mData;
        // A home of the sequence's own: the test's home is outside, and stays as it was.
        for (const auto& [name, below] :
             std::map<std::string, std::string>{{"HOME", ""},
                                                {"XDG_CACHE_HOME", "/.cache"},
                                                {"XDG_STATE_HOME", "/.local/state"},
                                                {"XDG_CONFIG_HOME", "/.config"}}) {
            fs::create_directories(mBase + "/home" + below);
            mEnvironment[name] = mBase + "/home" + below;
        }
        SetShim(mEnvironment, "", {});
        UseSite(kTrees[0]);
        mOutside = OutsideSnapshot();
        std::vector<std::string> done;
        for (size_t i = 0; generate ? i < kStepsPerSequence + 2 : i < steps.size(); ++i) {
            if (generate)
                steps.push_back(i < kStepsPerSequence    ? NextStep(random)
                                : i == kStepsPerSequence ? (mModel.awayFrom.empty() ? "install all" : "back")
                                                         : "uninstall all");
            done.push_back(steps[i]);
            ++mModel.steps;
            RunOutcome outcome;
            std::string broken;
            try {
                broken = PerformStep(steps[i], outcome);
            } catch (const std::exception& e) {
                broken = std::string("the step could not be taken: ") + e.what();
            }
            if (std::getenv("VANTREEL_SCENARIO_VERBOSE") != nullptr)
                std::cout << "  step " << i + 1 << " \"" << steps[i] << "\""
                          << (outcome.words.empty() ? std::string()
                                                    : ": ended " + std::to_string(outcome.result.code))
                          << (outcome.fault.empty()
                                  ? std::string()
                                  : ", " + outcome.fault.substr(0, outcome.fault.size() - 1))
                          << "\n";
            if (broken.empty())
                continue;
            std::string output =
                outcome.words.empty()
                    ? std::string("(no run)\n")
                    : "vantreel " + Joined(outcome.words, " ") + " ended " +
                          std::to_string(outcome.result.code) +
                          "\n--- fault: " + (outcome.fault.empty() ? std::string("none\n") : outcome.fault) +
                          "--- output:\n" + outcome.result.out + "--- standard error:\n" + outcome.result.err;
            // The sandbox's long path once, and short below it.
            const auto shortened = [this](std::string text) {
                for (size_t at; (at = text.find(mBase)) != std::string::npos;)
                    text.replace(at, mBase.size(), "<sandbox>");
                return text;
            };
            ADD_FAILURE() << "scenario failed: seed " << seed << ", step " << i + 1 << " \"" << steps[i]
                          << "\": " << shortened(broken) << "\n<sandbox> is " << mBase << "\n"
                          << shortened(output) << "--- steps (replay: VANTREEL_SCENARIO_SEED=" << seed
                          << " VANTREEL_SCENARIO_SEQUENCES=1 VANTREEL_SCENARIO_LEAVE_OUT='"
                          << Joined(mLeftOut, " ") << "', or VANTREEL_SCENARIO_STEPS='" << Joined(done, " | ")
                          << "')";
            return;
        }
        std::cout << "scenario passed: seed " << seed << ", " << done.size() << " steps\n";
    }

    bool LeftOut(const std::string& step) const
    {
        const std::vector<std::string> words = Words(step);
        for (const std::string& left : mLeftOut)
            if (left == words[0] || (words.size() > 1 && left == words[0] + "-" + words[1]))
                return true;
        return false;
    }

    // The next step for the model's state, drawn from random.
    std::string NextStep(std::mt19937& random)
    {
        const auto pick = [&random](size_t count) {
            return std::uniform_int_distribution<size_t>(0, count - 1)(random);
        };
        const auto names = [&] {
            if (pick(4) == 0)
                return std::string("all");
            std::vector<std::string> chosen;
            while (chosen.empty())
                for (const char* plugin : kScenarioPlugins)
                    if (pick(2) == 0)
                        chosen.push_back(plugin);
            return Joined(chosen, ";");
        };
        const auto plugin = [&] { return std::string(kScenarioPlugins[pick(std::size(kScenarioPlugins))]); };
        const char* const options[] = {"system", "mine", "new", "link", "doubled", "trailing"};
        for (;;) {
            std::string step;
            switch (pick(12)) {
            case 0:
            case 1:
                step = "install " + names();
                break;
            case 2:
                step = mModel.tree + 1 < std::size(kTrees) ? "update " + names() : "";
                break;
            case 3:
                step = "repair " + std::to_string(pick(50));
                break;
            case 4:
                // Mostly what is installed, at times what is not.
                step =
                    "uninstall " +
                    (mModel.installed.empty() || pick(3) == 0
                         ? names()
                         : Joined(std::vector<std::string>(mModel.installed.begin(), mModel.installed.end()),
                                  ";"));
                break;
            case 5:
                step = "vst3 " + std::string(options[pick(std::size(options))]);
                break;
            case 6:
                step = mModel.awayFrom.empty() ? "away " + std::string(options[pick(std::size(options))])
                                               : "back";
                break;
            case 7: {
                const char* const places[] = {"bundle", "bundle", "content"};
                const char* const files[] = {"notes.txt",
                                             "Contents/mynotes.txt",
                                             ".directory",
                                             "Contents/Resources/new.png",
                                             "Contents/sub/deep.txt",
                                             "Contents/Resources/info.txt"};
                const std::string place = places[pick(std::size(places))];
                step = place == "content" ? "userfile content " + std::to_string(pick(2)) + " " +
                                                std::string(pick(2) == 0 ? "notes.txt" : "more.txt")
                                          : "userfile bundle " + plugin() + " " + std::to_string(pick(4)) +
                                                " " + files[pick(std::size(files))];
                break;
            }
            case 8:
                step = "edit " + std::to_string(pick(50)) + (pick(2) == 0 ? " same" : " other");
                break;
            case 9: {
                const char* const kinds[] = {"ourname", "othername", "otherarch", "none"};
                step = "plant " + std::string(kinds[pick(std::size(kinds))]) + " " + plugin() + " " +
                       (pick(2) == 0 ? "components" : "vst3");
                break;
            }
            default: {
                const char* const calls[] = {"rename", "write", "sync"};
                const size_t call = pick(std::size(calls));
                const size_t limits[] = {30, 60, 12};
                const char* const runs[] = {"install", "update", "uninstall"};
                std::string run = runs[pick(std::size(runs))];
                if (run == "update" && mModel.tree + 1 >= std::size(kTrees))
                    run = "install";
                step = "fault " + std::string(pick(2) == 0 ? "kill" : "eio") + " " + calls[call] + " " +
                       std::to_string(1 + pick(limits[call])) + " " + run + " " + names();
                break;
            }
            }
            if (!step.empty() && !LeftOut(step))
                return step;
        }
    }

    std::string Lib(const std::string& below = "") const
    {
        return mRoot + "/usr/local/lib" + (below.empty() ? "" : "/" + below);
    }
    // The VST3 folder a setting names, as the settings spell it ("" none).
    std::string Vst3Setting(const std::string& option) const
    {
        if (option == "system")
            return "";
        if (option == "new")
            return Lib("vst3new");
        if (option == "link")
            return Lib("myvst3link");
        if (option == "doubled")
            return Lib() + "//myvst3";
        if (option == "trailing")
            return Lib("myvst3/");
        return Lib("myvst3");
    }
    // The folder it is.
    std::string Vst3Folder(const std::string& option) const
    {
        return option == "system" ? Lib("vst3/Quorvane") : option == "new" ? Lib("vst3new") : Lib("myvst3");
    }
    std::string FormatFolder(const PluginFormat& format) const
    {
        return *format.folder == '\0' ? Vst3Folder(mModel.vst3) : Lib(format.folder);
    }
    bool IsCompanyFolder(const std::string& folder) const { return folder.ends_with("/Quorvane"); }
    std::string Bundle(const std::string& plugin, const PluginFormat& format) const
    {
        return FormatFolder(format) + "/" + plugin + format.extension;
    }
    // The folders other makers and the user share, where a file is ours only when a record
    // proves it.
    std::vector<std::string> SharedFolders() const
    {
        std::vector<std::string> shared = {Lib("components"), mData + "/Quorvane/Kernel",
                                           mData + "/Quorvane/Samples"};
        if (mModel.vst3 != "system")
            shared.push_back(Vst3Folder(mModel.vst3));
        return shared;
    }

    // Every entry outside the sandbox the program could write by mistake: the test's home and
    // the system's plug-in folders.
    std::set<std::string> OutsideSnapshot() const
    {
        std::set<std::string> entries;
        const char* home = std::getenv("HOME");
        for (const std::string& folder :
             {std::string(home != nullptr ? home : "/nonexistent"), std::string("/usr/local/lib/vst"),
              std::string("/usr/local/lib/vst3"), std::string("/usr/local/lib/components"),
              std::string("/usr/local/lib/aax")}) {
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(folder, error);
                 !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
                std::error_code ignored;
                entries.insert(it->path().string() + " " +
                               std::to_string(it->is_regular_file(ignored) ? it->file_size(ignored) : 0));
            }
        }
        return entries;
    }

    // The bytes a step of the user's puts down: unique in the sequence, of the size.
    std::string UsersBytes(const std::string& what, size_t size) const
    {
        std::string bytes = "the user's " + what + ", step " + std::to_string(mModel.steps) + "\n";
        bytes.resize(std::max(size, bytes.size()), '.');
        return bytes;
    }
    void PutDownAt(const std::string& path, const std::string& bytes, const std::string& what,
                   const std::string& bundle = "")
    {
        WriteAt(path, bytes);
        std::erase_if(mModel.putDown, [&](const PutDown& earlier) { return earlier.path == path; });
        mModel.putDown.push_back({path, bytes, what, bundle, path});
    }
    // The user's own removal of what stands at path.
    void RemoveTree(const std::string& path)
    {
        fs::remove_all(path);
        std::erase_if(mModel.putDown, [&](const PutDown& file) {
            return file.path == path || IsBelowFolder(file.path, path);
        });
        mModel.foreignBundles.erase(path);
    }
    // The user moves a folder: what was put down in it goes along.
    void MoveFolder(const std::string& from, const std::string& to)
    {
        fs::rename(from, to);
        for (PutDown& file : mModel.putDown) {
            if (IsBelowFolder(file.path, from))
                file.path = to + file.path.substr(from.size());
            if (IsBelowFolder(file.home, from))
                file.home = to + file.home.substr(from.size());
            if (IsBelowFolder(file.bundle, from) || file.bundle == from)
                file.bundle = to + file.bundle.substr(from.size());
        }
        std::set<std::string> bundles;
        for (const std::string& bundle : mModel.foreignBundles)
            bundles.insert(IsBelowFolder(bundle, from) ? to + bundle.substr(from.size()) : bundle);
        mModel.foreignBundles = bundles;
    }

    std::vector<std::string> RunWords(const std::string& kind, const std::string& names) const
    {
        std::vector<std::string> words = {"/silent"};
        if (kind == "uninstall")
            words.push_back("/uninstall");
        if (names != "all")
            words.push_back(names);
        return words;
    }

    // Performs one step and checks the invariants after it: "" when they hold, else the broken one.
    std::string PerformStep(const std::string& step, RunOutcome& outcome)
    {
        const std::vector<std::string> w = Words(step);
        const std::string& kind = w[0];
        if (kind == "install" || kind == "update" || kind == "uninstall" || kind == "repair" ||
            kind == "fault") {
            std::string runKind = kind, names = w.size() > 1 ? w[1] : "all";
            std::string repaired;
            if (kind == "repair") {
                names = "all";
                runKind = "install";
                std::vector<std::string> folders;
                for (const PluginFormat& format : kFormats)
                    folders.push_back(FormatFolder(format));
                std::vector<std::string> ours = FilesBelow(
                    folders, [](const std::string& bytes) { return bytes.starts_with(kOurLabel); });
                // A killed run's temporary bundles are the next run's to sweep, not to repair.
                std::erase_if(ours, [](const std::string& path) { return Holds(path, "/.vantreel-tmp-"); });
                if (!ours.empty()) {
                    repaired = ours[std::stoul(w[1]) % ours.size()];
                    fs::remove(repaired);
                }
            }
            std::map<std::string, std::string> shim;
            if (kind == "fault") {
                std::string call = w[2];
                std::transform(call.begin(), call.end(), call.begin(), ::toupper);
                shim[(w[1] == "kill" ? "VANTREEL_TEST_KILL_AT_" : "VANTREEL_TEST_FAIL_AT_") + call] = w[3];
                shim["VANTREEL_TEST_FAULT_BELOW"] = mBase;
                shim["VANTREEL_TEST_FAULT_EXCEPT"] =
                    mSettings + "/PKG\n" + mSettings + "/log.txt\n" + mBase + "/home";
                shim["VANTREEL_TEST_FAULT_LOG"] = mBase + "/faults.txt";
                fs::remove(mBase + "/faults.txt");
                runKind = w[4];
                names = w[5];
                outcome.killAllowed = w[1] == "kill";
            }
            if (runKind == "update") {
                if (mModel.tree + 1 < std::size(kTrees))
                    ++mModel.tree;
                UseSite(kTrees[mModel.tree]);
                runKind = "install";
            }
            outcome.words = RunWords(runKind, names);
            SetShim(mEnvironment, BuiltProgram(VANTREEL_TEST_FSSHIM), shim);
            outcome.result = RunApart(outcome.words);
            SetShim(mEnvironment, "", {});
            if (kind == "fault")
                outcome.fault = ReadIfThere(mBase + "/faults.txt");
            return CheckRun(runKind, names, repaired, outcome);
        }
        if (kind == "vst3" || kind == "away") {
            if (kind == "away") {
                const std::string folder = Vst3Folder(mModel.vst3);
                if (mModel.vst3 == "system" || Vst3Folder(w[1]) == folder || !fs::exists(folder))
                    return CheckPutDown({});
                mModel.awayFrom = folder;
                mModel.awayAt = mBase + "/away" + std::to_string(mModel.steps);
                MoveFolder(folder, mModel.awayAt);
            }
            if (!mModel.awayFrom.empty() && Vst3Folder(w[1]) == mModel.awayFrom)
                return CheckPutDown({}); // the user chooses no folder that is away
            mModel.vst3 = w[1];
            if (w[1] == "link" && !fs::is_symlink(Lib("myvst3link"))) {
                fs::create_directories(Lib());
                fs::create_directory_symlink("myvst3", Lib("myvst3link"));
            }
            if (!fs::exists(mSettings + "/SettingsPackage.xml"))
                Settings("");
            SetVst3CustomPath(mSettings + "/SettingsPackage.xml", Vst3Setting(w[1]));
            return CheckPutDown({});
        }
        if (kind == "back") {
            if (!mModel.awayFrom.empty() && !fs::exists(fs::symlink_status(mModel.awayFrom)))
                MoveFolder(mModel.awayAt, mModel.awayFrom);
            mModel.awayFrom.clear();
            return CheckPutDown({});
        }
        if (kind == "userfile") {
            std::string path;
            if (w[1] == "content")
                path = mData + "/Quorvane/" + (w[2] == "0" ? "Kernel/" : "Samples/") + w[3];
            else {
                const PluginFormat& format = kFormats[std::stoul(w[3]) % std::size(kFormats)];
                // In the company's own folders a name a version of ours places is ours by its name.
                if (IsCompanyFolder(FormatFolder(format)))
                    if (w[4] != "notes.txt" && w[4] != "Contents/mynotes.txt" && w[4] != ".directory")
                        return CheckPutDown({});
                const std::string bundle = Bundle(w[2], format);
                if (!fs::is_directory(bundle))
                    return CheckPutDown({});
                path = bundle + "/" + w[4];
                if (fs::exists(fs::symlink_status(path)) && !fs::is_regular_file(fs::symlink_status(path)))
                    return CheckPutDown({});
            }
            std::string bundle;
            for (const std::string& foreign : mModel.foreignBundles)
                if (IsBelowFolder(path, foreign))
                    bundle = foreign;
            PutDownAt(path, UsersBytes("file " + w[w.size() - 1], 40 + mModel.steps), "file " + path, bundle);
            return CheckPutDown({});
        }
        if (kind == "edit") {
            std::vector<std::string> ours = FilesBelow(SharedFolders(), [](const std::string& bytes) {
                return bytes.starts_with(kOurLabel) || bytes.starts_with("Kernel_") ||
                       bytes.starts_with("Samples_");
            });
            // A killed run's hidden staging is the program's, not a place the user edits in.
            std::erase_if(ours, [](const std::string& path) { return Holds(path, "/.vantreel-tmp-"); });
            if (ours.empty())
                return CheckPutDown({});
            const std::string path = ours[std::stoul(w[1]) % ours.size()];
            const size_t size = fs::file_size(path);
            PutDownAt(path, UsersBytes("edit of " + path, w[2] == "same" ? size : size + 7),
                      "edit of " + path);
            return CheckPutDown({});
        }
        if (kind == "plant") {
            if (w[3] == "vst3" && mModel.vst3 == "system")
                return CheckPutDown({});
            const std::string bundle = w[3] == "vst3" ? Bundle(w[2], kFormats[1]) : Bundle(w[2], kFormats[2]);
            RemoveTree(bundle);
            const std::string what = "another maker's " + w[1] + " bundle " + bundle;
            const bool binary = w[1] != "none";
            if (w[1] == "ourname" || w[1] == "othername")
                PutDownAt(bundle + "/Contents/x86_64-linux/" + w[2] + (w[1] == "othername" ? "Pro" : "") +
                              ".so",
                          UsersBytes("binary of " + what, 3000), what, bundle);
            if (w[1] == "otherarch")
                PutDownAt(bundle + "/Contents/aarch64-linux/" + w[2] + ".so",
                          UsersBytes("binary of " + what, 3000), what, bundle);
            PutDownAt(bundle + "/Contents/Info.plist", UsersBytes("plist of " + what, 60), what,
                      binary ? bundle : "");
            PutDownAt(bundle + "/Contents/Resources/logo.png", UsersBytes("logo of " + what, 80), what,
                      binary ? bundle : "");
            if (binary)
                mModel.foreignBundles.insert(bundle);
            return CheckPutDown({});
        }
        return "no such step";
    }

    // The invariants after a run of the kind ("install" or "uninstall") for the names.
    std::string CheckRun(const std::string& kind, const std::string& names, const std::string& repaired,
                         const RunOutcome& outcome)
    {
        const ProgramResult& result = outcome.result;
        if (result.code == -1 && !outcome.killAllowed)
            return "the run was killed or hung, and no step killed it";
        if (result.code == 0 && !result.out.ends_with("\nAll finished.\n"))
            return "the run ended 0 without \"All finished.\"";
        if (result.code != 0 && result.code != -1 && LinesStartingWith(result.err, "Error: ").empty())
            return "the run ended " + std::to_string(result.code) + " without an \"Error: \" line";
        if (std::string broken = CheckPutDown(LinesStartingWith(result.err, "Warning: "), result.code == -1);
            !broken.empty())
            return broken;
        if (const std::set<std::string> outside = OutsideSnapshot(); outside != mOutside) {
            std::string changed;
            for (const std::string& entry : outside)
                if (mOutside.count(entry) == 0)
                    changed += "\n  new or changed: " + entry;
            for (const std::string& entry : mOutside)
                if (outside.count(entry) == 0)
                    changed += "\n  gone or changed: " + entry;
            return "entries outside the sandbox (the home or the system's plug-in folders) changed:" +
                   changed;
        }
        std::vector<std::string> chosen;
        for (const char* plugin : kScenarioPlugins)
            if (names == "all" || Holds(";" + names + ";", ";" + std::string(plugin) + ";"))
                chosen.push_back(plugin);
        if (result.code != 0)
            return "";
        if (kind == "uninstall") {
            for (const std::string& plugin : chosen)
                mModel.installed.erase(plugin);
            for (const std::string& path : BinariesIn(Lib())) {
                const std::string plugin = OursOf(ReadIfThere(path));
                if (std::find(chosen.begin(), chosen.end(), plugin) != chosen.end())
                    return "the uninstallation ended 0, and a binary of ours of " + plugin + " stays at " +
                           path;
            }
            return "";
        }
        for (const std::string& plugin : chosen) {
            mModel.installed.insert(plugin);
            for (const PluginFormat& format : kFormats) {
                const std::string binary =
                    Bundle(plugin, format) + "/Contents/x86_64-linux/" + plugin + ".so";
                const std::string bytes = ReadIfThere(binary);
                if (OursOf(bytes) != plugin)
                    return "the installation ended 0, and " + binary + " is not a binary of ours of " +
                           plugin;
                // The settings say which version is installed: the one placed.
                const std::string version = bytes.substr(
                    sizeof kOurLabel - 1, bytes.find(' ', sizeof kOurLabel - 1) - (sizeof kOurLabel - 1));
                std::smatch saved;
                const std::string settings = ReadIfThere(mSettings + "/SettingsPackage.xml");
                if (!std::regex_search(
                        settings, saved,
                        std::regex("<item name=\"ROREradozo_binx64\"[^>]* Version=\"([^\"]*)\"")) ||
                    saved[1] != version)
                    return "the installation ended 0 and placed " + binary + " of version " + version +
                           ", and the package settings name version " +
                           (saved.empty() ? std::string("none") : std::string(saved[1])) + " installed";
            }
        }
        // The file removed before a repair is back when the version served places it.
        if (!repaired.empty()) {
            const std::vector<std::string>& files = kBundleFiles.at(kNewest[mModel.tree]);
            bool placed = repaired.ends_with(".so");
            for (const std::string& file : files)
                placed = placed || repaired.ends_with("/" + file);
            if (placed && !ReadIfThere(repaired).starts_with(kOurLabel))
                return "the repair ended 0 and did not put back " + repaired;
        }
        return "";
    }

    // Every byte the user and other makers put down is in place, or where one of the warning
    // lines moved it: "" when so, else what is lost.
    std::string CheckPutDown(const std::vector<std::string>& warnings, bool killed = false)
    {
        for (PutDown& file : mModel.putDown) {
            if (ReadIfThere(file.path) == file.bytes)
                continue;
            if (ReadIfThere(file.home) == file.bytes) { // back from where a killed run left it
                file.path = file.home;
                continue;
            }
            // Where its bytes are now, and whether a warning line of the run says so. The lines are
            // parsed by their separators, not by quotes: the sandbox's path holds quotes.
            const std::vector<std::string> places =
                FilesBelow({mBase}, [&file](const std::string& bytes) { return bytes == file.bytes; });
            std::string moved;
            for (const std::string& line : warnings)
                for (const std::string& place : places) {
                    if (!moved.empty())
                        break;
                    const std::string movedPrefix = "Warning: Moved \"", between = "\" to \"";
                    if (const size_t to = line.find(between);
                        line.starts_with(movedPrefix) && to != std::string::npos) {
                        const size_t end = line.find("\": ", to);
                        const std::string from = line.substr(movedPrefix.size(), to - movedPrefix.size());
                        const std::string at = line.substr(
                            to + between.size(),
                            end == std::string::npos ? std::string::npos : end - to - between.size());
                        if (Resolved(from) == Resolved(file.path) && Resolved(at) == Resolved(place))
                            moved = place;
                    }
                    // A bundle ours took the place of (another maker's, or ours holding the user's
                    // edit of our binary), moved whole out of the folders hosts scan: what was below
                    // it is below the place the line names.
                    const std::string replacedPrefix = "Warning: Replaced \"", movedTo = "It was moved to \"";
                    const size_t end = line.find("\": ");
                    const size_t to = end == std::string::npos ? std::string::npos : line.find(movedTo, end);
                    const size_t last = line.rfind("\".");
                    if (line.starts_with(replacedPrefix) && to != std::string::npos &&
                        last != std::string::npos && last > to) {
                        const std::string bundle =
                            Resolved(line.substr(replacedPrefix.size(), end - replacedPrefix.size()));
                        const std::string target =
                            line.substr(to + movedTo.size(), last - to - movedTo.size());
                        const std::string path = Resolved(file.path);
                        if (IsBelowFolder(path, bundle) && !IsBelowFolder(place, Lib()) &&
                            Resolved(target + path.substr(bundle.size())) == Resolved(place))
                            moved = place;
                    }
                }
            // A killed run says nothing: the bytes may wait anywhere below the sandbox for the
            // next run to take them back.
            if (moved.empty() && killed && !places.empty()) {
                file.path = places.front();
                continue;
            }
            if (!moved.empty()) {
                file.home = moved;
                if (!file.bundle.empty() && !IsBelowFolder(moved, file.bundle)) {
                    mModel.foreignBundles.erase(file.bundle); // it went whole
                    file.bundle.clear();
                }
                file.path = moved;
                continue;
            }
            std::string where = " and its bytes are nowhere below the sandbox";
            for (const std::string& path : places)
                where = " and its bytes are at " + path + ", which no warning line of the run names";
            return "what the user or another maker put down is gone: " + file.what + " (at " + file.path +
                   ")" + where;
        }
        return "";
    }

    Model mModel;
    std::string mBase;
    std::set<std::string> mOutside;
    std::vector<std::string> mLeftOut;
};

TEST_P(VantreelScenario, RandomStepsKeepWhatIsNotOursAndPlaceWhatIsAskedFor)
{
    RunBlock(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Blocks, VantreelScenario, testing::Range(0, 3));

} // namespace
