#pragma once

#include "kernel/MString.h"

#include <atomic>

/// How a question is answered where nobody can be asked: the button its call site declares
/// (by index; -1 the box's default button) and whether that answer abandons or fails work,
/// which marks the run's result failed. The default fails the run exactly when the answer
/// cancels.
struct MSilentAnswer
{
    int Button = -1;
    /// -1: only a cancelling answer fails the run; 0: never; 1: always.
    int FailsRun = -1;

    static MSilentAnswer Default() { return {}; }
    /// Button (0 the first) answers; it fails the run when fails is set.
    static MSilentAnswer Take(int button, bool fails) { return {button, fails ? 1 : 0}; }
};

/// The one rule book of every message box, question and text entry: whether a window may be
/// built at all, and what is logged and answered when not. In a silent run (and whenever the
/// window system cannot show a window) no window is made: reports go to the log and the
/// console as plain text, questions take their declared answer, log question and answer, and
/// an answer that abandons work marks the run failed so it ends with a non-zero code.
class MQuestionRules
{
public:
    /// Where the lines go besides the console (the program log installs its writer).
    using LogSink = void (*)(const MStringT<60>& line);

    /// Marks the process's run as silent (no window is ever built for a question).
    static void SetSilent(bool silent) { sSilent.store(silent); }
    static bool IsSilent() { return sSilent.load(); }
    /// Marks the process as ending (a quit request before its main window): from then on no
    /// window is built for a box, and every question takes its cancelling answer (No, Cancel),
    /// whatever its call site declared, so nothing new is started.
    static void SetEnding(bool ending) { sEnding.store(ending); }
    static bool IsEnding() { return sEnding.load(); }
    /// True when a dialog may be shown now: not silent, not ending, and a window system is there.
    static bool CanShowWindows();

    /// The run's result: set once a question was answered by rule with a failing answer (or a
    /// caller marked it); stays until ResetRunResult.
    static bool HasRunFailed() { return sRunFailed.load(); }
    static void MarkRunFailed() { sRunFailed.store(true); }
    static void ResetRunResult();
    /// Keeps the cause of the run's first failure (a caller's own words, shorter than its
    /// question), for the line that ends the run; later ones are dropped. Any thread.
    static void NoteRunFailure(const MStringT<60>& cause);
    /// The first cause noted since ResetRunResult; empty when none.
    static MStringT<60> GetRunFailure();

    /// Installs the log writer (null: console only); returns the previous one.
    static LogSink SetLog(LogSink sink) { return sLog.exchange(sink); }
    /// Writes a line to the log and to the console (the console can be turned off for tests).
    static void Log(const MStringT<60>& line);
    /// Console output on or off (on at start).
    static void SetConsole(bool on) { sConsole.store(on); }

    /// A report (information or error) without window: "title: text" in plain text.
    static void Report(const MStringT<60>& title, const MStringT<60>& text);
    /// A question without window: logs "title: text" and "  answer: <answer>", marks the run
    /// failed when fails says so. cancels tells whether answer cancels (for the default rule).
    /// In a silent run these lines go to the log only: its console gets the run's reason.
    static void Answered(const MStringT<60>& title, const MStringT<60>& text, const MStringT<60>& answer,
                         const MSilentAnswer& rule, bool cancels);
    /// Says loudly that a window could not be made and the rule answers instead.
    static void WindowFailed(const MStringT<60>& title);

    /// The text without mark-up: tags dropped, paragraph and line tags as line breaks, the
    /// five entities decoded, runs of line breaks kept.
    static MStringT<60> PlainText(const MStringT<60>& text);

private:
    static inline std::atomic<bool> sSilent{false};
    static inline std::atomic<bool> sEnding{false};
    static inline std::atomic<bool> sRunFailed{false};
    static inline std::atomic<bool> sConsole{true};
    static inline std::atomic<LogSink> sLog{nullptr};
};
