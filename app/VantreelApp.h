#pragma once

#include "app/MCommandLine.h"
#include "app/MSingleInstanceLock.h"
#include "gui/core/MWindows.h"

#include <vector>

class Vantreel;

/// The application module: the settings folder, the GPU choice, the window system, the command
/// line, the single-instance lock and the program log, then the controller on its stack and one
/// of its endings (window closed, silent run finished, self-update handed over, nothing to do).
class VantreelApp : public MWindowsModule
{
public:
    VantreelApp() = default;

    /// The whole run; the process exit code: 0 done, 1 another copy runs or a silent run was
    /// ended by a signal (a window run too), 2 a silent installation without server
    /// connection, 3 "/help", 4 a silent run failed (its reason on the console), 5 an error after the command
    /// line was read, 6 a silent name matches no plug-in, 255 a window run without a display.
    int32_t Main() override;
    /// Prints the end of a silent run ("All finished." only when code is 0) and returns code.
    int ExitApp(int code);

    MStringT<60> SingleInstanceLockPath;
    MSingleInstanceLock SingleInstanceLock;
    MCommandLine CommandLine;
    /// The settings folder ("Fetchkin" in the user's data folder).
    MStringT<60> SettingsPath;

    /// The silent wait for the download thread, a loop turn every 100 ms; the exit code (4 after
    /// the run's first unrecoverable error or the idle limit, 1 after a quit request, which also
    /// stops the thread). A thread still running "SilentStopLimit" seconds after it was asked to
    /// stop (by the run or by a quit request) is not waited for: the process ends at once with 4
    /// and an "Error: " line, leaving the thread and the unsaved settings.
    int WaitForSilentRun(Vantreel& vantreel);

private:
    // Main without the lock's release, which follows the controller's destruction.
    int Run();
    // A silent run asked to end by a signal before its start had completed: the line on standard
    // error and in the log; returns 1.
    int EndStartOnSignal(const char* line);
    // Ends the process with 4 when the download thread ignored its stop request (see
    // WaitForSilentRun).
    [[noreturn]] void AbandonStuckRun(Vantreel& vantreel);
    // A request to end the program (the window manager, Ctrl+Q; a signal before the main window's
    // loop) in a window run: the main window's close while its loop runs; before that, the start ends (see
    // Run): boxes open now end as cancelled, later ones are not shown and take their cancelling answer.
    void OnQuitRequest();
    // SIGINT or SIGTERM in a window run: before the main window's loop as OnQuitRequest; while
    // it runs, its loop and the boxes over it end, and Run stops the work as an agreed close
    // does and ends with 1. Nothing is asked.
    void OnQuitSignal();
    // Once per run: logs line, lets no further question be asked and ends the modal windows.
    void EndRun(const char* line);
    // Ends every modal window (boxes, and the main window while its loop runs) as cancelled.
    void EndModalWindows();
    // Until the log is open (after the lock), its lines wait here.
    void Log(const MStringT<60>& line);
    bool mMainLoopRunning = false;
    bool mQuitRequested = false;
    std::vector<MStringT<60>> mPendingLog;
    bool mLogOpen = false;
    MStringT<60> mWindowProblem;
};
