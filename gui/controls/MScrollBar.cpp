/*
 * Turns mouse, wheel, key and program requests into one clamped position in an integer range.
 * Nearly all moves pass through MoveTo, which clamps, repaints and notifies only when the position
 * really changes; SetAll and SetFullSize replace the whole state and repaint regardless. Mouse
 * events go out to the window style, which is expected to come back with its arrow length. Hit
 * tests and dragging use the locator edges left by the last CalculateLocatorPosition, so that has
 * to run before they mean anything.
 */
#include "gui/controls/MScrollBar.h"

#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {
namespace F = MControlFlags;

// Lists the keys whose press Event handles, so that their release is consumed as well. The range
// test counts on the other arrow codes lying between Left and Down.
bool IsBarKey(int32_t code)
{
    namespace K = MKeyCode;
    return code == K::Home || code == K::End || code == K::PageUp || code == K::PageDown ||
           (code >= K::Left && code <= K::Down);
}

int ClampedToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void ReadBarInt(MXmlItem& item, const char* name, int32_t& value)
{
    if (item.HasAttribute(MStringAndHashT<24>(MStringT<60>(name))))
        value = item.GetAttribute().GetInt32();
}

void WriteInt(MXmlItem& item, const char* name, int32_t value)
{
    MVariant v;
    v.SetInt32(value);
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), v);
}
} // namespace

MScrollBar::MScrollBar(MControl& parent, const MStringT<60>& name, MOrientation::Enum orientation, int min,
                       int max, int position, int pageSize)
    : MControl(parent, name), PageSize(pageSize), Min(min), Max(max)
{
    SetOrientation(orientation == MOrientation::Horizontal);
    SetFlag(F::TabStop, false);
    SetFlag(F::UseParentHelp, true);
    SetFlag(F::HoverSensitive, true);
    LayoutPlacement = MAlignment::Center;
    // ClampPosition reads Min, Max and PageSize, which the initialiser list has set by now.
    Position = ClampPosition(position);
    if (Position != 0)
        Invalidate();
}

void MScrollBar::SetOrientation(bool horizontal)
{
    ControlType = horizontal ? MControlType::HScrollBar : MControlType::VScrollBar;
    LayoutRatio = horizontal ? MVector2DT<int>{100, 0} : MVector2DT<int>{0, 100};
}

// The last valid position is the one whose page ends on Max: with 0..99 and a page of 10, a wanted
// 95 becomes 90. This presumes a page no longer than the range, which SetAll ensures for a range
// that is not empty.
int MScrollBar::ClampPosition(long long position) const
{
    if (position < Min)
        return Min;
    if (position + PageSize - 1 > Max)
        return ClampedToInt(static_cast<long long>(Max) - PageSize + 1);
    return ClampedToInt(position);
}

int MScrollBar::GetLength() const
{
    const MVector2DT<int> size = GetEffectiveSize();
    return IsHorizontal() ? size.x : size.y;
}

void MScrollBar::ApplyUsable(bool usable)
{
    if (HideWhenUnneeded)
        SetVisible(usable ? 1 : 0);
    else
        SetEnabled(usable ? 1 : 0);
}

bool MScrollBar::MoveTo(long long wanted, char notify)
{
    const int position = ClampPosition(wanted);
    if (position == Position)
        return false;
    // Stored before the notification, so handlers already read the new position. No member is used
    // after they have run.
    Position = position;
    Invalidate();
    if (notify != 0)
        ExecuteOnChangeImmediately();
    return true;
}

void MScrollBar::SetAll(int min, int max, int position, int pageSize, char notify)
{
    Min = min;
    Max = max;
    // Counted in 64 bits: the range of INT_MIN..INT_MAX holds 2^32 units.
    const long long length = static_cast<long long>(max) - min + 1;
    // The page is cut to the range, then raised to at least 1: 0..9 with a page of 50 gives a page
    // of 10 and position 0. For an empty range such as 0..-1 the page is 1, and the position
    // becomes min because that limit is applied last.
    PageSize = static_cast<int>(std::max<long long>(std::min<long long>(pageSize, length), 1));
    Position = ClampedToInt(
        std::max<long long>(std::min<long long>(position, static_cast<long long>(max) - PageSize + 1), min));
    ApplyUsable(IsUsable());
    Invalidate();
    if (notify != 0)
        ExecuteOnChangeImmediately();
}

bool MScrollBar::SetPosition(int position, char notify)
{
    return MoveTo(position, notify);
}

void MScrollBar::EnsureVisible(int first, int last, char notify)
{
    const long long end = static_cast<long long>(Position) + PageSize;
    if (Position <= first && last <= end)
        return;
    // The code treats last as one past the span. At position 0 with a page of 10, first 12 and
    // last 15 give 15 - 10 = 5, which shows 5..14. A span that starts above the view or fills the
    // page is aligned to first instead.
    const long long wanted = (Position > first || PageSize <= static_cast<long long>(last) - first)
                                 ? first
                                 : static_cast<long long>(last) - PageSize;
    MoveTo(wanted, notify);
}

void MScrollBar::PageUp(char notify)
{
    MoveTo(static_cast<long long>(Position) - PageSize, notify);
}

void MScrollBar::PageDown(char notify)
{
    MoveTo(static_cast<long long>(Position) + PageSize, notify);
}

void MScrollBar::ScrollHome(char notify)
{
    MoveTo(Min, notify);
}

void MScrollBar::ScrollEnd(char notify)
{
    // Max is beyond the last valid position on purpose of the clamp: with 0..99 and a page of 10
    // the bar stops at 90.
    MoveTo(Max, notify);
}

void MScrollBar::SetFullSize(char notify)
{
    Position = 0;
    PageSize = 100;
    Min = 0;
    Max = 100;
    ApplyUsable(true);
    Invalidate();
    if (notify != 0)
        ExecuteOnChangeImmediately();
    // Has to be explicit: 0..100 holds 101 units, so IsUsable would still call this bar usable
    // with its page of 100. Handlers notified above run before the bar is disabled or hidden.
    ApplyUsable(false);
}

void MScrollBar::CalculateLocatorPosition(int buttonLength, int minLocatorLength)
{
    double s = 0;
    double e = 1;
    if (Max >= Min) {
        const double n = static_cast<double>(Max) - Min + 1;
        s = std::clamp((static_cast<double>(Position) - Min) / n, 0.0, 1.0);
        e = std::clamp((static_cast<double>(Position) - Min + PageSize) / n, 0.0, 1.0);
    }
    // The 1 is taken off because both locator ends are inclusive pixels. For a length of 120,
    // arrows of 10, range 0..99, position 50 and page 10, the track is 99, s is 49.5 and e is
    // 59.4, so the locator runs from 60 to 69.
    const double track = GetLength() - 2.0 * buttonLength - 1;
    s *= track;
    e *= track;
    if (e - s + 1 < minLocatorLength) {
        const double d = (minLocatorLength - (e - s + 1)) / 2;
        s -= d;
        e += d;
        if (s < 0) {
            // s is negative here, so this moves the overhang to the far end and keeps the length.
            // With s 0, e 9.9 and a minimum of 20, both ends move by 4.55 to -4.55 and 14.45, then
            // to 0 and 19. A track shorter than the minimum is simply filled.
            e -= s;
            s = 0;
        }
        if (e > track) {
            s = std::max(0.0, s - (e - track));
            e = track;
        }
    }
    LocatorStart = buttonLength + static_cast<int>(std::lround(s));
    LocatorEnd = buttonLength + static_cast<int>(std::lround(e));
}

int MScrollBar::Coordinate(const MSystemEventParams& params) const
{
    return IsHorizontal() ? params.Position.x - AbsolutePosition.x : params.Position.y - AbsolutePosition.y;
}

void MScrollBar::DefaultProcessScrollBarMouseEvent(int buttonLength, const MSystemEventParams& params)
{
    namespace T = MSystemEventType;
    const int length = GetLength();
    const int coord = std::clamp(Coordinate(params), 0, std::max(length - 1, 0));
    const bool press = params.Type == T::LMouseButtonDown;
    // The zones count only while nothing is held. During a drag the pointer may cross the arrows
    // or leave the bar, and the clamped coordinate keeps the locator following.
    if (Dragging == 0) {
        if (coord < buttonLength) {
            if (press)
                MoveTo(static_cast<long long>(Position) - GetStep(), 1);
            return;
        }
        if (coord > length - buttonLength) {
            if (press)
                MoveTo(static_cast<long long>(Position) + GetStep(), 1);
            return;
        }
        if (coord < LocatorStart || coord > LocatorEnd) {
            GrabOffset = -1;
            if (press)
                MoveTo(static_cast<long long>(Position) + (coord < LocatorStart ? -PageSize : PageSize), 1);
            return;
        }
    }
    switch (params.Type) {
    case T::LMouseButtonDown:
        GrabOffset = coord - LocatorStart;
        Dragging = 1;
        break;
    case T::LMouseButtonUp:
        GrabOffset = -1;
        Dragging = 0;
        break;
    case T::MouseMove: {
        if (GrabOffset < 0)
            break;
        const double units = static_cast<double>(Max) - Min + 1;
        // Maps the locator's start back to units, less the grab offset so that it does not jump
        // under the pointer. With a length of 120, arrows of 10 and 0..99, a locator at 60 gripped
        // at 65 and dragged to 85 gives (85 - 10 - 5) * 100 / 100 = 70.
        const double o = std::trunc(static_cast<double>(coord - buttonLength - GrabOffset) * units /
                                    (length - 2 * buttonLength));
        // A bar shorter than its arrows divides by zero or less: stay inside the range.
        const double wanted = std::isfinite(o) ? std::clamp(static_cast<double>(Min) + o, -4e18, 4e18) : Min;
        // The 4e18 limits keep this cast defined and leave ClampPosition room to add the page
        // without overflow.
        MoveTo(static_cast<long long>(wanted), 1);
        break;
    }
    default:
        break;
    }
}

int MScrollBar::DefaultGetScrollBarCursor(int buttonLength, const MVector2DT<int>& point, MCursor**)
{
    const int coord = IsHorizontal() ? point.x : point.y;
    if (Dragging != 0 || (coord >= LocatorStart && coord <= LocatorEnd))
        return MStdCursor::Move;
    if (coord < buttonLength || coord > GetLength() - buttonLength)
        return MStdCursor::Link;
    return MStdCursor::Arrow;
}

int MScrollBar::Event(const MSystemEventParams& params)
{
    namespace T = MSystemEventType;
    switch (params.Type) {
    case T::LMouseButtonDown:
    case T::LMouseButtonUp:
        GetWindowStyle().ProcessScrollBarMouseEvent(*this, params);
        return 1;
    case T::MouseMove:
        if (!HasFlag(F::LeftPressed))
            return MControl::Event(params);
        GetWindowStyle().ProcessScrollBarMouseEvent(*this, params);
        return 1;
    case T::MouseWheel: {
        const int w = params.WheelDelta;
        // Deltas below a full notch of 120 count as one whole step in their direction, larger ones
        // in proportion: 60 gives 1 and 180 gives 1.5, which with a page of 64 and so a step of 4
        // moves 6 units.
        const double amount = std::abs(w) <= 119 ? (w > 0) - (w < 0) : w / 120.0;
        const long long movement = std::llround(amount * GetStep());
        MoveTo(static_cast<long long>(Position) + (IsHorizontal() ? movement : -movement), 1);
        return 1;
    }
    case T::KeyDown:
        switch (params.KeyCode) {
        case MKeyCode::Home:
            ScrollHome(1);
            return 1;
        case MKeyCode::End:
            ScrollEnd(1);
            return 1;
        case MKeyCode::PageUp:
            PageUp(1);
            return 1;
        case MKeyCode::PageDown:
            PageDown(1);
            return 1;
        case MKeyCode::Left:
        case MKeyCode::Down:
            MoveTo(static_cast<long long>(Position) + GetStep(), 1);
            return 1;
        case MKeyCode::Right:
        case MKeyCode::Up:
            MoveTo(static_cast<long long>(Position) - GetStep(), 1);
            return 1;
        default:
            return MControl::Event(params);
        }
    case T::KeyUp:
        return IsBarKey(params.KeyCode) ? 1 : MControl::Event(params);
    default:
        return MControl::Event(params);
    }
}

int MScrollBar::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    return GetWindowStyle().GetScrollBarCursor(*this, position, cursor);
}

void MScrollBar::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    // Absent, "vertical" means a vertical bar.
    const bool horizontal = element.HasAttribute(MStringAndHashT<24>(MStringT<60>("vertical"))) &&
                            element.GetAttribute().GetInt8() == 0;
    SetOrientation(horizontal);
    ReadBarInt(element, "mmin", Min);
    ReadBarInt(element, "mmax", Max);
    ReadBarInt(element, "pagesize", PageSize);
    ReadBarInt(element, "position", Position);
}

bool MScrollBar::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    WriteInt(state, "mmin", Min);
    WriteInt(state, "mmax", Max);
    // LoadState reads this name back; LoadDefinition uses "position" for the same value.
    WriteInt(state, "pos", Position);
    WriteInt(state, "pagesize", PageSize);
    return true;
}

void MScrollBar::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    // Start from the current values, so an attribute absent from the state changes nothing by
    // itself.
    int32_t min = Min, max = Max, position = Position, page = PageSize;
    ReadBarInt(state, "mmin", min);
    ReadBarInt(state, "mmax", max);
    ReadBarInt(state, "pos", position);
    ReadBarInt(state, "pagesize", page);
    // As SetAll, without a change event.
    SetAll(min, max, position, page, 0);
}
