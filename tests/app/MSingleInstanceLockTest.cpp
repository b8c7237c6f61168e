#include "app/MSingleInstanceLock.h"
#include "kernel/MException.h"
#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The targets of a started program's open descriptors, as /proc shows them.
std::string ChildDescriptors()
{
    int ends[2];
    if (pipe(ends) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    const char* argv[] = {"/bin/sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done", nullptr};
    pid_t child = 0;
    posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

TEST(MSingleInstanceLock, PrivateUninheritedAndExclusive)
{
    const std::string folder = FreshFolder();
    const std::string path = folder + "/vantreel.lock";
    MSingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(Utf8(path)));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ChildDescriptors().find("vantreel.lock"), std::string::npos);

    MSingleInstanceLock second;
    EXPECT_FALSE(second.Acquire(Utf8(path)));
    first.Release();
    EXPECT_TRUE(second.Acquire(Utf8(path)));
}

TEST(MSingleInstanceLock, APlantedLinkIsRefused)
{
    const std::string folder = FreshFolder();
    const std::string victim = folder + "/victim";
    std::filesystem::create_symlink(victim, folder + "/vantreel.lock");
    MSingleInstanceLock lock;
    EXPECT_THROW(lock.Acquire(Utf8(folder + "/vantreel.lock")), MException);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_FALSE(std::filesystem::exists(victim));
}

TEST(MSingleInstanceLock, ThePathIsTheSettingsFoldersWhateverTheSession)
{
    unsetenv("VANTREEL_LOCK_PATH");
    // A desktop run and one from cron or su (no runtime folder) share the settings folder.
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(MSingleInstanceLock::GetDefaultPath("/s").GetSTDString(), "/s/vantreel.lock");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(MSingleInstanceLock::GetDefaultPath("/s").GetSTDString(), "/s/vantreel.lock");
    setenv("VANTREEL_LOCK_PATH", "/t/x.lock", 1);
    EXPECT_EQ(MSingleInstanceLock::GetDefaultPath("/s").GetSTDString(), "/t/x.lock");
    unsetenv("VANTREEL_LOCK_PATH");
}

} // namespace
