// The permission repair hands the helper a fixed argument vector: the form, the target root and
// only plain plug-in names; its result and log lines follow the privileged run's result.

#include "installer/engine/MFixPermissions.h"
#include "gui/core/MWindows.h"
#include "installer/catalogue/MProgramLog.h"
#include "kernel/MStringList.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/installer/TestInstaller.h"
#include "tests/kernel/TestEnvironment.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
} // namespace
