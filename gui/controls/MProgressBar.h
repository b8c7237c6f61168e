#pragma once

#include "gui/core/MControl.h"
#include "kernel/MEvent.h"
#include "kernel/MLock.h"

#include <atomic>
#include <cstdint>

/// A bar with its percentage, driven from a long operation's own loop on the GUI thread: a
/// change of the position repaints the bar and lets the GUI run its pending events, at most once
/// every 100 ms unless forced, so a fast loop is not slowed down by painting. SetValue, Increase
/// and SetAll may also come from another thread (the download thread reporting into the main
/// window): there they only note the newest values and queue one event that applies them on the
/// GUI thread, which paints them.
class MProgressBar : public MControl
{
public:
    MProgressBar(MControl& parent, const MStringT<60>& id, double minimum, double maximum);
    ~MProgressBar() override;

    /// Reads "min", "max" and "value" (finite numbers only) after the common attributes.
    void LoadDefinition(MXmlItem& element) override;
    /// Moves to position and repaints (throttled); nothing within 1e-10 of the current position
    /// or for a position that is not a number.
    void SetValue(double position, char force);
    /// Moves by delta and repaints (throttled); nothing for |delta| below 1e-10.
    void Increase(double delta, char force);
    /// New bounds and position, then one more throttled repaint.
    void SetAll(double minimum, double maximum, double position, char force);
    /// The share of the range at position, not clamped; 1 for an empty range.
    double GetRatio(double position) const;
    /// The percentage shown: rounded half to even, not clamped; 100 for an empty range.
    long long GetPercent() const;
    /// A progress event: one step forward, forced, then the first window's messages flushed.
    void OnIncrease(MOnNotifyParams& params);

    void GetMinimalClientAreaSize(int& width, int& height) override;
    void Paint(MDrawer& drawer) override;
    void GetHelpInfo(MXmlItem& help) override;
    bool HasHelpInfo() override { return true; }

    double RangeMin;
    double RangeMax;
    double ProgressValue;
    /// Milliseconds of the last repaint.
    int64_t LastRepaint;
    /// 1 while a repaint with event processing runs further up the stack.
    std::atomic<int32_t> RepaintGuard{0};

private:
    void ThrottledRepaint(char force);
    // Off the GUI thread: keeps the newest values and queues their application once.
    bool DeferToGuiThread(double minimum, double maximum, double position, double delta, int what);
    void OnQueuedValues(MOnNotifyParams& params);

    MLock mPendingLock;
    double mPendingMin = 0;
    double mPendingMax = 0;
    double mPendingValue = 0;
    double mPendingDelta = 0;
    // Bits: 1 range, 2 position, 4 delta.
    int mPendingWhat = 0;
    MEvent<MOnNotifyParams> mApplyEvent;
    std::atomic<bool> mApplyQueued{false};
    uint32_t mGuiThread;
};
