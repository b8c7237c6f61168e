/*
 * Keeps a position in a numeric range, shows it as a percentage and limits how often a busy loop
 * repaints it. The setters first ask DeferToGuiThread: on the thread that constructed the bar they
 * go on to store the value and call ThrottledRepaint, on another thread the value is merged into
 * the pending fields and one event is queued. OnQueuedValues later takes those fields and calls
 * the same setters again, now on the GUI thread. A repaint also runs other handlers, which may
 * delete the bar, so code that continues after one asks an MControlWatch first.
 */
#include "gui/controls/MProgressBar.h"

#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/controls/detail/FilledPart.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MThreadId.h"
#include "xml/MXmlItem.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {
// An absolute tolerance: a range narrower than this counts as empty, and a smaller step is dropped
// rather than summed up, so repeated steps of 5e-11 never move the bar.
constexpr double kEpsilon = 1e-10;

// The attribute as a finite double; false when missing or unreadable.
bool ReadDouble(MXmlItem& element, const char* name, double& number)
{
    // GetAttribute below takes no name and reads the attribute found here, so the two calls belong
    // together. On a false return number keeps its value.
    if (!element.HasAttribute(MStringAndHashT<24>(MStringT<60>(name))))
        return false;
    try {
        const double read = element.GetAttribute().GetDouble();
        if (!std::isfinite(read))
            return false;
        number = read;
        return true;
    } catch (const MException&) {
        return false;
    }
}

// Releases the guard also when an exception passes; never touches a bar that has gone.
class RepaintGuardScope
{
public:
    RepaintGuardScope(std::atomic<int32_t>& guard, MControlWatch& watch) : mGuard(guard), mWatch(watch) {}
    ~RepaintGuardScope()
    {
        if (mWatch.IsAlive()) {
            int32_t taken = 1;
            mGuard.compare_exchange_strong(taken, 0);
        }
    }
    RepaintGuardScope(const RepaintGuardScope&) = delete;
    RepaintGuardScope& operator=(const RepaintGuardScope&) = delete;

private:
    std::atomic<int32_t>& mGuard;
    MControlWatch& mWatch;
};
} // namespace

MProgressBar::MProgressBar(MControl& parent, const MStringT<60>& id, double minimum, double maximum)
    : MControl(parent, id), RangeMin(minimum), RangeMax(maximum), ProgressValue(minimum),
      LastRepaint(MWindows::GetTimeMs()), mGuiThread(MCurrentThreadId())
{
    mApplyEvent.Add(this, &MProgressBar::OnQueuedValues);
    ControlType = MControlType::ProgressBar;
    LayoutRatio.y = 0;
    SetFlag(MControlFlags::TabStop, false);
    SetFlag(MControlFlags::Inert, true);
}

MProgressBar::~MProgressBar() = default;

void MProgressBar::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    ReadDouble(element, "min", RangeMin);
    ReadDouble(element, "max", RangeMax);
    ReadDouble(element, "value", ProgressValue);
}

bool MProgressBar::DeferToGuiThread(double minimum, double maximum, double position, double delta, int what)
{
    if (MCurrentThreadId() == mGuiThread)
        return false;
    {
        const MLockerT<1> locker(mPendingLock);
        if ((what & 1) != 0) {
            mPendingMin = minimum;
            mPendingMax = maximum;
        }
        if ((what & 2) != 0) {
            // An absolute position cancels the steps noted before it, while later steps add to it:
            // Increase(2), SetValue(50), Increase(3) leave position 50 and delta 3, which end at
            // 53.
            mPendingValue = position;
            mPendingDelta = 0;
            mPendingWhat &= ~4;
        }
        if ((what & 4) != 0)
            mPendingDelta += delta;
        mPendingWhat |= what;
    }
    // Only the caller that turns the flag from false to true queues an event. The others count on
    // the one under way, which finds their values because they were stored before this test.
    if (!mApplyQueued.exchange(true)) {
        mApplyEvent.Execute(MEventProcessor::Global(), MOnNotifyParams());
        if (MWindowSystem* system = MWindows::GetSystem())
            system->Wake();
    }
    return true;
}

void MProgressBar::OnQueuedValues(MOnNotifyParams&)
{
    // Cleared before the values are taken, so a thread that writes after the swap queues a new
    // event. In the reverse order its values could be left waiting without one. An event that
    // finds no bits set changes nothing.
    mApplyQueued.store(false);
    double minimum = 0, maximum = 0, position = 0, delta = 0;
    int what = 0;
    {
        const MLockerT<1> locker(mPendingLock);
        std::swap(what, mPendingWhat);
        minimum = mPendingMin;
        maximum = mPendingMax;
        position = mPendingValue;
        delta = mPendingDelta;
        mPendingDelta = 0;
    }
    MControlWatch alive(this);
    // Range and position go through one SetAll, so a repaint never pairs the new range with the
    // old position. The steps follow, as they count from that position. The caller's force is not
    // carried over.
    if ((what & 1) != 0)
        SetAll(minimum, maximum, (what & 2) != 0 ? position : ProgressValue, 0);
    else if ((what & 2) != 0)
        SetValue(position, 0);
    if ((what & 4) != 0 && alive.IsAlive())
        Increase(delta, 0);
}

void MProgressBar::SetValue(double position, char force)
{
    if (DeferToGuiThread(0, 0, position, 0, 2))
        return;
    if (!std::isfinite(position) || std::fabs(position - ProgressValue) < kEpsilon)
        return;
    ProgressValue = position;
    ThrottledRepaint(force);
}

void MProgressBar::Increase(double delta, char force)
{
    if (DeferToGuiThread(0, 0, 0, delta, 4))
        return;
    if (!std::isfinite(delta) || std::fabs(delta) < kEpsilon)
        return;
    ProgressValue += delta;
    ThrottledRepaint(force);
}

void MProgressBar::SetAll(double minimum, double maximum, double position, char force)
{
    if (DeferToGuiThread(minimum, maximum, position, 0, 3))
        return;
    RangeMin = minimum;
    RangeMax = maximum;
    MControlWatch alive(this);
    if (std::isfinite(position) && std::fabs(position - ProgressValue) >= kEpsilon) {
        ProgressValue = position;
        ThrottledRepaint(force);
        if (!alive.IsAlive())
            return;
    }
    // Needed even when the position stayed the same, since new bounds alone change the percentage.
    ThrottledRepaint(force);
}

double MProgressBar::GetRatio(double position) const
{
    if (std::fabs(RangeMax - RangeMin) < kEpsilon)
        return 1;
    // The sign of the range cancels out, so a reversed one works too: from 100 down to 0, position
    // 25 gives -75 / -100 = 0.75.
    return (position - RangeMin) / (RangeMax - RangeMin);
}

long long MProgressBar::GetPercent() const
{
    if (std::fabs(RangeMax - RangeMin) < kEpsilon)
        return 100;
    // In the default rounding mode halves go to the even neighbour: in a range of 0 to 8, position
    // 1 is 12.5 and gives 12, position 3 is 37.5 and gives 38. NaN fails the first comparison
    // below and ends as 0.
    const double percent = std::nearbyint((ProgressValue - RangeMin) * 100 / (RangeMax - RangeMin));
    // A range of a few ulps may give a share far outside the long long range.
    if (!(percent > -1e18))
        return percent != percent ? 0 : -1000000000000000000LL;
    if (percent > 1e18)
        return 1000000000000000000LL;
    return static_cast<long long>(percent);
}

void MProgressBar::OnIncrease(MOnNotifyParams&)
{
    MControlWatch alive(this);
    Increase(1, true);
    if (!alive.IsAlive())
        return;
    MWindows* root = MWindows::Instance;
    if (root != nullptr && root->Windows.GetCount() > 0)
        root->GetWindowSystem().FlushMessages(*root->Windows[0]);
}

void MProgressBar::ThrottledRepaint(char force)
{
    int32_t free = 0;
    if (!RepaintGuard.compare_exchange_strong(free, 1))
        return;
    MControlWatch alive(this);
    // Declared after the watch and so destroyed before it: the destructor can still ask whether
    // the bar, which holds the guard, exists.
    RepaintGuardScope release(RepaintGuard, alive);
    const int64_t now = MWindows::GetTimeMs();
    // The absolute difference also lets a repaint through when the clock has gone back by 100 ms
    // or more, instead of waiting until it catches up.
    if (!force && std::llabs(now - LastRepaint) < 100)
        return;
    LastRepaint = now;
    Invalidate();
    // Handlers run here may move this bar again (the guard stores their positions without a
    // nested repaint) or delete it; the watch keeps the rest of this call off a deleted bar.
    if (MWindows* root = MWindows::Instance)
        root->OnTimerHandler();
}

void MProgressBar::GetMinimalClientAreaSize(int& width, int& height)
{
    try {
        // Measures a fixed text, so the minimal size does not change with the progress. Both
        // results are assigned after the measuring, so an exception leaves them as they were
        // passed in.
        MFont& font = GetWindowStyle().GetFont(static_cast<MStdFont::Enum>(Font), this, GetControlState());
        const MVector2DT<int> size = font.GetTextSize(MStringT<60>("100%"));
        width = size.x;
        height = size.y;
    } catch (const MException&) {
        // A style without fonts measures nothing.
    }
}

void MProgressBar::Paint(MDrawer& drawer)
{
    char text[32];
    // GetPercent limits its result to 19 digits and a sign, so with the percent sign and the
    // terminator the text needs at most 22 bytes.
    std::snprintf(text, sizeof text, "%lld%%", GetPercent());
    // The percentage stays readable on an idle (disabled) bar: it is the last progress shown.
    const auto state = static_cast<MControlState::Set>(drawer.GetControlState() | MControlState::Enabled);
    const int metric = drawer.GetMetrics(MStyleMetrics::UnitAlphaProgressBar);
    MFont& font = drawer.GetFont(static_cast<MStdFont::Enum>(Font));
    // In the colour of the part it lies on: the fill's where the fill is, the track's elsewhere.
    MGuiDetail::PaintOverFilledPart(*this, drawer, [&] {
        MColor colour = GetWindowStyle().GetColor(MStdColor::Shape, this, state);
        // Scales alpha by metric / 256. The added 1 makes a full alpha yield the metric itself:
        // 255 with a metric of 128 gives 256 * 128 >> 8 = 128.
        colour.Alpha = static_cast<uint8_t>(((colour.Alpha + 1) * metric) >> 8);
        drawer.AlignedTextOut(font, ControlRect, MStringT<60>(text), MSet<char>(25), colour,
                              MColorOp::AlphaBlend);
    });
}

void MProgressBar::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    MVariant name;
    name.SetString(MStringT<60>("Progress-bar"));
    help.SetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoControlName)), name);
    MVariant text;
    text.SetString(
        MStringT<60>("Progress bar shows the state during a time-consuming operation. The operation is "
                     "finished when the progress percentage reaches 100%."));
    help.SetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoControlAttribute)), text);
}
