// The words a run ends with when the disk or a folder fails it, one way at a time, through the
// real program: each row the exit code, what the line must hold and what it must not (a guessed
// cause, a hidden temporary name, a bare count). Whatever the row, nothing of ours is left under
// a staging name.
#include "io/MTargetFolder.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/app/ShimSettings.h"
#include "tests/app/XmlTextEdits.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <sstream>
#include <unistd.h>

namespace {

class FailureWords : public ServedProgramTest
{
public:
    std::string Log() { return ReadBytes(mSettings + "/log.txt"); }
    std::string Lib() const { return mRoot + "/usr/local/lib"; }

    /// A folder mounted for a run: bound read-only in place, or the folder from bound at it.
    struct Mount
    {
        std::string at;
        std::string from = "";
    };

    /// Runs the program with words, through the shim with its settings (none: without it) and
    /// with the mounts in a mount namespace of the run's own; the result's code is 99 when such a
    /// mount cannot be made here.
    ProgramResult RunFailing(const std::vector<std::string>& words,
                             const std::map<std::string, std::string>& shim,
                             const std::vector<Mount>& mounts = {})
    {
        std::map<std::string, std::string> environment = mEnvironment;
        std::map<std::string, std::string> settings = shim;
        if (!settings.empty())
            settings["VANTREEL_TEST_FAULT_LOG"] = mFaultLog;
        SetShim(environment, BuiltProgram(VANTREEL_TEST_FSSHIM), settings);
        std::vector<std::string> argv;
        if (!mounts.empty()) {
            std::string script;
            std::vector<std::string> folders;
            for (const Mount& mount : mounts) {
                const std::string at = "\"$" + std::to_string(folders.size() + 1) + "\"";
                folders.push_back(mount.at);
                if (mount.from.empty()) {
                    script += "mount --bind " + at + " " + at + " && mount -o remount,bind,ro " + at + " " +
                              at + " || exit 99\n";
                    continue;
                }
                const std::string from = "\"$" + std::to_string(folders.size() + 1) + "\"";
                folders.push_back(mount.from);
                script += "mount --bind " + from + " " + at + " || exit 99\n";
            }
            script += "shift " + std::to_string(folders.size()) + "\nexec \"$@\"";
            argv = {"unshare", "-m", "sh", "-c", script, "sh"};
            argv.insert(argv.end(), folders.begin(), folders.end());
        }
        argv.push_back(BuiltProgram(VANTREEL_PROGRAM));
        argv.insert(argv.end(), words.begin(), words.end());
        int out = -1;
        const pid_t child = StartWith(argv, environment, &out);
        return Finish(child, out);
    }

    /// The text with "{lib}", "{settings}" and "{root}" replaced by the sandbox's folders.
    std::string Expand(std::string text) const
    {
        const std::pair<std::string, std::string> names[] = {
            {"{lib}", Lib()}, {"{settings}", mSettings}, {"{data}", mData}, {"{root}", mRoot}};
        for (const auto& [name, value] : names)
            for (size_t at = text.find(name); at != std::string::npos;
                 at = text.find(name, at + value.size()))
                text.replace(at, name.size(), value);
        return text;
    }
    std::string SettingsFolder() const { return mSettings; }
    /// The settings the next run starts with (SettingsPackage.xml attributes).
    void UseSettings(const std::string& attributes) { Settings(attributes); }
    /// The served site the next runs fetch from.
    void Serve(const std::string& site) { UseSite(site); }

    /// Every entry below folder named as a staging file or folder of ours, one a line.
    static std::string StagingBelow(const std::string& folder)
    {
        std::string found;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error))
            if (entry->path().filename().string().starts_with(MTargetFolder::kTemporaryPrefix))
                found += entry->path().string() + "\n";
        return found;
    }

    std::string mFaultLog;
    /// The staging folder of a killed run the row's run cannot remove (empty: none).
    std::string mStays;

protected:
    void SetUp() override
    {
        ServedProgramTest::SetUp();
        mStays.clear();
        mFaultLog = mData + "-faults.txt";
        std::filesystem::remove(mFaultLog);
    }
};

/// One way to fail: how the run is made to fail (a prepared state, the shim's settings, folders
/// made read-only), the arguments, and what the run then says.
struct FailureRow
{
    const char* name;
    /// Prepares the state; returns the shim's settings. Sets *skip to skip the row.
    std::function<std::map<std::string, std::string>(FailureWords&, std::string* skip)> how;
    /// The folders mounted for the run.
    std::function<std::vector<FailureWords::Mount>(FailureWords&)> mounts;
    std::vector<std::string> arguments;
    int code;
    /// Words the line must hold ("{root}", "{lib}", "{settings}", "{data}" stand for the sandbox's folders):
    /// the "Error: " line of a run that failed, else the run's last line.
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
    /// Where the fault must have struck (a part of the shim's log line); empty: no check.
    std::string struck;
    /// Words of the run's one "Warning: " line, said once; empty: no warning.
    std::vector<std::string> warned = {};
    /// Further checks of what the run left (null: none).
    std::function<void(FailureWords&)> after = nullptr;
    /// The line names the staging folder that stays (FailureWords::mStays), the only one left.
    bool stays = false;
};

// Installs Zyxt first: the row's run is an update or an uninstallation.
std::map<std::string, std::string> Installed(FailureWords& test, std::string* skip)
{
    const ProgramResult result = test.RunFailing({"/silent", "Zyxt"}, {});
    if (result.code != 0)
        *skip = "the installation before the row failed: " + result.out;
    return {};
}

std::vector<FailureWords::Mount> NoFolder(FailureWords&)
{
    return {};
}

// The shim failing the n-th call of a kind (RENAME, WRITE, SYNC) below the folder.
std::map<std::string, std::string> FailAt(const char* call, int n, const std::string& folder)
{
    return {{std::string("VANTREEL_TEST_FAIL_AT_") + call, std::to_string(n)},
            {"VANTREEL_TEST_FAULT_BELOW", folder}};
}

// Installs Zyxt with its VST3 bundle in a folder of the user's, which is then away (a disk
// unplugged) and another chosen: the earlier folder stays recorded.
std::map<std::string, std::string> EarlierFolderAway(FailureWords& test, std::string* skip)
{
    const std::string custom = test.Lib() + "/myvst3";
    test.UseSettings("VST3CustomPath=\"" + AttributeText(custom) + "\"");
    Installed(test, skip);
    std::filesystem::rename(custom, test.Lib() + "/unplugged");
    SetVst3CustomPath(test.SettingsFolder() + "/SettingsPackage.xml", test.Lib() + "/vst3new");
    return {};
}

// The same after an update that left the earlier folder recorded.
std::map<std::string, std::string> EarlierFolderAwayAfterAnUpdate(FailureWords& test, std::string* skip)
{
    EarlierFolderAway(test, skip);
    const ProgramResult result = test.RunFailing({"/silent", "Zyxt"}, {});
    if (result.code != 0)
        *skip = "the update before the row failed: " + result.out;
    return {};
}

// Installs Beatwright at 17.05, then serves 17.07 of every package: the row's run is an update.
std::map<std::string, std::string> InstalledThenLater(FailureWords& test, std::string* skip)
{
    static const bool written = [] {
        const std::string site = WriteChangedSite("failedupdate", [](std::string& text) {
            Replace(text, "versions=\"17.04;17.05\" beta",
                    "filetimes=\"17.07=2027-01-04 10:00:00\" versions=\"17.04;17.05;17.07\" beta");
        });
        DateVersionLater(site);
        return true;
    }();
    (void)written;
    if (const ProgramResult result = test.RunFailing({"/silent", "Beatwright"}, {}); result.code != 0)
        *skip = "the installation before the row failed: " + result.out;
    test.Serve("failedupdate");
    return {};
}

// Installs Zyxt, then kills an installation of Beatwright before its bundle is swapped in: its
// staging bundle stays, and the shim fails every removal below it.
std::map<std::string, std::string> StagingThatCannotGo(FailureWords& test, std::string* skip)
{
    Installed(test, skip);
    const ProgramResult killed =
        test.RunFailing({"/silent", "Beatwright"}, {{"VANTREEL_TEST_KILL_AT_SYNC", "1"},
                                                    {"VANTREEL_TEST_FAULT_BELOW", test.Lib() + "/vst3"}});
    for (std::istringstream lines(FailureWords::StagingBelow(test.Lib())); std::getline(lines, test.mStays);)
        if (Holds(test.mStays, "/vst3/") && std::filesystem::is_directory(test.mStays))
            break;
    if (killed.code == 0 || !Holds(test.mStays, "/vst3/") || !std::filesystem::is_directory(test.mStays))
        *skip = "the killed installation left no staging folder: " + killed.out;
    return {{"VANTREEL_TEST_FAIL_UNLINK_BELOW", test.mStays}};
}

// Makes the folder (the run finds it there) and returns no shim.
std::map<std::string, std::string> Made(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    return {};
}

std::string TheLine(const ProgramResult& result)
{
    const std::vector<std::string> errors = LinesStartingWith(result.out, "Error: ");
    if (result.code != 0)
        return errors.size() == 1 ? errors[0] : "(not one \"Error: \" line)";
    const size_t end = result.out.find_last_not_of('\n');
    const size_t begin = end == std::string::npos ? 0 : result.out.rfind('\n', end);
    return end == std::string::npos ? "" : result.out.substr(begin == std::string::npos ? 0 : begin + 1, end);
}

TEST_F(FailureWords, EachWayToFailEndsWithItsCodeAndNamesWhatFailedAndWhy)
{
    const std::string eio = std::strerror(EIO);
    const std::string readOnly = std::strerror(EROFS);
    const FailureRow rows[] = {
        // A rename that fails once is tried again: the run ends well, and the staging file of
        // the failed attempt is gone.
        {"a plug-in file's rename fails once",
         [](FailureWords& test, std::string*) {
             return std::map<std::string, std::string>{{"VANTREEL_TEST_FAIL_AT_RENAME", "3"},
                                                       {"VANTREEL_TEST_FAULT_BELOW", test.Lib()}};
         },
         NoFolder,
         {"/silent", "Zyxt"},
         0,
         {"All finished."},
         {},
         "fail rename 3 {lib}/vst/Quorvane/"},
        // A built bundle that cannot be put in place is named as a bundle, and its staging copy
        // goes.
        {"a bundle's rename into place fails",
         [](FailureWords& test, std::string*) { return FailAt("RENAME", 6, test.Lib()); },
         NoFolder,
         {"/silent", "Beatwright"},
         4,
         {"folder or bundle \"{lib}/vst3/Quorvane/Beatwright.vst3\"", eio},
         {"Could not rename file"},
         "fail rename 6 {lib}/vst3/Quorvane/"},
        // A content folder the run may not write: the file, the folder and the cause, and how to
        // place the file later; never the engine's count alone.
        {"a content folder is read-only",
         [](FailureWords& test, std::string*) { return Made(test.Expand("{data}/Quorvane/Kernel")); },
         [](FailureWords& test) {
             return std::vector<FailureWords::Mount>{{test.Expand("{data}/Quorvane/Kernel")}};
         },
         {"/silent", "Zyxt"},
         4,
         {"\"{data}/Quorvane/Kernel/", readOnly, "Repair installation"},
         {"file(s) could not be written"},
         ""},
        // The VST3 folder is a link to a disk that is away.
        {"the VST3 folder is a link to a disk that is away",
         [](FailureWords& test, std::string*) {
             std::filesystem::create_directories(test.Lib());
             std::filesystem::create_symlink(test.Expand("{root}/media/away/vst3"), test.Lib() + "/vst3");
             return std::map<std::string, std::string>{};
         },
         NoFolder,
         {"/silent", "Zyxt"},
         4,
         {"{lib}/vst3", std::strerror(ENOENT)},
         {"file(s) could not be written"},
         ""},
        // The user's VST3 folder is a link to a disk that is away: the files not placed and why.
        {"the user's VST3 folder is a link to a disk that is away",
         [](FailureWords& test, std::string*) {
             std::filesystem::create_directories(test.Lib());
             std::filesystem::create_symlink(test.Expand("{root}/media/away/vst3"), test.Lib() + "/myvst3");
             test.UseSettings("VST3CustomPath=\"" + AttributeText(test.Lib() + "/myvst3") + "\"");
             return std::map<std::string, std::string>{};
         },
         NoFolder,
         {"/silent", "Zyxt"},
         4,
         {"{lib}/myvst3", "Zyxt.vst3", std::strerror(ENOENT), "Repair installation"},
         {"file(s) could not be written"},
         ""},
        // A plug-in folder the run may not write: named with the cause.
        {"a plug-in folder is read-only",
         [](FailureWords& test, std::string*) { return Made(test.Lib() + "/vst3/Quorvane"); },
         [](FailureWords& test) { return std::vector<FailureWords::Mount>{{test.Lib() + "/vst3"}}; },
         {"/silent", "Zyxt"},
         4,
         {"{lib}/vst3/Quorvane", readOnly},
         {},
         ""},
        {"an uninstallation's plug-in folder is read-only",
         Installed,
         [](FailureWords& test) { return std::vector<FailureWords::Mount>{{test.Lib() + "/vst3/Quorvane"}}; },
         {"/silent", "/uninstall"},
         4,
         {"{lib}/vst3/Quorvane", readOnly},
         {},
         ""},
        {"an update's bundle folder is read-only",
         Installed,
         [](FailureWords& test) {
             return std::vector<FailureWords::Mount>{{test.Lib() + "/vst3/Quorvane/Zyxt.vst3/Contents"}};
         },
         {"/silent", "Zyxt"},
         4,
         {"{lib}/vst3/Quorvane/Zyxt.vst3/Contents", readOnly},
         {},
         ""},
        // An update that fails keeps the versions it did not place unsaved: the next run places
        // them, the kernel with the rest.
        {"an update's bundle rename fails",
         [](FailureWords& test, std::string* skip) {
             InstalledThenLater(test, skip);
             return FailAt("RENAME", 6, test.Lib());
         },
         NoFolder,
         {"/silent", "Beatwright"},
         4,
         {"folder or bundle \"{lib}/", eio},
         {},
         "fail rename 6 {lib}/",
         {},
         [](FailureWords& test) {
             const ProgramResult again = test.RunFailing({"/silent", "Beatwright"}, {});
             EXPECT_EQ(again.code, 0) << again.out << test.Log();
             const std::string kernel =
                 ReadBytes(test.Expand("{data}/Quorvane/Kernel/libquorvanekernel.so")).substr(0, 40);
             EXPECT_TRUE(Holds(kernel, " 17.07 kernel")) << kernel;
             const std::string binary =
                 ReadBytes(test.Lib() + "/vst3/Quorvane/Beatwright.vst3/Contents/x86_64-linux/Beatwright.so")
                     .substr(0, 40);
             EXPECT_TRUE(Holds(binary, " 17.07 Beatwright")) << binary;
         }},
        // The folder of a saved file fails its sync: the new name may not be on disk.
        {"the records' folder fails its sync after a save",
         [](FailureWords& test, std::string*) {
             return FailAt("SYNC", 2, test.SettingsFolder() + "/Uninstall");
         },
         NoFolder,
         {"/silent", "Zyxt"},
         4,
         {"{settings}/Uninstall/", eio},
         {"disk is full"},
         "fail sync 2 {settings}/Uninstall\n"},
        // A save's failed sync is no full disk.
        {"a record's sync fails",
         [](FailureWords& test, std::string*) {
             return FailAt("SYNC", 1, test.SettingsFolder() + "/Uninstall");
         },
         NoFolder,
         {"/silent", "Zyxt"},
         4,
         {"{settings}/Uninstall/ROREradozo_binx64.state\"", eio},
         {"disk is full"},
         "fail sync 1 {settings}/Uninstall/"},
        {"a settings save's sync fails",
         [](FailureWords&, std::string*) {
             return std::map<std::string, std::string>{
                 {"VANTREEL_TEST_SYNC_EIO_HOLDING", "<VantreelPackagesSettings"}};
         },
         NoFolder,
         {"/silent", "Zyxt"},
         4,
         {"{settings}/SettingsPackage.xml\"", eio},
         {"disk is full"},
         ""},
        // A save whose rename fails names the file being saved, not its hidden temporary name.
        {"a record's rename fails",
         [](FailureWords& test, std::string*) {
             return FailAt("RENAME", 1, test.SettingsFolder() + "/Uninstall");
         },
         NoFolder,
         {"/silent", "Zyxt"},
         4,
         {"{settings}/Uninstall/ROREradozo_binx64.state\"", eio},
         {"Could not rename"},
         "fail rename 1 {settings}/Uninstall/"},
        // A folder that refuses a new file is named; no file was there to be write-protected.
        {"the records' folder is read-only",
         [](FailureWords& test, std::string*) {
             Made(test.SettingsFolder() + "/Uninstall");
             // Private, as the program makes it: it need not change the mode.
             std::filesystem::permissions(test.SettingsFolder() + "/Uninstall",
                                          std::filesystem::perms::owner_all);
             return std::map<std::string, std::string>{};
         },
         [](FailureWords& test) {
             return std::vector<FailureWords::Mount>{{test.SettingsFolder() + "/Uninstall"}};
         },
         {"/silent", "Zyxt"},
         4,
         {"{settings}/Uninstall/ROREradozo_binx64.state\" could not be created in the folder "
          "\"{settings}/Uninstall\"",
          readOnly},
         {"write-protected file"},
         ""},
        // The sync before the bundles are swapped in: a bundle is no file, and its staging copy
        // goes in this run.
        {"the sync before the bundles are swapped in fails",
         [](FailureWords& test, std::string*) { return FailAt("SYNC", 1, test.Lib()); },
         NoFolder,
         {"/silent", "Beatwright"},
         4,
         {"folder or bundle \"{lib}/", eio},
         {"Could not write the file"},
         "fail sync 1 {lib}/"},
        // A folder of the user's bound at a bundle's Contents hides our files: the uninstallation
        // names the mount, says the plug-in stays installed, and keeps it recorded so.
        {"a folder is mounted at a bundle's Contents at the uninstallation",
         [](FailureWords& test, std::string* skip) {
             Installed(test, skip);
             Made(test.Expand("{root}/the-users-folder"));
             return std::map<std::string, std::string>{};
         },
         [](FailureWords& test) {
             return std::vector<FailureWords::Mount>{
                 {test.Lib() + "/vst/Quorvane/Zyxt.vst/Contents", test.Expand("{root}/the-users-folder")}};
         },
         {"/silent", "/uninstall"},
         4,
         {"\"{lib}/vst/Quorvane/Zyxt.vst/Contents\" is a folder mounted from elsewhere",
          "left these plugins installed: Zyxt"},
         {},
         "",
         {},
         [](FailureWords& test) {
             const std::string plugins = ReadBytes(test.SettingsFolder() + "/SettingsPlugins.xml");
             EXPECT_TRUE(Holds(plugins, "Installed=\"1\"")) << plugins;
         }},
        // A folder of the user's that is away: said once, in plain words, and the uninstallation
        // that cannot reach it fails naming it.
        {"an earlier VST3 folder is away at an update",
         EarlierFolderAway,
         NoFolder,
         {"/silent", "Zyxt"},
         0,
         {"All finished."},
         {},
         "",
         {"The earlier plugin folder \"{lib}/myvst3\" cannot be opened (" +
              std::string(std::strerror(ENOENT)) + ")",
          "a later run"}},
        {"an earlier VST3 folder is away at the uninstallation",
         EarlierFolderAwayAfterAnUpdate,
         NoFolder,
         {"/silent", "/uninstall"},
         4,
         {"\"{lib}/myvst3\"", std::strerror(ENOENT), "run the uninstallation again"},
         {},
         ""},
        // A killed run's staging bundle in a folder hosts scan that cannot be removed is no
        // success: named, with the system's cause.
        {"a killed run's staging bundle cannot be removed at the uninstallation",
         StagingThatCannotGo,
         NoFolder,
         {"/silent", "/uninstall"},
         4,
         {"could not be removed", eio},
         {},
         "",
         {},
         nullptr,
         true},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        std::string skip;
        const std::map<std::string, std::string> shim = row.how(*this, &skip);
        if (!skip.empty()) {
            ADD_FAILURE() << skip;
            continue;
        }
        const ProgramResult result = RunFailing(row.arguments, shim, row.mounts(*this));
        if (result.code == 99) {
            // Where mount namespaces work, a mount that fails is the row's fault.
            if (geteuid() == 0 && std::system("unshare -m true >/dev/null 2>&1") == 0)
                ADD_FAILURE() << "the row's mount failed: " << result.out;
            else
                std::cout << "[  SKIPPED ] " << row.name << ": mounting needs root and mount namespaces\n";
            continue;
        }
        EXPECT_EQ(result.code, row.code) << result.out << Log();
        const std::string line = TheLine(result);
        for (const std::string& part : row.said)
            EXPECT_TRUE(Holds(line, Expand(part))) << "lacks \"" << part << "\": " << line;
        for (const std::string& part : row.unsaid)
            EXPECT_FALSE(Holds(line, Expand(part))) << "holds \"" << part << "\": " << line;
        if (row.stays)
            EXPECT_TRUE(Holds(line, "\"" + mStays + "\"")) << line;
        else
            EXPECT_FALSE(Holds(line, MTargetFolder::kTemporaryPrefix)) << line;
        if (row.code != 0) {
            EXPECT_FALSE(Holds(result.out, "All finished.")) << result.out;
        }
        if (!row.struck.empty()) {
            EXPECT_TRUE(Holds(ReadBytes(mFaultLog), Expand(row.struck))) << ReadBytes(mFaultLog);
        }
        EXPECT_EQ(StagingBelow(mRoot) + StagingBelow(mData), row.stays ? mStays + "\n" : "");
        const std::vector<std::string> warnings = LinesStartingWith(result.out, "Warning: ");
        EXPECT_EQ(warnings.size(), row.warned.empty() ? 0u : 1u) << result.out;
        if (row.after)
            row.after(*this);
        for (const std::string& part : row.warned)
            EXPECT_TRUE(!warnings.empty() && Holds(warnings[0], Expand(part)))
                << "lacks \"" << part << "\": " << testing::PrintToString(warnings);
    }
}

} // namespace
