#pragma once

#include "gui/content/MContent.h"
#include "gui/core/MTimer.h"
#include "gui/core/MWindow.h"
#include "kernel/MEvent.h"
#include "kernel/MLock.h"

#include <atomic>
#include <cstdint>
#include <vector>

class MButton;
class MContainer;
class MProgressBar;
class MStatic;

/// The progress of long work that runs on the GUI thread itself: up to four nested bars, each
/// below an information line, a statistics panel (elapsed, estimated, remaining, refreshed every
/// second) and an optional Cancel button. The work calls the setters as it goes; they repaint at
/// most every 100 ms unless forced and pump the window's messages, and once the user confirmed
/// a cancel every further call throws "Processing has been cancelled.". One step of a bar spans
/// the whole run of the bar below it. Work on another thread may call the setters too: the
/// cancel check throws on that thread (ending its work), and the newest texts and values are
/// handed to the GUI thread, which shows them; no control is touched off the GUI thread.
class MProgressWindow : public MWindow, public MTimer
{
public:
    static constexpr int kMaxBars = 4;

    MProgressWindow(MControl& parent, MContent text, double min, double max, double value, char cancellable,
                    int barCount, MStringT<60> title);
    ~MProgressWindow() override;

    /// Shows the window modally without a nested loop and paints it at once.
    void Show();
    /// Shows bars and lines 0 .. count - 1 (count kept to 1 .. 4), hides the others.
    void SetProgressBarCount(int count);
    void Set(double value, int bar = 0, char force = 0);
    void Increase(double amount, int bar = 0, char force = 0);
    void SetText(MContent text, int line = 0, char force = 0);
    void SetAll(MContent text, double min, double max, double value, int bar = 0, char force = 0);
    void UpdateValues(char force);
    void UpdateStatistics();
    /// Throws the cancel exception once a cancel was confirmed.
    void TestCancelledState();
    void OnCancel(MOnClickParams& params);
    /// The text shown beside the statistics when not empty.
    void SetCustomStatistics(const MStringT<60>& text) { mCustomStatistics = text; }

    void InitializeControl() override;
    void OnTimer() override;

    int GetProgressBarCount() const { return mBarCount; }
    /// The value the caller set for a bar (the displayed one adds the bars below).
    double GetStoredValue(int bar) const { return mValues[bar]; }
    bool IsCancelled() const { return mCancelled; }
    /// Seconds of the run-loop clock when the statistics started.
    int64_t GetStartTime() const { return mStartSeconds; }
    /// The number of bars with calls from other threads waiting for the GUI thread.
    int GetPendingCount();

    MProgressBar* Bars[kMaxBars] = {};
    MStatic* Lines[kMaxBars] = {};
    MButton* CancelButton = nullptr;
    MContainer* StatisticsPanel = nullptr;
    MStatic* Statistics = nullptr;
    MStatic* CustomStatistics = nullptr;

private:
    // What other threads asked of one bar and its line, waiting for the GUI thread: the last
    // text, the last value or range (Base) and the steps made after it. The entries apply in
    // the order their bars' values last changed, so a higher bar's reset of a deeper one stays
    // after the deeper values it wipes.
    struct PendingCall
    {
        enum Kind : uint8_t
        {
            None,
            Value,
            All
        };
        Kind Base = None;
        int Index = 0;
        double Amount = 0, Min = 0, Max = 0;
        /// Steps added after Base.
        double Step = 0;
        bool HasStep = false;
        bool HasText = false;
        MContent Content;
    };
    bool OffGuiThread() const;
    void QueueApply();
    // Off the GUI thread: merges the call (none for a bare update) into its bar's pending entry
    // under the pending lock and queues the application; false on the GUI thread. One entry per
    // bar, however fast a worker calls while the GUI thread is busy.
    bool Defer(char force, const PendingCall* call);
    // Merges call into the pending entries; the pending lock is held.
    void MergePending(const PendingCall& call);
    void OnQueuedApply(MOnNotifyParams& params);

    MLock mPendingLock;
    std::vector<PendingCall> mPending;
    bool mPendingForce = false;
    MEvent<MOnNotifyParams> mApplyEvent;
    std::atomic<bool> mApplyQueued{false};
    uint32_t mGuiThread;

    static int64_t NowMs();
    void RepaintLine(int line, char force);

    int mBarCount = 1;
    double mValues[kMaxBars] = {};
    int64_t mStartSeconds = 0;
    std::atomic<bool> mCancelled{false};
    MStringT<60> mCustomStatistics;
    bool mThrowOnCancel = true;
    bool mShowStatistics = true;
    int64_t mLastBarRepaint = 0;
    int64_t mLastLineRepaint = 0;
};
