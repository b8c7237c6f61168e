/*
 * Builds the progress window and carries setter calls from the calling thread to the bars. A
 * setter first tests for a confirmed cancel, then asks Defer: off the GUI thread the call is
 * merged into mPending under mPendingLock, and a queued event replays it through the same setters
 * on the GUI thread. Value changes land in mValues and lead to UpdateValues, which folds the
 * deeper bars into the higher ones and repaints at a limited rate. A cancel travels the other way,
 * as an atomic flag that the next progress call turns into an exception.
 */
#include "gui/dialogs/MProgressWindow.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayout.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MLocale.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MThreadId.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

constexpr double kProgressEpsilon = 1e-10;
// Bars and lines keep separate timestamps against this limit, so repainting a text does not use up
// the bars' turn.
constexpr int64_t kProgressRepaintMs = 100;

MContent EmptyLine()
{
    return MContent(MStringT<60>(), MSet<char>(24));
}

} // namespace

int64_t MProgressWindow::NowMs()
{
    return MWindows::GetTimeMs();
}

MProgressWindow::MProgressWindow(MControl& parent, MContent text, double min, double max, double value,
                                 char cancellable, int barCount, MStringT<60> title)
    : MWindow(ModuleRootOf(parent), MStringT<60>()), mGuiThread(MCurrentThreadId())
{
    mApplyEvent.Add(this, &MProgressWindow::OnQueuedApply);
    MControl& root = ModuleRootOf(parent);
    MakeWindow(&parent == &root ? nullptr : &parent, title.IsEmpty() ? MStringT<60>("Wait please...") : title,
               0, {0, 0}, {1, 1}, 0, 0);
    // Goes by the title as given: with an empty one the window is named "Wait please..." but gets
    // no caption.
    CaptionType = title.IsEmpty() ? MCaptionType::None : MCaptionType::Normal;
    CaptionButtons = 4;
    SetFlag(F::AutoDetectMinimalSize, true);
    SetFlag(F::CloseOnEscape | F::UpperCase, false);
    SetFlag(F::LeftPressed, false);
    SetFlag2(F2::ResizableX | F2::ResizableY | F2::AutoDetectResizability | F2::CloseOnDeactivation |
                 F2::AutoSaveState,
             false);

    new MLayoutOccupyBorder(*this, 8, 8, 8, 8);

    CancelButton = new MButton(*this, "cancel", MContent("Cancel", MStdIcon::Cancel, MSide::Right));
    CancelButton->MinClientSize.y = 24;
    CancelButton->OnButtonClick.Add(this, &MProgressWindow::OnCancel);
    // The button exists even when cancelling is not offered, so CancelButton needs no null check
    // after construction.
    CancelButton->SetFlag(F::Visible, cancellable != 0);
    (new MLayoutBottom(*this))->Add(*CancelButton);

    StatisticsPanel = new MContainer(*this, "StatisticsContainer");
    StatisticsPanel->ControlType = MControlType::NoBackground;
    (new MLayoutBottom(*this))->Add(*StatisticsPanel);
    auto* image = new MStatic(*StatisticsPanel, "image", MContent(MStdBitmap::Notice, 0), 0);
    (new MLayoutLeft(*StatisticsPanel))->Add(*image);
    auto* texts = new MLayoutHorizontal(*StatisticsPanel);
    Statistics = new MStatic(*StatisticsPanel, "Statistics", EmptyLine(), 1);
    Statistics->MinClientSize.x = 250;
    texts->Add(*Statistics);
    CustomStatistics = new MStatic(*StatisticsPanel, "CustomStatistics", EmptyLine(), 1);
    texts->Add(*CustomStatistics);

    auto* column = new MLayoutVertical(*this);
    // All kMaxBars pairs are built whatever barCount says; SetProgressBarCount can then show more
    // of them later without creating controls.
    for (int i = 0; i < kMaxBars; ++i) {
        Lines[i] = new MStatic(*this, "info", i == 0 ? text : EmptyLine(), 1);
        Lines[i]->LayoutRatio = {100, 100};
        Lines[i]->LayoutBorder = {10, 10};
        Lines[i]->MinClientSize.y = 40;
        column->Add(*Lines[i]);
        Bars[i] = new MProgressBar(*this, "progress", min, max);
        Bars[i]->SetValue(i == 0 ? value : min, 1);
        Bars[i]->LayoutBorder = {3, 3};
        column->Add(*Bars[i]);
        mValues[i] = i == 0 ? value : 0;
    }
    // Has to follow the loop, because it sets flags on every line and bar.
    SetProgressBarCount(barCount);
    mStartSeconds = NowMs() / 1000;
    mLastBarRepaint = NowMs();
    mLastLineRepaint = mLastBarRepaint;
}

MProgressWindow::~MProgressWindow()
{
    mCustomStatistics = MStringT<60>();
    // Ends the timer started in InitializeControl, so that OnTimer does not write to controls that
    // are going away.
    Stop();
}

void MProgressWindow::Show()
{
    ShowModal();
    Update();
}

void MProgressWindow::SetProgressBarCount(int count)
{
    // Keeps mBarCount - 1 a valid index for UpdateValues: 0 becomes 1 and 9 becomes 4.
    mBarCount = std::clamp(count, 1, kMaxBars);
    for (int i = 0; i < kMaxBars; ++i) {
        const bool shown = i < mBarCount;
        Lines[i]->SetFlag(F::Visible, shown);
        Bars[i]->SetFlag(F::Visible, shown);
    }
    ReInitialize();
}

// The setters call this before Defer, so a worker gets the exception on its own stack and the
// refused call leaves nothing pending.
void MProgressWindow::TestCancelledState()
{
    if (mCancelled.load() && mThrowOnCancel)
        throw MException("", "Processing has been cancelled.", 0);
}

// The GUI thread is taken to be the one that constructed the window, so the window has to be
// created there.
bool MProgressWindow::OffGuiThread() const
{
    return MCurrentThreadId() != mGuiThread;
}

void MProgressWindow::QueueApply()
{
    // Only the call that turns the flag from false to true raises the event; a burst of calls
    // before the next OnQueuedApply shares one run.
    if (!mApplyQueued.exchange(true)) {
        mApplyEvent.Execute(MEventProcessor::Global(), MOnNotifyParams());
        if (MWindowSystem* system = MWindows::GetSystem())
            system->Wake();
    }
}

int MProgressWindow::GetPendingCount()
{
    const MLockerT<1> locker(mPendingLock);
    return static_cast<int>(mPending.size());
}

void MProgressWindow::MergePending(const PendingCall& call)
{
    const auto same = std::find_if(mPending.begin(), mPending.end(),
                                   [&call](const PendingCall& entry) { return entry.Index == call.Index; });
    if (same == mPending.end()) {
        mPending.push_back(call);
        return;
    }
    if (call.Base == PendingCall::None && !call.HasStep) {
        // A text stays in place: moving its entry would carry a deeper value past the reset
        // a higher bar makes after it.
        same->HasText = true;
        same->Content = call.Content;
        return;
    }
    // A higher bar's value waiting after this entry resets this bar before the new call runs.
    const bool resetBetween = std::any_of(same + 1, mPending.end(), [&call](const PendingCall& entry) {
        // Only a lower index counts, because Set and SetAll reset just the bars after their own.
        return entry.Index < call.Index && (entry.Base != PendingCall::None || entry.HasStep);
    });
    // Copied before the erase, which invalidates same. The entry returns at the end of the list,
    // since its bar is now the last one changed.
    PendingCall entry = *same;
    mPending.erase(same);
    if (call.Base == PendingCall::All) {
        // SetAll brings range, value and text, so nothing of the older entry survives.
        entry = call;
    } else if (call.Base == PendingCall::Value) {
        // A waiting range outlives a later Set: SetAll with 0 to 10 at 2, then Set(7), is replayed
        // as SetAll with 0 to 10 at 7.
        if (entry.Base != PendingCall::All)
            entry.Base = PendingCall::Value;
        entry.Amount = call.Amount;
        entry.Step = 0;
        entry.HasStep = false;
    } else if (resetBetween) {
        // The reset wiped what came before; a new range stays, starting from its minimum.
        if (entry.Base == PendingCall::All)
            entry.Amount = entry.Min;
        else
            entry.Base = PendingCall::None;
        // Assigned, not added. Say bar 1 (from 0) waits with value 6, then bar 0 moves, then bar 1
        // steps by 1: the entry keeps only the step, and bar 1 ends at 1, not 7.
        entry.Step = call.Step;
        entry.HasStep = true;
    } else {
        // Set(5) followed by two Increase(1) leaves Amount 5 and Step 2, replayed as Set(5) and
        // Increase(2).
        entry.Step += call.Step;
        entry.HasStep = true;
    }
    if (call.HasText) {
        entry.HasText = true;
        entry.Content = call.Content;
    }
    mPending.push_back(entry);
}

bool MProgressWindow::Defer(char force, const PendingCall* call)
{
    // The false also lets OnQueuedApply replay through the ordinary setters without queueing the
    // calls again.
    if (!OffGuiThread())
        return false;
    {
        const MLockerT<1> locker(mPendingLock);
        if (call != nullptr)
            MergePending(*call);
        mPendingForce = mPendingForce || force != 0;
    }
    QueueApply();
    return true;
}

void MProgressWindow::OnQueuedApply(MOnNotifyParams&)
{
    // Cleared before the swap, so a call merged after the swap queues another run. Cleared
    // afterwards, it could leave that entry waiting with no event to deliver it.
    mApplyQueued.store(false);
    std::vector<PendingCall> pending;
    bool force = false;
    {
        // Taking everything in one swap keeps the lock free while the setters repaint and pump
        // messages.
        const MLockerT<1> locker(mPendingLock);
        std::swap(pending, mPending);
        std::swap(force, mPendingForce);
    }
    // Runs inside the GUI loop: a cancel is the worker's to see, never thrown through the loop.
    try {
        for (const PendingCall& call : pending) {
            // The bar may have been hidden since the worker's call; its entry is dropped.
            if (call.Index >= mBarCount)
                continue;
            // Range, then value, then steps: Set clamps to the range in force, and Increase adds
            // to the value just stored.
            if (call.Base == PendingCall::All)
                SetAll(call.Content, call.Min, call.Max, call.Amount, call.Index, 0);
            else if (call.HasText)
                SetText(call.Content, call.Index, 0);
            if (call.Base == PendingCall::Value)
                Set(call.Amount, call.Index, 0);
            if (call.HasStep)
                Increase(call.Step, call.Index, 0);
        }
        // The replayed calls ran unforced; one forced update at the end shows their joint result.
        if (force)
            UpdateValues(1);
    } catch (const MException&) {
    }
}

void MProgressWindow::Set(double value, int bar, char force)
{
    TestCancelledState();
    PendingCall call;
    call.Base = PendingCall::Value;
    call.Index = bar;
    call.Amount = value;
    if (Defer(force, &call))
        return;
    MProgressBar& target = *Bars[bar];
    value = std::max(std::min(value, target.RangeMax), target.RangeMin);
    // Stands before the unchanged test, so setting the minimum again restarts the clock too.
    if (value == target.RangeMin && mShowStatistics)
        mStartSeconds = NowMs() / 1000;
    if (std::fabs(value - mValues[bar]) < kProgressEpsilon)
        return;
    mValues[bar] = value;
    // The deeper bars' progress belonged to the step just left, so they start again at their
    // minimum.
    for (int deeper = bar + 1; deeper < mBarCount; ++deeper)
        mValues[deeper] = Bars[deeper]->RangeMin;
    UpdateValues(force);
}

void MProgressWindow::Increase(double amount, int bar, char force)
{
    TestCancelledState();
    PendingCall call;
    call.Index = bar;
    call.Step = amount;
    call.HasStep = true;
    if (Defer(force, &call))
        return;
    // Adds to the stored value, not the displayed one, which already holds the share of the bars
    // below and would count it twice.
    Set(mValues[bar] + amount, bar, force);
}

void MProgressWindow::RepaintLine(int line, char force)
{
    const int64_t now = NowMs();
    if (!force && now - mLastLineRepaint < kProgressRepaintMs)
        return;
    mLastLineRepaint = now;
    Lines[line]->Invalidate();
    FlushMessagesOfThisWindow();
}

void MProgressWindow::SetText(MContent text, int line, char force)
{
    TestCancelledState();
    PendingCall call;
    call.Index = line;
    call.HasText = true;
    call.Content = text;
    if (Defer(force, &call))
        return;
    Lines[line]->SetContent(text);
    RepaintLine(line, force);
}

void MProgressWindow::SetAll(MContent text, double min, double max, double value, int bar, char force)
{
    TestCancelledState();
    // Filled by position, with value ahead of min and max; reordering PendingCall's fields would
    // change this call.
    PendingCall call{PendingCall::All, bar, value, min, max, 0, false, true, text};
    if (Defer(force, &call))
        return;
    if (bar == 0 && std::fabs(min - value) < kProgressEpsilon && mShowStatistics)
        mStartSeconds = NowMs() / 1000;
    TestCancelledState();
    Lines[bar]->SetContent(text);
    RepaintLine(bar, 0);
    value = std::max(std::min(value, max), min);
    MProgressBar& target = *Bars[bar];
    if (std::fabs(mValues[bar] - value) >= kProgressEpsilon ||
        std::fabs(target.RangeMin - min) >= kProgressEpsilon ||
        std::fabs(target.RangeMax - max) >= kProgressEpsilon) {
        mValues[bar] = value;
        target.SetAll(min, max, value, 0);
        for (int deeper = bar + 1; deeper < mBarCount; ++deeper)
            mValues[deeper] = Bars[deeper]->RangeMin;
    }
    UpdateValues(force);
}

void MProgressWindow::UpdateValues(char force)
{
    TestCancelledState();
    if (Defer(force, nullptr))
        return;
    // Goes from the deepest shown bar upwards. With bar 0 at 2 and bar 1 half way, bar 0 displays
    // 2 + 0.5 = 2.5 while mValues[0] stays 2.
    double below = mValues[mBarCount - 1];
    Bars[mBarCount - 1]->SetValue(below, force);
    for (int i = mBarCount - 2; i >= 0; --i) {
        below = mValues[i] + Bars[i + 1]->GetRatio(below);
        Bars[i]->SetValue(below, force);
    }
    const int64_t now = NowMs();
    // The bars already hold their new values; only the texts, the paint and the message pump are
    // skipped.
    if (!force && now - mLastBarRepaint < kProgressRepaintMs)
        return;
    mLastBarRepaint = now;
    // The texts change by whole seconds: they are made for the repaints, not for every call.
    UpdateStatistics();
    Update();
    // Work on the GUI thread blocks its loop, so a click on Cancel is handled in here and OnCancel
    // can run within a setter call.
    FlushMessagesOfThisWindow();
}

void MProgressWindow::UpdateStatistics()
{
    if (!mShowStatistics)
        return;
    const double p = std::clamp(Bars[0]->GetRatio(Bars[0]->ProgressValue), 0.0, 1.0);
    const int64_t elapsed = NowMs() / 1000 - mStartSeconds;
    const MLocale locale;
    MStringT<60> estimatedText;
    MStringT<60> remainingText;
    // Near zero progress no estimate is possible, and both texts stay empty instead of dividing by
    // almost nothing.
    if (p > 1e-8) {
        // 30 seconds elapsed at p = 0.25 give 120 estimated and 90 remaining.
        const auto estimated = static_cast<int64_t>(static_cast<double>(elapsed) / p);
        estimatedText = locale.SecondsToStringLong(estimated);
        remainingText = locale.SecondsToStringLong(estimated - elapsed);
    }
    const MStringT<60> text = MStringT<60>::Format("Elapsed: {0}\nEstimated: {1}\nRemaining: {2}")
                                  .arg(locale.SecondsToStringLong(elapsed))
                                  .arg(estimatedText)
                                  .arg(remainingText);
    if (Statistics->Content.GetText().GetSTDString() != text.GetSTDString())
        Statistics->SetContent(MContent(text, MSet<char>(8)));
    if (!mCustomStatistics.IsEmpty())
        CustomStatistics->SetContent(MContent(mCustomStatistics, MSet<char>(8)));
}

// No is the default answer and only Yes sets mCancelled. Nothing resets the flag, so the cancel
// holds for the rest of the window's life.
void MProgressWindow::OnCancel(MOnClickParams&)
{
    // The work sees the cancel at its next progress call: nothing unwinds through this click.
    if (MShowYesNo(*this, MContent("Are you sure that you want to cancel the operation?", 24), 0,
                   MStringT<60>(), 0, MSilentAnswer::Take(1, false)))
        mCancelled.store(true);
}

void MProgressWindow::InitializeControl()
{
    MControl::InitializeControl();
    Start(mShowStatistics ? 1000 : 0);
    // Initialisation is no progress call: a cancel confirmed before it shows at the next one.
    try {
        // Forced, so that the starting values appear whatever the repaint clock says.
        UpdateValues(1);
    } catch (const MException&) {
    }
}

void MProgressWindow::OnTimer()
{
    // Keeps the times moving between progress calls; it neither moves a bar nor tests for a
    // cancel.
    UpdateStatistics();
}
