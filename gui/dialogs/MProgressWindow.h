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

    MProgressBar* Bars[kMaxBars] = {};
    MStatic* Lines[kMaxBars] = {};
    MButton* CancelButton = nullptr;
    MContainer* StatisticsPanel = nullptr;
    MStatic* Statistics = nullptr;
    MStatic* CustomStatistics = nullptr;

private:
    // One call another thread made, applied on the GUI thread in the order of the calls: a
    // reset of a deeper bar after a value of a higher one must stay after it.
    struct PendingCall
    {
        enum Kind : uint8_t
        {
            Value,
            Delta,
            Text,
            All
        };
        Kind CallKind = Value;
        int Index = 0;
        double Amount = 0, Min = 0, Max = 0;
        MContent Content;
    };
    bool OffGuiThread() const;
    void QueueApply();
    // Off the GUI thread: queues the call (none for a bare update) under the pending lock and
    // the application; false on the GUI thread. A value or a step right after one of its kind
    // for the same bar merges with it, so a fast worker does not grow the queue.
    bool Defer(char force, const PendingCall* call);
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
