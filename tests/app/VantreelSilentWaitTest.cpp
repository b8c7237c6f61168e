// The silent run's wait for a download thread that ignores its stop request, asked by the run
// or by a quit signal: bounded by "SilentStopLimit", then the process ends with 4, in a child
// process of the test.
#include "app/MQuitCallback.h"
#include "app/VantreelApp.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "tests/installer/TestInstaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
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

/// Runs a silent wait in a forked child whose download thread hangs in an add-on installation
/// with "SilentStopLimit" 1; stop ends the run once the thread is stuck. Returns the log and the
/// seconds the child took; the child must end with 4.
std::string RunStuckChild(const std::function<void(Vantreel&)>& stop, double& seconds)
{
    // The forked child keeps the paths made here (a re-run one would make a sandbox of its own).
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string folder = FreshFolder("-settings");
    const std::string pack = folder + "/Kit.beatwrightpack";
    WriteBytes(pack, "a pack");
    const std::string log = folder + "/log.txt";
    const auto start = std::chrono::steady_clock::now();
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
            stop(vantreel);
            // Ended as the program ends: what the wait returns, else the controller's destructor.
            std::_Exit(app.WaitForSilentRun(vantreel));
        },
        testing::ExitedWithCode(Vantreel::kSilentRunFailed), "");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string written = ReadBytes(log);
    EXPECT_NE(written.find("The download thread did not stop within 1 seconds of being asked to"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("Closing Vantreel, error code: 4"), std::string::npos);
    return written;
}

TEST(SilentWaitDeathTest, AThreadIgnoringItsStopRequestEndsTheRunWith4AfterTheLimit)
{
    double seconds = 0;
    RunStuckChild([](Vantreel& vantreel) { vantreel.FailSilentRun("A test error."); }, seconds);
}

TEST(SilentWaitDeathTest, ASignalWhileTheThreadIsStuckEndsTheRunWith4AfterTheLimit)
{
    double seconds = 0;
    const std::string log = RunStuckChild(
        [](Vantreel&) {
            InstallQuitSignals(-1);
            raise(SIGTERM);
        },
        seconds);
    EXPECT_NE(log.find("Quit requested: closing the silent run."), std::string::npos) << log;
    // Not before the limit; that it ended at all shows it did not join the stuck thread.
    EXPECT_GE(seconds, 1.0);
}

} // namespace
