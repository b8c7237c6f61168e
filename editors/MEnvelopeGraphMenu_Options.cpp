/*
 * Each handler reads its control's state first, writes it to the envelope under the envelope's
 * write lock, and updates the graph only once that lock is released. The per-point options all go
 * through ChangePoints, which covers the points in Points and publishes with ExecuteOnChange.
 * OnGlobalChange instead writes settings of the whole envelope and then reloads Points and the
 * panels. The units override takes two steps: OnUnitsOverride stores the axis in UnitsOverrideAxis
 * and opens a popup, and OnUnitsOverrideHandler later applies the chosen number to that axis.
 */
#include "editors/MEnvelopeGraphMenu.h"

#include "editors/MGraphEditor.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MSelector.h"
#include "gui/core/MMenu.h"
#include "gui/core/MWindows.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

namespace {

using MenuLocker = MLockerT<1>;

constexpr int kMenuWriteMode = 1;

/// Runs body on every listed point under the envelope's write lock, then publishes the change.
/// A framework exception is dropped and anything else reported under place; either way the
/// lock is released and nothing is published.
template <class Body>
void ChangePoints(MEnvelopeGraphMenu& menu, const char* place, Body body)
{
    try {
        {
            const MenuLocker locker(menu.Graph.Envelope != nullptr ? menu.Graph.Envelope->Lock : nullptr,
                                    true, kMenuWriteMode);
            for (int i = 0; i < menu.Points.GetCount(); ++i)
                body(*menu.Points[i]);
        }
        // The inner block has ended the write hold by now, so whatever the change triggers runs
        // without it. An exception from body skips this call, though points handled before the
        // throw keep their new values.
        menu.ExecuteOnChange();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException(place);
    }
}

void SetPointFlag(MEnvelopeItem& point, int32_t flag, bool on)
{
    // Other bits stay as they are: with Flags 5, clearing flag 4 leaves 1, and setting it again
    // gives 5.
    point.Flags = on ? (point.Flags | flag) : (point.Flags & ~flag);
}

} // namespace

// Runs for the envelope-wide controls, and OnInvertX calls it directly to refresh the menu.
// params.control decides the direction for the mode: from the selector into the envelope, or from
// the envelope into the selector.
void MEnvelopeGraphMenu::OnGlobalChange(MOnNotifyParams& params)
{
    if (Envelope == nullptr)
        return;
    try {
        {
            const MenuLocker locker(Envelope->Lock, true, kMenuWriteMode);
            // A check that does not exist leaves its setting in the envelope unchanged.
            if (SnapXCheck != nullptr)
                Envelope->SnapToGridX = SnapXCheck->GetCheck() != 0;
            if (SnapYCheck != nullptr)
                Envelope->SnapToGridY = SnapYCheck->GetCheck() != 0;
            if (ShowPointsCheck != nullptr)
                Envelope->ShowEnvPoints = ShowPointsCheck->GetCheck() != 0;
            // The mode is the selector's choice when it changed, else (a loaded preset) the
            // envelope's, which the selector then shows.
            if (ModeSelector != nullptr && params.control == ModeSelector)
                Envelope->Mode = static_cast<MEnvelopeMode::Enum>(ModeSelector->GetSelected());
            // This handler does not go through ExecuteOnChange, so it advances the version itself,
            // while the lock still covers the new settings.
            Envelope->BumpVersion();
        }
        // The minimum keeps the index inside the list: mode 5 in a selector of four items shows
        // item 3. Only the display is limited; the envelope keeps its own mode.
        if (ModeSelector != nullptr && params.control != ModeSelector)
            ModeSelector->SetSelected(MTypeStorage<int, int>::Value(
                                          std::min<int>(Envelope->Mode, ModeSelector->GetItemCount() - 1)),
                                      0);
        // Points holds pointers to the selected points, and the per-point handlers work on that
        // list, so it is read again before they can run.
        Graph.GetSelectedItems(Points);
        PointPanels.SetEnabled(Envelope->Mode != MEnvelopeMode::Bells);
        Editor.Invalidate();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MEnvelopeGraphMenu::OnGlobalChange");
    }
}

void MEnvelopeGraphMenu::OnLockChange(MOnNotifyParams&)
{
    // The state is captured by value before the lock is taken, so the loop over the points touches
    // no control.
    const bool on = LockedCheck->GetCheck() != 0;
    ChangePoints(*this, "MEnvelopeGraphMenu::OnLockChange",
                 [on](MEnvelopeItem& point) { SetPointFlag(point, MEnvelopeItem::Locked, on); });
}

void MEnvelopeGraphMenu::OnUnitsOverride(MOnNotifyParams& params)
{
    const MControl* button = params.GetControl();
    const MAttachedValue* tag = button != nullptr ? button->Tags.Find(0) : nullptr;
    // Only a tag number of 1 means Y; a missing button, a missing tag or another number means X.
    // The axis must be stored here because the popup's answer arrives in a later call that carries
    // just the item.
    UnitsOverrideAxis = tag != nullptr && tag->GetNumber() == 1 ? 1 : 0;
    if (Envelope == nullptr)
        return;
    const int current = UnitsOverrideAxis == 1 ? Envelope->OverrideUnitsY : Envelope->OverrideUnitsX;

    auto* menu = new MMenu(*this, "Menu");
    if (Module != nullptr)
        Module->SetCurrentPopup(menu);
    // Ids equal the stored units, so a stored 0 ticks "Disable" and a stored 7 ticks the entry
    // "7".
    const auto mark = [current](int id) {
        return id == current ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff;
    };
    menu->GetList().Add(new MMenuItem("Disable", mark(0), 0, 0));
    // The number is both the text and the id, which lets the handler store the chosen value
    // without a lookup table.
    for (int n = 3; n <= 16; ++n)
        menu->GetList().Add(new MMenuItem(MStringFormatter("{0}").arg(n).GetText(), mark(n), n, 0));
    menu->OnItemChosen.Add(this, &MEnvelopeGraphMenu::OnUnitsOverrideHandler);
    menu->Popup();
}

void MEnvelopeGraphMenu::OnUnitsOverrideHandler(MOnNotifyParams& params)
{
    if (Envelope == nullptr)
        return;
    // Values below 3 become 0, the disabled state, so the envelope receives either 0 or the chosen
    // number.
    const int units = params.value < 3 ? 0 : static_cast<int>(params.value);
    {
        // The units are part of the envelope that other threads copy under its lock.
        const MenuLocker locker(Envelope->Lock, true, kMenuWriteMode);
        (UnitsOverrideAxis == 1 ? Envelope->OverrideUnitsY : Envelope->OverrideUnitsX) = units;
    }
    Graph.UpdateUnits(Editor);
    Graph.Actualise(Editor);
}

void MEnvelopeGraphMenu::OnCurvatureChange(MOnNotifyParams&)
{
    // The selected index is used directly as the enum value, so the selector's items must stay in
    // the order of MEnvelopeItemType::Enum.
    const auto type = static_cast<MEnvelopeItemType::Enum>(TypeSelector->GetSelected());
    ChangePoints(*this, "MEnvelopeGraphMenu::OnCurvatureChange",
                 [type](MEnvelopeItem& point) { point.Type = type; });
}

void MEnvelopeGraphMenu::OnClearCurvature(MOnNotifyParams&)
{
    ChangePoints(*this, "MEnvelopeGraphMenu::OnClearCurvature", [](MEnvelopeItem& point) {
        // Zero is the middle of the -1 to 1 range that curvature dragging allows, the value a
        // handle halfway along its segment gives.
        point.cx = 0;
        point.c = 0;
    });
}

void MEnvelopeGraphMenu::OnIntegralCurvature(MOnNotifyParams&)
{
    const bool on = IntegralCurvatureButton->IsSwitchedOn();
    ChangePoints(*this, "MEnvelopeGraphMenu::OnIntegralCurvature",
                 [on](MEnvelopeItem& point) { SetPointFlag(point, MEnvelopeItem::IntegralCurvature, on); });
}

void MEnvelopeGraphMenu::OnLockSidesChange(MOnNotifyParams&)
{
    // Only the flag changes here. Unequal smoothing widths stay unequal until the next smoothing
    // drag, which then writes both sides.
    const bool on = LockSidesButton->IsSwitchedOn();
    ChangePoints(*this, "MEnvelopeGraphMenu::OnLockSidesChange",
                 [on](MEnvelopeItem& point) { SetPointFlag(point, MEnvelopeItem::LockSides, on); });
}

void MEnvelopeGraphMenu::OnProportionalChange(MOnNotifyParams&)
{
    const bool on = ProportionalButton->IsSwitchedOn();
    ChangePoints(*this, "MEnvelopeGraphMenu::OnProportionalChange",
                 [on](MEnvelopeItem& point) { SetPointFlag(point, MEnvelopeItem::Proportional, on); });
}

void MEnvelopeGraphMenu::OnSmoothnessCheckChange(MOnNotifyParams&)
{
    const auto type =
        FasterSmoothingButton->IsSwitchedOn() ? MEnvelopeSmoothingType::Mode2 : MEnvelopeSmoothingType::Mode1;
    ChangePoints(*this, "MEnvelopeGraphMenu::OnSmoothnessCheckChange",
                 [type](MEnvelopeItem& point) { point.SmoothingType = type; });
}

void MEnvelopeGraphMenu::OnClearSmoothing(MOnNotifyParams&)
{
    ChangePoints(*this, "MEnvelopeGraphMenu::OnClearSmoothing", [](MEnvelopeItem& point) {
        // Smoothing widths are stored as fractions from 0 to 1 of the room on each side, so zero
        // removes the window on both.
        point.SmoothX1 = 0;
        point.SmoothX2 = 0;
    });
}
