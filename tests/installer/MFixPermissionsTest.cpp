// The permission repair hands the helper a fixed argument vector: the form, the target root and
// only plain plug-in names; its result and log lines follow the privileged run's result. After
// the real helper has run, the setups' trusted key and every folder on its way stay out of the
// user's reach, and the write check still passes.

#include "installer/engine/MFixPermissions.h"
#include "gui/core/MWindows.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/engine/MFolderWriteCheck.h"
#include "io/MFile.h"
#include "kernel/MStringList.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/installer/AsUser.h"
#include "tests/installer/TestInstaller.h"
#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestEnvironment.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
MStringList Names(std::initializer_list<const char*> names)
{
    MStringList list;
    for (const char* name : names)
        list.Add(MStringT<60>(name));
    return list;
}

TEST(MFixPermissions, OnlyPlainNamesReachTheHelper)
{
    std::vector<std::string> refused;
    {
        const ScopedEnvironment root("VANTREEL_ROOT", "/srv/plug-in root");
        const MStringList names =
            Names({"Ripple Delay", "Bad\"Name", "$(reboot)", "Velvet+Verb_2.1-b", "a/b", ".."});
        EXPECT_EQ(
            MakePermissionHelperArguments(names, true, refused),
            (std::vector<std::string>{"startup", "/srv/plug-in root", "Ripple Delay", "Velvet+Verb_2.1-b"}));
        EXPECT_EQ(refused, (std::vector<std::string>{"Bad\"Name", "$(reboot)", "a/b", ".."}));
        refused.clear();
        EXPECT_EQ(MakePermissionHelperArguments(MStringList(), false, refused),
                  (std::vector<std::string>{"close", "/srv/plug-in root"}));
    }
    const ScopedEnvironment noRoot("VANTREEL_ROOT", nullptr);
    EXPECT_EQ(MakePermissionHelperArguments(MStringList(), false, refused),
              (std::vector<std::string>{"close", "/"}));
}

TEST(MFixPermissions, AFailedRunIsLoggedAndNeverReadsAsSuccess)
{
    // The headless window system refuses every privileged run with -1.
    // The process's one GUI root: a second one would take its place from the tests after this.
    const std::string logPath = OpenTestLog();
    MWindowSystemHeadless* system = TexturedHeadlessGui::Get().system;
    const ScopedEnvironment pluginRoot("VANTREEL_ROOT", "/");
    MStringList names = Names({"Ripple Delay", "x;y"});
    EXPECT_EQ(FixPermissionsOSA(names, 0, nullptr), static_cast<char>(-1));
    ASSERT_FALSE(system->GetLog().empty());
    EXPECT_EQ(system->GetLog().back().GetSTDString(),
              "refused to run the permission helper: close / Ripple Delay");
    MProgramLog::Close();
    const std::string text = ReadBytes(logPath);
    for (const char* line :
         {"Plug-in name left out of the permission repair: \"x;y\"",
          "Permission helper: close / Ripple Delay", "Running the permission helper with privileges...",
          "Script results: -1", "Permission script failed via pkexec"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}
// The helper as pkexec starts it for the user 65534; its exit code.
int RunHelperAsAdministrator(const std::string& form, const std::string& root)
{
    const std::string helper = BuiltProgram(VANTREEL_FIX_PERMISSIONS_HELPER);
    const pid_t child = fork();
    if (child == 0) {
        setenv("PKEXEC_UID", "65534", 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        execl(helper.c_str(), helper.c_str(), form.c_str(), root.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MFixPermissions, AfterTheRepairTheTrustedKeyIsOutOfTheUsersReach)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the repair changes owners: it needs root";
    namespace fs = std::filesystem;
    const mode_t savedMask = umask(022);
    // The installation as root left it: the key, the maker's data and a components folder the
    // user may write into.
    const std::string root = std::getenv("VANTREEL_ROOT");
    fs::remove_all(root);
    fs::create_directories(root);
    fs::permissions(root, fs::perms(0755));
    const std::string keyFolder = Std(Vantreel::GetSetupKeyFolder());
    const std::string key = keyFolder + "/SetupSigningKey.pem";
    fs::create_directories(keyFolder);
    WriteBytes(key, "the maker's key");
    fs::create_directories(root + "/usr/local/share/Quorvane/Presets");
    WriteBytes(root + "/usr/local/share/Quorvane/Presets/p.xml", "<p/>");
    fs::create_directories(root + "/usr/local/lib/components");
    fs::permissions(root + "/usr/local/lib/components", fs::perms::all);
    const std::string data = Std(MFile::SystemPath::Get(MFile::SystemPath::userdata));
    fs::remove_all(data);
    fs::create_directories(data);
    fs::permissions(data, fs::perms::all);

    for (const char* form : {"startup", "close"}) {
        SCOPED_TRACE(form);
        ASSERT_EQ(RunHelperAsAdministrator(form, root), 0);
        struct stat info;
        ASSERT_EQ(stat((root + "/usr/local/share/Quorvane/Presets/p.xml").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u); // the start-up form gave the user the maker's data (the
                                        // close form leaves it so)

        // Every folder from the root down to the key, and the key: none can be renamed, none
        // written, nothing put in the key's folder, the key not replaced.
        std::vector<std::string> onTheWay;
        for (fs::path at = keyFolder; at.string().size() > root.size(); at = at.parent_path())
            onTheWay.push_back(at.string());
        onTheWay.push_back(key);
        const auto tried = [](const char* what, bool done, const std::string& path) {
            if (done)
                std::fprintf(stderr, "nobody could %s %s\n", what, path.c_str());
            return done;
        };
        EXPECT_TRUE(AsUser([&] {
            bool anyDone = false;
            for (const std::string& path : onTheWay) {
                anyDone |= tried("rename", rename(path.c_str(), (path + ".old").c_str()) == 0, path);
                const int written = open(path.c_str(), O_WRONLY | O_APPEND);
                anyDone |= tried("write", written >= 0 && write(written, "x", 1) == 1, path);
                if (written >= 0)
                    close(written);
                anyDone |= tried("change the modes of", chmod(path.c_str(), 0777) == 0, path);
            }
            anyDone |= tried("remove", unlink(key.c_str()) == 0, key);
            const std::string planted = keyFolder + "/planted.pem";
            const int made = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            anyDone |= tried("create", made >= 0, planted);
            if (made >= 0)
                close(made);
            return !anyDone;
        }));
        EXPECT_EQ(ReadBytes(key), "the maker's key");

        // The write check before a repair still passes: nothing on the key's way asks for one.
        if (std::string(form) == "startup") {
            const std::string log = OpenTestLog();
            MStringList names;
            EXPECT_TRUE(AsUser([&] { return AreAllRequiredFoldersWritable(names); })) << ReadBytes(log);
            MProgramLog::Close();
        }
    }
    umask(savedMask);
}
} // namespace
