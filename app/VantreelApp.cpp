#include "app/VantreelApp.h"

#include "app/MQuitCallback.h"
#include "app/MWindowSystemModule.h"
#include "gui/core/MControl.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/dialogs/MQuestionRules.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MFile.h"
#include "io/MHTTPStream.h"
#include "io/MPathFormat.h"
#include "io/detail/NativePath.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MThread.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "presets/MBaseStylePresetManager.h"
#include "presets/MColorEditor.h"
#include "presets/MStyleConfiguration.h"
#include "xml/MXmlItem.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kAppName[] = "Vantreel";
constexpr char kSignalDuringWork[] = "A signal asked the program to end: the running work was stopped.";
constexpr char kSignalBeforeStart[] =
    "A signal asked the program to end before its start had completed: nothing "
    "was installed or removed.";

MStringT<60> GetProgramPath()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 && length < static_cast<ssize_t>(sizeof buffer)
               ? NativePath::FromNative(buffer, static_cast<size_t>(length))
               : MStringT<60>();
}

// The maker's server and a further CA to trust are settings of the environment, so a private
// or test server needs no change of the program.
void ApplyServerSettings()
{
    if (const char* server = std::getenv("VANTREEL_SERVER"); server != nullptr && *server != 0) {
        MainServer = NativePath::FromNative(server);
        Server = MainServer;
    }
    if (const char* bundle = std::getenv("VANTREEL_CA_BUNDLE"); bundle != nullptr && *bundle != 0)
        MHTTPStream::GetSettings().extraCABundle = NativePath::FromNative(bundle);
    // The tests' shorter time-out of a transfer that crawls below 100 bytes a second (30 s).
    if (const char* seconds = std::getenv("VANTREEL_TEST_LOW_SPEED_SECONDS"); seconds != nullptr)
        if (const long value = std::strtol(seconds, nullptr, 10); value > 0)
            MHTTPStream::GetSettings().lowSpeedSeconds = value;
}

// True from just before the controller's start until it returns: a quit signal then also ends
// the start's server requests, which a server that never answers would hold for a minute.
std::atomic<bool> gStarting{false};

bool IsStartInterrupted()
{
    return gStarting.load() && IsQuitRequested();
}

// Clears the quit callback before the controller it names is destroyed (declared after it).
struct QuitCallbackScope
{
    ~QuitCallbackScope() { SetMacQuitCallback(nullptr); }
};

} // namespace

void VantreelApp::Log(const MStringT<60>& line)
{
    if (mLogOpen)
        WriteToLog(line);
    else
        mPendingLog.push_back(line);
}

void VantreelApp::OnQuitRequest()
{
    if (mMainLoopRunning)
        RunMacQuitCallback();
    else
        EndRun("Quit requested before the main window: the start ends here.");
}

void VantreelApp::OnQuitSignal()
{
    // Nobody at the screen asked: nothing is asked either. While the main window's loop runs, it
    // ends with every box over it, and Run stops the work.
    if (mMainLoopRunning)
        EndRun("\nA signal asked the program to end: the running work stops.");
    else
        OnQuitRequest();
}

void VantreelApp::EndRun(const char* line)
{
    if (mQuitRequested)
        return;
    mQuitRequested = true;
    Log(line);
    MQuestionRules::SetEnding(true);
    EndModalWindows();
}

void VantreelApp::EndModalWindows()
{
    MWindows* root = MWindows::Instance;
    if (root == nullptr)
        return;
    // A box's loop may close others: each is looked at while it lives.
    std::vector<std::unique_ptr<MControlWatch>> modal;
    for (int i = 0; i < root->Windows.GetCount(); ++i)
        if (root->Windows[i]->HasFlag(MControlFlags::Modal))
            modal.push_back(std::make_unique<MControlWatch>(root->Windows[i]));
    for (const auto& window : modal)
        if (window->IsAlive())
            window->Get()->EndModal(MModalValue::Cancel);
}

int32_t VantreelApp::Main()
{
    const int code = Run();
    if (MWindowSystem* system = MWindows::GetSystem()) {
        system->SetQuitCallback(nullptr);
        system->SetSignalCallback(nullptr);
    }
    // After the controller: its destructor still stops the thread and writes the settings.
    SingleInstanceLock.Release();
    return code;
}

int VantreelApp::ExitApp(int code)
{
    // Only a run that did what it was asked says so; the shell prints its own prompt after us.
    if (CommandLine.SilentInstall && !CommandLine.DAZurevUdevev && code == 0)
        ModuleConsole.WriteLine("\nAll finished.", 1);
    return code;
}

int VantreelApp::EndStartOnSignal(const char* line)
{
    TakeQuitRequest();
    WriteToLog(MStringT<60>("\n") << MStringT<60>(line));
    WriteToLog("\nClosing the Vantreel on a quit request, error code: 1");
    if (!CommandLine.DAZurevUdevev)
        ModuleConsole.WriteReportLine(line);
    return ExitApp(1);
}

int VantreelApp::Run()
{
    // A signal ends the run as the silent wait's handler ends it (with 1), not the process (130,
    // 143): the program's entry set these before anything else, and a module run without it
    // (a test) sets them here; a window run's handlers replace these once its window system is
    // up, and take a signal that came before.
    InstallQuitSignals(-1);
    try {
        SettingsPath = GetDataPath_User("Fetchkin", 0);
        // Made here, where a failure still names the folder that could not be made and why
        // (".local" in a home the user may not write in); later steps would only find it missing.
        MFile::CreatePath(SettingsPath);
    } catch (const MException& e) {
        // No home to keep the settings in: nothing may land in the current folder instead.
        ModuleConsole.WriteLine(MStringT<60>("Error: ") << e.message, 1);
        return ExitApp(5);
    }
    try {
        MXmlItem settings;
        settings.LoadXML(MPathFormat<0>::AppendPath(SettingsPath, "SettingsPackage.xml"));
        MWindows::EnableGPU = settings.HasAttribute("GPUEnabled") ? settings.GetAttribute().GetInt32() : 1;
    } catch (const MException&) {
        MWindows::EnableGPU = 1;
    }

    ModuleName = kAppName;
    // Silent runs never need a display, nor load the window module; a window run needs SDL2 on a
    // reachable X server.
    std::unique_ptr<MWindowSystem> system;
    MWindowSystemHeadless* headless = nullptr;
    MWindowSystem* desktop = nullptr;
    const bool silentScan = HasSilentArgument(Arguments);
    if (!silentScan) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0) {
            mWindowProblem = "No display: DISPLAY is not set, so no window can be shown. Use /silent to run "
                             "without a window.";
        } else {
            MStringT<60> problem;
            system = MWindowSystemModule::Create(GetProgramPath(), problem);
            desktop = system.get();
            if (!system)
                mWindowProblem = problem << MStringT<60>(" Use /silent to run without a window.");
        }
    }
    if (!system) {
        auto owned = std::make_unique<MWindowSystemHeadless>();
        headless = owned.get();
        owned->EnableRunMode();
        system = std::move(owned);
    }
    InitMWindows(nullptr, nullptr, std::move(system));
    // From the first box on: a box shown before the main window must not outlive a request to
    // end the program.
    if (desktop != nullptr) {
        desktop->SetQuitCallback([this] { OnQuitRequest(); });
        desktop->SetSignalCallback([this] { OnQuitSignal(); });
        if (TakeQuitRequest())
            OnQuitSignal();
    }
    if (!silentScan)
        Vantreel::ApplySavedStyleSettings(*this);
    MColorEditor::Install();
    MBaseStylePresetManager::Install();
    MTexturedStyleConfiguration::Install();

    Log(MStringT<60>::Format("Log start, GPU enabled: {0}\n").arg(MWindows::EnableGPU));
    Log(MStringT<60>::Format("Argument count {0}").arg(Arguments.GetCount()));
    CommandLine.ReadFirst(Arguments, [this](const MStringT<60>& line) { Log(line); });
    MWindows::GetSystem()->SetAppIconVisible(!CommandLine.SilentInstall);

    // Outside the handler: the reason of an error reaches the log before the controller's
    // destructor closes it.
    std::unique_ptr<Vantreel> vantreel;
    try {
        if (!CommandLine.ReadSecond(Arguments, GetProgramPath())) {
            const MStringT<60> usage = GetUsageText(CommandName);
            if (CommandLine.UnknownSwitch.IsEmpty()) {
                ModuleConsole.WriteLine(usage, 1);
                return ExitApp(3);
            }
            // A wrong switch is an error: it and the usage go where errors go.
            ModuleConsole.WriteReportLine(MStringT<60>("Unknown option \"")
                                          << CommandLine.UnknownSwitch << MStringT<60>("\"."));
            MStringList lines;
            usage.Split('\n', lines);
            for (int i = 0; i < lines.GetCount(); ++i)
                ModuleConsole.WriteReportLine(lines[i]);
            return ExitApp(3);
        }
        if (CommandLine.RunTestAfterBuild) {
            const MStringT<60> first = "Running test after build.";
            const MStringT<60> second = "Application is ready for release!";
            if (CommandLine.SilentInstall) {
                // Nobody sees a box in a silent run, and its log is not open yet: the box's text
                // goes to standard error now (the output is for the run's result) and to the log
                // when it opens.
                const MStringT<60> line = MStringT<60>("Information: ")
                                          << first << MStringT<60>(" ") << second;
                Log(MStringT<60>("\n") << line);
                if (!CommandLine.DAZurevUdevev)
                    ModuleConsole.WriteReportLine(line);
            } else {
                MShowInfo(GetDesktop(), MContent(MStringT<60>(first) << MStringT<60>("\n") << second,
                                                 MSet<char>(8))); // before any window: a box of its own
            }
            if (mQuitRequested)
                return ExitApp(1);
        }
        const auto echoList = [this] {
            for (const MStringT<60>& line : CommandLine.GetListEcho())
                ModuleConsole.WriteLine(line, 1);
        };
        if (!mWindowProblem.IsEmpty() && !CommandLine.SilentInstall) {
            echoList();
            ModuleConsole.WriteReportLine(mWindowProblem);
            return ExitApp(255);
        }

        // Before the log is opened: a refused second copy leaves the running one's log alone. A
        // lock that cannot be taken at all (a settings folder the user may not write in, a stale
        // file of another user) is an error naming why, not a second copy.
        const MStringT<60> refusal = MStringT<60>("Another instance of ")
                                     << ModuleName << MStringT<60>(" is already running!");
        SingleInstanceLockPath = MSingleInstanceLock::GetDefaultPath(SettingsPath);
        if (!SingleInstanceLock.Acquire(SingleInstanceLockPath, MSingleInstanceLock::GetAddedPath())) {
            // Standard error in every run, as every reason a run ends with another code than 0.
            ModuleConsole.WriteReportLine(refusal);
            if (!CommandLine.SilentInstall)
                MShowInfo(GetDesktop(), MContent(refusal, MSet<char>(8))); // a top-level box
            return ExitApp(1);
        }
        // Only after the lock: a copy refused for another one claims nothing on the output.
        echoList();
        // A log that cannot be written (a folder in its place, a full disk) never ends the run.
        if (const MStringT<60> problem =
                MProgramLog::Open(MPathFormat<0>::AppendPath(SettingsPath, "log.txt"));
            !problem.IsEmpty())
            ModuleConsole.WriteLine(MStringT<60>("Warning: The log cannot be written: ") << problem, 1);
        mLogOpen = true;
        for (const MStringT<60>& line : mPendingLog)
            WriteToLog(line);
        mPendingLog.clear();
        if (CommandLine.SilentInstall && IsQuitRequested())
            return EndStartOnSignal(kSignalBeforeStart);

        ApplyServerSettings();
        if (!CommandLine.UpdatedFrom.IsEmpty()) {
            const MStringT<60> programs = Vantreel::GetInstalledProgramsFolder();
            if (!programs.IsEmpty())
                Vantreel::RemoveReplacedProgram(programs, CommandLine.UpdatedFrom);
        }

        WriteToLog("\nCreating Vantreel instance ...");
        vantreel = std::make_unique<Vantreel>(SettingsPath);
        QuitCallbackScope quitScope;
        vantreel->SilentInstall = CommandLine.SilentInstall;
        // Nobody can answer a question in a silent run: every box takes its declared answer.
        MQuestionRules::SetSilent(CommandLine.SilentInstall);
        vantreel->SilentUninstall = CommandLine.SilentUninstall;
        vantreel->DAZurevUdevev = CommandLine.DAZurevUdevev;
        vantreel->SilentInstallList = CommandLine.SilentInstallList;
        vantreel->SilentProcessAll = CommandLine.SilentProcessAll;
        vantreel->LaunchFromPlugin = CommandLine.LaunchFromPlugin;
        // A setup from the offline folder starts the new program while this one runs.
        vantreel->ReleaseInstanceLock = [this] { SingleInstanceLock.Release(); };
        vantreel->RetakeInstanceLock = [this] {
            return SingleInstanceLock.Acquire(SingleInstanceLockPath, MSingleInstanceLock::GetAddedPath());
        };
        if (CommandLine.SilentInstall) {
            vantreel->StartInterrupted = &IsStartInterrupted;
            MHTTPStream::GetSettings().stopRequested = &IsStartInterrupted;
        }
        WriteToLog("\nVantreel()");
        vantreel->CreateMainWindow(GetDesktop());
        gStarting.store(true);
        try {
            vantreel->StartUp();
        } catch (const MException&) {
            gStarting.store(false);
            // A start that failed has nothing to save, and the log stays open for the reason.
            vantreel->StartedUp = false;
            if (CommandLine.SilentInstall && IsQuitRequested()) {
                vantreel.reset();
                return EndStartOnSignal(kSignalBeforeStart);
            }
            throw;
        }
        gStarting.store(false);
        if (CommandLine.SilentInstall && IsQuitRequested()) {
            // The controller's destructor saves only what a start that ran to its end read.
            vantreel.reset();
            return EndStartOnSignal(kSignalBeforeStart);
        }
        if (vantreel->UpToDate && !mQuitRequested) {
            vantreel->StartTimer();
            vantreel->CompleteStartUp();
        }
        if (mQuitRequested) {
            // The controller's destructor stops what the start began and saves as a close does.
            WriteToLog("\nClosing the Vantreel on a quit request, error code: 1");
            vantreel.reset();
            return ExitApp(1);
        }

        if (CommandLine.SilentInstall) {
            if (vantreel->SilentReturnErrCode > 0)
                return ExitApp(static_cast<signed char>(vantreel->SilentReturnErrCode));
            SetMacQuitCallback([&vantreel] { vantreel->OnCloseVantreel(); });
            InstallQuitSignals(headless != nullptr ? headless->GetWakeDescriptor() : -1);
            const int code = WaitForSilentRun(*vantreel);
            RemoveQuitSignals();
            return ExitApp(code);
        }
        if (!vantreel->UpToDate) {
            // The new program takes the lock at its first start; this run started no thread and
            // saves nothing, so nothing is left for the lock to guard.
            SingleInstanceLock.Release();
            vantreel->PerformSelfUpdate(vantreel->SelfUpdateSetupPath);
            return ExitApp(0);
        }
        if (vantreel->EndWithoutGui)
            return ExitApp(0);
        SetMacQuitCallback([&vantreel] { vantreel->OnCloseVantreel(); });
        // The window manager's icon (task bar, switcher) is the caption's.
        if (desktop != nullptr && vantreel->WindowIcon && vantreel->WindowIcon->GetPixels() != nullptr)
            desktop->SetApplicationIcon(*vantreel->WindowIcon);
        mMainLoopRunning = true;
        vantreel->GetMainWindow()->DoModal();
        mMainLoopRunning = false;
        SetMacQuitCallback(nullptr);
        if (mQuitRequested) {
            vantreel->StopForSignal();
            WriteToLog("\nClosing the Vantreel on a quit request, error code: 1");
            vantreel.reset();
            return ExitApp(1);
        }
        vantreel.reset();
        return ExitApp(0);
    } catch (const MException& e) {
        WriteToLog(e.message);
        WriteToLog("\nClosing the Vantreel, error code: 5");
        vantreel.reset();
        if (!CommandLine.SilentInstall)
            MShowError(GetDesktop(), MContent(e.message, MSet<char>(8))); // no window is left
        else if (!CommandLine.DAZurevUdevev)
            ModuleConsole.WriteLine(
                MStringT<60>("Error: ")
                    << (e.message.IsEmpty() ? MStringT<60>("An unknown error ended the run.") : e.message),
                1);
        return ExitApp(5);
    }
}

void VantreelApp::AbandonStuckRun(Vantreel& vantreel)
{
    const MStringT<60> reason =
        MStringT<60>::Format("The download thread did not stop within {0} seconds of being asked to (the "
                             "setting \"SilentStopLimit\"); the run is ended without it.")
            .arg(vantreel.GetSilentStopLimitSeconds());
    vantreel.FailSilentRun(reason);
    if (!CommandLine.DAZurevUdevev)
        ModuleConsole.WriteLine(MStringT<60>("Error: ") << reason, 1);
    WriteToLog(MStringT<60>::Format("\nClosing Vantreel, error code: {0}").arg(Vantreel::kSilentRunFailed));
    ExitApp(Vantreel::kSilentRunFailed);
    // A thread that ignores its stop request cannot be joined, and the settings it may be
    // changing are not written: the process ends here.
    MProgramLog::Close();
    std::fflush(nullptr);
    std::_Exit(Vantreel::kSilentRunFailed);
}

int VantreelApp::WaitForSilentRun(Vantreel& vantreel)
{
    auto* headless = dynamic_cast<MWindowSystemHeadless*>(MWindows::GetSystem());
    // The limit counts time without progress: a slow download that moves is never cut off.
    const int64_t limitMs = static_cast<int64_t>(vantreel.GetSilentIdleLimitSeconds()) * 1000;
    long long mark = vantreel.GetProgressMark();
    auto lastProgress = std::chrono::steady_clock::now();
    // When the thread was first seen asked to stop; the wait for it to end is bounded.
    std::optional<std::chrono::steady_clock::time_point> stopAsked;
    const int64_t stopLimitMs = static_cast<int64_t>(vantreel.GetSilentStopLimitSeconds()) * 1000;
    MStringT<60> failure;
    bool quitting = false;
    // A long download shows that it goes on: a line at its first MiB, then one every few seconds.
    constexpr int64_t kProgressLineMs = 5000;
    std::optional<std::chrono::steady_clock::time_point> lastLine;
    for (;;) {
        // One loop turn: queued events (control changes from the download thread), timers and
        // repaints, then a wait of up to 100 ms.
        if (headless != nullptr && headless->IsRunMode())
            headless->RunFor(100);
        else
            MThread::Sleep(100);
        if (!quitting && TakeQuitRequest()) {
            WriteToLog("Quit requested: closing the silent run.");
            RunMacQuitCallback();
            // A process a user or a service manager asked to end must end: the thread gets the
            // same bounded wait as one the run itself stopped, not the destructor's unbounded one.
            vantreel.RequestDownloadThreadStop();
            quitting = true;
        }
        if (!quitting && MQuestionRules::HasRunFailed() && vantreel.GetSilentRunError().IsEmpty()) {
            const MStringT<60> cause = MQuestionRules::GetRunFailure();
            vantreel.FailSilentRun(
                cause.IsEmpty()
                    ? MStringT<60>("A question could not be answered in a silent run (see the log).")
                    : cause);
        }
        if (!vantreel.IsDownloadThreadRunning()) {
            if (quitting) {
                // The stopped run did not finish its work: its end says why, as every other
                // code than 0 does.
                if (!CommandLine.DAZurevUdevev)
                    ModuleConsole.WriteReportLine(kSignalDuringWork);
                return 1;
            }
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (vantreel.IsStopRequested()) {
            if (!stopAsked)
                stopAsked = now;
            else if (std::chrono::duration_cast<std::chrono::milliseconds>(now - *stopAsked).count() >=
                     stopLimitMs)
                AbandonStuckRun(vantreel);
        }
        if (quitting)
            continue;
        if (const MStringT<60> line = vantreel.TakeProgressLine();
            !line.IsEmpty() && !CommandLine.DAZurevUdevev &&
            (!lastLine || std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastLine).count() >=
                              kProgressLineMs)) {
            ModuleConsole.WriteLine(line, 1);
            lastLine = now;
        }
        if (const long long next = vantreel.GetProgressMark(); next != mark) {
            mark = next;
            lastProgress = now;
        } else if (std::chrono::duration_cast<std::chrono::milliseconds>(now - lastProgress).count() >=
                       limitMs &&
                   vantreel.GetSilentRunError().IsEmpty()) {
            // The limit may cut a retry short: the error it waited out is the reason to print.
            MStringT<60> reason = MStringT<60>::Format("No progress for {0} seconds (the setting "
                                                       "\"SilentIdleLimit\").")
                                      .arg(vantreel.GetSilentIdleLimitSeconds());
            if (const MStringT<60> last = vantreel.GetLastAttemptError(); !last.IsEmpty())
                reason << MStringT<60>(" The last error: ") << last;
            vantreel.FailSilentRun(reason);
        }
    }
    vantreel.Close();
    failure = vantreel.GetSilentRunError();
    // A run with nothing to do never reached the run's end, which names these.
    if (failure.IsEmpty())
        failure = vantreel.DescribeStayedTemporaries();
    if (failure.IsEmpty())
        return 0;
    if (!CommandLine.DAZurevUdevev)
        ModuleConsole.WriteLine(MStringT<60>("Error: ") << failure, 1);
    WriteToLog(MStringT<60>::Format("\nClosing Vantreel, error code: {0}").arg(Vantreel::kSilentRunFailed));
    return Vantreel::kSilentRunFailed;
}
