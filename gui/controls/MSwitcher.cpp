/*
 * Turns clicks, keys, the wheel and the arrow buttons into changes of one MValue. Arrow keys and
 * buttons meet in Step, while the wheel changes the value itself; both notify only when the value
 * reports a change. The menu opens when the left button is released, after the press was claimed.
 * Events that are not claimed go on to MControl::Event.
 */
#include "gui/controls/MSwitcher.h"

#include "gui/controls/MRepeaterButton.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/core/MStdEnums.h"
#include "gui/layouts/MLayoutSide.h"

#include <cstdlib>

namespace F = MControlFlags;
namespace T = MSystemEventType;

namespace {

constexpr int kSwitcherEnterKey = 13;

// All four edges belong to the rectangle, so a span from 0 to 9 covers ten pixels.
bool IsInsideSwitcher(const MRectT<int>& r, MVector2DT<int> p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

MSwitcher::MSwitcher(MControl& parent, const MStringT<60>& name, MValue* value, char ownValue,
                     char withButtons)
    : MControlValue(parent, name, value, ownValue, nullptr, 0)
{
    ControlType = MControlType::Switcher;
    SetFlag(F::TabStop, true);
    ContentOpacityMetric = MStyleMetrics::UnitAlphaSwitcher;
    ContentColorizeMetric = MStyleMetrics::UnitColorizeSwitcher;
    LayoutRatio.y = 0;
    // Without buttons both pointers stay null, which Event tests before it uses UpButton.
    if (withButtons == 0)
        return;
    auto* side = new MLayoutRight(*this);
    const auto makeButton = [&](const char* id, MStdIcon::Enum icon,
                                void (MSwitcher::*handler)(MOnClickParams&)) {
        auto* button = new MRepeaterButton(*this, id, MContent(icon, MSet<unsigned char>()));
        button->ControlType = MControlType::NoBackground;
        // Holding a button repeats the click, from an interval of 500 at first down to 40 at the
        // shortest.
        button->FirstInterval = button->CurrentInterval = 500;
        button->ShortestInterval = 40;
        button->SetFlag(F::UseParentHelp, true);
        button->OnButtonClick.Add(this, handler);
        side->Add(*button);
        return button;
    };
    UpButton = makeButton("Right", MStdIcon::RightTriangle, &MSwitcher::OnUpButtonClick);
    DownButton = makeButton("Left", MStdIcon::LeftTriangle, &MSwitcher::OnDownButtonClick);
}

MSwitcher::~MSwitcher() = default;

void MSwitcher::Step(int direction)
{
    // A value that is already at its end reports no change, so no notification goes out. The null
    // test lets the keys and buttons call this without checking first.
    if (Value != nullptr && Value->UpDown(direction, 0))
        NotifyChange(true);
}

void MSwitcher::OnUpButtonClick(MOnClickParams&)
{
    Step(1);
}

void MSwitcher::OnDownButtonClick(MOnClickParams&)
{
    Step(-1);
}

int MSwitcher::Event(const MSystemEventParams& params)
{
    // The event position is turned into control coordinates, because ClientRect is relative to the
    // control.
    const MVector2DT<int> at{params.Position.x - AbsolutePosition.x, params.Position.y - AbsolutePosition.y};
    const bool inside = IsInsideSwitcher(ClientRect, at);
    const bool buttons = UpButton != nullptr && UpButton->IsVisible();
    switch (params.Type) {
    case T::LMouseButtonDown:
    case T::LMouseButtonDblClick:
        if (!inside)
            break;
        // With visible buttons and no value the press is left to MControl; without buttons it is
        // claimed although nothing happens.
        if (buttons && Value == nullptr)
            break;
        return 1;
    case T::LMouseButtonUp:
        if (!inside)
            break;
        if (buttons && Value == nullptr)
            break;
        if (Value != nullptr)
            ShowValueSetMenu();
        return 1;
    case T::RMouseButtonUp:
        if (!inside)
            break;
        if (Value == nullptr) {
            ExecuteOnChangeImmediately();
            return 1;
        }
        Default(&params);
        return 1;
    case T::MouseWheel: {
        // With any of these modifiers held the wheel is not used here and the event goes to
        // MControl.
        if ((params.Buttons & (MButtonBits::Command | MButtonBits::Option | MButtonBits::Shift)) != 0)
            break;
        if (Value == nullptr)
            return 1;
        const int delta = params.WheelDelta;
        // A delta of 240 gives 2 steps and -120 gives -1. Smaller movements count as one whole
        // step in their direction, so 30 gives 1, and 0 gives none.
        const int steps = std::abs(delta) > 119 ? delta / 120 : (delta > 0) - (delta < 0);
        if (steps != 0 && Value->Increase(steps))
            NotifyChange(true);
        return 1;
    }
    case T::KeyDown:
        // Enter is claimed only when there is a value to list; otherwise MControl gets it.
        if (params.KeyCode == kSwitcherEnterKey) {
            if (Value == nullptr)
                break;
            ShowValueSetMenu();
            return 1;
        }
        if (params.KeyCode == MKeyCode::Up || params.KeyCode == MKeyCode::Down) {
            Step(params.KeyCode == MKeyCode::Up ? 1 : -1);
            return 1;
        }
        break;
    // Releases are claimed under the same conditions as the presses above, so MControl does not
    // see half of a key stroke.
    case T::KeyUp:
        if (params.KeyCode == MKeyCode::Up || params.KeyCode == MKeyCode::Down)
            return 1;
        if (params.KeyCode == kSwitcherEnterKey && Value != nullptr)
            return 1;
        break;
    default:
        break;
    }
    return MControl::Event(params);
}

int MSwitcher::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    // The link cursor shows that a click opens the menu, which needs a value.
    if (Value != nullptr)
        return MStdCursor::Link;
    return MControl::GetCursor(position, cursor);
}

void MSwitcher::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    MSetHelpInfoText(help, HelpInfoControlName, "Switcher");
    MSetHelpInfoText(
        help, HelpInfoControlAttribute,
        "Switcher is an alternative to a tracker or knob control, but it has a limited set of values.");
    MAddHelpInfoLine(help,
                     "<control>Left mouse button</control> shows a menu with list of all possible values. "
                     "This function might be unavailable in certain cases when the number of possible "
                     "values is too high.");
    MAddHelpInfoLine(help, "<control>Right mouse button</control> shows a menu with additional options. Hold "
                           "<control>ctrl/cmd</control> to select the default value.");
    MAddHelpInfoLine(
        help, "<control>Up</control> and <control>Down</control> arrow keys, <control>buttons</control> "
              "in the control and <control>mouse-wheel</control> increase or decrease the value.");
}
