/*
 * Keeps a visible window, a start and a length in range units, and ties it to a scroll bar and
 * buttons. Zoom steps, scrolling and loading write raw values into the two storages and leave it
 * to Actualise to clamp them, place the thumb and set the buttons' enabled states. The scroll bar
 * works in integer units, so Actualise maps the window to the thumb and OnScroll maps the thumb
 * back. The storages may be bound to variables outside this zoomer, so values are written through
 * Used() and clamping changes those variables too.
 */
#include "gui/controls/MZoomer.h"

#include "gui/content/MContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cmath>

namespace {
namespace F = MControlFlags;

constexpr double kThumbUnits = 1073741823.0; // thumb units per range span
// One more than the highest thumb value, as 0 to 2^30 - 1 holds 2^30 units. Thumb position plus
// thumb page may reach this but not pass it.
constexpr double kThumbLimit = 1073741824.0; // 2^30
// Lost in rounding beside ordinary values (0.1 + kTiny is still 0.1), so it affects the
// comparisons below only for numbers extremely close to zero.
constexpr double kTiny = 2.3e-308;

void ReadZoomDouble(MXmlItem& item, const char* name, double& value)
{
    if (!item.HasAttribute(MStringAndHashT<24>(MStringT<60>(name))))
        return;
    // A broken file keeps the value: a range or window that is not a number breaks the mapping.
    const double read = item.GetAttribute().GetDouble();
    if (std::isfinite(read))
        value = read;
}

void WriteDouble(MXmlItem& item, const char* name, double value)
{
    MVariant v;
    v.SetDouble(value);
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), v);
}
} // namespace

MZoomer::MZoomer(MControl& parent, const MStringT<60>& name, MOrientation::Enum orientation, double min,
                 double max, MSet<char> buttons, double minPageSize)
    : MControl(parent, name), RangeMin(min), RangeMax(max), MinPageSize(minPageSize),
      ZoomPosition(MTypeStorage<double, double>::Value(min)),
      ZoomPageSize(MTypeStorage<double, double>::Value(max - min)),
      Horizontal(orientation == MOrientation::Horizontal)
{
    SetFlag(F::TabStop, false);
    ControlType = MControlType::Empty;
    CreateScrollBar();
    CreateButtons(buttons);
    // Needs the bar and buttons to exist, as it sets their first state. No handler can be attached
    // to OnChange yet, so it does not notify.
    Actualise(0);
}

MZoomer::MZoomer(MControl& parent, const MStringT<60>& name)
    : MControl(parent, name), RangeMin(0), RangeMax(1), MinPageSize(0.1),
      ZoomPosition(MTypeStorage<double, double>::Value(0)),
      ZoomPageSize(MTypeStorage<double, double>::Value(1)), Horizontal(false)
{
    SetFlag(F::TabStop, false);
    ControlType = MControlType::Empty;
}

MZoomer::~MZoomer() = default;

MControl* MZoomer::CreateButton(MControl& parent, char horizontal, const MStringT<60>& name,
                                MStdIcon::Enum icon,
                                MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals> handler,
                                char* switchStorage)
{
    MContent content(icon, MSet<unsigned char>());
    // A border of 4 along the zoomer's axis only; the other stays the style's.
    MContentData& data = content.MakeWritable();
    if (horizontal != 0) {
        data.BorderSizeX = 4;
        data.ContentFlags = data.ContentFlags.With(MContentData::OwnBorderX);
    } else {
        data.BorderSizeY = 4;
        data.ContentFlags = data.ContentFlags.With(MContentData::OwnBorderY);
    }
    auto* button = new MButton(parent, name, content);
    button->OnButtonClick.AddHandler(handler);
    button->ControlType = MControlType::NoBackground;
    button->SetFlag(F::TabStop, false);
    button->SetFlag(F::UseParentHelp, true);
    button->LayoutPlacement = MAlignment::Center;
    // Both storages are bound to the same char, so one click flips the flag and the colour
    // together. The char has to live as long as the button uses it.
    if (switchStorage != nullptr) {
        button->SetButtonFlag(MButton::Switchable, true);
        button->Switched.Apply(MTypeStorage<char, char>::Binding(switchStorage));
        button->SetSecondaryContentColor(MStdColor::Red);
        button->Secondary.Apply(MTypeStorage<char, char>::Binding(switchStorage));
    }
    (new MLayoutSide(parent, horizontal != 0 ? MSide::Right : MSide::Bottom))->Add(*button);
    return button;
}

void MZoomer::CreateScrollBar()
{
    ScrollBar =
        new MScrollBar(*this, "ScrollBar", Horizontal ? MOrientation::Horizontal : MOrientation::Vertical, 0,
                       kThumbMax, 0, kThumbMax);
    SetClientLayout(ScrollBar);
    ScrollBar->OnChange.Add(this, &MZoomer::OnScroll);
}

// Controls whose bit is not in the set stay null, which is why Actualise tests each pointer. The
// lock button is bound to the char that Locked uses at this moment, so a later rebinding of Locked
// has to rebind the button as well.
void MZoomer::CreateButtons(MSet<char> buttons)
{
    using Handler = MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals>;
    const char h = Horizontal ? 1 : 0;
    if (buttons.Has(ZoomDefaultButton))
        ZoomDefaultControl = static_cast<MButton*>(CreateButton(
            *this, h, "ZoomDefault", MStdIcon::ZoomDefault, Handler(this, &MZoomer::OnZoomDefaultHandler)));
    if (buttons.Has(ZoomOutButton))
        ZoomOutControl = static_cast<MButton*>(
            CreateButton(*this, h, "ZoomOut", MStdIcon::ZoomOut, Handler(this, &MZoomer::OnZoomOutHandler)));
    if (buttons.Has(ZoomInButton))
        ZoomInControl = static_cast<MButton*>(
            CreateButton(*this, h, "ZoomIn", MStdIcon::ZoomIn, Handler(this, &MZoomer::OnZoomInHandler)));
    if (buttons.Has(LockButton))
        LockControl = static_cast<MButton*>(CreateButton(
            *this, h, "ZoomLock", MStdIcon::Lock, Handler(this, &MZoomer::OnZoomLockHandler), Locked.Used()));
}

void MZoomer::Actualise(char notify)
{
    // The page is settled before the position, whose upper limit depends on it. In a range 0 to 1
    // with smallest page 0.1, position 0.95 and page 0.05 become 0.9 and 0.1. The lower limits are
    // applied last and win: a smallest page wider than the range stays, with the position at
    // RangeMin.
    double page = std::min(RangeMax - RangeMin, ZoomPageSize.Get());
    page = std::max(page, MinPageSize);
    double position = std::min(RangeMax - page, ZoomPosition.Get());
    position = std::max(position, RangeMin);
    *ZoomPageSize.Used() = page;
    *ZoomPosition.Used() = position;

    const double span = RangeMax - RangeMin;
    // A range of almost no width would divide by zero, so it gets a fixed scale instead.
    const double scale = std::fabs(span) < 1e-10 ? kThumbUnits : kThumbUnits / span;
    // The page is rounded and is at least one unit, while the position below is truncated. In a
    // range 0 to 1, page 0.25 gives 268435456 and position 0.5 gives 536870911.
    double thumbPage = std::floor(std::max(page * scale, 1.0) + 0.5);
    // Not a number or beyond 2^30 ends at 2^30; the comparisons keep it in int range.
    thumbPage = thumbPage >= 1.0 && thumbPage < kThumbLimit ? thumbPage : kThumbLimit;
    double thumbPosition = std::trunc((position - RangeMin) * scale);
    thumbPosition = std::min(thumbPosition, kThumbLimit - thumbPage);
    // A position that is not a number passes through the min above and fails this test, so it ends
    // at 0 before the cast to int.
    thumbPosition = thumbPosition >= 0 ? thumbPosition : 0;
    // The bar enables itself exactly when usable: a thumb page below 2^30.
    if (ScrollBar != nullptr)
        ScrollBar->SetAll(0, kThumbMax, static_cast<int>(thumbPosition), static_cast<int>(thumbPage), 0);

    // The lock disables the zoom buttons only; the scroll bar still moves the window.
    const bool locked = IsLocked();
    if (ZoomInControl != nullptr)
        ZoomInControl->SetEnabled(page > MinPageSize + kTiny && !locked ? 1 : 0);
    const bool wider = page < (RangeMax - kTiny) - RangeMin && !locked;
    if (ZoomOutControl != nullptr)
        ZoomOutControl->SetEnabled(wider ? 1 : 0);
    if (ZoomDefaultControl != nullptr)
        ZoomDefaultControl->SetEnabled(wider ? 1 : 0);
    // Comes last so that handlers read the clamped window and find the controls up to date.
    if (notify != 0)
        ExecuteOnChangeImmediately();
}

// All four values are in place before the single clamp, so the new window is not measured against
// the old range.
void MZoomer::SetAll(double min, double max, double position, double pageSize, char notify)
{
    RangeMin = min;
    RangeMax = max;
    *ZoomPosition.Used() = position;
    *ZoomPageSize.Used() = pageSize;
    Actualise(notify);
}

// The new position is clamped against the page in force now. With the whole range 0 to 1 visible,
// setting 0.5 falls back to 0, and a smaller page set afterwards does not bring it back. Set the
// page first, or use SetAll to change both at once.
void MZoomer::SetPosition(MTypeStorage<double, double> position, char notify)
{
    if (ZoomPosition.Apply(position))
        Actualise(notify);
}

void MZoomer::SetPageSize(MTypeStorage<double, double> pageSize, char notify)
{
    if (ZoomPageSize.Apply(pageSize))
        Actualise(notify);
}

void MZoomer::SetLocked(MTypeStorage<char, char> locked, char notify)
{
    if (Locked.Apply(locked))
        Actualise(notify);
    if (LockControl == nullptr)
        return;
    // Apply may have moved the flag to another char, so the button is bound again; otherwise it
    // would go on switching the old one.
    LockControl->Switched.Apply(MTypeStorage<char, char>::Binding(Locked.Used()));
    LockControl->Secondary.Apply(MTypeStorage<char, char>::Binding(Locked.Used()));
    LockControl->Invalidate();
}

void MZoomer::FireCustom(MEvent<MOnNotifyParams>& event)
{
    MOnNotifyParams params;
    params.control = this;
    // The immediate call matters: ZoomIn and ZoomOut read the page size the handler has set as
    // soon as this returns.
    event.ExecuteImmediately(params);
}

void MZoomer::ZoomIn(char notify, char ignoreLock)
{
    if (IsLocked() && ignoreLock == 0)
        return;
    const double s = ZoomPosition.Get();
    const double p = ZoomPageSize.Get();
    if (CustomZoom) {
        // The handler is expected to change the page size only. The position is worked out from
        // the start saved before the event, so one set by the handler is overwritten. From start
        // 0.2 and page 0.4, a handler that sets page 0.2 gives start 0.3, and the centre stays at
        // 0.4.
        FireCustom(OnCustomZoomIn);
        *ZoomPosition.Used() = s + (p - ZoomPageSize.Get()) / 2;
    } else {
        *ZoomPosition.Used() = s + (0.5 - 0.5 * ZoomFactor) * p;
        *ZoomPageSize.Used() = ZoomFactor * p;
    }
    Actualise(notify);
}

void MZoomer::ZoomOut(char notify, char ignoreLock)
{
    if (IsLocked() && ignoreLock == 0)
        return;
    const double s = ZoomPosition.Get();
    const double p = ZoomPageSize.Get();
    if (CustomZoom) {
        FireCustom(OnCustomZoomOut);
        *ZoomPosition.Used() = s + (p - ZoomPageSize.Get()) / 2;
    } else {
        // Start 0.2 and page 0.4 become 0.15 and 0.5, with the centre still at 0.4. Near an end of
        // the range Actualise shifts the window inside, and the centre moves: start 0 and page 0.4
        // become 0 and 0.5.
        const double wider = p / ZoomFactor;
        *ZoomPageSize.Used() = wider;
        *ZoomPosition.Used() = s - 0.5 * (1 - ZoomFactor) * wider;
    }
    Actualise(notify);
}

// With x = 0.5, start 0.2 and page 0.4 become 0.26 and 0.32, so x stays three quarters of the way
// along the window. ZoomOutAtPos with the same x reverses this, as long as no clamp steps in.
void MZoomer::ZoomInAtPos(double x, char notify, char ignoreLock)
{
    if (IsLocked() && ignoreLock == 0)
        return;
    if (CustomZoom) {
        // Unlike ZoomIn, this leaves everything to the handler: x is not passed on, the position
        // is not adjusted, and neither Actualise nor OnChange follows from here.
        FireCustom(OnCustomZoomIn);
        return;
    }
    *ZoomPosition.Used() = (ZoomPosition.Get() - x) * ZoomFactor + x;
    *ZoomPageSize.Used() = ZoomFactor * ZoomPageSize.Get();
    Actualise(notify);
}

void MZoomer::ZoomOutAtPos(double x, char notify, char ignoreLock)
{
    if (IsLocked() && ignoreLock == 0)
        return;
    if (CustomZoom) {
        FireCustom(OnCustomZoomOut);
        return;
    }
    *ZoomPageSize.Used() = ZoomPageSize.Get() / ZoomFactor;
    *ZoomPosition.Used() = (ZoomPosition.Get() - x) / ZoomFactor + x;
    Actualise(notify);
}

void MZoomer::Scroll(int steps, char notify)
{
    if (ScrollBar == nullptr)
        return;
    for (int i = 0; i < std::abs(steps); ++i) {
        const int page = ScrollBar->PageSize;
        // A sixteenth of the thumb page, so steps shrink as the view is zoomed in. Pages under 32
        // units move by 1, which keeps the step from reaching 0.
        const int step = page / 16 < 2 ? 1 : page / 16;
        ScrollBar->SetPosition(steps > 0 ? ScrollBar->Position - step : ScrollBar->Position + step, notify);
    }
}

// Only the window and the lock are shared. Each zoomer keeps its own range and smallest page and
// clamps the common window to them, so the two should agree. The binding is to the variables other
// uses now; rebinding other later does not carry over.
void MZoomer::Synchronize(MZoomer& other)
{
    ZoomPosition.Apply(MTypeStorage<double, double>::Binding(other.ZoomPosition.Used()));
    ZoomPageSize.Apply(MTypeStorage<double, double>::Binding(other.ZoomPageSize.Used()));
    Locked.Apply(MTypeStorage<char, char>::Binding(other.Locked.Used()));
    // The lock button switches the shared flag, not the one this zoomer no longer reads.
    if (LockControl != nullptr) {
        LockControl->Switched.Apply(MTypeStorage<char, char>::Binding(Locked.Used()));
        LockControl->Secondary.Apply(MTypeStorage<char, char>::Binding(Locked.Used()));
    }
    // Avoiding duplicates lets this be called again for the same pair without adding a second
    // repaint handler.
    other.OnChange.AddAvoidDuplicates(static_cast<MControl*>(this), &MControl::OnPerformInvalidate);
    OnChange.AddAvoidDuplicates(static_cast<MControl*>(&other), &MControl::OnPerformInvalidate);
}

// The reverse of the mapping in Actualise: thumb position 536870911 in a range 0 to 1 gives just
// under 0.5. The page size is left as it is, and the lock is not consulted.
void MZoomer::OnScroll(MOnNotifyParams&)
{
    if (ScrollBar == nullptr)
        return;
    *ZoomPosition.Used() = ScrollBar->Position * (1 / kThumbUnits) * (RangeMax - RangeMin) + RangeMin;
    Actualise(1);
}

void MZoomer::OnZoomInHandler(MOnClickParams&)
{
    if (!IsLocked())
        ZoomIn(1, 0);
}

void MZoomer::OnZoomOutHandler(MOnClickParams&)
{
    if (!IsLocked())
        ZoomOut(1, 0);
}

// Sets the whole range directly even with CustomZoom on; neither custom event is fired for it.
void MZoomer::OnZoomDefaultHandler(MOnClickParams&)
{
    if (IsLocked())
        return;
    *ZoomPageSize.Used() = RangeMax - RangeMin;
    *ZoomPosition.Used() = RangeMin;
    Actualise(1);
}

void MZoomer::OnZoomLockHandler(MOnClickParams&)
{
    // The button has toggled the lock already; only the enabled states follow.
    Actualise(0);
}

void MZoomer::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    // Read before the parts are created, since the bar's orientation and the buttons' sides are
    // taken from it.
    if (element.HasAttribute(MStringAndHashT<24>(MStringT<60>("vertical"))))
        Horizontal = element.GetAttribute().GetInt8() == 0;
    ReadZoomDouble(element, "mmin", RangeMin);
    ReadZoomDouble(element, "mmax", RangeMax);
    ReadZoomDouble(element, "minpagesize", MinPageSize);
    ReadZoomDouble(element, "pagesize", *ZoomPageSize.Used());
    ReadZoomDouble(element, "position", *ZoomPosition.Used());
    // A zoomer made in code already has its parts.
    if (ScrollBar == nullptr) {
        CreateScrollBar();
        CreateButtons(MSet<char>(ZoomInButton | ZoomOutButton | ZoomDefaultButton | LockButton));
    }
    // One clamp after all the values are read, so their order in the definition does not matter.
    Actualise(0);
}

void MZoomer::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    MSetHelpInfoText(help, HelpInfoControlName, "Zoomer");
    MSetHelpInfoText(help, HelpInfoControlAttribute,
                     "Zoomer provides a simple way to zoom and move in an enlargeable view. ");
    MAddHelpInfoLine(help, "<control><img icon=zoomin> Plus button</control> zooms-in.");
    MAddHelpInfoLine(help, "<control><img icon=zoomout> Minus button</control> zooms-out.");
    MAddHelpInfoLine(help,
                     "<control><img icon=zoomdefault> Zoom default button</control> zooms to the default "
                     "ratio, which typically means full zoom-out.");
    MAddHelpInfoLine(help, "<control><img icon=lock> Lock button</control> locks the zoom ratio.");
}

bool MZoomer::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    WriteDouble(state, "mmin", RangeMin);
    WriteDouble(state, "mmax", RangeMax);
    // The key is "pos" here and in LoadState, while a definition uses "position". The smallest
    // page and the lock flag are not among the values written here.
    WriteDouble(state, "pos", ZoomPosition.Get());
    WriteDouble(state, "pagesize", ZoomPageSize.Get());
    return true;
}

void MZoomer::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    ReadZoomDouble(state, "mmin", RangeMin);
    ReadZoomDouble(state, "mmax", RangeMax);
    ReadZoomDouble(state, "pos", *ZoomPosition.Used());
    ReadZoomDouble(state, "pagesize", *ZoomPageSize.Used());
    // Attributes missing from the state keep their present values, so the resulting mix is clamped
    // here. OnChange is not fired.
    Actualise(0);
}
