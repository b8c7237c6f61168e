#include "app/MSingleInstanceLock.h"
#include "kernel/MException.h"
#include "tests/io/TestSandbox.h"
#include "tests/support/TestSpawn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The targets of a started program's open descriptors, as /proc shows them.
std::string ChildDescriptors()
{
    return CaptureTestChild({"/bin/sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done"}, 60000);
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
    // The variable adds a lock; it never moves the settings folder's.
    EXPECT_EQ(MSingleInstanceLock::GetAddedPath().GetSTDString(), "");
    setenv("VANTREEL_LOCK_PATH", "/t/x.lock", 1);
    EXPECT_EQ(MSingleInstanceLock::GetDefaultPath("/s").GetSTDString(), "/s/vantreel.lock");
    EXPECT_EQ(MSingleInstanceLock::GetAddedPath().GetSTDString(), "/t/x.lock");
    unsetenv("VANTREEL_LOCK_PATH");
}

TEST(MSingleInstanceLock, AnAddedLockIsHeldWithTheSettingsFoldersOrNeither)
{
    const std::string folder = FreshFolder();
    const MStringT<60> own = Utf8(folder + "/vantreel.lock");
    const MStringT<60> added = Utf8(folder + "/added.lock");
    const MStringT<60> link = Utf8(folder + "/link.lock");
    std::filesystem::create_symlink(folder + "/victim", folder + "/link.lock");
    MSingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(own, added));
    MSingleInstanceLock other;
    // Either file held refuses the second; refused, it holds neither.
    EXPECT_FALSE(other.Acquire(own));
    EXPECT_FALSE(other.Acquire(Utf8(folder + "/another.lock"), added));
    EXPECT_FALSE(other.IsHeld());
    first.Release();
    EXPECT_TRUE(other.Acquire(added));
    EXPECT_FALSE(first.Acquire(own, added));
    // A free lock of the settings folder's is not kept taken by the refusal.
    MSingleInstanceLock third;
    EXPECT_TRUE(third.Acquire(own));
    third.Release();
    other.Release();
    // The same file named twice is one lock; an added lock that cannot be taken takes none.
    EXPECT_TRUE(first.Acquire(own, own));
    first.Release();
    EXPECT_THROW(first.Acquire(own, link), MException);
    EXPECT_TRUE(third.Acquire(own));
    EXPECT_FALSE(std::filesystem::exists(folder + "/victim"));
}

} // namespace
