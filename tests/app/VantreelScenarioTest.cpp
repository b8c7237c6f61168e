// Random sequences of steps through the real program: installations, updates to a newer tree,
// repairs, uninstallations (twice in a row while a folder is away), changes of the VST3 folder (a
// new one, back again, the same one through a link or with doubled or trailing slashes, one in the
// home outside the root's lib, one on a disk of its own, one bound at a second place and the bind
// gone), a folder moved away for a while or its disk unmounted with the mount point left and
// mounted again, files the user adds or edits (also with the size and time kept), files of ours
// whose time alone changed, another maker's bundles of our names, a record of the earlier program
// (no digests, no earlier folders), and runs killed or failing with EIO at a chosen rename, write,
// sync, unlink or exchange, with every hard link refused, a file's name on a full disk, the server
// refusing from the n-th connection on, or the kernel's folder failing for good (the rewrite
// question's rule answer). After every step the invariants of what is ours and what is not are
// checked against the disk:
// - every byte the user or another maker put down is still below the sandbox: in place; where a
//   "Warning: Moved …" line of that run moved it out of the way of a file of that name the served
//   version places; for another maker's bundle planted with a binary, moved whole out of the folders
//   hosts scan where a "Warning: Replaced …" line of that run says, or copied whole where the
//   "Error:" line of one only partly removed from its place names the copy; after a killed run,
//   aside beside its place;
// - a run that ended 0 printed "All finished.", saved its settings, and every file of every plug-in
//   installed (asked for by a run that ended 0, not removed since) is the served newest version's in
//   each folder of its formats, with no file of ours of another version in their bundles, and so is
//   the content; one that did not end 0 printed an "Error: " line that gives a cause (a killed run
//   prints nothing); a run with no fault, nothing planted and no folder away ends 0;
// - after an uninstallation that ended 0 no binary of ours of the plug-ins it was asked to remove
//   is in any plug-in folder, the current VST3 folder or an earlier one, and without a warning no
//   file of ours is left in their bundles; while files of ours the record knows are in a folder that
//   is away, no uninstallation of their plug-ins ends 0, and no installation into that folder does;
// - nothing was written outside the sandbox.
// The disk and the binds are mounted in a mount namespace of the test process's own (as root);
// where that cannot be made their steps are left out.
// VANTREEL_SCENARIO_SEED and VANTREEL_SCENARIO_SEQUENCES choose the sequences (sequence i of a
// seed is generated from seed + i), VANTREEL_SCENARIO_STEPS replays a list of steps a failure
// printed, VANTREEL_SCENARIO_LEAVE_OUT names kinds of steps the generator leaves out ("plant",
// "vst3-link", "fault-kill", ...), VANTREEL_SCENARIO_VERBOSE prints every step and how its run
// ended, VANTREEL_SCENARIO_KEEP names a folder a failing sequence's sandbox is copied to, and
// VANTREEL_SCENARIO_KNOWN=stop ends a sequence at a program fault not yet mended, as CI does.
// scripts/scenarios searches with random seeds.
#include "tests/app/ProgramTestSupport.h"
#include "tests/app/SandboxFiles.h"
#include "tests/app/ShimSettings.h"
#include "tests/app/XmlTextEdits.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

#include <cerrno>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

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
    std::string what;      // for the failure's message
    std::string bundle;    // another maker's bundle with a binary that holds it ("" none)
    std::string home;      // where it was put down, or last moved to by a warning's word
    bool timeKept = false; // an edit of a file of ours that kept its size and time
};

// What the steps so far left, as the test knows it without asking the program.
struct Model
{
    size_t tree = 0;
    std::set<std::string> installed; // asked for by a run that ended 0, not removed since
    std::string vst3 = "system";     // the VST3 folder's setting
    std::string awayFrom, awayAt;    // a VST3 folder that is away, and where its files are
    bool awayUnmounted = false;      // away as its disk was unmounted (its mount point stays)
    std::vector<PutDown> putDown;
    std::set<std::string> foreignBundles; // another maker's bundles with a binary, where they are
    // Per VST3 folder the plug-ins whose files of ours a run that ended 0 placed there and that
    // are still there: files the record knows.
    std::map<std::string, std::set<std::string>> placedIn;
    // Per installed plug-in the VST3 folder its bundle was last placed in: a run places only the
    // plug-ins it names, the others stay in the folder they were placed in.
    std::map<std::string, std::string> vst3Of;
    // Installed, and since then one of their bundles replaced by the user, or a run that did not
    // end 0 may have left their files half placed (the package is one for all plug-ins): what is
    // on disk is the next run's that names them to make good.
    std::set<std::string> incomplete;
    bool contentUncertain = false;              // the same for the content, which every installation places
    bool failedBefore = false;                  // a run of the sequence did not end 0
    std::set<std::string> forgotten;            // binaries of ours an earlier program's record lost
    bool digestless = false;                    // the record lost its digests: size and time are all it has
    std::vector<PutDown> disowned;              // edits that kept size and time, put down before that
    bool diskMade = false, diskMounted = false; // the disk of the "disk" folder
    std::string boundFrom;                      // the VST3 folder bound at a second place
    bool bound = false;
    int steps = 0;
};

// A run's result with what the test asked of it.
struct RunOutcome
{
    ProgramResult result;
    std::vector<std::string> words;
    bool killAllowed = false;
    bool faulted = false; // a fault was set for the run
    std::string fault;    // the shim's line for the fault it set ("" none came)
};

// The label and size of a file the tree's version places ("" none).
struct ServedFile
{
    std::string label;
    size_t size = 0;
};

bool IsServed(const std::string& bytes, const ServedFile& served)
{
    return bytes.size() == served.size && bytes.starts_with(served.label);
}

// The files of ours the version places in each bundle of the plug-in, by their paths below it.
std::map<std::string, ServedFile> ServedBundle(const std::string& plugin, const std::string& version)
{
    const std::string label = std::string(kOurLabel) + version + " ";
    std::map<std::string, ServedFile> files = {
        {"Contents/x86_64-linux/" + plugin + ".so", {label + plugin, 4096}}};
    for (const std::string& file : kBundleFiles.at(version))
        files[file] = {label + file, 100};
    return files;
}

// The kernel package's files of the version, by their paths below the user data folder.
std::map<std::string, ServedFile> ServedKernel(const std::string& package, const std::string& version)
{
    const std::string label = package + " " + version + " ";
    std::map<std::string, ServedFile> files = {{"Kernel/libquorvanekernel.so", {label + "kernel", 65536}}};
    if (version == "17.07" || version == "17.08")
        files["Kernel/notes.txt"] = {label + "Kernel/notes.txt", 100};
    if (version == "17.08")
        files["Kernel/more.txt"] = {label + "Kernel/more.txt", 100};
    return files;
}

// The kernel package this machine's processor takes: the one for AVX2 where the processor has it.
std::string KernelPackage()
{
    std::ifstream cpu("/proc/cpuinfo");
    for (std::string line; std::getline(cpu, line);)
        if (line.starts_with("flags"))
            return Holds(line + " ", " avx2 ") ? "Kernel_x64avx2" : "Kernel_x64";
    return "Kernel_x64";
}

// Orbisynth's samples (one version only), by their paths below the user data folder.
const std::map<std::string, ServedFile> kServedSamples = {
    {"Samples/Samples/Orbisynth/Big.wav", {"Samples_Orbisynth 17.05 big", 3 * 1048576 + 123457}},
    {"Samples/Samples/Orbisynth/Loops/Deep/Loop1.wav", {"Samples_Orbisynth 17.05 loop", 20000}},
    {"Samples/OrbisynthExtras.zip/Extras/readme.txt", {"Samples_Orbisynth 17.05 readme", 300}},
    {"Samples/OrbisynthExtras.zip/Extras/Kits/kick.wav", {"Samples_Orbisynth 17.05 kick", 5000}}};

// An "Error:" line that gives no cause: nothing after the word, or after a prefix that names
// what failed ("Package …: ", or the plug-ins' names), whatever the prefix's words are.
bool IsEmptyError(const std::string& line)
{
    std::string text = line.substr(std::min(line.size(), std::strlen("Error:")));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.erase(0, 1);
    return text.empty() || text.back() == ':';
}

// Whether this process has a mount namespace of its own, private from the machine's, in which
// a sequence mounts its disk and binds: made once, as root; false where that is refused (then
// the steps that need it are left out).
bool OwnMountNamespace()
{
    static const bool own = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

void MountOrThrow(const std::string& source, const std::string& target, const char* type, unsigned long flags,
                  const char* options = nullptr)
{
    fs::create_directories(target);
    if (mount(source.c_str(), target.c_str(), type, flags, options) != 0)
        throw std::runtime_error("could not mount " + source + " at " + target + ": " + std::strerror(errno));
}

// Whether the folder is a mount point (of another file system, or a bind).
bool IsMountPoint(const std::string& folder)
{
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        const std::vector<std::string> fields = Words(line);
        // The mount point is the fifth field, with blanks and other bytes written as \ooo.
        if (fields.size() > 4) {
            std::string point;
            for (size_t i = 0; i < fields[4].size(); ++i)
                if (fields[4][i] == '\\' && i + 3 < fields[4].size()) {
                    point += static_cast<char>(std::stoi(fields[4].substr(i + 1, 3), nullptr, 8));
                    i += 3;
                } else
                    point += fields[4][i];
            if (point == folder)
                return true;
        }
    }
    return false;
}

void UnmountIfMounted(const std::string& folder)
{
    while (IsMountPoint(folder) && umount2(folder.c_str(), MNT_DETACH) == 0) {
    }
}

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
        const char* known = std::getenv("VANTREEL_SCENARIO_KNOWN");
        mStopAtKnown = !chosen || (known != nullptr && std::string(known) == "stop");
        mLeftOut = Words(std::regex_replace(leaveOut != nullptr ? leaveOut : "", std::regex(","), " "));
        if (chosen && block != 0)
            GTEST_SKIP() << "a chosen seed or list runs in the first block";
        if (block == kScriptedBlock && !OwnMountNamespace())
            std::cout
                << "the scripted sequences' disk and binds are left out: no mount namespace of our own\n";
        const unsigned long seed =
            seedSetting != nullptr ? std::strtoul(seedSetting, nullptr, 10) : kCISeed + 1000ul * block;
        const int count = countSetting != nullptr ? std::atoi(countSetting) : kCISequences;
        if (stepsSetting != nullptr) {
            RunSequence(seed, StepsOf(stepsSetting));
            return;
        }
        if (block == kScriptedBlock) {
            for (const char* steps : kScriptedSequences)
                RunSequence(seed, StepsOf(steps));
            return;
        }
        for (int i = 0; i < count; ++i)
            RunSequence(seed + static_cast<unsigned long>(i), {});
    }

private:
    // The CI's sequences: a fixed seed, and a count per block that keeps a block within a few
    // minutes under AddressSanitizer on a loaded machine.
    static constexpr unsigned long kCISeed = 131;
    static constexpr int kCISequences = 13;
    static constexpr int kStepsPerSequence = 12;
    // The block of CI's that runs the sequences of the user's ways with folders, records and
    // edits the issues met, each a list, beside the random ones.
    static constexpr int kScriptedBlock = 3;
    static constexpr const char* kScriptedSequences[] = {
        // A disk unmounted, its mount point left: another folder chosen meanwhile, or the same.
        "vst3 disk | install all | unmount | vst3 new | install Zyxt | back | uninstall all",
        "vst3 disk | install all | unmount | update all | uninstall Zyxt | back | uninstall all",
        // The VST3 folder bound at a second place, placed into there, and the bind gone.
        "vst3 home | install all | bind | install all | update all | unbind | uninstall all",
        // An earlier folder away across an installation and two uninstallations, then back.
        "vst3 mine | install Zyxt | away new | install Zyxt | uninstall twice all | back | uninstall all",
        // The same folder through a link, with a doubled and a trailing slash.
        "vst3 mine | install Zyxt | vst3 link | install Zyxt | vst3 doubled | update Zyxt | vst3 trailing | "
        "update all | uninstall all",
        // Edits that keep their size and time, through updates that keep and drop the names.
        "vst3 mine | install all | edit 1 kept | edit 7 kept | edit 13 kept | edit 22 kept | update all | "
        "edit 4 kept | edit 16 kept | update all | uninstall all",
        // The user's files in our bundles through an uninstallation and the next installation.
        "vst3 mine | install Zyxt | userfile bundle Zyxt 1 Contents/mynotes.txt | userfile bundle Zyxt 2 "
        "Contents/mynotes.txt | uninstall Zyxt | install Zyxt | uninstall all | install all",
        // A record of the earlier program through another plug-in's installation and an edit.
        "vst3 mine | install Zyxt | oldrecord | install Orbisynth | edit 3 other | edit 9 same | uninstall "
        "all",
        // Another maker's bundle on the disk, moved aside across file systems.
        "vst3 disk | plant ourname Zyxt vst3 | plant othername Beatwright vst3 | install all | uninstall all",
        // An edit that keeps the size and time of our binary, through a repair that rebuilds its
        // bundle at the same version (a search found it).
        "vst3 new | fault full notes.txt 1 uninstall Orbisynth;Beatwright | install all | vst3 link | away "
        "system | "
        "edit 18 kept | install Zyxt;Beatwright | plant othername Orbisynth vst3 | userfile content 1 "
        "notes.txt | "
        "edit 35 kept | repair 45",
        // A removal cut short that leaves a bundle of ours without its program folder, then the
        // update that rebuilds it (a search found it).
        "vst3 system | install all | fault eio unlink 2 uninstall all | update all | uninstall all",
        // Another maker's bundle on the disk whose removal from its place fails once it is copied
        // aside (its logo cannot go): the line names the copy, and the next runs go on.
        "vst3 disk | plant othername Beatwright vst3 | fault eio unlink 5 install all | install all | "
        "uninstall all",
        // Files of ours whose time alone changed, after a record of the earlier program and another
        // plug-in's run: their bytes still show them ours.
        "vst3 mine | install all | oldrecord | install Orbisynth | "
        "edit 3 touched | edit 9 touched | edit 14 touched | uninstall all",
        // The user's edit that kept the size and time of a binary of ours in one format's folder,
        // under a record of the earlier program, through runs at the same version and an update:
        // our copies in the other formats' folders stay ours (CI's random sequences found it).
        "vst3 disk | fault eio kernel 0 update all | edit 16 kept | oldrecord | "
        "install Orbisynth;Beatwright | install Zyxt;Beatwright | update Zyxt;Beatwright | uninstall all",
        // A first installation killed after its files were placed, then an update the plug-in is
        // left out of: its files stay ours for its uninstallation, and for the installation that
        // places it, which keeps the user's edit (a search found it).
        "vst3 new | fault kill write 46 install Zyxt | update Orbisynth | uninstall Zyxt",
        "vst3 new | fault kill write 46 install Zyxt | update Orbisynth;Beatwright | edit 11 other | "
        "install Zyxt",
        // A run killed before one plug-in had all its formats, then an update that leaves that
        // plug-in out: its earlier version's files stay ours for the installation and the
        // uninstallation after (a search found it).
        "fault kill unlink 10 update all | update Zyxt | install all | uninstall all",
        // The VST3 folder chosen through a bind of it, the bind gone, and the folder chosen again
        // by its own name: the files there are the run's, not an earlier folder's to remove (a
        // search found it).
        "vst3 link | bind | install all | unbind | vst3 doubled | install all | uninstall all",
    };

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
        // The sequence's disk and binds go with it, also when it fails.
        const struct Unmount
        {
            std::vector<std::string> folders;
            ~Unmount()
            {
                for (const std::string& folder : folders)
                    UnmountIfMounted(folder);
            }
        } unmount{{Lib("vst3bind"), Lib("vst3disk"), mBase + "/disk"}};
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
                steps.push_back(i == 0                   ? FirstStep(random)
                                : i < kStepsPerSequence  ? NextStep(random)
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
            if (const std::string fault = mStopAtKnown ? KnownFault(steps[i], broken) : ""; !fault.empty()) {
                std::cout << "scenario stopped at a known fault of the program (" << fault << "): seed "
                          << seed << ", step " << i + 1 << " \"" << steps[i]
                          << "\"; replay: VANTREEL_SCENARIO_STEPS='" << Joined(done, " | ") << "'\n";
                return;
            }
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
            // The sandbox as the failure left it, for a look (it goes with the test process).
            if (const char* keep = std::getenv("VANTREEL_SCENARIO_KEEP"); keep != nullptr && *keep != '\0') {
                std::error_code ignored;
                fs::remove_all(keep, ignored);
                fs::copy(mBase, keep, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
            }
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

    // The program's faults CI's fixed seeds still meet, not yet mended, each told by what it
    // breaks: the fixed seeds end the sequence there, naming it, rather than fail; a chosen seed
    // or list and scripts/scenarios fail on them unless VANTREEL_SCENARIO_KNOWN is "stop". ""
    // when the failure is none of them.
    std::string KnownFault(const std::string& step, const std::string& broken) const
    {
        struct Known
        {
            const char* step;   // the step begins so
            const char* broken; // and what it broke begins so
            const char* holds;  // and holds this
            const char* name;
        };
        // None is known now: each fault the searches found is mended.
        static const std::vector<Known> kKnown = {};
        for (const Known& known : kKnown)
            if (step.starts_with(known.step) && broken.starts_with(known.broken) &&
                Holds(broken, known.holds))
                return known.name;
        return "";
    }

    bool LeftOut(const std::string& step) const
    {
        const std::vector<std::string> words = Words(step);
        for (const std::string& left : mLeftOut)
            if (left == words[0] || (words.size() > 1 && left == words[0] + "-" + words[1]))
                return true;
        return false;
    }

    // The VST3 folders a user chooses by hand (the "disk" one where a disk can be mounted).
    std::vector<std::string> FolderOptions() const
    {
        std::vector<std::string> options = {"system", "mine", "new", "link", "doubled", "trailing", "home"};
        if (OwnMountNamespace())
            options.push_back("disk");
        return options;
    }

    // The sequence's first step: a folder of the user's, at times the system's folder.
    std::string FirstStep(std::mt19937& random) const
    {
        const char* const first[] = {"mine", "new", "home", "link", OwnMountNamespace() ? "disk" : "mine"};
        const size_t at = std::uniform_int_distribution<size_t>(0, std::size(first) + 1)(random);
        const std::string step = at < std::size(first) ? "vst3 " + std::string(first[at]) : "vst3 system";
        return LeftOut(step) ? "vst3 system" : step;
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
        const std::vector<std::string> options = FolderOptions();
        const auto run = [&] {
            const char* const runs[] = {"install", "update", "uninstall"};
            const std::string chosen = runs[pick(std::size(runs))];
            return chosen == "update" && mModel.tree + 1 >= std::size(kTrees) ? std::string("install")
                                                                              : chosen;
        };
        for (;;) {
            std::string step;
            switch (pick(15)) {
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
                // Mostly what is installed, at times what is not; twice while a folder is away.
                step =
                    std::string(!mModel.awayFrom.empty() && pick(2) == 0 ? "uninstall twice "
                                                                         : "uninstall ") +
                    (mModel.installed.empty() || pick(3) == 0
                         ? names()
                         : Joined(std::vector<std::string>(mModel.installed.begin(), mModel.installed.end()),
                                  ";"));
                break;
            case 5:
                step = "vst3 " + options[pick(options.size())];
                break;
            case 6: {
                // Away: moved (a folder that exists, another chosen), or its disk unmounted.
                if (!mModel.awayFrom.empty()) {
                    step = "back";
                    break;
                }
                const std::string folder = Vst3Folder(mModel.vst3);
                if (mModel.vst3 == "system" || !fs::is_directory(folder))
                    break;
                if (mModel.vst3 == "disk") {
                    step = "unmount";
                    break;
                }
                std::vector<std::string> others;
                for (const std::string& option : options)
                    if (option != "disk" && Vst3Folder(option) != folder)
                        others.push_back(option);
                step = "away " + others[pick(others.size())];
                break;
            }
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
            case 8: {
                const char* const kinds[] = {"same", "other", "kept", "touched"};
                step = "edit " + std::to_string(pick(50)) + " " + kinds[pick(std::size(kinds))];
                break;
            }
            case 9: {
                const char* const kinds[] = {"ourname", "othername", "otherarch", "none"};
                step = "plant " + std::string(kinds[pick(std::size(kinds))]) + " " + plugin() + " " +
                       (pick(2) == 0 ? "components" : "vst3");
                break;
            }
            case 10: {
                // The VST3 folder bound at a second place, the bind gone, or a record of the
                // earlier program.
                const size_t which = pick(3);
                if (which == 0)
                    step = "oldrecord";
                else if (OwnMountNamespace())
                    step = mModel.bound ? "unbind" : "bind";
                break;
            }
            case 11: {
                // The rarer faults: every hard link refused, a copy of a file of that name on a full disk,
                // the server refusing from the n-th connection on, the kernel's folder failing for good
                // (every retry fails, and the rewrite question takes its rule's answer).
                const char* const full[] = {"notes.txt", "mynotes.txt", "Info.plist", "logo.png", "new.png"};
                switch (pick(4)) {
                case 0:
                    step = "fault link eperm 1";
                    break;
                case 1:
                    step = "fault full " + std::string(full[pick(std::size(full))]) + " 1";
                    break;
                case 2:
                    step = "fault refuse connect " + std::to_string(1 + pick(8));
                    break;
                default:
                    step = "fault eio kernel 0";
                    break;
                }
                step += " " + run() + " " + names();
                break;
            }
            default: {
                const char* const calls[] = {"rename", "write", "sync", "unlink", "exchange"};
                const size_t call = pick(std::size(calls));
                const size_t limits[] = {30, 60, 12, 20, 4};
                step = "fault " + std::string(pick(2) == 0 ? "kill" : "eio") + " " + calls[call] + " " +
                       std::to_string(1 + pick(limits[call])) + " " + run() + " " + names();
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
        if (option == "home")
            return mBase + "/home/.vst3";
        if (option == "disk")
            return Lib("vst3disk");
        if (option == "bind" || option == "bindgone")
            return Lib("vst3bind");
        return Lib("myvst3");
    }
    // The folder it is (the bound folder itself while the bind stands).
    std::string Vst3Folder(const std::string& option) const
    {
        if (option == "system")
            return Lib("vst3/Quorvane");
        if (option == "new" || option == "home" || option == "disk" || option == "bindgone")
            return Vst3Setting(option);
        if (option == "bind")
            return mModel.boundFrom;
        return Lib("myvst3");
    }
    // Every folder a VST3 folder of a sequence can be, and the disk's own.
    std::vector<std::string> Vst3Folders() const
    {
        std::vector<std::string> folders = {Lib("vst3/Quorvane"), Lib("vst3new"),  Lib("myvst3"),
                                            Lib("vst3disk"),      Lib("vst3bind"), mBase + "/home/.vst3",
                                            mBase + "/disk"};
        if (!mModel.awayAt.empty() && !mModel.awayUnmounted)
            folders.push_back(mModel.awayAt);
        return folders;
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
    // The path resolved, and reached through the folder a bind stands for rather than the bind.
    std::string Canonical(const std::string& path) const
    {
        const std::string resolved = Resolved(path), bind = Lib("vst3bind");
        if (mModel.bound && (resolved == bind || IsBelowFolder(resolved, bind)))
            return Resolved(mModel.boundFrom) + resolved.substr(bind.size());
        return resolved;
    }
    // Whether the tree's newest version places a file at the path (a bundle's file in a folder
    // of its format, or a content file).
    bool IsServedPath(const std::string& path) const
    {
        const std::string version = kNewest[mModel.tree];
        for (const char* plugin : kScenarioPlugins)
            for (const PluginFormat& format : kFormats)
                for (const auto& [below, served] : ServedBundle(plugin, version))
                    if (Canonical(path) == Canonical(Bundle(plugin, format) + "/" + below))
                        return true;
        for (const auto& [below, served] : ServedKernel("Kernel", version))
            if (path == mData + "/Quorvane/" + below)
                return true;
        for (const auto& [below, served] : kServedSamples)
            if (path == mData + "/Quorvane/" + below)
                return true;
        return false;
    }
    // Whether a file put down at path, a killed run left at place: in the same folder under
    // another name, in a hidden staging folder beside a folder above it (at the same path below
    // it), or (another maker's bundle) moved aside below the settings folder's "Replaced".
    bool IsAside(const std::string& place, const PutDown& file) const
    {
        const fs::path path(file.path);
        if (fs::path(place).parent_path() == path.parent_path())
            return true;
        if (!file.bundle.empty() && IsBelowFolder(place, mSettings + "/Replaced") &&
            place.ends_with(
                file.path.substr(file.bundle.size() - fs::path(file.bundle).filename().string().size())))
            return true;
        for (fs::path above = path.parent_path(); IsBelowFolder(above.string(), mBase);
             above = above.parent_path()) {
            const std::string staging = above.parent_path().string() + "/.vantreel-tmp-";
            const std::string below = file.path.substr(above.string().size());
            if (place.starts_with(staging) && place.ends_with(below) &&
                place.find('/', staging.size()) == place.size() - below.size())
                return true;
        }
        return false;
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
    // What was put down below from is now below to (the folder moved, or its disk unmounted).
    void MovePaths(const std::string& from, const std::string& to)
    {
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
    // The user moves a folder: what was put down in it goes along.
    void MoveFolder(const std::string& from, const std::string& to)
    {
        fs::rename(from, to);
        MovePaths(from, to);
    }
    // The plug-ins with a binary of ours in the folder.
    std::set<std::string> PluginsIn(const std::string& folder) const
    {
        std::set<std::string> plugins;
        for (const std::string& path : BinariesIn(folder))
            if (const std::string plugin = OursOf(ReadIfThere(path)); !plugin.empty())
                plugins.insert(plugin);
        return plugins;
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

    // The shim's settings for a fault step's words (how, what, n).
    std::map<std::string, std::string> FaultSettings(const std::vector<std::string>& w) const
    {
        std::map<std::string, std::string> shim;
        const std::string& how = w[1];
        const std::string& what = w[2];
        if (how == "link")
            shim["VANTREEL_TEST_LINK_ERRNO"] = std::to_string(EPERM);
        else if (how == "full") {
            // The user's files are copied where links are refused, as on vfat and exFAT.
            shim["VANTREEL_TEST_LINK_ERRNO"] = std::to_string(EPERM);
            shim["VANTREEL_TEST_FULL_FOR"] = what;
        } else if (how == "refuse")
            shim["VANTREEL_TEST_REFUSE_CONNECT_FROM"] = w[3];
        else if (what == "kernel")
            shim["VANTREEL_TEST_FAIL_BELOW"] = mData + "/Quorvane/Kernel";
        else if (what == "exchange")
            shim[how == "kill" ? "VANTREEL_TEST_KILL_AT_EXCHANGE" : "VANTREEL_TEST_FAIL_AT_EXCHANGE"] = w[3];
        else {
            std::string call = what;
            std::transform(call.begin(), call.end(), call.begin(), ::toupper);
            shim[(how == "kill" ? "VANTREEL_TEST_KILL_AT_" : "VANTREEL_TEST_FAIL_AT_") + call] = w[3];
            shim["VANTREEL_TEST_FAULT_BELOW"] = mBase;
            shim["VANTREEL_TEST_FAULT_EXCEPT"] =
                mSettings + "/PKG\n" + mSettings + "/log.txt\n" + mBase + "/home";
            shim["VANTREEL_TEST_FAULT_LOG"] = mBase + "/faults.txt";
        }
        return shim;
    }

    // Performs one step and checks the invariants after it: "" when they hold, else the broken one.
    std::string PerformStep(const std::string& step, RunOutcome& outcome)
    {
        const std::vector<std::string> w = Words(step);
        const std::string& kind = w[0];
        if (kind == "install" || kind == "update" || kind == "uninstall" || kind == "repair" ||
            kind == "fault") {
            std::string runKind = kind, names = w.size() > 1 ? w[1] : "all";
            int runs = 1;
            if (kind == "uninstall" && names == "twice") {
                runs = 2;
                names = w.size() > 2 ? w[2] : "all";
            }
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
                shim = FaultSettings(w);
                fs::remove(mBase + "/faults.txt");
                runKind = w[4];
                names = w[5];
                outcome.killAllowed = w[1] == "kill";
                outcome.faulted = true;
            }
            if (runKind == "update") {
                if (mModel.tree + 1 < std::size(kTrees))
                    ++mModel.tree;
                UseSite(kTrees[mModel.tree]);
                runKind = "install";
            }
            for (int i = 0; i < runs; ++i) {
                outcome.words = RunWords(runKind, names);
                SetShim(mEnvironment, BuiltProgram(VANTREEL_TEST_FSSHIM), shim);
                outcome.result = RunApart(outcome.words);
                SetShim(mEnvironment, "", {});
                if (kind == "fault")
                    outcome.fault = ReadIfThere(mBase + "/faults.txt");
                if (std::string broken = CheckRun(runKind, names, repaired, outcome); !broken.empty())
                    return runs == 1 ? broken : "run " + std::to_string(i + 1) + " of 2: " + broken;
            }
            return "";
        }
        if (kind == "vst3" || kind == "away") {
            if (kind == "away") {
                const std::string folder = Vst3Folder(mModel.vst3);
                if (mModel.vst3 == "system" || mModel.vst3 == "disk" || mModel.vst3 == "bind" ||
                    !mModel.awayFrom.empty() || Vst3Folder(w[1]) == folder || !fs::is_directory(folder))
                    return CheckPutDown({});
                mModel.awayFrom = folder;
                mModel.awayAt = mBase + "/away" + std::to_string(mModel.steps);
                mModel.awayUnmounted = false;
                MoveFolder(folder, mModel.awayAt);
            }
            if (!mModel.awayFrom.empty() && Vst3Folder(w[1]) == mModel.awayFrom)
                return CheckPutDown({}); // the user chooses no folder that is away
            if (w[1] == "disk") {
                if (!OwnMountNamespace())
                    return CheckPutDown({});
                // A disk of its own (another device), reached at the folder as a disk mounted
                // there is, and its files kept while it is unmounted.
                if (!mModel.diskMade)
                    MountOrThrow("scenario-disk", mBase + "/disk", "tmpfs", 0, "size=64m,mode=0755");
                mModel.diskMade = true;
                if (!mModel.diskMounted)
                    MountOrThrow(mBase + "/disk", Lib("vst3disk"), nullptr, MS_BIND);
                mModel.diskMounted = true;
            }
            if (w[1] == "bind" || w[1] == "bindgone")
                return CheckPutDown({}); // only the bind steps make these
            mModel.vst3 = w[1];
            if (w[1] == "link" && !fs::is_symlink(Lib("myvst3link"))) {
                fs::create_directories(Lib("myvst3")); // a link to a folder of the user's
                fs::create_directory_symlink("myvst3", Lib("myvst3link"));
            }
            SetVst3(Vst3Setting(w[1]));
            return CheckPutDown({});
        }
        if (kind == "unmount") {
            // The disk unplugged: its mount point stays behind, an empty folder of another disk.
            // Only once a run placed files there, so that the record knows the folder.
            const std::string point = Lib("vst3disk");
            if (!mModel.diskMounted || !mModel.awayFrom.empty() || mModel.placedIn[point].empty())
                return CheckPutDown({});
            UnmountIfMounted(point);
            mModel.diskMounted = false;
            mModel.awayFrom = point;
            mModel.awayAt = mBase + "/disk";
            mModel.awayUnmounted = true;
            MovePaths(point, mModel.awayAt);
            return CheckPutDown({});
        }
        if (kind == "back") {
            if (mModel.awayUnmounted) {
                // What a run placed into the bare mount point would be hidden by the disk.
                for (const std::string& path : FilesBelow({mModel.awayFrom}, [](const std::string& bytes) {
                         return bytes.starts_with(kOurLabel);
                     }))
                    return "a run placed " + path + " into the mount point of a disk that was away";
                MountOrThrow(mModel.awayAt, mModel.awayFrom, nullptr, MS_BIND);
                mModel.diskMounted = true;
                MovePaths(mModel.awayAt, mModel.awayFrom);
            } else if (!mModel.awayFrom.empty() && !fs::exists(fs::symlink_status(mModel.awayFrom)))
                MoveFolder(mModel.awayAt, mModel.awayFrom);
            mModel.awayFrom.clear();
            mModel.awayAt.clear();
            mModel.awayUnmounted = false;
            return CheckPutDown({});
        }
        if (kind == "bind") {
            // The user's VST3 folder bound at a second place, chosen there.
            const std::string folder = Vst3Folder(mModel.vst3);
            if (!OwnMountNamespace() || mModel.bound || !mModel.boundFrom.empty() ||
                mModel.vst3 == "system" || mModel.vst3 == "disk" || !mModel.awayFrom.empty() ||
                !fs::is_directory(folder))
                return CheckPutDown({});
            MountOrThrow(folder, Lib("vst3bind"), nullptr, MS_BIND);
            mModel.bound = true;
            mModel.boundFrom = folder;
            mModel.vst3 = "bind";
            SetVst3(Vst3Setting("bind"));
            return CheckPutDown({});
        }
        if (kind == "unbind") {
            // The bind gone: the setting names its mount point, an empty folder.
            if (!mModel.bound)
                return CheckPutDown({});
            MovePaths(Lib("vst3bind"), mModel.boundFrom);
            UnmountIfMounted(Lib("vst3bind"));
            mModel.bound = false;
            if (mModel.vst3 == "bind")
                mModel.vst3 = "bindgone";
            return CheckPutDown({});
        }
        if (kind == "oldrecord") {
            // The earlier program's record: no digests, no earlier folders. What is in an
            // earlier folder is no longer the record's, nor what is in one that is away.
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(mSettings + "/Uninstall", error)) {
                if (entry.path().extension() != ".state")
                    continue;
                std::string record = ReadBytes(entry.path().string());
                record = std::regex_replace(record, std::regex(" digest=\"[^\"]*\""), "");
                record = std::regex_replace(record, std::regex("<formerfolder[^>]*/>"), "");
                record =
                    std::regex_replace(record, std::regex("<formerfolder[^>]*>[^<]*</formerfolder>"), "");
                WriteBytes(entry.path().string(), record);
            }
            mModel.digestless = true;
            // Such an edit is now the file the record's size and time prove ours.
            for (const PutDown& file : mModel.putDown)
                if (file.timeKept)
                    mModel.disowned.push_back(file);
            std::erase_if(mModel.putDown, [](const PutDown& file) { return file.timeKept; });
            for (const std::string& folder : Vst3Folders())
                if (Resolved(folder) != Resolved(Vst3Folder(mModel.vst3)))
                    for (const std::string& path : BinariesIn(folder))
                        mModel.forgotten.insert(path);
            for (auto& [folder, plugins] : mModel.placedIn)
                if (Resolved(folder) != Resolved(Vst3Folder(mModel.vst3)))
                    plugins.clear();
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
                if (!fs::is_directory(bundle) ||
                    (!mModel.awayFrom.empty() && IsBelowFolder(bundle, mModel.awayFrom)))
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
            const fs::file_time_type time = fs::last_write_time(path);
            // Only the time changed, as a copy that keeps no times or a backup tool's restore
            // leaves it: the bytes are still ours.
            if (w[2] == "touched") {
                fs::last_write_time(path, time + std::chrono::hours(1));
                return CheckPutDown({});
            }
            PutDownAt(path, UsersBytes("edit of " + path, w[2] == "other" ? size + 7 : size),
                      "edit of " + path);
            // As some editors and copy tools do: the size and the time kept. Without the
            // record's digests nothing tells such an edit from the file placed.
            if (w[2] == "kept" && !mModel.digestless) {
                fs::last_write_time(path, time);
                mModel.putDown.back().timeKept = true;
            }
            return CheckPutDown({});
        }
        if (kind == "plant") {
            if (w[3] == "vst3" && mModel.vst3 == "system")
                return CheckPutDown({});
            const std::string bundle = w[3] == "vst3" ? Bundle(w[2], kFormats[1]) : Bundle(w[2], kFormats[2]);
            if (!mModel.awayFrom.empty() && IsBelowFolder(bundle, mModel.awayFrom))
                return CheckPutDown({});
            // Ours, where it was, is gone until a run that names the plug-in places it again.
            if (fs::exists(bundle) && mModel.installed.count(w[2]) != 0)
                mModel.incomplete.insert(w[2]);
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

    void SetVst3(const std::string& setting)
    {
        if (!fs::exists(mSettings + "/SettingsPackage.xml"))
            Settings("");
        SetVst3CustomPath(mSettings + "/SettingsPackage.xml", setting);
    }

    // The invariants after a run of the kind ("install" or "uninstall") for the names.
    std::string CheckRun(const std::string& kind, const std::string& names, const std::string& repaired,
                         const RunOutcome& outcome)
    {
        const ProgramResult& result = outcome.result;
        const std::vector<std::string> warnings = LinesStartingWith(result.err, "Warning: ");
        const std::vector<std::string> errors = LinesStartingWith(result.err, "Error:");
        if (result.code == -1 && !outcome.killAllowed)
            return "the run was killed or hung, and no step killed it";
        if (result.code == 0 && !result.out.ends_with("\nAll finished.\n"))
            return "the run ended 0 without \"All finished.\"";
        if (result.code != 0 && result.code != -1 && errors.empty())
            return "the run ended " + std::to_string(result.code) + " without an \"Error: \" line";
        for (const std::string& line : errors)
            if (IsEmptyError(line))
                return "an \"Error:\" line gives no cause: \"" + line + "\"";
        // The lines that may say where the run moved what was put down: the warnings, and the
        // error of another maker's bundle copied whole but only partly removed from its place.
        std::vector<std::string> said = warnings;
        said.insert(said.end(), errors.begin(), errors.end());
        if (std::string broken = CheckPutDown(said, result.code == -1); !broken.empty())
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
        // Files of ours of the chosen plug-ins the record knows in a folder that is away: an
        // uninstallation cannot reach them, so it does not end 0.
        std::vector<std::string> awayOurs;
        if (!mModel.awayFrom.empty())
            for (const std::string& plugin : chosen)
                if (mModel.placedIn[mModel.awayFrom].count(plugin) != 0 &&
                    PluginsIn(mModel.awayAt).count(plugin) != 0)
                    awayOurs.push_back(plugin);
        if (kind == "uninstall" && result.code == 0 && !awayOurs.empty())
            return "the uninstallation ended 0 while files of ours of " + Joined(awayOurs, ", ") +
                   " stay in the folder " + mModel.awayFrom + ", which is away";
        // The user's edit of a binary of ours is kept, and the plug-in it belongs to stays
        // installed: an uninstallation says so and does not end 0.
        const bool binaryEdited = std::any_of(mModel.putDown.begin(), mModel.putDown.end(),
                                              [](const PutDown& file) { return file.path.ends_with(".so"); });
        const bool clean =
            !outcome.faulted && mModel.foreignBundles.empty() && mModel.awayFrom.empty() && !binaryEdited;
        if (clean && result.code != 0)
            return "a run with no fault, nothing planted and no folder away ended " +
                   std::to_string(result.code);
        if (result.code != 0) {
            mModel.failedBefore = true;
            mModel.incomplete.insert(mModel.installed.begin(), mModel.installed.end());
            mModel.contentUncertain = true;
            return "";
        }
        // A run that ended 0 left no staging of its own, nor of a killed run before it, in the
        // folders hosts scan and the content folders.
        std::vector<std::string> scanned = Vst3Folders();
        scanned.push_back(Lib());
        scanned.push_back(mData + "/Quorvane/Kernel");
        scanned.push_back(mData + "/Quorvane/Samples");
        for (const std::string& folder : scanned)
            if (folder != mModel.awayAt)
                for (const std::string& path : FilesIn(folder))
                    if (Holds("/" + path, "/.vantreel-tmp-"))
                        return "the run ended 0 and left " + folder + "/" + path;
        if (kind == "uninstall") {
            for (const std::string& plugin : chosen)
                mModel.installed.erase(plugin);
            for (const std::string& folder : scanned)
                for (const std::string& path : BinariesIn(folder)) {
                    const std::string plugin = OursOf(ReadIfThere(path));
                    if (std::find(chosen.begin(), chosen.end(), plugin) != chosen.end() &&
                        mModel.forgotten.count(path) == 0 &&
                        (mModel.awayAt.empty() || !IsBelowFolder(path, mModel.awayAt)))
                        return "the uninstallation ended 0, and a binary of ours of " + plugin +
                               " stays at " + path;
                }
            // Without a warning nothing was left undone: no file of ours in their bundles.
            if (warnings.empty())
                for (const std::string& plugin : chosen)
                    for (const PluginFormat& format : kFormats)
                        for (const std::string& path :
                             FilesBelow({Bundle(plugin, format)}, [](const std::string& bytes) {
                                 return bytes.starts_with(kOurLabel);
                             }))
                            return "the uninstallation ended 0 without a warning, and a file of ours stays "
                                   "at " +
                                   path;
        } else {
            for (const std::string& plugin : chosen) {
                mModel.installed.insert(plugin);
                mModel.incomplete.erase(plugin);
                mModel.vst3Of[plugin] = Vst3Folder(mModel.vst3);
            }
            mModel.contentUncertain = false;
            if (!mModel.awayFrom.empty() && Resolved(Vst3Folder(mModel.vst3)) == Resolved(mModel.awayFrom))
                return "the installation ended 0 while its VST3 folder " + mModel.awayFrom + " is away";
            if (std::string broken = CheckPlaced(); !broken.empty())
                return broken;
            if (mModel.vst3 != "system")
                for (const std::string& plugin : chosen)
                    mModel.placedIn[Vst3Folder(mModel.vst3)].insert(plugin);
        }
        // What the record knows is what is still on disk in each folder that is not away.
        for (auto& [folder, plugins] : mModel.placedIn)
            if (folder != mModel.awayFrom) {
                const std::set<std::string> there = PluginsIn(folder);
                std::erase_if(plugins,
                              [&there](const std::string& plugin) { return there.count(plugin) == 0; });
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

    // The version the package settings name installed for the package ("" none).
    std::string SavedVersion(const std::string& package) const
    {
        std::smatch saved;
        const std::string settings = ReadIfThere(mSettings + "/SettingsPackage.xml");
        return std::regex_search(settings, saved,
                                 std::regex("<item name=\"" + package + "\"[^>]* Version=\"([^\"]*)\""))
                   ? std::string(saved[1])
                   : std::string();
    }

    // Whether the path holds what the user or another maker put down, in place (the user's edit
    // of a file of ours a run did not place again stays).
    bool IsUsers(const std::string& path) const
    {
        for (const std::vector<PutDown>* files : {&mModel.putDown, &mModel.disowned})
            for (const PutDown& file : *files)
                if (file.path == path && ReadIfThere(path) == file.bytes)
                    return true;
        return false;
    }

    // After a run that ended 0: every file of every installed plug-in, in each folder of its
    // formats, and of the content, is the served newest version's, and no file of ours of
    // another version is left in their bundles; the settings name that version.
    std::string CheckPlaced()
    {
        const std::string version = kNewest[mModel.tree];
        for (const std::string& plugin : mModel.installed)
            for (const PluginFormat& format : kFormats) {
                if (mModel.incomplete.count(plugin) != 0)
                    break;
                std::string bundle = Bundle(plugin, format);
                const std::map<std::string, ServedFile> served = ServedBundle(plugin, version);
                // A run places the plug-ins it names, and all of them when the version changes: a
                // VST3 bundle placed in an earlier folder may stay there (not away), loadable.
                if (*format.folder == '\0' &&
                    OursOf(ReadIfThere(bundle + "/Contents/x86_64-linux/" + plugin + ".so")) == plugin)
                    mModel.vst3Of[plugin] = Vst3Folder(mModel.vst3);
                if (const std::string folder = mModel.vst3Of.at(plugin);
                    *format.folder == '\0' && Canonical(folder) != Canonical(Vst3Folder(mModel.vst3))) {
                    bundle = folder + "/" + plugin + format.extension;
                    const std::string binary = bundle + "/Contents/x86_64-linux/" + plugin + ".so";
                    if (folder != mModel.awayFrom && OursOf(ReadIfThere(binary)) != plugin &&
                        !IsUsers(binary))
                        return plugin + " is installed, its VST3 bundle last placed in " + folder + ", and " +
                               binary + " is not a binary of ours of it";
                    continue;
                }
                for (const auto& [below, file] : served)
                    if (const std::string path = bundle + "/" + below;
                        !IsServed(ReadIfThere(path), file) && !IsUsers(path))
                        return plugin + " is installed, and " + path + " is not the file of ours version " +
                               version + " places there";
                for (const std::string& below : FilesIn(bundle))
                    if (served.count(below) == 0 && ReadIfThere(bundle + "/" + below).starts_with(kOurLabel))
                        return plugin + " is installed, and " + bundle + "/" + below +
                               " is a file of ours version " + version + " does not place";
            }
        if (mModel.installed.empty() || mModel.contentUncertain)
            return "";
        if (const std::string saved = SavedVersion("ROREradozo_binx64"); saved != version)
            return "the run ended 0 and placed version " + version +
                   ", and the package settings name version " +
                   (saved.empty() ? std::string("none") : saved) + " installed";
        std::map<std::string, ServedFile> content = ServedKernel(KernelPackage(), version);
        if (mModel.installed.count("Orbisynth") != 0)
            content.insert(kServedSamples.begin(), kServedSamples.end());
        for (const auto& [below, file] : content)
            if (const std::string path = mData + "/Quorvane/" + below;
                !IsServed(ReadIfThere(path), file) && !IsUsers(path))
                return "the run ended 0, and " + mData + "/Quorvane/" + below +
                       " is not the file of ours the served tree places there (" + file.label + ")";
        return "";
    }

    // Every byte the user and other makers put down is in place, or where one of the warning
    // lines moved it as the rules allow, or (a killed run) aside beside its place: "" when so,
    // else what is lost.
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
                    // A file moved out of the way of one of ours: only where the served version
                    // places a file of its name.
                    const std::string movedPrefix = "Warning: Moved \"", between = "\" to \"";
                    if (const size_t to = line.find(between);
                        line.starts_with(movedPrefix) && to != std::string::npos) {
                        const size_t end = line.find("\": ", to);
                        const std::string from = line.substr(movedPrefix.size(), to - movedPrefix.size());
                        const std::string at = line.substr(
                            to + between.size(),
                            end == std::string::npos ? std::string::npos : end - to - between.size());
                        if (Canonical(from) == Canonical(file.path) && Canonical(at) == Canonical(place) &&
                            IsServedPath(file.path))
                            moved = place;
                    }
                    // Another maker's bundle (planted with a binary) ours took the place of, moved
                    // whole out of the folders hosts scan: what was below it is below the place the
                    // line names. So is a bundle of ours left holding the user's files alone, their
                    // edit of its binary among them: nothing of ours is in it to show it ours.
                    const std::string replacedPrefix = "Warning: Replaced \"", movedTo = "It was moved to \"";
                    const size_t end = line.find("\": ");
                    const size_t to = end == std::string::npos ? std::string::npos : line.find(movedTo, end);
                    const size_t last = line.rfind("\".");
                    if (line.starts_with(replacedPrefix) && to != std::string::npos &&
                        last != std::string::npos && last > to) {
                        const std::string bundle =
                            Canonical(line.substr(replacedPrefix.size(), end - replacedPrefix.size()));
                        const std::string target =
                            line.substr(to + movedTo.size(), last - to - movedTo.size());
                        const std::string path = Canonical(file.path);
                        const bool usersAlone = file.bundle.empty() && !BinariesIn(target).empty() &&
                                                FilesBelow({target}, [](const std::string& bytes) {
                                                    return bytes.starts_with(kOurLabel);
                                                }).empty();
                        if ((bundle == Canonical(file.bundle) || usersAlone) && IsBelowFolder(path, bundle) &&
                            !IsBelowFolder(place, Lib()) &&
                            Canonical(target + path.substr(bundle.size())) == Canonical(place))
                            moved = place;
                    }
                    // Another maker's bundle from another file system, copied whole out of the
                    // folders hosts scan but not all removed from its place: the line names the copy.
                    const std::string partlyPrefix = "Error: \"", notReplaced = "\" is not replaced: ",
                                      copyAt = "a whole copy of it is at \"",
                                      copyEnd = "\", but it could not all be removed from its place";
                    const size_t named = line.find(notReplaced);
                    const size_t copy = named == std::string::npos ? named : line.find(copyAt, named);
                    const size_t copied = copy == std::string::npos ? copy : line.find(copyEnd, copy);
                    if (line.starts_with(partlyPrefix) && copied != std::string::npos &&
                        !file.bundle.empty()) {
                        const std::string bundle =
                            Canonical(line.substr(partlyPrefix.size(), named - partlyPrefix.size()));
                        const std::string target =
                            line.substr(copy + copyAt.size(), copied - copy - copyAt.size());
                        const std::string path = Canonical(file.path);
                        if (bundle == Canonical(file.bundle) && IsBelowFolder(path, bundle) &&
                            !IsBelowFolder(place, Lib()) &&
                            Canonical(target + path.substr(bundle.size())) == Canonical(place))
                            moved = place;
                    }
                }
            // A killed run says nothing: the bytes may wait aside, beside their place, for the
            // next run to take them back.
            if (moved.empty() && killed)
                for (const std::string& place : places)
                    if (IsAside(Canonical(place), file)) {
                        file.path = Canonical(place);
                        break;
                    }
            if (ReadIfThere(file.path) == file.bytes)
                continue;
            if (!moved.empty()) {
                moved = Canonical(moved); // where it is, not where a bind shows it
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
                where = " and its bytes are at " + path + ", which no warning line of the run names" +
                        (killed ? " nor is beside its place" : "");
            return "what the user or another maker put down is gone: " + file.what + " (at " + file.path +
                   ")" + where;
        }
        return "";
    }

    Model mModel;
    std::string mBase;
    std::set<std::string> mOutside;
    std::vector<std::string> mLeftOut;
    bool mStopAtKnown = false; // CI's sequences (or VANTREEL_SCENARIO_KNOWN=stop) end at a known fault
};

TEST_P(VantreelScenario, RandomStepsKeepWhatIsNotOursAndPlaceWhatIsAskedFor)
{
    RunBlock(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Blocks, VantreelScenario, testing::Range(0, 4));

} // namespace
