/*
 * Folds and unfolds a panel by switching visibility, client layout and layout ratio between two
 * arrangements. A click toggles PanelCollapsed, ActualiseCollapse carries it over to the controls,
 * and the click handler then resizes the window. LoadState only stores the state, which
 * InitializeState or Actualise applies later. AppliedCollapsed holds what was last applied, so a
 * pending change can be told from a settled one.
 */
#include "gui/controls/MCollapsableContainer.h"

#include "gui/controls/MButton.h"
#include "gui/help/MDocumentationContext.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace F = MControlFlags;

namespace {

const char* const kHelp =
    "<name><img icon=collapse> Collapse</name> button minimizes or enlarges the panel to "
    "release space for other editors.";
const MStringAndHashT<24> kCollapsedState("CollapsedState");

MStdIcon::Enum CollapseIcon(MSide::Enum side)
{
    return side == MSide::Left || side == MSide::Right ? MStdIcon::CollapseH : MStdIcon::Collapse;
}

/// A private copy of visibility written straight into the flag, as a layout change only.
void ShowDirectly(MControl& control, bool shown)
{
    if (control.HasFlag(F::Visible) != shown)
        control.SetFlag(F::Visible, shown);
}

} // namespace

MCollapsableContainer::MCollapsableContainer(MControl& parent, const MStringT<60>& id,
                                             const MStringT<60>& buttonText, MSide::Enum buttonSide,
                                             MSide::Enum collapseSide, MControl* expandParent,
                                             MLayout* expandLayout, char textInCollapseButton,
                                             char verticalTextOnExpand)
    : MControl(parent, id), ButtonText(buttonText)
{
    ControlType = MControlType::Empty;
    SetFlag(F::TabStop, false);
    SetFlag(F::Inert | F::UseParentHelp | F::HelpIncludesParts, true);
    Sideways = collapseSide == MSide::Left || collapseSide == MSide::Right ? 1 : 0;

    const MContent iconContent(CollapseIcon(collapseSide), MSet<unsigned char>());
    const MContent collapseContent =
        textInCollapseButton != 0 ? MContent(buttonText, MSet<char>(24)) : iconContent;
    // A panel that folds sideways keeps the icon here even with a text, because the text is set as
    // vertical text further down.
    const MContent expandContent =
        Sideways != 0 || buttonText.IsEmpty() ? iconContent : MContent(buttonText, MSet<char>(24));

    MStringT<60> containerId = id;
    containerId << MStringT<60>("Container");
    ClientContainer = new MContainer(*this, containerId);
    SetClientLayout(ClientContainer);

    CollapseButton = new MButton(*this, "Collapse", collapseContent);
    CollapseButton->SetFlag(F::UpperCase, false);
    CollapseButton->OnButtonClick.Add(this, &MCollapsableContainer::OnButtonClick);
    CollapseButton->SetHelpMessage(kHelp);
    CollapseButton->LayoutRatio = {100, 100};
    auto* strip = new MLayoutSide(*this, buttonSide);
    strip->Reverse = false;
    strip->RegisterControl(*CollapseButton);
    CollapseButton->LayoutSpan = 0;

    ExpandButtonElsewhere = expandParent != nullptr ? 1 : 0;
    ExpandButton = new MButton(expandParent != nullptr ? *expandParent : *this, "Expand", expandContent);
    ExpandButton->SetFlag(F::UpperCase, false);
    ExpandButton->OnButtonClick.Add(this, &MCollapsableContainer::OnButtonClick);
    ExpandButton->SetHelpMessage(kHelp);
    // A button in another control can die before the panel, so its destruction has to clear the
    // pointer held here.
    if (ExpandButtonElsewhere != 0)
        ExpandButton->OnDestroy.Add(this, &MCollapsableContainer::OnExpandButtonDestroyed);
    if (!buttonText.IsEmpty() && (verticalTextOnExpand != 0 || Sideways != 0))
        ExpandButton->SetVerticalText(buttonText, 1);
    if (expandLayout != nullptr) {
        // With an outside layout placing the button, ActualiseCollapse gives the folded panel no
        // client layout.
        ExternalLayout = expandLayout;
        expandLayout->Add(*ExpandButton);
    }
}

MCollapsableContainer::~MCollapsableContainer()
{
    // A button inside the panel is not handled here; one elsewhere is not the panel's child and
    // must be destroyed explicitly, unless OnExpandButtonDestroyed has already cleared the
    // pointer.
    if (ExpandButtonElsewhere != 0 && ExpandButton != nullptr) {
        MButton* button = ExpandButton;
        ExpandButton = nullptr;
        // Unsubscribed before Destroy, so the notification does not call back into a panel that is
        // being destroyed.
        button->OnDestroy.Delete(this);
        button->Destroy();
    }
}

void MCollapsableContainer::OnExpandButtonDestroyed(MOnNotifyParams&)
{
    ExpandButton = nullptr;
}

void MCollapsableContainer::ActualiseCollapse()
{
    // The window counts as uninitialized while flags, sizes and layouts change. The previous value
    // is put back at the end rather than true, because OnButtonClick calls this with the flag
    // already cleared and needs it to stay so.
    MControl* window = Window;
    const bool initialized = window->HasFlag(F::WindowInitialized);
    window->SetFlag(F::WindowInitialized, false);

    const char k = PanelCollapsed.Get() != 0 ? 1 : 0;
    ShowDirectly(*CollapseButton, k == 0);
    if (ExpandButton != nullptr) {
        bool shown = k != 0;
        // A button elsewhere does not follow the panel's visibility by itself, so it is shown only
        // when the panel's ancestors are visible; one hidden ancestor hides it. The topmost
        // control is not tested, as the loop stops at the one without a parent.
        if (shown && ExpandButtonElsewhere != 0)
            for (MControl* c = Parent; c != nullptr && c->Parent != nullptr; c = c->Parent)
                if (!c->HasFlag(F::Visible)) {
                    shown = false;
                    break;
                }
        ShowDirectly(*ExpandButton, shown);
    }
    ShowDirectly(*ClientContainer, k == 0);
    // The panel itself disappears only when folded with its button elsewhere; otherwise it must
    // stay visible to show the button inside it.
    ShowDirectly(*this, !(ExpandButtonElsewhere != 0 && k != 0));

    if (k != 0) {
        // The shrink to 1 by 1 happens only on the step from open to folded, so applying the
        // folded state again leaves the size alone.
        if (AppliedCollapsed == 0) {
            MinimalSize = {1, 1};
            SetSize({1, 1});
        }
        // Only a child of the panel may fill it: an expand button elsewhere never does.
        SetClientLayout(ExternalLayout == nullptr && ExpandButtonElsewhere == 0 ? ExpandButton : nullptr);
    } else {
        SetClientLayout(ClientContainer);
    }
    // Compared before AppliedCollapsed is overwritten; afterwards the two would always be equal.
    const bool changed = AppliedCollapsed != k;
    AppliedCollapsed = k;
    // Before InitializeState has saved the ratios both are unset, so LayoutRatio is left as the
    // owner gave it.
    if (RatiosSaved != 0)
        LayoutRatio = k != 0 ? CollapsedRatio : ExpandedRatio;
    if (changed)
        window->SetFlag(F::MinimalSizeDetected, false);
    window->SetFlag(F::WindowInitialized, initialized);
}

void MCollapsableContainer::InitializeState()
{
    MControl::InitializeState();
    // The ratios are captured once, on the first initialization, before ActualiseCollapse can
    // replace LayoutRatio. Folding drops the share along the folding direction: {100, 50} becomes
    // {0, 50} sideways and {100, 0} otherwise. A LayoutRatio assigned later is overwritten the
    // next time the state is applied.
    if (RatiosSaved == 0) {
        RatiosSaved = 1;
        ExpandedRatio = LayoutRatio;
        CollapsedRatio =
            Sideways != 0 ? MVector2DT<int>{0, LayoutRatio.y} : MVector2DT<int>{LayoutRatio.x, 0};
    }
    ActualiseCollapse();
}

void MCollapsableContainer::Actualise()
{
    // PanelCollapsed is reduced to 0 or 1 first, since any nonzero value means folded while
    // AppliedCollapsed holds just 0 or 1.
    if (AppliedCollapsed != (PanelCollapsed.Get() != 0 ? 1 : 0))
        ActualiseCollapse();
}

void MCollapsableContainer::OnButtonClick(MOnClickParams&)
{
    MControl* window = Window;
    PanelCollapsed.Apply(MTypeStorage<char, char>::Value(PanelCollapsed.Get() != 0 ? 0 : 1));
    // Both sizes are read before ActualiseCollapse, as they are the base for the shrinking and for
    // measuring the growth below.
    const MVector2DT<int> old = window->GetEffectiveSize();
    const MVector2DT<int> oldMinimal = window->MinimalSize;

    const bool initialized = window->HasFlag(F::WindowInitialized);
    window->SetFlag(F::WindowInitialized, false);
    ActualiseCollapse();
    if (AppliedCollapsed != 0) {
        MVector2DT<int> shrunk;
        // Both parts are negative only until the first expansion by a click, because saved deltas
        // are clamped to 0 or more. Until then the window shrinks by the drop in its minimal size:
        // 500 wide with a minimum going from 400 to 250 gives 500 - 150 = 350.
        if (SavedSizeDelta.x < 0 && SavedSizeDelta.y < 0) {
            window->DetectMinimalSize();
            shrunk = {std::max(0, old.x - std::max(0, oldMinimal.x - window->MinimalSize.x)),
                      std::max(0, old.y - std::max(0, oldMinimal.y - window->MinimalSize.y))};
        } else {
            // Takes back what the last expansion added: if that grew the window from 300 to 420
            // high, the delta is 120 and a window now 450 high shrinks to 330.
            shrunk = {old.x - SavedSizeDelta.x, old.y - SavedSizeDelta.y};
        }
        window->SetSize(shrunk);
    }
    window->SetFlag(F::WindowInitialized, initialized);
    window->SetFlag(F::MinimalSizeDetected, false);
    window->Initialize();
    // Measured after Initialize, when the window has taken its expanded size. An axis that did not
    // grow is saved as 0, so the next collapse leaves it unchanged.
    if (AppliedCollapsed == 0) {
        const MVector2DT<int> now = window->GetEffectiveSize();
        SavedSizeDelta = {std::max(0, now.x - old.x), std::max(0, now.y - old.y)};
    }
    MOnNotifyParams unused;
    OnChangeForward(unused);
}

void MCollapsableContainer::OnCollapsedChanged()
{
    MOnNotifyParams unused;
    OnChangeForward(unused);
}

bool MCollapsableContainer::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    MVariant collapsed;
    collapsed.SetInt8(PanelCollapsed.Get());
    state.SetAttribute(kCollapsedState, collapsed);
    return true;
}

void MCollapsableContainer::PrepareGenerateDoc()
{
    MControl::PrepareGenerateDoc();
    if (PanelCollapsed.Get() != 1)
        return;
    // The undo step sets the state and applies it at once, just as the expansion below does, since
    // storing PanelCollapsed alone changes no control.
    if (MDocumentationContext* context = MDocumentationContext::GetRunning())
        context->RememberUndo(*this, [this] {
            PanelCollapsed.Apply(MTypeStorage<char, char>::Value(1));
            ActualiseCollapse();
        });
    PanelCollapsed.Apply(MTypeStorage<char, char>::Value(0));
    ActualiseCollapse();
}

void MCollapsableContainer::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    // A state without the attribute loads as folded (1). The value is only stored here; Actualise
    // sees that it differs from AppliedCollapsed and applies it.
    const int32_t v = state.HasAttribute(kCollapsedState) ? state.GetAttribute().GetInt32() : 1;
    PanelCollapsed.Apply(MTypeStorage<char, char>::Value(static_cast<char>(v & 0xFF)));
}
