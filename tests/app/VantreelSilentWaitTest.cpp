// The silent run's wait for a download thread that ignores its stop request: bounded by
// "SilentStopLimit", then the process ends with 4, in a child process of the test.
#include "app/VantreelApp.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

/// An add-on installer that never returns and never looks at a stop request.
class StuckAddonInstaller final : public Vantreel::MAddonInstaller
{
public:
    void InstallBeatwrightPack(const MStringT<60>&, const MStringT<60>&) override { Hang(); }
    void InstallProduct(const MStringT<60>&, const MStringT<60>&) override { Hang(); }
    std::atomic<bool> Entered{false};

private:
    [[noreturn]] void Hang()
    {
        Entered = true;
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
};

TEST(SilentWaitDeathTest, AThreadIgnoringItsStopRequestEndsTheRunWith4AfterTheLimit)
{
    // The forked child keeps the paths made here (a re-run one would make a sandbox of its own).
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string folder = FreshFolder("-settings");
    const std::string pack = folder + "/Kit.beatwrightpack";
    WriteBytes(pack, "a pack");
    const std::string log = folder + "/log.txt";
    EXPECT_EXIT(
        {
            MProgramLog::Open(Utf8(log));
            VantreelApp app;
            Vantreel vantreel(Utf8(folder));
            vantreel.SilentInstall = true;
            CatalogueAttributes::SetInt32(vantreel.PackageSettings, "SilentStopLimit", 1);
            StuckAddonInstaller stuck;
            vantreel.AddonInstaller = &stuck;
            vantreel.SleepInterval = 1;
            vantreel.ManualAddonFiles.Add(Utf8(pack));
            vantreel.StartDownloadThread();
            while (!stuck.Entered.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            vantreel.FailSilentRun("A test error.");
            app.WaitForSilentRun(vantreel);
            std::_Exit(0);
        },
        testing::ExitedWithCode(Vantreel::kSilentRunFailed), "");
    const std::string written = ReadBytes(log);
    EXPECT_NE(written.find("The download thread did not stop within 1 seconds of being asked to"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("Closing Vantreel, error code: 4"), std::string::npos);
}

} // namespace
